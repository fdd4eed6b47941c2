/*
 * Runs a slider whose thumb stands at one of m_Count evenly spaced positions, counted from 0,
 * while callers work with values between m_Min and m_Max. Track clicks, drags, the step buttons
 * and SetValue all go through SetPosition to ApplyPosition, which clamps, moves the thumb sprite
 * and sends event 4. UpdateGeometry derives the pixel spacing that ApplyPosition and DragTo rely
 * on, so it has to run after a change of rectangle, thumb size or count. A press is tracked in
 * m_bPressed, m_bDragging and m_bHolding, which Stop clears together.
 */
#include "widgets/widget_slider.h"

#include "foundation/task.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_lookup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kHeldLeft = 0x40;

// A float of pixels or positions as an int, truncated toward zero; far values are held to a
// range no geometry reaches, so no cast overflows.
int Truncate(float value) {
    constexpr float kLimit = 1 << 30;
    // The negated test also catches NaN, which fails every ordered comparison; value != value then
    // picks 0 for it.
    if (!(value > -kLimit)) return value != value ? 0 : -(1 << 30);
    if (value > kLimit) return 1 << 30;
    return static_cast<int>(value);
}

} // namespace

CWidgetSlider::CWidgetSlider(CSndBank* soundBank) : CWidgetObjet(soundBank) {}

CWidgetSlider::~CWidgetSlider() = default;

void CWidgetSlider::ParseParams(const CString* words, int count) {
    PlaceFromBlock(words, count);
    auto v = [&](int i) { return WordInt(words, count, i); };
    for (int i = 6; i < count;) {
        if (ParseCommonSection(words, count, i)) continue;
        const CString& word = words[i];
        if (IsSection(word, "PARAMS")) {
            m_Min = v(i + 1);
            m_Max = v(i + 2);
            m_Initial = v(i + 3);
            m_TrackStep = v(i + 4);
            m_bHorizontal = v(i + 5) != 0;
            m_bReversed = v(i + 6) == 0;
            i += 7;
        } else if (IsSection(word, "BITMAPS")) {
            m_TrackName = WordText(words, count, i + 1);
            m_ThumbName = WordText(words, count, i + 2);
            i += 3;
        } else if (IsSection(word, "CURSORZONE")) {
            m_DragZoneHalf = {v(i + 1) / 2, v(i + 2) / 2};
            i += 3;
        } else if (IsSection(word, "BOUTONHAUT") || IsSection(word, "BOUTONBAS")) {
            const bool up = IsSection(word, "BOUTONHAUT");
            auto* button = FindWidgetOfKind<CWidgetBouton>(GetRoot(), WordText(words, count, i + 1),
                                                           up ? "BOUTONHAUT" : "BOUTONBAS");
            if (button) {
                AddChild(button);
                m_bHasButtons = true;
                (up ? m_pUpButton : m_pDownButton) = button;
            }
            (up ? m_UpStep : m_DownStep) = v(i + 2);
            i += 3;
        } else {
            ++i;
        }
    }
}

void CWidgetSlider::Create() {
    // Both ends of the range count: with a minimum of 1, a maximum of 10 and an initial value of
    // 4, this is position 3 of 10. Layout leads to ApplyPosition, which clamps it.
    m_Position = m_Initial - m_Min;
    m_Count = m_Max - m_Min + 1;
    m_pTrack = AddSprite(m_TrackName.c_str(), 1, false, true);
    m_pThumb = AddSprite(m_ThumbName.c_str(), 2, false, true);
    const CPoint thumb = GetSpriteSize(m_pThumb);
    m_HitHalf = {thumb.x / 2, thumb.y / 2};
    Layout();
}

void CWidgetSlider::Layout() {
    CWidgetObjet::Layout();
    m_bPressed = m_bDragging = m_bHolding = false;
    ShowAllSprites(false);
    ShowSprite(m_pTrack, true);
    ShowSprite(m_pThumb, true);
    UpdateGeometry();
    const CRect& r = GetRect();
    const int w = GetWidth(), h = GetHeight();
    const int upW = m_pUpButton ? m_pUpButton->GetWidth() : 0;
    const int upH = m_pUpButton ? m_pUpButton->GetHeight() : 0;
    const int downW = m_pDownButton ? m_pDownButton->GetWidth() : 0;
    const int downH = m_pDownButton ? m_pDownButton->GetHeight() : 0;
    // The up button sits at the left end of a horizontal slider but at the bottom of a vertical
    // one, which is why OnEvent flips the signs between the two cases.
    if (m_bHorizontal) {
        if (m_pUpButton) m_pUpButton->MoveTo({r.left - upW / 2, r.top + h / 2}, true);
        if (m_pDownButton) m_pDownButton->MoveTo({r.left + w + downW / 2, r.top + h / 2}, true);
    } else {
        // Each vertical offset takes the other button's height.
        if (m_pUpButton) m_pUpButton->MoveTo({r.left + w / 2, r.top + h + downH / 2}, true);
        if (m_pDownButton) m_pDownButton->MoveTo({r.left + w / 2, r.top - upH / 2}, true);
    }
}

