/*
 * Runs a push button with normal, pressed and disabled pictures and two icons. Names and options
 * come from ParseParams or Setup, Create turns the names into sprites, and Layout puts the button
 * back in its normal look. Mouse handlers move it between Press and Release, and Click plays the
 * sound and raises event 1. With auto-repeat on, clicks come from the mouse-down and then from
 * Update; otherwise a click comes from letting the button go. m_bPressed links these handlers.
 */
#include "widgets/widget_bouton.h"

#include "foundation/task.h"
#include "key_codes.h"
#include "media/snd_bank.h"

CWidgetBouton::CWidgetBouton(CSndBank* soundBank) : CWidgetObjet(soundBank) {}

CWidgetBouton::~CWidgetBouton() {
    FreeSound(m_pClickSound);
}

void CWidgetBouton::ParseParams(const CString* words, int count) {
    PlaceFromBlock(words, count);
    auto v = [&](int i) { return WordInt(words, count, i); };
    // An unknown word moves i by one, while a known section skips its keyword and all its values,
    // so a value is not mistaken for a keyword.
    for (int i = 6; i < count;) {
        if (ParseCommonSection(words, count, i)) continue;
        const CString& word = words[i];
        if (IsSection(word, "TEXTE") || IsSection(word, "TEXTE2")) {
            // TEXTE is a keyword with 15 values, 16 words in all. TEXTE2 adds three more for
            // alignment, multi-line and margin, making 19; without them the defaults are 1, false
            // and 2.
            const bool full = IsSection(word, "TEXTE2");
            SetTextParams(v(i + 1), v(i + 2), v(i + 3), v(i + 4), WordText(words, count, i + 5),
                          v(i + 6), v(i + 7) != 0, v(i + 8) != 0, v(i + 9) != 0, v(i + 10) != 0,
                          v(i + 11) != 0, v(i + 12) != 0, v(i + 13) != 0, v(i + 14) != 0,
                          v(i + 15) != 0, full ? v(i + 16) : 1, full && v(i + 17) != 0,
                          full ? v(i + 18) : 2);
            i += full ? 19 : 16;
        } else if (IsSection(word, "BITMAPS")) {
            for (int k = 0; k < 3; ++k) m_BitmapNames[k] = WordText(words, count, i + 1 + k);
            i += 4;
        } else if (IsSection(word, "ICONES")) {
            for (int k = 0; k < 2; ++k) m_IconNames[k] = WordText(words, count, i + 1 + k);
            i += 3;
        } else if (IsSection(word, "PARAMS")) {
            m_bAutoRepeat = v(i + 1) != 0;
            i += 2;
        } else if (IsSection(word, "SOUND")) {
            SetSound(WordText(words, count, i + 1), v(i + 2));
            i += 3;
        } else if (IsSection(word, "COLORAPP")) {
            SetPressedColor(WidgetColour(v(i + 1), v(i + 2), v(i + 3)));
            i += 4;
        } else {
            ++i;
        }
    }
}

void CWidgetBouton::Create() {
    // Pictures get numbers 1 to 3 and icons 4 and 5. SetBitmap and SetIcon use the same sums, so a
    // replacement takes the number of the sprite it replaces.
    for (int k = 0; k < 3; ++k) m_pBitmaps[k] = AddSprite(m_BitmapNames[k].c_str(), k + 1);
    for (int k = 0; k < 2; ++k) m_pIcons[k] = AddSprite(m_IconNames[k].c_str(), k + 4, false, true);
    Layout();
}

void CWidgetBouton::Layout() {
    CWidgetObjet::Layout();
    m_bPressed = false;
    // Everything is hidden first, then the normal look is shown, and SetEnabled last swaps in the
    // disabled look where one exists.
    ShowAllSprites(false);
    ShowSprite(m_pBitmaps[0], true);
    ShowSprite(m_pIcons[0], true);
    SetEnabled(IsEnabled());
}

void CWidgetBouton::SetEnabled(bool on) {
    CWidgetObjet::SetEnabled(on);
    // A missing disabled picture or icon leaves the normal one shown.
    CSprite* shown = on ? m_pBitmaps[0] : m_pBitmaps[2];
    CSprite* other = on ? m_pBitmaps[2] : m_pBitmaps[0];
    ShowSprite(shown, true);
    if (shown) ShowSprite(other, false);
    CSprite* icon = on ? m_pIcons[0] : m_pIcons[1];
    CSprite* otherIcon = on ? m_pIcons[1] : m_pIcons[0];
    ShowSprite(icon, true);
    if (icon) ShowSprite(otherIcon, false);
}

void CWidgetBouton::SetBitmap(int which, const char* name, const char* path,
                              const char* fallbackPath) {
    if (which < 0 || which > 2) return;
    // The enabled state is read before the sprite is replaced and applied again at the end, after
    // Layout has reset which sprites show.
    const bool enabled = IsEnabled();
    RemoveSprite(m_pBitmaps[which]);
    m_pBitmaps[which] = AddSprite(name, which + 1, false, false, 0, path, fallbackPath);
    m_BitmapNames[which] = name ? name : "";
    Layout();
    Invalidate();
    SetEnabled(enabled);
}

void CWidgetBouton::SetIcon(int which, const char* name, const char* path,
                            const char* fallbackPath) {
    // The numbering follows SetBitmap, where 2 means disabled. There is no pressed icon, so 1 is
    // refused and 2 maps to slot 1.
    if (which != 0 && which != 2) return;
    const int slot = which == 0 ? 0 : 1;
    const bool enabled = IsEnabled();
    RemoveSprite(m_pIcons[slot]);
    m_pIcons[slot] = AddSprite(name, slot + 4, false, true, 0, path, fallbackPath);
    m_IconNames[slot] = name ? name : "";
    Layout();
    Invalidate();
    SetEnabled(enabled);
}

