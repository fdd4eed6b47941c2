/*
 * Composes a frame on a Direct3D display, with the meshes drawn over a panorama that supplies both
 * picture and depth. DrawDirect3DFrame fixes the order: collect what is in sight, lay down the
 * panorama's depth, draw the meshes, darken the rectangles. Inside the mesh pass, projected
 * shadows are multiplied over the entities before the effects and the queued translucent faces are
 * drawn. The steps share the vertex buffer, the batch settings and the drawer's queues, which
 * OpenDirect3DScene resets.
 */
#include "gfx2d/image_convert.h"
#include "gfx2d/primitives.h"
#include "panorama/warp_scene.h"
#include "platform/direct3d_device.h"
#include "platform/display.h"
#include "renderer/scene_renderer.h"

namespace {

// An object drawn by the pass: one with meshes that the collection pass found in sight. One
// hidden behind the scenery in every face has marked no screen cell, so the panorama has not put
// its depth back under it, and the depth buffer there would not hide it.
bool IsDrawn(const CRenderEntity& entity) {
    if (entity.m_pModel == nullptr || entity.m_VisibleFaces == 0) return false;
    for (const CRenderNode& node : entity.m_Nodes)
        if (node.mesh != nullptr) return true;
    return false;
}

} // namespace

// Gives a scene a known start whatever was drawn before: the output is the vertex colour alone and
// blending is off until a batch says otherwise. The one and one blend factors have no effect until
// blending is turned on.
void CSceneRenderer::OpenDirect3DScene(IDirect3DDevice3& device) {
    device.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    Direct3DBatchSettings.m_GroupColor = 0;
    device.BeginScene();
    // Leftover vertices and queued faces are dropped here, so a caller queues its own faces after
    // this call.
    VertexBuffer.Rewind();
    Direct3DDrawer.ClearPass();
}

void CSceneRenderer::DrawMeshesDirect3D(CCamera& view, int32_t module, bool shadow,
                                        CObjectList& blobs) {
    IDirect3DDevice3* device = GetDirect3DDevice();
    if (device == nullptr || Objects == nullptr) return;
    CMeshDrawer& drawer = Direct3DDrawer;
    CDecorScene* decorScene = Decor != nullptr ? Decor->GetDecorMesh(module) : nullptr;
    AddModuleLights(drawer, module);
    device->SetViewport(Viewport);
    Direct3DBatchSettings.m_Depth = false;
    // Blob shadows come before the main scene because each opens a scene of its own and Direct3D
    // scenes cannot nest; the meshes are then drawn over them.
    if (shadow && ShadowMode == kShadowBlob) DrawBlobShadowsDirect3D(view, blobs);

    OpenDirect3DScene(*device);
    SetViewOcclusion(drawer, view);
    drawer.m_TexGenMode[0] = 0;
    // Passed by reference through the whole walk, so what DrawEntity records for one entity is
    // still known at the next.
    bool transformSet = false, lampAdded = false;
    for (CRenderEntity* entity = Objects->FirstEntity(module, true, true, false); entity != nullptr;
         entity = Objects->NextEntity(-1, true, true, false))
        if (IsDrawn(*entity))
            DrawEntity(drawer, *entity, view, module, decorScene, lampAdded, transformSet);

    if (shadow && ShadowMode == kShadowProjected) {
        for (CRenderEntity* entity = Objects->FirstEntity(module, true, true, false);
             entity != nullptr; entity = Objects->NextEntity(-1, true, true, false)) {
            if (!IsDrawn(*entity)) continue;
            for (const CRenderNode& node : entity->m_Nodes)
                if (node.mesh != nullptr && node.visible &&
                    !(entity->m_pModel->m_HidePositionNode &&
                      node.frame == entity->m_pPositionFrame))
                    DrawEntityDepth(*entity);
        }
        DrawEntityShadows(module);
        MultiplyByShadowSurface(*device);
        // Back to white, which leaves a frame unchanged when multiplied, so these shadows do not
        // carry over into the next use.
        ClearImage(ShadowSurface, 0xFFFFFFFF);
    }

    // Effects are drawn without the module's lights, and after the multiplication, so projected
    // shadows do not darken them.
    drawer.ClearLights();
    drawer.m_TexGenMode[0] = 0;
    for (CRenderEntity* fx = Objects->FirstFXInstance(module); fx != nullptr;
         fx = Objects->NextFXInstance(-1))
        if (IsDrawn(*fx)) DrawInstance(drawer, *fx, view);

    // Translucent faces of entities and effects are sorted together here. Both flushes must come
    // before EndScene, since Direct3D draws belong inside a scene.
    drawer.FlushDeferredDirect3D();
    VertexBuffer.Flush();
    device->EndScene();
    drawer.SetOcclusion(nullptr, nullptr);
}

void CSceneRenderer::MultiplyByShadowSurface(IDirect3DDevice3& device) {
    // The frame times the shadow surface, which is white where nothing is shadowed.
    device.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    device.SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    // Source times zero plus frame times source colour: a frame channel of 200 under a texel of
    // 8/15 becomes about 107, and under white it stays 200.
    device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
    device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCCOLOR);
    device.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    if (ShadowTextureSurface.GetTexture() != nullptr)
        CopyImage(ShadowTextureSurface, ShadowSurface);
    device.SetTexture(0, ShadowTextureSurface.GetTexture());
    VertexBuffer.Flush();
    // The 256 x 256 surface is stretched over the whole display: at a width of 800 a texel covers
    // 3.125 pixels, and the linear filters smooth the steps.
    const float w = float(DisplayWidth), h = float(DisplayHeight);
    const struct {
        float x, y, u, v;
    } corners[] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {w, h, 1, 1}, {0, h, 0, 1}};
    VertexBuffer.BeginPolygon();
    for (const auto& c : corners) {
        VertexBuffer.SetTexCoord({c.u, c.v});
        // An equal 1/w at the four corners maps the texture without perspective; the depth is not
        // tested in this state.
        VertexBuffer.AddVertex({c.x, c.y, 0.5f, 0.5f});
    }
    VertexBuffer.Flush();
}

void CSceneRenderer::DrawDirect3DFrame(CRenderCamera& camera, CImage& target, CImage* depth) {
    CCamera view = MakeViewCamera(camera);
    const int32_t module = camera.m_Module;
    CObjectList blobs;
    const bool shadow = PrepareFrame(
        view, module, [&](CCamera& v) { return Panorama->Draw(v, &target); }, blobs);
    // Follows PrepareFrame because its collection pass marks the screen cells where the panorama's
    // depth has to be put back.
    Panorama->DrawDepth(view, depth);
    // Needs the ShadowViewCamera that PrepareFrame has set up, and must be done before the mesh
    // pass draws the projected shadows.
    if (shadow && ShadowMode == kShadowProjected)
        Panorama->RenderToSurface(ShadowViewCamera, &ShadowDepth);
    DrawMeshesDirect3D(view, module, shadow, blobs);
    DarkenRectsDirect3D();
}
