/*
 * Tests how shell settings and locale presets are loaded from the settings file, the registry and
 * the locale.ini files of the presets. A test writes values into the fake system, calls
 * LoadSettings, and reads the outcome through GetShellSettings or the preset getters. The install
 * root has to be set before that, because the path of the settings file starts with it. Loading
 * works on shared state that stays between two loads within a test, and some tests depend on this.
 */
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/settings.h"
#include "shell_fixture.h"

namespace {

// The install root "/game/" followed by a part with a backslash. MakeDirPathAndSettingsFilePath
// checks that GetSettingsFilePath forms exactly this text.
constexpr const char* kIni = "/game/System\\VALEOATH.INI";

class SettingsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // These tests call LoadSettings without running start-up, so the install root and the data
        // root are set by hand.
        GetInstallState().m_InstallRoot = "/game/";
        m_System.m_DataRoots = {"/game/"};
    }
    void Ini(const char* section, const char* key, const std::string& value) {
        m_System.SetIni(kIni, section, key, value);
    }
};

using Field = std::string (*)(const CShellSettings&);

// One row of the key table: where the value is stored, how to read the loaded setting back as
// text, and the text expected before and after the key is written.
struct KeyCase {
    const char* section;
    const char* key;
    // Turns the loaded setting into text, so that strings, numbers and fonts can share one table.
    // The lambdas in the rows capture nothing and therefore convert to this plain function
    // pointer.
    Field field;
    const char* byDefault;
    const char* written; // the value put into the file
    const char* read;    // what LoadSettings makes of it
};

std::string Text(const CString& text) {
    return text.c_str();
}
std::string Number(int value) {
    return std::to_string(value);
}
// Joins the name, the size for 640 and the size for 800, in that order: "arial 12 18" means 12 at
// width 640 and 18 at width 800.
std::string Font(const CFontSetting& font) {
    return Text(font.m_Name) + " " + Number(font.m_Size640) + " " + Number(font.m_Size800);
}

class SettingsKeyTest : public SettingsTest, public ::testing::WithParamInterface<KeyCase> {};

// Loads twice on the same state. The first load runs without the key and must give the default;
// the second must replace that default with the value just written.
TEST_P(SettingsKeyTest, DefaultAndValueFromTheSettingsFile) {
    const KeyCase& c = GetParam();
    LoadSettings();
    // The rows share this line, so a failure adds the section and key to say which row it was.
    EXPECT_EQ(c.field(GetShellSettings()), c.byDefault) << c.section << " " << c.key;
    Ini(c.section, c.key, c.written);
    LoadSettings();
    EXPECT_EQ(c.field(GetShellSettings()), c.read) << c.section << " " << c.key;
}

// Builds the row of a folder setting. The default is empty, and the text comes back as it was
// written: LoadSettings adds no closing backslash to "Data\\X".
#define PATH_KEY(key, member)                                                                      \
    KeyCase {                                                                                      \
        "Paths", key, [](const CShellSettings& s) { return Text(s.member); }, "", "Data\\X",       \
            "Data\\X"                                                                              \
    }

