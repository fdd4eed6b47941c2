/*
 * Draws polygons through the rasteriser and checks which pixels and depth values change, against
 * predicates and geometry computed apart from it. A test builds a CTestScene, sets viewport,
 * texture, colour or depth image, calls Select and only then draws, because Select judges the
 * inputs bound at that moment. Two tests watch the walk itself: they swap the walker and span
 * pointers in the global RasterState for recording ones and count visits instead of reading
 * pixels. RasterState and g_Recorder are shared by whatever runs in the process, so these tests
 * must run one after another.
 */
#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

// Colour 0xFFFFFFFF arrives in the 16-bit target with all bits set, so drawn pixels can be told
// from untouched ones by one comparison.
constexpr uint16_t kWhite = 0xFFFF;

// The predicate is asked about all 64 x 64 pixels, so a case fails on a surplus pixel as well as
// on a missing one.
struct CCoverageCase {
    const char* what;
    std::vector<CTestVertex> polygon;
    // Right and bottom are inclusive: CRect(8, 5, 30, 20) still admits column 30 and row 20, and 0
    // to 63 covers a 64-pixel image.
    CRect viewport;
    std::function<bool(int, int)> drawn; // column, row
};

// Pixel (i, j) is judged at its centre (i + 0.5, j + 0.5). A centre exactly on a top or left edge
// is left out, one on a right edge is drawn. With vertices at 10.5 and 20.5, row 10 and column 10
// lie on the open edges and stay empty; in row 11 the right edge is at 31 - 11.5 = 19.5, the
// centre of column 19, which is drawn.
TEST(ReferenceWalker, FillRuleDrawsPixelCentresInsideWithTopAndLeftOpen) {
    const CRect full(0, 0, 63, 63);
    const CCoverageCase cases[] = {
        {"horizontal top edge",
         {{10, 10}, {20, 10}, {10, 20}},
         full,
         [](int i, int j) { return j >= 10 && j <= 19 && i >= 10 && i <= 29 - j; }},
        {"horizontal bottom edge",
         {{10, 10}, {20, 20}, {0, 20}},
         full,
         [](int i, int j) { return j >= 10 && j <= 19 && i >= 20 - j && i <= j; }},
        {"vertices on pixel centres",
         {{10.5f, 10.5f}, {20.5f, 10.5f}, {10.5f, 20.5f}},
         full,
         [](int i, int j) { return j >= 11 && j <= 20 && i >= 11 && i <= 30 - j; }},
        {"clipped at the viewport's bottom and left",
         {{0, 0}, {40, 0}, {0, 40}},
         CRect(8, 5, 30, 20),
         [](int i, int j) { return j >= 5 && j <= 20 && i >= 8 && i <= 30 && i <= 39 - j; }},
        {"starting on the viewport's bottom row",
         {{4, 20}, {30, 20}, {4, 40}},
         CRect(0, 0, 63, 20),
         [](int i, int j) { return j == 20 && i >= 4 && i <= 28; }},
        {"wholly above the viewport",
         {{4, 0}, {30, 0}, {4, 9}},
         CRect(0, 10, 63, 63),
         [](int, int) { return false; }},
        {"wholly at or below the viewport's end",
         {{4, 21}, {30, 21}, {4, 40}},
         CRect(0, 0, 63, 20),
         [](int, int) { return false; }},
    };
    for (const CCoverageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh target for each case keeps pixels of an earlier polygon from passing as drawn by
        // this one.
        CTestScene scene(64, 64);
        scene.Rasterizer.SetViewport(c.viewport);
        scene.Rasterizer.SetColor(0xFFFFFFFF);
        scene.Rasterizer.Select(RasterMode::Flat);
        scene.Draw(c.polygon);
        for (int j = 0; j < 64; ++j)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(scene.Pixel(i, j) == kWhite, c.drawn(i, j)) << i << "," << j;
    }
}

