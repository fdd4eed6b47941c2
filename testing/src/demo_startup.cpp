#include "testing/demo_startup.h"

#include "demo_files.h"
#include "testing/catalog_writer.h"
#include "testing/spr_writer.h"
#include "testing/template_writer.h"

#include <fstream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A framed box of one fill; a second picture of another fill makes it blink when animated.
std::string Box(uint16_t width, uint16_t height, std::vector<uint16_t> fills, uint16_t frame) {
    std::vector<CSprFixtureSprite> sprites;
    for (uint16_t fill : fills) {
        CSprFixtureSprite sprite;
        sprite.width = width;
        sprite.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                sprite.pixels.push_back(edge ? frame : fill);
            }
        sprites.push_back(sprite);
    }
    const std::vector<uint8_t> bytes = WriteSprFile(sprites);
    return std::string(bytes.begin(), bytes.end());
}

// A square tile of a frame: one fill, with the frame's line along the sides named by the bits
// 1 top, 2 right, 4 bottom, 8 left.
std::string Tile(int sides, uint16_t fill, uint16_t frame) {
    constexpr int kSize = 10;
    CSprFixtureSprite sprite;
    sprite.width = sprite.height = kSize;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool line = (sides & 1 && y == 0) || (sides & 2 && x == kSize - 1) ||
                              (sides & 4 && y == kSize - 1) || (sides & 8 && x == 0);
            sprite.pixels.push_back(line ? frame : fill);
        }
    const std::vector<uint8_t> bytes = WriteSprFile({sprite});
    return std::string(bytes.begin(), bytes.end());
}

// A crest: a shield of one colour with a pale band.
std::string Crest(uint16_t colour) {
    CSprFixtureSprite sprite;
    sprite.width = 64;
    sprite.height = 80;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 64; ++x) {
            const int half = y < 50 ? 31 : 31 * (80 - y) / 30;
            const bool inside = x >= 32 - half && x <= 32 + half;
            sprite.pixels.push_back(y >= 30 && y < 40 ? Rgb(230, 220, 180) : colour);
            sprite.drawn.push_back(inside);
        }
    const std::vector<uint8_t> bytes = WriteSprFile({sprite});
    return std::string(bytes.begin(), bytes.end());
}

CWords Text(int id, int size = 18) {
    return {"TEXTE",
            std::to_string(id),
            "201",
            "216",
            "227",
            "Arial",
            std::to_string(size),
            "0",
            "0",
            "0",
            "0",
            "0",
            "1",
            "1",
            "0",
            "0"};
}

CTemplateBlock Button(const std::string& name, int id, int x, int y, int textId) {
    CWords words =
        Join(Place(name, id, x, y, 200, 30), {"BITMAPS", "ecbouton", "ecboutonp", "ecboutoni"});
    if (textId > 0) words = Join(words, Text(textId));
    return {"BOUTON", words};
}

// A square button of one sign, such as a slider's steps.
CTemplateBlock SmallButton(const std::string& name, int id, int x, int y, int textId) {
    return {"BOUTON", Join(Join(Place(name, id, x, y, 30, 30),
                                {"BITMAPS", "ecpetit", "ecpetitp", "ecpetiti"}),
                           Text(textId))};
}

CTemplateBlock Static(const std::string& name, int id, int x, int y, int width, int height,
                      int textId, const std::string& picture = "") {
    CWords words = Join(Place(name, id, x, y, width, height), Join(Text(textId), {"0", "0", "2"}));
    if (!picture.empty()) words = Join(words, {"BITMAPS", picture});
    return {"STATIQUE", words};
}

// Switches are wide enough for the longest label of the options. State 1 stands for on: its
// pictures are the lit ones, in every look, so that a chosen screen size, which cannot be clicked
// again, still shows lit.
constexpr int kSwitchWidth = 240;
CTemplateBlock Switch(const std::string& name, int id, int x, int y, int textId) {
    return {"COMMUTATEUR", Join(Join(Place(name, id, x, y, kSwitchWidth, 24), Text(textId, 16)),
                                {"BITMAPS", "eccommut", "eccommut", "eccommut", "BITMAPS2",
                                 "eccommut2", "eccommut2", "eccommut2"})};
}

// A list's picture is drawn from its top-left and cut at its edges: each list has a picture of
// its own size, so that its frame shows whole.
struct CListPicture {
    const char* name;
    uint16_t width, height;
};
// The captions of the saved games lists' scroll buttons.
constexpr int kScrollUp = 647, kScrollDown = 648;

