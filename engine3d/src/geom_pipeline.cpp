/*
 * Takes a mesh through transform, face culling and projection, choosing between processor-specific
 * kernels and the portable member stages. The order is fixed: culling reads the vertex codes the
 * transform wrote, and projection reads the marks culling adds to them. The shared arrays are
 * grown before the first stage runs, and the clip intersection and union then decide whether the
 * mesh is dropped early or culled without clipping. Callers get a pointer into the pipeline's own
 * face flags, so the result holds only until a resize or the next mesh.
 */
#include "engine3d/geom_pipeline.h"

#include <algorithm>

#include "engine3d/camera.h"
#include "engine3d/frame.h"
#include "foundation/task.h"
#include "geom_kernels.h"
#include "platform/cpu_info.h"

namespace {

// Extra entries past the capacity: the packed stages write vertices in groups of eight and face
// flags in groups of four.
constexpr uint32_t kVertexSlack = 8;
constexpr uint32_t kFaceSlack = 4;

// Keeps the capacity while the count fits, otherwise goes to the next multiple of 2048 above the
// count. A count of 3000 against 2048 gives ((3000 >> 11) + 1) << 11 = 4096, and a count of 4096
// gives 6144. Smaller meshes never shrink the arrays.
uint32_t NextCapacity(uint32_t count, uint32_t capacity) {
    return count > capacity ? ((count >> 11) + 1) << 11 : capacity;
}

// Times one stage into its accumulator.
class CTimed {
public:
    // The start time lives in the shared timer, not in this object, so two scopes on one timer
    // must not nest: the inner would overwrite the outer's start.
    explicit CTimed(CStageTimer& timer) : m_Timer(timer) { m_Timer.start = GetClockTime(); }
    ~CTimed() { m_Timer.total += GetClockTime() - m_Timer.start; }
    CTimed(const CTimed&) = delete;
    CTimed& operator=(const CTimed&) = delete;

private:
    CStageTimer& m_Timer;
};

} // namespace

CGeomPipeline::CGeomPipeline(uint32_t vertexCapacity, uint32_t faceCapacity,
                             uint32_t lightCapacity) {
    CCpuInfo::Detect();
    m_CpuFeatures = CCpuInfo::Features;
    Resize(vertexCapacity, faceCapacity, vertexCapacity, lightCapacity);
}

// Refills only the groups whose capacity changes: vertices (a), faces (b), render vertices (c) and
// lights (d). Old contents are lost, so this belongs between meshes, before a stage has written
// results. Zero for d leaves the light array and its capacity alone.
void CGeomPipeline::Resize(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (a != m_VertexCapacity) {
        m_CameraVertices.assign(a + kVertexSlack, CVector4f{});
        m_ScreenVertices.assign(a + kVertexSlack, CVector4f{});
        m_VertexCodes.assign(a + kVertexSlack, 0);
    }
    if (b != m_FaceCapacity) {
        m_FaceFlags.assign(b + kFaceSlack, 0);
        m_FinalFaceFlags.assign(b + kFaceSlack, 0);
        m_FaceNormals.assign(b + kFaceSlack, CVector4f{0.0f, 0.0f, 1.0f, 0.0f});
        m_CornerUv[0].assign(3 * size_t(b), CDbUv{});
        m_CornerUv[1].assign(3 * size_t(b), CDbUv{});
        // The stage results may point into the old arrays.
        m_pStageUv[0] = m_pStageUv[1] = nullptr;
        // GenerateTexCoords falls back to m_FaceFlags while this is null.
        m_pResult = nullptr;
    }
    if (c != m_RenderVertexCapacity) {
        m_DiffuseArray.assign(c, 0);
        m_SecondArray.assign(c, 0);
        m_NormalSums.assign(c, CNormalSum{});
        m_pDiffuseColours = m_pSecondColours = nullptr;
    }
    if (d != 0 && d != m_LightCapacity) m_PreparedLights.assign(d, CPreparedLight{});
    m_VertexCapacity = a;
    m_FaceCapacity = b;
    m_RenderVertexCapacity = c;
    if (d != 0) m_LightCapacity = d;
}

