/*
 * Checks the parsing of text catalogs, which hold a header line and then numbered, quoted texts.
 * Some cases pass built content straight to the parser; others write it to a data root or into an
 * archive and load it by name, ignoring letter case. A missing file or header makes loading return
 * false, whereas a malformed entry throws with the catalog's name and line.
 */
#include "data_roots.h"

#include "foundation/catalog.h"
#include "foundation/errors.h"
#include "testing/bigfile_writer.h"
#include "testing/catalog_writer.h"

#include <stdexcept>
#include <string>

namespace {

using CatalogTest = DataRootsTest;

// Starts from a non-empty string so that a failed lookup has to empty it; if the old text were
// left in place, the comparisons with u"" would fail.
std::u16string Text(const CCatalog& catalog, int number, bool* found = nullptr) {
    CWString text(u"stale");
    bool ok = catalog.GetText(number, text);
    if (found) *found = ok;
    return std::u16string(text.View());
}

TEST_F(CatalogTest, BarIsALineBreakAndMissingNumbersAreEmpty) {
    CCatalog catalog;
    ASSERT_TRUE(catalog.LoadContent(BuildCatalog({{12, u"first|second"}}, false)));
    bool found = false;
    EXPECT_EQ(Text(catalog, 12, &found), u"first\nsecond");
    EXPECT_TRUE(found);
    for (int number : {11, 13, -1, 0}) {
        EXPECT_EQ(Text(catalog, number, &found), u"") << number;
        EXPECT_FALSE(found) << number;
    }
    // This is the largest number in use, not a count: the catalog has a single entry.
    EXPECT_EQ(catalog.GetHighest(), 12);
}

TEST_F(CatalogTest, EightBitAndWideFilesGiveTheSameTexts) {
    std::string root = AddRoot("install");
    const std::vector<CCatalogWriterEntry> entries = {{1, u"Bienvenue \u00e0 Oathvale"},
                                                      {2, u""},
                                                      {7, u"deux|lignes"},
                                                      {3, u"   blancs   "},
                                                      {400, u"\u00c9t\u00e9"}};
    ASSERT_TRUE(WriteCatalog(root + "/Narrow.cat", entries, false));
    ASSERT_TRUE(WriteCatalog(root + "/Wide.cat", entries, true));
    CCatalog narrow;
    CCatalog wide;
    ASSERT_TRUE(narrow.Load("narrow.CAT"));
    ASSERT_TRUE(wide.LoadW("WIDE.cat"));
    EXPECT_FALSE(narrow.IsWide());
    EXPECT_TRUE(wide.IsWide());
    // The range runs from below the first number to one past the highest, 400, so the gaps are
    // compared too; a number absent from both files yields empty text on both sides.
    for (int number = 0; number <= 401; ++number) {
        EXPECT_EQ(Text(narrow, number), Text(wide, number)) << number;
    }
    EXPECT_EQ(Text(wide, 1), u"Bienvenue \u00e0 Oathvale");
    EXPECT_EQ(Text(wide, 3), u"   blancs   ");
    // The empty text of number 2 counts as an entry, while the gap between 7 and 400 adds nothing.
    EXPECT_EQ(wide.GetCount(), 5);
}

// A comment mark ends the line even inside the quotes, so the text loses its closing quote.
TEST_F(CatalogTest, CommentMarkInsideTextBreaksTheLine) {
    for (bool wide : {false, true}) {
        CCatalog catalog;
        EXPECT_THROW(catalog.LoadContent(BuildCatalog({{4, u"voir http://site"}}, wide)),
                     std::domain_error)
            << wide;
    }
}

TEST_F(CatalogTest, MalformedEntryIsFatalWithItsLine) {
    CCatalog catalog("Catalogs\\Tales.cat");
    // Comment and blank lines count towards the reported line: header 1, notes 2, entry 3, blank
    // 4, faulty entry 5.
    std::string text = "DRAL_CATALOG\r\n// notes\r\n1 \"one\"\r\n\r\n22 no quotes\r\n";
    try {
        catalog.LoadContent(text);
        FAIL();
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Catalog Catalogs\\Tales.cat,\n\n[ligne 5]: Erreur de syntaxe.");
    }
    // The second number does not fit a 32-bit int and must be rejected rather than wrapped to some
    // other number.
    const char* malformed[] = {"5 \"unclosed\r\n", "99999999999 \"big\"\r\n"};
    for (const char* line : malformed) {
        CCatalog other;
        EXPECT_THROW(other.LoadContent(std::string("DRAL_CATALOG\r\n") + line), std::domain_error)
            << line;
    }
}

TEST_F(CatalogTest, HeaderAndOtherLines) {
    struct Case {
        std::string text;
        bool loads;
        int count;
    };
    // In the first case text after the header word is accepted, and the title line and the
    // negative number are skipped without error. Number 3 appears twice but counts once and keeps
    // its first text, "x", with what follows the closing quote ignored. Blank and comment lines
    // may precede the header, but an entry may not, and a header alone gives a valid empty
    // catalog.
    const Case cases[] = {
        {"DRAL_CATALOG v2\nTitle line\n3 \"x\" trailing\n-4 \"neg\"\n3 \"second\"\n", true, 1},
        {"  // comment first\n\nDRAL_CATALOG\n1 \"a\"\n", true, 1},
        {"CATALOG\n1 \"a\"\n", false, 0},
        {"", false, 0},
        {"DRAL_CATALOG", true, 0},
        {"1 \"a\"\nDRAL_CATALOG\n", false, 0},
    };
    for (const Case& c : cases) {
        CCatalog catalog;
        EXPECT_EQ(catalog.LoadContent(c.text), c.loads) << c.text;
        EXPECT_EQ(catalog.GetCount(), c.count) << c.text;
    }
    CCatalog catalog;
    ASSERT_TRUE(catalog.LoadContent(cases[0].text));
    EXPECT_EQ(Text(catalog, 3), u"x");
    EXPECT_FALSE(catalog.Load("missing.cat"));
}

TEST_F(CatalogTest, LoadsFromTheArchive) {
    std::string root = AddRoot("install");
    CBigFileWriter writer;
    writer.AddFile("Locale\\Catalogs\\Tales.cat", BuildCatalog({{5, u"cinq"}}, true));
    ASSERT_TRUE(writer.WriteTo(root + "/OVL_DD.BF"));
    // The catalog exists only inside the archive, so loading succeeds only if this mode sends the
    // lookup there. The fixture's teardown switches it off again for later tests.
    SetBigFileMode(true);
    CCatalog catalog;
    ASSERT_TRUE(catalog.Load("locale\\catalogs\\tales.cat"));
    EXPECT_EQ(Text(catalog, 5), u"cinq");
}

} // namespace
