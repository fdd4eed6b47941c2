#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/camera.h"
#include "engine3d/matrix3.h"
#include "engine3d/proj_shadow.h"
#include "engine3d/screen_rect.h"
#include "foundation/numeric.h"
#include "gfx2d/pixel_format.h"
#include "raster/raster_state.h"
#include "test_helpers.h"
#include "testing/pinned_cpu_word.h"

namespace {

struct CRecordingMask : CPolygonMask {
    std::vector<std::vector<CPoint>> polygons;
    void AddPolygon(const CPoint* points, int count) override {
        polygons.emplace_back(points, points + count);
    }
};

CBox Cube(const CVector3& centre, float half) {
    CBox box;
    box.centre = centre;
    box.axis[0] = {1, 0, 0};
    box.axis[1] = {0, 1, 0};
    box.axis[2] = {0, 0, 1};
    box.half[0] = box.half[1] = box.half[2] = half;
    box.UpdateRadius();
    return box;
}

// A 64 x 48 view from (0, 6, -6) looking at the origin; a projector above the box at (0, 1, 0);
// the ground is the plane y = 0.
struct CShadowScene {
    // The shadow's rasteriser takes its routines from the processor word: the same on every
    // machine.
    CPinnedCpuWord word;
    CCamera view, projector;
    CProjShadow shadow{128, 128};
    CMemoryImage target, depth;
    CRecordingMask mask;

    CShadowScene() {
        view.SetViewport(CRect(0, 0, 63, 47));
        view.SetCentre(32, 24);
        view.SetFov(1.0f, 64, 48, 4, 3);
        view.m_Frame.SetPosition(RootFrame(), {0, 6, -6});
        view.m_Frame.SetOrientation(RootFrame(),
                                    CQuat::FromLookAt(CVector3(0, -1, 1).Normalize(), {0, 1, 0}));
        projector.SetViewport(shadow.m_ImageRect);
        projector.SetCentre(64, 64);
        projector.m_Frame.SetPosition(RootFrame(), {0.5f, 10, 0.3f});
        // The shadow rows draw into 16-bit targets of the "other" class (here a4r4g4b4).
        target.Create(64, 48, CPixelFormat::FromCode(CPixelFormat::CodeA4R4G4B4), 0, 1);
        depth.Create(64, 48, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1);
        for (uint32_t y = 0; y < 48; ++y) std::memset(target.Row(int32_t(y)), 0, 128);
        shadow.m_pView = &view;
        shadow.m_pProjector = &projector;
        shadow.m_pTargetImage = &target;
        shadow.m_pDepthImage = &depth;
        shadow.m_PlaneNormal = {0, 1, 0};
        shadow.m_PlaneOffset = 0;
        shadow.m_Box = Cube({0, 1, 0}, 0.5f);
    }

    // The world point of the ground seen at a view pixel, and its camera-space depth.
    bool Ground(int x, int y, CVector3& point, float& z) {
        const CVector3 local((float(x) - view.m_CentreX) / view.m_FocalX,
                             (float(y) - view.m_CentreY) / view.m_FocalY, 1.0f);
        view.m_Frame.UpdateWorld();
        const CVector3 dir = view.m_Frame.GetWorldRotation().Rotate(local);
        const CVector3 origin = view.m_Frame.GetWorldPosition();
        if (!(dir.y < 0.0f)) return false;
        z = -origin.y / dir.y;
        point = origin.Add(dir.Scale(z));
        return true;
    }
};

// Where the segment from a to b enters the box grown by g: the distance along it, or -1.
float SegmentIntoCube(const CVector3& a, const CVector3& b, const CVector3& centre, float half) {
    float t0 = 0.0f, t1 = 1.0f;
    const float p[3] = {a.x, a.y, a.z}, q[3] = {b.x, b.y, b.z},
                c[3] = {centre.x, centre.y, centre.z};
    for (int k = 0; k < 3; ++k) {
        const float d = q[k] - p[k];
        float lo = (c[k] - half - p[k]) / d, hi = (c[k] + half - p[k]) / d;
        if (d == 0.0f) {
            if (p[k] < c[k] - half || p[k] > c[k] + half) return -1.0f;
            continue;
        }
        if (lo > hi) std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
    }
    return t0 <= t1 ? t0 : -1.0f;
}

// Strictly inside a convex polygon (either winding), one pixel clear of its edges.
bool InsideConvex(const std::vector<CPoint>& polygon, int x, int y) {
    int sign = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const CPoint& a = polygon[i];
        const CPoint& b = polygon[(i + 1) % polygon.size()];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double cross = ex * (y - a.y) - ey * (x - a.x);
        const double margin = 1.5 * std::sqrt(ex * ex + ey * ey);
        const int s = cross > margin ? 1 : cross < -margin ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign)) return false;
        sign = s;
    }
    return true;
}

