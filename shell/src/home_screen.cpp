/*
 * Runs the home screen and turns what the player picks there into a running game. HomeScreenStep
 * is the entry, reached through the service table that InstallGameServices fills; it calls
 * RunHomeScreen, which shows the screen at 800 by 600, saves the options, then brings display and
 * sound in line with them. The result travels in CHomeChoices, from which the step builds a CGame
 * and hands it to the process list. One shared CDisplayState remembers the device and kind last
 * opened, so that the display is reopened only when a choice calls for it.
 */
#include "shell/home_screen.h"

#include "foundation/archive.h"
#include "foundation/process.h"
#include "shell/game.h"
#include "shell/game_links.h"
#include "shell/install.h"
#include "shell/process_layer.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/shell_system.h"
#include "shell/startup.h"

#include <cstdio>

namespace {

constexpr const char* kCaption = "Oathvale 2";
constexpr const char* kDisplayFailure = "Could not initialize display:\nApplication aborted...";
// The Warp/Soft setting picks between the first two; the third is used when acceleration is
// switched off.
enum : int { kKindAccelerated = 0, kKindSoft = 1, kKindSoftware = 3 };

// The width is not kept here, because the shell system reports it.
struct CDisplayState {
    bool known = false;
    CString device;
    int kind = kKindAccelerated;
};

CDisplayState& Display() {
    static CDisplayState state;
    return state;
}

// What start-up opened, until the home screen opens the display itself.
void KnowDisplay() {
    CDisplayState& display = Display();
    // Without this early return, a second home screen would overwrite what ReopenDisplay recorded
    // with the start-up values.
    if (display.known) return;
    display.known = true;
    display.device = GetShellSettings().m_DisplayDriver;
    display.kind = GetSettingInt("Warp", "Soft", 0, false) == 1 ? kKindSoft : kKindAccelerated;
}

int AcceleratedKind() {
    return GetSettingInt("Warp", "Soft", 0, false) == 1 ? kKindSoft : kKindAccelerated;
}

// Opens the display and gives the toolkit and the pointer the new screen.
void ReopenDisplay(const CString& device, int width, int height, int kind, bool cursorVisible) {
    CShellSystem& system = GetShellSystem();
    // As at start-up: any value but 0 is full screen.
    const bool fullScreen = GetSettingInt("Display", "FullScreen", 1, false) != 0;
    if (!system.SelectDisplayDevice(device.c_str(), width, height, fullScreen, kCaption, kind))
        FatalMessage(1, "%s", kDisplayFailure);
    // RunHomeScreen compares its choices with these two values, so they have to follow each
    // opening.
    Display().device = device;
    Display().kind = kind;
    system.SetWindowBigIcon();
    const CShellServices& services = GetShellServices();
    if (services.SetWidgetResolution) services.SetWidgetResolution(-1);
    // The old pointer process leaves the list before it is deleted, so the list never holds a dead
    // pointer. A new one is then made for the new screen.
    if (CProcess* mouse = FindProcess("mouse")) {
        RemoveProcess(mouse);
        delete mouse;
    }
    if (services.CreateMouse) {
        if (CProcess* mouse = services.CreateMouse()) {
            AddProcess(mouse, true, false, true);
            if (services.ShowMouseCursor) services.ShowMouseCursor(mouse, cursorVisible);
        }
    }
}

void ShowMouse(bool visible) {
    const CShellServices& services = GetShellServices();
    CProcess* mouse = FindProcess("Mouse");
    if (mouse && services.ShowMouseCursor) services.ShowMouseCursor(mouse, visible);
}

// Seconds of the day and the date, compared field by field as unsigned numbers.
bool IsNewer(const CSaveHeader& a, const CSaveHeader& b) {
    // Fields run from most to least significant, and the time is folded into one number: 10:05:00
    // gives 36300 and beats 10:04:59 with 36299, but only if the three fields before it are equal.
    const unsigned keyA[4] = {a.m_Utc[3], a.m_Utc[2], a.m_Utc[1],
                              a.m_Utc[4] * 3600 + a.m_Utc[5] * 60 + a.m_Utc[6]};
    const unsigned keyB[4] = {b.m_Utc[3], b.m_Utc[2], b.m_Utc[1],
                              b.m_Utc[4] * 3600 + b.m_Utc[5] * 60 + b.m_Utc[6]};
    for (int i = 0; i < 4; ++i)
        if (keyA[i] != keyB[i]) return keyA[i] > keyB[i];
    // Equal times are not newer, so on a tie the caller keeps the save it read first.
    return false;
}

} // namespace

