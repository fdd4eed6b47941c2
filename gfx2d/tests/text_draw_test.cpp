/*
 * Checks a single piece of text, CTextDraw: the life of its font, its measured size, the order of
 * its drawing calls and the pixels it leaves in 16-bit images. The fake device counts fonts and
 * contexts and records each drawing call, so most tests compare those records; the pixel test
 * draws through a context onto a real memory image. The device has to exist before a text is made,
 * because the constructor creates the font at once.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "gfx2d/memory_image.h"
#include "gfx2d/text_draw.h"
#include "testing/fake_text_device.h"

namespace {

// Throws std::domain_error when the font cannot be created, for example when no device exists.
std::unique_ptr<CTextDraw> MakeText(const char16_t* text, CPoint position = {0, 0},
                                    uint32_t height = 10, bool italic = false) {
    return std::make_unique<CTextDraw>(7, text, position, "Garamond", height, false, false, italic,
                                       false, false, true, false);
}

// Position and colour of a call are enough to tell a shaded copy from the text itself.
struct CCallSummary {
    int32_t x, y;
    uint32_t colour;
    bool operator==(const CCallSummary&) const = default;
};

std::vector<CCallSummary> Summary(const std::vector<CFakeTextCall>& calls) {
    std::vector<CCallSummary> out;
    for (const CFakeTextCall& call : calls) out.push_back({call.x, call.y, call.colour});
    return out;
}

// The font is created by the constructor and released by the destructor, which is why the text
// sits in a block of its own.
TEST(TextDrawTest, FontLivesWithTheObject) {
    CFakeTextDevice device;
    {
        CTextDraw text(42, u"Oathvale", {3, 4}, "Garamond", 14, true, true, false, false, false,
                       true, true);
        EXPECT_EQ(text.GetId(), 42);
        EXPECT_EQ(text.GetName(), nullptr);
        EXPECT_EQ(text.m_X, 3);
        EXPECT_EQ(text.m_Y, 4);
        EXPECT_EQ(device.m_LastFontName, "Garamond");
        EXPECT_EQ(device.m_LastFontHeight, 14u);
        EXPECT_EQ(device.m_FontsLoaded, 1);
        EXPECT_EQ(text.m_TextColor, 0xFFFFFFFFu);
        EXPECT_EQ(text.m_BkColor, 0xFF000000u);
        EXPECT_TRUE(text.m_Transparent);
    }
    EXPECT_EQ(device.m_FontsUnloaded, 1);

    device.m_RefusedFonts.push_back("Nowhere");
    try {
        CTextDraw text(1, u"x", {0, 0}, "Nowhere", 12, false, false, false, false, false, false,
                       false);
        FAIL() << "no error";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "CTextDraw::CTextDraw(): error creating font...");
    }
    // Still 1: the refused font was never created, so the failed constructor had nothing to
    // release.
    EXPECT_EQ(device.m_FontsUnloaded, 1);
}

// Deliberately declares no device, and so relies on those of other tests being gone with their
// test bodies.
TEST(TextDrawTest, WithoutATextDeviceNoFontCanBeMade) {
    EXPECT_THROW(MakeText(u"x"), std::domain_error);
}

TEST(TextDrawTest, SizeAddsTheShadowOrOutlineMargin) {
    CFakeTextDevice device;
    struct Case {
        const char16_t* text;
        bool shadow, outline;
        CTextSize size;
    };
    // 'i' is 2 wide and 'W' 10. A shadow reaches one pixel right and down, which gives 13 x 11; an
    // outline adds one pixel on each side, which gives 14 x 12. With both set, only the shadow
    // counts. Empty text has no width but keeps the line height, and gets the margin as well.
    const Case cases[] = {
        {u"iW", false, false, {12, 10}}, {u"iW", true, false, {13, 11}},
        {u"iW", false, true, {14, 12}},  {u"iW", true, true, {13, 11}},
        {u"", false, false, {0, 10}},    {u"", false, true, {2, 12}},
    };
    for (const Case& c : cases) {
        auto text = MakeText(c.text);
        text->m_Shadow = c.shadow;
        text->m_Outline = c.outline;
        CTextSize size;
        EXPECT_TRUE(text->GetSize(size));
        EXPECT_EQ(size, c.size);
        // Without a context, GetSize makes one for itself and must have released it by now. The
        // second measurement uses the context of the caller and has to agree.
        EXPECT_EQ(device.m_ContextsAlive, 0);
        HDC dc = device.CreateDisplayIC();
        CTextSize inContext;
        EXPECT_TRUE(text->GetSize(inContext, dc));
        EXPECT_EQ(inContext, c.size);
        device.DeleteDC(dc);
    }
}

// Shaded copies are drawn before the text so that they cannot cover it. When both effects are set,
// the shadow is drawn and the outline is skipped. The outline goes column by column, and its
// middle copy at 10, 20 is painted over by the last call.
TEST(TextDrawTest, ShadowAndOutlineAreDrawnFirst) {
    CFakeTextDevice device;
    const uint32_t ink = 0xFFEEDDCC, shade = 0xFF112233;
    struct Case {
        const char* name;
        bool shadow, outline;
        std::vector<CCallSummary> calls;
    };
    const Case cases[] = {
        {"plain", false, false, {{10, 20, ink}}},
        {"shadow only", true, false, {{11, 20, shade}, {11, 21, shade}, {10, 20, ink}}},
        {"shadow wins over outline", true, true, {{11, 20, shade}, {11, 21, shade}, {10, 20, ink}}},
        {"outline",
         false,
         true,
         {{9, 19, shade},
          {9, 20, shade},
          {9, 21, shade},
          {10, 19, shade},
          {10, 20, shade},
          {10, 21, shade},
          {11, 19, shade},
          {11, 20, shade},
          {11, 21, shade},
          {10, 20, ink}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = MakeText(u"Wi", {10, 20});
        text->m_TextColor = ink;
        text->m_ShadowColor = shade;
        text->m_Shadow = c.shadow;
        text->m_Outline = c.outline;
        device.m_Calls.clear();
        HDC dc = device.CreateDisplayIC();
        text->Draw(dc);
        device.DeleteDC(dc);
        EXPECT_EQ(Summary(device.m_Calls), c.calls);
        for (const CFakeTextCall& call : device.m_Calls) {
            EXPECT_EQ(call.text, u"Wi");
            // No clip is set here, so even the copies that lie outside the text's own area are
            // drawn unclipped.
            EXPECT_FALSE(call.clipped);
            EXPECT_TRUE(call.transparent);
        }
    }
}

TEST(TextDrawTest, ClipOnlyWhenAnyValueIsSet) {
    CFakeTextDevice device;
    struct Case {
        CTextRect clip;
        bool clipped;
    };
    // One value other than zero is enough to make a clip, a negative one included; only four zeros
    // mean no clip.
    const Case cases[] = {{{0, 0, 0, 0}, false}, {{0, 0, 0, 1}, true}, {{-5, 0, 0, 0}, true}};
    for (const Case& c : cases) {
        auto text = MakeText(u"a");
        text->m_Clip = c.clip;
        device.m_Calls.clear();
        HDC dc = device.CreateDisplayIC();
        text->Draw(dc);
        device.DeleteDC(dc);
        // Has to stop the test when it fails, as the first call is read next.
        ASSERT_EQ(device.m_Calls.size(), 1u);
        EXPECT_EQ(device.m_Calls[0].clipped, c.clipped);
        if (c.clipped) {
            EXPECT_EQ(device.m_Calls[0].clip, c.clip);
        }
    }
}

// Pixels of a text drawn into both 16-bit layouts; 'i' has one column of ink, two rows high.
TEST(TextDrawTest, DrawsPixelsInBothSixteenBitLayouts) {
    CFakeTextDevice device;
    struct Layout {
        uint32_t code;
        uint16_t red, green, blue;
    };
    const Layout layouts[] = {
        {CPixelFormat::CodeR5G6B5, 0xF800, 0x07E0, 0x001F},
        {CPixelFormat::CodeR5G5B5, 0x7C00, 0x03E0, 0x001F},
    };
    struct Case {
        const char* name;
        bool shadow, outline, transparent, rightToLeft;
        int32_t x;
        const char* picture; // rows of 5 pixels
    };
    // 'i' is 2 wide, but only its first column has ink, so an opaque background shows in the
    // second. Right to left, x is the right end: 3 - 2 = 1, which gives the same picture. The
    // shadow copies start at rows 1 and 2 of column 2 and thus reach row 3. The outline covers
    // columns 0 to 2 and rows 0 to 3, with the text on top.
    const Case cases[] = {
        {"plain", false, false, true, false, 1, "..... .r... .r... ....."},
        {"right to left", false, false, true, true, 3, "..... .r... .r... ....."},
        {"opaque", false, false, false, false, 1, "..... .rg.. .rg.. ....."},
        {"shadow", true, false, true, false, 1, "..... .rb.. .rb.. ..b.."},
        {"outline", false, true, true, false, 1, "bbb.. brb.. brb.. bbb.."},
    };
    for (const Layout& layout : layouts) {
        CMemoryImage image;
        ASSERT_TRUE(image.Create(5, 4, CPixelFormat::FromCode(layout.code), 0, 1));
        ASSERT_TRUE(image.Lock(0));
        // The context draws onto the locked image, so it is deleted before the image is unlocked.
        HDC dc = device.CreateImageDC(&image);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + image.m_Format.Describe());
            // Cleared row by row, so it does not matter whether the rows of 10 bytes are padded.
            for (uint32_t y = 0; y < 4; ++y)
                std::fill_n(reinterpret_cast<uint16_t*>(image.Row(y)), 5, 0);
            auto text = MakeText(u"i", {c.x, 1}, 2);
            // The alpha byte is ignored: half-transparent red draws pure red.
            text->m_TextColor = 0x80FF0000;
            text->m_ShadowColor = 0xFF0000FF;
            text->m_BkColor = 0xFF00FF00;
            text->m_Shadow = c.shadow;
            text->m_Outline = c.outline;
            text->m_Transparent = c.transparent;
            text->m_RightToLeft = c.rightToLeft;
            text->Draw(dc);
            std::string picture;
            for (uint32_t y = 0; y < 4; ++y) {
                if (y) picture += ' ';
                for (uint32_t x = 0; x < 5; ++x) {
                    const uint16_t p = reinterpret_cast<uint16_t*>(image.Row(int32_t(y)))[x];
                    // A question mark stands for a value that is none of the layout's pure
                    // colours, such as one converted for the other layout.
                    picture += p == 0              ? '.'
                               : p == layout.red   ? 'r'
                               : p == layout.green ? 'g'
                               : p == layout.blue  ? 'b'
                                                   : '?';
                }
            }
            EXPECT_EQ(picture, c.picture);
        }
        device.DeleteDC(dc);
        image.Unlock();
    }
}

// Here the text itself changes, unlike in a text box, where trimming works on the lines. Spaces,
// tabs and line feeds go at the ends only; the no-break space lies between letters, so it stays,
// and Reverse moves it like any other character.
TEST(TextDrawTest, TrimAndReverseTheText) {
    CFakeTextDevice device;
    auto text = MakeText(u" \t abc\u00A0d \n");
    text->TrimRight();
    EXPECT_EQ(text->m_Text.View(), u" \t abc\u00A0d");
    text->TrimLeft();
    EXPECT_EQ(text->m_Text.View(), u"abc\u00A0d");
    text->Reverse();
    EXPECT_EQ(text->m_Text.View(), u"d\u00A0cba");
}

} // namespace
