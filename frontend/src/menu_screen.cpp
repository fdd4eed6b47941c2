/*
 * Drives the in-game menu as a loop over two modal dialogs, the menu itself and the save dialog,
 * until an exit code is settled. The menu dialog turns a pressed button into a small result
 * number, and the controller turns that number into the next screen or the final code. Cancelling
 * the save dialog leads back to the menu, while a confirmed save ends the loop.
 */
#include "frontend/menu_screen.h"

#include "foundation/errors.h"
#include "frontend/save_screen.h"
#include "startup_widgets.h"
#include "widgets/toolkit.h"
#include "widgets/widget_bouton.h"

#include <memory>

namespace {

// OnEvent derives results from these ids by subtraction, so the first three must stay consecutive
// and in this order, with the quit id outside their range.
enum : int {
    kResumeButton = 100101,
    kBaseButton = 100102,
    kMenuSaveButton = 100103,
    kMenuQuitButton = 100104
};

} // namespace

CIntMenuJeu::CIntMenuJeu(const char* templateName, bool resumeEnabled, bool baseEnabled,
                         bool saveEnabled, bool quitEnabled)
    : CWidgetInterface(templateName), m_bResumeEnabled(resumeEnabled), m_bBaseEnabled(baseEnabled),
      m_bSaveEnabled(saveEnabled), m_bQuitEnabled(quitEnabled) {}

void CIntMenuJeu::OnCreate() {
    const std::pair<int, bool> buttons[] = {{kResumeButton, m_bResumeEnabled},
                                            {kBaseButton, m_bBaseEnabled},
                                            {kMenuSaveButton, m_bSaveEnabled},
                                            {kMenuQuitButton, m_bQuitEnabled}};
    for (const auto& [id, enabled] : buttons) {
        CWidgetBouton* button = NeedWidget<CWidgetBouton>(*this, id);
        button->SetRollover(true, kPointerActive);
        if (!enabled) SetButtonState(button, false);
    }
}

bool CIntMenuJeu::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    if (type == 0) {
        OnRolloverEvent(a, b);
    } else if (type == 1 && sender) {
        const int id = sender->GetId();
        // The three ids become results 1 to 3 for StepMenu: the save button gives 100103 - 100101
        // + 1 = 3. Quit sets no result and is told apart by the true passed to EndModal.
        if (id >= kResumeButton && id <= kMenuSaveButton) {
            m_Result = id - kResumeButton + 1;
            EndModal(false);
        } else if (id == kMenuQuitButton) {
            EndModal(true);
        }
    }
    return true;
}

CMenuJeu::CMenuJeu(int profile, unsigned char side) : m_Profile(profile), m_Side(side) {}

unsigned char CMenuJeu::RunScreen(CWidgetInterface& screen) {
    return screen.RunModal();
}

int CMenuJeu::Run(int startScreen, int enableMask) {
    m_EnableMask = enableMask;
    m_Screen = startScreen;
    for (;;) {
        if (m_Screen == kMenuScreen) {
            StepMenu();
        } else if (m_Screen == kSaveScreen) {
            StepSave();
        } else if (m_Screen == kDone) {
            return m_ExitCode;
        } else {
            WarningMessage("CMenuJeu::Run - Ecran inconnu : %d", m_Screen);
            ThrowError("CMenuJeu::Run - Ecran inconnu : %d", m_Screen);
        }
    }
}

// Screen 0 means one level up: from the save dialog that is the menu, and from the menu it is an
// error. Run returns the stored code once m_Screen is kDone.
void CMenuJeu::SetEcran(int screen, int code) {
    if (screen != 0) {
        m_Screen = screen;
    } else if (m_Screen == kMenuScreen) {
        WarningMessage("CMenuJeu::SetEcran - impossible de retourner à un niveau supérieur !");
        ThrowError("CMenuJeu::SetEcran - impossible de retourner à un niveau supérieur !");
    } else if (m_Screen == kSaveScreen) {
        m_Screen = kMenuScreen;
    }
    m_ExitCode = code;
}

void CMenuJeu::StepMenu() {
    auto screen = std::make_unique<CIntMenuJeu>(
        TemplateByWidth("MJe26", "MJe28"), (m_EnableMask & kResume) != 0,
        (m_EnableMask & kDocumentation) != 0, (m_EnableMask & kSave) != 0,
        (m_EnableMask & kQuit) != 0);
    const bool quit = RunScreen(*screen);
    // The result lives in the dialog, so it has to be copied out before the reset.
    const int result = screen->m_Result;
    screen.reset();
    if (quit) {
        SetEcran(kDone, kQuit);
        return;
    }
    switch (result) {
    case 1:
        SetEcran(kDone, kResume);
        break;
    case 2:
        SetEcran(kDone, kDocumentation);
        break;
    case 3:
        SetEcran(kSaveScreen, 1);
        break;
    // Any other result leaves m_Screen as it is, so the loop in Run builds the menu again.
    default:
        break;
    }
}

void CMenuJeu::StepSave() {
    auto screen =
        std::make_unique<CIntSauvegarde>(TemplateByWidth("Sav26", "Sav28"), m_Profile, m_Side);
    const bool saved = RunScreen(*screen);
    // The slot is copied after a cancel too; the kSave exit code is what says that saving was
    // confirmed.
    m_SavedSlot = screen->m_Slot;
    screen.reset();
    if (saved)
        SetEcran(kDone, kSave);
    else
        SetEcran(0, 1);
}
