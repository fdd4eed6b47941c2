/*
 * Checks how the install type, the disc in the drive and the settings decide the data roots, the
 * disc prompt and the folder names. The drive is a map from root path to volume label in the fake
 * system, so a test inserts a disc by adding a label and removes it by clearing the map. The
 * install type and roots have to be in place before a call under test, since the functions read
 * them from shared state. Prompts are answered by scripted replies or by replaced toolkit and
 * service callbacks, which also record what was on screen.
 */
#include "gfx2d/pixel_format.h"
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/picture_screen.h"
#include "shell/settings.h"
#include "shell/toolkit_link.h"
#include "shell_fixture.h"
#include "testing/tga_writer.h"

namespace {

class InstallTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        CInstallState& install = GetInstallState();
        install.m_InstallRoot = "/game/";
        // Two different roots by default, so a result with one root shows that something dropped
        // or merged the other.
        install.m_DiscRoot = "/cd/";
        m_System.m_DataRoots = {"/game/", "/cd/"};
    }
    void Type(int type) { GetShellSettings().m_InstallType = type; }
};

struct DiscCase {
    int type;
    const char* volume; // null: no disc in the drive
    const char* label;  // null: any disc
    bool present;
};

class DiscPresenceTest : public InstallTest, public ::testing::WithParamInterface<DiscCase> {};

TEST_P(DiscPresenceTest, OnlyTheCdTypeLooksAtTheDrive) {
    const DiscCase& c = GetParam();
    Type(c.type);
    // A null volume leaves the map without an entry for the disc root, which is how an empty drive
    // looks.
    if (c.volume) m_System.m_VolumeLabels["/cd/"] = c.volume;
    EXPECT_EQ(IsGameDiscPresent(c.label), c.present);
}

// The types other than kInstallCd answer true with an empty drive. For the CD type a null label
// accepts "OTHER", while the game's label refuses it. "valeoath1" passes here and "VALEOATH1" in
// later tests, so letter case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscPresenceTest,
    ::testing::Values(DiscCase{kInstallFlat, nullptr, kGameDiscLabel, true},
                      DiscCase{kInstallVolatile, nullptr, kGameDiscLabel, true},
                      DiscCase{kInstallDvd, nullptr, kGameDiscLabel, true},
                      DiscCase{kInstallCd, nullptr, nullptr, false},
                      DiscCase{kInstallCd, nullptr, kGameDiscLabel, false},
                      DiscCase{kInstallCd, "OTHER", nullptr, true},
                      DiscCase{kInstallCd, "OTHER", kGameDiscLabel, false},
                      DiscCase{kInstallCd, "valeoath1", kGameDiscLabel, true}));

TEST_F(InstallTest, DiscReadyRebuildsTheRootsEvenWhenTheEjectDeviceFails) {
    Type(kInstallCd);
    m_System.m_VolumeLabels["/cd/"] = "VALEOATH1";
    GetShellSettings().m_bUseBigFile = true;
    m_System.m_bEjectDeviceOpens = false;
    // A stale root that must vanish: the expected list can then come from a rebuild but not from
    // leftovers.
    m_System.m_DataRoots = {"/elsewhere/"};
    OnGameDiscReady();
    EXPECT_EQ(m_System.m_EjectDeviceOpenCount, 1);
    EXPECT_EQ(m_System.m_DataRoots, (std::vector<std::string>{"/game/", "/cd/"}));
    EXPECT_TRUE(m_System.m_bBigFileMode);
    EXPECT_EQ(m_System.m_HideCursorCount, 1);
}

TEST_F(InstallTest, DiscReadyWithoutTheDiscDoesNothing) {
    Type(kInstallCd);
    GetShellSettings().m_bUseBigFile = true;
    OnGameDiscReady();
    EXPECT_EQ(m_System.m_EjectDeviceOpenCount, 0);
    EXPECT_EQ(m_System.m_HideCursorCount, 0);
}

TEST_F(InstallTest, EqualRootsGiveOneDataRoot) {
    Type(kInstallFlat);
    GetInstallState().m_DiscRoot = "/game/";
    GetShellSettings().m_bUseBigFile = true;
    GetShellSettings().m_bAutoEject = false;
    OnGameDiscReady();
    // The install and disc roots are the same string here, so listing both would search one folder
    // twice.
    EXPECT_EQ(m_System.m_DataRoots, (std::vector<std::string>{"/game/"}));
    EXPECT_EQ(GetDataRoot(0), "/game/");
    // Indices past the end or below zero give an empty string, so a caller can walk the roots
    // until it meets one.
    EXPECT_TRUE(GetDataRoot(1).IsEmpty());
    EXPECT_TRUE(GetDataRoot(-1).IsEmpty());
}

