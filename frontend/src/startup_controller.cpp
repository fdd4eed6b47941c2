/*
 * Runs the start-up screens as a process that moves between login, home, options and load, and
 * ends through a leave step with a fade. Each call of Run handles the current screen: it builds a
 * modal dialog, copies the results into members, destroys the dialog and lets SetEcran choose what
 * follows. Begin starts the music when sound is available, and the leave step waits for both the
 * music and the fade before it marks the modal run as done. Draw advances the fade, so leaving
 * depends on Run and Draw both being called. Execute returns the exit code, and GetChoices gathers
 * the settings and choices.
 */
#include "frontend/startup_controller.h"

#include "foundation/errors.h"
#include "frontend/home_screen.h"
#include "frontend/load_screen.h"
#include "frontend/login_screen.h"
#include "frontend/options_screen.h"
#include "frontend/startup_devices.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/screen_format.h"
#include "media/sound_setup.h"
#include "shell/audio_link.h"
#include "shell/mouse.h"
#include "shell/music_task.h"
#include "shell/process_layer.h"
#include "shell/shell_system.h"
#include "startup_widgets.h"
#include "widgets/toolkit.h"

#include <utility>

namespace {

constexpr int kMusicVolume = 100;

int ToolkitWidth() {
    return GetWidgetToolkit().m_Width;
}

[[noreturn]] void UnknownResolution() {
    ThrowError("Résolution inconnue !");
}

} // namespace

// Finds the current display and sound devices by name, because the screens work with list indexes.
// It also creates the snapshot and the transition for the leave step early, sized to the toolkit.
// The screen starts as login and becomes home when a game has already been played.
CAccueil::CAccueil(int profile, bool acceleration, bool soundInvert, bool shadows, bool warpCache,
                   bool largeScreen, bool gamePlayed, int voicesLevel, int voiceLanguage,
                   int textLanguage, bool languageOption)
    : CProcess("Accueil", -1, kRunPriority, kDrawLayer), m_Screen(kLogin), m_ChosenProfile(profile),
      m_StartProfile(profile), m_bAcceleration(acceleration), m_bSoundInvert(soundInvert),
      m_bShadows(shadows), m_bWarpCache(warpCache), m_bLargeScreen(largeScreen),
      m_VoicesLevel(voicesLevel), m_VoiceLanguage(voiceLanguage), m_TextLanguage(textLanguage),
      m_bLanguageOption(languageOption) {
    CStartupDevices& devices = GetStartupDevices();
    const CString current = devices.GetCurrentDisplayName();
    CStartupDevices::CDisplayEntry entry;
    // The search stops at the first match, or at the first index for which GetDisplayDevice fails.
    // Without a match m_DisplayDevice keeps its initial negative value.
    for (int i = 0; m_DisplayDevice < 0 && devices.GetDisplayDevice(i, entry); ++i)
        if (entry.m_Name == current) m_DisplayDevice = i;
    const CString selected = devices.GetSelectedSoundDriverName();
    for (int i = 0; m_SoundDriver < 0 && i < devices.GetSoundDriverCount(); ++i) {
        const SoundDriver* driver = devices.GetSoundDriver(i);
        // A null driver is skipped rather than ending the search, since the driver count bounds
        // this loop.
        if (driver && driver->description == selected) m_SoundDriver = i;
    }
    const CWidgetToolkit& toolkit = GetWidgetToolkit();
    m_pSnapshot = std::make_unique<CMemoryImage>();
    m_pSnapshot->Create(static_cast<uint32_t>(toolkit.m_Width),
                        static_cast<uint32_t>(toolkit.m_Height), GetScreenPixelFormat(), 0, 1);
    m_pTransition = std::make_unique<CScreenTransition>(GetScreenPixelFormat().GetCode() ==
                                                        CPixelFormat::CodeR5G6B5);
    if (gamePlayed) m_Screen = kHome;
}

CAccueil::CAccueil(const CHomeScreenSetup& setup)
    : CAccueil(setup.m_Profile, setup.m_bAccelerated, setup.m_bStereoInverted, setup.m_bShadows,
               setup.m_bWarpCache, setup.m_bLargeScreen, setup.m_bGameStarted, setup.m_VoicesLevel,
               setup.m_VoiceLanguage, setup.m_TextLanguage, setup.m_bLanguageOption) {}

// The leave screen frees the music, the snapshot and the transition; a controller deleted
// before it (an error on a screen) frees them here.
CAccueil::~CAccueil() {
    DeleteMusicTask();
    // StepLeave locks the snapshot and keeps it locked over many frames, so destruction in the
    // middle of the fade finds it still locked.
    if (m_pSnapshot && m_pSnapshot->IsLocked()) {
        m_pSnapshot->m_Flags &= kImageUnlockMask;
        m_pSnapshot->Unlock();
    }
}

