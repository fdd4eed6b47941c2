/*
 * Draws and measures text in a real installed font, so the checks rely on bounds and relations
 * between measurements rather than exact glyph pixels. Drawing goes through a GDI device context
 * over a 16-bit memory image, whose pixels are then counted by colour. Wrapping and alignment are
 * checked on measurements alone, with no image involved. Each test sets up its own text device
 * before it creates text objects or loads a font.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "gfx2d/memory_image.h"
#include "gfx2d/text_box.h"
#include "platform/gdi.h"
#include "platform/gdi_text_device.h"

// The text drawers over the platform's FreeType fonts.
namespace {

struct CInk {
    int red = 0, blue = 0, other = 0;
    int left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
};

// Reads pixels as 16-bit words, so the image must have a two-byte format. Zero counts as
// background, and the bounds follow red pixels only, so a shadow does not widen them. With no red
// pixel at all, left stays at INT32_MAX and right at INT32_MIN.
CInk Survey(const CImage& image, uint16_t red, uint16_t blue) {
    CInk ink;
    for (int32_t y = 0; y < int32_t(image.m_Height); ++y) {
        for (int32_t x = 0; x < int32_t(image.m_Width); ++x) {
            const uint16_t p = reinterpret_cast<const uint16_t*>(image.Row(y))[x];
            if (p == 0) continue;
            if (p == red) {
                ++ink.red;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            } else if (p == blue) {
                ++ink.blue;
            } else {
                ++ink.other;
            }
        }
    }
    return ink;
}

TEST(TextFreeTypeTest, DrawsInBothSixteenBitLayouts) {
    CGdiTextDevice device;
    struct Layout {
        uint32_t code;
        uint16_t red, blue;
    };
    const Layout layouts[] = {
        {CPixelFormat::CodeR5G6B5, 0xF800, 0x001F},
        {CPixelFormat::CodeR5G5B5, 0x7C00, 0x001F},
    };
    struct Case {
        const char* name;
        bool shadow, rightToLeft;
    };
    const Case cases[] = {{"plain", false, false}, {"shadow", true, false}, {"rtl", false, true}};
    for (const Layout& layout : layouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            CMemoryImage image;
            ASSERT_TRUE(image.Create(80, 40, CPixelFormat::FromCode(layout.code), 0, 1));
            // Survey takes zero for background, so leftover memory would be counted as ink.
            std::memset(image.m_pPixels, 0, image.GetLevelSize(0));
            CTextDraw text(1, u"HW", {c.rightToLeft ? 60 : 10, 8}, "DejaVu Sans", 16, false, false,
                           false, false, false, false, true);
            text.m_TextColor = 0x80FF0000; // alpha is ignored
            text.m_ShadowColor = 0xFF0000FF;
            text.m_Shadow = c.shadow;
            text.m_RightToLeft = c.rightToLeft;
            CTextSize size;
            ASSERT_TRUE(text.GetSize(size));
            // A shadow is expected to add one pixel to both the width and the height.
            const int32_t margin = c.shadow ? 1 : 0;
            EXPECT_GT(size.cx, 10 + margin);
            EXPECT_NEAR(size.cy, 16 + margin, 1);

            HDC dc = GdiCreateImageDC(&image);
            text.Draw(dc);
            GdiDeleteDC(dc);
            const CInk ink = Survey(image, layout.red, layout.blue);
            EXPECT_GT(ink.red, 20);
            // A pixel that is neither pure text colour nor pure shadow colour would mean that
            // glyph edges were blended.
            EXPECT_EQ(ink.other, 0);
            EXPECT_EQ(ink.blue > 0, c.shadow);
            // In right-to-left text the given x is the right edge. A width of 25 would put the
            // left bound at 60 - 25 = 35, while the other cases start at 10.
            const int32_t left = c.rightToLeft ? 60 - (size.cx - margin) : 10;
            EXPECT_GE(ink.left, left);
            EXPECT_LT(ink.right, left + size.cx);
            EXPECT_GE(ink.top, 8);
            EXPECT_LT(ink.bottom, 8 + size.cy);
        }
    }
}

TEST(TextFreeTypeTest, WrappedLinesFitTheBox) {
    CGdiTextDevice device;
    const char16_t* text = u"The hero walks into Oathvale at dusk and asks the smith about the "
                           u"old road through the marshes.";
    // The right edge is inclusive: 0 to 119 gives 120 usable pixels, hence the + 1 in the width
    // check below.
    const CTextRect box{0, 0, 119, 400};
    CTextDrawBox wrapped(1, text, {0, 0}, "DejaVu Sans", 16, false, false, false, false, false,
                         true, true, box);
    wrapped.m_Format = DT_WORDBREAK;
    const int32_t count = wrapped.GetLineCount(nullptr);
    EXPECT_GT(count, 3);
    std::u16string joined;
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_LE(wrapped.GetLineSize(i, nullptr).cx, box.right - box.left + 1);
        // Spaces at a break may stay on the line, so they are trimmed and one space is put back
        // between lines. A lost or repeated word, or a break inside a word, would then make the
        // joined text differ from the source.
        std::u16string line(wrapped.GetLine(i).View());
        while (!line.empty() && line.back() == u' ') line.pop_back();
        joined += (i ? u" " : u"") + line;
    }
    EXPECT_EQ(joined, text);
    EXPECT_GT(wrapped.m_LineHeight, 10);
}

// Right-aligned lines are measured short by their last glyph's C spacing, taken from the font
// for that character in the ANSI code page; right-to-left lines are not.
TEST(TextFreeTypeTest, RightAlignedLinesLoseTheirLastGlyphsCSpacing) {
    CGdiTextDevice device;
    const std::u16string lines[] = {u"Wf", u"ar", u"5 \u20ac", u"T"};
    // The same final characters as single bytes; the euro sign is 0x80 in Windows code page 1252.
    const uint8_t last[] = {'f', 'r', 0x80, 'T'};
    // Size and style flags match those of the boxes below, otherwise the widths could not be
    // compared.
    HFONT font = device.LoadFont("DejaVu Sans", 16, false, false, true, false, false, true, true);
    ASSERT_NE(font, nullptr);
    HDC dc = GdiCreateDisplayIC();
    GdiSelectObject(dc, font);
    int32_t widths[4], spacings[4];
    bool anyOverhang = false;
    for (int i = 0; i < 4; ++i) {
        SIZE extent;
        ASSERT_TRUE(GdiGetTextExtentW(dc, lines[i].c_str(), &extent));
        int32_t a = 0;
        uint32_t b = 0;
        ASSERT_TRUE(GdiGetCharABCWidths(dc, last[i], &a, &b, &spacings[i]));
        widths[i] = extent.cx;
        // If every C spacing were zero, the test would pass even without the subtraction.
        anyOverhang |= spacings[i] != 0;
    }
    // The font is still selected into this context, so the context is deleted before the font is
    // unloaded.
    GdiDeleteDC(dc);
    device.UnloadFont(font, "DejaVu Sans", false);
    ASSERT_TRUE(anyOverhang) << "no case would tell the spacing apart";

    const std::u16string text = lines[0] + u"\n" + lines[1] + u"\n" + lines[2] + u"\n" + lines[3];
    for (bool rightToLeft : {false, true}) {
        CTextDrawBox box(1, text.c_str(), {0, 0}, "DejaVu Sans", 16, false, false, true, false,
                         false, true, true, CTextRect{0, 0, 399, 400});
        box.m_Format = DT_WORDBREAK | DT_RIGHT | (rightToLeft ? DT_RTLREADING : 0);
        ASSERT_EQ(box.GetLineCount(nullptr), 4);
        // With an extent of 20 and a C spacing of 2, the line should measure 18 when read left to
        // right and 20 when read right to left. A negative spacing makes the left-to-right result
        // larger than the extent.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(box.GetLineSize(i, nullptr).cx, widths[i] - (rightToLeft ? 0 : spacings[i]))
                << i << (rightToLeft ? " right to left" : "");
    }
}

} // namespace
