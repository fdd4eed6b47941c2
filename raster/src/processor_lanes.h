/*
 * Draws the pixel arithmetic of a textured span eight pixels at a time with SSE2. The span's block
 * loop builds coordinates and depths with Ramp, turns them into texel indices, and fetches through
 * Gather or GatherPalette. The fetched colours pass through Light where 16-bit texels are lit and
 * through Combine where the mode blends. Below and Select then decide lane by lane which pixels
 * and depths are replaced. The functions keep no state, so a change to one must be matched in its
 * one-pixel form, which draws the rest of the same span.
 */
#pragma once

#include "processor_kernels.h"

#if defined(__SSE2__) && defined(__x86_64__)
// The 64-bit target matters because _mm_cvtsi128_si64 exists only there. Where the macro stays
// undefined, #if reads it as 0 and the spans take the one-pixel path.
#define OATHVALE_PROCESSOR_LANES 1
#include <emmintrin.h>

// The lane arithmetic of processor_kernels.h for eight pixels at once: colours, channels and
// light levels in 16-bit lanes, coordinates and depths in 32-bit lanes. Every function gives, lane
// by lane, exactly what its one-pixel form gives.

namespace ProcessorLanes {

// Keeps the low 16 bits of v, so a key such as 0xFFFF becomes lanes of -1 and still compares equal
// to a texel of 0xFFFF.
inline __m128i Splat16(int32_t v) {
    return _mm_set1_epi16(int16_t(v));
}

// Splits pixels into channels held as small non-negative 16-bit lanes, which lets the signed
// minimum, maximum and compare instructions work on them. Join does not mask, so a channel above
// its maximum would spill into its neighbour; callers clamp first.
template <bool Wide> struct CChannels {
    static constexpr int RedShift = Wide ? 11 : 10;
    static constexpr int32_t GreenMax = Wide ? 63 : 31;
    static __m128i R(__m128i p) { return _mm_and_si128(_mm_srli_epi16(p, RedShift), Splat16(31)); }
    static __m128i G(__m128i p) { return _mm_and_si128(_mm_srli_epi16(p, 5), Splat16(GreenMax)); }
    static __m128i B(__m128i p) { return _mm_and_si128(p, Splat16(31)); }
    static __m128i Join(__m128i r, __m128i g, __m128i b) {
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, RedShift), _mm_slli_epi16(g, 5)), b);
    }
};

inline __m128i Min(__m128i a, int32_t b) {
    return _mm_min_epi16(a, Splat16(b));
}
// Channels are at most 63, so the difference cannot wrap in 16 bits: 3 - 10 gives -7, which the
// maximum turns into 0.
inline __m128i ClampedSub(__m128i a, __m128i b) {
    return _mm_max_epi16(_mm_sub_epi16(a, b), _mm_setzero_si128());
}
// (a * b) >> 5 of non-negative products below 2^15.
inline __m128i Scale(__m128i a, __m128i b) {
    return _mm_srli_epi16(_mm_mullo_epi16(a, b), 5);
}

// ProcessorKernels::Light of eight texels, each at its own level (0 to 31).
template <bool Wide> [[gnu::always_inline]] inline __m128i Light(__m128i texels, __m128i levels) {
    using F = CChannels<Wide>;
    // Clears red's lowest bit on r5g5b5, as the one-pixel form does. Red 31 at level 31 is
    // therefore worked as 30 * 31 = 930, and 930 >> 5 = 29.
    const __m128i t = Wide ? texels : _mm_andnot_si128(Splat16(0x0400), texels);
    return F::Join(Scale(F::R(t), levels), Scale(F::G(t), levels), Scale(F::B(t), levels));
}

