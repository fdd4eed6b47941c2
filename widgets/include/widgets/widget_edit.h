#pragma once

#include "widgets/widget.h"

class CWidgetSlider;

// The one-line text entry of the template keyword EDIT: while it holds the focus, keys edit its
// caption at a blinking caret. It may take decimal digits only and follow a slider used as a
// spin. Sends event 5 when a key changes the text, 6 on Escape and 7 on Enter.
class CWidgetEdit : public CWidgetObjet {
public:
    static constexpr int kDefaultMaxLength = 10;

    explicit CWidgetEdit(CSndBank* soundBank);
    ~CWidgetEdit() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;
    void SetEnabled(bool on) override;
    bool OnKeyUp(int key, int character, int modifiers) override;
    bool OnKeyDown(int key, int character, int modifiers) override;
    void DrawContent(CImage* image, HDC dc, int pass) override;
    void ParseParams(const CString* words, int count) override;
    void Create() override;
    void Update() override;
    void Layout() override;
    void SetFocus() override;
    void KillFocus() override;
    // The caret stays within a caption replaced from outside.
    void RebuildText() override;

    bool IsFreeText() const { return m_bFreeText; }
    void CaretToEnd() { m_Caret = GetText().GetLength(); }
    void CaretToStart() { m_Caret = 0; }
    int GetCaret() const { return m_Caret; }
    int GetMaxLength() const { return m_MaxLength; }
    CWidgetSlider* GetSpin() const { return m_pSpin; }
    // Whether the caret is drawn on the frame at this clock time (and the blink cycle restarts
    // after a second).
    bool CaretBlinkOn();

private:
    bool Insert(CWString& text, char16_t c);

    CString m_PictureName;
    CSprite* m_pPicture = nullptr;
    CString m_IconName;
    CSprite* m_pIcon = nullptr;
    bool m_bFreeText = true;
    int m_MaxLength = kDefaultMaxLength;
    bool m_bCaretShown = false;
    uint32_t m_CaretColour = 0;
    int m_CaretHeight = 10;
    int m_Caret = 0;
    bool m_bHasSpin = false;
    CWidgetSlider* m_pSpin = nullptr;
    double m_BlinkStart = 0;
};
