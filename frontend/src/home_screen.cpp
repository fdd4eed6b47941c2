/*
 * Runs the home screen of one profile. OnCreate binds the widgets, sets the profile's crest and
 * switches the continue and load buttons according to the saves found in m_SavesDir. OnEvent then
 * turns a click into a code from 1 to 5 in m_Result, or opens a nested modal for quit and credits,
 * and ends the modal loop.
 */
#include "frontend/home_screen.h"

#include "foundation/archive.h"
#include "frontend/credits_screen.h"
#include "startup_widgets.h"
#include "widgets/message_box.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_statique.h"

#include <memory>

namespace {

enum : int {
    kTitle = 100100,
    kNewGame = 100101,
    kContinue = 100102,
    kLoad = 100103,
    kOptions = 100104,
    kQuit = 100105,
    kCrest = 100106,
    kProfiles = 100107,
    kCredits = 100108,
};

} // namespace

CIntAccueil::CIntAccueil(const char* templateName, int profile)
    : CWidgetInterface(templateName), m_Profile(profile), m_SavesDir(GetSavedGamesDir()) {}

CString CIntAccueil::GetBlasonSprite(int profile) {
    // Not in numeric order.
    static constexpr const char* kCrests[] = {"NN020", "NN023", "NN022", "NN021", "NN024"};
    // Profiles count from 1, so profile 3 reads kCrests[2], "NN022". These bounds must stay in
    // step with the five entries of the table.
    if (profile < 1 || profile > 5) {
        WarningMessage("CIntAccueil::GetBlasonSprite - joueur inconnu : %d", profile);
        ThrowError("CIntAccueil::GetBlasonSprite - joueur inconnu : %d", profile);
    }
    return kCrests[profile - 1];
}

void CIntAccueil::OnCreate() {
    m_pCrest = NeedWidget<CWidgetStatique>(*this, kCrest);
    m_pContinue = NeedWidget<CWidgetBouton>(*this, kContinue);
    m_pLoad = NeedWidget<CWidgetBouton>(*this, kLoad);
    CWidgetObjet* title = NeedWidget<CWidgetObjet>(*this, kTitle);
    m_pCrest->SetBitmap(GetBlasonSprite(m_Profile).c_str());
    for (int id : {kContinue, kLoad, kNewGame, kOptions, kQuit, kProfiles, kCredits})
        NeedWidget<CWidgetBouton>(*this, id)->SetRollover(true, kPointerActive);
    title->SetTextId(604);
    UpdateContinueButton();
    UpdateLoadButton();
}

void CIntAccueil::UpdateContinueButton() {
    const auto player = static_cast<unsigned>(m_Profile);
    // Continue looks at slot 0 only, and a save of either letter is enough.
    const bool found = SaveExists(m_SavesDir.c_str(), player, 0, 'p', true) ||
                       SaveExists(m_SavesDir.c_str(), player, 0, 'c', true);
    SetButtonState(m_pContinue, found);
}

void CIntAccueil::UpdateLoadButton() {
    const auto player = static_cast<unsigned>(m_Profile);
    bool found = false;
    // Slots 1 to 10 belong to the load button; slot 0 is left out, so a lone slot 0 save enables
    // continue but not load. The search stops at the first save found.
    for (unsigned slot = 1; slot <= 10 && !found; ++slot)
        found = SaveExists(m_SavesDir.c_str(), player, slot, 'p', false) ||
                SaveExists(m_SavesDir.c_str(), player, slot, 'c', false);
    SetButtonState(m_pLoad, found);
}

bool CIntAccueil::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    if (type == 0) {
        OnRolloverEvent(a, b);
        return true;
    }
    if (type != 1 || !sender) return true;
    switch (sender->GetId()) {
    case kNewGame:
    case kContinue:
    case kLoad:
    case kOptions:
        // Relies on these four ids being consecutive: kNewGame gives 1 and kOptions gives 4.
        // kProfiles would give 7 by the same sum, so its case sets 5 itself.
        m_Result = sender->GetId() - kNewGame + 1;
        EndModal(false);
        break;
    case kProfiles:
        m_Result = 5;
        EndModal(false);
        break;
    case kQuit: {
        // The rollover is ended before another modal takes over the input.
        EndRollover();
        auto box = std::make_unique<CWidgetMessageBox>("c8msb", 500, 0x42);
        const unsigned char answer = box->RunModal();
        box.reset();
        // The box's answer becomes this screen's own end value; m_Result is not touched, for quit
        // or for credits.
        EndModal(answer);
        break;
    }
    case kCredits: {
        EndRollover();
        auto credits = std::make_unique<CIntCredits>();
        credits->RunModal();
        credits.reset();
        EndModal(false);
        break;
    }
    default:
        break;
    }
    return true;
}
