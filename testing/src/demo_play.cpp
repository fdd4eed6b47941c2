#include "testing/demo_play.h"

#include "demo_files.h"
#include "testing/catalog_writer.h"
#include "testing/fiche_writer.h"
#include "testing/spr_writer.h"
#include "testing/template_writer.h"

#include <fstream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool Append(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The signs of the panel's buttons, as rows of text: 'o' is drawn in ink, the rest is the fill.
using CArt = std::vector<std::string>;

// A framed button picture with a sign in its middle, each of the art's pixels a square of
// `scale`: one picture a fill, so that fills of two colours make it blink when animated.
std::string Sign(uint16_t width, uint16_t height, const std::vector<uint16_t>& fills,
                 uint16_t frame, const CArt& art, uint16_t ink, int scale) {
    const int artWidth = art.empty() ? 0 : static_cast<int>(art[0].size()) * scale;
    const int artHeight = static_cast<int>(art.size()) * scale;
    const int left = (width - artWidth) / 2, top = (height - artHeight) / 2;
    std::vector<CSprFixtureSprite> sprites;
    for (uint16_t fill : fills) {
        CSprFixtureSprite sprite;
        sprite.width = width;
        sprite.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                const int u = x - left, v = y - top;
                const bool inked = u >= 0 && v >= 0 && u < artWidth && v < artHeight &&
                                   art[size_t(v / scale)][size_t(u / scale)] == 'o';
                sprite.pixels.push_back(edge ? frame : inked ? ink : fill);
            }
        sprites.push_back(sprite);
    }
    const std::vector<uint8_t> bytes = WriteSprFile(sprites);
    return std::string(bytes.begin(), bytes.end());
}

std::string FramedSign(uint16_t width, uint16_t height, std::vector<uint16_t> fills,
                       uint16_t frame) {
    return Sign(width, height, fills, frame, {}, 0, 1);
}

// The subtitle's darkened band while the item panel is open, on a screen of that width: its
// left and right columns and its bottom row, as the game places it over the bottom of the screen.
struct CSubtitleBand {
    int left, right, bottom;
};
CSubtitleBand OpenPanelBand(int width) {
    return width == 800 ? CSubtitleBand{218, 776, 582} : CSubtitleBand{206, 628, 468};
}

// The head-up display is 100 rows high, the panel 120, both along the bottom edge of the screen:
// the display's row r is the panel's r + 20. Their buttons share one row: the panel's game-base
// and menu buttons, then the display's two choices and its main button, whose columns end here.
constexpr int kHudBelowPanel = 20, kButtonRow = 78, kButtonSize = 40;
constexpr int kHudButtonsLeft = 84, kHudButtonsRight = 206;

// A see-through rectangle of a picture: columns [left, right), rows [top, bottom).
struct CHole {
    int left, right, top, bottom;
};

// The picture of the head-up display or of the panel, whose screen lies along the bottom edge of
// the screen: framed like a box, with a window of magenta (which a screen of play leaves see-
// through) where the subtitle shows while the panel is open: the game draws the subtitle under
// the screens of play, so that an opaque picture there would hide it. The panel's screen is
// drawn over the display's, so the panel's picture also leaves the display's buttons clear.
std::string Viewport(uint16_t width, uint16_t height, uint16_t fill, uint16_t frame,
                     bool overHud = false) {
    const uint16_t kSeeThrough = Rgb(255, 0, 255);
    const CSubtitleBand band = OpenPanelBand(width);
    const int screenHeight = width == 800 ? 600 : 480;
    const int windowBottom = band.bottom - (screenHeight - height); // in the picture's rows
    std::vector<CHole> holes = {{band.left, band.right, 0, windowBottom}};
    if (overHud)
        holes.push_back({kHudButtonsLeft, kHudButtonsRight, kButtonRow, kButtonRow + kButtonSize});
    const auto inWindow = [&](int x, int y) {
        for (const CHole& hole : holes)
            if (x >= hole.left && x < hole.right && y >= hole.top && y < hole.bottom) return true;
        return false;
    };
    CSprFixtureSprite sprite;
    sprite.width = width;
    sprite.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool window = inWindow(x, y);
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1 ||
                              inWindow(x - 1, y) || inWindow(x + 1, y) || inWindow(x, y - 1) ||
                              inWindow(x, y + 1);
            sprite.pixels.push_back(window ? kSeeThrough : edge ? frame : fill);
        }
    const std::vector<uint8_t> bytes = WriteSprFile({sprite});
    return std::string(bytes.begin(), bytes.end());
}

