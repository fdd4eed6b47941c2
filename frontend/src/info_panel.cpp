/*
 * Runs a HUD panel that slides in and out at the bottom of the screen and holds pages of item
 * buttons, a menu button and a base button. OnCreate looks up the template's widgets, hides the
 * panel and builds the pages; Open and Close then only start a slide, which OnStep carries
 * forward. OnEvent turns clicks into pending flags that the caller collects through the Take
 * methods. Adding, removing or changing items ends in UpdateSlider, so the range and arrows follow
 * the count. Page 0 has an inventory and a combat mode, which share the state in m_bInventoryMode.
 */
#include "frontend/info_panel.h"

#include "foundation/errors.h"
#include "foundation/task.h"
#include "frontend/hud.h"
#include "hud_tooltip.h"
#include "pointer_codes.h"
#include "shell/process_layer.h"
#include "widgets/toolkit.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_slider.h"
#include "widgets/widget_tab.h"

#include <ctime>

namespace {

constexpr int kPagePointers[CInfoPanel::kPages] = {108, 102, 109};
constexpr int kCombatPointer = 107;
// The two button codes stay below 100 because OnEvent passes rollover codes from 100 up straight
// to SetMouseCursor.
constexpr int kMenuCode = 5;
constexpr int kBaseJeuCode = 6;
constexpr double kFlashSeconds = 10.0;

const char* const kSwitchNames[CInfoPanel::kPages] = {"IDCOMMUTATEUROBJ", "IDCOMMUTATEURINDIC",
                                                      "IDCOMMUTATEURDEST"};

} // namespace

void SetHudBulle(CWidgetObjet* widget, int textId, const char16_t* text) {
    if (!widget) return;
    widget->SetBulle(textId, text, 0, 0, 0, false, false, false, false, false, false, false, false,
                     false, true, false, 255, 255, 225, 0, 0, 0);
}

CInfoPanel::CInfoPanel(const char* templateName, CAEngine*, bool christian)
    : CWidgetInterface(templateName), m_bChristian(christian) {}

CInfoPanel::~CInfoPanel() = default;

// Gives null for an id without a page, such as the -1 that OnCreate passes as the old page;
// callers test for it.
CInfoPage* CInfoPanel::GetPage(int page) const {
    return static_cast<CInfoPage*>(m_Pages.FindById(page));
}

// Slider ids step by 100 per page: page 0 is 10102, page 1 is 10202 and page 2 is 10302.
CWidgetObjet* CInfoPanel::GetSlider(int page) const {
    return FindWidget(10102 + 100 * page);
}

// The page indexes the name table directly, so it must be from 0 to kPages - 1.
CWidgetObjet* CInfoPanel::GetTabSwitch(int page) const {
    return FindWidgetByName(kSwitchNames[page]);
}

// The name depends on screen width and side, with 800 and 1024 sharing one template. OnEvent also
// uses it to find the running HUD process.
const char* CInfoPanel::HudTemplate() const {
    const int width = GetWidgetToolkit().m_Width;
    if (width == 640) return m_bChristian ? "p6jeu" : "c6jeu";
    if (width == 800 || width == 1024) return m_bChristian ? "p8jeu" : "c8jeu";
    ThrowError("Résolution inconnue !");
}