// The font rows show two kinds of size key. SubTitlesSize and InterfSize set both widths at once,
// so "20" gives "arial 20 20", while the DocDB, GameDB and Movie fonts have a key for each width
// and leave the other at 18. Install types match in either case: "cd" is 1, "DVD" is 2 and
// "Volatile" is 3, but "cdrom" matches nothing and leaves 0. UseBIF is turned on by 1 and not by
// 2.
INSTANTIATE_TEST_SUITE_P(
    Keys, SettingsKeyTest,
    ::testing::Values(
        PATH_KEY("Modules Decor", m_ModulesDecorDir), PATH_KEY("Script Decor", m_ScriptDecorDir),
        PATH_KEY("Objets", m_ObjetsDir), PATH_KEY("Scenario", m_ScenarioDir),
        PATH_KEY("Warps", m_WarpsDir), PATH_KEY("Sound", m_SoundDir),
        PATH_KEY("Locale", m_LocaleDir), PATH_KEY("Interface", m_InterfaceDir),
        PATH_KEY("Movies", m_MoviesDir), PATH_KEY("Screens", m_ScreensDir),
        PATH_KEY("Archive", m_ArchiveDir), PATH_KEY("BaseDoc", m_BaseDocDir),
        PATH_KEY("BaseJeu", m_BaseJeuDir),
        KeyCase{"Files", "Script Automate",
                [](const CShellSettings& s) { return Text(s.m_ScriptAutomate); }, "", "auto.txt",
                "auto.txt"},
        KeyCase{"Display", "Driver",
                [](const CShellSettings& s) { return Text(s.m_DisplayDriver); }, "display",
                "Default", "Default"},
        KeyCase{"Display", "FullScreen",
                [](const CShellSettings& s) { return Number(s.m_bFullScreen); }, "1", "0", "0"},
        KeyCase{"Fonts", "DocDBName",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontDocDB]); }, "arial 18 18",
                "times", "times 18 18"},
        KeyCase{"Fonts", "DocDBSize640",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontDocDB]); }, "arial 18 18",
                "12", "arial 12 18"},
        KeyCase{"Fonts", "DocDBSize800",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontDocDB]); }, "arial 18 18",
                "14", "arial 18 14"},
        KeyCase{"Fonts", "GameDBName",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontGameDB]); }, "arial 18 18",
                "courier", "courier 18 18"},
        KeyCase{"Fonts", "GameDBSize640",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontGameDB]); }, "arial 18 18",
                "11", "arial 11 18"},
        KeyCase{"Fonts", "GameDBSize800",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontGameDB]); }, "arial 18 18",
                "13", "arial 18 13"},
        KeyCase{"Fonts", "SubTitlesName",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontSubTitles]); },
                "arial 18 18", "verdana", "verdana 18 18"},
        KeyCase{"Fonts", "SubTitlesSize",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontSubTitles]); },
                "arial 18 18", "20", "arial 20 20"},
        KeyCase{"Fonts", "InterfName",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontInterface]); },
                "arial 18 18", "tahoma", "tahoma 18 18"},
        KeyCase{"Fonts", "InterfSize",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontInterface]); },
                "arial 18 18", "16", "arial 16 16"},
        KeyCase{"Fonts", "MovieName",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontMovie]); }, "arial 18 18",
                "georgia", "georgia 18 18"},
        KeyCase{"Fonts", "MovieSize640",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontMovie]); }, "arial 18 18",
                "22", "arial 22 18"},
        KeyCase{"Fonts", "MovieSize800",
                [](const CShellSettings& s) { return Font(s.m_Fonts[kFontMovie]); }, "arial 18 18",
                "24", "arial 18 24"},
        KeyCase{"Install", "Type", [](const CShellSettings& s) { return Number(s.m_InstallType); },
                "0", "cd", "1"},
        KeyCase{"Install", "Type", [](const CShellSettings& s) { return Number(s.m_InstallType); },
                "0", "Volatile", "3"},
        KeyCase{"Install", "Type", [](const CShellSettings& s) { return Number(s.m_InstallType); },
                "0", "DVD", "2"},
        KeyCase{"Install", "Type", [](const CShellSettings& s) { return Number(s.m_InstallType); },
                "0", "cdrom", "0"},
        KeyCase{"Install", "UseBIF",
                [](const CShellSettings& s) { return Number(s.m_bUseBigFile); }, "0", "1", "1"},
        KeyCase{"Install", "UseBIF",
                [](const CShellSettings& s) { return Number(s.m_bUseBigFile); }, "0", "2", "0"},
        KeyCase{"Install", "Auto-Eject",
                [](const CShellSettings& s) { return Number(s.m_bAutoEject); }, "1", "0", "0"}),
    [](const auto& info) {
        // GoogleTest needs unique names, and the key Type occurs in several rows, so the index is
        // added at the end. The first row becomes Paths_Modules_Decor_0.
        std::string name = std::string(info.param.section) + "_" + info.param.key + "_" +
                           std::to_string(info.index);
        // Test names may hold only letters, digits and underscores, so the space in "Modules
        // Decor" and the hyphen in "Auto-Eject" are replaced. The cast keeps isalnum away from
        // negative values, for which it is undefined.
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A driver that is missing from the settings file, or written there as "default", is taken from
// the registry.
TEST_F(SettingsTest, DisplayDriverDefaultDefersToTheRegistry) {
    m_System.SetRegistryText("Options", "display drv", "Second screen");
    LoadSettings();
    EXPECT_STREQ(GetShellSettings().m_DisplayDriver.c_str(), "Second screen");
    Ini("Display", "Driver", "default");
    LoadSettings();
    EXPECT_STREQ(GetShellSettings().m_DisplayDriver.c_str(), "Second screen");
    // The comparison respects case: with a capital letter the word is an ordinary driver name and
    // hides the registry value.
    Ini("Display", "Driver", "Default");
    LoadSettings();
    EXPECT_STREQ(GetShellSettings().m_DisplayDriver.c_str(), "Default");
}

TEST_F(SettingsTest, ProfileComesFromTheRegistry) {
    LoadSettings();
    // Without a registry value the profile is 1.
    EXPECT_EQ(GetShellSettings().m_CurrentProfile, 1);
    m_System.SetRegistryInt("Current profile", "user", 3);
    LoadSettings();
    EXPECT_EQ(GetShellSettings().m_CurrentProfile, 3);
}

// The second load meets a text that matches no type and leaves the field alone, so the CD type
// from the first load stays. The "cdrom" row of the key table ends at 0 only because nothing was
// loaded before it.
TEST_F(SettingsTest, AnUnknownInstallTypeKeepsThePreviousOne) {
    Ini("Install", "Type", "CD");
    LoadSettings();
    Ini("Install", "Type", "flatt");
    LoadSettings();
    EXPECT_EQ(GetShellSettings().m_InstallType, kInstallCd);
}

// A path that is too long is dropped as a whole, not cut. 510 characters pass and 511 do not.
// SettingStringTest shows the same limit for the settings file, where a size of 8 accepts six
// characters, so the longest accepted value is two below the size, which fits a buffer of 512.
TEST_F(SettingsTest, APathThatFillsTheBufferReadsAsTheDefault) {
    Ini("Paths", "Locale", std::string(510, 'a'));
    Ini("Paths", "Movies", std::string(511, 'b'));
    Ini("Paths", "Screens", std::string(2000, 'c'));
    LoadSettings();
    EXPECT_EQ(GetShellSettings().m_LocaleDir.GetLength(), 510);
    EXPECT_TRUE(GetShellSettings().m_MoviesDir.IsEmpty());
    EXPECT_TRUE(GetShellSettings().m_ScreensDir.IsEmpty());
}

// One read through the buffer form of GetSettingString: the source, the stored value, the size
// passed in, and the expected text and return value.
struct StringReadCase {
    bool registry;
    const char* stored; // null: missing
    int size;
    const char* text;
    bool result;
};

class SettingStringTest : public SettingsTest,
                          public ::testing::WithParamInterface<StringReadCase> {};

TEST_P(SettingStringTest, ReadsFromEitherSource) {
    const StringReadCase& c = GetParam();
    // A null value is not stored at all, which differs from storing an empty one: the empty text
    // is found and read as empty, while a missing value gives the default.
    if (c.stored) {
        if (c.registry)
            m_System.SetRegistryText("Options", "name", c.stored);
        else
            Ini("Options", "name", c.stored);
    }
    // The starting text would show up in the comparison if the call wrote nothing. The buffer is
    // larger than the size of 8 passed by the rows.
    char buffer[16] = "untouched";
    EXPECT_EQ(GetSettingString("Options", "name", buffer, c.size, "dflt", c.registry), c.result);
    EXPECT_STREQ(buffer, c.text);
}

// The two sources differ in their limits and in what they return. In the registry a missing value
// gives the default and false, seven characters fit a size of 8, and eight are cut to seven with
// false. In the settings file a missing value gives the default and true, six characters fit, and
// from seven on the whole value is replaced by the default with false. A caller therefore cannot
// read false as "missing" without knowing the source.
INSTANTIATE_TEST_SUITE_P(Sources, SettingStringTest,
                         ::testing::Values(StringReadCase{true, nullptr, 8, "dflt", false},
                                           StringReadCase{true, "", 8, "", true},
                                           StringReadCase{true, "abcdefg", 8, "abcdefg", true},
                                           StringReadCase{true, "abcdefgh", 8, "abcdefg", false},
                                           StringReadCase{false, nullptr, 8, "dflt", true},
                                           StringReadCase{false, "", 8, "", true},
                                           StringReadCase{false, "abcdef", 8, "abcdef", true},
                                           StringReadCase{false, "abcdefg", 8, "dflt", false},
                                           StringReadCase{false, "abcdefghij", 8, "dflt", false}));

TEST_F(SettingsTest, WritesGoToTheChosenSource) {
    // The last argument picks the source: true for the registry, false for the settings file.
    SetSettingInt("Options", "voices level", 55, true);
    SetSettingString("Options", "sound drv", "card", true);
    EXPECT_EQ(GetSettingInt("Options", "voices level", 100, true), 55);
    CString text;
    EXPECT_TRUE(GetSettingString("Options", "sound drv", text, "", true));
    EXPECT_STREQ(text.c_str(), "card");
    // Writing null removes the value, so the next read returns false and fills in the default
    // "none".
    SetSettingString("Options", "sound drv", nullptr, true);
    EXPECT_FALSE(GetSettingString("Options", "sound drv", text, "none", true));
    EXPECT_STREQ(text.c_str(), "none");
    SetSettingInt("Sound", "Voices", 12, false);
    EXPECT_EQ(GetSettingInt("Sound", "Voices", 100, false), 12);
    // A number is read up to the first character that is not a digit, so "42abc" gives 42.
    Ini("Sound", "Movies", "42abc");
    EXPECT_EQ(GetSettingInt("Sound", "Movies", 100, false), 42);
    EXPECT_EQ(GetSettingInt("Sound", "Missing", 100, false), 100);
}

// MakeDirPath ends the folder with one backslash and does not double one that is already there.
TEST_F(SettingsTest, MakeDirPathAndSettingsFilePath) {
    CString path;
    EXPECT_TRUE(MakeDirPath("Data", path));
    EXPECT_STREQ(path.c_str(), "Data\\");
    MakeDirPath("Data\\", path);
    EXPECT_STREQ(path.c_str(), "Data\\");
    // An empty folder gets the backslash as well, so the result is a lone backslash and not an
    // empty path.
    MakeDirPath("", path);
    EXPECT_STREQ(path.c_str(), "\\");
    GetSettingsFilePath(path);
    EXPECT_STREQ(path.c_str(), kIni);
}

// Locale presets, read from the locale files of the data roots.
class LocaleTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Language builds its folders under the same "Loc", so the presets are found only if this
        // key and that text agree.
        Ini("Paths", "Locale", "Loc");
    }
    // Sets up one preset folder. The two flags decide whether its Catalogs and Voices folders
    // exist, and each entry of values goes into its locale.ini. An entry's key holds section and
    // key with a bar between them.
    void Language(const char* folder, bool catalogs, bool voices,
                  std::vector<std::pair<std::string, std::string>> values = {}) {
        const std::string base = std::string("Loc\\") + folder;
        if (catalogs) m_System.AddDataFolder(base + "\\Catalogs");
        if (voices) m_System.AddDataFolder(base + "\\Voices");
        for (const auto& [key, value] : values) {
            // "Language|Type" splits at the bar into section "Language" and key "Type".
            const auto bar = key.find('|');
            m_System.SetIni("/game/" + base + "\\locale.ini", key.substr(0, bar),
                            key.substr(bar + 1), value);
        }
    }
};

