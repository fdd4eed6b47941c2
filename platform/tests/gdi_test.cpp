/*
 * Checks GDI-style text output: colour conversion, font lookup, text measurement and the pixels
 * drawn. The usual path is to load a font, select it into a device context, set colours and
 * background mode, measure or draw, then delete the context and unload the font. Drawing goes into
 * a zeroed 16-bit memory image that is read back pixel by pixel, so zero means untouched. The font
 * tests rely on installed DejaVu faces and on Liberation faces or their equivalents.
 */
#include "platform/gdi.h"

#include "gfx2d/memory_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Returns void because ASSERT_TRUE can only be used in such a function.
void MakeImage(CMemoryImage& image, uint32_t code, uint32_t width, uint32_t height) {
    ASSERT_TRUE(image.Create(width, height, CPixelFormat::FromCode(code), 0, 1));
    // The tests take zero as "not drawn", so the buffer must be cleared first. The length counts
    // rows without padding: 40 by 24 at two bytes a pixel is 1920 bytes.
    std::memset(image.m_pPixels, 0, static_cast<size_t>(width) * height * image.BytesPerPixel());
}

// Only valid for formats of two bytes a pixel; x and y are not checked against the image size.
uint16_t Pixel(const CImage& image, int x, int y) {
    return reinterpret_cast<const uint16_t*>(image.Row(y))[x];
}

TEST(GdiColours, ArgbBecomesBgr) {
    // Alpha is dropped and red and blue change places: red 0x10 moves to the low byte and blue
    // 0x30 to the third.
    EXPECT_EQ(ToColorRef(0xFF102030), 0x00302010u);
    HDC dc = GdiCreateDisplayIC();
    EXPECT_TRUE(GdiSetTextColor(dc, 0xFF102030));
    EXPECT_EQ(GdiGetTextColor(dc), 0x00302010u);
    EXPECT_TRUE(GdiSetBkColor(dc, 0x80FFEEDD));
    EXPECT_EQ(GdiGetBkColor(dc), 0x00DDEEFFu);
    // True means a transparent background, which GDI numbers 1.
    EXPECT_TRUE(GdiSetBkMode(dc, true));
    EXPECT_EQ(GdiGetBkMode(dc), 1);
    GdiDeleteDC(dc);
    EXPECT_FALSE(GdiSetTextColor(nullptr, 0));
}

TEST(GdiFonts, FaceByNameWithoutTouchingResources) {
    // Only differences from this value are compared, as other tests in the process may have moved
    // the counter.
    const int changes = GetFontChangeCount();
    HFONT font = LoadFont("DejaVu Sans", 16, false, false, false, false, false, true, false);
    ASSERT_NE(font, nullptr);
    // A pixel of tolerance, as the face's scaled metrics need not give exactly the size asked for.
    EXPECT_NEAR(GetFontCellHeight(font), 16, 1);
    UnloadFont(font, "DejaVu Sans", false);
    // An unknown face is replaced, as the original system substitutes one.
    HFONT other = LoadFont("No Such Face", 12, false, true, true, false, false, false, true);
    ASSERT_NE(other, nullptr);
    UnloadFont(other, "No Such Face", false);
    EXPECT_EQ(GetFontChangeCount(), changes);
}

TEST(GdiFonts, FontFromFile) {
    const char* file = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    const int changes = GetFontChangeCount();
    HFONT font = LoadFont(file, 20, true, true, false, false, false, true, false);
    ASSERT_NE(font, nullptr);
    // Adding the file counts as one change and removing it as another, so UnloadFont needs the
    // same path and a true file flag.
    EXPECT_EQ(GetFontChangeCount(), changes + 1);
    UnloadFont(font, file, true);
    EXPECT_EQ(GetFontChangeCount(), changes + 2);
    EXPECT_EQ(AddFontResource("/nonexistent/font.ttf"), 0);
}

