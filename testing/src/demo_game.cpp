#include "testing/demo_game.h"

#include "foundation/catalog.h"
#include "testing/catalog_writer.h"
#include "testing/din_writer.h"
#include "testing/icons_writer.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool Write(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    return static_cast<bool>(file);
}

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
    std::vector<CCatalogWriterEntry> tales;
    std::vector<CCatalogWriterEntry> objects;
    std::vector<CCatalogWriterEntry> clues;
    std::vector<CCatalogWriterEntry> destinations;
    std::vector<CCatalogWriterEntry> intro;
};

std::vector<CDemoLanguage> Languages() {
    return {
        {"english",
         {{301, u"PAUSE"}, {509, u"Please insert Oathvale disc #"}, {510, u"in your CD player."}},
         {{0, u"Lantern"}, {1, u"Key"}, {144, u"Silver torque"}, {145, u"Wooden cross"}},
         {{0, u"The ford"}, {87, u"The standing stones"}, {88, u"The abbey"}},
         {{0, u"The old abbey"}},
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
          {12, u"A cross of the monks and a torque of the old ones."},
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
         {{301, u"PAUSE"},
          {509, u"Veuillez insérer le CD n°"},
          {510, u"d'Oathvale dans votre lecteur."}},
         {{0, u"Lanterne"}, {1, u"Clé"}, {144, u"Torque d'argent"}, {145, u"Croix de bois"}},
         {{0, u"Le gué"}, {87, u"Les pierres levées"}, {88, u"L'abbaye"}},
         {{0, u"La vieille abbaye"}},
         {{1, u"La nuit tombe sur la vallée."},
          {6, u"Bienvenue, étranger. Choisis ce que tu porteras aux anciens."},
          {25, u"Ton chemin commence ici."},
          {34, u"Bien combattu."}}},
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
    const std::string icons = BuildIconsFile({{0, 1, 0}, {1, 2, 0}, {144, 3, 0}, {145, 4, 0}},
                                             {{0, 1}, {87, 2}, {88, 3}}, {{0, 1}});
    ok &= Write(root / "Interface" / "IconsP.cfg", icons);
    ok &= Write(root / "Interface" / "IconsC.cfg", icons);
    return ok;
}
