#include "foundation/errors.h"
#include "shell/icons_database.h"
#include "shell_fixture.h"
#include "testing/icons_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

constexpr uint32_t kUnset = CIconsDatabase::kUnset;

std::string ErrorOf(const std::string& text) {
    CIconsDatabase database;
    try {
        database.LoadContent(text);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

TEST(IconsDatabase, ReadsTheThreeKinds) {
    CIconsDatabase database;
    ASSERT_TRUE(database.LoadContent(
        BuildIconsFile({{0, 5, 7}, {2, 0x12345, 1}}, {{40, 9}}, {{1, 3}, {1, 4}})));
    EXPECT_EQ(database.GetCount(0), 3u);
    EXPECT_EQ(database.GetEntry(0, 0), 0x00070005u);
    EXPECT_EQ(database.GetEntry(0, 1), kUnset);
    // The icon keeps its lower half only; the third number fills the upper half.
    EXPECT_EQ(database.GetEntry(0, 2), 0x00012345u);
    EXPECT_EQ(database.GetIconNumber(0, 2), 0x2345);
    // Sparse items: 41 entries, 40 of them never named.
    EXPECT_EQ(database.GetCount(1), 41u);
    for (uint32_t item = 0; item < 40; ++item) EXPECT_EQ(database.GetEntry(1, item), kUnset);
    EXPECT_EQ(database.GetIconNumber(1, 40), 9);
    // A later line for the same item wins.
    EXPECT_EQ(database.GetIconNumber(2, 1), 4);
    EXPECT_EQ(database.GetEntry(2, 0), kUnset);
}

TEST(IconsDatabase, OutOfRangeLookupsAnswerTheUnsetEntry) {
    CIconsDatabase database;
    ASSERT_TRUE(database.LoadContent(BuildIconsFile({{1, 5, 0}}, {}, {})));
    EXPECT_EQ(database.GetCount(1), 0u);
    const struct {
        int kind;
        uint32_t item;
    } cases[] = {{0, 2}, {0, 0xFFFFFFFF}, {1, 0}, {-1, 0}, {3, 0}, {2, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(database.GetIconNumber(c.kind, c.item), 0x8888) << c.kind << " " << c.item;
        EXPECT_EQ(database.GetEntry(c.kind, c.item), kUnset);
    }
}

TEST(IconsDatabase, AcceptedLines) {
    const struct {
        const char* text;
        int kind;
        uint32_t item;
        uint32_t entry;
    } cases[] = {
        // An "Indices" line with three numbers ignores the third.
        {"SCRIPT_ICONS\n[Indices]\n3 8 99\n", 1, 3, 8},
        // Other characters between the name and ']' leave the section named by its letters.
        {"SCRIPT_ICONS\n[Objets 2]\n0 1 2\n", 0, 0, 0x00020001},
        {"SCRIPT_ICONS\n[Destinations9]\n1 6\n", 2, 1, 6},
        // Comments, blank lines and indentation are the reader's.
        {"SCRIPT_ICONS extra\n\n// note\n  [Indices]  \n  2   7 // seven\n", 1, 2, 7},
    };
    for (const auto& c : cases) {
        CIconsDatabase database;
        ASSERT_TRUE(database.LoadContent(c.text)) << c.text;
        EXPECT_EQ(database.GetEntry(c.kind, c.item), c.entry) << c.text;
    }
}

TEST(IconsDatabase, HeaderAndEmptyFiles) {
    CIconsDatabase database;
    EXPECT_FALSE(database.LoadContent(""));
    EXPECT_FALSE(database.LoadContent("script_icons\n[Indices]\n1 2\n"));
    EXPECT_FALSE(database.LoadContent("SCRIPT_ICON\n"));
    EXPECT_TRUE(database.LoadContent("SCRIPT_ICONS\n"));
    EXPECT_EQ(database.GetCount(0) + database.GetCount(1) + database.GetCount(2), 0u);
}

TEST(IconsDatabase, SyntaxErrorsNameTheLine) {
    const struct {
        const char* text;
        unsigned line;
    } cases[] = {
        {"SCRIPT_ICONS\n[Objets]\n1 2\n", 3},           // objects need three numbers
        {"SCRIPT_ICONS\n[objets]\n1 2 3\n", 2},         // the name's case matters
        {"SCRIPT_ICONS\n[ Objets]\n1 2 3\n", 2},        // a blank before the name
        {"SCRIPT_ICONS\n[Objets\n", 2},                 // no ']'
        {"SCRIPT_ICONS\n[Armes]\n", 2},                 // not a section of the table
        {"SCRIPT_ICONS\nObjets\n", 2},                  // neither a number nor a section
        {"SCRIPT_ICONS\n1 2\n", 2},                     // a number before any section
        {"SCRIPT_ICONS\n[Indices]\n1\n", 3},            // no icon number
        {"SCRIPT_ICONS\n[Indices]\n1 x\n", 3},          // an icon that is no number
        {"SCRIPT_ICONS\n[Indices]\n4294967295 1\n", 3}, // item + 1 would wrap
        {"SCRIPT_ICONS\n[Indices]\n1048576 1\n", 3},    // an unbounded table
        {"SCRIPT_ICONS\n[Indices]\n4294967296 1\n", 3}, // beyond 32 bits: no number
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.text),
                  "Icons Database,\n\n[ligne " + std::to_string(c.line) + "]: Erreur de syntaxe.")
            << c.text;
}

class IconsFileTest : public ShellTest {};

TEST_F(IconsFileTest, LoadsFromTheDataRoots) {
    m_System.m_DataFileBytes["scenario\\iconsp.cfg"] = BuildIconsFile({}, {{2, 11}}, {});
    CIconsDatabase database;
    EXPECT_TRUE(database.Load("Scenario\\IconsP.cfg"));
    EXPECT_EQ(database.GetIconNumber(1, 2), 11);
    EXPECT_FALSE(database.Load("Scenario\\IconsC.cfg"));
}

} // namespace
