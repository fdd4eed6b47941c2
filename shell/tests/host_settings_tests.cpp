/*
 * Runs the shell's settings, catalogs, disc checks, voice copy and input on the host shell system,
 * with real files in a temporary folder and a headless host standing in for window, boxes and
 * keys. The file-based fixtures build on one another: settings, then a disc drive, then a started
 * platform with three voice discs. Their tests write the files and registry values first and then
 * call LoadSettings, which fills the global settings that the assertions read. Shell system, data
 * roots, drives, host and code page are global too, so tear-down undoes what set-up installed,
 * outermost layer first. The input fixture stands apart and needs no files.
 */
#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "platform/code_page.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "platform/system.h"
#include "shell/copy_voices_task.h"
#include "shell/host_shell_system.h"
#include "shell/input_dispatch.h"
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell_fixture.h"
#include "testing/bigfile_writer.h"
#include "testing/tga_writer.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The settings layer on the real settings file and registry file of the machine layer.
class HostSettingsTest : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME is redirected before the host shell system is installed, so the registry
    // file lands in the test's own folder and the user's real configuration is neither read nor
    // changed.
    void SetUp() override {
        ShellTest::Reset();
        // Process id and test name keep test processes that run at the same time apart, as in
        // shell_settings_4711_MissingFilesGiveTheDefaults.
        m_Folder = fs::temp_directory_path() /
                   ("shell_settings_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run may have left a folder of the same name behind, and its files would pass
        // for this test's. Removing a path that does not exist is no error.
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "game" / "system");
        // The text is copied because the setenv below may invalidate the pointer from getenv. The
        // flag keeps an unset variable apart from one set to the empty text; the string alone
        // could not tell them apart in TearDown.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_OldConfig = old ? old : "";
        m_bHadConfig = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", (m_Folder / "config").c_str(), 1);
        UseHostShellSystem();
        // A member rather than a local, so the pointers handed out below stay valid for the whole
        // test even if a receiver keeps them.
        m_Root = (m_Folder / "game").string() + "/";
        GetInstallState().m_InstallRoot = m_Root.c_str();
        ClearDataRoots();
        GetShellSystem().AddDataRoot(m_Root.c_str());
    }
    // Derived fixtures undo their own layer first and call this last, because it takes away the
    // shell system and deletes the folder that their drives point into.
    void TearDown() override {
        ClearDataRoots();
        ShellTest::Reset();
        SetShellSystem(nullptr);
        if (m_bHadConfig)
            ::setenv("XDG_CONFIG_HOME", m_OldConfig.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_Folder);
    }
    // Paths are relative to the game folder, and missing parent folders are made. An existing file
    // is replaced, which lets a test rewrite its settings between loads. Binary mode keeps the
    // \r\n as given, and the temporary stream closes at the end of the statement, so the file is
    // complete before the next call reads it.
    void Write(const fs::path& relative, const std::string& text) {
        fs::create_directories((m_Folder / "game" / relative).parent_path());
        std::ofstream(m_Folder / "game" / relative, std::ios::binary) << text;
    }

    fs::path m_Folder;
    std::string m_Root;
    std::string m_OldConfig;
    bool m_bHadConfig = false;
};

