/*
 * Checks quaternions, 3x3 matrices, the table-based square roots and the transforms between
 * frames. Several tests reach the same rotation by two routes, such as a quaternion and a matrix,
 * and compare what each does to sample vectors, so the sign and order conventions of the classes
 * have to agree. Many expected values can be followed by hand, being quarter turns, half turns or
 * 3-4-5 triangles. Tolerances are wider where the square root tables or a chain of frames take
 * part.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <gtest/gtest.h>

#include "engine3d/fast_sqrt.h"
#include "engine3d/frame.h"
#include "engine3d/matrix3.h"
#include "engine3d/quat.h"
#include "engine3d/transform.h"
#include "test_helpers.h"

namespace {

// The expected values are listed row by row, so row r, column c is at r * 3 + c. A column is the
// image of an axis: for the quarter turn about z below, column 0 is (0, 1, 0), where x goes.
void ExpectMatrix(const CMatrix3& m, const float (&expected)[9], float tolerance = 1e-6f) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.m[r][c], expected[r * 3 + c], tolerance) << "row " << r << " col " << c;
}

TEST(Quat, QuarterTurnAboutZTakesXToY) {
    // The components are in x, y, z, w order and hold the sine and cosine of half the angle, so a
    // quarter turn uses kPi / 4.
    const CQuat q(0.0f, 0.0f, std::sin(kPi / 4), std::cos(kPi / 4));
    ExpectNear(q.Rotate({1, 0, 0}), {0, 1, 0});
    ExpectNear(q.InvRotate({0, 1, 0}), {1, 0, 0});
    CMatrix3 m;
    m.SetRotation({0, 0, 1}, kPi / 2);
    ExpectMatrix(m, {0, -1, 0, 1, 0, 0, 0, 0, 1});
}

TEST(Quat, ProductAppliesRightOperandFirst) {
    const CQuat aboutZ = CQuat::FromAxisAngle({0, 0, 1}, kPi / 2);
    const CQuat aboutX = CQuat::FromAxisAngle({1, 0, 0}, kPi / 2);
    // x about X stays x, then about Z becomes y.
    ExpectNear(aboutZ.Mul(aboutX).Rotate({1, 0, 0}), {0, 1, 0});
    // x about Z becomes y, then about X becomes z.
    ExpectNear(aboutX.Mul(aboutZ).Rotate({1, 0, 0}), {0, 0, 1});
    ExpectNear(aboutZ.ConjugateMul(aboutZ), CQuat());
}

TEST(Quat, AxisAngleOfATinyAxisIsTheIdentity) {
    // An axis this short gives no usable direction, so the angle is ignored and the identity comes
    // back instead of the result of a division by almost zero.
    EXPECT_EQ(CQuat::FromAxisAngle({1e-8f, 0, 0}, 1.0f), CQuat());
    EXPECT_EQ(CQuat::FromAxisAngle({0, 0, 0}, 2.0f), CQuat());
    // The axis need not be unit length.
    ExpectNear(CQuat::FromAxisAngle({0, 0, 5}, kPi), {0, 0, 1, 0});
}

// Matrix of a quaternion and back: the same rotation, through each branch of the trace method.
TEST(Quat, MatrixConversionsRoundTrip) {
    struct Case {
        const char* name;
        CQuat q;
        CQuat expected;
    };
    // The trace is 1 + 2 cos(angle): 3 for the identity, but -1 for a half turn. The half turns
    // about x, y and z each have a different largest diagonal entry, so together they reach each
    // of the remaining branches.
    const Case cases[] = {
        {"identity (trace 3)", {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"half turn about x", {1, 0, 0, 0}, {1, 0, 0, 0}},
        {"half turn about y", {0, 1, 0, 0}, {0, 1, 0, 0}},
        {"half turn about z", {0, 0, 1, 0}, {0, 0, 1, 0}},
        {"quarter about z", CQuat::FromAxisAngle({0, 0, 1}, kPi / 2),
         CQuat::FromAxisAngle({0, 0, 1}, kPi / 2)},
        {"oblique", CQuat::FromAxisAngle({1, 2, 3}, 2.5f), CQuat::FromAxisAngle({1, 2, 3}, 2.5f)},
        {"near half turn", CQuat::FromAxisAngle({-2, 1, 0.5f}, 3.1f),
         CQuat::FromAxisAngle({-2, 1, 0.5f}, 3.1f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMatrix3 m;
        m.SetFromQuat(c.q);
        // q and -q are the same rotation and the way back from a matrix may yield either, so the
        // comparison is by rotation and not by component.
        ExpectSameRotation(CQuat::FromMatrix(m), c.expected);
        // The matrix is the same rotation as q v q*.
        for (const CVector3 v : {CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0.3f, -2, 1)})
            ExpectNear(m.Transform(v), c.q.Rotate(v), 1e-5f);
    }
    // Half turns take the largest-diagonal branch and come out exactly.
    CMatrix3 halfX;
    halfX.Set(1, 0, 0, 0, -1, 0, 0, 0, -1);
    EXPECT_EQ(CQuat::FromMatrix(halfX), CQuat(1, 0, 0, 0));
    CMatrix3 halfZ;
    halfZ.Set(-1, 0, 0, 0, -1, 0, 0, 0, 1);
    EXPECT_EQ(CQuat::FromMatrix(halfZ), CQuat(0, 0, 1, 0));
}

TEST(Matrix3, SetRotationMatchesAxisAngle) {
    // The axis has length sqrt(6), so both routes have to normalise it themselves to agree.
    const CVector3 axis(1, -1, 2);
    CMatrix3 m;
    m.SetRotation(axis, 0.7f);
    const CQuat q = CQuat::FromAxisAngle(axis, 0.7f);
    for (const CVector3 v : {CVector3(1, 0, 0), CVector3(0, 0, 1), CVector3(2, 3, -1)})
        ExpectNear(m.Transform(v), q.Rotate(v), 1e-5f);
}

TEST(Matrix3, LookAt) {
    CMatrix3 m;
    m.SetLookAt({0, 0, 1}, {0, 1, 0});
    // Column 2 is the direction and column 1 points against the up vector. Column 0 is column 1
    // cross column 2, here (0, -1, 0) x (0, 0, 1) = (-1, 0, 0), which keeps the matrix a proper
    // rotation.
    ExpectMatrix(m, {-1, 0, 0, 0, -1, 0, 0, 0, 1});
    // Direction parallel to up: the up vector rotated once, (1, 0, 0), is used.
    m.SetLookAt({0, 1, 0}, {0, 1, 0});
    // The same rule with (1, 0, 0) as up: column 1 is (-1, 0, 0), and crossed with (0, 1, 0) it
    // gives (0, 0, -1).
    ExpectNear(m.Column(0), {0, 0, -1});
    ExpectNear(m.Column(1), {-1, 0, 0});
    ExpectNear(m.Column(2), {0, 1, 0});
    // The quaternion form puts local z along the direction.
    const CQuat q = CQuat::FromLookAt({3, 0, 4}, {0, 1, 0});
    // The direction (3, 0, 4) has length 5 and is normalised to (0.6, 0, 0.8).
    ExpectNear(q.Rotate({0, 0, 1}), {0.6f, 0, 0.8f});
}

TEST(Matrix3, DirectionAndDown) {
    CMatrix3 m;
    // The second argument is reversed and normalised, so (0, -2, 0) gives column 1 as (0, 1, 0).
    // Column 0 is again column 1 cross column 2: (0, 1, 0) x (h, 0, h) = (h, 0, -h).
    m.SetFromDirectionAndDown({1, 0, 1}, {0, -2, 0});
    const float h = std::sqrt(0.5f);
    ExpectNear(m.Column(1), {0, 1, 0});
    ExpectNear(m.Column(2), {h, 0, h});
    ExpectNear(m.Column(0), {h, 0, -h});
}

TEST(Quat, Slerp) {
    const CQuat a = CQuat::FromAxisAngle({0, 0, 1}, 0.0f);
    const CQuat b = CQuat::FromAxisAngle({0, 0, 1}, kPi / 2);
    ExpectNear(CQuat::Slerp(a, b, 0.5f), CQuat::FromAxisAngle({0, 0, 1}, kPi / 4));
    ExpectNear(CQuat::Slerp(a, b, 0.0f), a);
    ExpectNear(CQuat::Slerp(a, b, 1.0f), b);
    // q and -q: the sign of b goes into the weight, the result stays q.
    const CQuat q = CQuat::FromAxisAngle({1, 2, 3}, 1.0f);
    for (float t : {0.0f, 0.3f, 1.0f}) ExpectNear(CQuat::Slerp(q, q.Scale(-1), t), q);
    // Shortest arc: -b is taken as b.
    ExpectNear(CQuat::Slerp(a, b.Scale(-1), 0.5f), CQuat::FromAxisAngle({0, 0, 1}, kPi / 4));
}

TEST(FastSqrt, TableValues) {
    EXPECT_EQ(FastSqrt(0.0f), 0.0f);
    // The inverse root of zero is defined as zero rather than infinity, which fits FastNormalize
    // leaving a zero vector at zero further down.
    EXPECT_EQ(FastInvSqrt(0.0f), 0.0f);
    // These bits are 1 - 2^-17, about 0.99999237: the inverse root just misses 1, while FastSqrt
    // is exact at 1 and 4.
    EXPECT_EQ(std::bit_cast<uint32_t>(FastInvSqrt(1.0f)), 0x3F7FFF80u);
    EXPECT_FLOAT_EQ(FastInvSqrt(1.0f), 0.99999237f);
    EXPECT_EQ(FastSqrt(1.0f), 1.0f);
    EXPECT_EQ(FastSqrt(4.0f), 2.0f);
    // Entries are 16 bits wide. 0xFFFF shifted left by 7 is 0x7FFF80, the mantissa of the inverse
    // root of 1 above.
    EXPECT_EQ(InvSqrtTable[2048], 0xFFFF);
    for (float x : {1e-6f, 0.02f, 0.5f, 2.0f, 3.0f, 10.0f, 12345.0f, 3e7f}) {
        EXPECT_NEAR(FastSqrt(x), std::sqrt(x), std::sqrt(x) * 2e-4f) << x;
        EXPECT_NEAR(FastInvSqrt(x), 1.0f / std::sqrt(x), 2e-4f / std::sqrt(x)) << x;
    }
    // A hash that depends on order, taken over both tables before and after another build, shows
    // that building again gives the same contents. The unsigned arithmetic wraps by definition, so
    // overflow does no harm.
    uint32_t sum = 0;
    for (int i = 0; i < 4096; ++i) sum = sum * 31 + SqrtTable[i] + InvSqrtTable[i] * 7u;
    BuildSqrtTables();
    uint32_t again = 0;
    for (int i = 0; i < 4096; ++i) again = again * 31 + SqrtTable[i] + InvSqrtTable[i] * 7u;
    EXPECT_EQ(sum, again);
    EXPECT_EQ(CVector3(0, 0, 0).FastNormalize(), CVector3(0, 0, 0));
    ExpectNear(CVector3(0, 3, 4).FastNormalize(), {0, 0.6f, 0.8f}, 2e-4f);
}

TEST(Transform, RelativeToTheRootIsTheWorldTransform) {
    CFrame b;
    b.SetPosition(RootFrame(), {1, 2, 3});
    b.SetOrientation(RootFrame(), CQuat::FromAxisAngle({0, 0, 1}, kPi / 2));
    b.SetScale(RootFrame(), 2.0f);
    CTransform t;
    t.SetRelative(RootFrame(), b, CTransform::kAll);
    ExpectNear(t.T, {1, 2, 3});
    EXPECT_FLOAT_EQ(t.s, 2.0f);
    // Scale first, then rotation, then translation: (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0),
    // then (1, 4, 3).
    ExpectNear(t.Apply({1, 0, 0}), {1, 4, 3});
    t.SetRelative(RootFrame(), b, CTransform::kRotation);
    // Parts that are not asked for are reset to their neutral values, so nothing of the earlier
    // kAll result may remain in T or s.
    ExpectNear(t.T, {0, 0, 0});
    EXPECT_EQ(t.s, 1.0f);
    ExpectNear(t.Apply({1, 0, 0}), {0, 1, 0});
    t.SetRelative(RootFrame(), b, 3);
    ExpectNear(t.Apply({1, 0, 0}), {1, 0, 0});
}

TEST(Transform, BetweenTwoFramesMatchesWorldPoints) {
    CFrame a;
    a.SetPosition(RootFrame(), {5, 0, 0});
    a.SetOrientation(RootFrame(), CQuat::FromAxisAngle({0, 1, 0}, 0.4f));
    a.SetScale(RootFrame(), 4.0f);
    CFrame b(a, {1, 1, 1}, CQuat::FromAxisAngle({1, 0, 0}, 1.1f), 0.5f);
    CFrame c;
    c.SetPosition(RootFrame(), {0, -3, 2});
    c.SetOrientation(RootFrame(), CQuat::FromAxisAngle({1, 1, 0}, -0.6f));
    CTransform t;
    t.SetRelative(c, b, CTransform::kAll);
    const CVector3 p(0.5f, -1, 2);
    b.UpdateWorld();
    c.UpdateWorld();
    const CVector3 world = b.WorldPoint(p);
    // Taking p from b into c with t, and from there to the world, has to land where b itself puts
    // p.
    ExpectNear(c.WorldPoint(t.Apply(p)), world, 1e-4f);
    // b's world scale is 4 * 0.5 = 2 through its parent a, and c's is 1, so the relative scale is
    // 2.
    EXPECT_FLOAT_EQ(t.s, 2.0f);
}

} // namespace
