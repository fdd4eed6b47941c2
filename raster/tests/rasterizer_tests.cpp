/*
 * Checks the rasteriser from both ends: the values its setters publish in the global RasterState,
 * and the pixels that come out when a polygon is drawn with them. The set-up tests compare masks,
 * shifts, capability bits and clip edges with worked tables, while the drawing tests fill textures
 * with recognisable texels and read the target back. A few tests step inside the pipeline by
 * publishing a row of RoutineTable by hand or by putting a counting function in place of the
 * walker. Because RasterState is shared, each test sets up its own rasteriser before it looks at
 * published values.
 */
#include "raster_fixture.h"

#include "foundation/errors.h"
#include "testing/pinned_cpu_word.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

TEST(Rasterizer, SetCpuFlagsPicksTheProcessorClass) {
    // The table fixes the order in which the bits are tested. The top bit wins over all others and
    // gives 16. Otherwise bit 23 is needed for anything above 2: with it, bit 25 gives 32 even
    // when bit 15 is set, bit 15 alone gives 8, and bit 0 alone gives 4. Without bit 23, bits 25
    // and 15 count for nothing, so the last case falls back to 2 through bit 0.
    const struct {
        uint32_t word;
        uint32_t cpu;
    } cases[] = {
        {0, 1},
        {0x1, 2},
        {0x1 | (1u << 23), 4},
        {(1u << 23) | (1u << 15), 8},
        {(1u << 23) | (1u << 25), 32},
        {(1u << 23) | (1u << 25) | (1u << 15), 32},
        {0x80000000u, 16},
        {0x80000000u | (1u << 23) | (1u << 25), 16},
        {(1u << 25) | (1u << 15) | 0x1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        CRasterizer rasterizer(c.word);
        // The processor class is the low byte of Kind; the byte above it holds the target class,
        // which SetTarget fills in.
        EXPECT_EQ(rasterizer.Kind & 0xFF, c.cpu);
        EXPECT_EQ(rasterizer.DepthMode, 0x106u);
    }
}

// The word is read when each rasteriser is made, so a word put in place later reaches the
// rasterisers made after it and leaves those made before as they were.
TEST(Rasterizer, DefaultConstructionReadsTheProcessorWordOfItsTime) {
    CPinnedCpuWord mmxWord(kMmxWord);
    CRasterizer mmx;
    std::unique_ptr<CRasterizer> portable, pentiumIII;
    {
        // Both pins end with this block, the later one first, so the MMX word is in force again
        // when mmxAgain is made.
        CPinnedCpuWord portableWord(kPortableWord);
        portable = std::make_unique<CRasterizer>();
        CPinnedCpuWord pentiumIIIWord(kPentiumIIIWord);
        pentiumIII = std::make_unique<CRasterizer>();
    }
    CRasterizer mmxAgain;
    EXPECT_EQ(mmx.Kind & 0xFF, 4u);
    EXPECT_EQ(portable->Kind & 0xFF, 1u);
    EXPECT_EQ(pentiumIII->Kind & 0xFF, 32u);
    EXPECT_EQ(mmxAgain.Kind & 0xFF, 4u);
}

// The word the pictures are drawn with picks the Pentium III set.
TEST(Rasterizer, TheTestsWordPicksThePentiumIIIClass) {
    CPinnedCpuWord word;
    CRasterizer rasterizer;
    EXPECT_EQ(rasterizer.Kind & 0xFF, 32u);
}

TEST(Rasterizer, SetTargetSetsTheTargetClassAndFormatMasks) {
    struct CCase {
        uint32_t code;
        uint32_t targetClass;
        uint32_t channelMask;
        uint32_t saturationMask;
        uint32_t greenMask, redMask, redAndAbove, abovePixel;
    };
    // The order of the rows matters, because one rasteriser runs through them all: the last four
    // expect the masks left by the R5G5B5 row. The channel mask holds green in its upper half and
    // red with blue in its lower half, so 5-6-5 gives 0x07E0 and 0xF81F, or 0x07E0F81F. The
    // red-and-above mask covers every bit from the lowest red bit up, and the above-pixel mask the
    // bits over the pixel: from bit 16 for 5-6-5 and from bit 15 for 5-5-5.
    const CCase cases[] = {
        {CPixelFormat::CodeR5G6B5, 4, 0x07E0F81F, 0xF80000E0, 0x07E0, 0xF800, 0xFFFFF800,
         0xFFFF0000},
        {CPixelFormat::CodeR5G5B5, 2, 0x03E07C1F, 0xFC0080E0, 0x03E0, 0x7C00, 0xFFFFFC00,
         0xFFFF8000},
        // Other formats leave the masks of the last 16-bit target as they were.
        {CPixelFormat::CodeA4R4G4B4, 32, 0x03E07C1F, 0xFC0080E0, 0x03E0, 0x7C00, 0xFFFFFC00,
         0xFFFF8000},
        {CPixelFormat::CodeR3G3B2, 1, 0x03E07C1F, 0xFC0080E0, 0x03E0, 0x7C00, 0xFFFFFC00,
         0xFFFF8000},
        {CPixelFormat::CodeR8G8B8, 8, 0x03E07C1F, 0xFC0080E0, 0x03E0, 0x7C00, 0xFFFFFC00,
         0xFFFF8000},
        {CPixelFormat::CodeX8R8G8B8, 16, 0x03E07C1F, 0xFC0080E0, 0x03E0, 0x7C00, 0xFFFFFC00,
         0xFFFF8000},
    };
    CRasterizer rasterizer(kPortableWord);
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.code);
        auto image = MakeImage(4, 4, c.code);
        rasterizer.SetTarget(image.get());
        const CRasterState& st = RasterState;
        EXPECT_EQ((rasterizer.Kind >> 8) & 0xFF, c.targetClass);
        EXPECT_EQ(st.PackedChannelMask.Low, c.channelMask);
        EXPECT_EQ(st.PackedChannelMask.High, c.channelMask);
        EXPECT_EQ(st.PackedSaturationMask.High, c.saturationMask);
        EXPECT_EQ(st.GreenMask, c.greenMask);
        EXPECT_EQ(st.RedMask, c.redMask);
        EXPECT_EQ(st.RedAndAboveMask, c.redAndAbove);
        EXPECT_EQ(st.AbovePixelMask, c.abovePixel);
        EXPECT_EQ(st.TargetImage, image.get());
    }
    // Detaching the target clears the target class and leaves the processor class, here 1 for the
    // portable word.
    rasterizer.SetTarget(nullptr);
    EXPECT_EQ(rasterizer.Kind, 1u);
    EXPECT_EQ(RasterState.TargetImage, nullptr);
}