void CGeomPipeline::EnsureCapacity(const CMesh& mesh) {
    const uint32_t v = NextCapacity(mesh.m_VertexCount, m_VertexCapacity);
    const uint32_t f = NextCapacity(mesh.m_FaceCount, m_FaceCapacity);
    // m_NormalSums is indexed by normal number and the colour arrays by render vertex, yet they
    // share one capacity, so it has to cover the larger count.
    const uint32_t r = NextCapacity(std::max(mesh.m_RenderVertexCount, mesh.m_NormalCount),
                                    m_RenderVertexCapacity);
    if (v != m_VertexCapacity || f != m_FaceCapacity || r != m_RenderVertexCapacity)
        Resize(v, f, r, m_LightCapacity);
}

// The first matching bit wins, so a processor reporting both SSE and 3DNow! takes the SSE kernels.
// With none of the bits, callers fall through to the member functions.
EGeomKernels CGeomPipeline::ChooseKernels() const {
    // SSE, then 3DNow!, then conditional moves.
    if (m_CpuFeatures & 0x2000000u) return EGeomKernels::SSE;
    if (m_CpuFeatures & 0x80000000u) return EGeomKernels::ThreeDNow;
    if (m_CpuFeatures & 0x8000u) return EGeomKernels::X87;
    return EGeomKernels::Reference;
}

// Only the case with all the masked bits clear has processor-specific kernels; the other
// projections and the two-frame meshes use the member forms on every processor.
void CGeomPipeline::RunTransform(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags,
                                 EGeomKernels kernels) {
    switch (flags & 0x80E00) {
    case 0:
        if (kernels == EGeomKernels::SSE) {
            // The two SSE kernels leave camera-space vertices in different layouts, so
            // RunProjection has to make a matching choice.
            if (flags & GeomPass::Deformable)
                GeomKernels::TransformMeshSSEDeform(*this, camera, frame, mesh);
            else
                GeomKernels::TransformMeshSSE(*this, camera, frame, mesh, flags);
        } else if (kernels == EGeomKernels::ThreeDNow) {
            GeomKernels::TransformMesh3DNow(*this, camera, frame, mesh, flags);
        } else if (kernels == EGeomKernels::X87) {
            GeomKernels::TransformMeshX87(*this, camera, frame, mesh, flags);
        } else {
            TransformMesh(camera, frame, mesh, flags);
        }
        break;
    case GeomPass::Parallel:
    case GeomPass::EyePoint:
        TransformMesh(camera, frame, mesh, flags);
        break;
    case GeomPass::TwoFrame:
    case GeomPass::TwoFrame | GeomPass::Parallel:
    case GeomPass::TwoFrame | GeomPass::EyePoint:
        TransformTwoFrameMesh(camera, frame, mesh, flags);
        break;
    default:
        break;
    }
}

// In the mode, 0x4000 selects the unclipped forms, 0x1000000 the deformed ones, 0x200 parallel
// projection and 0x400 an eye point. For example, 0x1004200 is a deformed mesh in parallel
// projection with no vertex outside a clip plane.
void CGeomPipeline::RunCulling(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t mode,
                               EGeomKernels kernels) {
    CTimed timed(m_CullTimer);
    const bool sse = kernels == EGeomKernels::SSE, now = kernels == EGeomKernels::ThreeDNow,
               x87 = kernels == EGeomKernels::X87;
    switch (mode) {
    case 0:
        if (sse)
            GeomKernels::CullFacesSSE(*this, camera, frame, mesh);
        else if (now)
            GeomKernels::CullFaces3DNow(*this, camera, frame, mesh);
        else if (x87)
            GeomKernels::CullFacesX87(*this, camera, frame, mesh);
        else
            CullFaces(camera, frame, mesh);
        break;
    case 0x4000:
        if (sse)
            GeomKernels::CullFacesUnclippedSSE(*this, camera, frame, mesh);
        else if (now)
            GeomKernels::CullFacesUnclipped3DNow(*this, camera, frame, mesh);
        else if (x87)
            GeomKernels::CullFacesUnclippedX87(*this, camera, frame, mesh);
        else
            CullFacesUnclipped(camera, frame, mesh);
        break;
    case 0x1000000:
        if (sse)
            GeomKernels::CullDeformedFacesSSEDeform(*this, mesh);
        else if (now)
            GeomKernels::CullDeformedFaces3DNow(*this, mesh);
        else if (x87)
            GeomKernels::CullDeformedFacesX87(*this, mesh);
        else
            CullDeformedFaces(camera, frame, mesh);
        break;
    case 0x1004000:
        if (sse)
            GeomKernels::CullDeformedFacesUnclippedSSEDeform(*this, mesh);
        else if (now)
            GeomKernels::CullDeformedFacesUnclipped3DNow(*this, mesh);
        else if (x87)
            GeomKernels::CullDeformedFacesUnclippedX87(*this, mesh);
        else
            CullDeformedFacesUnclipped(camera, frame, mesh);
        break;
    case 0x200:
        CullFacesParallel(camera, frame, mesh);
        break;
    case 0x4200:
        CullFacesParallelUnclipped(camera, frame, mesh);
        break;
    case 0x1000200:
        CullDeformedFacesParallel(camera, frame, mesh);
        break;
    case 0x1004200:
        CullDeformedFacesParallelUnclipped(camera, frame, mesh);
        break;
    case 0x400:
        CullFacesEyePoint(camera, frame, mesh);
        break;
    case 0x4400:
        CullFacesEyePointUnclipped(camera, frame, mesh);
        break;
    default:
        break;
    }
}

