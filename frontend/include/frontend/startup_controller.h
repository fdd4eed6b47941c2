#pragma once

#include "foundation/process.h"
#include "foundation/string.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/screen_transition.h"
#include "shell/game_links.h"

#include <memory>

class CMusicTask;
class CWidgetInterface;

// The start-up controller, the process "Accueil" that the shell runs modally whenever no game
// exists: it chains the login, home, options and load screens under the home music, fades the
// picture to black as the player leaves and hands back an exit code (1 quit, 2 new game, 3
// continue, 4 load) with every choice made on its screens. It writes no settings itself. The
// shell's home-screen step runs it through CHomeScreenLink.
class CAccueil : public CProcess, public CHomeScreenLink {
public:
    static constexpr int kRunPriority = 1;
    static constexpr int kDrawLayer = 100;
    static constexpr int kFadeMilliseconds = 2000;
    enum : int { kLogin = 1, kHome = 2, kOptions = 3, kLoad = 4, kLeave = 6 };

    CAccueil(int profile, bool acceleration, bool soundInvert, bool shadows, bool warpCache,
             bool largeScreen, bool gamePlayed, int voicesLevel, int voiceLanguage,
             int textLanguage, bool languageOption);

    // Made with the choices the shell read from the settings.
    explicit CAccueil(const CHomeScreenSetup& setup);
    ~CAccueil() override;

    // Runs the controller modally; the exit code.
    int Execute() override;
    // screen 0 goes up one level.
    void SetEcran(int screen, int code);
    CString GetSoundDriverName() override;
    CString GetDisplayDeviceName() override;
    // The fields the creator reads after the run.
    CHomeScreenChoices GetChoices() override;

    bool Begin() override;
    int Run() override;
    bool Draw() override;

    int m_ExitCode = 0;
    int m_Screen;
    int m_ChosenProfile;
    int m_StartProfile;
    // 0 the Celtic side, 1 the Christian side.
    unsigned char m_Side = 1;
    int m_SoundDriver = -1;
    int m_DisplayDevice = -1;
    bool m_bAcceleration;
    bool m_bSoundInvert;
    bool m_bShadows;
    bool m_bWarpCache;
    bool m_bLargeScreen;
    int m_LoadSlot = -1;
    CMusicTask* m_pMusicTask = nullptr;
    int m_MusicTaskId = 0;
    std::unique_ptr<CScreenTransition> m_pTransition;
    std::unique_ptr<CMemoryImage> m_pSnapshot;
    bool m_bLeaving = false;
    bool m_bFadeDone = false;
    int m_VoicesLevel;
    int m_VoiceLanguage;
    int m_TextLanguage;
    bool m_bLanguageOption;

protected:
    // Runs one screen of a step modally and gives its result byte (tests script the screens).
    virtual unsigned char RunScreen(CWidgetInterface& screen);

private:
    void StepLogin();
    void StepHome();
    void StepOptions();
    void StepLoad();
    void StepLeave();
    void DeleteMusicTask();
};