constexpr CListPicture kCardList{"ecliste", 400, 300};
// The saved games' lists show eight of the ten slots, and the language lists eleven rows: each
// scrolls by a bar of its own along its right edge, as wide as the bar's step buttons above and
// below it, which the bar places so that the three span the list's height.
constexpr CListPicture kSlotList{"ecchargement", 470, 248};
constexpr CListPicture kSmallSlotList{"ecparties6", 368, 248};
constexpr CListPicture kLanguageList{"eclangue", 300, 360};
constexpr int kStepWidth = 50, kStepHeight = 30, kThumbHeight = 24;
// A bar's track, as high as its list less the two step buttons.
struct CTrackPicture {
    const char* name;
    uint16_t height;
};
constexpr CTrackPicture kSlotTrack{"ecascenseur", kSlotList.height - 2 * kStepHeight};
constexpr CTrackPicture kLanguageTrack{"ecascenseurl", kLanguageList.height - 2 * kStepHeight};
static_assert(kSmallSlotList.height == kSlotList.height, "the slot lists share their track");

CTemplateBlock List(const std::string& name, int id, int x, int y, const CListPicture& picture,
                    int columns, const CWords& offsets) {
    const int width = picture.width;
    CWords words = Join(Place(name, id, x, y, width, picture.height),
                        {"BITMAPS", picture.name, "FORMATLIGNE", "4", "4",
                         std::to_string(width - 8), "30", std::to_string(columns), "COLONNES"});
    words = Join(words, offsets);
    return {"LISTBOX", Join(words, {"SELECTION", "255", "220", "120"})};
}

// A list with a scroll bar of its own, whose step buttons are the list's named Up (with the id
// given) and Down (the next id): the buttons, then the bar, then the list, as each widget must
// come before the one that takes it. A vertical bar puts its BOUTONBAS above the track and steps
// toward the first rows: that is Up. The list hides the bar, and so its buttons, when all its
// rows fit.
struct CScrollNames {
    const char* bar;
    int barId;
    const char *up, *down;
    int upId;
};
std::vector<CTemplateBlock> Scrolled(CTemplateBlock list, const CScrollNames& names,
                                     const CTrackPicture& track) {
    const auto step = [](const std::string& name, int id, int textId) {
        return CTemplateBlock{"BOUTON",
                              Join(Join(Place(name, id, 0, 0, kStepWidth, kStepHeight),
                                        {"BITMAPS", "ecdefile", "ecdefilep", "ecdefilei"}),
                                   Text(textId, 16))};
    };
    // The list sets the bar's range and places it; the drag zone reaches past the track.
    const CTemplateBlock bar{"SLIDER",
                             Join(Place(names.bar, names.barId, 0, 0, kStepWidth, track.height),
                                  {"BITMAPS", track.name, "ecascenseurc", "PARAMS", "1", "1", "1",
                                   "1", "0", "1", "CURSORZONE", "150", "300", "BOUTONHAUT",
                                   names.down, "1", "BOUTONBAS", names.up, "1"})};
    list.m_Words = Join(list.m_Words, {"ASCENSEUR", names.bar});
    return {step(names.up, names.upId, kScrollUp), step(names.down, names.upId + 1, kScrollDown),
            bar, list};
}

CTemplateBlock Main(const std::string& name, int width = 800, int height = 600) {
    // The root block has no id: name, x, y, width, height. Its backdrop covers the screen under
    // it and is drawn again wherever a widget changes, so no old text or thumb stays behind.
    return {"MAIN",
            {name, "0", "0", std::to_string(width), std::to_string(height), "BITMAPS", "ecfond"}};
}

