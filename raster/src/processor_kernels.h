#pragma once

#include "pixel_ops.h"
#include "raster/raster_state.h"

#include <algorithm>
#include <cstdint>

// The pixel arithmetic of the processor routine sets (MMX, Pentium II/III, K6). They lit and
// combined two pixels at a time in packed 16-bit lanes and bytes; the results below are those of
// that lane arithmetic, written per channel. Where it departs from the reference kernels (light
// by level for every lit row, red and blue of the levelled operations rounded down to even
// values, the r5g5b5 red forms, the destination's blue in the levelled add's green) the
// difference is the lanes', kept on purpose.

namespace ProcessorKernels {

// A 16-bit target layout: r5g6b5 (Wide) or r5g5b5.
template <bool Wide> struct CFormat {
    static constexpr uint32_t RedShift = Wide ? 11 : 10;
    static constexpr int32_t GreenMax = Wide ? 63 : 31;
    static int32_t R(uint32_t p) { return int32_t(p >> RedShift) & 31; }
    static int32_t G(uint32_t p) { return int32_t(p >> 5) & GreenMax; }
    static int32_t B(uint32_t p) { return int32_t(p) & 31; }
    // Results computed from channels: on r5g5b5 bit 15 comes out clear.
    static uint32_t Join(int32_t r, int32_t g, int32_t b) {
        return (uint32_t(r) << RedShift) | (uint32_t(g) << 5) | uint32_t(b);
    }
};

// The transparency levels of the published state, 0 to 32.
struct CLevels {
    int32_t R, G, B;
    static CLevels Published() {
        auto clamp = [](uint32_t l) { return int32_t(std::min<uint32_t>(l, MaxLevel)); };
        return {clamp(RasterState.RedLevel), clamp(RasterState.GreenLevel),
                clamp(RasterState.BlueLevel)};
    }
};

inline int32_t FloorShift5(int32_t value) {
    return value >> 5;
} // arithmetic: floor of / 32

// "Gouraudmono" light of a 16-bit texel at light level 0 to 31: (x * level) >> 5 per channel.
// On r5g5b5 red is worked from its upper four bits (its lowest bit only counts when both it and
// the level are odd, which never changes the result). One multiplication lights all three
// channels: red and blue stay in the low word with room above each, green moves 32 bits up.
template <bool Wide> inline uint32_t Light(uint32_t t, int32_t level) {
    constexpr uint32_t redBlue = Wide ? 0xF81F : 0x7C1F;
    constexpr uint32_t green = Wide ? 0x07E0 : 0x03E0;
    const uint32_t source = Wide ? t : (t & ~0x0400u);
    const uint64_t spread = (source & redBlue) | (uint64_t(source & green) << 32);
    const uint64_t product = spread * uint64_t(level);
    return uint32_t(((product >> 5) & redBlue) | ((product >> 37) & green));
}

// Red times its level, >> 5: on r5g5b5 the lowest bit of red rides in the blue lane and is
// multiplied by the blue level.
template <bool Wide> inline int32_t ScaledRed(int32_t xR, const CLevels& k) {
    return Wide ? (xR * k.R) >> 5 : (2 * (xR >> 1) * k.R + ((xR & 1) & (k.B & 1))) >> 5;
}

// The combinations of a source colour c with the destination d, by the blend bits of the mode.
// Texels16: the destination-minus-source levelled form of the 16-bit texel rows carries a stray
// bit of the red product into green's bit 1.
template <bool Wide, uint32_t Blend, bool Texels16>
inline uint32_t Combine(uint32_t c, uint32_t d, const CLevels& k) {
    using namespace RasterMode;
    using F = CFormat<Wide>;
    constexpr int32_t gmax = F::GreenMax;
    const int32_t xR = F::R(c), xG = F::G(c), xB = F::B(c);
    const int32_t yR = F::R(d), yG = F::G(d), yB = F::B(d);
    if constexpr (Blend == 0) {
        return c;
    } else if constexpr (Blend == Add) {
        return F::Join(std::min(31, yR + xR), std::min(gmax, yG + xG), std::min(31, yB + xB));
    } else if constexpr (Blend == SrcSubDest) {
        return F::Join(std::max(0, xR - yR), std::max(0, xG - yG), std::max(0, xB - yB));
    } else if constexpr (Blend == DestSubSrc) {
        return F::Join(std::max(0, yR - xR), std::max(0, yG - xG), std::max(0, yB - xB));
    } else if constexpr (Blend == Var) {
        const int32_t g = (yG * (32 - k.G) + xG * k.G) >> 5;
        const int32_t b = (yB * (32 - k.B) + xB * k.B) >> 5;
        int32_t r;
        if constexpr (Wide) {
            r = (yR * (32 - k.R) + xR * k.R) >> 5;
        } else {
            const int32_t s = ((xR ^ yR) & 1) && (k.B & 1) && xB >= yB ? 1 : 0;
            r = 2 * ((yR >> 1) + FloorShift5(((xR >> 1) - (yR >> 1)) * k.R)) + ((yR & 1) ^ s);
        }
        return F::Join(r, g, b);
    } else {
        const int32_t r2 = std::min(31, 2 * ScaledRed<Wide>(xR, k));
        const int32_t b2 = std::min(31, 2 * ((xB * k.B) >> 5));
        if constexpr (Blend == (Add | Var)) {
            return F::Join(std::min(31, yR + r2),
                           std::min(gmax, (32 * yG + yB + 2 * xG * k.G) >> 5),
                           std::min(31, yB + b2));
        } else {
            const int32_t g2 = std::min(gmax, (2 * xG * k.G) >> 5);
            if constexpr (Blend == (SrcSubDest | Var)) {
                return F::Join(std::max(0, r2 - yR), std::max(0, g2 - yG), std::max(0, b2 - yB));
            } else {
                static_assert(Blend == (DestSubSrc | Var));
                const int32_t g = Texels16 && (((xG * k.R) >> 5) & 1) ? (g2 | 2) : g2;
                return F::Join(std::max(0, yR - r2), std::max(0, yG - g), std::max(0, yB - b2));
            }
        }
    }
}

// The two intensity lanes of a span: pixels at even and at odd places step separately by twice
// the per-pixel step, with signed 16-bit saturation.
struct CIntensityLanes {
    int16_t Lane[2];
    int32_t PairStep;

    static int16_t Saturate(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }
    void Start(int32_t i0, int32_t step) {
        Lane[0] = int16_t(uint16_t(uint32_t(i0)));
        Lane[1] = int16_t(uint16_t(uint32_t(i0) + uint32_t(step)));
        PairStep = int16_t(uint16_t(uint32_t(step) * 2u));
    }
    // The light level of the pixel at place k; an intensity below 0 lights as 0.
    int32_t Level(int32_t k) const { return std::max<int32_t>(Lane[k & 1], 0) >> 10; }
    void AfterPixel(int32_t k) {
        if (k & 1) {
            Lane[0] = Saturate(Lane[0] + PairStep);
            Lane[1] = Saturate(Lane[1] + PairStep);
        }
    }
};

} // namespace ProcessorKernels
