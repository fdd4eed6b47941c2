/*
 * Sets up the renderer and carries a frame from camera to finished image. Draw chooses between
 * Direct3D and DrawFrame, while DrawSoftware always takes DrawFrame, as a capture. DrawFrame cuts
 * the viewport, has PrepareFrame draw the panorama, bake entities into its faces and collect what
 * is visible, then draws the meshes, copies the scene to the target and darkens rectangles. The
 * steps share Viewport, the shadow cameras and the panorama's masks, so they depend on running in
 * this order.
 */
#include "renderer/scene_renderer.h"

#include <algorithm>

#include "engine3d/screen_rect.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/primitives.h"
#include "panorama/warp_scene.h"
#include "platform/direct3d_device.h"
#include "platform/display.h"
#include "renderer/face_occlusion.h"

namespace {

constexpr float kPi = 3.14159265f;

} // namespace

CSceneRenderer::CSceneRenderer(CWarpScene* panorama, CRenderObjects* objects, CRenderDecor* decor,
                               const CRect* rect, int32_t shadowMode, CTextureLoader* loader)
    : Panorama(panorama), Objects(objects), Decor(decor), Loader(loader),
      ShadowDrawer(2048, 2048, 0), Drawer(2048, 2048, 16), Direct3DDrawer(2048, 2048, 16),
      ShadowMode(shadowMode) {
    // The rasterizer and batch settings are members, and the drawers only point to them.
    Rasterizer.GetDepthFormat(DepthFormat);
    Drawer.m_pRasterizer = &Rasterizer;
    Drawer.m_pBatchSettings = &BatchSettings;
    BatchSettings.gouraud = 1;
    BatchSettings.depthTest = 1;
    // Draw checks the vertex buffer pointer before it takes the Direct3D path, so this block is
    // what opens that path.
    if (!SoftwareDisplayFlag) {
        Direct3DDrawer.m_pVertexBuffer = &VertexBuffer;
        Direct3DDrawer.m_pD3DState = &Direct3DBatchSettings;
        Direct3DBatchSettings.SetupDirect3DDevice();
        Direct3DBatchSettings.m_Modulate = true;
    }
    InitShadows();
    InitPlateMaterial();
    // Viewport is a rectangle with inclusive edges, so a display 640 wide ends at 639. ViewRect
    // below holds x, y, width and height instead.
    Viewport = rect != nullptr ? *rect
                               : CRect(0, 0, int32_t(DisplayWidth) - 1, int32_t(DisplayHeight) - 1);
    ViewRect[0] = 0;
    ViewRect[1] = 0;
    ViewRect[2] = int32_t(DisplayWidth);
    ViewRect[3] = int32_t(DisplayHeight);
}

CSceneRenderer::~CSceneRenderer() {
    DarkRects.DeleteAll();
}

