/*
 * Tests the format table, the helpers that read channel masks, and the conversion of single
 * pixels. A format can be set from its numeric code or from a full layout, and GetCode and
 * Describe search the table for the way back. ColorToPixel turns a 32-bit colour into a pixel of a
 * format, and ConvertPixel moves a pixel from one format to another by the channel masks.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gfx2d/color.h"
#include "gfx2d/pixel_format.h"
#include "test_images.h"

namespace {

TEST(MaskTest, ShiftAndWidthOfTheLowestRun) {
    struct Case {
        uint32_t mask, shift, width;
    };
    // Only the lowest unbroken run of ones counts: 0x0F0F has shift 0 and width 4, its upper run
    // ignored. An empty mask gives 0 for both.
    const Case cases[] = {{0x7C00, 10, 5},     {0x00F0, 4, 4}, {0x0101, 0, 1}, {0xF800, 11, 5},
                          {0xFF000000, 24, 8}, {0, 0, 0},      {0x0F0F, 0, 4}, {0xFFFFFFFF, 0, 32}};
    for (const Case& c : cases) {
        EXPECT_EQ(MaskShift(c.mask), c.shift) << std::hex << c.mask;
        EXPECT_EQ(CountMaskBits(c.mask), c.width) << std::hex << c.mask;
    }
}

TEST(PixelFormatTest, TableHasFortySevenRowsWithTheirCodesAndNames) {
    int count = 0;
    const CNamedPixelFormat* rows = GetNamedPixelFormats(&count);
    ASSERT_EQ(count, 47);
    std::set<uint32_t> codes;
    for (int i = 0; i < count; ++i) {
        // The second part of the insert result is false when the code is already in the set, so a
        // duplicate row fails here.
        EXPECT_TRUE(codes.insert(rows[i].code).second) << rows[i].code;
        EXPECT_GE(rows[i].code, 128u);
        EXPECT_LE(rows[i].code, 181u);
    }
    // Codes 128 to 181 are 54 numbers; without these seven gaps, 47 remain, one for each row.
    for (uint32_t missing : {143u, 144u, 145u, 146u, 147u, 156u, 157u})
        EXPECT_EQ(codes.count(missing), 0u) << missing;
    // Every row is found again by its own layout unless an earlier row shares it.
    for (int i = 0; i < count; ++i) {
        CPixelFormat format;
        format.Set(rows[i].bpp, rows[i].flags, rows[i].fourCC, rows[i].masks[0], rows[i].masks[1],
                   rows[i].masks[2], rows[i].masks[3]);
        EXPECT_EQ(format.GetCode(), rows[i].code) << rows[i].name;
        EXPECT_EQ(format.Describe(), rows[i].name);
    }
}

TEST(PixelFormatTest, SetCodeGetCodeAndDescribe) {
    const CPixelFormat d15s1 = Format(173);
    EXPECT_EQ(d15s1.m_Masks[0], 0x1u);
    EXPECT_EQ(d15s1.m_Masks[3], 0xFFFEu);
    EXPECT_EQ(d15s1.Describe(), "d15s1");
    const CPixelFormat s1d15 = Format(174);
    EXPECT_EQ(s1d15.m_Masks[0], 0x8000u);
    EXPECT_EQ(s1d15.m_Masks[3], 0x7FFFu);
    EXPECT_EQ(s1d15.Describe(), "s1d15");

    CPixelFormat kept = Format(138);
    // Code 143 has no row in the table, and such a code leaves the format as it was instead of
    // clearing it.
    kept.SetCode(143);
    EXPECT_TRUE(kept.IsEqual(Format(138)));

    CPixelFormat cleared = Format(154);
    cleared.Clear();
    EXPECT_EQ(cleared.GetCode(), 128u);
    EXPECT_EQ(cleared.Describe(), "unknown");

    CPixelFormat dxt1 = Format(177);
    EXPECT_EQ(dxt1.m_FourCC, 0x31545844u);
    EXPECT_FALSE(dxt1.IsEqual(Format(178)));
}

TEST(PixelFormatTest, DescribeOfALayoutWithoutRow) {
    CPixelFormat format;
    // The masks include an alpha bit, but the flags say plain rgb, so no row matches. The text
    // then spells out flags, depth and masks in hex.
    format.Set(16, 0x1, 0, 0x7C00, 0x3E0, 0x1F, 0x8000);
    EXPECT_EQ(format.GetCode(), 128u);
    EXPECT_EQ(format.Describe(), "unknown : rgb (1), bpp 16, r 7c00, g 3e0, b 1f, a 8000");

    format.Set(16, 0x80D, 0, 0, 0, 0, 0xFFF0);
    EXPECT_EQ(format.Describe(),
              "unknown : rgb alpha depth integer (80d), bpp 16, r 0, g 0, b 0, a fff0");

    format.Set(8, 0x20, 0x31545844, 0, 0, 0, 0);
    EXPECT_EQ(format.Describe(), "unknown : bpp 8, fourCC DXT1, r 0, g 0, b 0, a 0");
}

TEST(PixelFormatTest, ColorToPixel) {
    struct Case {
        uint32_t code, colour, pixel;
    };
    // The alpha bits stay clear: opaque white in format 140 is 0x0FFF. For 134, grey 0x80 keeps
    // its top 3, 3 and 2 bits, binary 100 100 10, which is 0x92. The paletted format 132 takes the
    // colour as an index, and the depth format 161 and luminance format 158 give 0.
    const Case cases[] = {
        {138, 0xFFFF00FF, 0xF81F},   {154, 0xFF102030, 0x00102030}, {132, 7, 7},
        {161, 0xFFFFFFFF, 0},        {136, 0xFFFFFFFF, 0x7FFF},     {140, 0xFFFFFFFF, 0x0FFF},
        {148, 0x00123456, 0x123456}, {134, 0xFF808080, 0x92},       {152, 0x00FF0000, 0xFF000000},
        {158, 0xFFFFFFFF, 0},        {139, 0x00FF0000, 0x1F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPixelFormat::ColorToPixel(Format(c.code), c.colour), c.pixel)
            << c.code << " " << std::hex << c.colour;
}

TEST(ColorTest, ChannelsAbove255CountAs255) {
    // The channels come in as red, green, blue, alpha and are packed with alpha on top, so the
    // clamped 300 appears as the second byte, 0xFF.
    EXPECT_EQ(uint32_t(CColor(300, 16, 32, 255)), 0xFFFF1020u);
    EXPECT_EQ(uint32_t(CColor(1, 2, 3, 1000)), 0xFF010203u);
    EXPECT_EQ(uint32_t(CColor(0, 0, 0, 0)), 0u);
}

TEST(PixelFormatTest, ConvertPixel) {
    struct Case {
        uint32_t destination, source, value, result;
    };
    // Unlike the image copies, a missing source alpha stays 0 here: 0x001F from 138 to 154 gives
    // 0x000000F8. Depth is moved by its mask as well, so 0x80000000 keeps its top 16 bits, 0x8000,
    // without being read as a float.
    const Case cases[] = {
        {136, 138, 0xFFFF, 0x7FFF},         {150, 136, 0x7FFF, 0x00F8F8F8},
        {140, 154, 0x80FF0000, 0x8F00},     {138, 154, 0x80FF0000, 0xF800},
        {154, 138, 0x001F, 0x000000F8},     {139, 138, 0xF800, 0x001F},
        {152, 150, 0x00FF8001, 0xFF800100}, {138, 132, 0xFF, 0}, // no colour masks in the source
        {161, 165, 0x80000000, 0x8000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPixelFormat::ConvertPixel(Format(c.destination), Format(c.source), c.value),
                  c.result)
            << c.destination << " <- " << c.source;
}

} // namespace