TEST(Rasterizer, ColoursAndKeysArePublishedInTheirFormats) {
    CRasterizer rasterizer(kPortableWord);
    auto target = MakeImage(4, 4, CPixelFormat::CodeR5G6B5);
    auto texture = MakeImage(4, 4, CPixelFormat::CodeR5G5B5);
    // The colour is set before there is a target, so it can be converted only when SetTarget
    // brings a format: 0xFFFF00FF becomes 0xF81F in 5-6-5. The next SetColor converts at once. The
    // key follows the texture's format instead, so the same colour gives 0x7C1F in 5-5-5.
    rasterizer.SetColor(0xFFFF00FF);
    rasterizer.SetTarget(target.get());
    EXPECT_EQ(RasterState.ColorPixel, 0xF81Fu);
    rasterizer.SetColor(0xFF00FF00);
    EXPECT_EQ(RasterState.ColorPixel, 0x07E0u);
    rasterizer.SetTexture(texture.get());
    rasterizer.SetColorKey(0xFFFF00FF);
    EXPECT_EQ(RasterState.KeyPixel, 0x7C1Fu);

    // Just the low byte of an index is published, so 0x1FF becomes 0xFF, and KeyColor is set to
    // all ones in place of a colour.
    rasterizer.SetColorKeyIndex(0x1FF);
    EXPECT_EQ(rasterizer.KeyColor, 0xFFFFFFFFu);
    EXPECT_EQ(RasterState.KeyPixel, 0xFFu);
    // A later target does not turn the index into a colour.
    rasterizer.SetTarget(target.get());
    EXPECT_EQ(RasterState.KeyPixel, 0xFFu);
}

