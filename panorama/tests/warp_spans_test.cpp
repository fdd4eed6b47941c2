/*
 * Checks the renderer's span routines one row at a time, mostly against models that redo their
 * arithmetic pixel by pixel. A test locks small images, gives them to a CWarpRenderer built for
 * certain processor features and calls Select, which installs a routine and leaves its name in
 * WarpState. CSpanRig::Run then fills the global RasterState.Triangle and calls that routine.
 * Because this state is global, the order matters: images first, then Select, then the depth plane
 * where one is used, then Run. The models differ in how they cut a span into 32-pixel segments and
 * in how they round the steps between exactly divided points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/numeric.h"
#include "gfx2d/memory_image.h"
#include "panorama/warp_renderer.h"

namespace {

// The feature bits with which Select picks the PII routines, as the names warpBFPII and warpZPII
// checked below show.
constexpr uint32_t kPII = (1u << 23) | (1u << 15);

// Rounds to single precision at the places where a value is kept as a float. The models must round
// at the same steps as the routines, since one rounding more or fewer can move a truncated
// coordinate by one.
float Stored(double v) {
    return float(v);
}

// An image that stays locked from construction to destruction, so pixel pointers taken from it can
// be used in between. It starts filled with zeros, which lets a test take a zero for a pixel that
// was not written.
struct CLocked {
    CMemoryImage image;
    CLocked(uint32_t w, uint32_t h, uint32_t code) {
        EXPECT_TRUE(image.Create(w, h, CPixelFormat::FromCode(code), 0, 1));
        EXPECT_TRUE(image.Lock(0));
        std::memset(image.m_pPixels, 0, size_t(w) * h * image.BytesPerPixel());
    }
    ~CLocked() { image.Unlock(); }
    // T must be as wide as the image's pixel: uint16_t for the 16-bit colour formats and z16,
    // uint32_t for z32.
    template <class T> T& At(int x, int y) {
        return *reinterpret_cast<T*>(image.PixelAddress(x, y));
    }
};

// One row's span inputs: the left edge and the gradients, as a walker leaves them.
struct CSpanRig {
    CRasterEdge left{};
    float dudx, dvdx, dqdx;
    CSpanRig(float u, float v, float q, float du, float dv, float dq)
        : dudx(du), dvdx(dv), dqdx(dq) {
        // The edge lies a quarter of the way into a pixel, so the distance to the first sample has
        // a fraction that the routine must take into account.
        left.X = 0.25f;
        left.U = u, left.V = v, left.Q = q;
    }
    // Plays the triangle walker for one row and draws the pixels from x0 up to but not including
    // x1, using whatever routine the last Select installed. The global keeps a pointer to this
    // rig's edge, so a later span needs a Run of its own.
    void Run(int32_t x0, int32_t x1, uint8_t* row, uint8_t* depthRow) const {
        CTriangleSetup& t = RasterState.Triangle;
        t.SpanLeftEdge = &left;
        t.DuDx = dudx, t.DvDx = dvdx, t.DqDx = dqdx;
        // These steps carry U, V and Q from one exactly divided point to the next, 32 pixels on.
        // Multiplying by a power of two changes only the exponent, so no bits are lost.
        t.DuDxStep = Stored(double(dudx) * 32.0);
        t.DvDxStep = Stored(double(dvdx) * 32.0);
        t.DqDxStep = Stored(double(dqdx) * 32.0);
        t.SpanStartX = x0, t.SpanEndX = x1;
        // Both pointers are to pixel 0 of the row, not to x0. Colour spans are run with a null
        // depth row and depth spans with a null colour row.
        t.RowPixels = row;
        t.DepthRowPixels = depthRow;
        RasterState.SpanRoutine();
    }
};

// One pixel of the portable model: u and v are texels x 256, so a shift by 8 gives the texel, and
// k is the depth factor cut to an integer.
struct CPoint3 {
    int32_t u, v, k;
};

// The factor is the reciprocal of a plane over the texture coordinates. A plane of (0, 0, 0.5)
// gives 2 everywhere.
double Factor(const float* plane, double uf, double vf) {
    return 1.0 / (double(plane[0]) * uf + double(plane[1]) * vf + double(plane[2]));
}

// The portable arithmetic, pixel by pixel: exact points every 32 pixels, a tail to the pixel
// after the last, single-precision tail reciprocals.
std::vector<CPoint3> PortableModel(const CSpanRig& rig, int32_t x0, int32_t x1,
                                   const float* plane) {
    std::vector<CPoint3> out;
    // The first sample lies x0 + 1 - X pixels from the edge. With x0 = 3, X = 0.25, U = 1000 and a
    // gradient of 37 that is 3.75 pixels, and U starts at 1138.75.
    const double s = Stored(double(x0 + 1) - double(rig.left.X));
    float U = Stored(rig.left.U + s * rig.dudx), V = Stored(rig.left.V + s * rig.dvdx);
    float Q = Stored(rig.left.Q + s * rig.dqdx);
    // U, V and Q change linearly along the row but u and v do not, so a true coordinate needs a
    // division. It is done only at segment ends; with the numbers above, 1138.75 / 0.504875 gives
    // u = 2255, texel column 8.
    auto exact = [&](float u, float v, float q) {
        const double uf = double(u) / double(q), vf = double(v) / double(q);
        return CPoint3{TruncateToInt32(uf), TruncateToInt32(vf),
                       plane ? TruncateToInt32(Factor(plane, uf, vf)) : 0};
    };
    CPoint3 p = exact(U, V, Q);
    const int32_t n = x1 - x0;
    // A span of 70 has two full segments and a tail of 6, while one of 32 has a single full
    // segment and no tail.
    for (int b = 0; b < n / 32; ++b) {
        U = Stored(double(U) + double(Stored(rig.dudx * 32.0)));
        V = Stored(double(V) + double(Stored(rig.dvdx * 32.0)));
        Q = Stored(double(Q) + double(Stored(rig.dqdx * 32.0)));
        const CPoint3 e = exact(U, V, Q);
        // The shift divides by 32 and rounds down, so a difference of 33 steps by 1 and one of -33
        // by -2. The error does not build up, because the next segment starts from the exact point
        // e and not from the last stepped pixel.
        for (int i = 0; i < 32; ++i)
            out.push_back({p.u + i * ((e.u - p.u) >> 5), p.v + i * ((e.v - p.v) >> 5),
                           p.k + i * ((e.k - p.k) >> 5)});
        p = e;
    }
    const int32_t r = n % 32;
    if (r > 0) {
        const float qe = Stored(double(Q) + r * double(rig.dqdx));
        const float ze = Stored(1.0 / qe);
        const float ufe = Stored(double(Stored(double(U) + r * double(rig.dudx))) * ze);
        const float vfe = Stored(double(Stored(double(V) + r * double(rig.dvdx))) * ze);
        const int32_t ke = plane ? TruncateToInt32(Factor(plane, ufe, vfe)) : 0;
        // The tail multiplies by a rounded 1 / r and truncates towards zero, unlike the shift
        // above: with r = 6 a difference of -33 steps by -5, not -6.
        const float f = Stored(1.0 / r);
        const int32_t su = TruncateToInt32(Stored(float(TruncateToInt32(ufe) - p.u) * double(f)));
        const int32_t sv = TruncateToInt32(Stored(float(TruncateToInt32(vfe) - p.v) * double(f)));
        const int32_t sk = TruncateToInt32(Stored(float(ke - p.k) * double(f)));
        for (int i = 0; i < r; ++i) out.push_back({p.u + i * su, p.v + i * sv, p.k + i * sk});
    }
    return out;
}

// A 128 x 128 face whose texel names its place.
uint16_t Texel(int c, int r) {
    // The largest value is 127 * 128 + 127 = 16383, so no two texels of the face are equal and the
    // values fit even a 15-bit pixel.
    return uint16_t(r * 128 + c);
}
void FillFace(CLocked& face) {
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c) face.At<uint16_t>(c, r) = Texel(c, r);
}

TEST(WarpSpansTest, PortableColourSpansMatchTheModel) {
    CLocked target(200, 1, CPixelFormat::CodeR5G6B5), face(128, 128, CPixelFormat::CodeR5G6B5);
    FillFace(face);
    CWarpRenderer renderer(0);
    renderer.SetTarget(&target.image);
    renderer.SetTexture(&face.image);
    renderer.Select(0x8020000A);
    // A fatal check, since a comparison with this model means nothing if Select picked another
    // routine.
    ASSERT_STREQ(WarpState.RoutineName, "warpC");
    // U and V are given multiplied by Q. At Q = 0.5 the edge stands at u = 2000 and v = 9000,
    // which is column 7 and row 35 after the shift by 8.
    const CSpanRig rig(0.5f * 2000.0f, 0.5f * 9000.0f, 0.5f, 37.0f, 11.0f, 0.0013f);
    // The lengths cover two segments with a tail, exactly one segment, a tail alone, exactly two
    // segments and a single pixel.
    for (int32_t length : {70, 32, 5, 64, 1}) {
        std::memset(target.image.m_pPixels, 0, 400);
        rig.Run(3, 3 + length, target.image.m_pPixels, nullptr);
        const std::vector<CPoint3> model = PortableModel(rig, 3, 3 + length, nullptr);
        ASSERT_EQ(model.size(), size_t(length));
        for (int32_t i = 0; i < length; ++i) {
            const int c = std::clamp(model[size_t(i)].u >> 8, 0, 127);
            const int r = std::clamp(model[size_t(i)].v >> 8, 0, 127);
            EXPECT_EQ(target.At<uint16_t>(3 + i, 0), Texel(c, r)) << length << " pixel " << i;
        }
        // The row was cleared before this span, so a nonzero neighbour on either side would mean
        // that the routine ran past its bounds.
        EXPECT_EQ(target.At<uint16_t>(2, 0), 0);
        EXPECT_EQ(target.At<uint16_t>(3 + length, 0), 0);
    }
}

TEST(WarpSpansTest, PortableBilinearAndDepthValues) {
    CLocked target(8, 1, CPixelFormat::CodeR5G6B5), face(128, 128, CPixelFormat::CodeR5G6B5);
    face.At<uint16_t>(10, 20) = 0xFFFF;
    CWarpRenderer renderer(0);
    renderer.SetTarget(&target.image);
    renderer.SetTexture(&face.image);
    // The bit 0x20000 is what sets this bilinear mode apart from the 0x8020000A of the unfiltered
    // spans.
    renderer.Select(0x8022000A);
    // The sample falls exactly on the white texel, so its black neighbours have no weight. Even so
    // the portable blend loses red's lowest bit and 0xFFFF comes out as 0xF7FF.
    CSpanRig(10 * 256.0f, 20 * 256.0f, 1.0f, 0, 0, 0).Run(2, 3, target.image.m_pPixels, nullptr);
    EXPECT_EQ(target.At<uint16_t>(2, 0), 0xF7FF); // red 30, green 63, blue 31

    CLocked faceDepth(128, 128, CPixelFormat::CodeZ32);
    faceDepth.At<uint32_t>(10, 20) = 0x12345678;
    faceDepth.At<uint32_t>(11, 20) = 0xFFFF0000;
    faceDepth.At<uint32_t>(12, 20) = 0x80000000;
    CLocked depth32(8, 1, CPixelFormat::CodeZ32), depth16(8, 1, CPixelFormat::CodeZ16);
    CWarpRenderer depthRenderer(0);
    depthRenderer.SetDepthTexture(&faceDepth.image);
    depthRenderer.SetDepthBuffer(&depth32.image);
    depthRenderer.Select(0x8020000A);
    ASSERT_STREQ(WarpState.RoutineName, "warpZC");
    // The plane is written after Select, for the span about to run. The upper half of the face's
    // depth is taken as a signed number and multiplied by the factor: 0x1234 x 2 = 0x2468 for the
    // first pixel.
    WarpState.DepthPlane[0] = WarpState.DepthPlane[1] = 0.0f;
    WarpState.DepthPlane[2] = 0.5f; // factor 2
    // At one texel a pixel the first sample, 0.75 pixels from the edge, has u = 2560 + 192 = 2752,
    // still column 10. The second has 3008, column 11.
    CSpanRig(10 * 256.0f, 20 * 256.0f, 1.0f, 256.0f, 0, 0)
        .Run(0, 2, nullptr, depth32.image.m_pPixels);
    EXPECT_EQ(depth32.At<uint32_t>(0, 0), 0x00002468u);
    EXPECT_EQ(depth32.At<uint32_t>(1, 0), 0xFFFFFFFEu); // -1 x 2

    depthRenderer.SetDepthBuffer(&depth16.image);
    // Select runs again because the depth buffer has changed from z32 to z16 since the last call.
    depthRenderer.Select(0x8020000A);
    // A z16 depth is the upper half of the product plus the base. The texel's upper half 0x8000 is
    // -32768; times 0x10000 that is 0x80000000, whose upper half with 5 added is 0x8005.
    WarpState.DepthPlane16[0] = WarpState.DepthPlane16[1] = 0.0f;
    WarpState.DepthPlane16[2] = 1.0f / 65536.0f; // factor 0x10000
    WarpState.DepthBase16 = 5;
    CSpanRig(12 * 256.0f, 20 * 256.0f, 1.0f, 0, 0, 0).Run(0, 1, nullptr, depth16.image.m_pPixels);
    EXPECT_EQ(depth16.At<uint16_t>(0, 0), 0x8005);
}

TEST(WarpSpansTest, PortableDepthSpanMatchesTheModel) {
    CLocked faceDepth(128, 128, CPixelFormat::CodeZ32), depth32(200, 1, CPixelFormat::CodeZ32);
    // The values sit in the upper 16 bits, the half the depth spans use. The largest is 1000 + 127
    // * 7 + 127 = 2016, which stays positive as a signed 16-bit number.
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c)
            faceDepth.At<uint32_t>(c, r) = uint32_t(1000 + c * 7 + r) << 16;
    CWarpRenderer renderer(0);
    renderer.SetDepthTexture(&faceDepth.image);
    renderer.SetDepthBuffer(&depth32.image);
    renderer.Select(0x8020000A);
    // The constant alone would give a factor of 65536. The two slopes bring it to roughly 28000 at
    // the first pixel and make it vary along the span, so the stepping of k is checked too.
    WarpState.DepthPlane[0] = 1e-9f, WarpState.DepthPlane[1] = 2e-9f,
    WarpState.DepthPlane[2] = 1.0f / 65536.0f;
    const CSpanRig rig(0.5f * 2000.0f, 0.5f * 9000.0f, 0.5f, 37.0f, 11.0f, 0.0013f);
    for (int32_t length : {70, 32, 5, 64, 1}) {
        rig.Run(3, 3 + length, nullptr, depth32.image.m_pPixels);
        const std::vector<CPoint3> model = PortableModel(rig, 3, 3 + length, WarpState.DepthPlane);
        for (int32_t i = 0; i < length; ++i) {
            const CPoint3& p = model[size_t(i)];
            // The upper half is read as signed, and the product is then taken in uint32_t, which
            // keeps its low 32 bits and cannot overflow as a signed product could.
            const int32_t h = int16_t(faceDepth.At<uint32_t>(std::clamp(p.u >> 8, 0, 127),
                                                             std::clamp(p.v >> 8, 0, 127)) >>
                                      16);
            EXPECT_EQ(depth32.At<uint32_t>(3 + i, 0), uint32_t(h) * uint32_t(p.k))
                << length << " " << i;
        }
    }
}

// The lane arithmetic of the processor sets, pixel by pixel.
std::vector<std::pair<uint16_t, uint16_t>> LaneModel(const CSpanRig& rig, int32_t x0, int32_t x1,
                                                     bool k6) {
    const double s = Stored(double(x0 + 1) - double(rig.left.X));
    float U = Stored(rig.left.U + s * rig.dudx), V = Stored(rig.left.V + s * rig.dvdx);
    float Q = Stored(rig.left.Q + s * rig.dqdx);
    const int32_t n = x1 - x0;
    // The two rules part at multiples of 32. Without k6 there is always a last segment of 1 to 32
    // pixels, so 64 is one full segment and a last one of 32; with k6 it is two full segments and
    // nothing after them. A length of 70 is two and 6 under both.
    int32_t full, last;
    if (!k6)
        full = n <= 32 ? 0 : (n % 32 == 0 ? n / 32 - 1 : n / 32), last = n - 32 * full;
    else
        full = n < 32 ? 0 : n / 32, last = n - 32 * full;
    std::vector<std::pair<uint16_t, uint16_t>> out;
    // Doubling and keeping the upper 16 bits turns texels x 2^21 into texels x 64, so a shift by 6
    // gives the texel. The product is unsigned so that it wraps instead of overflowing.
    auto lane = [](int32_t c) { return uint16_t((uint32_t(c) * 2u) >> 16); };
    for (int seg = 0; seg < full; ++seg) {
        const int32_t u = TruncateToInt32(double(U) / double(Q)),
                      v = TruncateToInt32(double(V) / double(Q));
        U = Stored(double(U) + double(Stored(rig.dudx * 32.0)));
        V = Stored(double(V) + double(Stored(rig.dvdx * 32.0)));
        Q = Stored(double(Q) + double(Stored(rig.dqdx * 32.0)));
        const int32_t ue = TruncateToInt32(double(U) / double(Q)),
                      ve = TruncateToInt32(double(V) / double(Q));
        // The step has the same scale as the lane. A difference of 32 texels is 2^26; doubled it
        // is 2^27, the shift by 5 leaves 2^22 and the shift by 16 leaves 64, one texel a pixel.
        const int16_t du = int16_t((int32_t(uint32_t(ue - u) * 2u) >> 5) >> 16);
        const int16_t dv = int16_t((int32_t(uint32_t(ve - v) * 2u) >> 5) >> 16);
        // The sum is cut to 16 bits, so a lane wraps at 65536 as a 16-bit addition does.
        for (int i = 0; i < 32; ++i)
            out.push_back({uint16_t(lane(u) + i * du), uint16_t(lane(v) + i * dv)});
    }
    if (last > 0) {
        const int32_t u = TruncateToInt32(double(U) / double(Q)),
                      v = TruncateToInt32(double(V) / double(Q));
        int32_t su = 0, sv = 0;
        // The last segment's step is aimed at its own last pixel, last - 1 steps away. A single
        // pixel has no such distance to divide by and keeps a step of 0.
        if (last > 1) {
            const float m1 = float(last - 1);
            const double q = Stored(Q + double(m1) * rig.dqdx);
            const double ue = Stored(U + double(m1) * rig.dudx) / q,
                         ve = Stored(V + double(m1) * rig.dvdx) / q;
            const double f = float(1.0 / (last - 1));
            su = TruncateToInt32((ue - u) * f), sv = TruncateToInt32((ve - v) * f);
        }
        const int16_t du = int16_t(int32_t(uint32_t(su) * 2u) >> 16),
                      dv = int16_t(int32_t(uint32_t(sv) * 2u) >> 16);
        for (int i = 0; i < last; ++i)
            out.push_back({uint16_t(lane(u) + i * du), uint16_t(lane(v) + i * dv)});
    }
    return out;
}

TEST(WarpSpansTest, LaneColourSpansMatchTheModel) {
    CLocked target(200, 1, CPixelFormat::CodeR5G6B5), face(128, 128, CPixelFormat::CodeR5G6B5);
    FillFace(face);
    for (uint32_t features : {kPII, (1u << 31)}) {
        CWarpRenderer renderer(features);
        renderer.SetTarget(&target.image);
        renderer.SetTexture(&face.image);
        renderer.Select(0x8020000A);
        // Class 16 uses the segment rule without a compulsory last segment. The model has to
        // follow it, or lengths 32 and 64 would be stepped in another way than the routine steps
        // them.
        const bool k6 = renderer.ProcessorClass() == 16;
        // Coordinates are texels x 2^21 here.
        const CSpanRig rig(0.5f * 2000.0f * 8192.0f, 0.5f * 9000.0f * 8192.0f, 0.5f,
                           37.0f * 8192.0f, 11.0f * 8192.0f, 0.0013f);
        // The factor 8192 turns texels x 256 into texels x 2^21, so these spans start from the
        // same texels and gradients as the portable ones.
        for (int32_t length : {70, 32, 5, 64, 1}) {
            rig.Run(3, 3 + length, target.image.m_pPixels, nullptr);
            const auto model = LaneModel(rig, 3, 3 + length, k6);
            ASSERT_EQ(model.size(), size_t(length));
            // Lanes are unsigned, so only the upper edge of the face needs a limit when the
            // expected texel is looked up.
            for (int32_t i = 0; i < length; ++i)
                EXPECT_EQ(target.At<uint16_t>(3 + i, 0),
                          Texel(std::min(model[size_t(i)].first >> 6, 127),
                                std::min(model[size_t(i)].second >> 6, 127)))
                    << features << " " << length << " pixel " << i;
        }
    }
}

TEST(WarpSpansTest, LaneBilinearKeepsTexelsAtZeroFraction) {
    for (uint32_t code : {CPixelFormat::CodeR5G6B5, CPixelFormat::CodeR5G5B5}) {
        CLocked target(8, 1, code), face(128, 128, code);
        FillFace(face);
        CWarpRenderer renderer(kPII);
        renderer.SetTarget(&target.image);
        renderer.SetTexture(&face.image);
        renderer.Select(0x8022000A);
        ASSERT_STREQ(WarpState.RoutineName, "warpBFPII");
        // An r5g5b5 pixel has only 15 colour bits, so the sixteenth is left out of the texel and
        // of the expected values.
        const uint16_t mask = code == CPixelFormat::CodeR5G5B5 ? 0x7FFF : 0xFFFF;
        face.At<uint16_t>(40, 50) = uint16_t(0xFFFF & mask);
        // The edge is at 39.25 because the first sample lies 0.75 pixels further on. The three
        // samples then fall exactly on columns 40, 41 and 42, and the blend must return those
        // texels unchanged, white included.
        CSpanRig(39.25f * 2097152.0f, 50 * 2097152.0f, 1.0f, 2097152.0f, 0, 0)
            .Run(0, 3, target.image.m_pPixels, nullptr);
        EXPECT_EQ(target.At<uint16_t>(0, 0), uint16_t(0xFFFF & mask)) << code;
        EXPECT_EQ(target.At<uint16_t>(1, 0), Texel(41, 50) & mask) << code;
        EXPECT_EQ(target.At<uint16_t>(2, 0), Texel(42, 50) & mask) << code;
    }
}

// The K6 depth spans compute what the MMX ones compute on a 512-texel face (lane shift 7 in both),
// 32-bit and 16-bit alike. Only their segment rule differs: a span of a multiple of 32 pixels is
// that many full segments, as the first pixels of an MMX span one pixel longer are.
TEST(WarpSpansTest, K6DepthSpansMatchTheMmxOnes) {
    CLocked faceDepth(512, 512, CPixelFormat::CodeZ32);
    for (int r = 0; r < 512; ++r)
        for (int c = 0; c < 512; ++c)
            faceDepth.At<uint32_t>(c, r) = uint32_t(1000 + c * 7 + r) << 16;
    // Depth texture of 512: texels x 2^22.
    constexpr float kTexel = 4194304.0f;
    // At Q = 0.5 the edge stands at column 100, row 300. After 70 pixels the span has reached
    // about column 328 and row 338, inside the face; this matters because column 512 would be
    // 2^31, more than a signed 32-bit coordinate holds.
    const CSpanRig rig(0.5f * 100.0f * kTexel, 0.5f * 300.0f * kTexel, 0.5f, 2.0f * kTexel,
                       0.7f * kTexel, 0.0013f);
    // The slopes are so small because the coordinates are so large: 100 texels are about 4.2e8
    // here and add 4.2e-6 to a constant of about 1.5e-5.
    const float plane[3] = {1e-14f, 2e-14f, 1.0f / 65536.0f};
    constexpr uint32_t kK6 = 1u << 31;
    for (uint32_t code : {CPixelFormat::CodeZ32, CPixelFormat::CodeZ16}) {
        CLocked mmx(200, 1, code), k6(200, 1, code);
        const auto run = [&](uint32_t features, CLocked& depth, int32_t length) {
            CWarpRenderer renderer(features);
            renderer.SetDepthTexture(&faceDepth.image);
            renderer.SetDepthBuffer(&depth.image);
            renderer.Select(0x8020000A);
            EXPECT_STREQ(WarpState.RoutineName, features == kK6 ? "warpZK63D" : "warpZPII");
            // Both planes get the same values, so one lambda serves the z32 and the z16 buffer.
            for (int i = 0; i < 3; ++i)
                WarpState.DepthPlane[i] = WarpState.DepthPlane16[i] = plane[i];
            WarpState.DepthBase16 = 5;
            std::memset(depth.image.m_pPixels, 0, 200 * depth.image.BytesPerPixel());
            rig.Run(3, 3 + length, nullptr, depth.image.m_pPixels);
        };
        const auto pixel = [&](CLocked& depth, int32_t x) {
            return code == CPixelFormat::CodeZ32 ? depth.At<uint32_t>(x, 0)
                                                 : uint32_t(depth.At<uint16_t>(x, 0));
        };
        for (int32_t length : {70, 33, 5, 1, 32, 64}) {
            run(kK6, k6, length);
            // Given 32 pixels, the MMX routine would treat them as a last segment with a
            // differently rounded step. Given 33, it draws the first 32 as a full segment like the
            // K6 one, and the extra pixel is kept out of the comparison by drawn.
            run(kPII, mmx, length % 32 == 0 ? length + 1 : length);
            for (int32_t x = 0; x < 200; ++x) {
                const bool drawn = x >= 3 && x < 3 + length;
                EXPECT_EQ(pixel(k6, x), drawn ? pixel(mmx, x) : 0u)
                    << code << " length " << length << " pixel " << x;
            }
            // Two rows left empty would also agree, so the last pixel of the span must really hold
            // a depth.
            EXPECT_NE(pixel(k6, 3 + length - 1), 0u);
        }
    }
}

TEST(WarpSpansTest, DepthCopyWritesTheFaceDepth) {
    CLocked faceDepth(128, 128, CPixelFormat::CodeZ32), depth32(8, 1, CPixelFormat::CodeZ32);
    faceDepth.At<uint32_t>(5, 6) = 0xDEADBEEF;
    CWarpRenderer renderer(kPII);
    renderer.SetDepthTexture(&faceDepth.image);
    renderer.SetDepthBuffer(&depth32.image);
    renderer.Select(0xA020000A);
    // A NaN in the plane would spoil any depth multiplied by the factor. Getting back the exact 32
    // bits shows that this mode copies the face's depth unscaled.
    WarpState.DepthPlane[2] = std::nanf("");
    // Depth texture of 128: texels x 2^24.
    CSpanRig(5 * 16777216.0f, 6 * 16777216.0f, 1.0f, 0, 0, 0)
        .Run(1, 2, nullptr, depth32.image.m_pPixels);
    EXPECT_EQ(depth32.At<uint32_t>(1, 0), 0xDEADBEEFu);
}

} // namespace

namespace {

// Coordinates past the face's edges read its edge texels: no read leaves the face, in any class.
TEST(WarpSpansTest, CoordinatesOutsideTheFaceReadItsEdge) {
    CLocked target(64, 1, CPixelFormat::CodeR5G6B5), face(128, 128, CPixelFormat::CodeR5G6B5);
    FillFace(face);
    // In turn the feature sets of the portable, x87, PII and K6 spans.
    for (uint32_t features : {0u, 1u, kPII, (1u << 31)}) {
        for (bool bilinear : {false, true}) {
            CWarpRenderer renderer(features);
            renderer.SetTarget(&target.image);
            renderer.SetTexture(&face.image);
            renderer.Select(bilinear ? 0x8022000A : 0x8020000A);
            // The portable and x87 classes take coordinates as texels x 256, the others as texels
            // x 2^21.
            const float scale = renderer.ProcessorClass() <= 2 ? 256.0f : 2097152.0f;
            // From column 120 to far beyond 127, on row 140 (below the face).
            CSpanRig(120.0f * scale, 140.0f * scale, 1.0f, 3.0f * scale, 0, 0)
                .Run(0, 40, target.image.m_pPixels, nullptr);
            // The portable bilinear blend drops red's lowest bit.
            const bool dropsRedBit = bilinear && renderer.ProcessorClass() == 1;
            // Pixel 39 samples column 120 + 3 * 39.75 = 239.25 on row 140. Both are past the edge
            // and are held at 127, so the texel is 16383, or 0x3FFF, and 0x37FF where red loses
            // its lowest bit.
            EXPECT_EQ(target.At<uint16_t>(39, 0),
                      Texel(127, 127) & (dropsRedBit ? ~0x0800 : 0xFFFF))
                << features << bilinear;
        }
    }
}

} // namespace

namespace {

// The x87 span's arithmetic, pixel by pixel: texel x 256 coordinates, 32-pixel segments stepped
// by (end - start) >> 5, the final segment ending on its own last pixel.
std::vector<std::pair<int32_t, int32_t>> P5Model(const CSpanRig& rig, int32_t x0, int32_t x1) {
    const double s = Stored(double(x0 + 1) - double(rig.left.X));
    float U = Stored(rig.left.U + s * rig.dudx), V = Stored(rig.left.V + s * rig.dvdx);
    float Q = Stored(rig.left.Q + s * rig.dqdx);
    const int32_t n = x1 - x0;
    // A multiple of 32 gives up its last full segment, so 64 is one full segment and a final one
    // of 32. For any n above 0 the final segment therefore has at least one pixel.
    const int32_t full = n <= 32 ? 0 : (n % 32 == 0 ? n / 32 - 1 : n / 32), last = n - 32 * full;
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int seg = 0; seg < full; ++seg) {
        const int32_t u = TruncateToInt32(double(U) / double(Q));
        const int32_t v = TruncateToInt32(double(V) / double(Q));
        U = Stored(double(U) + double(Stored(rig.dudx * 32.0)));
        V = Stored(double(V) + double(Stored(rig.dvdx * 32.0)));
        Q = Stored(double(Q) + double(Stored(rig.dqdx * 32.0)));
        const int32_t du = (TruncateToInt32(double(U) / double(Q)) - u) >> 5;
        const int32_t dv = (TruncateToInt32(double(V) / double(Q)) - v) >> 5;
        for (int i = 0; i < 32; ++i) out.push_back({u + i * du, v + i * dv});
    }
    const int32_t u = TruncateToInt32(double(U) / double(Q));
    const int32_t v = TruncateToInt32(double(V) / double(Q));
    int32_t du = 0, dv = 0;
    // A single pixel needs no step, and 1.0 / (last - 1) would divide by zero.
    if (last > 1) {
        const float m1 = float(last - 1);
        const double q = Stored(Q + double(m1) * rig.dqdx);
        const double f = float(1.0 / (last - 1));
        // The end point keeps its fraction until the product is truncated, whereas the portable
        // tail truncates its end point first. The two can therefore step differently over the same
        // distance.
        du = TruncateToInt32((Stored(U + double(m1) * rig.dudx) / q - u) * f);
        dv = TruncateToInt32((Stored(V + double(m1) * rig.dvdx) / q - v) * f);
    }
    for (int i = 0; i < last; ++i) out.push_back({u + i * du, v + i * dv});
    return out;
}

TEST(WarpSpansTest, X87ColourSpanMatchesTheModel) {
    CLocked target(200, 1, CPixelFormat::CodeR5G6B5), face(128, 128, CPixelFormat::CodeR5G6B5);
    FillFace(face);
    CWarpRenderer renderer(1u);
    renderer.SetTarget(&target.image);
    renderer.SetTexture(&face.image);
    renderer.Select(0x8020000A);
    // Feature bit 0 alone leads to the x87 routine; the name is checked before any pixel is
    // compared with a model that fits only this one.
    ASSERT_STREQ(WarpState.RoutineName, "warpP5");
    const CSpanRig rig(0.5f * 2000.0f, 0.5f * 9000.0f, 0.5f, 37.0f, 11.0f, 0.0013f);
    for (int32_t length : {70, 32, 5, 64, 1}) {
        rig.Run(3, 3 + length, target.image.m_pPixels, nullptr);
        const auto model = P5Model(rig, 3, 3 + length);
        ASSERT_EQ(model.size(), size_t(length));
        for (int32_t i = 0; i < length; ++i)
            EXPECT_EQ(target.At<uint16_t>(3 + i, 0),
                      Texel(std::clamp(model[size_t(i)].first >> 8, 0, 127),
                            std::clamp(model[size_t(i)].second >> 8, 0, 127)))
                << length << " pixel " << i;
    }
}

} // namespace