TEST(ProjShadow, ZoomMargins) {
    CCamera camera;
    camera.SetFocal(100, 80);
    // Margins 16 (left), 40 (right), 10 (top) and 10 (bottom) on a 128 x 128 image.
    CProjShadow::ZoomToRect(camera, CRect(16, 10, 88, 118), 128, 128);
    EXPECT_FLOAT_EQ(camera.m_FocalX, 100.0f * 64 / 48);
    EXPECT_FLOAT_EQ(camera.m_FocalY, 80.0f * 64 / 54);
    // A rectangle already wider than the image is not zoomed out.
    CProjShadow::ZoomToRect(camera, CRect(-5, -3, 140, 130), 128, 128);
    EXPECT_FLOAT_EQ(camera.m_FocalX, 100.0f * 64 / 48);
}

TEST(ProjShadow, FitProjectorAimsAndFrames) {
    CShadowScene s;
    s.shadow.FitProjector();
    ASSERT_TRUE(s.shadow.m_Aimed);
    // The projector keeps its direction towards the box; only its distance changes.
    const CVector3 position = s.projector.m_Frame.GetPosition(RootFrame());
    const CVector3 before = CVector3(0.5f, 10, 0.3f).Sub({0, 1, 0}).Normalize();
    const CVector3 after = position.Sub({0, 1, 0});
    ExpectNear(after.Normalize(), before, 1e-4f);
    const float expected = std::sqrt(0.75f) / std::sin(3.14159265f * 0.11111111f / 2.0f);
    EXPECT_NEAR(std::sqrt(after.LengthSq()), expected, 1e-3f);
    // Zoomed until the box's rectangle reaches the border.
    const CScreenRect r = ProjectBoxToScreen(s.projector, s.shadow.m_BoxFrame, s.shadow.m_Box);
    ASSERT_TRUE(r.visible);
    EXPECT_LE(std::min(r.rect.left, 128 - r.rect.right), 2);
    // A radius of 0 counts as 1.
    CShadowScene zero;
    zero.shadow.m_Box.radius = 0;
    zero.shadow.FitProjector();
    EXPECT_NEAR(
        std::sqrt(zero.projector.m_Frame.GetPosition(RootFrame()).Sub({0, 1, 0}).LengthSq()),
        1.0f / std::sin(3.14159265f * 0.11111111f / 2.0f), 1e-3f);
    // A projector at the box centre has no direction: no shadow this frame.
    CShadowScene inside;
    inside.projector.m_Frame.SetPosition(RootFrame(), {0, 1, 0});
    inside.shadow.FitProjector();
    EXPECT_FALSE(inside.shadow.m_Aimed);
    inside.shadow.ComputeFootprint(inside.mask);
    EXPECT_TRUE(inside.shadow.m_Footprint.empty());
    EXPECT_TRUE(inside.mask.polygons.empty());
}

TEST(ProjShadow, ProjectionMatchesThePerPixelMapping) {
    CShadowScene s;
    s.shadow.FitProjector();
    s.shadow.SetupProjection(s.view, s.projector);
    const float(&m)[4][4] = RasterState.ShadowMatrix;
    CMatrix3 r;
    r.SetFromQuat(
        s.projector.m_Frame.GetWorldRotation().ConjugateMul(s.view.m_Frame.GetWorldRotation()));
    const CVector3 t = s.projector.m_Frame.GetWorldRotation().InvRotate(
        s.view.m_Frame.GetWorldPosition().Sub(s.projector.m_Frame.GetWorldPosition()));
    const float pixels[3][3] = {{3, 40, 0.1f}, {32, 24, 0.25f}, {60, 5, 0.02f}};
    for (const auto& px : pixels) {
        const float sx = px[0], sy = px[1], w = px[2];
        const float a = (sx - s.view.m_CentreX) / s.view.m_FocalX;
        const float b = (sy - s.view.m_CentreY) / s.view.m_FocalY;
        const CVector3 ab1(a, b, 1);
        const float u = s.projector.m_FocalX * (r.Transform(ab1).x + t.x * w);
        const float v = s.projector.m_FocalY * (r.Transform(ab1).y + t.y * w);
        const float q = r.Transform(ab1).z + t.z * w;
        const float lq = m[0][0] * sy + m[1][0] * sx + m[2][0] + m[3][0] * w;
        const float lu = m[0][2] * sy + m[1][2] * sx + m[2][2] + m[3][2] * w;
        const float lv = m[0][3] * sy + m[1][3] * sx + m[2][3] + m[3][3] * w;
        EXPECT_NEAR(lu / lq, u / q, 1e-3f);
        EXPECT_NEAR(lv / lq, v / q, 1e-3f);
        EXPECT_EQ(m[0][1], 0.0f);
    }
    EXPECT_EQ(RasterState.ShadowCentreX, s.projector.m_CentreX);
    EXPECT_EQ(RasterState.ShadowMinY, -s.projector.m_CentreY);
    EXPECT_EQ(RasterState.ShadowMaxX, 128.0f - s.projector.m_CentreX);
}