TEST(Rasterizer, SetTexturePublishesTheAddressingValues) {
    struct CCase {
        uint32_t width, height, code;
        int32_t pitch;
        float scaleU, scaleV;
        uint32_t shift, maskU, pitchShift, widthMask, heightMask;
    };
    // With lw and lh as the log2 of the width and height, rounded up, the shift is 32 - lw - lh,
    // the U mask is all ones shifted right by lh, and the scales are width * 2^(26 - lw - lh) and
    // height * 2^(26 - lh). For 64 x 16, lw = 6 and lh = 4 give shift 22, mask 0x0FFFFFFF and a U
    // scale of 64 * 2^16. The side masks are the negated sides: 0xFFFFFF9C is -100.
    const CCase cases[] = {
        {256, 256, CPixelFormat::CodeR5G6B5, 256, 1024.0f * 256.0f, 67108864.0f, 16, 0x00FFFFFF, 9,
         0xFFFFFF00, 0xFFFFFF00},
        {64, 16, CPixelFormat::CodePalette8, 64, std::ldexp(64.0f, 16), std::ldexp(16.0f, 22), 22,
         0x0FFFFFFF, 6, 0xFFFFFFC0, 0xFFFFFFF0},
        {1, 1, CPixelFormat::CodeR5G5B5, 1, 67108864.0f, 67108864.0f, 32, 0xFFFFFFFF, 1, 0xFFFFFFFF,
         0xFFFFFFFF},
        // A side that is not a power of two counts as the next one: 100 as 128 (lw = 7).
        {100, 64, CPixelFormat::CodeR5G6B5, 128, 819200.0f, 67108864.0f, 19, 0x03FFFFFF, 8,
         0xFFFFFF9C, 0xFFFFFFC0},
        {100, 64, CPixelFormat::CodeZ16, 100, std::ldexp(100.0f, 26 - 6 - 7), std::ldexp(64.0f, 20),
         19, 0x03FFFFFF, 7, 0xFFFFFF9C, 0xFFFFFFC0},
        // Rows longer than the width are read as rows of 2^lw texels, and 32-bit texels are
        // published too (no span draws them).
        {16, 16, CPixelFormat::CodeR5G6B5, 32, 67108864.0f / 16.0f, 67108864.0f, 24, 0x0FFFFFFF, 6,
         0xFFFFFFF0, 0xFFFFFFF0},
        {16, 16, CPixelFormat::CodeX8R8G8B8, 16, 67108864.0f / 16.0f, 67108864.0f, 24, 0x0FFFFFFF,
         6, 0xFFFFFFF0, 0xFFFFFFF0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " code " << c.code);
        CRasterizer rasterizer(kPortableWord);
        CMemoryImage texture;
        // The pitch is given in texels, but the pitch shift follows the bytes of a row, as log2
        // rounded down. Rows of 128 two-byte texels take 256 bytes and give 8; the Z16 case has
        // rows of 200 bytes and gives 7.
        ASSERT_TRUE(texture.Create(c.width, c.height, CPixelFormat::FromCode(c.code), c.pitch, 1));
        rasterizer.SetTexture(&texture);
        const CRasterState& st = RasterState;
        EXPECT_EQ(rasterizer.Texture, &texture);
        // Either bit will do, because a Z16 texture sets the depth-map bit and not the colour one.
        EXPECT_NE(rasterizer.Capabilities & (RasterCap::Texture | RasterCap::DepthTexture16), 0u);
        EXPECT_EQ(st.TexturePixels, texture.m_pPixels);
        EXPECT_EQ(st.TexturePitch, c.pitch);
        // Comparing floats exactly is sound here: the scales are small whole numbers times powers
        // of two, which a float holds without rounding.
        EXPECT_EQ(st.TexelScaleU, c.scaleU);
        EXPECT_EQ(st.TexelScaleV, c.scaleV);
        EXPECT_EQ(st.TexelShift, c.shift);
        EXPECT_EQ(st.TexelMaskU.Low, c.maskU);
        EXPECT_EQ(st.TexelMaskU.High, c.maskU);
        EXPECT_EQ(st.TexelMaskV.Low, ~c.maskU);
        EXPECT_EQ(st.TexelMaskV.High, ~c.maskU);
        EXPECT_EQ(st.TexturePitchShift, c.pitchShift);
        EXPECT_EQ(st.TextureWidthMask, c.widthMask);
        EXPECT_EQ(st.TextureHeightMask, c.heightMask);
    }
}