// English has voices and a locale.ini but no Catalogs folder, so it is not available, though its
// voices are still noticed. The choice moves on to french, preset 1.
TEST_F(LocaleTest, AvailabilityNeedsTheCatalogsFolder) {
    Language("english", false, true, {{"Language|Type", "full"}});
    Language("french", true, false);
    LoadSettings();
    EXPECT_FALSE(GetLocalePreset(0).m_bAvailable);
    EXPECT_TRUE(GetLocalePreset(0).m_bHasVoices);
    EXPECT_TRUE(GetLocalePreset(1).m_bAvailable);
    EXPECT_EQ(GetCurrentPreset(), 1);
    EXPECT_STREQ(GetPresetFolderName().c_str(), "french");
}

// A half preset keeps the voice language it names only if that language has voices. Russian names
// french, which has none, and falls back to english, preset 0, the first full one, although
// english has no voices either. Dutch names german, preset 2, which has voices, and keeps it.
TEST_F(LocaleTest, HalfPresetBorrowsVoicesOfTheFirstFullPresetWhenItsOwnChoiceHasNone) {
    Language("english", true, false, {{"Language|VoicesLang", "french"}});
    Language("french", true, false);
    Language("german", true, true);
    // The odd capitals check that both the type and the folder name are matched without regard to
    // case.
    Language("russian", true, false,
             {{"Language|Type", "hAlF"}, {"Language|VoicesLang", "FRENCH"}});
    Language("dutch", true, false, {{"Language|Type", "half"}, {"Language|VoicesLang", "german"}});
    LoadSettings();
    const CLocalePreset& russian = GetLocalePreset(8);
    EXPECT_TRUE(russian.m_bHalf);
    EXPECT_EQ(russian.m_VoiceLanguage, 0); // french has no voices: the first full preset
    EXPECT_EQ(GetLocalePreset(5).m_VoiceLanguage, 2);
    // A full preset without voices keeps the language it names.
    EXPECT_FALSE(GetLocalePreset(0).m_bHalf);
    EXPECT_EQ(GetLocalePreset(0).m_VoiceLanguage, 1);
    // German names no voice language, so the field stays at kNoPreset even though the preset has
    // voices of its own.
    EXPECT_EQ(GetLocalePreset(2).m_VoiceLanguage, kNoPreset);
    EXPECT_TRUE(GetLocalePreset(2).m_bHasVoices);
}

