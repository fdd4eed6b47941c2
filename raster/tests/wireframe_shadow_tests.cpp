/*
 * Tests two families of rasteriser routine: triangle outlines and the projected shadow receiver.
 * The outline tests either read pixels back or swap the global WireframeLine hook for a recorder,
 * which keeps each line's end points, clip rectangle and colour. The shadow test fills a scene
 * depth buffer and a 16-bit depth map, overrides the projection fields in the global RasterState
 * and compares every pixel with a predicate. Because the hook and RasterState are shared globals,
 * the tests depend on set-up order: viewport, texture and mode come before the draw.
 */
#include "raster_fixture.h"
#include "wireframe.h"

#include "gfx2d/primitives.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct CLine {
    CPoint From, To;
    CRect Clip;
    uint32_t Colour;
};
// The hook is a plain function without a context argument, so it finds its destination here. Valid
// while a CLineRecorder lives.
std::vector<CLine>* g_Lines = nullptr;

void RecordLine(CImage&, CPoint p0, CPoint p1, const CRect& clip, uint32_t colour) {
    g_Lines->push_back({p0, p1, clip, colour});
}

// Redirects line drawing for its own scope. The destructor installs DrawLine, not the previous
// hook, so recorders must not be nested.
struct CLineRecorder {
    std::vector<CLine> Lines;
    CLineRecorder() {
        g_Lines = &Lines;
        WireframeLine = RecordLine;
    }
    ~CLineRecorder() { WireframeLine = &DrawLine; }
};

TEST(Wireframe, OutlinesEveryFanTriangleInOrder) {
    CTestScene scene(64, 64);
    scene.Rasterizer.SetViewport(CRect(2, 3, 50, 40));
    // A texture mode without a texture falls back to the outline row.
    scene.Rasterizer.Select(0x8);
    ASSERT_EQ(scene.Rasterizer.CurrentRow, &RoutineTable[0]);
    CLineRecorder recorder;
    const std::vector<CTestVertex> quad = {
        {1.7f, 2.2f}, {30.9f, 4.5f}, {20.1f, 25.8f}, {3.3f, 19.9f}};
    scene.Draw(quad);
    // Corners are truncated, not rounded: 30.9 becomes 30 and 25.8 becomes 25.
    const CPoint p[4] = {{1, 2}, {30, 4}, {20, 25}, {3, 19}};
    // The fan is (0,1,2) then (0,2,3), and each triangle is closed, so the shared diagonal appears
    // twice, as 2 to 0 and as 0 to 2.
    const int order[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 2}, {2, 3}, {3, 0}};
    // Fatal on a mismatch, since the loop below indexes six entries.
    ASSERT_EQ(recorder.Lines.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const CLine& line = recorder.Lines[size_t(i)];
        EXPECT_EQ(line.From.x, p[order[i][0]].x);
        EXPECT_EQ(line.From.y, p[order[i][0]].y);
        EXPECT_EQ(line.To.x, p[order[i][1]].x);
        EXPECT_EQ(line.To.y, p[order[i][1]].y);
        EXPECT_EQ(line.Clip, CRect(2, 3, 50, 40));
        EXPECT_EQ(line.Colour, 0xFFFFFFFFu);
    }
    // The queued vertices are left as they were written.
    EXPECT_EQ(RasterState.Vertices[0].X, 1.7f);
    EXPECT_EQ(RasterState.Vertices[2].Y, 25.8f);
}

