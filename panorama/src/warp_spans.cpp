/*
 * Fills one horizontal run of pixels with perspective-corrected texels, either as 16-bit colour or
 * as depth values scaled by a per-pixel factor. The public routines take no arguments: the walker
 * must already have set the span bounds, the left edge and the row addresses in RasterState.
 * StartSpan turns that state into values at the first pixel, and StepPortable or StepSegments
 * divides only at segment ends and passes integer coordinates to a lambda that reads a texel and
 * stores the pixel. StepLanes sits on top of StepSegments and cuts the coordinates to 16-bit
 * lanes. Rounding and segment rules decide the exact pixels, so the variants are not
 * interchangeable.
 */
#include <algorithm>
#include <cstring>

#include "foundation/numeric.h"
#include "panorama/warp_renderer.h"
#include "warp_routines.h"

// The span routines of the warp family. Each walks [SpanStartX, SpanEndX) of one row with exact
// perspective coordinates at segment boundaries and integer steps in between; they differ in
// where the boundaries fall and how a coordinate becomes a texel. Texel columns and rows are
// clamped to the texture, so that no coordinate can read outside a face; inside the face the
// pixels are those of the plain arithmetic.

namespace {

// Rounds a double result to single precision, so that the next step starts from the rounded value.
// Removing a call keeps extra bits and can move a later truncation to a neighbouring texel.
float Stored(double value) {
    return static_cast<float>(value);
}
int32_t Trunc(double value) {
    return TruncateToInt32(value);
}
// Adds through unsigned, because coordinates may wrap past the 32-bit range and signed overflow
// would be undefined.
int32_t Add(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}

// The exact point at a position of the span: coordinates and depth factor.
struct CExact {
    // These change linearly along the row and may be stepped by addition; the divided values below
    // may not, which is why exact points are recomputed from U, V and Q.
    float U, V, Q;
    double uf, vf; // perspective-divided, untruncated
    // Truncated integer coordinates, and the depth factor, which stays 0 for a colour span.
    int32_t iu, iv, k;
};

struct CSpanInput {
    int32_t x0, x1;
    float U, V, Q; // at the span's first pixel
    // Change per pixel, then change per 32 pixels. The second set moves a whole segment in one
    // addition.
    float dudx, dvdx, dqdx, dudx32, dvdx32, dqdx32;
    const float* plane; // depth coefficients, or null for a colour span
};

// Moves the left edge's values to the first pixel. The distance runs from the edge's X to x0 + 1:
// with X = 10.25 and x0 = 10 it is 0.75, and if clipping raised x0 to 20 it is 10.75. The edge
// must still hold this row's values, so the span has to run before the walker steps the edge.
CSpanInput StartSpan(const float* plane) {
    const CTriangleSetup& t = RasterState.Triangle;
    const CRasterEdge& l = *t.SpanLeftEdge;
    CSpanInput in;
    in.x0 = t.SpanStartX;
    in.x1 = t.SpanEndX;
    const double s = Stored(double(in.x0 + 1) - double(l.X));
    in.U = Stored(double(l.U) + s * double(t.DuDx));
    in.V = Stored(double(l.V) + s * double(t.DvDx));
    in.Q = Stored(double(l.Q) + s * double(t.DqDx));
    in.dudx = t.DuDx, in.dvdx = t.DvDx, in.dqdx = t.DqDx;
    in.dudx32 = t.DuDxStep, in.dvdx32 = t.DvDxStep, in.dqdx32 = t.DqDxStep;
    in.plane = plane;
    return in;
}

// The plane gives the reciprocal of the factor as a linear function of the divided coordinates.
// The result is truncated to an integer, so the plane's scale sets how much precision survives.
int32_t Factor(const float* plane, double uf, double vf) {
    if (plane == nullptr) return 0;
    return Trunc(1.0 / (double(plane[0]) * uf + double(plane[1]) * vf + double(plane[2])));
}

// One division by Q serves both coordinates. The untruncated quotients, not iu and iv, go into the
// depth plane.
CExact Exact(const CSpanInput& in, float U, float V, float Q) {
    CExact e{U, V, Q, 0, 0, 0, 0, 0};
    const double z = 1.0 / double(Q);
    e.uf = double(U) * z;
    e.vf = double(V) * z;
    e.iu = Trunc(e.uf);
    e.iv = Trunc(e.vf);
    e.k = Factor(in.plane, e.uf, e.vf);
    return e;
}

// The portable stepping: 32-pixel blocks from exact point to exact point, then a tail whose end
// point is the pixel after the last.
template <class Pixel> void StepPortable(const CSpanInput& in, Pixel pixel) {
    // The exact point at the left end of the current block; the integer steps are measured from
    // it.
    CExact e = Exact(in, in.U, in.V, in.Q);
    int32_t x = in.x0;
    const int32_t n = in.x1 - in.x0;
    float U = in.U, V = in.V, Q = in.Q;
    // A span of 70 pixels gives two blocks here and a tail of 6.
    for (int32_t block = 0; block < (n >> 5); ++block) {
        U = Stored(double(U) + double(in.dudx32));
        V = Stored(double(V) + double(in.dvdx32));
        Q = Stored(double(Q) + double(in.dqdx32));
        const CExact next = Exact(in, U, V, Q);
        // The difference is taken unsigned so that it may wrap, then shifted as signed. The shift
        // rounds down, so a difference of -33 gives a step of -2, not -1.
        const int32_t su = int32_t(uint32_t(next.iu) - uint32_t(e.iu)) >> 5;
        const int32_t sv = int32_t(uint32_t(next.iv) - uint32_t(e.iv)) >> 5;
        const int32_t sk = int32_t(uint32_t(next.k) - uint32_t(e.k)) >> 5;
        int32_t iu = e.iu, iv = e.iv, k = e.k;
        for (int i = 0; i < 32; ++i, ++x) {
            pixel(x, iu, iv, k);
            iu = Add(iu, su), iv = Add(iv, sv), k = Add(k, sk);
        }
        // Restarting from the exact point discards the remainder lost by the shift, so the error
        // never builds up beyond one block.
        e = next;
    }
    // Leaves before the reciprocal of r is formed, which would divide by zero.
    const int32_t r = n & 31;
    if (r == 0) return;
    // The tail keeps its reciprocals in single precision.
    const float qe = Stored(double(Q) + double(r) * double(in.dqdx));
    // Rounding the reciprocal, and then the quotients, to float is what sets the tail apart from
    // Exact, so Exact cannot stand in for this sequence.
    const float ze = Stored(1.0 / double(qe));
    const float ue = Stored(double(U) + double(r) * double(in.dudx));
    const float ve = Stored(double(V) + double(r) * double(in.dvdx));
    const float ufe = Stored(double(ue) * double(ze)), vfe = Stored(double(ve) * double(ze));
    const int32_t iue = Trunc(ufe), ive = Trunc(vfe);
    // Negating before and after truncation still cuts towards zero for values in range: 7.9
    // becomes -7.9, then -7, then 7. The plane is evaluated with the float coordinates of the
    // tail.
    const int32_t ke = in.plane != nullptr
                           ? -Trunc(-1.0 / (double(in.plane[0]) * ufe + double(in.plane[1]) * vfe +
                                            double(in.plane[2])))
                           : 0;
    // The tail multiplies by a rounded reciprocal instead of shifting. With r = 3 and a difference
    // of 10 the step is 3, and the pixels fall at 0, 3 and 6 from the start. A difference of -10
    // gives -3, since truncation goes towards zero where the block shift rounds down.
    const float f = Stored(1.0 / double(r));
    const int32_t su =
        Trunc(Stored(double(Stored(double(int32_t(uint32_t(iue) - uint32_t(e.iu))))) * double(f)));
    const int32_t sv =
        Trunc(Stored(double(Stored(double(int32_t(uint32_t(ive) - uint32_t(e.iv))))) * double(f)));
    const int32_t sk =
        Trunc(Stored(double(Stored(double(int32_t(uint32_t(ke) - uint32_t(e.k))))) * double(f)));
    int32_t iu = e.iu, iv = e.iv, k = e.k;
    for (int32_t i = 0; i < r; ++i, ++x) {
        pixel(x, iu, iv, k);
        iu = Add(iu, su), iv = Add(iv, sv), k = Add(k, sk);
    }
}

// Segment rules of the processor sets. P5 and MMX: a span of up to 32 pixels is one final
// segment; longer spans run 32-pixel segments and a final one, which takes the last 32 pixels
// when the length is a multiple of 32. K6: a multiple of 32 has no final segment.
enum class ESegments { P5, K6 };

// Steps integer coordinates (texel x 256 for P5, the scaled coordinates otherwise) segment by
// segment; the final segment ends on its own last pixel. `pixel` gets the 32-bit coordinates and
// the segment's 32-bit steps.
template <class Segment> void StepSegments(const CSpanInput& in, ESegments rule, Segment segment) {
    // Splits the length into whole segments and a final one. For 64 pixels P5 gives one whole
    // segment and a final 32, while K6 gives two whole segments and no final one; for 70 both give
    // two and a final 6. The split matters because the final segment gets its steps by a different
    // calculation.
    const int32_t n = in.x1 - in.x0;
    int32_t full, last;
    if (rule == ESegments::P5) {
        if (n <= 32) {
            full = 0, last = n;
        } else if ((n & 31) == 0) {
            full = (n >> 5) - 1, last = 32;
        } else {
            full = n >> 5, last = n & 31;
        }
    } else {
        if (n < 32)
            full = 0, last = n;
        else
            full = n >> 5, last = n & 31;
    }
    float U = in.U, V = in.V, Q = in.Q;
    CExact e = Exact(in, U, V, Q);
    int32_t x = in.x0;
    for (int32_t s = 0; s < full; ++s) {
        U = Stored(double(U) + double(in.dudx32));
        V = Stored(double(V) + double(in.dvdx32));
        Q = Stored(double(Q) + double(in.dqdx32));
        const CExact next = Exact(in, U, V, Q);
        // A whole segment hands over the change across all 32 pixels, not per pixel. The true flag
        // tells the callback to divide it by 32 in its own precision.
        segment(x, 32, e.iu, e.iv, e.k, uint32_t(next.iu) - uint32_t(e.iu),
                uint32_t(next.iv) - uint32_t(e.iv), uint32_t(next.k) - uint32_t(e.k), true);
        x += 32;
        e = next;
    }
    // Reached with nothing left when K6 splits a multiple of 32.
    if (last == 0) return;
    int32_t su = 0, sv = 0, sk = 0;
    // A single pixel needs no step, so the steps stay 0. Otherwise last runs from 2 to 32 and the
    // tables are read at index 1 to 31.
    if (last > 1) {
        const float m1 = TailCountTable[size_t(last - 1)].Lane[0];
        const double f = TailReciprocalTable[size_t(last - 1)].Lane[0];
        const float ue = Stored(double(U) + double(m1) * double(in.dudx));
        const float ve = Stored(double(V) + double(m1) * double(in.dvdx));
        const float qe = Stored(double(Q) + double(m1) * double(in.dqdx));
        const double z = 1.0 / double(qe);
        const double ufe = double(ue) * z, vfe = double(ve) * z;
        // The coordinate steps run from the truncated start to the untruncated end, so the
        // fraction of the end point counts. The depth step below instead takes the difference of
        // two truncated factors.
        su = Trunc((ufe - double(e.iu)) * f);
        sv = Trunc((vfe - double(e.iv)) * f);
        sk = Trunc(double(int32_t(uint32_t(Factor(in.plane, ufe, vfe)) - uint32_t(e.k))) * f);
    }
    // These steps are already per pixel, so the false flag stops the callback from dividing them
    // again.
    segment(x, last, e.iu, e.iv, e.k, uint32_t(su), uint32_t(sv), uint32_t(sk), false);
}

// Clamped texel addressing: column and row inside the texture. Every pixel of a warped span
// reads here, so the clamps are written out rather than called.
struct CTexels {
    const uint8_t* pixels;
    // The pitch counts texels, not bytes: At adds the column to row * pitch before scaling by the
    // texel size. Width and height must be at least 1 for the clamps to give a valid index.
    int32_t pitch, width, height;
    template <class T> T At(int32_t column, int32_t row) const {
        column = column < 0 ? 0 : (width - 1 < column ? width - 1 : column);
        row = row < 0 ? 0 : (height - 1 < row ? height - 1 : row);
        return Read<T>(pixels + (std::ptrdiff_t(row) * pitch + column) * std::ptrdiff_t(sizeof(T)));
    }
    // The four texels a bilinear sample at (column, row) blends: (column, row), the one to its
    // right, the one below and the one below right, each clamped as At clamps.
    template <class T> void Quad(int32_t column, int32_t row, uint32_t texels[4]) const {
        // The direct path needs the right and lower neighbours inside too. At width 256, column
        // 254 may take it, but column 255 goes through At, where column 256 is clamped back to 255
        // and the edge texel is repeated.
        if (column < 0 || row < 0 || column >= width - 1 || row >= height - 1) {
            texels[0] = At<T>(column, row);
            texels[1] = At<T>(column + 1, row);
            texels[2] = At<T>(column, row + 1);
            texels[3] = At<T>(column + 1, row + 1);
            return;
        }
        const std::ptrdiff_t size = sizeof(T);
        const uint8_t* above = pixels + (std::ptrdiff_t(row) * pitch + column) * size;
        const uint8_t* below = above + std::ptrdiff_t(pitch) * size;
        texels[0] = Read<T>(above);
        texels[1] = Read<T>(above + size);
        texels[2] = Read<T>(below);
        texels[3] = Read<T>(below + size);
    }
    // Copies bytes instead of casting the pointer, which avoids alignment and aliasing trouble.
    template <class T> static T Read(const uint8_t* at) {
        T value;
        std::memcpy(&value, at, sizeof(T));
        return value;
    }
};

CTexels ColourTexels() {
    return {RasterState.TexturePixels, RasterState.TexturePitch, int32_t(WarpState.TextureWidth),
            int32_t(WarpState.TextureHeight)};
}
// Uses the colour texture's pitch and size. Since the pitch is in texels, the same number serves
// 16-bit colour and 32-bit depth texels, and both textures must share one layout.
CTexels DepthTexels() {
    return {WarpState.DepthTexturePixels, RasterState.TexturePitch, int32_t(WarpState.TextureWidth),
            int32_t(WarpState.TextureHeight)};
}

// The walker changes the row address for each row, so it must be fetched anew in every span call.
uint16_t* ColourRow() {
    return reinterpret_cast<uint16_t*>(RasterState.Triangle.RowPixels);
}
// The walker leaves this null unless the current mode has one of the bits 0x6 set, so depth spans
// depend on such a mode.
uint8_t* DepthRow() {
    return RasterState.Triangle.DepthRowPixels;
}

// Keeps the low 16 bits of the value; x counts pixels, not bytes.
void Store16(uint8_t* row, int32_t x, uint32_t value) {
    const uint16_t v = uint16_t(value);
    std::memcpy(row + 2 * std::ptrdiff_t(x), &v, 2);
}
void Store32(uint8_t* row, int32_t x, uint32_t value) {
    std::memcpy(row + 4 * std::ptrdiff_t(x), &value, 4);
}

// Coordinates carry 8 fraction bits, and the four weights add up to 256 * 256 = 65536, which the
// shifts by 16 divide out. With fu = 128 and fv = 0 the two upper texels get 32768 each and the
// lower ones nothing.
uint32_t BilinearC(const CTexels& tex, int32_t iu, int32_t iv) {
    const int32_t c = iu >> 8, r = iv >> 8;
    const uint32_t fu = uint32_t(iu) & 0xFF, fv = uint32_t(iv) & 0xFF;
    uint32_t t[4];
    tex.Quad<uint16_t>(c, r, t);
    const uint32_t t00 = t[0], t01 = t[1], t10 = t[2], t11 = t[3];
    const uint32_t w00 = (256 - fu) * (256 - fv), w01 = fu * (256 - fv);
    const uint32_t w10 = (256 - fu) * fv, w11 = fu * fv;
    const uint32_t red = (((t00 >> 11) & 0x1E) * w00 + ((t01 >> 11) & 0x1E) * w01 +
                          ((t10 >> 11) & 0x1E) * w10 + ((t11 >> 11) & 0x1E) * w11) >>
                         16;
    const uint32_t green = (((t00 >> 5) & 0x3F) * w00 + ((t01 >> 5) & 0x3F) * w01 +
                            ((t10 >> 5) & 0x3F) * w10 + ((t11 >> 5) & 0x3F) * w11) >>
                           16;
    const uint32_t blue = (((t00 & 0x1F) * (256 - fu) + (t01 & 0x1F) * fu) * (256 - fv) +
                           ((t10 & 0x1F) * (256 - fu) + (t11 & 0x1F) * fu) * fv) >>
                          16;
    return (red << 11) | (green << 5) | blue;
}

// 16-bit lane of a scaled coordinate: bits 15 to 30 (the coordinate doubled, upper half).
uint16_t Lane(int32_t coordinate) {
    // Doubling in unsigned drops bit 31 without overflow. A coordinate of 0x18000 doubles to
    // 0x30000 and gives lane 3.
    return uint16_t((uint32_t(coordinate) * 2u) >> 16);
}
// Brings a step to the lane's scale. A whole segment's change of 0x100000 doubles to 0x200000,
// becomes 0x10000 per pixel and gives 1, which is the same as a final-segment step of 0x8000. Bits
// below the lane are lost here.
int16_t LaneStep(uint32_t step, bool fullSegment) {
    const int32_t perPixel = fullSegment ? int32_t(step * 2u) >> 5 : int32_t(step * 2u);
    return int16_t(perPixel >> 16);
}

template <class Pixel> void StepLanes(ESegments rule, const float* plane, Pixel pixel) {
    const CSpanInput in = StartSpan(plane);
    StepSegments(in, rule,
                 [&](int32_t x, int32_t count, int32_t u, int32_t v, int32_t k, uint32_t su,
                     uint32_t sv, uint32_t sk, bool full) {
                     // The lanes are reloaded from the exact point in each segment, so the
                     // fraction dropped by LaneStep cannot drift past a segment's end.
                     uint16_t ul = Lane(u), vl = Lane(v);
                     const int16_t dul = LaneStep(su, full), dvl = LaneStep(sv, full);
                     // The depth factor is stepped in full 32 bits, unlike the lanes.
                     const int32_t dk = full ? int32_t(sk) >> 5 : int32_t(sk);
                     for (int32_t i = 0; i < count; ++i) {
                         pixel(x + i, ul, vl, k);
                         // Wraps modulo 65536, which also makes negative steps work: a step of -1
                         // adds 65535, and 5 becomes 4.
                         ul = uint16_t(ul + uint16_t(dul));
                         vl = uint16_t(vl + uint16_t(dvl));
                         k = Add(k, dk);
                     }
                 });
}

uint32_t LaneShift() {
    return uint32_t(WarpState.TexelShift);
}

// The shift removes the lane's fraction bits. With a shift of 6, lane 640 is column 10 and the
// highest reachable column is 1023. Lanes are unsigned, so a coordinate that wraps below zero
// shows up as a large column, not a negative one.
template <class T> T LaneTexel(const CTexels& tex, uint16_t ul, uint16_t vl, uint32_t shift) {
    return tex.At<T>(int32_t(ul >> shift), int32_t(vl >> shift));
}

void ColourLanes(ESegments rule, uint32_t shift) {
    const CTexels tex = ColourTexels();
    uint16_t* row = ColourRow();
    StepLanes(rule, nullptr, [&](int32_t x, uint16_t ul, uint16_t vl, int32_t) {
        row[x] = LaneTexel<uint16_t>(tex, ul, vl, shift);
    });
}

// Wide selects both the plane and the store size; they belong together, because the 16-bit form
// takes its result from the upper half of the product.
template <bool Wide> void DepthLanes(ESegments rule, uint32_t shift) {
    const CTexels tex = DepthTexels();
    uint8_t* row = DepthRow();
    const CWarpState& w = WarpState;
    StepLanes(rule, Wide ? w.DepthPlane : w.DepthPlane16,
              [&](int32_t x, uint16_t ul, uint16_t vl, int32_t k) {
                  // The height lies in the upper 16 bits of the depth texel and is taken as
                  // unsigned. The product keeps its low 32 bits.
                  const uint32_t h = LaneTexel<uint32_t>(tex, ul, vl, shift) >> 16;
                  const uint32_t product = h * uint32_t(k);
                  if (Wide)
                      Store32(row, x, product);
                  else
                      Store16(row, x, uint32_t((int32_t(product) >> 16) + w.DepthBase16));
              });
}

} // namespace

