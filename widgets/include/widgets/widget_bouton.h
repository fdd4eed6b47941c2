#pragma once

#include "widgets/widget.h"

// The push button of the template keyword BOUTON: normal, pressed and disabled pictures, two
// icons, a caption, a click sound, a caption colour while pressed and an optional auto-repeat.
// Sends event 1 when clicked, 2 and 3 when Escape or Enter is released while it has the focus.
class CWidgetBouton : public CWidgetObjet {
public:
    static constexpr double kRepeatInterval = 0.2;

    explicit CWidgetBouton(CSndBank* soundBank);
    ~CWidgetBouton() override;
    void SetEnabled(bool on) override;
    bool OnKeyUp(int key, int character, int modifiers) override;
    bool OnLButtonDown(int x, int y, int modifiers) override;
    bool OnLButtonUp(int x, int y, int modifiers) override;
    bool OnMouseMove(int x, int y, int modifiers) override;
    void ParseParams(const CString* words, int count) override;
    void Create() override;
    void Update() override;
    void Layout() override;

    // which: 0 normal, 1 pressed, 2 disabled.
    void SetBitmap(int which, const char* name, const char* path = nullptr,
                   const char* fallbackPath = nullptr);
    // which: 0 normal icon, 2 disabled icon; other values do nothing.
    void SetIcon(int which, const char* name, const char* path = nullptr,
                 const char* fallbackPath = nullptr);
    void SetSound(const char* name, int volume);
    void SetPressedColor(uint32_t colour);
    void Setup(bool hasText, const char16_t* text, int textId, int red, int green, int blue,
               const char* fontName, int fontSize, bool fromFile, bool bold, bool italic,
               bool underline, bool strikeout, bool smoothed, bool quiet, bool shadow, bool outline,
               int alignment, const char* normal, const char* pressed, const char* disabled,
               const char* icon, const char* disabledIcon, bool autoRepeat, bool multiLine,
               int margin);
    void Click();
    void Press();
    void Release();
    bool IsPressed() const { return m_bPressed; }
    CSprite* GetBitmapSprite(int which) const { return m_pBitmaps[which]; }
    CSprite* GetIconSprite(int which) const { return m_pIcons[which]; }

private:
    bool m_bPressed = false;
    CString m_BitmapNames[3];
    CSprite* m_pBitmaps[3] = {};
    CString m_IconNames[2];
    CSprite* m_pIcons[2] = {};
    double m_RepeatStart = 0;
    double m_RepeatInterval = kRepeatInterval;
    bool m_bAutoRepeat = false;
    bool m_bHasPressedColour = false;
    uint32_t m_PressedColour = 0;
    bool m_bPressedColourShown = false;
    CSndVoice* m_pClickSound = nullptr;
};