TEST_F(InstallTest, EjectKeepsOnlyTheInstallRoot) {
    Type(kInstallCd);
    m_System.m_VolumeLabels["/cd/"] = "VALEOATH1";
    GetShellSettings().m_bUseBigFile = true;
    m_System.m_bBigFileMode = true;
    EXPECT_TRUE(EjectGameDisc());
    EXPECT_EQ(m_System.m_DataRoots, (std::vector<std::string>{"/game/"}));
    EXPECT_EQ(m_System.m_EjectCount, 1);

    GetShellSettings().m_bAutoEject = false;
    // With auto-eject off the call still succeeds, but the drive is left alone: the count stays at
    // 1 from the first call.
    EXPECT_TRUE(EjectGameDisc());
    EXPECT_EQ(m_System.m_EjectCount, 1);

    m_System.m_VolumeLabels.clear();
    // An empty drive is reported as failure.
    EXPECT_FALSE(EjectGameDisc());
}

TEST_F(InstallTest, FlatNeverPrompts) {
    Type(kInstallFlat);
    EXPECT_TRUE(CheckGameDisc());
    EXPECT_TRUE(m_System.m_Messages.empty());
}

TEST_F(InstallTest, CdPromptsUntilCancelWhileTheWrongDiscIsIn) {
    Type(kInstallCd);
    // The drive is empty at the first prompt; the wrong disc appears during it and stays in for
    // the later checks.
    m_System.m_OnWarning = [&] { m_System.m_VolumeLabels["/cd/"] = "MUSIC"; };
    // Answer 1 asks again and 2 gives up, so three answers mean three messages and a false result.
    m_System.m_WarningAnswers = {1, 1, 2};
    EXPECT_FALSE(CheckGameDisc());
    ASSERT_EQ(m_System.m_Messages.size(), 3u);
    EXPECT_EQ(CFakeShellSystem::Utf8(m_System.m_Messages[0].text),
              "Please insert\nOathvale CD #1\nin your CD player");
    // A disc is in, though not the game's: the roots are opened for it all the same.
    EXPECT_EQ(m_System.m_EjectDeviceOpenCount, 1);
}

// The game's own box asks, once the toolkit is there.
TEST_F(InstallTest, CdPromptEndsOnceTheDiscIsIn) {
    Type(kInstallCd);
    // The lambda has no capture, so what it needs is reached through statics, set again on entry
    // because they outlive the test.
    static CFakeShellSystem* system;
    system = &m_System;
    static std::vector<std::string> boxes;
    boxes.clear();
    GetToolkitLink().RunMessageBox = [](const char* name, const CWString&, int flags) {
        boxes.push_back(std::string(name) + " " + std::to_string(flags));
        // The disc goes in during the second box. The check that follows finds it, which is why
        // two boxes are expected and not three.
        if (boxes.size() == 2) system->m_VolumeLabels["/cd/"] = "VALEOATH1";
        return true;
    };
    GetShellSettings().m_bAutoEject = false;
    EXPECT_TRUE(CheckGameDisc());
    EXPECT_EQ(boxes, (std::vector<std::string>{"c8msb 130", "c8msb 130"}));
    // The system's own warning is not used once the toolkit supplies a box.
    EXPECT_TRUE(m_System.m_Messages.empty());
}

// Behind the box the cover picture of the display's size is up, with the pointer shown; both
// are there only while the player is asked.
TEST_F(InstallTest, CdPromptShowsTheCoverPictureBehindTheBox) {
    struct Row {
        int width;
        const char* folder;
        bool mouseListed; // a "mouse" process is up already
    };
    static std::vector<std::string> seen;
    for (const Row& row :
         {Row{640, "screens\\640x480\\", false}, Row{800, "screens\\800x600\\", true}}) {
        SCOPED_TRACE(row.width);
        // Starts every row from a fresh state, so the type, settings and screen have to be set
        // again below.
        ShellTest::Reset();
        Type(kInstallCd);
        GetShellSettings().m_ScreensDir = "Screens";
        // The display width picks the folder, 640 or 800, independently of the tiny 4 x 2 screen
        // created next.
        m_System.m_DisplayWidth = row.width;
        ASSERT_TRUE(m_System.CreateScreen(4, 2, CPixelFormat::CodeR5G6B5));
        CTgaWriterPicture cover;
        cover.width = 4;
        cover.height = 2;
        cover.pixels.assign(8, 0xFF00FF00);
        // The cover exists in this row's folder alone. Looking in the other size's folder would
        // find no picture and log "box alone".
        m_System.m_DataFileBytes.clear();
        m_System.m_DataFileBytes[std::string(row.folder) + "couv.tga"] = BuildTga(cover);
        InstallPictureServices();
        std::vector<std::string> log;
        if (row.mouseListed) AddProcess(new CLogProcess(log, "Mouse", 10, 10), true, false, true);
        static std::vector<std::string>* made;
        made = &log;
        // Used when no mouse process is listed yet. In the second row one is listed, and making
        // another would fail the count at the end of the loop.
        GetShellServices().CreateMouse = []() -> CProcess* {
            return new CLogProcess(*made, "mouse", 10, 10);
        };
        GetShellServices().ShowMouseCursor = [](CProcess*, bool visible) {
            seen.push_back(visible ? "pointer shown" : "pointer hidden");
        };
        seen.clear();
        GetToolkitLink().RunMessageBox = [](const char*, const CWString&, int) {
            seen.push_back(FindProcess("couv") ? "box over the cover" : "box alone");
            // False is the cancel answer, so a single box is shown and CheckGameDisc fails.
            return false;
        };
        EXPECT_FALSE(CheckGameDisc());
        EXPECT_EQ(seen, (std::vector<std::string>{"pointer shown", "box over the cover",
                                                  "pointer hidden"}));
        EXPECT_EQ(FindProcess("Couv"), nullptr);
        ASSERT_NE(FindProcess("mouse"), nullptr);
        // Searches on from the first match; null means there is exactly one mouse, whether it was
        // made here or already listed.
        EXPECT_EQ(FindProcess("mouse", FindProcess("mouse")), nullptr);
    }
}