// Prepares only what the chosen shadow mode uses; with another mode nothing is created. It reads
// ShadowMode, Loader and Objects, so the constructor has to set them first.
void CSceneRenderer::InitShadows() {
    if (ShadowMode == kShadowBlob) {
        if (Loader != nullptr && Objects != nullptr)
            Loader->LoadTexture(Objects->GetTextureFolder().c_str(),
                                SoftwareDisplayFlag ? "ombre.tga" : "ombreH.tga", BlobTexture,
                                false);
        BlobMaterial.texture = &BlobTexture;
        const float grey = 128.0f * kByteToUnit;
        BlobMaterial.transparency = {grey, grey, grey, grey};
        BlobMaterial.flags = 0x3000001;
    } else if (ShadowMode == kShadowProjected) {
        ShadowCamera.SetCentre(64.0f, 64.0f);
        ShadowCamera.SetViewport(CRect(0, 0, 127, 127));
        // One ninth of pi is 20 degrees, a narrow cone from the shadow light.
        ShadowCamera.SetFov(kPi * 0.1111111f, 128, 128, 128, 128);
        ShadowCamera.SetNear(1.0f);
        ShadowCamera.SetFar(1000.0f);
        ShadowCamera.m_Name = "camShadows";
        // The stand-in of the DirectDraw shadow surface is a memory image.
        ShadowSurface.Create(256, 256, CPixelFormat::FromCode(CPixelFormat::CodeA4R4G4B4), 0, 1);
        // White stands for no shadow; DrawMeshes returns the surface to it after each use.
        ClearImage(ShadowSurface, 0xFFFFFFFF);
        // Without DirectDraw (tests, tools) the texture surface stays empty and samples white.
        if (!SoftwareDisplayFlag)
            ShadowTextureSurface.Initialize(256, 256, ShadowSurface.m_Format, kSurfaceTexture);
        // The 76 degrees set below last only until PrepareFrame copies the view's own field of
        // view. The image stays 256 x 256, the size of ShadowSurface and ShadowDepth.
        ShadowViewCamera.SetCentre(128.0f, 128.0f);
        ShadowViewCamera.SetViewport(CRect(0, 0, 255, 255));
        // Height first: the square image then covers what the screen shows.
        ShadowViewCamera.SetFov(kPi * 0.4222222f, 256, 256, int32_t(DisplayHeight),
                                int32_t(DisplayWidth));
        ShadowViewCamera.SetNear(1.5f);
        ShadowViewCamera.SetFar(100000.0f);
        ShadowViewCamera.m_Name = "Default";
    }
}

// Only a Direct3D display loads the plate texture, but the material points to it either way.
void CSceneRenderer::InitPlateMaterial() {
    if (!SoftwareDisplayFlag && Loader != nullptr && Objects != nullptr)
        Loader->LoadTexture(Objects->GetTextureFolder().c_str(), "Plak_ST.tga", PlateTexture,
                            false);
    PlateMaterial.texture = &PlateTexture;
}

// Projected shadows need this call: it creates their depth buffer and sizes the mask, which the
// constructor does not do for the panorama it is given. Both sizes have to match the 256 x 256
// shadow surface. A null panorama just detaches the old one.
void CSceneRenderer::AttachPanorama(CWarpScene* panorama) {
    Panorama = panorama;
    if (ShadowMode != kShadowProjected || panorama == nullptr) return;
    ShadowDepth.Create(256, 256, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1);
    panorama->SetShadowMaskSize(256, 256);
}

// Both drawers share one source, so the texel switch PrepareFrame makes through Drawer reaches
// Direct3D as well and has to be undone.
void CSceneRenderer::SetMaterialSource(CRenderMaterialSource* source) {
    Drawer.m_pMaterials = source;
    Direct3DDrawer.m_pMaterials = source;
}

// Takes a size and stores inclusive edges: x 10 with width 100 ends at 109. Without a panorama
// only the member changes; DrawFrame passes its own cut viewport on in each frame it draws.
void CSceneRenderer::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    Viewport = CRect(x, y, x + width - 1, y + height - 1);
    if (Panorama == nullptr) return;
    Panorama->m_Viewport = Viewport;
    Panorama->m_Renderer.SetViewport(Viewport);
    if (IDirect3DDevice3* device = GetDirect3DDevice(); device != nullptr && !SoftwareDisplayFlag)
        device->SetViewport(Viewport);
}

void CSceneRenderer::GetViewport(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const {
    x = Viewport.left;
    y = Viewport.top;
    // Undoes the minus one of SetViewport, so the values set come back unchanged.
    width = Viewport.right - Viewport.left + 1;
    height = Viewport.bottom - Viewport.top + 1;
}

void CSceneRenderer::SetViewRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    ViewRect[0] = x;
    ViewRect[1] = y;
    ViewRect[2] = width;
    ViewRect[3] = height;
}

void CSceneRenderer::GetViewRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const {
    x = ViewRect[0];
    y = ViewRect[1];
    width = ViewRect[2];
    height = ViewRect[3];
}

