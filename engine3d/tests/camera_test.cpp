/*
 * Checks the camera's lens settings, projection and clip codes against values worked out for a 640
 * by 480 screen. In a clip code the bits 0x01, 0x02, 0x04 and 0x08 stand for the left, top, right
 * and bottom sides, 0x10 for near and 0x20 for far, while 0x40 marks a sphere or box wholly
 * outside. Tests set the kind, focal length and distances first, since the codes depend on them.
 */
#include <cstdint>
#include <numbers>

#include <gtest/gtest.h>

#include "engine3d/camera.h"
#include "engine3d/transform.h"
#include "test_helpers.h"

namespace {

CCamera ScreenCamera() {
    CCamera camera;
    camera.SetCentre(320, 240);
    camera.SetViewport(CRect(0, 0, 639, 479));
    return camera;
}

TEST(Camera, Defaults) {
    CCamera camera;
    EXPECT_NEAR(camera.m_FocalX, 409.58133f, 1e-3f);
    EXPECT_NEAR(camera.m_FocalY, 409.58133f, 1e-3f);
    // far / (far - near) is 32000 / 31999; the second term is near times that, so with near 1 both
    // are equal.
    EXPECT_FLOAT_EQ(camera.m_DepthA, 1.0000312f);
    EXPECT_FLOAT_EQ(camera.m_DepthB, 1.0000312f);
    EXPECT_EQ(camera.m_Near, 1.0f);
    EXPECT_EQ(camera.m_Far, 32000.0f);
    EXPECT_EQ(camera.Kind(), CCamera::kPerspective);
    EXPECT_EQ(camera.m_Frame.GetParent(), &RootFrame());
}

TEST(Camera, SlopesAreOnePixelWiderThanTheViewport) {
    const CCamera camera = ScreenCamera();
    // Times the focal length 409.58 the four slopes are -321, 320, -241 and 240 pixels from the
    // centre, one pixel beyond columns 0 and 639 and rows 0 and 479.
    EXPECT_NEAR(camera.m_LeftSlope, -0.78373f, 1e-5f);
    EXPECT_NEAR(camera.m_RightSlope, 0.78129f, 1e-5f);
    EXPECT_NEAR(camera.m_TopSlope, -0.58841f, 1e-5f);
    EXPECT_NEAR(camera.m_BottomSlope, 0.58596f, 1e-5f);
    EXPECT_NEAR(camera.m_LeftNormal.LengthSq(), 1.0f, 1e-6f);
    // The side normals point out of the view: a point far to the left has a positive distance from
    // the left plane and a negative one from the right.
    EXPECT_GT(camera.m_LeftNormal.Dot({-10, 0, 1}), 0.0f);
    EXPECT_LT(camera.m_RightNormal.Dot({-10, 0, 1}), 0.0f);
}

TEST(Camera, Setters) {
    CCamera camera = ScreenCamera();
    camera.SetNear(0.5f);
    EXPECT_EQ(camera.m_Near, 1.0f);
    camera.SetNear(2.0f);
    camera.SetFar(1000.0f);
    EXPECT_EQ(camera.m_EyeFar, 1000.0f);
    EXPECT_FLOAT_EQ(camera.m_DepthA, 1000.0f / 998.0f);
    EXPECT_FLOAT_EQ(camera.m_DepthB, 2.0f * 1000.0f / 998.0f);
    // A width of -1 keeps the size and aspect set before, so the sevens have no effect.
    camera.SetFov(1.0f, -1, 7, 7, 7);
    EXPECT_EQ(camera.m_Width, 640);
    EXPECT_EQ(camera.m_AspectX, 4);
    EXPECT_NEAR(camera.m_FocalX, 640.0f / (2.0f * std::tan(0.5f)), 1e-3f);
    // 800 x 600 on a 16:9 display: the vertical focal length follows the pixel shape.
    camera.SetFov(1.0f, 800, 600, 16, 9);
    EXPECT_NEAR(camera.m_FocalY, camera.m_FocalX * 0.75f, 1e-3f);
    camera.SetFocal(100, 50);
    EXPECT_EQ(camera.m_InvFocalY, 0.02f);
}

TEST(Camera, ProjectAndUnprojectRoundTrip) {
    const CCamera camera = ScreenCamera();
    const CVector3 p(3, -2, 17);
    const CScreenPoint s = camera.Project(p);
    EXPECT_NEAR(s.x, 320 + camera.m_FocalX * 3 / 17, 1e-3f);
    EXPECT_NEAR(s.w, 1.0f / 17, 1e-7f);
    // w is 1 / z, which lets Unproject recover the depth that x and y alone have lost.
    ExpectNear(camera.Unproject(s.x, s.y, s.w), p, 1e-4f);

    CCamera parallel = ScreenCamera();
    parallel.m_Kind = CCamera::kParallel;
    parallel.SetFocal(10, 10);
    const CScreenPoint q = parallel.Project(p);
    // Nothing is divided by depth here: x is 320 + 10 * 3 and y is 240 - 10 * 2.
    EXPECT_FLOAT_EQ(q.x, 350);
    EXPECT_FLOAT_EQ(q.y, 220);
    ExpectNear(parallel.Unproject(q.x, q.y, q.w), p, 1e-4f);
}

// Outcodes of points inside and outside each plane of a perspective camera (near 2, far 1000).
TEST(Camera, ClipPoint) {
    CCamera camera = ScreenCamera();
    camera.SetNear(2.0f);
    camera.SetFar(1000.0f);
    // Bits add up when a point is outside several planes: (-9, 7, 1) is left 0x01, bottom 0x08 and
    // near 0x10, together 0x19. A point exactly on the near plane, z = 2, counts as inside.
    struct Case {
        CVector3 p;
        uint32_t code;
    } const cases[] = {
        {{0, 0, 10}, 0},     {{0, 0, 1}, 0x10},           {{0, 0, 2}, 0},      {{0, 0, 1001}, 0x20},
        {{-9, 0, 10}, 0x01}, {{9, 0, 10}, 0x04},          {{0, -7, 10}, 0x02}, {{0, 7, 10}, 0x08},
        {{-9, 7, 1}, 0x19},  {{2000, -1500, 2000}, 0x26},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera.ClipPoint(c.p), c.code) << c.p.x << "," << c.p.y << "," << c.p.z;

    // The other kinds compare the projected point with the viewport itself.
    CCamera parallel = ScreenCamera();
    parallel.m_Kind = CCamera::kParallel;
    parallel.SetFocal(10, 10);
    // 31.9 * 10 + 320 is 639, still inside; 32.0 gives 640 and is out.
    EXPECT_EQ(parallel.ClipPoint({31.9f, 0, 5}), 0u);
    EXPECT_EQ(parallel.ClipPoint({32.0f, 0, 5}), 0x04u);
    EXPECT_EQ(parallel.ClipPoint({0, -24.1f, 5}), 0x02u);
    CCamera unknown;
    unknown.m_Kind = 3;
    EXPECT_EQ(unknown.ClipPoint({0, 0, -5}), 0u);
}

TEST(Camera, ClipSphere) {
    CCamera camera = ScreenCamera();
    EXPECT_EQ(camera.ClipSphere({0, 0, 10}, 1), 0u);
    camera.SetNear(2.0f);
    EXPECT_EQ(camera.ClipSphere({0, 0, 1}, 0.5f), 0x40u);
    EXPECT_EQ(camera.ClipSphere({0, 0, 2.5f}, 1), 0x10u);
    camera.SetFar(1000.0f);
    EXPECT_EQ(camera.ClipSphere({0, 0, 1002}, 3), 0x20u);
    EXPECT_EQ(camera.ClipSphere({0, 0, 1004}, 3), 0x40u);
    // Distance outside the left plane equal to the radius: the plane's bit, not 0x40.
    const CVector3 n = camera.m_LeftNormal;
    const CVector3 onPlane(-0.78373f * 100.0f, 0, 100);
    const CVector3 outside = onPlane.Add(n.Scale(5.0f));
    // Measured rather than taken as 5, because the slope above is rounded and onPlane is only
    // close to the plane.
    const float d = n.Dot(outside);
    EXPECT_EQ(camera.ClipSphere(outside, d), 0x01u);
    EXPECT_EQ(camera.ClipSphere(outside, d * 0.99f), 0x40u);
    EXPECT_EQ(camera.ClipSphere({0, 0, 100}, 100), 0x1Fu);
    EXPECT_EQ(camera.ClipSphere({0, 70, 100}, 10), 0x08u);

    CCamera parallel = ScreenCamera();
    parallel.m_Kind = CCamera::kParallel;
    parallel.SetFocal(10, 10);
    // A circle whose centre is inside gets no side bit even across an edge.
    EXPECT_EQ(parallel.ClipSphere({31, 0, 10}, 5), 0u);
    // The centre is 11 pixels past the edge and the radius 50 pixels, so the circle reaches back
    // in; the next one is 81 past with a radius of 5.
    EXPECT_EQ(parallel.ClipSphere({33, 0, 10}, 5), 0x04u);
    EXPECT_EQ(parallel.ClipSphere({40, 0, 10}, 0.5f), 0x40u);
    EXPECT_EQ(parallel.ClipSphere({0, -30, 50}, 10), 0x02u);
}

TEST(Camera, ClipBox) {
    CCamera camera = ScreenCamera();
    camera.SetNear(2.0f);
    camera.SetFar(1000.0f);
    CBox box;
    box.axis[0] = {1, 0, 0};
    box.axis[1] = {0, 1, 0};
    box.axis[2] = {0, 0, 1};
    box.half[0] = box.half[1] = box.half[2] = 0.5f;
    box.UpdateRadius();
    CFrame placed;
    struct Case {
        CVector3 at;
        uint32_t code;
    } const cases[] = {
        {{0, 0, 10}, 0},      {{0, 0, 1}, 0x40}, // between the camera and the near plane
        {{0, 0, 2}, 0x10},    {{0, 0, 999.8f}, 0x20}, {{0, 0, 1000.2f}, 0x20},
        {{0, 0, 1001}, 0x40}, {{-8, 0, 10}, 0x01},    {{-20, 0, 10}, 0x40},
        {{8, 0, 10}, 0x04},   {{0, -6, 10}, 0x02},    {{0, 6, 10}, 0x08},
    };
    for (const Case& c : cases) {
        placed.SetPosition(RootFrame(), c.at);
        EXPECT_EQ(camera.ClipBox(placed, box), c.code) << c.at.x << "," << c.at.y << "," << c.at.z;
        CTransform t;
        // The camera's frame comes first, so t carries box points into camera space; this ready
        // transform must give the same code as the frame does.
        t.SetRelative(camera.m_Frame, placed, CTransform::kAll);
        EXPECT_EQ(camera.ClipBoxXf(t, box), c.code);
    }
    // The camera's own pose: turned half round, the box behind it comes into view.
    camera.m_Frame.SetOrientation(RootFrame(),
                                  CQuat::FromAxisAngle({0, 1, 0}, std::numbers::pi_v<float>));
    placed.SetPosition(RootFrame(), {0, 0, -10});
    EXPECT_EQ(camera.ClipBox(placed, box), 0u);
    // Scaled frame: a box 40 wide reaches the sides.
    placed.SetScale(RootFrame(), 40.0f);
    // Seen from the camera the box runs from z -10 to 30, so near is crossed as well.
    EXPECT_EQ(camera.ClipBox(placed, box), 0x1Fu);
}

} // namespace

