/*
 * Checks the text formats behind the databases: index rows, layout rows and the link markup inside
 * texts. Strings go through a token reader into ReadDbIndex or ReadDbLayout, and rows built with
 * BuildDbIndex or BuildDbLayout are read back to show that writer and reader agree. Much of the
 * input is deliberately loose, to pin down where the readers skip, default or clamp instead of
 * failing. The tests work on strings in memory and share no state, so their order does not matter.
 */
#include "foundation/token_reader.h"
#include "frontend/db_files.h"
#include "frontend/link_markup.h"
#include "testing/fiche_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The documentation flag chooses the side of the base, which decides whether INDEX and THEME count
// as keywords.
std::vector<CDbIndexRow> ReadIndex(const std::string& text, bool documentation) {
    CTokenReader reader;
    reader.SetContent(text);
    return ReadDbIndex(reader, documentation);
}

std::vector<CDbLayoutRow> ReadLayout(const std::string& text) {
    CTokenReader reader;
    reader.SetContent(text);
    return ReadDbLayout(reader);
}

TEST(DbIndex, FicheRowFlags) {
    struct Case {
        const char* words;
        bool active;
        bool underline;
    };
    // The first flag is on for 1 or Vrai, the second for 1 or True. Case matters, so vrai and TRUE
    // read as false, as does yes. A row whose flags are missing still counts, with both off.
    const Case cases[] = {
        {"FICHE 12 1 0", true, false},   {"FICHE 12 Vrai True", true, true},
        {"FICHE 12 yes 1", false, true}, {"FICHE 12 vrai TRUE", false, false},
        {"FICHE 12", false, false}, // cut short by the end of the file
    };
    for (const Case& c : cases) {
        const auto rows = ReadIndex(c.words, false);
        ASSERT_EQ(rows.size(), 1u) << c.words;
        EXPECT_EQ(rows[0].kind, CDbIndexKind::Fiche);
        EXPECT_EQ(rows[0].number, 12) << c.words;
        EXPECT_EQ(rows[0].active, c.active) << c.words;
        EXPECT_EQ(rows[0].underline, c.underline) << c.words;
    }
}

TEST(DbIndex, KeywordsBySideOfBase) {
    const std::string text = "// contents first\r\nSOMMAIRE 1\r\nINDEX 2\r\nbla THEME 3\r\n"
                             "FICHE 4 1 1\r\nfiche 5 1 1\r\n";
    const auto doc = ReadIndex(text, true);
    // The words of the first line and "bla" match no keyword, and the lower-case "fiche" is passed
    // over together with its numbers, which leaves four rows.
    ASSERT_EQ(doc.size(), 4u);
    EXPECT_EQ(doc[0].kind, CDbIndexKind::Sommaire);
    EXPECT_EQ(doc[0].number, 1);
    EXPECT_EQ(doc[1].kind, CDbIndexKind::Index);
    EXPECT_EQ(doc[1].number, 2);
    EXPECT_EQ(doc[2].kind, CDbIndexKind::Theme);
    EXPECT_EQ(doc[2].number, 3);
    EXPECT_EQ(doc[3].number, 4);
    // The game index skips INDEX and THEME one word at a time, their numbers too.
    const auto game = ReadIndex(text, false);
    ASSERT_EQ(game.size(), 2u);
    EXPECT_EQ(game[0].kind, CDbIndexKind::Sommaire);
    EXPECT_EQ(game[1].kind, CDbIndexKind::Fiche);
    EXPECT_EQ(game[1].number, 4);
}

TEST(DbIndex, WriterRoundTrip) {
    // The two fiche rows have opposite flags, so swapping the flags in the writer or the reader
    // would show.
    const std::vector<CDbIndexRow> rows = {{CDbIndexKind::Sommaire, 100, false, false},
                                           {CDbIndexKind::Index, 101, false, false},
                                           {CDbIndexKind::Theme, 3, false, false},
                                           {CDbIndexKind::Fiche, 300, true, false},
                                           {CDbIndexKind::Fiche, 301, false, true}};
    // Read as documentation, since the game side would drop the INDEX and THEME rows.
    const auto back = ReadIndex(BuildDbIndex(rows), true);
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(back[i].kind, rows[i].kind);
        EXPECT_EQ(back[i].number, rows[i].number);
        EXPECT_EQ(back[i].active, rows[i].active);
        EXPECT_EQ(back[i].underline, rows[i].underline);
    }
}

