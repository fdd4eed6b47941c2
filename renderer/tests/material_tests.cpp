/*
 * Checks how a mesh drawer turns a material into rasteriser state. BeginBatch locks the texture,
 * sets colour, key and blend levels and records the mode in m_BatchMode; EndBatch releases the
 * texture and detaches it from the rasteriser. A translucent material with no additive or
 * subtractive flag is put off with result 2, and BeginDeferredBatch sets such groups up by rules
 * of its own. The last test covers the list of materials a mesh is drawn with, where flagged
 * materials are replaced by copies.
 */
#include <gtest/gtest.h>

#include "raster/rasterizer.h"
#include "renderer/mesh_drawer.h"
#include "testing/pinned_cpu_word.h"
#include "testing/renderer_fakes.h"

namespace {

CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

// A 16-bit or paletted texture of 8 x 8 texels (with the 35-row palette lookup image).
void MakeTexture(CRenderTexture& texture, bool paletted, uint32_t levels = 1) {
    // The level count applies to the 16-bit image only; the paletted branch ignores it.
    if (paletted) {
        ASSERT_TRUE(texture.m_Image.CreatePaletted(8, 8, Format(CPixelFormat::CodePalette8), 256,
                                                   35, Format(CPixelFormat::CodeR5G6B5)));
    } else {
        ASSERT_TRUE(texture.m_Image.Create(8, 8, Format(CPixelFormat::CodeR5G6B5), 0, levels));
    }
}

// Joins a drawer to a rasteriser with a small 16-bit target and a depth buffer. The drawer reads
// Settings through a pointer, so a test can change the depth test between batches.
struct CBatchFixture : ::testing::Test {
    // The rows the rasteriser picks follow the processor word: the same on every machine.
    CPinnedCpuWord CpuWord;
    CMeshDrawer Drawer{64, 64, 4};
    CRasterizer Rasterizer;
    CBatchSettings Settings;
    CMemoryImage Target, Depth;
    CRenderTexture Texture;
    CRenderMaterial Material;

