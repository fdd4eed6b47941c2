/*
 * Drives the head-up display during play: a bar with a main button and two choice buttons that
 * slides in and out, plus the info panel and info bar it owns. SetMode applies a layout to the
 * buttons, tooltips, pointers and background. SlideIn and SlideOut start m_Slide, and OnStep moves
 * the bar with the clock and applies the waiting layout once it is hidden. Clicks become engine
 * flags or request flags, which the Take methods read and clear. OnCreate has to run first,
 * because it finds the buttons and creates the panel and the info bar.
 */
#include "frontend/hud.h"

#include "adventure/engine.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "frontend/info_bar.h"
#include "frontend/info_panel.h"
#include "hud_tooltip.h"
#include "pointer_codes.h"
#include "shell/process_layer.h"
#include "widgets/toolkit.h"
#include "widgets/widget_bouton.h"

namespace {

constexpr int kNormalPointer = 102;
constexpr int kAlternatePointer = 105;
constexpr int kFightPointer = 107;
constexpr int kExploreTooltip = 700;

// The pointer returned belongs to text, so text must outlive its use.
const char* OrNull(const CString& text) {
    return text.IsEmpty() ? nullptr : text.c_str();
}

} // namespace

CIntJeu::CIntJeu(const char* templateName, CAEngine* engine, bool christian)
    : CWidgetInterface(templateName), m_pEngine(engine), m_bChristian(christian) {}

CIntJeu::~CIntJeu() {
    // The panel and the bar leave the process list before they are deleted, so the list is not
    // left holding a dangling pointer.
    if (m_pInfoPanel) {
        RemoveProcess(m_pInfoPanel);
        delete m_pInfoPanel;
    }
    // The notifications go with the display: a new game adds no second one.
    if (m_pInfoBar) {
        RemoveProcess(m_pInfoBar);
        delete m_pInfoBar;
    }
}

// Widths 800 and 1024 share one folder: "X\" at 1024 gives "X\800X600\". The result ends in a
// backslash so that a file name can follow directly.
CString CIntJeu::ResolutionFolder(const char* folder) {
    const int width = GetWidgetToolkit().m_Width;
    // No folder gives the resolution folder alone.
    CString path(folder ? folder : "");
    if (width == 640) return path + "640X480\\";
    if (width == 800 || width == 1024) return path + "800X600\\";
    ThrowError("Résolution inconnue !");
}

void CIntJeu::SetSpriteDirs(const char* first, const char* second) {
    m_SpriteDirs[0] = ResolutionFolder(first);
    m_SpriteDirs[1] = ResolutionFolder(second);
}

void CIntJeu::SetIconDirs(const char* first, const char* second) {
    m_IconDirs[0] = ResolutionFolder(first);
    m_IconDirs[1] = ResolutionFolder(second);
}

// The first argument is ignored. The prefix is completed in SetMode, with "bu" for dialogue and
// "co" for combat.
void CIntJeu::SetBackdropNames(const char*, const char* prefix) {
    m_BackdropPrefix = prefix;
}

// In the explore layout a new key changes the icon at once; in another layout it is only stored,
// and SetMode uses it on entering kExplore. An empty key is stored too but leaves the present icon
// in place.
void CIntJeu::SetExploreBackdrop(const char*, const char* key) {
    const CString newKey(key ? key : "");
    if (newKey == m_ExploreKey) return;
    m_ExploreKey = newKey;
    if (m_Layout == kExplore && !m_ExploreKey.IsEmpty() && m_pMainButton) {
        SetExploreIcon(m_ExploreKey, m_IconDirs[0], m_IconDirs[1]);
        m_pMainButton->SetBulleText(kExploreTooltip, nullptr);
    }
}

// An empty first folder discards the second as well, so a second folder is passed only along with
// a first. Slots 2 and 0 get the same picture, unlike the explore icon.
void CIntJeu::SetMainButtonIcon(const CString& name, const CString& first, const CString& second) {
    if (name.IsEmpty() || !m_pMainButton) return;
    const char* a = first.IsEmpty() ? nullptr : first.c_str();
    const char* b = first.IsEmpty() ? nullptr : OrNull(second);
    m_pMainButton->SetIcon(2, name.c_str(), a, b);
    m_pMainButton->SetIcon(0, name.c_str(), a, b);
}

