#include <gtest/gtest.h>

#include "panorama/warp_cameras.h"

namespace {

CVector3 ToCamera(CCamera& camera, const CVector3& world) {
    CFrame& frame = camera.m_Frame;
    const CQuat rotation = frame.GetOrientation(RootFrame());
    return rotation.InvRotate(world.Sub(frame.GetPosition(RootFrame())));
}

TEST(WarpCamerasTest, FaceCamerasSeeTheirFaces) {
    CWarpCameras cameras(512);
    EXPECT_EQ(cameras.CurrentFace(), -1);
    CCamera& camera = cameras.GetFaceCamera(0);
    EXPECT_EQ(cameras.CurrentFace(), 0);
    EXPECT_EQ(camera.m_CentreX, 256.0f);
    EXPECT_EQ(camera.m_CentreY, 256.0f);
    EXPECT_EQ(camera.m_Near, 1.0f);
    EXPECT_EQ(camera.m_Viewport, CRect(0, 0, 511, 511));
    EXPECT_NEAR(camera.m_Fov * 180.0f / 3.14159265f, 90.22f, 0.01f);

    cameras.GetFrame().SetPosition(RootFrame(), CVector3(5, -2, 7));
    // Straight ahead of each face lands on the projection centre; the face's corner direction
    // lands just inside the 512-pixel picture.
    const CVector3 ahead[6] = {{0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int face = 0; face < 6; ++face) {
        CCamera& c = cameras.GetFaceCamera(face);
        const CVector3 p = ToCamera(c, CVector3(5, -2, 7).Add(ahead[face].Scale(10)));
        const CScreenPoint s = c.Project(p);
        EXPECT_NEAR(s.x, 256.0f, 1e-3f) << face;
        EXPECT_NEAR(s.y, 256.0f, 1e-3f) << face;
        EXPECT_NEAR(p.z, 10.0f, 1e-4f) << face;
    }
    // Face 0 ("ft"): +x of the world is right on the picture, -y (up) is up.
    CCamera& front = cameras.GetFaceCamera(0);
    const CScreenPoint corner = front.Project(ToCamera(front, CVector3(5 + 10, -2 + 10, 7 + 10)));
    EXPECT_GT(corner.x, 510.0f);
    EXPECT_LT(corner.x, 512.0f);
    EXPECT_GT(corner.y, 510.0f);
}

TEST(WarpCamerasTest, SameFaceDoesNotReaim) {
    CWarpCameras cameras(512);
    cameras.GetFaceCamera(3);
    // Turn the frame by hand: asking for face 3 again must leave it alone.
    cameras.GetFrame().SetOrientation(RootFrame(), CQuat());
    cameras.GetFaceCamera(3);
    EXPECT_EQ(cameras.GetFrame().GetOrientation(RootFrame()), CQuat());
    cameras.GetFaceCamera(2);
    cameras.GetFaceCamera(3);
    EXPECT_EQ(cameras.GetFrame().GetOrientation(RootFrame()), cameras.FaceOrientation(3));
}

} // namespace
