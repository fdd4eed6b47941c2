#pragma once

#include "foundation/object_list.h"
#include "foundation/random.h"
#include "foundation/string.h"
#include "frontend/hud_slide.h"
#include "frontend/info_page.h"
#include "widgets/widget_interface.h"

class CAEngine;

// The sliding panel of the head-up display: the player's objects, dialog topics and
// destinations on three tabbed pages of item buttons, with the buttons of the in-game menu and
// of the game base. Inventory mode shows the tabs; combat mode only the objects usable in
// combat.
class CInfoPanel : public CWidgetInterface {
public:
    static constexpr int kTab = 10009;
    static constexpr int kBaseJeuClick = 10001;
    static constexpr int kMenuClick = 10002;
    static constexpr int kPages = 3;

    CInfoPanel(const char* templateName, CAEngine* engine, bool christian);
    ~CInfoPanel() override;

    void OnCreate() override;
    int OnStep() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;

    void Open();
    void Close();
    int GetCurrentPage() const { return m_CurrentPage; }
    void SelectPage(int page);
    void AddItem(int page, const char* iconName, int id, int state, const char16_t* text);
    void RemoveItem(int page, int id);
    void ClearPage(int page);
    void SetItemState(int page, int id, int state);
    void SetInventoryMode();
    void SetCombatMode();
    bool TakeSelection(int& page, int& id);
    bool TakeMenuRequest();
    bool TakeBaseJeuRequest();
    void EnableMenuButton(bool on);
    void EnableBaseJeuButton(bool on);
    void FlashBaseJeuButton();
    void StopFlash();
    void Suspend();
    void Resume();
    void UpdateSlider(int page);
    void UpdateScrollButtons(int page);
    void ScrollPage(int page, int value);
    void SwitchPage(int oldPage, int newPage);
    void RefreshPage() { SwitchPage(m_CurrentPage, m_CurrentPage); }

    CInfoPage* GetPage(int page) const;
    // The vertical screen position: 0 shown, the root height wholly below the screen.
    int GetSlideOffset() const { return m_Position.y; }
    int GetSlideState() const { return m_Slide.m_State; }
    bool IsOpen() const { return m_Slide.IsOpen(); }
    bool IsSliding() const { return m_Slide.IsSliding(); }
    bool IsInventoryMode() const { return m_bInventoryMode; }
    bool IsFlashing() const { return m_bFlashing; }
    // The slider's maximum and whether its up and down buttons are enabled.
    int GetSliderMax(int page) const { return m_SliderMax[page]; }
    bool CanScrollUp(int page) const { return m_bScrollUp[page]; }
    bool CanScrollDown(int page) const { return m_bScrollDown[page]; }
    void SeedRandom(uint32_t seed) { m_Random.Seed(seed); }

    bool m_bItemClicksAllowed = false;

private:
    // The template's widgets of the pages' slider and tab switches (ids by page).
    CWidgetObjet* GetSlider(int page) const;
    CWidgetObjet* GetTabSwitch(int page) const;
    void SetTabsVisible(bool visible);
    char SideLetter() const { return m_bChristian ? 'p' : 'c'; }
    const char* HudTemplate() const;

    CWidgetObjet* m_pTab = nullptr;
    CWidgetObjet* m_pBaseJeuButton = nullptr;
    CWidgetObjet* m_pMenuButton = nullptr;
    int m_SelectedId = -1;
    int m_SelectedPage = -1;
    bool m_bSelectionPending = false;
    CObjectList m_Pages;
    int m_RestX = 0;
    int m_RestY = 0;
    CHudSlide m_Slide;
    bool m_bInventoryMode = true;
    bool m_bChristian;
    CString m_InventoryPicture;
    CString m_CombatPicture;
    bool m_bMenuEnabled = true;
    bool m_bMenuRequest = false;
    bool m_bBaseJeuEnabled = true;
    bool m_bBaseJeuRequest = false;
    bool m_bWasActive = true;
    double m_FlashStart = 0;
    double m_FlashOffset = 0;
    bool m_bFlashing = false;
    int m_CurrentPage = 0;
    int m_SliderMax[kPages] = {1, 1, 1};
    bool m_bScrollUp[kPages] = {};
    bool m_bScrollDown[kPages] = {};
    CRandom m_Random;
};