// Records which walker call drew each pixel and how often a pixel was drawn.
struct CRecorder {
    // Starts at -1 because the walker hook increments before use; the first triangle then gets
    // index 0, matching k in the fan loops.
    int Triangle = -1;
    // Holds the last triangle to cover the pixel, or -1 if none did. Overlaps show only in Writes.
    std::vector<int> Owner = std::vector<int>(64 * 64, -1);
    std::vector<int> Writes = std::vector<int>(64 * 64, 0);
    std::vector<int> Order;
    // The walker that Select published, kept so that the hook can still run the real edge walk.
    CRasterProc Walker = nullptr;
};
// The walker and span routines take no arguments, so the hooks can find their recorder only
// through a global. It points at a local of the running test, and the hooks must not be called
// after that test ends.
CRecorder* g_Recorder = nullptr;

// Counts before it calls the real walker, since the spans are emitted during that call and
// RecordingSpan files them under the current index.
void RecordingWalker() {
    ++g_Recorder->Triangle;
    g_Recorder->Order.push_back(g_Recorder->Triangle);
    g_Recorder->Walker();
}

// Stands in for the span routine and writes no pixel, only the tallies. The tallies are 64 wide,
// so the scene must be 64 x 64.
void RecordingSpan() {
    const CTriangleSetup& t = RasterState.Triangle;
    // The state holds a row address rather than a row number, so the number is recovered from the
    // distance to the first row: with a pitch of 128, a distance of 1280 is row 10.
    const int row = int((t.RowPixels - RasterState.TargetPixels) / RasterState.TargetPitch);
    // SpanEndX is exclusive. A span whose end is not beyond its start records nothing.
    for (int x = t.SpanStartX; x < t.SpanEndX; ++x) {
        g_Recorder->Owner[row * 64 + x] = g_Recorder->Triangle;
        ++g_Recorder->Writes[row * 64 + x];
    }
}

// Expects a new recorder and a flat row that Select can publish. Queueing and setup are called
// directly, with the hooks in place of the published routines.
void DrawRecorded(CTestScene& scene, CRecorder& recorder, const std::vector<CTestVertex>& poly) {
    g_Recorder = &recorder;
    scene.Rasterizer.Select(RasterMode::Flat);
    // Must follow Select and precede the swap below. The hooks stay in RasterState after the draw,
    // and if RecordingWalker were still installed here it would be saved as its own target and
    // call itself without end.
    recorder.Walker = RasterState.WalkerRoutine;
    RasterState.WalkerRoutine = RecordingWalker;
    RasterState.SpanRoutine = RecordingSpan;
    QueuePolygon(poly);
    RasterState.SetupRoutine();
}

// Twice the signed area of (a, b, p): which side of a->b the point lies on.
double Side(const CTestVertex& a, const CTestVertex& b, double x, double y) {
    // The casts come before the subtractions so that float rounding does not enter. For a = (0, 0)
    // and b = (10, 0), the point (5, 5) gives 10 * 5 - 0 = 50 and (5, -5) gives -50.
    return (double(b.X) - a.X) * (y - a.Y) - (double(b.Y) - a.Y) * (x - a.X);
}

// Accepts both windings by asking for three equal signs. The margin of 1e-3 leaves centres on or
// very near an edge undecided, so callers make no demand on them. A triangle without area has no
// inside here: its three values add up to zero and cannot share a sign.
bool StrictlyInside(const CTestVertex& a, const CTestVertex& b, const CTestVertex& c, double x,
                    double y) {
    const double s0 = Side(a, b, x, y), s1 = Side(b, c, x, y), s2 = Side(c, a, x, y);
    return (s0 > 1e-3 && s1 > 1e-3 && s2 > 1e-3) || (s0 < -1e-3 && s1 < -1e-3 && s2 < -1e-3);
}