TEST_F(HostSettingsTest, KeysFromTheSettingsFileAndTheRegistryFile) {
    // Section and key names in any case, Windows line ends, the file's folder in another case.
    Write("system/valeoath.ini", "[paths]\r\nLOCALE=Loc\r\nMovies=Films\r\n"
                                 "[Display]\r\nDriver=default\r\nFullScreen=0\r\n"
                                 "[INSTALL]\r\ntype=cd\r\nUseBIF=1\r\n"
                                 "[Fonts]\r\nInterfName=tahoma\r\nInterfSize=16\r\n"
                                 "[Locale]\r\nPreset=1\r\n");
    // The empty .keep files are there only so that their folders exist. French gets no Voices
    // folder; its Locale.ini names english in VoicesLang, and the voices path expected below is
    // accordingly the one under Loc\english.
    Write("Loc/French/catalogs/.keep", "");
    Write("Loc/French/Locale.ini", "[Language]\r\nType=HALF\r\nVoicesLang=english\r\n");
    Write("Loc/english/Catalogs/.keep", "");
    Write("Loc/english/Voices/.keep", "");
    // The last argument picks the store: true for the registry file, false for the settings file.
    // The settings file says Driver=default while the registry holds "card", and "card" is what
    // must come out.
    SetSettingString("Options", "display drv", "card", true);
    SetSettingInt("Current profile", "user", 4, true);

    LoadSettings();
    const CShellSettings& s = GetShellSettings();
    // Numbers are turned into text so that one table and one comparison serve every row; "what"
    // names the row that failed, since all rows share the same assertion line.
    struct Expect {
        const char* what;
        std::string value;
        std::string expected;
    };
    for (const Expect& e : {
             Expect{"locale", s.m_LocaleDir.c_str(), "Loc"},
             Expect{"movies", s.m_MoviesDir.c_str(), "Films"},
             Expect{"screens (default)", s.m_ScreensDir.c_str(), ""},
             Expect{"driver", s.m_DisplayDriver.c_str(), "card"},
             Expect{"full screen", std::to_string(s.m_bFullScreen), "0"},
             Expect{"install type", std::to_string(s.m_InstallType), "1"},
             Expect{"BigFile", std::to_string(s.m_bUseBigFile), "1"},
             Expect{"auto-eject (default)", std::to_string(s.m_bAutoEject), "1"},
             Expect{"interface font", s.m_Fonts[kFontInterface].m_Name.c_str(), "tahoma"},
             Expect{"interface size", std::to_string(s.m_Fonts[kFontInterface].m_Size640), "16"},
             Expect{"movie font (default)", s.m_Fonts[kFontMovie].m_Name.c_str(), "arial"},
             Expect{"profile", std::to_string(s.m_CurrentProfile), "4"},
             Expect{"preset", std::to_string(GetCurrentPreset()), "1"},
             Expect{"voices", GetVoicesDir().c_str(), "Loc\\english\\Voices\\"},
         })
        EXPECT_EQ(e.value, e.expected) << e.what;

    // The registry file keeps what was written for the next run.
    EXPECT_TRUE(fs::exists(m_Folder / "config"));
    // The fallback 1 differs from the stored 4, so a 4 can only come from the registry. The next
    // line asks for a key that was not written and must get its fallback 7 back.
    EXPECT_EQ(GetSettingInt("Current profile", "user", 1, true), 4);
    EXPECT_EQ(GetSettingInt("Options", "missing", 7, true), 7);
}

// SetUp leaves an empty system folder and no registry values, so whatever LoadSettings yields here
// is its own default.
TEST_F(HostSettingsTest, MissingFilesGiveTheDefaults) {
    LoadSettings();
    const CShellSettings& s = GetShellSettings();
    EXPECT_STREQ(s.m_DisplayDriver.c_str(), "display");
    EXPECT_TRUE(s.m_bFullScreen);
    EXPECT_EQ(s.m_InstallType, kInstallFlat);
    EXPECT_EQ(s.m_CurrentProfile, 1);
    EXPECT_EQ(GetCurrentPreset(), 0);
}