void CWidgetSlider::UpdateBounds() {
    CWidgetObjet::UpdateBounds();
    UpdateGeometry();
}

void CWidgetSlider::UpdateGeometry() {
    const CRect& r = GetRect();
    m_Centre = {r.left + GetWidth() / 2, r.top + GetHeight() / 2};
    const CPoint thumb = GetSpriteSize(m_pThumb);
    m_ThumbHalf = {thumb.x / 2, thumb.y / 2};
    // The thumb's centre travels the slider's length less one thumb: 210 pixels, a 10 pixel thumb
    // and 11 positions give a spacing of 20, so position 3 lies 60 pixels from the origin.
    const int length = m_bHorizontal ? GetWidth() - thumb.x : GetHeight() - thumb.y;
    // One position (or a maximum below the minimum) has no spacing: the thumb stays at the
    // origin.
    if (m_Count > 1) {
        m_Spacing = static_cast<float>(length) / static_cast<float>(m_Count - 1);
        m_InverseSpacing = m_Spacing != 0 ? 1.0f / m_Spacing : 0.0f;
    } else {
        m_Spacing = m_InverseSpacing = 0;
    }
    m_Origin = {r.left + m_ThumbHalf.x, r.top + m_ThumbHalf.y};
    const int along = Truncate(static_cast<float>(m_Position) * m_Spacing);
    if (m_bHorizontal) {
        m_ThumbCentre = {m_Origin.x + along, m_Centre.y};
    } else {
        m_ThumbCentre = {m_Centre.x, m_Origin.y + along};
    }
    // Forced, since the position number may be the same while its pixels have moved. This also
    // sends event 4 on each geometry update.
    ApplyPosition(m_Position, true);
}

void CWidgetSlider::SetPosition(int position) {
    ApplyPosition(position, false);
}

void CWidgetSlider::ApplyPosition(int position, bool force) {
    // The upper bound is held at 0 or above, because std::clamp needs its bounds in order and
    // m_Count may be 0 or less.
    position = std::clamp(position, 0, std::max(m_Count - 1, 0));
    if (position == m_Position && !force) return;
    m_Position = position;
    const int along = Truncate(static_cast<float>(position) * m_Spacing);
    (m_bHorizontal ? m_ThumbCentre.x : m_ThumbCentre.y) =
        (m_bHorizontal ? m_Origin.x : m_Origin.y) + along;
    PlaceSprite(m_pThumb, m_ThumbCentre.x, m_ThumbCentre.y, true);
    OnEvent(this, 4, GetValue(), 0);
}

void CWidgetSlider::SetValue(int value) {
    // A reversed slider counts from the maximum: with a range of 1 to 10, value 3 is position 7
    // there and position 2 otherwise.
    SetPosition(m_bReversed ? m_Max - value : value - m_Min);
}

// Gives the slider the values 1 to count; position is an index from 0, not a value. The spacing
// stays as it was until the next UpdateGeometry, so the caller follows with Layout, as
// CWidgetStatiqueMulti::Update does.
void CWidgetSlider::SetRange(int count, int pageStep, int position) {
    m_Count = count;
    m_Max = count;
    m_Min = 1;
    m_TrackStep = pageStep;
    ApplyPosition(position, true);
}

void CWidgetSlider::SetMax(int maximum) {
    if (maximum == m_Max) return;
    m_Max = maximum;
    m_Count = maximum - m_Min + 1;
    // Layout spaces the thumb for the new count before it is sent back to the first position.
    Layout();
    ApplyPosition(0, true);
}

void CWidgetSlider::EnableUpButton(bool on) {
    if (!m_pUpButton || m_pUpButton->IsEnabled() == on) return;
    if (m_pUpButton->IsPressed()) m_pUpButton->Release();
    m_pUpButton->SetEnabled(on);
}

void CWidgetSlider::EnableDownButton(bool on) {
    if (!m_pDownButton || m_pDownButton->IsEnabled() == on) return;
    if (m_pDownButton->IsPressed()) m_pDownButton->Release();
    m_pDownButton->SetEnabled(on);
}

bool CWidgetSlider::OverThumb(CPoint point) const {
    return std::abs(point.x - m_ThumbCentre.x) <= m_HitHalf.x &&
           std::abs(point.y - m_ThumbCentre.y) <= m_HitHalf.y;
}

