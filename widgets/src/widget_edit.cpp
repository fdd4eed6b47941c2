/*
 * Implements a text field that holds one line of text: it reads its settings from a template
 * block, turns key presses into edits at a caret, and draws the blinking caret itself. OnKeyDown
 * edits a copy of the text and stores it only if it ends up different, then updates an attached
 * spin slider and raises event 5. In the other direction, the slider's event 4 arrives in OnEvent
 * and rewrites the number. m_Caret counts the characters before the caret and is clamped again
 * wherever the text may have shrunk since it was set.
 */
#include "widgets/widget_edit.h"

#include "foundation/task.h"
#include "gfx2d/primitives.h"
#include "gfx2d/text_draw.h"
#include "key_codes.h"
#include "platform/code_page.h"
#include "widgets/widget_lookup.h"
#include "widgets/widget_slider.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The digit of a keypad key whatever the state of Num Lock, or 0.
char16_t KeypadDigit(int key) {
    switch (key) {
    case 71:
        return u'7';
    case 72:
        return u'8';
    case 73:
        return u'9';
    case 75:
        return u'4';
    case 76:
        return u'5';
    case 77:
        return u'6';
    case 79:
        return u'1';
    case 80:
        return u'2';
    case 81:
        return u'3';
    // The character u'0', not the value 0, so the keypad's zero still passes the truth test in
    // OnKeyDown.
    case 82:
        return u'0';
    default:
        return 0;
    }
}

