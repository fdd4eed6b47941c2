/*
 * Tests the copies that convert between pixel formats: plain and keyed copies, palette lookups,
 * depth transforms and clipped rectangle blits. ConvertOne sends a single pixel through a copy,
 * while the larger tests build small pictures and compare them pixel by pixel. Formats are given
 * by their numeric codes, and expected values are either written out or worked out with
 * CPixelFormat::ConvertPixel. Destinations are mostly filled with a known value first, so that a
 * pixel the copy left alone can be told from a converted one.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "gfx2d/image_convert.h"
#include "test_images.h"

namespace {

// One pixel converted from one format to another.
uint32_t ConvertOne(uint32_t destinationCode, uint32_t sourceCode, uint32_t value,
                    bool keyed = false, uint32_t key = 0) {
    CMemoryImage source, destination;
    EXPECT_TRUE(source.Create(1, 1, Format(sourceCode), 0, 1));
    EXPECT_TRUE(destination.Create(1, 1, Format(destinationCode), 0, 1));
    SetPixel(source, 0, 0, value);
    // The marker is cut to the destination's depth, so an untouched 16-bit pixel reads back as
    // 0xBEEF; DepthTransforms relies on that.
    SetPixel(destination, 0, 0, 0xDEADBEEF);
    if (keyed)
        CopyImageKeyed(destination, source, key);
    else
        CopyImage(destination, source);
    return GetPixel(destination, 0, 0);
}

TEST(ConvertImageTest, RgbPairs) {
    struct Case {
        uint32_t destination, source, value, result;
    };
    // Narrow channels move to the top of wider ones without repeating their bits: 5-bit 31 becomes
    // 0xF8, not 0xFF, so 0x7FFF in format 136 gives 0xFFF8F8F8 in 154. The alpha is full there
    // because the source has none. From 154 to 140 the alpha 0x80 is carried over as 8, and from
    // 154 to 155 red and blue change places.
    const Case cases[] = {
        {136, 138, 0xFFFF, 0x7FFF},         {154, 136, 0x7FFF, 0xFFF8F8F8},
        {140, 154, 0x80FF0000, 0x8F00},     {138, 154, 0x80FF0000, 0xF800},
        {148, 138, 0xF81F, 0xF800F8},       {134, 150, 0xFFFFFF, 0xFF},
        {150, 134, 0xE0, 0xE00000},         {142, 138, 0x001F, 0x801F},
        {138, 148, 0x00FF00, 0x07E0},       {136, 136, 0x1234, 0x1234},
        {155, 154, 0x80102030, 0x80302010}, {150, 152, 0xAABBCC00, 0xAABBCC},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertOne(c.destination, c.source, c.value), c.result)
            << c.destination << " <- " << c.source;
}

TEST(ConvertImageTest, KeyedCopies) {
    // A keyed pixel becomes transparent black; others get the full alpha mask.
    EXPECT_EQ(ConvertOne(142, 138, 0xF81F, true, 0xF81F), 0u);
    // White looks unchanged but was converted: 0xFFFF becomes 0x7FFF in five bits a channel, and
    // the alpha bit 0x8000 is added.
    EXPECT_EQ(ConvertOne(142, 138, 0xFFFF, true, 0xF81F), 0xFFFFu);
    // 24-bit keys are compared on their low 24 bits.
    EXPECT_EQ(ConvertOne(154, 148, 0xFF00FF, true, 0xAAFF00FF), 0u);
    // A source with alpha ignores the key.
    EXPECT_EQ(ConvertOne(140, 154, 0xFF000000, true, 0xFF000000), 0xF000u);
}

TEST(ConvertImageTest, EveryPairOfRgbDepthsKeepsWhiteAndBlack) {
    const uint32_t codes[] = {134, 136, 138, 148, 150, 154};
    for (uint32_t from : codes)
        for (uint32_t to : codes) {
            const CPixelFormat source = Format(from), destination = Format(to);
            // ColorToPixel leaves the alpha bits clear, so the source's alpha mask is added to
            // make the white opaque.
            const uint32_t white =
                CPixelFormat::ColorToPixel(source, 0xFFFFFFFF) | source.m_Masks[3];
            // A source without alpha counts as opaque, which ConvertPixel alone does not do, so
            // the destination's alpha mask is added here. The same rule makes 0 from format 136
            // arrive in 154 as 0xFF000000, while 0 from 154 stays 0.
            const uint32_t expected =
                CPixelFormat::ConvertPixel(destination, source, white) |
                (source.HasFlag(CPixelFormat::Alpha) ? 0 : destination.m_Masks[3]);
            EXPECT_EQ(ConvertOne(to, from, white), expected) << to << " <- " << from;
            EXPECT_EQ(ConvertOne(to, from, 0),
                      destination.m_Masks[3] & (source.HasFlag(CPixelFormat::Alpha) ? 0 : ~0u))
                << to << " <- " << from;
        }
}

// Index 200 lies past the four palette entries and has to give 0 in each case, keyed or not,
// instead of reading beyond the palette.
TEST(ConvertImageTest, PalettedSources) {
    // Palette entries red, green, blue, white; the picture's indices 0, 2 and 200 (no entry).
    struct Case {
        uint32_t palette, destination;
        bool keyed;
        uint32_t key;
        uint32_t pixels[3];
    };
    // For example, the blue entry 0x001F of a 138 palette widens to 0xF8 and takes full alpha in
    // format 154, giving 0xFF0000F8. With key 2 into format 142, red 0xF800 becomes 0x7C00 plus
    // the alpha bit, 0xFC00, and the blue index 2 gives 0. Key 300 matches no one-byte index, so
    // both valid indices keep their colours.
    const Case cases[] = {
        // Any conversion compares the index with the key, 0 when unkeyed: index 0 gives 0.
        {148, 138, false, 0, {0, 0x001F, 0}},
        {138, 136, false, 0, {0, 0x001F, 0}},
        {138, 154, false, 0, {0, 0xFF0000F8, 0}},
        // Into the palette's own format an unkeyed copy takes the entries as they are.
        {138, 138, false, 0, {0xF800, 0x001F, 0}},
        {148, 148, false, 0, {0xFF0000, 0x0000FF, 0}},
        // Keyed, only the key index gives 0, whatever the destination.
        {138, 136, true, 0, {0, 0x001F, 0}},
        {138, 142, true, 2, {0xFC00, 0, 0}},
        {138, 138, true, 2, {0xF800, 0, 0}},
        {138, 138, true, 300, {0xF800, 0x001F, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.destination << " <- palette " << c.palette
                                        << (c.keyed ? " keyed " : " ") << c.key);
        CMemoryImage picture;
        ASSERT_TRUE(picture.CreatePaletted(3, 1, Format(132), 4, 1, Format(c.palette)));
        CImageView& palette = picture.GetPalette();
        const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
        // The palette is an image one row high, so entry n is its pixel (n, 0), written in the
        // palette's own format.
        for (uint32_t n = 0; n < 4; ++n)
            SetPixel(palette, n, 0, CPixelFormat::ColorToPixel(palette.m_Format, colours[n]));
        const uint8_t indices[3] = {0, 2, 200};
        std::memcpy(picture.m_pPixels, indices, 3);
        CMemoryImage destination;
        ASSERT_TRUE(destination.Create(3, 1, Format(c.destination), 0, 1));
        // No expected pixel equals 0x1111, so a pixel the copy skips shows up as a failure.
        FillAll(destination, 0x1111);
        if (c.keyed)
            CopyImagePalKeyed(destination, picture, palette, c.key);
        else
            CopyImagePal(destination, picture, palette);
        EXPECT_EQ(Pixels(destination), (std::vector<uint32_t>(c.pixels, c.pixels + 3)));
    }

    CMemoryImage picture;
    // The picture does own a palette, but CopyImage is not handed it and does not look for it;
    // only CopyImagePal and CopyImagePalKeyed take one.
    ASSERT_TRUE(picture.CreatePaletted(3, 1, Format(132), 4, 1, Format(138)));
    // Without a palette, or from a luminance picture, nothing changes.
    CMemoryImage destination, luminance;
    ASSERT_TRUE(destination.Create(3, 1, Format(138), 0, 1));
    FillAll(destination, 0x1111);
    CopyImage(destination, picture);
    ASSERT_TRUE(luminance.Create(3, 1, Format(158), 0, 1));
    FillAll(luminance, 0x80);
    CopyImage(destination, luminance);
    EXPECT_EQ(Pixels(destination), (std::vector<uint32_t>(3, 0x1111)));
}

TEST(ConvertImageTest, EveryPaletteDepthIntoEveryRgbDepth) {
    const uint32_t palettes[] = {136, 138, 148, 150, 154};
    const uint32_t destinations[] = {134, 136, 138, 148, 150, 154};
    for (uint32_t paletteCode : palettes)
        for (uint32_t destinationCode : destinations) {
            const CPixelFormat paletteFormat = Format(paletteCode);
            const CPixelFormat destinationFormat = Format(destinationCode);
            CMemoryImage picture, destination;
            ASSERT_TRUE(picture.CreatePaletted(2, 1, Format(132), 2, 1, paletteFormat));
            SetPixel(picture.GetPalette(), 0, 0,
                     CPixelFormat::ColorToPixel(paletteFormat, 0xFFFF8000));
            SetPixel(picture.GetPalette(), 1, 0,
                     CPixelFormat::ColorToPixel(paletteFormat, 0xFF0080FF));
            // The indices run against x, so that a copy which ignored them and took the entries in
            // order would fail.
            SetPixel(picture, 0, 0, 1);
            SetPixel(picture, 1, 0, 0);
            ASSERT_TRUE(destination.Create(2, 1, destinationFormat, 0, 1));
            CopyImagePal(destination, picture, picture.GetPalette());
            for (uint32_t x = 0; x < 2; ++x) {
                // Entry 1 - x undoes the reversed indices. Equal formats must keep the entry bit
                // for bit. Otherwise index 1 is converted and its alpha forced to full, as
                // ConvertPixel does not fill the alpha when the palette format has none.
                const uint32_t entry = GetPixel(picture.GetPalette(), 1 - x, 0);
                // Index 0 (at x = 1) is the key of an unkeyed conversion.
                const uint32_t expected =
                    destinationFormat.IsEqual(paletteFormat) ? entry
                    : x == 1
                        ? 0
                        : (CPixelFormat::ConvertPixel(destinationFormat, paletteFormat, entry) &
                           ~destinationFormat.m_Masks[3]) |
                              destinationFormat.m_Masks[3];
                EXPECT_EQ(GetPixel(destination, x, 0), expected)
                    << destinationCode << " <- palette " << paletteCode;
            }
        }
}

TEST(ConvertImageTest, DepthTransforms) {
    struct Case {
        uint32_t destination;
        float depth;
        uint32_t result;
    };
    const Case cases[] = {
        {166, 0.5f, 32767},      {168, 0.5f, 0x40000000}, {161, 0.5f, 0xF000},
        {166, 0.0f, 0},          {168, 0.0f, 0},          {161, 0.0f, 0},
        {168, 1.0f, 0x80000000}, {161, 0.75f, 0xF400},    {166, 1.0f, 65535},
    };
    // The bit cast carries the float through the integer pixel setter unchanged; a plain
    // conversion would turn 0.5 into 0.
    for (const Case& c : cases)
        EXPECT_EQ(ConvertOne(c.destination, 165, std::bit_cast<uint32_t>(c.depth)), c.result)
            << c.destination << " " << c.depth;
    // Integer to integer converts nothing.
    EXPECT_EQ(ConvertOne(166, 168, 0x12345678), 0xBEEFu);
}

TEST(ConvertImageTest, CommonAreaAndRowOrder) {
    CMemoryImage wide, square;
    ASSERT_TRUE(wide.Create(100, 50, Format(138), 0, 1));
    ASSERT_TRUE(square.Create(64, 64, Format(136), 0, 1));
    FillAll(wide, 0xFFFF);
    FillAll(square, 0x1234);
    // The common area is 64 by 50 pixels, so columns 0 to 63 of rows 0 to 49 are converted and
    // rows 50 to 63 keep their fill.
    CopyImage(square, wide);
    EXPECT_EQ(GetPixel(square, 63, 49), 0x7FFFu);
    EXPECT_EQ(GetPixel(square, 0, 50), 0x1234u);
    EXPECT_EQ(GetPixel(square, 63, 63), 0x1234u);

    CMemoryImage bottomUp, topDown;
    // A negative pitch stores the bottom row first in memory. The copy has to go by picture rows:
    // one in memory order would put the red pixel at (0, 2) instead of (0, 0).
    ASSERT_TRUE(bottomUp.Create(2, 3, Format(150), -2, 1));
    ASSERT_TRUE(topDown.Create(2, 3, Format(154), 0, 1));
    FillAll(bottomUp, 0);
    SetPixel(bottomUp, 0, 0, 0x00FF0000);
    CopyImage(topDown, bottomUp);
    EXPECT_EQ(GetPixel(topDown, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(GetPixel(topDown, 0, 2), 0xFF000000u);
    // Equal formats copy rows, whatever the pitches.
    CMemoryImage copy;
    ASSERT_TRUE(copy.Create(2, 3, Format(150), 4, 1));
    CopyImage(copy, bottomUp);
    EXPECT_EQ(GetPixel(copy, 0, 0), 0x00FF0000u);
    EXPECT_EQ(GetPixel(copy, 1, 2), 0u);
}

TEST(BlitTest, RectanglesAreCutAndStartAtTheCutCorners) {
    CMemoryImage source, destination;
    ASSERT_TRUE(source.Create(4, 4, Format(138), 0, 1));
    ASSERT_TRUE(destination.Create(4, 4, Format(138), 0, 1));
    // Each pixel value names its place: 0x100 * y + x + 1 makes 0x103 the pixel at column 2, row
    // 1. The added 1 keeps every value apart from the 0 the destination is filled with.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) SetPixel(source, x, y, 0x100 * y + x + 1);
    SetPixel(source, 1, 1, 0xF81F);

    FillAll(destination, 0);
    // Rectangle edges are inclusive, so both are 4 by 4. Cutting one row and one column off the
    // destination moves the source start to (1, 1), and destination (2, 2) takes source (3, 3),
    // 0x304. The key is passed as a colour, 0xFFFF00FF, and matches the 5-6-5 pixel 0xF81F.
    BlitImageTransparent(destination, CRect(-1, -1, 2, 2), source, CRect(0, 0, 3, 3), 0xFFFF00FF);
    // Destination (0,0) takes source (1,1), the key, and stays 0; (1,0) takes source (2,1).
    EXPECT_EQ(GetPixel(destination, 0, 0), 0u);
    EXPECT_EQ(GetPixel(destination, 1, 0), 0x103u);
    EXPECT_EQ(GetPixel(destination, 2, 2), 0x304u);
    EXPECT_EQ(GetPixel(destination, 3, 3), 0u);

    FillAll(destination, 0);
    Blit16(destination, CRect(1, 0, 3, 2), source, CRect(-1, 0, 1, 2));
    // Source column -1 does not exist: the copy starts one column further on both sides.
    EXPECT_EQ(GetPixel(destination, 1, 0), 0u);
    EXPECT_EQ(GetPixel(destination, 2, 0), 0x1u);
    EXPECT_EQ(GetPixel(destination, 3, 2), 0x202u);
    EXPECT_EQ(GetPixel(destination, 3, 3), 0u);
    // Nothing of the two rectangles lines up.
    FillAll(destination, 0);
    // Destination columns 2 and 3 would take source columns -2 and -1, while source columns 0 and
    // 1 belong to destination columns 4 and 5. No pixel has both its ends inside, so nothing may
    // be written.
    Blit16(destination, CRect(2, 2, 5, 5), source, CRect(-2, 0, 1, 3));
    EXPECT_EQ(Pixels(destination), std::vector<uint32_t>(16, 0));
    FillAll(destination, 0);
    Blit16(destination, CRect(0, 0, 1, 1), source, CRect(2, 2, 3, 3));
    // Pixels lists the picture row by row, so element 5 is (1, 1) of the 4 by 4 picture, which
    // takes source (3, 3).
    EXPECT_EQ(Pixels(destination)[0], 0x203u);
    EXPECT_EQ(Pixels(destination)[5], 0x304u);
    EXPECT_EQ(Pixels(destination)[2], 0u);

    // Other formats or depths are left alone.
    CMemoryImage other;
    ASSERT_TRUE(other.Create(4, 4, Format(136), 0, 1));
    FillAll(other, 0);
    // Both formats are 16 bits deep, so a test of the depth alone would let this copy through with
    // wrong colours.
    Blit16(other, other.Bounds(), source, source.Bounds());
    EXPECT_EQ(Pixels(other), std::vector<uint32_t>(16, 0));

    CMemoryImage wide, wideCopy;
    ASSERT_TRUE(wide.Create(3, 2, Format(150), 0, 1));
    ASSERT_TRUE(wideCopy.Create(3, 2, Format(150), 0, 1));
    FillAll(wide, 0xABCDEF);
    FillAll(wideCopy, 0);
    // The same inclusive rectangles at 32 bits a pixel: a block of 2 by 2 lands in columns 1 and
    // 2, and column 0 keeps its zeros in both rows.
    CopyImageRect(wideCopy, CRect(1, 0, 2, 1), wide, CRect(0, 0, 2, 1));
    EXPECT_EQ(Pixels(wideCopy),
              (std::vector<uint32_t>{0, 0xABCDEF, 0xABCDEF, 0, 0xABCDEF, 0xABCDEF}));
}

} // namespace