// Called straight after the screen closes and before its result code is looked at, so the options
// are kept even when the player leaves without starting a game.
void SaveOptions(CHomeScreenLink& controller) {
    const CHomeScreenChoices choices = controller.GetChoices();
    SetSettingInt("Current profile", "user", choices.m_Profile, true);
    // The copy in memory must change too: the search for the latest save in RunHomeScreen takes
    // the profile from here.
    GetShellSettings().m_CurrentProfile = choices.m_Profile;
    char section[16];
    // Profile 3 gives the section "Profile03".
    std::snprintf(section, sizeof section, "Profile%02u", static_cast<unsigned>(choices.m_Profile));
    SetSettingInt(section, "Side", choices.m_Side ? 1 : 0, true);
    SetSettingString("Options", "display drv", controller.GetDisplayDeviceName().c_str(), true);
    SetSettingInt("Options", "display size", choices.m_bLargeScreen ? 1 : 0, true);
    SetSettingInt("Options", "display accel", choices.m_bAccelerated ? 1 : 0, true);
    SetSettingInt("Options", "display shadow", choices.m_bShadows ? 1 : 0, true);
    SetSettingInt("Options", "warp cache", choices.m_bWarpCache ? 1 : 0, true);
    SetSettingInt("Options", "voices level", choices.m_VoicesLevel, true);
    const CString driver = controller.GetSoundDriverName();
    // An empty name stands for no sound and is stored as a word of its own.
    SetSettingString("Options", "sound drv", driver.IsEmpty() ? "_none_" : driver.c_str(), true);
    SetSettingInt("Options", "sound invert", choices.m_bStereoInverted ? 1 : 0, true);
}

// Returns false only when the screen ends with a code other than new game, continue or load. The
// caller must have checked that CreateHomeScreen is set, since it is called here untested.
bool RunHomeScreen(CHomeChoices& out) {
    KnowDisplay();
    CShellSystem& system = GetShellSystem();
    const CShellServices& services = GetShellServices();
    out = CHomeChoices();
    CString side;
    GetSettingString("Debug", "Side", side, "celte", false);
    out.m_Christian = side == "paladin" ? 1 : 0;
    // The voice level falls back in two steps: the saved option, then Sound/Voices, then 100. With
    // no saved option and Sound/Voices at 70, the result is 70.
    const int voices = GetSettingInt("Sound", "Voices", 100, false);
    out.m_VoicesVolume = GetSettingInt("Options", "voices level", voices, true);
    out.m_MoviesVolume = GetSettingInt("Sound", "Movies", 100, false);
    CString device;
    GetSettingString("Options", "display drv", device, "display", true);

    const int accel = GetSettingInt("Options", "display accel", 1, true);
    // Only the width is tested. A display already 800 wide stays open and just gets its pointer
    // back.
    if (system.GetDisplayWidth() != 800)
        ReopenDisplay(device, 800, 600, accel == 1 ? AcceleratedKind() : kKindSoftware, true);
    else
        ShowMouse(true);

    const CGameLinks& links = GetGameLinks();
    CHomeScreenSetup setup;
    setup.m_Profile = GetShellSettings().m_CurrentProfile;
    setup.m_bAccelerated = accel == 1;
    setup.m_bStereoInverted = GetSettingInt("Options", "sound invert", 0, true) == 1;
    setup.m_bShadows = GetSettingInt("Options", "display shadow", 0, true) == 1;
    setup.m_bWarpCache = GetSettingInt("Options", "warp cache", 1, true) == 1;
    setup.m_bLargeScreen = GetSettingInt("Options", "display size", 0, true) == 1;
    setup.m_bGameStarted = IsGameStarted();
    setup.m_VoicesLevel = out.m_VoicesVolume;
    std::unique_ptr<CHomeScreenLink> controller = links.CreateHomeScreen(setup);
    if (!controller) return true;
    const int code = controller->Execute();
    SaveOptions(*controller);
    const CHomeScreenChoices choices = controller->GetChoices();
    switch (code) {
    case CHomeScreenLink::kNewGame:
        break;
    // Slot 0 exists once for each side; which one to load is settled near the end by comparing
    // their times.
    case CHomeScreenLink::kContinue:
        out.m_bLoad = true;
        out.m_SaveSlot = 0;
        break;
    case CHomeScreenLink::kLoad:
        out.m_bLoad = true;
        out.m_SaveSlot = choices.m_SaveSlot;
        out.m_Christian = choices.m_Side;
        break;
    default:
        return false;
    }
    ShowMouse(false);

    const int width = choices.m_bLargeScreen ? 800 : 640;
    const int kind = choices.m_bAccelerated ? AcceleratedKind() : kKindSoftware;
    const CString chosenDevice = controller->GetDisplayDeviceName();
    // Only software against not software counts. With acceleration chosen, a recorded kind of 1
    // leaves the display alone, while 3 forces a reopening.
    const bool kindDiffers =
        choices.m_bAccelerated ? Display().kind == kKindSoftware : Display().kind != kKindSoftware;
    if (chosenDevice != Display().device || system.GetDisplayWidth() != width || kindDiffers)
        ReopenDisplay(chosenDevice, width, width == 800 ? 600 : 480, kind, false);

    const CString driver = controller->GetSoundDriverName();
    const bool open = services.IsSoundManagerOpen && services.IsSoundManagerOpen();
    // The streams are set up only once the driver has been selected.
    auto selectDriver = [&] {
        if (services.SelectSoundDriver && services.SelectSoundDriver(choices.m_SoundDriver, true) &&
            services.InitSoundStreams)
            services.InitSoundStreams();
    };
    if (open) {
        if (services.SetStereoInvert) services.SetStereoInvert(choices.m_bStereoInverted);
        const char* current =
            services.GetSelectedSoundDriverName ? services.GetSelectedSoundDriverName() : "";
        const int drivers = services.GetSoundDriverCount ? services.GetSoundDriverCount() : 0;
        // A null current name counts as empty, so an empty choice then changes nothing. On a real
        // change the device and streams are closed before another driver is selected or sound is
        // shut down.
        if (driver != CString(current ? current : "") && drivers > 0) {
            if (services.CloseSoundDevice) services.CloseSoundDevice();
            if (services.AreSoundStreamsOpen && services.AreSoundStreamsOpen() &&
                services.CloseSoundStreams)
                services.CloseSoundStreams();
            if (driver.IsEmpty()) {
                if (services.ShutdownSound) services.ShutdownSound();
            } else {
                selectDriver();
            }
        }
    } else if (!driver.IsEmpty()) {
        selectDriver();
    }

    out.m_VoicesVolume = choices.m_VoicesLevel;
    out.m_bWarpCache = choices.m_bWarpCache;
    out.m_ShadowMode = choices.m_bShadows ? 2 : 1;
    ShowCoverPicture(false);
    // The last use of the controller is behind us; choices is a copy and stays valid.
    controller.reset();

    // Also reached by a load of slot 0, whose side is then replaced by the result found here.
    if (out.m_bLoad && out.m_SaveSlot == 0) {
        CString profiles;
        MakeDirPath(GetShellSettings().m_ArchiveDir.c_str(), profiles);
        const auto profile = static_cast<unsigned>(GetShellSettings().m_CurrentProfile);
        if (!ReadSaveHeader(profiles.c_str(), profile, 0, 'c', true)) {
            out.m_Christian = 1;
        } else {
            // Copied, because the next ReadSaveHeader brings in another header to compare with
            // this one.
            const CSaveHeader celtic = GetSaveHeader();
            ReleaseSaveReader();
            out.m_Christian = 0;
            if (ReadSaveHeader(profiles.c_str(), profile, 0, 'p', true)) {
                if (IsNewer(GetSaveHeader(), celtic)) out.m_Christian = 1;
            }
        }
        ReleaseSaveReader();
    }
    out.m_bSoftBilinear = GetSettingInt("Display", "Soft Bilinear", 1, false) == 1;
    return true;
}

