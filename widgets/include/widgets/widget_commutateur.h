#pragma once

#include "widgets/widget.h"

// The two-state switch of the template keyword COMMUTATEUR: each state has its caption, three
// pictures, two icons and a sound; a left click toggles it and sends event 8.
class CWidgetCommutateur : public CWidgetObjet {
public:
    explicit CWidgetCommutateur(CSndBank* soundBank);
    ~CWidgetCommutateur() override;
    void SetEnabled(bool on) override;
    bool OnLButtonDown(int x, int y, int modifiers) override;
    bool OnLButtonUp(int x, int y, int modifiers) override;
    bool OnMouseMove(int x, int y, int modifiers) override;
    void ParseParams(const CString* words, int count) override;
    void Create() override;
    void Layout() override;

    // s: 1 or 2; the current state changes nothing, not even the sprites.
    void SetState(int s);
    void Toggle() { SetState(3 - m_State); }
    int GetState() const { return m_State; }
    // which: 1 or 2.
    void SetSound(int which, const char* name, int volume);
    int GetGroupIndex() const { return m_GroupIndex; }
    void SetGroupIndex(int index) { m_GroupIndex = index; }
    bool IsPressed() const { return m_bPressed; }
    // Pictures of a state (1 or 2): 0 normal, 1 pressed, 2 disabled; icons 0 A, 1 B.
    CSprite* GetPictureSprite(int state, int which) const {
        return m_States[state == 2 ? 1 : 0].m_pPictures[which];
    }
    CSprite* GetIconSprite(int state, int which) const {
        return m_States[state == 2 ? 1 : 0].m_pIcons[which];
    }

private:
    struct CLook {
        int m_TextId = -1;
        CString m_PictureNames[3];
        CSprite* m_pPictures[3] = {};
        CString m_IconNames[2];
        CSprite* m_pIcons[2] = {};
        CSndVoice* m_pSound = nullptr;
    };
    CLook& Current() { return m_States[m_State == 2 ? 1 : 0]; }
    void ShowCurrentLook();

    bool m_bPressed = false;
    int m_State = 1;
    int m_GroupIndex = 0;
    CLook m_States[2];
};

// The radio group of the template keyword GROUPECOMMUTATEURS: gathers switches declared earlier
// in the template, lays them out in a column or a row and keeps exactly one in state 2.
class CWidgetGroupeCommutateurs : public CWidgetObjet {
public:
    explicit CWidgetGroupeCommutateurs(CSndBank* soundBank);
    ~CWidgetGroupeCommutateurs() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;
    void SetEnabled(bool on) override;
    void ParseParams(const CString* words, int count) override;
    void Create() override;
    void Layout() override;

    void Select(CWidgetCommutateur* widget);
    CWidgetCommutateur* GetSwitch(int index);
    bool Contains(const CWidgetObjet* widget);
    CWidgetCommutateur* GetSelected() const { return m_pSelected; }
    // 0 none, 1 column, 2 row.
    int GetLayoutMode() const { return m_LayoutMode; }
    // 0 the enabled background, 1 the disabled one.
    CSprite* GetBackgroundSprite(int which) const { return m_pBackgrounds[which]; }

private:
    CString m_BackgroundNames[2];
    CSprite* m_pBackgrounds[2] = {};
    int m_SwitchCount = 0;
    CWidgetCommutateur* m_pSelected = nullptr;
    int m_LayoutMode = 0;
};
