/*
 * Gives the in-play screen two faces: a widget tree that receives steps and events, and a link
 * through which the game drives it without knowing its class. Calls from the game set layout,
 * pictures, items and button states; what the player asked for goes back through the polled Take
 * methods instead of callbacks. Layout and slide are separate states, the first a mode number, the
 * second the vertical position of the whole screen. The item and page methods mirror those of the
 * info panel.
 */
#pragma once

#include "foundation/string.h"
#include "frontend/hud_slide.h"
#include "shell/game_links.h"
#include "widgets/widget_interface.h"

// Only pointers to these classes appear below, so a caller that uses what GetInfoPanel, GetInfoBar
// or GetMainButton returns must include that class's own header.
class CAEngine;
class CInfoBar;
class CInfoPanel;
class CWidgetBouton;

// The head-up display along the bottom of the screen in play: the main button whose picture
// tells what the player can do next, two choice buttons when a target is in reach, the frame
// picture, five layouts, and a slide in from below. It owns the info panel and the item
// notifications, sets the engine's two dialogue-input flags and keeps one-shot requests that
// the game process polls every frame.
class CIntJeu : public CWidgetInterface, public CHeadUpDisplayLink {
public:
    static constexpr int kMainButton = 10010;
    static constexpr int kChoice1 = 10011;
    static constexpr int kChoice2 = 10012;
    enum : int { kExplore = 1, kDialogue = 2, kDialogueSame = 3, kTarget = 4, kCombat = 5 };

    CIntJeu(const char* templateName, CAEngine* engine, bool christian);
    ~CIntJeu() override;

    void OnCreate() override;
    int OnStep() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;

    void SetSpriteDirs(const char* first, const char* second) override;
    void SetIconDirs(const char* first, const char* second) override;
    void SetBackdropNames(const char* name, const char* prefix) override;
    void SetExploreBackdrop(const char* name, const char* key) override;
    void SetMode(int layout, bool forced) override;
    void SlideIn(int layout) override;
    void SlideOut(int layout) override;
    void HideWithPanel(int layout) override;
    void ToggleInfoPanel() override;
    void OpenInfoPanel() override;
    void CloseInfoPanel() override;
    bool IsInfoPanelOpen() override;
    bool IsInfoPanelSliding() override;
    void SelectPage(int page, bool open) override;
    void AddItem(int page, const char* iconName, int id, int state, const CWString& text) override;
    void AddNewItem(int page, const char* iconName, int id, int state,
                    const CWString& text) override;
    void RemoveItem(int page, int id) override;
    void SetItemState(int page, int id, int state) override;
    void ClearPage(int page) override;
    void SetMainButtonAlternate() override;
    void SetMainButtonNormal() override;
    void SetMainButtonActive(bool on) override;
    void SetTargetMode(bool on) override;
    void StartCombat();
    bool TakeMainButtonClick() override;
    bool TakeCombatRequest() override;
    // The page and id come back through the references, so a caller should read them only when the
    // result is true.
    bool TakeItemSelection(int& page, int& id) override;
    bool TakeMenuRequest() override;
    bool TakeBaseJeuRequest() override;
    void EnableMenuButton(bool on) override;
    void EnableBaseJeuButton(bool on) override;
    void FlashBaseJeuButton() override;
    void Suspend() override;
    void Resume() override;
    void AnnounceItem(int page, const char* iconName);

    int GetLayout() override { return m_Layout; }
    // The vertical screen position: 0 shown, the root height wholly below the screen.
    int GetSlideOffset() const { return m_Position.y; }
    // A CHudSlide state: 0 shown, 1 hidden, 2 showing, 3 hiding. It is 1 until a slide begins.
    int GetSlideState() override { return m_Slide.m_State; }
    bool IsTargetPresent() override { return m_bTargetPresent; }
    CProcess& GetScreenProcess() override { return *this; }
    void ShowScreen() override { CWidgetInterface::Show(); }
    void HideScreen() override { CWidgetInterface::Hide(); }
    unsigned char RunScreenModal() override { return RunModal(); }

    CInfoPanel* GetInfoPanel() const { return m_pInfoPanel; }
    CInfoBar* GetInfoBar() const { return m_pInfoBar; }
    CWidgetBouton* GetMainButton() const { return m_pMainButton; }
    // Counts from 1, and any number other than 1 gives the second button, so 0 does too.
    CWidgetBouton* GetChoice(int n) const { return n == 1 ? m_pChoice1 : m_pChoice2; }
    bool IsAlternate() const { return m_bAlternate; }
    // Counts from 0, unlike GetChoice, and the index is not checked: only 0 and 1 are valid.
    const CString& GetSpriteDir(int n) const { return m_SpriteDirs[n]; }
    const CString& GetIconDir(int n) const { return m_IconDirs[n]; }
    const CString& GetBackgroundName() const { return m_Background; }

private:
    static CString ResolutionFolder(const char* folder);
    void SetMainButtonIcon(const CString& name, const CString& first, const CString& second);
    void SetExploreIcon(const CString& key, const CString& first, const CString& second);
    void SetBackground(const CString& name);

    CWidgetBouton* m_pMainButton = nullptr;
    CWidgetBouton* m_pChoice1 = nullptr;
    CWidgetBouton* m_pChoice2 = nullptr;
    CString m_BackdropPrefix;
    CString m_SpriteDirs[2];
    CString m_ExploreKey;
    CString m_IconDirs[2];
    // With a height of 600, a slide in is at 300 after 0.1 s. Reversed at 450, it waits there 0.15
    // s, until the new line from 0 to 600 reaches it.
    CHudSlide m_Slide;
    int m_RestX = 0;
    int m_RestY = 0;
    int m_Layout = kExplore;
    // Has no default value, nor has m_bChristian, so a constructor must set both before anything
    // reads them.
    CAEngine* m_pEngine;
    bool m_bAlternate = false;
    bool m_bTargetPresent = false;
    bool m_bCombatRequest = false;
    bool m_bChristian;
    CString m_FramePicture;
    CString m_FightPicture;
    CString m_Background;
    // A raw pointer, as is m_pInfoBar: neither object is freed just because this member goes away.
    CInfoPanel* m_pInfoPanel = nullptr;
    CInfoBar* m_pInfoBar = nullptr;
    bool m_bWasActive = true;
    bool m_bMainButtonActive = false;
    bool m_bMainButtonRequest = false;
};