// The process list deletes what it holds when the program ends from a screen (the frame limit,
// a closed window, a fatal exit from the pump) before the modal controller goes: the task is
// deleted here only while the list still holds it, looked up by its id, the pointer being stale
// by then.
void CAccueil::DeleteMusicTask() {
    // The member is cleared in the same step, so a second call, such as the one from the
    // destructor after StepLeave, passes null and not a stale pointer.
    DeleteKeptProcess(std::exchange(m_pMusicTask, nullptr), m_MusicTaskId);
}

int CAccueil::Execute() {
    AddProcess(this, false, true, true);
    return m_ExitCode;
}

// Screen 0 means one level up: options and load return to home, home returns to login, and login
// has nothing above it and is an error. The code passed along with kLeave is the one Execute
// returns: 1 for quitting, 2 or 3 for the first two home results, 4 for loading a save.
void CAccueil::SetEcran(int screen, int code) {
    if (screen != 0) {
        m_Screen = screen;
    } else if (m_Screen == kLogin) {
        WarningMessage("CAccueil::SetEcran - impossible de retourner à un niveau supérieur !");
        ThrowError("CAccueil::SetEcran - impossible de retourner à un niveau supérieur !");
    } else if (m_Screen == kHome) {
        m_Screen = kLogin;
    } else if (m_Screen == kOptions || m_Screen == kLoad) {
        m_Screen = kHome;
    }
    m_ExitCode = code;
}

CString CAccueil::GetSoundDriverName() {
    const SoundDriver* driver = GetStartupDevices().GetSoundDriver(m_SoundDriver);
    return driver ? driver->description : CString();
}

CString CAccueil::GetDisplayDeviceName() {
    CStartupDevices::CDisplayEntry entry;
    return GetStartupDevices().GetDisplayDevice(m_DisplayDevice, entry) ? entry.m_Name : CString();
}

// The slot and side come from the load screen, and that screen stores them even when it is
// cancelled. They describe a save to load only when the exit code is 4.
CHomeScreenChoices CAccueil::GetChoices() {
    CHomeScreenChoices choices;
    choices.m_Profile = m_ChosenProfile;
    choices.m_Side = m_Side;
    choices.m_bLargeScreen = m_bLargeScreen;
    choices.m_bAccelerated = m_bAcceleration;
    choices.m_bStereoInverted = m_bSoundInvert;
    choices.m_bShadows = m_bShadows;
    choices.m_bWarpCache = m_bWarpCache;
    choices.m_SaveSlot = m_LoadSlot;
    choices.m_SoundDriver = m_SoundDriver;
    choices.m_VoicesLevel = m_VoicesLevel;
    return choices;
}

// Without a sound driver, or with sound or streaming off, m_pMusicTask is not set here. That is
// why later uses of it, including the options screen, test for null.
bool CAccueil::Begin() {
    CAudioLink& audio = GetAudioLink();
    if (m_SoundDriver != -1 && audio.IsSoundOn() && audio.IsStreaming()) {
        CString folder = GetWidgetToolkit().m_InterfaceDir;
        folder += "Sounds\\";
        m_pMusicTask = new CMusicTask(folder.c_str(), "ACCUEIL2", kMusicVolume);
        // The id is stored while the pointer is known to be valid; DeleteMusicTask needs it later,
        // when the pointer may no longer be.
        m_MusicTaskId = m_pMusicTask->GetId();
        AddProcess(m_pMusicTask, true, false, true);
    }
    return true;
}

unsigned char CAccueil::RunScreen(CWidgetInterface& screen) {
    return screen.RunModal();
}

// Handles one screen per call and returns, unlike a loop of its own, so that during the leave step
// the frames between calls can draw the fade.
int CAccueil::Run() {
    switch (m_Screen) {
    case kLogin:
        StepLogin();
        break;
    case kHome:
        StepHome();
        break;
    case kOptions:
        StepOptions();
        break;
    case kLoad:
        StepLoad();
        break;
    case kLeave:
        StepLeave();
        break;
    default:
        WarningMessage("CAccueil::Run - Ecran inconnu : %d", m_Screen);
        ThrowError("CAccueil::Run - Ecran inconnu : %d", m_Screen);
    }
    return 1;
}

void CAccueil::StepLogin() {
    // The login and options screens have templates for a width of 800 only, while home and load
    // choose theirs through TemplateByWidth.
    if (ToolkitWidth() != 800) UnknownResolution();
    auto screen = std::make_unique<CIntLogin>("Log28", m_StartProfile);
    const bool quit = RunScreen(*screen);
    m_ChosenProfile = screen->m_Profile;
    screen.reset();
    if (quit)
        SetEcran(kLeave, 1);
    else
        SetEcran(kHome, 0);
}