// Works on a copy, so the caller's camera keeps its own size and centre. The centre is halved in
// whole pixels: x 0 and width 641 give 320.
CCamera CSceneRenderer::MakeViewCamera(const CRenderCamera& camera) const {
    CCamera view(camera.m_Camera);
    const int32_t x = ViewRect[0], y = ViewRect[1], width = ViewRect[2], height = ViewRect[3];
    view.SetWidth(width);
    view.SetHeight(height);
    view.SetCentre(float(uint32_t(x) + uint32_t(width) / 2),
                   float(uint32_t(y) + uint32_t(height) / 2));
    view.SetViewport(CRect(x, y, x + width - 1, y + height - 1));
    return view;
}

// Returns whether the frame has a shadow, which the caller passes on to DrawMeshes, and leaves the
// view's entities marked and the blobs collected.
bool CSceneRenderer::PrepareFrame(CCamera& view, int32_t module,
                                  const std::function<bool(CCamera&)>& drawPanorama,
                                  CObjectList& blobs) {
    // A true result opens the faces for baking. The panorama is then drawn a second time, so that
    // the view shows what was baked.
    if (drawPanorama(view)) {
        CRenderEntity* decor = Objects != nullptr
                                   ? Objects->FirstEntityInList(3, module, false, false, false)
                                   : nullptr;
        if (decor != nullptr) {
            SetupLights(module);
            Panorama->LockFaces();
            // The bake draws in software, on a Direct3D display too, where the models' texels
            // live in their surfaces.
            CRenderMaterialSource* materials = Drawer.m_pMaterials;
            const bool texels = materials != nullptr && materials->SetSoftwareTexels(true);
            for (; decor != nullptr; decor = Objects->NextEntityInList(3, -1, false, false, false))
                BakeIntoPanorama(*decor);
            // Puts back the setting found before the bake, not a fixed one.
            if (materials != nullptr) materials->SetSoftwareTexels(texels);
            Panorama->UnlockFaces();
        }
        drawPanorama(view);
    }
    CFrame shadowFrame;
    bool shadow = false;
    // Blob shadows start from the module's frame, projected ones from its shadow light. Without
    // decor, or when the module has neither, the frame goes without shadows.
    if (Decor != nullptr && ShadowMode == kShadowBlob)
        shadow = Decor->GetModuleFrame(module, shadowFrame);
    else if (Decor != nullptr && ShadowMode == kShadowProjected)
        shadow = Decor->GetShadowLight(module, shadowFrame);
    CDecorScene* decorScene = Decor != nullptr ? Decor->GetDecorMesh(module) : nullptr;
    if (shadow) {
        ShadowCamera.m_Frame.SetPosition(RootFrame(), shadowFrame.GetPosition(RootFrame()));
        ShadowCamera.m_Frame.SetOrientation(RootFrame(), shadowFrame.GetOrientation(RootFrame()));
        if (ShadowMode == kShadowProjected) {
            // The shadow view camera stands where the view camera does, so a point falls on the
            // same part of the shadow image as of the screen.
            ShadowViewCamera.m_Frame.SetPosition(RootFrame(),
                                                 view.m_Frame.GetPosition(RootFrame()));
            ShadowViewCamera.m_Frame.SetOrientation(RootFrame(),
                                                    view.m_Frame.GetOrientation(RootFrame()));
            // Centre and field of view are set anew each frame, because FitShadowViewToScreen may
            // have replaced them in the last one.
            ShadowViewCamera.SetCentre(128.0f, 128.0f);
            ShadowViewCamera.SetFov(view.m_Fov);
            FitShadowViewToScreen(view);
        }
    }
    // Comes after the shadow camera is placed, as the collection takes its position as the
    // starting point for each entity.
    CollectEntities(view, module, decorScene, shadow, blobs);
    return shadow;
}

