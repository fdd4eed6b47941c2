/*
 * Runs the start-up controller from its first screen to its exit code without anyone at the
 * screens. A subclass hands each screen it builds to a scripted step, which writes the screen's
 * results and returns its ending byte. The fixture adds listed devices, a mouse process and a pump
 * callback that moves the fake clock, so the closing fade needs no real waiting. The tests then
 * compare exit codes, template names and handed-back choices, and check when the home music is
 * deleted. A script has to be filled before Execute or Run, because a screen with no step left
 * throws.
 */
#include "frontend/catalog_dir.h"
#include "frontend/home_screen.h"
#include "frontend/load_screen.h"
#include "frontend/login_screen.h"
#include "frontend/menu_screen.h"
#include "frontend/options_screen.h"
#include "frontend/startup_controller.h"
#include "frontend/startup_devices.h"
#include "frontend/startup_links.h"
#include "media/sound_setup.h"
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/music_task.h"
#include "startup_fakes.h"

#include <deque>

namespace {

// The controller with scripted screens: each screen it builds is handed, unrun, to the next
// step of the script, which fills the screen's results and gives its result byte.
class CScriptedAccueil : public CAccueil {
public:
    using CAccueil::CAccueil;
    using CStep = std::function<unsigned char(CWidgetInterface&)>;
    // Holds one step for each screen built, used from the front. A screen that is built again,
    // such as options after a false result, uses up another step.
    std::deque<CStep> m_Script;
    // Template names in the order the screens were built. They end in 28 at the default width and
    // in 26 at width 640, so home is "Acc28" in most scripts.
    std::vector<std::string> m_Shown;
    // Optional hook, called once the screen is built but before its step answers, so a test can
    // look at the controller while the screen is still open.
    std::function<void()> m_OnScreen;

protected:
    // Takes the place of the real screen loop. The name is recorded before the script is checked,
    // so the exception for a script that is too short can say which screen had no step.
    unsigned char RunScreen(CWidgetInterface& screen) override {
        m_Shown.push_back(screen.GetTemplateName().c_str());
        if (m_OnScreen) m_OnScreen();
        if (m_Script.empty()) throw std::runtime_error("no step left for " + m_Shown.back());
        // The step is moved out first because pop_front destroys the element. Once popped it no
        // longer counts, so an empty script after a run means that each step was used.
        CStep step = std::move(m_Script.front());
        m_Script.pop_front();
        return step(screen);
    }
};

// The cast is checked at run time: a step that meets another type of screen than the script
// expects throws instead of writing into the wrong object.
template <class Screen> Screen& As(CWidgetInterface& screen) {
    auto* typed = dynamic_cast<Screen*>(&screen);
    if (!typed) throw std::runtime_error("unexpected screen");
    return *typed;
}

// Captures by value, because the step runs long after this call has returned. With quit true the
// controller ends with exit code 1; otherwise it goes on to home with the given profile.
CScriptedAccueil::CStep Login(int profile, bool quit = false) {
    return [=](CWidgetInterface& screen) {
        As<CIntLogin>(screen).m_Profile = profile;
        return static_cast<unsigned char>(quit);
    };
}
// The result picks the next move: 1 leaves with code 2, 2 leaves with code 3, 3 opens load, 4
// opens options and 5 goes back to login. With -1 the quit byte decides: true leaves with code 1,
// false builds home again.
CScriptedAccueil::CStep Home(int result, bool quit = false) {
    return [=](CWidgetInterface& screen) {
        As<CIntAccueil>(screen).m_Result = result;
        return static_cast<unsigned char>(quit);
    };
}
// Sets the side and the slot of that same side. Load(0, 2, false) leaves with code 4, while a true
// byte means cancelled and brings home back, whatever slot was set.
CScriptedAccueil::CStep Load(int side, int slot, bool cancelled) {
    return [=](CWidgetInterface& screen) {
        auto& load = As<CIntChargement>(screen);
        load.m_Side = static_cast<unsigned char>(side);
        load.SetSlot(side, slot);
        return static_cast<unsigned char>(cancelled);
    };
}

class StartupControllerTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        // Has to come before any controller is made, since the constructor already looks up the
        // current display and the selected driver by name.
        SetStartupDevices(&m_Devices);
        m_pMouse = new CMouse;
        ASSERT_TRUE(AddProcess(m_pMouse, true, false, true));
        // Each frame moves the clock on by half a second and counts itself.
        m_System.m_OnPump = [this] {
            // At half a second a frame, the two-second closing fade is over in about four frames.
            m_Clock.m_Now += 0.5;
            ++m_Frames;
            // Turns a controller that would never finish into a failed test instead of a hang.
            if (m_Frames > 1000) throw std::runtime_error("the controller did not end");
        };
    }
    void TearDown() override {
        // The callback captures this fixture and the devices are one of its members, so both are
        // unhooked before the base class tears down the rest.
        m_System.m_OnPump = nullptr;
        SetStartupDevices(nullptr);
        FrontEndTest::TearDown();
    }
    // With played false the controller starts on login, with true on home. The 3 and 4 are the
    // voice and text languages, and the last argument, false here, selects the options template
    // without languages ("Opt28", not "Opl28").
    std::unique_ptr<CScriptedAccueil> Make(int profile, bool played = false) {
        return std::make_unique<CScriptedAccueil>(profile, true, false, true, false, true, played,
                                                  80, 3, 4, false);
    }

    CListedDevices m_Devices;
    CMouse* m_pMouse = nullptr;
    // Counts across the whole test and is not reset between controllers, so the limit of 1000 is
    // shared by all the runs of one test.
    int m_Frames = 0;
};

