/*
 * Checks how the warp renderer turns a feature word into a processor class, and the class, images
 * and mode word into a named setup routine. Nothing is drawn: the tests call the setters and
 * Select, then read the results from the global RasterState and WarpState. Those globals outlive
 * each renderer and show whichever one wrote last, so a test reads them right after the call it
 * examines. Images are set before Select, because the choice depends on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/numeric.h"
#include "gfx2d/memory_image.h"
#include "panorama/warp_renderer.h"
#include "raster/rasterizer.h"

namespace {

// The first four sit where CPUID's standard feature word has them; bit 31 is where the extended
// word reports 3DNow!.
constexpr uint32_t kFpu = 1u << 0, kCmov = 1u << 15, kMmx = 1u << 23, kSse2 = 1u << 26,
                   k3dNow = 1u << 31;

CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

// An image that stays locked for the test's length, as the scene keeps it during a pass.
struct CLockedImage {
    CMemoryImage image;
    CLockedImage(uint32_t w, uint32_t h, uint32_t code) {
        // EXPECT, because ASSERT cannot be used in a constructor. The tests declare their images
        // before the renderer, so the images are destroyed after it.
        EXPECT_TRUE(image.Create(w, h, Format(code), 0, 1));
        EXPECT_TRUE(image.Lock(0));
        std::memset(image.m_pPixels, 0, size_t(w) * h * image.BytesPerPixel());
    }
    ~CLockedImage() { image.Unlock(); }
    template <class T> T& At(int x, int y) {
        return *reinterpret_cast<T*>(image.PixelAddress(x, y));
    }
};

TEST(WarpRendererTest, ProcessorClasses) {
    // Each class is a single bit. Conditional moves raise MMX from 4 to 8 and 3DNow! from 16 to
    // 64, SSE2 on top of the former gives 128, and the last case shows that the extra bit 25
    // changes nothing.
    const std::pair<uint32_t, uint32_t> cases[] = {{kMmx | kCmov, 8},
                                                   {kMmx | kCmov | kSse2, 128},
                                                   {kMmx, 4},
                                                   {kFpu, 2},
                                                   {0, 1},
                                                   {k3dNow, 16},
                                                   {k3dNow | kCmov, 64},
                                                   {kFpu | kMmx | kCmov | kSse2 | (1u << 25), 128}};
    for (auto [features, cls] : cases) {
        CWarpRenderer renderer(features);
        EXPECT_EQ(renderer.ProcessorClass(), cls) << std::hex << features;
        // A new renderer resets the mode to all ones, so a mode left by an earlier renderer cannot
        // make its first Select return early.
        EXPECT_EQ(RasterState.CurrentMode, 0xFFFFFFFFu);
    }
}

TEST(WarpRendererTest, SelectionNames) {
    CLockedImage target(64, 64, CPixelFormat::CodeR5G6B5), face(64, 64, CPixelFormat::CodeR5G6B5);
    CLockedImage depth32(64, 64, CPixelFormat::CodeZ32), depth16(64, 64, CPixelFormat::CodeZ16);
    CLockedImage faceDepth(64, 64, CPixelFormat::CodeZ32);
    struct Case {
        uint32_t features;
        // `wide` picks the 32-bit depth buffer over the 16-bit one and has no effect on colour
        // cases.
        bool colour, bilinear, wide;
        const char* name;
    };
    // Several classes fall back to another's routine: the FPU class draws depth with warpZC, and
    // the SSE2 class uses warpZPIV for a 16-bit depth buffer but warpZPII for a 32-bit one.
    const Case cases[] = {
        {0, true, false, true, "warpC"},
        {0, true, true, true, "warpC"},
        {0, false, false, true, "warpZC"},
        {kFpu, true, false, true, "warpP5"},
        {kFpu, false, false, false, "warpZC"},
        {kMmx, true, false, true, "warpMMX"},
        {kMmx, false, false, true, "warpZMMX"},
        {kMmx | kCmov, true, false, true, "warpPII"},
        {kMmx | kCmov, true, true, true, "warpBFPII"},
        {kMmx | kCmov, false, false, true, "warpZPII"},
        {kMmx | kCmov, false, false, false, "warpZPII"},
        {kMmx | kCmov | kSse2, false, false, false, "warpZPIV"},
        {kMmx | kCmov | kSse2, false, false, true, "warpZPII"},
        {k3dNow, true, false, true, "warpK63D"},
        {k3dNow, false, false, true, "warpZK63D"},
        {k3dNow | kCmov, true, true, true, "warpBFPII(OnK7)"},
        {k3dNow | kCmov, true, false, true, "warpK63D"},
    };
    for (const Case& c : cases) {
        CWarpRenderer renderer(c.features);
        if (c.colour) {
            renderer.SetTarget(&target.image);
            renderer.SetTexture(&face.image);
        } else {
            renderer.SetDepthBuffer(c.wide ? &depth32.image : &depth16.image);
            renderer.SetDepthTexture(&faceDepth.image);
        }
        // The two words differ only in bit 17, which asks for bilinear filtering.
        renderer.Select(c.bilinear ? 0x8022000A : 0x8020000A);
        EXPECT_NE(RasterState.SetupRoutine, nullptr) << c.name;
        EXPECT_STREQ(WarpState.RoutineName, c.name) << std::hex << c.features;
        // The published mode is not the word passed in: bilinear and point sampling both give
        // 0x28, and both depth widths give 0x2006. The image formats are told apart by the kind.
        EXPECT_EQ(RasterState.CurrentMode, c.colour ? 0x28u : 0x2006u);
        EXPECT_EQ(RasterState.CurrentKind, renderer.m_Kind);
    }
}

TEST(WarpRendererTest, UnsupportedCombinationsDrawNothing) {
    CLockedImage target(64, 64, CPixelFormat::CodeR5G6B5), face(64, 64, CPixelFormat::CodeR5G6B5);
    CLockedImage wideTarget(64, 64, CPixelFormat::CodeA8R8G8B8);
    CLockedImage depth32(64, 64, CPixelFormat::CodeZ32), depth16(64, 64, CPixelFormat::CodeZ16);
    {
        CWarpRenderer renderer(kMmx | kCmov);
        renderer.SetDepthBuffer(&depth32.image);
        renderer.SetDepthTexture(&depth16.image); // a 16-bit depth texture
        renderer.Select(0x8020000A);
        // A null setup routine is how Select reports a combination it has no routine for.
        EXPECT_EQ(RasterState.SetupRoutine, nullptr);
    }
    {
        CWarpRenderer renderer(0);
        renderer.SetTarget(&wideTarget.image); // a colour target that is not 16-bit
        renderer.SetTexture(&face.image);
        renderer.Select(0x8020000A);
        EXPECT_EQ(RasterState.SetupRoutine, nullptr);
    }
    {
        CWarpRenderer renderer(0);
        renderer.SetTarget(&target.image);
        renderer.SetTexture(&face.image);
        renderer.SetDepthBuffer(&depth32.image); // a depth buffer with a target
        renderer.Select(0x8020000A);
        EXPECT_EQ(RasterState.SetupRoutine, nullptr);
    }
}

TEST(WarpRendererTest, SelectReturnsEarlyOnlyForTheSameWord) {
    CLockedImage target(64, 64, CPixelFormat::CodeR5G6B5), face(64, 64, CPixelFormat::CodeR5G6B5);
    CLockedImage depth32(64, 64, CPixelFormat::CodeZ32);
    CWarpRenderer renderer(kMmx | kCmov);
    renderer.SetTarget(&target.image);
    renderer.SetTexture(&face.image);
    renderer.Select(0x8020000A);
    // Cleared as a marker: a Select that did its full work would store a routine here again.
    RasterState.SpanRoutine = nullptr;
    renderer.Select(0x28); // equals the published capability word and kind: nothing changes
    EXPECT_EQ(RasterState.SpanRoutine, nullptr);
    // The target has to be removed first, since a depth buffer beside a target has no routine.
    renderer.SetTarget(nullptr);
    renderer.SetTexture(nullptr);
    renderer.SetDepthBuffer(&depth32.image);
    renderer.SetDepthTexture(&face.image);
    // Replaces the 16-bit colour image set just before, so only the last depth texture counts.
    renderer.SetDepthTexture(&depth32.image);
    // The same word as in the first Select now leads to the depth routine, because the choice
    // follows the images set at the time.
    renderer.Select(0x8020000A);
    EXPECT_STREQ(WarpState.RoutineName, "warpZPII");
}

TEST(WarpRendererTest, PublishedFields) {
    CLockedImage r565(512, 512, CPixelFormat::CodeR5G6B5), r555(8, 8, CPixelFormat::CodeR5G5B5);
    CLockedImage faceDepth(512, 512, CPixelFormat::CodeZ32);
    CWarpRenderer pii(kMmx | kCmov);
    pii.SetTarget(&r565.image);
    EXPECT_EQ(WarpState.RedShift, 11u);
    // The mask is repeated in both 16-bit halves, so it covers two pixels at once.
    EXPECT_EQ(WarpState.BlueMaskPair, 0x001F001Fu);
    EXPECT_EQ(WarpState.GreenMaskPair, 0x07E007E0u);
    EXPECT_EQ(pii.m_Kind, 0x408u);
    pii.SetTarget(&r555.image);
    EXPECT_EQ(WarpState.RedShift, 10u);
    EXPECT_EQ(pii.m_Kind, 0x208u);
    pii.SetTexture(&r565.image);
    // 2^30 is 512 x 2^21: the scale is the texture size shifted up by the fixed-point bits. The
    // depth texture below has 22 such bits and gives 2^31, the portable class has 8 and gives
    // 2^17.
    EXPECT_EQ(RasterState.TexelScaleU, 1073741824.0f);
    EXPECT_EQ(RasterState.TexelScaleV, 1073741824.0f);
    EXPECT_EQ(WarpState.TexelShift, 6u);
    // The high half is the step of one row, 512 texels, and the low half the step of one column.
    EXPECT_EQ(WarpState.UvPitchPair.Low, (512u << 16) | 1);
    pii.SetDepthTexture(&faceDepth.image);
    EXPECT_EQ(RasterState.TexelScaleU, 2147483648.0f);
    EXPECT_EQ(WarpState.TexelShift, 7u);
    EXPECT_EQ(pii.m_TextureShift, 22);
    // The setters add to the capabilities: 0x28 from the colour images and 0x2000 from the depth
    // texture.
    EXPECT_EQ(pii.m_Capabilities, 0x2028u);

    CWarpRenderer portable(0);
    portable.SetTexture(&r565.image);
    EXPECT_EQ(RasterState.TexelScaleU, 131072.0f);
    EXPECT_EQ(portable.m_TextureShift, 8);

    CDirtyMask mask;
    mask.Resize(640, 480);
    portable.SetDirtyMask(mask);
    // An empty mask puts the top below the bottom, so no row passes the clip.
    EXPECT_EQ(RasterState.ClipTop, 0x7FFFFFFF);
    EXPECT_EQ(RasterState.ClipBottom, int32_t(0x80000001));
    EXPECT_EQ(WarpState.CellShift, 4u);
    // Clears the low four bits to find a cell's first pixel: 53 becomes 48.
    EXPECT_EQ(WarpState.CellMask, 0xFFFFFFF0u);
    EXPECT_EQ(WarpState.MaskHalfSpan, 512u);
    mask.AddRect(CRect(5, 6, 7, 8));
    portable.SetDirtyMask(mask);
    EXPECT_EQ(RasterState.ClipTop, 6);
    // Bottom and right are exclusive, one past the rectangle's last row 8 and last column 7.
    EXPECT_EQ(RasterState.ClipBottom, 9);
    EXPECT_EQ(RasterState.ClipLeft, 5);
    EXPECT_EQ(RasterState.ClipRight, 8);
}

} // namespace