// The lower 8 bits of a coordinate are the fraction: 2600 >> 8 is column 10.
void WarpSpanC() {
    const CTexels tex = ColourTexels();
    uint16_t* row = ColourRow();
    StepPortable(StartSpan(nullptr), [&](int32_t x, int32_t iu, int32_t iv, int32_t) {
        row[x] = tex.At<uint16_t>(iu >> 8, iv >> 8);
    });
}

void WarpSpanBilinearC() {
    const CTexels tex = ColourTexels();
    uint16_t* row = ColourRow();
    StepPortable(StartSpan(nullptr), [&](int32_t x, int32_t iu, int32_t iv, int32_t) {
        row[x] = uint16_t(BilinearC(tex, iu, iv));
    });
}

void WarpSpanDepth32C() {
    const CTexels tex = DepthTexels();
    uint8_t* row = DepthRow();
    StepPortable(StartSpan(WarpState.DepthPlane),
                 [&](int32_t x, int32_t iu, int32_t iv, int32_t k) {
                     // The height is sign-extended here, so an upper half of 0xFFFF counts as -1.
                     // The multiplication is done unsigned so that it may wrap.
                     const int32_t h = int16_t(tex.At<uint32_t>(iu >> 8, iv >> 8) >> 16);
                     Store32(row, x, uint32_t(h) * uint32_t(k));
                 });
}