    void SetUp() override {
        ASSERT_TRUE(Target.Create(16, 16, Format(CPixelFormat::CodeR5G6B5), 0, 1));
        ASSERT_TRUE(Depth.Create(16, 16, Format(CPixelFormat::CodeZ32), 0, 1));
        Rasterizer.SetTarget(&Target);
        Rasterizer.SetDepthBuffer(&Depth);
        Drawer.m_pRasterizer = &Rasterizer;
        Drawer.m_pBatchSettings = &Settings;
        // Packs to 0xFFFF7F00 as alpha, red, green, blue: 0.5 x 255 = 127.5 is cut to 127, or
        // 0x7F.
        Material.colour = {1.0f, 0.5f, 0.0f, 1.0f};
    }
};

struct CModeCase {
    const char* name;
    uint32_t flags;
    bool textured, paletted;
    uint8_t depthTest;
    uint32_t mode;
};

TEST_F(CBatchFixture, BeginBatchBuildsTheModeOfEachKindOfGroup) {
    // The modes are sums of bits. From the plain 16-bit mode, the depth test adds 0x4, a palette
    // 0x8000, the colour key 0x400000, additive 0x2000000, subtractive 0x8000000 and translucency
    // 0x10000000. Without a texture the mode is 0x1 whatever the blend flags and depth test say.
    const CModeCase cases[] = {
        {"untextured", 0, false, false, 1, 0x1},
        {"untextured translucent additive", 0x2000002, false, false, 1, 0x1},
        {"16-bit", 0, true, false, 0, 0x20000A | 0x100000},
        {"16-bit depth", 0, true, false, 1, 0x20000E | 0x100000},
        {"16-bit keyed", 0x1, true, false, 0, 0x60000A | 0x100000},
        {"paletted", 0, true, true, 0, 0x20800A | 0x100000},
        {"paletted keyed depth", 0x1, true, true, 1, 0x60800E | 0x100000},
        {"additive", 0x2, true, false, 0, 0x20000A | 0x2000000},
        {"subtractive", 0x4, true, false, 0, 0x20000A | 0x8000000},
        {"translucent additive", 0x2000002, true, false, 1, 0x20000E | 0x10000000 | 0x2000000},
        {"translucent subtractive", 0x2000004, true, false, 0, 0x20000A | 0x10000000 | 0x8000000},
    };
    for (const CModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRenderTexture texture;
        if (c.textured) MakeTexture(texture, c.paletted);
        // Material is shared by all passes, so its texture and flags are set anew for each case.
        Material.texture = c.textured ? &texture : nullptr;
        Material.flags = c.flags;
        Settings.depthTest = c.depthTest;
        // Result 1 means the batch is ready to draw; a deferred group gives 2 instead.
        EXPECT_EQ(Drawer.BeginBatch(&Rasterizer, &Material, 0, 0), 1u);
        EXPECT_EQ(Drawer.m_BatchMode, c.mode);
        EXPECT_EQ(Rasterizer.Color, 0xFFFF7F00u);
        if (c.textured) {
            EXPECT_NE(texture.m_Image.m_Flags & kImageLockRead, 0u);
            EXPECT_EQ(Rasterizer.Texture, &texture.m_Image);
        }
        Drawer.EndBatch(&Rasterizer, &Material, 0);
        EXPECT_FALSE(texture.m_Image.IsLocked());
        EXPECT_FALSE(texture.m_Image.GetPalette().IsLocked());
        // The texture dies at the end of this pass, so the rasteriser must not be left pointing at
        // its image or palette.
        EXPECT_EQ(Rasterizer.Texture, nullptr);
        EXPECT_EQ(Rasterizer.Palette, nullptr);
    }
}

TEST_F(CBatchFixture, ColourKeysAreIndexZeroForPalettedTexturesAndOpaqueWhiteOtherwise) {
    Material.flags = 0x1;
    MakeTexture(Texture, true);
    Material.texture = &Texture;
    Drawer.BeginBatch(&Rasterizer, &Material, 0, 0);
    // Keying a paletted texture compares indices, not colours, so the key is index 0 whatever
    // colour that entry holds.
    EXPECT_EQ(RasterState.KeyPixel, 0u);
    Drawer.EndBatch(&Rasterizer, &Material, 0);
    CRenderTexture plain;
    MakeTexture(plain, false);
    Material.texture = &plain;
    Drawer.BeginBatch(&Rasterizer, &Material, 0, 0);
    EXPECT_EQ(Rasterizer.KeyColor, 0xFFFFFFFFu);
    // Opaque white converted to the texture's R5G6B5 format sets all 16 bits.
    EXPECT_EQ(RasterState.KeyPixel, 0xFFFFu);
    Drawer.EndBatch(&Rasterizer, &Material, 0);
}

TEST_F(CBatchFixture, ATranslucentGroupNeitherAddedNorSubtractedIsDeferredUntouched) {
    MakeTexture(Texture, false);
    Material.texture = &Texture;
    Material.flags = 0x2000000;
    // Marker values: if BeginBatch touched the colour or the mode before deferring, they would be
    // lost.
    Rasterizer.SetColor(0x12345678);
    Drawer.m_BatchMode = 0xDEAD;
    EXPECT_EQ(Drawer.BeginBatch(&Rasterizer, &Material, 0, 0), 2u);
    EXPECT_EQ(Rasterizer.Color, 0x12345678u);
    EXPECT_EQ(Drawer.m_BatchMode, 0xDEADu);
    EXPECT_FALSE(Texture.m_Image.IsLocked());
    // Nothing was locked or attached, so this result needs no EndBatch.
    EXPECT_EQ(Rasterizer.Texture, nullptr);
}

TEST_F(CBatchFixture, ANullMaterialDrawsFlatOpaqueWhite) {
    EXPECT_EQ(Drawer.BeginBatch(&Rasterizer, nullptr, 0, 0), 1u);
    EXPECT_EQ(Rasterizer.Color, 0xFFFFFFFFu);
    EXPECT_EQ(Drawer.m_BatchMode, 0x1u);
    // The deferred set-up treats null differently: it leaves the mode alone instead of choosing
    // flat white.
    Drawer.m_BatchMode = 0xDEAD;
    Drawer.BeginDeferredBatch(&Rasterizer, nullptr, 0, 0);
    EXPECT_EQ(Drawer.m_BatchMode, 0xDEADu);
}

TEST_F(CBatchFixture, TranslucentLevelsReachTheRasteriser) {
    MakeTexture(Texture, false);
    Material.texture = &Texture;
    Material.flags = 0x2000002;
    // Each level is the channel times 32: 0.5 gives 16, 0.25 gives 8 and 1.0 gives 32. Green uses
    // the same scale despite its sixth bit, and the alpha of 0 plays no part here.
    Material.transparency = {0.5f, 0.25f, 1.0f, 0.0f};
    Drawer.BeginBatch(&Rasterizer, &Material, 0, 0);
    EXPECT_EQ(RasterState.RedLevel, 16);
    EXPECT_EQ(RasterState.GreenLevel, 8);
    EXPECT_EQ(RasterState.BlueLevel, 32);
    Drawer.EndBatch(&Rasterizer, &Material, 0);
}

TEST_F(CBatchFixture, DeferredSetUpUsesOneLevelFromTheAlphaAndAlwaysVarAndGouraudmono) {
    MakeTexture(Texture, false);
    Material.texture = &Texture;
    Material.flags = 0x2000003; // additive and keyed: the deferred set-up ignores the blend
    // Only the alpha may count: the colour channels would give levels 0, 32 and 0.
    Material.transparency = {0.0f, 1.0f, 0.0f, 0.5f};
    Settings.depthTest = 1;
    Drawer.BeginDeferredBatch(&Rasterizer, &Material, 0, 0);
    // The key (0x400000) and depth (0x4) bits are present, but the additive bit 0x2000000 is not,
    // although the flag is set.
    EXPECT_EQ(Drawer.m_BatchMode, 0x60000Eu | 0x10100000u);
    // 0.5 packs to 127 and unpacks to 127 x 0.003921569 on every channel: level 15 of 32.
    EXPECT_EQ(RasterState.RedLevel, 15);
    EXPECT_EQ(RasterState.GreenLevel, 15);
    EXPECT_EQ(RasterState.BlueLevel, 15);
    EXPECT_NE(Texture.m_Image.m_Flags & kImageLockRead, 0u);
    Drawer.EndBatch(&Rasterizer, &Material, 0);
    EXPECT_FALSE(Texture.m_Image.IsLocked());
}

TEST_F(CBatchFixture, DeferredUntexturedMaterialSetsItsOwnColour) {
    Material.flags = 0x2000000;
    Rasterizer.SetColor(0x12345678);
    Drawer.BeginDeferredBatch(&Rasterizer, &Material, 0, 0);
    EXPECT_EQ(Drawer.m_BatchMode, 0x1u);
    // The colour left by an earlier batch is replaced, so a deferred group does not depend on what
    // was drawn before it.
    EXPECT_EQ(Rasterizer.Color, 0xFFFF7F00u);
}

TEST_F(CBatchFixture, ATextureIsLockedOnlyAtALevelItHas) {
    MakeTexture(Texture, false, 3);
    Material.texture = &Texture;
    Drawer.BeginBatch(&Rasterizer, &Material, 0, 7); // three levels: level 2 is the last
    // Level 7 is clamped to 2, where 8 texels have halved twice to 2. While a level is locked the
    // image reports that level's size, and EndBatch brings back the full 8.
    EXPECT_EQ(Texture.m_Image.m_Width, 2u);
    // Bit 0x8 marks a textured mode, so the clamped level did not fall back to flat drawing.
    EXPECT_EQ(Drawer.m_BatchMode & 0x8u, 0x8u);
    Drawer.EndBatch(&Rasterizer, &Material, 0);
    EXPECT_EQ(Texture.m_Image.m_Width, 8u);
    Drawer.BeginBatch(&Rasterizer, &Material, 0, 1);
    EXPECT_EQ(Texture.m_Image.m_Width, 4u);
    Drawer.EndBatch(&Rasterizer, &Material, 0);
}

TEST_F(CBatchFixture, ATextureThatCannotBeLockedOrDrawnFromDrawsFlat) {
    // An image without pixels (a texture that failed to load) and one already locked elsewhere.
    CRenderTexture empty;
    Material.texture = &empty;
    // A texture that cannot be used is no error: the batch still begins, in the material's own
    // colour.
    EXPECT_EQ(Drawer.BeginBatch(&Rasterizer, &Material, 0, 0), 1u);
    EXPECT_EQ(Drawer.m_BatchMode, 0x1u);
    EXPECT_EQ(Rasterizer.Color, 0xFFFF7F00u);
    EXPECT_FALSE(empty.m_Image.IsLocked());
    Drawer.EndBatch(&Rasterizer, &Material, 0);

    MakeTexture(Texture, false);
    // The test holds this lock across both set-ups, so the drawer's own attempt to lock fails each
    // time. The matching Unlock comes only at the end.
    ASSERT_TRUE(Texture.m_Image.Lock(0));
    Material.texture = &Texture;
    EXPECT_EQ(Drawer.BeginBatch(&Rasterizer, &Material, 0, 0), 1u);
    EXPECT_EQ(Drawer.m_BatchMode, 0x1u);
    Drawer.EndBatch(&Rasterizer, &Material, 0);
    Drawer.BeginDeferredBatch(&Rasterizer, &Material, 0, 0);
    EXPECT_EQ(Drawer.m_BatchMode, 0x1u);
    Drawer.EndBatch(&Rasterizer, &Material, 0);
    Texture.m_Image.Unlock();
}

TEST(BuildMaterialList, CopiesPerDrawMaterialsAndEndsWithNull) {
    CMeshDrawer drawer(16, 16, 4);
    CMesh mesh;
    CFakeMaterialSource source;
    drawer.m_pMaterials = &source;
    CRenderMaterial a, b;
    a.flags = 0x1000000;
    a.name = "alpha";
    b.flags = 0x1000000;
    // Three groups give a list of four entries, the last being the closing null. The third group's
    // own null material is kept in place, so a null entry alone does not mark the end.
    mesh.m_GroupCount = 3;
    source.m_Groups[&mesh] = {&a, &b, nullptr};
    drawer.BuildMaterialList(mesh, 0);
    ASSERT_EQ(drawer.m_MaterialList.size(), 4u);
    // Only the two flagged materials are copied; the null group takes no copy.
    EXPECT_EQ(drawer.m_MaterialCopies.size(), 2u);
    EXPECT_EQ(drawer.m_MaterialList[0], &drawer.m_MaterialCopies[0]);
    EXPECT_EQ(drawer.m_MaterialList[1], &drawer.m_MaterialCopies[1]);
    EXPECT_EQ(drawer.m_MaterialList[2], nullptr);
    EXPECT_EQ(drawer.m_MaterialList[3], nullptr);
    EXPECT_STREQ(drawer.m_MaterialList[0]->name.c_str(), "alpha");
    // The copies stay where they are while more are made.
    const CRenderMaterial* first = drawer.m_MaterialList[0];
    // The list holds pointers into the copies, so storage that moved while growing would leave
    // earlier entries dangling.
    for (int i = 0; i < 100; ++i) drawer.BuildMaterialList(mesh, 0);
    EXPECT_EQ(&drawer.m_MaterialCopies[0], first);
    // A material without the flag is used as it is.
    a.flags = 0;
    drawer.BuildMaterialList(mesh, 0);
    // The entry is now the source's own object, so later changes to it show through the list,
    // unlike with a copy.
    EXPECT_EQ(drawer.m_MaterialList[0], &a);
}

} // namespace
