/*
 * Tests the program's start-up, fatal messages and shutdown against the fake system. A test
 * prepares drives, disc labels, settings, registry values and service hooks, then calls Start,
 * which turns an exit into a return code. It then checks the messages shown, the folders chosen
 * and the calls that reached the hooks. Hooks are lambdas without captures, so they pass their
 * findings to the tests through static variables, which are set again where an older value could
 * mislead.
 */
#include "foundation/task.h"
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/settings.h"
#include "shell_fixture.h"

#include <stdexcept>

namespace {

constexpr const char* kIni = "/game/System\\VALEOATH.INI";

class StartupTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A drive without a disc: the disc counts as present only once a test gives "/cd/" a
        // volume label.
        m_System.m_CdDrives = {"/cd/"};
    }
    // The file can be named because some tests move the install root, and with it the settings
    // file.
    void Ini(const char* section, const char* key, const std::string& value,
             const char* file = kIni) {
        m_System.SetIni(file, section, key, value);
    }
    // Runs the init hook: -1 when start-up went through, else the exit code.
    int Start() {
        try {
            OnAppInit(nullptr);
            return -1;
        } catch (const CFakeExit& exit) {
            return exit.code;
        }
    }
    // Gives the last message as "kind: text" in UTF-8, or an empty string if none was shown.
    std::string LastMessage() const {
        if (m_System.m_Messages.empty()) return "";
        return m_System.m_Messages.back().kind + ": " +
               CFakeShellSystem::Utf8(m_System.m_Messages.back().text);
    }
};

// One start-up with a given install type. An expected exit code of -1 means that start-up went
// through.
struct InstallTypeCase {
    const char* name;
    // True puts the game's own folder on a CD-ROM path, so the program counts as started from the
    // disc.
    bool fromDisc;
    const char* type;
    bool hasDrive;
    const char* volume; // the disc in the drive, or null
    // The replies to the disc prompts in order: 1 tries again, 2 cancels.
    std::vector<int> answers;
    int exitCode;
    std::string message;
    int prompts;
};

class InstallTypeTest : public StartupTest,
                        public ::testing::WithParamInterface<InstallTypeCase> {};

// Sets up the machine from the row, starts, and compares the exit code, the number of prompts and
// the message. A successful start must also leave the main task listed, and a failed one must not.
TEST_P(InstallTypeTest, FromDiscOrHardDisk) {
    const InstallTypeCase& c = GetParam();
    if (c.fromDisc) m_System.m_CdRomPaths = {"/game/"};
    if (!c.hasDrive) m_System.m_CdDrives.clear();
    if (c.volume) m_System.m_VolumeLabels["/cd/"] = c.volume;
    m_System.m_WarningAnswers = c.answers;
    Ini("Install", "Type", c.type);
    EXPECT_EQ(Start(), c.exitCode);
    int prompts = 0;
    // The comparison adds 1 for a prompt and 0 for another kind of message.
    for (const auto& message : m_System.m_Messages) prompts += message.kind == "warningW";
    EXPECT_EQ(prompts, c.prompts);
    // After a prompt the last message is the prompt itself, so its text is compared only in rows
    // without one.
    if (c.prompts == 0) {
        EXPECT_EQ(LastMessage(), c.message);
    }
    if (c.exitCode == -1) {
        EXPECT_TRUE(GetMainTask().m_bListed);
        EXPECT_STREQ(GetInstallState().m_InstallRoot.c_str(), "/game/");
    } else {
        EXPECT_FALSE(GetMainTask().m_bListed);
    }
}

const std::string kNoInstall = "error: Could not locate game installation:\nApplication aborted...";
const std::string kNoDrive = "error: Could not find CD-ROM drive:\nApplication aborted...";
const std::string kDvd = "errorW: DVD install type not yet supported:\nApplication aborted...";

