/*
 * Checks the translation between CPixelFormat and DirectDraw's DDPIXELFORMAT in both directions,
 * and the display modes read from the driver's records. Two small builders, one for each side,
 * turn a row of numbers into a format or a record, so that a table can pair an input with its
 * exact result. Formats going out are compared word by word, records coming in are compared as
 * whole formats, and the named colour formats are sent there and back.
 */
#include "platform/dd_pixel_format.h"

#include "platform/directx.h"

#include <gtest/gtest.h>

namespace {

// What the four masks hold depends on the flags. In the tables below, colour formats use them as
// red, green, blue and alpha, luminance formats put luminance in m2 and alpha in m3, and depth
// formats put stencil in m0 and depth in m3.
CPixelFormat Make(uint32_t bpp, uint32_t flags, uint32_t fourCC, uint32_t m0, uint32_t m1,
                  uint32_t m2, uint32_t m3) {
    CPixelFormat format;
    format.Set(bpp, flags, fourCC, m0, m1, m2, m3);
    return format;
}

// The four words go in under their colour names, but DirectDraw overlays other meanings on the
// same storage, so w1 also carries a luminance mask or a stencil depth, depending on the flags.
DDPIXELFORMAT Record(uint32_t flags, uint32_t fourCC, uint32_t count, uint32_t w1, uint32_t w2,
                     uint32_t w3, uint32_t w4) {
    DDPIXELFORMAT record;
    record.dwFlags = flags;
    record.dwFourCC = fourCC;
    record.dwRGBBitCount = count;
    record.dwRBitMask = w1;
    record.dwGBitMask = w2;
    record.dwBBitMask = w3;
    record.dwRGBAlphaBitMask = w4;
    return record;
}

// The size is held against a literal 32 and not against the expected record, because Record does
// not set dwSize.
void ExpectRecord(const DDPIXELFORMAT& actual, const DDPIXELFORMAT& expected) {
    EXPECT_EQ(actual.dwSize, 32u);
    EXPECT_EQ(actual.dwFlags, expected.dwFlags);
    EXPECT_EQ(actual.dwFourCC, expected.dwFourCC);
    EXPECT_EQ(actual.dwRGBBitCount, expected.dwRGBBitCount);
    EXPECT_EQ(actual.dwRBitMask, expected.dwRBitMask);
    EXPECT_EQ(actual.dwGBitMask, expected.dwGBitMask);
    EXPECT_EQ(actual.dwBBitMask, expected.dwBBitMask);
    EXPECT_EQ(actual.dwRGBAlphaBitMask, expected.dwRGBAlphaBitMask);
}

TEST(DDPixelFormat, NamedFormatsGoToDirectDrawRecords) {
    struct Case {
        uint32_t code;
        DDPIXELFORMAT expected;
    };
    const Case cases[] = {
        {CPixelFormat::CodeR5G6B5, Record(DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0)},
        {CPixelFormat::CodeR5G5B5, Record(DDPF_RGB, 0, 16, 0x7C00, 0x3E0, 0x1F, 0)},
        {CPixelFormat::CodeA8R8G8B8,
         Record(DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)},
        {CPixelFormat::CodePalette8, Record(DDPF_RGB | DDPF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0)},
        // Depth: the bit depth shares the bit count's word, the z mask the green mask's.
        {CPixelFormat::CodeD16, Record(DDPF_ZBUFFER, 0, 16, 0, 0xFFFF, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ExpectRecord(ToDDPixelFormat(CPixelFormat::FromCode(c.code)), c.expected);
    }
    // The table built its depth row through the colour names. Reading the depth names as well
    // fails if the structure does not overlay them on the same words.
    const DDPIXELFORMAT d16 = ToDDPixelFormat(CPixelFormat::FromCode(CPixelFormat::CodeD16));
    EXPECT_EQ(d16.dwZBufferBitDepth, 16u);
    EXPECT_EQ(d16.dwZBitMask, 0xFFFFu);
}

TEST(DDPixelFormat, EveryKindOfLayoutGoesToItsFlagsAndWords) {
    struct Case {
        const char* what;
        CPixelFormat format;
        DDPIXELFORMAT expected;
    };
    // In the stencil row the count word is 24, the bits of the z mask 0xFFFFFF, and not the
    // pixel's 32, while the red word is 8, the bits set in 0xFF000000. The FourCC row drops its 16
    // bits per pixel, so the record's count is 0.
    const Case cases[] = {
        {"FourCC", Make(16, CPixelFormat::FourCC, 0x32595559, 0, 0, 0, 0),
         Record(DDPF_FOURCC, 0x32595559, 0, 0, 0, 0, 0)},
        {"luminance with alpha", Make(16, 0x100 | 0x4, 0, 0, 0, 0xFF, 0xFF00),
         Record(DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 0, 16, 0xFF, 0, 0, 0xFF00)},
        // Stencil: depth in the red mask's word, mask in the blue mask's.
        {"depth with stencil", Make(32, 0x8 | 0x200, 0, 0xFF000000, 0, 0, 0xFFFFFF),
         Record(DDPF_ZBUFFER | DDPF_STENCILBUFFER, 0, 24, 8, 0xFFFFFF, 0xFF000000, 0)},
        {"integer depth bit dropped", Make(32, 0x8 | 0x800, 0, 0, 0, 0, 0xFFFFFFFF),
         Record(DDPF_ZBUFFER, 0, 32, 0, 0xFFFFFFFF, 0, 0)},
        {"1-bit palette", Make(1, 0x40, 0, 0, 0, 0, 0),
         Record(DDPF_RGB | DDPF_PALETTEINDEXED1, 0, 1, 0, 0, 0, 0)},
        {"2-bit palette", Make(2, 0x40, 0, 0, 0, 0, 0),
         Record(DDPF_RGB | DDPF_PALETTEINDEXED2, 0, 2, 0, 0, 0, 0)},
        {"4-bit palette", Make(4, 0x40, 0, 0, 0, 0, 0),
         Record(DDPF_RGB | DDPF_PALETTEINDEXED4, 0, 4, 0, 0, 0, 0)},
        {"16-bit palette has no index flag", Make(16, 0x40, 0, 0, 0, 0, 0),
         Record(DDPF_RGB, 0, 16, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRecord(ToDDPixelFormat(c.format), c.expected);
    }
}

TEST(DDPixelFormat, ReportedRecordsComeBackAsTheSystemsFormats) {
    struct Case {
        const char* what;
        DDPIXELFORMAT record;
        CPixelFormat expected;
    };
    // Several rows carry words that must not get through: the palette masks 1 to 4, the alpha mask
    // 9 and the bump masks all come back as 0. The z pixel rows have no z mask to read, so it is a
    // full mask as wide as the pixel: 16 bits give 0xFFFF. The 32-bit row matters because shifting
    // a 32-bit value by 32 is undefined in C++.
    const Case cases[] = {
        {"r5g5b5", Record(DDPF_RGB, 0, 16, 0x7C00, 0x3E0, 0x1F, 0),
         CPixelFormat::FromCode(CPixelFormat::CodeR5G5B5)},
        {"r5g6b5", Record(DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0),
         CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5)},
        {"a8r8g8b8", Record(DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
         CPixelFormat::FromCode(CPixelFormat::CodeA8R8G8B8)},
        {"d16", Record(DDPF_ZBUFFER, 0, 16, 0, 0xFFFF, 0, 0),
         CPixelFormat::FromCode(CPixelFormat::CodeD16)},
        {"alpha-only surface", Record(DDPF_ALPHA, 0, 8, 0, 0, 0, 0xFF),
         Make(8, 0x4, 0, 0, 0, 0, 0xFF)},
        {"palette reads no masks", Record(DDPF_RGB | DDPF_PALETTEINDEXED8, 0, 8, 1, 2, 3, 4),
         Make(8, 0x40, 0, 0, 0, 0, 0)},
        {"palette of an 8-bit target",
         Record(DDPF_PALETTEINDEXEDTO8 | DDPF_ALPHAPIXELS, 0, 4, 0, 0, 0, 9),
         Make(4, 0x40, 0, 0, 0, 0, 0)},
        {"FourCC", Record(DDPF_FOURCC, 0x31545844, 0, 0, 0, 0, 0),
         Make(0, 0x20, 0x31545844, 0, 0, 0, 0)},
        {"luminance", Record(DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 0, 16, 0xFF, 0, 0, 0xFF00),
         Make(16, 0x104, 0, 0, 0, 0xFF, 0xFF00)},
        {"bump du/dv", Record(DDPF_BUMPDUDV, 0, 16, 0xFF, 0xFF00, 0, 0),
         Make(16, 0x400, 0, 0, 0, 0, 0)},
        {"bump with luminance",
         Record(DDPF_BUMPDUDV | DDPF_BUMPLUMINANCE, 0, 16, 0x1F, 0x3E0, 0xFC00, 0),
         Make(16, 0x500, 0, 0, 0, 0, 0)},
        {"depth with stencil",
         Record(DDPF_ZBUFFER | DDPF_STENCILBUFFER, 0, 32, 8, 0xFFFFFF00, 0xFF, 0),
         Make(32, 0x208, 0, 0xFF, 0, 0, 0xFFFFFF00)},
        {"z pixels", Record(DDPF_RGB | DDPF_ZPIXELS, 0, 16, 0xF800, 0x7E0, 0x1F, 0),
         Make(16, 0x9, 0, 0xF800, 0x7E0, 0x1F, 0xFFFF)},
        {"z pixels of a 32-bit pixel", Record(DDPF_ZPIXELS, 0, 32, 0, 0, 0, 0),
         Make(32, 0x8, 0, 0, 0, 0, 0xFFFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CPixelFormat actual = FromDDPixelFormat(c.record);
        EXPECT_TRUE(actual == c.expected) << actual.Describe() << " != " << c.expected.Describe();
    }
    // Goes on from the masks to a code and from the code to a name, so a format built from a
    // record has to be recognised as the named one.
    EXPECT_STREQ(
        CPixelFormat::FromCode(FromDDPixelFormat(cases[0].record).GetCode()).Describe().c_str(),
        "r5g5b5");
}

TEST(DDPixelFormat, NamedColourFormatsSurviveTheRoundTrip) {
    int count = 0;
    const CNamedPixelFormat* rows = GetNamedPixelFormats(&count);
    int checked = 0;
    for (int i = 0; i < count; ++i) {
        // Formats with meanings DirectDraw has no word for do not come back whole.
        if (rows[i].flags & ~(CPixelFormat::Rgb | CPixelFormat::Alpha)) continue;
        // A row with alpha alone passes the filter above and is left out here.
        if (!(rows[i].flags & CPixelFormat::Rgb)) continue;
        const CPixelFormat format = CPixelFormat::FromCode(rows[i].code);
        SCOPED_TRACE(rows[i].name);
        EXPECT_TRUE(FromDDPixelFormat(ToDDPixelFormat(format)) == format);
        ++checked;
    }
    // Without this the test would pass in silence if the filters came to skip every row.
    EXPECT_GT(checked, 5);
}

TEST(DDPixelFormat, TheDriversModesAreReadFromItsRecords) {
    CDirectDraw::Driver(*CDirectDraw::DriverBegin());
    const auto& modes = CDirectDraw::GetDisplayModes();
    // Stops the test before the indexing below could run past a shorter list.
    ASSERT_EQ(modes.size(), 6u);
    EXPECT_EQ(modes[0].format.GetCode(), CPixelFormat::CodeR5G6B5);
    EXPECT_EQ(modes[1].format.GetCode(), CPixelFormat::CodeR5G5B5);
    EXPECT_EQ(modes[3].width, 800u);
    ReleaseDirectX();
}

} // namespace
