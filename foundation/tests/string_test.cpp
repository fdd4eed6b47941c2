/*
 * Checks the 8-bit string CString and its 16-bit counterpart CWString: construction, assignment,
 * substrings, lines, trimming, formatting and conversion from one to the other. The tests share no
 * state, so each can be read alone. Many compare the capacity as well as the text, because it
 * counts the terminating zero and shows whether a buffer was kept or replaced. Those exact sizes
 * are part of the behaviour held here, so a change in how buffers grow will show up as a failure.
 */
#include "foundation/string.h"
#include "foundation/wstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CString, NullTextGivesAnEmptyStringWithAOneCharacterBuffer) {
    CString s(nullptr);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetCapacity(), 1);
    EXPECT_STREQ(s.GetText(), "");
    // Only the first three characters are taken, and the buffer holds them and the terminating
    // zero: 3 + 1 = 4.
    EXPECT_EQ(CString("abcdef", 3), "abc");
    EXPECT_EQ(CString("abcdef", 3).GetCapacity(), 4);
}

TEST(CString, AssignmentReusesALargeEnoughBufferAndGrowsExactly) {
    // Eleven characters make a capacity of 12. "short" fits, so that buffer stays; the text of 23
    // characters needs a new one of 24, and one more character gives 25, with no spare room added.
    CString s("a long text");
    s = "short";
    EXPECT_EQ(s, "short");
    EXPECT_EQ(s.GetCapacity(), 12);
    s = "a much longer text here";
    EXPECT_EQ(s.GetCapacity(), 24);
    s.Append("!");
    EXPECT_EQ(s.GetCapacity(), 25);
    s.Append(s); // appending itself must not read a freed buffer
    EXPECT_EQ(s, "a much longer text here!a much longer text here!");
    s = s.Mid(2, 4); // assigning a part of itself
    EXPECT_EQ(s, "much");
}