TEST_F(StartupControllerTest, EachTransitionLeadsToItsScreenWithItsExitCode) {
    using CSteps = std::vector<CScriptedAccueil::CStep>;
    // One path through the screens: the steps to play, the template names expected in order and
    // the code Execute has to return. The steps and the names shown must match in number.
    struct Case {
        const char* what;
        bool played;
        CSteps steps;
        std::vector<std::string> shown;
        int exitCode;
    };
    const Case cases[] = {
        {"login quit", false, {Login(1, true)}, {"Log28"}, 1},
        {"new game", false, {Login(2), Home(1)}, {"Log28", "Acc28"}, 2},
        {"continue", false, {Login(2), Home(2)}, {"Log28", "Acc28"}, 3},
        {"load, cancel, load a game",
         false,
         {Login(3), Home(3), Load(1, 4, true), Home(3), Load(0, 2, false)},
         {"Log28", "Acc28", "Loa28", "Acc28", "Loa28"},
         4},
        {"options and back",
         false,
         {Login(1), Home(4), [](CWidgetInterface&) { return static_cast<unsigned char>(true); },
          Home(1)},
         {"Log28", "Acc28", "Opt28", "Acc28"},
         2},
        {"options built again until closed",
         true,
         {Home(4), [](CWidgetInterface&) { return static_cast<unsigned char>(false); },
          [](CWidgetInterface&) { return static_cast<unsigned char>(true); }, Home(1, true)},
         {"Acc28", "Opt28", "Opt28", "Acc28"},
         1},
        {"back to the profiles",
         false,
         {Login(4), Home(5), Login(5), Home(1)},
         {"Log28", "Acc28", "Log28", "Acc28"},
         2},
        {"quit confirmed", false, {Login(1), Home(-1, true)}, {"Log28", "Acc28"}, 1},
        {"quit refused and credits closed rebuild home",
         false,
         {Login(1), Home(-1), Home(-1), Home(2)},
         {"Log28", "Acc28", "Acc28", "Acc28"},
         3},
        {"a game already played opens on home", true, {Home(1)}, {"Acc28"}, 2},
    };
    for (const Case& c : cases) {
        auto controller = Make(1, c.played);
        EXPECT_EQ(controller->m_Screen, c.played ? CAccueil::kHome : CAccueil::kLogin) << c.what;
        // Copied, not moved, because the table of cases is const.
        for (const auto& step : c.steps) controller->m_Script.push_back(step);
        EXPECT_EQ(controller->Execute(), c.exitCode) << c.what;
        EXPECT_EQ(controller->m_Shown, c.shown) << c.what;
        // Too few steps throw in RunScreen; this catches the opposite, a controller that left
        // before it had used them all.
        EXPECT_TRUE(controller->m_Script.empty()) << c.what;
        EXPECT_EQ(controller->m_Screen, CAccueil::kLeave) << c.what;
        // Leaving hides the pointer and the mouse is shared by all the cases, so it is shown again
        // before the next one.
        m_pMouse->m_bVisible = true;
    }
}