TEST_F(HostSettingsTest, CatalogTextsAndDataFilesComeFromTheRoots) {
    // The bar in a catalog text stands for a line break: "installation|fin" is expected back as
    // "installation", a newline and "fin".
    Write("Loc/english/Catalogs/Install.cat",
          std::string("DRAL_CATALOG\r\n100 \"Pas d'installation|fin\"\r\n"));
    CWString text;
    // The path differs in case from the one written and uses backslashes, so the lookup has to
    // match names without regard to case even where the disk's file system does not.
    EXPECT_TRUE(GetShellSystem().GetCatalogText("loc\\ENGLISH\\catalogs\\install.cat", 100, text));
    EXPECT_EQ(std::u16string(text.GetText()), u"Pas d'installation\nfin");
    // Two different misses give the same answer: here the catalog exists but has no entry 101, and
    // on the next line the catalog itself is absent.
    EXPECT_FALSE(GetShellSystem().GetCatalogText("Loc\\english\\Catalogs\\Install.cat", 101, text));
    EXPECT_FALSE(GetShellSystem().GetCatalogText("Loc\\english\\Catalogs\\none.cat", 100, text));
    // The second argument asks for a folder when true and for a file when false. Install.cat
    // therefore fails with true and is found with false.
    EXPECT_TRUE(GetShellSystem().ExistsOnDataRoots("LOC\\English\\Catalogs", true));
    EXPECT_FALSE(GetShellSystem().ExistsOnDataRoots("Loc\\english\\Catalogs\\Install.cat", true));
    EXPECT_TRUE(GetShellSystem().ExistsOnDataRoots("Loc\\english\\Catalogs\\Install.cat", false));
    std::string bytes;
    EXPECT_TRUE(GetShellSystem().ReadDataFile("loc\\english\\catalogs\\INSTALL.CAT", bytes));
    EXPECT_EQ(bytes.substr(0, 12), "DRAL_CATALOG");
    EXPECT_FALSE(GetShellSystem().ReadDataFile("..\\outside", bytes));
}

// With the data in the archives, data files and catalogs are archive members, read as on disk.
TEST_F(HostSettingsTest, DataFilesAndCatalogTextsComeFromTheArchives) {
    // Nothing is written under Loc on disk, so a successful read can only come from the archive.
    CBigFileWriter archive;
    archive.AddFile("Loc\\english\\Catalogs\\Install.cat",
                    "DRAL_CATALOG\r\n100 \"Pas d'installation\"\r\n");
    // The archive has to be on disk before archive mode is switched on and the first lookup is
    // made.
    ASSERT_TRUE(archive.WriteTo((m_Folder / "game" / "OVL_DD.BF").string()));
    GetShellSystem().SetBigFileMode(true);
    std::string bytes;
    EXPECT_TRUE(GetShellSystem().ReadDataFile("loc\\english\\catalogs\\INSTALL.CAT", bytes));
    EXPECT_EQ(bytes.substr(0, 12), "DRAL_CATALOG");
    CWString text;
    EXPECT_TRUE(GetShellSystem().GetCatalogText("Loc\\english\\Catalogs\\Install.cat", 100, text));
    EXPECT_EQ(std::u16string(text.GetText()), u"Pas d'installation");
    GetShellSystem().SetBigFileMode(false);
}

// Kept outside the test because the sink is a plain function with no context argument. The test
// clears it before each load.
std::vector<std::string> DebugLines;
void KeepDebugLine(const char* text) {
    DebugLines.push_back(text);
}