// A count beyond the end gives what is there, and a negative count gives nothing. A negative start
// is taken as 0 without shortening the count, so Mid(-3, 2) is "he", while a start beyond the end
// gives an empty string.
TEST(CString, SubstringsClampToTheString) {
    const CString s("hello");
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        {s.Left(0), ""},    {s.Left(2), "he"},    {s.Left(5), "hello"},   {s.Left(99), "hello"},
        {s.Left(-1), ""},   {s.Right(0), ""},     {s.Right(3), "llo"},    {s.Right(99), "hello"},
        {s.Mid(1), "ello"}, {s.Mid(1, 3), "ell"}, {s.Mid(0, 5), "hello"}, {s.Mid(4, 10), "o"},
        {s.Mid(9), ""},     {s.Mid(-3, 2), "he"}, {s.Mid(2, -1), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.want;
}

TEST(CString, NextLineWalksTheLines) {
    // The second line starts at 7, after five letters, the carriage return and the line feed. The
    // position becomes -1 when a line was ended by the end of the text and not by a line feed.
    CString text("first\r\nsecond");
    EXPECT_EQ(text.NextLine(0), "first\r"); // the carriage return stays
    EXPECT_EQ(text.GetNextLinePosition(), 7);
    EXPECT_EQ(text.NextLine(7), "second");
    EXPECT_EQ(text.GetNextLinePosition(), -1);
    CString empty;
    EXPECT_EQ(empty.NextLine(0), "");
    EXPECT_EQ(empty.GetNextLinePosition(), -1);
    // A final line feed is followed by one more, empty line at position 5, so a loop that runs
    // until -1 also sees that empty line.
    CString trailing("last\n");
    EXPECT_EQ(trailing.NextLine(0), "last");
    EXPECT_EQ(trailing.GetNextLinePosition(), 5);
    EXPECT_EQ(trailing.NextLine(5), "");
    EXPECT_EQ(trailing.GetNextLinePosition(), -1);
}

TEST(CString, TrimsOfAnAllBlankString) {
    CString left(" \t\r\n ");
    EXPECT_EQ(left.TrimLeft(), 5); // left unchanged: no non-blank character remains
    EXPECT_EQ(left, " \t\r\n ");
    CString right(" \t\r\n ");
    // Unlike TrimLeft, TrimRight does empty a string made of blanks alone. The wide string below
    // keeps the same difference.
    EXPECT_EQ(right.TrimRight(), 0);
    EXPECT_EQ(right, "");
    CString both("  word \t");
    both.TrimLeft();
    both.TrimRight();
    EXPECT_EQ(both, "word");

    CWString wideLeft(u"  \t");
    wideLeft.TrimLeft();
    EXPECT_EQ(wideLeft.GetLength(), 3);
    CWString wideRight(u"  \t");
    EXPECT_EQ(wideRight.TrimRight(), 0);
}

TEST(CString, Reverse) {
    CString s("abcde");
    // An end of -1 means the end of the string: "cde" is turned round and gives "abedc". An end of
    // 99 is cut to the string, so from 3 only the last two characters change places.
    s.Reverse(2, -1);
    EXPECT_EQ(s, "abedc");
    s.Reverse(0, 0);
    EXPECT_EQ(s, "abedc");
    s.Reverse(3, 99);
    EXPECT_EQ(s, "abecd");
}

TEST(CString, FormatKeepsLongTextsWhole) {
    const std::string long_(5000, 'x');
    CString s;
    // Two brackets, 5000 characters and the two digits of 42 make 5004; the capacity adds the
    // terminating zero.
    EXPECT_EQ(s.Format("[%s]%d", long_.c_str(), 42), 5004);
    EXPECT_EQ(s.View(), "[" + long_ + "]42");
    EXPECT_EQ(s.GetCapacity(), 5005);
}

TEST(CString, ConcatenationAndComparison) {
    const CString a("ab");
    EXPECT_EQ(a + "cd", "abcd");
    EXPECT_EQ("x" + a, "xab");
    // The cast picks the overload for character pointers; a null pointer there counts as empty
    // text.
    EXPECT_EQ(static_cast<const char*>(nullptr) + a, "ab");
    EXPECT_EQ(a + 'c', "abc");
    EXPECT_EQ('c' + a, "cab");
    EXPECT_EQ(CString::Fill('-', 3), "---");
    EXPECT_EQ(a.CompareNoCase("AB"), 0);
    // Compared by plain character codes, "a" would come after "A". With case ignored, the third
    // letter decides, and c comes before d.
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
}

TEST(CWString, ConvertsThroughTheSystemCodePage) {
    // A length of -1 takes the whole text. Byte 80 becomes the euro sign as in code page 1252; in
    // Latin-1 it would be a control character.
    const CWString w("caf\xe9 \x80", -1);
    EXPECT_EQ(w.View(), u"café €");
    EXPECT_EQ(CWString("caf\xe9", 2).View(), u"ca");
    const CWString sum = CString("n\xb0") + CWString(u"1");
    EXPECT_EQ(sum.View(), u"n°1");
    EXPECT_EQ(CWString(u'*', 3).View(), u"***");
}

// Each sum is a new string with a buffer of exactly its length + 1, whatever spare room its
// left operand had, and leaves its operands as they were.
TEST(CWString, ConcatenationMakesANewExactString) {
    // Eight characters give a capacity of 9, which the shorter Assign keeps. A sum that took over
    // the left operand's buffer size would then show 9 where "abcd" needs 5.
    CWString roomy(u"abcdefgh");
    roomy.Assign(u"ab");
    ASSERT_EQ(roomy.GetCapacity(), 9);
    const CWString empty, word(u"cd");
    struct Case {
        const char* what;
        CWString sum;
        std::u16string_view text;
    };
    const Case cases[] = {
        {"string + string", roomy + word, u"abcd"},
        {"string + itself", word + word, u"cdcd"},
        {"string + empty", roomy + empty, u"ab"},
        {"empty + empty", empty + empty, u""},
        {"string + character", roomy + u'\u00e9', u"ab\u00e9"},
        {"empty + character", empty + u'x', u"x"},
        {"8-bit + string", CString("n\xb0") + word, u"n\u00b0cd"},
        {"empty 8-bit + string", CString() + word, u"cd"},
        {"8-bit + empty", CString("ab") + empty, u"ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.sum.View(), c.text) << c.what;
        EXPECT_EQ(c.sum.GetLength(), static_cast<int>(c.text.size())) << c.what;
        EXPECT_EQ(c.sum.GetCapacity(), c.sum.GetLength() + 1) << c.what;
    }
    EXPECT_EQ(roomy.View(), u"ab");
    EXPECT_EQ(roomy.GetCapacity(), 9);
    EXPECT_EQ(word.View(), u"cd");
}

TEST(CWString, FormatUsesWideTextForPercentS) {
    CWString w;
    // In a wide format %s takes 16-bit text, while %S and %hs take 8-bit text. Widths and
    // precisions count characters: %5d gives "   42", %-4s gives "ab  " and %.3s cuts "truncate"
    // to "tru".
    w.Format(u"%s/%S/%hs/%c/%5d/%-4s|/%04X/%.3s/%%/%.2f", u"wide", "narrow", "hs", u'é', 42, u"ab",
             0xBEEF, u"truncate", 1.5);
    EXPECT_EQ(w.View(), u"wide/narrow/hs/é/   42/ab  |/BEEF/tru/%/1.50");
    const std::u16string long_(3000, u'y');
    EXPECT_EQ(w.Format(u"%s!", long_.c_str()), 3001);
}

TEST(CWString, SubstringsClampToTheString) {
    const CWString s(u"hello");
    EXPECT_EQ(s.Left(99).View(), u"hello");
    EXPECT_EQ(s.Right(2).View(), u"lo");
    EXPECT_EQ(s.Mid(1, 2).View(), u"el");
    EXPECT_EQ(s.Mid(7).View(), u"");
}

} // namespace
