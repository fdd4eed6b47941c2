// The 3DNow! set: the x87 set's kernels with the processor's estimates (see geom_kernels.h) for
// 1 / camera scale, w and the normals' 1 / sqrt; a vertex exactly at the far distance beyond it;
// a deformed face kept when the sign of v0 . n is set; an all-ones normal mark; and an occlusion
// test that also leaves a box touching the near plane to the clip codes.
#include <bit>
#include <cmath>

#include "geom_kernels_scalar.h"

namespace GeomKernels {

namespace {

constexpr float kLargest = 3.4028235e38f;

// The value rounded to its `bits` leading significant bits (ties away from zero).
float RoundToBits(float value, int bits) {
    uint32_t word = std::bit_cast<uint32_t>(value);
    if ((word & 0x7F800000u) == 0x7F800000u) return value;
    const uint32_t dropped = 24u - uint32_t(bits);
    word += 1u << (dropped - 1);
    word &= ~((1u << dropped) - 1);
    return std::bit_cast<float>(word);
}

// The object-to-camera transform with the estimate of 1 / camera scale in place of the divisions.
CSetup SetupWithEstimate(CCamera& camera, CFrame& frame, const CMesh* mesh) {
    CFrame& eye = camera.m_Frame;
    eye.UpdateWorld();
    frame.UpdateWorld();
    const float inverse = Reciprocal3DNow(eye.GetWorldScale() == 0.0f ? 1.0f : eye.GetWorldScale());
    const float ratio = (frame.GetWorldScale() == 0.0f ? 1.0f : frame.GetWorldScale()) * inverse;
    CTransform x;
    x.T = eye.GetWorldRotation().InvRotate(
        frame.GetWorldPosition().Sub(eye.GetWorldPosition()).Scale(inverse));
    x.M.SetFromQuat(eye.GetWorldRotation().ConjugateMul(frame.GetWorldRotation()));
    for (auto& row : x.M.m)
        for (float& element : row) element *= ratio;
    x.s = ratio == 0.0f ? 1.0f : ratio;
    return SetupOf(x, mesh);
}

struct C3DNow {
    static constexpr bool kFarInclusive = true;
    static constexpr uint32_t kMark = 0xFFFFFFFFu;
    static CSetup Setup(CCamera& camera, CFrame& frame, const CMesh* mesh) {
        return SetupWithEstimate(camera, frame, mesh);
    }
    static float Reciprocal(float x) { return Reciprocal3DNow(x); }
    static float InvSqrt(float x) { return InvSqrt3DNow(x); }
    static bool FacesEye(float dot) { return std::signbit(dot); }
    static bool MeshHidden(const CGeomPipeline& p, const CCamera& camera, const CSetup& s) {
        return TestMeshOcclusion3DNow(p, camera, s);
    }
};

} // namespace

float Reciprocal3DNow(float x) {
    if (x == 0.0f) return std::copysign(kLargest, x);
    return RoundToBits(1.0f / x, kReciprocalBits3DNow);
}

float InvSqrt3DNow(float x) {
    if (x == 0.0f) return kLargest;
    return RoundToBits(1.0f / std::sqrt(x), kInvSqrtBits3DNow);
}

void TransformMesh3DNow(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh,
                        uint32_t& flags) {
    Scalar::TransformMesh<C3DNow>(p, camera, frame, mesh, flags);
}

void TransformSkinnedMesh3DNow(CGeomPipeline& p, CCamera& camera,
                               std::span<const CMeshBone> skeleton, const CMesh& mesh) {
    Scalar::TransformSkinnedMesh<C3DNow>(p, camera, skeleton, mesh);
}

bool TestMeshOcclusion3DNow(const CGeomPipeline& p, const CCamera& camera, const CSetup& s) {
    static constexpr COcclusionRules kRules{true, Reciprocal3DNow, TestBox3DNow};
    return BoxHidden(p, camera, s, kRules);
}

void CullFaces3DNow(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh) {
    Scalar::CullRigid(p, camera, frame, mesh, false);
}

void CullFacesUnclipped3DNow(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh) {
    Scalar::CullRigid(p, camera, frame, mesh, true);
}

void CullDeformedFaces3DNow(CGeomPipeline& p, const CMesh& mesh) {
    Scalar::CullDeformed<C3DNow>(p, mesh, false);
}

void CullDeformedFacesUnclipped3DNow(CGeomPipeline& p, const CMesh& mesh) {
    Scalar::CullDeformed<C3DNow>(p, mesh, true);
}

void ProjectVertices3DNow(CGeomPipeline& p, const CCamera& camera, const CMesh& mesh) {
    Scalar::ProjectVertices<C3DNow>(p, camera, mesh);
}

void RebuildVertexNormals3DNow(CGeomPipeline& p, const CMesh& mesh) {
    Scalar::RebuildVertexNormals<C3DNow>(p, mesh);
}

} // namespace GeomKernels