void CGeomPipeline::RunProjection(CCamera& camera, const CMesh& mesh, uint32_t flags,
                                  EGeomKernels kernels) {
    CTimed timed(m_ProjectTimer);
    switch (flags & 0xE00) {
    case 0:
        if (kernels == EGeomKernels::SSE) {
            // The deformable and two-frame transforms leave records, not the rigid set's blocks.
            if (flags & (GeomPass::Deformable | GeomPass::TwoFrame))
                GeomKernels::ProjectVerticesSSEDeform(*this, camera, mesh);
            else
                GeomKernels::ProjectVerticesSSE(*this, camera, mesh);
        } else if (kernels == EGeomKernels::ThreeDNow) {
            GeomKernels::ProjectVertices3DNow(*this, camera, mesh);
        } else if (kernels == EGeomKernels::X87) {
            GeomKernels::ProjectVerticesX87(*this, camera, mesh);
        } else {
            ProjectVertices(camera, mesh);
        }
        break;
    case GeomPass::Parallel:
        ProjectVerticesParallel(camera, mesh);
        break;
    case GeomPass::EyePoint:
        ProjectVerticesEyePoint(camera, mesh);
        break;
    default:
        break;
    }
}

// The flags are read and written: a mesh found wholly inside comes back with Unclipped set. Every
// return goes through FinishMesh, so a face mask meant for this mesh cannot carry over to the
// next.
const uint8_t* CGeomPipeline::ProcessMesh(CCamera& camera, CFrame& frame, const CMesh& mesh,
                                          uint32_t& flags) {
    EnsureCapacity(mesh);
    const EGeomKernels kernels = ChooseKernels();
    ++m_Meshes;
    // Without the Transform bit no stage runs, and the face flags already held are returned again,
    // with any new mask applied.
    if (!(flags & GeomPass::Transform)) return FinishMesh(mesh);
    RunTransform(camera, frame, mesh, flags, kernels);
    // A bit left in the intersection means all vertices are outside one common plane, as when
    // codes 0x01 and 0x03 leave 0x01. Culling is skipped for such a mesh, so m_ClipIntersection,
    // not the returned flags, shows the rejection.
    if (m_ClipIntersection & 0x3F) return FinishMesh(mesh);
    ++m_MeshesPassed;
    // Must precede the mode built below, since this bit turns culling mode 0 into 0x4000.
    if (m_ClipUnion == 0) flags |= GeomPass::Unclipped;
    if (!(flags & GeomPass::FacesCulled))
        RunCulling(camera, frame, mesh, flags & 0x1004E00, kernels);
    if (!(flags & GeomPass::VerticesProjected)) RunProjection(camera, mesh, flags, kernels);
    return FinishMesh(mesh);
}