// Counts digits without the sign: 250 goes to 25, then 2, which gives 3, and 0 gives 1. The value
// is widened first because the magnitude of the smallest int does not fit in an int.
int DecimalDigits(int value) {
    long long v = std::llabs(static_cast<long long>(value));
    int digits = 1;
    while (v >= 10) {
        v /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

CWidgetEdit::CWidgetEdit(CSndBank* soundBank) : CWidgetObjet(soundBank) {}

CWidgetEdit::~CWidgetEdit() = default;

void CWidgetEdit::ParseParams(const CString* words, int count) {
    PlaceFromBlock(words, count);
    auto v = [&](int i) { return WordInt(words, count, i); };
    // The loop header has no step: each branch moves i past its keyword and values. TEXTE, for
    // example, takes 17 words, the keyword and 16 values.
    for (int i = 6; i < count;) {
        if (ParseCommonSection(words, count, i)) continue;
        const CString& word = words[i];
        if (IsSection(word, "TEXTE")) {
            SetTextParams(v(i + 1), v(i + 2), v(i + 3), v(i + 4), WordText(words, count, i + 5),
                          v(i + 6), v(i + 7) != 0, v(i + 8) != 0, v(i + 9) != 0, v(i + 10) != 0,
                          v(i + 11) != 0, v(i + 12) != 0, v(i + 13) != 0, v(i + 14) != 0,
                          v(i + 15) != 0, v(i + 16), false, 10);
            i += 17;
        } else if (IsSection(word, "BITMAPS")) {
            m_PictureName = WordText(words, count, i + 1);
            i += 2;
        } else if (IsSection(word, "ICONES")) {
            m_IconName = WordText(words, count, i + 1);
            i += 2;
        } else if (IsSection(word, "PARAMS")) {
            m_bFreeText = v(i + 1) != 0;
            m_MaxLength = v(i + 2);
            i += 3;
        } else if (IsSection(word, "CURSOR")) {
            m_bCaretShown = true;
            m_CaretColour = WidgetColour(v(i + 1), v(i + 2), v(i + 3));
            m_CaretHeight = v(i + 4);
            i += 5;
        } else if (IsSection(word, "SPIN")) {
            // The slider is looked up by name in the tree and becomes a child of this field. It
            // forces digits only, so a PARAMS section read after SPIN would set m_bFreeText again.
            // If none is found, the field stays without a spin.
            if (auto* spin = FindWidgetOfKind<CWidgetSlider>(
                    GetRoot(), WordText(words, count, i + 1), "SPIN")) {
                AddChild(spin);
                m_pSpin = spin;
                m_bHasSpin = true;
                m_bFreeText = false;
            }
            i += 2;
        } else {
            ++i;
        }
    }
}

void CWidgetEdit::Create() {
    m_pPicture = AddSprite(m_PictureName.c_str(), 1);
    m_pIcon = AddSprite(m_IconName.c_str(), 4, false, true);
    Layout();
}

void CWidgetEdit::Layout() {
    CWidgetObjet::Layout();
    ShowAllSprites(false);
    ShowSprite(m_pPicture, true);
    ShowSprite(m_pIcon, true);
    if (m_bHasSpin) {
        const CRect& r = GetRect();
        // The point is the slider's centre, so its left side meets the field's right edge. With
        // left 100, width 80 and a slider 20 wide, the centre is at 190 and the slider covers 180
        // to 200.
        m_pSpin->MoveTo({r.left + GetWidth() + m_pSpin->GetWidth() / 2, r.top + GetHeight() / 2},
                        true);
        // The slider's maximum decides the length, over any value from PARAMS: a maximum of 250
        // allows 3 characters.
        m_MaxLength = DecimalDigits(m_pSpin->GetMax());
    }
}

void CWidgetEdit::SetEnabled(bool on) {
    CWidgetObjet::SetEnabled(on);
}

bool CWidgetEdit::OnKeyUp(int key, int character, int modifiers) {
    return CWidgetObjet::OnKeyUp(key, character, modifiers);
}

void CWidgetEdit::SetFocus() {
    CWidgetObjet::SetFocus();
    Invalidate();
    CaretToEnd();
}

void CWidgetEdit::KillFocus() {
    CWidgetObjet::KillFocus();
    Invalidate();
}

void CWidgetEdit::RebuildText() {
    CWidgetObjet::RebuildText();
    m_Caret = std::clamp(m_Caret, 0, GetText().GetLength());
}

void CWidgetEdit::Update() {
    CHandlerScope scope;
    CWidgetObjet::Update();
    // The caret blinks by the clock and not by input, so a focused field has to ask for a redraw
    // at each update.
    if (HasFocus()) Invalidate();
}

// Puts c at the caret and moves the caret past it: "12" with the caret at 1 and '5' gives "152"
// and caret 2. The caret must already lie within the text, since substr throws beyond its end;
// OnKeyDown clamps it first. A digits-only field also refuses a zero at the very start, so no
// leading zero can be typed.
bool CWidgetEdit::Insert(CWString& text, char16_t c) {
    if (text.GetLength() + 1 > m_MaxLength) return false;
    if (!m_bFreeText && (c < u'0' || c > u'9' || (c == u'0' && m_Caret == 0))) return false;
    const std::u16string old(text.GetText(), static_cast<size_t>(text.GetLength()));
    std::u16string now = old.substr(0, static_cast<size_t>(m_Caret));
    now.push_back(c);
    now += old.substr(static_cast<size_t>(m_Caret));
    if (now.size() <= old.size()) return false;
    text = CWString(now.c_str());
    ++m_Caret;
    return true;
}

bool CWidgetEdit::OnKeyDown(int key, int character, int modifiers) {
    CHandlerScope scope;
    CWidgetObjet::OnKeyDown(key, character, modifiers);
    if (!HasFocus()) return false;
    const CWString before = GetText();
    CWString text = before;
    const int length = text.GetLength();
    m_Caret = std::clamp(m_Caret, 0, length);
    switch (key) {
    case kEscape:
        // Escape raises event 6 and Enter event 7, both while the field still has the focus.
        // Neither case edits the text or reaches the comparison below.
        OnEvent(this, 6, 0, 0);
        KillFocus();
        return false;
    case kEnter:
    case kPadEnter:
        OnEvent(this, 7, 0, 0);
        KillFocus();
        return false;
    case kBackspace:
        if (m_Caret > 0) {
            const std::u16string s(text.GetText(), static_cast<size_t>(length));
            // Joins what lies before the removed character to what follows the caret: "123" with
            // the caret at 2 becomes "1" and "3", and the caret goes to 1.
            text = CWString((s.substr(0, static_cast<size_t>(m_Caret - 1)) +
                             s.substr(static_cast<size_t>(m_Caret)))
                                .c_str());
            --m_Caret;
        }
        break;
    case kDelete:
        if (m_Caret < length) {
            const std::u16string s(text.GetText(), static_cast<size_t>(length));
            // Removes the character after the caret, so the caret keeps its place.
            text = CWString((s.substr(0, static_cast<size_t>(m_Caret)) +
                             s.substr(static_cast<size_t>(m_Caret + 1)))
                                .c_str());
        }
        break;
    case kHome:
        m_Caret = 0;
        break;
    case kEnd:
        m_Caret = length;
        break;
    case kLeft:
        m_Caret = std::max(0, m_Caret - 1);
        break;
    case kRight:
        m_Caret = std::min(length, m_Caret + 1);
        break;
    default:
        // The key code is tried before the character, so a keypad digit does not depend on the
        // character sent with it. The range below keeps control characters out of the text.
        if (const char16_t digit = KeypadDigit(key)) {
            Insert(text, digit);
        } else if (character >= 32 && character <= 255) {
            // Characters past ASCII come in the locale's code page.
            const char narrow = static_cast<char>(character);
            const std::u16string wide = AnsiToWideString(std::string_view(&narrow, 1));
            if (!wide.empty()) Insert(text, wide[0]);
        }
        break;
    }
    // Caret moves and refused characters leave the text equal, so they raise no event. The slider
    // is set before event 5, so a listener finds it already updated.
    if (text != before) {
        SetText(text.GetText());
        if (!m_bFreeText && m_bHasSpin) m_pSpin->SetValue(GetTextNumber());
        OnEvent(this, 5, 0, 0);
    }
    return false;
}

bool CWidgetEdit::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    CHandlerScope scope;
    if (type == 4 && m_bHasSpin && sender == m_pSpin) SetTextNumber(m_pSpin->GetValue());
    return CWidgetObjet::OnEvent(sender, type, a, b);
}

bool CWidgetEdit::CaretBlinkOn() {
    const double now = GetClockTime();
    const double t = now - m_BlinkStart;
    if (t <= 0.5) return true;
    if (t > 1.0) m_BlinkStart = now;
    return false;
}

void CWidgetEdit::DrawContent(CImage* image, HDC, int pass) {
    if (pass != kImagePass || !image || !HasFocus() || !m_bCaretShown) return;
    if (!CaretBlinkOn()) return;
    m_Caret = std::clamp(m_Caret, 0, GetText().GetLength());
    int x = GetRect().left;
    if (CTextDraw* line = GetTextDraw()) x = line->m_X;
    if (m_Caret > 0) {
        const std::u16string head(GetText().GetText(), static_cast<size_t>(m_Caret));
        // The caret's offset is the width of the text before it, measured on a temporary line that
        // is freed here. If it can't be measured, the caret stays at the start of the text.
        std::unique_ptr<CTextDraw> measure(MakeTextLine(CWString(head.c_str())));
        CTextSize size;
        if (measure && measure->GetSize(size)) x += size.cx;
    }
    // Centres the caret on the field's height: top 50, height 20 and caret height 14 give a line
    // from 53 to 67.
    const int middle = GetRect().top + GetHeight() / 2;
    VLine16(*image, m_CaretColour, middle - m_CaretHeight / 2, middle + m_CaretHeight / 2, x);
}