// The panel's buttons' signs.
const CArt kBagSign = {
    "....oooo....", ".....oo.....", "....oooo....", "...oooooo...", "..oooooooo..",
    ".oooooooooo.", ".oooooooooo.", ".oooooooooo.", "..oooooooo..", "...oooooo...",
};
const CArt kSpeechSign = {
    ".oooooooooooo.", "oooooooooooooo", "ooo..o..o..ooo", "ooo..o..o..ooo", "oooooooooooooo",
    ".oooooooooooo.", "...ooo........", "...oo.........", "...o..........",
};
const CArt kSignpostSign = {
    "......o.......", ".ooooooooooo..", ".oooooooooooo.", ".ooooooooooooo", ".oooooooooooo.",
    ".ooooooooooo..", "......o.......", "......o.......", "......o.......", "....ooooo.....",
};
const CArt kBookSign = {
    ".ooo.....ooo.", "o...oo.oo...o", "o.ooo.o.ooo.o", "o.....o.....o", "o.ooo.o.ooo.o",
    "o.....o.....o", "o.ooo.o.ooo.o", "o.....o.....o", "oooo..o..oooo", "....ooooo....",
};
// The display's two choices when a fight is offered: talk on, or fight.
const CArt kSwordsSign = {
    "oo........oo", "ooo......ooo", ".ooo....ooo.", "..ooo..ooo..", "...oooooo...",
    "....oooo....", "...oooooo...", ".o.ooo.ooo.o", "ooo......ooo", ".o........o.",
};
const CArt kMenuSign = {
    "oooooooooooo", "oooooooooooo", "............", "............", "oooooooooooo",
    "oooooooooooo", "............", "............", "oooooooooooo", "oooooooooooo",
};

CTemplateBlock Main(const std::string& name, int width, int height,
                    const std::string& picture = "") {
    // The root block has no id: name, x, y, width, height.
    CWords words = {name, "0", "0", std::to_string(width), std::to_string(height)};
    if (!picture.empty()) words = Join(words, {"BITMAPS", picture});
    return {"MAIN", words};
}

CTemplateBlock Button(const std::string& name, int id, int x, int y, int width, int height,
                      const std::string& picture) {
    return {"BOUTON", Join(Place(name, id, x, y, width, height),
                           {"BITMAPS", picture, picture + "p", picture + "g"})};
}

// The panel's tabs: a column at the left of its row of items, two pixels between them.
constexpr int kTabLeft = 16, kTabWidth = 30, kTabHeight = 20, kTabGap = 2, kTabTop = 10;

// A tab of the panel's pages, the n-th from the top: the page's sign, lit while the page is the
// one shown.
CTemplateBlock Tab(const std::string& name, int id, int n, const std::string& picture) {
    const int y = kTabTop + n * (kTabHeight + kTabGap);
    return {"COMMUTATEUR", Join(Place(name, id, kTabLeft, y, kTabWidth, kTabHeight),
                                {"BITMAPS", picture, picture + "p", picture + "g", "BITMAPS2",
                                 picture + "p", picture + "p", picture + "g"})};
}

// A TEXTE section: the catalog's text, its colour and size, smoothed, bold or not.
CWords TextWords(int textId, int red, int green, int blue, int size, bool bold) {
    const auto n = [](int value) { return std::to_string(value); };
    return {"TEXTE",          n(textId), n(red), n(green), n(blue), "Arial", n(size), "0",
            bold ? "1" : "0", "0",       "0",    "0",      "1",     "1",     "0",     "0"};
}