TEST_F(StartupControllerTest, ChoicesOfTheScreensAreHandedBack) {
    auto controller = Make(2);
    // Side 0 and slot 6 both differ from the starting values 1 and -1, so the checks below can
    // only pass if the load screen's choices were copied back.
    controller->m_Script = {Login(3), Home(3), Load(0, 6, false)};
    EXPECT_EQ(controller->Execute(), 4);
    EXPECT_EQ(controller->m_ChosenProfile, 3);
    EXPECT_EQ(controller->m_Side, 0);
    EXPECT_EQ(controller->m_LoadSlot, 6);
    // A player who never opens the load screen leaves with side 1 and slot -1.
    auto other = Make(2);
    other->m_Script = {Login(5), Home(1)};
    EXPECT_EQ(other->Execute(), 2);
    EXPECT_EQ(other->m_ChosenProfile, 5);
    EXPECT_EQ(other->m_Side, 1);
    EXPECT_EQ(other->m_LoadSlot, -1);
}

TEST_F(StartupControllerTest, BackToLoginShowsTheStartProfile) {
    auto controller = Make(2);
    // Collects the profile each screen was built with, read before the step overwrites it. The
    // steps keep a reference to this vector, so it has to outlive Execute.
    std::vector<int> built;
    auto login = [&](int pick) {
        return [&built, pick](CWidgetInterface& screen) {
            auto& typed = As<CIntLogin>(screen);
            built.push_back(typed.m_Profile);
            typed.m_Profile = pick;
            return static_cast<unsigned char>(false);
        };
    };
    auto home = [&](int result) {
        return [&built, result](CWidgetInterface& screen) {
            auto& typed = As<CIntAccueil>(screen);
            built.push_back(typed.m_Profile);
            typed.m_Result = result;
            return static_cast<unsigned char>(false);
        };
    };
    controller->m_Script = {login(4), home(5), login(5), home(1)};
    EXPECT_EQ(controller->Execute(), 2);
    // Login built with 2 both times; home with the profile picked just before.
    EXPECT_EQ(built, (std::vector<int>{2, 4, 2, 5}));
}

TEST_F(StartupControllerTest, OptionsValuesComeBackButNotTheLanguages) {
    // The current display and the selected driver are both second in their lists, so the expected
    // index 1 cannot be mistaken for a default of 0 or for the -1 that means not found.
    m_Devices.m_Displays = {{"primary", "Carte A", true}, {"second", "Carte B", false}};
    m_Devices.m_CurrentDisplay = "second";
    m_Devices.m_Drivers = {Driver("Son A", true, true), Driver("Son B", false, false)};
    m_Devices.m_SelectedDriver = "Son B";
    // Built by hand because Make passes false as the last argument; true is what gives the "Opl28"
    // template with languages.
    auto controller =
        std::make_unique<CScriptedAccueil>(1, true, false, true, false, true, true, 80, 3, 4, true);
    EXPECT_EQ(controller->m_DisplayDevice, 1);
    EXPECT_EQ(controller->m_SoundDriver, 1);
    controller->m_Script = {Home(4),
                            [](CWidgetInterface& screen) {
                                auto& options = As<CIntOptions>(screen);
                                EXPECT_EQ(options.m_SoundDriver, 1);
                                EXPECT_EQ(options.m_DisplayDevice, 1);
                                EXPECT_EQ(options.m_VoiceLanguage, 3);
                                EXPECT_EQ(options.m_TextLanguage, 4);
                                EXPECT_EQ(options.m_MusicVolume, 100);
                                // Each value written from here on differs from what the controller
                                // should end up with by default or from what it passed in, and -1
                                // stands for no driver, whose name then reads as empty.
                                options.m_SoundDriver = -1;
                                options.m_DisplayDevice = 0;
                                options.m_bAcceleration = false;
                                options.m_bSoundInvert = true;
                                options.m_bShadows = false;
                                options.m_bWarpCache = true;
                                options.m_bLargeScreen = false;
                                options.m_VoicesLevel = 40;
                                // The screen changes the languages from 3 and 4 to 1 and 2, yet
                                // the controller must still hold 3 and 4 at the end: they go into
                                // the screen but are not read back.
                                options.m_VoiceLanguage = 1;
                                options.m_TextLanguage = 2;
                                return static_cast<unsigned char>(true);
                            },
                            Home(1)};
    EXPECT_EQ(controller->Execute(), 2);
    EXPECT_EQ(controller->m_Shown[1], "Opl28");
    EXPECT_EQ(controller->m_SoundDriver, -1);
    EXPECT_EQ(controller->GetSoundDriverName(), "");
    EXPECT_EQ(controller->m_DisplayDevice, 0);
    EXPECT_EQ(controller->GetDisplayDeviceName(), "primary");
    EXPECT_FALSE(controller->m_bAcceleration);
    EXPECT_TRUE(controller->m_bSoundInvert);
    EXPECT_FALSE(controller->m_bShadows);
    EXPECT_TRUE(controller->m_bWarpCache);
    EXPECT_FALSE(controller->m_bLargeScreen);
    EXPECT_EQ(controller->m_VoicesLevel, 40);
    EXPECT_EQ(controller->m_VoiceLanguage, 3);
    EXPECT_EQ(controller->m_TextLanguage, 4);
}

