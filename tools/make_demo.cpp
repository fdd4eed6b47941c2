// Writes the demo installation: a small game folder of our own in the formats the game reads, so
// that the game can be started on it; and beside it, in <folder>-archives, the same installation
// as the game ships it, its data in the BigFile archives: the installation in "install" and the
// game disc's stand-in in "disc" (the game reads that folder as its disc when OATHVALE_DISC names
// it). Usage: make_demo <folder> [font file]
#include "testing/catalog_writer.h"
#include "testing/demo_archives.h"
#include "testing/demo_d3d.h"
#include "testing/demo_decor.h"
#include "testing/demo_entities.h"
#include "testing/demo_game.h"
#include "testing/demo_panorama.h"
#include "testing/demo_play.h"
#include "testing/demo_quest.h"
#include "testing/demo_render.h"
#include "testing/demo_scripts.h"
#include "testing/demo_startup.h"
#include "testing/demo_widgets.h"
#include "testing/qms_writer.h"
#include "testing/spr_writer.h"
#include "testing/tga_writer.h"
#include "testing/timing_writer.h"
#include "testing/wave_writer.h"
#include "testing/zqv_movie_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

// Settings files take CR LF line ends, as the originals do.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The [Install] section's type and BigFile flag: the loose demo is a "flat" installation; the
// archived one needs its disc ("cd"), so that start-up itself opens the archives of both roots.
std::string SettingsFile(const char* installType, bool useBigFile) {
    return Lines({
        "[Paths]",
        "Modules Decor=Modules",
        "Script Decor=Decor",
        "Objets=Entities",
        "Scenario=Scenario",
        "Warps=Warps",
        "Sound=Sound",
        "Locale=Locale",
        "Interface=Interface",
        "Movies=Movies",
        "Screens=Screens",
        "Archive=Archive",
        "BaseDoc=BaseDoc",
        "BaseJeu=BaseJeu",
        "",
        "[Files]",
        "Script Automate=Events.txt",
        "",
        "[Display]",
        "Driver=default",
        "FullScreen=0",
        "Soft Bilinear=1",
        "",
        "[Fonts]",
        "DocDBName=arial",
        "GameDBName=arial",
        "SubTitlesName=arial",
        "InterfName=arial",
        "InterfSize=16",
        "MovieName=arial",
        "",
        "[Install]",
        std::string("Type=") + installType,
        std::string("UseBIF=") + (useBigFile ? "1" : "0"),
        "Auto-Eject=0",
        "",
        "[Locale]",
        "Preset=0",
        "",
        "[Sound]",
        "Voices=100",
        "Movies=100",
        "",
        "[Warp]",
        "Soft=0",
    });
}

struct CLanguage {
    const char* folder;
    std::vector<std::string> ini;
    std::vector<CCatalogWriterEntry> install;
};

std::vector<CLanguage> Languages() {
    return {
        {"english",
         {"[Language]", "Type=full", "RTLReading=false", "", "[Fonts]"},
         {{100, u"Could not locate game installation:|Application aborted..."},
          {101, u"Could not find CD-ROM drive:|Application aborted..."},
          {102, u"Please insert|Oathvale CD #1|in your CD player"},
          {103, u"DVD install type not yet supported:|Application aborted..."}}},
        {"french",
         {"[Language]", "Type=half", "VoicesLang=english", "", "[Fonts]", "InterfName=arial",
          "InterfSize=15"},
         {{100, u"Installation du jeu introuvable :|Application interrompue..."},
          {101, u"Lecteur de CD-ROM introuvable :|Application interrompue..."},
          {102, u"Veuillez insérer|le CD n°1 d'Oathvale|dans votre lecteur"},
          {103, u"Installation DVD non prise en charge :|Application interrompue..."}}},
    };
}

// The cover picture: a dusk sky over a dark hill line, 32-bit.
std::string CoverPicture(int width, int height) {
    CTgaWriterPicture picture;
    picture.width = static_cast<uint16_t>(width);
    picture.height = static_cast<uint16_t>(height);
    picture.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double wave = std::sin(x * 6.2831853 * 3 / width) + 0.5 * std::sin(x * 0.031);
            const int hill = height * 2 / 3 + static_cast<int>(wave * height / 24);
            uint32_t red = 40 + 160 * y / height;
            uint32_t green = 30 + 60 * y / height;
            uint32_t blue = 90 - 40 * y / height;
            if (y > hill) red = green = blue = 16;
            picture.pixels[static_cast<size_t>(y) * width + x] =
                0xFF000000u | red << 16 | green << 8 | blue;
        }
    }
    return BuildTga(picture);
}

