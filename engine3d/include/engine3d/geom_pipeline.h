#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine3d/db_file.h"
#include "engine3d/mesh.h"
#include "engine3d/quat.h"
#include "engine3d/transform.h"
#include "engine3d/vector3.h"

class CCamera;
class CFrame;
class CLight;
struct CDepthPyramid;

// The flag word passed with each mesh; the driver and the later passes add some bits.
namespace GeomPass {
inline constexpr uint32_t TexCoords0 = 0x1;
inline constexpr uint32_t TexCoords1 = 0x2;
inline constexpr uint32_t Parallel = 0x200;
inline constexpr uint32_t EyePoint = 0x400;
inline constexpr uint32_t FacesCulled = 0x1000;
inline constexpr uint32_t VerticesProjected = 0x2000;
inline constexpr uint32_t Unclipped = 0x4000;
inline constexpr uint32_t DiffuseColours = 0x20000;
inline constexpr uint32_t SecondColours = 0x40000;
inline constexpr uint32_t TwoFrame = 0x80000;
inline constexpr uint32_t Transform = 0x100000;
inline constexpr uint32_t TestBox = 0x200000;
inline constexpr uint32_t Diffuse = 0x400000;
inline constexpr uint32_t Specular = 0x800000;
inline constexpr uint32_t Deformable = 0x1000000;
inline constexpr uint32_t Occlusion = 0x2000000;
} // namespace GeomPass

// What the lighting reads of a material group's material; colours r, g, b, a on a 0 to 1 scale.
struct CPipelineMaterial {
    CQuat diffuse{0.0f, 0.0f, 0.0f, 0.0f};
    CQuat specular{0.0f, 0.0f, 0.0f, 0.0f};
    CQuat ambient{0.0f, 0.0f, 0.0f, 0.0f};
    CQuat emissive{0.0f, 0.0f, 0.0f, 0.0f};
    float specularPower = 0.0f;
};

// Four floats: a camera-space position, a screen vertex (x, y, depth, 1/z) or a face normal.
struct alignas(16) CVector4f {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// A vertex normal being summed: x, y, z and a mark set once it has a contribution.
struct alignas(16) CNormalSum {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t used = 0;
};

// One light converted for the current mesh into its lighting space.
struct alignas(64) CPreparedLight {
    CVector3 position;
    CVector3 direction; // towards the light
    int32_t kind = 0;
    CQuat diffuse{0.0f, 0.0f, 0.0f, 0.0f};  // material diffuse x colour B
    CQuat specular{0.0f, 0.0f, 0.0f, 0.0f}; // material specular x colour C
    float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f;
    float spotExponent = 0.0f;
    CQuat colourA{0.0f, 0.0f, 0.0f, 0.0f}, colourB{0.0f, 0.0f, 0.0f, 0.0f},
        colourC{0.0f, 0.0f, 0.0f, 0.0f}; // x 255
    float invOuterRadius = 0.0f;         // smooth spots
    float specularPower = 0.0f;          // written by the specular pass
    float cutoffCosine = 0.0f;
};

// Accumulated seconds of one stage.
struct CStageTimer {
    double start = 0.0;
    double total = 0.0;
};

// Which set of stage routines runs: chosen per mesh from the processor feature word.
enum class EGeomKernels { Reference, X87, ThreeDNow, SSE };

template <typename T> using CAlignedArray = std::vector<T, CAlignedAllocator<T, 64>>;

// Takes one mesh placed by a frame and seen by a camera through the stages of transform, clip
// coding, face culling and projection, then, on request, lighting, texture coordinates and fog,
// into arrays it owns and the face loops read. One mesh at a time; arrays only grow.
class CGeomPipeline {
public:
    CGeomPipeline(uint32_t vertexCapacity, uint32_t faceCapacity, uint32_t lightCapacity);
    CGeomPipeline(const CGeomPipeline&) = delete;
    CGeomPipeline& operator=(const CGeomPipeline&) = delete;

    void Resize(uint32_t vertices, uint32_t faces, uint32_t renderVertices, uint32_t lights);
    void EnsureCapacity(const CMesh& mesh);

    // The face flags of the mesh: 0 draw, 0x40 skip, others the planes a face may cross. When
    // (m_ClipIntersection & 0x3F) is not 0 the whole mesh is rejected.
    const uint8_t* ProcessMesh(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags);
    const uint8_t* ProcessSkinnedMesh(CCamera& camera, std::span<const CMeshBone> skeleton,
                                      const CMesh& mesh, uint32_t& flags);
    const uint8_t* FinishMesh(const CMesh& mesh);
    void ResetDrawState();