std::vector<std::pair<std::string, std::vector<CTemplateBlock>>> Templates() {
    std::vector<CTemplateBlock> login = {Main("login"),
                                         Static("titre", 100100, 250, 40, 300, 30, 603)};
    for (int n = 1; n <= 5; ++n) {
        login.push_back(
            Button("joueur" + std::to_string(n), 100100 + n, 300, 80 + 70 * n, 609 + n));
        login.push_back(
            Static("marque" + std::to_string(n), 100105 + n, 520, 87 + 70 * n, 16, 16, 0, "Mo001"));
    }
    login.push_back(Button("IDBOUTONQUITTER", 100111, 300, 540, 605));

    const std::vector<CTemplateBlock> home = {
        Main("accueil"),
        Static("titre", 100100, 250, 40, 300, 30, 604),
        Button("nouveau", 100101, 300, 120, 620),
        Button("continuer", 100102, 300, 170, 621),
        Button("charger", 100103, 300, 220, 622),
        Button("options", 100104, 300, 270, 623),
        Button("credits", 100108, 300, 320, 624),
        Button("joueurs", 100107, 300, 370, 625),
        Button("quitter", 100105, 300, 470, 605),
        Static("blason", 100106, 620, 60, 64, 80, 0, "NN020")};

    const std::vector<CTemplateBlock> options = {Main("options"),
                                                 Static("titre", 100100, 250, 30, 300, 30, 623),
                                                 Button("IDCARTEG2", 100102, 60, 90, 630),
                                                 Static("carteg", 100119, 280, 95, 460, 24, 0),
                                                 Button("IDCARTES2", 100104, 60, 140, 631),
                                                 Static("cartes", 100120, 280, 145, 460, 24, 0),
                                                 Switch("accel", 100106, 60, 200, 632),
                                                 Switch("inverse", 100108, 60, 240, 633),
                                                 Switch("ombres", 100110, 60, 280, 634),
                                                 Switch("cache", 100113, 60, 320, 635),
                                                 Switch("petit", 100116, 60, 380, 636),
                                                 Switch("grand", 100118, 320, 380, 637),
                                                 Button("IDVOLUMESON2", 100127, 60, 430, 638),
                                                 Static("volume", 100128, 280, 435, 100, 24, 0),
                                                 Button("fermer", 100111, 300, 530, 639)};

    // The two device dialogs share their layout; each list has its own title.
    const auto card = [](int titleId) {
        return std::vector<CTemplateBlock>{
            Main("carte"), Static("titre", 100100, 200, 60, 400, 30, titleId),
            List("liste", 100104, 200, 110, kCardList, 3, {"0", "290", "325"}),
            Button("ok", 100106, 300, 440, 639)};
    };

    // The saved games' list at 800 x 600, with its bar and buttons along its right edge and the
    // thumbnail beside them, level with the list's middle.
    const auto slots = [](const std::string& name, int id, const CScrollNames& names) {
        return Scrolled(List(name, id, 60, 110, kSlotList, 4, {"0", "34", "230", "360"}), names,
                        kSlotTrack);
    };
    // Only the side shown has its list, and so its bar and buttons, in sight.
    std::vector<CTemplateBlock> load = {
        Main("charger"), Static("titre", 100100, 250, 30, 300, 30, 622),
        Static("blason", 100101, 680, 30, 64, 80, 0, "NN020"), Button("celte", 100105, 60, 70, 640),
        Button("paladin", 100106, 300, 70, 641)};
    for (const auto& [list, id, names] :
         {std::tuple{"paladins", 100112, CScrollNames{"ascenseurch", 5, "IDHAUTCH", "IDBASCH", 1}},
          std::tuple{"celtes", 100116, CScrollNames{"ascenseurce", 6, "IDHAUTCE", "IDBASCE", 3}}}) {
        const std::vector<CTemplateBlock> blocks = slots(list, id, names);
        load.insert(load.end(), blocks.begin(), blocks.end());
    }
    load.push_back({"BITMAP", Place("vignette", 100117, 592, 162, 192, 144)});
    load.push_back(Button("charger", 100102, 120, 520, 622));
    load.push_back(Button("annuler", 100103, 420, 520, 642));

    const std::vector<CTemplateBlock> menu = {
        Main("menu"), Button("reprendre", 100101, 300, 180, 650),
        Button("base", 100102, 300, 230, 651), Button("sauver", 100103, 300, 280, 652),
        Button("quitter", 100104, 300, 330, 653)};

    // The save screen as the load screen, with one list.
    std::vector<CTemplateBlock> save = {Main("sauver"),
                                        Static("titre", 100100, 250, 30, 300, 30, 652),
                                        Static("blason", 100101, 680, 30, 64, 80, 0, "NN020")};
    const std::vector<CTemplateBlock> saveSlots =
        slots("parties", 100112, {"ascenseur", 3, "IDHAUT", "IDBAS", 1});
    save.insert(save.end(), saveSlots.begin(), saveSlots.end());
    save.push_back({"BITMAP", Place("vignette", 100117, 592, 162, 192, 144)});
    save.push_back(Button("sauver", 100102, 120, 520, 652));
    save.push_back(Button("annuler", 100103, 420, 520, 642));

    // The in-game menu and the save screen also open at 640 x 480, the width a game plays at
    // unless the player chooses the large screen.
    const std::vector<CTemplateBlock> menuSmall = {
        Main("menu", 640, 480), Button("reprendre", 100101, 220, 130, 650),
        Button("base", 100102, 220, 180, 651), Button("sauver", 100103, 220, 230, 652),
        Button("quitter", 100104, 220, 280, 653)};
    // Its list as long as the load screen's, its columns side by side, with its bar and buttons
    // along its right edge, the thumbnail as large as at 800 x 600 beside them; the game's buttons
    // under the list. The screen gives the date and the time cells of 60 pixels at size 16: in the
    // C locale "12/17/26" and "01:47:24" fit them in Arial's widths (56 pixels and a margin of 2
    // each side); a four-digit year ("12/17/2026", 72) does not.
    std::vector<CTemplateBlock> saveSmall = {Main("sauver", 640, 480),
                                             Static("titre", 100100, 170, 16, 300, 30, 652),
                                             Static("blason", 100101, 560, 8, 64, 80, 0, "NN020")};
    const std::vector<CTemplateBlock> smallSlots =
        Scrolled(List("parties", 100112, 16, 96, kSmallSlotList, 4, {"0", "40", "240", "300"}),
                 {"ascenseur", 3, "IDHAUT", "IDBAS", 1}, kSlotTrack);
    saveSmall.insert(saveSmall.end(), smallSlots.begin(), smallSlots.end());
    saveSmall.push_back({"BITMAP", Place("vignette", 100117, 440, 96, 192, 144)});
    saveSmall.push_back(Button("sauver", 100102, 16, 448, 652));
    saveSmall.push_back(Button("annuler", 100103, 224, 448, 642));

    const std::vector<CTemplateBlock> credits = {
        Main("credits"),
        {"STATIQUEMULTI",
         Join(Place("texte", 100101, 150, 60, 500, 440), Join(Text(660, 20), {"1", "2"}))},
        Button("fermer", 100102, 300, 530, 639)};

    const std::vector<CTemplateBlock> volume = {
        Main("volume"),
        Static("titre", 100100, 250, 150, 300, 30, 638),
        // The step buttons come before the slider, which places them at its two ends.
        SmallButton("moins", 100123, 0, 0, 643),
        SmallButton("plus", 100124, 0, 0, 644),
        {"SLIDER", Join(Place("curseur", 100125, 300, 255, 200, 16),
                        {"BITMAPS", "ecpiste", "eccurseur", "PARAMS", "0", "100", "100", "1", "1",
                         "1", "BOUTONHAUT", "moins", "10", "BOUTONBAS", "plus", "10"})},
        Static("niveau", 100126, 350, 300, 100, 24, 0),
        Button("ok", 100106, 300, 400, 639)};

    // Each language list scrolls by the named bar beside it, whose step buttons are its named Up
    // and Down.
    std::vector<CTemplateBlock> language = {Main("langue"),
                                            Static("titrevoix", 100100, 60, 60, 300, 30, 645),
                                            Static("titretextes", 100101, 440, 60, 300, 30, 646)};
    for (const auto& [list, id, x, names] :
         {std::tuple{"voix", 100104, 60, CScrollNames{"IDSLIDER1", 5, "IDHAUT1", "IDBAS1", 1}},
          std::tuple{"textes", 100108, 440,
                     CScrollNames{"IDSLIDER2", 6, "IDHAUT2", "IDBAS2", 3}}}) {
        const std::vector<CTemplateBlock> blocks =
            Scrolled(List(list, id, x, 100, kLanguageList, 1, {"0"}), names, kLanguageTrack);
        language.insert(language.end(), blocks.begin(), blocks.end());
    }
    language.push_back(Button("ok", 100109, 300, 530, 639));

    // The box sizes itself to its text inside a frame of tiles, which hides the screen under
    // it; its first button answers yes.
    const std::vector<CTemplateBlock> box = {
        {"MAIN",
         {"msb", "0", "0", "10", "10", "PATTERNS", "ecmsb1", "ecmsb2", "ecmsb3", "ecmsb4", "ecmsb5",
          "ecmsb6", "ecmsb7", "ecmsb8", "ecmsb9"}},
        {"STATIQUE", Join(Place("icone", 1, 0, 0, 32, 32), {"ICONES", "defaut"})},
        // No margin: the box makes the text exactly as wide as its widest line.
        {"STATIQUE", Join(Place("texte", 2, 0, 0, 300, 20), Join(Text(0), {"0", "1", "0"}))},
        Button("oui", 3, 0, 0, 501),
        Button("non", 4, 0, 0, 502)};

    return {{"Log28", login},     {"Acc28", home},      {"Opt28", options}, {"GCr28", card(630)},
            {"SCr28", card(631)}, {"Loa28", load},      {"MJe28", menu},    {"Sav28", save},
            {"MJe26", menuSmall}, {"Sav26", saveSmall}, {"Cred2", credits}, {"SndV8", volume},
            {"Lang8", language},  {"c8msb", box}};
}

