/*
 * Checks the text reader from raw bytes up to parsed script arguments: the character width, lines
 * and comments, marks, the static helpers for tokens and quoted text, and keyword lines described
 * by a table. Reader content is given directly with SetContent, except in the test that opens a
 * file through the data roots. Warnings go through a global hook into g_Warnings, so a test can
 * check both the value read and what was reported. Arguments from ParseKeyword must either be
 * freed with the type string of their row or be handed to a CScriptLine, which then owns them.
 */
#include "data_roots.h"

#include "foundation/errors.h"
#include "foundation/script_line.h"
#include "foundation/text_reader.h"
#include "recorded_warnings.h"
#include "testing/catalog_writer.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class TextReaderTest : public DataRootsTest {
protected:
    void SetUp() override {
        DataRootsTest::SetUp();
        g_Warnings.clear();
        SetWarningBoxHook(RecordWarning);
    }
    void TearDown() override {
        // The hook is global, so it is taken out again before tests of other fixtures run.
        SetWarningBoxHook(nullptr);
        DataRootsTest::TearDown();
    }
};

// Collects each line with the number the reader gives right after reading it. The text is copied,
// because the next read writes over the same buffer.
std::vector<std::pair<std::string, int>> AllLines(CTextReader& reader, int size = 1024) {
    std::vector<std::pair<std::string, int>> lines;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    while (reader.ReadLine(buffer.data(), size)) {
        lines.emplace_back(buffer.data(), reader.GetLineNumber());
    }
    return lines;
}

TEST_F(TextReaderTest, ByteOrderMarkChoosesTheWidth) {
    struct Case {
        std::string bytes;
        bool wide;
        std::size_t size;
    };
    // The wide size counts characters without the mark: a, b, carriage return and line feed make
    // 4. A lone FF byte and the big-endian mark FE FF are plain 8-bit content. The literal for the
    // latter is split because "ab" would otherwise be read as more hexadecimal digits.
    const Case cases[] = {
        {ToWideFile(u"ab\r\n"), true, 4},
        {"x", false, 1},
        {"\xFF", false, 1},
        {"\xFE\xFF"
         "ab",
         false, 4},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        CTextReader reader;
        reader.SetContent(c.bytes);
        EXPECT_EQ(reader.IsWide(), c.wide) << c.bytes;
        EXPECT_EQ(reader.GetSize(), c.size) << c.bytes;
    }
}

TEST_F(TextReaderTest, LineEndsCommentsAndBlanks) {
    const char* texts[] = {
        "  // heading\r\n\r\nKEY 1 2 // note\r\nx",
        "  // heading\n\nKEY 1 2 // note\nx\n",
        "\t// heading\n   \nKEY 1 2\t// note\n  x  ",
    };
    for (const char* text : texts) {
        CTextReader reader;
        reader.SetContent(text);
        auto lines = AllLines(reader);
        // An assertion that stops the test, since the next lines index two elements.
        ASSERT_EQ(lines.size(), 2u) << text;
        EXPECT_EQ(lines[0], std::make_pair(std::string("KEY 1 2"), 3));
        EXPECT_EQ(lines[1], std::make_pair(std::string("x"), 4));
    }
}

TEST_F(TextReaderTest, CommentMarkCutsInsideQuotes) {
    CTextReader reader;
    // The search for the comment mark takes no account of quotes, so a quoted text in a script
    // cannot contain two slashes; the closing quote is lost with the rest.
    reader.SetContent("URL \"http://host\" 3\n");
    auto lines = AllLines(reader);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, "URL \"http:");
}

TEST_F(TextReaderTest, MarksComeBackToTheSameLine) {
    CTextReader reader;
    reader.SetContent("one\n\ntwo\nthree\n");
    char line[64];
    ASSERT_TRUE(reader.ReadLine(line, sizeof line));
    reader.PushMark();
    ASSERT_TRUE(reader.ReadLine(line, sizeof line));
    EXPECT_STREQ(line, "two");
    EXPECT_EQ(reader.GetLineNumber(), 3);
    ASSERT_TRUE(reader.ReadLine(line, sizeof line));
    reader.PopMark();
    ASSERT_TRUE(reader.ReadLine(line, sizeof line));
    EXPECT_STREQ(line, "two");
    EXPECT_EQ(reader.GetLineNumber(), 3);
    reader.PopMark(); // none left: nothing happens
    ASSERT_TRUE(reader.ReadLine(line, sizeof line));
    EXPECT_STREQ(line, "three");
    EXPECT_FALSE(reader.ReadLine(line, sizeof line));
}