void WarpSpanDepth16C() {
    const CTexels tex = DepthTexels();
    uint8_t* row = DepthRow();
    const uint32_t base = uint32_t(WarpState.DepthBase16) & 0xFFFF;
    StepPortable(StartSpan(WarpState.DepthPlane16),
                 [&](int32_t x, int32_t iu, int32_t iv, int32_t k) {
                     // Here the height is unsigned. The sum with the base may pass 16 bits, and
                     // Store16 then keeps the low half.
                     const uint32_t h = tex.At<uint32_t>(iu >> 8, iv >> 8) >> 16;
                     Store16(row, x, base + ((h * uint32_t(k)) >> 16));
                 });
}

void WarpSpanP5() {
    const CTexels tex = ColourTexels();
    uint16_t* row = ColourRow();
    const CSpanInput in = StartSpan(nullptr);
    StepSegments(in, ESegments::P5,
                 [&](int32_t x, int32_t count, int32_t u, int32_t v, int32_t, uint32_t su,
                     uint32_t sv, uint32_t, bool full) {
                     // Only a whole segment's change needs the division by 32. Unlike the lane
                     // variants, u and v stay 32 bits wide while stepping, so the steps keep their
                     // low bits.
                     const int32_t du = full ? int32_t(su) >> 5 : int32_t(su);
                     const int32_t dv = full ? int32_t(sv) >> 5 : int32_t(sv);
                     for (int32_t i = 0; i < count; ++i) {
                         row[x + i] = tex.At<uint16_t>(u >> 8, v >> 8);
                         u = Add(u, du), v = Add(v, dv);
                     }
                 });
}