void CWidgetBouton::SetSound(const char* name, int volume) {
    FreeSound(m_pClickSound);
    m_pClickSound = LoadSound(name, volume);
}

void CWidgetBouton::SetPressedColor(uint32_t colour) {
    m_PressedColour = colour;
    m_bHasPressedColour = true;
}

// Does in one call what ParseParams followed by Create does for a parsed block. The names must be
// stored before Create, which reads them to load the sprites. The literal text is used only when
// textId is 0, and all text arguments are ignored when hasText is false.
void CWidgetBouton::Setup(bool hasText, const char16_t* text, int textId, int red, int green,
                          int blue, const char* fontName, int fontSize, bool fromFile, bool bold,
                          bool italic, bool underline, bool strikeout, bool smoothed, bool quiet,
                          bool shadow, bool outline, int alignment, const char* normal,
                          const char* pressed, const char* disabled, const char* icon,
                          const char* disabledIcon, bool autoRepeat, bool multiLine, int margin) {
    if (hasText) {
        SetTextParams(textId, red, green, blue, fontName, fontSize, fromFile, bold, italic,
                      underline, strikeout, smoothed, quiet, shadow, outline, alignment, multiLine,
                      margin);
        if (textId == 0) SetText(text);
    }
    m_BitmapNames[0] = normal ? normal : "";
    m_BitmapNames[1] = pressed ? pressed : "";
    m_BitmapNames[2] = disabled ? disabled : "";
    m_IconNames[0] = icon ? icon : "";
    m_IconNames[1] = disabledIcon ? disabledIcon : "";
    m_bAutoRepeat = autoRepeat;
    Create();
}

void CWidgetBouton::Press() {
    if (!m_bPressed) {
        ShowSprite(m_pBitmaps[1], true);
        // Without a pressed picture the normal one stays visible.
        if (m_pBitmaps[1]) ShowSprite(m_pBitmaps[0], false);
    }
    m_bPressed = true;
    // The colour is saved only once per press. A second save while the pressed colour is showing
    // would store that colour as the one to restore.
    if (m_bHasPressedColour && HasText() && !m_bPressedColourShown) {
        SaveTextColor();
        SetTextColor(m_PressedColour);
        m_bPressedColourShown = true;
    }
}

void CWidgetBouton::Release() {
    ShowSprite(m_pBitmaps[0], true);
    if (m_pBitmaps[0]) ShowSprite(m_pBitmaps[1], false);
    m_bPressed = false;
    if (m_bPressedColourShown) {
        RestoreTextColor();
        m_bPressedColourShown = false;
    }
}

void CWidgetBouton::Click() {
    if (m_pClickSound) m_pClickSound->Play(0);
    // The event carries the pointer position in the parent's coordinates, not the x and y given to
    // the mouse handler.
    const CPoint pointer = GetMousePosInParent();
    OnEvent(this, 1, pointer.x, pointer.y);
}

bool CWidgetBouton::OnLButtonDown(int x, int y, int modifiers) {
    CHandlerScope scope;
    if (!IsHovered()) return false;
    CWidgetObjet::OnLButtonDown(x, y, modifiers);
    // An auto-repeat button clicks at once on the way down, and the clock started here times the
    // next click in Update.
    if (m_bAutoRepeat) {
        Click();
        m_RepeatStart = GetClockTime();
    }
    Press();
    return true;
}

bool CWidgetBouton::OnLButtonUp(int x, int y, int modifiers) {
    CHandlerScope scope;
    if (!IsHovered()) return false;
    CWidgetObjet::OnLButtonUp(x, y, modifiers);
    if (m_bPressed) {
        // Release comes before Click, so whoever handles the event finds the button already up. An
        // auto-repeat button has had its clicks by now and adds none.
        Release();
        if (!m_bAutoRepeat) Click();
    }
    return true;
}

bool CWidgetBouton::OnMouseMove(int x, int y, int modifiers) {
    CHandlerScope scope;
    CWidgetObjet::OnMouseMove(x, y, modifiers);
    // Dragging off a held button cancels the press: a later mouse-up finds m_bPressed false and
    // does not click, and Update stops repeating.
    if (IsEnabled() && IsVisible() && m_bPressed && !IsHovered()) {
        Release();
        return true;
    }
    return false;
}

bool CWidgetBouton::OnKeyUp(int key, int character, int modifiers) {
    CHandlerScope scope;
    CWidgetObjet::OnKeyUp(key, character, modifiers);
    // Only the focused button turns Escape into event 2 and either Enter key into event 3. The
    // result is false even when an event was raised.
    if (HasFocus()) {
        if (key == kEscape) {
            OnEvent(this, 2, 0, 0);
        } else if (key == kEnter || key == kPadEnter) {
            OnEvent(this, 3, 0, 0);
        }
    }
    return false;
}

void CWidgetBouton::Update() {
    CHandlerScope scope;
    CWidgetObjet::Update();
    if (!m_bAutoRepeat || !m_bPressed) return;
    // A button hidden while held is let go here, which ends the repeat and restores the text
    // colour.
    if (!IsVisible()) {
        Release();
        return;
    }
    const double now = GetClockTime();
    // With an interval of 5 and a start at 100, a call at 104 does nothing and one at 107 clicks
    // once. Intervals that were missed are not made up.
    if (IsEnabled() && IsHovered() && now - m_RepeatStart >= m_RepeatInterval) {
        Click();
        // The clock is read again, so time spent handling the click does not count towards the
        // next interval.
        m_RepeatStart = GetClockTime();
    }
}
