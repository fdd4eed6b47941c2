#pragma once

#include "processor_kernels.h"
#include "processor_lanes.h"
#include "routine_sets.h"

#include "foundation/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

// The processor routine sets: MMX (rows 317-421), Pentium II/III (209-316) and K6 (102-208).
// They cover the same pixels as the reference set and hand their spans the same start values;
// what differs is the arithmetic: the MMX and Pentium II/III set-ups ran the x87 unit at 53 bits
// with truncating conversions (here: doubles, every conversion truncated explicitly), the K6 set
// in single precision with reciprocal estimates (here: floats and exact quotients, which the K6
// set allows); the spans step perspective coordinates in 32-pixel segments of their own and
// light and combine pixels with the lane arithmetic of processor_kernels.h. No routine touches
// the floating-point environment.

bool PolygonDrawable(uint32_t mode);

namespace ProcessorSets {

using namespace RasterMode;

inline constexpr double Depth31 = 2147483648.0;
// The perspective spans keep one sample every 32 pixels in a table: 141 samples for the MMX
// spans, 128 for the Pentium II/III and K6 ones. A clip rectangle wider than the table can serve
// is refused at set-up rather than overrun it.
inline constexpr int32_t MaxPerspectiveSpan = 4096;
// The textured spans draw eight pixels at a time where the processor allows it; tests set this
// to draw every pixel by the one-pixel path and compare the two.
inline bool OnePixelAtATime = false;

// What a set-up and walker pair carries, from its key (RoutineRows::PairKeyOf). The
// instantiations of set-up and walker are shared by every row with the same carried values.
template <uint32_t Key> struct CPairOfKey {
    static constexpr bool Shadow = Key & 1;
    static constexpr bool Textured = Key & 2;
    static constexpr bool DepthOnly = !Textured && !Shadow;
    static constexpr bool Perspective = Key & 4;
    static constexpr bool Gouraud = Key & 8;
    static constexpr bool DepthTested = Key & 16;
    static constexpr bool CarryQ = DepthTested || Perspective;
    static constexpr bool ScaleQ = CarryQ && !Perspective;
};

// The arithmetic of a set: Real is the type its intermediate values are formed in.
template <CRoutineFamily Family> struct CArithmetic {
    using Real = std::conditional_t<Family == CRoutineFamily::K6, float, double>;
    static float Store(Real v) { return static_cast<float>(v); }
    static int32_t Trunc(Real v) { return TruncateToInt32(double(v)); }

    // Which of two equal-looking values counts as greater when the set decides a side. The MMX
    // set counts a equal to b as greater when both are negative (-0 counting as negative and as
    // below +0); the K6 set compares bit patterns (-0 below +0); the Pentium II/III set uses a
    // plain comparison.
    static bool Greater(float a, float b) {
        if (a > b) return true;
        if (a < b || a != b) return false;
        if constexpr (Family == CRoutineFamily::Mmx) {
            const bool na = std::signbit(a), nb = std::signbit(b);
            return na == nb ? na : nb;
        } else if constexpr (Family == CRoutineFamily::K6) {
            return !std::signbit(a) && std::signbit(b);
        } else {
            return false;
        }
    }
};

// A value stored as a float the way the truncating x87 unit stores it: toward zero.
inline float StoreTowardZero(double value) {
    const float stored = static_cast<float>(value);
    return std::fabs(double(stored)) > std::fabs(value) ? std::nextafter(stored, 0.0f) : stored;
}

inline uint8_t* RowAddress(uint8_t* base, int32_t row, int32_t pitch) {
    return base != nullptr ? base + std::ptrdiff_t(row) * pitch : nullptr;
}

template <CRoutineFamily Family, uint32_t Key> struct CSetupWalker {
    using P = CPairOfKey<Key>;
    using A = CArithmetic<Family>;
    using Real = typename A::Real;

    static void Prepare(CRasterVertex& v) {
        const CRasterState& st = RasterState;
        v.X = A::Store(Real(v.X) + Real(0.5));
        v.Y = A::Store(Real(v.Y) + Real(0.5));
        if constexpr (P::Textured) {
            v.U = A::Store(Real(v.U) * Real(st.TexelScaleU));
            v.V = A::Store(Real(v.V) * Real(st.TexelScaleV));
            if constexpr (P::Perspective) {
                v.U = A::Store(Real(v.U) * Real(v.Q));
                v.V = A::Store(Real(v.V) * Real(v.Q));
            }
        }
        if constexpr (P::ScaleQ) v.Q = A::Store(Real(v.Q) * Real(Depth31)); // exact: exponent + 31
        if constexpr (P::Gouraud) {
            // Clamped below as well: a negative intensity would light its pixels brightest.
            const float b = v.B > 1.0f ? 1.0f : (v.B >= 0.0f ? v.B : 0.0f);
            v.B = A::Store(Real(b) * Real(32767.0));
        }
    }

    // An edge from the upper vertex p to the lower q over the rows [first, end).
    static void BuildEdge(CRasterEdge& e, const CRasterVertex& p, const CRasterVertex& q,
                          int32_t first, int32_t end, bool attributes) {
        // The reciprocal and the prestep are held as floats, as the reference set holds them,
        // so that both sets cover the same pixels.
        const Real r = A::Store(Real(1) / (Real(q.Y) - Real(p.Y)));
        const Real s = A::Store(Real(first + 1) - Real(p.Y));
        e.FirstRow = first;
        e.EndRow = end;
        e.DxDy = A::Store((Real(q.X) - Real(p.X)) * r);
        e.X = A::Store(Real(p.X) + Real(e.DxDy) * s);
        if (!attributes) return;
        auto carry = [&](float pa, float qa, float& value, float& step) {
            step = A::Store((Real(qa) - Real(pa)) * r);
            value = A::Store(Real(pa) + Real(step) * s);
        };
        if constexpr (P::CarryQ) carry(p.Q, q.Q, e.Q, e.DqDy);
        if constexpr (P::Textured) {
            carry(p.U, q.U, e.U, e.DuDy);
            carry(p.V, q.V, e.V, e.DvDy);
        }
        if constexpr (P::Gouraud) carry(p.B, q.B, e.I, e.DIdy);
    }

    // One fan triangle: a the fan centre, b the previous and c the current vertex.
    static void Triangle(const CRasterVertex* a, const CRasterVertex* b, const CRasterVertex* c) {
        const CRasterState& st = RasterState;
        CTriangleSetup& t = RasterState.Triangle;
        // Fan order 0, 1, 2 breaks ties: the later vertex of a shared row is the candidate right.
        struct CSorted {
            const CRasterVertex* V;
            int32_t Row;
            int Order;
        } v[3] = {{a, A::Trunc(a->Y), 0}, {b, A::Trunc(b->Y), 1}, {c, A::Trunc(c->Y), 2}};
        t.VertexRow[0] = v[0].Row;
        t.VertexRow[1] = v[1].Row;
        t.VertexRow[2] = v[2].Row;
        auto order = [](CSorted& l, CSorted& r) {
            if (l.Row > r.Row || (l.Row == r.Row && l.Order > r.Order)) std::swap(l, r);
        };
        order(v[0], v[1]);
        order(v[1], v[2]);
        order(v[0], v[1]);
        const int32_t top = v[0].Row, mid = v[1].Row, bottom = v[2].Row;
        if (top == bottom) return;
        if (top >= st.ClipBottom || bottom <= st.ClipTop) return;
        const int32_t first = std::max(top, st.ClipTop);
        const int32_t last = std::min(bottom, st.ClipBottom);
        t.NextLeftEdge = t.NextRightEdge = nullptr;

        if (top == mid) {
            // Flat top: an edge from each upper vertex to the bottom one.
            BuildEdge(t.UpperEdge, *v[0].V, *v[2].V, first, last, true);
            BuildEdge(t.LongEdge, *v[1].V, *v[2].V, first, last, true);
            const bool laterRight = Family == CRoutineFamily::PentiumII
                                        ? t.LongEdge.X > t.UpperEdge.X
                                        : A::Greater(t.LongEdge.X, t.UpperEdge.X);
            t.LeftEdge = laterRight ? &t.UpperEdge : &t.LongEdge;
            t.RightEdge = laterRight ? &t.LongEdge : &t.UpperEdge;
        } else if (mid == bottom) {
            // Flat bottom: an edge from the top vertex to each lower one.
            BuildEdge(t.UpperEdge, *v[0].V, *v[1].V, first, last, true);
            BuildEdge(t.LongEdge, *v[0].V, *v[2].V, first, last, true);
            // The MMX set asks whether the current vertex's edge is the right one, or the fan
            // centre's when the current vertex is not at the bottom.
            bool longRight;
            if constexpr (Family == CRoutineFamily::PentiumII) {
                longRight = !(v[2].V->X < v[1].V->X);
            } else if (v[2].Order == 2) {
                longRight = A::Greater(v[2].V->X, v[1].V->X);
            } else {
                longRight = !A::Greater(v[1].V->X, v[2].V->X);
            }
            t.LeftEdge = longRight ? &t.UpperEdge : &t.LongEdge;
            t.RightEdge = longRight ? &t.LongEdge : &t.UpperEdge;
        } else {
            const int32_t middle = std::min(mid, st.ClipBottom);
            BuildEdge(t.LongEdge, *v[0].V, *v[2].V, first, last, true);
            if (middle <= st.ClipTop) {
                // The upper part lies above the clip rectangle: one part from its first row.
                BuildEdge(t.LowerEdge, *v[1].V, *v[2].V, st.ClipTop, last, true);
                const bool longRight = Family == CRoutineFamily::PentiumII
                                           ? t.LowerEdge.DxDy > t.LongEdge.DxDy
                                           : A::Greater(t.LongEdge.X, t.LowerEdge.X);
                t.LeftEdge = longRight ? &t.LowerEdge : &t.LongEdge;
                t.RightEdge = longRight ? &t.LongEdge : &t.LowerEdge;
            } else {
                BuildEdge(t.UpperEdge, *v[0].V, *v[1].V, first, middle, true);
                const bool longRight = Family == CRoutineFamily::PentiumII
                                           ? !(t.UpperEdge.DxDy > t.LongEdge.DxDy)
                                           : A::Greater(t.LongEdge.DxDy, t.UpperEdge.DxDy);
                t.LeftEdge = longRight ? &t.UpperEdge : &t.LongEdge;
                t.RightEdge = longRight ? &t.LongEdge : &t.UpperEdge;
                if (middle < st.ClipBottom) {
                    // The lower edge only ever stands on the right when the long edge is left.
                    BuildEdge(t.LowerEdge, *v[1].V, *v[2].V, middle, last, longRight);
                    t.NextLeftEdge = longRight ? &t.LowerEdge : &t.LongEdge;
                    t.NextRightEdge = longRight ? &t.LongEdge : &t.LowerEdge;
                }
            }
        }
        t.SectionEnd = std::min(t.LeftEdge->EndRow, t.RightEdge->EndRow);
        const int32_t row = t.LeftEdge->FirstRow;
        t.RowPixels = P::DepthOnly ? nullptr : RowAddress(st.TargetPixels, row, st.TargetPitch);
        t.DepthRowPixels =
            P::DepthTested || P::Shadow ? RowAddress(st.DepthPixels, row, st.DepthPitch) : nullptr;
        RasterState.WalkerRoutine();
    }

    static void Setup() {
        if (!PolygonDrawable(RasterState.CurrentMode)) return;
        SetupRows();
    }

    // The set-up proper, for a caller that checked the published state itself.
    static void SetupRows() {
        CRasterState& st = RasterState;
        if (st.ClipTop >= st.ClipBottom || st.ClipLeft >= st.ClipRight) return;
        if (P::Perspective && st.ClipRight - st.ClipLeft > MaxPerspectiveSpan) return;
        CRasterVertex* v = st.Vertices;
        const std::ptrdiff_t count = st.VertexEnd - v;
        Prepare(v[0]);
        Prepare(v[1]);
        for (std::ptrdiff_t k = 2; k < count; ++k) {
            Prepare(v[k]);
            Triangle(&v[0], &v[k - 1], &v[k]);
        }
    }

    // The gradients of the triangle, from the first part's two edges (they share a vertex).
    static bool Gradients(const CRasterEdge& l, const CRasterEdge& r) {
        CTriangleSetup& t = RasterState.Triangle;
        const Real k = Real(1) / (Real(r.DxDy) - Real(l.DxDy));
        if (!std::isfinite(double(k))) return false; // no area: nothing to draw
        if constexpr (P::CarryQ) {
            t.DqDx = A::Store((Real(r.DqDy) - Real(l.DqDy)) * k);
            t.DqDxStep = A::Store(Real(t.DqDx) * Real(32));
            t.DepthStep =
                P::Perspective ? A::Trunc(Real(t.DqDx) * Real(Depth31)) : A::Trunc(t.DqDx);
        }
        if constexpr (P::Textured) {
            t.DuDx = A::Store((Real(r.DuDy) - Real(l.DuDy)) * k);
            t.DvDx = A::Store((Real(r.DvDy) - Real(l.DvDy)) * k);
            t.DuDxStep = A::Store(Real(t.DuDx) * Real(32));
            t.DvDxStep = A::Store(Real(t.DvDx) * Real(32));
            t.DuDxFixed = int32_t(uint32_t(A::Trunc(t.DuDx)) << 6);
            t.DvDxFixed = int32_t(uint32_t(A::Trunc(t.DvDx)) << 6);
            t.DuDxFixedPair[0] = t.DuDxFixedPair[1] = int32_t(uint32_t(t.DuDxFixed) * 2u);
            t.DvDxFixedPair[0] = t.DvDxFixedPair[1] = int32_t(uint32_t(t.DvDxFixed) * 2u);
        }
        if constexpr (P::Gouraud) {
            t.DIdx = A::Store((Real(r.DIdy) - Real(l.DIdy)) * k);
            const int32_t step = A::Trunc(t.DIdx);
            t.DIdxFixed = step;
            t.DIdxWord = int32_t(uint32_t(step) & 0xFFFF);
            for (uint16_t& lane : t.DIdxPair) lane = uint16_t(uint32_t(step) * 2u);
        }
        return true;
    }

    // One row down. A sum of two floats formed in double and stored as a float is the float sum
    // (double holds more than twice a float's digits), so the floats are added as they stand.
    static void Step(CRasterEdge& l, CRasterEdge& r) {
        r.X += r.DxDy;
        l.X += l.DxDy;
        if constexpr (P::CarryQ) l.Q += l.DqDy;
        if constexpr (P::Textured) {
            l.U += l.DuDy;
            l.V += l.DvDy;
        }
        if constexpr (P::Gouraud) l.I += l.DIdy;
    }

    static void Walker() {
        CRasterState& st = RasterState;
        CTriangleSetup& t = st.Triangle;
        CRasterEdge* l = t.LeftEdge;
        CRasterEdge* r = t.RightEdge;
        if (!Gradients(*l, *r)) return;
        const float(&m)[4][4] = st.ShadowMatrix;
        int32_t row = l->FirstRow;
        if constexpr (P::Shadow) {
            t.ShadowRowR = A::Store(Real(m[0][0]) * Real(row) + Real(m[2][0]));
            t.ShadowRowP = A::Store(Real(m[0][2]) * Real(row) + Real(m[2][2]));
            t.ShadowRowQ = A::Store(Real(m[0][3]) * Real(row) + Real(m[2][3]));
        }
        auto walk = [&](CRasterEdge* left, CRasterEdge* right, int32_t end) {
            t.SpanLeftEdge = left;
            for (; row < end; ++row) {
                int32_t x0, x1;
                if constexpr (Family == CRoutineFamily::Mmx) {
                    x0 = A::Trunc(left->X);
                    x1 = std::min(A::Trunc(right->X), st.ClipRight);
                    if (x0 <= st.ClipLeft) x0 = st.ClipLeft;
                } else if constexpr (Family == CRoutineFamily::K6) {
                    x0 = A::Trunc(std::max(st.ClipLeftF, left->X));
                    x1 = A::Trunc(std::min(float(st.ClipRight), right->X));
                } else {
                    x0 = A::Trunc(std::max(st.ClipLeftF, left->X));
                    x1 = std::min(A::Trunc(right->X), st.ClipRight);
                }
                if (x0 < x1) {
                    t.SpanStartX = x0;
                    t.SpanEndX = x1;
                    st.SpanRoutine();
                }
                if constexpr (!P::DepthOnly) t.RowPixels += st.TargetPitch;
                if constexpr (P::DepthTested || P::Shadow) t.DepthRowPixels += st.DepthPitch;
                Step(*left, *right);
                if constexpr (P::Shadow) {
                    t.ShadowRowR = A::Store(Real(t.ShadowRowR) + Real(m[0][0]));
                    t.ShadowRowP = A::Store(Real(t.ShadowRowP) + Real(m[0][2]));
                    t.ShadowRowQ = A::Store(Real(t.ShadowRowQ) + Real(m[0][3]));
                }
            }
        };
        walk(l, r, t.SectionEnd);
        if (t.NextLeftEdge != nullptr)
            walk(t.NextLeftEdge, t.NextRightEdge, t.NextRightEdge->EndRow);
    }
};

// Segment tables of the MMX perspective spans: entry m is m - 1 and 1 / (m - 1) (0 for m = 1).
struct CSegmentTables {
    float Offsets[33];
    float Reciprocals[33];
    constexpr CSegmentTables() : Offsets(), Reciprocals() {
        for (int m = 1; m <= 32; ++m) {
            Offsets[m] = float(m - 1);
            Reciprocals[m] = m >= 2 ? float(1.0 / double(m - 1)) : 0.0f;
        }
    }
};
inline constexpr CSegmentTables SegmentTables;

// One textured span of a processor set. Wide: r5g6b5 target.
template <CRoutineFamily Family, uint32_t Mode, bool Wide> struct CTexturedSpan {
    using A = CArithmetic<Family>;
    using Real = typename A::Real;
    static constexpr bool Texels8 = (Mode & Texture8) != 0;
    static constexpr bool Perspective = (Mode & FastPerspective) != 0;
    static constexpr bool Tested = (Mode & DepthTest) != 0;
    static constexpr bool Lit = (Mode & Gouraudmono) != 0;
    static constexpr bool Keyed = (Mode & Opacity) != 0;
    static constexpr uint32_t Blend = Mode & BlendBits;
    static constexpr bool WritesDepth = Tested && Blend == 0;

    // The span's first pixel and depth.
    uint16_t* Row;
    uint32_t* Depth;
    struct CContext {
        const uint8_t* Texels;
        const uint16_t* Palette;
        uint32_t MaskU, MaskV, Shift, Key;
        ProcessorKernels::CLevels Levels;
    } Context;
    ProcessorKernels::CIntensityLanes Light = {};
    uint32_t Z = 0, DZ = 0;
    // Pixels of the span drawn so far.
    int32_t K = 0;

    // One pixel at row[i]: depth test against depth[i] with z, fetch, key, light, combine.
    static void Shade(uint16_t* __restrict row, uint32_t* __restrict depth, const CContext& c,
                      int32_t i, uint32_t u, uint32_t v, int32_t level, uint32_t z) {
        if (Tested && z < depth[i]) return;
        const uint32_t index = uint32_t(uint64_t((u & c.MaskU) | (v & c.MaskV)) >> c.Shift);
        const uint32_t texel =
            Texels8 ? c.Texels[index] : reinterpret_cast<const uint16_t*>(c.Texels)[index];
        if (Keyed && texel == c.Key) return;
        uint32_t colour;
        if constexpr (Texels8) {
            colour = c.Palette[(Lit ? 3 + level : 0) * 256 + texel];
        } else if constexpr (Lit) {
            colour = ProcessorKernels::Light<Wide>(texel, level);
        } else {
            colour = texel;
        }
        if constexpr (Blend != 0)
            colour = ProcessorKernels::Combine<Wide, Blend, !Texels8>(colour, row[i], c.Levels);
        row[i] = uint16_t(colour);
        if constexpr (WritesDepth) depth[i] = z;
    }

    // A piece of a span with coordinates of its own: count pixels from (u, v) stepping by
    // (du, dv), all in shifted units. Every piece but a span's last holds a multiple of 8 pixels.
    struct CSegment {
        uint32_t U, V, DU, DV;
        int32_t Count;
    };

    // Draws the segments one after the other from the span's pixel K on. Segments start at even
    // places, so the two intensity lanes go pixel by pixel in pairs; an odd count ends the span.
    void Run(const CSegment* segments, int32_t segmentCount) {
        if (segmentCount == 0) return; // a K6 row of whole segments ends on a full batch
#if OATHVALE_PROCESSOR_LANES
        // A span shorter than a block goes one pixel at a time, without setting up the blocks.
        if (segments[0].Count >= 8 && !OnePixelAtATime)
            return RunWith<true>(segments, segmentCount);
#endif
        RunWith<false>(segments, segmentCount);
    }

    template <bool InBlocks> void RunWith(const CSegment* segments, int32_t segmentCount) {
        const CContext c = Context;
        uint16_t* __restrict row = Row + K;
        uint32_t* __restrict depth = Tested ? Depth + K : nullptr;
        uint32_t z = Z;
        const uint32_t dz = DZ;
        int32_t l0 = Light.Lane[0], l1 = Light.Lane[1];
        const int32_t step = Light.PairStep;
        auto level = [](int32_t lane) { return Lit ? std::max(lane, 0) >> 10 : 0; };
#if OATHVALE_PROCESSOR_LANES
        const CBlocks blocks(c, dz, step);
#endif
        for (int32_t s = 0; s < segmentCount; ++s) {
            const int32_t count = segments[s].Count;
            const uint32_t du = segments[s].DU, dv = segments[s].DV;
            uint32_t u = segments[s].U, v = segments[s].V;
            int32_t i = 0;
#if OATHVALE_PROCESSOR_LANES
            if constexpr (InBlocks) {
                i = count & ~7;
                blocks.Draw(row, depth, i, u, v, du, dv, z, l0, l1);
            }
#endif
            for (; i + 1 < count; i += 2) {
                Shade(row, depth, c, i, u, v, level(l0), z);
                Shade(row, depth, c, i + 1, u + du, v + dv, level(l1), z + dz);
                u += 2 * du;
                v += 2 * dv;
                if constexpr (Tested) z += 2 * dz;
                if constexpr (Lit) {
                    l0 = ProcessorKernels::CIntensityLanes::Saturate(l0 + step);
                    l1 = ProcessorKernels::CIntensityLanes::Saturate(l1 + step);
                }
            }
            if (i < count) {
                Shade(row, depth, c, i, u, v, level(l0), z);
                if constexpr (Tested) z += dz;
            }
            row += count;
            if constexpr (Tested) depth += count;
            K += count;
        }
        Z = z;
        Light.Lane[0] = int16_t(l0);
        Light.Lane[1] = int16_t(l1);
    }

#if OATHVALE_PROCESSOR_LANES
    // Eight pixels at a time. Each pixel is the one Shade would draw: the depth test and the key
    // pick which of the eight are written, the rest keep their pixels and depths.
    struct CBlocks {
        const CContext& C;
        uint32_t DZ;
        int32_t Step;
        __m128i MaskU, MaskV, Shift, Key, DZ4, Pairs01, Pairs23;
        bool Keys;

        CBlocks(const CContext& c, uint32_t dz, int32_t step)
            : C(c), DZ(dz), Step(step), MaskU(_mm_set1_epi32(int32_t(c.MaskU))),
              MaskV(_mm_set1_epi32(int32_t(c.MaskV))),
              // Counts of 32 and more give 0, as the 64-bit shift of the one-pixel form does.
              Shift(_mm_cvtsi32_si128(int32_t(c.Shift))),
              Key(ProcessorLanes::Splat16(int32_t(c.Key))), DZ4(_mm_set1_epi32(int32_t(4 * dz))),
              // Pair p of a block lights its pixels at lane + p * step, saturated to 16 bits.
              Pairs01(_mm_setr_epi32(0, 0, step, step)), Pairs23(_mm_set1_epi32(2 * step)),
              // A key no texel can equal keys nothing.
              Keys(Keyed && c.Key <= (Texels8 ? 0xFFu : 0xFFFFu)) {}

        // Pixels [0, n) from row and depth, n a multiple of 8; u, v, z and the intensity lanes
        // come back advanced past them.
        [[gnu::always_inline]] void Draw(uint16_t* __restrict row, uint32_t* __restrict depth,
                                         int32_t n, uint32_t& u, uint32_t& v, uint32_t du,
                                         uint32_t dv, uint32_t& z, int32_t& lane0,
                                         int32_t& lane1) const {
            using namespace ProcessorLanes;
            if (n == 0) return;
            int32_t l0 = lane0, l1 = lane1;
            __m128i U = Ramp(u, du), V = Ramp(v, dv), Z = Ramp(z, DZ);
            const __m128i dU = _mm_set1_epi32(int32_t(4 * du)),
                          dV = _mm_set1_epi32(int32_t(4 * dv));
            for (int32_t i = 0; i < n; i += 8) {
                auto address = [&]() {
                    const __m128i a = _mm_srl_epi32(
                        _mm_or_si128(_mm_and_si128(U, MaskU), _mm_and_si128(V, MaskV)), Shift);
                    U = _mm_add_epi32(U, dU);
                    V = _mm_add_epi32(V, dV);
                    return a;
                };
                const __m128i index0 = address();
                const __m128i index1 = address();
                __m128i level = _mm_setzero_si128();
                if constexpr (Lit) {
                    const __m128i low = _mm_add_epi32(_mm_setr_epi32(l0, l1, l0, l1), Pairs01);
                    level = _mm_srai_epi16(
                        _mm_max_epi16(_mm_packs_epi32(low, _mm_add_epi32(low, Pairs23)),
                                      _mm_setzero_si128()),
                        10);
                    l0 = ProcessorKernels::CIntensityLanes::Saturate(l0 + 4 * Step);
                    l1 = ProcessorKernels::CIntensityLanes::Saturate(l1 + 4 * Step);
                }
                // The depth test first: a block that lies wholly behind costs no fetch.
                __m128i write = _mm_set1_epi32(-1);
                __m128i* depths = Tested ? reinterpret_cast<__m128i*>(depth + i) : nullptr;
                __m128i d0 = _mm_setzero_si128(), d1 = _mm_setzero_si128(), z0 = Z, z1 = Z;
                if constexpr (Tested) {
                    d0 = _mm_loadu_si128(depths);
                    d1 = _mm_loadu_si128(depths + 1);
                    z1 = _mm_add_epi32(z0, DZ4);
                    Z = _mm_add_epi32(z1, DZ4);
                    write = _mm_andnot_si128(_mm_packs_epi32(Below(z0, d0), Below(z1, d1)), write);
                    if (_mm_movemask_epi8(write) == 0) continue;
                }
                __m128i texel, colour;
                if constexpr (Texels8) {
                    // Palette row 3 + level of a lit texel, row 0 otherwise.
                    GatherPalette<Lit>(C.Texels, C.Palette, index0, index1,
                                       _mm_add_epi16(level, Splat16(3)), texel, colour);
                } else {
                    texel = Gather(reinterpret_cast<const uint16_t*>(C.Texels), index0, index1);
                    colour = Lit ? ProcessorLanes::Light<Wide>(texel, level) : texel;
                }
                __m128i* target = reinterpret_cast<__m128i*>(row + i);
                constexpr bool Masked = Tested || Keyed;
                const __m128i old = Blend != 0 || Masked ? _mm_loadu_si128(target) : colour;
                if constexpr (Blend != 0)
                    colour = ProcessorLanes::Combine<Wide, Blend, !Texels8>(colour, old, C.Levels);
                if constexpr (!Masked) {
                    _mm_storeu_si128(target, colour);
                } else {
                    if (Keys) write = _mm_andnot_si128(_mm_cmpeq_epi16(texel, Key), write);
                    _mm_storeu_si128(target, Select(write, colour, old));
                    if constexpr (WritesDepth) {
                        _mm_storeu_si128(depths, Select(_mm_unpacklo_epi16(write, write), z0, d0));
                        _mm_storeu_si128(depths + 1,
                                         Select(_mm_unpackhi_epi16(write, write), z1, d1));
                    }
                }
            }
            lane0 = l0;
            lane1 = l1;
            u += uint32_t(n) * du;
            v += uint32_t(n) * dv;
            z += uint32_t(n) * DZ;
        }
    };
#endif

    void Draw() {
        const CRasterState& st = RasterState;
        const CTriangleSetup& t = st.Triangle;
        const CRasterEdge& left = *t.SpanLeftEdge;
        const int32_t x0 = t.SpanStartX;
        const int32_t n = t.SpanEndX - x0;
        Row = reinterpret_cast<uint16_t*>(t.RowPixels) + x0;
        Depth = Tested ? reinterpret_cast<uint32_t*>(t.DepthRowPixels) + x0 : nullptr;
        K = 0;
        Context = {st.TexturePixels,
                   st.PalettePixels,
                   st.TexelMaskU.Low,
                   st.TexelMaskV.Low,
                   st.TexelShift,
                   st.KeyPixel,
                   Blend != 0 ? ProcessorKernels::CLevels::Published()
                              : ProcessorKernels::CLevels{0, 0, 0}};
        const Real p = Real(x0 + 1) - Real(left.X);
        if constexpr (Lit) Light.Start(A::Trunc(Real(left.I) + Real(t.DIdx) * p), t.DIdxFixed);
        if constexpr (Tested) {
            DZ = uint32_t(t.DepthStep);
            if constexpr (Perspective) {
                // The start is formed from 1/w held as a float (truncated, as the x87 unit
                // stores it), times 2^31 (exponent + 31).
                const float q = StoreTowardZero(double(Real(left.Q) + Real(t.DqDx) * p));
                Z = uint32_t(TruncateToInt32(double(q) * Depth31));
            } else {
                Z = uint32_t(A::Trunc(Real(left.Q) + Real(t.DqDx) * p));
            }
        }
        if constexpr (!Perspective) {
            const CSegment whole = {uint32_t(A::Trunc(Real(left.U) + Real(t.DuDx) * p)) << 6,
                                    uint32_t(A::Trunc(Real(left.V) + Real(t.DvDx) * p)) << 6,
                                    uint32_t(t.DuDxFixed), uint32_t(t.DvDxFixed), n};
            Run(&whole, 1);
        } else if constexpr (Family == CRoutineFamily::K6) {
            DrawK6Perspective(left, t, p, n);
        } else {
            DrawSampledPerspective(left, t, p, n);
        }
    }

    // Perspective segments are worked out a batch ahead of their pixels, so that the divisions
    // of one batch overlap one another; drawing them in the same order draws the same pixels.
    static constexpr int32_t Batch = 16;

    // MMX and Pentium II/III: exact samples every 32 pixels, each segment stepping by the
    // difference of its samples shifted right by 5; the last segment of m pixels lands on its
    // own last pixel.
    void DrawSampledPerspective(const CRasterEdge& left, const CTriangleSetup& t, Real p,
                                int32_t n) {
        Real q = Real(left.Q) + Real(t.DqDx) * p;
        Real U = Real(left.U) + Real(t.DuDx) * p;
        Real V = Real(left.V) + Real(t.DvDx) * p;
        Real z = Real(1) / q;
        float us = float(z * U), vs = float(z * V);
        int32_t f, m;
        if (n <= 32) {
            f = 0;
            m = n;
        } else {
            f = n >> 5;
            m = n & 31;
            if (m == 0) {
                --f;
                m = 32;
            }
        }
        int32_t su = TruncateToInt32(us), sv = TruncateToInt32(vs);
        CSegment segments[Batch];
        int32_t batched = 0;
        for (int32_t j = 0; j < f; ++j) {
            q += Real(t.DqDxStep);
            U += Real(t.DuDxStep);
            V += Real(t.DvDxStep);
            z = Real(1) / q;
            us = float(z * U);
            vs = float(z * V);
            const int32_t nu = TruncateToInt32(us), nv = TruncateToInt32(vs);
            segments[batched++] = {uint32_t(su) << 6, uint32_t(sv) << 6,
                                   uint32_t((nu >> 5) - (su >> 5)) << 6,
                                   uint32_t((nv >> 5) - (sv >> 5)) << 6, 32};
            if (batched == Batch) {
                Run(segments, batched);
                batched = 0;
            }
            su = nu;
            sv = nv;
        }
        const Real offset = Real(SegmentTables.Offsets[m]);
        const Real qe = q + Real(t.DqDx) * offset;
        const Real ue = (U + Real(t.DuDx) * offset) / qe;
        const Real ve = (V + Real(t.DvDx) * offset) / qe;
        const Real reciprocal = Real(SegmentTables.Reciprocals[m]);
        segments[batched++] = {uint32_t(su) << 6, uint32_t(sv) << 6,
                               uint32_t(TruncateToInt32(double((ue - Real(us)) * reciprocal))) << 6,
                               uint32_t(TruncateToInt32(double((ve - Real(vs)) * reciprocal))) << 6,
                               m};
        Run(segments, batched);
    }

    // K6: samples kept as floats; a full segment steps by the truncated difference shifted right
    // by 5, and a row whose length is a multiple of 32 has no last segment.
    void DrawK6Perspective(const CRasterEdge& left, const CTriangleSetup& t, Real p, int32_t n) {
        float q = float(Real(left.Q) + Real(t.DqDx) * p);
        float uw = float(Real(left.U) + Real(t.DuDx) * p);
        float vw = float(Real(left.V) + Real(t.DvDx) * p);
        float a = uw * (1.0f / q), b = vw * (1.0f / q);
        CSegment segments[Batch];
        int32_t batched = 0;
        for (int32_t j = 0; j < (n >> 5); ++j) {
            q += t.DqDxStep;
            uw += t.DuDxStep;
            vw += t.DvDxStep;
            const float a2 = uw * (1.0f / q), b2 = vw * (1.0f / q);
            segments[batched++] = {uint32_t(TruncateToInt32(a)) << 6,
                                   uint32_t(TruncateToInt32(b)) << 6,
                                   uint32_t(TruncateToInt32(a2 - a) >> 5) << 6,
                                   uint32_t(TruncateToInt32(b2 - b) >> 5) << 6, 32};
            if (batched == Batch) {
                Run(segments, batched);
                batched = 0;
            }
            a = a2;
            b = b2;
        }
        const int32_t m = n & 31;
        if (m != 0) {
            const float j = float(m - 1);
            const float q2 = q + j * t.DqDx;
            const float a2 = (uw + j * t.DuDx) * (1.0f / q2), b2 = (vw + j * t.DvDx) * (1.0f / q2);
            const float reciprocal = SegmentTables.Reciprocals[m];
            segments[batched++] = {uint32_t(TruncateToInt32(a)) << 6,
                                   uint32_t(TruncateToInt32(b)) << 6,
                                   uint32_t(TruncateToInt32((a2 - a) * reciprocal)) << 6,
                                   uint32_t(TruncateToInt32((b2 - b) * reciprocal)) << 6, m};
        }
        Run(segments, batched);
    }
};

template <CRoutineFamily Family, uint32_t Mode> void TexturedSpan() {
    if (RasterState.GreenMask == 0x07E0) {
        CTexturedSpan<Family, Mode, true> span;
        span.Draw();
    } else {
        CTexturedSpan<Family, Mode, false> span;
        span.Draw();
    }
}

// Depth alone: an equal depth passes, unlike the reference rows.
template <CRoutineFamily Family, uint32_t Mode> void DepthOnlySpan() {
    using A = CArithmetic<Family>;
    using Real = typename A::Real;
    const CTriangleSetup& t = RasterState.Triangle;
    const Real p = Real(t.SpanStartX + 1) - Real(t.SpanLeftEdge->X);
    uint32_t z = uint32_t(A::Trunc(Real(t.SpanLeftEdge->Q) + Real(t.DqDx) * p));
    const uint32_t step = uint32_t(t.DepthStep);
    if constexpr ((Mode & Depth16) != 0) {
        uint16_t* depth = reinterpret_cast<uint16_t*>(t.DepthRowPixels);
        for (int32_t x = t.SpanStartX; x < t.SpanEndX; ++x, z += step)
            if ((z >> 16) >= depth[x]) depth[x] = uint16_t(z >> 16);
    } else {
        uint32_t* depth = reinterpret_cast<uint32_t*>(t.DepthRowPixels);
        for (int32_t x = t.SpanStartX; x < t.SpanEndX; ++x, z += step)
            if (z >= depth[x]) depth[x] = z;
    }
}

// The shadow receivers: the scene point of each pixel is projected into the caster's depth map,
// and the pixel takes the shadow colour when the caster lies in front of it. Points behind the
// projector, pixels where nothing was drawn and empty map texels are left alone, as in the
// reference row: without those tests a mirrored projection from behind the projector paints.
template <CRoutineFamily Family> void ShadowSpan() {
    using A = CArithmetic<Family>;
    using Real = typename A::Real;
    const CRasterState& st = RasterState;
    const CTriangleSetup& t = st.Triangle;
    const float(&m)[4][4] = st.ShadowMatrix;
    uint16_t* row = reinterpret_cast<uint16_t*>(t.RowPixels);
    const int32_t* depth = reinterpret_cast<const int32_t*>(t.DepthRowPixels);
    const uint16_t* texels = reinterpret_cast<const uint16_t*>(st.TexturePixels);
    const uint32_t outsideU = st.TextureWidthMask, outsideV = st.TextureHeightMask;
    const uint16_t colour = uint16_t(st.ColorPixel);
    const int32_t x0 = t.SpanStartX;
    Real r = Real(t.ShadowRowR) + Real(m[1][0]) * Real(x0);
    Real pp = Real(t.ShadowRowP) + Real(m[1][2]) * Real(x0);
    Real qq = Real(t.ShadowRowQ) + Real(m[1][3]) * Real(x0);
    for (int32_t x = x0; x < t.SpanEndX; ++x) {
        const int32_t z = depth[x];
        if (z > 0) {
            const Real w = Real(2147483520.0) / Real(z);
            const Real front = Real(m[3][0]) + r * w;
            if (front > 0) {
                const Real h = Real(1) / front;
                const int32_t column =
                    A::Trunc((Real(m[3][2]) + pp * w) * h + Real(st.ShadowCentreX));
                const int32_t line =
                    A::Trunc((Real(m[3][3]) + qq * w) * h + Real(st.ShadowCentreY));
                if ((uint32_t(column) & outsideU) == 0 && (uint32_t(line) & outsideV) == 0) {
                    const int32_t d = A::Trunc(h * Real(32767.0));
                    const int32_t texel = texels[std::ptrdiff_t(line) * st.TexturePitch + column];
                    if (texel != 0 && texel - d > st.ShadowBias) row[x] = colour;
                }
            }
        }
        r += Real(m[1][0]);
        pp += Real(m[1][2]);
        qq += Real(m[1][3]);
    }
}

template <CRoutineFamily Family, uint32_t Mode> void Span() {
    if constexpr ((Mode & RasterMode::Shadow) != 0) {
        ShadowSpan<Family>();
    } else if constexpr ((Mode & Texture) != 0) {
        TexturedSpan<Family, Mode>();
    } else {
        DepthOnlySpan<Family, Mode>();
    }
}

} // namespace ProcessorSets
