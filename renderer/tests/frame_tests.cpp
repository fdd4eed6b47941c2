/*
 * Draws whole frames with the scene renderer and reads back 16-bit pixels, entity counters or
 * logged calls to see how panorama, meshes and viewport combine. Each test calls Open before it
 * uses the renderer or the panorama. The first Draw after that shows the new panorama, so a test
 * that needs a settled picture draws more than once. The viewport, the entities and the target
 * carry over from draw to draw within a test, which makes the order of its steps matter.
 */
#include "scene_fixture.h"

namespace {

struct CFrameTest : CSceneFixture {
    CRenderMaterial Red;
    CMesh Cube;

    void SetUp() override {
        CSceneFixture::SetUp();
        Red.colour = {1.0f, 0.0f, 0.0f, 1.0f};
        // Emissive red needs no lamp: full red packs to 31 << 11 = 0xF800, the exact value the
        // tests look for.
        Red.lighting.emissive = {1.0f, 0.0f, 0.0f, 1.0f};
        BuildRenderCube(Cube, 1.0f, {&Red}, m_Materials);
    }
    // The direction the camera of panorama face i looks along.
    CVector3 FaceAxis(int face) {
        // The face camera looks along its own +z, so turning (0, 0, 1) by its orientation in the
        // root frame gives the direction in root terms.
        return m_Panorama->m_FaceCameras.GetFaceCamera(face)
            .m_Frame.GetOrientation(RootFrame())
            .Rotate({0.0f, 0.0f, 1.0f});
    }
    // Scans the whole target, not just the viewport, and counts exact matches only: a shaded or
    // blended red is not counted.
    int CountPixels(uint16_t value) {
        int n = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) n += Pixel(m_Target, x, y) == value;
        return n;
    }
};

TEST_F(CFrameTest, VisibleFacesMaskComesFromThePanoramaDepthFaceByFace) {
    Open(0);
    // Point the view along face 4's axis: an entity there is seen in face 4 only.
    const CVector3 axis = FaceAxis(4);
    m_Camera.m_Camera.m_Frame.SetOrientation(
        RootFrame(),
        m_Panorama->m_FaceCameras.GetFaceCamera(4).m_Frame.GetOrientation(RootFrame()));
    // Both entities lie on the same axis, so only distance separates them: 2.5 is in front of the
    // panorama's depth there, 30 is behind it.
    CFakeRenderEntity& front = AddEntity(Cube, axis.Scale(2.5f), 0.5f);
    CFakeRenderEntity& behindWall = AddEntity(Cube, axis.Scale(30.0f), 0.5f);
    CCamera view = m_Renderer->MakeViewCamera(m_Camera);
    m_Renderer->MarkVisible(front, view);
    m_Renderer->MarkVisible(behindWall, view);
    // Face i owns bit i of the mask, so face 4 alone gives 1 << 4 = 0x10.
    EXPECT_EQ(front.m_VisibleFaces, 0x10u);
    EXPECT_EQ(behindWall.m_VisibleFaces, 0u);
    EXPECT_TRUE(m_Panorama->m_ScreenMask.m_Dirty);
    // Seen in its face but off the viewport: the bit is set, no dirty cell is added.
    m_Panorama->m_ScreenMask.Clear();
    // The entity lies on the view axis, far from this 20 x 20 corner. The view camera made earlier
    // is passed again, so only the viewport differs.
    m_Renderer->SetViewport(0, 0, 20, 20);
    m_Renderer->MarkVisible(front, view);
    EXPECT_EQ(front.m_VisibleFaces, 0x10u);
    EXPECT_FALSE(m_Panorama->m_ScreenMask.m_Dirty);
}