// The 8-bit catalogs are read in the code page that the chosen preset names, or in Windows-1252
// when it names none or one the system cannot convert; each start-up chooses afresh.
TEST_F(HostSettingsTest, CatalogsAreReadInThePresetsCodePage) {
    struct CCase {
        const char* codePage; // the preset's [Language] CodePage, none when empty
        const char* catalogText;
        std::u16string shown;
        std::vector<std::string> debugLines;
    };
    // The order matters: each row that falls back to 1252 follows one that chose another page. If
    // the 1251 of the first row lingered, byte E9 in the second would show as Cyrillic short i
    // instead of e acute.
    const CCase cases[] = {
        {"1251",
         "\xCF\xF0\xE8\xE2\xE5\xF2 \xB9",
         u"\u041F\u0440\u0438\u0432\u0435\u0442 \u2116",
         {}},
        {"", "\x80 caf\xE9", u"\u20AC caf\u00E9", {}},
        {"1253", "\xE1\xE2 \xE9", u"\u03B1\u03B2 \u03B9", {}},
        {"99999",
         "\x80 caf\xE9",
         u"\u20AC caf\u00E9",
         {"LoadSettings: code page 99999 unknown, 1252 kept\n"}},
    };
    const CDebugSink oldSink = GetDebugSink();
    SetDebugSink(KeepDebugLine);
    // Written once for all rows; preset 8 goes with the russian folder, whose locale.ini and
    // catalog are rewritten on every round.
    Write("System/VALEOATH.INI", "[Paths]\r\nLocale=Loc\r\n[Locale]\r\nPreset=8\r\n");
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.codePage);
        // A row with an empty code page leaves the CodePage key out altogether, so it tests a
        // missing key and not an empty value.
        Write("Loc/russian/locale.ini",
              std::string("[Language]\r\n") +
                  (*c.codePage ? std::string("CodePage=") + c.codePage + "\r\n" : ""));
        Write("Loc/russian/Catalogs/Install.cat",
              std::string("DRAL_CATALOG\r\n102 \"") + c.catalogText + "\"\r\n");
        // Only lines from this round's load may count, so an empty expected list also proves that
        // no warning was given.
        DebugLines.clear();
        LoadSettings();
        ASSERT_EQ(GetCurrentPreset(), 8);
        // This message is entry 102 of Install.cat, the entry written above.
        EXPECT_EQ(GetInstallMessage(kMsgInsertDisc).View(), c.shown);
        EXPECT_EQ(DebugLines, c.debugLines);
    }
    SetDebugSink(oldSink);
    // The code page is global and outlives the fixture, so it is put back for the tests that
    // follow in this process.
    SetCodePage(1252);
}

// A letter typed in the window arrives as the text of its key under the keyboard's layout, which
// is taken as the character of the preset's code page.
TEST_F(HostSettingsTest, LettersTypedInTheWindowAreTakenInThePresetsCodePage) {
    // No Preset key is given. Russian is the only language folder present, and the load is
    // expected to settle on preset 8 by itself.
    Write("System/VALEOATH.INI", "[Paths]\r\nLocale=Loc\r\n");
    Write("Loc/russian/locale.ini", "[Language]\r\nCodePage=1251\r\n");
    Write("Loc/russian/Catalogs/Install.cat", "DRAL_CATALOG\r\n");
    LoadSettings();
    ASSERT_EQ(GetCurrentPreset(), 8);

    // SDL picks its video driver from this variable when video starts, so it must be set before
    // the display is opened. The dummy driver needs no screen. As in SetUp, the old value is
    // copied before setenv can invalidate it.
    const char* oldDriver = std::getenv("SDL_VIDEODRIVER");
    const std::string keptDriver = oldDriver ? oldDriver : "";
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::unique_ptr<CHost> host = CreateHost("sdl");
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->OpenDisplay("Oathvale", 64, 48, false)) << SDL_GetError();
    // SDL reports one key press as two events: key-down carries the scancode, and the text event
    // carries the character that the layout gives. Both are queued in that order, and the host is
    // expected to join them into a single key event.
    SDL_Event sdl = {};
    sdl.type = SDL_KEYDOWN;
    sdl.key.state = SDL_PRESSED;
    sdl.key.keysym.scancode = SDL_SCANCODE_L;
    sdl.key.keysym.sym = SDLK_l;
    ASSERT_EQ(SDL_PushEvent(&sdl), 1);
    // SDL_Event is a union, so the key fields are wiped before it is reused for text.
    sdl = {};
    sdl.type = SDL_TEXTINPUT;
    std::strcpy(sdl.text.text, "\xD0\xB4"); // Cyrillic small de, on the L key of a Russian layout
    ASSERT_EQ(SDL_PushEvent(&sdl), 1);
    // The window's own events (shown, focus) come first.
    CHostEvent event;
    // The loop stops at the first key event or when the queue runs dry; the assertion after it
    // tells the two apart.
    bool key = false;
    while (!key && host->PollEvent(event)) key = event.kind == CHostEventKind::Key;
    ASSERT_TRUE(key);
    EXPECT_TRUE(event.down);
    // The bytes D0 B4 are UTF-8 for U+0434. Code page 1251 places U+0430 at E0, so U+0434 becomes
    // E4. Had the key symbol been used instead, the result would be a Latin l, 6C.
    EXPECT_EQ(event.character, 0xE4);
    host.reset();
    if (oldDriver)
        ::setenv("SDL_VIDEODRIVER", keptDriver.c_str(), 1);
    else
        ::unsetenv("SDL_VIDEODRIVER");
    SetCodePage(1252);
}

