/*
 * Drives the home screen with a fake whose exit code and choices the test sets, and checks what
 * the shell makes of them. RunHomeScreen applies the options, re-opens display or sound if needed
 * and fills the CHomeChoices, answering false on quit; HomeScreenStep goes on from there to start
 * the game process. The remembered display state, the clock hook, the service table and the sound
 * library are global, so what a test or the fixture changes there has to be put back in order.
 */
#include "foundation/archive.h"
#include "foundation/platform_hooks.h"
#include "game_fixture.h"
#include "media/snd_stream.h"
#include "media/sound_setup.h"
#include "platform/direct_sound.h"
#include "shell/home_screen.h"
#include "shell/sound_services.h"

#include <fstream>

namespace {

// The time that the clock hook answers. It is a global because the hook's lambda captures nothing.
CUtcTime g_Stamp;

class HomeScreenTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The display state outlives a test, so it is forgotten both here and in TearDown.
        ForgetDisplayState();
        std::filesystem::create_directories(m_Root + "/Archive/USER01");
        // This driver at a width of 800 is the open display that the home screen's choices are
        // compared with.
        GetShellSettings().m_DisplayDriver = "display";
        m_System.m_DisplayWidth = 800;
        SetUtcTimeHook([] { return g_Stamp; });
    }
    void TearDown() override {
        // Removed before the next test, which would otherwise go on reading g_Stamp as its clock.
        SetUtcTimeHook(nullptr);
        ForgetDisplayState();
        GameTest::TearDown();
    }
    // An autosave of a side written at a time of a day.
    void Autosave(char kind, unsigned day, unsigned seconds) {
        // Splits the seconds of the day into hours, minutes and seconds: 100 gives 0:01:40 and
        // 86399 gives 23:59:59.
        g_Stamp = CUtcTime{1, day, 3, 2021, seconds / 3600, seconds / 60 % 60, seconds % 60};
        // The stamp has to be set before this, as the save takes its time from the clock. Slot 0
        // is the one that Continue loads from. A failed ASSERT leaves this helper but not the test
        // that called it.
        ASSERT_TRUE(BeginSave("Archive\\", 1, 0, kind, nullptr, true));
        ASSERT_TRUE(CArchiveWriter::BeginSection("Int"));
        CArchiveWriter::WriteUInt("Side", kind == 'P' ? 1 : 0);
        CArchiveWriter::WriteUInt("Quest", 5);
        CArchiveWriter::WriteUInt("Chapt", 1);
        ASSERT_TRUE(CArchiveWriter::Close());
    }
};