TEST(ReferenceWalker, PolygonIsDrawnAsAFanInOrder) {
    const std::vector<CTestVertex> pentagon = {{32, 2}, {60, 22}, {50, 60}, {14, 60}, {4, 22}};
    CTestScene scene(64, 64);
    CRecorder recorder;
    DrawRecorded(scene, recorder, pentagon);
    // Five vertices give three triangles, (0, 1, 2), (0, 2, 3) and (0, 3, 4), each walked once and
    // in this order.
    ASSERT_EQ(recorder.Order, (std::vector<int>{0, 1, 2}));
    for (int j = 0; j < 64; ++j) {
        for (int i = 0; i < 64; ++i) {
            const double x = i + 0.5, y = j + 0.5;
            for (int k = 0; k < 3; ++k) {
                if (StrictlyInside(pentagon[0], pentagon[k + 1], pentagon[k + 2], x, y)) {
                    // Also catches gaps, since a centre inside triangle k that was never drawn
                    // still has owner -1. Centres on the diagonals are skipped, as StrictlyInside
                    // refuses them for both neighbours.
                    EXPECT_EQ(recorder.Owner[j * 64 + i], k) << i << "," << j;
                }
            }
        }
    }
}

// Two triangles that share a diagonal must give each centre on it to exactly one of them. The
// fractional vertices put the edges between centres, where rounding them differently in the two
// triangles would show as a gap or a double write.
TEST(ReferenceWalker, SharedEdgesAreDrawnOnceWithoutGaps) {
    const std::vector<std::vector<CTestVertex>> polygons = {
        {{5, 5}, {25, 5}, {25, 17}, {5, 17}},
        {{3.3f, 2.7f}, {40.1f, 9.9f}, {45.7f, 38.4f}, {12.6f, 35.2f}},
        {{31.5f, 0.25f}, {63.0f, 31.5f}, {31.5f, 63.0f}, {0.5f, 31.5f}, {20.2f, 7.7f}},
    };
    for (const auto& polygon : polygons) {
        CTestScene scene(64, 64);
        CRecorder recorder;
        DrawRecorded(scene, recorder, polygon);
        for (int j = 0; j < 64; ++j) {
            for (int i = 0; i < 64; ++i) {
                const int writes = recorder.Writes[j * 64 + i];
                // Holds for every pixel, on the outline and outside too: no place may be covered
                // twice.
                EXPECT_LE(writes, 1) << i << "," << j;
                bool inside = false;
                for (size_t k = 0; k + 2 < polygon.size(); ++k)
                    inside |= StrictlyInside(polygon[0], polygon[k + 1], polygon[k + 2], i + 0.5,
                                             j + 0.5);
                // Centres on the diagonals are inside the polygon too: only the outline may
                // be left out.
                const auto& p = polygon;
                // Side alone measures against an endless line, so the triangle of the two
                // neighbouring vertices limits the test to a stretch within the polygon. In the
                // first polygon the centre (7.5, 6.5) lies on the diagonal from (5, 5) to (25,
                // 17): 20 * 1.5 - 12 * 2.5 = 0. Both fan triangles refuse it above, and this loop
                // puts it back.
                for (size_t k = 2; k + 1 < p.size(); ++k)
                    inside |= std::abs(Side(p[0], p[k], i + 0.5, j + 0.5)) < 1e-3 &&
                              StrictlyInside(p[0], p[k - 1], p[k + 1], i + 0.5, j + 0.5);
                if (inside) {
                    EXPECT_EQ(writes, 1) << i << "," << j;
                }
            }
        }
    }
}

