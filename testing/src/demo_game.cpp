#include "testing/demo_game.h"

#include "demo_files.h"
#include "foundation/catalog.h"
#include "testing/catalog_writer.h"
#include "testing/din_writer.h"
#include "testing/icons_writer.h"
#include "testing/spr_writer.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The entries of a catalog file already written, so that ours join them.
std::vector<CCatalogWriterEntry> ReadEntries(const fs::path& path) {
    std::vector<CCatalogWriterEntry> entries;
    std::ifstream file(path, std::ios::binary);
    if (!file) return entries;
    std::stringstream bytes;
    bytes << file.rdbuf();
    CCatalog catalog;
    if (!catalog.LoadContent(bytes.str())) return entries;
    for (int id = 0; id <= catalog.GetHighest(); ++id) {
        CWString text;
        if (!catalog.GetText(id, text)) continue;
        // The writer takes '|' for a line break, as the files have it.
        std::u16string line(text.View());
        for (char16_t& c : line)
            if (c == u'\n') c = u'|';
        entries.push_back({id, line});
    }
    return entries;
}

void Merge(std::vector<CCatalogWriterEntry>& entries,
           const std::vector<CCatalogWriterEntry>& ours) {
    for (const CCatalogWriterEntry& entry : ours) {
        bool replaced = false;
        for (CCatalogWriterEntry& old : entries)
            if (old.m_Number == entry.m_Number) {
                old.m_Text = entry.m_Text;
                replaced = true;
            }
        if (!replaced) entries.push_back(entry);
    }
}

struct CDemoLanguage {
    const char* folder;
    // Merged into the message catalog over what the other writers put there: the tooltips of
    // the head-up display and its panel (1 to 8, 700), the pause and the disc request.
    std::vector<CCatalogWriterEntry> tales;
    std::vector<CCatalogWriterEntry> objects;
    std::vector<CCatalogWriterEntry> clues;
    std::vector<CCatalogWriterEntry> destinations;
    std::vector<CCatalogWriterEntry> intro;
};

std::vector<CDemoLanguage> Languages() {
    return {
        {"english",
         {{1, u"Objects"},
          {2, u"Topics"},
          {3, u"Places"},
          {4, u"Talk"},
          {5, u"Go on talking"},
          {6, u"Fight"},
          {7, u"Journal"},
          {8, u"Menu"},
          {301, u"PAUSE"},
          {509, u"Please insert Oathvale disc #"},
          {510, u"in your CD player."},
          {700, u"Map"}},
         {{0, u"Lantern"}, {1, u"Key"}, {144, u"Mistletoe"}, {145, u"Gold cross"}},
         {{0, u"The ford"}, {87, u"The standing stones"}, {88, u"The abbey"}},
         {{0, u"The old abbey"}, {1, u"The hall's way"}, {2, u"The ford"}},
         {{1, u"The night is falling over the valley."},
          {2, u"A rider comes down from the hills."},
          {3, u"He has travelled for three days."},
          {4, u"The village keeper waits by the gate."},
          {5, u"Two gifts lie on the table."},
          {6, u"Welcome, stranger. Choose what you will bring to the elders."},
          {7, u"Who are you?"},
          {8, u"The keeper of this village."},
          {9, u"What is this place?"},
          {10, u"The last village before the mountains."},
          {11, u"What are the gifts?"},
          {12, u"A cross of the monks and the mistletoe of the druids."},
          {13, u"What must I do?"},
          {14, u"Bring one of them to me."},
          {15, u"Farewell."},
          {16, u"Come back when you have chosen."},
          {17, u"I am back."},
          {18, u"Have you chosen?"},
          {19, u"Here it is."},
          {20, u"So be it. Your road is chosen."},
          {21, u"The standing stones?"},
          {22, u"They watch the valley since before the monks."},
          {23, u"The abbey?"},
          {24, u"The monks pray there day and night."},
          {25, u"Your path begins here."},
          {29, u"Old stones stand in the grass."},
          {30, u"The abbey's bell rings far away."},
          {31, u"Nothing more to see."},
          {32, u"The bell is silent now."},
          {33, u"A training post."},
          {34, u"Well fought."}}},
        {"french",
         {{1, u"Objets"},
          {2, u"Sujets"},
          {3, u"Lieux"},
          {4, u"Parler"},
          {5, u"Continuer de parler"},
          {6, u"Combattre"},
          {7, u"Journal"},
          {8, u"Menu"},
          {301, u"PAUSE"},
          {509, u"Veuillez insérer le CD n°"},
          {510, u"d'Oathvale dans votre lecteur."},
          {700, u"Carte"}},
         {{0, u"Lanterne"}, {1, u"Clé"}, {144, u"Gui"}, {145, u"Croix d'or"}},
         {{0, u"Le gué"}, {87, u"Les pierres levées"}, {88, u"L'abbaye"}},
         {{0, u"La vieille abbaye"}, {1, u"Le chemin de la salle"}, {2, u"Le gué"}},
         {{1, u"La nuit tombe sur la vallée."},
          {6, u"Bienvenue, étranger. Choisis ce que tu porteras aux anciens."},
          {25, u"Ton chemin commence ici."},
          {34, u"Bien combattu."}}},
    };
}