TEST_F(HomeScreenTest, ContinuePicksTheNewerSideAutosave) {
    struct Row {
        const char* name;
        int celticDay; // -1: none
        int celticTime;
        int christianDay;
        int christianTime;
        int christian;
    };
    // A tie goes to the Celtic side, and with no autosave at all the answer is Christian. The last
    // row sets the first second of day 5 against the last of day 4: comparing the times of day
    // without the days would pick the wrong side.
    const Row rows[] = {
        {"only Celtic", 4, 100, -1, 0, 0},      {"only Christian", -1, 0, 4, 100, 1},
        {"neither", -1, 0, -1, 0, 1},           {"equal", 4, 100, 4, 100, 0},
        {"Christian newer", 4, 100, 4, 101, 1}, {"Celtic a day newer", 5, 0, 4, 86399, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Empties the folder, since an autosave of the previous row would take part in the choice.
        std::filesystem::remove_all(m_Root + "/Archive/USER01");
        std::filesystem::create_directories(m_Root + "/Archive/USER01");
        if (row.celticDay >= 0)
            Autosave('C', static_cast<unsigned>(row.celticDay),
                     static_cast<unsigned>(row.celticTime));
        if (row.christianDay >= 0)
            Autosave('P', static_cast<unsigned>(row.christianDay),
                     static_cast<unsigned>(row.christianTime));
        m_Fakes.m_HomeExitCode = CHomeScreenLink::kContinue;
        CHomeChoices choices;
        ASSERT_TRUE(RunHomeScreen(choices));
        // Holds for the "neither" row as well: Continue asks for a load even when there is nothing
        // to load.
        EXPECT_TRUE(choices.m_bLoad);
        EXPECT_EQ(choices.m_SaveSlot, 0);
        EXPECT_EQ(choices.m_Christian, row.christian);
    }
}

TEST_F(HomeScreenTest, QuitStillWritesTheOptions) {
    m_Fakes.m_HomeExitCode = CHomeScreenLink::kQuit;
    m_Fakes.m_HomeChoices.m_Profile = 3;
    m_Fakes.m_HomeChoices.m_Side = 1;
    m_Fakes.m_HomeChoices.m_bLargeScreen = true;
    m_Fakes.m_HomeChoices.m_VoicesLevel = 40;
    // An empty name means no sound driver; it is written to the registry as "_none_".
    m_Fakes.m_HomeSoundDriver = "";
    CHomeChoices choices;
    // Quitting answers false, yet the choices above must have reached the registry. The profile
    // number has two digits in its key: 3 gives "Profile03".
    EXPECT_FALSE(RunHomeScreen(choices));
    EXPECT_EQ(m_System.GetRegistryInt("Current profile", "user"), 3);
    EXPECT_EQ(m_System.GetRegistryInt("Profile03", "Side"), 1);
    EXPECT_EQ(m_System.GetRegistryInt("Options", "display size"), 1);
    EXPECT_EQ(m_System.GetRegistryInt("Options", "voices level"), 40);
    EXPECT_EQ(m_System.m_RegistryTexts["options|sound drv"], "_none_");
    EXPECT_EQ(m_System.m_RegistryTexts["options|display drv"], "display");
}

TEST_F(HomeScreenTest, DisplayIsReopenedOnlyForOtherChoices) {
    struct Row {
        const char* name;
        bool large;
        bool accelerated;
        const char* device;
        int selectedWidth; // 0: not re-opened
    };
    // Any one difference is enough to re-open: the size, the acceleration or the device. The last
    // two rows keep the width of 800 and are still opened again.
    const Row rows[] = {
        {"same", true, true, "display", 0},
        {"640", false, true, "display", 640},
        {"software", true, false, "display", 800},
        {"other device", true, true, "other", 800},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Forgets what the previous row selected, so that every row is compared with the same
        // starting display.
        ForgetDisplayState();
        m_System.m_DisplayWidth = 800;
        // No display is opened with a width of 0, so a 0 afterwards means that none was selected.
        m_System.m_SelectedWidth = 0;
        m_Fakes.m_HomeExitCode = CHomeScreenLink::kNewGame;
        m_Fakes.m_HomeChoices.m_bLargeScreen = row.large;
        m_Fakes.m_HomeChoices.m_bAccelerated = row.accelerated;
        m_Fakes.m_HomeDisplayDevice = row.device;
        CHomeChoices choices;
        ASSERT_TRUE(RunHomeScreen(choices));
        EXPECT_FALSE(choices.m_bLoad);
        EXPECT_EQ(m_System.m_SelectedWidth, row.selectedWidth);
        if (row.selectedWidth) {
            // Kind 0 is selected with acceleration and kind 3 without it.
            EXPECT_EQ(m_System.m_SelectedKind, row.accelerated ? 0 : 3);
        }
    }
}

// The home screen reads the full-screen setting as start-up does: any value but 0 is on.
TEST_F(HomeScreenTest, FullScreenIsAnyValueButZero) {
    struct Row {
        const char* value; // none: the key is absent
        bool fullScreen;
    } rows[] = {{nullptr, true}, {"1", true}, {"2", true}, {"-1", true}, {"0", false}};
    CString settings;
    GetSettingsFilePath(settings);
    // The absent key comes first, before any row sets it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "absent");
        if (row.value) m_System.SetIni(settings.c_str(), "Display", "FullScreen", row.value);
        ForgetDisplayState();
        // The open width differs from the 800 of the large screen, which forces a re-open; without
        // one the full-screen setting would not be passed on.
        m_System.m_DisplayWidth = 640;
        // Starts from the opposite of the expected value, so a value left untouched cannot pass.
        m_System.m_bSelectedFullScreen = !row.fullScreen;
        m_Fakes.m_HomeExitCode = CHomeScreenLink::kNewGame;
        m_Fakes.m_HomeChoices.m_bLargeScreen = true;
        CHomeChoices choices;
        ASSERT_TRUE(RunHomeScreen(choices));
        EXPECT_EQ(m_System.m_SelectedWidth, 800);
        EXPECT_EQ(m_System.m_bSelectedFullScreen, row.fullScreen);
    }
}