TEST_F(TextReaderTest, LongLineIsCutAndReportedWithFileAndLine) {
    CTextReader reader("Scripts\\long.txt");
    std::string text = "short\n" + std::string(40, 'a') + "\nnext\n";
    reader.SetContent(text);
    // The buffer has 18 characters but the reader is told 16. The two left over keep their '#'
    // unless something writes past the given size.
    char buffer[18];
    std::memset(buffer, '#', sizeof buffer);
    char guard[8];
    std::memset(guard, '#', sizeof guard);
    ASSERT_TRUE(reader.ReadLine(buffer, 16));
    ASSERT_TRUE(reader.ReadLine(buffer, 16));
    // A size of 16 leaves room for 15 characters and the terminating zero.
    EXPECT_EQ(std::string(buffer), std::string(15, 'a'));
    EXPECT_EQ(buffer[16], '#');
    ASSERT_EQ(g_Warnings.size(), 1u);
    EXPECT_NE(g_Warnings[0].find("Scripts\\long.txt,\n\n[ligne 2]: "), std::string::npos);
    // The 25 characters that were cut off are dropped and not returned as a line of their own, so
    // reading goes on with "next".
    ASSERT_TRUE(reader.ReadLine(buffer, 16));
    EXPECT_STREQ(buffer, "next");
    // A line that fits once its comment is gone is no error.
    reader.SetContent("ab // " + std::string(100, '-') + "\n");
    ASSERT_TRUE(reader.ReadLine(buffer, 16));
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(g_Warnings.size(), 1u);
}

TEST_F(TextReaderTest, WidthsConvertBothWays) {
    CTextReader wide;
    // The accented e has a place in the 8-bit code page and becomes the single byte E9. The other
    // letter has none and becomes a question mark. Leading blanks and the comment go as in 8-bit
    // text.
    wide.SetContent(ToWideFile(u"  caf\u00e9 \u0142 // c\r\n"));
    char narrow[32];
    ASSERT_TRUE(wide.ReadLine(narrow, sizeof narrow));
    EXPECT_STREQ(narrow, "caf\xe9 ?");

    CTextReader ansi;
    ansi.SetContent("caf\xe9\n");
    char16_t line[32];
    // The size is given in characters, not bytes.
    ASSERT_TRUE(ansi.ReadLineW(line, 32));
    EXPECT_EQ(std::u16string(line), u"caf\u00e9");
}

TEST_F(TextReaderTest, OpensThroughTheDataRoots) {
    std::string root = AddRoot("install");
    // The file is stored with capitals and forward slashes but asked for in small letters with a
    // backslash, so the lookup has to bridge both differences.
    PutFile(root + "/Scripts/Decor.txt", "A 1\nB 2\n");
    CTextReader reader("scripts\\decor.txt");
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(AllLines(reader).size(), 2u);
    EXPECT_FALSE(reader.Open("scripts\\missing.txt"));
    // The path given to Open replaces the earlier one even when the file is not found.
    EXPECT_STREQ(reader.GetPath(), "scripts\\missing.txt");
}