TEST_F(StartupControllerTest, DevicesAreFoundByExactName) {
    // The two names differ only in the case of one letter. A search that ignored case would stop
    // at index 0, so the expected 1 proves an exact match; the drivers below are set up the same
    // way.
    m_Devices.m_Displays = {{"Primary", "A", true}, {"primary", "B", true}};
    m_Devices.m_CurrentDisplay = "primary";
    m_Devices.m_Drivers = {Driver("son", false, false), Driver("Son", false, false)};
    m_Devices.m_SelectedDriver = "Son";
    auto found = Make(1);
    EXPECT_EQ(found->m_DisplayDevice, 1);
    EXPECT_EQ(found->m_SoundDriver, 1);
    EXPECT_EQ(found->GetSoundDriverName(), "Son");
    // The lookup happens when a controller is built, so a second one is needed to see the changed
    // names. Neither is in its list, which gives index -1 and an empty name.
    m_Devices.m_CurrentDisplay = "other";
    m_Devices.m_SelectedDriver = "";
    auto none = Make(1);
    EXPECT_EQ(none->m_DisplayDevice, -1);
    EXPECT_EQ(none->m_SoundDriver, -1);
    EXPECT_EQ(none->GetDisplayDeviceName(), "");
}

TEST_F(StartupControllerTest, WithoutSoundLeavingIsTheTwoSecondFadeOnly) {
    // Sound and streams on, but no driver chosen: no music.
    m_Audio.m_bSoundOn = true;
    m_Audio.m_bStreaming = true;
    CImageLock lock(m_System.m_Screen, kImageLockWrite);
    // Paints the whole 800 x 600 picture white, so that a black pixel at the end can only come
    // from the fade.
    for (uint32_t y = 0; y < 600; ++y)
        for (uint32_t x = 0; x < 800; ++x)
            reinterpret_cast<uint16_t*>(m_System.m_Screen.Row(static_cast<int>(y)))[x] = 0xFFFF;
    auto controller = Make(1, true);
    bool hiddenAtLeave = false;
    double leaveStart = 0;
    controller->m_Script = {[&](CWidgetInterface& screen) {
        As<CIntAccueil>(screen).m_Result = 1;
        // Home answers at this moment, so the time measured from here is that of leaving alone.
        leaveStart = m_Clock.m_Now;
        return static_cast<unsigned char>(false);
    }};
    // Replaces the fixture's callback with steps of 0.1 second. The fade can then be timed
    // closely: 2.0 seconds is about 20 frames, and the upper bound of 2.4 leaves room for four
    // more.
    m_System.m_OnPump = [&] {
        m_Clock.m_Now += 0.1;
        // Looks at the pointer while the fade is still running, which the check after Execute
        // could not tell apart from hiding it at the very end.
        if (controller->m_bLeaving && !hiddenAtLeave) hiddenAtLeave = !m_pMouse->m_bVisible;
        if (++m_Frames > 1000) throw std::runtime_error("the controller did not end");
    };
    EXPECT_EQ(controller->Execute(), 2);
    EXPECT_TRUE(hiddenAtLeave);
    EXPECT_FALSE(m_pMouse->m_bVisible);
    EXPECT_EQ(controller->m_pMusicTask, nullptr);
    EXPECT_TRUE(m_Audio.m_Calls.empty());
    const double took = m_Clock.m_Now - leaveStart;
    EXPECT_GE(took, 2.0);
    EXPECT_LE(took, 2.4);
    // The last picture stays black on the screen.
    EXPECT_EQ(reinterpret_cast<uint16_t*>(m_System.m_Screen.Row(300))[400], 0);
    EXPECT_EQ(controller->m_pSnapshot, nullptr);
    EXPECT_EQ(controller->m_pTransition, nullptr);
}