void WarpSpanMMX() {
    ColourLanes(ESegments::P5, LaneShift());
}

// The shift is fixed at 6 instead of being read from WarpState, so the coordinates must be scaled
// to leave 6 fraction bits in a lane.
void WarpSpanK6() {
    ColourLanes(ESegments::K6, 6);
}

void WarpSpanBilinearMMX() {
    const CTexels tex = ColourTexels();
    uint16_t* row = ColourRow();
    const CWarpState& w = WarpState;
    // The low bits of a lane are the blend fraction. With a shift of 6 the mask is 63, one is 64,
    // the weights add up to 4096, and the sums are shifted back by 12.
    const uint32_t shift = LaneShift(), fraction = (1u << shift) - 1;
    const uint32_t blue = w.BlueMaskPair & 0xFFFF, green = w.GreenMaskPair & 0xFFFF;
    StepLanes(ESegments::P5, nullptr, [&](int32_t x, uint16_t ul, uint16_t vl, int32_t) {
        const int32_t c = int32_t(ul >> shift), r = int32_t(vl >> shift);
        const uint32_t fu = ul & fraction, fv = vl & fraction, one = fraction + 1;
        uint32_t t[4];
        tex.Quad<uint16_t>(c, r, t);
        const uint32_t weights[4] = {(one - fu) * (one - fv), fu * (one - fv), (one - fu) * fv,
                                     fu * fv};
        uint32_t sumBlue = 0, sumGreen = 0, sumRed = 0;
        for (int i = 0; i < 4; ++i) {
            // Blue and green are weighted in place, so their sums must be masked after the shift
            // to remove fraction bits that fall below the field. Red is moved down first and needs
            // no mask, since a weighted mean cannot exceed its largest input.
            sumBlue += (t[i] & blue) * weights[i];
            sumGreen += (t[i] & green) * weights[i];
            sumRed += (t[i] >> w.RedShift) * weights[i];
        }
        const uint32_t bits = 2 * shift;
        row[x] = uint16_t(((sumBlue >> bits) & blue) | ((sumGreen >> bits) & green) |
                          ((sumRed >> bits) << w.RedShift));
    });
}

void WarpSpanDepth32MMX() {
    DepthLanes<true>(ESegments::P5, LaneShift());
}

void WarpSpanDepth16MMX() {
    DepthLanes<false>(ESegments::P5, LaneShift());
}

// Stores the whole 32-bit depth texel as it was read; no factor or base is applied.
void WarpSpanDepthCopy() {
    const CTexels tex = DepthTexels();
    uint8_t* row = DepthRow();
    const uint32_t shift = LaneShift();
    StepLanes(ESegments::P5, WarpState.DepthPlane,
              [&](int32_t x, uint16_t ul, uint16_t vl, int32_t) {
                  Store32(row, x, LaneTexel<uint32_t>(tex, ul, vl, shift));
              });
}

// Depth takes a shift of 7 where the K6 colour span takes 6, so the same lane gives half the
// column number and at most column 511. The coordinates must be scaled to match.
void WarpSpanDepth32K6() {
    DepthLanes<true>(ESegments::K6, 7);
}

void WarpSpanDepth16K6() {
    DepthLanes<false>(ESegments::K6, 7);
}