TEST_F(CFrameTest, AnEntityHiddenBehindThePanoramaIsNotDrawn) {
    Open(0);
    CFakeRenderEntity& hidden = AddEntity(Cube, {0.0f, 0.0f, 20.0f}, 3.0f);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr); // copies the new panorama's faces
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    EXPECT_EQ(hidden.m_VisibleFaces, 0u);
    // No level of detail was chosen, so the mesh pass did not take the entity up at all; the pixel
    // count alone could not tell that from an overdrawn mesh.
    EXPECT_EQ(hidden.m_LevelSelections, 0);
    EXPECT_EQ(CountPixels(0xF800), 0);
    CFakeRenderEntity& seen = AddEntity(Cube, {0.0f, 0.0f, 4.0f}, 0.5f);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    EXPECT_NE(seen.m_VisibleFaces, 0u);
    EXPECT_GT(CountPixels(0xF800), 100);
    // The cube stands straight ahead, so it must cover the centre of the 320 x 240 target.
    EXPECT_EQ(Pixel(m_Target, 160, 120), 0xF800);
}

TEST_F(CFrameTest, FixedDecorIsBakedOnlyInTheFrameThatShowsANewPanorama) {
    Open(0);
    CFakeRenderEntity& decor = AddEntity(Cube, {0.0f, 0.0f, 4.0f}, 0.5f);
    decor.m_List = 3;
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    // The first draw uses up the change, which is why the second one below has no reason to bake
    // again.
    EXPECT_FALSE(m_Panorama->FacesChanged());
    int baked = 0;
    for (const std::string& call : m_Objects.m_Calls) baked += call == "FirstEntityInList 3 7";
    EXPECT_EQ(baked, 1);
    // The decor is part of the panorama now: drawn by the warp, never by the mesh pass.
    EXPECT_EQ(Pixel(m_Target, 160, 120), 0xF800);
    EXPECT_EQ(decor.m_LevelSelections, 0);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    // The call log runs on across draws, so the total is counted afresh: still 1 means that the
    // second draw added no baking walk.
    baked = 0;
    for (const std::string& call : m_Objects.m_Calls) baked += call == "FirstEntityInList 3 7";
    EXPECT_EQ(baked, 1);
    EXPECT_EQ(Pixel(m_Target, 160, 120), 0xF800);
}

TEST_F(CFrameTest, EachDrawClipsTheViewportToItsTargetAndLeavesTheRestAlone) {
    Open(0);
    AddEntity(Cube, {0.0f, 0.0f, 4.0f}, 0.5f);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    struct CCase {
        int32_t x, y, w, h;
        bool drawn;
    };
    const CCase cases[] = {{100, 60, 120, 120, true},  // inside: only that rectangle
                           {250, 200, 400, 400, true}, // running off the right and bottom
                           {-50, -50, 100, 100, true}, // off the left and top
                           {400, 300, 50, 50, false},  // wholly outside: nothing
                           {10, 10, 0, 5, false}};     // empty
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.x);
        // A marker value to tell written pixels from untouched ones.
        Fill(m_Target, 0x1234);
        m_Renderer->SetViewport(c.x, c.y, c.w, c.h);
        m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
        // Rectangle edges are inclusive, hence the - 1. The second case spans x 250 to 649 and y
        // 200 to 639, cut to 319 and 239, which leaves 70 x 40 pixels.
        const CClipRect inside =
            IntersectRects(CRect(c.x, c.y, c.x + c.w - 1, c.y + c.h - 1), m_Target.Bounds());
        int changed = 0, outside = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                // When nothing should be drawn, this is false everywhere, so any changed pixel
                // counts as outside.
                const bool in = c.drawn && inside.nonEmpty && x >= inside.rect.left &&
                                x <= inside.rect.right && y >= inside.rect.top &&
                                y <= inside.rect.bottom;
                const bool kept = Pixel(m_Target, x, y) == 0x1234;
                changed += in && !kept;
                outside += !in && !kept;
            }
        EXPECT_EQ(outside, 0);
        if (c.drawn) {
            EXPECT_GT(changed, 0);
        }
        int32_t x, y, w, h;
        m_Renderer->GetViewport(x, y, w, h);
        // Clipping is worked out per draw and not stored: the viewport reads back as it was set,
        // negative or oversized.
        EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({c.x, c.y, c.w, c.h}));
    }
}