// Key "abc" puts "abcg" in slot 2 and "abcn" in slot 0, with the same folder rule as
// SetMainButtonIcon.
void CIntJeu::SetExploreIcon(const CString& key, const CString& first, const CString& second) {
    if (key.IsEmpty() || !m_pMainButton) return;
    const char* a = first.IsEmpty() ? nullptr : first.c_str();
    const char* b = first.IsEmpty() ? nullptr : OrNull(second);
    m_pMainButton->SetIcon(2, (key + "g").c_str(), a, b);
    m_pMainButton->SetIcon(0, (key + "n").c_str(), a, b);
}

void CIntJeu::SetBackground(const CString& name) {
    m_Background = name;
    SetBitmap(name.c_str());
}

void CIntJeu::OnCreate() {
    // A widget that is absent or of another type gives null here, which is why later uses of the
    // three buttons test the pointer first.
    m_pMainButton = dynamic_cast<CWidgetBouton*>(FindWidget(kMainButton));
    m_pChoice1 = dynamic_cast<CWidgetBouton*>(FindWidget(kChoice1));
    m_pChoice2 = dynamic_cast<CWidgetBouton*>(FindWidget(kChoice2));

    const int height = GetRoot() ? GetRoot()->GetHeight() : 0;
    m_RestX = GetRoot() ? GetRoot()->GetRect().left : 0;
    // The bar rests against the bottom of the screen: a height of 600 and a root 80 high give y
    // 520.
    m_RestY = GetWidgetToolkit().m_Height - height;
    MoveTo({m_RestX, m_RestY}, false);
    // The y of m_Position is the slide offset: 0 is fully shown and the full height is fully
    // hidden. Position, m_Slide.m_Height and the kHidden state are set together so that the first
    // slide starts from a consistent place.
    SetPosition({0, height});
    m_Slide.m_Height = height;
    m_Slide.m_State = CHudSlide::kHidden;

    for (CWidgetBouton* choice : {m_pChoice1, m_pChoice2})
        if (choice) choice->SetEnabled(false);
    // SetMainButtonActive(false) sets a tooltip on a button it has just disabled, and this flag is
    // what lets it appear.
    if (m_pMainButton) m_pMainButton->m_bBulleWhenDisabled = true;
    if (m_pChoice1) m_pChoice1->SetRollover(false, kAlternatePointer);
    if (m_pChoice2) m_pChoice2->SetRollover(false, kFightPointer);

    m_FramePicture = m_bChristian ? "Pviewpor" : "Cviewpor";
    m_FightPicture = m_bChristian ? "Pfightfd" : "Cfightfd";
    for (CWidgetBouton* button : {m_pMainButton, m_pChoice2, m_pChoice1}) SetHudBulle(button, -1);
    // Applies the stored flag now that the button has been looked up; an earlier call could only
    // record it.
    SetMainButtonActive(m_bMainButtonActive);

    const int width = GetWidgetToolkit().m_Width;
    const char letter = m_bChristian ? 'p' : 'c';
    CString panel;
    if (width == 640)
        panel = CString() + letter + "6je2";
    else if (width == 800 || width == 1024)
        panel = CString() + letter + "8je2";
    else
        ThrowError("Résolution inconnue !");
    // The name joins the side's letter and the width's digit, so 'p' at width 1024 gives "p8je2".
    m_pInfoPanel = new CInfoPanel(panel.c_str(), m_pEngine, m_bChristian);
    m_pInfoPanel->Show();
    m_pInfoPanel->SetActive(false);
    m_pInfoPanel->m_bItemClicksAllowed = true;

    m_pInfoBar = new CInfoBar();
    // The info bar is run by the process list but stays owned here; the destructor takes it off
    // and deletes it.
    AddProcess(m_pInfoBar, true, false, true);
}