TEST_F(StartupControllerTest, TheHomeMusicPlaysUntilItHasFadedOut) {
    m_Audio.m_bSoundOn = true;
    m_Audio.m_bStreaming = true;
    m_Audio.m_FadeUpdates = 40; // the music's fade outlasts the picture's
    m_Devices.m_Drivers = {Driver("Son", false, false)};
    m_Devices.m_SelectedDriver = "Son";
    GetWidgetToolkit().m_InterfaceDir = "Interface\\";
    auto controller = Make(1, true);
    int fadeDoneFrame = 0;
    int musicGoneFrame = 0;
    controller->m_Script = {Home(2)};
    m_System.m_OnPump = [&] {
        m_Clock.m_Now += 0.1;
        ++m_Frames;
        // Frame numbers start at 1 here, so 0 can mean not seen yet, and only the first frame of
        // each event is kept.
        if (controller->m_bFadeDone && fadeDoneFrame == 0) fadeDoneFrame = m_Frames;
        if (controller->m_bLeaving && !controller->m_pMusicTask && musicGoneFrame == 0)
            musicGoneFrame = m_Frames;
        if (m_Frames > 1000) throw std::runtime_error("the controller did not end");
    };
    // Has to return nothing, since ASSERT_NE leaves the function it stands in with a plain return;
    // a failure there ends this hook and not the test.
    controller->m_OnScreen = [&] {
        ASSERT_NE(controller->m_pMusicTask, nullptr);
        EXPECT_EQ(controller->m_pMusicTask->m_Path, "Interface\\Sounds\\ACCUEIL2.QMS");
        EXPECT_TRUE(m_Audio.m_Slots[0].playing);
        EXPECT_EQ(m_Audio.m_Slots[0].volume, 100);
    };
    EXPECT_EQ(controller->Execute(), 3);
    // Shows that Execute waits for the music too: the task goes in a later frame than the end of
    // the picture's fade, and by then the stream is closed and the process gone.
    EXPECT_GT(musicGoneFrame, fadeDoneFrame);
    EXPECT_FALSE(m_Audio.m_Slots[0].open);
    EXPECT_EQ(FindProcess("MusicTask"), nullptr);
}

// The program's end from a screen (the frame limit, a closed window, a fatal exit from the pump)
// clears the process list, which deletes the music, before the controller goes: the controller
// deletes it no more.
TEST_F(StartupControllerTest, TheMusicTheProcessListDeletedAtTheEndIsNotDeletedAgain) {
    m_Audio.m_bSoundOn = true;
    m_Audio.m_bStreaming = true;
    m_Devices.m_Drivers = {Driver("Son", false, false)};
    m_Devices.m_SelectedDriver = "Son";
    auto controller = Make(1, true);
    // Begin alone starts the music, so the task can be examined without running a screen.
    ASSERT_TRUE(controller->Begin());
    ASSERT_NE(FindProcess("MusicTask"), nullptr);
    ClearProcessLayer();
    controller.reset();
    EXPECT_EQ(GetProcessList().GetCount(), 0);
}

