#pragma once

#include "foundation/string.h"
#include "widgets/widget_interface.h"

class CWidgetBouton;
class CWidgetStatique;

// The home screen: new game, continue, load, options, back to the profiles, credits and quit,
// under the crest of the current profile; continue and load are greyed out when the profile has
// nothing to continue or load. "Acc26" at 640 x 480, "Acc28" at 800 x 600.
class CIntAccueil : public CWidgetInterface {
public:
    CIntAccueil(const char* templateName, int profile);
    void OnCreate() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;

    // The crest sprite of a profile (also the load and save screens'); any other profile is
    // warned about, then fatal.
    static CString GetBlasonSprite(int profile);
    void UpdateContinueButton();
    void UpdateLoadButton();

    // 1 new game, 2 continue, 3 load screen, 4 options, 5 login screen; -1 otherwise.
    int m_Result = -1;
    int m_Profile;

private:
    CWidgetStatique* m_pCrest = nullptr;
    CWidgetBouton* m_pContinue = nullptr;
    CWidgetBouton* m_pLoad = nullptr;
    CString m_SavesDir;
};
