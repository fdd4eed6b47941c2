#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "engine3d/depth_pyramid.h"
#include "engine3d/geom_pipeline.h"
#include "engine3d/mesh.h"
#include "engine3d/transform.h"
#include "foundation/task.h"

class CCamera;
class CFrame;
class CMesh;
struct CMeshBone;

// The processor-specific stage sets of the geometry pipeline. Each gives the results of the
// reference stage it replaces, up to the differences stated beside it. The x87 and 3DNow! sets are
// plain C++ built from one family (geom_kernels_scalar.h); the SSE sets use packed
// single-precision arithmetic. None of them changes the floating-point control state: every
// conversion truncates explicitly. No set keeps a set-up from one mesh (or bone) to the next:
// each kernel makes its own from the frames, so no set needs a reset before a mesh.
namespace GeomKernels {

// The object-to-camera set-up shared by the kernels of one mesh (or one bone).
struct CSetup {
    float m[3][3];   // rotation of the mesh frame relative to the camera, times the scale ratio
    float t[3];      // the mesh frame's origin in camera space
    float scale;     // mesh world scale / camera world scale
    CVector3 centre; // the mesh box in camera space
    CVector3 axes[3];
};

// The set-up of a transform, with the mesh's box in camera space when a mesh is given.
CSetup SetupOf(const CTransform& x, const CMesh* mesh);
// The set-up from the reference's transform (true divisions).
CSetup MakeSetup(CCamera& camera, CFrame& frame, const CMesh* mesh);
// The box code of the set-up's box: six bits of the planes it straddles, or 0x40 alone.
uint32_t ClassifyBox(const CCamera& camera, const CSetup& s);

// How a set's occlusion test differs: whether a corner exactly at the near plane also leaves the
// box to the clip codes, the reciprocal that gives each corner's w, and the set's box test.
struct COcclusionRules {
    bool nearInclusive;
    float (*reciprocal)(float);
    int (*testBox)(const CDepthPyramid&, float, float, float, float, float);
};
// The occlusion test of the processor sets, on the set-up's box; off the viewport is not hidden,
// nor is a box with a corner nearer than the near plane.
bool BoxHidden(const CGeomPipeline& p, const CCamera& camera, const CSetup& s,
               const COcclusionRules& rules);
// The camera position in the mesh frame's space, as the reference computes it.
CVector3 EyeInMesh(CCamera& camera, CFrame& frame);

// The first steps of stage 1 for a rigid mesh: the box code as the clip union, then the set's
// occlusion test, each timed. False when the mesh is rejected (clip intersection 63).
template <typename Hidden>
bool PassesBoxTests(CGeomPipeline& p, const CCamera& camera, const CSetup& s, uint32_t flags,
                    const Hidden& hidden) {
    p.m_ClipUnion = 63;
    const bool rigid = !(flags & GeomPass::Deformable);
    if ((flags & (GeomPass::Transform | GeomPass::TestBox)) && rigid) {
        p.m_BoxTimer.start = GetClockTime();
        p.m_ClipUnion = ClassifyBox(camera, s);
        p.m_BoxTimer.total += GetClockTime() - p.m_BoxTimer.start;
    }
    if (p.m_ClipUnion & 0x40) {
        p.m_ClipIntersection = 63;
        return false;
    }
    if (p.m_pDepthPyramid != nullptr && (flags & GeomPass::Occlusion) && rigid) {
        p.m_OcclusionTimer.start = GetClockTime();
        if (hidden()) {
            p.m_ClipIntersection = 63;
            return false;
        }
        p.m_OcclusionTimer.total += GetClockTime() - p.m_OcclusionTimer.start;
    }
    return true;
}

// A front-facing face (vertex indices `index`): in the inside mode its flag is 0 and its codes
// exactly 0x80; otherwise, unless all three lie outside one plane (the flag stays as it is), its
// codes get 0x80 and its flag is the OR of the marked codes.
inline void KeepFace(uint8_t& flag, uint8_t* codes, const uint16_t* index, bool unclipped) {
    uint8_t &c0 = codes[index[0]], &c1 = codes[index[1]], &c2 = codes[index[2]];
    if (unclipped) {
        flag = 0;
        c0 = c1 = c2 = 0x80;
        return;
    }
    if (c0 & c1 & c2 & 0x3F) return;
    c0 |= 0x80;
    c1 |= 0x80;
    c2 |= 0x80;
    flag = static_cast<uint8_t>(c0 | c1 | c2);
}

// Calls run (bone frame, first, end) for each bone's run of vertices, in bone order, skipping
// bones that own none; the runs end at the mesh's last vertex.
template <typename Run>
void ForEachBoneRun(std::span<const CMeshBone> skeleton, const CMesh& mesh, const Run& run) {
    const size_t bones = std::min(skeleton.size(), mesh.m_BoneVertexCounts.size());
    const uint32_t v = std::min<uint32_t>(mesh.m_VertexCount, uint32_t(mesh.m_Vertices.size()));
    uint32_t next = 0;
    for (size_t k = 0; k < bones && next < v; ++k) {
        const uint32_t count = mesh.m_BoneVertexCounts[k];
        if (count == 0) continue;
        const uint32_t end = std::min(next + count, v);
        run(*skeleton[k].frame, next, end);
        next = end;
    }
}

void TransformMeshX87(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh,
                      uint32_t& flags);
void TransformSkinnedMeshX87(CGeomPipeline& p, CCamera& camera, std::span<const CMeshBone> skeleton,
                             const CMesh& mesh);
void CullFacesX87(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh);
void CullFacesUnclippedX87(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh);
void CullDeformedFacesX87(CGeomPipeline& p, const CMesh& mesh);
void CullDeformedFacesUnclippedX87(CGeomPipeline& p, const CMesh& mesh);
void ProjectVerticesX87(CGeomPipeline& p, const CCamera& camera, const CMesh& mesh);
void RebuildVertexNormalsX87(CGeomPipeline& p, const CMesh& mesh);

// The 3DNow! set's estimates are emulated to the precision the processor gives without a
// refinement step, not computed exactly: the true reciprocal rounded to 14 significant bits and
// the true reciprocal square root to 15, a relative error of at most 2^-14 and 2^-15. 3DNow! has
// no infinities: the estimate of 0 is the largest float, so that a zero vector stays zero.
inline constexpr int kReciprocalBits3DNow = 14;
inline constexpr int kInvSqrtBits3DNow = 15;
float Reciprocal3DNow(float x);
float InvSqrt3DNow(float x);

void TransformMesh3DNow(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh,
                        uint32_t& flags);
void TransformSkinnedMesh3DNow(CGeomPipeline& p, CCamera& camera,
                               std::span<const CMeshBone> skeleton, const CMesh& mesh);
bool TestMeshOcclusion3DNow(const CGeomPipeline& p, const CCamera& camera, const CSetup& s);
void CullFaces3DNow(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh);
void CullFacesUnclipped3DNow(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh);
void CullDeformedFaces3DNow(CGeomPipeline& p, const CMesh& mesh);
void CullDeformedFacesUnclipped3DNow(CGeomPipeline& p, const CMesh& mesh);
void ProjectVertices3DNow(CGeomPipeline& p, const CCamera& camera, const CMesh& mesh);
void RebuildVertexNormals3DNow(CGeomPipeline& p, const CMesh& mesh);

void TransformMeshSSE(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh,
                      uint32_t& flags);
void CullFacesSSE(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh);
void CullFacesUnclippedSSE(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh);
void ProjectVerticesSSE(CGeomPipeline& p, const CCamera& camera, const CMesh& mesh);
void RebuildVertexNormalsSSE(CGeomPipeline& p, const CMesh& mesh);

void TransformMeshSSEDeform(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh);
void TransformSkinnedMeshSSEDeform(CGeomPipeline& p, CCamera& camera,
                                   std::span<const CMeshBone> skeleton, const CMesh& mesh);
void CullDeformedFacesSSEDeform(CGeomPipeline& p, const CMesh& mesh);
void CullDeformedFacesUnclippedSSEDeform(CGeomPipeline& p, const CMesh& mesh);
void ProjectVerticesSSEDeform(CGeomPipeline& p, const CCamera& camera, const CMesh& mesh);

} // namespace GeomKernels
