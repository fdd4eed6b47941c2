/*
 * Checks the reference spans and the pixel functions beneath them against expected values worked
 * out by hand. Some tests call a shading or blend function directly; others draw a triangle into a
 * small scene and read back single pixels or depths. Both kinds communicate through the global
 * RasterState, which the rasterizer's setters fill and a few tests write themselves. A drawn case
 * therefore goes in a fixed order: set target, texture, key and levels, select the mode, draw,
 * then read the result.
 */
#include "pixel_ops.h"
#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace span_semantics_tests {

using namespace RasterMode;

TEST(SpanSemantics, FastPerspectiveSpansRunIn32PixelRunsAndATail) {
    // u/w grows by 8 texels a pixel and 1/w by 1/8: exact columns are floor(64k / (8 + k)).
    // Runs of 32 land exactly on their last pixel + 1; the tail aims at the pixel after the span.
    const struct {
        int length;
        // Length 40 shows the tail: pixel 32 is at column 51.2 and pixel 40 would be at 53.33.
        // Pixel 35 would reach 52 exactly, but start and step are truncated and fall one unit
        // short of 13631488, where a texel is 2^18 units, so it reads column 51.
        std::vector<uint16_t> columns;
    } cases[] = {
        {1, {0}},
        {20, {0, 2, 4, 6, 9, 11, 13, 15, 18, 20, 22, 25, 27, 29, 31, 34, 36, 38, 41, 43}},
        {33, {0,  1,  3,  4,  6,  7,  9,  11, 12, 14, 15, 17, 19, 20, 22, 23, 25,
              27, 28, 30, 31, 33, 35, 36, 38, 39, 41, 43, 44, 46, 47, 49, 51}},
        {40, {0,  1,  3,  4,  6,  7,  9,  11, 12, 14, 15, 17, 19, 20, 22, 23, 25, 27, 28, 30,
              31, 33, 35, 36, 38, 39, 41, 43, 44, 46, 47, 49, 51, 51, 51, 51, 52, 52, 52, 53}},
        {64,
         {0,  1,  3,  4,  6,  7,  9,  11, 12, 14, 15, 17, 19, 20, 22, 23, 25, 27, 28, 30, 31, 33,
          35, 36, 38, 39, 41, 43, 44, 46, 47, 49, 51, 51, 51, 51, 51, 52, 52, 52, 52, 52, 52, 53,
          53, 53, 53, 53, 54, 54, 54, 54, 54, 54, 55, 55, 55, 55, 55, 55, 56, 56, 56, 56}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CTestScene scene(80, 1);
        CColumnTexture texture;
        scene.Rasterizer.SetTexture(texture.image.get());
        CRasterEdge left{};
        // With 1/w = 1 + k/8 and u/w = 8k texels, pixel k lies at 8k / (1 + k/8), which is the 64k
        // / (8 + k) above.
        left.X = 1.0f; // the first pixel's centre: s = 0
        left.Q = 1.0f;
        CTriangleSetup& t = RasterState.Triangle;
        t.SpanLeftEdge = &left;
        t.DqDx = 0.125f;
        t.DuDx = 2097152.0f;
        t.DvDx = 0.0f;
        // The Step fields hold 32 times the per-pixel gradients: 32 * 0.125 = 4 and 32 * 2097152 =
        // 67108864. Nothing computes them here because no triangle is set up, so a changed
        // gradient needs its Step changed with it.
        t.DqDxStep = 4.0f;
        t.DuDxStep = 67108864.0f;
        t.DvDxStep = 0.0f;
        t.RowPixels = RasterState.TargetPixels;
        t.SpanStartX = 0;
        t.SpanEndX = c.length;
        // Called straight from the table without Select, so the test depends on this row keeping
        // its number.
        RoutineTable[66].Span();
        for (int x = 0; x < c.length; ++x) EXPECT_EQ(scene.Pixel(x, 0), c.columns[x]) << x;
        EXPECT_EQ(scene.Pixel(c.length, 0), 0) << "one pixel past the span";
    }
}

// The column and row are those of the one texel that the whole triangle should show.
struct CTexelCase {
    const char* what;
    uint32_t mode;
    float u, v;
    int column, row;
};

// Only the fractional part of a coordinate counts, also below zero: -0.25 on 64 texels is column
// 48, -3.75 is column 16 and -7.5 is row 32.
TEST(SpanSemantics, TextureCoordinatesWrapBothWays) {
    const CTexelCase cases[] = {
        {"inside", 0x8, 0.25f, 0.5f, 16, 32},
        {"past the right", 0x8, 1.25f, 0.0f, 16, 0},
        {"left of zero", 0x8, -0.25f, 0.0f, 48, 0},
        {"above zero", 0x8, 0.0f, -0.25f, 0, 48},
        {"far negative", 0x8, -3.75f, -7.5f, 16, 32},
        {"perspective, left of zero", 0x20000A, -0.25f, 1.5f, 48, 32},
    };
    for (const CTexelCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestScene scene(32, 32, CPixelFormat::CodeR5G6B5, true);
        auto texture = MakeImage(64, 64, CPixelFormat::CodeR5G6B5);
        // Each texel has a value of its own, from 1 to 4096, so a pixel tells which texel it read
        // and none looks like an untouched zero.
        for (int j = 0; j < 64; ++j)
            for (int i = 0; i < 64; ++i) At<uint16_t>(*texture, i, j) = uint16_t(j * 64 + i + 1);
        scene.Rasterizer.SetTexture(texture.get());
        scene.Rasterizer.Select(c.mode);
        // All three vertices share u and v, so the gradients are zero and each pixel reads the
        // same texel.
        scene.Draw({{0, 0, 0.5f, c.u, c.v}, {32, 0, 0.5f, c.u, c.v}, {0, 32, 0.5f, c.u, c.v}});
        const uint16_t expected = uint16_t(c.row * 64 + c.column + 1);
        // The triangle covers 32 + 31 + ... + 1 = 528 pixels, and all of them must show the texel.
        EXPECT_EQ(scene.CountPixels(expected), 32 * 33 / 2);
    }
}

// The texture holds a single value, so a case keys out either the whole triangle or nothing.
TEST(SpanSemantics, KeyTexelsLeaveTheTargetAlone) {
    const struct {
        const char* what;
        uint32_t mode;
        bool eightBit;
        uint32_t key;
        bool keyed;
    } cases[] = {
        {"16-bit key", 0x400008, false, 0x1234, true},
        {"16-bit other key", 0x400008, false, 0x1235, false},
        {"16-bit key before shading", 0x500008, false, 0x1234, true},
        {"no Opacity bit", 0x8, false, 0x1234, false},
        {"8-bit index", 0x408008, true, 7, true},
        {"8-bit other index", 0x408008, true, 8, false},
        {"8-bit weighted, keyed, lit", 0x10508008, true, 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTestScene scene(16, 16);
        auto texture =
            MakeImage(4, 4, c.eightBit ? CPixelFormat::CodePalette8 : CPixelFormat::CodeR5G6B5);
        auto palette = MakeImage(256, 35, CPixelFormat::CodeR5G6B5, 0x55);
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                if (c.eightBit)
                    At<uint8_t>(*texture, i, j) = 7;
                else
                    At<uint16_t>(*texture, i, j) = 0x1234;
            }
        }
        // This background differs from the texel and from the palette colour, so a surviving
        // 0xBEEF means the pixel was skipped.
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) At<uint16_t>(*scene.Target, i, j) = 0xBEEF;
        scene.Rasterizer.SetTexture(texture.get());
        scene.Rasterizer.SetPalette(palette.get());
        if (c.eightBit)
            scene.Rasterizer.SetColorKeyIndex(c.key);
        else
            RasterState.KeyPixel = c.key;
        scene.Rasterizer.SetTransparency(1.0f, 1.0f, 1.0f, 1.0f);
        scene.Rasterizer.Select(c.mode);
        // Stops the case if the mode only reached row 0, where the pixel check would say nothing
        // about keying.
        ASSERT_NE(scene.Rasterizer.CurrentRow, &RoutineTable[0]);
        scene.Draw({{0, 0}, {16, 0}, {0, 16}});
        EXPECT_EQ(scene.Pixel(3, 3) == 0xBEEF, c.keyed);
    }
}

