#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "engine3d/depth_pyramid.h"
#include "engine3d/geom_pipeline.h"
#include "engine3d/mesh.h"

class CCamera;
class CFrame;
class CMesh;
struct CMeshBone;

// The processor-specific stage sets of the geometry pipeline. Each gives the results of the
// reference stage it replaces, up to the differences stated beside it. The x87 set is plain C++
// (true divisions, the fused inside path, codes tested independently); the SSE sets use packed
// single-precision arithmetic. None of them changes the floating-point control state: every
// conversion truncates explicitly.
namespace GeomKernels {

// The object-to-camera set-up shared by the kernels of one mesh (or one bone).
struct CSetup {
    float m[3][3];   // rotation of the mesh frame relative to the camera, times the scale ratio
    float t[3];      // the mesh frame's origin in camera space
    float scale;     // mesh world scale / camera world scale
    CVector3 centre; // the mesh box in camera space
    CVector3 axes[3];
};

// Fills the set-up from the reference's transform (true divisions on every set), with the mesh's
// box in camera space when a mesh is given.
CSetup MakeSetup(CCamera& camera, CFrame& frame, const CMesh* mesh);
// The box code of the set-up's box: six bits of the planes it straddles, or 0x40 alone.
uint32_t ClassifyBox(const CCamera& camera, const CSetup& s);
// The occlusion test of the processor sets, on the set-up's box; off the viewport is not hidden.
// A corner nearer than the near plane (or, on the SSE set, exactly at it) is never hidden.
bool BoxHidden(const CGeomPipeline& p, const CCamera& camera, const CSetup& s, bool nearInclusive);
// The camera position in the mesh frame's space, as the reference computes it.
CVector3 EyeInMesh(CCamera& camera, CFrame& frame);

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