TEST_F(HomeScreenTest, HomeStepStartsTheChosenGame) {
    m_Fakes.m_HomeExitCode = CHomeScreenLink::kNewGame;
    // Cleared first, so the call below can only reach the entry that InstallGameServices puts
    // there.
    GetShellServices().RunHomeScreen = nullptr;
    InstallGameServices();
    EXPECT_TRUE(GetShellServices().RunHomeScreen());
    CProcess* game = FindProcess("Game");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(static_cast<CGame*>(game)->GetState(), CGame::kIntro);
    EXPECT_TRUE(IsGameStarted());
    // The started game stays in the process list, so it has to be taken out before the test
    // deletes it, or the list would keep a dangling pointer.
    RemoveProcess(game);
    delete game;
}

TEST_F(HomeScreenTest, CancelledDiscPromptStartsNoGame) {
    GetShellSettings().m_InstallType = kInstallCd;
    GetInstallState().m_DiscRoot = "/cd/";
    // The label is not the one of the game's disc, which brings up the prompt.
    m_System.m_VolumeLabels["/cd/"] = "OTHER";
    // Static because the message box lambda captures nothing; cleared because its contents would
    // outlive a repeated run of the test.
    static std::vector<std::string> boxes;
    boxes.clear();
    GetToolkitLink().RunMessageBox = [](const char* name, const CWString&, int flags) {
        boxes.push_back(std::string(name) + " " + std::to_string(flags));
        // Answers the prompt as a cancel.
        return false;
    };
    m_Fakes.m_HomeExitCode = CHomeScreenLink::kNewGame;
    // The step still answers true: a cancelled prompt starts no game but is not a failure.
    EXPECT_TRUE(HomeScreenStep());
    EXPECT_EQ(boxes, std::vector<std::string>{"c8msb 130"});
    EXPECT_EQ(FindProcess("Game"), nullptr);
    EXPECT_FALSE(IsGameStarted());
}

// The game's services reach the save writer: the format numbers start-up sets go into every
// header, and a save a shutdown finds open is abandoned, leaving the previous one whole.
TEST_F(HomeScreenTest, GameServicesSetTheSaveVersionAndAbandonAnOpenSave) {
    GetShellServices().SetSaveVersion = nullptr;
    GetShellServices().CloseSaveIfOpen = nullptr;
    InstallGameServices();
    // The first number must turn up in the header after VERSION and a tab. It is changed again
    // after the autosave, whose text must not follow the change.
    GetShellServices().SetSaveVersion(5, 7);
    Autosave('C', 1, 100);
    GetShellServices().SetSaveVersion(4, 56);
    const std::string folder = m_Root + "/Archive/USER01";
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // The directory iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    auto text = [&](const std::string& name) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::vector<std::string> before = files();
    ASSERT_EQ(before.size(), 1u);
    const std::string saved = text(before[0]);
    EXPECT_NE(saved.find("VERSION\t5"), std::string::npos);
    // Opens a save for the same slot and side as the one on disk and leaves it in the middle of a
    // section, as a shutdown would find it.
    ASSERT_TRUE(BeginSave("Archive\\", 1, 0, 'C', nullptr, true));
    ASSERT_TRUE(CArchiveWriter::BeginSection("Int"));
    GetShellServices().CloseSaveIfOpen();
    EXPECT_FALSE(CArchiveWriter::IsOpen());
    // The same names show that no partial file stays behind, and the same bytes that the earlier
    // save was not touched.
    EXPECT_EQ(files(), before);
    EXPECT_EQ(text(before[0]), saved);
}

