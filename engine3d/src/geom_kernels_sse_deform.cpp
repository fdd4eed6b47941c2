// The SSE set for deformable and skinned meshes: one vertex per step in 16-byte records, codes
// counting the right, bottom and far planes themselves as outside, projection in pairs.
#include <emmintrin.h>

#include <cmath>

#include "engine3d/camera.h"
#include "engine3d/frame.h"
#include "foundation/task.h"
#include "geom_kernels.h"

namespace GeomKernels {

namespace {

// Transforms vertices first to end into records with their codes.
void TransformRun(CGeomPipeline& p, const CCamera& camera, const CSetup& s, const CMesh& mesh,
                  uint32_t first, uint32_t end, uint32_t& inter, uint32_t& uni) {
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
        p.m_CameraVertices[i] = {r[0], r[1], r[2], 0.0f};
        const float x = r[0], y = r[1], z = r[2];
        uint8_t code = 0;
        if (x < z * camera.m_LeftSlope) code |= 0x01;
        if (y < z * camera.m_TopSlope) code |= 0x02;
        if (x >= z * camera.m_RightSlope) code |= 0x04;
        if (y >= z * camera.m_BottomSlope) code |= 0x08;
        if (z < camera.m_Near) code |= 0x10;
        if (z >= camera.m_Far) code |= 0x20;
        p.m_VertexCodes[i] = code;
        inter &= code;
        uni |= code;
    }
}

void CullDeformed(CGeomPipeline& p, const CMesh& mesh, bool unclipped) {
    uint8_t* codes = p.m_VertexCodes.data();
    const uint16_t* index = mesh.m_FaceIndices.data();
    for (uint32_t f = 0; f < mesh.m_FaceCount; ++f, index += 3) {
        p.m_FaceFlags[f] = 0x40;
        const CVector4f &a = p.m_CameraVertices[index[0]], &b = p.m_CameraVertices[index[1]],
                        &c = p.m_CameraVertices[index[2]];
        const CVector3 v0(a.x, a.y, a.z);
        const CVector3 n = CVector3(b.x, b.y, b.z).Sub(v0).Cross(CVector3(c.x, c.y, c.z).Sub(v0));
        p.m_FaceNormals[f] = {n.x, n.y, n.z, 0.0f};
        if (!std::signbit(v0.Dot(n))) continue;
        uint8_t &c0 = codes[index[0]], &c1 = codes[index[1]], &c2 = codes[index[2]];
        if (unclipped) {
            p.m_FaceFlags[f] = 0;
            c0 = c1 = c2 = 0x80;
            continue;
        }
        if (c0 & c1 & c2 & 0x3F) continue;
        c0 |= 0x80;
        c1 |= 0x80;
        c2 |= 0x80;
        p.m_FaceFlags[f] = static_cast<uint8_t>(c0 | c1 | c2);
    }
}

} // namespace

void TransformMeshSSEDeform(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh) {
    p.m_ClipUnion = 63;
    p.m_TransformTimer.start = GetClockTime();
    const CSetup s = MakeSetup(camera, frame, nullptr);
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
    const size_t bones = std::min(skeleton.size(), mesh.m_BoneVertexCounts.size());
    const uint32_t v = std::min<uint32_t>(mesh.m_VertexCount, uint32_t(mesh.m_Vertices.size()));
    uint32_t next = 0;
    for (size_t k = 0; k < bones && next < v; ++k) {
        const uint32_t count = mesh.m_BoneVertexCounts[k];
        if (count == 0) continue;
        const CSetup s = MakeSetup(camera, *skeleton[k].frame, nullptr);
        const uint32_t end = std::min(next + count, v);
        TransformRun(p, camera, s, mesh, next, end, inter, uni);
        next = end;
    }
    p.m_ClipIntersection = inter;
    p.m_ClipUnion = uni;
    p.m_TransformTimer.total += GetClockTime() - p.m_TransformTimer.start;
}

void CullDeformedFacesSSEDeform(CGeomPipeline& p, const CMesh& mesh) {
    CullDeformed(p, mesh, false);
}

void CullDeformedFacesUnclippedSSEDeform(CGeomPipeline& p, const CMesh& mesh) {
    CullDeformed(p, mesh, true);
}

void ProjectVerticesSSEDeform(CGeomPipeline& p, const CCamera& camera, const CMesh& mesh) {
    const __m128 centre = _mm_setr_ps(camera.m_CentreX, camera.m_CentreY, camera.m_DepthA, 0.0f);
    const __m128 focal = _mm_setr_ps(camera.m_FocalX, camera.m_FocalY, -camera.m_DepthB, 1.0f);
    const uint32_t v = mesh.m_VertexCount;
    for (uint32_t i = 0; i < v; i += 2) {
        const bool used = (p.m_VertexCodes[i] & 0x90) == 0x80 ||
                          (i + 1 < v && (p.m_VertexCodes[i + 1] & 0x90) == 0x80);
        if (!used) continue;
        for (uint32_t j = i; j < i + 2; ++j) {
            const CVector4f& q = p.m_CameraVertices[j];
            const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), _mm_set1_ps(q.z));
            // (fx x w, fy y w, -B w, w) + (cx, cy, A, 0)
            const __m128 xyz1 = _mm_setr_ps(q.x, q.y, 1.0f, 1.0f);
            const __m128 r = _mm_add_ps(centre, _mm_mul_ps(_mm_mul_ps(focal, xyz1), w));
            _mm_storeu_ps(&p.m_ScreenVertices[j].x, r);
        }
    }
}

} // namespace GeomKernels