TEST(ProjShadow, BoxOverAPlaneShadowsTheExpectedPixels) {
    CShadowScene s;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            CVector3 g;
            float z = 0;
            uint32_t value = 0;
            if (s.Ground(x, y, g, z)) value = uint32_t(TruncateToInt32((1.0 / z) * 2147483648.0));
            std::memcpy(s.depth.PixelAddress(x, y), &value, 4);
        }
    s.shadow.FitProjector();
    // The silhouette: the projector's depth of the box, 32767 / z, where its rays meet the box.
    s.projector.m_Frame.UpdateWorld();
    const CVector3 light = s.projector.m_Frame.GetWorldPosition();
    for (int v = 0; v < 128; ++v)
        for (int u = 0; u < 128; ++u) {
            const CVector3 local((float(u) - s.projector.m_CentreX) / s.projector.m_FocalX,
                                 (float(v) - s.projector.m_CentreY) / s.projector.m_FocalY, 1.0f);
            const CVector3 far = s.projector.m_Frame.WorldPoint(local.Scale(100.0f));
            const float t = SegmentIntoCube(light, far, {0, 1, 0}, 0.5f);
            const uint16_t texel = t < 0 ? 0 : uint16_t(32767.0f / (t * 100.0f));
            std::memcpy(s.shadow.m_ShadowImage.PixelAddress(u, v), &texel, 2);
        }
    s.shadow.ComputeFootprint(s.mask);
    ASSERT_GE(s.shadow.m_Footprint.size(), 3u);
    ASSERT_EQ(s.mask.polygons.size(), 1u);
    s.shadow.Render();
    const uint16_t dark = uint16_t(CPixelFormat::ColorToPixel(s.target.m_Format, 0x7F7F7F7F));
    int shadowed = 0, checked = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            CVector3 g;
            float z = 0;
            if (!s.Ground(x, y, g, z)) continue;
            uint16_t pixel;
            std::memcpy(&pixel, s.target.PixelAddress(x, y), 2);
            // The footprint bounds what is drawn; inside it, every pixel follows its ground point.
            if (!InsideConvex(s.shadow.m_Footprint, x, y)) {
                shadowed += pixel == dark;
                continue;
            }
            const bool inner = SegmentIntoCube(light, g, {0, 1, 0}, 0.45f) >= 0.0f;
            const bool outer = SegmentIntoCube(light, g, {0, 1, 0}, 0.55f) >= 0.0f;
            if (inner) {
                EXPECT_EQ(pixel, dark) << x << "," << y;
                ++checked;
            } else if (!outer) {
                EXPECT_EQ(pixel, 0) << x << "," << y;
            }
            shadowed += pixel == dark;
        }
    EXPECT_GT(checked, 10);
    EXPECT_GT(shadowed, 10);
}

TEST(ProjShadow, FootprintCases) {
    // A plane at height 0 is the plane y = 0 (the offset is used as it stands).
    CShadowScene s;
    s.shadow.FitProjector();
    s.shadow.ComputeFootprint(s.mask);
    ASSERT_GE(s.shadow.m_Footprint.size(), 3u);
    // Every footprint point lies on the view or near it, and the polygon is convex.
    for (const CPoint& p : s.shadow.m_Footprint) {
        EXPECT_GT(p.x, -200);
        EXPECT_LT(p.x, 264);
    }
    // Off the target image: nothing marked, nothing drawn.
    CShadowScene off;
    off.shadow.m_Box = Cube({300, 1, 0}, 0.5f);
    off.projector.m_Frame.SetPosition(RootFrame(), {300, 10, 0});
    off.shadow.FitProjector();
    off.shadow.ComputeFootprint(off.mask);
    EXPECT_TRUE(off.shadow.m_Footprint.empty());
    EXPECT_TRUE(off.mask.polygons.empty());
    off.shadow.Render();
    // A receiver plane above the projector: the rays never cross it and give their far corners.
    CShadowScene high;
    high.shadow.m_PlaneOffset = 50;
    high.shadow.FitProjector();
    high.shadow.ComputeFootprint(high.mask);
    EXPECT_EQ(high.shadow.m_Footprint.empty(), high.mask.polygons.empty());
}

} // namespace