// ProcessorKernels::Combine of eight source colours with their destinations.
template <bool Wide, uint32_t Blend, bool Texels16>
[[gnu::always_inline]] inline __m128i Combine(__m128i c, __m128i d,
                                              const ProcessorKernels::CLevels& k) {
    using namespace RasterMode;
    using F = CChannels<Wide>;
    constexpr int32_t gmax = F::GreenMax;
    const __m128i xR = F::R(c), xG = F::G(c), xB = F::B(c);
    const __m128i yR = F::R(d), yG = F::G(d), yB = F::B(d);
    const __m128i kR = Splat16(k.R), kG = Splat16(k.G), kB = Splat16(k.B);
    if constexpr (Blend == 0) {
        return c;
    } else if constexpr (Blend == Add) {
        return F::Join(Min(_mm_add_epi16(yR, xR), 31), Min(_mm_add_epi16(yG, xG), gmax),
                       Min(_mm_add_epi16(yB, xB), 31));
    } else if constexpr (Blend == SrcSubDest) {
        return F::Join(ClampedSub(xR, yR), ClampedSub(xG, yG), ClampedSub(xB, yB));
    } else if constexpr (Blend == DestSubSrc) {
        return F::Join(ClampedSub(yR, xR), ClampedSub(yG, xG), ClampedSub(yB, xB));
    } else if constexpr (Blend == Var) {
        // The weights add up to 32, so the result lies between the two channels and needs no
        // clamp. With x = 20, y = 10 and level 8: (10 * 24 + 20 * 8) >> 5 = 400 >> 5 = 12.
        auto mix = [](__m128i x, __m128i y, int32_t level) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(y, Splat16(32 - level)),
                                                _mm_mullo_epi16(x, Splat16(level))),
                                  5);
        };
        const __m128i g = mix(xG, yG, k.G);
        const __m128i b = mix(xB, yB, k.B);
        __m128i r;
        if constexpr (Wide) {
            r = mix(xR, yR, k.R);
        } else {
            const __m128i one = Splat16(1);
            // The stray bit: red parities differ, the blue level is odd and xB >= yB.
            __m128i s = _mm_setzero_si128();
            if (k.B & 1)
                s = _mm_andnot_si128(_mm_cmpgt_epi16(yB, xB),
                                     _mm_and_si128(_mm_xor_si128(xR, yR), one));
            const __m128i yHalf = _mm_srli_epi16(yR, 1);
            // The difference of the halves can be negative, so this shift must be arithmetic. For
            // xR = 10, yR = 21 and level 16 the halves are 5 and 10; -5 * 16 = -80 shifts to -3,
            // and the new half is 7.
            const __m128i mixed =
                _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(_mm_srli_epi16(xR, 1), yHalf), kR), 5);
            // Doubling the mixed half leaves bit 0 clear for the destination's own low bit,
            // flipped where s is 1. Half 7 with an odd yR gives 15, or 14 when s is set.
            r = _mm_add_epi16(_mm_slli_epi16(_mm_add_epi16(yHalf, mixed), 1),
                              _mm_xor_si128(_mm_and_si128(yR, one), s));
        }
        return F::Join(r, g, b);
    } else {
        __m128i scaledRed;
        if constexpr (Wide) {
            scaledRed = Scale(xR, kR);
        } else {
            const __m128i low = (k.B & 1) ? _mm_and_si128(xR, Splat16(1)) : _mm_setzero_si128();
            // Shifting right and then left drops red's lowest bit before the multiplication: red
            // 31 at level 32 gives 960 >> 5 = 30, where the Wide form gives 31.
            scaledRed = _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(_mm_slli_epi16(_mm_srli_epi16(xR, 1), 1), kR), low),
                5);
        }
        // Doubling comes after the shift, so the result is even unless clamped to 31. In the Wide
        // form, red 9 at level 20 gives 180 >> 5 = 5, then 10; doubling first would give 11.
        const __m128i r2 = Min(_mm_slli_epi16(scaledRed, 1), 31);
        const __m128i b2 = Min(_mm_slli_epi16(Scale(xB, kB), 1), 31);
        if constexpr (Blend == (Add | Var)) {
            // Destination blue sits below green as a fraction and can carry into it. With yG = 10,
            // yB = 31, xG = 1 and level 1 the sum is 320 + 31 + 2 = 353, giving 11 instead of 10.
            // The largest sum, 6079, fits a lane.
            const __m128i g =
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(yG, 5), yB),
                                             _mm_mullo_epi16(_mm_slli_epi16(xG, 1), kG)),
                               5);
            return F::Join(Min(_mm_add_epi16(yR, r2), 31), Min(g, gmax),
                           Min(_mm_add_epi16(yB, b2), 31));
        } else {
            // Green doubles before the shift, unlike red and blue, and so can come out odd: 9 at
            // level 20 gives 360 >> 5 = 11.
            const __m128i g2 =
                Min(_mm_srli_epi16(_mm_mullo_epi16(_mm_slli_epi16(xG, 1), kG), 5), gmax);
            if constexpr (Blend == (SrcSubDest | Var)) {
                return F::Join(ClampedSub(r2, yR), ClampedSub(g2, yG), ClampedSub(b2, yB));
            } else {
                static_assert(Blend == (DestSubSrc | Var));
                __m128i g = g2;
                if constexpr (Texels16)
                    g = _mm_or_si128(g2,
                                     _mm_and_si128(_mm_slli_epi16(Scale(xG, kR), 1), Splat16(2)));
                return F::Join(ClampedSub(yR, r2), ClampedSub(yG, g), ClampedSub(yB, b2));
            }
        }
    }
}

// Four 32-bit values start, start + step, start + 2 step, start + 3 step, wrapping.
inline __m128i Ramp(uint32_t start, uint32_t step) {
    // The sums are formed unsigned because coordinates and depths may wrap, which signed
    // arithmetic does not allow.
    return _mm_setr_epi32(int32_t(start), int32_t(start + step), int32_t(start + 2 * step),
                          int32_t(start + 3 * step));
}

