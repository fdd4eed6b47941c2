#pragma once

#include "foundation/string.h"
#include "foundation/wstring.h"
#include "widgets/widget_interface.h"

class CWidgetBouton;
class CWidgetStatique;

// The player-profile screen: five profile buttons with a marker beside each telling whether the
// profile has saved games and which one is current; a click picks a profile, the quit button
// leaves. Built at 800 x 600 only ("Log28").
class CIntLogin : public CWidgetInterface {
public:
    static constexpr int kProfiles = 5;

    CIntLogin(const char* templateName, int profile);
    void OnCreate() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;

    // n from 1 to 5; any other is warned about, then fatal.
    CWidgetBouton* GetPlayerBouton(int n) const;
    CWidgetStatique* GetPlayerMarker(int n) const;
    // No autosave and no saved slot on either side.
    bool IsProfileEmpty(int n) const;
    void UpdateMarker(int n);
    void UpdateButtonTooltip(int n);
    void UpdateMarkerTooltip(int n);

    // The current profile; after the run, the chosen one.
    int m_Profile;

private:
    CWidgetBouton* m_pPlayerBoutons[kProfiles] = {};
    CWidgetStatique* m_pMarkers[kProfiles] = {};
    CString m_SavesDir;
    CWString m_EmptySuffix;
    CWString m_UsedSuffix;
    CWString m_MarkerTooltip;
};