void CInfoPanel::OnCreate() {
    m_Random.Seed(static_cast<uint32_t>(std::time(nullptr)));
    m_pTab = FindWidget(kTab);
    for (int id : {10100, 10101, 10200, 10201, 10300, 10301})
        if (CWidgetObjet* widget = FindWidget(id)) widget->SetRollover(true, kActivePointer);
    for (int page = 0; page < kPages; ++page)
        if (CWidgetObjet* tab = GetTabSwitch(page)) tab->SetRollover(true, kActivePointer);
    m_pMenuButton = FindWidgetByName("IDBOUTONMENU");
    m_pBaseJeuButton = FindWidgetByName("IDBOUTONJEU");
    if (m_pMenuButton) {
        m_pMenuButton->SetRollover(true, kMenuCode);
        m_pMenuButton->SetAnimsOnRollover(true);
    }
    if (m_pBaseJeuButton) {
        m_pBaseJeuButton->SetRollover(true, kBaseJeuCode);
        m_pBaseJeuButton->SetAnimsOnRollover(true);
    }

    // The rest position puts the panel's lower edge on the screen's: with a screen height of 600
    // and a root height of 120, m_RestY is 480. The offset then starts at the full height to agree
    // with the kHidden state of the slide.
    const int screenHeight = GetWidgetToolkit().m_Height;
    const int height = GetRoot() ? GetRoot()->GetHeight() : 0;
    m_RestX = GetRoot() ? GetRoot()->GetRect().left : 0;
    m_RestY = screenHeight - height;
    MoveTo({m_RestX, m_RestY}, false);
    SetPosition({0, height});
    m_Slide.m_Height = height;
    m_Slide.m_State = CHudSlide::kHidden;

    for (int page = 0; page < kPages; ++page) SetHudBulle(GetTabSwitch(page), page + 1);
    SetHudBulle(m_pBaseJeuButton, 7);
    SetHudBulle(m_pMenuButton, 8);

    const int width = GetWidgetToolkit().m_Width;
    if (width != 640 && width != 800 && width != 1024) ThrowError("Résolution inconnue !");
    const bool narrow = width == 640;
    const int spacing = narrow ? 52 : 65;
    // The layout has one set of numbers for 640 and another shared by 800 and 1024. At 800 on the
    // Christian side, for example, spacing is 65, left is 60 and top is 42.
    const int left = m_bChristian ? (narrow ? 48 : 60) : (narrow ? 51 : 64);
    const int top = narrow ? 33 : (m_bChristian ? 42 : 41);
    for (int page = 0; page < kPages; ++page)
        m_Pages.Insert(new CInfoPage(page, spacing, 5, left, top));
    for (int page = 0; page < kPages; ++page) UpdateScrollButtons(page);
    m_InventoryPicture = m_bChristian ? "Pinvent" : "Cinvent";
    m_CombatPicture = m_bChristian ? "Pcombat" : "Ccombat";
    // No page has id -1, so only the opening half of SwitchPage runs. The pages must already be
    // inserted, or m_CurrentPage would not be set here.
    SwitchPage(-1, 0);
}

// Activation comes before the test, so a call on an open panel still reactivates it and refreshes
// the mouse, but does not restart the slide.
void CInfoPanel::Open() {
    SetActive(true);
    RefreshMouse();
    if (m_Slide.IsOpen()) return;
    m_Slide.Begin(CHudSlide::kShowing, GetClockTime());
    EndRollover();
}

// Only starts the slide; the panel stays active until OnStep sees it reach the hidden end.
void CInfoPanel::Close() {
    if (!m_Slide.IsOpen()) return;
    m_Slide.Begin(CHudSlide::kHiding, GetClockTime());
    SetMouseCursor(kPlainPointer);
}

// Moves the slide on by the clock. Without a step nothing is repositioned; at either end the
// tooltip is hidden, since the widgets have moved from under it.
int CInfoPanel::OnStep() {
    const double now = GetClockTime();
    // With m_FlashOffset at 0, a flash started at 100.0 ends at the first step after 110.0.
    if (m_bFlashing && now - m_FlashStart + m_FlashOffset > kFlashSeconds) StopFlash();
    // Advance starts from the present y and leaves the new one in offset, which is applied below.
    int offset = m_Position.y;
    const CHudSlide::Step step = m_Slide.Advance(now, offset);
    if (step == CHudSlide::Step::None) return 1;
    if (step == CHudSlide::Step::ReachedShown || step == CHudSlide::Step::ReachedHidden)
        HideBulle();
    if (step == CHudSlide::Step::ReachedHidden && !m_bSuspended) SetActive(false);
    SetPosition({0, offset});
    RefreshPage();
    return 1;
}

void CInfoPanel::SelectPage(int page) {
    if (page < 0 || page >= kPages) return;
    // The tab widget announces the change (event 11), which switches the pages; without it,
    // or when it did not, the panel switches them itself.
    if (auto* tab = dynamic_cast<CWidgetTab*>(m_pTab)) tab->SetPage(page);
    if (page != m_CurrentPage) SwitchPage(m_CurrentPage, page);
}