TEST_F(CFrameTest, DrawSoftwareCopiesTheViewportRectangleIntoTheCapture) {
    Open(0);
    AddEntity(Cube, {0.5f, 0.3f, 4.0f}, 0.5f);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    m_Renderer->SetViewport(100, 60, 80, 60);
    // Redraws the target through the same viewport as the capture, so that capture pixel (0, 0)
    // corresponds to target pixel (100, 60).
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    CMemoryImage capture;
    ASSERT_TRUE(capture.Create(80, 60, ScreenPixelFormat, 0, 1));
    Fill(capture, 0x1234);
    m_Renderer->DrawSoftware(&m_Camera, &capture);
    int differences = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 80; ++x)
            differences += Pixel(capture, x, y) != Pixel(m_Target, x + 100, y + 60);
    EXPECT_EQ(differences, 0);
    // The marker is gone, so the capture was written.
    EXPECT_NE(Pixel(capture, 0, 0), 0x1234);
}

// On a Direct3D display the panorama scene has no surface of its own (the device draws its
// panorama); a capture drawn in software is composed in the renderer's image instead and holds
// what it holds on the software display.
TEST_F(CFrameTest, DrawSoftwareOnADirect3DDisplayCapturesWhatTheSoftwareDisplayDoes) {
    const auto capture = [&](CMemoryImage& image) {
        Open(0);
        // Leaves one cube in the scene on the second run too, as on the first.
        m_Objects.m_Entities.clear();
        AddEntity(Cube, {0.5f, 0.3f, 4.0f}, 0.5f);
        m_Renderer->SetViewport(100, 60, 80, 60);
        ASSERT_TRUE(image.Create(80, 60, ScreenPixelFormat, 0, 1));
        Fill(image, 0x1234);
        m_Renderer->DrawSoftware(&m_Camera, &image); // shows the new panorama
        m_Renderer->DrawSoftware(&m_Camera, &image);
    };
    CMemoryImage software, direct3D;
    capture(software);
    // The flags change before the second run, because that run's Open has to set the scene up for
    // the other display.
    SoftwareWarpFlag = false;
    SoftwareDisplayFlag = false;
    capture(direct3D);
    ASSERT_EQ(m_Panorama->m_OwnSurface.m_Width, 0u);
    int differences = 0, red = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            differences += Pixel(direct3D, x, y) != Pixel(software, x, y);
            // Counting red guards against two captures that agree only because both lack the cube.
            red += Pixel(direct3D, x, y) == 0xF800;
        }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(red, 0);
    EXPECT_NE(Pixel(direct3D, 0, 0), 0x1234);
}

TEST_F(CFrameTest, DarkenedRectanglesHalveThePixelsInsideTheTargetOnly) {
    Open(0);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    CMemoryImage plain;
    ASSERT_TRUE(plain.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1));
    // Copies two bytes per pixel in one block, which relies on both images having the same rows
    // without padding.
    std::memcpy(plain.m_pPixels, m_Target.m_pPixels, size_t(kWidth) * kHeight * 2);
    // The corners are inclusive: x = 19 is the last darkened column, so (20, 12) below must keep
    // its colour.
    m_Renderer->DarkRects.Insert(new CDarkRect(1, 0, 10, 10, 19, 14));
    m_Renderer->DarkRects.Insert(new CDarkRect(2, 0, 300, 230, 900, 700)); // past the corner
    m_Renderer->DarkRects.Insert(new CDarkRect(3, 0, -100, -100, -1, -1)); // wholly outside
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    // The shift drops each channel's lowest bit into the top of the next channel, and the mask
    // clears those bits (15, 10 and 4). White 0xFFFF becomes 0x7BEF: red 15, green 31, blue 15.
    const auto halved = [](uint16_t p) { return uint16_t((p >> 1) & 0x7BEF); };
    EXPECT_EQ(Pixel(m_Target, 12, 12), halved(Pixel(plain, 12, 12)));
    EXPECT_EQ(Pixel(m_Target, 319, 239), halved(Pixel(plain, 319, 239)));
    EXPECT_EQ(Pixel(m_Target, 20, 12), Pixel(plain, 20, 12));
    EXPECT_EQ(Pixel(m_Target, 0, 0), Pixel(plain, 0, 0));
    EXPECT_FALSE(m_Target.IsLocked());
}

} // namespace