TEST_F(StartupControllerTest, BadScreensAndWidthsAreFatal) {
    auto controller = Make(1);
    Warnings().clear();
    controller->m_Screen = 5;
    EXPECT_THROW(controller->Run(), std::domain_error);
    // An unknown screen number warns once and then throws; the unsupported widths below throw
    // without a warning.
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"CAccueil::Run - Ecran inconnu : 5"}));
    controller->m_Screen = CAccueil::kLogin;
    Warnings().clear();
    EXPECT_THROW(controller->SetEcran(0, 0), std::domain_error);
    EXPECT_EQ(Warnings().size(), 1u);
    // Going up from the leave screen changes nothing but the code.
    controller->SetEcran(CAccueil::kLeave, 2);
    controller->SetEcran(0, 7);
    EXPECT_EQ(controller->m_Screen, CAccueil::kLeave);
    EXPECT_EQ(controller->m_ExitCode, 7);
    // The login and options screens exist at 800 x 600 only; home and load at 640 too.
    SetWidgetResolution(640);
    struct Case {
        int screen;
        int width;
        bool fatal;
    };
    // The step's true byte ends home as a quit and load as a cancel, and Run returns 1 for both.
    // In the fatal cases the step is not expected to run.
    for (const Case& c : {Case{CAccueil::kLogin, 640, true}, Case{CAccueil::kOptions, 640, true},
                          Case{CAccueil::kHome, 640, false}, Case{CAccueil::kLoad, 640, false},
                          Case{CAccueil::kHome, 1024, true}, Case{CAccueil::kLoad, 1024, true}}) {
        SetWidgetResolution(c.width);
        auto one = Make(1);
        one->m_Screen = c.screen;
        one->m_Script = {[&](CWidgetInterface& screen) {
            EXPECT_EQ(screen.GetTemplateName().c_str()[3], '2');
            EXPECT_EQ(screen.GetTemplateName().c_str()[4], '6');
            return static_cast<unsigned char>(true);
        }};
        Warnings().clear();
        if (c.fatal) {
            // EXPECT_THROW checks only the type, so the exception is caught by hand to compare its
            // text. That comparison is byte by byte, so the accented letter must be encoded alike
            // here and where the message is made.
            try {
                one->Run();
                ADD_FAILURE() << c.screen << " " << c.width;
            } catch (const std::domain_error& error) {
                EXPECT_STREQ(error.what(), "Résolution inconnue !");
            }
            EXPECT_TRUE(Warnings().empty());
        } else {
            EXPECT_EQ(one->Run(), 1);
        }
    }
}

TEST_F(StartupControllerTest, AControllerDeletedBeforeLeavingTakesItsMusicAlong) {
    m_Audio.m_bSoundOn = true;
    m_Audio.m_bStreaming = true;
    m_Devices.m_Drivers = {Driver("Son", false, false)};
    m_Devices.m_SelectedDriver = "Son";
    auto controller = Make(1);
    ASSERT_TRUE(controller->Begin());
    EXPECT_NE(FindProcess("MusicTask"), nullptr);
    // The counterpart of the test with the cleared process list: here the task is still listed, so
    // the controller has to remove it itself.
    controller.reset();
    EXPECT_EQ(FindProcess("MusicTask"), nullptr);
}

TEST_F(StartupControllerTest, WithoutAScreenToFadeLeavingEndsAtOnce) {
    m_System.m_bHasScreen = false;
    auto controller = Make(1, true);
    controller->m_Script = {Home(1)};
    EXPECT_EQ(controller->Execute(), 2);
    EXPECT_LT(m_Frames, 5);
}

TEST_F(StartupControllerTest, TheShellReachesTheControllersThroughItsLinks) {
    m_Devices.m_Drivers = {Driver("Son", false, false)};
    m_Devices.m_SelectedDriver = "Son";
    // Emptied first, so that a link found afterwards must have been set by InstallStartupLinks.
    GetGameLinks() = CGameLinks();
    InstallStartupLinks();
    ASSERT_NE(GetGameLinks().CreateHomeScreen, nullptr);
    CHomeScreenSetup setup;
    setup.m_Profile = 3;
    setup.m_bGameStarted = true;
    setup.m_bLargeScreen = true;
    setup.m_VoicesLevel = 55;
    std::unique_ptr<CHomeScreenLink> home = GetGameLinks().CreateHomeScreen(setup);
    auto* controller = dynamic_cast<CAccueil*>(home.get());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->m_Screen, CAccueil::kHome);
    EXPECT_EQ(home->GetSoundDriverName(), "Son");
    const CHomeScreenChoices choices = home->GetChoices();
    EXPECT_EQ(choices.m_Profile, 3);
    EXPECT_EQ(choices.m_Side, 1);
    EXPECT_EQ(choices.m_SaveSlot, -1);
    EXPECT_EQ(choices.m_SoundDriver, 0);
    EXPECT_EQ(choices.m_VoicesLevel, 55);
    EXPECT_TRUE(choices.m_bLargeScreen);
    ASSERT_NE(GetGameLinks().CreateGameMenu, nullptr);
    std::unique_ptr<CGameMenuLink> menu = GetGameLinks().CreateGameMenu(2, true);
    auto* typed = dynamic_cast<CMenuJeu*>(menu.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->m_Profile, 2);
    EXPECT_EQ(typed->m_Side, 1);
    EXPECT_EQ(menu->GetSavedSlot(), -1);
    // The links outlast this test, so they are emptied again for the tests that follow, and the
    // thumbnail loader is cleared with them.
    GetGameLinks() = CGameLinks();
    SetSaveThumbnailLoader(nullptr);
}

} // namespace