// What a face name gives, as the system finds it: the Windows names the data uses take their
// metric twins, so that a text is as wide as its layout was made for ("12/17/26" fills 56 of a
// save row's 60 pixels at size 16 in Arial's widths, 64 in a wider face); the styles asked for
// come from the family's own faces; an unknown name takes the system's substitute; a file added
// by path gives its own face.
TEST(GdiFonts, NamesTakeTheFacesTheSystemGivesThem) {
    const std::vector<std::string> arial = {"Liberation Sans", "Arial", "Arimo"};
    const std::vector<std::string> times = {"Liberation Serif", "Times New Roman", "Tinos"};
    const char* added = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    struct CCase {
        const char* name;
        bool fromFile, bold, italic;
        std::vector<std::string> families; // any face when empty
        // Null where the style is not checked, as for the substitute face.
        const char* style;
        // Widths of a date and a time at sizes 16 and 20 (0: not checked).
        int date16, time16, date20, time20;
    };
    const CCase cases[] = {
        {"arial", false, false, false, arial, "Regular", 56, 56, 70, 70},
        {"Arial", false, false, false, arial, "Regular", 56, 56, 70, 70},
        {"arial", false, true, false, arial, "Bold", 0, 0, 0, 0},
        {"Times", false, false, false, times, "Regular", 50, 48, 64, 62},
        {"Times New Roman", false, false, false, times, "Regular", 50, 48, 64, 62},
        {"Times New Roman", false, false, true, times, "Italic", 0, 0, 0, 0},
        {"Zqx No Such Face", false, false, false, {}, nullptr, 0, 0, 0, 0},
        {added, true, false, false, {"DejaVu Sans Mono"}, "Book", 0, 0, 0, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
        // Loads the font afresh at the given size and measures both texts. A failed load or
        // measurement leaves -1, which no row expects, so it shows up as a mismatch.
        const auto widths = [&](uint32_t size) {
            HFONT font =
                LoadFont(c.name, size, c.fromFile, c.bold, c.italic, false, false, false, false);
            std::pair<int32_t, int32_t> found = {-1, -1};
            if (!font) return found;
            HDC dc = GdiCreateDisplayIC();
            GdiSelectObject(dc, font);
            SIZE date, time;
            if (GdiGetTextExtentW(dc, u"12/17/26", &date) &&
                GdiGetTextExtentW(dc, u"01:47:24", &time))
                found = {date.cx, time.cx};
            // The context goes before the font, which is still selected in it.
            GdiDeleteDC(dc);
            UnloadFont(font, c.name, c.fromFile);
            return found;
        };
        HFONT font = LoadFont(c.name, 16, c.fromFile, c.bold, c.italic, false, false, false, false);
        ASSERT_NE(font, nullptr) << "no face";
        // Both names are put into strings before the font is unloaded, so they can be compared
        // afterwards.
        const std::string family = GetFontFamilyName(font);
        const std::string style = GetFontStyleName(font);
        UnloadFont(font, c.name, c.fromFile);
        EXPECT_FALSE(family.empty());
        if (!c.families.empty()) {
            EXPECT_THAT(c.families, ::testing::Contains(family)) << "the face " << style;
        }
        if (c.style) {
            EXPECT_EQ(style, c.style) << family;
        }
        // Rows with zero skip the widths, as for bold and italic, where only the family and style
        // matter.
        if (c.date16) {
            EXPECT_EQ(widths(16), std::make_pair(c.date16, c.time16)) << family;
            EXPECT_EQ(widths(20), std::make_pair(c.date20, c.time20)) << family;
        }
    }
}

// A system whose font configuration knows no fonts: the names are looked for in the font folder,
// by family, and an unknown one takes DejaVu Sans, its plain face of regular weight. A fresh
// process, as the configuration is read once a process.
TEST(GdiFontsDeathTest, WithoutTheSystemsFontsTheFontFolderIsSearched) {
    // The threadsafe style starts the test program again for the child, whereas the fast style
    // forks and would inherit a font configuration already read by this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string config = ::testing::TempDir() + "gdi_no_fonts.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // child reads it.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const auto found = [&](const char* name) {
        ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
        // The variable has to be set before this load, since a configuration already read would
        // not be replaced.
        HFONT font = LoadFont(name, 16, false, false, false, false, false, false, true);
        const std::string face =
            GetFontFamilyName(font) + std::string(" ") + GetFontStyleName(font);
        if (font) UnloadFont(font, name, false);
        // Written to stderr because that is the stream EXPECT_EXIT matches against its pattern.
        std::fprintf(stderr, "%s: %s\n", name, face.c_str());
        // Ends the child with the code the test expects; a death test whose statement simply
        // returns is a failure.
        std::exit(0);
    };
    EXPECT_EXIT(found("Liberation Serif"), ::testing::ExitedWithCode(0),
                "Liberation Serif: Liberation Serif Regular\n");
    EXPECT_EXIT(found("Zqx No Such Face"), ::testing::ExitedWithCode(0),
                "Zqx No Such Face: DejaVu Sans Book\n");
}

