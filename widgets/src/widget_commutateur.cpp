/*
 * Implements a two-state switch and a group that keeps one of its switches selected. Each state
 * has its own look, with pictures, icons, text id and sound, and SetState swaps the whole look. A
 * completed click toggles the switch, plays the new state's sound and raises event 8. The group
 * answers that event by putting the sender in state 2 and the earlier selection in state 1. It can
 * also space its switches evenly in a column or a row.
 */
#include "widgets/widget_commutateur.h"

#include "foundation/errors.h"
#include "media/snd_bank.h"
#include "widgets/widget_lookup.h"

#include <algorithm>

void WarnWrongWidgetKind(const char* name, const char* section) {
    // The section comes first in the message and the name second; a null name is replaced by an
    // empty string because %s needs a valid pointer.
    WarningMessage("CWidgetObjet::ParseParams - %s : widget d'un autre type ignoré (nom:%s) !",
                   section, name ? name : "");
}

CWidgetCommutateur::CWidgetCommutateur(CSndBank* soundBank) : CWidgetObjet(soundBank) {}

CWidgetCommutateur::~CWidgetCommutateur() {
    for (CLook& look : m_States) {
        // A voice may still be playing, so it is stopped before it is freed.
        if (look.m_pSound) look.m_pSound->Stop();
        FreeSound(look.m_pSound);
    }
}

void CWidgetCommutateur::ParseParams(const CString* words, int count) {
    PlaceFromBlock(words, count);
    auto v = [&](int i) { return WordInt(words, count, i); };
    for (int i = 6; i < count;) {
        if (ParseCommonSection(words, count, i)) continue;
        const CString& word = words[i];
        if (IsSection(word, "TEXTE")) {
            // The id is kept in the look as well as passed on, because SetState reads it from
            // there when the switch returns to its first state.
            m_States[0].m_TextId = v(i + 1);
            SetTextParams(v(i + 1), v(i + 2), v(i + 3), v(i + 4), WordText(words, count, i + 5),
                          v(i + 6), v(i + 7) != 0, v(i + 8) != 0, v(i + 9) != 0, v(i + 10) != 0,
                          v(i + 11) != 0, v(i + 12) != 0, v(i + 13) != 0, v(i + 14) != 0,
                          v(i + 15) != 0, 1, false, 2);
            i += 16;
        } else if (IsSection(word, "TEXTE2")) {
            // The second state brings only a text id; font, colours and style stay those set by
            // TEXTE.
            m_States[1].m_TextId = v(i + 1);
            i += 2;
        } else if (IsSection(word, "BITMAPS") || IsSection(word, "BITMAPS2")) {
            CLook& look = m_States[IsSection(word, "BITMAPS2") ? 1 : 0];
            for (int k = 0; k < 3; ++k) look.m_PictureNames[k] = WordText(words, count, i + 1 + k);
            i += 4;
        } else if (IsSection(word, "ICONES") || IsSection(word, "ICONES2")) {
            CLook& look = m_States[IsSection(word, "ICONES2") ? 1 : 0];
            for (int k = 0; k < 2; ++k) look.m_IconNames[k] = WordText(words, count, i + 1 + k);
            i += 3;
        } else if (IsSection(word, "SOUND") || IsSection(word, "SOUND2")) {
            // States are numbered 1 and 2 for callers, while m_States is indexed 0 and 1.
            SetSound(IsSection(word, "SOUND2") ? 2 : 1, WordText(words, count, i + 1), v(i + 2));
            i += 3;
        } else {
            ++i;
        }
    }
}

void CWidgetCommutateur::Create() {
    for (int s = 0; s < 2; ++s) {
        CLook& look = m_States[s];
        // Each state uses a run of five numbers, pictures first and then icons: 1 to 5 for the
        // first state and 6 to 10 for the second. The second state's last icon, with s = 1 and k =
        // 1, gets 5 + 1 + 4 = 10.
        for (int k = 0; k < 3; ++k)
            look.m_pPictures[k] = AddSprite(look.m_PictureNames[k].c_str(), s * 5 + k + 1);
        for (int k = 0; k < 2; ++k)
            look.m_pIcons[k] = AddSprite(look.m_IconNames[k].c_str(), s * 5 + k + 4, false, true);
    }
    Layout();
}

void CWidgetCommutateur::Layout() {
    CWidgetObjet::Layout();
    m_bPressed = false;
    ShowAllSprites(false);
    ShowSprite(Current().m_pPictures[0], true);
    ShowSprite(Current().m_pIcons[0], true);
}

void CWidgetCommutateur::SetEnabled(bool on) {
    CWidgetObjet::SetEnabled(on);
    CLook& look = Current();
    // A missing disabled picture or icon B leaves the normal one shown.
    CSprite* picture = look.m_pPictures[on ? 0 : 2];
    ShowSprite(picture, true);
    if (picture) ShowSprite(look.m_pPictures[on ? 2 : 0], false);
    CSprite* icon = look.m_pIcons[on ? 0 : 1];
    ShowSprite(icon, true);
    if (icon) ShowSprite(look.m_pIcons[on ? 1 : 0], false);
}