struct PresetChoiceCase {
    const char* setting;
    int expected;
};

class PresetChoiceTest : public LocaleTest,
                         public ::testing::WithParamInterface<PresetChoiceCase> {};

// French, preset 1, is a half preset and german, preset 2, a full one. The fallback takes the
// first available preset of either kind, so it lands on french.
TEST_P(PresetChoiceTest, SettingOrFirstAvailable) {
    Language("french", true, false, {{"Language|Type", "HALF"}});
    Language("german", true, false);
    // The empty setting stands for a missing key, so nothing is written to the file.
    if (*GetParam().setting) Ini("Locale", "Preset", GetParam().setting);
    LoadSettings();
    EXPECT_EQ(GetCurrentPreset(), GetParam().expected);
}

// "1" and "2" name available presets and are obeyed. "3", "15" and "-2" do not, and give preset 1
// just as a missing key does.
INSTANTIATE_TEST_SUITE_P(Choices, PresetChoiceTest,
                         ::testing::Values(PresetChoiceCase{"", 1}, PresetChoiceCase{"2", 2},
                                           PresetChoiceCase{"1", 1}, PresetChoiceCase{"3", 1},
                                           PresetChoiceCase{"15", 1}, PresetChoiceCase{"-2", 1}));

// The current preset is 0 even when no preset is available, so 0 alone does not prove that english
// is there. FindFirstPreset reports that case as kNoPreset.
TEST_F(LocaleTest, NoPresetAtAllSelectsZero) {
    LoadSettings();
    EXPECT_EQ(GetCurrentPreset(), 0);
    EXPECT_EQ(FindFirstPreset(false), kNoPreset);
}