void CAccueil::StepHome() {
    auto screen = std::make_unique<CIntAccueil>(TemplateByWidth("Acc26", "Acc28"), m_ChosenProfile);
    const bool quit = RunScreen(*screen);
    const int result = screen->m_Result;
    screen.reset();
    if (quit) {
        SetEcran(kLeave, 1);
        return;
    }
    // Results 1 and 2 leave with codes 2 and 3, one higher than the result, because code 1 already
    // stands for quitting. Results 3 and 4 open another screen, and 5 goes up to login.
    switch (result) {
    case 1:
        SetEcran(kLeave, 2);
        break;
    case 2:
        SetEcran(kLeave, 3);
        break;
    case 3:
        SetEcran(kLoad, 0);
        break;
    case 4:
        SetEcran(kOptions, 0);
        break;
    case 5:
        SetEcran(0, 0);
        break;
    default:
        // A refused quit or closed credits: the home screen is built again.
        break;
    }
}

void CAccueil::StepOptions() {
    if (ToolkitWidth() != 800) UnknownResolution();
    auto screen = std::make_unique<CIntOptions>(
        m_bLanguageOption ? "Opl28" : "Opt28", m_SoundDriver, m_DisplayDevice, m_bAcceleration,
        m_bSoundInvert, m_bShadows, m_bWarpCache, m_bLargeScreen, m_VoicesLevel, m_VoiceLanguage,
        m_TextLanguage, m_bLanguageOption, m_pMusicTask, kMusicVolume);
    const bool closed = RunScreen(*screen);
    // The dialog worked on copies, so its settings have to be taken over before the reset. A
    // setting added to the dialog is lost unless it is copied here too.
    m_SoundDriver = screen->m_SoundDriver;
    m_DisplayDevice = screen->m_DisplayDevice;
    m_bAcceleration = screen->m_bAcceleration;
    m_bSoundInvert = screen->m_bSoundInvert;
    m_bShadows = screen->m_bShadows;
    m_bWarpCache = screen->m_bWarpCache;
    m_bLargeScreen = screen->m_bLargeScreen;
    m_VoicesLevel = screen->m_VoicesLevel;
    // The languages stay the creator's.
    screen.reset();
    // If the dialog did not end with true, m_Screen stays on options and the next Run opens it
    // again with the settings just copied.
    if (closed) SetEcran(0, 0);
}

void CAccueil::StepLoad() {
    auto screen =
        std::make_unique<CIntChargement>(TemplateByWidth("Loa26", "Loa28"), m_ChosenProfile);
    const bool cancelled = RunScreen(*screen);
    m_Side = screen->m_Side;
    // The slot depends on the side, so m_Side must be set first.
    m_LoadSlot = screen->GetSlot(m_Side);
    screen.reset();
    if (cancelled)
        SetEcran(0, 0);
    else
        SetEcran(kLeave, 4);
}

// Works in two phases over several calls. The first call hides the mouse, stops the music, copies
// the screen into the snapshot and starts the fade; later calls wait until the music task is gone
// and Draw has reported the end of the fade.
void CAccueil::StepLeave() {
    if (!m_bLeaving) {
        if (auto* mouse = dynamic_cast<CMouse*>(FindProcess("Mouse"))) mouse->m_bVisible = false;
        m_bLeaving = true;
        if (m_pMusicTask) m_pMusicTask->Stop();
        if (CImage* screen = GetShellSystem().GetScreenImage(); screen && m_pSnapshot)
            CopyImage(*m_pSnapshot, *screen);
        m_pTransition->StartFadeOut(kFadeMilliseconds, false, 0);
        // The lock comes after the copy and stays in place between calls, because Draw reads the
        // snapshot in every step of the fade.
        m_pSnapshot->LockAs(kImageLockRead | kImageLockWrite, 0);
        return;
    }
    if (m_pMusicTask && m_pMusicTask->IsFinished()) DeleteMusicTask();
    // Both conditions must hold. Freeing the snapshot while the fade runs would take away the
    // picture that Draw still needs.
    if (m_pMusicTask || !m_bFadeDone) return;
    m_pSnapshot->m_Flags &= kImageUnlockMask;
    m_pSnapshot->Unlock();
    m_pSnapshot.reset();
    m_pTransition.reset();
    m_ModalResult = 1;
    m_bModalDone = true;
}

bool CAccueil::Draw() {
    if (m_bLeaving && m_pSnapshot && m_pTransition) {
        if (CImage* screen = GetShellSystem().GetScreenImage()) {
            CImageLock lock(*screen, kImageLockWrite);
            // Step returns true while the fade still has work to do, so its negation is what
            // StepLeave waits for.
            m_bFadeDone = !m_pTransition->Step(*screen, *m_pSnapshot, nullptr, nullptr);
        } else {
            // Nothing to fade on: the fade is over at once.
            m_bFadeDone = true;
        }
    }
    return true;
}