// The shadow surface is laid over the whole screen (scaled to the frame, or drawn as a quad over
// the display), so its camera has to see the screen as the view camera projects onto it. The
// settings above do that only when the view camera's image is the screen; a view rectangle
// smaller than the screen or away from its corner would otherwise scale and shift every shadow
// off its caster. Such a view is carried onto the 256 x 256 image pixel for pixel.
void CSceneRenderer::FitShadowViewToScreen(const CCamera& view) {
    const int32_t width = int32_t(DisplayWidth), height = int32_t(DisplayHeight);
    // Also keeps the divisions below away from a zero display size.
    if (width <= 0 || height <= 0 || ViewRect[2] <= 0 || ViewRect[3] <= 0) return;
    // A view that fills the screen keeps the settings just made by PrepareFrame.
    if (ViewRect[0] == 0 && ViewRect[1] == 0 && ViewRect[2] == width && ViewRect[3] == height)
        return;
    // On a 640 x 480 display the factors are 0.4 and 0.5333, so a view centre at 400, 300 lands at
    // 160, 160.
    const float sx = 256.0f / float(width), sy = 256.0f / float(height);
    ShadowViewCamera.SetCentre(view.m_CentreX * sx, view.m_CentreY * sy);
    ShadowViewCamera.SetFocal(view.m_FocalX * sx, view.m_FocalY * sy);
}

// The panorama's own surface is used if it has a size. Otherwise a private image is kept in step
// with the depth buffer's size and the screen format, and made again only when one of them
// changes.
CImage& CSceneRenderer::SceneImage() {
    CMemoryImage& own = Panorama->m_OwnSurface;
    if (own.m_Width != 0) return own;
    const CMemoryImage& depth = Panorama->m_DepthBuffer;
    if (m_SceneImage.m_Width != depth.m_Width || m_SceneImage.m_Height != depth.m_Height ||
        !(m_SceneImage.m_Format == ScreenPixelFormat))
        m_SceneImage.Create(depth.m_Width, depth.m_Height, ScreenPixelFormat, 0, 1);
    return m_SceneImage;
}

template <typename PanoramaDraw>
void CSceneRenderer::DrawFrame(CRenderCamera& camera, CImage& target, bool capture,
                               PanoramaDraw drawPanorama) {
    CImage& scene = SceneImage();
    CImage& sceneDepth = Panorama->m_DepthBuffer;
    // The viewport as kept is cut to what every image of the frame holds; nothing is drawn when
    // no part of it is left.
    CClipRect clip = IntersectRects(Viewport, scene.Bounds());
    if (clip.nonEmpty) clip = IntersectRects(clip.rect, sceneDepth.Bounds());
    // A capture target is not tested here, since it is filled from its own origin and not at
    // screen positions.
    if (clip.nonEmpty && !capture) clip = IntersectRects(clip.rect, target.Bounds());
    if (!clip.nonEmpty || Viewport.left > Viewport.right || Viewport.top > Viewport.bottom ||
        scene.m_Width == 0 || sceneDepth.m_Width == 0)
        return;
    // The steps below read the Viewport member, so the cut one is put in place for the frame and
    // the kept one comes back after the copy. The early return above happens before the change and
    // has nothing to restore.
    const CRect kept = Viewport;
    Viewport = clip.rect;
    Panorama->m_Viewport = Viewport;
    Panorama->m_Renderer.SetViewport(Viewport);

    CCamera view = MakeViewCamera(camera);
    const int32_t module = camera.m_Module;
    CObjectList blobs;
    const bool shadow = PrepareFrame(view, module, drawPanorama, blobs);
    // Puts the panorama's depth into the scene buffer first, so that meshes can be hidden by the
    // scenery.
    Panorama->DrawDepthToBuffer(view);
    // Projected shadows also need the scenery's depth as the shadow view camera sees it.
    if (shadow && ShadowMode == kShadowProjected)
        Panorama->RenderToSurface(ShadowViewCamera, &ShadowDepth);
    DrawMeshes(view, &scene, &sceneDepth, module, shadow, blobs);

    int32_t dx = 0, dy = 0;
    if (capture) {
        // The capture image holds the viewport's rectangle, from its own origin.
        dx = Viewport.left;
        dy = Viewport.top;
        CopyImageRect(target, CRect(0, 0, Viewport.Width() - 1, Viewport.Height() - 1), scene,
                      Viewport);
    } else if (Viewport.Width() == int32_t(DisplayWidth) &&
               Viewport.Height() == int32_t(DisplayHeight)) {
        CopyImage(target, scene);
    } else {
        // The same rectangle on both sides: pixels of the target outside the viewport stay as they
        // were.
        CopyImageRect(target, Viewport, scene, Viewport);
    }
    Viewport = kept;
    // The darkened rectangles are screen rectangles; a capture holds the viewport's part.
    if (capture)
        DarkenRectsAt(target, dx, dy);
    else
        DarkenRects(target);
}

