#pragma once

#include <cstdint>
#include <functional>

#include "engine3d/camera.h"
#include "engine3d/geom_pipeline.h"
#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/rect.h"
#include "platform/surface.h"
#include "raster/rasterizer.h"
#include "renderer/d3d_render_state.h"
#include "renderer/d3d_vertex_buffer.h"
#include "renderer/material.h"
#include "renderer/mesh_drawer.h"
#include "renderer/scene_links.h"

class CWarpScene;

// A darkened rectangle of the screen (inclusive pixels); the world adds and removes them.
class CDarkRect : public CNamedObject {
public:
    CDarkRect(int32_t id, int32_t key, int32_t left, int32_t top, int32_t right, int32_t bottom)
        : CNamedObject(id, key), m_Left(left), m_Top(top), m_Right(right), m_Bottom(bottom) {}
    int32_t m_Left, m_Top, m_Right, m_Bottom;
};

// One blob shadow of a frame.
class CBlobShadow : public CNamedObject {
public:
    CBlobShadow() : CNamedObject(0, 0) {}
    CVector3 m_Corners[4];
    CVector3 m_Position;
    uint32_t m_Colour = 0;
};

// The shadow modes of the renderer's life.
enum : int32_t { kShadowNone = 0, kShadowBlob = 1, kShadowProjected = 2 };

// Draws a module's 3D scene: the panorama, the entities and effect instances in front of it,
// their shadows and the darkened rectangles. One per world; everything a frame needs from frame
// to frame lives here. Meshes are drawn in software, or through the current Direct3D device when
// the display draws meshes by Direct3D and has one; without a device the software path draws.
class CSceneRenderer {
public:
    CSceneRenderer(CWarpScene* panorama, CRenderObjects* objects, CRenderDecor* decor,
                   const CRect* rect, int32_t shadowMode, CTextureLoader* loader = nullptr);
    CSceneRenderer(const CSceneRenderer&) = delete;
    CSceneRenderer& operator=(const CSceneRenderer&) = delete;
    ~CSceneRenderer();