// A one-line static, or the hypertext of the game base's pages, whose text stands clear of the
// hands at its left.
CTemplateBlock Text(const std::string& name, int id, int x, int y, int width, int height,
                    bool hyper) {
    const CWords text = TextWords(0, 40, 30, 20, 18, false);
    if (hyper)
        return {"STATIQUEMULTIHYPER",
                Join(Join(Place(name, id, x, y, width, height), text), {"0", "24"})};
    return {"STATIQUE", Join(Join(Place(name, id, x, y, width, height), text), {"0", "0", "2"})};
}

// The screens of one side ('c' Celtic, 'p' Christian) at one screen width (800 or 640). The
// head-up display and the panel lie along the bottom edge of the screen and leave the subtitle's
// window clear (their pictures are see-through there): their buttons stand at the left, the
// panel's tabs beside its row of items, and under that row the panel's game-base and menu
// buttons followed by the display's two choices and its main button.
std::vector<std::pair<std::string, std::vector<CTemplateBlock>>> Templates(char side, int width) {
    const std::string s(1, side);
    const std::string upper(1, side == 'c' ? 'C' : 'P');
    const std::string size = width == 800 ? "8" : "6";
    constexpr int kGroupHeight = 3 * kTabHeight + 4 * kTabGap;
    // The items' spacing on the panel's pages at this width.
    const int spacing = width == 800 ? 65 : 52;
    return {
        {s + size + "jeu",
         {Main("jeu", width, 100, upper + "viewpor"),
          Button("principal", 10010, kHudButtonsRight - kButtonSize, kButtonRow - kHudBelowPanel,
                 kButtonSize, kButtonSize, "hudbouton"),
          Button("choix1", 10011, kHudButtonsLeft, kButtonRow - kHudBelowPanel, kButtonSize,
                 kButtonSize, "hudparle"),
          Button("choix2", 10012, kHudButtonsLeft + kButtonSize + 1, kButtonRow - kHudBelowPanel,
                 kButtonSize, kButtonSize, "hudcombat")}},
        {s + size + "je2",
         {Main("panneau", width, 120, upper + "invent"),
          Tab("IDCOMMUTATEUROBJ", 10103, 0, "ongletobj"),
          Tab("IDCOMMUTATEURINDIC", 10203, 1, "ongletdia"),
          Tab("IDCOMMUTATEURDEST", 10303, 2, "ongletdst"),
          // The group spaces its column evenly: its height leaves the gap above, between and
          // below the tabs, so that they stay where they stand. The tab widget places the group
          // at its left, and its page area is the row of items.
          {"GROUPECOMMUTATEURS",
           Join(Place("IDONGLETS", 10008, kTabLeft, kTabTop - kTabGap, kTabWidth, kGroupHeight),
                {"COMMUTATEURS", "3", "1", "IDCOMMUTATEUROBJ", "IDCOMMUTATEURINDIC",
                 "IDCOMMUTATEURDEST"})},
          {"TAB", Join(Place("IDPAGES", 10009, kTabLeft + kTabWidth, kTabTop - kTabGap, 5 * spacing,
                             kGroupHeight),
                       {"COMMUTATEURS", "IDONGLETS", "PARAMS", "1"})},
          Button("IDBOUTONJEU", 10001, 2, kButtonRow, 40, 40, s + "basejn"),
          Button("IDBOUTONMENU", 10002, 43, kButtonRow, 40, 40, s + "menun")}},
    };
}

// The database screens' buttons: their captions in the interface's catalog, light on the dark
// button picture, dark on the lit one while pressed.
constexpr int kBaseButtonWidth = 76, kBaseButtonHeight = 30, kBaseButtonGap = 6;
constexpr int kBaseCaptionRed = 235, kBaseCaptionGreen = 225, kBaseCaptionBlue = 190;
enum : int {
    kCaptionPrevious = 670,
    kCaptionNext,
    kCaptionUp,
    kCaptionBack,
    kCaptionForward,
    kCaptionClose,
    kCaptionIndex,
    kCaptionDocumentation
};

CTemplateBlock BaseButton(const std::string& name, int id, int x, int y, int textId) {
    return {"BOUTON", Join(Join(Place(name, id, x, y, kBaseButtonWidth, kBaseButtonHeight),
                                {"BITMAPS", "bdbouton", "bdboutonp", "bdboutong"}),
                           Join(TextWords(textId, kBaseCaptionRed, kBaseCaptionGreen,
                                          kBaseCaptionBlue, 13, true),
                                {"COLORAPP", "40", "30", "20"}))};
}