// Layout 0 means "keep the present one" and returns even when forced. A layout equal to m_Layout
// is skipped unless forced, and an unknown one returns before m_Layout changes. Each case sets the
// enabled state, tooltip and pointer of the buttons afresh, so a layout does not depend on what
// the previous one left behind.
void CIntJeu::SetMode(int layout, bool forced) {
    if (layout == 0) return;
    if (!forced && layout == m_Layout) return;
    // Disabling also removes the tooltips; when enabling, kTarget sets its own afterwards.
    auto clearChoices = [this](bool enabled) {
        for (CWidgetBouton* choice : {m_pChoice1, m_pChoice2}) {
            if (!choice) continue;
            choice->SetEnabled(enabled);
            if (!enabled) choice->SetBulleText(-1, nullptr);
        }
    };
    switch (layout) {
    case kExplore:
        if (m_pMainButton) {
            if (!m_ExploreKey.IsEmpty()) SetExploreIcon(m_ExploreKey, m_IconDirs[0], m_IconDirs[1]);
            m_pMainButton->Show();
        }
        m_Layout = kExplore; // the main button's rollover follows the layout being applied
        SetMainButtonActive(m_bMainButtonActive);
        clearChoices(false);
        SetBackground(m_FramePicture);
        break;
    case kDialogue:
    case kDialogueSame:
        if (m_pMainButton) {
            // kDialogueSame differs from kDialogue only here: it keeps the icon already on the
            // button.
            if (layout == kDialogue)
                SetMainButtonIcon(m_BackdropPrefix + "bu", m_SpriteDirs[0], m_SpriteDirs[1]);
            m_pMainButton->SetEnabled(true);
            m_pMainButton->Show();
            m_pMainButton->SetBulleText(m_bAlternate ? 5 : 4, nullptr);
            m_pMainButton->SetRollover(true, m_bAlternate ? kAlternatePointer : kNormalPointer);
        }
        clearChoices(false);
        SetBackground(m_FramePicture);
        break;
    case kTarget:
        if (m_pMainButton) {
            m_pMainButton->SetEnabled(false);
            m_pMainButton->Hide();
            m_pMainButton->SetBulleText(-1, nullptr);
        }
        clearChoices(true);
        if (m_pChoice1) {
            m_pChoice1->SetBulleText(5, nullptr);
            m_pChoice1->SetRollover(true, kAlternatePointer);
        }
        if (m_pChoice2) {
            m_pChoice2->SetBulleText(6, nullptr);
            m_pChoice2->SetRollover(true, kFightPointer);
        }
        SetBackground(m_FightPicture);
        break;
    case kCombat:
        if (m_pMainButton) {
            SetMainButtonIcon(m_BackdropPrefix + "co", m_SpriteDirs[0], m_SpriteDirs[1]);
            // Passing the button's own pointer shape back switches the rollover off without
            // changing the shape.
            m_pMainButton->SetRollover(false, m_pMainButton->GetPointerShape());
            m_pMainButton->SetBulleText(-1, nullptr);
            m_pMainButton->Show();
            m_pMainButton->SetEnabled(false);
        }
        clearChoices(false);
        for (CWidgetBouton* choice : {m_pChoice1, m_pChoice2})
            if (choice) choice->SetRollover(false, choice->GetPointerShape());
        SetBackground(m_FramePicture);
        // The panel is put in combat mode before it is opened below, so it does not open with its
        // earlier content.
        if (m_pInfoPanel) m_pInfoPanel->SetCombatMode();
        // Stored ahead of the common assignment at the end, so m_Layout already reads kCombat
        // while the panel opens.
        m_Layout = kCombat;
        OpenInfoPanel();
        break;
    default:
        return;
    }
    Invalidate();
    m_Layout = layout;
}

// A bar that is already open only changes layout. Otherwise the slide begins and the bar is made
// active again, undoing the SetActive(false) that OnStep does once the bar is hidden.
void CIntJeu::SlideIn(int layout) {
    if (!m_Slide.IsOpen()) {
        m_Slide.Begin(CHudSlide::kShowing, GetClockTime());
        if (m_bSuspended) SetActive(true);
        SetMode(layout, false);
        EndRollover();
    } else {
        SetMode(layout, false);
    }
}

// A bar that is not open has nothing to slide, so the layout is applied at once. An open one keeps
// its present buttons while it leaves: the new layout is only noted in m_Layout, and 0 leaves the
// old one there to be applied again.
void CIntJeu::SlideOut(int layout) {
    if (!m_Slide.IsOpen()) {
        SetMode(layout, false);
        return;
    }
    m_Slide.Begin(CHudSlide::kHiding, GetClockTime());
    if (layout != 0) m_Layout = layout; // applied once hidden
    EndRollover();
}