class GdiText : public ::testing::Test {
protected:
    void SetUp() override {
        // The eighth argument is false here, giving glyphs in one solid colour; the smooth font in
        // the last test passes true.
        m_Font = LoadFont("DejaVu Sans", 16, false, false, false, false, false, false, true);
        ASSERT_NE(m_Font, nullptr);
    }
    // The name can be null because the font was not added from a file.
    void TearDown() override { UnloadFont(m_Font, nullptr, false); }
    HFONT m_Font = nullptr;
};

TEST_F(GdiText, ExtentsAddUpTheAdvances) {
    HDC dc = GdiCreateDisplayIC();
    GdiSelectObject(dc, m_Font);
    SIZE one, two, empty;
    ASSERT_TRUE(GdiGetTextExtentW(dc, u"W", &one));
    ASSERT_TRUE(GdiGetTextExtentW(dc, u"WW", &two));
    ASSERT_TRUE(GdiGetTextExtentW(dc, u"", &empty));
    EXPECT_GT(one.cx, 0);
    // Equal advances must add up exactly, with no rounding or spacing between the two letters.
    EXPECT_EQ(two.cx, 2 * one.cx);
    EXPECT_EQ(empty.cx, 0);
    EXPECT_EQ(one.cy, GetFontCellHeight(m_Font));
    int32_t a = 0, c = 0;
    uint32_t b = 0;
    ASSERT_TRUE(GdiGetCharABCWidths(dc, 'W', &a, &b, &c));
    // The three widths together make the advance. The outer two are signed, since a glyph may
    // reach beyond its cell; the middle one is the width of the ink.
    EXPECT_EQ(a + static_cast<int32_t>(b) + c, one.cx);
    EXPECT_GT(b, 0u);
    ASSERT_TRUE(GdiGetCharABCWidths(dc, ' ', &a, &b, &c));
    // A space advances the text but has no ink.
    EXPECT_EQ(b, 0u);
    GdiDeleteDC(dc);
}

TEST_F(GdiText, GlyphPixelsInASixteenBitImage) {
    CMemoryImage image;
    MakeImage(image, CPixelFormat::CodeR5G6B5, 40, 24);
    HDC dc = GdiCreateImageDC(&image);
    GdiSelectObject(dc, m_Font);
    GdiSetTextColor(dc, 0xFFFF0000);
    // With a transparent background the cell around the glyph stays zero, so a pixel that is
    // neither zero nor red is an error.
    GdiSetBkMode(dc, true);
    ASSERT_TRUE(GdiTextOutW(dc, 2, 2, u"I"));
    // A mono "I": a vertical bar of pure red, nothing else touched.
    int red = 0, other = 0, minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 40; ++x) {
            const uint16_t p = Pixel(image, x, y);
            // Pure red in R5G6B5: the top five bits set and the rest clear.
            if (p == 0xF800) {
                ++red;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            } else if (p != 0) {
                ++other;
            }
        }
    }
    EXPECT_EQ(other, 0);
    EXPECT_GT(red, 0);
    // The count equals the area of the bounding box only when the box is full. A bar 2 wide and 12
    // high has 24 pixels; a gap or a serif would break the equality.
    EXPECT_EQ(red, (maxX - minX + 1) * (maxY - minY + 1)) << "a solid bar";
    // The text was placed at 2, 2, the top left corner of its cell, so no ink may lie left of or
    // above that point.
    EXPECT_GE(minX, 2);
    EXPECT_GE(minY, 2);
    EXPECT_LT(maxY, 2 + GetFontCellHeight(m_Font));
    EXPECT_GT(maxY - minY, 6);
    GdiDeleteDC(dc);
}