TEST(Wireframe, LinesStayInsideTheViewport) {
    const struct {
        const char* what;
        std::vector<CTestVertex> polygon;
        bool drawsInside;
    } cases[] = {
        {"crossing", {{0, 0}, {40, 30}, {2, 40}}, true},
        {"wholly outside", {{30, 30}, {60, 30}, {60, 60}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTestScene scene(64, 64);
        scene.Rasterizer.SetViewport(CRect(5, 5, 20, 20));
        scene.Rasterizer.Select(RasterMode::Wireframe);
        scene.Draw(c.polygon);
        int inside = 0;
        for (int j = 0; j < 64; ++j) {
            for (int i = 0; i < 64; ++i) {
                // The viewport's right and bottom edges are inclusive, so 5 to 20 is 16 pixels a
                // side. The crossing triangle enters it through its first edge, which passes (8,
                // 6).
                const bool in = i >= 5 && i <= 20 && j >= 5 && j <= 20;
                if (!in) {
                    EXPECT_EQ(scene.Pixel(i, j), 0) << i << "," << j;
                }
                inside += in && scene.Pixel(i, j) == 0xFFFF;
            }
        }
        EXPECT_EQ(inside > 0, c.drawsInside);
    }
}

TEST(Wireframe, DrawsNothingWithoutATargetOrAViewport) {
    CLineRecorder recorder;
    CTestScene scene(16, 16);
    scene.Rasterizer.Select(RasterMode::Wireframe);
    // Right and bottom lie before left and top, which makes the viewport empty.
    scene.Rasterizer.SetViewport(CRect(9, 9, 3, 3));
    scene.Draw({{0, 0}, {10, 0}, {0, 10}});
    // A usable viewport again, so that the null target alone must stop the second draw.
    scene.Rasterizer.SetViewport(CRect(0, 0, 15, 15));
    scene.Rasterizer.SetTarget(nullptr);
    scene.Draw({{0, 0}, {10, 0}, {0, 10}});
    EXPECT_TRUE(recorder.Lines.empty());
}

// The shadow receiver over an 8 x 8 footprint, with forms that map pixel (x, y) to the depth
// map's (x, y): R = 1, P = x + 0.5, Q = y + 0.5, so that h = 1/r is the scene point's 1/w.
struct CShadowCase {
    const char* what;
    uint32_t sceneDepth;
    uint16_t texel;
    int32_t bias;
    std::function<void(CRasterState&)> tweak;
    std::function<bool(int, int)> painted;
};

TEST(ShadowReceiver, PaintsWhereTheCasterLiesInFront) {
    constexpr uint32_t half = 1u << 30; // 1/w = 0.5: the texel must beat 16383.5
    auto all = [](int, int) { return true; };
    auto none = [](int, int) { return false; };
    auto same = [](CRasterState&) {};
    // A larger texel is nearer the projector. The bias of -100000 would let any margin pass, so
    // those rows show that an empty texel, an empty scene depth or a negative R rejects the pixel
    // by itself.
    const CShadowCase cases[] = {
        {"in front by 1.5", half, 16385, 0, same, all},
        {"in front by 0.5 only", half, 16384, 0, same, none},
        {"a negative margin", half, 16384, -1, same, all},
        {"no caster in the map", half, 0, -100000, same, none},
        {"nothing drawn there", 0, 30000, -100000, same, none},
        {"behind the projector", half, 30000, -100000,
         [](CRasterState& st) { st.ShadowMatrix[2][0] = -1.0f; }, none},
        {"outside the map's bounds", half, 30000, 0, [](CRasterState& st) { st.ShadowMaxX = 4.0f; },
         [](int i, int) { return i < 4; }},
        {"bounds past the map's own size", half, 30000, 0,
         [](CRasterState& st) {
             // Pixel i now reads map column i + 5: pixels 0 to 2 reach columns 5 to 7, while pixel
             // 3 would need column 8 of an 8-wide map.
             st.ShadowCentreX = 5.0f;
             st.ShadowMinX = -5.0f;
             st.ShadowMaxX = 100.0f;
         },
         [](int i, int) { return i < 3; }},
    };
    for (const CShadowCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestScene scene(8, 8, CPixelFormat::CodeA4R4G4B4, true);
        auto map = MakeImage(8, 8, CPixelFormat::CodeZ16);
        for (int j = 0; j < 8; ++j) {
            for (int i = 0; i < 8; ++i) {
                At<uint16_t>(*map, i, j) = c.texel;
                At<uint32_t>(*scene.Depth, i, j) = c.sceneDepth;
            }
        }
        CRasterizer& r = scene.Rasterizer;
        // Set before Select, because a texture mode chosen without a texture falls back to the
        // outline row.
        r.SetTexture(map.get());
        r.SetColor(0x7F7F7F7F);
        r.Select(0x10117);
        ASSERT_EQ(r.CurrentRow, &RoutineTable[5]);
        CRasterState& st = RasterState;
        // Rows hold the x, y and constant terms; columns 0, 2 and 3 give R, Q and P.
        const float matrix[4][4] = {{0, 0, 0, 1}, {0, 0, 1, 0}, {1, 0, 0.5f, 0.5f}, {0, 0, 0, 0}};
        std::copy(&matrix[0][0], &matrix[0][0] + 16, &st.ShadowMatrix[0][0]);
        st.ShadowCentreX = st.ShadowCentreY = 0.0f;
        st.ShadowMinX = st.ShadowMinY = 0.0f;
        st.ShadowMaxX = st.ShadowMaxY = 8.0f;
        st.ShadowBias = c.bias;
        // Runs after the defaults, so a case overrides just the fields it names.
        c.tweak(st);
        scene.Draw({{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}});
        for (int j = 0; j < 8; ++j) {
            for (int i = 0; i < 8; ++i) {
                // Each 0x7F channel keeps its top four bits, 7, and the alpha nibble is expected
                // to be 0.
                EXPECT_EQ(scene.Pixel(i, j), c.painted(i, j) ? 0x0777 : 0) << i << "," << j;
                // The receiver reads the scene depth but must leave it unchanged.
                EXPECT_EQ(scene.DepthAt(i, j), c.sceneDepth);
            }
        }
    }
}

} // namespace