TEST_F(HostSettingsTest, ProfileFoldersAreMadeOnTheHost) {
    Write("System/VALEOATH.INI", "[Paths]\r\nArchive=Save\\\r\n");
    // The profile must be in the registry before LoadSettings reads it. Number 3 gives the folder
    // USER03, padded to two digits.
    GetShellSystem().RegSetInt("Current profile", "user", 3);
    LoadSettings();
    EXPECT_TRUE(EnsureProfileFolders());
    EXPECT_TRUE(fs::is_directory(m_Folder / "game" / "Save" / "USER03"));
    // A second call finds the folder already there and must still succeed.
    EXPECT_TRUE(EnsureProfileFolders());
}

// With the data in the archives, the profiles still live on disk, where the saves go: a folder
// that the archive lacks is made on disk once, and found there afterwards, whether the
// installation brought it or the first save made it.
TEST_F(HostSettingsTest, ProfileFoldersAreFoundOnDiskWhileTheDataIsInTheArchives) {
    Write("System/VALEOATH.INI", "[Paths]\r\nArchive=Save\\\r\n[Install]\r\nUseBIF=1\r\n");
    // The archive holds one unrelated member, so the Save folder is certain to be missing from it.
    CBigFileWriter archive;
    archive.AddFile("Interface\\clic.wav", "RIFF");
    ASSERT_TRUE(archive.WriteTo((m_Folder / "game" / "OVL_DD.BF").string()));
    for (const bool broughtByTheInstallation : {true, false}) {
        SCOPED_TRACE(broughtByTheInstallation ? "the installation's Save folder" : "none");
        fs::remove_all(m_Folder / "game" / "Save");
        if (broughtByTheInstallation) fs::create_directories(m_Folder / "game" / "Save");
        LoadSettings();
        GetShellSystem().SetBigFileMode(true);
        // In archive mode this lookup does not see the disk, so it is false even in the round
        // where Save exists there. EnsureProfileFolders must succeed all the same.
        EXPECT_FALSE(GetShellSystem().ExistsOnDataRoots("Save", true));
        EXPECT_TRUE(EnsureProfileFolders());
        EXPECT_TRUE(fs::is_directory(m_Folder / "game" / "Save" / "USER01"));
        EXPECT_TRUE(EnsureProfileFolders());
        // Switched off so that the second round loads its settings in the same state as the first.
        GetShellSystem().SetBigFileMode(false);
    }
}

TEST_F(HostSettingsTest, KeysWrittenToTheSettingsFileAreReadBackBesideTheOthers) {
    Write("system/valeoath.ini", "[Display]\r\nWidth=640\r\nFullScreen=0\r\n");
    // Section and key are spelled in another case than in the file, yet the value 640 must be
    // replaced. FullScreen beside it has to survive the write, and the Paths section does not
    // exist until the next call adds it.
    SetSettingInt("display", "WIDTH", 800, false);
    SetSettingString("Paths", "Movies", "Films", false);
    SetSettingString("Paths", "Screens", nullptr, false);
    // Each fallback differs from the stored value, so a failed read cannot pass for a correct one.
    EXPECT_EQ(GetSettingInt("Display", "Width", 0, false), 800);
    EXPECT_EQ(GetSettingInt("Display", "FullScreen", 1, false), 0);
    CString text;
    GetSettingString("paths", "movies", text, "", false);
    EXPECT_STREQ(text.c_str(), "Films");
    // A missing text is written as an empty value, not left out.
    GetSettingString("Paths", "Screens", text, "default", false);
    EXPECT_STREQ(text.c_str(), "");
    // The registry is not touched.
    EXPECT_EQ(GetSettingInt("Display", "Width", 7, true), 7);
}