TEST_F(GdiText, OpaqueBackgroundClipAndRightToLeft) {
    CMemoryImage image;
    MakeImage(image, CPixelFormat::CodeR5G5B5, 64, 24);
    HDC dc = GdiCreateImageDC(&image);
    GdiSelectObject(dc, m_Font);
    GdiSetTextColor(dc, 0xFFFFFFFF);
    GdiSetBkColor(dc, 0xFF0000FF);
    // False makes the background opaque, so the whole cell is filled with blue, which is 0x001F in
    // R5G5B5.
    GdiSetBkMode(dc, false);
    SIZE size;
    // Also used for the right-to-left text below, which has the same letters and font and so the
    // same width.
    ASSERT_TRUE(GdiGetTextExtentW(dc, u"ab", &size));
    // The text starts at 4 and the clip ends before 10, so only columns 4 to 9 may be painted.
    RECT clip{0, 0, 10, 24};
    ASSERT_TRUE(GdiExtTextOutW(dc, 4, 0, &clip, u"ab"));
    EXPECT_EQ(Pixel(image, 4, 0), 0x001F) << "background filled";
    EXPECT_EQ(Pixel(image, 3, 0), 0) << "left of the text";
    for (int y = 0; y < 24; ++y)
        for (int x = 10; x < 64; ++x) ASSERT_EQ(Pixel(image, x, y), 0) << "outside the clip";

    // Right to left: x is the right end.
    CMemoryImage right;
    MakeImage(right, CPixelFormat::CodeR5G5B5, 64, 24);
    HDC rdc = GdiCreateImageDC(&right);
    GdiSelectObject(rdc, m_Font);
    GdiSetBkColor(rdc, 0xFF0000FF);
    GdiSetBkMode(rdc, false);
    GdiSetRightToLeft(rdc, true);
    // The end at 60 is exclusive: the cell covers 60 - cx to 59. With a width of 18, columns 42 to
    // 59 are filled, and 41 and 60 stay zero.
    ASSERT_TRUE(GdiTextOutW(rdc, 60, 0, u"ab"));
    EXPECT_EQ(Pixel(right, 59, 0), 0x001F);
    EXPECT_EQ(Pixel(right, 60, 0), 0);
    EXPECT_EQ(Pixel(right, 60 - size.cx, 0), 0x001F);
    EXPECT_EQ(Pixel(right, 59 - size.cx, 0), 0);
    GdiDeleteDC(rdc);
    GdiDeleteDC(dc);
}

TEST_F(GdiText, SmoothTextBlendsOverTheBackground) {
    // A large size, so that the round letter has plenty of partly covered edge pixels.
    HFONT smooth = LoadFont("DejaVu Sans", 40, false, false, false, false, false, true, true);
    ASSERT_NE(smooth, nullptr);
    CMemoryImage image;
    MakeImage(image, CPixelFormat::CodeR5G6B5, 80, 48);
    HDC dc = GdiCreateImageDC(&image);
    GdiSelectObject(dc, smooth);
    GdiSetTextColor(dc, 0xFFFFFFFF);
    GdiSetBkMode(dc, true);
    ASSERT_TRUE(GdiTextOutW(dc, 2, 2, u"IO"));
    int full = 0, partial = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint16_t p = Pixel(image, x, y);
            // White over zero gives 0xFFFF where the glyph covers the pixel fully; another
            // non-zero value is a blend of text and background.
            if (p == 0xFFFF)
                ++full;
            else if (p != 0)
                ++partial;
        }
    EXPECT_GT(full, 0);
    EXPECT_GT(partial, 0) << "the round edges are shaded";
    GdiDeleteDC(dc);
    UnloadFont(smooth, nullptr, false);
}

} // namespace