void CSceneRenderer::Draw(CRenderCamera* camera, CImage* target, CImage* depth) {
    if (Panorama == nullptr || camera == nullptr || target == nullptr) return;
    // Direct3D needs all three: a display that is not software, a device and a vertex buffer. If
    // one is missing the frame is composed in software, where the depth argument goes unused.
    if (!SoftwareDisplayFlag && GetDirect3DDevice() != nullptr &&
        Direct3DDrawer.m_pVertexBuffer != nullptr) {
        DrawDirect3DFrame(*camera, *target, depth);
        return;
    }
    // Software meshes compose the frame in the scene images, whichever draws the panorama.
    DrawFrame(*camera, *target, false,
              [this](CCamera& view) { return Panorama->DrawSoftware(view, &SceneImage()); });
}

// Captures in software even on a Direct3D display, and fills the target from its top left corner.
void CSceneRenderer::DrawSoftware(CRenderCamera* camera, CImage* target) {
    if (Panorama == nullptr || camera == nullptr || target == nullptr) return;
    DrawFrame(*camera, *target, true,
              [this](CCamera& view) { return Panorama->DrawSoftware(view, &SceneImage()); });
}

void CSceneRenderer::DarkenRects(CImage& target) {
    DarkenRectsAt(target, 0, 0);
}

// The offset is subtracted from the screen position: with dx 100 a rectangle starting at 110
// begins at column 10 of the target.
void CSceneRenderer::DarkenRectsAt(CImage& target, int32_t dx, int32_t dy) {
    // An empty list returns before the target is locked.
    if (DarkRects.IsEmpty()) return;
    CImageLock lock(target, 0x30000000);
    // Each rectangle is cut to the target: nothing is written outside it.
    const CRect bounds = target.Bounds();
    for (CNamedObject* node = DarkRects.GetHead(); node != nullptr; node = node->GetNext()) {
        const auto* rect = static_cast<CDarkRect*>(node);
        // A rectangle with crossed edges is ignored; one with equal edges still covers one pixel.
        if (rect->m_Left > rect->m_Right || rect->m_Top > rect->m_Bottom) continue;
        const CClipRect cut = IntersectRects(
            CRect(rect->m_Left - dx, rect->m_Top - dy, rect->m_Right - dx, rect->m_Bottom - dy),
            bounds);
        if (!cut.nonEmpty) continue;
        for (int32_t y = cut.rect.top; y <= cut.rect.bottom; ++y)
            HLineBlend16(target, 0xFF000000, cut.rect.left, cut.rect.right, y);
    }
}