// The game disc on a drive of the machine layer, the boxes on the headless host.
class HostDiscTest : public HostSettingsTest {
protected:
    // SetHost takes ownership of the headless host; m_pHost is a borrowed pointer for scripting
    // answers and reading messages, valid until the host is replaced or removed.
    void SetUp() override {
        HostSettingsTest::SetUp();
        auto host = std::make_unique<CHeadlessHost>();
        m_pHost = host.get();
        SetHost(std::move(host));
        fs::create_directories(m_Folder / "cd");
        Write("system/valeoath.ini", "[Paths]\r\nLocale=Loc\r\n[Install]\r\nType=CD\r\n");
        // The player's text is shown as it stands: no percent sign is taken for a format.
        Write("Loc/english/Catalogs/Install.cat",
              "DRAL_CATALOG\r\n102 \"Disque 1 (100% requis)|%s\"\r\n"
              "103 \"DVD : 100% non pris en charge\"\r\n");
    }
    void TearDown() override {
        ClearDrives();
        SetHost(nullptr);
        HostSettingsTest::TearDown();
    }
    // A null label: the drive is empty.
    void InsertDisc(const char* label) {
        // Removes the drive of an earlier call, so D is not listed twice. For an empty drive the
        // path names a folder that is never created. The settings are loaded at the end, so tests
        // using this helper write their files first.
        ClearDrives();
        AddDrive('D', (m_Folder / (label ? "cd" : "no disc")).c_str(), label ? label : "",
                 CDriveKind::CdRom);
        GetInstallState().m_DiscRoot = "D:\\";
        LoadSettings();
    }
    CHeadlessHost* m_pHost = nullptr;
};

TEST_F(HostDiscTest, TheMissingDiscIsAskedForInTheWarningBoxUntilCancelled) {
    InsertDisc(nullptr);
    // With answer 2 the request must end after a single box; an answer taken as a retry would
    // bring up further boxes.
    m_pHost->SetMessageBoxAnswer(2);
    EXPECT_FALSE(CheckGameDisc());
    // Stops the test here when no box was shown, because the next line takes element 0.
    ASSERT_EQ(m_pHost->GetMessages().size(), 1u);
    const CHeadlessHost::CMessage& box = m_pHost->GetMessages()[0];
    EXPECT_EQ(box.caption, "Warning");
    EXPECT_EQ(box.text, "Disque 1 (100% requis)\n%s");
    EXPECT_TRUE(box.okCancel);
    EXPECT_FALSE(box.error);
}

// Nothing here can eject a disc: the failure reaches the caller on either family.
TEST_F(HostDiscTest, EjectingTheDiscReportsThatItCannotBeDone) {
    for (const bool ntFamily : {false, true}) {
        SCOPED_TRACE(ntFamily ? "NT family" : "9x family");
        GetInstallState().m_bNtFamily = ntFamily;
        // Also puts the disc root back to D:\, which the end of the previous round replaced with a
        // plain folder path.
        InsertDisc(kGameDiscLabel);
        OnGameDiscReady();
        EXPECT_FALSE(GetInstallState().m_bEjectDeviceOpen);
        EXPECT_FALSE(EjectGameDisc());
        // A disc root that is no drive has no letter to eject.
        GetInstallState().m_DiscRoot = (m_Folder / "cd").c_str();
        EXPECT_FALSE(EjectGameDisc());
    }
}

// The program's own error boxes end it; each shows its text once, as it stands.
TEST_F(HostDiscTest, ErrorBoxesShowTheirTextAsItStands) {
    InsertDisc(kGameDiscLabel);
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program, and
    // it matches the exit code and the error output. The first argument of the call is the exit
    // code, and the text is catalog entry 103.
    EXPECT_EXIT(FatalMessageW(1, GetInstallMessage(kMsgDvd)), ::testing::ExitedWithCode(1),
                "Error: DVD : 100% non pris en charge\n");
    // The percent sign sits in the argument and not in the format, so it must come through
    // unchanged.
    EXPECT_EXIT(FatalMessage(2, "%s", "Lecteur D: 100%"), ::testing::ExitedWithCode(2),
                "Error: Lecteur D: 100%\n");
}