    // Lighting.
    void AddLight(const CLight* light);
    void ClearLights();
    void PrepareLights(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    const uint32_t* LightDiffuse(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    const uint32_t* LightSpecular(CCamera& camera, CFrame& frame, const CMesh& mesh,
                                  uint32_t flags);
    static void DiffuseTerm(CQuat& acc, const CPreparedLight& light, const CVector3& p,
                            const CVector3& n);
    static void SpecularTerm(CQuat& acc, const CPreparedLight& light, const CVector3& eye,
                             const CVector3& p, const CVector3& n);

    // Texture coordinates and fog.
    uint32_t GenerateTexCoords(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    uint32_t ComputeVertexFog(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    uint32_t GetModeFlag(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags) const;

    // Reference stage 1.
    void TransformMesh(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    void TransformTwoFrameMesh(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    void TransformSkinnedMesh(CCamera& camera, std::span<const CMeshBone> skeleton,
                              const CMesh& mesh, uint32_t flags);
    bool TestMeshOcclusion(const CCamera& camera, const CTransform& x, const CBox& box) const;
    // Reference stage 2.
    void CullFaces(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesUnclipped(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullDeformedFaces(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullDeformedFacesUnclipped(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesParallel(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesParallelUnclipped(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullDeformedFacesParallel(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullDeformedFacesParallelUnclipped(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesEyePoint(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesEyePointUnclipped(CCamera& camera, CFrame& frame, const CMesh& mesh);
    // Reference stage 3.
    void ProjectVertices(const CCamera& camera, const CMesh& mesh);
    void ProjectVerticesParallel(const CCamera& camera, const CMesh& mesh);
    void ProjectVerticesEyePoint(const CCamera& camera, const CMesh& mesh);
    void RebuildVertexNormals(const CMesh& mesh);

    // The processor sets (see geom_kernels.h); the driver chooses them by m_CpuFeatures.
    EGeomKernels ChooseKernels() const;
    void SetCpuFeatures(uint32_t features) { m_CpuFeatures = features; }

    CAlignedArray<CVector4f> m_CameraVertices;
    CAlignedArray<CVector4f> m_ScreenVertices;
    CAlignedArray<uint8_t> m_VertexCodes;
    CAlignedArray<uint8_t> m_FaceFlags;
    CAlignedArray<uint8_t> m_FinalFaceFlags;
    const uint8_t* m_pResult = nullptr;
    CAlignedArray<CVector4f> m_FaceNormals;
    CVector3 m_EyePosition;
    CVector3 m_ViewDirection;
    CAlignedArray<CNormalSum> m_NormalSums;
    std::vector<const CPipelineMaterial*> m_Materials; // one per material group; null skips it
    std::vector<const CLight*> m_Lights;
    CAlignedArray<CPreparedLight> m_PreparedLights;
    uint32_t m_PreparedCount = 0;
    CAlignedArray<uint32_t> m_DiffuseArray;
    const uint32_t* m_pDiffuseColours = nullptr;
    CAlignedArray<uint32_t> m_SecondArray;
    const uint32_t* m_pSecondColours = nullptr;
    int32_t m_TexGenMode[2] = {0, 0x10000000};
    const CDbUv* m_pTexSource[2] = {nullptr, nullptr};
    CDbUv m_UvOffset[2];
    CDbUv m_UvScale[2];
    std::vector<CDbUv> m_CornerUv[2];
    const CDbUv* m_pStageUv[2] = {nullptr, nullptr};
    int32_t m_ColourMode = 0x10000000;
    int32_t m_FogMode = 0x10000000;
    uint32_t m_ClipUnion = 0;
    uint32_t m_ClipIntersection = 0;
    const CDepthPyramid* m_pDepthPyramid = nullptr;
    const uint8_t* m_pFaceMask = nullptr;
    uint32_t m_FaceCapacity = 0, m_VertexCapacity = 0, m_LightCapacity = 0,
             m_RenderVertexCapacity = 0;
    float m_FogStart = 0.0f, m_FogEnd = 0.0f, m_FogScale = 0.0f;
    CStageTimer m_BoxTimer, m_NormalTimer, m_TransformTimer, m_CullTimer, m_TexGenTimer,
        m_ProjectTimer, m_OcclusionTimer;
    int32_t m_ProjectedVertices = 0, m_Meshes = 0, m_MeshesPassed = 0;
    // Camera-space normals of rigid meshes for the environment map.
    std::vector<CVector3> m_TurnedNormals;
    uint32_t m_CpuFeatures = 0;

private:
    template <typename Facing>
    void CullWith(const CMesh& mesh, bool unclipped, const Facing& facing);
    template <bool Parallel> void CullDeformed(const CMesh& mesh, bool unclipped);
    void RebuildNormals(const CMesh& mesh);
    // The rebuilt normal a render vertex or corner names; a number past the mesh's normals (the
    // scene file's split may name one) reads the mesh's missing-normal value.
    const CNormalSum& RebuiltNormal(const CMesh& mesh, uint16_t normal) const;
    void RunTransform(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags,
                      EGeomKernels kernels);
    void RunCulling(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t mode,
                    EGeomKernels kernels);
    void RunProjection(CCamera& camera, const CMesh& mesh, uint32_t flags, EGeomKernels kernels);
};