// Fields are rounded down, so even full intensity does not keep white: 31 * 32767 / 32768 gives
// 30. By level, 32767 counts as 31 of 32, which takes green from 63 to 61 instead of 62, and any
// intensity below 1024 gives black.
TEST(SpanSemantics, ShadingScalesEachFieldByTheIntensity) {
    const struct {
        const char* what;
        bool byLevel;
        uint32_t format, texel, intensity, expected;
    } cases[] = {
        {"white, full, by intensity", false, CPixelFormat::CodeR5G6B5, 0xFFFF, 32767,
         (30u << 11) | (62u << 5) | 30u},
        {"white, full, by level", true, CPixelFormat::CodeR5G6B5, 0xFFFF, 32767,
         (30u << 11) | (61u << 5) | 30u},
        {"white, half, by intensity", false, CPixelFormat::CodeR5G6B5, 0xFFFF, 16384, 0x7BEF},
        {"white, half, by level", true, CPixelFormat::CodeR5G6B5, 0xFFFF, 16384, 0x7BEF},
        {"white, dark, by level", true, CPixelFormat::CodeR5G6B5, 0xFFFF, 1023, 0},
        {"r5g5b5 white, full, by intensity", false, CPixelFormat::CodeR5G5B5, 0x7FFF, 32767,
         (30u << 10) | (30u << 5) | 30u},
        {"r5g5b5 white, full, by level", true, CPixelFormat::CodeR5G5B5, 0x7FFF, 32767,
         (30u << 10) | (30u << 5) | 30u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool r565 = c.format == CPixelFormat::CodeR5G6B5;
        const uint32_t red = r565 ? 0xF800 : 0x7C00, green = r565 ? 0x07E0 : 0x03E0;
        // The choice is a template argument, so the run-time flag has to pick between two
        // instantiations.
        const uint32_t shaded = c.byLevel ? ShadeTexel16<true>(c.texel, c.intensity, red, green)
                                          : ShadeTexel16<false>(c.texel, c.intensity, red, green);
        EXPECT_EQ(shaded, c.expected);
        // The same through a lit span, the intensity coming from the vertices.
        CTestScene scene(16, 16, c.format);
        auto texture = MakeImage(4, 4, c.format);
        for (int i = 0; i < 16; ++i) At<uint16_t>(*texture, i % 4, i / 4) = uint16_t(c.texel);
        scene.Rasterizer.SetTexture(texture.get());
        scene.Rasterizer.SetTransparency(1.0f, 1.0f, 1.0f, 1.0f);
        // The modes differ only in the Opacity bit, which is what moves a lit 16-bit span to
        // shading by level.
        scene.Rasterizer.Select(c.byLevel ? 0x500008 : 0x100008);
        // Vertex brightness 1.0 stands for 32767, so this division brings the case's intensity
        // back at the pixel.
        const float b = float(c.intensity) / 32767.0f;
        scene.Draw({{0, 0, 0.5f, 0, 0, b}, {16, 0, 0.5f, 0, 0, b}, {0, 16, 0.5f, 0, 0, b}});
        EXPECT_EQ(scene.Pixel(2, 2), c.expected);
    }
}

// The light row is the intensity divided by 1024, plus 3. Row 34 starts at 31744: 0.97 gives 31783
// and reaches it, 0.9687 gives 31741 and stays in row 33. Brightness 0.03 gives 983, which shares
// row 3 with zero.
TEST(SpanSemantics, LitEightBitTexelsReadTheirLightRow) {
    const struct {
        float b;
        int row;
    } cases[] = {{1.0f, 34}, {0.97f, 34}, {0.9687f, 33}, {0.5f, 18}, {0.03f, 3}, {0.0f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.b);
        CTestScene scene(16, 16);
        auto texture = MakeImage(4, 4, CPixelFormat::CodePalette8, 9);
        auto palette = MakeImage(256, 35, CPixelFormat::CodeR5G6B5);
        // Each entry encodes its own row and index, so the pixel read back names the palette row
        // that was used.
        for (int r = 0; r < 35; ++r)
            for (int p = 0; p < 256; ++p) At<uint16_t>(*palette, p, r) = uint16_t(r * 256 + p);
        scene.Rasterizer.SetTexture(texture.get());
        scene.Rasterizer.SetPalette(palette.get());
        scene.Rasterizer.Select(0x108008);
        scene.Draw({{0, 0, 0.5f, 0, 0, c.b}, {16, 0, 0.5f, 0, 0, c.b}, {0, 16, 0.5f, 0, 0, c.b}});
        EXPECT_EQ(scene.Pixel(2, 2), c.row * 256 + 9);
    }
}

// Worked values of each blend operation, for every channel of both formats where they fit.
struct CBlendCase {
    const char* what;
    uint32_t op;
    uint32_t level;
    uint32_t source, destination, expected; // channel values
    int fields; // kAnyField, or only the 6-bit green of r5g6b5, or only the 5-bit fields
};
// Some cases fit only one field width: 20 + 15 saturates at 31 in five bits but not in six, and a
// source of 40 does not fit in five bits at all.
constexpr int kAnyField = 0, kSixBit = 1, kFiveBit = 2;

template <uint32_t Op> uint32_t Blend(uint32_t s, uint32_t d, const CPixelFields& f) {
    return BlendPixel<Op>(s, d, f);
}

// The operation is a template argument of BlendPixel, so this switch turns a run-time value into
// the matching instantiation. Var alone has no case of its own and lands in the default, as would
// any value not listed.
uint32_t BlendByOp(uint32_t op, uint32_t s, uint32_t d, const CPixelFields& f) {
    switch (op) {
    case Add:
        return Blend<Add>(s, d, f);
    case SrcSubDest:
        return Blend<SrcSubDest>(s, d, f);
    case DestSubSrc:
        return Blend<DestSubSrc>(s, d, f);
    case Add | Var:
        return Blend<Add | Var>(s, d, f);
    case SrcSubDest | Var:
        return Blend<SrcSubDest | Var>(s, d, f);
    case DestSubSrc | Var:
        return Blend<DestSubSrc | Var>(s, d, f);
    default:
        return Blend<Var>(s, d, f);
    }
}

// The weighted cases pin down the rounding. An add of 3 at level 24 is 4.5 and counts as 4. The
// mix at 16 gives 6 from either side: 3 + 3.5 rounds down to 6, and 10 - 3.5 rounds down to 6 as
// well.
TEST(SpanSemantics, BlendOperationsWorkFieldByField) {
    const CBlendCase cases[] = {
        {"add saturates", Add, 0, 20, 15, 31, kFiveBit},
        {"add six-bit green", Add, 0, 40, 30, 63, kSixBit},
        {"add within range", Add, 0, 10, 5, 15, kAnyField},
        {"source minus destination clamps", SrcSubDest, 0, 5, 9, 0, kAnyField},
        {"source minus destination", SrcSubDest, 0, 9, 5, 4, kAnyField},
        {"destination minus source", DestSubSrc, 0, 5, 9, 4, kAnyField},
        {"destination minus source clamps", DestSubSrc, 0, 9, 5, 0, kAnyField},
        {"weighted add doubles at 32", Add | Var, 32, 10, 5, 25, kAnyField},
        {"weighted add once at 16", Add | Var, 16, 10, 5, 15, kAnyField},
        {"weighted add saturates", Add | Var, 32, 31, 0, 31, kFiveBit},
        {"weighted add floors", Add | Var, 24, 3, 0, 4, kAnyField},
        {"weighted source minus destination", SrcSubDest | Var, 32, 10, 5, 15, kAnyField},
        {"weighted source saturates first", SrcSubDest | Var, 32, 20, 5, 26, kFiveBit},
        {"weighted source minus destination clamps", SrcSubDest | Var, 8, 10, 9, 0, kAnyField},
        {"weighted mix at 16", Var, 16, 10, 3, 6, kAnyField},
        {"weighted mix at 16, downwards", Var, 16, 3, 10, 6, kAnyField},
        {"weighted mix at 32 gives the source", Var, 32, 27, 4, 27, kAnyField},
        {"weighted mix at 0 keeps the destination", Var, 0, 27, 4, 4, kAnyField},
    };
    const uint32_t formats[] = {CPixelFormat::CodeR5G6B5, CPixelFormat::CodeR5G5B5};
    for (uint32_t code : formats) {
        CRasterizer rasterizer(kPortableWord);
        auto target = MakeImage(2, 2, code);
        // PublishedFields takes no argument, so the target set here is how the blend learns the
        // field layout. It has to be set before the cases run.
        rasterizer.SetTarget(target.get());
        const bool r565 = code == CPixelFormat::CodeR5G6B5;
        const int shifts[3] = {r565 ? 11 : 10, 5, 0};
        for (const CBlendCase& c : cases) {
            for (int channel = 0; channel < 3; ++channel) {
                const bool sixBit = r565 && channel == 1;
                if ((c.fields == kSixBit && !sixBit) || (c.fields == kFiveBit && sixBit)) continue;
                SCOPED_TRACE(testing::Message()
                             << c.what << ", format " << code << ", channel " << channel);
                // Written directly rather than through SetTransparency, so that each case controls
                // the exact level and conversion from a fraction plays no part.
                RasterState.RedLevel = RasterState.GreenLevel = RasterState.BlueLevel =
                    uint16_t(c.level);
                // Only one channel is non-zero, and the whole pixel is compared below, so a carry
                // or borrow that leaks into a neighbouring field fails the case.
                const uint32_t s = c.source << shifts[channel];
                const uint32_t d = c.destination << shifts[channel];
                EXPECT_EQ(BlendByOp(c.op, s, d, PublishedFields()), c.expected << shifts[channel]);
            }
        }
    }
}

// Weighted destination minus source loses the ceiling of the scaled source in red and green,
// its floor in blue.
TEST(SpanSemantics, WeightedDestinationMinusSourceRoundsByChannel) {
    // The source of 3 at level 24 scales to 4.5. Taken from 10, its ceiling leaves 5 and its floor
    // leaves 6.
    const struct {
        uint32_t code;
        int channel;
        uint32_t expected;
    } cases[] = {{CPixelFormat::CodeR5G6B5, 0, 5}, {CPixelFormat::CodeR5G6B5, 1, 5},
                 {CPixelFormat::CodeR5G6B5, 2, 6}, {CPixelFormat::CodeR5G5B5, 0, 5},
                 {CPixelFormat::CodeR5G5B5, 1, 5}, {CPixelFormat::CodeR5G5B5, 2, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " channel " << c.channel);
        CRasterizer rasterizer(kPortableWord);
        auto target = MakeImage(2, 2, c.code);
        rasterizer.SetTarget(target.get());
        rasterizer.SetTransparency(0.75f, 0.75f, 0.75f, 0.0f);
        // The expected values hold only at this level: 0.75 of 32 is 24.
        ASSERT_EQ(RasterState.GreenLevel, 24);
        const int shift = c.channel == 0 ? (c.code == CPixelFormat::CodeR5G6B5 ? 11 : 10)
                                         : (c.channel == 1 ? 5 : 0);
        const uint32_t result =
            BlendByOp(DestSubSrc | Var, 3u << shift, 10u << shift, PublishedFields());
        EXPECT_EQ(result, c.expected << shift);
    }
}

// Takes an add through a whole drawn span, so the destination has to come from the target's own
// pixels.
TEST(SpanSemantics, BlendedSpansUseTheTargetPixels) {
    CTestScene scene(16, 16);
    auto texture = MakeImage(4, 4, CPixelFormat::CodeR5G6B5);
    for (int i = 0; i < 16; ++i) At<uint16_t>(*texture, i % 4, i / 4) = (20 << 11) | (40 << 5) | 5;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) At<uint16_t>(*scene.Target, i, j) = (15 << 11) | (30 << 5) | 9;
    scene.Rasterizer.SetTexture(texture.get());
    scene.Rasterizer.Select(0x2000008);
    scene.Draw({{0, 0}, {16, 0}, {0, 16}});
    // Red 15 + 20 and green 30 + 40 saturate at 31 and 63, while blue 9 + 5 = 14 shows a plain
    // sum.
    EXPECT_EQ(scene.Pixel(2, 2), (31 << 11) | (63 << 5) | 14);
    // This corner lies outside the triangle and must keep its background.
    EXPECT_EQ(scene.Pixel(15, 15), (15 << 11) | (30 << 5) | 9);
}

