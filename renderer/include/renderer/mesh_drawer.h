#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "engine3d/camera.h"
#include "engine3d/depth_pyramid.h"
#include "engine3d/geom_pipeline.h"
#include "engine3d/transform.h"
#include "renderer/material.h"
#include "renderer/render_values.h"

class CRasterizer;
class CMeshDrawer;
class CD3DVertexBuffer;
class CD3DRenderState;

// One queued translucent polygon. Its vertices follow one another in the drawer's vertex list.
struct CDeferredFace {
    uint32_t flags = 0;      // the face's clip byte; for a blob the OR of its corners' flags
    uint32_t attributes = 0; // 1 diffuse, 2 specular, 4 stage-0 pair, 8 stage-1 pair
    int32_t count = 0;       // vertices; -1 marks a blob face being dropped
    float depth = 0.0f;      // mean 1/w: the sort key, smaller is farther
    CRenderMaterial* material = nullptr;
    uint32_t tag = 0;
    uint32_t first = 0; // index of the first vertex
    uint32_t level = 0; // texture level of the batch it was queued in
};

// Render flag bits of one mesh draw (the pipeline's own bits are in GeomPass).
namespace RenderFlag {
inline constexpr uint32_t TexCoords0 = 0x1;
inline constexpr uint32_t TexCoords1 = 0x2;
inline constexpr uint32_t Diffuse = 0x20000;
inline constexpr uint32_t Second = 0x40000;
inline constexpr uint32_t AltLayout = 0x1080000; // meshes whose flags carry 0x10
inline constexpr uint32_t Lighting = 0x400000;
inline constexpr uint32_t Specular = 0x800000;
inline constexpr uint32_t NoLighting = 0xFF3FFFFF;
inline constexpr uint32_t StoredColours = 0x10000000;
inline constexpr uint32_t OptionMask = 0xFFF00000;
inline constexpr uint32_t KeyMask = 0x60EFF;
inline constexpr uint32_t Unset = 0x10000000; // colour and fog modes
} // namespace RenderFlag

// The face loop of a mode key: one of the twelve keys, or 0 for any other value.
uint32_t FaceLoopKey(uint32_t renderFlags);

// Draws one mesh at a time: a geometry pipeline with the material list of the current mesh, the
// render flags that say what the pipeline produced, and the face loop of their mode key, which
// draws opaque groups through the rasteriser and queues translucent faces until FlushDeferred.
class CMeshDrawer : public CGeomPipeline {
public:
    CMeshDrawer(uint32_t vertexCapacity, uint32_t faceCapacity, uint32_t lightCapacity);