// Each half is skipped when its page does not exist, and m_CurrentPage changes only for an
// existing new page. The old page is closed first so that a call with the same page twice, as
// SetCombatMode can make, still ends with it shown.
void CInfoPanel::SwitchPage(int oldPage, int newPage) {
    if (CInfoPage* old = GetPage(oldPage)) {
        old->SetCurrent(false);
        if (CWidgetObjet* slider = GetSlider(oldPage)) slider->Hide();
    }
    if (CInfoPage* page = GetPage(newPage)) {
        page->SetCurrent(true);
        if (CWidgetObjet* slider = GetSlider(newPage)) slider->Show();
        m_CurrentPage = newPage;
    }
}

void CInfoPanel::AddItem(int page, const char* iconName, int id, int state, const char16_t* text) {
    CInfoPage* target = GetPage(page);
    if (!target || !GetRoot()) return;
    // Page 0 holds just two kinds of item: kCombat stays as it is and any other state becomes 3.
    if (page == 0 && state != CInfoPage::kCombat) state = 3;
    auto* button = new CWidgetBouton(GetSoundBank());
    AddWidget(button);
    button->Place(iconName, id, 0, 0, 0, 0);
    if (auto* tab = dynamic_cast<CWidgetTab*>(m_pTab)) tab->AddToPage(page, button);
    const CString name(iconName);
    // Icon files are the base name plus a letter: "abc" gives "abcn" for slot 0 and, on pages
    // other than 0, "abcg" for slot 2.
    button->SetIcon(0, (name + "n").c_str());
    if (page != 0) button->SetIcon(2, (name + "g").c_str());
    button->SetSound("SItem", 100);
    button->m_bBulleWhenDisabled = true;
    button->SetBorder(true, WidgetColour(40, 40, 38), 1);
    if (text && *text) SetHudBulle(button, -1, text);
    // An item added to page 0 during combat mode must get the combat pointer at once, as
    // SetPointer has already run for that mode.
    const int pointer = page == 0 && !m_bInventoryMode ? kCombatPointer : kPagePointers[page];
    target->AddButton(button, state, pointer);
    UpdateSlider(page);
}

void CInfoPanel::RemoveItem(int page, int id) {
    CInfoPage* target = GetPage(page);
    const auto* node =
        target ? static_cast<const CInfoPage::CButtonNode*>(target->GetButtons().FindById(id))
               : nullptr;
    if (!node) {
        WarningMessage("Tentative de destruction d'un bouton inexistant (id:%d;page:%d)", id, page);
        return;
    }
    // The page's own button: item ids are per page, so another page's item, or a widget of the
    // template (the root is 0), may carry the same id in the tree.
    CWidgetObjet* widget = node->m_pWidget;
    // The button leaves the page and then the tab before DeleteLater, so that neither keeps a
    // pointer to a widget due for deletion.
    target->RemoveButton(id);
    if (auto* tab = dynamic_cast<CWidgetTab*>(m_pTab); tab && widget)
        tab->RemoveFromPage(page, widget);
    if (widget) widget->DeleteLater();
    UpdateSlider(page);
}

// A page of -1 clears them all. The loop takes the head each time and relies on RemoveItem
// lowering the count; buttons set aside are outside that list and are deleted separately.
void CInfoPanel::ClearPage(int page) {
    for (int p = 0; p < kPages; ++p) {
        if (page != -1 && p != page) continue;
        CInfoPage* target = GetPage(p);
        if (!target) continue;
        while (target->GetCount() > 0) RemoveItem(p, target->GetButtons().GetHead()->GetId());
        // Buttons still set aside go with the page.
        for (CNamedObject* node : target->GetHiddenButtons())
            static_cast<CInfoPage::CButtonNode*>(node)->m_pWidget->DeleteLater();
        // Must follow the deletions above, which still walk the hidden list; afterwards its nodes
        // would point at discarded widgets.
        target->ForgetHidden();
        UpdateSlider(p);
    }
}

void CInfoPanel::SetItemState(int page, int id, int state) {
    CInfoPage* target = GetPage(page);
    if (!target) return;
    // On page 0 an item can be turned into a combat item but not into anything else, so other
    // states are ignored.
    if (page == 0 && state != CInfoPage::kCombat) return;
    target->SetItemState(id, state);
    UpdateSlider(page);
}