// Loading a save whose header cannot be read: Begin fails with a message, the home screen
// runs again.
TEST_F(HomeScreenTest, UnreadableSaveFailsTheResume) {
    std::filesystem::create_directories(m_Root + "/Archive/USER01");
    { std::ofstream(m_Root + "/Archive/USER01/G04C.SAV") << "not a save"; }
    // Slot 4 and side 0 lead to G04C.SAV, the file written above, which has no header at all.
    m_Fakes.m_HomeExitCode = CHomeScreenLink::kLoad;
    m_Fakes.m_HomeChoices.m_SaveSlot = 4;
    m_Fakes.m_HomeChoices.m_Side = 0;
    GameWarnings().clear();
    // The step answers true although no game was started, so the failed load does not end the
    // program.
    EXPECT_TRUE(HomeScreenStep());
    EXPECT_EQ(FindProcess("Game"), nullptr);
    ASSERT_EQ(GameWarnings().size(), 1u);
    EXPECT_EQ(GameWarnings()[0], "CGame::Begin - partie sauvegardée illisible !");
}

// The driver chosen on the home screen replaces the open one through the sound library: another
// driver closes the device and its streams and opens the chosen one, none shuts the sound down,
// the same one leaves it as it is.
TEST_F(HomeScreenTest, TheChosenSoundDriverReplacesTheOpenOne) {
    struct Row {
        const char* driver;
        int reopened; // devices created by the choice
        bool on;
    };
    for (const Row& row :
         {Row{"Primary Sound Driver", 0, true}, Row{"Carte son", 1, true}, Row{"", 0, false}}) {
        SCOPED_TRACE(row.driver);
        CVirtualSoundDevice device;
        SetVirtualSoundDevice(&device);
        // InstallSoundServices puts real entries over the fixture's fakes; this copy brings them
        // back at the end of the row.
        const CShellServices fakes = GetShellServices();
        InstallSoundServices();
        const CShellServices& services = GetShellServices();
        ASSERT_TRUE(services.InitSoundManager(3.0f, 30.0f, 1.0f));
        ASSERT_TRUE(services.SelectSoundDriver(0, true));
        services.InitSoundStreams();
        ASSERT_TRUE(IsStreamingEnabled());
        // Counted after the first opening, so the difference below holds just the devices created
        // by the choice.
        const int created = device.GetCreatedCount();
        m_Fakes.m_HomeExitCode = CHomeScreenLink::kNewGame;
        m_Fakes.m_HomeSoundDriver = row.driver;
        m_Fakes.m_HomeChoices.m_SoundDriver = 0;
        m_Fakes.m_HomeChoices.m_bStereoInverted = true;
        CHomeChoices choices;
        EXPECT_TRUE(RunHomeScreen(choices));
        EXPECT_EQ(device.GetCreatedCount() - created, row.reopened);
        EXPECT_EQ(IsSoundOn(), row.on);
        EXPECT_EQ(IsStreamingEnabled(), row.on);
        EXPECT_EQ(GetSoundManager() != nullptr, row.on);
        // The stereo setting is applied in every row, even where the choice shuts the sound down.
        EXPECT_TRUE(IsStereoInverted());
        // The library has to let go of its streams and its device before the virtual device is
        // unset, because that is a local which is destroyed at the end of the row.
        CloseSoundStreams();
        SetStreamingEnabled(false);
        ShutdownSound();
        SetStereoInvert(false);
        SetVirtualSoundDevice(nullptr);
        GetShellServices() = fakes;
    }
}

} // namespace