TEST(DbLayout, AlignmentCodes) {
    struct Case {
        const char* horizontal;
        const char* vertical;
        int code;
    };
    // The tens digit is the vertical place: 0 for Haut, 2 for Bas, 1 for other words. The units
    // digit depends on it: at the top Gauche is 0 and Milieu 1, but in the middle and at the
    // bottom Gauche is 1 and a word that is neither Gauche nor Droite is 0. Droite is 2
    // throughout. So Gauche gives 0 with Haut but 21 with Bas.
    const Case cases[] = {
        {"Gauche", "Haut", 0},  {"Milieu", "Haut", 1},    {"Droite", "Haut", 2},
        {"x", "y", 10},         {"Gauche", "Centre", 11}, {"Droite", "z", 12},
        {"c", "Bas", 20},       {"Gauche", "Bas", 21},    {"Droite", "Bas", 22},
        {"gauche", "haut", 10}, // keywords are compared with their case
    };
    for (const Case& c : cases)
        EXPECT_EQ(DbAlignment(c.horizontal, c.vertical), c.code)
            << c.horizontal << ' ' << c.vertical;
}

TEST(DbLayout, TextAndPictureRowsRoundTrip) {
    CDbTextRow text = MakeDbTextRow(1502, 2);
    text.transparent = true;
    text.size = 150;
    text.bold = text.strikeout = text.shadow = true;
    text.text[0] = 300; // written as read; the colour clamps it
    text.text[1] = 20;
    text.text[2] = 30;
    // Four different values, so two columns read in the wrong order would show.
    text.left = 5;
    text.top = 6;
    text.width = 70;
    text.height = 80;
    text.alignment = 21;
    text.active = false;
    text.picture = "fond";
    CDbPictureRow picture{7, 3, CString("Carte"), 40, 50, true, 64, 32};
    const auto rows = ReadLayout(BuildDbLayout({text, picture}));
    ASSERT_EQ(rows.size(), 2u);
    // std::get throws if the row came back as the other kind, so the kind is checked here too.
    const auto& t = std::get<CDbTextRow>(rows[0]);
    EXPECT_EQ(t.number, 1502);
    EXPECT_EQ(t.page, 2);
    EXPECT_TRUE(t.transparent);
    EXPECT_EQ(t.size, 150);
    EXPECT_TRUE(t.bold && t.strikeout && t.shadow);
    // The flags not set above must come back off, which catches a shifted flag column.
    EXPECT_FALSE(t.italic || t.underline || t.spare);
    EXPECT_EQ(t.text[0], 300);
    // After the top byte FF come 300 clamped to 255 (FF), 20 (14) and 30 (1E).
    EXPECT_EQ(DbColour(t.text), 0xFFFF141Eu);
    EXPECT_EQ(DbColour(t.background), 0xFFFFFFFFu);
    EXPECT_EQ(t.left, 5);
    EXPECT_EQ(t.top, 6);
    EXPECT_EQ(t.width, 70);
    EXPECT_EQ(t.height, 80);
    EXPECT_EQ(t.alignment, 21);
    EXPECT_FALSE(t.active);
    EXPECT_EQ(t.picture, "fond");
    const auto& p = std::get<CDbPictureRow>(rows[1]);
    EXPECT_EQ(p.number, 7);
    EXPECT_EQ(p.page, 3);
    EXPECT_EQ(p.name, "Carte");
    EXPECT_EQ(p.x, 40);
    EXPECT_EQ(p.y, 50);
    EXPECT_TRUE(p.icon);
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 32);
}