// A linear texture whose texel holds its column shows where a span's coordinates start.
TEST(ReferenceWalker, ClippedSpansTakeTheirAttributesAtTheClippedColumn) {
    auto texture = MakeImage(64, 1, CPixelFormat::CodeR5G6B5);
    // The stored value is the column plus one, so texel 0 reads as 1 and remains distinct from an
    // undrawn pixel, which is 0.
    for (int i = 0; i < 64; ++i) At<uint16_t>(*texture, i, 0) = uint16_t(i + 1);
    // The first vertex lies left of column 0, so even the full viewport clips spans on the left.
    const std::vector<CTestVertex> triangle = {
        {-7.3f, 1, 0.5f, 0.0f, 0}, {50.9f, 3, 0.5f, 0.9f, 0}, {2.2f, 40, 0.5f, 0.15f, 0}};
    std::vector<uint16_t> reference;
    // The full viewport runs first and becomes the reference. The second one begins at column 9
    // and row 5, inside the triangle, so that both the first row and the first column of many
    // spans are cut.
    for (const CRect& viewport : {CRect(0, 0, 63, 63), CRect(9, 5, 40, 30)}) {
        CTestScene scene(64, 64);
        scene.Rasterizer.SetViewport(viewport);
        scene.Rasterizer.SetTexture(texture.get());
        // The texture has to be bound by now: without one, this mode selects the wireframe row.
        scene.Rasterizer.Select(0x8);
        scene.Draw(triangle);
        std::vector<uint16_t> pixels;
        for (int j = 0; j < 64; ++j)
            for (int i = 0; i < 64; ++i) pixels.push_back(scene.Pixel(i, j));
        if (reference.empty()) {
            reference = pixels;
            continue;
        }
        for (int j = 0; j < 64; ++j) {
            for (int i = 0; i < 64; ++i) {
                const bool inViewport = i >= 9 && i <= 40 && j >= 5 && j <= 30;
                // Inside the smaller viewport the pixels must equal the reference bit for bit. A
                // span that took its coordinate at the unclipped edge would show texels shifted
                // sideways.
                EXPECT_EQ(pixels[j * 64 + i], inViewport ? reference[j * 64 + i] : 0)
                    << i << "," << j;
            }
        }
    }
}

// Each case is drawn twice, once with the out-of-range intensity and once with the limit it should
// be clamped to, and the two images must be identical.
TEST(ReferenceWalker, IntensitiesAreClampedToTheirRange) {
    // A lit 16-bit texture: the drawn colour follows the intensity.
    const struct { float given, same; } cases[] = {{1.7f, 1.0f}, {-0.5f, 0.0f}, {1e30f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        std::vector<uint16_t> images[2];
        for (int pass = 0; pass < 2; ++pass) {
            CTestScene scene(32, 32);
            auto texture = MakeImage(4, 4, CPixelFormat::CodeR5G6B5, 0xFF);
            scene.Rasterizer.SetTexture(texture.get());
            scene.Rasterizer.Select(0x100008);
            const float b = pass == 0 ? c.given : c.same;
            // The second vertex stays at 0.5, so the intensity changes across the triangle and its
            // slope is compared along with its corner values.
            scene.Draw({{0, 0, 0.5f, 0, 0, b}, {32, 0, 0.5f, 0, 0, 0.5f}, {0, 32, 0.5f, 0, 0, b}});
            for (int j = 0; j < 32; ++j)
                for (int i = 0; i < 32; ++i) images[pass].push_back(scene.Pixel(i, j));
            if (pass == 0) {
                // Has to be read in the first pass, before the second draw replaces the prepared
                // vertices. The range 0 to 1 is scaled to 0 to 32767: 1.7 is held at 1 and gives
                // 32767, -0.5 gives 0.
                const float prepared = RasterState.Vertices[0].B;
                EXPECT_EQ(prepared, float(double(c.same) * 32767.0));
            }
        }
        EXPECT_EQ(images[0], images[1]);
    }
}

// The depths differ along each line, so a slope divided by the area would have zero as its
// divisor. Neither depth nor colour may change.
TEST(ReferenceWalker, TrianglesWithoutAreaWriteNoDepth) {
    const std::vector<std::vector<CTestVertex>> lines = {
        {{1, 2, 0.9f}, {9, 18, 0.1f}, {17, 34, 0.5f}},
        {{5, 5, 0.9f}, {25, 5, 0.2f}, {45, 5, 0.5f}},
        {{3, 40, 0.9f}, {3, 3, 0.2f}, {3, 20, 0.7f}},
        {{20, 20, 0.9f}, {20, 20, 0.2f}, {20, 20, 0.7f}},
        // On one line, yet its edges round apart by enough to leave a one-pixel span.
        {{2.0625f, 18.875f, 0.9f}, {20.109375f, 39.65625f, 0.1f}, {41.25f, 64.0f, 0.5f}},
    };
    // The two modes differ in the flat bit only: one writes depth alone, the other depth and
    // colour.
    for (uint32_t mode : {0x106u, 0x107u}) {
        for (const auto& line : lines) {
            // 72 rather than 64 rows keep the end point at y = 64 inside the image, so clipping
            // does not hide that line.
            CTestScene scene(72, 72, CPixelFormat::CodeR5G6B5, true);
            scene.Rasterizer.SetColor(0xFFFFFFFF);
            scene.Rasterizer.Select(mode);
            scene.Draw(line);
            for (int j = 0; j < 72; ++j)
                for (int i = 0; i < 72; ++i) {
                    ASSERT_EQ(scene.DepthAt(i, j), 0u) << i << "," << j;
                    ASSERT_EQ(scene.Pixel(i, j), 0u) << i << "," << j;
                }
        }
    }
}

} // namespace

