/*
 * Draws a polygon as a fan of triangles around its first vertex, passing from vertices to edges to
 * rows to spans. A setup routine prepares the vertices in place, and DrawTriangle sorts three of
 * them, builds up to three edges and calls WalkerRoutine. ReferenceWalker derives the horizontal
 * gradients, steps the edges down the rows and calls SpanRoutine for each row that has pixels. The
 * stages hand over their results through the global RasterState and its Triangle record rather
 * than through arguments, so one triangle must be finished before the next is set up.
 */
#include "reference_spans.h"
#include "routine_sets.h"

#include "foundation/numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// The reference set stores every value as a float and forms products and sums in double
// precision in between; every conversion to an integer truncates.

namespace {

using namespace RasterMode;

// Marks the slope of an edge that was not built; BuildEdge writes it first and replaces it once
// the edge is known to cover rows.
constexpr float EmptyEdge = std::numeric_limits<float>::max();
// Scale from Q to integer depth: a Q of 0.5 becomes 1073741824.
constexpr double Depth31 = 2147483648.0;

float Stored(double value) {
    return static_cast<float>(value);
}

int32_t Trunc(double value) {
    return TruncateToInt32(value);
}

// Both bits are needed. The answer decides whether Q stays unscaled, so PrepareVertex, the walker
// and CModeTraits must agree on it.
bool IsPerspective(uint32_t mode) {
    return (mode & InterpolateQ) != 0 && (mode & FastPerspective) != 0;
}

void PrepareVertex(CRasterVertex& v, uint32_t mode) {
    v.X = Stored(double(v.X) + 0.5);
    v.Y = Stored(double(v.Y) + 0.5);
    v.U = Stored(double(v.U) * double(RasterState.TexelScaleU));
    v.V = Stored(double(v.V) * double(RasterState.TexelScaleV));
    // U times Q and V times Q are linear across the screen where U and V are not; the span divides
    // Q out again and so needs it unscaled. Without perspective Q serves as depth alone and takes
    // its integer scale here.
    if (IsPerspective(mode)) {
        v.U = Stored(double(v.U) * double(v.Q));
        v.V = Stored(double(v.V) * double(v.Q));
    } else {
        v.Q = Stored(double(v.Q) * Depth31);
    }
    if ((mode & Gouraudmono) != 0) {
        // A negative or NaN intensity would pick a palette row far outside the table.
        if (v.B > 1.0f) v.B = 1.0f;
        // The negated test matters: a NaN compares false, so it passes the line above and is
        // caught here, where a plain v.B < 0.0f would let it through.
        if (!(v.B >= 0.0f)) v.B = 0.0f;
        v.R = Stored(double(v.R) * 32767.0);
        v.G = Stored(double(v.G) * 32767.0);
        v.B = Stored(double(v.B) * 32767.0);
        v.A = Stored(double(v.A) * 32767.0);
    }
}

// Builds the edge from a to c over the rows whose centres it crosses inside the clip rows;
// carries the attributes named by the mode bits in `carried`. False for an empty edge.
bool BuildEdge(CRasterEdge& e, const CRasterVertex& a, const CRasterVertex& c, uint32_t carried) {
    const CRasterState& st = RasterState;
    e.DxDy = EmptyEdge;
    e.FirstRow = e.EndRow = 0;
    // Both ends truncating to one row means that no row centre lies between them. Past this test
    // the two heights differ, so the reciprocal below does not divide by zero.
    if (Trunc(a.Y) == Trunc(c.Y)) return false;
    // From here p is the upper end and q the lower, whichever way round the caller passed them.
    const CRasterVertex& p = c.Y < a.Y ? c : a;
    const CRasterVertex& q = c.Y < a.Y ? a : c;
    const int32_t ys = Trunc(p.Y);
    if (ys >= st.ClipBottom) return false;
    const int32_t ye = Trunc(q.Y);
    if (ye <= st.ClipTop) return false;
    const double r = Stored(1.0 / (double(q.Y) - double(p.Y)));
    e.DxDy = Stored((double(q.X) - double(p.X)) * r);
    // The edge covers FirstRow to EndRow - 1. With shifted ends at 2.75 and 5.75 that is rows 2, 3
    // and 4.
    e.FirstRow = std::max(ys, st.ClipTop);
    e.EndRow = std::min(ye, st.ClipBottom);
    // Distance from the upper end down to the centre of the first row, in shifted coordinates. An
    // end at 2.75 gives 3 - 2.75 = 0.25 for row 2; if clipping moves the first row to 10, s
    // becomes 8.25 and the skipped rows are accounted for in one step.
    const double s = Stored(double(e.FirstRow + 1) - double(p.Y));
    e.X = Stored(double(p.X) + s * double(e.DxDy));
    // Uses the same r and s as X, so an attribute's start value belongs to the very point where
    // the edge meets the first row's centre.
    auto carry = [&](float pa, float qa, float& value, float& step) {
        step = Stored((double(qa) - double(pa)) * r);
        value = Stored(double(pa) + s * double(step));
    };
    if ((carried & InterpolateQ) != 0) carry(p.Q, q.Q, e.Q, e.DqDy);
    if ((carried & Texture) != 0) {
        carry(p.U, q.U, e.U, e.DuDy);
        carry(p.V, q.V, e.V, e.DvDy);
    }
    if ((carried & Gouraudmono) != 0) carry(p.B, q.B, e.I, e.DIdy);
    return true;
}

void DrawTriangle(const CRasterVertex* a, const CRasterVertex* b, const CRasterVertex* c,
                  uint32_t mode) {
    // a is the fan centre, b the earlier and c the later of the other two.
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
    // On a level top side the left vertex becomes top; on a level bottom side the right vertex
    // becomes mid. The roles then do not depend on the order in which the vertices arrived.
    if (mid->Y == top->Y && mid->X < top->X) std::swap(top, mid);
    if (mid->Y == bot->Y && mid->X < bot->X) std::swap(mid, bot);

    // A triangle without area has no gradients; it draws nothing, depth included.
    const double area = (double(mid->X) - double(top->X)) * (double(bot->Y) - double(top->Y)) -
                        (double(bot->X) - double(top->X)) * (double(mid->Y) - double(top->Y));
    // An infinite or NaN position also ends here, because it makes the area non-finite, before
    // BuildEdge can truncate it to a row.
    if (!std::isfinite(area) || area == 0.0) return;

    const uint32_t carried = mode & (InterpolateQ | Texture | Gouraudmono);
    CTriangleSetup& t = RasterState.Triangle;
    if (!BuildEdge(t.LongEdge, *top, *bot, carried)) return;
    // The upper edge is empty when top and mid truncate to one row or when it ends above the clip
    // rows. The long and lower edges then start on the same row, so their X values can be compared
    // directly to tell left from right.
    if (!BuildEdge(t.UpperEdge, *top, *mid, carried)) {
        if (!BuildEdge(t.LowerEdge, *mid, *bot, carried)) return;
        const bool longLeft = t.LongEdge.X < t.LowerEdge.X;
        t.LeftEdge = longLeft ? &t.LongEdge : &t.LowerEdge;
        t.RightEdge = longLeft ? &t.LowerEdge : &t.LongEdge;
        t.NextLeftEdge = t.NextRightEdge = nullptr;
    } else {
        // Both edges leave the same top vertex, so the smaller slope is the left one. Their X
        // values could be equal or nearly so on the first row and would decide poorly.
        const bool longLeft = t.LongEdge.DxDy < t.UpperEdge.DxDy;
        t.LeftEdge = longLeft ? &t.LongEdge : &t.UpperEdge;
        t.RightEdge = longLeft ? &t.UpperEdge : &t.LongEdge;
        // A middle vertex right of both ends makes the lower edge a right edge: no attributes.
        const bool rightOnly = mid->X > top->X && mid->X > bot->X;
        if (!BuildEdge(t.LowerEdge, *mid, *bot, rightOnly ? 0 : carried)) {
            t.NextLeftEdge = t.NextRightEdge = nullptr;
        } else if (t.LeftEdge->EndRow > t.RightEdge->EndRow) {
            // The left edge reaches further down, so it is the long one: it carries on, and the
            // lower edge takes over on the right. The end rows cannot be equal here, since a lower
            // edge that was built has rows below the upper one.
            t.NextLeftEdge = t.LeftEdge;
            t.NextRightEdge = &t.LowerEdge;
        } else {
            // The upper edge was on the left, so the lower edge replaces it there and must have
            // its attributes; the long edge carries on at the right.
            t.NextLeftEdge = &t.LowerEdge;
            t.NextRightEdge = t.RightEdge;
        }
    }
    RasterState.WalkerRoutine();
}

// A null base stays null instead of turning into a small invalid address. The pitch is in bytes,
// and the product is formed in pointer width so that a large image does not overflow 32 bits.
uint8_t* RowAddress(uint8_t* base, int32_t row, int32_t pitch) {
    return base != nullptr ? base + std::ptrdiff_t(row) * pitch : nullptr;
}

} // namespace