void CIntJeu::HideWithPanel(int layout) {
    SlideOut(layout);
    CloseInfoPanel();
}

// Works in the explore layout only. The bar and the panel open and close together, and the 0
// passed to the slides keeps the layout unchanged.
void CIntJeu::ToggleInfoPanel() {
    if (m_Layout != kExplore || !m_pInfoPanel) return;
    if (m_pInfoPanel->IsOpen()) {
        SlideOut(0);
        CloseInfoPanel();
    } else {
        SlideIn(0);
        OpenInfoPanel();
    }
}

// The tooltip is hidden in any case, but the panel is opened only if closed, so repeated calls do
// not restart it.
void CIntJeu::OpenInfoPanel() {
    HideBulle();
    if (m_pInfoPanel && !m_pInfoPanel->IsOpen()) m_pInfoPanel->Open();
}

void CIntJeu::CloseInfoPanel() {
    HideBulle();
    if (m_pInfoPanel && m_pInfoPanel->IsOpen()) m_pInfoPanel->Close();
}

bool CIntJeu::IsInfoPanelOpen() {
    return m_pInfoPanel && m_pInfoPanel->IsOpen();
}

bool CIntJeu::IsInfoPanelSliding() {
    return m_pInfoPanel && m_pInfoPanel->IsSliding();
}

int CIntJeu::OnStep() {
    int offset = m_Position.y;
    const CHudSlide::Step step = m_Slide.Advance(GetClockTime(), offset);
    if (step == CHudSlide::Step::ReachedHidden) {
        // Forced because SlideOut has already written the waiting layout into m_Layout; an
        // unforced call would see no change and return without applying it.
        SetMode(m_Layout, true);
        // A hidden bar is made inactive, and SlideIn makes it active again.
        if (!m_bSuspended) SetActive(false);
    }
    if (offset != m_Position.y) SetPosition({0, offset});
    return 1;
}

bool CIntJeu::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    if (type == 0) {
        // On a rollover event, b equal to 0 brings back the plain pointer. With b equal to 1, a is
        // the cursor to show, taken only from 100 up: 102 is used and 50 is ignored.
        if (b == 0)
            SetMouseCursor(kPlainPointer);
        else if (b == 1 && a > 99)
            SetMouseCursor(a);
        return true;
    }
    if (type != 1 || !sender) return true;
    const int id = sender->GetId();
    if (id == kMainButton) {
        // What a click on the main button does depends on the layout. In explore it leaves a
        // request for TakeMainButtonClick, and in dialogue it raises an engine flag chosen by
        // m_bAlternate.
        if (m_Layout == kExplore) {
            if (m_bMainButtonActive) m_bMainButtonRequest = true;
        } else if ((m_Layout == kDialogue || m_Layout == kDialogueSame) && m_pEngine) {
            (m_bAlternate ? m_pEngine->m_ConfirmFlag : m_pEngine->m_ActionFlag) = true;
        }
    } else if (id == kChoice1 && m_Layout == kTarget) {
        if (m_pEngine) m_pEngine->m_ConfirmFlag = true;
    } else if (id == kChoice2 && m_Layout == kTarget) {
        StartCombat();
    }
    return true;
}

void CIntJeu::SelectPage(int page, bool open) {
    if (m_pInfoPanel) m_pInfoPanel->SelectPage(page);
    if (open) OpenInfoPanel();
}

void CIntJeu::AddItem(int page, const char* iconName, int id, int state, const CWString& text) {
    if (m_pInfoPanel) m_pInfoPanel->AddItem(page, iconName, id, state, text.GetText());
}

// The announcement goes to the info bar and the item to the panel, so either still happens when
// the other object is absent.
void CIntJeu::AddNewItem(int page, const char* iconName, int id, int state, const CWString& text) {
    AnnounceItem(page, iconName);
    AddItem(page, iconName, id, state, text);
}

void CIntJeu::AnnounceItem(int page, const char* iconName) {
    // Pages 0 to 2 are the kinds for which CInfoBar::Begin loads a label sprite.
    if (page < 0 || page > 2 || !m_pInfoBar) return;
    // Icon "key" is announced with the sprite "keyn"; a null name leaves just "n".
    m_pInfoBar->Add(page, (CString(iconName ? iconName : "") + "n").c_str());
}