// A 100 x 64 texture held in rows of 128 texels: U = 1.0 spans its 100 columns, and each row
// is read 128 texels after the one above it.
TEST(Rasterizer, TexturesOfOtherSidesDrawFromRowsOfThePowerOfTwo) {
    for (uint32_t word : {kPortableWord, kMmxWord, kPentiumIIWord}) {
        SCOPED_TRACE(word);
        CTestScene scene(112, 72, CPixelFormat::CodeR5G6B5, false, word);
        CMemoryImage texture;
        ASSERT_TRUE(
            texture.Create(100, 64, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 128, 1));
        uint16_t* texels = reinterpret_cast<uint16_t*>(texture.m_pPixels);
        // Texels count from 1 so that 0 can stand for a pixel that was not drawn. The highest, 128
        // * 64 = 8192, still fits in 16 bits.
        for (uint32_t i = 0; i < 128 * 64; ++i) texels[i] = uint16_t(i + 1);
        scene.Rasterizer.SetTexture(&texture);
        scene.Rasterizer.Select(RasterMode::Texture);
        ASSERT_NE(scene.Rasterizer.CurrentRow, &RoutineTable[0]);
        scene.Draw(
            {{0, 0, 0.5f, 0, 0}, {100, 0, 0.5f, 1, 0}, {100, 64, 0.5f, 1, 1}, {0, 64, 0.5f, 0, 1}});
        int drawn = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 100; ++x) {
                const uint16_t pixel = scene.Pixel(x, y);
                if (pixel == 0) continue;
                ++drawn;
                // Undoes the numbering: pixel 130 is texel 129, which is column 1 of row 1. Rows
                // stepped by 100 texels instead of 128 would show up quickly, since row 10 would
                // then begin at texel 1000, column 104 of row 7. One texel of rounding is allowed
                // each way.
                const int column = (pixel - 1) % 128, row = (pixel - 1) / 128;
                EXPECT_LE(std::abs(column - x), 1) << x << ", " << y;
                EXPECT_LE(std::abs(row - y), 1) << x << ", " << y;
            }
        EXPECT_EQ(drawn, 100 * 64);
    }
}

// A global, because the debug sink is a plain function pointer and the lambda passed for it can
// capture nothing.
std::vector<std::string> g_DebugLines;

TEST(Rasterizer, TexturesTooSmallForTheirMasksAreRefused) {
    CRasterizer rasterizer(kPortableWord);
    auto good = MakeImage(16, 16, CPixelFormat::CodeR5G6B5);
    struct CCase {
        const char* what;
        uint32_t width, height;
        int32_t pitch;
    };
    // Each case breaks one demand of the masks, which need 2^lh rows of 2^lw texels whatever the
    // real sides are. The last has powers of two for both sides but holds 2^13 * 2^14 = 2^27
    // texels, twice the limit.
    const CCase cases[] = {
        {"100 x 64 in rows of 100, read as rows of 128", 100, 64, 100},
        {"100 x 50, read as 64 rows", 100, 50, 128},
        {"64 x 100, read as 128 rows", 64, 100, 64},
        {"height 3, read as 4 rows", 16, 3, 16},
        {"bottom-up rows, read forward", 16, 16, -16},
        {"empty", 0, 0, 0},
        {"more than 2^26 texels", 8192, 16384, 8192},
    };
    g_DebugLines.clear();
    SetDebugSink(+[](const char* text) { g_DebugLines.emplace_back(text); });
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Described only: the check needs no pixels.
        CImageView image;
        image.Setup(c.width, c.height, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), c.pitch, 0,
                    1);
        // A good texture goes in first, so that the checks below prove that a refusal takes the
        // old texture away and does not merely decline the new one.
        rasterizer.SetTexture(good.get());
        ASSERT_NE(rasterizer.Capabilities & RasterCap::Texture, 0u);
        const size_t lines = g_DebugLines.size();
        rasterizer.SetTexture(&image);
        EXPECT_EQ(rasterizer.Capabilities & RasterCap::Texture, 0u);
        EXPECT_EQ(rasterizer.Texture, nullptr);
        EXPECT_EQ(RasterState.TexturePixels, nullptr);
        // Set again for the next face group, the same texture is not reported again.
        rasterizer.SetTexture(&image);
        // Two refused calls must add exactly one line. This is an ASSERT because the text check
        // after the loop reads the first line.
        ASSERT_EQ(g_DebugLines.size(), lines + 1);
    }
    SetDebugSink(nullptr);
    EXPECT_EQ(g_DebugLines[0],
              "CRasterizer::SetTexture(): a texture of 100 x 64 texels in rows of 100 is not "
              "drawn: it must hold 64 rows of 128 texels (at most 2^26)\n");
}