void CInfoPanel::UpdateSlider(int page) {
    const CInfoPage* target = GetPage(page);
    if (!target) return;
    // The maximum is the number of start positions for a window of five: up to 5 items give 1, 6
    // give 2 and 8 give 4.
    m_SliderMax[page] = target->GetCount() < 6 ? 1 : target->GetCount() - 4;
    if (auto* slider = dynamic_cast<CWidgetSlider*>(GetSlider(page)))
        slider->SetMax(m_SliderMax[page]);
    UpdateScrollButtons(page);
}

// The arrows follow the page's scroll position, so this has to run after each scroll and each
// change of count. The flags are stored even when the page has no slider widget.
void CInfoPanel::UpdateScrollButtons(int page) {
    const CInfoPage* target = GetPage(page);
    if (!target) return;
    m_bScrollUp[page] = !target->IsAtTop();
    m_bScrollDown[page] = !target->IsAtBottom();
    if (auto* slider = dynamic_cast<CWidgetSlider*>(GetSlider(page))) {
        slider->EnableUpButton(m_bScrollUp[page]);
        slider->EnableDownButton(m_bScrollDown[page]);
    }
}

void CInfoPanel::ScrollPage(int page, int value) {
    if (CInfoPage* target = GetPage(page)) target->ScrollTo(value);
    UpdateScrollButtons(page);
}

// With a tab widget the switches are handled through it; otherwise each one found by name is shown
// or hidden in turn.
void CInfoPanel::SetTabsVisible(bool visible) {
    if (auto* tab = dynamic_cast<CWidgetTab*>(m_pTab)) {
        tab->SetTabsVisible(visible);
        return;
    }
    for (int page = 0; page < kPages; ++page)
        if (CWidgetObjet* tab = GetTabSwitch(page)) tab->SetVisible(visible);
}

// Sets aside the page 0 buttons that are not kCombat and brings that page forward. The early
// return keeps a second call from hiding again before SetInventoryMode has restored them. Page 0
// is used unchecked, so OnCreate must have run.
void CInfoPanel::SetCombatMode() {
    if (!m_bInventoryMode) return;
    SetBitmap(m_CombatPicture.c_str());
    SetTabsVisible(false);
    GetPage(0)->HideAllExcept(CInfoPage::kCombat);
    SwitchPage(m_CurrentPage, 0);
    GetPage(0)->SetPointer(kCombatPointer);
    m_bInventoryMode = false;
    Invalidate();
}

// Undoes SetCombatMode, bringing back the buttons set aside. It does not return to the page that
// was current before combat; page 0 stays in front.
void CInfoPanel::SetInventoryMode() {
    if (m_bInventoryMode) return;
    SetBitmap(m_InventoryPicture.c_str());
    SetTabsVisible(true);
    GetPage(0)->SetPointer(kPagePointers[0]);
    GetPage(0)->RestoreHidden();
    m_bInventoryMode = true;
    Invalidate();
}

// Hands over a click once: the flag is cleared on reading, and without a pending click page and id
// are left untouched. A second click before the call replaces the first.
bool CInfoPanel::TakeSelection(int& page, int& id) {
    if (!m_bSelectionPending) return false;
    m_bSelectionPending = false;
    page = m_SelectedPage;
    id = m_SelectedId;
    return true;
}

bool CInfoPanel::TakeMenuRequest() {
    if (!m_bMenuRequest) return false;
    m_bMenuRequest = false;
    LeaveMouse();
    return true;
}

bool CInfoPanel::TakeBaseJeuRequest() {
    if (!m_bBaseJeuRequest) return false;
    m_bBaseJeuRequest = false;
    return true;
}

// The flag matters beyond the widget's look, as OnEvent also checks it before recording a menu
// request.
void CInfoPanel::EnableMenuButton(bool on) {
    if (on == m_bMenuEnabled) return;
    m_bMenuEnabled = on;
    if (m_pMenuButton) m_pMenuButton->SetEnabled(on);
}

void CInfoPanel::EnableBaseJeuButton(bool on) {
    if (on == m_bBaseJeuEnabled) return;
    m_bBaseJeuEnabled = on;
    if (m_pBaseJeuButton) m_pBaseJeuButton->SetEnabled(on);
}