void CWidgetCommutateur::ShowCurrentLook() {
    CLook& look = Current();
    const bool enabled = IsEnabled();
    // The three picture conditions exclude one another: disabled wins over pressed, and pressed
    // over normal.
    ShowSprite(look.m_pPictures[0], enabled && !m_bPressed);
    ShowSprite(look.m_pPictures[1], enabled && m_bPressed);
    ShowSprite(look.m_pPictures[2], !enabled);
    ShowSprite(look.m_pIcons[0], enabled && !m_bPressed);
    ShowSprite(look.m_pIcons[1], !enabled);
}

void CWidgetCommutateur::SetState(int s) {
    // Setting the present state again does nothing, so the group can call this freely without
    // causing a redraw. Values other than 1 and 2 are ignored.
    if (s == m_State || (s != 1 && s != 2)) return;
    m_State = s;
    // All sprites are hidden because those of the state being left would otherwise stay on screen
    // beside the new ones.
    ShowAllSprites(false);
    Invalidate();
    SetTextId(Current().m_TextId);
    ShowCurrentLook();
}

void CWidgetCommutateur::SetSound(int which, const char* name, int volume) {
    if (which != 1 && which != 2) return;
    CLook& look = m_States[which - 1];
    if (look.m_pSound) look.m_pSound->Stop();
    FreeSound(look.m_pSound);
    look.m_pSound = LoadSound(name, volume);
}

bool CWidgetCommutateur::OnLButtonDown(int x, int y, int modifiers) {
    CHandlerScope scope;
    if (!IsHovered()) return false;
    CWidgetObjet::OnLButtonDown(x, y, modifiers);
    CLook& look = Current();
    ShowSprite(look.m_pPictures[1], true);
    // The normal picture is hidden only if there is a pressed one to take its place.
    if (look.m_pPictures[1]) ShowSprite(look.m_pPictures[0], false);
    m_bPressed = true;
    return true;
}

bool CWidgetCommutateur::OnLButtonUp(int x, int y, int modifiers) {
    CHandlerScope scope;
    if (!IsHovered()) return false;
    CWidgetObjet::OnLButtonUp(x, y, modifiers);
    if (m_bPressed) {
        CLook& look = Current();
        ShowSprite(look.m_pPictures[0], true);
        if (look.m_pPictures[0]) ShowSprite(look.m_pPictures[1], false);
        // The press ends before Toggle, since ShowCurrentLook would choose the pressed picture
        // while m_bPressed is true.
        m_bPressed = false;
        Toggle();
        // Current() is asked again after the toggle, so the sound belongs to the state just
        // entered, not to the look held above.
        if (CSndVoice* voice = Current().m_pSound) voice->Play(0);
        const CPoint pointer = GetMousePosInParent();
        OnEvent(this, 8, pointer.x, pointer.y);
    }
    return true;
}

bool CWidgetCommutateur::OnMouseMove(int x, int y, int modifiers) {
    CHandlerScope scope;
    CWidgetObjet::OnMouseMove(x, y, modifiers);
    // Leaving the switch while it is held cancels the press, so a later mouse-up neither toggles
    // it nor raises event 8.
    if (IsEnabled() && IsVisible() && m_bPressed && !IsHovered()) {
        CLook& look = Current();
        ShowSprite(look.m_pPictures[0], true);
        if (look.m_pPictures[0]) ShowSprite(look.m_pPictures[1], false);
        m_bPressed = false;
        return true;
    }
    return false;
}

// The group.

CWidgetGroupeCommutateurs::CWidgetGroupeCommutateurs(CSndBank* soundBank)
    : CWidgetObjet(soundBank) {}

CWidgetGroupeCommutateurs::~CWidgetGroupeCommutateurs() = default;

void CWidgetGroupeCommutateurs::ParseParams(const CString* words, int count) {
    PlaceFromBlock(words, count);
    for (int i = 6; i < count;) {
        if (ParseCommonSection(words, count, i)) continue;
        const CString& word = words[i];
        if (IsSection(word, "BITMAPS")) {
            for (int k = 0; k < 2; ++k) m_BackgroundNames[k] = WordText(words, count, i + 1 + k);
            i += 3;
        } else if (IsSection(word, "COMMUTATEURS")) {
            // A negative count becomes 0, which keeps the divisor m_SwitchCount + 1 in Layout at 1
            // or more. A mode outside 0 to 2 leaves the earlier mode in place.
            m_SwitchCount = std::max(0, WordInt(words, count, i + 1));
            const int mode = WordInt(words, count, i + 2);
            if (mode >= 0 && mode <= 2) m_LayoutMode = mode;
            i += 3;
            // The names read stay within the block, however large the count.
            for (int k = 0; k < m_SwitchCount && i < count; ++k, ++i) {
                // Switches are looked up by name while parsing, so they must already exist under
                // the root. A name that yields no switch still uses up its word.
                if (auto* widget = FindWidgetOfKind<CWidgetCommutateur>(GetRoot(), words[i].c_str(),
                                                                        "COMMUTATEURS"))
                    AddChild(widget);
            }
        } else {
            ++i;
        }
    }
}