// Constant 1/w of 0.5 gives every pixel the depth 2^30.
struct CDepthCase {
    const char* what;
    uint32_t mode;
    bool depth16;
    bool keyTexel;
    uint32_t before;
    bool colourWritten;
    uint32_t after;
};

// Larger depths are nearer. Depth-only and flat rows need a strictly larger depth, textured rows
// also accept an equal one, and blended rows test but leave the buffer as it was. Starting at z -
// 1, z and z + 1 tells these rules apart.
TEST(SpanSemantics, DepthRulesOfEachRowKind) {
    constexpr uint32_t z = 1u << 30;
    const CDepthCase cases[] = {
        {"depth only: equal fails", 0x106, false, false, z, false, z},
        {"depth only: nearer wins", 0x106, false, false, z - 1, false, z},
        {"depth only: farther fails", 0x106, false, false, z + 1, false, z + 1},
        {"16-bit depth only: 0.5 stores 16384", 0x806, true, false, 16383, false, 16384},
        {"16-bit depth only: equal fails", 0x806, true, false, 16384, false, 16384},
        {"flat: equal fails", 0x107, false, false, z, false, z},
        {"flat: nearer draws and writes", 0x107, false, false, z - 1, true, z},
        {"flat: cleared depth", 0x107, false, false, 0, true, z},
        {"textured: equal passes and writes", 0x10E, false, false, z, true, z},
        {"textured: nearer writes", 0x10E, false, false, 5, true, z},
        {"textured: farther fails", 0x10E, false, false, z + 1, false, z + 1},
        {"perspective textured: equal passes", 0x20010E, false, false, z, true, z},
        {"lit textured writes", 0x10010E, false, false, 0, true, z},
        {"keyed texel keeps the depth", 0x40010E, false, true, 0, false, 0},
        {"keyed, other texel writes", 0x40010E, false, false, 0, true, z},
        {"blended: passes, no depth", 0x200010E, false, false, 0, true, 0},
        {"blended: equal passes", 0x400010E, false, false, z, true, z},
        {"blended: farther fails", 0x800010E, false, false, z + 1, false, z + 1},
        {"weighted: passes, no depth", 0x1010010E, false, false, 7, true, 7},
        {"8-bit textured: equal passes", 0x810E, false, false, z, true, z},
        {"8-bit weighted add: no depth", 0x1200810E, false, false, 1, true, 1},
    };
    for (const CDepthCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestScene scene(16, 16);
        auto depth = MakeImage(16, 16, c.depth16 ? CPixelFormat::CodeZ16 : CPixelFormat::CodeZ32);
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < 16; ++i) {
                if (c.depth16)
                    At<uint16_t>(*depth, i, j) = uint16_t(c.before);
                else
                    At<uint32_t>(*depth, i, j) = c.before;
            }
        }
        // Picks the texture format only. The last argument of MakeImage repeats a byte, so 0x11
        // gives 16-bit texels of 0x1111, the key set below, and 0x22 gives texels that miss it.
        const bool eightBit = (c.mode & Texture8) != 0;
        auto texture =
            MakeImage(4, 4, eightBit ? CPixelFormat::CodePalette8 : CPixelFormat::CodeR5G6B5,
                      c.keyTexel ? 0x11 : 0x22);
        auto palette = MakeImage(256, 35, CPixelFormat::CodeR5G6B5, 0x33);
        scene.Rasterizer.SetDepthBuffer(depth.get());
        scene.Rasterizer.Begin();
        scene.Rasterizer.SetTexture(texture.get());
        scene.Rasterizer.SetPalette(palette.get());
        scene.Rasterizer.SetColor(0xFFFFFFFF);
        scene.Rasterizer.SetTransparency(0.5f, 0.5f, 0.5f, 0.5f);
        // Set for every case, but it matters only where the mode has the Opacity bit; the other
        // rows draw their texels without looking at it.
        RasterState.KeyPixel = 0x1111;
        scene.Rasterizer.Select(c.mode);
        ASSERT_NE(scene.Rasterizer.CurrentRow, &RoutineTable[0]);
        scene.Draw({{0, 0, 0.5f}, {16, 0, 0.5f}, {0, 16, 0.5f}});
        const uint32_t after = c.depth16 ? At<uint16_t>(*depth, 2, 2) : At<uint32_t>(*depth, 2, 2);
        EXPECT_EQ(after, c.after);
        // The target starts at zero and the colours used are not black, so a non-zero pixel means
        // that colour was written.
        EXPECT_EQ(scene.Pixel(2, 2) != 0, c.colourWritten);
    }
}

