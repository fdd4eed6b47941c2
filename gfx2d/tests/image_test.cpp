/*
 * Tests rectangles, the memory layout of images, and locking. Rectangles have inclusive edges, and
 * pitches count pixels, not bytes, negative for pictures stored bottom-up. The memory image tests
 * check where each mip level and the palette lie inside one block, and how Lock and Unlock switch
 * the image's size, pitch and pixel pointer to a level and back. CCountingImage replaces the real
 * locking to count how often CImageLock and LockAs call it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "gfx2d/image.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/rect.h"
#include "test_images.h"

namespace {

TEST(RectTest, ConstructorTakesLeftTopRightBottom) {
    const CRect r(1, 2, 3, 4);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
    // The right and bottom edges belong to the rectangle: columns 1 to 3 are three columns, not
    // two.
    EXPECT_EQ(r.Width(), 3);
    EXPECT_EQ(r.Height(), 3);
}

TEST(RectTest, IntersectRects) {
    struct Case {
        CRect a, b;
        bool nonEmpty;
        CRect result;
    };
    const CRect screen(0, 0, 99, 99);
    // When nothing overlaps, the result is the first rectangle unchanged, so a caller has to look
    // at nonEmpty before using it. Sharing the single pixel (99, 99) counts as an overlap.
    const Case cases[] = {
        {screen, CRect(10, 100, 50, 120), false, screen},
        {screen, CRect(99, 99, 120, 120), true, CRect(99, 99, 99, 99)},
        {screen, CRect(-5, 20, 30, 200), true, CRect(0, 20, 30, 99)},
        {screen, CRect(-20, -20, -1, 50), false, screen},
        {CRect(10, 10, 20, 20), screen, true, CRect(10, 10, 20, 20)},
    };
    for (const Case& c : cases) {
        const CClipRect clip = IntersectRects(c.a, c.b);
        EXPECT_EQ(clip.nonEmpty, c.nonEmpty);
        EXPECT_EQ(clip.rect, c.result);
    }
}

TEST(MemoryImageTest, MipLevelsFollowEachOtherInOneAlignedBlock) {
    CMemoryImage image;
    ASSERT_TRUE(image.Create(64, 32, Format(138), 0, 3));
    // Each level needs a quarter of the one before at 2 bytes a pixel: 64 * 32 * 2 = 4096, then
    // 1024 and 256. The extra 63 bytes let the first level start on a 64-byte boundary wherever
    // the block begins.
    EXPECT_EQ(image.GetBlockSize(), 4096u + 1024u + 256u + 63u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetLevelStart()) % 64, 0u);
    EXPECT_EQ(image.m_pPixels, image.GetLevelStart());
    EXPECT_EQ(image.m_Flags, kImageOwnsPixels);

    ASSERT_TRUE(image.Lock(2));
    EXPECT_EQ(image.m_Width, 16u);
    EXPECT_EQ(image.m_Height, 8u);
    EXPECT_EQ(image.m_Pitch, 16);
    // Level 2 starts after the first two levels, 4096 + 1024 = 5120 bytes in.
    EXPECT_EQ(image.m_pPixels, image.GetLevelStart() + 5120);
    image.Unlock();
    EXPECT_EQ(image.m_Width, 64u);
    EXPECT_EQ(image.m_Height, 32u);
    EXPECT_EQ(image.m_Pitch, 64);
    EXPECT_EQ(image.m_pPixels, image.GetLevelStart());
}

TEST(MemoryImageTest, PitchRules) {
    CMemoryImage image;
    ASSERT_TRUE(image.Create(10, 4, Format(148), -10, 1));
    EXPECT_EQ(image.m_Pitch, -10);
    // A row takes 10 * 3 = 30 bytes. Bottom-up, row 0 is the last in memory, 3 * 30 = 90 bytes in,
    // and row 3 sits at the start.
    EXPECT_EQ(image.m_pPixels, image.GetLevelStart() + 90);
    EXPECT_EQ(image.Row(3), image.GetLevelStart());

    ASSERT_TRUE(image.Create(10, 4, Format(138), 0, 1));
    EXPECT_EQ(image.m_Pitch, 10);
    ASSERT_TRUE(image.Create(10, 4, Format(138), 16, 1));
    EXPECT_EQ(image.m_Pitch, 16);
    EXPECT_EQ(image.GetBlockSize(), 16u * 2 * 4 + 63);
    ASSERT_TRUE(image.Create(8, 8, Format(138), 16, 2));
    // With more than one level the requested pitch of 16 is dropped and the width is used.
    EXPECT_EQ(image.m_Pitch, 8);
}

TEST(MemoryImageTest, LockingBeyondTheChainOrTwiceChangesNothing) {
    CMemoryImage single;
    ASSERT_TRUE(single.Create(8, 8, Format(150), 0, 1));
    uint8_t* const pixels = single.m_pPixels;
    // An image of a single level accepts any level number and goes on showing its only one.
    EXPECT_TRUE(single.Lock(5));
    EXPECT_EQ(single.m_pPixels, pixels);
    EXPECT_EQ(single.m_Width, 8u);
    single.Unlock();

    // A nested lock would otherwise leave the image showing a mip level after Unlock.
    CMemoryImage mipped;
    ASSERT_TRUE(mipped.Create(8, 8, Format(138), 0, 3));
    // In a real chain the level is checked: three levels are numbered 0 to 2, so 3 is refused.
    EXPECT_FALSE(mipped.Lock(3));
    EXPECT_EQ(mipped.m_Width, 8u);
    ASSERT_TRUE(mipped.Lock(1));
    EXPECT_FALSE(mipped.Lock(2));
    EXPECT_EQ(mipped.m_Width, 4u);
    mipped.Unlock();
    EXPECT_EQ(mipped.m_Width, 8u);
    EXPECT_EQ(mipped.m_pPixels, mipped.GetLevelStart());
    // An Unlock without a lock has to leave the full-size view as it is.
    mipped.Unlock();
    EXPECT_EQ(mipped.m_Width, 8u);
}

TEST(MemoryImageTest, RefusesLayoutsItCannotHold) {
    struct Case {
        uint32_t width, height, code;
        int32_t pitch;
        uint32_t levels;
    };
    const Case cases[] = {
        {16, 16, 129, 0, 1},       // 1 bit per pixel
        {16, 16, 131, 0, 1},       // 4 bits per pixel
        {16, 16, 177, 0, 1},       // FourCC, no storage size
        {16, 16, 128, 0, 1},       // unknown
        {16, 16, 138, 8, 1},       // pitch narrower than the width
        {16, 16, 138, -8, 1},      // likewise, bottom-up
        {16, 16, 138, 0, 0},       // no level at all
        {65535, 65535, 154, 0, 1}, // larger than any picture the game uses
    };
    // A refused Create leaves the image empty, without pixels and with width 0, instead of half
    // set up.
    for (const Case& c : cases) {
        CMemoryImage image;
        EXPECT_FALSE(image.Create(c.width, c.height, Format(c.code), c.pitch, c.levels)) << c.code;
        EXPECT_EQ(image.m_pPixels, nullptr);
        EXPECT_EQ(image.m_Width, 0u);
    }
    CMemoryImage paletted;
    EXPECT_FALSE(paletted.CreatePaletted(4, 4, Format(131), 16, 1, Format(150)));
}

TEST(MemoryImageTest, PalettedImageKeepsThePaletteRightBeforeThePixels) {
    CMemoryImage image;
    ASSERT_TRUE(image.CreatePaletted(4, 2, Format(132), 256, 35, Format(138)));
    // The palette takes 256 * 35 * 2 = 17920 bytes and the indices 8. Unlike a plain image, the
    // block has no 63 bytes for alignment.
    EXPECT_EQ(image.GetBlockSize(), 4u * 2 + 256u * 35 * 2);
    const CImageView& palette = image.GetPalette();
    EXPECT_EQ(palette.m_Width, 256u);
    EXPECT_EQ(palette.m_Height, 35u);
    EXPECT_TRUE(palette.m_Format.IsEqual(Format(138)));
    EXPECT_EQ(image.m_pPixels, palette.m_pPixels + 17920);
    EXPECT_EQ(image.m_Pitch, 4);
}

// Counts the calls and touches no memory. lastLevel starts at 99 so that a lock of level 0 can be
// told from no lock at all.
class CCountingImage : public CImage {
public:
    bool Lock(uint32_t level) override {
        ++locks;
        lastLevel = level;
        return true;
    }
    void Unlock() override { ++unlocks; }
    int locks = 0;
    int unlocks = 0;
    uint32_t lastLevel = 99;
};

TEST(ImageLockTest, LocksOnlyAnUnlockedImageAndUnlocksOnlyWhatItLocked) {
    uint8_t pixel[4] = {};
    CCountingImage image;
    image.Setup(1, 1, Format(150), 0, 0, 1);
    image.m_pPixels = pixel;
    {
        CImageLock lock(image, kImageLockWrite);
        EXPECT_TRUE(lock.IsReady());
        EXPECT_EQ(image.m_Flags, kImageLockWrite);
        EXPECT_EQ(image.lastLevel, 0u);
    }
    EXPECT_EQ(image.locks, 1);
    EXPECT_EQ(image.unlocks, 1);
    EXPECT_EQ(image.m_Flags, 0u);

    // The image now counts as locked by someone else. The guard must neither lock it again nor
    // unlock it on leaving, and the unrelated bits 0x5 have to survive.
    image.m_Flags = kImageLockWrite | 0x5;
    {
        CImageLock lock(image, kImageLockRead);
        EXPECT_TRUE(lock.IsReady());
    }
    EXPECT_EQ(image.locks, 1);
    EXPECT_EQ(image.unlocks, 1);
    EXPECT_EQ(image.m_Flags, kImageLockWrite | 0x5);
}

TEST(ImageLockTest, LockAsKeepsOnlyLockBits) {
    CCountingImage image;
    image.Setup(1, 1, Format(150), 0, kImageOwnsPixels, 1);
    // All bits are requested, but only those within kImageLockMask may be set; the ownership flag
    // stays as it was.
    image.LockAs(0xFFFFFFFF, 2);
    EXPECT_EQ(image.m_Flags, kImageOwnsPixels | kImageLockMask);
    EXPECT_EQ(image.lastLevel, 2u);
}

TEST(ImageViewTest, AttachMakesAOneLevelView) {
    uint16_t pixels[6] = {};
    CImageView view;
    view.Attach(3, 2, Format(138), pixels);
    EXPECT_EQ(view.m_Pitch, 3);
    EXPECT_EQ(view.m_MipLevels, 1u);
    EXPECT_EQ(view.m_Flags, 0u);
    // The pitch counts pixels, so row 1 starts three 16-bit pixels in.
    EXPECT_EQ(view.Row(1), reinterpret_cast<uint8_t*>(pixels + 3));
    EXPECT_TRUE(view.Lock(0));
}

} // namespace