const uint8_t* CGeomPipeline::ProcessSkinnedMesh(CCamera& camera,
                                                 std::span<const CMeshBone> skeleton,
                                                 const CMesh& mesh, uint32_t& flags) {
    EnsureCapacity(mesh);
    const EGeomKernels kernels = ChooseKernels();
    if (!(flags & GeomPass::Transform)) return FinishMesh(mesh);
    switch (flags & 0x80E00) {
    case 0:
        if (kernels == EGeomKernels::SSE)
            GeomKernels::TransformSkinnedMeshSSEDeform(*this, camera, skeleton, mesh);
        else if (kernels == EGeomKernels::ThreeDNow)
            GeomKernels::TransformSkinnedMesh3DNow(*this, camera, skeleton, mesh);
        else if (kernels == EGeomKernels::X87)
            GeomKernels::TransformSkinnedMeshX87(*this, camera, skeleton, mesh);
        else
            TransformSkinnedMesh(camera, skeleton, mesh, flags);
        break;
    case GeomPass::Parallel:
    case GeomPass::EyePoint:
        TransformSkinnedMesh(camera, skeleton, mesh, flags);
        break;
    default:
        break;
    }
    if (m_ClipIntersection & 0x3F) return FinishMesh(mesh);
    if (m_ClipUnion == 0) flags |= GeomPass::Unclipped;
    const uint32_t mode = flags & 0x1004E00;
    // Only deformed modes pass, because they derive normals from camera-space vertices, while the
    // plane tests need a single mesh frame that a skinned mesh lacks. The camera's frame merely
    // fills the parameter; the deformed forms ignore it.
    if (mode == 0x1000000 || mode == 0x1000200 || mode == 0x1004000 || mode == 0x1004200)
        RunCulling(camera, camera.m_Frame, mesh, mode, kernels);
    // Skinned vertices are in records: the deformable projection on every set.
    RunProjection(camera, mesh, flags | GeomPass::Deformable, kernels);
    return FinishMesh(mesh);
}

// A zero mask entry turns the face's flag into 0x40, the mark of a face not drawn. The masked copy
// goes to a second array so that m_FaceFlags keeps the plain culling result, which
// RebuildVertexNormals reads later. The mask needs an entry for each face.
const uint8_t* CGeomPipeline::FinishMesh(const CMesh& mesh) {
    if (m_pFaceMask != nullptr) {
        for (uint32_t f = 0; f < mesh.m_FaceCount; ++f)
            m_FinalFaceFlags[f] = m_pFaceMask[f] != 0 ? m_FaceFlags[f] : 0x40;
        m_pResult = m_FinalFaceFlags.data();
    } else {
        m_pResult = m_FaceFlags.data();
    }
    // The mask serves one mesh and has to be set again for the next.
    m_pFaceMask = nullptr;
    return m_pResult;
}

void CGeomPipeline::ResetDrawState() {
    m_pDiffuseColours = m_pSecondColours = nullptr;
    m_TexGenMode[0] = m_TexGenMode[1] = 0;
    m_pTexSource[0] = m_pTexSource[1] = nullptr;
    // This value is neither 1 nor 2, so ComputeVertexFog and GetModeFlag both return 0 until a
    // mode is set.
    m_ColourMode = m_FogMode = 0x10000000;
}

const CNormalSum& CGeomPipeline::RebuiltNormal(const CMesh& mesh, uint16_t normal) const {
    static constexpr CNormalSum kMissing{CMesh::kMissingNormal.x, CMesh::kMissingNormal.y,
                                         CMesh::kMissingNormal.z, 1};
    // Checks both the mesh's count and the array size, so a corner with an out-of-range normal
    // number gets the fixed replacement instead of reading past the sums.
    if (normal >= std::min<size_t>(mesh.m_NormalCount, m_NormalSums.size())) return kMissing;
    return m_NormalSums[normal];
}

// Relies on the face normals, face flags and vertex marks left by deformed culling, so it has to
// follow that stage for the same mesh.
void CGeomPipeline::RebuildNormals(const CMesh& mesh) {
    switch (ChooseKernels()) {
    case EGeomKernels::SSE:
        GeomKernels::RebuildVertexNormalsSSE(*this, mesh);
        break;
    case EGeomKernels::ThreeDNow:
        GeomKernels::RebuildVertexNormals3DNow(*this, mesh);
        break;
    case EGeomKernels::X87:
        GeomKernels::RebuildVertexNormalsX87(*this, mesh);
        break;
    default:
        RebuildVertexNormals(mesh);
        break;
    }
}