// The screens' and boxes' texts in the locale's own language: French in the French folder,
// English in the others.
std::vector<CCatalogWriterEntry> Texts(bool french) {
    if (french)
        return {{142, u"Pas de son"},
                {149, u"Aucun périphérique d'affichage"},
                {150, u"Quête"},
                {151, u"Chapitre"},
                {152, u"Vide"},
                {500, u"Quitter Oathvale ?"},
                {501, u"Oui"},
                {502, u"Non"},
                {503, u"Oui"},
                {504, u"Non"},
                {505, u"Remplacer cette partie sauvegardée ?"},
                {600, u"aucune partie sauvegardée"},
                {601, u"parties sauvegardées"},
                {602, u"Joueur actuel"},
                {603, u"Qui joue ?"},
                {604, u"Oathvale"},
                {605, u"Quitter"},
                {610, u"Joueur 1"},
                {611, u"Joueur 2"},
                {612, u"Joueur 3"},
                {613, u"Joueur 4"},
                {614, u"Joueur 5"},
                {620, u"Nouvelle partie"},
                {621, u"Continuer"},
                {622, u"Charger"},
                {623, u"Options"},
                {624, u"Crédits"},
                {625, u"Joueurs"},
                {630, u"Affichage"},
                {631, u"Carte son"},
                {632, u"Accélération 3D"},
                {633, u"Inverser les haut-parleurs"},
                {634, u"Ombres"},
                {635, u"Cache des panoramas"},
                {636, u"640 x 480"},
                {637, u"800 x 600"},
                {638, u"Volume des voix"},
                {639, u"OK"},
                {640, u"Côté celte"},
                {641, u"Côté chrétien"},
                {642, u"Annuler"},
                {643, u"-"},
                {644, u"+"},
                {645, u"Voix"},
                {646, u"Textes"},
                {kScrollUp, u"Haut"},
                {kScrollDown, u"Bas"},
                {650, u"Reprendre"},
                {651, u"Documents"},
                {652, u"Sauvegarder"},
                {653, u"Quitter la partie"},
                {660, u"Oathvale||Une installation de démonstration|faite par nos propres "
                      u"outils||Merci d'avoir joué"}};
    return {{142, u"No sound"},
            {149, u"No display device"},
            {150, u"Quest"},
            {151, u"Chapter"},
            {152, u"Empty"},
            {500, u"Leave Oathvale?"},
            {501, u"Yes"},
            {502, u"No"},
            {503, u"Yes"},
            {504, u"No"},
            {505, u"Overwrite this saved game?"},
            {600, u"no saved game"},
            {601, u"saved games"},
            {602, u"Current player"},
            {603, u"Who is playing?"},
            {604, u"Oathvale"},
            {605, u"Quit"},
            {610, u"Player 1"},
            {611, u"Player 2"},
            {612, u"Player 3"},
            {613, u"Player 4"},
            {614, u"Player 5"},
            {620, u"New game"},
            {621, u"Continue"},
            {622, u"Load"},
            {623, u"Options"},
            {624, u"Credits"},
            {625, u"Players"},
            {630, u"Display"},
            {631, u"Sound card"},
            {632, u"3D acceleration"},
            {633, u"Swap left and right speakers"},
            {634, u"Shadows"},
            {635, u"Panorama cache"},
            {636, u"640 x 480"},
            {637, u"800 x 600"},
            {638, u"Voices volume"},
            {639, u"OK"},
            {640, u"Celtic side"},
            {641, u"Christian side"},
            {642, u"Cancel"},
            {643, u"-"},
            {644, u"+"},
            {645, u"Voices"},
            {646, u"Texts"},
            {kScrollUp, u"Up"},
            {kScrollDown, u"Down"},
            {650, u"Resume"},
            {651, u"Documents"},
            {652, u"Save"},
            {653, u"Quit the game"},
            {660, u"Oathvale||A demo installation|made by our own tools||Thanks for playing"}};
}

} // namespace