TEST(Rasterizer, CapabilitiesFollowTheAttachedImages) {
    CRasterizer rasterizer(kPortableWord);
    auto depth = MakeImage(4, 4, CPixelFormat::CodeZ32);
    auto z16 = MakeImage(4, 4, CPixelFormat::CodeZ16);
    auto z32 = MakeImage(4, 4, CPixelFormat::CodeZ32);
    auto texture = MakeImage(4, 4, CPixelFormat::CodeR5G6B5);
    // A palette is accepted with 35 rows of 256 pixels; the one below, a row shorter, is refused.
    auto palette = MakeImage(256, 35, CPixelFormat::CodeR5G6B5);
    auto shortPalette = MakeImage(256, 34, CPixelFormat::CodeR5G6B5);
    // The bits build up step by step, so each expected value depends on the calls before it. The
    // depth buffer brings 0x6, a colour texture 0x8, a Z16 map 0x10, a Z32 map 0x2000 and the
    // palette 0x8000. Setting a null texture clears just the 0x8, which takes 0x1E to 0x16.
    EXPECT_EQ(rasterizer.Capabilities, 0u);
    rasterizer.SetDepthBuffer(depth.get());
    EXPECT_EQ(rasterizer.Capabilities, 0x6u);
    rasterizer.SetTexture(texture.get());
    EXPECT_EQ(rasterizer.Capabilities, 0xEu);
    // A depth map adds its own bit and leaves the colour texture bit as it was.
    rasterizer.SetTexture(z16.get());
    EXPECT_EQ(rasterizer.Capabilities, 0x1Eu);
    rasterizer.SetTexture(nullptr);
    EXPECT_EQ(rasterizer.Capabilities, 0x16u);
    rasterizer.SetTexture(z32.get());
    EXPECT_EQ(rasterizer.Capabilities, 0x2016u);
    rasterizer.SetPalette(palette.get());
    EXPECT_EQ(rasterizer.Capabilities, 0xA016u);
    EXPECT_EQ(RasterState.PalettePixels, reinterpret_cast<uint16_t*>(palette->m_pPixels));
    // A refused palette also detaches the one before it: bit 0x8000 goes and the pointer becomes
    // null.
    rasterizer.SetPalette(shortPalette.get());
    EXPECT_EQ(rasterizer.Capabilities, 0x2016u);
    EXPECT_EQ(RasterState.PalettePixels, nullptr);
    rasterizer.SetDepthBuffer(nullptr);
    EXPECT_EQ(rasterizer.Capabilities, 0x2010u);

    // The depth-map bit outlives the depth map: the shadow rows can still be selected.
    auto shadowTarget = MakeImage(4, 4, CPixelFormat::CodeA4R4G4B4);
    rasterizer.SetTarget(shadowTarget.get());
    rasterizer.SetDepthBuffer(depth.get());
    rasterizer.Select(0x10117);
    EXPECT_EQ(rasterizer.CurrentRow, &RoutineTable[5]);
}

TEST(Rasterizer, SetTransparencyPublishesClampedLevels) {
    struct CCase {
        float red, green, blue;
        uint16_t r, g, b;
    };
    // A level is the factor times 32, cut to a whole number and held between 0 and 32. So 0.999
    // gives 31.97 and then 31, 1.7 stops at 32, and both -0.3 and NAN give 0.
    const CCase cases[] = {
        {0.5f, 1.0f, 0.0f, 16, 32, 0},
        {0.999f, 0.03125f, 0.25f, 31, 1, 8},
        {1.7f, -0.3f, NAN, 32, 0, 0},
    };
    CRasterizer rasterizer(kPortableWord);
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.red);
        rasterizer.SetTransparency(c.red, c.green, c.blue, 0.25f);
        const CRasterState& st = RasterState;
        EXPECT_EQ(st.RedLevel, c.r);
        EXPECT_EQ(st.GreenLevel, c.g);
        EXPECT_EQ(st.BlueLevel, c.b);
        // Red sits in the upper 16 bits and blue in the lower, and both halves of the pair hold
        // the same word. In the first case red 16 and blue 0 make 0x00100000.
        EXPECT_EQ(st.RedBlueLevels.Low, (uint32_t(c.r) << 16) | c.b);
        EXPECT_EQ(st.RedBlueLevels.High, (uint32_t(c.r) << 16) | c.b);
        EXPECT_EQ(st.GreenLevels.Low, uint32_t(c.g) << 16);
        EXPECT_EQ(st.GreenLevels.High, uint32_t(c.g) << 16);
    }
}

