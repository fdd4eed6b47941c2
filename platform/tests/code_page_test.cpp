#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class CodePages : public ::testing::Test {
protected:
    void TearDown() override { SetCodePage(1252); }
};

TEST_F(CodePages, RoundTripsThroughEachCodePage) {
    struct CCase {
        int codePage;
        const char* narrow;
        std::u16string wide;
    };
    const CCase cases[] = {
        {1252, "Caf\xE9 \x80 \x9C", u"Caf\u00E9 \u20AC \u0153"},
        {1252, "", u""},
        {1250, "\x8A\xE8", u"\u0160\u010D"},
        {1251, "\xC0\xFF", u"\u0410\u044F"},
        {1255, "\xE0\xFA", u"\u05D0\u05EA"},
        {1256, "\xC7", u"\u0627"},
    };
    for (const CCase& c : cases) {
        ASSERT_TRUE(SetCodePage(c.codePage)) << c.codePage;
        EXPECT_EQ(GetCodePage(), c.codePage);
        char16_t wide[64];
        const int wideCount = NarrowToWide(wide, c.narrow, 64);
        ASSERT_EQ(wideCount, static_cast<int>(c.wide.size()) + 1);
        EXPECT_EQ(std::u16string(wide), c.wide);
        char narrow[64];
        const int narrowCount = WideToNarrow(narrow, wide, 64);
        ASSERT_EQ(narrowCount, static_cast<int>(std::strlen(c.narrow)) + 1);
        EXPECT_STREQ(narrow, c.narrow);
        EXPECT_EQ(AnsiToWideString(c.narrow), c.wide);
        EXPECT_EQ(WideToAnsiString(c.wide), c.narrow);
    }
}

TEST_F(CodePages, ConversionThatDoesNotFitGivesZero) {
    char narrow[8];
    std::memset(narrow, '#', sizeof narrow);
    EXPECT_EQ(WideToNarrow(narrow, u"twelve chars", 8), 0);
    EXPECT_EQ(WideToNarrow(narrow, u"seven.", 8), 7);
    EXPECT_EQ(WideToNarrow(narrow, u"exactly", 8), 8);
    EXPECT_STREQ(narrow, "exactly");
    EXPECT_EQ(WideToNarrow(nullptr, u"text", 8), 0);
    EXPECT_EQ(WideToNarrow(narrow, u"text", 0), 0);
    EXPECT_EQ(WideToNarrow(narrow, nullptr, 8), 0);
    char16_t wide[4];
    EXPECT_EQ(NarrowToWide(wide, "four", 4), 0);
    EXPECT_EQ(NarrowToWide(wide, "two", 4), 4);
    EXPECT_EQ(NarrowToWide(nullptr, "two", 4), 0);
}

TEST_F(CodePages, MissingCharactersBecomeQuestionMarks) {
    char narrow[16];
    EXPECT_EQ(WideToNarrow(narrow, u"a\u4E2Db\U0001F600c", 16), 6);
    EXPECT_STREQ(narrow, "a?b?c");
    EXPECT_FALSE(SetCodePage(99999));
    EXPECT_EQ(GetCodePage(), 1252);
}

TEST_F(CodePages, Utf8ForTheHost) {
    EXPECT_EQ(AnsiToUtf8("Caf\xE9"), "Caf\xC3\xA9");
    EXPECT_EQ(WideToUtf8(u"\u20AC\U0001F600"), "\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToAnsiCharacter("\xC3\xA9"), 0xE9);
    EXPECT_EQ(Utf8ToAnsiCharacter("\xE2\x82\xAC"), 0x80);
    EXPECT_EQ(Utf8ToAnsiCharacter("\xE4\xB8\xAD"), -1);
    EXPECT_EQ(Utf8ToAnsiCharacter(""), -1);
}

} // namespace
