/*
 * Turns materials into Direct3D device state for the triangles gathered in a CD3DVertexBuffer.
 * SetupDirect3DDevice gives the device its starting state and notes whether doubled modulation may
 * be used. BeginBatchDirect3D then sets up one group and answers 2 for a plainly translucent one,
 * which BeginTranslucentDirect3D can set up instead. Both also choose how AddVertex fills the
 * diffuse colour, through m_UseColor and m_UseAlpha. Neither flushes the buffer, so triangles
 * still waiting in it would be drawn with the new state.
 */
#include "renderer/d3d_render_state.h"

#include "foundation/errors.h"
#include "gfx2d/pixel_format.h"
#include "platform/direct3d_device.h"
#include "platform/directx.h"
#include "platform/surface.h"
#include "renderer/d3d_vertex_buffer.h"
#include "renderer/mesh_drawer.h"

namespace {

void Set(IDirect3DDevice3& device, D3DRENDERSTATETYPE state, uint32_t value) {
    device.SetRenderState(state, value);
}
// Texture work is done in stage 0 alone; the device set-up disables stage 1.
void SetStage(IDirect3DDevice3& device, D3DTEXTURESTAGESTATETYPE state, uint32_t value) {
    device.SetTextureStageState(0, state, value);
}
void SetBlend(IDirect3DDevice3& device, uint32_t source, uint32_t destination) {
    Set(device, D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    Set(device, D3DRENDERSTATE_SRCBLEND, source);
    Set(device, D3DRENDERSTATE_DESTBLEND, destination);
}
// The device's texture of a material: the interface it was given, else its surface's own (a
// surface made as a texture has one).
IDirect3DTexture2* DeviceTexture(const CRenderTexture& texture) {
    return texture.m_pDirect3DTexture != nullptr ? texture.m_pDirect3DTexture
                                                 : texture.m_Surface.GetTexture();
}
// The alpha bits of the texture the device samples: those of its surface's format. A model's
// texture is bound through its own surface's interface; the renderer's pictures sit in m_Surface.
uint32_t AlphaBits(const CRenderTexture& texture) {
    // The cast of a null interface gives null, so a material without one is judged by m_Surface,
    // the same choice DeviceTexture makes.
    const auto* bound = dynamic_cast<const CSurfaceTexture*>(texture.m_pDirect3DTexture);
    if (bound != nullptr && bound->GetSurface())
        return CountMaskBits(bound->GetSurface()->memory.m_Format.m_Masks[3]);
    return CountMaskBits(texture.m_Surface.m_Format.m_Masks[3]);
}
// Passes pixels whose alpha is 1 or more, so only those with alpha 0 are cut out.
void SetKeyTest(IDirect3DDevice3& device) {
    Set(device, D3DRENDERSTATE_ALPHATESTENABLE, 1);
    Set(device, D3DRENDERSTATE_ALPHAREF, 1);
    Set(device, D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

} // namespace

void CD3DRenderState::SetupDirect3DDevice() {
    // Cleared before the early return, so a set-up without a device does not leave an earlier
    // device's answer behind.
    m_Modulate2x = false;
    IDirect3DDevice3* device = GetDirect3DDevice();
    const Direct3DDevice* record = CDirect3D::GetDevice();
    if (device == nullptr || record == nullptr) return;
    // A hardware description with no flags describes no usable hardware device, so the emulation's
    // description is read instead.
    const D3DDEVICEDESC& caps =
        record->halDescription.dwFlags != 0 ? record->halDescription : record->helDescription;

    const struct {
        uint32_t caps;
        uint32_t bit;
        const char* line;
    } lines[] = {
        {caps.dwSrcBlendCaps, D3DPBLENDCAPS_BOTHSRCALPHA, "src D3DBLENDCAPS_BOTHSRCALPHA\n"},
        {caps.dwSrcBlendCaps, D3DPBLENDCAPS_BOTHINVSRCALPHA, "src D3DPBLENDCAPS_BOTHINVSRCALPHA\n"},
        {caps.dwSrcBlendCaps, D3DPBLENDCAPS_SRCALPHA, "src D3DPBLENDCAPS_SRCALPHA\n"},
        {caps.dwSrcBlendCaps, D3DPBLENDCAPS_INVSRCALPHA, "src D3DPBLENDCAPS_INVSRCALPHA\n"},
        {caps.dwDestBlendCaps, D3DPBLENDCAPS_SRCALPHA, "dest D3DPBLENDCAPS_SRCALPHA\n"},
        {caps.dwDestBlendCaps, D3DPBLENDCAPS_INVSRCALPHA, "dest D3DPBLENDCAPS_INVSRCALPHA\n"},
        {caps.dwRasterCaps, D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT,
         "D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT\n"},
    };
    for (const auto& line : lines)
        if (line.caps & line.bit) DebugStream() << line.line;
    // Both conditions must hold: a device that can double but takes textures no wider than 256
    // stays with plain modulation.
    if ((caps.dwTextureOpCaps & D3DTEXOPCAPS_MODULATE2X) && caps.dwMaxTextureWidth > 256) {
        m_Modulate2x = true;
        DebugStream() << "D3DTEXOPCAPS_MODULATE2X\n";
    }

    IDirect3DDevice3& d = *device;
    Set(d, D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    Set(d, D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    Set(d, D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
    Set(d, D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    Set(d, D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    Set(d, D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    Set(d, D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    SetStage(d, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetStage(d, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Colour and alpha both come from the vertex until a batch selects the texture.
    SetStage(d, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    SetStage(d, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetStage(d, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    SetStage(d, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    SetStage(d, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    SetStage(d, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    SetStage(d, D3DTSS_MIPFILTER, D3DTFP_LINEAR);
    SetStage(d, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    SetStage(d, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    // Ends the texture cascade after stage 0, whatever stage 1 was set to before.
    d.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_GroupColor = 0;
}

// Returns 1 when a texture was bound, 0 when the group has none or there is no device, and 2 for a
// translucent group that neither adds nor subtracts. Device state outlives the batch, so each path
// must set again whatever an earlier batch may have changed and it depends on.
uint32_t CMeshDrawer::BeginBatchDirect3D(CD3DVertexBuffer& buffer, CRenderMaterial* material) {
    IDirect3DDevice3* device = GetDirect3DDevice();
    if (device == nullptr || m_pD3DState == nullptr) return 0;
    IDirect3DDevice3& d = *device;
    CD3DRenderState& state = *m_pD3DState;
    if (material == nullptr) {
        // Steps the colour for each group without a material, so such groups can be told apart:
        // 0x00102030, then 0x00204060. Channels carry into each other, so the sixth is 0x0060C120.
        state.m_GroupColor += 0x00102030;
        buffer.SetColor(state.m_GroupColor);
        buffer.m_UseColor = 1;
        SetStage(d, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        Set(d, D3DRENDERSTATE_ALPHATESTENABLE, 0);
        return 0;
    }
    const uint32_t flags = material->flags;
    const bool added = flags & MaterialFlag::Additive;
    const bool subtracted = flags & MaterialFlag::Subtractive;
    const bool translucent = flags & MaterialFlag::Translucent;
    // Leaves before the device or the buffer is touched, so the state of the batch before still
    // stands.
    if (translucent && !added && !subtracted) return 2;
    buffer.m_UseAlpha = 0;
    if (material->texture == nullptr) {
        SetStage(d, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        Set(d, D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        return 0;
    }
    d.SetTexture(0, DeviceTexture(*material->texture));
    if (added || subtracted) {
        // Adding wins when both flags are set. Subtracting scales what is on the screen by one
        // minus the texel: 0.8 under a texel of 0.25 becomes 0.8 * 0.75 = 0.6.
        if (added)
            SetBlend(d, D3DBLEND_ONE, D3DBLEND_ONE);
        else
            SetBlend(d, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
        if (translucent) {
            // The transparency colour travels in the vertices and tints the texel. A texel of 0.5
            // with a tint of 0.5 gives 0.25, or 0.5 when doubled.
            SetStage(d, D3DTSS_COLOROP, state.m_Modulate2x ? D3DTOP_MODULATE2X : D3DTOP_MODULATE);
            buffer.SetColor(PackColor(material->transparency));
            buffer.m_UseColor = 1;
        } else {
            SetStage(d, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            buffer.m_UseColor = 0;
        }
        Set(d, D3DRENDERSTATE_ALPHATESTENABLE, 0);
        // Blended faces are tested against depth but do not write it, or they would hide blended
        // faces drawn later behind them.
        Set(d, D3DRENDERSTATE_ZWRITEENABLE, 0);
        Set(d, D3DRENDERSTATE_ZENABLE, state.m_Depth ? D3DZB_TRUE : D3DZB_FALSE);
        return 1;
    }
    const bool keyed = flags & MaterialFlag::ColorKey;
    // One and zero make the source replace the screen, as with blending off; the holes of a keyed
    // texture come from the alpha test below.
    if (keyed)
        SetBlend(d, D3DBLEND_ONE, D3DBLEND_ZERO);
    else
        Set(d, D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    SetStage(d, D3DTSS_COLOROP, state.m_Modulate ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
    if (keyed) {
        // The alpha test must see the texel's alpha; the starting state passes on the vertex's.
        SetStage(d, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        SetKeyTest(d);
    } else {
        Set(d, D3DRENDERSTATE_ALPHATESTENABLE, 0);
    }
    Set(d, D3DRENDERSTATE_ZWRITEENABLE, state.m_Depth ? 1 : 0);
    Set(d, D3DRENDERSTATE_ZENABLE, state.m_Depth ? D3DZB_TRUE : D3DZB_FALSE);
    buffer.m_UseColor = 0;
    return 1;
}

// Sets up a translucent group in one of two ways, by the alpha bits of its texture: blending by
// the texture's own alpha scaled by the material's, or by the material's alone.
void CMeshDrawer::BeginTranslucentDirect3D(CD3DVertexBuffer& buffer, CRenderMaterial* material) {
    IDirect3DDevice3* device = GetDirect3DDevice();
    if (device == nullptr || material == nullptr) return;
    IDirect3DDevice3& d = *device;
    if (material->texture == nullptr) {
        SetStage(d, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        Set(d, D3DRENDERSTATE_ALPHATESTENABLE, 0);
        return;
    }
    CRenderTexture& texture = *material->texture;
    d.SetTexture(0, DeviceTexture(texture));
    // AddVertex looks at m_UseColor first, so it must be 0 here. Then only the top byte of each
    // diffuse colour is replaced, and the colour already in the slot stays.
    buffer.m_UseAlpha = 1;
    buffer.m_UseColor = 0;
    buffer.SetColor(PackColor(material->transparency));
    // One alpha bit can only say present or absent, so a 1555 texture takes the path below, while
    // 4444 with its four bits is blended by its own alpha.
    if (AlphaBits(texture) >= 2) {
        Set(d, D3DRENDERSTATE_ALPHATESTENABLE, 0);
        SetStage(d, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        // Texel alpha times vertex alpha: 0.5 in the texture and 0.5 in the material blend at
        // 0.25.
        SetStage(d, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        Set(d, D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        // This factor sets both sides of the blend, source alpha and its inverse, so no
        // destination factor is given.
        Set(d, D3DRENDERSTATE_SRCBLEND, D3DBLEND_BOTHSRCALPHA);
        const bool depth = m_pD3DState != nullptr && m_pD3DState->m_Depth;
        Set(d, D3DRENDERSTATE_ZENABLE, depth ? D3DZB_TRUE : D3DZB_FALSE);
        Set(d, D3DRENDERSTATE_ZWRITEENABLE, 0);
        return;
    }
    // Here the texel is tinted by the vertex colour, and the alpha is the material's for the whole
    // face.
    SetStage(d, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetStage(d, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    if (material->flags & MaterialFlag::ColorKey)
        SetKeyTest(d);
    else
        Set(d, D3DRENDERSTATE_ALPHATESTENABLE, 0);
}
