/*
 * Tests drawing straight into image memory: clears, filled rectangles, clipped lines,
 * checkerboards, mipmaps, half blends and shadow darkening. The usual pattern is to fill a small
 * image, draw once and compare the set of changed pixels, so that stray writes fail as well as
 * missing ones. The 16-bit screen functions depend on a shared screen format, set through
 * SetScreenPixelFormatSource, which has to be put back after use. The row kernels are tested on
 * plain arrays with spare elements around the target.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "gfx2d/primitives.h"
#include "gfx2d/screen_format.h"
#include "test_images.h"

namespace {

using CPointSet = std::set<std::pair<uint32_t, uint32_t>>;

// Only columns inside m_Width are searched, so pixels in the padding of a wider pitch are not
// seen.
CPointSet PixelsEqualTo(const CImage& image, uint32_t value) {
    CPointSet points;
    for (uint32_t y = 0; y < image.m_Height; ++y)
        for (uint32_t x = 0; x < image.m_Width; ++x)
            if (GetPixel(image, x, y) == value) points.insert({x, y});
    return points;
}

TEST(PrimitivesTest, ClearImage) {
    // Colour 0 on a pitch wider than the width leaves the padding alone.
    CMemoryImage padded;
    ASSERT_TRUE(padded.Create(3, 2, Format(138), 4, 1));
    FillAll(padded, 0x1234);
    SetPixel(padded, 3, 0, 0x5555);
    // Widening the image to its pitch turns the padding column into ordinary pixels for a moment.
    // The width goes back to 3 before the clear, which must then treat that column as outside.
    padded.m_Width = 4;
    SetPixel(padded, 3, 1, 0x5555);
    padded.m_Width = 3;
    ClearImage(padded, 0);
    EXPECT_EQ(PixelsEqualTo(padded, 0).size(), 6u);
    padded.m_Width = 4;
    EXPECT_EQ(GetPixel(padded, 3, 0), 0x5555u);
    EXPECT_EQ(GetPixel(padded, 3, 1), 0x5555u);

    struct Case {
        uint32_t code;
        int32_t pitch;
        uint32_t colour, pixel;
    };
    const Case cases[] = {
        {140, 0, 0xFFFFFFFF, 0x0FFF},   {161, 0, 0xFFFFFFFF, 0}, {138, -5, 0, 0},
        {148, 0, 0xFF123456, 0x123456}, {132, 0, 7, 7},          {150, 0, 0xFFABCDEF, 0xABCDEF},
    };
    for (const Case& c : cases) {
        CMemoryImage image;
        ASSERT_TRUE(image.Create(5, 3, Format(c.code), c.pitch, 1));
        // The fill differs from the expected pixel in each case, so 15 matches mean that the clear
        // wrote all 5 * 3 pixels.
        FillAll(image, 0xFFFFFF);
        ClearImage(image, c.colour);
        EXPECT_EQ(PixelsEqualTo(image, c.pixel).size(), 15u) << c.code;
        EXPECT_FALSE(image.IsLocked());
    }
}

TEST(PrimitivesTest, FillImageRectIsCutToTheImage) {
    CMemoryImage image;
    ASSERT_TRUE(image.Create(4, 4, Format(138), 0, 1));
    FillAll(image, 0);
    FillImageRect(image, CRect(-10, 2, 1, 100), 0xFFFFFFFF);
    // The rectangle is cut to columns 0 and 1 and rows 2 and 3, its right edge included.
    EXPECT_EQ(PixelsEqualTo(image, 0xFFFF), (CPointSet{{0, 2}, {1, 2}, {0, 3}, {1, 3}}));
    // Column 4 is the first one outside the image. The next rectangle has its right edge left of
    // its left edge and is empty, so neither call adds a pixel.
    FillImageRect(image, CRect(4, 0, 9, 3), 0xFFFFFFFF);
    FillImageRect(image, CRect(2, 2, 1, 3), 0xFFFFFFFF);
    EXPECT_EQ(PixelsEqualTo(image, 0xFFFF).size(), 4u);
}

TEST(PrimitivesTest, ClipLine) {
    struct Case {
        int32_t x0, y0, x1, y1;
        bool visible;
        int32_t cx0, cy0, cx1, cy1;
    };
    // The ends move along the line and keep their order. Cut at x = 99, the line to (199, 99) has
    // y = 99 * 99 / 199, about 49. On the line from (150, 0) to (0, 150) x + y stays 150, which
    // gives (99, 51) and (51, 99). A line that misses the rectangle leaves its coordinates
    // untouched, even when it passes close to a corner, as from (150, 50) to (50, 150).
    const Case cases[] = {
        {-50, 50, 50, 50, true, 0, 50, 50, 50},        {10, 200, 10, -200, true, 10, 99, 10, 0},
        {-10, -10, -5, 200, false, -10, -10, -5, 200}, {5, 5, 20, 30, true, 5, 5, 20, 30},
        {-10, -10, -20, 50, false, -10, -10, -20, 50}, {0, 0, 199, 99, true, 0, 0, 99, 49},
        {150, 50, 50, 150, false, 150, 50, 50, 150},   {150, 0, 0, 150, true, 99, 51, 51, 99},
    };
    const CRect rect(0, 0, 99, 99);
    for (const Case& c : cases) {
        // ClipLine changes its arguments in place, so it works on copies of the case.
        int32_t x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        EXPECT_EQ(ClipLine(rect, x0, y0, x1, y1), c.visible) << c.x0 << "," << c.y0;
        EXPECT_EQ(x0, c.cx0);
        EXPECT_EQ(y0, c.cy0);
        EXPECT_EQ(x1, c.cx1);
        EXPECT_EQ(y1, c.cy1);
    }
}

TEST(PrimitivesTest, LineSetsTheSamePixelsAtEveryDepth) {
    // The line drops half a pixel per column, and the ties at x = 1 and x = 3 go to the lower row.
    // Drawing it from the other end has to settle them the same way, or the two directions would
    // leave different pixels.
    const CPointSet expected{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
    for (uint32_t code : {132u, 138u, 148u, 150u}) {
        CMemoryImage image;
        ASSERT_TRUE(image.Create(6, 4, Format(code), 0, 1));
        FillAll(image, 0);
        // Format 132 takes the colour as a palette index, so a small number is used there.
        const uint32_t colour = code == 132 ? 9 : 0xFFFFFFFF;
        const uint32_t pixel = CPixelFormat::ColorToPixel(image.m_Format, colour);
        DrawLine(image, {0, 0}, {4, 2}, image.Bounds(), colour);
        EXPECT_EQ(PixelsEqualTo(image, pixel), expected) << code;
        FillAll(image, 0);
        DrawLine(image, {4, 2}, {0, 0}, image.Bounds(), colour);
        EXPECT_EQ(PixelsEqualTo(image, pixel), expected) << code << " reversed";
    }
    // y-major, stepping left.
    CMemoryImage image;
    ASSERT_TRUE(image.Create(6, 6, Format(138), 0, 1));
    FillAll(image, 0);
    // At y = 1 the exact x is 2.5 and at y = 3 it is 1.5; both ties go left, in the direction of
    // the step.
    DrawLine(image, {3, 0}, {1, 4}, image.Bounds(), 0xFFFFFFFF);
    EXPECT_EQ(PixelsEqualTo(image, 0xFFFF), (CPointSet{{3, 0}, {2, 1}, {2, 2}, {1, 3}, {1, 4}}));
}

TEST(PrimitivesTest, LineClipRectangleIsCutToTheImage) {
    CMemoryImage image;
    ASSERT_TRUE(image.Create(8, 8, Format(138), 0, 1));
    FillAll(image, 0);
    // The clip rectangle is far larger than the image, so only the cut to the image keeps the line
    // to the 8 pixels of row 3.
    DrawLine(image, {-100, 3}, {100, 3}, CRect(-1000, -1000, 1000, 1000), 0xFFFFFFFF);
    EXPECT_EQ(PixelsEqualTo(image, 0xFFFF).size(), 8u);
    FillAll(image, 0);
    DrawLine(image, {-100, -100}, {100, 100}, CRect(2, 0, 5, 7), 0xFFFFFFFF);
    EXPECT_EQ(PixelsEqualTo(image, 0xFFFF), (CPointSet{{2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    // The point lies inside the clip rectangle but outside the 8 by 8 image, so it must not be
    // written.
    PutPixelClipped(image, {9, 9}, CRect(0, 0, 20, 20), 0xFFFFFFFF);
    PutPixel(image, {-1, 0}, 0xFFFFFFFF);
    EXPECT_EQ(PixelsEqualTo(image, 0xFFFF).size(), 4u);
}

TEST(PrimitivesTest, Checkerboard) {
    CMemoryImage image;
    ASSERT_TRUE(image.Create(8, 8, Format(150), 0, 1));
    DrawCheckerboard(image, 4);
    EXPECT_EQ(GetPixel(image, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(image, 4, 0), 0u);
    EXPECT_EQ(GetPixel(image, 3, 4), 0u);
    EXPECT_EQ(GetPixel(image, 4, 4), 0xFFFFFFu);
    // A cell larger than the image leaves only the first cell visible, and that one is white.
    DrawCheckerboard(image, 32);
    EXPECT_EQ(PixelsEqualTo(image, 0xFFFFFF).size(), 64u);
}

TEST(PrimitivesTest, BuildMipmapsAveragesEveryChannelAlphaIncluded) {
    CMemoryImage image;
    ASSERT_TRUE(image.Create(4, 4, Format(138), 0, 3));
    // Every 2 by 2 block holds two red and two blue pixels. The average is 2 * 31 / 4 = 15 in both
    // channels, or 0x7800 plus 0x000F, and the next level averages equal pixels.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) SetPixel(image, x, y, x % 2 ? 0x001F : 0xF800);
    ASSERT_TRUE(BuildMipmaps(image));
    EXPECT_FALSE(image.IsLocked());
    ASSERT_TRUE(image.Lock(1));
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>(4, 0x780F)));
    image.Unlock();
    ASSERT_TRUE(image.Lock(2));
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>(1, 0x780F)));
    image.Unlock();

    // Alpha survives; the top byte of a 32-bit channel does not overflow.
    struct Case {
        uint32_t code, a, b, average;
    };
    // In the last case the alpha is (0xFF + 0x7F) / 2 = 0xBF and the green 0xFF / 2 = 0x7F, both
    // rounded down.
    const Case cases[] = {
        {140, 0xF00F, 0xF00F, 0xF00F},
        {142, 0x8000 | 0x7C00, 0x8000, 0x8000 | 0x3C00},
        {152, 0xFF000000, 0xFF000000, 0xFF000000},
        {154, 0xFF00FF00, 0x7F000000, 0xBF007F00},
    };
    for (const Case& c : cases) {
        CMemoryImage texture;
        ASSERT_TRUE(texture.Create(2, 2, Format(c.code), 0, 2));
        SetPixel(texture, 0, 0, c.a);
        SetPixel(texture, 1, 0, c.b);
        SetPixel(texture, 0, 1, c.a);
        SetPixel(texture, 1, 1, c.b);
        ASSERT_TRUE(BuildMipmaps(texture));
        ASSERT_TRUE(texture.Lock(1));
        EXPECT_EQ(GetPixel(texture, 0, 0), c.average) << c.code;
        texture.Unlock();
    }

    // Building the chain locks the levels itself, so an image that is already locked is refused
    // and keeps its size.
    image.m_Flags |= kImageLockWrite;
    EXPECT_FALSE(BuildMipmaps(image));
    EXPECT_EQ(image.m_Width, 4u);
}

TEST(PrimitivesTest, ScreenGroupOnBothLayouts) {
    const CPixelFormat r5g5b5 = Format(136);
    CMemoryImage image;
    ASSERT_TRUE(image.Create(6, 4, Format(138), 0, 1));
    FillAll(image, 0);
    PutPixelBlend16(image, 0xFFFFFFFF, 1, 1);
    // White over black is halved. The mask 0xF7DE clears the lowest bit of each channel, so that
    // the shift moves no bit into the channel below: 0xF7DE >> 1 = 0x7BEF. In five bits a channel
    // the same step gives 0x7BDE >> 1 = 0x3DEF.
    EXPECT_EQ(GetPixel(image, 1, 1), 0x7BEFu);
    EXPECT_EQ(ScreenBlendMask(), 0xF7DE);

    SetScreenPixelFormatSource(&r5g5b5);
    EXPECT_EQ(ScreenBlendMask(), 0x7BDE);
    CMemoryImage screen;
    ASSERT_TRUE(screen.Create(6, 4, r5g5b5, 0, 1));
    FillAll(screen, 0);
    PutPixelBlend16(screen, 0xFFFFFFFF, 2, 2);
    EXPECT_EQ(GetPixel(screen, 2, 2), 0x3DEFu);
    PutPixel16(screen, 0xFFFF0000, 0, 0);
    EXPECT_EQ(GetPixel(screen, 0, 0), 0x7C00u);
    // The screen format outlives this call and the local format it points to. The drawing below
    // expects 5-6-5 pixels again.
    SetScreenPixelFormatSource(nullptr);

    FillAll(image, 0);
    // Both ends are drawn, so a line from 2 to 2 is one pixel. The last argument is the fixed
    // coordinate, here the row; for the vertical lines it is the column.
    HLine16(image, 0xFFFFFFFF, 2, 2, 0);
    EXPECT_EQ(PixelsEqualTo(image, 0xFFFF), (CPointSet{{2, 0}}));
    HLineBlend16(image, 0xFFFFFFFF, 1, 3, 1);
    EXPECT_EQ(PixelsEqualTo(image, 0x7BEF), (CPointSet{{1, 1}, {2, 1}, {3, 1}}));
    VLine16(image, 0xFF00FF00, 0, 3, 5);
    EXPECT_EQ(PixelsEqualTo(image, 0x07E0), (CPointSet{{5, 0}, {5, 1}, {5, 2}, {5, 3}}));
    VLineBlend16(image, 0xFFFFFFFF, 2, 3, 0);
    EXPECT_EQ(PixelsEqualTo(image, 0x7BEF).size(), 5u);
    // Ends outside the image are cut, not written.
    HLine16(image, 0xFFFFFFFF, -5, 100, 3);
    VLine16(image, 0xFFFFFFFF, -5, 100, 4);
    HLine16(image, 0xFFFFFFFF, 0, 5, 4);
    PutPixel16(image, 0xFFFFFFFF, 6, 0);
    // One pixel is left from the first line, row 3 adds 6, and column 4 adds 3, as its crossing
    // with row 3 is already counted. Row 4 and column 6 lie outside and add nothing.
    EXPECT_EQ(PixelsEqualTo(image, 0xFFFF).size(), 1u + 6 + 3);
}

TEST(PrimitivesTest, RowKernelsWriteExactlyTheirCount) {
    // Odd and even counts from element 1 on would reveal a kernel that handles pixels in pairs and
    // writes one too many at either end.
    for (uint32_t count = 1; count <= 5; ++count) {
        uint16_t row[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        FillRow16(row + 1, count, 0xABCD);
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(row[i], i >= 1 && i <= count ? 0xABCD : 1) << count << " " << i;
        uint16_t blend[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        BlendRow16(blend + 1, count, 0, 0xF7DE);
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(blend[i], i >= 1 && i <= count ? 0x7BEF : 0xFFFF) << count << " " << i;
    }
    uint16_t block[3][4] = {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                            {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                            {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
    // The arguments after the pointer are pitch, width and height: three columns from column 1 on,
    // in rows 0 and 1. Row 2 has to stay white.
    DarkenRect16(&block[0][1], 4, 3, 2, 0xF7DE);
    EXPECT_EQ(block[0][0], 0xFFFF);
    EXPECT_EQ(block[0][3], 0x7BEF);
    EXPECT_EQ(block[1][1], 0x7BEF);
    EXPECT_EQ(block[2][1], 0xFFFF);
    FillRect16(&block[1][0], 4, 2, 2, 0x1111);
    EXPECT_EQ(block[2][1], 0x1111);
    EXPECT_EQ(block[2][2], 0xFFFF);
}

TEST(PrimitivesTest, DarkenByMaskFollowsTheDirtyCells) {
    // A shadow picture of 64 one-pixel cells scaled twice onto the target; the dirty run covers
    // cells 56 to 59 of row 1.
    CMemoryImage source, target;
    ASSERT_TRUE(source.Create(64, 2, Format(140), 0, 1));
    ASSERT_TRUE(target.Create(128, 4, Format(138), 0, 1));
    // The value 0x0FFF, with alpha 0, stands for an undrawn shadow pixel, and the black 0x0000 set
    // below counts as drawn.
    FillAll(source, 0x0FFF);
    FillAll(target, 0xFFFF);
    SetPixel(source, 57, 1, 0x0000);
    SetPixel(source, 10, 1, 0x0000); // outside the dirty cells
    // Cell n of a row is bit 63 - n, so 0xF0, bits 4 to 7, marks cells 56 to 59.
    uint64_t rows[2] = {0, 0xF0};
    CDirtyCells cells;
    cells.rows = rows;
    cells.rowCount = 2;
    cells.minRow = 1;
    cells.maxRow = 1;
    cells.cellWidth = 1;
    // The target is twice the source in both directions, so one source pixel darkens a block of 2
    // by 2, and source row 1 becomes target rows 2 and 3.
    DarkenByMask(target, source, cells);
    EXPECT_FALSE(target.IsLocked());
    // Source columns 57 (drawn) and 58 (after a drawn pixel): target columns 114 to 117.
    EXPECT_EQ(PixelsEqualTo(target, 0x7BEF),
              (CPointSet{
                  {114, 2}, {115, 2}, {116, 2}, {117, 2}, {114, 3}, {115, 3}, {116, 3}, {117, 3}}));

    // A run reaching the last cell also darkens the block right of its last darkened one.
    rows[1] = 0xF;
    FillAll(source, 0x0FFF);
    FillAll(target, 0xFFFF);
    SetPixel(source, 61, 1, 0x0000);
    DarkenByMask(target, source, cells);
    // Column 61 is drawn, 62 follows a drawn pixel, and the extra block is column 63: three blocks
    // of 4 pixels.
    EXPECT_EQ(PixelsEqualTo(target, 0x7BEF).size(), 12u);

    // Past the target's right edge the extra block is cut away.
    FillAll(source, 0x0FFF);
    FillAll(target, 0xFFFF);
    SetPixel(source, 63, 1, 0x0000);
    DarkenByMask(target, source, cells);
    EXPECT_EQ(PixelsEqualTo(target, 0x7BEF).size(), 4u);
    SetPixel(source, 63, 1, 0x0FFF);
    SetPixel(source, 62, 1, 0x0000);
    FillAll(target, 0xFFFF);
    DarkenByMask(target, source, cells);
    // Columns 62 and 63 are darkened, and the extra block would start at target column 128, just
    // past the edge.
    EXPECT_EQ(PixelsEqualTo(target, 0x7BEF).size(), 8u);
}

} // namespace