// A sprite from rows of text: 'X' black, 'o' the colour (r5g5b5), 'w' light grey, '.' not drawn.
CSprFixtureSprite ArtSprite(const std::vector<std::string>& rows, uint16_t colour) {
    constexpr uint16_t kLight = 0x6318;
    CSprFixtureSprite sprite;
    sprite.width = static_cast<uint16_t>(rows[0].size());
    sprite.height = static_cast<uint16_t>(rows.size());
    for (const std::string& row : rows) {
        for (char c : row) {
            sprite.pixels.push_back(c == 'o' ? colour : c == 'w' ? kLight : 0);
            sprite.drawn.push_back(c != '.');
        }
    }
    return sprite;
}

// The mouse pointer's sprites: an arrow tinted by shape, and a two-picture hourglass whose empty
// bulb is light glass, so that on a dark screen, where its black outline does not show, it still
// shows whole.
std::vector<std::pair<std::string, std::string>> PointerSprites() {
    const std::vector<std::string> arrow = {
        "X.........", "XX........", "XoX.......", "XooX......", "XoooX.....", "XooooX....",
        "XoooooX...", "XooooooX..", "XoooooooX.", "XooooXXXXX", "XooXooX...", "XoX.XooX..",
        "XX..XooX..", "X....XooX.", ".....XooX.", "......XX..",
    };
    const std::vector<std::string> glassFull = {
        "XXXXXXXXX", "XoooooooX", ".XoooooX.", "..XoooX..", "...XoX...",
        "...XwX...", "..XwwwX..", ".XwwwwwX.", "XwwwwwwwX", "XXXXXXXXX",
    };
    const std::vector<std::string> glassEmpty = {
        "XXXXXXXXX", "XwwwwwwwX", ".XwwwwwX.", "..XwwwX..", "...XwX...",
        "...XoX...", "..XoooX..", ".XoooooX.", "XoooooooX", "XXXXXXXXX",
    };
    const auto bytes = [](const std::vector<CSprFixtureSprite>& sprites) {
        const std::vector<uint8_t> file = WriteSprFile(sprites);
        return std::string(file.begin(), file.end());
    };
    const uint16_t white = 0x7FFF, gold = 0x7EE0, green = 0x23E8, red = 0x7C63, blue = 0x2D7F;
    return {
        {"sablier", bytes({ArtSprite(glassFull, gold), ArtSprite(glassEmpty, gold)})},
        {"objet", bytes({ArtSprite(arrow, gold)})},
        {"dialogue", bytes({ArtSprite(arrow, blue)})},
        {"pointoff", bytes({ArtSprite(arrow, white)})},
        {"pointon", bytes({ArtSprite(arrow, green)})},
        {"suite", bytes({ArtSprite(arrow, green), ArtSprite(arrow, white)})},
        {"epee", bytes({ArtSprite(arrow, red)})},
        {"cheval", bytes({ArtSprite(arrow, gold)})},
    };
}

// A plain picture: a vertical blend between two colours with a frame, for the screens that only
// need to be there (the cover behind the copy bar, the area title, the map).
std::string PlainPicture(int width, int height, uint32_t top, uint32_t bottom) {
    CTgaWriterPicture picture;
    picture.width = static_cast<uint16_t>(width);
    picture.height = static_cast<uint16_t>(height);
    picture.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t a = top >> shift & 0xFF, b = bottom >> shift & 0xFF;
                pixel |= (a + (b - a) * static_cast<uint32_t>(y) / static_cast<uint32_t>(height))
                         << shift;
            }
            if (x < 8 || y < 8 || x >= width - 8 || y >= height - 8) pixel = 0xFF202020;
            picture.pixels[static_cast<size_t>(y) * width + x] = pixel;
        }
    return BuildTga(picture);
}

