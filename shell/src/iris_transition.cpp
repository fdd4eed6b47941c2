/*
 * Draws a transition in which a circle opens from the centre of a plain colour to reveal the
 * source image. Start arms it, and Step is then called once per frame until it returns false,
 * having drawn the fully open picture. Progress follows the clock, not the number of frames, so a
 * slow machine skips positions but finishes on time.
 */
#include "shell/iris_transition.h"

#include "foundation/task.h"
#include "gfx2d/image.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/primitives.h"

#include <cmath>
#include <cstring>

namespace {

// Averages two pixels without unpacking them. The mask clears the lowest bit of each channel so
// the shift cannot spill into the channel below: with 0xF7DE, white 0xFFFF over black gives
// 0x7BEF. Two halves cannot overflow 16 bits.
uint16_t Blend(uint16_t pixel, uint16_t fill, uint16_t mask) {
    return static_cast<uint16_t>(((pixel & mask) >> 1) + ((fill & mask) >> 1));
}

// Copies columns u..v of one row, then softens its two ends against the fill.
void CopyRow(CImage& target, CImage& source, int32_t row, int32_t u, int32_t v, uint16_t fill,
             uint16_t mask) {
    if (v < u) return;
    auto* to = reinterpret_cast<uint16_t*>(target.Row(row));
    const auto* from = reinterpret_cast<const uint16_t*>(source.Row(row));
    std::memcpy(to + u, from + u, static_cast<size_t>(v - u + 1) * sizeof(uint16_t));
    to[u] = Blend(to[u], fill, mask);
    to[v] = Blend(to[v], fill, mask);
}

} // namespace

void CIrisTransition::Start(int duration, uint32_t colour) {
    // A negative value means the clock has not started; the first Step takes the start time, so a
    // delay before it costs nothing.
    m_Progress = -1.0f;
    m_Duration = duration;
    m_Colour = colour;
}

bool CIrisTransition::Step(CImage& target, CImage& source) {
    const double now = GetClockTime();
    if (m_Progress < 0.0f) {
        m_StartTime = now;
        m_Progress = 0.0f;
    } else {
        // A duration of 0 (or less) opens at once instead of dividing by it.
        m_Progress =
            m_Duration > 0 ? static_cast<float>((now - m_StartTime) * 1000.0 / m_Duration) : 2.0f;
    }
    // For a duration of 500, 0.25 s gives 0.5; past 1 the radius is held at fully open.
    if (m_Progress > 1.0f) {
        DrawOpening(target, source, m_Colour, 1.0f);
        return false;
    }
    DrawOpening(target, source, m_Colour, m_Progress);
    return true;
}

void CIrisTransition::DrawOpening(CImage& target, CImage& source, uint32_t colour, float fraction) {
    const int32_t w = static_cast<int32_t>(source.m_Width);
    const int32_t h = static_cast<int32_t>(source.m_Height);
    // Both images are one size; a smaller target would be written past its end.
    if (w <= 0 || h <= 0 || target.m_Width < source.m_Width || target.m_Height < source.m_Height ||
        target.m_Format.m_Bpp != 16 || source.m_Format.m_Bpp != 16)
        return;
    const auto fill = static_cast<uint16_t>(CPixelFormat::ColorToPixel(target.m_Format, colour));
    FillRect16(reinterpret_cast<uint16_t*>(target.Row(0)), target.m_Pitch, target.m_Width,
               target.m_Height, fill);
    const uint16_t mask = target.m_Format.GetCode() == CPixelFormat::CodeR5G5B5 ? 0x7BDE : 0xF7DE;

    const auto diagonal =
        static_cast<int32_t>(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h));
    // Half the diagonal reaches the corners: 640x480 has a diagonal of 800, so the final radius is
    // 401. The added 1 also keeps the division below away from zero.
    const float radius = static_cast<float>(diagonal / 2) * fraction + 1.0f;
    const auto count = static_cast<int32_t>(radius);
    for (int32_t n = count; n >= 0; --n) {
        const int32_t top = h / 2 - n;
        const int32_t bottom = h / 2 + n;
        // This equals sqrt(radius² - n²), half the circle's width at n rows from the centre. With
        // radius 401 and n = 240 it is about 321, which covers a 640-pixel row after clamping.
        const float half = radius * std::cos(std::asin(static_cast<float>(n) / radius));
        int32_t u = static_cast<int32_t>(static_cast<float>(w / 2) - half);
        int32_t v = static_cast<int32_t>(static_cast<float>(w / 2) + half);
        if (u < 0) u = 0;
        if (v > w - 1) v = w - 1;
        if (top >= 0) CopyRow(target, source, top, u, v, fill, mask);
        if (bottom < h) CopyRow(target, source, bottom, u, v, fill, mask);
    }
}