void CSceneRenderer::CollectEntities(CCamera& view, int32_t module, CDecorScene* decor, bool shadow,
                                     CObjectList& blobs) {
    if (Objects == nullptr) return;
    CRenderEntity* entity = Objects->FirstEntity(module, true, true, false);
    // The masks collect the areas touched in this frame only. Without an object list the method
    // has returned already and they keep their old content.
    Panorama->m_ScreenMask.Clear();
    if (shadow && ShadowMode == kShadowProjected) Panorama->m_ShadowMask.Clear();
    // CollectShadow works with the shadow camera and may move it; restoring the position after
    // each entity lets the next one start from the same place.
    const CVector3 saved = ShadowCamera.m_Frame.GetPosition(RootFrame());
    for (; entity != nullptr; entity = Objects->NextEntity(-1, true, true, false)) {
        MarkVisible(*entity, view);
        CollectShadow(*entity, view, module, decor, shadow, blobs);
        ShadowCamera.m_Frame.SetPosition(RootFrame(), saved);
    }
    // Effect instances are marked visible but never passed to CollectShadow, so they cast no
    // shadow.
    for (CRenderEntity* fx = Objects->FirstFXInstance(module); fx != nullptr;
         fx = Objects->NextFXInstance(-1))
        MarkVisible(*fx, view);
}

// Finds out through the six face cameras whether the object can be seen, by its box alone. A face
// counts if it shares an area with the view, the box falls into that area and the face's depth
// does not hide it.
void CSceneRenderer::MarkVisible(CRenderEntity& object, CCamera& view) {
    object.FaceCamera(view.m_Frame);
    object.m_VisibleFaces = 0;
    const CBox box = object.GetWorldBox();
    for (int face = 0; face < 6; ++face) {
        CCamera& faceCamera = Panorama->m_FaceCameras.GetFaceCamera(face);
        const CScreenRect window = CommonViewRect(faceCamera, view);
        if (!window.visible) continue;
        const CScreenRectDepth b = GetBoxScreenRect(faceCamera, RootFrame(), box);
        if (!b.visible) continue;
        const CRect& w = window.rect;
        if (b.rect.top > w.bottom || b.rect.bottom < w.top || b.rect.right < w.left ||
            b.rect.left > w.right)
            continue;
        // Only the part of the box inside the shared window is tested, so scenery beyond the view
        // has no say.
        const CRect i(std::max(b.rect.left, w.left), std::max(b.rect.top, w.top),
                      std::min(b.rect.right, w.right), std::min(b.rect.bottom, w.bottom));
        if (!Panorama->m_FaceDepths[face].TestBox(float(i.left), float(i.top), float(i.right),
                                                  float(i.bottom), b.depth))
            continue;
        // The bit is set before the screen test, so an object can be marked without adding to the
        // screen mask.
        object.m_VisibleFaces |= 1u << face;
        const CScreenRect s = ProjectBoxToScreen(view, RootFrame(), box);
        if (!s.visible) continue;
        const CClipRect onScreen = IntersectRects(s.rect, Viewport);
        if (onScreen.nonEmpty) {
            Panorama->m_ScreenMask.AddRect(onScreen.rect);
            // One area in the mask is enough, so later faces go untested and their bits stay
            // clear. An object found through face 1 ends with the value 2 even if face 4 shows it
            // too; DrawMeshes only asks for a value other than zero.
            return;
        }
    }
}