// Checks that the buffers exist and have the element sizes the mode's spans will use.
// ReferenceSetup asks before it prepares a vertex, so a refused polygon keeps its vertices
// unchanged.
bool PolygonDrawable(uint32_t mode) {
    const CRasterState& st = RasterState;
    if (!RasterPolygonReady()) return false;
    // Spans write 16-bit pixels, and 32-bit depth unless the mode names the 16-bit format.
    if ((mode & (Flat | Texture)) != 0 && (st.TargetPixels == nullptr || st.TargetBytes != 2))
        return false;
    const bool depthOnly = (mode & (Flat | Texture)) == 0;
    if ((mode & (DepthTest | Shadow)) != 0 || depthOnly) {
        const uint32_t bytes = (mode & Depth16) != 0 ? 2 : 4;
        if (st.DepthPixels == nullptr || st.DepthBytes != bytes) return false;
    }
    // For a shadow mode the texture is the caster's depth map, read as 16-bit values without a
    // palette, so the texture checks below do not apply.
    if ((mode & Shadow) != 0) return st.TexturePixels != nullptr && st.TexelBytes == 2;
    if ((mode & Texture) != 0) {
        // A texel fetch reads a 16-bit or an 8-bit texel; any other texture would be misread.
        const uint32_t bytes = (mode & Texture8) != 0 ? 1 : 2;
        if (st.TexturePixels == nullptr || st.TexelBytes != bytes) return false;
        if ((mode & Texture8) != 0 && st.PalettePixels == nullptr) return false;
    }
    return true;
}

