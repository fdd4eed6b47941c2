#pragma once

#include <cstdint>

// A colour as 0xAARRGGBB; each channel above 255 counts as 255.
struct CColor {
    uint32_t value = 0;

    CColor() = default;
    CColor(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
        : value((Clamp(alpha) << 24) | (Clamp(red) << 16) | (Clamp(green) << 8) | Clamp(blue)) {}
    operator uint32_t() const { return value; }

private:
    static constexpr uint32_t Clamp(uint32_t channel) { return channel > 255 ? 255 : channel; }
};