// Because a blended pixel does not store its depth, an opaque triangle drawn later and farther
// away still passes the depth test. Had the first triangle stored 0.9, the second at 0.2 would
// fail.
TEST(SpanSemantics, TranslucentPixelsDoNotHideWhatLiesBehind) {
    CTestScene scene(16, 16, CPixelFormat::CodeR5G6B5, true);
    auto texture = MakeImage(4, 4, CPixelFormat::CodeR5G6B5);
    for (int i = 0; i < 16; ++i) At<uint16_t>(*texture, i % 4, i / 4) = 0x0801;
    scene.Rasterizer.SetTexture(texture.get());
    scene.Rasterizer.Select(0x200010E); // translucent, near
    scene.Draw({{0, 0, 0.9f}, {16, 0, 0.9f}, {0, 16, 0.9f}});
    EXPECT_EQ(scene.Pixel(2, 2), 0x0801);
    scene.Rasterizer.Select(0x10E); // opaque, behind
    scene.Draw({{0, 0, 0.2f}, {16, 0, 0.2f}, {0, 16, 0.2f}});
    EXPECT_EQ(scene.Pixel(2, 2), 0x0801);
    // Both draws leave the colour 0x0801, so it is the stored depth that shows the opaque triangle
    // got through. Scaling a float by 2^31 changes only its exponent, so the expected value is
    // exact.
    EXPECT_EQ(scene.DepthAt(2, 2), uint32_t(0.2f * 2147483648.0));
    // Drawn again at the same depth, the opaque triangle claims every pixel again.
    for (int i = 0; i < 16; ++i) At<uint16_t>(*texture, i % 4, i / 4) = 0x0802;
    // Only the texels have changed since the last draw; the texture and mode are still selected.
    // Equal depth passes in a textured row, so the new colour must appear.
    scene.Draw({{0, 0, 0.2f}, {16, 0, 0.2f}, {0, 16, 0.2f}});
    EXPECT_EQ(scene.Pixel(2, 2), 0x0802);
}

} // namespace span_semantics_tests
} // namespace