// Each step of the loop prepares one new vertex and pairs it with the one before: five vertices
// give the triangles 0-1-2, 0-2-3 and 0-3-4. Shared vertices are thereby prepared just once.
void ReferenceSetup() {
    CRasterState& st = RasterState;
    const uint32_t mode = st.CurrentMode;
    if (!PolygonDrawable(mode)) return;
    CRasterVertex* v = st.Vertices;
    const std::ptrdiff_t count = st.VertexEnd - v;
    PrepareVertex(v[0], mode);
    PrepareVertex(v[1], mode);
    for (std::ptrdiff_t k = 2; k < count; ++k) {
        PrepareVertex(v[k], mode);
        DrawTriangle(&v[0], &v[k - 1], &v[k], mode);
    }
}

// Uses a fixed mode for vertices and edges instead of CurrentMode: U, V and Q are prepared for
// perspective, while intensities are neither scaled nor carried along the edges.
void ReferencePerspectiveRowSetup() {
    CRasterState& st = RasterState;
    constexpr uint32_t mode = Texture | InterpolateQ | FastPerspective;
    CRasterVertex* v = st.Vertices;
    const std::ptrdiff_t count = st.VertexEnd - v;
    if (count < 3) return;
    PrepareVertex(v[0], mode);
    PrepareVertex(v[1], mode);
    for (std::ptrdiff_t k = 2; k < count; ++k) {
        PrepareVertex(v[k], mode);
        DrawTriangle(&v[0], &v[k - 1], &v[k], mode);
    }
}

