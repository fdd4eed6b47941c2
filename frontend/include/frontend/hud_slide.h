#pragma once

// The vertical slide of the head-up display and of its info panel: the offset runs from the
// screen's height H (wholly below the screen) to 0 (shown) in 0.2 s, linearly, and never goes
// back, so a slide reversed half-way waits where it is until the new slide's line passes it.
struct CHudSlide {
    enum : int { kShown = 0, kHidden = 1, kShowing = 2, kHiding = 3 };
    static constexpr double kDuration = 0.2;

    // What a step did.
    enum class Step { None, Moved, ReachedShown, ReachedHidden };

    int m_State = kHidden;
    double m_Start = 0;
    double m_Offset = 0;     // added to the elapsed time; always 0
    double m_Duration = 5.0; // every slide sets 0.2 s first
    int m_Height = 0;        // H: the root height at creation

    bool IsOpen() const { return m_State == kShown || m_State == kShowing; }
    bool IsSliding() const { return m_State == kShowing || m_State == kHiding; }
    void Begin(int state, double now) {
        m_State = state;
        m_Duration = kDuration;
        m_Start = now;
    }
    // Moves the offset for the time now; the new offset is written back.
    Step Advance(double now, int& offset);
};
