/*
 * Presents the player profiles as buttons with markers, and ends with a chosen profile or a
 * request to quit. Whether a profile is empty is worked out from the save files each time it is
 * asked, and this decides its marker and tooltips. Profile numbers start at 1, while the widget
 * arrays start at 0.
 */
#include "frontend/login_screen.h"

#include "foundation/archive.h"
#include "startup_widgets.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_statique.h"

namespace {

// Buttons and markers take consecutive ids from their first one, so more than five profiles would
// make the two ranges overlap.
constexpr int kFirstButton = 100101;
constexpr int kFirstMarker = 100106;
constexpr int kQuitButton = 100111;
constexpr int kMarkerAnimSpeed = 25;

CWString Suffix(int textId) {
    CWString suffix(u" : ");
    suffix += CatalogText(textId);
    return suffix;
}

} // namespace

CIntLogin::CIntLogin(const char* templateName, int profile)
    : CWidgetInterface(templateName), m_Profile(profile), m_SavesDir(GetSavedGamesDir()),
      m_EmptySuffix(Suffix(600)), m_UsedSuffix(Suffix(601)), m_MarkerTooltip(CatalogText(602)) {}

void CIntLogin::OnCreate() {
    for (int i = 0; i < kProfiles; ++i) {
        m_pPlayerBoutons[i] = NeedWidget<CWidgetBouton>(*this, kFirstButton + i);
        m_pMarkers[i] = NeedWidget<CWidgetStatique>(*this, kFirstMarker + i);
    }
    for (CWidgetBouton* button : m_pPlayerBoutons) button->SetRollover(true, kPointerActive);
    SetActivePointer(*this, "IDBOUTONQUITTER");
    for (int n = 1; n <= kProfiles; ++n) {
        UpdateMarker(n);
        UpdateButtonTooltip(n);
        UpdateMarkerTooltip(n);
    }
}

// An out-of-range number is logged and then raised as an error, so the array is not read outside
// its bounds.
CWidgetBouton* CIntLogin::GetPlayerBouton(int n) const {
    if (n < 1 || n > kProfiles) {
        WarningMessage("CIntLogin ::GetPlayerBouton [%d] : bouton inexistant !", n);
        ThrowError("CIntLogin ::GetPlayerBouton [%d] : bouton inexistant !", n);
    }
    return m_pPlayerBoutons[n - 1];
}

CWidgetStatique* CIntLogin::GetPlayerMarker(int n) const {
    if (n < 1 || n > kProfiles) {
        WarningMessage("CIntLogin ::GetPlayerBouton [%d] : bouton inexistant !", n);
        ThrowError("CIntLogin ::GetPlayerBouton [%d] : bouton inexistant !", n);
    }
    return m_pMarkers[n - 1];
}

// A profile counts as used if either side, 'c' or 'p', has a save: first slot 0, asked for with
// the last argument true, then the numbered slots 1 to 10 with it false.
bool CIntLogin::IsProfileEmpty(int n) const {
    const char* dir = m_SavesDir.c_str();
    const auto player = static_cast<unsigned>(n);
    if (SaveExists(dir, player, 0, 'c', true) || SaveExists(dir, player, 0, 'p', true))
        return false;
    for (unsigned slot = 1; slot <= 10; ++slot)
        if (SaveExists(dir, player, slot, 'c', false) || SaveExists(dir, player, slot, 'p', false))
            return false;
    return true;
}

// An empty profile has no marker, even if it is the current one. Among used profiles only the
// current one gets the animated bitmap.
void CIntLogin::UpdateMarker(int n) {
    CWidgetStatique* marker = GetPlayerMarker(n);
    if (IsProfileEmpty(n)) {
        marker->Hide();
        return;
    }
    marker->Show();
    if (n == m_Profile) {
        marker->SetBitmap("Mo111");
        marker->PlayAnims(true);
        marker->SetAnimSpeed(kMarkerAnimSpeed);
    } else {
        marker->SetBitmap("Mo001");
        marker->PlayAnims(false);
    }
}

void CIntLogin::UpdateButtonTooltip(int n) {
    CWidgetBouton* button = GetPlayerBouton(n);
    // The tooltip is rebuilt from the button's label, so repeated calls do not pile up suffixes.
    CWString text(button->GetText());
    text += IsProfileEmpty(n) ? m_EmptySuffix : m_UsedSuffix;
    button->SetBulleText(-1, text.GetText());
}

void CIntLogin::UpdateMarkerTooltip(int n) {
    // Only the current profile, and only when it has saves, gets a marker tooltip; this matches
    // the animated marker in UpdateMarker.
    if (n != m_Profile || IsProfileEmpty(n)) return;
    GetPlayerMarker(n)->SetBulle(-1, m_MarkerTooltip.GetText(), 255, 0, 0, false, false, false,
                                 false, false, false, false, false, false, true, false, 255, 255, 0,
                                 0, 0, 0);
}

bool CIntLogin::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    if (type == 0) {
        OnRolloverEvent(a, b);
    } else if (type == 1 && sender) {
        const int id = sender->GetId();
        if (id >= kFirstButton && id < kFirstButton + kProfiles) {
            // The id gives the profile number: 100103 becomes 3. The choice is left in m_Profile
            // and the dialog ends with false, whereas quitting ends with true and leaves m_Profile
            // unchanged.
            m_Profile = id - kFirstButton + 1;
            EndModal(false);
        } else if (id == kQuitButton) {
            EndModal(true);
        }
    }
    return true;
}
