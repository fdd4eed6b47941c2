#include "foundation/virtual_file.h"
#include "platform/headless_host.h"
#include "shell/host_shell_system.h"
#include "shell/input_dispatch.h"
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/settings.h"
#include "shell_fixture.h"
#include "testing/bigfile_writer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The settings layer on the real settings file and registry file of the machine layer.
class HostSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShellTest::Reset();
        m_Folder = fs::temp_directory_path() /
                   ("shell_settings_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "game" / "system");
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_OldConfig = old ? old : "";
        m_bHadConfig = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", (m_Folder / "config").c_str(), 1);
        UseHostShellSystem();
        m_Root = (m_Folder / "game").string() + "/";
        GetInstallState().m_InstallRoot = m_Root.c_str();
        ClearDataRoots();
        GetShellSystem().AddDataRoot(m_Root.c_str());
    }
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
    Write("Loc/French/catalogs/.keep", "");
    Write("Loc/French/Locale.ini", "[Language]\r\nType=HALF\r\nVoicesLang=english\r\n");
    Write("Loc/english/Catalogs/.keep", "");
    Write("Loc/english/Voices/.keep", "");
    SetSettingString("Options", "display drv", "card", true);
    SetSettingInt("Current profile", "user", 4, true);

    LoadSettings();
    const CShellSettings& s = GetShellSettings();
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
    EXPECT_EQ(GetSettingInt("Current profile", "user", 1, true), 4);
    EXPECT_EQ(GetSettingInt("Options", "missing", 7, true), 7);
}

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
    Write("Loc/english/Catalogs/Install.cat",
          std::string("DRAL_CATALOG\r\n100 \"Pas d'installation|fin\"\r\n"));
    CWString text;
    EXPECT_TRUE(GetShellSystem().GetCatalogText("loc\\ENGLISH\\catalogs\\install.cat", 100, text));
    EXPECT_EQ(std::u16string(text.GetText()), u"Pas d'installation\nfin");
    EXPECT_FALSE(GetShellSystem().GetCatalogText("Loc\\english\\Catalogs\\Install.cat", 101, text));
    EXPECT_FALSE(GetShellSystem().GetCatalogText("Loc\\english\\Catalogs\\none.cat", 100, text));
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
    CBigFileWriter archive;
    archive.AddFile("Loc\\english\\Catalogs\\Install.cat",
                    "DRAL_CATALOG\r\n100 \"Pas d'installation\"\r\n");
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

TEST_F(HostSettingsTest, ProfileFoldersAreMadeOnTheHost) {
    Write("System/VALEOATH.INI", "[Paths]\r\nArchive=Save\\\r\n");
    GetShellSystem().RegSetInt("Current profile", "user", 3);
    LoadSettings();
    EXPECT_TRUE(EnsureProfileFolders());
    EXPECT_TRUE(fs::is_directory(m_Folder / "game" / "Save" / "USER03"));
    EXPECT_TRUE(EnsureProfileFolders());
}

// With the data in the archives, the profiles still live on disk, where the saves go: a folder
// that the archive lacks is made on disk once, and found there afterwards, whether the
// installation brought it or the first save made it.
TEST_F(HostSettingsTest, ProfileFoldersAreFoundOnDiskWhileTheDataIsInTheArchives) {
    Write("System/VALEOATH.INI", "[Paths]\r\nArchive=Save\\\r\n[Install]\r\nUseBIF=1\r\n");
    CBigFileWriter archive;
    archive.AddFile("Interface\\clic.wav", "RIFF");
    ASSERT_TRUE(archive.WriteTo((m_Folder / "game" / "OVL_DD.BF").string()));
    for (const bool broughtByTheInstallation : {true, false}) {
        SCOPED_TRACE(broughtByTheInstallation ? "the installation's Save folder" : "none");
        fs::remove_all(m_Folder / "game" / "Save");
        if (broughtByTheInstallation) fs::create_directories(m_Folder / "game" / "Save");
        LoadSettings();
        GetShellSystem().SetBigFileMode(true);
        EXPECT_FALSE(GetShellSystem().ExistsOnDataRoots("Save", true));
        EXPECT_TRUE(EnsureProfileFolders());
        EXPECT_TRUE(fs::is_directory(m_Folder / "game" / "Save" / "USER01"));
        EXPECT_TRUE(EnsureProfileFolders());
        GetShellSystem().SetBigFileMode(false);
    }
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
        m_pHost->PushWindowEvent(CHostEventKind::Activate);
        system.PumpInput();
        m_pProcess = new CLogProcess(m_Log, "listener", 100, 100);
        AddProcess(m_pProcess, false, false, false);
    }
    void TearDown() override {
        ShellTest::Reset();
        GetShellSystem().StopPlatform();
        SetShellSystem(nullptr);
    }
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
    m_pHost->PushKey(42, true);      // left Shift
    m_pHost->PushKey(30, true, 'A'); // A
    m_pHost->PushKey(30, false, 'A');
    m_pHost->PushButton(1, true); // right button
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
