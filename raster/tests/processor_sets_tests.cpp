// The processor routine sets (MMX, Pentium II/III, K6) against the reference set and against
// the worked values of their own pixel arithmetic.

#include "processor_sets.h"
#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

namespace processor_sets_tests {

using namespace RasterMode;
using ProcessorKernels::CLevels;
using ProcessorKernels::Combine;
using ProcessorKernels::Light;

constexpr uint32_t Rgb565(int r, int g, int b) {
    return uint32_t(r << 11 | g << 5 | b);
}
constexpr uint32_t Rgb555(int r, int g, int b) {
    return uint32_t(r << 10 | g << 5 | b);
}

TEST(ProcessorKernels, LightByLevel) {
    struct Case {
        bool wide;
        uint32_t texel;
        int32_t intensity;
        uint32_t want;
    } cases[] = {
        {true, 0xFFFF, 32767, Rgb565(30, 61, 30)}, // full light is 31/32, not 1
        {true, 0xFFFF, 16384, 0x7BEF},
        {true, 0xFFFF, 1023, 0x0000},
        {false, 0x7FFF, 32767, Rgb555(29, 30, 30)}, // red from its upper four bits
        {false, 0xFFFF, 32767, Rgb555(29, 30, 30)}, // bit 15 comes out clear
    };
    for (const Case& c : cases) {
        const uint32_t got = c.wide ? Light<true>(c.texel, c.intensity >> 10)
                                    : Light<false>(c.texel, c.intensity >> 10);
        EXPECT_EQ(got, c.want) << std::hex << c.texel << " at " << std::dec << c.intensity;
    }
}

// Light worked channel by channel, as the lanes define it.
uint32_t LightByChannel(bool wide, uint32_t t, int32_t level) {
    const int shift = wide ? 11 : 10, gmax = wide ? 63 : 31;
    const int32_t r = int32_t(t >> shift) & 31, g = int32_t(t >> 5) & gmax, b = int32_t(t) & 31;
    const int32_t red =
        wide ? (r * level) >> 5 : (2 * (r >> 1) * level + ((r & 1) & (level & 1))) >> 5;
    return uint32_t(red << shift | ((g * level) >> 5) << 5 | (b * level) >> 5);
}

TEST(ProcessorKernels, PackedLightMatchesTheChannelsForEveryTexelAndLevel) {
    int mismatches = 0;
    for (uint32_t t = 0; t < 0x10000; ++t) {
        for (int32_t level = 0; level < 32; ++level) {
            mismatches += Light<true>(t, level) != LightByChannel(true, t, level);
            mismatches += Light<false>(t, level) != LightByChannel(false, t, level);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ProcessorKernels, CombinationsOnR5G6B5) {
    const CLevels half{16, 16, 16}, full{32, 32, 32}, none{0, 0, 0}, eighth{8, 8, 8};
    const uint32_t litWhite = Light<true>(0xFFFF, 31);
    struct Case {
        const char* what;
        uint32_t got, want;
    } cases[] = {
        {"add saturates", Combine<true, Add, true>(0x8410, 0x8410, half), 0xFFFF},
        {"add onto white", Combine<true, Add, true>(0x1234, 0xFFFF, half), 0xFFFF},
        {"source minus destination", Combine<true, SrcSubDest, true>(0x1234, 0x4321, half), 0x0013},
        {"destination minus source", Combine<true, DestSubSrc, true>(0x1234, 0x4321, half), 0x3100},
        {"blend at 16", Combine<true, Var, true>(litWhite, 0, half), Rgb565(15, 30, 15)},
        {"blend at 32", Combine<true, Var, true>(litWhite, 0, full), Rgb565(30, 61, 30)},
        {"blend at 0", Combine<true, Var, true>(litWhite, 0, none), 0},
        {"levelled add at 16", Combine<true, Add | Var, true>(0xFFFF, 0, half), Rgb565(30, 63, 30)},
        {"levelled add at 32", Combine<true, Add | Var, true>(0xFFFF, 0, full), 0xFFFF},
        // The destination's blue takes part in green's sum.
        {"levelled add carry", Combine<true, Add | Var, true>(0x0020, 0x001F, eighth), 0x003F},
        {"levelled destination minus source, red level 2",
         Combine<true, DestSubSrc | Var, true>(0x0200, 0xFFFF, CLevels{2, 16, 16}), 0xFDBF},
        {"levelled destination minus source, red level 4",
         Combine<true, DestSubSrc | Var, true>(0x0200, 0xFFFF, CLevels{4, 16, 16}),
         Rgb565(31, 47, 31)},
        // The 8-bit texel rows have no stray green bit.
        {"8-bit levelled destination minus source",
         Combine<true, DestSubSrc | Var, false>(0x0200, 0xFFFF, CLevels{2, 16, 16}),
         Rgb565(31, 47, 31)},
        {"levelled source minus destination at 16",
         Combine<true, SrcSubDest | Var, true>(Rgb565(31, 63, 31), 0, half), Rgb565(30, 63, 30)},
        {"levelled add of nothing", Combine<true, Add | Var, true>(0xFFFF, 0x1234, none), 0x1234},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(ProcessorKernels, RedOnR5G5B5) {
    const CLevels full{32, 32, 32}, half{16, 16, 16}, none{0, 0, 0};
    struct Case {
        const char* what;
        uint32_t got, want;
    } cases[] = {
        // The scaled red of the levelled operations comes from red's upper four bits.
        {"red 31 at 32", Combine<false, SrcSubDest | Var, false>(Rgb555(31, 0, 0), 0, full),
         Rgb555(31, 0, 0)},
        {"red 17 at 16", Combine<false, SrcSubDest | Var, false>(Rgb555(17, 0, 0), 0, half),
         Rgb555(16, 0, 0)},
        // Blend: red's upper four bits interpolated, its low bit from the blue lane.
        // At full level red's low bit only comes through when the blue level is odd.
        {"blend at 32", Combine<false, Var, true>(Rgb555(31, 31, 31), 0, full), Rgb555(30, 31, 31)},
        {"blend, odd blue level",
         Combine<false, Var, true>(Rgb555(31, 31, 31), 0, CLevels{32, 32, 31}), Rgb555(31, 31, 30)},
        {"blend at 0", Combine<false, Var, true>(Rgb555(31, 31, 31), 0, none), 0},
        // A copy keeps bit 15 of the texel; computed results clear it.
        {"copy", Combine<false, 0, true>(0x8001, 0, none), 0x8001},
        {"add", Combine<false, Add, true>(0x8001, 0x8000, none), 0x0001},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(ProcessorKernels, IntensityLanesStepInPairsAndSaturate) {
    ProcessorKernels::CIntensityLanes lanes;
    lanes.Start(32000, 300);
    std::vector<int32_t> levels;
    for (int k = 0; k < 6; ++k) {
        levels.push_back(lanes.Level(k));
        lanes.AfterPixel(k);
    }
    // 32000, 32300, 32600, 32767 (saturated), 32767, 32767
    EXPECT_EQ(levels, (std::vector<int32_t>{31, 31, 31, 31, 31, 31}));
    EXPECT_EQ(lanes.Lane[0], 32767);
    lanes.Start(100, -300); // below zero lights as level 0
    EXPECT_EQ(lanes.Level(1), 0);
}

// The rows of one processor set, drawn beside the reference rows of the same modes.
struct CSetCase {
    const char* name;
    uint32_t word;
    uint32_t cpuClass;
};

constexpr CSetCase kSets[] = {{"MMX", kMmxWord, CpuClass::Mmx},
                              {"PentiumII", kPentiumIIWord, CpuClass::PentiumII},
                              {"PentiumIII", kPentiumIIIWord, CpuClass::PentiumIII},
                              {"K6", kK6Word, CpuClass::K6}};

// Modes whose pixel arithmetic is the reference's: the lane arithmetic lights every lit 16-bit
// texel by level (the reference only in keyed and weighted rows), rounds the levelled operations
// to even values and works red of r5g5b5 from its upper four bits.
bool SameArithmetic(uint32_t mode, bool wide) {
    const uint32_t blend = mode & BlendBits;
    if (blend == (Add | Var) || blend == (SrcSubDest | Var) || blend == (DestSubSrc | Var))
        return false;
    const bool lit = (mode & Gouraudmono) != 0;
    const bool texels8 = (mode & Texture8) != 0;
    if (lit && !texels8) {
        if (!wide) return false;
        if ((mode & (Opacity | Var)) == 0) return false;
    }
    if (blend == Var && !wide) return false;
    return true;
}

struct CDrawn {
    std::vector<uint16_t> pixels;
    std::vector<uint32_t> depth;
};

constexpr int kWidth = 96, kHeight = 80;

CDrawn DrawOnce(uint32_t word, uint32_t mode, bool wide, uint32_t seed, bool uniformTexture,
                const std::vector<CTestVertex>& polygon) {
    std::mt19937 rng(seed);
    const uint32_t format = wide ? CPixelFormat::CodeR5G6B5 : CPixelFormat::CodeR5G5B5;
    CTestScene scene(kWidth, kHeight, format, false, word);
    auto depth = MakeImage(kWidth, kHeight, CPixelFormat::CodeZ32);
    for (int j = 0; j < kHeight; ++j) {
        for (int i = 0; i < kWidth; ++i) {
            At<uint16_t>(*scene.Target, i, j) = uint16_t(rng());
            At<uint32_t>(*depth, i, j) = (rng() & 3) == 0 ? 0 : uint32_t(rng()) >> 2;
        }
    }
    const bool eightBit = (mode & Texture8) != 0;
    auto texture = MakeImage(64, 32, eightBit ? CPixelFormat::CodePalette8 : format);
    const uint32_t constant = rng();
    for (int j = 0; j < 32; ++j) {
        for (int i = 0; i < 64; ++i) {
            const uint32_t value = uniformTexture ? constant : (rng() & 7) == 0 ? 0x5A5A : rng();
            if (eightBit)
                At<uint8_t>(*texture, i, j) = uint8_t(value);
            else
                At<uint16_t>(*texture, i, j) = uint16_t(value);
        }
    }
    auto palette = MakeImage(256, 35, format);
    for (int j = 0; j < 35; ++j)
        for (int i = 0; i < 256; ++i) At<uint16_t>(*palette, i, j) = uint16_t(rng());
    CRasterizer& r = scene.Rasterizer;
    r.SetDepthBuffer(depth.get());
    r.SetViewport(CRect(3, 5, kWidth - 7, kHeight - 4));
    r.Begin();
    r.SetTexture(texture.get());
    r.SetPalette(palette.get());
    if (eightBit)
        r.SetColorKeyIndex(0x5A);
    else
        RasterState.KeyPixel = 0x5A5A;
    r.SetTransparency(float(rng() % 33) / 32, float(rng() % 33) / 32, float(rng() % 33) / 32, 0);
    r.Select(mode);
    scene.Draw(polygon);
    CDrawn drawn;
    for (int j = 0; j < kHeight; ++j) {
        for (int i = 0; i < kWidth; ++i) {
            drawn.pixels.push_back(scene.Pixel(i, j));
            drawn.depth.push_back(At<uint32_t>(*depth, i, j));
        }
    }
    return drawn;
}

std::vector<CTestVertex> RandomPolygon(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int vertices = 3 + int(rng() % 4);
    const float cx = 10 + unit(rng) * (kWidth - 20), cy = 10 + unit(rng) * (kHeight - 20);
    const float radius = (rng() % 3 == 0) ? 2 + unit(rng) * 6 : 10 + unit(rng) * 50;
    std::vector<CTestVertex> polygon;
    for (int k = 0; k < vertices; ++k) {
        const double angle = 6.283185307179586 * (k + unit(rng) * 0.8) / vertices;
        polygon.push_back({cx + radius * float(std::cos(angle)),
                           cy + radius * float(std::sin(angle)), 0.05f + unit(rng) * 0.9f,
                           unit(rng) * 6 - 3, unit(rng) * 6 - 3, unit(rng) * 1.2f - 0.1f});
    }
    return polygon;
}

TEST(ProcessorSets, EveryTexturedRowDrawsTheReferencePixels) {
    std::mt19937 rng(20261214);
    for (const CSetCase& set : kSets) {
        for (int row = FirstK6Row; row < FirstAppendedReferenceRow; ++row) {
            const CRasterRoutine& routine = RoutineTable[row];
            if ((routine.Kind & set.cpuClass) == 0 || (routine.Mode & Texture) == 0) continue;
            if ((routine.Kind & 0x0600) == 0) continue;
            const uint32_t mode = routine.Mode;
            const bool perspective = (mode & FastPerspective) != 0;
            const bool k6 = set.cpuClass == CpuClass::K6;
            for (bool wide : {true, false}) {
                if (!SameArithmetic(mode, wide)) continue;
                int mismatches = 0, depthMismatches = 0, covered = 0;
                for (int trial = 0; trial < 6; ++trial) {
                    const uint32_t seed = rng();
                    const std::vector<CTestVertex> polygon = RandomPolygon(rng);
                    // Perspective rows step their coordinates in segments of their own, and the
                    // K6 set starts them in single precision: a texture of one colour compares
                    // what every pixel does without comparing which texel it reads.
                    const bool uniform = perspective || k6;
                    const CDrawn want = DrawOnce(kPortableWord, mode, wide, seed, uniform, polygon);
                    const CDrawn got = DrawOnce(set.word, mode, wide, seed, uniform, polygon);
                    const CDrawn before = DrawOnce(set.word, 0x1, wide, seed, uniform, {});
                    for (size_t i = 0; i < want.pixels.size(); ++i) {
                        covered += got.pixels[i] != before.pixels[i];
                        mismatches += got.pixels[i] != want.pixels[i];
                        // A perspective row starts its depth from 1/w held as a float, and the K6
                        // set forms every start value in single precision.
                        const uint32_t tolerance = k6 ? 4096 : perspective ? 512 : 0;
                        const uint32_t a = got.depth[i], b = want.depth[i];
                        depthMismatches += (a > b ? a - b : b - a) > tolerance;
                    }
                }
                // The K6 set builds its edges in single precision: a pixel whose centre lies
                // within a rounding of an edge may fall on the other side.
                const int allowed = k6 ? covered / 50 + 4 : 0;
                EXPECT_LE(mismatches, allowed) << set.name << " row " << row << " " << routine.Name
                                               << (wide ? " 565" : " 555");
                EXPECT_LE(depthMismatches, allowed) << set.name << " row " << row;
                EXPECT_GT(covered, 0) << set.name << " row " << row;
            }
        }
    }
}

// Every textured row of every set, drawn eight pixels at a time and one pixel at a time, on the
// same random scenes: pixels and depths must be the same bit for bit.
TEST(ProcessorSets, EightPixelBlocksDrawWhatOnePixelAtATimeDraws) {
    std::mt19937 rng(8);
    for (const CSetCase& set : kSets) {
        for (int row = FirstK6Row; row < FirstAppendedReferenceRow; ++row) {
            const CRasterRoutine& routine = RoutineTable[row];
            if ((routine.Kind & set.cpuClass) == 0 || (routine.Mode & Texture) == 0) continue;
            if ((routine.Kind & 0x0600) == 0) continue;
            for (bool wide : {true, false}) {
                int mismatches = 0;
                for (int trial = 0; trial < 3; ++trial) {
                    const uint32_t seed = rng();
                    const std::vector<CTestVertex> polygon = RandomPolygon(rng);
                    ProcessorSets::OnePixelAtATime = true;
                    const CDrawn want =
                        DrawOnce(set.word, routine.Mode, wide, seed, false, polygon);
                    ProcessorSets::OnePixelAtATime = false;
                    const CDrawn got = DrawOnce(set.word, routine.Mode, wide, seed, false, polygon);
                    for (size_t i = 0; i < want.pixels.size(); ++i)
                        mismatches +=
                            got.pixels[i] != want.pixels[i] || got.depth[i] != want.depth[i];
                }
                EXPECT_EQ(mismatches, 0) << set.name << " row " << row << " " << routine.Name
                                         << (wide ? " 565" : " 555");
            }
        }
    }
}

#if defined(__SSE2__)
// The eight-lane forms of light and combination against their one-pixel forms, on every level
// and on random and extreme colours in both formats.
template <bool Wide, uint32_t Blend, bool Texels16> int LaneMismatches(std::mt19937& rng) {
    int mismatches = 0;
    const uint16_t extremes[] = {0x0000, 0xFFFF, 0x7FFF, 0x8000, 0x0421, 0xF81F, 0x07E0, 0x7C1F};
    for (int trial = 0; trial < 400; ++trial) {
        const CLevels k{int32_t(rng() % 33), int32_t(rng() % 33), int32_t(rng() % 33)};
        alignas(16) uint16_t c[8], d[8], out[8];
        for (int j = 0; j < 8; ++j) {
            c[j] = trial < 8 ? extremes[(trial + j) & 7] : uint16_t(rng());
            d[j] = trial < 8 ? extremes[(trial * 3 + j) & 7] : uint16_t(rng());
        }
        const __m128i lanes = ProcessorLanes::Combine<Wide, Blend, Texels16>(
            _mm_load_si128(reinterpret_cast<const __m128i*>(c)),
            _mm_load_si128(reinterpret_cast<const __m128i*>(d)), k);
        _mm_store_si128(reinterpret_cast<__m128i*>(out), lanes);
        for (int j = 0; j < 8; ++j)
            mismatches += out[j] != uint16_t(Combine<Wide, Blend, Texels16>(c[j], d[j], k));
    }
    return mismatches;
}

template <bool Wide> void ExpectLanesMatch(std::mt19937& rng) {
    const char* format = Wide ? "565" : "555";
    EXPECT_EQ((LaneMismatches<Wide, Add, true>(rng)), 0) << format;
    EXPECT_EQ((LaneMismatches<Wide, SrcSubDest, true>(rng)), 0) << format;
    EXPECT_EQ((LaneMismatches<Wide, DestSubSrc, true>(rng)), 0) << format;
    EXPECT_EQ((LaneMismatches<Wide, Var, true>(rng)), 0) << format;
    EXPECT_EQ((LaneMismatches<Wide, Add | Var, true>(rng)), 0) << format;
    EXPECT_EQ((LaneMismatches<Wide, SrcSubDest | Var, true>(rng)), 0) << format;
    EXPECT_EQ((LaneMismatches<Wide, DestSubSrc | Var, true>(rng)), 0) << format;
    EXPECT_EQ((LaneMismatches<Wide, DestSubSrc | Var, false>(rng)), 0) << format;
    int lightMismatches = 0;
    for (uint32_t t = 0; t < 0x10000; t += 8) {
        for (int level = 0; level < 32; ++level) {
            alignas(16) uint16_t in[8], out[8];
            for (int j = 0; j < 8; ++j) in[j] = uint16_t(t + uint32_t(j));
            _mm_store_si128(
                reinterpret_cast<__m128i*>(out),
                ProcessorLanes::Light<Wide>(_mm_load_si128(reinterpret_cast<const __m128i*>(in)),
                                            _mm_set1_epi16(int16_t(level))));
            for (int j = 0; j < 8; ++j)
                lightMismatches += out[j] != uint16_t(Light<Wide>(in[j], level));
        }
    }
    EXPECT_EQ(lightMismatches, 0) << format;
}

TEST(ProcessorLanes, EightLanesGiveWhatTheOnePixelKernelsGive) {
    std::mt19937 rng(565);
    ExpectLanesMatch<true>(rng);
    ExpectLanesMatch<false>(rng);
}
#endif

// Draws one perspective span of n pixels directly: 1/w falls from 1 to 1/4 over 128 pixels.
std::vector<int> PerspectiveColumns(uint32_t word, int n) {
    CColumnTexture texture;
    // Perspective modes carry 1/w, which the selection admits only with a depth image.
    CTestScene scene(512, 1, CPixelFormat::CodeR5G6B5, true, word);
    scene.Rasterizer.SetTexture(texture.image.get());
    scene.Rasterizer.Select(Texture | FastPerspective | InterpolateQ);
    if (RasterState.SpanRoutine == nullptr) {
        ADD_FAILURE() << "no span selected";
        return {};
    }
    CTriangleSetup& t = RasterState.Triangle;
    static CRasterEdge left;
    left = CRasterEdge{};
    left.X = -0.5f; // the centre of pixel 0 lies on the edge
    left.Q = 1.0f;
    left.U = 0.0f;
    t.SpanLeftEdge = &left;
    t.DqDx = -0.75f / 128;
    t.DuDx = float(1 << 18) * 255.0f / 512; // u/w grows so that u runs across the texture
    t.DvDx = 0;
    t.DqDxStep = t.DqDx * 32;
    t.DuDxStep = t.DuDx * 32;
    t.DvDxStep = 0;
    left.U = float(1 << 18) * 0.5f;
    t.SpanStartX = 0;
    t.SpanEndX = n;
    t.RowPixels = scene.Target->PixelAddress(0, 0);
    RasterState.SpanRoutine();
    std::vector<int> columns;
    for (int x = 0; x < n; ++x) columns.push_back(scene.Pixel(x, 0));
    return columns;
}

// The perspective rows start their depth from 1/w stored as a float truncated toward zero:
// here 1/w = 0.5 + 0.75 of a float step, which a rounding store would carry up to the next float
// (0x40000080 once times 2^31).
TEST(ProcessorSets, PerspectiveDepthStartsFromOneOverWTruncatedToAFloat) {
    for (uint32_t word : {kMmxWord, kPentiumIIWord, kPentiumIIIWord}) {
        SCOPED_TRACE(word);
        CColumnTexture texture;
        CTestScene scene(16, 1, CPixelFormat::CodeR5G6B5, true, word);
        scene.Rasterizer.SetTexture(texture.image.get());
        scene.Rasterizer.Select(Texture | FastPerspective | InterpolateQ | DepthTest);
        ASSERT_NE(RasterState.CurrentMode & Depth32, 0u);
        CTriangleSetup& t = RasterState.Triangle;
        static CRasterEdge left;
        left = CRasterEdge{};
        left.X = 2.0f; // three pixels from pixel 4's biased centre
        left.Q = 0.5f;
        t.SpanLeftEdge = &left;
        t.DqDx = std::ldexp(1.0f, -26);
        t.DqDxStep = t.DqDx * 32;
        t.DuDx = t.DvDx = t.DuDxStep = t.DvDxStep = 0;
        t.DepthStep = 0;
        t.SpanStartX = 4;
        t.SpanEndX = 5;
        t.RowPixels = scene.Target->PixelAddress(0, 0);
        t.DepthRowPixels = scene.Depth->PixelAddress(0, 0);
        ASSERT_NE(float(0.5 + 3 * std::ldexp(1.0, -26)), 0.5f);
        RasterState.SpanRoutine();
        EXPECT_EQ(scene.DepthAt(4, 0), 0x40000000u);
        EXPECT_EQ(scene.DepthAt(3, 0), 0u);
        EXPECT_EQ(scene.DepthAt(5, 0), 0u);
    }
}

int ExactColumn(int pixel) {
    const double p = pixel + 1.5; // from the edge at -0.5 to the centre of the pixel, +0.5 biased
    const double q = 1.0 + (-0.75 / 128) * p;
    const double uw = double(1 << 18) * 0.5 + double(float(double(1 << 18) * 255.0 / 512)) * p;
    return (TruncateToInt32(uw / q) >> 18) & 255;
}

TEST(ProcessorSets, PerspectiveSpansAreExactEvery32PixelsAndAtTheEnd) {
    for (uint32_t word : {kMmxWord, kPentiumIIIWord}) {
        for (int n : {1, 31, 32, 33, 64, 65, 100}) {
            const std::vector<int> columns = PerspectiveColumns(word, n);
            ASSERT_EQ(int(columns.size()), n);
            for (int x = 0; x < n - 1; x += 32)
                EXPECT_EQ(columns[x], ExactColumn(x)) << "pixel " << x << " of " << n;
            // The last segment lands on its own last pixel, up to its truncated step.
            EXPECT_NEAR(columns[n - 1], ExactColumn(n - 1), 1) << "last pixel of " << n;
        }
    }
    // K6: no last segment when the length is a multiple of 32; otherwise it lands on its end.
    const std::vector<int> k6 = PerspectiveColumns(kK6Word, 40);
    ASSERT_EQ(k6.size(), 40u);
    EXPECT_NEAR(k6[32], ExactColumn(32), 1);
    EXPECT_NEAR(k6[39], ExactColumn(39), 1);
}

TEST(ProcessorSets, DepthOnlyModesReachTheirSetsRows) {
    struct Case {
        uint32_t word, mode;
        int row;
    } cases[] = {
        // The table's index lets both Pentium classes reach rows 210 and 211.
        {kPentiumIIIWord, 0x806, 210}, {kPentiumIIWord, 0x806, 210}, {kPentiumIIIWord, 0x106, 211},
        {kPentiumIIWord, 0x106, 211},  {kMmxWord, 0x806, 317},       {kMmxWord, 0x106, 2},
        {kK6Word, 0x806, 102},         {kK6Word, 0x106, 103},
    };
    for (const Case& c : cases) {
        CRasterizer rasterizer(c.word);
        auto depth = MakeImage(4, 4, CPixelFormat::CodeZ32);
        rasterizer.SetDepthBuffer(depth.get());
        rasterizer.SetTarget(nullptr);
        rasterizer.Select(c.mode);
        EXPECT_EQ(rasterizer.CurrentRow, &RoutineTable[c.row])
            << std::hex << c.word << " " << c.mode;
    }
}

TEST(ProcessorSets, TranslucentDepthRowsNeverWriteDepth) {
    for (uint32_t word : {kMmxWord, kPentiumIIIWord, kK6Word}) {
        for (uint32_t blend : {Add, SrcSubDest, Var | Gouraudmono, Add | Var}) {
            const uint32_t mode = 0x010E | blend;
            std::mt19937 rng(7);
            const std::vector<CTestVertex> polygon = RandomPolygon(rng);
            const CDrawn before = DrawOnce(word, 0x1, true, 5, false, {});
            const CDrawn after = DrawOnce(word, mode, true, 5, false, polygon);
            EXPECT_EQ(after.depth, before.depth) << std::hex << mode;
            EXPECT_NE(after.pixels, before.pixels) << std::hex << mode;
        }
    }
}

TEST(ProcessorSets, ANegativeIntensityLightsAsBlack) {
    for (uint32_t word : {kMmxWord, kPentiumIIIWord, kK6Word}) {
        CColumnTexture texture;
        At<uint16_t>(*texture.image, 0, 0) = 0xFFFF;
        for (int i = 1; i < 256; ++i) At<uint16_t>(*texture.image, i, 0) = 0xFFFF;
        CTestScene scene(32, 32, CPixelFormat::CodeR5G6B5, false, word);
        scene.Rasterizer.SetTexture(texture.image.get());
        scene.Rasterizer.Select(Texture | Gouraudmono);
        scene.Draw(
            {{2, 2, 0.5f, 0, 0, -0.1f}, {30, 2, 0.5f, 0, 0, -0.1f}, {2, 30, 0.5f, 0, 0, -0.1f}});
        EXPECT_EQ(scene.Pixel(5, 5), 0) << word;
        EXPECT_EQ(scene.CountPixels(0xFFFF), 0) << word;
    }
}

TEST(ProcessorSets, AViewportWiderThanTheSegmentTableIsRefused) {
    CColumnTexture texture;
    CTestScene scene(4200, 4, CPixelFormat::CodeR5G6B5, true, kPentiumIIIWord);
    scene.Rasterizer.SetTexture(texture.image.get());
    scene.Rasterizer.Select(Texture | FastPerspective | InterpolateQ);
    scene.Draw({{0, 0, 0.5f, 0, 0}, {4199, 0, 0.5f, 1, 0}, {4199, 3.9f, 0.5f, 1, 0}});
    EXPECT_EQ(scene.CountPixels(0), 4200 * 4);
    scene.Rasterizer.SetViewport(CRect(0, 0, 1000, 3));
    scene.Rasterizer.Begin();
    scene.Draw({{0, 0, 0.5f, 0, 0}, {4199, 0, 0.5f, 1, 0}, {4199, 3.9f, 0.5f, 1, 0}});
    EXPECT_LT(scene.CountPixels(0), 4200 * 4);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(ProcessorSets, DrawingLeavesTheFloatingPointEnvironmentAlone) {
    // The control bits only: the status bits (0x3F) record inexact results, which any float
    // arithmetic raises.
    constexpr unsigned kControl = ~0x3Fu;
    const unsigned csr = _mm_getcsr() & kControl;
    const int rounding = std::fegetround();
    std::mt19937 rng(11);
    for (const CSetCase& set : kSets) {
        for (uint32_t mode : {0x4020000Au, 0x810Eu | Gouraudmono, 0x106u})
            DrawOnce(set.word, mode, true, 3, false, RandomPolygon(rng));
        EXPECT_EQ(_mm_getcsr() & kControl, csr) << set.name;
        EXPECT_EQ(std::fegetround(), rounding) << set.name;
    }
}
#endif

// A projected shadow over a flat scene: the caster's map holds `texel` everywhere.
struct CShadowScene {
    std::unique_ptr<CMemoryImage> target = MakeImage(16, 4, CPixelFormat::CodeA4R4G4B4);
    std::unique_ptr<CMemoryImage> depth = MakeImage(16, 4, CPixelFormat::CodeZ32);
    std::unique_ptr<CMemoryImage> map = MakeImage(8, 8, CPixelFormat::CodeZ16);
    CRasterizer rasterizer;

    CShadowScene(uint32_t word, uint16_t texel, float front, int32_t bias = 0) : rasterizer(word) {
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) At<uint16_t>(*map, i, j) = texel;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 16; ++i) At<uint32_t>(*depth, i, j) = 0x40000000;
        At<uint32_t>(*depth, 3, 1) = 0; // nothing drawn there
        rasterizer.SetTarget(target.get());
        rasterizer.SetDepthBuffer(depth.get());
        rasterizer.SetViewport(CRect(0, 0, 15, 3));
        rasterizer.Begin();
        rasterizer.SetTexture(map.get());
        rasterizer.SetColor(0xFF000000);
        std::memset(RasterState.ShadowMatrix, 0, sizeof RasterState.ShadowMatrix);
        // R = 0, P = Q = 0: every point projects onto the map's centre at h = 1 / front.
        RasterState.ShadowMatrix[3][0] = front;
        RasterState.ShadowCentreX = 4;
        RasterState.ShadowCentreY = 4;
        RasterState.ShadowMinX = RasterState.ShadowMinY = -1e9f;
        RasterState.ShadowMaxX = RasterState.ShadowMaxY = 1e9f;
        RasterState.ShadowBias = bias;
        rasterizer.Select(0x10117);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 16; ++i) At<uint16_t>(*target, i, j) = 0x1234;
        QueuePolygon({{0, 0}, {16, 0}, {16, 4}, {0, 4}});
        rasterizer.DrawPolygon();
    }
    int Painted() {
        int count = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 16; ++i) count += At<uint16_t>(*target, i, j) != 0x1234;
        return count;
    }
};

TEST(ProcessorSets, ShadowRowsRejectPointsBehindTheProjectorAndEmptyTexels) {
    for (uint32_t word : {kPortableWord, kPentiumIIWord, kPentiumIIIWord, kK6Word}) {
        EXPECT_EQ(CShadowScene(word, 20000, 2.0f).Painted(), 16 * 4 - 1) << word; // d = 16383
        EXPECT_EQ(CShadowScene(word, 16000, 2.0f).Painted(), 0) << word;          // caster behind
        EXPECT_EQ(CShadowScene(word, 20000, -2.0f).Painted(), 0) << word; // behind the projector
        // An empty texel is never a caster, even where the bias would let it pass.
        EXPECT_EQ(CShadowScene(word, 0, 1e6f, -5).Painted(), 0) << word;
        EXPECT_EQ(CShadowScene(word, 3, 1e6f, -5).Painted(), 16 * 4 - 1) << word;
    }
}

} // namespace processor_sets_tests
} // namespace