void CWidgetSlider::Stop() {
    m_bPressed = m_bDragging = m_bHolding = false;
}

void CWidgetSlider::TrackClick(CPoint point) {
    // Against the thumb's extent along the slider: half its width across a horizontal one.
    const int pointer = m_bHorizontal ? point.x : point.y;
    const int half = m_bHorizontal ? m_HitHalf.x : m_HitHalf.y;
    auto centre = [&] { return m_bHorizontal ? m_ThumbCentre.x : m_ThumbCentre.y; };
    if (pointer > centre() + half) {
        SetPosition(m_Position + m_TrackStep);
        // Once the thumb has jumped past the pointer the press ends; a held button would otherwise
        // page back and forth around it. With the pointer at 100, a centre at 50 and a jump of 60,
        // the thumb lands on 110 and stops.
        if (centre() > pointer) Stop();
    } else if (pointer < centre() - half) {
        SetPosition(m_Position - m_TrackStep);
        if (centre() < pointer) Stop();
    }
}

void CWidgetSlider::DragTo(CPoint point) {
    const CRect& r = GetRect();
    // Half a spacing added before truncation rounds to the nearest position. With a spacing of 20
    // and a half thumb of 5, a pointer 76 pixels in gives (76 + 10 - 5) / 20 = 4.05, so position
    // 4, whose centre is at 85.
    const float offset = m_bHorizontal ? static_cast<float>(point.x - r.left) + m_Spacing * 0.5f -
                                             static_cast<float>(m_ThumbHalf.x)
                                       : static_cast<float>(point.y - r.top) + m_Spacing * 0.5f -
                                             static_cast<float>(m_ThumbHalf.y);
    SetPosition(Truncate(offset * m_InverseSpacing));
}

bool CWidgetSlider::OnLButtonDown(int x, int y, int modifiers) {
    CHandlerScope scope;
    CWidgetObjet::OnLButtonDown(x, y, modifiers);
    if (!IsHovered()) return false;
    // Set before TrackClick, whose Stop may clear it again; set afterwards, it would restart the
    // paging.
    m_bPressed = true;
    if (OverThumb({x, y})) {
        m_bDragging = true;
    } else {
        m_PressTime = GetClockTime();
        TrackClick({x, y});
    }
    return true;
}

bool CWidgetSlider::OnMouseMove(int x, int y, int modifiers) {
    CHandlerScope scope;
    CWidgetObjet::OnMouseMove(x, y, modifiers);
    if (!IsEnabled() || !IsVisible() || !m_bPressed) return false;
    // The release may have come off the slider, where it never reaches it: a move without the
    // left button ends the press.
    if (!(modifiers & kHeldLeft)) {
        Stop();
        return false;
    }
    if (m_bDragging) {
        if (std::abs(x - m_Centre.x) <= m_DragZoneHalf.x &&
            std::abs(y - m_Centre.y) <= m_DragZoneHalf.y) {
            DragTo({x, y});
        } else {
            Stop();
        }
    } else if (OverThumb({x, y})) {
        // A press that began on the track takes hold of the thumb when the pointer meets it, which
        // also ends the paging in Update.
        m_bDragging = true;
    }
    return false;
}

bool CWidgetSlider::OnLButtonUp(int x, int y, int modifiers) {
    CHandlerScope scope;
    CWidgetObjet::OnLButtonUp(x, y, modifiers);
    if (!m_bPressed) return false;
    Stop();
    return true;
}

void CWidgetSlider::Update() {
    CHandlerScope scope;
    CWidgetObjet::Update();
    // Repeats the paging while the button is held on the track: OnLButtonDown makes the first
    // step, nothing follows until kHoldDelay has passed, and then each call makes one more.
    if (!IsEnabled() || !IsVisible() || !IsHovered() || !m_bPressed || m_bDragging) return;
    if (m_bHolding) {
        TrackClick(GetMousePos());
    } else if (GetClockTime() - m_PressTime >= kHoldDelay) {
        m_bHolding = true;
    }
}

bool CWidgetSlider::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    CHandlerScope scope;
    // The sender test matters when only one button was found: the other pointer is null, and a
    // null sender would match it.
    if (type == 1 && m_bHasButtons && sender) {
        // Each button moves the thumb towards itself by the step given with the other one.
        if (sender == m_pDownButton) {
            SetPosition(m_bHorizontal ? m_Position + m_UpStep : m_Position - m_UpStep);
        } else if (sender == m_pUpButton) {
            SetPosition(m_bHorizontal ? m_Position - m_DownStep : m_Position + m_DownStep);
        }
    }
    return CWidgetObjet::OnEvent(sender, type, a, b);
}
