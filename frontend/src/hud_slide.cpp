/*
 * Works out the vertical offset of a sliding bar from the clock. While showing, the offset falls
 * from m_Height to 0, and while hiding it climbs back; Advance updates it, reports the step and
 * settles the state when an end is reached.
 */
#include "frontend/hud_slide.h"

#include <cmath>
#include <limits>

namespace {

// Truncation toward zero, held within the int range.
int Truncate(double value) {
    // NaN is the one value unequal to itself. It and out-of-range values are caught here because
    // converting them to int is undefined.
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(std::trunc(value));
}

} // namespace

CHudSlide::Step CHudSlide::Advance(double now, int& offset) {
    const double t = now - m_Start + m_Offset;
    const double h = m_Height;
    const double d = m_Duration > 0 ? m_Duration : kDuration;
    if (m_State == kShowing) {
        // With height 80, duration 2 and t 0.5, showing gives 80 - 20 = 60 and hiding gives 80 -
        // 60 = 20.
        int next = Truncate(h - t * h / d);
        // The bar never backs up: a time that would place it higher than its present offset leaves
        // it where it is.
        if (next > offset) next = offset;
        if (next <= 0) {
            offset = 0;
            m_State = kShown;
            return Step::ReachedShown;
        }
        const bool moved = next != offset;
        offset = next;
        return moved ? Step::Moved : Step::None;
    }
    if (m_State == kHiding) {
        int next = Truncate(h - (d - t) * h / d);
        if (next < offset) next = offset;
        if (next >= m_Height) {
            offset = m_Height;
            m_State = kHidden;
            return Step::ReachedHidden;
        }
        const bool moved = next != offset;
        offset = next;
        return moved ? Step::Moved : Step::None;
    }
    return Step::None;
}