    void AttachPanorama(CWarpScene* panorama);
    // Where the drawers find the materials of the meshes' groups (the world's models).
    void SetMaterialSource(CRenderMaterialSource* source);
    // The rectangle is kept as given; each draw clips it to its target.
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void GetViewport(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;
    void SetViewRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void GetViewRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;

    // One frame of the current camera's view into the target.
    void Draw(CRenderCamera* camera, CImage* target, CImage* depth);
    // The same, in software only, into an image of the viewport's size (captures).
    void DrawSoftware(CRenderCamera* camera, CImage* target);

    // The parts of a frame.
    CCamera MakeViewCamera(const CRenderCamera& camera) const;
    void CollectEntities(CCamera& view, int32_t module, CDecorScene* decor, bool shadow,
                         CObjectList& blobs);
    void MarkVisible(CRenderEntity& object, CCamera& view);
    void BakeIntoPanorama(CRenderEntity& entity);
    void DarkenRects(CImage& target);
    void SetupLights(int32_t module);
    void DrawMeshes(CCamera& view, CImage* target, CImage* depth, int32_t module, bool shadow,
                    CObjectList& blobs);
    void CollectShadow(CRenderEntity& entity, CCamera& view, int32_t module, CDecorScene* decor,
                       bool shadow, CObjectList& blobs);
    void DrawBlobShadows(CCamera& view, CObjectList& blobs);
    void DrawEntityDepth(CRenderEntity& entity);
    void DrawSilhouette(CRenderEntity& entity);
    void DrawEntityShadows(int32_t module);

    // The Direct3D passes of a frame: the meshes (after the blob shadows, each in a scene of its
    // own), then the darkened rectangles in a last scene.
    void DrawMeshesDirect3D(CCamera& view, int32_t module, bool shadow, CObjectList& blobs);
    void DrawBlobShadowsDirect3D(CCamera& view, CObjectList& blobs);
    void DarkenRectsDirect3D();

    CWarpScene* Panorama = nullptr;
    CRenderObjects* Objects = nullptr;
    CRenderDecor* Decor = nullptr;
    CTextureLoader* Loader = nullptr;
    CPixelFormat DepthFormat;
    CCamera ShadowCamera;
    CGeomPipeline ShadowDrawer;
    CMeshDrawer Drawer;
    CMeshDrawer Direct3DDrawer;
    CD3DVertexBuffer VertexBuffer;
    CD3DRenderState Direct3DBatchSettings;
    CBatchSettings BatchSettings;
    CRasterizer Rasterizer;
    CRect Viewport;
    CRenderTexture BlobTexture;
    CRenderMaterial BlobMaterial;
    CMemoryImage ShadowSurface; // 256 x 256 "a4r4g4b4" projected shadows of the view
    // Direct3D displays: the texture surface the device samples ShadowSurface through when the
    // mesh pass multiplies the frame by it (a copy taken after the shadows are drawn).
    CDirectDrawSurface ShadowTextureSurface;
    CMemoryImage ShadowDepth; // 256 x 256 "z32" depth of the view seen by ShadowViewCamera
    CCamera ShadowViewCamera;
    int32_t ShadowMode = 0;
    int32_t ViewRect[4] = {0, 0, 0, 0}; // x, y, width, height
    CRenderTexture PlateTexture;
    CObjectList DarkRects;
    CRenderMaterial PlateMaterial;

private:
    CMemoryImage m_SceneImage;

    void InitShadows();
    void DarkenRectsAt(CImage& target, int32_t dx, int32_t dy);
    void InitPlateMaterial();
    // The image a software frame is composed in: the panorama scene's own surface, or, where the
    // scene has none (its panorama is the device's to draw), the renderer's of the same size.
    CImage& SceneImage();
    // One frame: the panorama drawn by `drawPanorama`, composed in the scene images.
    template <typename PanoramaDraw>
    void DrawFrame(CRenderCamera& camera, CImage& target, bool wholeScreenCopy,
                   PanoramaDraw drawPanorama);
    // Up to the meshes, whichever back end draws them: the panorama (drawn again after a bake),
    // the shadow frame and cameras, and the collection pass; the shadow flag.
    bool PrepareFrame(CCamera& view, int32_t module,
                      const std::function<bool(CCamera&)>& drawPanorama, CObjectList& blobs);
    // `ShadowViewCamera` seeing the screen as `view` projects onto it, for a view rectangle
    // other than the whole screen.
    void FitShadowViewToScreen(const CCamera& view);
    void DrawDirect3DFrame(CRenderCamera& camera, CImage& target, CImage* depth);
    // Pass-opening states, group colour 0, BeginScene, an empty buffer and empty queues.
    void OpenDirect3DScene(IDirect3DDevice3& device);
    void MultiplyByShadowSurface(IDirect3DDevice3& device);
    void AddModuleLights(CMeshDrawer& drawer, int32_t module);
    // The per-mesh sequences and walks of both back ends: `drawer` is Drawer or Direct3DDrawer.
    void RunSkinned(CMeshDrawer& drawer, CRenderEntity& entity, CMesh& mesh, CCamera& camera,
                    uint32_t level, uint32_t base);
    void RunRigid(CMeshDrawer& drawer, CMesh& mesh, CFrame& frame, CCamera& camera, uint32_t level,
                  uint32_t base);
    void DrawEntity(CMeshDrawer& drawer, CRenderEntity& entity, CCamera& view, int32_t module,
                    CDecorScene* decor, bool& lampAdded, bool& transformSet);
    void DrawInstance(CMeshDrawer& drawer, CRenderEntity& instance, CCamera& view);
    void MarkMeshVisibility(CRenderEntity& object, CCamera& view);
    // The pass's depth pyramid: a face's whose pixels map exactly onto the view's, or none.
    void SetViewOcclusion(CMeshDrawer& drawer, CCamera& view);
    void BeginMeshDrawing(CImage* target, CImage* depth);
};
