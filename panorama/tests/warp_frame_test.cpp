/*
 * Draws a generated panorama through the software cube and renderer and compares sampled pixels
 * with rays cast separately through the same camera. Other tests swap the span routine for a
 * recorder, so the runs of pixels a pass would draw can be compared as start and end pairs. The
 * renderers and the rasteriser share the global RasterState, so one selection and one vertex queue
 * are live at a time. A recording test sets its images and clip, calls Begin, then Select, and
 * only then installs the recorder, because Select puts its own span routine there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine3d/camera.h"
#include "gfx2d/memory_image.h"
#include "panorama/warp_scene.h"
#include "raster/rasterizer.h"

namespace {

constexpr uint32_t kPII = (1u << 23) | (1u << 15);

// A generated panorama drawn straight through the cube and the renderer: each texel names its
// face, column and row (modulo 64), each depth texel holds 2^31 / z - 512 for a depth that ramps
// with the column.
struct CGeneratedPanorama {
    CMemoryImage faces[6], depths[6];
    // The lists point into this object's own arrays, so they hold only while the object stays
    // where it was built; the tests keep it in a static.
    CImage* faceList[6];
    CImage* depthList[6];
    // Four bits of face, six of column, six of row: face 2, column 70, row 5 gives 0x2000 | 6 << 6
    // | 5 = 0x2185.
    static uint16_t Texel(int face, int c, int r) {
        return uint16_t(face << 12 | (c & 63) << 6 | (r & 63));
    }
    // Face 0 runs from 5.0 to 10.11 and face 5 from 10.0 to 15.11. Near depth 5 one column changes
    // the depth by 0.2%, the same size as the tolerance of the depth check.
    static double Depth(int face, int c) { return 5.0 + face + c * 0.01; }
    CGeneratedPanorama() {
        for (int f = 0; f < 6; ++f) {
            faces[f].Create(512, 512, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1);
            depths[f].Create(512, 512, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1);
            faces[f].Lock(0);
            depths[f].Lock(0);
            for (int r = 0; r < 512; ++r)
                for (int c = 0; c < 512; ++c) {
                    *reinterpret_cast<uint16_t*>(faces[f].PixelAddress(c, r)) = Texel(f, c, r);
                    *reinterpret_cast<uint32_t*>(depths[f].PixelAddress(c, r)) =
                        uint32_t(2147483648.0 / Depth(f, c)) - 512;
                }
            faces[f].Unlock();
            depths[f].Unlock();
            faceList[f] = &faces[f];
            depthList[f] = &depths[f];
        }
    }
};

// CastRay reads the centre, focal lengths and orientation back from this camera, so the drawn
// picture and the expected one share a single projection.
void AimCamera(CCamera& camera, float yaw, float pitch) {
    camera.SetCentre(400.0f, 300.0f);
    camera.SetViewport(CRect(0, 0, 799, 599));
    camera.SetFov(1.3264503f, 800, 600, 4, 3);
    const CQuat q = CQuat::FromAxisAngle(CVector3(0, 1, 0), yaw) *
                    CQuat::FromAxisAngle(CVector3(1, 0, 0), pitch);
    camera.m_Frame.SetOrientation(RootFrame(), q);
}

// The face and texel coordinates that a ray through a pixel centre meets.
struct CRayHit {
    int face;
    // x and y are in texels of the 512-texel face. faceZ is the ray's z in the face camera's frame
    // when its view z is 1, which makes it the factor between face depth and view depth.
    double x, y, faceZ;
};
// The component of largest magnitude picks the face and its sign picks which of the two opposite
// ones; ties go to z, then y. A world direction of (0.2, -0.9, 0.5) is largest in y and negative
// there, so it meets face 2.
CRayHit CastRay(CCamera& view, CWarpCameras& cameras, int px, int py) {
    const CVector3 d((px + 0.5f - view.m_CentreX) / view.m_FocalX,
                     (py + 0.5f - view.m_CentreY) / view.m_FocalY, 1.0f);
    const CVector3 w = view.m_Frame.GetOrientation(RootFrame()).Rotate(d);
    const float ax = std::fabs(w.x), ay = std::fabs(w.y), az = std::fabs(w.z);
    int face;
    if (az >= ax && az >= ay)
        face = w.z > 0 ? 0 : 1;
    else if (ay >= ax)
        face = w.y < 0 ? 2 : 3;
    else
        face = w.x < 0 ? 4 : 5;
    // The same direction is turned into the chosen face's frame and projected with that face
    // camera's own focal lengths and centre, which gives texel coordinates.
    CCamera& f = cameras.GetFaceCamera(face);
    const CVector3 fd = f.m_Frame.GetOrientation(RootFrame()).InvRotate(w);
    return {face, f.m_FocalX * fd.x / fd.z + f.m_CentreX, f.m_FocalY * fd.y / fd.z + f.m_CentreY,
            fd.z};
}

// Within two texels of a border, rounding may send the ray and the renderer to different faces, so
// such pixels are not compared.
bool NearEdge(const CRayHit& hit) {
    return hit.x < 2.0 || hit.x > 510.0 || hit.y < 2.0 || hit.y > 510.0;
}

// Texels keep only the low six bits of a column or row, so 63 and 64 have to count as neighbours:
// (63 - 64) % 64 is -1, adding 64 gives 63, and the shorter way round is 1.
int ModularDistance(int a, int b) {
    const int d = ((a - b) % 64 + 64) % 64;
    return std::min(d, 64 - d);
}

class WarpFrameTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(WarpFrameTest, ColourAndDepthPassesAgainstARayCast) {
    // Static, so the six pairs of 512 x 512 images are filled once and serve each parameter.
    static CGeneratedPanorama panorama;
    CMemoryImage target, depth;
    ASSERT_TRUE(target.Create(800, 600, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1));
    ASSERT_TRUE(depth.Create(800, 600, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1));
    CWarpCameras faceCameras(512);
    CWarpCube cube(512);
    // The poses include a nearly half turn and pitches close to straight up and down, so the view
    // crosses different faces and seams.
    const std::pair<float, float> angles[] = {{0.0f, 0.0f},  {0.7f, 0.3f},  {2.5f, -0.6f},
                                              {-1.2f, 1.1f}, {3.1f, 0.05f}, {0.4f, -1.4f}};
    for (auto [yaw, pitch] : angles) {
        CCamera camera;
        AimCamera(camera, yaw, pitch);
        CWarpRenderer renderer(GetParam());
        ASSERT_TRUE(target.Lock(0));
        // A pixel the pass leaves out keeps 0xFFFF, whose top four bits read as face 15. No face
        // has that number, so a gap counts as a colour fault.
        std::memset(target.m_pPixels, 0xFF, 800 * 600 * 2);
        renderer.SetTarget(&target);
        renderer.SetDepthBuffer(nullptr);
        renderer.SetViewport(CRect(0, 0, 799, 599));
        renderer.Begin();
        cube.DrawColour(renderer, camera, panorama.faceList);
        renderer.End();

        // The depth pass draws only in dirty cells, so the whole screen is marked to make each
        // sampled pixel comparable.
        CDirtyMask mask;
        mask.Resize(800, 600);
        mask.AddRect(CRect(0, 0, 799, 599));
        ASSERT_TRUE(depth.Lock(0));
        // Zero is far from any expected depth, so a pixel that was not drawn fails the check
        // below.
        std::memset(depth.m_pPixels, 0, 800 * 600 * 4);
        // The target has to go before the depth pass: a depth buffer together with a target
        // selects no routine.
        renderer.SetTarget(nullptr);
        renderer.SetDirtyMask(mask);
        renderer.SetDepthBuffer(&depth);
        renderer.Begin();
        cube.DrawDepth(renderer, camera, panorama.depthList, faceCameras);
        renderer.End();

        int checked = 0, colourFaults = 0, depthFaults = 0;
        // The steps give 86 rows of 160 samples, 13760 in all, so the check for more than 10000
        // lets the border rule drop at most 3759.
        for (int py = 0; py < 600; py += 7)
            for (int px = 0; px < 800; px += 5) {
                const CRayHit hit = CastRay(camera, faceCameras, px, py);
                if (NearEdge(hit)) continue;
                ++checked;
                const uint16_t got = *reinterpret_cast<uint16_t*>(target.PixelAddress(px, py));
                // One texel of difference is allowed each way, since the renderer's stepped
                // coordinates may fall on the other side of a texel boundary from the exact ray.
                const int c = int(std::floor(hit.x)), r = int(std::floor(hit.y));
                if ((got >> 12) != hit.face || ModularDistance((got >> 6) & 63, c) > 1 ||
                    ModularDistance(got & 63, r) > 1)
                    ++colourFaults;
                // The view depth 2^31 / z_view for the columns next to the exact one.
                const double written = *reinterpret_cast<uint32_t*>(depth.PixelAddress(px, py));
                bool near = false;
                for (int dc = -1; dc <= 1; ++dc) {
                    // View depth is face depth divided by faceZ, so its reciprocal is multiplied
                    // by faceZ: face depth 8 with faceZ 0.8 means view depth 10, or 2^31 / 10. The
                    // 512 taken off each texel is far below the tolerance.
                    const double expected =
                        2147483648.0 * hit.faceZ / CGeneratedPanorama::Depth(hit.face, c + dc);
                    near |= std::fabs(written - expected) <= expected * 2e-3;
                }
                // Only the first three faults of a pose are printed; the count goes on for the
                // check after the loop.
                if (!near && depthFaults < 3)
                    ADD_FAILURE() << px << "," << py << " face " << hit.face << " c " << c
                                  << " got " << written << " want "
                                  << 2147483648.0 * hit.faceZ /
                                         CGeneratedPanorama::Depth(hit.face, c);
                depthFaults += !near;
            }
        target.Unlock();
        depth.Unlock();
        EXPECT_GT(checked, 10000);
        EXPECT_EQ(colourFaults, 0) << "yaw " << yaw << " pitch " << pitch;
        EXPECT_EQ(depthFaults, 0) << "yaw " << yaw << " pitch " << pitch;
    }
}

// The K6 class's depth spans read 512-texel faces, as these are.
INSTANTIATE_TEST_SUITE_P(Classes, WarpFrameTest, ::testing::Values(0u, 1u, kPII, 1u << 31));

// Records the span calls of a pass.
std::vector<std::pair<int32_t, int32_t>> g_Calls;
// Stands in for the span routine, which takes its run from RasterState rather than from arguments.
// The end is exclusive: a run over pixels 48 to 79 is recorded as {48, 80}.
void RecordSpan() {
    g_Calls.push_back({RasterState.Triangle.SpanStartX, RasterState.Triangle.SpanEndX});
}

// A depth pass over rows 0 to `rows` - 1 of the whole width, with the span replaced by a recorder.
std::vector<std::pair<int32_t, int32_t>> CellRuns(uint32_t width, const std::vector<CRect>& dirty,
                                                  float left = 0.0f, float right = -1.0f) {
    CMemoryImage depth, faceDepth;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return its runs.
    EXPECT_TRUE(depth.Create(width, 8, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1));
    EXPECT_TRUE(faceDepth.Create(64, 64, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1));
    depth.Lock(0);
    faceDepth.Lock(0);
    CDirtyMask mask;
    mask.Resize(width, 8);
    mask.AddRect(CRect(0, 7, int32_t(width) - 1, 7)); // widens the clip to the whole width
    for (const CRect& r : dirty) mask.AddRect(r);
    CWarpRenderer renderer(kPII);
    renderer.SetDirtyMask(mask);
    renderer.SetDepthBuffer(&depth);
    renderer.SetDepthTexture(&faceDepth);
    renderer.Begin();
    renderer.Select(0x8020000A);
    EXPECT_STREQ(WarpState.RoutineName, "warpZPII");
    // Has to follow Select, which would otherwise overwrite the recorder with the routine it
    // chooses.
    RasterState.SpanRoutine = &RecordSpan;
    g_Calls.clear();
    // A negative right edge stands for the full width.
    if (right < 0) right = float(width);
    // Pixel centres lie at whole coordinates, so half a pixel is taken off: left 53 and right 70
    // become 52.5 and 69.5, which cover pixels 53 to 69. The rows from -0.5 to 0.5 cover row 0
    // only, so the marks in row 7 add no runs.
    const float corners[4][2] = {
        {left - 0.5f, -0.5f}, {right - 0.5f, -0.5f}, {right - 0.5f, 0.5f}, {left - 0.5f, 0.5f}};
    // Moving the end back to the start empties the global queue of whatever an earlier polygon
    // left there.
    RasterState.VertexEnd = RasterState.Vertices;
    for (auto& c : corners) {
        CRasterVertex& v = *RasterState.VertexEnd++;
        v = {};
        v.X = c[0], v.Y = c[1], v.Q = 1.0f;
    }
    renderer.DrawPolygon();
    depth.Unlock();
    faceDepth.Unlock();
    return g_Calls;
}

TEST(WarpCellWalkerTest, RunsOfDirtyCells) {
    using Runs = std::vector<std::pair<int32_t, int32_t>>;
    // 640 wide: 16-pixel cells.
    EXPECT_EQ(CellRuns(640, {CRect(48, 0, 79, 0)}), (Runs{{48, 80}}));
    // Cells 3 and 5 are dirty and cell 4, pixels 64 to 79, is clean, so the row splits into two
    // runs.
    EXPECT_EQ(CellRuns(640, {CRect(48, 0, 63, 0), CRect(80, 0, 95, 0)}),
              (Runs{{48, 64}, {80, 96}}));
    EXPECT_EQ(CellRuns(640, {}), Runs{});
    // A span starting inside a dirty cell draws from its start; a run past its end stops there.
    EXPECT_EQ(CellRuns(640, {CRect(48, 0, 95, 0)}, 53.0f, 70.0f), (Runs{{53, 70}}));
    // Both limits at once: the first run starts at the span's 40 inside cell 2, and the second
    // ends at the span's 70 inside cell 4.
    EXPECT_EQ(CellRuns(640, {CRect(32, 0, 47, 0), CRect(64, 0, 79, 0)}, 40.0f, 70.0f),
              (Runs{{40, 48}, {64, 70}}));
    // 1024 wide, cells 0 to 63: cell 40 lies in the second window.
    EXPECT_EQ(CellRuns(1024, {CRect(640, 0, 655, 0)}), (Runs{{640, 656}}));
    // The walker handles 32 cells, or 512 pixels, at a time, so a fully dirty row comes out as two
    // runs that meet at 512.
    EXPECT_EQ(CellRuns(1024, {CRect(0, 0, 1023, 0)}), (Runs{{0, 512}, {512, 1024}}));
    // Cells 31 and 32 touch but lie in different windows, so their run is also cut at 512.
    EXPECT_EQ(CellRuns(1024, {CRect(496, 0, 527, 0)}), (Runs{{496, 512}, {512, 528}}));
}

TEST(WarpCellWalkerTest, DirtyCellsMatchThePlainWalker) {
    static CGeneratedPanorama panorama;
    CWarpCameras faceCameras(512);
    CWarpCube cube(512);
    CCamera camera;
    AimCamera(camera, 0.9f, 0.2f);
    CMemoryImage plain, masked;
    ASSERT_TRUE(plain.Create(800, 600, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1));
    ASSERT_TRUE(masked.Create(800, 600, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1));
    CDirtyMask mask;
    mask.Resize(800, 600);
    mask.AddRect(CRect(100, 50, 180, 120));
    mask.AddRect(CRect(410, 300, 799, 340));
    // The slanted sides make the runs change from row to row, which the two rectangles do not.
    const CPoint shadow[3] = {{500, 400}, {700, 590}, {300, 560}};
    mask.AddPolygon(shadow, 3);
    CDirtyMask all;
    all.Resize(800, 600);
    all.AddRect(CRect(0, 0, 799, 599));
    // Both passes use the same camera and faces and differ only in the mask, so any difference in
    // the depths comes from walking the cells.
    for (auto [image, m] : {std::pair{&plain, &all}, std::pair{&masked, &mask}}) {
        ASSERT_TRUE(image->Lock(0));
        std::memset(image->m_pPixels, 0, 800 * 600 * 4);
        CWarpRenderer renderer(kPII);
        renderer.SetDirtyMask(*m);
        renderer.SetDepthBuffer(image);
        renderer.Begin();
        cube.DrawDepth(renderer, camera, panorama.depthList, faceCameras);
        renderer.End();
        image->Unlock();
    }
    plain.Lock(0);
    masked.Lock(0);
    int dirtyPixels = 0;
    // Cell 0 is bit 63 of a row's word, so x = 100 is cell 6 and bit 57. On row 50 the pixels 96
    // to 99 share that dirty cell but lie left of the mask's first column, 100, so they must stay
    // zero.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // Dirty cells inside the mask's bounds, which clip the pass.
            const bool dirty = ((mask.m_Rows[size_t(y)] >> (63 - x / 16)) & 1) != 0 &&
                               x >= mask.m_MinColumn && x <= mask.m_MaxColumn;
            const uint32_t a = *reinterpret_cast<uint32_t*>(plain.PixelAddress(x, y));
            const uint32_t b = *reinterpret_cast<uint32_t*>(masked.PixelAddress(x, y));
            dirtyPixels += dirty;
            // Each run restarts its segments at its own first pixel, so inside the cells the
            // depths agree to the segments' stepping, not bit for bit; outside nothing is drawn.
            if (dirty)
                ASSERT_NEAR(double(b), double(a), double(a) * 4e-3) << x << "," << y;
            else
                ASSERT_EQ(b, 0u) << x << "," << y;
        }
    // The rectangles alone cover 81 x 71 + 390 x 41 = 21741 pixels, so a lower count means the
    // mask lost cells.
    EXPECT_GT(dirtyPixels, 20000);
    plain.Unlock();
    masked.Unlock();
}

// A sliver whose two lower corners share a row, the right one by slope being the left one by x.
// The processor classes order a triangle by its integer rows and choose the edges of a flat bottom
// by the corners' x, as the rasteriser's own sets do, so they draw none of it; the portable class
// orders by y and chooses by slope.
std::vector<std::pair<int32_t, int32_t>> SliverSpans(uint32_t features, bool warp) {
    CMemoryImage target, face;
    EXPECT_TRUE(target.Create(64, 64, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1));
    EXPECT_TRUE(face.Create(64, 64, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1));
    target.Lock(0);
    face.Lock(0);
    // From the top corner the edges have slopes 9.5 / 9.5 = 1 and 9.7 / 9.95 = 0.975 in x per row.
    // By slope the second corner is on the right, by x it is on the left, and both end in integer
    // row 9.
    const float corners[3][2] = {{0.0f, 0.0f}, {9.5f, 9.5f}, {9.7f, 9.95f}};
    // Both branches queue identical corners, so a difference in the recorded spans can only come
    // from the setup.
    auto queue = [&corners] {
        RasterState.VertexEnd = RasterState.Vertices;
        for (auto& c : corners) {
            CRasterVertex& v = *RasterState.VertexEnd++;
            v = {};
            v.X = c[0], v.Y = c[1], v.Q = 1.0f;
        }
    };
    g_Calls.clear();
    if (warp) {
        CWarpRenderer renderer(features);
        renderer.SetTarget(&target);
        renderer.SetTexture(&face);
        renderer.SetViewport(CRect(0, 0, 63, 63));
        renderer.Begin();
        renderer.Select(0x8020000A);
        RasterState.SpanRoutine = &RecordSpan;
        queue();
        renderer.DrawPolygon();
        renderer.End();
    } else {
        CRasterizer rasterizer(features);
        rasterizer.SetTarget(&target);
        rasterizer.SetTexture(&face);
        rasterizer.SetViewport(CRect(0, 0, 63, 63));
        rasterizer.Begin();
        rasterizer.Select(RasterMode::Texture | RasterMode::FastPerspective |
                          RasterMode::InterpolateQ);
        RasterState.SpanRoutine = &RecordSpan;
        queue();
        rasterizer.DrawPolygon();
        rasterizer.End();
    }
    target.Unlock();
    face.Unlock();
    return g_Calls;
}

TEST(WarpSetupTest, ProcessorClassesSetUpTrianglesAsTheRasteriserSets) {
    // The portable class has to draw the sliver, or the empty results below would show nothing
    // about how the other classes order its corners.
    const auto portable = SliverSpans(0, true);
    EXPECT_EQ(portable.size(), 10u);
    for (const auto& [x0, x1] : portable) EXPECT_EQ(x1 - x0, 1);
    constexpr uint32_t kK6 = 1u << 31;
    for (uint32_t features : {kPII, kPII | (1u << 26), 1u << 23, 1u, kK6}) {
        EXPECT_TRUE(SliverSpans(features, true).empty()) << std::hex << features;
        // Compares with the rasteriser under the same feature word, so the two setups must agree
        // for each class and not merely both be plausible.
        EXPECT_EQ(SliverSpans(features, true), SliverSpans(features, false))
            << std::hex << features;
    }
}

// Draws one flat triangle before and after a warp pass. The pass writes to the same global state,
// so anything it left behind that a new rasteriser does not set again would show as a changed
// pixel.
TEST(WarpRasterTest, TriangleAfterAWarpPassIsUnchanged) {
    CMemoryImage before, after, face;
    for (CMemoryImage* image : {&before, &after, &face})
        ASSERT_TRUE(image->Create(64, 64, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1));
    auto triangle = [](CMemoryImage& image) {
        image.Lock(0);
        std::memset(image.m_pPixels, 0, 64 * 64 * 2);
        CRasterizer rasterizer(0);
        rasterizer.SetTarget(&image);
        rasterizer.SetViewport(CRect(0, 0, 63, 63));
        rasterizer.Begin();
        rasterizer.SetColor(0xFF00FF00);
        rasterizer.Select(RasterMode::Flat);
        RasterState.VertexEnd = RasterState.Vertices;
        rasterizer.PushVertex(3, 2, 1);
        rasterizer.PushVertex(60, 10, 1);
        rasterizer.PushVertex(20, 55, 1);
        rasterizer.DrawPolygon();
        rasterizer.End();
        image.Unlock();
    };
    triangle(before);
    {
        static CGeneratedPanorama panorama;
        CCamera camera;
        AimCamera(camera, 0.3f, 0.1f);
        CMemoryImage screen;
        ASSERT_TRUE(
            screen.Create(800, 600, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1));
        screen.Lock(0);
        CWarpRenderer renderer(kPII);
        renderer.SetTarget(&screen);
        renderer.SetViewport(CRect(0, 0, 799, 599));
        renderer.Begin();
        CWarpCube cube(512);
        cube.DrawColour(renderer, camera, panorama.faceList);
        renderer.End();
        screen.Unlock();
    }
    triangle(after);
    before.Lock(0);
    after.Lock(0);
    // Compares the image as one block of 64 x 64 x 2 = 8192 bytes, the same extent the lambda
    // clears.
    EXPECT_EQ(std::memcmp(before.m_pPixels, after.m_pPixels, 64 * 64 * 2), 0);
    uint32_t lit = 0;
    // Guards against two blank images comparing equal. The triangle's area is about 1442 pixels,
    // well above the limit of 500.
    for (int i = 0; i < 64 * 64; ++i) lit += reinterpret_cast<uint16_t*>(before.m_pPixels)[i] != 0;
    EXPECT_GT(lit, 500u);
    before.Unlock();
    after.Unlock();
}

} // namespace