TEST(Rasterizer, ViewportIsPublishedAndCutToTheImages) {
    struct CCase {
        const char* what;
        CRect viewport;
        bool depth;
        int32_t top, bottom, left, right;
    };
    // The rectangle comes in with inclusive corners and is published with exclusive right and
    // bottom edges, so 2..10 becomes 2 and 11. When either direction is empty, both collapse onto
    // the left and top edges: the inverted case has a usable height, yet its bottom is 10 and not
    // 21.
    const CCase cases[] = {
        {"inside", CRect(2, 3, 10, 12), false, 3, 13, 2, 11},
        {"past the target", CRect(-5, -2, 100, 70), false, 0, 32, 0, 48},
        {"past the smaller depth image", CRect(0, 0, 47, 31), true, 0, 16, 0, 24},
        {"inverted", CRect(10, 10, 5, 20), false, 10, 10, 10, 10},
        {"outside", CRect(60, 0, 70, 10), false, 0, 0, 60, 60},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRasterizer rasterizer(kPortableWord);
        auto target = MakeImage(48, 32, CPixelFormat::CodeR5G6B5);
        auto depth = MakeImage(24, 16, CPixelFormat::CodeZ32);
        rasterizer.SetTarget(target.get());
        // Attached before SetViewport, so that the cut takes in the depth image as well as the
        // target.
        if (c.depth) rasterizer.SetDepthBuffer(depth.get());
        rasterizer.SetViewport(c.viewport);
        const CRasterState& st = RasterState;
        EXPECT_EQ(st.ClipTop, c.top);
        EXPECT_EQ(st.ClipBottom, c.bottom);
        EXPECT_EQ(st.ClipLeft, c.left);
        EXPECT_EQ(st.ClipRight, c.right);
        EXPECT_EQ(st.ClipLeftF, float(c.left));
        EXPECT_EQ(st.ClipRightF, float(c.right));
        EXPECT_EQ(st.ClipNegLeftF, -float(c.left));
    }
}

TEST(Rasterizer, EmptyViewportDrawsNothing) {
    for (const CRect& viewport : {CRect(10, 10, 5, 20), CRect(70, 0, 80, 63)}) {
        CTestScene scene(64, 64);
        scene.Rasterizer.SetViewport(viewport);
        scene.Rasterizer.SetColor(0xFFFFFFFF);
        scene.Rasterizer.Select(RasterMode::Flat);
        // The two triangles together cover the whole target in white, so a single pixel that
        // escaped the clip would lower the count of zeros.
        scene.Draw({{0, 0}, {64, 0}, {0, 64}});
        scene.Draw({{64, 0}, {64, 64}, {0, 64}});
        EXPECT_EQ(scene.CountPixels(0), 64 * 64);
    }
}

TEST(Rasterizer, BeginPublishesOnlyTheAttachedImages) {
    CTestScene scene(16, 16, CPixelFormat::CodeR5G6B5, true);
    EXPECT_EQ(RasterState.TargetPixels, scene.Target->m_pPixels);
    // Pitches are published in bytes: 16 pixels of two bytes make 32, and 16 of four bytes make
    // 64.
    EXPECT_EQ(RasterState.TargetPitch, 32);
    EXPECT_EQ(RasterState.DepthPixels, scene.Depth->m_pPixels);
    EXPECT_EQ(RasterState.DepthPitch, 64);
    // Without a target a colour row draws nothing instead of writing through an old address.
    CRasterizer depthOnly(kPortableWord);
    depthOnly.SetDepthBuffer(scene.Depth.get());
    depthOnly.SetViewport(CRect(0, 0, 15, 15));
    // The scene has already published its own target, so Begin must actively replace that address
    // with null here.
    depthOnly.Begin();
    EXPECT_EQ(RasterState.TargetPixels, nullptr);
    depthOnly.Select(0x107);
    QueuePolygon({{0, 0, 0.5f}, {16, 0, 0.5f}, {0, 16, 0.5f}});
    depthOnly.DrawPolygon();
    // Depth is still 0, which shows that the colour row was skipped as a whole and did not write
    // depth alone.
    EXPECT_EQ(scene.DepthAt(2, 2), 0u);
    // The depth-only row needs no target.
    depthOnly.Select(0x106);
    QueuePolygon({{0, 0, 0.5f}, {16, 0, 0.5f}, {0, 16, 0.5f}});
    depthOnly.DrawPolygon();
    // A 1/w of 0.5 is stored as 2^30, which is 0.5 * 2^31.
    EXPECT_EQ(scene.DepthAt(2, 2), 1u << 30);
}

