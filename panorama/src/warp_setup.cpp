#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/numeric.h"
#include "panorama/warp_renderer.h"
#include "warp_routines.h"

// The warp's set-up and walkers: the rasteriser's reference triangle set-up and walker, carrying
// only 1/w and the perspective-divided u and v. Every value is stored as a float and products
// and sums are formed in double precision in between; conversions truncate.

namespace {

constexpr float EmptyEdge = std::numeric_limits<float>::max();

float Stored(double value) {
    return static_cast<float>(value);
}

void PrepareVertex(CRasterVertex& v) {
    v.X = Stored(double(v.X) + 0.5);
    v.Y = Stored(double(v.Y) + 0.5);
    v.U = Stored(double(v.U) * double(RasterState.TexelScaleU));
    v.V = Stored(double(v.V) * double(RasterState.TexelScaleV));
    v.U = Stored(double(v.U) * double(v.Q));
    v.V = Stored(double(v.V) * double(v.Q));
}

bool BuildEdge(CRasterEdge& e, const CRasterVertex& a, const CRasterVertex& c, bool carry) {
    const CRasterState& st = RasterState;
    e.DxDy = EmptyEdge;
    e.FirstRow = e.EndRow = 0;
    if (TruncateToInt32(a.Y) == TruncateToInt32(c.Y)) return false;
    const CRasterVertex& p = c.Y < a.Y ? c : a;
    const CRasterVertex& q = c.Y < a.Y ? a : c;
    const int32_t ys = TruncateToInt32(p.Y);
    if (ys >= st.ClipBottom) return false;
    const int32_t ye = TruncateToInt32(q.Y);
    if (ye <= st.ClipTop) return false;
    const double r = Stored(1.0 / (double(q.Y) - double(p.Y)));
    e.DxDy = Stored((double(q.X) - double(p.X)) * r);
    e.FirstRow = std::max(ys, st.ClipTop);
    e.EndRow = std::min(ye, st.ClipBottom);
    const double s = Stored(double(e.FirstRow + 1) - double(p.Y));
    e.X = Stored(double(p.X) + s * double(e.DxDy));
    if (carry) {
        auto attribute = [&](float pa, float qa, float& value, float& step) {
            step = Stored((double(qa) - double(pa)) * r);
            value = Stored(double(pa) + s * double(step));
        };
        attribute(p.Q, q.Q, e.Q, e.DqDy);
        attribute(p.U, q.U, e.U, e.DuDy);
        attribute(p.V, q.V, e.V, e.DvDy);
    }
    return true;
}

void DrawTriangle(const CRasterVertex* a, const CRasterVertex* b, const CRasterVertex* c) {
    const CRasterVertex *top, *mid, *bot;
    if (a->Y > b->Y) {
        if (b->Y > c->Y)
            top = c, mid = b, bot = a;
        else if (c->Y > a->Y)
            top = b, mid = a, bot = c;
        else
            top = b, mid = c, bot = a;
    } else {
        if (b->Y < c->Y)
            top = a, mid = b, bot = c;
        else if (c->Y < a->Y)
            top = c, mid = a, bot = b;
        else
            top = a, mid = c, bot = b;
    }
    if (mid->Y == top->Y && mid->X < top->X) std::swap(top, mid);
    if (mid->Y == bot->Y && mid->X < bot->X) std::swap(mid, bot);
    const double area = (double(mid->X) - double(top->X)) * (double(bot->Y) - double(top->Y)) -
                        (double(bot->X) - double(top->X)) * (double(mid->Y) - double(top->Y));
    if (!std::isfinite(area) || area == 0.0) return;

    CTriangleSetup& t = RasterState.Triangle;
    if (!BuildEdge(t.LongEdge, *top, *bot, true)) return;
    if (!BuildEdge(t.UpperEdge, *top, *mid, true)) {
        if (!BuildEdge(t.LowerEdge, *mid, *bot, true)) return;
        const bool longLeft = t.LongEdge.X < t.LowerEdge.X;
        t.LeftEdge = longLeft ? &t.LongEdge : &t.LowerEdge;
        t.RightEdge = longLeft ? &t.LowerEdge : &t.LongEdge;
        t.NextLeftEdge = t.NextRightEdge = nullptr;
    } else {
        const bool longLeft = t.LongEdge.DxDy < t.UpperEdge.DxDy;
        t.LeftEdge = longLeft ? &t.LongEdge : &t.UpperEdge;
        t.RightEdge = longLeft ? &t.UpperEdge : &t.LongEdge;
        const bool rightOnly = mid->X > top->X && mid->X > bot->X;
        if (!BuildEdge(t.LowerEdge, *mid, *bot, !rightOnly)) {
            t.NextLeftEdge = t.NextRightEdge = nullptr;
        } else if (t.LeftEdge->EndRow > t.RightEdge->EndRow) {
            t.NextLeftEdge = t.LeftEdge;
            t.NextRightEdge = &t.LowerEdge;
        } else {
            t.NextLeftEdge = &t.LowerEdge;
            t.NextRightEdge = t.RightEdge;
        }
    }
    RasterState.WalkerRoutine();
}

uint8_t* RowAddress(uint8_t* base, int32_t row, int32_t pitch) {
    return base != nullptr ? base + std::ptrdiff_t(row) * pitch : nullptr;
}

// Calls the span for [x0, x1) of the current row, one call per run of dirty cells.
void DrawDirtyRuns(int32_t row, int32_t x0, int32_t x1) {
    const CWarpState& w = WarpState;
    CTriangleSetup& t = RasterState.Triangle;
    if (row < 0 || row >= w.MaskRowCount || x0 < 0) return;
    const uint32_t shift = w.CellShift, cellWidth = 1u << shift;
    const uint32_t xs = uint32_t(x0), xe = uint32_t(x1);
    const uint32_t c0 = xs >> shift, c1 = xe >> shift;
    if (c0 >= 64) return;
    const uint32_t n = c1 - c0;
    const uint64_t word = w.MaskRows[row] << c0;
    uint32_t first = uint32_t(word >> 32), second = uint32_t(word);
    // Keep the cells c0 to c1 only: the top n + 1 bits of the first window, then the rest.
    auto topBits = [](uint32_t count) {
        return count >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> count);
    };
    const uint32_t firstKept = topBits(n + 1);
    const uint32_t secondKept = n < 32 ? 0 : topBits(n - 31);
    first &= firstKept;
    second &= secondKept;
    auto span = [&](uint32_t start, uint32_t end) {
        if (start >= end) return;
        t.SpanStartX = int32_t(start);
        t.SpanEndX = int32_t(end);
        RasterState.SpanRoutine();
    };
    if (first == 0 && second == 0) return;
    if (n < 32 && first == firstKept) {
        span(xs, xe);
        return;
    }
    auto runs = [&](uint32_t window, uint32_t base) {
        uint32_t position = base;
        while (window != 0) {
            const uint32_t zeros = uint32_t(std::countl_zero(window));
            const uint32_t start =
                zeros == 0 ? position : (position + zeros * cellWidth) & w.CellMask;
            window <<= zeros;
            const uint32_t ones = uint32_t(std::countl_one(window));
            window = ones >= 32 ? 0 : window << ones;
            const uint32_t length = ones >= 32 ? w.MaskHalfSpan : ones * cellWidth;
            const uint32_t end = std::min(xe, (start & w.CellMask) + length);
            span(start, end);
            // The next run is searched from the end of this one, at a cell boundary.
            position = (start & w.CellMask) + length;
        }
    };
    const uint32_t secondBase = (xs + w.MaskHalfSpan) & w.CellMask;
    if (first != 0) {
        runs(first, xs);
        if (second != 0) runs(second, secondBase);
    } else if (second == secondKept) {
        span(secondBase, xe);
    } else {
        runs(second, secondBase);
    }
}