// The map's sixteen arrows of a side: a ring with a mark towards each of the eight headings,
// outdoors in the side's colour, inside a ZI in white.
std::vector<std::pair<std::string, std::string>> MapArrowSprites(char side, uint16_t colour) {
    std::vector<std::pair<std::string, std::string>> files;
    const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int i = 0; i < 16; ++i) {
        std::vector<std::string> rows(9, std::string(9, '.'));
        for (int y = 2; y <= 6; ++y)
            for (int x = 2; x <= 6; ++x)
                rows[y][x] = (x == 2 || x == 6 || y == 2 || y == 6) ? 'X' : 'o';
        for (int step = 1; step <= 4; ++step)
            rows[4 + dy[i % 8] * step][4 + dx[i % 8] * step] = 'X';
        const std::vector<uint8_t> file =
            WriteSprFile({ArtSprite(rows, i < 8 ? colour : uint16_t(0x7FFF))});
        char name[16];
        std::snprintf(name, sizeof name, "map%02d%c", i, side);
        files.emplace_back(name, std::string(file.begin(), file.end()));
    }
    return files;
}

// Tones of our own: notes of equal length with short fades, mono at 22050 Hz.
std::vector<int16_t> Notes(const std::vector<double>& frequencies, double seconds, double level) {
    constexpr int kRate = 22050;
    const int length = static_cast<int>(seconds * kRate);
    std::vector<int16_t> pcm;
    for (double frequency : frequencies) {
        for (int i = 0; i < length; ++i) {
            const double fade = std::min({1.0, i / 400.0, (length - i) / 400.0});
            const double t = static_cast<double>(i) / kRate;
            const double wave = std::sin(6.283185307 * frequency * t) +
                                0.3 * std::sin(6.283185307 * 2 * frequency * t);
            pcm.push_back(static_cast<int16_t>(level * 32767 * fade * wave / 1.3));
        }
    }
    return pcm;
}

std::string Wave(const std::vector<int16_t>& pcm) {
    CWaveWriterFile file;
    file.data = PcmBytes(pcm.data(), pcm.size());
    return BuildWave(file);
}

