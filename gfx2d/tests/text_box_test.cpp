/*
 * Checks how CTextDrawBox breaks text into lines, places them in a rectangle and finds phrases in
 * them. A fake device with fixed character widths replaces real fonts, so the expected positions
 * can be worked out by hand. Wrap fills the lines and their sizes, Draw and DrawInRect turn them
 * into calls that the device records, and FindText searches the lines that Wrap left. The box
 * tests create the device before their boxes, which find it without being handed it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx2d/text_box.h"
#include "testing/fake_text_device.h"

// Widths of the fake device: space 4, 'i' 2, 'W' 10, every other character 6; lines 10 high.
namespace {

// Returns a box that is not wrapped yet: the format is set after construction and decides how the
// first Wrap breaks the lines.
std::unique_ptr<CTextDrawBox> MakeBox(const char16_t* text, CTextRect box, uint32_t format,
                                      bool italic = false) {
    auto result = std::make_unique<CTextDrawBox>(3, text, CPoint{0, 0}, "Garamond", 10, false,
                                                 false, italic, false, false, true, false, box);
    result->m_Format = format;
    return result;
}

// Copies the lines, so a result stays as it was when the box is changed later. The line count is
// that of the last wrap; nothing is wrapped here.
std::vector<std::u16string> Lines(const CTextDrawBox& box) {
    std::vector<std::u16string> lines;
    for (int32_t i = 0; i < box.m_LineCount; ++i) lines.emplace_back(box.GetLine(i).View());
    return lines;
}

// The part of a recorded call that the layout tests compare: where the text went and what it was.
struct CPlaced {
    int32_t x, y;
    std::u16string text;
    bool operator==(const CPlaced&) const = default;
};

// Lets a failed comparison print readable values. Narrowing each character to char is enough for
// the ASCII texts used here.
std::ostream& operator<<(std::ostream& out, const CPlaced& placed) {
    out << "(" << placed.x << ", " << placed.y << ", \"";
    for (char16_t c : placed.text) out << char(c);
    return out << "\")";
}

std::vector<CPlaced> Placed(const std::vector<CFakeTextCall>& calls) {
    std::vector<CPlaced> out;
    for (const CFakeTextCall& call : calls) out.push_back({call.x, call.y, call.text});
    return out;
}

// Both edges belong to a rectangle. Ranges 0 to 10 and 11 to 20 therefore do not meet, while two
// that share the corner 10, 10 meet in a rectangle of one pixel.
TEST(IntersectRectTest, InclusiveRectangles) {
    struct Case {
        CTextRect a, b;
        bool meet;
        CTextRect result;
    };
    const CTextRect untouched{7, 7, 7, 7};
    const Case cases[] = {
        {{0, 0, 100, 100}, {50, -50, 200, 50}, true, {50, 0, 100, 50}},
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false, untouched},
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true, {10, 10, 10, 10}},
        {{0, 0, 10, 10}, {0, 11, 10, 20}, false, untouched},
        {{5, 5, 6, 6}, {0, 0, 100, 100}, true, {5, 5, 6, 6}},
    };
    for (const Case& c : cases) {
        // Starts from a value that no case produces, to prove that the result is left alone when
        // the rectangles do not meet.
        CTextRect result = untouched;
        EXPECT_EQ(IntersectRect(result, c.a, c.b), c.meet);
        EXPECT_EQ(result, c.result);
    }
}

TEST(TextBoxTest, WrapBreaksAtLineFeedsAndWords) {
    CFakeTextDevice device;
    const uint32_t wrap = DT_WORDBREAK;
    struct Case {
        const char* name;
        const char16_t* text;
        int32_t width; // of the box, right - left + 1
        uint32_t format;
        bool hardSpaces;
        std::vector<std::u16string> lines;
    };
    // "aa bb cc" is 6 * 6 + 2 * 4 = 44 wide and just fits 44; at 30 only "aa bb" with 28 does, and
    // the space at the break is dropped. A word that is too long is cut, at 20 after three
    // characters of 6, but a line takes at least one character, so even a 4 wide box makes
    // progress. A final line feed opens no further line. Without DT_WORDBREAK, or with DT_NOCLIP,
    // the width does not matter.
    const Case cases[] = {
        {"final line feed", u"a\nb\n", 100, wrap, false, {u"a", u"b"}},
        {"a single line feed", u"\n", 100, wrap, false, {u""}},
        {"two line feeds", u"\n\n", 100, wrap, false, {u"", u""}},
        {"empty line between", u"a\n\nb", 100, wrap, false, {u"a", u"", u"b"}},
        {"empty text", u"", 100, wrap, false, {u""}},
        {"fits", u"aa bb cc", 44, wrap, false, {u"aa bb cc"}},
        {"words", u"aa bb cc", 30, wrap, false, {u"aa bb", u"cc"}},
        {"one-character last word", u"aaaa b", 24, wrap, false, {u"aaaa", u"b"}},
        {"word longer than the box", u"aaaaaaa", 20, wrap, false, {u"aaa", u"aaa", u"a"}},
        {"box narrower than a character", u"aa", 4, wrap, false, {u"a", u"a"}},
        {"long word after a short one",
         u"bb aaaaaaa",
         20,
         wrap,
         false,
         {u"bb ", u"aaa", u"aaa", u"a"}},
        {"spaces only", u"          ", 20, wrap, false, {u"          "}},
        {"no word break", u"aaaaaaa bb", 20, 0, false, {u"aaaaaaa bb"}},
        {"no clip", u"aaaaaaa bb", 20, wrap | DT_NOCLIP, false, {u"aaaaaaa bb"}},
        {"centred lines are trimmed",
         u"  aa  \n bb cc dd ",
         30,
         wrap | DT_CENTER,
         false,
         {u"aa", u"bb cc", u"dd"}},
        {"words joined by a hard space", u"cc aa#bb", 30, wrap, true, {u"cc ", u"aa bb"}},
        {"the same words with a space", u"cc aa bb", 30, wrap, true, {u"cc aa", u"bb"}},
        {"hard space left alone", u"cc aa#bb", 60, wrap, false, {u"cc aa#bb"}},
    };
    // With hard spaces on, '#' is as wide as a space but never a place to break: "cc aa" would fit
    // 30, yet "aa#bb" moves to the next line as a whole and leaves "cc " with its space. With the
    // switch off, '#' is an ordinary character of width 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The right edge is inclusive, hence the - 1: a width of 20 from 10 ends at 29.
        auto box = MakeBox(c.text, {10, 0, 10 + c.width - 1, 100}, c.format);
        box->Wrap(nullptr, c.hardSpaces);
        EXPECT_EQ(Lines(*box), c.lines);
        EXPECT_EQ(box->m_LineHeight, 10);
        EXPECT_FALSE(box->m_Dirty);
        EXPECT_EQ(box->m_LineSizes.size(), c.lines.size());
        // Given no context, Wrap makes one of its own for measuring and has to release it.
        EXPECT_EQ(device.m_ContextsAlive, 0);
    }
}

// Wrapping with hard spaces on rewrites the text itself, so '#' is gone from both the text and the
// lines. ReplaceChar returns the number of characters it changed, and the lines show the change
// without a further Wrap here.
TEST(TextBoxTest, HardSpacesBecomeSpacesInTheText) {
    CFakeTextDevice device;
    auto box = MakeBox(u"a#b#c", {0, 0, 100, 100}, DT_WORDBREAK);
    box->Wrap(nullptr, true);
    EXPECT_EQ(box->m_Text.View(), u"a b c");
    EXPECT_EQ(Lines(*box), std::vector<std::u16string>{u"a b c"});
    EXPECT_EQ(box->ReplaceChar(u' ', u'_'), 2);
    EXPECT_EQ(Lines(*box), std::vector<std::u16string>{u"a_b_c"});
}

TEST(TextBoxTest, LineSizesAndCounts) {
    CFakeTextDevice device;
    auto box = MakeBox(u"aa\nWi", {0, 0, 99, 99}, DT_WORDBREAK);
    EXPECT_TRUE(box->m_Dirty);
    // The box is still dirty, so asking for the count wraps it first. The indexes 2 and -1 below
    // lie outside the two lines and give an empty size instead of an error.
    EXPECT_EQ(box->GetLineCount(nullptr), 2);
    EXPECT_EQ(box->GetLineSize(0, nullptr), (CTextSize{12, 10}));
    EXPECT_EQ(box->GetLineSize(1, nullptr), (CTextSize{12, 10}));
    EXPECT_EQ(box->GetLineSize(2, nullptr), (CTextSize{0, 0}));
    EXPECT_EQ(box->GetLineSize(-1, nullptr), (CTextSize{0, 0}));

    // A single-line box counts as one line whatever it contains and ignores the line index, so 5
    // is as good as 0. The width is 12 + 6 + 12 = 30, and the outline adds one pixel on each side.
    box->m_Format = DT_SINGLELINE;
    box->m_Outline = true;
    EXPECT_EQ(box->GetLineCount(nullptr), 1);
    // The whole text, line feed included (6 wide in the fake), with the outline margin.
    EXPECT_EQ(box->GetLineSize(5, nullptr), (CTextSize{32, 12}));
}

// Place takes left, width and an optional top or bottom, with -1 for a side that is not given.
// Three lines are 30 high: a bottom of 200 alone puts the top at 170, and a top of 50 puts the
// bottom at 80. When both are given the top wins and the bottom is recomputed; when neither is,
// the box starts at 0.
TEST(TextBoxTest, PlaceSetsTheBoxFromItsLines) {
    CFakeTextDevice device;
    struct Case {
        int32_t top, bottom;
        CTextRect box;
    };
    // Three lines: "aa bb" and "cc" do not fit 29 + 1 pixels together.
    const Case cases[] = {
        {-1, 200, {10, 170, 39, 200}},
        {50, -1, {10, 50, 39, 80}},
        {-1, -1, {10, 0, 39, 30}},
        {50, 200, {10, 50, 39, 80}},
    };
    for (const Case& c : cases) {
        // The box starts empty, so the three lines can only come from wrapping to the width that
        // Place sets.
        auto box = MakeBox(u"aa bb cc\nd", {0, 0, 0, 0}, DT_WORDBREAK);
        box->Place(10, 29, nullptr, c.top, c.bottom);
        EXPECT_EQ(box->GetLineCount(nullptr), 3);
        EXPECT_EQ(box->m_Box, c.box);
    }
}

// The rectangle is 50 x 30. Centring gives 10 + (50 - 12) / 2 = 29 across and 20 + (30 - 10) / 2 =
// 30 down; right and bottom subtract the size from the inclusive edge, 59 - 12 = 47. Right to
// left, x is the right end of the text, so 29 becomes 29 + 12 = 41. Text 60 wide is still centred
// and sticks out by 5 on both sides.
TEST(TextBoxTest, SingleLineLayout) {
    CFakeTextDevice device;
    struct Case {
        const char* name;
        const char16_t* text;
        uint32_t format;
        bool rightToLeft;
        int32_t x, y;
        CTextRect rect = {10, 20, 59, 49};
    };
    // "aa" is 12 x 10.
    const Case cases[] = {
        {"left", u"aa", DT_WORDBREAK, false, 10, 20},
        {"centred", u"aa", DT_CENTER | DT_VCENTER, false, 29, 30},
        {"right, bottom", u"aa", DT_RIGHT | DT_BOTTOM, false, 47, 39},
        {"left, right to left", u"aa", 0, true, 22, 20},
        {"centred, right to left", u"aa", DT_CENTER, true, 41, 20},
        {"right, right to left", u"aa", DT_RIGHT, true, 59, 20},
        {"wider than the rectangle, centred", u"aaaaaaaaaa", DT_SINGLELINE | DT_CENTER, false, 5,
         20},
        {"taller than the rectangle, centred",
         u"aa",
         DT_SINGLELINE | DT_VCENTER,
         false,
         10,
         17,
         {10, 20, 59, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = MakeBox(c.text, c.rect, c.format);
        box->m_RightToLeft = c.rightToLeft;
        // The device goes on collecting calls until it is cleared, so the ones of the case before
        // must go.
        device.m_Calls.clear();
        HDC dc = device.CreateDisplayIC();
        EXPECT_TRUE(box->DrawInRect(dc, c.rect));
        device.DeleteDC(dc);
        ASSERT_EQ(device.m_Calls.size(), 1u);
        const CFakeTextCall& call = device.m_Calls[0];
        EXPECT_EQ(call.x, c.x);
        EXPECT_EQ(call.y, c.y);
        EXPECT_EQ(call.rightToLeft, c.rightToLeft);
        // Drawing copies the direction of the box into its format flags, also when the flag was
        // not set before.
        EXPECT_EQ((box->m_Format & DT_RTLREADING) != 0, c.rightToLeft);
        EXPECT_TRUE(call.clipped);
    }
}

TEST(TextBoxTest, SingleLineClipping) {
    CFakeTextDevice device;
    const CTextRect rect{10, 20, 59, 49};
    struct Case {
        uint32_t format;
        CTextRect clip;
        bool drawn, clipped;
        CTextRect used;
    };
    // A clip of zeros means none, and the rectangle itself then clips. Otherwise the two are
    // intersected: 0 to 30 with the rectangle leaves {10, 20, 30, 30}, and without a common pixel
    // nothing is drawn. DT_NOCLIP takes the rectangle out of this: the clip of the box is used as
    // it stands, or none at all.
    const Case cases[] = {
        {0, {}, true, true, rect},
        {0, {0, 0, 30, 30}, true, true, {10, 20, 30, 30}},
        {0, {0, 0, 5, 5}, false, false, {}},
        {DT_NOCLIP, {}, true, false, {}},
        {DT_NOCLIP, {0, 0, 5, 5}, true, true, {0, 0, 5, 5}},
    };
    for (const Case& c : cases) {
        auto box = MakeBox(u"aa", rect, c.format);
        box->m_Clip = c.clip;
        device.m_Calls.clear();
        HDC dc = device.CreateDisplayIC();
        box->DrawInRect(dc, rect);
        device.DeleteDC(dc);
        ASSERT_EQ(device.m_Calls.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        EXPECT_EQ(device.m_Calls[0].clipped, c.clipped);
        if (c.clipped) {
            EXPECT_EQ(device.m_Calls[0].clip, c.used);
        }
    }
}

// Lines are aligned one by one, but the block is placed as a whole. Centred in 100, "aa" starts at
// (100 - 12) / 2 = 44 and "bbb" at 41, while the 20 pixel block starts at (100 - 20) / 2 = 40.
// Right-aligned italic text moves 2 pixels further left, 87 to 85, to leave room for its slant;
// right to left, this shift is not applied.
TEST(TextBoxTest, MultiLineLayout) {
    CFakeTextDevice device;
    const CTextRect rect{0, 0, 99, 99};
    struct Case {
        const char* name;
        uint32_t format;
        bool rightToLeft, italic;
        std::vector<CPlaced> placed;
    };
    // "aa" is 12 wide, "bbb" 18; 20 pixels of lines.
    const Case cases[] = {
        {"left", DT_WORDBREAK, false, false, {{0, 0, u"aa"}, {0, 10, u"bbb"}}},
        {"centred", DT_CENTER | DT_VCENTER, false, false, {{44, 40, u"aa"}, {41, 50, u"bbb"}}},
        {"right, bottom", DT_RIGHT | DT_BOTTOM, false, false, {{87, 79, u"aa"}, {81, 89, u"bbb"}}},
        {"right, italic", DT_RIGHT, false, true, {{85, 0, u"aa"}, {79, 10, u"bbb"}}},
        {"left, right to left", 0, true, false, {{12, 0, u"aa"}, {18, 10, u"bbb"}}},
        {"centred, right to left", DT_CENTER, true, false, {{56, 0, u"aa"}, {59, 10, u"bbb"}}},
        {"right, right to left",
         DT_RIGHT | DT_RTLREADING,
         true,
         false,
         {{99, 0, u"aa"}, {99, 10, u"bbb"}}},
        {"right, right to left, italic",
         DT_RIGHT | DT_RTLREADING,
         true,
         true,
         {{99, 0, u"aa"}, {99, 10, u"bbb"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = MakeBox(u"aa\nbbb", rect, c.format, c.italic);
        box->m_RightToLeft = c.rightToLeft;
        device.m_Calls.clear();
        HDC dc = device.CreateDisplayIC();
        box->DrawInRect(dc, rect);
        device.DeleteDC(dc);
        EXPECT_EQ(Placed(device.m_Calls), c.placed);
        for (const CFakeTextCall& call : device.m_Calls) EXPECT_EQ(call.clip, rect);
    }
}

// The third line would cover rows 20 to 29, but the box ends at 25. With DT_EDITCONTROL a line
// that fits only in part is left out completely.
TEST(TextBoxTest, EditControlDropsLinesOutsideTheBox) {
    CFakeTextDevice device;
    auto box = MakeBox(u"aa\nbb\ncc", {0, 0, 99, 25}, DT_WORDBREAK | DT_EDITCONTROL);
    HDC dc = device.CreateDisplayIC();
    box->Draw(dc);
    EXPECT_EQ(Placed(device.m_Calls), (std::vector<CPlaced>{{0, 0, u"aa"}, {0, 10, u"bb"}}));
    device.DeleteDC(dc);
}

TEST(TextBoxTest, ShadowAndOutlineMoveTheBox) {
    CFakeTextDevice device;
    const uint32_t ink = 0xFFFFFFFF, shade = 0xFF000000;
    struct Case {
        bool shadow, outline;
        std::vector<CPlaced> placed;
    };
    // The shaded copies come first, since the text in its own colour has to end up on top. The
    // outline is a 3 x 3 block of copies, drawn row by row; its middle copy lies exactly under the
    // final text.
    const Case cases[] = {
        {true, false, {{11, 20, u"aa"}, {11, 21, u"aa"}, {10, 20, u"aa"}}},
        {false,
         true,
         {{9, 19, u"aa"},
          {10, 19, u"aa"},
          {11, 19, u"aa"},
          {9, 20, u"aa"},
          {10, 20, u"aa"},
          {11, 20, u"aa"},
          {9, 21, u"aa"},
          {10, 21, u"aa"},
          {11, 21, u"aa"},
          {10, 20, u"aa"}}},
    };
    for (const Case& c : cases) {
        auto box = MakeBox(u"aa", {10, 20, 59, 49}, DT_WORDBREAK);
        box->m_Shadow = c.shadow;
        box->m_Outline = c.outline;
        device.m_Calls.clear();
        HDC dc = device.CreateDisplayIC();
        box->Draw(dc);
        device.DeleteDC(dc);
        EXPECT_EQ(Placed(device.m_Calls), c.placed);
        for (size_t i = 0; i < device.m_Calls.size(); ++i)
            EXPECT_EQ(device.m_Calls[i].colour, i + 1 == device.m_Calls.size() ? ink : shade);
    }
}

TEST(TextBoxTest, FindTextWalksTheLines) {
    CFakeTextDevice device;
    auto box = MakeBox(u"aa bb aa\ncc aa", {0, 100, 99, 199}, DT_WORDBREAK);
    box->Wrap(nullptr, false);
    struct Case {
        const char16_t* phrase;
        int32_t start, occurrence;
        CTextRect rect;
        int32_t end, searchLine;
    };
    // In order: each search goes on from where the one before left the search line.
    const Case cases[] = {
        {u"aa", 0, 0, {0, 100, 11, 109}, 2, 0},
        {u"aa", 2, 0, {32, 100, 43, 109}, 8, 0},
        {u"aa", 8, 0, {16, 110, 27, 119}, 5, 1},
        {u"aa", 5, 0, {}, 0, 1},
        {u"aa", 0, 1, {32, 100, 43, 109}, 8, 0},
        {u"aa", 0, 2, {16, 110, 27, 119}, 5, 1},
        {u"aa", 0, 3, {}, 0, 0},
        {u"bb aa", 0, 0, {16, 100, 43, 109}, 8, 0},
        {u"zz", 0, 0, {}, 0, 0},
        {u"", 0, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1 to show that a failed search sets it too.
        int32_t end = -1;
        EXPECT_EQ(box->FindText(nullptr, c.phrase, end, c.start, c.occurrence), c.rect);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(box->m_SearchLine, c.searchLine);
    }

    auto centred = MakeBox(u"aa\nbbb", {0, 0, 99, 99}, DT_WORDBREAK | DT_CENTER | DT_VCENTER);
    centred->Wrap(nullptr, false);
    int32_t end = 0;
    // The rectangle follows the alignment: the line "bbb" is centred at 41, 50, and its first two
    // characters end at 41 + 12 - 1 = 52.
    EXPECT_EQ(centred->FindText(nullptr, u"bb", end, 0, 0), (CTextRect{41, 50, 52, 59}));
    EXPECT_EQ(end, 2);

    // FindText does not wrap by itself, so it finds nothing here although the text contains the
    // phrase.
    auto unwrapped = MakeBox(u"aa", {0, 0, 99, 99}, DT_WORDBREAK);
    EXPECT_EQ(unwrapped->FindText(nullptr, u"aa", end, 0, 0), CTextRect());
    EXPECT_EQ(end, 0);
}

// Trimming shortens the lines and their sizes but leaves the text of the box alone. "  ab"
// measures 2 * 4 + 12 = 20. Reverse turns the characters within each line and keeps the order of
// the lines, so the sizes stay.
TEST(TextBoxTest, TrimAndReverseWorkOnTheLines) {
    CFakeTextDevice device;
    auto box = MakeBox(u"  ab  \n bcd", {0, 0, 99, 99}, DT_WORDBREAK);
    box->Wrap(nullptr, false);
    box->TrimRight();
    EXPECT_EQ(Lines(*box), (std::vector<std::u16string>{u"  ab", u" bcd"}));
    EXPECT_EQ(box->GetLineSize(0, nullptr), (CTextSize{20, 10}));
    box->TrimLeft();
    EXPECT_EQ(Lines(*box), (std::vector<std::u16string>{u"ab", u"bcd"}));
    EXPECT_EQ(box->GetLineSize(1, nullptr), (CTextSize{18, 10}));
    EXPECT_EQ(box->m_Text.View(), u"  ab  \n bcd");
    box->Reverse();
    EXPECT_EQ(Lines(*box), (std::vector<std::u16string>{u"ba", u"dcb"}));
    EXPECT_EQ(box->GetLineSize(1, nullptr), (CTextSize{18, 10}));
}

} // namespace