bool HomeScreenStep() {
    if (!GetGameLinks().CreateHomeScreen) return true;
    CHomeChoices choices;
    // False means the player chose to leave, so the shell exits with code 0.
    if (!RunHomeScreen(choices)) ShellExit(0);
    const bool epilogue = GetSettingInt("Integration", "Epilogue", 1, false) == 1;
    if (!CheckGameDisc()) return true;
    CGame* game = nullptr;
    // The two constructors take the side the opposite way round: the loading one gets true for
    // side 0, the new game one gets true for side 1.
    if (choices.m_bLoad)
        game = new CGame(choices.m_SaveSlot, choices.m_Christian == 0, choices.m_SaveSlot == 0,
                         choices.m_ShadowMode, choices.m_bWarpCache, choices.m_bSoftBilinear,
                         epilogue, choices.m_VoicesVolume, choices.m_MoviesVolume);
    else
        game = new CGame(5, 1, choices.m_Christian == 1, choices.m_ShadowMode, choices.m_bWarpCache,
                         choices.m_bSoftBilinear, true, epilogue, choices.m_VoicesVolume,
                         choices.m_MoviesVolume);
    // Once added, the game belongs to the process list; if adding fails, it is still ours to
    // delete. The started flag is passed to the next home screen in its setup.
    if (AddProcess(game, false, false, false)) {
        SetGameStarted(true);
        FadeScreenToBlack();
    } else {
        delete game;
    }
    return true;
}

void InstallGameServices() {
    CShellServices& services = GetShellServices();
    services.RunHomeScreen = &HomeScreenStep;
    // The save writer's format numbers, and the save a shutdown finds open (an error mid-save):
    // abandoned, so the previous save stays whole and no temporary file is left.
    services.SetSaveVersion = [](int version, int revision) {
        CArchiveWriter::SetVersion(static_cast<unsigned>(version), static_cast<unsigned>(revision));
    };
    services.CloseSaveIfOpen = [] { CArchiveWriter::CloseIfOpen(); };
}

// Clears the known flag as well, so the next KnowDisplay reads the settings again.
void ForgetDisplayState() {
    Display() = CDisplayState();
}
