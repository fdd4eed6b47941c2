/*
 * Converts rotations between axis and angle, quaternion and matrix, and approximates square roots
 * from tables. Matrices act on column vectors, so the axes of a rotated frame are the matrix
 * columns. Slerp and SetFromQuat expect unit quaternions and do not normalise them. The tables are
 * filled during static initialisation, which must have run before FastSqrt or FastInvSqrt is
 * called.
 */
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine3d/fast_sqrt.h"
#include "engine3d/matrix3.h"
#include "engine3d/quat.h"
#include "space_helpers.h"

CQuat CQuat::FromAxisAngle(const CVector3& axis, float angle) {
    const float length = std::sqrt(axis.LengthSq());
    if (length < kEpsilon) return {};
    const float h = angle / 2.0f;
    // Dividing by length here lets callers pass an axis that is not normalised.
    const CVector3 v = axis.Scale(std::sin(h) / length);
    return {v.x, v.y, v.z, std::cos(h)};
}

CQuat CQuat::FromMatrix(const CMatrix3& m) {
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    if (trace > 0.0f) {
        // For a rotation the trace is 4w^2 - 1, so r is 2w and k is 1 / (4w).
        const float r = std::sqrt(trace + 1.0f);
        const float k = 0.5f / r;
        return {k * (m.m[2][1] - m.m[1][2]), k * (m.m[0][2] - m.m[2][0]),
                k * (m.m[1][0] - m.m[0][1]), r / 2.0f};
    }
    // Here w may be near zero, so the largest diagonal element picks a component that can be
    // divided by. A half turn about z has the diagonal (-1, -1, 1): i and r are both 2, and the
    // result is (0, 0, 1, 0).
    int i = m.m[1][1] > m.m[0][0] ? 1 : 0;
    if (m.m[2][2] > m.m[i][i]) i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float r = std::sqrt(m.m[i][i] - (m.m[j][j] + m.m[k][k]) + 1.0f);
    const float h = 0.5f / r;
    float c[3];
    c[i] = r / 2.0f;
    c[j] = h * (m.m[j][i] + m.m[i][j]);
    c[k] = h * (m.m[k][i] + m.m[i][k]);
    return {c[0], c[1], c[2], h * (m.m[k][j] - m.m[j][k])};
}

CQuat CQuat::FromLookAt(const CVector3& direction, const CVector3& up) {
    CMatrix3 m;
    m.SetLookAt(direction, up);
    return FromMatrix(m);
}

CQuat CQuat::Slerp(const CQuat& a, const CQuat& b, float t) {
    float c = a.Dot(b);
    // q and -q are the same rotation, so flipping the weight of b makes the blend take the shorter
    // arc.
    const bool negative = c < 0.0f;
    if (negative) c = -c;
    float w0, w1;
    // Nearly equal inputs would divide by a sine close to zero. The linear branch also catches a c
    // rounded above 1, which acos cannot take.
    if (1.0f - c > kEpsilon) {
        const float omega = std::acos(c);
        const float sinOmega = std::sin(omega);
        w0 = std::sin((1.0f - t) * omega) / sinOmega;
        w1 = std::sin(t * omega) / sinOmega;
    } else {
        w0 = 1.0f - t;
        w1 = t;
    }
    if (negative) w1 = -w1;
    return {w0 * a.x + w1 * b.x, w0 * a.y + w1 * b.y, w0 * a.z + w1 * b.z, w0 * a.w + w1 * b.w};
}

void CMatrix3::SetIdentity() {
    Set(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void CMatrix3::Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                   float m21, float m22) {
    m[0][0] = m00;
    m[0][1] = m01;
    m[0][2] = m02;
    m[1][0] = m10;
    m[1][1] = m11;
    m[1][2] = m12;
    m[2][0] = m20;
    m[2][1] = m21;
    m[2][2] = m22;
}

void CMatrix3::SetRotation(const CVector3& axis, float angle) {
    const CVector3 n = axis.Normalize();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    Set(c + t * n.x * n.x, t * n.x * n.y - s * n.z, t * n.x * n.z + s * n.y, //
        t * n.x * n.y + s * n.z, c + t * n.y * n.y, t * n.y * n.z - s * n.x, //
        t * n.x * n.z - s * n.y, t * n.y * n.z + s * n.x, c + t * n.z * n.z);
}

void CMatrix3::SetFromQuat(const CQuat& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Set(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y),
        2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x),
        2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
}

