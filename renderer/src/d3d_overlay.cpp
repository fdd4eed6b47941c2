/*
 * Draws the two kinds of darkening on a Direct3D display: blob shadows on the ground of the scene,
 * and flat rectangles over the finished picture. Both open and close their own scenes, so neither
 * may be called while another scene is open. Blob corners travel through the drawer's deferred
 * queue, while the rectangles are written straight to the vertex buffer in screen coordinates.
 */
#include "renderer/scene_renderer.h"

#include "platform/direct3d_device.h"

void CSceneRenderer::DrawBlobShadowsDirect3D(CCamera& view, CObjectList& blobs) {
    static constexpr float kCornerUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    CMeshDrawer& drawer = Direct3DDrawer;
    drawer.m_TexGenMode[0] = 0;
    IDirect3DDevice3* device = GetDirect3DDevice();
    if (device == nullptr) return;
    for (CNamedObject* node = blobs.GetHead(); node != nullptr; node = node->GetNext()) {
        const auto& blob = *static_cast<CBlobShadow*>(node);
        CFrame place;
        place.SetPosition(RootFrame(), blob.m_Position);
        place.Translate(RootFrame(), {0.0f, -0.1f, 0.0f});
        drawer.m_BlobTransform.SetRelative(view.m_Frame, place, CTransform::kAll);
        drawer.m_pBlobCamera = &view;
        // BlobMaterial is shared and recoloured for each blob, so one blob must be drawn before
        // the next is set up. The call also empties the queue, so it has to precede the push
        // below.
        OpenDirect3DScene(*device);
        const uint32_t c = blob.m_Colour;
        BlobMaterial.transparency = {
            float(ColorChannel(c, 0)) / 255.0f, float(ColorChannel(c, 1)) / 255.0f,
            float(ColorChannel(c, 2)) / 255.0f, float(ColorChannel(c, 3)) / 255.0f};
        CDeferredFace face;
        face.attributes = 0xF;
        face.material = &BlobMaterial;
        face.first = uint32_t(drawer.m_DeferredVertices.size());
        drawer.m_DeferredFaces.push_back(face);
        for (int i = 0; i < 4; ++i) {
            // A fresh vertex for each corner, since attributes 0xF make the flush copy both
            // colours and both coordinate pairs, not just the pair set here.
            drawer.m_BlobVertex = CClipVertex{};
            drawer.m_BlobVertex.u0 = kCornerUv[i][0];
            drawer.m_BlobVertex.v0 = kCornerUv[i][1];
            drawer.AddBlobCorner(blob.m_Corners[i]);
        }
        // A blob with a corner nearer than the near plane is dropped whole, never clipped.
        drawer.FinishBlobFace();
        drawer.FlushDeferredDirect3D();
        VertexBuffer.Flush();
        device->EndScene();
    }
}

void CSceneRenderer::DarkenRectsDirect3D() {
    IDirect3DDevice3* device = GetDirect3DDevice();
    if (device == nullptr) return;
    Rasterizer.SetViewport(Viewport);
    Direct3DBatchSettings.m_Depth = false;
    Direct3DBatchSettings.m_Modulate = false;
    Direct3DDrawer.BeginTranslucentDirect3D(VertexBuffer, &PlateMaterial);
    device->BeginScene();
    VertexBuffer.Rewind();
    for (CNamedObject* node = DarkRects.GetHead(); node != nullptr; node = node->GetNext()) {
        const auto& rect = *static_cast<CDarkRect*>(node);
        // The level is read as unsigned: anything above 255, negative ones too, is opaque.
        const uint32_t level = uint32_t(rect.GetKey()) > 255 ? 255 : uint32_t(rect.GetKey());
        // Repeats the level in all four bytes: 64 gives 0x40404040. Without the limit, 256 would
        // carry into the neighbouring byte.
        VertexBuffer.SetColor(level * 0x01010101u);
        const float left = float(rect.m_Left), top = float(rect.m_Top);
        const float right = float(rect.m_Right), bottom = float(rect.m_Bottom);
        const struct {
            float x, y, u, v;
        } corners[] = {
            {left, top, 0, 0}, {left, bottom, 0, 1}, {right, bottom, 1, 1}, {right, top, 1, 0}};
        VertexBuffer.BeginPolygon();
        for (const auto& c : corners) {
            VertexBuffer.Current().diffuse = 0x80808080;
            VertexBuffer.SetTexCoord({c.u, c.v});
            VertexBuffer.AddScreenVertex({c.x, c.y, 0.99999f});
        }
    }
    VertexBuffer.Flush();
    device->EndScene();
    // These settings are shared with the mesh passes, which would otherwise inherit the value used
    // for the rectangles.
    Direct3DBatchSettings.m_Modulate = true;
}