// The database screens at 800 x 600 or 640 x 480: the buttons along the bottom, each saying what
// it does, "close" at the right end.
std::vector<CTemplateBlock> DatabaseTemplate(bool game, int width) {
    const int height = width == 800 ? 600 : 480;
    const int row = height - 50;
    const auto column = [](int n) { return 20 + n * (kBaseButtonWidth + kBaseButtonGap); };
    std::vector<CTemplateBlock> blocks = {
        Main(game ? "basejeu" : "basedoc", width, height, "bdfond"),
        BaseButton("precedente", 100105, column(0), row, kCaptionPrevious),
        BaseButton("suivante", 100106, column(1), row, kCaptionNext),
        BaseButton("haut", 100107, column(2), row, kCaptionUp),
        BaseButton("retour", 100108, column(3), row, kCaptionBack),
        BaseButton("avance", 100109, column(4), row, kCaptionForward),
        BaseButton("fermer", 100110, width - 20 - kBaseButtonWidth, row, kCaptionClose)};
    if (game) {
        const int text = width == 800 ? 420 : 320;
        blocks.push_back(Text("texte", 100103, 60, 100, text, text, true));
        blocks.push_back(Text("titre", 100111, 60, 40, text, 40, false));
        blocks.push_back(Text("vue", 100112, text + 80, 100, width - text - 140, 200, false));
    } else {
        blocks.push_back(BaseButton("index", 100104, column(5), row, kCaptionIndex));
        // The base's name over its pages: a button without a picture, which the base opens
        // every fiche from when it is clicked in a certain way.
        blocks.push_back({"BOUTON", Join(Place("titre", 100111, width / 2 - 150, 12, 300, 36),
                                         TextWords(kCaptionDocumentation, 40, 30, 20, 20, true))});
    }
    return blocks;
}

// The captions of the database screens' buttons, in one language.
std::vector<CCatalogWriterEntry> BaseCaptions(bool french) {
    if (french)
        return {{kCaptionPrevious, u"Pr\u00e9c\u00e9dent"},
                {kCaptionNext, u"Suivant"},
                {kCaptionUp, u"Haut"},
                {kCaptionBack, u"Retour"},
                {kCaptionForward, u"Avancer"},
                {kCaptionClose, u"Fermer"},
                {kCaptionIndex, u"Index"},
                {kCaptionDocumentation, u"Documentation"}};
    return {{kCaptionPrevious, u"Previous"},
            {kCaptionNext, u"Next"},
            {kCaptionUp, u"Up"},
            {kCaptionBack, u"Back"},
            {kCaptionForward, u"Forward"},
            {kCaptionClose, u"Close"},
            {kCaptionIndex, u"Index"},
            {kCaptionDocumentation, u"Documentation"}};
}

// The texts of the documentation base's blocks, in one language: the contents (fiche 1), the
// index (2), the kingdom (10, the main fiche of its theme), the weapons (11, with 12), the shields
// (13) and the bows (14), the theme's pages after its main one.
std::vector<CCatalogWriterEntry> DocumentationTexts(bool french) {
    if (french)
        return {{1, u"Sommaire||@10[Le royaume]|@2[Index]"},
                {2, u"Index||@14[Les arcs]|@11[Les armes]|@13[Les boucliers]|@10[Le royaume]"},
                {10, u"Le royaume|Un pays de collines et de for\u00eats. Voir @11[les armes]."},
                {11, u"Les armes|\u00c9p\u00e9es et boucliers."},
                {12, u"@10[Retour au royaume]"},
                {13, u"Les boucliers|Ronds, de tilleul peint."},
                {14, u"Les arcs|D'if, plus hauts qu'un homme."}};
    return {{1, u"Contents||@10[The kingdom]|@2[Index]"},
            {2, u"Index||@14[Bows]|@13[Shields]|@10[The kingdom]|@11[Weapons]"},
            {10, u"The kingdom|A land of hills and forests. See @11[the weapons]."},
            {11, u"Weapons|Swords and shields."},
            {12, u"@10[Back to the kingdom]"},
            {13, u"Shields|Round, of painted linden."},
            {14, u"Bows|Of yew, taller than a man."}};
}

