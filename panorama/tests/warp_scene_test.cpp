/*
 * Runs a warp scene end to end on a software display: panorama files are put in place, SetWarp
 * loads one and moves the camera, Draw puts it on a 16-bit surface, and single pixels are compared
 * with the fixture's colour and depth for a face. A change of panorama takes two calls of Draw:
 * the first copies the new faces, returns true and clears FacesChanged, the second returns false
 * and renders. The third constructor argument decides whether panoramas stay in m_Panoramas after
 * loading. The remaining tests cover a load that fails and the clipping of cube faces at the near
 * plane.
 */
#include "panorama_fixture.h"

#include <stdexcept>

#include "panorama/warp_scene.h"
#include "platform/display.h"

namespace {

// A scene on a software display of 640 x 480 in r5g6b5.
class WarpSceneTest : public PanoramaFiles {
protected:
    void SetUp() override {
        PanoramaFiles::SetUp();
        m_pDisplay = std::make_unique<CTestDisplay>(true, false, 640, 480);
        ASSERT_TRUE(m_Target.Create(640, 480, ScreenPixelFormat, 0, 1));
        // Centre, viewport and field of view describe the same 640 x 480 picture as m_Target, so
        // pixel (320, 240) lies on the view axis. The viewport names the last column and row, 639
        // and 479, not the size.
        m_Camera.SetCentre(320, 240);
        m_Camera.SetViewport(CRect(0, 0, 639, 479));
        m_Camera.SetFov(1.3264503f, 640, 480, 4, 3);
    }
    void TearDown() override {
        m_pDisplay.reset();
        PanoramaFiles::TearDown();
    }
    // The value is copied out before Unlock because the address is used only while the image is
    // locked. It reads two bytes, so the image must have 16-bit pixels.
    uint16_t Pixel(CImage& image, int x, int y) {
        image.Lock(0);
        const uint16_t v = *reinterpret_cast<uint16_t*>(image.PixelAddress(x, y));
        image.Unlock();
        return v;
    }
    // The packed panorama of the fixture under another name.
    void PutPacked(const std::string& name) { Put(name + ".zqv", BuildZqvFile(PackedFrames())); }

