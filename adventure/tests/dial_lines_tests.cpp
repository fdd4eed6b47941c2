/*
 * Loads dialogue line files from text held in memory and looks lines up by number. A file must
 * open with the expected tag; records after it are parsed into a flag and a text, and lines that
 * are not records are skipped. Failures come in two kinds: a bad tag or absent file makes loading
 * return false, while a malformed record throws an error naming the file and line.
 */
#include "adventure/dial_lines.h"
#include "foundation/errors.h"
#include "testing/din_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct LookupCase {
    int m_Line;
    bool m_Found;
    bool m_Flag;
    const char* m_Text; // null: none
};

TEST(DialLinesTest, RecordsAndLookups) {
    std::string file = BuildDinFile({
        {10, 1, "foul7183", 0},
        {11, 0, "foul7184", 3},        // not voiced
        {10, 0, "second", 0},          // the first record of a number wins
        {14, 7, "nomarker", 0, false}, // no fourth field: a record with its text
        {12, 0, "zeros", 0},
    });
    // The title and the commented record are skipped, while the indented one counts. This is why
    // the highest number below is 14 and not 15.
    file += "Titre du chapitre\r\n   13 1 \"trimmed\" 00\r\n// 15 1 \"comment\" 0\r\n";
    DialLines lines("Q05C01_c.din");
    ASSERT_TRUE(lines.LoadContent(file));
    EXPECT_EQ(lines.GetMaxLine(), 14);
    const LookupCase cases[] = {
        {10, true, true, "foul7183"}, {11, true, false, nullptr},   {12, true, false, "zeros"},
        {13, true, true, "trimmed"},  {14, true, true, "nomarker"}, {9, false, false, nullptr},
        {15, false, false, nullptr},  {-1, false, false, nullptr},  {0, false, false, nullptr},
    };
    for (const LookupCase& c : cases) {
        // Both outputs start with values the lookup must overwrite: the flag as the opposite of
        // what is expected, and the text as a string no record holds. A line that is not found
        // must still set the text to null.
        bool flag = !c.m_Flag;
        const char* text = "unchanged";
        EXPECT_EQ(lines.GetLine(c.m_Line, flag, text), c.m_Found) << c.m_Line;
        if (c.m_Text) {
            EXPECT_STREQ(text, c.m_Text) << c.m_Line;
        } else {
            EXPECT_EQ(text, nullptr) << c.m_Line;
        }
        if (c.m_Found) {
            EXPECT_EQ(flag, c.m_Flag) << c.m_Line;
        }
        // The copying variant has no null to give, so a missing text must empty the old string.
        CString copy("old");
        EXPECT_EQ(lines.GetLineText(c.m_Line, flag, copy), c.m_Found);
        EXPECT_STREQ(copy.c_str(), c.m_Text ? c.m_Text : "") << c.m_Line;
    }
}

TEST(DialLinesTest, TagAndEmptyFile) {
    DialLines tagged;
    // Only the start of the first line is compared, so a longer tag passes; the shorter one below,
    // lacking the final S, does not.
    EXPECT_TRUE(tagged.LoadContent("DRAL_DIAL_INFOS_V2 anything\r\n"));
    EXPECT_EQ(tagged.GetMaxLine(), 0);
    bool flag = false;
    const char* text = nullptr;
    EXPECT_FALSE(tagged.GetLine(0, flag, text));

    for (const char* bad : {"", "DRAL_DIAL_INFO\r\n10 1 \"a\" 0\r\n", "10 1 \"a\" 0\r\n"}) {
        DialLines lines;
        EXPECT_FALSE(lines.LoadContent(bad)) << bad;
    }
    DialLines missing("no_such_chapter.din");
    EXPECT_FALSE(missing.Load());
}

TEST(DialLinesTest, BadRecordsRaiseTheSyntaxError) {
    const char* records[] = {
        "10 x \"a\" 0",  // flag does not begin with a digit
        "10 1 a 0",      // text not quoted
        "10 1",          // no text at all
        "10 1 \"open 0", // no closing quote
    };
    for (const char* record : records) {
        DialLines lines("Q01C02_p.din");
        std::string file = std::string("DRAL_DIAL_INFOS\r\n5 0 \"ok\" 0\r\n") + record + "\r\n";
        try {
            lines.LoadContent(file);
            // Reached only if nothing was thrown, which would mean the bad record was accepted.
            ADD_FAILURE() << record;
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), "Script Dial Q01C02_p.din,\n\n[ligne 3]: Erreur de syntaxe.")
                << record;
        }
    }
}

} // namespace
