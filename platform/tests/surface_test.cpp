/*
 * Checks how surfaces and palettes create, lock, clear and share their pixels. SetUp selects a
 * DirectDraw driver first, since a surface initialised without one gets no pixels. Locking a level
 * makes the surface's size and rows describe that level until Unlock restores the full size, so
 * the tests reach pixels through Row while a lock is held.
 */
#include "platform_fixture.h"

#include "platform/gdi.h"
#include "platform/surface.h"

#include <cstring>

namespace {

class Surfaces : public CDisplayFixture {
protected:
    void SetUp() override {
        CDisplayFixture::SetUp();
        ASSERT_TRUE(SelectDirectDrawDriver("display"));
    }
    void TearDown() override {
        // This setting is static and would carry over into the next test's textures.
        CDirectDraw::SetTexturesRefuseLocks(false);
        CDisplayFixture::TearDown();
    }
};

TEST_F(Surfaces, MipChainLevelsLockOneAtATime) {
    struct CCase {
        uint32_t width, height, flags, levels;
    };
    // Both bits of 0x100001 are needed for a chain; either one alone gives a single level. The
    // shorter side sets the count: 64 halves through 32, 16, 8, 4 and 2 to 1, which makes 7
    // levels, and a side of 1 leaves just one.
    const CCase cases[] = {{256, 64, 0x100001, 7},
                           {256, 256, 0x100001, 9},
                           {1, 8, 0x100001, 1},
                           {256, 64, 0x000001, 1},
                           {256, 64, 0x100000, 1}};
    for (const CCase& c : cases) {
        CDirectDrawSurface surface;
        surface.Initialize(c.width, c.height, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5),
                           c.flags);
        EXPECT_EQ(surface.m_MipLevels, c.levels) << c.width << "x" << c.height;
        // The surface keeps state of its own in the top four bits, kImageOwnsPixels among it, so
        // only the rest can be compared with the flags passed in.
        EXPECT_EQ(surface.m_Flags & 0x0FFFFFFF, c.flags);
        EXPECT_TRUE(surface.m_Flags & kImageOwnsPixels);
    }
    CDirectDrawSurface texture;
    texture.Initialize(256, 64, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0x100001);
    // Level 2 is a quarter of each side: 256x64 becomes 64x16. The pitch of 64 counts pixels, as a
    // row of 16-bit pixels takes 128 bytes.
    ASSERT_TRUE(texture.Lock(2));
    EXPECT_EQ(texture.m_Width, 64u);
    EXPECT_EQ(texture.m_Height, 16u);
    EXPECT_EQ(texture.m_Pitch, 64);
    texture.Unlock();
    EXPECT_EQ(texture.m_Width, 256u);
    EXPECT_EQ(texture.m_Height, 64u);
}

TEST_F(Surfaces, TextureLockedThroughACopyKeepsWhatItHeld) {
    // Comes before Initialize, as the new texture must already carry kSurfaceLockThroughCopy when
    // it is checked below.
    CDirectDraw::SetTexturesRefuseLocks(true);
    CDirectDrawSurface texture;
    texture.Initialize(16, 16, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0x100001);
    ASSERT_TRUE(texture.m_Flags & kSurfaceLockThroughCopy);
    ASSERT_TRUE(texture.Lock(1));
    ASSERT_EQ(texture.m_Width, 8u);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            reinterpret_cast<uint16_t*>(texture.Row(static_cast<int32_t>(y)))[x] =
                static_cast<uint16_t>(y * 8 + x);
    texture.Unlock();
    EXPECT_EQ(texture.m_Width, 16u);
    // Change one pixel of the level: the others must survive the read-modify-write.
    ASSERT_TRUE(texture.Lock(1));
    // Each pixel was written as y * 8 + x, so row 3, column 5 holds 29 and the last pixel holds
    // 63.
    EXPECT_EQ(reinterpret_cast<uint16_t*>(texture.Row(3))[5], 29);
    reinterpret_cast<uint16_t*>(texture.Row(0))[0] = 0xFFFF;
    texture.Unlock();
    // A third lock is needed to see what the second Unlock stored, not what was left in the copy.
    ASSERT_TRUE(texture.Lock(1));
    EXPECT_EQ(reinterpret_cast<uint16_t*>(texture.Row(0))[0], 0xFFFF);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(texture.Row(7))[7], 63);
    texture.Unlock();
}