    void DrawMesh(CCamera& camera, CFrame& frame, CMesh& mesh, uint32_t options,
                  uint32_t textureLevel);
    void Dispatch(CCamera& camera, const CMesh& mesh, uint32_t renderFlags);
    // The colour passes of a rigid lit mesh (flag 0x20): stored colours, lighting and fog; the
    // flags with the colour bits they produced.
    uint32_t ColourPasses(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    void DispatchDirect3D(CCamera& camera, const CMesh& mesh, uint32_t renderFlags);

    // Material set-up: 1 the group is set up for drawing now, 2 it is to be deferred.
    uint32_t BeginBatch(CRasterizer* rasterizer, CRenderMaterial* material, uint32_t tag,
                        uint32_t textureLevel);
    void EndBatch(CRasterizer* rasterizer, CRenderMaterial* material, uint32_t tag);
    void BeginDeferredBatch(CRasterizer* rasterizer, CRenderMaterial* material, uint32_t tag,
                            uint32_t textureLevel);
    void BuildMaterialList(const CMesh& mesh, uint32_t renderFlags);

    // Direct3D material set-up of a group: 0 skip it, 1 draw it now (states and the buffer's
    // colour set), 2 defer it to the sorted translucent pass.
    uint32_t BeginBatchDirect3D(CD3DVertexBuffer& buffer, CRenderMaterial* material);
    // Direct3D states of translucent faces drawn now (deferred faces, blobs, the overlay).
    void BeginTranslucentDirect3D(CD3DVertexBuffer& buffer, CRenderMaterial* material);

    // The face loop of a mode key over the mesh the pipeline has just processed.
    void DrawFaces(CCamera& camera, const CMesh& mesh, uint32_t key);
    // The near and far clipper of a key: the face under the cursors, drawn now.
    void ClipFace(CCamera& camera, uint32_t key);
    // The clip-and-queue member of a key: the face under the cursors, cut and queued.
    void QueueClippedFace(CCamera& camera, CRenderMaterial* material, uint32_t tag, uint32_t key);
    // Sorts the queued faces far to near and draws them.
    void FlushDeferred();

    // The Direct3D face loop of a mode key over the mesh the pipeline has just processed: groups
    // drawn now go through the vertex buffer, one draw each; translucent ones are queued.
    void DrawFacesDirect3D(CCamera& camera, const CMesh& mesh, uint32_t key);
    // The Direct3D near and far clipper of a key: the face under the cursors, cut against the
    // two planes and added to the vertex buffer as one polygon.
    void ClipFaceDirect3D(CCamera& camera, uint32_t key);
    // Sorts the queued faces far to near (a stable sort on the mean 1/w) and draws them through
    // the vertex buffer, one draw per run of equal materials.
    void FlushDeferredDirect3D();
    // Empties the deferred lists and the material copies (the owner of a pass does it first).
    void ClearPass();

    // The panorama depth that stage 1 tests meshes against (pass flag 0x2000000) in the draws of
    // a pass through `camera`; null `camera` or `pyramid`: none. The pyramid's texels must map
    // exactly onto that camera's pixels; it is copied.
    void SetOcclusion(const CCamera* camera, const CDepthPyramid* pyramid);
    // The pipeline's depth-pyramid pointer for one draw: the pass's pyramid when the draw goes
    // through its camera and tests depth (a mesh drawn over the scenery is not hidden by it).
    void FillDepthPyramid(const CCamera& camera);

    // Puts the rasteriser's shared vertex records at full intensity and texture coordinates 0,
    // as a pass finds them: face loops without colours or coordinates keep what the records
    // hold, and the panorama's drawing, which shares them, leaves its own values there.
    static void StartSharedVertices();

    // Blob shadows: one corner of the last queued face, and the end of that face.
    void AddBlobCorner(const CVector3& corner);
    void FinishBlobFace();

    CRasterizer* m_pRasterizer = nullptr;
    CBatchSettings* m_pBatchSettings = nullptr;
    CRenderMaterialSource* m_pMaterials = nullptr;
    // The Direct3D drawer's buffer and material settings (the scene renderer's).
    CD3DVertexBuffer* m_pVertexBuffer = nullptr;
    CD3DRenderState* m_pD3DState = nullptr;

    std::vector<CClipVertex> m_DeferredVertices;
    std::vector<CDeferredFace> m_DeferredFaces;
    std::vector<CDeferredFace*> m_DeferredOrder;
    const uint16_t* m_pPositionCursor = nullptr;
    const uint16_t* m_pColourCursor = nullptr;
    const uint8_t* m_pClipCursor = nullptr;
    uint32_t m_Tag = 0;
    // Copies stay in place while the list grows: the material list points into it.
    std::deque<CRenderMaterial> m_MaterialCopies;
    std::vector<CRenderMaterial*> m_MaterialList; // one per group, then null

    // Scratch of the blob face being built.
    CTransform m_BlobTransform;
    CCamera* m_pBlobCamera = nullptr;
    CRenderMaterial* m_pBlobMaterial = nullptr;
    CClipVertex m_BlobVertex;

    const CCamera* m_pOcclusionCamera = nullptr;
    CDepthPyramid m_OcclusionPyramid;

    uint32_t m_TextureLevel = 0;
    uint32_t m_BatchMode = 0; // the mode word the material set-up selected last
    CStageTimer m_LightingTime;
    CStageTimer m_DrawTime;

private:
    template <uint32_t Key> void DrawFacesOf(CCamera& camera, const CMesh& mesh);
    template <uint32_t Key> void ClipFaceOf(CCamera& camera);
    template <uint32_t Key>
    void QueueFaceOf(CCamera& camera, CRenderMaterial* material, uint32_t tag);
    template <uint32_t Key> void DrawFacesDirect3DOf(CCamera& camera, const CMesh& mesh);
    template <uint32_t Key> void ClipFaceDirect3DOf(CCamera& camera);
    template <uint32_t Key> void QueueWholeFaceOf(CRenderMaterial* material);
    template <uint32_t Key> void NextFaceOf();
    // The key less the attributes whose arrays the pipeline did not produce for this mesh.
    uint32_t UsableKey(const CMesh& mesh, uint32_t key) const;
    void SelectMode(CRasterizer& rasterizer, uint32_t mode);
    // Locks a material's texture for a batch; false (nothing left locked) when it cannot be used.
    bool LockTexture(CRasterizer& rasterizer, CMemoryImage& image, uint32_t textureLevel);
};

// Draws the faces of a mesh that a pipeline has just processed as position-only polygons through
// the rasteriser, whose selected routine (a depth-only one) decides what they do. Projection
// bits 0 perspective, 0x200 parallel, 0x400 oblique; other bits draw nothing.
void DrawMeshShape(CGeomPipeline& pipeline, CRasterizer& rasterizer, CCamera& camera,
                   const CMesh& mesh, uint32_t projection);