void CIntJeu::RemoveItem(int page, int id) {
    if (m_pInfoPanel) m_pInfoPanel->RemoveItem(page, id);
}

void CIntJeu::SetItemState(int page, int id, int state) {
    if (m_pInfoPanel) m_pInfoPanel->SetItemState(page, id, state);
}

void CIntJeu::ClearPage(int page) {
    if (m_pInfoPanel) m_pInfoPanel->ClearPage(page);
}

// The flag is set even without a button, because SetMode and OnEvent read it later to pick the
// tooltip, the pointer and the engine flag.
void CIntJeu::SetMainButtonAlternate() {
    m_bAlternate = true;
    if (!m_pMainButton) return;
    m_pMainButton->SetRollover(true, kAlternatePointer);
    m_pMainButton->SetBulleText(5, nullptr);
}

void CIntJeu::SetMainButtonNormal() {
    m_bAlternate = false;
    if (!m_pMainButton) return;
    m_pMainButton->SetRollover(true, kNormalPointer);
    m_pMainButton->SetBulleText(4, nullptr);
}

void CIntJeu::SetMainButtonActive(bool on) {
    m_bMainButtonActive = on;
    if (!m_pMainButton) return;
    m_pMainButton->SetEnabled(on);
    m_pMainButton->SetBulleText(kExploreTooltip, nullptr);
    // Outside explore the rollover belongs to the current layout, so only the flag, the enabled
    // state and the tooltip change.
    if (m_Layout == kExplore) m_pMainButton->SetRollover(on, kActivePointer);
}

// Acts only on a change, so it can be called repeatedly with the same value. Losing the target
// during combat leaves the combat layout alone; otherwise the bar returns to dialogue, keeping the
// icon if the alternate action is set.
void CIntJeu::SetTargetMode(bool on) {
    if (on == m_bTargetPresent) return;
    m_bTargetPresent = on;
    if (on)
        SetMode(kTarget, false);
    else if (m_Layout != kCombat)
        SetMode(m_bAlternate ? kDialogueSame : kDialogue, false);
}

// Does nothing without a target. The request stays set until TakeCombatRequest reads it.
void CIntJeu::StartCombat() {
    if (!m_bTargetPresent) return;
    m_bCombatRequest = true;
    SetMode(kCombat, false);
}

// Reading clears the request, so several clicks between two reads count as one.
bool CIntJeu::TakeMainButtonClick() {
    const bool taken = m_bMainButtonRequest;
    m_bMainButtonRequest = false;
    return taken;
}

bool CIntJeu::TakeCombatRequest() {
    const bool taken = m_bCombatRequest;
    m_bCombatRequest = false;
    return taken;
}

bool CIntJeu::TakeItemSelection(int& page, int& id) {
    // Both outputs are set first, so without a panel the caller gets -1 for each and not stale
    // values.
    page = id = -1;
    return m_pInfoPanel && m_pInfoPanel->TakeSelection(page, id);
}

bool CIntJeu::TakeMenuRequest() {
    return m_pInfoPanel && m_pInfoPanel->TakeMenuRequest();
}

bool CIntJeu::TakeBaseJeuRequest() {
    return m_pInfoPanel && m_pInfoPanel->TakeBaseJeuRequest();
}

void CIntJeu::EnableMenuButton(bool on) {
    if (m_pInfoPanel) m_pInfoPanel->EnableMenuButton(on);
}

void CIntJeu::EnableBaseJeuButton(bool on) {
    if (m_pInfoPanel) m_pInfoPanel->EnableBaseJeuButton(on);
}

void CIntJeu::FlashBaseJeuButton() {
    if (m_pInfoPanel) m_pInfoPanel->FlashBaseJeuButton();
}

void CIntJeu::Suspend() {
    // Remembers whether the bar was active, so that Resume does not wake one that had already slid
    // away. Suspend and Resume must come in pairs: a second Suspend would record the bar as
    // inactive and Resume would leave it so.
    m_bWasActive = !m_bSuspended;
    if (m_bWasActive) SetActive(false);
    if (m_pInfoPanel) m_pInfoPanel->Suspend();
}

void CIntJeu::Resume() {
    if (m_bWasActive) SetActive(true);
    if (m_pInfoPanel) m_pInfoPanel->Resume();
}
