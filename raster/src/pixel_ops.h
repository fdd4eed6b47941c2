#pragma once

#include "raster/raster_state.h"

#include <cstdint>

// Pixel operations on 16-bit "r5g6b5" and "r5g5b5" pixels, worked field by field in place so
// that no field carries into its neighbour. Every routine set draws the pixels these give.

// One colour field: its bits, the bits above it, and its transparency level (0 to 32).
struct CPixelField {
    uint32_t Mask;
    uint32_t Above;
    uint32_t Level;
};

struct CPixelFields {
    CPixelField Red, Green, Blue;
};

inline constexpr uint32_t BlueMask = 0x1F;
inline constexpr uint32_t MaxIntensity = 32767;
inline constexpr uint32_t MaxLevel = 32;

// The fields of the published target format, levels clamped to what a field can take.
inline CPixelFields PublishedFields() {
    auto level = [](uint32_t l) { return l < MaxLevel ? l : MaxLevel; };
    return {{RasterState.RedMask, RasterState.AbovePixelMask, level(RasterState.RedLevel)},
            {RasterState.GreenMask, RasterState.RedAndAboveMask, level(RasterState.GreenLevel)},
            {BlueMask, ~BlueMask, level(RasterState.BlueLevel)}};
}

// Intensities that left 0..32767 through rounding at a triangle's edge come back into range
// before they scale a field or pick a palette row.
inline uint32_t ClampIntensity(int32_t i) {
    return i < 0 ? 0u : (i > int32_t(MaxIntensity) ? MaxIntensity : uint32_t(i));
}

inline uint32_t SaturateField(uint32_t sum, const CPixelField& f) {
    return (sum & f.Above) != 0 ? f.Mask : (sum & f.Mask);
}

// a - b of two field-aligned values, 0 when negative. Bits below the field borrow from it.
inline uint32_t ClampedDifference(uint32_t a, uint32_t b, uint32_t mask) {
    const uint32_t d = a - b;
    return static_cast<int32_t>(d) < 0 ? 0u : (d & mask);
}

template <uint32_t Blend> inline uint32_t BlendField(uint32_t s, uint32_t d, const CPixelField& f) {
    using namespace RasterMode;
    const uint32_t sf = s & f.Mask;
    const uint32_t df = d & f.Mask;
    if constexpr (Blend == Add) {
        return SaturateField(df + sf, f);
    } else if constexpr (Blend == SrcSubDest) {
        return ClampedDifference(sf, df, f.Mask);
    } else if constexpr (Blend == DestSubSrc) {
        return ClampedDifference(df, sf, f.Mask);
    } else if constexpr (Blend == (Add | Var)) {
        return SaturateField(df + ((sf * f.Level) >> 4), f);
    } else if constexpr (Blend == (SrcSubDest | Var)) {
        return ClampedDifference(SaturateField((sf * f.Level) >> 4, f), df, f.Mask);
    } else if constexpr (Blend == (DestSubSrc | Var)) {
        // The scaled source keeps its fraction below the field, so red and green lose the
        // ceiling of it; blue, at bit 0, has no bits below and loses the floor.
        return ClampedDifference(df, (sf * f.Level) >> 4, f.Mask);
    } else {
        static_assert(Blend == Var);
        const int32_t mix = (static_cast<int32_t>(sf - df) * static_cast<int32_t>(f.Level)) >> 5;
        return (static_cast<uint32_t>(mix) + df) & f.Mask;
    }
}

template <uint32_t Blend>
inline uint32_t BlendPixel(uint32_t s, uint32_t d, const CPixelFields& f) {
    return BlendField<Blend>(s, d, f.Red) | BlendField<Blend>(s, d, f.Green) |
           BlendField<Blend>(s, d, f.Blue);
}

// Gouraudmono shading of a 16-bit texel by an intensity of 0 to 32767. ByLevel: the 32 light
// levels (I >> 10) of the keyed and weighted rows; otherwise the full intensity.
template <bool ByLevel>
inline uint32_t ShadeTexel16(uint32_t t, uint32_t intensity, uint32_t redMask, uint32_t greenMask) {
    if constexpr (ByLevel) {
        const uint32_t k = intensity >> 10;
        return ((((t & redMask) * k) >> 5) & redMask) | ((((t & greenMask) * k) >> 5) & greenMask) |
               (((t & BlueMask) * k) >> 5);
    } else {
        return ((((t & redMask) * intensity) >> 15) & redMask) |
               ((((t & greenMask) * intensity) >> 15) & greenMask) |
               (((t & BlueMask) * intensity) >> 15);
    }
}