TEST_F(TextReaderTest, TokenServices) {
    char text[] = " \t word  \r\n";
    EXPECT_STREQ(CTextReader::TrimLeft(text), "word  \r\n");
    // Carriage return and line feed are trimmed together with spaces, so a raw line end needs no
    // step of its own.
    EXPECT_STREQ(CTextReader::TrimRight(text), "word");
    EXPECT_EQ(CTextReader::FindBlank("ab"), nullptr);
    EXPECT_STREQ(CTextReader::FindBlank("ab cd"), " cd");
    EXPECT_STREQ(CTextReader::SkipBlanks("  cd"), "cd");
    // When only blanks are left the result is null, not a pointer to the end of the text.
    // NextToken does the same, so callers have to test the pointer before using it.
    EXPECT_EQ(CTextReader::SkipBlanks("   "), nullptr);
    EXPECT_STREQ(CTextReader::NextToken("ab  cd ef"), "cd ef");
    // NextToken passes the current word and then the blanks. Text that starts with a blank has no
    // current word, so its first word is returned.
    EXPECT_STREQ(CTextReader::NextToken("  cd"), "cd");
    EXPECT_EQ(CTextReader::NextToken("ab  "), nullptr);

    char16_t wide[] = u"  ab ";
    EXPECT_EQ(std::u16string(CTextReader::TrimRight(CTextReader::TrimLeft(wide))), u"ab");

    char identifier[8];
    EXPECT_EQ(CTextReader::CopyIdentifier("Var_2(x)", identifier, sizeof identifier), 5);
    EXPECT_STREQ(identifier, "Var_2");
    // With the last argument true the copy stops at the underscore, so only "Var" is taken: 3
    // characters instead of 5.
    EXPECT_EQ(CTextReader::CopyIdentifier("Var_2(x)", identifier, sizeof identifier, true), 3);
    // An identifier too long for the buffer is cut to 7 characters plus the terminating zero, and
    // the result is the length copied, not the 11 of the source.
    EXPECT_EQ(CTextReader::CopyIdentifier("abcdefghijk", identifier, sizeof identifier), 7);
    CString whole;
    EXPECT_EQ(CTextReader::GetIdentifier("abc_1", whole), 5);
    EXPECT_EQ(whole, "abc_1");

    char quoted[8];
    EXPECT_TRUE(CTextReader::GetQuoted("x \"a b\" y", quoted, sizeof quoted));
    EXPECT_STREQ(quoted, "a b");
    // The quote is opened but never closed, which counts as no quoted text at all.
    EXPECT_FALSE(CTextReader::GetQuoted("x \"a b", quoted, sizeof quoted));
    // 0 is a valid empty text and -1 means that the closing quote is missing, so a caller must not
    // treat the two alike.
    EXPECT_EQ(CTextReader::GetQuotedLength("\"\""), 0);
    EXPECT_EQ(CTextReader::GetQuotedLength("\"abc"), -1);
    CString text2;
    EXPECT_TRUE(CTextReader::GetQuotedString("= \"hello world\"", text2));
    EXPECT_EQ(text2, "hello world");
}