namespace {

CBox UnitBox() {
    CBox box;
    box.axis[0] = {1, 0, 0};
    box.axis[1] = {0, 1, 0};
    box.axis[2] = {0, 0, 1};
    box.half[0] = box.half[1] = box.half[2] = 0.5f;
    // Must follow the halves, from which the radius is derived: sqrt(0.75), about 0.87.
    box.UpdateRadius();
    return box;
}

// An eye-point camera projects centrally from its eye onto the plane z = 0 and measures its
// side planes from the eye.
TEST(Camera, EyePointKinds) {
    CCamera camera = ScreenCamera();
    camera.m_Kind = CCamera::kEyePointFixedFar;
    camera.m_EyeZ = 100.0f;
    camera.SetFocal(1, 1);
    // The point is halfway between the plane and the eye, so its offset 10 doubles to 20 and x is
    // 340.
    const CScreenPoint s = camera.Project({10, 0, 50});
    EXPECT_FLOAT_EQ(s.x, 340.0f);
    EXPECT_FLOAT_EQ(s.y, 240.0f);
    EXPECT_FLOAT_EQ(s.w, 1.0f / 50);
    EXPECT_EQ(camera.Unproject(s.x, s.y, s.w), CVector3());
    EXPECT_EQ(camera.ClipPoint({10, 0, 50}), 0u);
    EXPECT_EQ(camera.ClipPoint({170, 0, 50}), 0x04u);
    CFrame placed;
    placed.SetPosition(RootFrame(), {0, 0, 50});
    EXPECT_EQ(camera.ClipBox(placed, UnitBox()), 0u);
    placed.SetPosition(RootFrame(), {-700, 0, 50});
    EXPECT_EQ(camera.ClipBox(placed, UnitBox()), 0x40u);
    EXPECT_EQ(camera.ClipSphere({0, 0, 50}, 1), 0u);
    // Kind 4 measures its far distance from the eye.
    camera.m_Kind = CCamera::kEyePoint;
    // Far becomes 100 - 30 = 70. The kind must be set before this call, as it decides how the
    // distance is taken.
    camera.SetFar(30.0f);
    EXPECT_EQ(camera.m_Far, 70.0f);
}

TEST(Camera, ParallelBoxIsTestedAsItsSphere) {
    CCamera camera = ScreenCamera();
    camera.m_Kind = CCamera::kParallel;
    camera.SetFocal(10, 10);
    CFrame placed;
    placed.SetPosition(RootFrame(), {31.5f, 0, 10});
    EXPECT_EQ(camera.ClipBox(placed, UnitBox()), 0u);
    placed.SetPosition(RootFrame(), {33, 0, 10});
    // The centre is 11 pixels past the edge and the radius only 8.7 pixels, so the sphere is
    // wholly outside.
    EXPECT_EQ(camera.ClipBox(placed, UnitBox()), 0x40u);
    // A box without a radius counts as radius 1.
    CBox flat = UnitBox();
    flat.radius = 0.0f;
    placed.SetPosition(RootFrame(), {32.5f, 0, 10});
    // 6 pixels past the edge is within the 10 pixels of radius 1; a radius taken as 0 would give
    // 0x40.
    EXPECT_EQ(camera.ClipBox(placed, flat), 0x04u);
}

} // namespace