// From the hard disk, flat and volatile start even without a drive, while cd needs a drive and a
// disc labelled VALEOATH1. A disc with another label is treated like an empty drive: the answers
// 1, 1, 2 lead to three prompts and exit code 1. From the disc only volatile starts; flat, cd and
// dvd end with the no-installation message, even with the right disc in the drive.
INSTANTIATE_TEST_SUITE_P(
    Types, InstallTypeTest,
    ::testing::Values(
        InstallTypeCase{"DiskFlat", false, "flat", true, nullptr, {}, -1, "", 0},
        InstallTypeCase{"DiskFlatWithoutDrive", false, "flat", false, nullptr, {}, -1, "", 0},
        InstallTypeCase{
            "DiskVolatileWithoutDrive", false, "volatile", false, nullptr, {}, -1, "", 0},
        InstallTypeCase{"DiskCdWithoutDrive", false, "cd", false, nullptr, {}, 1, kNoDrive, 0},
        InstallTypeCase{"DiskCdWithDisc", false, "cd", true, "VALEOATH1", {}, -1, "", 0},
        InstallTypeCase{"DiskCdCancel", false, "cd", true, nullptr, {2}, 1, "", 1},
        InstallTypeCase{"DiskCdRetryThenCancel", false, "cd", true, "OTHER", {1, 1, 2}, 1, "", 3},
        InstallTypeCase{"DiskDvd", false, "dvd", true, nullptr, {}, 1, kDvd, 0},
        InstallTypeCase{"DiskVolatile", false, "volatile", true, nullptr, {}, -1, "", 0},
        InstallTypeCase{"DiscFlat", true, "flat", true, nullptr, {}, 1, kNoInstall, 0},
        InstallTypeCase{"DiscCd", true, "cd", true, "VALEOATH1", {}, 1, kNoInstall, 0},
        InstallTypeCase{"DiscDvd", true, "dvd", true, nullptr, {}, 1, kNoInstall, 0},
        InstallTypeCase{"DiscVolatile", true, "volatile", true, nullptr, {}, -1, "", 0},
        InstallTypeCase{
            "DiscVolatileWithoutDrive", true, "volatile", false, nullptr, {}, -1, "", 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(StartupTest, CdPromptEndsWhenTheDiscArrives) {
    Ini("Install", "Type", "CD");
    // The disc appears while the prompt is on screen, so the retry finds it and no second prompt
    // follows. The label is in lower case to show that case does not matter.
    m_System.m_OnWarning = [&] { m_System.m_VolumeLabels["/cd/"] = "valeoath1"; };
    m_System.m_WarningAnswers = {1};
    EXPECT_EQ(Start(), -1);
    ASSERT_EQ(m_System.m_Messages.size(), 1u);
    EXPECT_EQ(LastMessage(), "warningW: Please insert\nOathvale CD #1\nin your CD player");
    EXPECT_STREQ(GetInstallState().m_DiscRoot.c_str(), "/cd/");
}

TEST_F(StartupTest, CatalogTextsComeFirst) {
    // No install type is set, and a start from the disc then fails with the no-installation
    // message, which is the text the catalog replaces.
    m_System.m_CdRomPaths = {"/game/"};
    Ini("Paths", "Locale", "Loc", "/game/System\\VALEOATH.INI");
    m_System.AddDataFolder("Loc\\english\\Catalogs");
    // Text 100 of the install catalog takes the place of the built-in English message. It is shown
    // through the wide-character call, hence the kind "errorW".
    m_System.SetCatalogText("Loc\\english\\Catalogs\\Install.cat", 100,
                            u"Installation introuvable");
    EXPECT_EQ(Start(), 1);
    EXPECT_EQ(LastMessage(), "errorW: Installation introuvable");
}

// The disc is in the second drive, so the search must pass over "/cd1/". The install root comes
// before the disc root in the data roots.
TEST_F(StartupTest, RootsAndDataRoots) {
    m_System.m_CdDrives = {"/cd1/", "/cd2/"};
    m_System.m_VolumeLabels["/cd2/"] = "VALEOATH1";
    // Written without a closing slash; the install root gets one.
    m_System.m_AppPath = "/opt/game";
    Ini("Install", "Type", "cd", "/opt/game/System\\VALEOATH.INI");
    EXPECT_EQ(Start(), -1);
    EXPECT_STREQ(GetInstallState().m_InstallRoot.c_str(), "/opt/game/");
    EXPECT_STREQ(GetInstallState().m_DiscRoot.c_str(), "/cd2/");
    EXPECT_EQ(m_System.m_DataRoots, (std::vector<std::string>{"/opt/game/", "/cd2/"}));
}

// The type is still read from the settings file under the application path, but once it turns out
// to be volatile the install root goes back to "/game/". The same folder then serves as the disc
// root.
TEST_F(StartupTest, VolatileFromTheHardDiskIgnoresTheAppPath) {
    m_System.m_AppPath = "/opt/game/";
    Ini("Install", "Type", "VOLATILE", "/opt/game/System\\VALEOATH.INI");
    EXPECT_EQ(Start(), -1);
    EXPECT_STREQ(GetInstallState().m_InstallRoot.c_str(), "/game/");
    EXPECT_STREQ(GetInstallState().m_DiscRoot.c_str(), "/game/");
}

TEST_F(StartupTest, NoExecutableFolder) {
    // With neither an executable folder nor an application path there is nothing to derive the
    // install root from.
    m_System.m_ExeFolder.reset();
    EXPECT_EQ(Start(), 1);
    EXPECT_EQ(LastMessage(), kNoInstall);
}

// A second copy ends with code 0 and without a message, unlike the failures, which end with 1.
TEST_F(StartupTest, SecondCopyEndsAtOnceWithZeroAndShutsDownSafely) {
    m_System.m_bInstanceTaken = true;
    EXPECT_EQ(Start(), 0);
    EXPECT_TRUE(m_System.m_Messages.empty());
    AppShutdown();
    // Called twice to show that a repeated shutdown does nothing more: both counts below stay at
    // one.
    AppShutdown();
    EXPECT_EQ(m_System.m_UnlockCount, 1);
    EXPECT_EQ(m_System.m_EjectDeviceCloseCount, 1);
}

TEST_F(StartupTest, DisplayAndStandingProcesses) {
    Ini("Warp", "Soft", "1");
    Ini("Display", "FullScreen", "0");
    m_System.SetRegistryText("Options", "display drv", "card");
    GetShellServices().CreateMouse = [] {
        // The cast makes the lambda return the base pointer. The log is created on the heap
        // because the process keeps a reference to it after the lambda has returned.
        return static_cast<CProcess*>(
            new CLogProcess(*new std::vector<std::string>, "Mouse", 100, 30200));
    };
    EXPECT_EQ(Start(), -1);
    EXPECT_EQ(m_System.m_SelectedDevice, "card");
    EXPECT_EQ(m_System.m_SelectedWidth, 800);
    EXPECT_EQ(m_System.m_SelectedHeight, 600);
    EXPECT_FALSE(m_System.m_bSelectedFullScreen);
    EXPECT_EQ(m_System.m_Caption, "Oathvale 2");
    EXPECT_EQ(m_System.m_SelectedKind, 1);
    EXPECT_EQ(m_System.m_MouseSpeedX, 2.0f);
    // Start-up leaves two processes, the input process at the head of the list and the mouse from
    // the hook. Of these only the mouse is marked to stay active.
    ASSERT_EQ(GetProcessList().GetCount(), 2);
    EXPECT_STREQ(GetProcessList().GetHead()->GetName(), "Master Input");
    CProcess* mouse = FindProcess("Mouse");
    ASSERT_NE(mouse, nullptr);
    EXPECT_TRUE(mouse->m_bKeepActive);
    EXPECT_FALSE(FindProcess("Master Input")->m_bKeepActive);
    EXPECT_TRUE(GetWindowWasActive());
    // Nothing else owns the log made in the hook, so the test frees it through the reference held
    // by the process.
    delete &static_cast<CLogProcess*>(mouse)->m_Log;
}

TEST_F(StartupTest, AMachineLayerThatCannotStartEndsStartUp) {
    m_System.m_bPlatformStarts = false;
    EXPECT_EQ(Start(), 1);
    EXPECT_EQ(LastMessage(), "error: Could not initialize display:\nApplication aborted...");
    // A start that fails this early must still give back the instance lock.
    EXPECT_FALSE(m_System.m_bLocked);
}

// The machine layer starts here, but the display mode is refused. The user sees the same message
// in both cases.
TEST_F(StartupTest, DisplayFailureIsFatal) {
    m_System.m_bSelectOk = false;
    EXPECT_EQ(Start(), 1);
    EXPECT_EQ(LastMessage(), "error: Could not initialize display:\nApplication aborted...");
}

// One saved driver choice and the driver index and stereo setting expected after start-up.
struct SoundCase {
    const char* saved; // null: missing
    int invert;
    int selected; // -1: none
    bool inverted;
};

class SoundTest : public StartupTest, public ::testing::WithParamInterface<SoundCase> {
protected:
    // Static because the service hooks capture nothing and can reach only static data.
    static inline int s_Selected;
    static inline bool s_Inverted;
    static inline float s_Distances[3];
    static inline bool s_Streams;
};

TEST_P(SoundTest, DriverChoice) {
    const SoundCase& c = GetParam();
    // These values outlive a test, so they are set back before the hooks run; -1 remains if no
    // driver is selected.
    s_Selected = -1;
    s_Inverted = false;
    s_Streams = false;
    if (c.saved) m_System.SetRegistryText("Options", "sound drv", c.saved);
    m_System.SetRegistryInt("Options", "sound invert", c.invert);
    CShellServices& services = GetShellServices();
    services.InitSoundManager = [](float minimum, float maximum, float rolloff) {
        s_Distances[0] = minimum;
        s_Distances[1] = maximum;
        s_Distances[2] = rolloff;
        return true;
    };
    services.GetSoundDriverCount = [] { return 2; };
    services.GetSoundDriverName = [](int index) { return index ? "second" : "first"; };
    services.SelectSoundDriver = [](int index, bool sound3d) {
        EXPECT_TRUE(sound3d);
        s_Selected = index;
        return true;
    };
    services.SetStereoInvert = [](bool on) { s_Inverted = on; };
    services.InitSoundStreams = [] { s_Streams = true; };
    EXPECT_EQ(Start(), -1);
    EXPECT_EQ(s_Selected, c.selected);
    EXPECT_EQ(s_Inverted, c.inverted);
    // The streams are started in every row, also when the user chose no sound driver.
    EXPECT_TRUE(s_Streams);
    EXPECT_EQ(s_Distances[0], 3.0f);
    EXPECT_EQ(s_Distances[1], 30.0f);
    EXPECT_EQ(s_Distances[2], 1.0f);
}

// A missing name and the unknown name "gone" both fall back to driver 0. With "_none_" no driver
// is selected, and the saved stereo inversion is not applied although it is 1.
INSTANTIATE_TEST_SUITE_P(Drivers, SoundTest,
                         ::testing::Values(SoundCase{nullptr, 0, 0, false},
                                           SoundCase{"second", 0, 1, false},
                                           SoundCase{"second", 1, 1, true},
                                           SoundCase{"gone", 0, 0, false},
                                           SoundCase{"_none_", 1, -1, false}));

// One value of the Movies setting, the number of numbered logos that exist, and the names expected
// in playing order.
struct LogoCase {
    const char* movies;
    int existing; // numbered logos that exist
    std::vector<std::string> played;
};

class LogoTest : public StartupTest, public ::testing::WithParamInterface<LogoCase> {
protected:
    static inline std::vector<std::string> s_Played;
    static inline int s_Existing;
};

TEST_P(LogoTest, NumberedLogoRepeatsOnlyWhileMoviesIsZeroAndTheMovieExists) {
    s_Played.clear();
    s_Existing = GetParam().existing;
    Ini("Paths", "Movies", "Films");
    if (*GetParam().movies) Ini("Sound", "Movies", GetParam().movies);
    // Stands in for the movie player. It records the name before it answers, so a movie that does
    // not exist appears in the list too.
    GetShellServices().PlayMovie = [](const char* folder, const char* name, const char*, int size) {
        EXPECT_STREQ(folder, "Films\\");
        EXPECT_EQ(size, 25);
        s_Played.push_back(name);
        const std::string text = name;
        // "LogoK" and "LogoP" have five characters and no number, so they succeed at once. A
        // longer name such as "LogoP2" goes on to have its number read.
        if (text.size() <= 5 || text.rfind("LogoP", 0) != 0) return true;
        return std::stoi(text.substr(5)) < s_Existing;
    };
    EXPECT_EQ(Start(), -1);
    EXPECT_EQ(s_Played, GetParam().played);
}

// With Movies missing or at 50 the numbered logo is played once. At 0 it repeats: with three
// existing logos, LogoP0 to LogoP2 succeed and the failed attempt at LogoP3 ends the series. With
// none existing, LogoP0 is tried and already fails.
INSTANTIATE_TEST_SUITE_P(
    Logos, LogoTest,
    ::testing::Values(LogoCase{"", 5, {"LogoK", "LogoP", "LogoP0"}},
                      LogoCase{"50", 5, {"LogoK", "LogoP", "LogoP0"}},
                      LogoCase{"0", 3, {"LogoK", "LogoP", "LogoP0", "LogoP1", "LogoP2", "LogoP3"}},
                      LogoCase{"0", 0, {"LogoK", "LogoP", "LogoP0"}}));

// Needs both the FastVoices value and a disc to copy from. No preset is available here, so the
// choice falls to preset 0 and the folders are those of english.
TEST_F(StartupTest, VoicesAreCopiedOnceWhenAsked) {
    static std::string source;
    static std::string destination;
    static int count;
    Ini("Install", "Type", "cd");
    Ini("Paths", "Locale", "Loc");
    m_System.m_VolumeLabels["/cd/"] = "VALEOATH1";
    m_System.SetRegistryInt("Options", "FastVoices", 1);
    // A copy task that reports its modal result on its first run, so start-up can go on without
    // any files being copied.
    class CCopy : public CProcess {
    public:
        CCopy() : CProcess("Copy_Voices_Task", -1, 100, 100) {}
        bool Begin() override { return true; }
        int Run() override {
            m_bModalDone = true;
            m_ModalResult = 1;
            return 1;
        }
        bool Draw() override { return true; }
    };
    GetShellServices().CreateCopyVoicesTask = [](const char* from, const char* to, int files) {
        source = from;
        destination = to;
        count = files;
        return static_cast<CProcess*>(new CCopy);
    };
    EXPECT_EQ(Start(), -1);
    EXPECT_EQ(source, "/cd/Loc\\english\\Voices\\");
    EXPECT_EQ(destination, "/game/Loc\\english\\Voices\\");
    EXPECT_EQ(count, 2485);
    // The parent folder is created before its Voices folder, and both are named without the
    // closing backslash that the copy task receives.
    EXPECT_EQ(m_System.m_CreatedFolders,
              (std::vector<std::string>{"/game/Loc\\english", "/game/Loc\\english\\Voices"}));
    // Written once the task has reported success with the result 1.
    EXPECT_EQ(m_System.GetRegistryInt("Current profile", "FVInstalled"), 1);
}

TEST_F(StartupTest, FatalMessagesShowTheirTextUnchangedAndCutLongOnes) {
    try {
        // The percent signs arrive as an argument, so they must be shown as they are and not be
        // formatted a second time.
        FatalMessage(1, "%s", "100% sure %d");
    } catch (const CFakeExit&) {
    }
    EXPECT_EQ(LastMessage(), "error: 100% sure %d");
    try {
        FatalMessage(1, "%s", std::string(3000, 'x').c_str());
    } catch (const CFakeExit&) {
    }
    // 3000 characters are cut to 1023, which leaves room for the terminator in a buffer of 1024.
    EXPECT_EQ(m_System.m_Messages.back().text.size(), 1023u);
}

TEST_F(StartupTest, RuntimeExceptionIsShownThenEverythingIsReleased) {
    EXPECT_EQ(Start(), -1);
    // The percent sign in the exception text must survive as well. The handler returns to the test
    // here, so what it released can be checked below.
    OnAppException(std::runtime_error("bad 50% data"));
    EXPECT_EQ(LastMessage(), "error: Run-Time Exception:\n\nbad 50% data");
    EXPECT_TRUE(GetProcessList().IsEmpty());
    EXPECT_TRUE(m_System.m_DataRoots.empty());
    EXPECT_FALSE(m_System.m_bLocked);
}

// Counts its deletions: a process deleted twice would count two (and the sanitizer would stop).
class CCountedProcess : public CProcess {
public:
    // The game process gets the fixed id 1 and any other gets -1, so the two processes of the
    // shutdown test differ in kind.
    explicit CCountedProcess(const char* name)
        : CProcess(name, name[0] == 'G' ? 1 : -1, 100, 100) {}
    ~CCountedProcess() override { ++s_Deleted; }
    bool Begin() override { return true; }
    int Run() override { return 1; }
    bool Draw() override { return true; }
    static inline int s_Deleted = 0;
};

// An exception leaves shutdown half done, and OnAppException has to finish it. The step that threw
// must not run again, and the processes must be deleted exactly once, whichever call reached them.
TEST_F(StartupTest, ShutdownInterruptedByAnExceptionFinishesWithoutRepeatingAStep) {
    EXPECT_EQ(Start(), -1);
    CCountedProcess::s_Deleted = 0;
    AddProcess(new CCountedProcess("Game"), false, false, true);
    AddProcess(new CCountedProcess("other"), false, false, true);
    static int closes;
    closes = 0;
    // Throws on every call, so a shutdown that repeated this step would fail again and raise the
    // count to two.
    GetShellServices().CloseSaveIfOpen = [] {
        ++closes;
        throw std::runtime_error("disk full");
    };
    try {
        OnAppExit(nullptr);
        FAIL() << "the exception did not come through";
    } catch (const std::exception& exception) {
        OnAppException(exception);
    }
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(CCountedProcess::s_Deleted, 2);
    EXPECT_TRUE(GetProcessList().IsEmpty());
    EXPECT_EQ(m_System.m_UnlockCount, 1);
    // With everything released already, a further shutdown must leave the counts at one.
    AppShutdown();
    EXPECT_EQ(m_System.m_UnlockCount, 1);
    EXPECT_EQ(m_System.m_PlatformStopCount, 1);
}

TEST_F(StartupTest, SaveVersionIsSet) {
    static int version;
    static int revision;
    GetShellServices().SetSaveVersion = [](int v, int r) {
        version = v;
        revision = r;
    };
    EXPECT_EQ(Start(), -1);
    EXPECT_EQ(version, 4);
    EXPECT_EQ(revision, 56);
}

// Follows several settings into one toolkit call. Hebrew is the only preset with a Catalogs
// folder, so it supplies the catalog path and the reading direction. It names no font, so the
// built-in "arial" is used with the size 17 from the settings file.
TEST_F(StartupTest, WidgetToolkitGetsTheInterfaceFolderCatalogAndPresetFont) {
    static std::string call;
    static bool rightToLeft;
    rightToLeft = false;
    Ini("Paths", "Interface", "Interface");
    Ini("Paths", "Locale", "Loc");
    Ini("Fonts", "InterfSize", "17");
    m_System.AddDataFolder("Loc\\hebrew\\Catalogs");
    m_System.SetIni("/game/Loc\\hebrew\\locale.ini", "Language", "RTLReading", "true");
    GetShellServices().InitWidgetToolkit = [](const char* templates, const char* suffix,
                                              const char* sprites, const char* catalog,
                                              const char* font, int size) {
        // The arguments are joined with bars so that one comparison checks their values and order.
        // The interface folder is passed twice, for templates and for sprites, with a backslash
        // added.
        call = std::string(templates) + "|" + suffix + "|" + sprites + "|" + catalog + "|" + font +
               "|" + std::to_string(size);
    };
    GetShellServices().SetRightToLeft = [](bool on) { rightToLeft = on; };
    EXPECT_EQ(Start(), -1);
    EXPECT_EQ(call, "Interface\\|.txt|Interface\\|Loc\\hebrew\\Catalogs\\tales.cat|arial|17");
    EXPECT_TRUE(rightToLeft);
}

} // namespace