// The icon numbers of the items, by kind: objects (the lantern, the key, the mistletoe, the cross),
// clues (the ford, the standing stones, the abbey) and destinations (the abbey, the hall's way,
// the ford).
const std::vector<CIconsWriterItem> kObjectIcons = {{0, 1, 0}, {1, 2, 0}, {144, 3, 0}, {145, 4, 0}};
const std::vector<CIconsWriterItem> kClueIcons = {{0, 1}, {87, 2}, {88, 3}};
const std::vector<CIconsWriterItem> kDestinationIcons = {{0, 1}, {1, 2}, {2, 3}};

using CShape = std::function<bool(int x, int y)>;

// A square icon of `size` pixels: a framed tile of the kind's colour with the item's shape drawn
// over its middle, drawn for 40 pixels and scaled to the size; the greyed form ("g") in greys.
std::string Icon(const CShape& shape, uint16_t tile, uint16_t ink, int size) {
    // The pixel of the 40-pixel drawing nearest to a pixel's centre, from the middle.
    const auto drawn = [size](int x) {
        return static_cast<int>(std::lround((x + 0.5) * 40.0 / size - 0.5)) - 20;
    };
    CSprFixtureSprite sprite;
    sprite.width = sprite.height = static_cast<uint16_t>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool edge = x < 2 || y < 2 || x > size - 3 || y > size - 3;
            sprite.pixels.push_back(edge                        ? Rgb(200, 170, 90)
                                    : shape(drawn(x), drawn(y)) ? ink
                                                                : tile);
        }
    const std::vector<uint8_t> bytes = WriteSprFile({sprite});
    return std::string(bytes.begin(), bytes.end());
}

bool Ring(int x, int y, int inner, int outer) {
    const int d = x * x + y * y;
    return d >= inner * inner && d <= outer * outer;
}

// The shape of each icon number, by kind.
CShape Shape(int kind, uint32_t icon) {
    if (kind == 0) {
        switch (icon) {
        case 1: // the lantern: a body under a handle
            return [](int x, int y) {
                return (std::abs(x) <= 6 && y >= -6 && y <= 10) || Ring(x, y + 9, 4, 6);
            };
        case 2: // the key: a bow and a bit
            return [](int x, int y) {
                return Ring(x + 8, y, 3, 6) || (y >= -1 && y <= 1 && x >= -2 && x <= 12) ||
                       (x >= 8 && x <= 10 && y > 1 && y <= 5);
            };
        case 3: // the mistletoe: a sprig with two berries
            return [](int x, int y) {
                return (std::abs(x - y / 3) <= 1 && std::abs(y) <= 12) ||
                       Ring(x - 6, y + 4, 0, 3) || Ring(x + 6, y, 0, 3);
            };
        default: // the cross
            return [](int x, int y) {
                return (std::abs(x) <= 2 && std::abs(y) <= 13) ||
                       (std::abs(y + 5) <= 2 && std::abs(x) <= 9);
            };
        }
    }
    if (kind == 1 && icon == 2) // the standing stones
        return [](int x, int y) {
            return y >= -8 && y <= 10 &&
                   (std::abs(x + 8) <= 2 || std::abs(x) <= 2 || std::abs(x - 8) <= 2);
        };
    if (kind == 2 && icon == 2) // the hall's way: a doorway under an arch
        return [](int x, int y) {
            return (y >= -4 && y <= 12 && (std::abs(x + 8) <= 2 || std::abs(x - 8) <= 2)) ||
                   (y < -4 && Ring(x, y + 4, 6, 10));
        };
    if ((kind == 1 && icon == 1) || (kind == 2 && icon == 3)) // the ford: waves
        return [](int x, int y) {
            return std::abs(y - static_cast<int>(3 * std::sin(x * 0.5))) <= 1 ||
                   std::abs(y - 8 - static_cast<int>(3 * std::sin(x * 0.5))) <= 1;
        };
    // the abbey: a gable over a wall
    return [](int x, int y) {
        return (y >= 0 && y <= 12 && std::abs(x) <= 10) ||
               (y < 0 && y >= -12 && std::abs(x) <= 12 + y);
    };
}

} // namespace