// With FastVoices set, the voices of the three discs are copied to the installation through the
// machine layer's folders; the player changes the disc when asked.
class HostVoicesTest : public HostDiscTest {
protected:
    void SetUp() override {
        HostDiscTest::SetUp();
        CShellSystem& system = GetShellSystem();
        ASSERT_TRUE(system.StartPlatform());
        ASSERT_TRUE(system.ListDisplayDevices());
        ASSERT_TRUE(system.SelectDisplayDevice("display", 800, 600, false, "Oathvale 2", 0));
        // Fetched again now that the platform and display are up, so the pointer refers to the
        // host in use and not to the one the base fixture installed.
        m_pHost = GetHeadlessHost();
        ASSERT_NE(m_pHost, nullptr);
        // Replaces the base fixture's settings file to add the Screens folder, where the CouvBar
        // picture is written below.
        Write("system/valeoath.ini",
              "[Paths]\r\nLocale=Loc\r\nScreens=Screens\r\n[Install]\r\nType=CD\r\n");
        CTgaWriterPicture bar;
        bar.width = 2;
        bar.height = 2;
        bar.pixels.assign(4, 0xFF0000FF);
        Write("Screens/800x600/CouvBar.tga", BuildTga(bar));
        // One entry per disc, with names separated by line breaks. The mixed case of B.QMS and the
        // stray notes.txt test which files the copy picks.
        const char* files[] = {"a.qms\nB.QMS\nnotes.txt", "c.qms", "d.qms"};
        for (int disc = 1; disc <= 3; ++disc) {
            std::istringstream names(files[disc - 1]);
            for (std::string name; std::getline(names, name);)
                Disc(disc, "Loc/english/Voices/" + name, "voice " + name);
        }
        InstallVoiceCopyServices();
        // Set after InstallVoiceCopyServices so that the test's box is the one in effect. The
        // lambda captures nothing, which is why the request log and the folder are static members.
        GetToolkitLink().RunMessageBox = [](const char*, const CWString& text, int) {
            // The player puts in the disc that the request names.
            const std::u16string request = text.GetText();
            // The disc digit is the character just before the first line break of the request.
            // Without a line break the index is out of range and at() throws, so a changed message
            // fails loudly.
            const char disc = static_cast<char>(request.at(request.find(u'\n') - 1));
            g_Requests.push_back(disc);
            InsertFolder(disc);
            return true;
        };
        // Static members outlive a test, so both are set afresh here.
        g_Requests.clear();
        g_Folder = m_Folder;
    }
    void TearDown() override {
        // The platform stops while the shell system and the host are still installed; the base
        // tear-down removes both.
        GetShellSystem().StopPlatform();
        HostDiscTest::TearDown();
    }
    void Disc(int disc, const std::string& path, const std::string& text) {
        const fs::path file = m_Folder / ("cd" + std::to_string(disc)) / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Disc '2' maps drive D to the folder cd2, with a label made of the first eight characters of
    // the game disc label followed by 2. The drives are not cleared first, so the newest entry for
    // D has to be the one in use.
    static void InsertFolder(char disc) {
        AddDrive('D', (g_Folder / (std::string("cd") + disc)).c_str(),
                 (std::string(kGameDiscLabel, 8) + disc).c_str(), CDriveKind::CdRom);
    }
    // A missing file reads as empty text, so the comparison in the test fails with the file's name
    // instead of the helper stopping.
    std::string Copied(const std::string& name) {
        std::ifstream file(m_Folder / "game/Loc/english/Voices" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    static inline std::string g_Requests;
    static inline fs::path g_Folder;
};

TEST_F(HostVoicesTest, FastVoicesCopiesEveryDiscsVoicesOnce) {
    // InsertDisc loads the settings and sets the disc root but points D at the folder without
    // voices; the next call puts disc 1 in the drive.
    InsertDisc(kGameDiscLabel);
    InsertFolder('1');
    GetShellSystem().RegSetInt("Options", "FastVoices", 1);
    StartVoicesCopy();
    // Discs 2 and 3, then the first again to play from.
    EXPECT_EQ(g_Requests, "231");
    for (const char* name : {"a.qms", "B.QMS", "c.qms", "d.qms"})
        EXPECT_EQ(Copied(name), std::string("voice ") + name) << name;
    EXPECT_FALSE(fs::exists(m_Folder / "game/Loc/english/Voices/notes.txt"));
    // This registry value marks the copy as done, and the second StartVoicesCopy below must then
    // ask for no disc.
    EXPECT_EQ(GetSettingInt("Current profile", "FVInstalled", 0, true), 1);
    EXPECT_EQ(FindProcess("CouvBar"), nullptr);

    // Once copied, never again.
    g_Requests.clear();
    StartVoicesCopy();
    EXPECT_TRUE(g_Requests.empty());
}

} // namespace

namespace {

// Input from the headless host through the platform's pump to the processes.
class HostInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShellTest::Reset();
        UseHostShellSystem();
        CShellSystem& system = GetShellSystem();
        ASSERT_TRUE(system.StartPlatform());
        ASSERT_TRUE(system.ListDisplayDevices());
        ASSERT_TRUE(system.SelectDisplayDevice("display", 800, 600, false, "Oathvale 2", 0));
        InstallInputDispatch(2.0f);
        m_pHost = GetHeadlessHost();
        ASSERT_NE(m_pHost, nullptr);
        // The activation is pumped before the listener exists, so it leaves nothing in the log
        // that the tests compare.
        m_pHost->PushWindowEvent(CHostEventKind::Activate);
        system.PumpInput();
        m_pProcess = new CLogProcess(m_Log, "listener", 100, 100);
        AddProcess(m_pProcess, false, false, false);
    }
    void TearDown() override {
        // The processes go first, while the platform still runs. The log is a member of the
        // fixture and is destroyed only after this, so the listener never writes to a dead vector.
        ShellTest::Reset();
        GetShellSystem().StopPlatform();
        SetShellSystem(nullptr);
    }
    // Drops the lines that begin with "run" or "draw", which come from frames and not from input;
    // rfind with position 0 matches at the start of the line only.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const std::string& line : m_Log)
            if (line.rfind("run", 0) != 0 && line.rfind("draw", 0) != 0) keys.push_back(line);
        return keys;
    }
    CHeadlessHost* m_pHost = nullptr;
    CLogProcess* m_pProcess = nullptr;
    std::vector<std::string> m_Log;
};

TEST_F(HostInputTest, KeysAndButtonsReachTheProcessesWithTheirModifiers) {
    // Shift is pressed first and never released, so the modifier number at the end of each key
    // line is 1. In "30 65 1", 30 is the key pushed and 65 the character 'A'.
    m_pHost->PushKey(42, true);      // left Shift
    m_pHost->PushKey(30, true, 'A'); // A
    m_pHost->PushKey(30, false, 'A');
    m_pHost->PushButton(1, true); // right button
    // A single pump has to deliver all four queued events, in the order they were pushed.
    GetShellSystem().PumpInput();
    const std::vector<std::string> keys = Keys();
    ASSERT_EQ(keys.size(), 4u);
    // The key tables start in virtual-key mode, where either Shift key reports the generic one.
    EXPECT_EQ(keys[0], "key down listener 123 0 1");
    EXPECT_EQ(keys[1], "key down listener 30 65 1");
    EXPECT_EQ(keys[2], "key up listener 30 65 1");
    EXPECT_EQ(keys[3].rfind("right down listener", 0), 0u) << keys[3];
}

} // namespace