void Walk(bool cells) {
    CRasterState& st = RasterState;
    CTriangleSetup& t = st.Triangle;
    CRasterEdge* left = t.LeftEdge;
    CRasterEdge* right = t.RightEdge;
    const double k = 1.0 / (double(right->DxDy) - double(left->DxDy));
    if (!std::isfinite(k)) return;
    t.DqDx = Stored((double(right->DqDy) - double(left->DqDy)) * k);
    t.DqDxStep = Stored(double(t.DqDx) * 32.0);
    t.DuDx = Stored((double(right->DuDy) - double(left->DuDy)) * k);
    t.DvDx = Stored((double(right->DvDy) - double(left->DvDy)) * k);
    t.DuDxStep = Stored(double(t.DuDx) * 32.0);
    t.DvDxStep = Stored(double(t.DvDx) * 32.0);

    const bool depthRows = (st.CurrentMode & 0x6) != 0;
    const int32_t clipLeft = TruncateToInt32(st.ClipLeftF);
    int32_t row = left->FirstRow;
    auto walk = [&](CRasterEdge* l, CRasterEdge* r, int32_t end) {
        t.SpanLeftEdge = l;
        for (; row < end; ++row) {
            t.RowPixels = RowAddress(st.TargetPixels, row, st.TargetPitch);
            t.DepthRowPixels = depthRows ? RowAddress(st.DepthPixels, row, st.DepthPitch) : nullptr;
            const int32_t x0 = std::max(clipLeft, TruncateToInt32(l->X));
            const int32_t x1 = std::min(TruncateToInt32(r->X), st.ClipRight);
            if (x0 < x1) {
                if (cells) {
                    DrawDirtyRuns(row, x0, x1);
                } else {
                    t.SpanStartX = x0;
                    t.SpanEndX = x1;
                    st.SpanRoutine();
                }
            }
            r->X = Stored(double(r->X) + double(r->DxDy));
            l->X = Stored(double(l->X) + double(l->DxDy));
            l->Q = Stored(double(l->Q) + double(l->DqDy));
            l->U = Stored(double(l->U) + double(l->DuDy));
            l->V = Stored(double(l->V) + double(l->DvDy));
        }
    };
    walk(left, right, std::min(left->EndRow, right->EndRow));
    if (t.NextLeftEdge != nullptr) walk(t.NextLeftEdge, t.NextRightEdge, t.NextLeftEdge->EndRow);
}

} // namespace

void WarpSetupC() {
    CRasterState& st = RasterState;
    if (!RasterPolygonReady()) return;
    CRasterVertex* v = st.Vertices;
    const std::ptrdiff_t count = st.VertexEnd - v;
    PrepareVertex(v[0]);
    PrepareVertex(v[1]);
    for (std::ptrdiff_t k = 2; k < count; ++k) {
        PrepareVertex(v[k]);
        DrawTriangle(&v[0], &v[k - 1], &v[k]);
    }
}

void WarpWalkerC() {
    Walk(false);
}

void WarpCellWalker() {
    Walk(true);
}
