#pragma once

#include "widgets/widget.h"

class CWidgetBouton;

// The slider of the template keyword SLIDER: a thumb over a track picks an integer between a
// minimum and a maximum in equal steps, by dragging, by clicking the track (repeating while held)
// or by two optional step buttons. Every change of position sends event 4 with the value. It
// also serves as the scroll bar of lists and texts and as the spin of text fields.
class CWidgetSlider : public CWidgetObjet {
public:
    static constexpr double kHoldDelay = 0.3;

    explicit CWidgetSlider(CSndBank* soundBank);
    ~CWidgetSlider() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;
    void UpdateBounds() override;
    bool OnLButtonDown(int x, int y, int modifiers) override;
    bool OnLButtonUp(int x, int y, int modifiers) override;
    bool OnMouseMove(int x, int y, int modifiers) override;
    void ParseParams(const CString* words, int count) override;
    void Create() override;
    void Update() override;
    void Layout() override;

    void SetValue(int value);
    int GetValue() const { return m_bReversed ? m_Max - m_Position : m_Min + m_Position; }
    // Clamped to the positions; nothing when unchanged, else the thumb moves and event 4 follows.
    void SetPosition(int position);
    int GetPosition() const { return m_Position; }
    int GetPositionCount() const { return m_Count; }
    int GetTrackStep() const { return m_TrackStep; }
    // count positions, values 1 .. count; the spacing waits for the next Layout.
    void SetRange(int count, int pageStep, int position);
    void SetMax(int maximum);
    int GetMax() const { return m_Max; }
    int GetMin() const { return m_Min; }
    void SetReversed(bool reversed) { m_bReversed = reversed; }
    void EnableUpButton(bool on);
    void EnableDownButton(bool on);
    bool IsHorizontal() const { return m_bHorizontal; }
    float GetSpacing() const { return m_Spacing; }
    CPoint GetThumbCentre() const { return m_ThumbCentre; }
    bool IsDragging() const { return m_bDragging; }
    bool IsHolding() const { return m_bHolding; }
    bool IsPressed() const { return m_bPressed; }
    CWidgetBouton* GetUpButton() const { return m_pUpButton; }
    CWidgetBouton* GetDownButton() const { return m_pDownButton; }
    CSprite* GetThumbSprite() const { return m_pThumb; }

private:
    void UpdateGeometry();
    // Moves the thumb to a position, with event 4; forced, even when the position is the same.
    void ApplyPosition(int position, bool force);
    void TrackClick(CPoint point);
    void DragTo(CPoint point);
    void Stop();
    bool OverThumb(CPoint point) const;

    bool m_bPressed = false;
    int m_Count = 3;
    int m_Position = 2;
    int m_TrackStep = 1;
    CString m_TrackName;
    CString m_ThumbName;
    CSprite* m_pTrack = nullptr;
    CSprite* m_pThumb = nullptr;
    bool m_bDragging = false;
    bool m_bHorizontal = true;
    bool m_bReversed = false;
    float m_Spacing = 0;
    float m_InverseSpacing = 0;
    CPoint m_ThumbCentre;
    CPoint m_Origin;
    CPoint m_ThumbHalf;
    int m_Min = 0;
    int m_Max = 0;
    int m_Initial = 0;
    CPoint m_DragZoneHalf{10, 10};
    CPoint m_HitHalf;
    CPoint m_Centre;
    double m_PressTime = 0;
    bool m_bHolding = false;
    bool m_bHasButtons = false;
    CWidgetBouton* m_pUpButton = nullptr;
    CWidgetBouton* m_pDownButton = nullptr;
    int m_UpStep = 1;
    int m_DownStep = 1;
};