// The texts of the journal's blocks, in one language: the contents of each side (fiche 1 on the
// Christian side, 11 on the Celtic one), each naming its own side's quest, and the quest's fiche
// of each side (5 and 15): its title and its three entries.
std::vector<CCatalogWriterEntry> JournalTexts(bool french) {
    std::vector<CCatalogWriterEntry> texts;
    const std::u16string quest = french ? u"La qu\u00eate du gu\u00e9" : u"The quest of the ford";
    const std::u16string entries[3] = {
        french ? u"Le sage du gu\u00e9 a b\u00e9ni la croix et vous a donn\u00e9 sa cl\u00e9."
               : u"The sage of the ford blessed the cross and gave you his key.",
        french ? u"Les pierres lev\u00e9es veillent sur la rivi\u00e8re."
               : u"The standing stones watch over the river.",
        french ? u"La porte de l'abbaye est ouverte." : u"The abbey's door is open."};
    for (const auto& [contents, fiche, base] :
         {std::tuple{0, u"5", 500}, std::tuple{1000, u"15", 1500}}) {
        texts.push_back({contents + 1, u"Journal"});
        texts.push_back({contents + 2, u"@" + std::u16string(fiche) + u"[" + quest + u"]"});
        texts.push_back({base, quest});
        for (int entry = 1; entry <= 3; ++entry)
            texts.push_back({base + entry, entries[entry - 1]});
    }
    return texts;
}

CDbTextRow Block(int number, int top, int width, int height, bool active, bool bold = false) {
    CDbTextRow row = MakeDbTextRow(number);
    row.transparent = true;
    row.left = 60;
    row.top = top;
    row.width = width;
    row.height = height;
    row.text[0] = 40;
    row.text[1] = 30;
    row.text[2] = 20;
    row.alignment = 0;
    row.active = active;
    row.bold = bold;
    return row;
}