// Checks the values a preset takes from its own locale.ini and the fonts it falls back to when
// that file names none. The flags are read in either case, as "True" and "TRUE".
TEST_F(LocaleTest, FlagsFontsAndCodePage) {
    Language("hebrew", true, true,
             {{"Language|RTLReading", "True"},
              {"Language|RTLTrackBar", "TRUE"},
              {"Language|CodePage", "1255"},
              {"Fonts|InterfName", "David"},
              {"Fonts|InterfSize", "15"},
              {"Fonts|DocDBName", "Miriam"},
              {"Fonts|DocDBSize640", "10"},
              {"Fonts|DocDBSize800", "12"}});
    Ini("Fonts", "GameDBName", "times");
    Ini("Fonts", "GameDBSize800", "30");
    LoadSettings();
    // Hebrew is the only preset with a Catalogs folder, so it is chosen without a Preset key. The
    // checks below depend on that.
    ASSERT_EQ(GetCurrentPreset(), 13);
    const CLocalePreset& hebrew = GetLocalePreset(13);
    EXPECT_TRUE(hebrew.m_bRtlReading);
    EXPECT_TRUE(hebrew.m_bRtlTrackBar);
    EXPECT_EQ(hebrew.m_CodePage, 1255);

    CString name;
    int size640 = 0;
    int size800 = 0;
    GetPresetFont2(kFontInterface, name, size640, size800);
    // InterfSize is a single key for both widths, so 15 appears twice.
    EXPECT_EQ(Font({name, size640, size800}), "David 15 15");
    GetPresetFont2(kFontDocDB, name, size640, size800);
    EXPECT_EQ(Font({name, size640, size800}), "Miriam 10 12");
    // Left at "_UNDEF_": the settings file's font and its sizes.
    GetPresetFont2(kFontGameDB, name, size640, size800);
    EXPECT_EQ(Font({name, size640, size800}), "times 18 30");
    int size = 0;
    // This form returns one size. Neither file names a movie font here, so the built-in arial 18
    // comes back.
    GetPresetFont(kFontMovie, name, size);
    EXPECT_STREQ(name.c_str(), "arial");
    EXPECT_EQ(size, 18);
}

