#pragma once

#include "widgets/widget.h"

class CWidgetSlider;

// The word-wrapped text of the template keyword STATIQUEMULTI: a background picture and a
// multi-line text, scrolled line by line by the slider its ASCENSEUR section names.
class CWidgetStatiqueMulti : public CWidgetObjet {
public:
    explicit CWidgetStatiqueMulti(CSndBank* soundBank);
    ~CWidgetStatiqueMulti() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;
    void ParseParams(const CString* words, int count) override;
    void Create() override;
    void Update() override;
    void Layout() override;
    void RebuildText() override;
    // The text's vertical scroll follows the bar: bar value 1 shows the first line.
    virtual void ScrollToBar();

    void Setup(bool hasText, const char16_t* text, int textId, int red, int green, int blue,
               const char* fontName, int fontSize, bool fromFile, bool bold, bool italic,
               bool underline, bool strikeout, bool smoothed, bool quiet, bool shadow, bool outline,
               int alignment, const char* picture, bool firstFlag, bool multiLine, int margin);
    int GetLineCount();
    // Width and height of the text in the widget's font; the height is the line height.
    CPoint GetLineSize();
    int GetVisibleLines() const { return m_VisibleLines; }
    bool HasScrollBar() const { return m_bHasScrollBar; }
    CWidgetSlider* GetScrollBar() const { return m_pScrollBar; }
    void SetScrollLine(int line);
    bool HidesBarWhenAllFit() const { return m_bHideBarWhenAllFit; }
    CSprite* GetPictureSprite() const { return m_pPicture; }

private:
    CString m_PictureName;
    CSprite* m_pPicture = nullptr;
    bool m_bFirstFlag = false;
    bool m_bHasScrollBar = false;
    CWidgetSlider* m_pScrollBar = nullptr;
    bool m_bBarConfigured = false;
    int m_VisibleLines = 0;
    bool m_bHideBarWhenAllFit = true;
};