TEST(DbLayout, StrayWordsMisspeltKindsAndShortRows) {
    // A one-letter word is skipped where a row starts; a misspelt kind makes a picture row that
    // takes the text row's words as its values; a row cut by the end reads zeros.
    const std::string text = "x BLOC_TEXT 5 Page 1 Transp 1 Taille 100 G 2 I 0 S 3 B 4\r\n"
                             "BLOC_TEXTE 9 Page 4 Transp 1\r\n";
    const auto rows = ReadLayout(text);
    ASSERT_EQ(rows.size(), 2u);
    // Values are taken by position and the label words before them are ignored. After number 5 and
    // page 1, "Transp 1" gives the name, "Taille 100" x, "G 2" y, "I 0" the icon flag, and "S 3"
    // and "B 4" the width and height.
    const auto& p = std::get<CDbPictureRow>(rows[0]);
    EXPECT_EQ(p.number, 5);
    EXPECT_EQ(p.page, 1);
    EXPECT_EQ(p.name, "1");
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 2);
    EXPECT_FALSE(p.icon);
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 4);
    const auto& t = std::get<CDbTextRow>(rows[1]);
    EXPECT_EQ(t.number, 9);
    EXPECT_EQ(t.page, 4);
    EXPECT_TRUE(t.transparent);
    EXPECT_EQ(t.size, 0);
    EXPECT_FALSE(t.active);
    // The missing alignment words match no keyword, which gives 10 and not the 0 that missing
    // numbers read as.
    EXPECT_EQ(t.alignment, 10);
    EXPECT_TRUE(ReadLayout("").empty());
    EXPECT_TRUE(ReadLayout("a b c\r\n").empty());
}

TEST(LinkMarkup, LinksOccurrencesAndPlainText) {
    CWString displayed;
    std::vector<CBDLink> links;
    ParseLinkMarkup(CWString(u"See @12,2[the old stone bridge] or @5[the old stone bridge]."),
                    displayed, links);
    // Spaces inside the brackets become number signs in the displayed text and those outside stay;
    // the link's own shown text keeps its spaces.
    EXPECT_EQ(displayed, CWString(u"See the#old#stone#bridge or the#old#stone#bridge."));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].fiche, 12);
    EXPECT_EQ(links[0].page, 2);
    EXPECT_EQ(links[0].shown, CWString(u"the old stone bridge"));
    EXPECT_EQ(links[0].occurrence, 0);
    EXPECT_EQ(links[1].fiche, 5);
    EXPECT_EQ(links[1].page, 1);
    // Both links show the same words, so the second is numbered 1 to tell it from the first.
    EXPECT_EQ(links[1].occurrence, 1);
}

TEST(LinkMarkup, TargetsAndMalformedMarkup) {
    struct Case {
        const char16_t* text;
        const char16_t* displayed;
        int links;
        int fiche;
        int page;
    };
    // An empty fiche number gives -1, whereas the doubled at sign gives 0. A missing or negative
    // page falls back to 1, but an explicit 0 is kept. A number too large for an int stops at
    // 2147483647. Text without an at sign, an opening and a closing bracket in that order is left
    // unchanged and makes no link.
    const Case cases[] = {
        {u"@[nowhere]", u"nowhere", 1, -1, 1},
        {u"@7,-3[a]", u"a", 1, 7, 1},
        {u"@7,[a]", u"a", 1, 7, 1},
        {u"@7,0[a]", u"a", 1, 7, 0},
        {u"@99999999999[a]", u"a", 1, 2147483647, 1},
        {u"mail@home", u"mail@home", 0, 0, 0},
        {u"@3[never closed", u"@3[never closed", 0, 0, 0},
        {u"a]b@c", u"a]b@c", 0, 0, 0},
        {u"@", u"@", 0, 0, 0},
        {u"x @@4[y] z", u"x y z", 1, 0, 1}, // the first at sign opens the link
        {u"", u"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        CWString displayed;
        std::vector<CBDLink> links;
        ParseLinkMarkup(CWString(c.text), displayed, links);
        EXPECT_EQ(displayed, CWString(c.displayed));
        ASSERT_EQ(static_cast<int>(links.size()), c.links);
        // Plain text has no links[0] to look at.
        if (c.links == 0) continue;
        EXPECT_EQ(links[0].fiche, c.fiche);
        EXPECT_EQ(links[0].page, c.page);
    }
}

} // namespace