class FolderTest : public InstallTest {
protected:
    // The folder settings have no trailing backslash, yet the expected paths do, so the separator
    // is added on the way.
    void SetUp() override {
        InstallTest::SetUp();
        GetShellSettings().m_LocaleDir = "Loc";
        GetShellSettings().m_MoviesDir = "Movies";
    }
};

TEST_F(FolderTest, FullPresetUsesItsOwnFolders) {
    SetCurrentPreset(1);
    EXPECT_STREQ(GetLocaleDir().c_str(), "Loc\\french\\");
    EXPECT_STREQ(GetVoicesDir().c_str(), "Loc\\french\\Voices\\");
    EXPECT_STREQ(GetLocaleMoviesDir().c_str(), "Loc\\french\\Movies\\");
}

TEST_F(FolderTest, HalfPresetTakesVoicesAndMoviesOfItsVoiceLanguage) {
    SetCurrentPreset(8);
    // A half preset has its own texts but borrows speech: the locale folder stays russian while
    // voices and movies come from preset 2, german.
    GetLocalePreset(8).m_bHalf = true;
    GetLocalePreset(8).m_VoiceLanguage = 2;
    // Already ends in a backslash; the expected path shows that it is not doubled.
    GetShellSettings().m_MoviesDir = "Films\\";
    EXPECT_STREQ(GetLocaleDir().c_str(), "Loc\\russian\\");
    EXPECT_STREQ(GetVoicesDir().c_str(), "Loc\\german\\Voices\\");
    EXPECT_STREQ(GetLocaleMoviesDir().c_str(), "Loc\\german\\Films\\");
}

TEST_F(FolderTest, HalfPresetWithoutVoiceLanguageKeepsItsOwnFolder) {
    SetCurrentPreset(8);
    GetLocalePreset(8).m_bHalf = true;
    // Without a voice language to borrow from, the half flag changes nothing and the preset's own
    // folder is used.
    GetLocalePreset(8).m_VoiceLanguage = kNoPreset;
    EXPECT_STREQ(GetVoicesDir().c_str(), "Loc\\russian\\Voices\\");
    EXPECT_STREQ(GetLocaleMoviesDir().c_str(), "Loc\\russian\\Movies\\");
}

TEST_F(FolderTest, ProfileFolders) {
    GetShellSettings().m_ArchiveDir = "Save\\";
    GetShellSettings().m_CurrentProfile = 3;
    EXPECT_TRUE(EnsureProfileFolders());
    // The parent comes first, since the profile folder is created inside it. Profile 3 is padded
    // to two digits, giving USER03.
    EXPECT_EQ(m_System.m_CreatedFolders,
              (std::vector<std::string>{"/game/Save", "/game/Save\\USER03"}));

    m_System.m_CreatedFolders.clear();
    // Registers both folders as existing, so success now means creating nothing.
    m_System.AddDataFolder("Save");
    m_System.AddDataFolder("Save\\USER03");
    EXPECT_TRUE(EnsureProfileFolders());
    EXPECT_TRUE(m_System.m_CreatedFolders.empty());

    // A new profile number is needed here: USER03 is registered as existing, so nothing would be
    // created and the failure could not show.
    GetShellSettings().m_CurrentProfile = 4;
    m_System.m_bCreateDirFails = true;
    EXPECT_FALSE(EnsureProfileFolders());
}

TEST_F(FolderTest, NoProfileFoldersOnTheDisc) {
    GetShellSettings().m_ArchiveDir = "Save";
    // Running from the disc refuses before any folder is created.
    GetInstallState().m_bRunsFromDisc = true;
    EXPECT_FALSE(EnsureProfileFolders());
    EXPECT_TRUE(m_System.m_CreatedFolders.empty());
}

} // namespace
