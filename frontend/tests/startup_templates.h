/*
 * Builds, as lists of blocks in code, the widget layouts that the start-up screens, their dialogs
 * and the in-game menu are tested with. Each block is a keyword followed by its words, mostly
 * name, id, position and size, so the order of the words matters. Ids are unique within one
 * template only: 100101 is the first player's button on login but the new game button on home.
 * Tests aim clicks by position, so moving a widget can change which one a click reaches.
 */
#pragma once

#include "frontend_fixture.h"

// The templates of the start-up screens as the tests build them: every widget the screens use,
// laid out apart so that clicks reach the one aimed at.
inline std::vector<CTemplateBlock> LoginTemplate() {
    std::vector<CTemplateBlock> blocks = {Main("login")};
    for (int n = 1; n <= 5; ++n) {
        // The five buttons take ids 100101 to 100105 and the marks 100106 to 100110, which is why
        // quit comes at 100111. For n = 3 that is joueur3 with id 100103 and marque3 with id
        // 100108, both at height 180.
        blocks.push_back(Button("joueur" + std::to_string(n), 100100 + n, 100, 60 * n, 609 + n));
        blocks.push_back(Static("marque" + std::to_string(n), 100105 + n, 200, 60 * n));
    }
    blocks.push_back(Button("IDBOUTONQUITTER", 100111, 100, 400));
    return blocks;
}

inline std::vector<CTemplateBlock> HomeTemplate() {
    return {Main("accueil"),
            Static("titre", 100100, 300, 10, 200, 20),
            Button("nouveau", 100101, 100, 60),
            Button("continuer", 100102, 100, 100),
            Button("charger", 100103, 100, 140),
            Button("options", 100104, 100, 180),
            Button("quitter", 100105, 100, 220),
            Static("blason", 100106, 400, 100),
            Button("joueurs", 100107, 100, 260),
            Button("credits", 100108, 100, 300)};
}

// Both buttons are given position 0, 0, so these coordinates alone do not tell oui from non.
inline std::vector<CTemplateBlock> MessageBoxTemplate() {
    return {{"MAIN", {"msb", "0", "0", "10", "10"}},
            {"STATIQUE", {"icone", "1", "0", "0", "32", "32", "ICONES", "defaut"}},
            Static("texte", 2, 0, 0, 200, 12),
            Button("oui", 3, 0, 0),
            Button("non", 4, 0, 0)};
}

inline std::vector<CTemplateBlock> CreditsTemplate(int textId) {
    CTemplateBlock text{"STATIQUEMULTI", {"texte", "100101", "100", "100", "600", "400"}};
    // The text's words go between the size and the two closing numbers, so the block's length
    // depends on the text: three words make 6 + 3 + 2 = 11. The closing numbers have to be added
    // last.
    for (const std::string& word : Texte(textId)) text.m_Words.push_back(word);
    for (const char* word : {"0", "2"}) text.m_Words.push_back(word);
    return {Main("credits"), text, Button("fermer", 100102, 100, 550)};
}

// Each switch is 40 wide and 20 high, so the steps of 30 between rows on the options screen leave
// a gap of 10.
inline CTemplateBlock Switch(const std::string& name, int id, int x, int y) {
    return {"COMMUTATEUR",
            {name, std::to_string(id), std::to_string(x), std::to_string(y), "40", "20"}};
}

// A list of rows 30 high with four columns.
inline CTemplateBlock List(const std::string& name, int id, int x, int y, int height = 300) {
    return {"LISTBOX",
            {name,
             std::to_string(id),
             std::to_string(x),
             std::to_string(y),
             "500",
             std::to_string(height),
             "FORMATLIGNE",
             "0",
             "0",
             "500",
             "30",
             "4",
             "COLONNES",
             "0",
             "40",
             "300",
             "400",
             "SELECTION",
             "255",
             "0",
             "0"}};
}

