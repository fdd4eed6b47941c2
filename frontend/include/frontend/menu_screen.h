#pragma once

#include "shell/game_links.h"
#include "widgets/widget_interface.h"

// The in-game menu's screen: resume, documentation base, save and quit, each enabled by the
// caller. "MJe26" at 640 x 480, "MJe28" at 800 x 600.
class CIntMenuJeu : public CWidgetInterface {
public:
    CIntMenuJeu(const char* templateName, bool resumeEnabled, bool baseEnabled, bool saveEnabled,
                bool quitEnabled);
    void OnCreate() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;

    // 1 resume, 2 documentation base, 3 save; -1 until one is clicked.
    int m_Result = -1;
    bool m_bResumeEnabled;
    bool m_bBaseEnabled;
    bool m_bSaveEnabled;
    bool m_bQuitEnabled;
};

// The in-game menu: shows the menu and, to save, the save-game screen, and hands back what the
// caller does next. Neither screen writes a file. The game process runs it through
// CGameMenuLink.
class CMenuJeu : public CGameMenuLink {
public:
    // Exit codes, also the bits of the enable mask.
    enum : int { kResume = 2, kSave = 8 };
    enum : int { kMenuScreen = 1, kSaveScreen = 2, kDone = 3 };

    CMenuJeu(int profile, unsigned char side);

    int Run(int startScreen, int enableMask) override;
    int GetSavedSlot() override { return m_SavedSlot; }
    // screen 0 goes up one level.
    void SetEcran(int screen, int code);

    int m_ExitCode = 1;
    int m_Screen = kMenuScreen;
    int m_Profile;
    unsigned char m_Side;
    int m_SavedSlot = -1;
    int m_EnableMask = 0;

protected:
    // Runs one screen of a step modally and gives its result byte (tests script the screens).
    virtual unsigned char RunScreen(CWidgetInterface& screen);

private:
    void StepMenu();
    void StepSave();
};