// The documentation base and the movie subtitles take the size for the screen's width.
TEST_F(LocaleTest, FontsForTheScreenWidth) {
    Language("hebrew", true, true,
             {{"Fonts|DocDBName", "Miriam"},
              {"Fonts|DocDBSize640", "10"},
              {"Fonts|DocDBSize800", "12"},
              {"Fonts|MovieName", "Narkisim"},
              {"Fonts|MovieSize640", "16"},
              {"Fonts|MovieSize800", "21"}});
    // Hebrew's locale.ini says nothing about this font, so these settings are the ones expected
    // for it at both widths.
    Ini("Fonts", "GameDBName", "times");
    Ini("Fonts", "GameDBSize640", "14");
    Ini("Fonts", "GameDBSize800", "30");
    LoadSettings();
    ASSERT_EQ(GetCurrentPreset(), 13);
    const struct {
        int kind;
        int width;
        const char* font;
    } cases[] = {
        {kFontDocDB, 640, "Miriam 10"},
        {kFontDocDB, 800, "Miriam 12"},
        {kFontMovie, 640, "Narkisim 16"},
        {kFontMovie, 800, "Narkisim 21"},
        // Left at "_UNDEF_": the settings file's sizes.
        {kFontGameDB, 640, "times 14"},
        {kFontGameDB, 800, "times 30"},
    };
    for (const auto& c : cases) {
        // Adds the font kind and the width to a failure inside the loop, which would otherwise not
        // show the row.
        SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.width));
        CString name;
        int size = 0;
        GetPresetFontForWidth(c.kind, c.width, name, size);
        EXPECT_EQ(std::string(name.c_str()) + " " + std::to_string(size), c.font);
    }
}

// Runs without LoadSettings, so the folder names and display names are there before any load. The
// whole name has to match: "PORTUGUE" is found as preset 7, but the longer "portuguese" is not
// found.
TEST_F(LocaleTest, FindPresetByFolderIgnoresCase) {
    EXPECT_EQ(FindPresetByFolder("us"), 14);
    EXPECT_EQ(FindPresetByFolder("PORTUGUE"), 7);
    EXPECT_EQ(FindPresetByFolder("portuguese"), kNoPreset);
    // Made into a string so that the characters are compared and not the pointers.
    EXPECT_EQ(std::u16string(GetLocalePreset(5).m_DisplayName), u"Néerlandais");
}

} // namespace
