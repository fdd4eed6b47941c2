#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/numeric.h"
#include "panorama/warp_renderer.h"
#include "raster/row_setup.h"
#include "warp_routines.h"

// The warp's set-ups and walkers. The set-ups are the rasteriser's own for rows of 1/w and the
// perspective-divided u and v; the walker is its reference walker for those rows, with the depth
// row kept in step in every pass and, in mask mode, only the dirty cells of each row drawn. Every
// value is stored as a float and products and sums are formed in double precision in between;
// conversions truncate.

namespace {

float Stored(double value) {
    return static_cast<float>(value);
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
    if (RasterPolygonReady()) RasterPerspectiveRowSetup(CRowSetupStyle::Reference);
}

void WarpSetupPII() {
    if (RasterPolygonReady()) RasterPerspectiveRowSetup(CRowSetupStyle::PentiumII);
}

void WarpSetupK6() {
    if (RasterPolygonReady()) RasterPerspectiveRowSetup(CRowSetupStyle::K6);
}

void WarpWalkerC() {
    Walk(false);
}

void WarpCellWalker() {
    Walk(true);
}