TEST_F(Surfaces, PaletteSizes) {
    for (uint32_t n : {2u, 4u, 16u, 256u}) {
        CDirectDrawPalette palette;
        palette.Initialize(n);
        EXPECT_EQ(palette.m_Width, n);
        EXPECT_EQ(palette.m_Height, 1u);
        EXPECT_EQ(palette.m_Format.GetCode(), 151u);
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_EQ(reinterpret_cast<const uint32_t*>(palette.m_pPixels)[i], 0u);
    }
    // Zero entries is allowed and allocates nothing, while a count such as 8 throws.
    CDirectDrawPalette none;
    none.Initialize(0);
    EXPECT_EQ(none.m_pPixels, nullptr);
    try {
        CDirectDrawPalette wrong;
        wrong.Initialize(8);
        FAIL() << "no exception";
    } catch (const Velmora::CDirectDrawException& error) {
        EXPECT_STREQ(error.what(),
                     "Direct Draw (unknown (0x00000008)) : CDirectDrawPalette::Initialize\n");
        // The exception carries the refused entry count as its result code, which is why the text
        // shows 0x00000008.
        EXPECT_EQ(error.m_Result, 8);
    }
}

TEST_F(Surfaces, PalettedSurfaceGetsItsPalette) {
    CDirectDrawSurface surface;
    surface.Initialize(8, 8, CPixelFormat::FromCode(CPixelFormat::CodePalette8), 0);
    // The caller never asks for a palette: an 8-bit paletted format brings one with 256 entries.
    EXPECT_EQ(surface.GetPalette().m_Width, 256u);
}

TEST_F(Surfaces, ClearFillsTheLockedLevelOrTheWholeSurface) {
    CDirectDrawSurface surface;
    surface.Initialize(4, 4, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0);
    surface.Clear(0xFF00FF00);
    {
        CImageLock lock(surface, kImageLockRead);
        // Opaque green fills the six middle bits of R5G6B5, giving 0x07E0; red fills the top five,
        // 0xF800. This scope ends the read lock before the write lock below is taken.
        EXPECT_EQ(reinterpret_cast<uint16_t*>(surface.Row(3))[3], 0x07E0);
    }
    CImageLock lock(surface, kImageLockWrite);
    // Clearing while the caller holds the lock must write into the locked pixels and leave the
    // lock in place.
    surface.Clear(0xFFFF0000);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(surface.Row(0))[0], 0xF800);
}

// Text drawn through the surface's own device context (the way subtitles reach the screen) lands
// in its pixels, and the surface is free again once the context goes back.
TEST_F(Surfaces, TextDrawnThroughTheSurfaceContext) {
    HFONT font = LoadFont("DejaVu Sans", 16, false, false, false, false, false, false, true);
    ASSERT_NE(font, nullptr);
    CDirectDrawSurface surface;
    surface.Initialize(40, 24, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0);
    surface.Clear(0xFF000000);
    HDC dc = surface.GetDC();
    ASSERT_NE(dc, nullptr);
    GdiSelectObject(dc, font);
    GdiSetTextColor(dc, 0xFFFF0000);
    GdiSetBkMode(dc, true);
    EXPECT_TRUE(GdiTextOutW(dc, 2, 2, u"I"));
    surface.ReleaseDC(dc);
    EXPECT_FALSE(surface.IsLocked());
    {
        CImageLock lock(surface, kImageLockRead);
        ASSERT_TRUE(lock.IsReady());
        int red = 0;
        // Only pixels of pure red are counted, and one is enough: the exact shape of the glyph
        // depends on the font and its smoothing.
        for (int32_t y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x)
                red += reinterpret_cast<uint16_t*>(surface.Row(y))[x] == 0xF800;
        EXPECT_GT(red, 0);
    }
    // Locked before the context is asked for, the surface stays locked by its first holder.
    {
        CImageLock lock(surface, kImageLockWrite);
        surface.ReleaseDC(surface.GetDC());
        EXPECT_TRUE(surface.IsLocked());
    }
    EXPECT_FALSE(surface.IsLocked());
    UnloadFont(font, nullptr, false);
}

TEST_F(Surfaces, NothingIsMadeWithoutDirectDraw) {
    // Undoes the driver chosen in SetUp. Initialize must then leave the surface empty without
    // throwing.
    ReleaseDirectX();
    CDirectDrawSurface surface;
    surface.Initialize(4, 4, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0);
    EXPECT_EQ(surface.GetSurface(), nullptr);
    EXPECT_EQ(surface.m_pPixels, nullptr);
}

TEST_F(Surfaces, WrappedSurfaceSharesThePixels) {
    auto object = std::make_shared<CSurfaceObject>();
    ASSERT_TRUE(
        object->memory.Create(8, 2, CPixelFormat::FromCode(CPixelFormat::CodeR5G5B5), 0, 1));
    CDirectDrawSurface wrap;
    wrap.Initialize(object);
    // Without this flag the wrapper does not own the pixels; they stay in the memory of the shared
    // object.
    EXPECT_FALSE(wrap.m_Flags & kImageOwnsPixels);
    wrap.Clear(0xFFFFFFFF);
    // Index 15 is the last pixel of the 8x2 image, 1 * 8 + 7. White in R5G5B5 sets 15 bits and
    // leaves the top one clear, hence 0x7FFF.
    EXPECT_EQ(reinterpret_cast<uint16_t*>(object->memory.m_pPixels)[15], 0x7FFF);
}

} // namespace