// The interface's sounds (WAVE), the home music "ACCUEIL2", the documentation base's music and
// the test voice "foul7183" (QMS).
bool WriteSounds(const fs::path& root) {
    bool ok = WriteFile(root / "Interface" / "Sounds" / "clic.wav", Wave(Notes({880}, 0.06, 0.5)));
    ok &= WriteFile(root / "Interface" / "Sounds" / "survol.wav", Wave(Notes({1320}, 0.04, 0.3)));
    ok &= WriteFile(root / "Interface" / "Sounds" / "bascule.wav",
                    Wave(Notes({660, 990}, 0.05, 0.5)));
    const std::vector<double> melody = {261.6, 329.6, 392.0, 523.3, 392.0, 329.6, 293.7, 349.2,
                                        440.0, 349.2, 293.7, 246.9, 261.6, 392.0, 261.6, 196.0};
    ok &= WriteFile(root / "Interface" / "Sounds" / "ACCUEIL2.QMS",
                    EncodeQms(Notes(melody, 0.5, 0.35), 22050, false).file);
    // The documentation base's music of each side, heard while the base is open.
    const std::vector<double> celtic = {293.7, 329.6, 392.0, 440.0, 392.0, 329.6, 293.7, 220.0};
    const std::vector<double> christian = {261.6, 261.6, 392.0, 392.0, 440.0, 440.0, 392.0};
    ok &= WriteFile(root / "BaseDoc" / "Sounds" / "BDCelti2.QMS",
                    EncodeQms(Notes(celtic, 0.6, 0.3), 22050, false).file);
    ok &= WriteFile(root / "BaseDoc" / "Sounds" / "BDChret2.QMS",
                    EncodeQms(Notes(christian, 0.6, 0.3), 22050, false).file);
    const std::vector<double> voice = {220, 247, 262, 247, 220, 196};
    ok &= WriteFile(root / "Locale" / "english" / "Voices" / "foul7183.QMS",
                    EncodeQms(Notes(voice, 0.25, 0.5), 22050, false).file);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_demo <folder> [font file]\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path font = argc > 2 ? argv[2] : kDefaultFont;
    bool ok = WriteFile(root / "System" / "VALEOATH.INI", SettingsFile("flat", false));
    for (const CLanguage& language : Languages()) {
        const fs::path folder = root / "Locale" / language.folder;
        ok &= WriteFile(folder / "locale.ini", Lines(language.ini));
        ok &= WriteFile(folder / "Catalogs" / "Install.cat", BuildCatalog(language.install, true));
        // Empty here: each writer below adds its own texts.
        ok &= WriteFile(folder / "Catalogs" / "tales.cat", BuildCatalog({}, true));
    }
    std::error_code error;
    fs::create_directories(root / "Locale" / "english" / "Voices", error);
    fs::create_directories(root / "Archive", error);
    fs::create_directories(root / "Interface", error);
    // The pointer's sprites sit with the toolkit's, in the folder of each screen size.
    for (const char* folder : {"640X480", "800X600"})
        for (const auto& [name, bytes] : PointerSprites())
            ok &= WriteFile(root / "Interface" / folder / (name + ".spr"), bytes);
    ok &= WriteSounds(root);
    ok &= WriteDemoWidgets(root);
    ok &= WriteDemoStartup(root);
    ok &= WriteDemoScripts(root);
    ok &= WriteDemoPlay(root);
    ok &= WriteDemoEntities(root.string());
    ok &= WriteDemoRenderPictures(root.string());
    ok &= WriteDemoDirect3D(root.string());
    // The logo movie the shell plays at start-up, two seconds with sound, and its subtitle.
    ok &= WriteFile(root / "Movies" / "LogoK.zqv", BuildDemoLogoMovie(30, true).file);
    ok &= WriteFile(root / "LogoK.cat", BuildCatalog({{1, u"Oathvale"}}, true));
    ok &= WriteFile(root / "LogoK.tmc", BuildTimingFile({{1, 300, 1800}}));
    ok &= WriteFile(root / "Screens" / "800x600" / "Couv.tga", CoverPicture(800, 600));
    ok &= WriteFile(root / "Screens" / "640x480" / "Couv.tga", CoverPicture(640, 480));
    // The demo landscape is area 1: its title and its map, with the arrows of both sides.
    for (const auto& [folder, width, height] :
         {std::tuple{"800x600", 800, 600}, std::tuple{"640x480", 640, 480}}) {
        ok &= WriteFile(root / "Screens" / folder / "CouvBar.tga",
                        PlainPicture(width, height, 0x302850, 0x101018));
        ok &= WriteFile(root / "Screens" / folder / "Area001.tga",
                        PlainPicture(width, height, 0x604020, 0x100800));
        ok &= WriteFile(root / "Screens" / folder / "Map001.tga",
                        PlainPicture(width, height, 0xC8B48C, 0x8C7850));
    }
    for (const auto& [side, colour] :
         {std::pair{'p', uint16_t(0x7C63)}, std::pair{'c', uint16_t(0x23E8)}})
        for (const auto& [name, bytes] : MapArrowSprites(side, colour))
            // The map screen takes its arrows from the resolution's folder.
            for (const char* folder : {"", "640x480", "800x600"})
                ok &= WriteFile(root / "Interface" / folder / (name + ".spr"), bytes);

    // The generated room, as loose faces and as one packed file.
    for (const auto& [name, bytes] : BuildDemoPanorama("salle", "sallez"))
        ok &= WriteFile(root / "Warps" / name, bytes);

    ok &= WriteDemoWorld(root.string());
    ok &= WriteDemoQuests(root.string());
    ok &= WriteDemoGameTexts(root);

    fs::create_directories(root / "Fonts", error);
    if (fs::exists(font)) {
        fs::copy_file(font, root / "Fonts" / font.filename(), fs::copy_options::overwrite_existing,
                      error);
        if (error) {
            std::fprintf(stderr, "make_demo: cannot copy the font %s\n", font.c_str());
            ok = false;
        }
    } else {
        std::fprintf(stderr,
                     "make_demo: no font at %s; the game's texts fall back to the "
                     "system's fonts\n",
                     font.c_str());
    }
    if (ok) {
        fs::path archives = root.lexically_normal();
        if (archives.filename().empty()) archives = archives.parent_path();
        archives += "-archives";
        ok = WriteDemoArchives(root, SettingsFile("cd", true), archives / "install",
                               archives / "disc");
    }
    return ok ? 0 : 1;
}
