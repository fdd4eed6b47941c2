/*
 * Shows text on several lines and scrolls it by whole lines through an optional CWidgetSlider.
 * RebuildText measures how many lines fit and clears m_bBarConfigured; the next Update that finds
 * lines then gives the bar its range. A move of the bar comes back as event 4, which OnEvent turns
 * into a text offset through ScrollToBar. The bar's value is thus the scroll state, and no
 * separate line number is kept.
 */
#include "widgets/widget_statique_multi.h"

#include "gfx2d/text_box.h"
#include "widgets/widget_lookup.h"
#include "widgets/widget_slider.h"

CWidgetStatiqueMulti::CWidgetStatiqueMulti(CSndBank* soundBank) : CWidgetObjet(soundBank) {}

CWidgetStatiqueMulti::~CWidgetStatiqueMulti() = default;

void CWidgetStatiqueMulti::ParseParams(const CString* words, int count) {
    PlaceFromBlock(words, count);
    auto v = [&](int i) { return WordInt(words, count, i); };
    for (int i = 6; i < count;) {
        if (ParseCommonSection(words, count, i)) continue;
        const CString& word = words[i];
        if (IsSection(word, "TEXTE")) {
            SetTextParams(v(i + 1), v(i + 2), v(i + 3), v(i + 4), WordText(words, count, i + 5),
                          v(i + 6), v(i + 7) != 0, v(i + 8) != 0, v(i + 9) != 0, v(i + 10) != 0,
                          v(i + 11) != 0, v(i + 12) != 0, v(i + 13) != 0, v(i + 14) != 0,
                          v(i + 15) != 0, v(i + 16), true, v(i + 17));
            // One word fewer than in CWidgetStatique: the section has no multi-line word, as that
            // flag is passed as true.
            i += 18;
        } else if (IsSection(word, "BITMAPS")) {
            m_PictureName = WordText(words, count, i + 1);
            i += 2;
        } else if (IsSection(word, "PARAMS")) {
            m_bFirstFlag = v(i + 1) != 0;
            m_bHideBarWhenAllFit = v(i + 2) != 0;
            i += 3;
        } else if (IsSection(word, "ASCENSEUR")) {
            if (auto* bar = FindWidgetOfKind<CWidgetSlider>(
                    GetRoot(), WordText(words, count, i + 1), "ASCENSEUR")) {
                AddChild(bar);
                m_pScrollBar = bar;
                // Set only when the bar was found, so testing this flag is enough before the
                // pointer is used.
                m_bHasScrollBar = true;
            }
            i += 2;
        } else {
            ++i;
        }
    }
}

void CWidgetStatiqueMulti::Create() {
    m_pPicture = AddSprite(m_PictureName.c_str(), 1);
    Layout();
    RebuildText();
}

void CWidgetStatiqueMulti::Layout() {
    CWidgetObjet::Layout();
    ShowAllSprites(false);
    ShowSprite(m_pPicture, true);
    if (m_bHasScrollBar) {
        const CRect& r = GetRect();
        m_pScrollBar->MoveTo(
            {r.left + GetWidth() + m_pScrollBar->GetWidth() / 2, r.top + GetHeight() / 2}, true);
        ScrollToBar();
    }
}

void CWidgetStatiqueMulti::RebuildText() {
    CWidgetObjet::RebuildText();
    m_bBarConfigured = false;
    const int lineHeight = GetLineSize().y;
    // Six pixels of the height are left out and the rest is cut to whole lines: a height of 106
    // with lines of 20 gives 5. A line height of 0, as without text, gives no lines rather than a
    // division by zero.
    m_VisibleLines = lineHeight > 0 ? (GetHeight() - 6) / lineHeight : 0;
    auto* box = dynamic_cast<CTextDrawBox*>(GetTextDraw());
    if (m_bHasScrollBar && box) {
        // Cut to whole lines, so that no partial line is drawn.
        box->m_Box.bottom = box->m_Box.top + lineHeight * m_VisibleLines;
        // The clip keeps to the widget's own lines, however far the text is scrolled.
        CTextRect clip = box->m_Box;
        clip.top = GetRect().top;
        clip.bottom = clip.top + lineHeight * m_VisibleLines;
        SetCustomTextClip(clip);
    }
}

void CWidgetStatiqueMulti::Update() {
    CHandlerScope scope;
    CWidgetObjet::Update();
    if (!m_bHasScrollBar || !dynamic_cast<CTextDrawBox*>(GetTextDraw())) return;
    const int lines = GetLineCount();
    const int visible = m_VisibleLines;
    // Runs at most once after each RebuildText, and waits until the text has a line.
    if (!m_bBarConfigured && lines > 0) {
        m_bBarConfigured = true;
        if (lines > visible) {
            m_pScrollBar->SetRange(lines - visible + 1, visible - 1, m_pScrollBar->GetPosition());
        } else {
            // All lines fit: a single position, which keeps the thumb at its origin.
            m_pScrollBar->SetRange(1, 1, m_pScrollBar->GetPosition());
        }
        // SetRange leaves the spacing alone; Layout computes it for the new count.
        m_pScrollBar->Layout();
    }
    m_pScrollBar->SetVisible(!(m_bHideBarWhenAllFit && lines <= visible));
}

void CWidgetStatiqueMulti::ScrollToBar() {
    // Bar value 1 shows the first line; without a bar the text stays at its first line.
    if (!m_bHasScrollBar) {
        SetTextScroll(0);
        return;
    }
    // With lines of 20 pixels, bar value 4 scrolls by 60.
    SetTextScroll(GetLineSize().y * (m_pScrollBar->GetValue() - 1));
}

bool CWidgetStatiqueMulti::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    CHandlerScope scope;
    if (type == 4 && m_bHasScrollBar && sender == m_pScrollBar) ScrollToBar();
    return CWidgetObjet::OnEvent(sender, type, a, b);
}

void CWidgetStatiqueMulti::Setup(bool hasText, const char16_t* text, int textId, int red, int green,
                                 int blue, const char* fontName, int fontSize, bool fromFile,
                                 bool bold, bool italic, bool underline, bool strikeout,
                                 bool smoothed, bool quiet, bool shadow, bool outline,
                                 int alignment, const char* picture, bool firstFlag, bool multiLine,
                                 int margin) {
    if (hasText) {
        SetTextParams(textId, red, green, blue, fontName, fontSize, fromFile, bold, italic,
                      underline, strikeout, smoothed, quiet, shadow, outline, alignment, multiLine,
                      margin);
        if (textId == 0) SetText(text);
    }
    m_PictureName = picture ? picture : "";
    m_bFirstFlag = firstFlag;
    Create();
}

int CWidgetStatiqueMulti::GetLineCount() {
    auto* box = dynamic_cast<CTextDrawBox*>(GetTextDraw());
    return box ? box->GetLineCount(nullptr) : 0;
}

CPoint CWidgetStatiqueMulti::GetLineSize() {
    CTextDraw* text = GetTextDraw();
    // The zero height is what RebuildText tests for before dividing.
    if (!text) return {0, 0};
    CTextSize size;
    text->GetSize(size, nullptr);
    return {size.cx, size.cy};
}

// Moves the bar, not the text: the text follows through event 4. The line counts from 1, and
// without a bar nothing happens.
void CWidgetStatiqueMulti::SetScrollLine(int line) {
    if (m_pScrollBar) m_pScrollBar->SetValue(line);
}
