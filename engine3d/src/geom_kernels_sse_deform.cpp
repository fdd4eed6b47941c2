// The SSE set for deformable and skinned meshes: one vertex per step in 16-byte records, codes
// counting the right, bottom and far planes themselves as outside, projection in pairs.
#include <emmintrin.h>

#include <cmath>

#include "engine3d/camera.h"
#include "engine3d/frame.h"
#include "foundation/task.h"
#include "geom_kernels_scalar.h"

namespace GeomKernels {

namespace {

// Transforms vertices first to end into records with their codes.
void TransformRun(CGeomPipeline& p, const CCamera& camera, const CSetup& s, const CMesh& mesh,
                  uint32_t first, uint32_t end, uint32_t& inter, uint32_t& uni) {
    // The matrix is loaded by columns, so that c0 * x + c1 * y + c2 * z + t yields all three
    // camera coordinates of one vertex at once. The fourth lane stays 0.
    const __m128 c0 = _mm_setr_ps(s.m[0][0], s.m[1][0], s.m[2][0], 0.0f);
    const __m128 c1 = _mm_setr_ps(s.m[0][1], s.m[1][1], s.m[2][1], 0.0f);
    const __m128 c2 = _mm_setr_ps(s.m[0][2], s.m[1][2], s.m[2][2], 0.0f);
    const __m128 t = _mm_setr_ps(s.t[0], s.t[1], s.t[2], 0.0f);
    for (uint32_t i = first; i < end; ++i) {
        const CVector3& v = mesh.m_Vertices[i];
        const __m128 q = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(v.x)),
                                                          _mm_mul_ps(c1, _mm_set1_ps(v.y))),
                                               _mm_mul_ps(c2, _mm_set1_ps(v.z))),
                                    t);
        alignas(16) float r[4];
        _mm_store_ps(r, q);
        // Positions are stored as finished records, not blocks, so the deformed cull, projection
        // and lighting can index them by vertex.
        p.m_CameraVertices[i] = {r[0], r[1], r[2], 0.0f};
        const float x = r[0], y = r[1], z = r[2];
        uint8_t code = 0;
        if (x < z * camera.m_LeftSlope) code |= 0x01;
        if (y < z * camera.m_TopSlope) code |= 0x02;
        // The sides are half-open. With slopes of -0.5 and 0.5 and z = 4, x = -2 gets no bit,
        // while x = 2 gets 0x04.
        if (x >= z * camera.m_RightSlope) code |= 0x04;
        if (y >= z * camera.m_BottomSlope) code |= 0x08;
        if (z < camera.m_Near) code |= 0x10;
        if (z >= camera.m_Far) code |= 0x20;
        // Plain assignment drops any 0x80 mark from an earlier pass, so culling has to follow the
        // transform.
        p.m_VertexCodes[i] = code;
        // Both totals belong to the caller and are not reset here, which lets several runs add up
        // to one result.
        inter &= code;
        uni |= code;
    }
}

// A deformed face is kept when the sign of v0 . n is set.
struct CSignFacing {
    // The sign bit is read, not the value: -0.0 keeps the face and +0.0 drops it. A test such as
    // dot <= 0 would keep both.
    static bool FacesEye(float dot) { return std::signbit(dot); }
};

} // namespace

void TransformMeshSSEDeform(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh) {
    // 63 is 0x3F, all six plane bits together. It stands until the real union replaces it below.
    p.m_ClipUnion = 63;
    p.m_TransformTimer.start = GetClockTime();
    const CSetup s = MakeSetup(camera, frame, nullptr);
    // These starting values are also the result for a mesh without vertices: intersection all
    // ones, union 0.
    uint32_t inter = 0xFFFFFFFFu, uni = 0;
    TransformRun(p, camera, s, mesh, 0, mesh.m_VertexCount, inter, uni);
    p.m_ClipIntersection = inter;
    p.m_ClipUnion = uni;
    p.m_TransformTimer.total += GetClockTime() - p.m_TransformTimer.start;
}

void TransformSkinnedMeshSSEDeform(CGeomPipeline& p, CCamera& camera,
                                   std::span<const CMeshBone> skeleton, const CMesh& mesh) {
    p.m_TransformTimer.start = GetClockTime();
    uint32_t inter = 0xFFFFFFFFu, uni = 0;
    // Each run gets a setup from its own bone's frame, while inter and uni are captured by
    // reference, so the stored clip results cover the whole mesh. Vertices outside the runs keep
    // their old positions and codes.
    ForEachBoneRun(skeleton, mesh, [&](CFrame& bone, uint32_t first, uint32_t end) {
        TransformRun(p, camera, MakeSetup(camera, bone, nullptr), mesh, first, end, inter, uni);
    });
    p.m_ClipIntersection = inter;
    p.m_ClipUnion = uni;
    p.m_TransformTimer.total += GetClockTime() - p.m_TransformTimer.start;
}

// The cull itself is the shared scalar one; this set supplies the facing rule.
void CullDeformedFacesSSEDeform(CGeomPipeline& p, const CMesh& mesh) {
    Scalar::CullDeformed<CSignFacing>(p, mesh, false);
}

void CullDeformedFacesUnclippedSSEDeform(CGeomPipeline& p, const CMesh& mesh) {
    Scalar::CullDeformed<CSignFacing>(p, mesh, true);
}

void ProjectVerticesSSEDeform(CGeomPipeline& p, const CCamera& camera, const CMesh& mesh) {
    const __m128 centre = _mm_setr_ps(camera.m_CentreX, camera.m_CentreY, camera.m_DepthA, 0.0f);
    const __m128 focal = _mm_setr_ps(camera.m_FocalX, camera.m_FocalY, -camera.m_DepthB, 1.0f);
    const uint32_t v = mesh.m_VertexCount;
    for (uint32_t i = 0; i < v; i += 2) {
        // A vertex counts when it is marked 0x80 and lacks the near bit 0x10: code 0x84 qualifies,
        // 0x90 does not. The index check keeps an odd last vertex from reading past the codes.
        const bool used = (p.m_VertexCodes[i] & 0x90) == 0x80 ||
                          (i + 1 < v && (p.m_VertexCodes[i + 1] & 0x90) == 0x80);
        if (!used) continue;
        // Both of the pair are projected even if one alone qualified. With 5 vertices the last
        // pair is 4 and 5, so the camera and screen arrays need room for the count rounded up to
        // even.
        for (uint32_t j = i; j < i + 2; ++j) {
            const CVector4f& q = p.m_CameraVertices[j];
            const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), _mm_set1_ps(q.z));
            // (fx x w, fy y w, -B w, w) + (cx, cy, A, 0)
            const __m128 xyz1 = _mm_setr_ps(q.x, q.y, 1.0f, 1.0f);
            // The third lane holds -B times w, so adding A gives the depth A - B / z in the same
            // multiply and add as x and y.
            const __m128 r = _mm_add_ps(centre, _mm_mul_ps(_mm_mul_ps(focal, xyz1), w));
            _mm_storeu_ps(&p.m_ScreenVertices[j].x, r);
        }
    }
}

} // namespace GeomKernels