TEST_F(TextReaderTest, ParseUIntCases) {
    struct Case {
        const char* text;
        bool allowMinus;
        bool ok;
        std::uint32_t value;
    };
    // Leading blanks are skipped and text behind the digits is ignored. A number that does not fit
    // fails instead of wrapping: 4294967295 is the largest accepted. With a minus sign allowed, -5
    // is stored as 4294967291, and -2147483649 fails because it lies one below the smallest 32-bit
    // signed value.
    const Case cases[] = {
        {"  42 rest", false, true, 42},
        {"-5", false, false, 0},
        {"-5", true, true, static_cast<std::uint32_t>(-5)},
        {"4294967295", false, true, 4294967295u},
        {"4294967296", false, false, 0},
        {"-2147483649", true, false, 0},
        {"x1", false, false, 0},
        {"", false, false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t value = 0;
        EXPECT_EQ(CTextReader::ParseUInt(c.text, value, c.allowMinus), c.ok) << c.text;
        // The value is compared only after success; what it holds after a failure is left open
        // here.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Each row pairs a keyword with one type letter per argument: d fills m_Int, x reads hexadecimal
// digits into m_UInt, f fills m_Float and s takes a quoted text into m_pString. An empty type
// string means no arguments. The tests refer to rows by index, so their order matters.
const CKeywordRow kTable[] = {
    {"CAMERA", ""},
    {"LIGHT", "dds"},
    {"COLOR", "xf"},
    {"NAME", "s"},
};
constexpr int kRows = sizeof kTable / sizeof kTable[0];

TEST_F(TextReaderTest, KeywordTable) {
    struct Case {
        const char* line;
        bool ok;
        int row;
    };
    // Keywords match without regard to case but only as whole words, so LIGHTS is not LIGHT. Too
    // few arguments, or a text without quotes where one is required, fail the line, while words
    // after the last argument are ignored.
    const Case cases[] = {
        {"light 10 -20 \"lamp one\" extra", true, 1},
        {"LIGHTS 10 -20 \"lamp\"", false, -1},
        {"LIGHT 10", false, -1},
        {"LIGHT 10 20 lamp", false, -1},
        {"camera", true, 0},
        {"Camera trailing words", true, 0},
        {"unknown", false, -1},
    };
    for (const Case& c : cases) {
        // The 99s show that row and count are written on failure too, where -1 and 0 are expected.
        int row = 99;
        int count = 99;
        CKeywordArg* args = nullptr;
        EXPECT_EQ(CTextReader::ParseKeyword(kTable, kRows, c.line, row, args, count), c.ok)
            << c.line;
        EXPECT_EQ(row, c.row) << c.line;
        if (row == 1) {
            ASSERT_EQ(count, 3);
            EXPECT_EQ(args[0].m_Int, 10);
            EXPECT_EQ(args[1].m_Int, -20);
            EXPECT_STREQ(args[2].m_pString, "lamp one");
        } else {
            EXPECT_EQ(args, nullptr) << c.line;
            EXPECT_EQ(count, 0) << c.line;
        }
        // After a failure row is -1 and must not index the table, so an empty type string goes
        // with the null arguments and the count of 0.
        CTextReader::FreeKeywordArgs(count, args, row >= 0 ? kTable[row].m_Types : "");
    }
}

TEST_F(TextReaderTest, NumberThatDoesNotConvertIsZeroAndReported) {
    CTextReader reader("Decor\\scene.txt");
    reader.SetContent("\nCOLOR ff8000 1.5\nCOLOR zz abc\n");
    char line[64];
    int row = -1;
    int count = 0;
    CKeywordArg* args = nullptr;
    ASSERT_TRUE(reader.ReadLine(line, sizeof line));
    // Passing the reader lets a warning name the file and the line; the other calls leave it out.
    ASSERT_TRUE(CTextReader::ParseKeyword(kTable, kRows, line, row, args, count, &reader));
    EXPECT_EQ(args[0].m_UInt, 0xff8000u);
    EXPECT_EQ(args[1].m_Float, 1.5f);
    // args is written again by the next ParseKeyword, so the first arguments have to be freed
    // before their address is lost.
    CTextReader::FreeKeywordArgs(count, args, kTable[row].m_Types);
    EXPECT_TRUE(g_Warnings.empty());

    ASSERT_TRUE(reader.ReadLine(line, sizeof line));
    // A number that cannot be converted does not fail the line. It becomes zero with one warning
    // each, so zz and abc make two.
    ASSERT_TRUE(CTextReader::ParseKeyword(kTable, kRows, line, row, args, count, &reader));
    EXPECT_EQ(args[0].m_UInt, 0u);
    EXPECT_EQ(args[1].m_Float, 0.0f);
    CTextReader::FreeKeywordArgs(count, args, kTable[row].m_Types);
    ASSERT_EQ(g_Warnings.size(), 2u);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the message.
    EXPECT_EQ(g_Warnings[0].rfind("Decor\\scene.txt,\n\n[ligne 3]: ", 0), 0u);
    EXPECT_NE(g_Warnings[0].find("zz"), std::string::npos);
}

TEST_F(TextReaderTest, ScriptLineOwnsItsArguments) {
    int row = -1;
    int count = 0;
    CKeywordArg* args = nullptr;
    ASSERT_TRUE(CTextReader::ParseKeyword(kTable, kRows, "LIGHT 7 8 \"x\"", row, args, count));
    // From here on line owns the arguments, so no FreeKeywordArgs follows and args may be used
    // again below.
    CScriptLine line(count, args, kTable[row].m_Types);
    // The id is the first argument when that is an integer, here 7. A first argument that is a
    // text, or no argument at all, gives -1.
    EXPECT_EQ(line.GetId(), 7);
    bool isString = false;
    EXPECT_STREQ(line.GetArg(2, &isString).m_pString, "x");
    EXPECT_TRUE(isString);
    EXPECT_EQ(line.GetArg(1, &isString).m_Int, 8);
    EXPECT_FALSE(isString);
    // An index beyond the three arguments gives a zero value instead of reading past the array.
    EXPECT_EQ(line.GetArg(5, &isString).m_Raw, 0u);

    ASSERT_TRUE(CTextReader::ParseKeyword(kTable, kRows, "NAME \"n\"", row, args, count));
    CScriptLine named(count, args, kTable[row].m_Types);
    EXPECT_EQ(named.GetId(), -1);
    CScriptLine empty(0, nullptr, "");
    EXPECT_EQ(empty.GetId(), -1);
}

TEST_F(TextReaderTest, LineErrorsCarryTitleAndLine) {
    try {
        RaiseLineError("Catalog x.cat", 12, "Erreur de syntaxe.");
        // Reached only if RaiseLineError returns without throwing.
        FAIL();
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Catalog x.cat,\n\n[ligne 12]: Erreur de syntaxe.");
    }
    // Builds its message in the same form as RaiseLineError but reports it through the warning
    // hook and returns.
    WarnLineError("t", 1, "m");
    ASSERT_EQ(g_Warnings.size(), 1u);
    EXPECT_EQ(g_Warnings[0], "t,\n\n[ligne 1]: m");
}

} // namespace