void CInfoPanel::FlashBaseJeuButton() {
    if (auto* button = dynamic_cast<CWidgetBouton*>(m_pBaseJeuButton)) {
        button->SetBitmap(0, (CString() + SideLetter() + "basejm").c_str());
        // Rollover control of the animation is switched off so that it plays for the whole flash;
        // StopFlash switches it back on.
        button->SetAnimsOnRollover(false);
        button->PlayAnims(true);
    }
    // Calling again during a flash restarts the ten seconds.
    m_FlashStart = GetClockTime();
    m_bFlashing = true;
}

// Reached from OnStep when the time is up, or from OnEvent as soon as the pointer enters the
// button.
void CInfoPanel::StopFlash() {
    if (auto* button = dynamic_cast<CWidgetBouton*>(m_pBaseJeuButton)) {
        button->SetAnimsOnRollover(true);
        button->PlayAnims(false);
        button->SetBitmap(0, (CString() + SideLetter() + "basejn").c_str());
    }
    m_bFlashing = false;
}

// Remembers whether the panel was running, so that Resume does not wake one that was already
// suspended.
void CInfoPanel::Suspend() {
    m_bWasActive = !m_bSuspended;
    if (m_bWasActive) SetActive(false);
}

void CInfoPanel::Resume() {
    if (m_bWasActive) SetActive(true);
}

// Type 0 is a rollover with its code in a and b at 0 on leaving, 1 is a click, 4 a slider move to
// a, and 11 a tab change from page a to page b. Only type 11 returns false.
bool CInfoPanel::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    auto* menu = dynamic_cast<CWidgetBouton*>(m_pMenuButton);
    auto* baseJeu = dynamic_cast<CWidgetBouton*>(m_pBaseJeuButton);
    switch (type) {
    case 0:
        if (b == 0) {
            if (a == kMenuCode && menu)
                menu->SetBitmap(0, (CString() + SideLetter() + "menun").c_str());
            if (a == kBaseJeuCode && baseJeu)
                baseJeu->SetBitmap(0, (CString() + SideLetter() + "basejn").c_str());
            SetMouseCursor(kPlainPointer);
        } else {
            if (a >= 100) SetMouseCursor(a);
            if (a == kMenuCode) {
                if (menu) menu->SetBitmap(0, (CString() + SideLetter() + "menum").c_str());
                SetMouseCursor(kActivePointer);
            } else if (a == kBaseJeuCode) {
                // StopFlash sets the normal bitmap, so it has to run before the highlighted one is
                // set below.
                if (m_bFlashing) StopFlash();
                if (baseJeu) baseJeu->SetBitmap(0, (CString() + SideLetter() + "basejl").c_str());
                SetMouseCursor(kActivePointer);
            }
        }
        return true;
    case 1: {
        if (!sender) return true;
        // The two buttons were looked up by name, so they are recognised by pointer and mapped to
        // fixed click ids; other senders keep their own id.
        const int id = sender == m_pMenuButton      ? kMenuClick
                       : sender == m_pBaseJeuButton ? kBaseJeuClick
                                                    : sender->GetId();
        if (id == kMenuClick) {
            if (m_bMenuEnabled) m_bMenuRequest = true;
        } else if (id == kBaseJeuClick) {
            if (m_bBaseJeuEnabled) m_bBaseJeuRequest = true;
        } else if (m_bItemClicksAllowed && GetPage(m_CurrentPage) &&
                   GetPage(m_CurrentPage)->Contains(id)) {
            m_bSelectionPending = true;
            m_SelectedId = id;
            m_SelectedPage = m_CurrentPage;
            // Picking an item in combat mode also ends that mode and tells the HUD, if its process
            // is found.
            if (!m_bInventoryMode) {
                SetInventoryMode();
                auto* hud = dynamic_cast<CIntJeu*>(FindProcess(HudTemplate()));
                if (hud) hud->HideWithPanel(1);
            }
        }
        return true;
    }
    case 4:
        // The event carries a value but no page, so the page is found by comparing the sender with
        // each slider.
        for (int page = 0; page < kPages; ++page)
            if (sender && sender == GetSlider(page)) ScrollPage(page, a);
        return true;
    case 11:
        SwitchPage(a, b);
        return false;
    default:
        return true;
    }
}