inline std::vector<CTemplateBlock> OptionsTemplate(bool languages) {
    std::vector<CTemplateBlock> blocks = {Main("options"),
                                          Button("IDCARTEG2", 100102, 10, 10),
                                          Button("IDCARTES2", 100104, 10, 40),
                                          Switch("accel", 100106, 10, 70),
                                          Switch("inverse", 100108, 10, 100),
                                          Switch("ombres", 100110, 10, 130),
                                          Button("fermer", 100111, 10, 160),
                                          Switch("cache", 100113, 10, 190),
                                          Switch("petit", 100116, 10, 220),
                                          Switch("grand", 100118, 10, 250),
                                          Static("carteg", 100119, 100, 10, 300),
                                          Static("cartes", 100120, 100, 40, 300),
                                          Button("IDVOLUMESON2", 100127, 10, 280),
                                          Static("volume", 100128, 100, 280)};
    // The language button and its text are added only on request, one step of 30 below the volume
    // row, so the other widgets keep their places in both forms.
    if (languages) {
        blocks.push_back(Button("IDCHOIXLANG2", 100130, 10, 310));
        blocks.push_back(Static("langues", 100131, 100, 310, 300));
    }
    return blocks;
}

inline std::vector<CTemplateBlock> CardTemplate() {
    return {Main("carte"), List("liste", 100104, 50, 50), Button("ok", 100106, 50, 500)};
}

// The slider starts at 120 and is 200 wide, so it ends at 320, well short of the plus button at
// 400.
inline std::vector<CTemplateBlock> VolumeTemplate() {
    return {Main("volume"),
            Button("ok", 100106, 50, 500),
            Button("moins", 100123, 50, 100),
            Button("plus", 100124, 400, 100),
            {"SLIDER",
             {"curseur", "100125", "120", "100", "200", "20", "PARAMS", "0", "100", "50", "1", "1",
              "1"}},
            Static("niveau", 100126, 120, 140)};
}

// Each list is 500 wide, so voix runs from 10 to 510 and textes begins at 300: a click meant for
// voix alone belongs to the left of 300.
inline std::vector<CTemplateBlock> LanguageTemplate() {
    return {Main("langue"),
            Button("IDHAUT1", 1, 600, 10),
            Button("IDBAS1", 2, 600, 40),
            Button("IDHAUT2", 3, 600, 70),
            Button("IDBAS2", 4, 600, 100),
            Button("IDSLIDER1", 5, 600, 130),
            Button("IDSLIDER2", 6, 600, 160),
            List("voix", 100104, 10, 10, 500),
            List("textes", 100108, 300, 10, 500),
            Button("ok", 100109, 10, 550)};
}

// The lists of the two sides fill the same rectangle, so a position inside it picks a row but not
// a side. They end at 510 across and 350 down, which leaves the column at 600 free for the scroll
// buttons and the picture.
inline std::vector<CTemplateBlock> LoadTemplate() {
    return {Main("charger"),
            Static("blason", 100101, 700, 10),
            Button("charger", 100102, 10, 560),
            Button("annuler", 100103, 100, 560),
            Button("celte", 100105, 10, 10),
            Button("paladin", 100106, 100, 10),
            Button("IDHAUTCH", 1, 600, 100),
            Button("IDBASCH", 2, 600, 130),
            Button("IDHAUTCE", 3, 600, 160),
            Button("IDBASCE", 4, 600, 190),
            List("paladins", 100112, 10, 50),
            List("celtes", 100116, 10, 50),
            {"BITMAP", {"vignette", "100117", "600", "300", "96", "72"}}};
}

// Has a single list and one pair of scroll buttons, where the load template has one of each per
// side. The list reuses the id 100112 that paladins has there.
inline std::vector<CTemplateBlock> SaveTemplate() {
    return {Main("sauver"),
            Static("blason", 100101, 700, 10),
            Button("sauver", 100102, 10, 560),
            Button("annuler", 100103, 100, 560),
            Button("IDHAUT", 1, 600, 100),
            Button("IDBAS", 2, 600, 130),
            List("parties", 100112, 10, 50),
            {"BITMAP", {"vignette", "100117", "600", "300", "96", "72"}}};
}

// The buttons stand 50 apart from 100 to 250, with ids rising in the same order from 100101 to
// 100104.
inline std::vector<CTemplateBlock> MenuTemplate() {
    return {Main("menu"), Button("reprendre", 100101, 100, 100), Button("base", 100102, 100, 150),
            Button("sauver", 100103, 100, 200), Button("quitter", 100104, 100, 250)};
}