// The pictures of the screens of play, in the picture folder of one screen width.
bool WritePictures(const fs::path& folder, uint16_t width) {
    const uint16_t height = width == 800 ? 600 : 480;
    const uint16_t gold = Rgb(200, 170, 90);
    const uint16_t dark = Rgb(40, 30, 20);
    const uint16_t lit = Rgb(230, 200, 120);
    const std::vector<std::pair<std::string, std::string>> pictures = {
        {"Cviewpor", Viewport(width, 100, Rgb(30, 70, 40), gold)},
        {"Pviewpor", Viewport(width, 100, Rgb(40, 40, 90), gold)},
        {"Cfightfd", Viewport(width, 100, Rgb(110, 30, 30), gold)},
        {"Pfightfd", Viewport(width, 100, Rgb(110, 30, 30), gold)},
        {"Cinvent", Viewport(width, 120, Rgb(50, 80, 50), gold, true)},
        {"Pinvent", Viewport(width, 120, Rgb(50, 50, 100), gold, true)},
        {"Ccombat", Viewport(width, 120, Rgb(100, 40, 40), gold, true)},
        {"Pcombat", Viewport(width, 120, Rgb(100, 40, 40), gold, true)},
        {"hudbouton", FramedSign(40, 40, {dark}, gold)},
        {"hudboutonp", FramedSign(40, 40, {lit}, gold)},
        {"hudboutong", FramedSign(40, 40, {Rgb(60, 60, 60)}, gold)},
        {"bdfond", FramedSign(width, height, {Rgb(220, 205, 170)}, dark)},
        {"bdbouton", FramedSign(kBaseButtonWidth, kBaseButtonHeight, {dark}, gold)},
        {"bdboutonp", FramedSign(kBaseButtonWidth, kBaseButtonHeight, {lit}, gold)},
        {"bdboutong", FramedSign(kBaseButtonWidth, kBaseButtonHeight, {Rgb(90, 90, 90)}, gold)},
        {"ItemsObj", FramedSign(100, 24, {Rgb(60, 40, 20)}, gold)},
        {"ItemsDia", FramedSign(100, 24, {Rgb(20, 40, 60)}, gold)},
        {"ItemsDst", FramedSign(100, 24, {Rgb(20, 60, 20)}, gold)},
        {"Fleche", FramedSign(40, 20, {gold, lit}, dark)},
        {"Support", FramedSign(56, 56, {dark}, gold)},
        {"maind", FramedSign(20, 20, {lit}, dark)},
        {"maindg", FramedSign(20, 20, {Rgb(90, 90, 90)}, dark)},
        {"maing", FramedSign(20, 20, {gold}, dark)},
        {"maingg", FramedSign(20, 20, {Rgb(90, 90, 90)}, dark)},
    };
    bool ok = true;
    for (const auto& [name, bytes] : pictures) ok &= Write(folder / (name + ".spr"), bytes);
    // The panel's buttons say what they open: its pages' tabs (objects, topics, destinations),
    // the game base and the menu. A light sign on the dark fill; pressed or under the pointer, a
    // dark sign on the lit fill; flashing, the fill goes from one to the other.
    const uint16_t ink = Rgb(235, 225, 190);
    enum class CLook { kRest, kLit, kFlash };
    const auto button = [&](const std::string& name, uint16_t width, uint16_t height,
                            const CArt& art, int scale, CLook look = CLook::kRest) {
        const std::string rest =
            look == CLook::kLit     ? Sign(width, height, {lit}, gold, art, dark, scale)
            : look == CLook::kFlash ? Sign(width, height, {dark, lit}, gold, art, ink, scale)
                                    : Sign(width, height, {dark}, gold, art, ink, scale);
        ok &= Write(folder / (name + ".spr"), rest);
        ok &= Write(folder / (name + "p.spr"), Sign(width, height, {lit}, gold, art, dark, scale));
        ok &= Write(folder / (name + "g.spr"), rest);
    };
    button("ongletobj", 30, 20, kBagSign, 1);
    button("ongletdia", 30, 20, kSpeechSign, 1);
    button("ongletdst", 30, 20, kSignpostSign, 1);
    // The display's two choices, greyed while no fight is offered.
    for (const auto& [name, art] :
         {std::pair{"hudparle", &kSpeechSign}, std::pair{"hudcombat", &kSwordsSign}}) {
        button(name, 40, 40, *art, 2);
        ok &=
            Write(folder / (std::string(name) + "g.spr"),
                  Sign(40, 40, {Rgb(60, 60, 60)}, Rgb(120, 120, 120), *art, Rgb(110, 110, 110), 2));
    }
    for (char side : {'c', 'p'}) {
        const std::string s(1, side);
        button(s + "basejn", 40, 40, kBookSign, 2);
        button(s + "basejl", 40, 40, kBookSign, 2, CLook::kLit);
        button(s + "basejm", 40, 40, kBookSign, 2, CLook::kFlash);
        button(s + "menun", 40, 40, kMenuSign, 2);
        button(s + "menum", 40, 40, kMenuSign, 2, CLook::kLit);
    }

    return ok;
}

} // namespace