TEST(Rasterizer, GetDepthFormatNamesTheDepthImageFormat) {
    CRasterizer rasterizer(kPortableWord);
    const struct {
        uint32_t depthMode, code;
    } cases[] = {{0x106, 168}, {0x086, 166}, {0x806, 166}, {0x1006, 166},
                 {0x206, 161}, {0x406, 165}, {0x6, 138}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depthMode);
        // The mode is set by hand with no depth image attached, so the answer can come only from
        // DepthMode.
        rasterizer.DepthMode = c.depthMode;
        CPixelFormat format = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
        EXPECT_EQ(rasterizer.GetDepthFormat(format).GetCode(), c.code);
    }
}

// Counts the triangles drawn through the published set-up by watching the walker.
int g_WalkerCalls = 0;
CRasterProc g_RealWalker = nullptr;
// Takes no arguments because the walker finds its work in RasterState. g_RealWalker must hold the
// replaced routine before the first call.
void CountingWalker() {
    ++g_WalkerCalls;
    g_RealWalker();
}

// Copies a 16-bit image row by row, leaving out any padding, so that two drawings can be compared
// as vectors.
std::vector<uint16_t> Pixels(CImage& image) {
    std::vector<uint16_t> pixels;
    for (uint32_t y = 0; y < image.m_Height; ++y)
        for (uint32_t x = 0; x < image.m_Width; ++x)
            pixels.push_back(At<uint16_t>(image, int32_t(x), int32_t(y)));
    return pixels;
}

// Draws with one row of the table, published by hand.
void DrawWithRow(int row, const std::vector<CTestVertex>& polygon) {
    // Goes round Select and DrawPolygon, so neither the choice of a row nor the switch to its twin
    // can take part. The images must already be published by a scene.
    const CRasterRoutine& r = RoutineTable[row];
    RasterState.SetupRoutine = r.Setup;
    RasterState.WalkerRoutine = r.Walker;
    RasterState.SpanRoutine = r.Span;
    RasterState.CurrentMode = r.Mode;
    QueuePolygon(polygon);
    r.Setup();
}

TEST(Rasterizer, DrawAdaptiveUsesTheLinearTwinForNarrowPolygons) {
    // The width that decides is measured from the first vertex, at x = 10: 42.9 and -22.9 both lie
    // 32.9 away and take the linear twin, while 43.0 and -23.0 lie 33 away and do not. The third
    // vertex, at 20, stays well inside the limit.
    const struct {
        float x1;
        bool linear;
    } cases[] = {{42.9f, true}, {43.0f, false}, {-22.9f, true}, {-23.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x1);
        // The 1/w values 1.0, 0.1 and 0.5 differ widely, so that linear and perspective mapping
        // give different pictures.
        const std::vector<CTestVertex> polygon = {{10.0f, 2.0f, 1.0f, 0.0f, 0.0f},
                                                  {c.x1, 6.0f, 0.1f, 4.0f, 0.0f},
                                                  {20.0f, 60.0f, 0.5f, 0.0f, 4.0f}};
        std::vector<uint16_t> expected[2];
        // Row 412 is the linear twin of row 413. Each gets a fresh scene, so that both start from
        // an empty target and depth image.
        for (int row : {412, 413}) {
            CTestScene scene(64, 64, CPixelFormat::CodeR5G6B5, true, kMmxWord);
            auto texture = MakeImage(8, 8, CPixelFormat::CodeR5G6B5);
            for (int i = 0; i < 64; ++i) At<uint16_t>(*texture, i % 8, i / 8) = uint16_t(i + 1);
            scene.Rasterizer.SetTexture(texture.get());
            DrawWithRow(row, polygon);
            expected[row - 412] = Pixels(*scene.Target);
        }
        // If the two rows drew alike, the comparison below could not tell which of them was used.
        ASSERT_NE(expected[0], expected[1]);

        CTestScene scene(64, 64, CPixelFormat::CodeR5G6B5, true, kMmxWord);
        auto texture = MakeImage(8, 8, CPixelFormat::CodeR5G6B5);
        for (int i = 0; i < 64; ++i) At<uint16_t>(*texture, i % 8, i / 8) = uint16_t(i + 1);
        scene.Rasterizer.SetTexture(texture.get());
        scene.Rasterizer.Select(0x4020000A);
        ASSERT_EQ(scene.Rasterizer.CurrentRow, &RoutineTable[413]);
        scene.Draw(polygon);
        EXPECT_EQ(Pixels(*scene.Target), expected[c.linear ? 0 : 1]);
        EXPECT_EQ(scene.Rasterizer.CurrentRow, &RoutineTable[413]);
        EXPECT_EQ(RasterState.CurrentMode, 0x4020000Au);
        // The Linear detour leaves the row's own kind word published.
        EXPECT_EQ(RasterState.CurrentKind, c.linear ? 0x0604u : 0x0404u);
        // The twin is borrowed for one polygon: afterwards the published set-up must be row 413's
        // again, or the next polygon would be drawn with the wrong row.
        EXPECT_EQ(RasterState.SetupRoutine, RoutineTable[413].Setup);
    }
}