    std::unique_ptr<CTestDisplay> m_pDisplay;
    CMemoryImage m_Target;
    CCamera m_Camera;
};

TEST_F(WarpSceneTest, FirstDrawCopiesTheFacesSecondDraws) {
    PutPacked("a");
    CWarpScene scene("warps\\", CPixelFormat::FromCode(CPixelFormat::CodeZ32), true, false, nullptr,
                     512, 512);
    EXPECT_EQ(scene.GetViewport(), CRect(0, 0, 639, 479));
    EXPECT_FALSE(scene.Draw(m_Camera, &m_Target)); // nothing current
    ASSERT_TRUE(scene.SetWarp("a", m_Camera));
    // SetWarp takes the view point stored in the panorama, x = 7 and z = 9 for the packed fixture,
    // and gives it to the viewer's camera and to the face cameras alike.
    EXPECT_EQ(m_Camera.m_Frame.GetPosition(RootFrame()).x, 7.0f);
    EXPECT_EQ(scene.m_FaceCameras.GetFrame().GetPosition(RootFrame()).z, 9.0f);
    EXPECT_TRUE(scene.FacesChanged());
    EXPECT_TRUE(scene.Draw(m_Camera, &m_Target));
    EXPECT_FALSE(scene.FacesChanged());
    EXPECT_FALSE(scene.Draw(m_Camera, &m_Target));
    // Looking along +z the screen's centre shows face 0.
    EXPECT_EQ(Pixel(m_Target, 320, 240), PackedColour(0));

    // The depth pass writes only where the mask is dirty; the other cells keep the farthest
    // depth (0) that the buffer starts with.
    SoftwareDisplayFlag = true;
    // Only columns 0 to 15 of row 0 become dirty, so (3, 0) must receive a depth while the rows
    // below must keep their 0.
    scene.m_ScreenMask.AddRect(CRect(0, 0, 15, 0));
    CMemoryImage& depth = scene.m_DepthBuffer;
    scene.DrawDepth(m_Camera, nullptr);
    depth.Lock(0);
    const uint32_t inside = *reinterpret_cast<uint32_t*>(depth.PixelAddress(3, 0));
    depth.Unlock();
    // The view looks along face 0's axis: its depth is the face's own, 2^31 / z.
    EXPECT_NEAR(double(inside), PackedDepth(0) + 512.0, (PackedDepth(0) + 512.0) * 0.002);
    depth.Lock(0);
    int written = 0;
    // Row 0 is left out because it holds the dirty cells. The comparison binds tighter than +=, so
    // a nonzero depth adds exactly 1.
    for (int y = 1; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            written += *reinterpret_cast<uint32_t*>(depth.PixelAddress(x, y)) != 0;
    depth.Unlock();
    EXPECT_EQ(written, 0);
}

TEST_F(WarpSceneTest, SoftwareDisplayDrawsIntoTheScenesOwnSurface) {
    PutPacked("a");
    SoftwareDisplayFlag = true;
    CWarpScene scene("warps\\", CPixelFormat::FromCode(CPixelFormat::CodeZ32), false, false,
                     nullptr, 512, 512);
    // The target starts black, so a 0 at its centre after both draws shows that the picture went
    // to the scene's own surface instead.
    m_Target.Lock(0);
    std::memset(m_Target.m_pPixels, 0, 640 * 480 * 2);
    m_Target.Unlock();
    ASSERT_TRUE(scene.SetWarp("a", m_Camera));
    scene.Draw(m_Camera, &m_Target);
    EXPECT_FALSE(scene.Draw(m_Camera, &m_Target));
    EXPECT_EQ(Pixel(m_Target, 320, 240), 0);
    EXPECT_EQ(Pixel(scene.m_OwnSurface, 320, 240), PackedColour(0));
}

TEST_F(WarpSceneTest, CacheKeepsPanoramasAndDecodesFromMemory) {
    PutPacked("a");
    PutLooseFaces("b");
    CWarpScene scene("warps\\", CPixelFormat::FromCode(CPixelFormat::CodeZ32), true, false, nullptr,
                     512, 512);
    ASSERT_TRUE(scene.SetWarp("a", m_Camera));
    CWarp* a = scene.GetCurrent();
    scene.Draw(m_Camera, &m_Target);
    ASSERT_TRUE(scene.SetWarp("A", m_Camera)); // the same one, case ignored: nothing to do
    EXPECT_FALSE(scene.FacesChanged());
    EXPECT_EQ(scene.GetCurrent(), a);
    ASSERT_TRUE(scene.SetWarp("b", m_Camera));
    // Leaving a panorama that came from a packed file puts it back to kPacked with its chunks
    // still in memory. That is why a.zqv can be removed below and SetWarp still succeeds.
    EXPECT_EQ(a->GetState(), CWarp::kPacked);
    EXPECT_TRUE(scene.FacesChanged());
    Remove("a.zqv");
    ASSERT_TRUE(scene.SetWarp("a", m_Camera));
    EXPECT_EQ(scene.GetCurrent(), a);
    // The return to a reuses its entry, so the count stays at one for a and one for b.
    EXPECT_EQ(scene.m_Panoramas.GetCount(), 2);
    EXPECT_EQ(scene.GetCurrent()->GetState(), CWarp::kReady);
    // b came from loose files: it holds no chunks and must read them again.
    EXPECT_EQ(
        static_cast<CWarp*>(scene.m_Panoramas.FindByName("b", nullptr, true, true))->GetState(),
        CWarp::kEmpty);
}

TEST_F(WarpSceneTest, WithoutCacheEverySetWarpLoadsAfresh) {
    PutPacked("a");
    PutPacked("b");
    CWarpScene scene("warps\\", CPixelFormat::FromCode(CPixelFormat::CodeZ32), false, false,
                     nullptr, 512, 512);
    ASSERT_TRUE(scene.SetWarp("a", m_Camera));
    scene.Draw(m_Camera, &m_Target);
    // With nothing kept, even the current name is loaded again, and its faces must be copied again
    // before they can be drawn.
    ASSERT_TRUE(scene.SetWarp("a", m_Camera));
    EXPECT_TRUE(scene.FacesChanged());
    EXPECT_EQ(scene.m_Panoramas.GetCount(), 0);
    ASSERT_TRUE(scene.SetWarp("b", m_Camera));
    Remove("a.zqv");
    // Nothing of a was kept and its file is gone, so the load throws. The exception must leave b
    // as the current panorama.
    EXPECT_THROW(scene.SetWarp("a", m_Camera), std::domain_error);
    EXPECT_STREQ(scene.GetCurrent()->GetName(), "b");
}

TEST_F(WarpSceneTest, FailedSetWarpKeepsTheDisplaySet) {
    PutPacked("a");
    PutLooseFaces("bad");
    const std::string good = BuildFacePicture(512, 512, 16, true, std::vector<uint32_t>(512 * 512));
    Put("baddn.tga", good.substr(0, good.size() - 10)); // a short face: Load fails
    CWarpScene scene("warps\\", CPixelFormat::FromCode(CPixelFormat::CodeZ32), true, false, nullptr,
                     512, 512);
    ASSERT_TRUE(scene.SetWarp("a", m_Camera));
    scene.Draw(m_Camera, &m_Target);
    CWarp* a = scene.GetCurrent();
    EXPECT_FALSE(scene.SetWarp("bad", m_Camera));
    // A failed load must not reach the display set: no copy is pending, a is still current, bad
    // has not stayed in the list, and the next Draw renders a at once.
    EXPECT_FALSE(scene.FacesChanged());
    EXPECT_EQ(scene.GetCurrent(), a);
    EXPECT_EQ(scene.m_Panoramas.GetCount(), 1);
    EXPECT_EQ(Pixel(scene.m_DisplayFaces[0], 5, 5), PackedColour(0));
    EXPECT_FALSE(scene.Draw(m_Camera, &m_Target));
    EXPECT_EQ(Pixel(m_Target, 320, 240), PackedColour(0));
}

TEST_F(WarpSceneTest, NearPlaneClipping) {
    CWarpCube cube(512);
    // Looking along (1, 1, 1): the +x face has one corner behind the near plane.
    const CVector3 axis = CVector3(0, 0, 1).Cross(CVector3(1, 1, 1));
    // The axis is (-1, 1, 0), brought to unit length by 1 / sqrt(2) below, and the angle between
    // +z and (1, 1, 1) is acos(1 / sqrt(3)), about 54.7 degrees.
    const float angle = std::acos(1.0f / std::sqrt(3.0f));
    m_Camera.m_Frame.SetOrientation(
        RootFrame(), CQuat::FromAxisAngle(axis.Scale(1.0f / std::sqrt(axis.LengthSq())), angle));
    cube.RotateCorners(m_Camera);
    // The corners (1, +-1, +-1) of this face lie along the view direction in the proportion 3, 1,
    // 1 and -1, so exactly one is behind the viewer.
    EXPECT_TRUE(cube.QueueFace(5, m_Camera));
    // Cutting off one corner removes a vertex and adds two on the near plane: 4 - 1 + 2 = 5.
    EXPECT_EQ(RasterState.VertexEnd - RasterState.Vertices, 5);
    int clippedPoints = 0;
    for (const CRasterVertex* v = RasterState.Vertices; v != RasterState.VertexEnd; ++v)
        clippedPoints += v->Q == 0.5f;
    EXPECT_EQ(clippedPoints, 2);
    // The identity orientation looks along +z again. The corners are rotated anew before a face is
    // queued because the camera has turned since the last time.
    m_Camera.m_Frame.SetOrientation(RootFrame(), CQuat());
    cube.RotateCorners(m_Camera);
    EXPECT_FALSE(cube.QueueFace(1, m_Camera)); // all four behind
    EXPECT_TRUE(cube.QueueFace(0, m_Camera));
    EXPECT_EQ(RasterState.VertexEnd - RasterState.Vertices, 4);
}

} // namespace