// Draws an entity into the colour and depth images of each face it reaches. The caller has to set
// the lights and lock the faces first.
void CSceneRenderer::BakeIntoPanorama(CRenderEntity& entity) {
    if (entity.m_pModel == nullptr) return;
    const int32_t width = int32_t(Panorama->m_FaceWidth), height = int32_t(Panorama->m_FaceHeight);
    Rasterizer.SetTarget(nullptr);
    BatchSettings.depthTest = 1;
    Rasterizer.SetViewport(CRect(0, 0, width - 1, height - 1));
    const CBox box = entity.GetWorldBox();
    for (int face = 0; face < 6; ++face) {
        CCamera& faceCamera = Panorama->m_FaceCameras.GetFaceCamera(face);
        const CScreenRectDepth r = GetBoxScreenRect(faceCamera, RootFrame(), box);
        if (!r.visible || r.rect.bottom < 0 || r.rect.top > height - 1 || r.rect.left > width - 1 ||
            r.rect.right < 0)
            continue;
        // Cut to the face, so the depth test gets coordinates within it.
        const CRect c(std::max(r.rect.left, 0), std::max(r.rect.top, 0),
                      std::min(r.rect.right, width - 1), std::min(r.rect.bottom, height - 1));
        if (!Panorama->m_FaceDepths[face].TestBox(float(c.left), float(c.top), float(c.right),
                                                  float(c.bottom), r.depth))
            continue;
        // Drawn through the face camera itself, each mesh is tested on the face's own depth.
        CDepthPyramid pyramid;
        const bool mapped =
            MapFacePyramid(faceCamera, faceCamera, Panorama->m_FaceDepths[face], pyramid);
        Drawer.SetOcclusion(mapped ? &faceCamera : nullptr, mapped ? &pyramid : nullptr);
        for (CRenderNode& node : entity.m_Nodes) {
            if (node.mesh == nullptr || node.frame == nullptr) continue;
            // A rigid mesh is culled for this face alone; skinned ones are always tried and left
            // to the clipping in RunSkinned. DrawEntity works the flags out again for the view.
            if (!entity.m_pModel->m_Skinned)
                node.visible = !(faceCamera.ClipBox(*node.frame, node.mesh->m_Bounds) & 0x40);
            else
                node.visible = true;
            if (!node.visible ||
                (entity.m_pModel->m_HidePositionNode && node.frame == entity.m_pPositionFrame))
                continue;
            // Each mesh is a complete pass of its own, with its deferred faces flushed before the
            // end, so they are on the face before the next mesh starts.
            Rasterizer.SetTarget(Panorama->m_DisplayFaceList[face]);
            Rasterizer.SetDepthBuffer(Panorama->m_DisplayDepthList[face]);
            CMeshDrawer::StartSharedVertices();
            Rasterizer.Begin();
            Drawer.ClearPass();
            // Clears mode 2, which DrawInstance leaves in the same drawer.
            Drawer.m_TexGenMode[0] = 0;
            if (entity.m_pModel->m_Skinned)
                RunSkinned(Drawer, entity, *node.mesh, faceCamera, 0, 0x77000);
            else
                Drawer.DrawMesh(faceCamera, *node.frame, *node.mesh, 0x6700000, 0);
            Drawer.FlushDeferred();
            Rasterizer.End();
        }
    }
    // The last face camera and its pyramid must not be applied to the meshes of the view.
    Drawer.SetOcclusion(nullptr, nullptr);
}

void CRenderModel::RestoreAllMeshFades() {
    // Skips the loop for a model already marked as restored; the mark is only read here.
    if (m_Restored) return;
    for (int32_t i = 0; i < m_MeshCount; ++i) RestoreMeshFade(i);
}

void CRenderEntity::FaceCamera(CFrame&) {}

// Picks level 0 whatever the camera, which DrawEntity then passes on for models with texture
// levels.
void CRenderEntity::SelectTextureLevel(CCamera&) {
    m_TextureLevel = 0;
}

void CRenderEntity::GetBlobBox(CBox& box, CFrame&) {
    box = CBox{};
}

void CRenderEntity::SetupProjectedShadow(CCamera&, CCamera&, CDirtyMask&, CImage*, CImage*) {}

void CRenderEntity::ApplyMeshMaterial(int32_t mesh) {
    // A mesh without a stored state is skipped and keeps the fade the model has at that moment.
    if (m_pModel == nullptr || mesh < 0 || size_t(mesh) >= m_MaterialStates.size()) return;
    const CMeshMaterialState& state = m_MaterialStates[size_t(mesh)];
    m_pModel->SetMeshFade(mesh, state.flags, state.transparency, state.fade);
}

void CRenderEntity::ApplyAllMeshMaterials() {
    if (m_pModel == nullptr) return;
    // The loop follows the model's mesh count, not the number of states: with five meshes and
    // three states, meshes 3 and 4 are left alone.
    for (int32_t i = 0; i < m_pModel->m_MeshCount; ++i) ApplyMeshMaterial(i);
}