bool WriteDemoStartup(const fs::path& root) {
    const fs::path interface = root / "Interface";
    bool ok = true;
    for (const auto& [name, blocks] : Templates())
        ok &= Write(interface / ("Int" + name + ".txt"), BuildScreenTemplate(blocks));

    const uint16_t gold = Rgb(200, 170, 90), dark = Rgb(40, 32, 24), mid = Rgb(80, 64, 40),
                   grey = Rgb(70, 70, 70), lit = Rgb(150, 110, 40);
    std::vector<std::pair<std::string, std::string>> pictures = {
        {"ecbouton", Box(200, 30, {mid}, gold)},
        {"ecboutonp", Box(200, 30, {lit}, gold)},
        {"ecboutoni", Box(200, 30, {dark}, grey)},
        {"ecpetit", Box(30, 30, {mid}, gold)},
        {"ecpetitp", Box(30, 30, {lit}, gold)},
        {"ecpetiti", Box(30, 30, {dark}, grey)},
        {"eccommut", Box(kSwitchWidth, 24, {lit}, gold)},
        {"eccommut2", Box(kSwitchWidth, 24, {dark}, grey)},
        {"ecpiste", Box(200, 16, {dark}, gold)},
        {"eccurseur", Box(12, 16, {lit}, gold)},
        {"ecdefile", Box(kStepWidth, kStepHeight, {mid}, gold)},
        {"ecdefilep", Box(kStepWidth, kStepHeight, {lit}, gold)},
        {"ecdefilei", Box(kStepWidth, kStepHeight, {dark}, grey)},
        {kSlotTrack.name, Box(kStepWidth, kSlotTrack.height, {dark}, gold)},
        {kLanguageTrack.name, Box(kStepWidth, kLanguageTrack.height, {dark}, gold)},
        {"ecascenseurc", Box(kStepWidth, kThumbHeight, {lit}, gold)},
        {"NN020", Crest(Rgb(160, 30, 30))},
        {"NN021", Crest(Rgb(30, 120, 40))},
        {"NN022", Crest(Rgb(30, 60, 160))},
        {"NN023", Crest(Rgb(170, 140, 30))},
        {"NN024", Crest(Rgb(110, 40, 130))},
        {"Mo001", Box(16, 16, {mid}, gold)},
        {"Mo111", Box(16, 16, {lit, gold}, gold)},
        {"mp", Box(200, 30, {Rgb(60, 60, 140), Rgb(90, 90, 190)}, gold)},
        {"mc", Box(200, 30, {Rgb(40, 110, 50), Rgb(60, 160, 70)}, gold)},
        {"MM401", Box(200, 30, {Rgb(40, 40, 80)}, grey)},
        {"MM402", Box(200, 30, {Rgb(30, 60, 30)}, grey)},
        {"defaut", Box(32, 32, {mid}, gold)},
        {"question", Box(32, 32, {lit}, gold)},
    };
    // The message box's frame, in the order of its pattern: the corners from the top-left
    // clockwise, the left, top, right and bottom edges, the inside.
    const int sides[9] = {1 | 8, 1 | 2, 2 | 4, 4 | 8, 8, 1, 2, 4, 0};
    for (const CListPicture& list : {kCardList, kSlotList, kSmallSlotList, kLanguageList})
        pictures.emplace_back(list.name, Box(list.width, list.height, {dark}, gold));
    for (int i = 0; i < 9; ++i)
        pictures.emplace_back("ecmsb" + std::to_string(i + 1), Tile(sides[i], dark, gold));
    for (const char* size : {"800X600", "640X480"})
        for (const auto& [name, bytes] : pictures)
            ok &= Write(interface / size / (name + ".spr"), bytes);
    ok &= Write(interface / "800X600" / "ecfond.spr", Box(800, 600, {0}, 0));
    ok &= Write(interface / "640X480" / "ecfond.spr", Box(640, 480, {0}, 0));

    std::error_code error;
    for (const fs::directory_entry& locale : fs::directory_iterator(root / "Locale", error)) {
        const fs::path tales = locale.path() / "Catalogs" / "tales.cat";
        const bool french = locale.path().filename() == "french";
        if (fs::exists(tales)) ok &= Write(tales, BuildCatalogLines(Texts(french), true), true);
    }
    return ok && !error;
}
