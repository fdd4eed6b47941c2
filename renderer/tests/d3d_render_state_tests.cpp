/*
 * Checks how device states are chosen for a group of faces: the defaults set by
 * SetupDirect3DDevice, the group set-up in BeginBatchDirect3D and the translucent one in
 * BeginTranslucentDirect3D. The fixture joins a drawer, a vertex buffer and a state object to a
 * recording device, and the tests compare what that device and the buffer hold afterwards. States
 * persist between groups, so the table tests clear the device's maps before each case. They also
 * preset the buffer and state fields to values that the call has to change or leave alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "platform/directx.h"
#include "platform/surface.h"
#include "renderer/d3d_render_state.h"
#include "renderer/d3d_vertex_buffer.h"
#include "renderer/mesh_drawer.h"
#include "testing/d3d_recording_device.h"

namespace {

// At namespace scope because the debug sink is a plain function, with no test object to write to.
std::string Logged;
void Collect(const char* text) {
    Logged += text;
}

// The drawer gets bare pointers to the buffer and the state, so both are declared before it and
// outlive it. The device and its installation come first, ahead of the buffer's construction.
class D3DRenderStateTest : public testing::Test {
protected:
    D3DRenderStateTest() {
        drawer.m_pVertexBuffer = buffer.get();
        drawer.m_pD3DState = &state;
        previousSink = GetDebugSink();
        SetDebugSink(Collect);
        Logged.clear();
    }
    // The sink and the record given to CDirect3D::Device live outside the fixture, so both are
    // undone here or they would carry over into the next test.
    ~D3DRenderStateTest() override {
        SetDebugSink(previousSink);
        CDirect3D::ReleaseObject();
    }
    // A textured material; alpha bits give the alpha mask of its surface.
    CRenderMaterial& Material(uint32_t flags, uint32_t alphaBits = 0) {
        materials.push_back(std::make_unique<CRenderMaterial>());
        textures.push_back(std::make_unique<CRenderTexture>());
        CRenderTexture& t = *textures.back();
        t.m_pDirect3DTexture = &texture;
        t.m_Surface.m_Format.m_Masks[3] = ((1u << alphaBits) - 1) << 12;
        CRenderMaterial& m = *materials.back();
        m.flags = flags;
        m.texture = &t;
        m.transparency = {0.5f, 0.25f, 1.0f, 0.75f};
        return m;
    }

    CRecordingD3DDevice device;
    CScopedD3DDevice installed{&device};
    std::unique_ptr<CD3DVertexBuffer> buffer = std::make_unique<CD3DVertexBuffer>();
    CD3DRenderState state;
    CMeshDrawer drawer{16, 16, 4};
    CFakeD3DTexture texture;
    std::vector<std::unique_ptr<CRenderMaterial>> materials;
    std::vector<std::unique_ptr<CRenderTexture>> textures;
    CDebugSink previousSink = nullptr;
};

TEST_F(D3DRenderStateTest, SetupLogsCapsAndPutsTheDeviceInItsDefaultStates) {
    Direct3DDevice record;
    record.halDescription.dwFlags = 1;
    // Each set bit gives one line of the log: four for the source caps, two for the destination
    // caps, and one each for the raster and texture operation caps.
    record.halDescription.dwSrcBlendCaps = 0x1830;
    record.halDescription.dwDestBlendCaps = 0x30;
    record.halDescription.dwRasterCaps = 0x80000;
    record.halDescription.dwTextureOpCaps = 0x10;
    record.halDescription.dwMaxTextureWidth = 1024;
    // The software description is read only when the hardware one has no flags.
    record.helDescription.dwSrcBlendCaps = 0x10;
    CDirect3D::Device(record);
    state.m_GroupColor = 0x12345678;
    state.SetupDirect3DDevice();
    EXPECT_EQ(Logged, "src D3DBLENDCAPS_BOTHSRCALPHA\n"
                      "src D3DPBLENDCAPS_BOTHINVSRCALPHA\n"
                      "src D3DPBLENDCAPS_SRCALPHA\n"
                      "src D3DPBLENDCAPS_INVSRCALPHA\n"
                      "dest D3DPBLENDCAPS_SRCALPHA\n"
                      "dest D3DPBLENDCAPS_INVSRCALPHA\n"
                      "D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT\n"
                      "D3DTEXOPCAPS_MODULATE2X\n");
    EXPECT_TRUE(state.m_Modulate2x);
    EXPECT_EQ(state.m_GroupColor, 0u);
    const std::pair<D3DRENDERSTATETYPE, uint32_t> renderStates[] = {
        {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},  {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},   {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 0},     {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE},
    };
    for (const auto& [s, value] : renderStates) EXPECT_EQ(device.RenderState(s), value) << s;
    const std::pair<D3DTEXTURESTAGESTATETYPE, uint32_t> stageStates[] = {
        {D3DTSS_COLORARG1, D3DTA_TEXTURE},   {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
        {D3DTSS_COLOROP, D3DTOP_SELECTARG2}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},   {D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
        {D3DTSS_MAGFILTER, D3DTFG_LINEAR},   {D3DTSS_MINFILTER, D3DTFN_LINEAR},
        {D3DTSS_MIPFILTER, D3DTFP_LINEAR},   {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
        {D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
    };
    for (const auto& [s, value] : stageStates) EXPECT_EQ(device.StageState(0, s), value) << s;
    // Disabling stage 1 ends the texture cascade after the first stage.
    EXPECT_EQ(device.StageState(1, D3DTSS_COLOROP), D3DTOP_DISABLE);
}

TEST_F(D3DRenderStateTest, Modulate2xNeedsTheOperationAndWideTextures) {
    // The width must exceed 256, so 257 passes and 256 fails. The log checked at the end holds the
    // message once for all four cases, so the operation bit without wide enough textures isn't
    // reported either.
    struct Case {
        uint32_t halFlags, opCaps, width;
        bool usable;
    };
    const Case cases[] = {
        {1, 0x10, 257, true},
        {1, 0x10, 256, false},
        {1, 0x00, 2048, false},
        {0, 0x10, 1024, false}, // the software description has nothing
    };
    for (const Case& c : cases) {
        Direct3DDevice record;
        record.halDescription.dwFlags = c.halFlags;
        record.halDescription.dwTextureOpCaps = c.opCaps;
        record.halDescription.dwMaxTextureWidth = c.width;
        CDirect3D::Device(record);
        // Preset to the opposite of the expected result, so a set-up that left the flag alone
        // would fail.
        state.m_Modulate2x = !c.usable;
        state.SetupDirect3DDevice();
        EXPECT_EQ(state.m_Modulate2x, c.usable) << c.opCaps << " " << c.width;
    }
    // A device reporting nothing logs nothing.
    EXPECT_EQ(Logged, "D3DTEXOPCAPS_MODULATE2X\n");
}

TEST_F(D3DRenderStateTest, WithoutADeviceSetupOnlyClearsModulate2x) {
    // The same caps that make the operation usable elsewhere, so the false result comes from the
    // absent device and not from the record.
    Direct3DDevice record;
    record.halDescription.dwFlags = 1;
    record.halDescription.dwTextureOpCaps = 0x10;
    record.halDescription.dwMaxTextureWidth = 1024;
    CDirect3D::Device(record);
    SetDirect3DDevice(nullptr);
    state.m_Modulate2x = true;
    state.SetupDirect3DDevice();
    EXPECT_FALSE(state.m_Modulate2x);
    EXPECT_TRUE(device.m_Calls.empty());
}

TEST_F(D3DRenderStateTest, MaterialLessGroupsAreSkippedAndAdvanceTheGroupColour) {
    state.m_GroupColor = 0;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(drawer.BeginBatchDirect3D(*buffer, nullptr), 0u);
    // Each call adds 0x00102030 to the group colour and then hands it to the buffer: twice from
    // zero gives 0x00204060.
    EXPECT_EQ(buffer->m_Color, 0x00204060u);
    EXPECT_EQ(buffer->m_Alpha, 0u);
    EXPECT_EQ(buffer->m_UseColor, 1);
    EXPECT_EQ(device.StageState(0, D3DTSS_COLOROP), D3DTOP_SELECTARG2);
    EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ALPHATESTENABLE), 0u);
    // The colour wraps.
    state.m_GroupColor = 0xFFFFFFF0;
    drawer.BeginBatchDirect3D(*buffer, nullptr);
    // 0xFFFFFFF0 + 0x00102030 overflows 32 bits and keeps 0x00102020.
    EXPECT_EQ(state.m_GroupColor, 0x00102020u);
}

TEST_F(D3DRenderStateTest, GroupsWithoutTextureAreSkippedWithBlendingOff) {
    CRenderMaterial& m = Material(MaterialFlag::Additive);
    m.texture = nullptr;
    // The alpha flag and blending are both on beforehand, to show that this path turns them off.
    // The missing texture decides before the additive flag, which would have switched blending on.
    buffer->m_UseAlpha = 1;
    device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    EXPECT_EQ(drawer.BeginBatchDirect3D(*buffer, &m), 0u);
    EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(device.StageState(0, D3DTSS_COLOROP), D3DTOP_SELECTARG2);
    EXPECT_EQ(buffer->m_UseAlpha, 0);
    EXPECT_EQ(device.Texture(0), nullptr);
}

// The states of one group as the set-up leaves them; "-" where a case leaves a state alone.
struct BatchCase {
    uint32_t flags;
    bool depth, modulate2x, modulate;
    // 0 skips the group, 1 draws it now, 2 leaves it to the deferred flush.
    uint32_t result;
    uint32_t blend, source, destination, colourOp, alphaOp, alphaTest, zWrite, zEnable;
    uint8_t useColor;
};
// Has to equal what the recording device answers for a state that was not set since its maps were
// cleared.
constexpr uint32_t _ = 0xDEADBEEF;
constexpr uint32_t T = MaterialFlag::Translucent, A = MaterialFlag::Additive,
                   S = MaterialFlag::Subtractive, K = MaterialFlag::ColorKey;

TEST_F(D3DRenderStateTest, BatchStatesFollowTheMaterialFlags) {
    // Colour operations are 2 for texture alone, 4 for texture times vertex colour and 5 for that
    // doubled. Opaque and keyed rows choose 4 or 2 by modulate; translucent added or subtracted
    // rows choose 5 or 4 by modulate2x. In rows drawn now zEnable follows depth, while zWrite
    // follows it only without blending by A or S. Source 1 with destination 4 is ZERO and
    // INVSRCCOLOR: the frame times one minus the source, so white subtracts to black.
    const BatchCase cases[] = {
        // Translucent alone is deferred and changes nothing.
        {T, true, false, true, 2, _, _, _, _, _, _, _, _, 0},
        {T | K, false, true, true, 2, _, _, _, _, _, _, _, _, 0},
        // Added or subtracted: drawn now, never deferred; additive wins over subtractive.
        {T | A, true, true, true, 1, 1, 2, 2, 5, _, 0, 0, 1, 1},
        {T | A, false, false, true, 1, 1, 2, 2, 4, _, 0, 0, 0, 1},
        {A, true, true, true, 1, 1, 2, 2, 2, _, 0, 0, 1, 0},
        {A | S, false, false, false, 1, 1, 2, 2, 2, _, 0, 0, 0, 0},
        {T | S, true, true, false, 1, 1, 1, 4, 5, _, 0, 0, 1, 1},
        {S, false, false, true, 1, 1, 1, 4, 2, _, 0, 0, 0, 0},
        // Colour-keyed: blend ONE, ZERO, alpha test on, depth written only with depth.
        {K, true, false, true, 1, 1, 2, 1, 4, 2, 1, 1, 1, 0},
        {K, false, true, false, 1, 1, 2, 1, 2, 2, 1, 0, 0, 0},
        // Opaque.
        {0, true, false, true, 1, 0, _, _, 4, _, 0, 1, 1, 0},
        {0, false, true, false, 1, 0, _, _, 2, _, 0, 0, 0, 0},
    };
    for (const BatchCase& c : cases) {
        // Without clearing, a state set by an earlier row would show where this one expects the
        // untouched marker.
        device.m_RenderStates.clear();
        device.m_StageStates.clear();
        device.m_Textures.clear();
        state.m_Depth = c.depth;
        state.m_Modulate2x = c.modulate2x;
        state.m_Modulate = c.modulate;
        // A recognisable colour, expected back unchanged in the rows that don't take the
        // translucency colour.
        buffer->SetColor(0x01020304);
        buffer->m_UseColor = 0;
        buffer->m_UseAlpha = 1;
        CRenderMaterial& m = Material(c.flags);
        const std::string name = "flags " + std::to_string(c.flags) + " depth " +
                                 std::to_string(c.depth) + " 2x " + std::to_string(c.modulate2x);
        EXPECT_EQ(drawer.BeginBatchDirect3D(*buffer, &m), c.result) << name;
        EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), c.blend) << name;
        EXPECT_EQ(device.RenderState(D3DRENDERSTATE_SRCBLEND), c.source) << name;
        EXPECT_EQ(device.RenderState(D3DRENDERSTATE_DESTBLEND), c.destination) << name;
        EXPECT_EQ(device.StageState(0, D3DTSS_COLOROP), c.colourOp) << name;
        EXPECT_EQ(device.StageState(0, D3DTSS_ALPHAOP), c.alphaOp) << name;
        EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ALPHATESTENABLE), c.alphaTest) << name;
        EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ZWRITEENABLE), c.zWrite) << name;
        EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ZENABLE), c.zEnable) << name;
        if (c.alphaTest == 1) {
            // With a reference of 1 and GREATEREQUAL, only texels of alpha 0 are rejected.
            EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ALPHAREF), 1u) << name;
            EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ALPHAFUNC), D3DCMP_GREATEREQUAL) << name;
        }
        // A deferred group binds no texture; that is left to the translucent set-up at the flush.
        EXPECT_EQ(device.Texture(0), c.result == 1 ? &texture : nullptr) << name;
        EXPECT_EQ(buffer->m_UseColor, c.useColor) << name;
        EXPECT_EQ(buffer->m_UseAlpha, c.result == 2 ? 1 : 0) << name;
        // Translucent added or subtracted groups take the packed translucency colour.
        EXPECT_EQ(buffer->m_Color, c.useColor ? 0xBF7F3FFFu : 0x01020304u) << name;
    }
}

TEST_F(D3DRenderStateTest, TranslucentStatesFollowTheTextureAlpha) {
    struct Case {
        uint32_t flags, alphaBits;
        bool depth;
        // zEnable comes before zWrite here, the reverse of BatchCase, so rows can't be copied
        // between the two tables.
        uint32_t colourOp, alphaOp, source, destination, alphaTest, zEnable, zWrite;
    };
    // The split is at two alpha bits. From there on source blend 12, BOTHSRCALPHA, stands for both
    // factors, so the destination is not set, and the colour key no longer turns the alpha test
    // on. Below it the usual SRCALPHA and INVSRCALPHA pair, 5 and 6, is used and the alpha test
    // follows the key flag.
    const Case cases[] = {
        // Two or more alpha bits: texture colour, texture alpha times material alpha.
        {T, 8, true, 2, 4, 12, _, 0, 1, 0},
        {T | K, 4, false, 2, 4, 12, _, 0, 0, 0},
        {T, 2, true, 2, 4, 12, _, 0, 1, 0},
        // Fewer: texture times vertex colour by the material alpha; depth states untouched.
        {T, 1, true, 4, 3, 5, 6, 0, _, _},
        {T | K, 0, true, 4, 3, 5, 6, 1, _, _},
    };
    for (const Case& c : cases) {
        device.m_RenderStates.clear();
        device.m_StageStates.clear();
        state.m_Depth = c.depth;
        // Both flags start opposite to what the call must leave.
        buffer->m_UseColor = 1;
        buffer->m_UseAlpha = 0;
        CRenderMaterial& m = Material(c.flags, c.alphaBits);
        drawer.BeginTranslucentDirect3D(*buffer, &m);
        const std::string name =
            std::to_string(c.alphaBits) + " bits, flags " + std::to_string(c.flags);
        EXPECT_EQ(device.StageState(0, D3DTSS_COLOROP), c.colourOp) << name;
        EXPECT_EQ(device.StageState(0, D3DTSS_ALPHAOP), c.alphaOp) << name;
        EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), 1u) << name;
        EXPECT_EQ(device.RenderState(D3DRENDERSTATE_SRCBLEND), c.source) << name;
        EXPECT_EQ(device.RenderState(D3DRENDERSTATE_DESTBLEND), c.destination) << name;
        EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ALPHATESTENABLE), c.alphaTest) << name;
        EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ZENABLE), c.zEnable) << name;
        EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ZWRITEENABLE), c.zWrite) << name;
        EXPECT_EQ(device.Texture(0), &texture) << name;
        EXPECT_EQ(buffer->m_UseAlpha, 1) << name;
        EXPECT_EQ(buffer->m_UseColor, 0) << name;
        // 0.75 x 255 = 191.25, cut to 0xBF and held in the top byte.
        EXPECT_EQ(buffer->m_Alpha, 0xBF000000u) << name;
    }
}

TEST_F(D3DRenderStateTest, TranslucentWithoutTextureLeavesBlendingDepthAndFlags) {
    CRenderMaterial& m = Material(T);
    m.texture = nullptr;
    device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    buffer->m_UseColor = 1;
    // Drops the blend call made above, so the list compared below holds just what the set-up
    // sends.
    device.Forget();
    drawer.BeginTranslucentDirect3D(*buffer, &m);
    // The two calls select the vertex colour on stage 0 and turn the alpha test off. Blending
    // stays on, unlike in BeginBatchDirect3D, which switches it off for a group without texture.
    EXPECT_EQ(device.Texts(),
              (std::vector<std::string>{"SetTextureStageState 0 1 3", "SetRenderState 15 0"}));
    EXPECT_EQ(buffer->m_UseColor, 1);
}

TEST_F(D3DRenderStateTest, StatesCarryFromBatchToBatch) {
    // An opaque group after a colour-keyed one keeps the keyed group's alpha operation.
    drawer.BeginBatchDirect3D(*buffer, &Material(K));
    drawer.BeginBatchDirect3D(*buffer, &Material(0));
    // The opaque path never writes the alpha operation, so the result depends on the group before
    // it. The alpha test is written each time and doesn't carry over.
    EXPECT_EQ(device.StageState(0, D3DTSS_ALPHAOP), D3DTOP_SELECTARG1);
    EXPECT_EQ(device.RenderState(D3DRENDERSTATE_ALPHATESTENABLE), 0u);
}

TEST_F(D3DRenderStateTest, ATextureWithoutItsOwnInterfaceIsSampledFromItsSurface) {
    // Needed before the surfaces are initialised, as they get their texture interfaces through
    // DirectDraw.
    CDirectDraw::Driver(*CDirectDraw::DriverBegin());
    CRenderMaterial& keyed = Material(MaterialFlag::ColorKey);
    CRenderMaterial& glass = Material(MaterialFlag::Translucent, 4);
    for (CRenderMaterial* m : {&keyed, &glass}) {
        m->texture->m_pDirect3DTexture = nullptr;
        m->texture->m_Surface.Initialize(8, 8, CPixelFormat::FromCode(CPixelFormat::CodeA4R4G4B4),
                                         kSurfaceTexture);
        // Rules out null, or the comparisons below could pass with no texture bound at all.
        ASSERT_NE(m->texture->m_Surface.GetTexture(), nullptr);
    }
    EXPECT_EQ(drawer.BeginBatchDirect3D(*buffer, &keyed), 1u);
    EXPECT_EQ(device.Texture(0), keyed.texture->m_Surface.GetTexture());
    drawer.BeginTranslucentDirect3D(*buffer, &glass);
    EXPECT_EQ(device.Texture(0), glass.texture->m_Surface.GetTexture());
    // The materials outlive this test body, so their surfaces are released by hand while the
    // DirectDraw object still exists.
    for (CRenderMaterial* m : {&keyed, &glass}) m->texture->m_Surface.Release();
    CDirectDraw::ReleaseObject();
}

} // namespace