// Expects the edges as DrawTriangle left them, each holding its values at its first row, and uses
// them up: stepping overwrites them, so a second walk needs a new setup.
void ReferenceWalker() {
    CRasterState& st = RasterState;
    CTriangleSetup& t = st.Triangle;
    const uint32_t mode = st.CurrentMode;
    const bool perspective = IsPerspective(mode);
    CRasterEdge* left = t.LeftEdge;
    CRasterEdge* right = t.RightEdge;

    // Going down one row, the two edges drift apart by the slope difference and an attribute by
    // the difference of its steps; the quotient is its change per pixel. Slopes -1 and 1 with U
    // steps 0 and 8 give k = 0.5 and DuDx = 4. Parallel edges give an infinite k and draw nothing.
    const double k = 1.0 / (double(right->DxDy) - double(left->DxDy));
    if (!std::isfinite(k)) return;
    if ((mode & InterpolateQ) != 0) {
        t.DqDx = Stored((double(right->DqDy) - double(left->DqDy)) * k);
        t.DqDxStep = Stored(double(t.DqDx) * 32.0);
        // Perspective leaves Q unscaled, so the depth scale is applied here; otherwise
        // PrepareVertex has already applied it.
        t.DepthStep = perspective ? Trunc(double(t.DqDx) * Depth31) : Trunc(t.DqDx);
    }
    if ((mode & Texture) != 0) {
        t.DuDx = Stored((double(right->DuDy) - double(left->DuDy)) * k);
        t.DvDx = Stored((double(right->DvDy) - double(left->DvDy)) * k);
        if (perspective) {
            t.DuDxStep = Stored(double(t.DuDx) * 32.0);
            t.DvDxStep = Stored(double(t.DvDx) * 32.0);
        } else {
            // The shift matches the one TexturedSpan gives its start coordinates. It goes through
            // unsigned because a negative step must keep its bit pattern.
            t.DuDxFixed = int32_t(uint32_t(Trunc(t.DuDx)) << 6);
            t.DvDxFixed = int32_t(uint32_t(Trunc(t.DvDx)) << 6);
        }
    }
    if ((mode & Gouraudmono) != 0) {
        t.DIdx = Stored((double(right->DIdy) - double(left->DIdy)) * k);
        t.DIdxFixed = Trunc(t.DIdx);
    }

    const bool shadow = (mode & Shadow) != 0;
    const bool depthRows = (mode & (InterpolateQ | DepthTest)) != 0;
    const float(&shadowMatrix)[4][4] = st.ShadowMatrix;
    int32_t row = left->FirstRow;
    if (shadow) {
        // The row's share of the projection; ShadowSpan adds the share of x.
        t.ShadowRowR = Stored(double(shadowMatrix[0][0]) * row + double(shadowMatrix[2][0]));
        t.ShadowRowP = Stored(double(shadowMatrix[0][2]) * row + double(shadowMatrix[2][2]));
        t.ShadowRowQ = Stored(double(shadowMatrix[0][3]) * row + double(shadowMatrix[2][3]));
    }
    const int32_t clipLeft = Trunc(st.ClipLeftF);

    // Keeps row and the edge values between calls, so the second call resumes exactly where the
    // first stopped and the long edge needs no new start.
    auto walk = [&](CRasterEdge* l, CRasterEdge* r, int32_t end) {
        t.SpanLeftEdge = l;
        for (; row < end; ++row) {
            t.RowPixels = RowAddress(st.TargetPixels, row, st.TargetPitch);
            t.DepthRowPixels = depthRows ? RowAddress(st.DepthPixels, row, st.DepthPitch) : nullptr;
            // Pixels run from the truncated left X up to but not including the truncated right X:
            // 2.75 and 5.75 give 2, 3 and 4.
            const int32_t x0 = std::max(clipLeft, Trunc(l->X));
            const int32_t x1 = std::min(Trunc(r->X), st.ClipRight);
            if (x0 < x1) {
                t.SpanStartX = x0;
                t.SpanEndX = x1;
                st.SpanRoutine();
            }
            // The edges advance even when the span was empty, or later rows would be drawn from
            // stale positions. The right edge steps X alone, because spans take their attributes
            // from the left edge.
            r->X = Stored(double(r->X) + double(r->DxDy));
            l->X = Stored(double(l->X) + double(l->DxDy));
            if ((mode & InterpolateQ) != 0) l->Q = Stored(double(l->Q) + double(l->DqDy));
            if ((mode & Texture) != 0) {
                l->U = Stored(double(l->U) + double(l->DuDy));
                l->V = Stored(double(l->V) + double(l->DvDy));
            }
            if ((mode & Gouraudmono) != 0) l->I = Stored(double(l->I) + double(l->DIdy));
            if (shadow) {
                t.ShadowRowR = Stored(double(t.ShadowRowR) + double(shadowMatrix[0][0]));
                t.ShadowRowP = Stored(double(t.ShadowRowP) + double(shadowMatrix[0][2]));
                t.ShadowRowQ = Stored(double(t.ShadowRowQ) + double(shadowMatrix[0][3]));
            }
        }
    };
    walk(left, right, std::min(left->EndRow, right->EndRow));
    // The first section ends with the shorter edge. Both edges of the second end at the bottom
    // vertex, so either one's EndRow will do.
    if (t.NextLeftEdge != nullptr) walk(t.NextLeftEdge, t.NextRightEdge, t.NextLeftEdge->EndRow);
}