void CMatrix3::SetLookAt(const CVector3& direction, const CVector3& up) {
    const CVector3 d = direction.Normalize();
    CVector3 r = d.Cross(up);
    // When up is nearly parallel to direction the cross product vanishes, so a reshuffled up steps
    // in: (0,1,0) becomes (1,0,0).
    if (r.LengthSq() < 0.00001f) r = d.Cross(CVector3(up.y, up.z, up.x));
    r = r.Normalize();
    // This column points away from up: direction +z with up +y gives r = -x and u = -y.
    const CVector3 u = d.Cross(r);
    Set(r.x, u.x, d.x, r.y, u.y, d.y, r.z, u.z, d.z);
}

// Keeps down exact and bends direction until it is perpendicular, whereas SetLookAt keeps
// direction exact.
void CMatrix3::SetFromDirectionAndDown(const CVector3& direction, const CVector3& down) {
    const CVector3 y = (-down).Normalize();
    const CVector3 x = y.Cross(direction).Normalize();
    const CVector3 z = x.Cross(y).Normalize();
    Set(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

// Both tables are indexed by the lowest exponent bit followed by the top 11 mantissa bits, and
// hold the upper 16 mantissa bits of the result.
uint16_t SqrtTable[4096];
uint16_t InvSqrtTable[4096];

void BuildSqrtTables() {
    for (uint32_t i = 0; i < 2048; ++i) {
        // x1 covers 1 up to 2, where the exponent is odd, and fills the upper half; x2 covers 2 up
        // to 4 and fills the lower.
        const float x1 = std::bit_cast<float>((i | 0x3F800u) << 12);
        const float x2 = std::bit_cast<float>((i | 0x40000u) << 12);
        SqrtTable[2048 + i] = static_cast<uint16_t>(std::bit_cast<uint32_t>(std::sqrt(x1)) >> 7);
        SqrtTable[i] = static_cast<uint16_t>(std::bit_cast<uint32_t>(std::sqrt(x2)) >> 7);
        InvSqrtTable[2048 + i] =
            static_cast<uint16_t>(std::bit_cast<uint32_t>(1.0f / std::sqrt(x1)) >> 7);
        InvSqrtTable[i] = static_cast<uint16_t>(std::bit_cast<uint32_t>(1.0f / std::sqrt(x2)) >> 7);
    }
    // The true entry for 1.0 would carry into the exponent.
    InvSqrtTable[2048] = 0xFFFF;
}

namespace {
[[maybe_unused]] const bool s_TablesBuilt = (BuildSqrtTables(), true);
}

float FastSqrt(float x) {
    if (x == 0.0f) return 0.0f;
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t i = (bits >> 12) & 0xFFF;
    // Halves the exponent. For x = 4 the index is 2048, whose entry is 0, and these bits are
    // 0x40000000, giving 2. x must not be negative.
    const uint32_t exponent = ((bits + 0x3F800000u) >> 1) & 0x7F800000u;
    return std::bit_cast<float>(exponent | (static_cast<uint32_t>(SqrtTable[i]) << 7));
}

float FastInvSqrt(float x) {
    if (x == 0.0f) return 0.0f;
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t i = (bits >> 12) & 0xFFF;
    // Halves and negates the exponent: x = 4 gives 0.25 times a mantissa just below 2, so slightly
    // under 0.5. Zero has returned 0 above instead of infinity.
    const uint32_t exponent = (0x5F000000u - ((bits >> 23) << 22)) & 0xFF800000u;
    return std::bit_cast<float>(exponent | (static_cast<uint32_t>(InvSqrtTable[i]) << 7));
}
