#include "platform/code_page.h"

#include "foundation/catalog.h"
#include "testing/catalog_writer.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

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
        // Two bytes a character, even where the trail byte alone would be '|', '\\' or a letter.
        {936, "\xC4\xE3\xBA\xC3", u"\u4F60\u597D"},
        {936, "a\x96|b", u"a\u6771b"},
        {936, "\x80 \xD6\xD0\xCE\xC4", u"\u20AC \u4E2D\u6587"},
        {932, "\x95\x5C\xB1", u"\u8868\uFF71"},
        {932, "\x92\x86", u"\u4E2D"},
        {949, "\xC7\xD1Z", u"\uD55CZ"},
        {950, "\xA4\xA4\xA3\x67", u"\u4E2D\u03BC"},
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

// The East Asian code pages take two bytes for most characters (the cases of 932 to 950 above):
// sizes count bytes on the 8-bit side, two for each such character; a lead byte without its
// trail is one character; a typed letter is one byte.
TEST_F(CodePages, ALeadByteAndItsTrailAreOneCharacter) {
    ASSERT_TRUE(SetCodePage(936));
    char narrow[8];
    EXPECT_EQ(WideToNarrow(narrow, u"\u4F60\u597D", 5), 5);
    EXPECT_STREQ(narrow, "\xC4\xE3\xBA\xC3");
    EXPECT_EQ(WideToNarrow(narrow, u"\u4F60\u597D", 4), 0);
    EXPECT_EQ(WideToNarrow(narrow, u"\u4F60\u597D", 3), 0);
    char16_t wide[4];
    EXPECT_EQ(NarrowToWide(wide, "\xC4\xE3\xBA\xC3", 3), 3);
    EXPECT_EQ(NarrowToWide(wide, "\xC4\xE3\xBA\xC3", 2), 0);
    // A lead byte without a trail that makes a character is '?', and what follows it is read on.
    EXPECT_EQ(AnsiToWideString("a\xC4"), u"a?");
    EXPECT_EQ(AnsiToWideString("\xC4\"b"), u"?\"b");
    EXPECT_EQ(NarrowToWide(wide, "a\xC4", 4), 3);
    EXPECT_EQ(std::u16string(wide), u"a?");
    // A typed letter is one byte: the code page's single bytes only.
    EXPECT_EQ(Utf8ToAnsiCharacter("\xE4\xB8\xAD"), -1);
    EXPECT_EQ(Utf8ToAnsiCharacter("\xE2\x82\xAC"), 0x80);
    EXPECT_EQ(Utf8ToAnsiCharacter("a"), 'a');
    // A code page of one byte a character keeps its table.
    ASSERT_TRUE(SetCodePage(1252));
    EXPECT_EQ(AnsiToWideString("\xC4\xE3"), u"\u00C4\u00E3");
}

// A catalog written in the Chinese preset's code page reads as its Chinese texts, a trail byte of
// '|' staying inside its character rather than breaking the line.
TEST_F(CodePages, ACatalogInACodePageOfTwoBytesACharacter) {
    const std::vector<CCatalogWriterEntry> entries = {
        {1, u"\u4F60\u597D"},
        {2, u"\u4FDD\u5B58\u6E38\u620F"},
        {3, u"\u6771\u4EAC|\u4E2D\u6587"},
    };
    const std::string bytes = BuildCatalogInCodePage(entries, 936);
    ASSERT_FALSE(bytes.empty());
    ASSERT_NE(bytes.find("\xC4\xE3\xBA\xC3"), std::string::npos);
    ASSERT_TRUE(SetCodePage(936));
    CCatalog catalog;
    ASSERT_TRUE(catalog.LoadContent(bytes));
    EXPECT_EQ(catalog.GetCount(), 3);
    const std::u16string expected[] = {u"\u4F60\u597D", u"\u4FDD\u5B58\u6E38\u620F",
                                       u"\u6771\u4EAC\n\u4E2D\u6587"};
    for (int number = 1; number <= 3; ++number) {
        CWString text;
        ASSERT_TRUE(catalog.GetText(number, text)) << number;
        EXPECT_EQ(std::u16string(text.GetText()), expected[number - 1]) << number;
    }
}

namespace code_page_test {

// The system's own reading of a code page's bytes, one UTF-16 text or nothing when it refuses them
// or they only begin a character.
bool SystemReads(iconv_t converter, const std::string& bytes, std::u16string& wide) {
    std::string in = bytes;
    char16_t out[8] = {};
    char* inPointer = in.data();
    size_t inLeft = in.size();
    char* outPointer = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1) ||
        iconv(converter, nullptr, nullptr, &outPointer, &outLeft) == static_cast<size_t>(-1))
        return false;
    wide.assign(out, (sizeof out - outLeft) / 2);
    return true;
}

std::string Hex(const std::string& bytes) {
    std::string text;
    char digits[4];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%s%02X", text.empty() ? "" : " ", byte);
        text += digits;
    }
    return text;
}

} // namespace code_page_test

// In each code page of two bytes a character, every character that has a pair is written as bytes
// that read back as that character: its pair, or a single byte the code page defines as it, never
// a byte the code page lacks (949 has no 0xFE, and 'þ' is A9 AD there).
TEST_F(CodePages, ACharacterWithAPairIsWrittenAsBytesThatReadBackAsIt) {
    using namespace code_page_test;
    for (const int codePage : {932, 936, 949, 950, 1361}) {
        ASSERT_TRUE(SetCodePage(codePage)) << codePage;
        const std::string name = "CP" + std::to_string(codePage);
        iconv_t converter = iconv_open("UTF-16LE", name.c_str());
        ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << name;
        // Each character of a pair, with its lowest pair.
        std::map<char16_t, std::string> pairs;
        std::u16string wide;
        for (int lead = 1; lead < 256; ++lead) {
            const std::string first(1, static_cast<char>(lead));
            if (SystemReads(converter, first, wide)) continue; // a character of its own
            for (int trail = 1; trail < 256; ++trail) {
                const std::string pair = first + static_cast<char>(trail);
                if (SystemReads(converter, pair, wide) && wide.size() == 1)
                    pairs.emplace(wide[0], pair);
            }
        }
        EXPECT_GT(pairs.size(), 1000u) << name;
        int wrong = 0;
        std::string examples;
        for (const auto& [character, pair] : pairs) {
            const char16_t text[2] = {character, 0};
            char narrow[4] = {};
            const int count = WideToNarrow(narrow, text, sizeof narrow);
            const std::string written(narrow, count > 0 ? static_cast<size_t>(count - 1) : 0);
            if (SystemReads(converter, written, wide) && wide == std::u16string(1, character))
                continue;
            if (++wrong <= 4) {
                char code[8];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
                examples += std::string(" ") + code + " as [" + Hex(written) + "], its pair " +
                            Hex(pair) + ";";
            }
        }
        iconv_close(converter);
        EXPECT_EQ(wrong, 0) << name << ":" << examples;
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