// "ShadowFlatC": for each pixel, the scene point seen there (from its depth) is projected into
// the caster's depth map; the pixel takes the shadow colour when the caster lies in front.
void ReferenceSpans::ShadowSpan() {
    const CRasterState& st = RasterState;
    const CTriangleSetup& t = st.Triangle;
    const float(&m)[4][4] = st.ShadowMatrix;
    uint16_t* row = reinterpret_cast<uint16_t*>(t.RowPixels);
    const uint32_t* depth = reinterpret_cast<const uint32_t*>(t.DepthRowPixels);
    const uint16_t* texels = reinterpret_cast<const uint16_t*>(st.TexturePixels);
    // Negating the mask gives the size: 0xFFFFFF00 gives 256.
    const uint32_t width = 0u - st.TextureWidthMask;
    const uint32_t height = 0u - st.TextureHeightMask;
    const uint16_t colour = static_cast<uint16_t>(st.ColorPixel);
    const int32_t x0 = t.SpanStartX;
    float r0 = Stored(double(m[1][0]) * x0 + double(t.ShadowRowR));
    float p0 = Stored(double(m[1][2]) * x0 + double(t.ShadowRowP));
    float q0 = Stored(double(m[1][3]) * x0 + double(t.ShadowRowQ));
    for (int32_t x = x0; x < t.SpanEndX; ++x) {
        const uint32_t z = depth[x];
        // Nothing was drawn where the depth is 0: no scene point, no lookup.
        if (z != 0) {
            const double w = 1.0 / (double(z) * (1.0 / Depth31));
            const double r = w * r0 + double(m[3][0]);
            const double p = w * p0 + double(m[3][2]);
            const double q = w * q0 + double(m[3][3]);
            // Comparing against bounds times r avoids dividing first. With each minimum below its
            // maximum, a zero or negative r leaves an empty interval, so 1.0 / r below sees a
            // positive r.
            if (st.ShadowMinX * r < p && p < st.ShadowMaxX * r && st.ShadowMinY * r < q &&
                q < st.ShadowMaxY * r) {
                const double h = 1.0 / r;
                const int32_t column = Trunc(p * h + double(st.ShadowCentreX));
                const int32_t line = Trunc(q * h + double(st.ShadowCentreY));
                // The bounds come from the projector; the map's own size has the last word.
                if (uint32_t(column) < width && uint32_t(line) < height) {
                    // TexturePitch counts texels here, not bytes.
                    const uint32_t texel = texels[std::ptrdiff_t(line) * st.TexturePitch + column];
                    // A larger stored value is nearer to the light, and 0 means no caster. With r
                    // = 2 the point's own value is 16383.5; a texel of 20000 exceeds it by 3616
                    // after truncation and shadows the pixel if the bias is below that.
                    if (texel != 0 && Trunc(double(texel) - 32767.0 * h) > st.ShadowBias)
                        row[x] = colour;
                }
            }
        }
        r0 = Stored(double(r0) + double(m[1][0]));
        p0 = Stored(double(p0) + double(m[1][2]));
        q0 = Stored(double(q0) + double(m[1][3]));
    }
}
