#include <numbers>

#include <gtest/gtest.h>

#include "engine3d/camera.h"
#include "engine3d/frame.h"
#include "engine3d/screen_rect.h"
#include "test_helpers.h"

namespace {

// Focal length 1 and centre 0: screen coordinates are X/Z and Y/Z.
void UnitCamera(CCamera& camera) {
    camera.SetViewport(CRect(-1000, -1000, 1000, 1000));
    camera.SetCentre(0, 0);
    camera.SetFocal(1, 1);
}

CBox AxisBox(const CVector3& centre, const CVector3& half) {
    CBox box;
    box.centre = centre;
    box.axis[0] = {1, 0, 0};
    box.axis[1] = {0, 1, 0};
    box.axis[2] = {0, 0, 1};
    box.half[0] = half.x;
    box.half[1] = half.y;
    box.half[2] = half.z;
    box.UpdateRadius();
    return box;
}

// A flat box at z = 2 whose exact screen bounds are x in [x0, x1] and y in [y0, y1].
CBox FlatBox(float x0, float x1, float y0, float y1) {
    const float hx = (x1 - x0), hy = (y1 - y0);
    return AxisBox({2 * x0 + hx, 2 * y0 + hy, 2}, {hx, hy, 0});
}

TEST(ScreenRect, BoundsTruncateTowardZeroAndGrowByOne) {
    CCamera camera;
    UnitCamera(camera);
    CFrame frame;
    CScreenRect r = ProjectBoxToScreen(camera, frame, FlatBox(10.25f, 20.75f, 5.0f, 8.875f));
    EXPECT_TRUE(r.visible);
    EXPECT_EQ(r.rect, CRect(9, 4, 21, 9)); // {top 4, bottom 9, right 21, left 9}
    r = ProjectBoxToScreen(camera, frame, FlatBox(-3.5f, 2.0f, -1.0f, 1.0f));
    EXPECT_EQ(r.rect.left, -4);
    EXPECT_EQ(r.rect.right, 3);
    const CScreenRectDepth d = GetBoxScreenRect(camera, frame, FlatBox(-3.5f, 2.0f, -1, 1));
    EXPECT_TRUE(d.visible);
    EXPECT_FLOAT_EQ(d.depth, 0.5f);
}

TEST(ScreenRect, InvisibleBoxes) {
    CCamera camera;
    UnitCamera(camera);
    CFrame frame;
    for (const CBox& box : {AxisBox({0, 0, -10}, {1, 1, 1}), AxisBox({50000, 0, 10}, {1, 1, 1}),
                            AxisBox({0, 0, 0}, {0.5f, 0.5f, 0.5f})}) {
        const CScreenRectDepth r = GetBoxScreenRect(camera, frame, box);
        EXPECT_FALSE(r.visible);
        EXPECT_EQ(r.rect, CRect());
        EXPECT_EQ(r.depth, -3.4028235e38f);
        EXPECT_FALSE(ProjectBoxToScreen(camera, frame, box).visible);
    }
}

TEST(ScreenRect, BoxStraddlingTheNearPlane) {
    CCamera camera;
    UnitCamera(camera);
    CFrame frame;
    // z from 0 to 4: the corners at z = 4 are in front; the edges cross the near plane z = 1.
    const CScreenRectDepth r = GetBoxScreenRect(camera, frame, AxisBox({0, 0, 2}, {2, 1, 2}));
    EXPECT_TRUE(r.visible);
    EXPECT_EQ(r.depth, 1.0f);
    // At z = 1 the crossing lies at x = +-2, y = +-1 on the screen.
    EXPECT_EQ(r.rect, CRect(-3, -2, 3, 2));
}

TEST(ScreenRect, CommonViewOfACameraWithItself) {
    CCamera a;
    a.SetCentre(320, 240);
    a.SetViewport(CRect(0, 0, 639, 479));
    a.m_Frame.SetPosition(RootFrame(), {3, 4, 5});
    const CScreenRect r = CommonViewRect(a, a);
    EXPECT_TRUE(r.visible);
    EXPECT_EQ(r.rect, a.m_Viewport);
    // A camera looking the other way shares nothing.
    CCamera b;
    b.SetCentre(320, 240);
    b.SetViewport(CRect(0, 0, 639, 479));
    b.m_Frame.SetPosition(RootFrame(), {3, 4, 5});
    b.m_Frame.SetOrientation(RootFrame(),
                             CQuat::FromAxisAngle({0, 1, 0}, std::numbers::pi_v<float>));
    const CScreenRect mapped = MapScreenRect(b, a, a.m_Viewport);
    EXPECT_FALSE(mapped.visible);
    EXPECT_EQ(mapped.rect, CRect());
    EXPECT_FALSE(CommonViewRect(a, b).visible);
    // Turned a little: part of the view is shared, inside a's viewport.
    b.m_Frame.SetOrientation(RootFrame(), CQuat::FromAxisAngle({0, 1, 0}, 0.4f));
    const CScreenRect part = CommonViewRect(a, b);
    EXPECT_TRUE(part.visible);
    EXPECT_GT(part.rect.left, 0);
    EXPECT_EQ(part.rect.right, 639);
    EXPECT_EQ(part.rect.top, 0);
}

} // namespace
