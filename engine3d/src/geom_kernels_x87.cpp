// The x87 set: true divisions, the reference's FastInvSqrt, every plane test strict, a deformed
// face kept when v0 . n is not positive (so a face collapsed to a line is drawn).
#include "engine3d/fast_sqrt.h"
#include "geom_kernels_scalar.h"

namespace GeomKernels {

namespace {

// Rules handed to the scalar templates as a type, so that each choice is fixed at compile time and
// the loops stay shared.
struct CX87 {
    static constexpr bool kFarInclusive = false;
    static constexpr uint32_t kMark = 1;
    static CSetup Setup(CCamera& camera, CFrame& frame, const CMesh* mesh) {
        return MakeSetup(camera, frame, mesh);
    }
    static float Reciprocal(float x) { return 1.0f / x; }
    // RebuildVertexNormalsSSE ends up in this set as well, so a change here also changes the
    // normals of the SSE set.
    static float InvSqrt(float x) { return FastInvSqrt(x); }
    // Zero of either sign passes, unlike the sign-bit rule of CSignFacing; a NaN fails.
    static bool FacesEye(float dot) { return dot <= 0.0f; }
    static bool MeshHidden(const CGeomPipeline& p, const CCamera& camera, const CSetup& s) {
        // The first rule is false here but true in kOcclusionSSE, so the two sets can differ in
        // the boundary case it governs.
        static constexpr COcclusionRules kRules{false, Reciprocal, TestBoxX87};
        return BoxHidden(p, camera, s, kRules);
    }
};

} // namespace

void TransformMeshX87(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh,
                      uint32_t& flags) {
    Scalar::TransformMesh<CX87>(p, camera, frame, mesh, flags);
}

void TransformSkinnedMeshX87(CGeomPipeline& p, CCamera& camera, std::span<const CMeshBone> skeleton,
                             const CMesh& mesh) {
    Scalar::TransformSkinnedMesh<CX87>(p, camera, skeleton, mesh);
}

// CullRigid takes no rule type, so the facing rule in CX87 affects deformed faces, not rigid ones.
void CullFacesX87(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh) {
    Scalar::CullRigid(p, camera, frame, mesh, false);
}

void CullFacesUnclippedX87(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh) {
    Scalar::CullRigid(p, camera, frame, mesh, true);
}

void CullDeformedFacesX87(CGeomPipeline& p, const CMesh& mesh) {
    Scalar::CullDeformed<CX87>(p, mesh, false);
}

void CullDeformedFacesUnclippedX87(CGeomPipeline& p, const CMesh& mesh) {
    Scalar::CullDeformed<CX87>(p, mesh, true);
}

void ProjectVerticesX87(CGeomPipeline& p, const CCamera& camera, const CMesh& mesh) {
    Scalar::ProjectVertices<CX87>(p, camera, mesh);
}

void RebuildVertexNormalsX87(CGeomPipeline& p, const CMesh& mesh) {
    Scalar::RebuildVertexNormals<CX87>(p, mesh);
}

} // namespace GeomKernels