namespace {

// Wild vertices (not numbers, infinities, huge or negative values) never make a routine write
// outside the viewport, in the target or in the depth image.
TEST(ReferenceWalker, NoRowWritesOutsideTheViewport) {
    // A fixed seed repeats the same polygons in each run of a build, so a failure can be
    // reproduced.
    std::mt19937 rng(99);
    // 3e9 and 1e12 lie beyond the range of a 32-bit int, so converting them unclamped would not
    // give a usable coordinate.
    const float wild[] = {NAN, INFINITY, -INFINITY, 1e12f, -1e12f, 3e9f, -3e9f, 0.0f, -0.0f};
    // One value in four comes from the wild list, which leaves many polygons with a mixture of
    // ordinary and extreme vertices.
    auto value = [&](float lo, float hi) {
        if (rng() % 4 == 0) return wild[rng() % (sizeof(wild) / sizeof(wild[0]))];
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    constexpr int kWidth = 40, kHeight = 30;
    // Row 0 is the wireframe row, which has neither walker nor span routine.
    for (int row = 1; row < RoutineCount; ++row) {
        if (row >= FirstK6Row && row < FirstAppendedReferenceRow) continue;
        const uint32_t mode = RoutineTable[row].Mode;
        SCOPED_TRACE(RoutineTable[row].Name);
        const bool shadow = (mode & RasterMode::Shadow) != 0;
        const bool depth16 = (mode & RasterMode::Depth16) != 0;
        // The shadow row is selected only for an a4r4g4b4 target, and its texture has to be a
        // 16-bit depth map; the formats here and below follow the mode for that reason.
        CTestScene scene(kWidth, kHeight,
                         shadow ? CPixelFormat::CodeA4R4G4B4 : CPixelFormat::CodeR5G6B5);
        auto depth = MakeImage(kWidth, kHeight,
                               depth16 ? CPixelFormat::CodeZ16 : CPixelFormat::CodeZ32, 0x11);
        auto texture = MakeImage(8, 4,
                                 (mode & RasterMode::Texture8) ? CPixelFormat::CodePalette8
                                 : shadow                      ? CPixelFormat::CodeZ16
                                                               : CPixelFormat::CodeR5G6B5,
                                 0x99);
        auto palette = MakeImage(256, 35, CPixelFormat::CodeR5G6B5, 0x77);
        for (int j = 0; j < kHeight; ++j)
            for (int i = 0; i < kWidth; ++i) At<uint16_t>(*scene.Target, i, j) = 0xAAAA;
        CRasterizer& r = scene.Rasterizer;
        r.SetDepthBuffer(depth.get());
        r.SetViewport(CRect(5, 4, 30, 20));
        r.Begin();
        r.SetTexture(texture.get());
        r.SetPalette(palette.get());
        r.SetColor(0xFFFFFFFF);
        r.SetTransparency(1.0f, 1.0f, 1.0f, 1.0f);
        r.Select(mode);
        // With an unsuitable format or input Select falls back to another row, and the loop would
        // then pass without having run the row it names.
        ASSERT_EQ(r.CurrentRow, &RoutineTable[row]);
        CRasterState& st = RasterState;
        for (auto& group : st.ShadowMatrix)
            for (float& f : group) f = value(-2, 2);
        for (int trial = 0; trial < 40; ++trial) {
            // Only the first entry of each group is drawn anew per polygon; the others keep the
            // values set before the loop.
            for (int k = 0; k < 4; ++k) st.ShadowMatrix[k][0] = value(-2, 2);
            st.ShadowMaxX = value(0, 100);
            st.ShadowMaxY = value(0, 100);
            st.ShadowCentreX = value(-50, 50);
            std::vector<CTestVertex> polygon;
            // The bound is drawn again at each check. k = 0 to 2 always pass, k = 3 passes for
            // remainders 1 and 2, k = 4 only for 2, and k = 5 never, so a polygon has three to
            // five vertices.
            for (int k = 0; k < 3 + int(rng() % 3); ++k)
                polygon.push_back({value(-100, 140), value(-100, 130), value(-0.5f, 2.0f),
                                   value(-1e6f, 1e6f), value(-50, 50), value(-2, 3)});
            scene.Draw(polygon);
        }
        for (int j = 0; j < kHeight; ++j) {
            for (int i = 0; i < kWidth; ++i) {
                // The border is not refilled between polygons, so one check after the loop catches
                // a stray write from any of the 40.
                if (i >= 5 && i <= 30 && j >= 4 && j <= 20) continue;
                ASSERT_EQ(scene.Pixel(i, j), 0xAAAA) << i << "," << j;
                // The fill byte 0x11 repeats over the pixel width, giving 0x1111 or 0x11111111.
                if (depth16)
                    ASSERT_EQ(At<uint16_t>(*depth, i, j), 0x1111) << i << "," << j;
                else
                    ASSERT_EQ(At<uint32_t>(*depth, i, j), 0x11111111u) << i << "," << j;
            }
        }
    }
}

// A depth image of the other width would be read past its end on the last rows.
TEST(ReferenceWalker, DepthRowsRefuseADepthImageOfTheOtherWidth) {
    // Each mode is paired with a depth image of the width it does not use: 0x806 with 32 bits, the
    // others with 16.
    const struct {
        uint32_t mode;
        uint32_t depthCode;
    } cases[] = {{0x106, CPixelFormat::CodeZ16},
                 {0x806, CPixelFormat::CodeZ32},
                 {0x107, CPixelFormat::CodeZ16},
                 {0x10E, CPixelFormat::CodeZ16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CTestScene scene(16, 16);
        auto depth = MakeImage(16, 16, c.depthCode);
        auto texture = MakeImage(4, 4, CPixelFormat::CodeR5G6B5, 0x99);
        scene.Rasterizer.SetDepthBuffer(depth.get());
        scene.Rasterizer.Begin();
        scene.Rasterizer.SetTexture(texture.get());
        scene.Rasterizer.SetColor(0xFFFFFFFF);
        scene.Rasterizer.Select(c.mode);
        // The mismatch does not stop the selection. A real row is current, so the refusal checked
        // below has to happen while drawing.
        ASSERT_NE(scene.Rasterizer.CurrentRow, &RoutineTable[0]);
        // Covers all 256 pixel centres, so a row that did draw could not go unnoticed.
        scene.Draw({{0, 0, 0.5f}, {16, 0, 0.5f}, {16, 16, 0.5f}, {0, 16, 0.5f}});
        EXPECT_EQ(scene.CountPixels(0), 16 * 16);
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) ASSERT_EQ(At<uint8_t>(*depth, i, j), 0);
    }
}

} // namespace