void CWidgetGroupeCommutateurs::Create() {
    for (int k = 0; k < 2; ++k) m_pBackgrounds[k] = AddSprite(m_BackgroundNames[k].c_str(), k + 1);
    Layout();
}

void CWidgetGroupeCommutateurs::Layout() {
    CWidgetObjet::Layout();
    ShowAllSprites(false);
    ShowSprite(m_pBackgrounds[0], true);
    // Mode 1 stacks the children in a column, mode 2 sets them in a row, and mode 0 leaves them
    // where they are.
    if (m_LayoutMode == 1 || m_LayoutMode == 2) {
        const bool column = m_LayoutMode == 1;
        int sum = 0;
        for (CNamedObject* node : GetChildren()) {
            auto* child = static_cast<CWidgetObjet*>(node);
            sum += column ? child->GetHeight() : child->GetWidth();
        }
        // The free space is shared among the gaps, including one before the first switch and one
        // after the last. With a height of 100 and three switches 20 high, the gap is (100 - 60) /
        // 4 = 10, and the tops lie 10, 40 and 70 below the group's top.
        const int gap = ((column ? GetHeight() : GetWidth()) - sum) / (m_SwitchCount + 1);
        const CRect& rect = GetRect();
        int along = (column ? rect.top : rect.left) + gap;
        for (CNamedObject* node : GetChildren()) {
            auto* child = static_cast<CWidgetObjet*>(node);
            if (column) {
                // Across the column each child is centred: in a group 50 wide, a child 20 wide
                // starts 25 - 10 = 15 from the left edge.
                child->MoveTo({rect.left + GetWidth() / 2 - child->GetWidth() / 2, along}, false);
                along += child->GetHeight() + gap;
            } else {
                child->MoveTo({along, rect.top + GetHeight() / 2 - child->GetHeight() / 2}, false);
                along += child->GetWidth() + gap;
            }
        }
    }
    int index = 0;
    for (CNamedObject* node : GetChildren()) {
        if (auto* widget = dynamic_cast<CWidgetCommutateur*>(node)) widget->SetGroupIndex(index);
        // Children that are not switches are counted too, so an index given here matches the
        // position GetSwitch uses.
        ++index;
    }
    // Each layout resets the selection to the first child. The old choice goes to state 1 first,
    // which also works when it is that same child, as it then returns to state 2.
    if (m_pSelected) m_pSelected->SetState(1);
    m_pSelected = GetSwitch(0);
    if (m_pSelected) m_pSelected->SetState(2);
}

void CWidgetGroupeCommutateurs::Select(CWidgetCommutateur* widget) {
    if (!widget) return;
    if (widget != m_pSelected) {
        if (m_pSelected) m_pSelected->SetState(1);
        m_pSelected = widget;
    }
    // This runs even for the switch already selected. Its own click may have toggled it to state 1
    // before the event arrived, and this call turns it back on, so clicking the selected switch
    // cannot leave the group without a selection.
    widget->SetState(2);
}

CWidgetCommutateur* CWidgetGroupeCommutateurs::GetSwitch(int index) {
    if (index < 0) return nullptr;
    int i = 0;
    for (CNamedObject* node : GetChildren()) {
        // Only the child at that position is tried; if it is not a switch the result is null, and
        // later children are not searched.
        if (i++ == index) return dynamic_cast<CWidgetCommutateur*>(node);
    }
    return nullptr;
}

bool CWidgetGroupeCommutateurs::Contains(const CWidgetObjet* widget) {
    for (CNamedObject* node : GetChildren()) {
        if (node == widget) return true;
    }
    return false;
}

bool CWidgetGroupeCommutateurs::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    CHandlerScope scope;
    // Event 8 is the one a switch raises after toggling. The selection is updated before the event
    // is passed on, so later handlers see the group already settled.
    if (type == 8 && Contains(sender)) Select(dynamic_cast<CWidgetCommutateur*>(sender));
    return CWidgetObjet::OnEvent(sender, type, a, b);
}

void CWidgetGroupeCommutateurs::SetEnabled(bool on) {
    CWidgetObjet::SetEnabled(on);
    // Unlike a switch's pictures, the other background goes even when this side has none.
    ShowSprite(m_pBackgrounds[on ? 0 : 1], true);
    ShowSprite(m_pBackgrounds[on ? 1 : 0], false);
}