TEST(Rasterizer, PolygonsPastTheVertexLimitAreRefused) {
    for (int count : {3, 64, 65, 80}) {
        SCOPED_TRACE(count);
        CTestScene scene(64, 64);
        scene.Rasterizer.SetColor(0xFFFFFFFF);
        scene.Rasterizer.Select(RasterMode::Flat);
        RasterState.VertexEnd = RasterState.Vertices;
        // A fan of `count` vertices around a circle of radius 30.
        for (int i = 0; i < count; ++i) {
            const double angle = 6.283185307179586 * i / count;
            // U and V go straight into the slot at VertexEnd, so they have to be written before
            // PushVertex moves on.
            RasterState.VertexEnd->U = 0.0f;
            RasterState.VertexEnd->V = 0.0f;
            scene.Rasterizer.SetVertexColor(1.0f, 1.0f, 1.0f);
            scene.Rasterizer.PushVertex(float(32 + 30 * std::cos(angle)),
                                        float(32 + 30 * std::sin(angle)), 0.5f);
        }
        // However many vertices are pushed, the queue ends at most one past the limit. That one
        // extra is enough to mark the polygon as too long.
        EXPECT_LE(RasterState.VertexEnd - RasterState.Vertices, RasterVertexLimit + 1);
        scene.Rasterizer.DrawPolygon();
        // The centre of the circle lies inside the fan even with three vertices, so this one pixel
        // tells whether the polygon was drawn or refused as a whole.
        const bool drawn = scene.Pixel(32, 32) != 0;
        EXPECT_EQ(drawn, count <= RasterVertexLimit);
    }
}

TEST(Rasterizer, FewerThanThreeVerticesDrawNothing) {
    CTestScene scene(16, 16);
    scene.Rasterizer.SetColor(0xFFFFFFFF);
    scene.Rasterizer.Select(RasterMode::Flat);
    g_WalkerCalls = 0;
    // Hooked after Select, which publishes the walker of the chosen row; the real one is kept so
    // that drawing still works.
    g_RealWalker = RasterState.WalkerRoutine;
    RasterState.WalkerRoutine = CountingWalker;
    scene.Draw({{0, 0}, {16, 0}});
    EXPECT_EQ(g_WalkerCalls, 0);
    // A proper triangle must reach the counter once, which proves that the hook was live when two
    // points gave zero.
    scene.Draw({{0, 0}, {16, 0}, {0, 16}});
    EXPECT_EQ(g_WalkerCalls, 1);
}

} // namespace

namespace {

TEST(RasterTables, TailTablesHoldCountsAndReciprocalsTwice) {
    // Entry 0 has a reciprocal of 0 rather than infinity, so a tail of no pixels yields a harmless
    // factor. Both lanes hold the same value, ready for arithmetic on two floats at once.
    const struct {
        int k;
        float count, reciprocal;
    } cases[] = {
        {0, 0.0f, 0.0f}, {1, 1.0f, 1.0f}, {3, 3.0f, 1.0f / 3.0f}, {63, 63.0f, 1.0f / 63.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(TailCountTable[size_t(c.k)].Lane[0], c.count);
        EXPECT_EQ(TailCountTable[size_t(c.k)].Lane[1], c.count);
        EXPECT_EQ(TailReciprocalTable[size_t(c.k)].Lane[0], c.reciprocal);
        EXPECT_EQ(TailReciprocalTable[size_t(c.k)].Lane[1], c.reciprocal);
    }
    // 64 entries of two four-byte floats, so valid indices run from 0 to 63.
    EXPECT_EQ(sizeof(TailCountTable), 64u * 8u);
}

} // namespace