bool WriteDemoPlay(const fs::path& root) {
    bool ok = true;
    const fs::path interface = root / "Interface";
    std::error_code made;
    // The game plays at 640 x 480 unless the player chooses the large screen: every screen of
    // play and its pictures exist at both sizes.
    for (const uint16_t width : {800, 640}) {
        const std::string size = width == 800 ? "8" : "6";
        const fs::path pictures = interface / (width == 800 ? "800X600" : "640X480");
        fs::create_directories(pictures, made);
        for (char side : {'c', 'p'})
            for (const auto& [name, blocks] : Templates(side, width))
                ok &= WriteScreenTemplate((interface / ("Int" + name + ".txt")).string(), blocks,
                                          true);
        ok &= WriteScreenTemplate((interface / ("Intc" + size + "bdc.txt")).string(),
                                  DatabaseTemplate(false, width), true);
        ok &= WriteScreenTemplate((interface / ("Intc" + size + "bje.txt")).string(),
                                  DatabaseTemplate(true, width), true);
        ok &= WritePictures(pictures, width);
    }

    // The documentation base: contents 1, index 2, theme 10 with its main fiche 10 and the pages
    // 11, 13 and 14, which Previous and Next turn. The kingdom's fiche counts as open while the
    // weapons' is, so all are from the start.
    for (const char* index : {"ind2xce.txt", "ind2xch.txt"})
        ok &=
            Write(root / "BaseDoc" / index, BuildDbIndex({{CDbIndexKind::Sommaire, 1},
                                                          {CDbIndexKind::Index, 2},
                                                          {CDbIndexKind::Theme, 10},
                                                          {CDbIndexKind::Fiche, 10, true, true},
                                                          {CDbIndexKind::Fiche, 11, true, true},
                                                          {CDbIndexKind::Fiche, 13, true, true},
                                                          {CDbIndexKind::Fiche, 14, true, true}}));
    // The game base of each side: its contents and the fiche of quest 5, the demo quest (5 on the
    // Christian side, 15 on the Celtic one), whose entries 1 to 3 unlock blocks 501 to 503 or 1501
    // to 1503. Each side's contents (1 or 11) names its own quest only.
    ok &= Write(root / "BaseJeu" / "indexch.txt",
                BuildDbIndex({{CDbIndexKind::Sommaire, 1}, {CDbIndexKind::Fiche, 5}}));
    ok &= Write(root / "BaseJeu" / "indexce.txt",
                BuildDbIndex({{CDbIndexKind::Sommaire, 11}, {CDbIndexKind::Fiche, 15}}));
    for (const auto& [resolution, width] : {std::pair{"800x600", 800}, std::pair{"640x480", 640}}) {
        const int page = width - 120; // the pages' blocks, 60 pixels in from either edge
        const fs::path doc = root / "BaseDoc" / resolution;
        ok &= Write(doc / "fic_1.txt", BuildDbLayout({Block(1, 60, page, 300, true)}));
        ok &= Write(doc / "fic_2.txt", BuildDbLayout({Block(2, 60, page, 300, true)}));
        ok &= Write(doc / "fic_10.txt", BuildDbLayout({Block(10, 60, page, 200, true)}));
        ok &=
            Write(doc / "fic_11.txt",
                  BuildDbLayout({Block(11, 60, page, 200, true), Block(12, 280, page, 60, true)}));
        for (const int fiche : {13, 14})
            ok &= Write(doc / ("fic_" + std::to_string(fiche) + ".txt"),
                        BuildDbLayout({Block(fiche, 60, page, 200, true)}));
        const fs::path game = root / "BaseJeu" / resolution;
        for (const auto& [contents, blocks] : {std::pair{1, 0}, std::pair{11, 1000}})
            ok &= Write(game / ("fic_" + std::to_string(contents) + ".txt"),
                        BuildDbLayout({Block(blocks + 1, 60, page, 60, true),
                                       Block(blocks + 2, 140, page, 60, true)}));
        for (const auto& [fiche, base] : {std::pair{5, 500}, std::pair{15, 1500}}) {
            std::vector<CDbLayoutRow> rows = {Block(base, 0, page, 40, false)}; // the title
            for (int entry = 1; entry <= 3; ++entry)
                rows.push_back(Block(base + entry, 0, page, 40, false, true));
            ok &= Write(game / ("fic_" + std::to_string(fiche) + ".txt"), BuildDbLayout(rows));
        }
    }
    // The texts in each language's folder: French in the French one, English in the others.
    std::error_code error;
    for (const fs::directory_entry& locale : fs::directory_iterator(root / "Locale", error)) {
        if (!locale.is_directory()) continue;
        const bool french = locale.path().filename() == "french";
        const fs::path catalogs = locale.path() / "Catalogs";
        ok &= Write(catalogs / "bdoc.cat", BuildCatalog(DocumentationTexts(french), false));
        ok &= Write(catalogs / "bjeu2.cat", BuildCatalog(JournalTexts(french), false));
        const fs::path tales = catalogs / "tales.cat";
        if (fs::exists(tales)) ok &= Append(tales, BuildCatalogLines(BaseCaptions(french), true));
    }
    return ok && !error;
}