bool WriteDemoGameTexts(const fs::path& root) {
    bool ok = true;
    for (const CDemoLanguage& language : Languages()) {
        const fs::path catalogs = root / "Locale" / language.folder / "Catalogs";
        std::vector<CCatalogWriterEntry> tales = ReadEntries(catalogs / "tales.cat");
        Merge(tales, language.tales);
        ok &= Write(catalogs / "tales.cat", BuildCatalog(tales, true));
        ok &= Write(catalogs / "IconsObj.cat", BuildCatalog(language.objects, true));
        ok &= Write(catalogs / "IconsInd.cat", BuildCatalog(language.clues, true));
        ok &= Write(catalogs / "IconsDst.cat", BuildCatalog(language.destinations, true));
        for (const char* side : {"c", "p"})
            ok &= Write(catalogs / (std::string("Q20C03_") + side + ".cat"),
                        BuildCatalog(language.intro, true));
    }
    // The intro's lines have no voices of their own: they are timed.
    std::vector<CDinRecord> lines;
    const std::vector<CDemoLanguage> languages = Languages();
    for (const CCatalogWriterEntry& entry : languages[0].intro)
        lines.push_back({entry.m_Number, 0, "", 1});
    for (const char* side : {"c", "p"})
        ok &= Write(root / "Scenario" / (std::string("Q20C03_") + side + ".din"),
                    BuildDinFile(lines));
    // The demo's items and the intro's: the two gifts, the two clues.
    const std::string icons = BuildIconsFile(kObjectIcons, kClueIcons, kDestinationIcons);
    ok &= Write(root / "Interface" / "IconsP.cfg", icons);
    ok &= Write(root / "Interface" / "IconsC.cfg", icons);
    return WriteDemoItemIcons(root) && ok;
}

bool WriteDemoItemIcons(const fs::path& root) {
    bool ok = true;
    const uint16_t tiles[3] = {Rgb(60, 40, 20), Rgb(20, 40, 60), Rgb(20, 60, 20)};
    const std::vector<CIconsWriterItem>* kinds[3] = {&kObjectIcons, &kClueIcons,
                                                     &kDestinationIcons};
    for (int kind = 0; kind < 3; ++kind)
        for (const CIconsWriterItem& item : *kinds[kind]) {
            char name[16];
            std::snprintf(name, sizeof name, "iic%d%03u", kind, item.m_Icon);
            const CShape shape = Shape(kind, item.m_Icon);
            // At 800 x 600 the panel puts its items' tops at row 41 or 42 (by side) over its
            // button row at 78: icons of 34 pixels stand two or three rows clear of it, as its tabs
            // stand apart. At 640 x 480 the tops are at 33, clear of it with 40.
            for (const auto& [resolution, size] :
                 {std::pair{"800X600", 34}, std::pair{"640X480", 40}}) {
                const fs::path folder = root / "Interface" / resolution;
                ok &= Write(folder / (std::string(name) + "n.spr"),
                            Icon(shape, tiles[kind], Rgb(240, 220, 150), size));
                ok &= Write(folder / (std::string(name) + "g.spr"),
                            Icon(shape, Rgb(70, 70, 70), Rgb(150, 150, 150), size));
            }
        }
    return ok;
}

CGameWorldSetup DemoWorldSetup() {
    CGameWorldSetup setup;
    setup.m_DecorScripts = "Decor\\";
    setup.m_DecorModules = "Modules\\";
    setup.m_Objects = "Entities\\";
    setup.m_Panoramas = "Warps\\";
    setup.m_AutomatonFile = "Events.txt";
    return setup;
}