// Unsigned a < b, lane by lane, of 32-bit lanes.
inline __m128i Below(__m128i a, __m128i b) {
    // SSE2 compares 32-bit lanes only as signed; flipping the top bit of both sides keeps the
    // unsigned order. 1 against 0x80000000 becomes a negative number against 0, so it still counts
    // as below.
    const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u));
    return _mm_cmplt_epi32(_mm_xor_si128(a, sign), _mm_xor_si128(b, sign));
}

// Works bit by bit, so each mask lane must be all ones or all zeros.
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The eight 32-bit indices of lo (lanes 0-3) and hi (lanes 4-7), taken out two at a time through
// 64-bit moves.
struct CIndices {
    uint64_t Pairs[4];
    CIndices(__m128i lo, __m128i hi)
        : Pairs{uint64_t(_mm_cvtsi128_si64(lo)),
                uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lo, lo))),
                uint64_t(_mm_cvtsi128_si64(hi)),
                uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(hi, hi)))} {}
    // J is the lane number: lane 5 is the upper half of Pairs[2], the second index of hi.
    template <int J> uint32_t Get() const { return uint32_t(Pairs[J >> 1] >> (32 * (J & 1))); }
};

// J is a template argument because the insert instruction needs its lane as a compile-time
// constant. The index is used as it stands, so the caller must already have masked it to the
// table.
template <int J, typename T>
[[gnu::always_inline]] inline void GatherLane(__m128i& r, const T* table, const CIndices& index) {
    r = _mm_insert_epi16(r, table[index.Get<J>()], J);
}

// Eight table entries as 16-bit lanes, put in lane by lane: no store-to-load forwarding to wait
// on.
template <typename T>
[[gnu::always_inline]] inline __m128i Gather(const T* table, __m128i lo, __m128i hi) {
    const CIndices index(lo, hi);
    __m128i r = _mm_setzero_si128();
    GatherLane<0>(r, table, index);
    GatherLane<1>(r, table, index);
    GatherLane<2>(r, table, index);
    GatherLane<3>(r, table, index);
    GatherLane<4>(r, table, index);
    GatherLane<5>(r, table, index);
    GatherLane<6>(r, table, index);
    GatherLane<7>(r, table, index);
    return r;
}

template <int J, bool Lit>
[[gnu::always_inline]] inline void PaletteLane(__m128i& t, __m128i& c, const uint8_t* texels,
                                               const uint16_t* palette, const CIndices& index,
                                               const uint64_t (&rows)[2]) {
    const uint32_t value = texels[index.Get<J>()];
    // Each word of rows holds four 16-bit row numbers, so texel 6 takes bits 32 to 47 of rows[1].
    // Row 34 with texel value 5 reads entry 34 * 256 + 5 = 8709.
    const uint32_t row = Lit ? uint32_t(rows[J >> 2] >> (16 * (J & 3))) & 0xFFFF : 0;
    // The raw texel is returned beside its colour because the caller compares the key with the
    // texel value, not with the palette colour.
    t = _mm_insert_epi16(t, int(value), J);
    c = _mm_insert_epi16(c, palette[row * 256 + value], J);
}

// Eight 8-bit texels and their colours in a palette of 256-entry rows: row rows[j] for texel j
// (16-bit lanes; row 0 for all when not Lit).
template <bool Lit>
[[gnu::always_inline]] inline void GatherPalette(const uint8_t* texels, const uint16_t* palette,
                                                 __m128i lo, __m128i hi, __m128i rows,
                                                 __m128i& texel, __m128i& colour) {
    const CIndices index(lo, hi);
    // The row lanes are moved out once as two 64-bit words, and each lane then needs only a shift.
    // When not Lit their contents are ignored, so the caller may pass any rows.
    const uint64_t row[2] = {uint64_t(_mm_cvtsi128_si64(rows)),
                             uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(rows, rows)))};
    __m128i t = _mm_setzero_si128(), c = _mm_setzero_si128();
    PaletteLane<0, Lit>(t, c, texels, palette, index, row);
    PaletteLane<1, Lit>(t, c, texels, palette, index, row);
    PaletteLane<2, Lit>(t, c, texels, palette, index, row);
    PaletteLane<3, Lit>(t, c, texels, palette, index, row);
    PaletteLane<4, Lit>(t, c, texels, palette, index, row);
    PaletteLane<5, Lit>(t, c, texels, palette, index, row);
    PaletteLane<6, Lit>(t, c, texels, palette, index, row);
    PaletteLane<7, Lit>(t, c, texels, palette, index, row);
    texel = t;
    colour = c;
}

} // namespace ProcessorLanes

#endif
