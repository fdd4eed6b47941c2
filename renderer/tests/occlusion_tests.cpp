#include "scene_fixture.h"

#include <cmath>
#include <deque>
#include <numbers>

#include "panorama/warp_cameras.h"
#include "panorama/warp_depth.h"
#include "renderer/face_occlusion.h"
#include "testing/d3d_recording_device.h"

// The panorama's depth in stage 1 of the mesh drawer: given to a draw only through a camera whose
// pixels map exactly onto a face's, and then dropping hidden meshes and no seen one.

namespace {

constexpr float kFaceFov = std::numbers::pi_v<float> * 0.5012458562850952f;

// Face pixels 512 x 512, face 0 looking along +z from the origin.
struct CFacePair {
    CWarpCameras faces{512};
    CWarpDepth depth;
    CCamera camera;
    CFacePair() {
        depth.Setup(128);
        depth.SetScale(512, 512);
        CCamera& face = faces.GetFaceCamera(0);
        camera.m_Frame.SetOrientation(RootFrame(), face.m_Frame.GetOrientation(RootFrame()));
        camera.SetFov(kFaceFov, 512, 512, 1, 1);
        camera.SetCentre(256.0f, 256.0f);
        camera.SetViewport(CRect(0, 0, 511, 511));
    }
};

TEST(FaceOcclusion, APyramidServesOnlyACameraThatMapsOntoTheFaceByAScale) {
    struct CCase {
        const char* name;
        void (*change)(CFacePair&);
        bool mapped;
        float scaleX, scaleY;
    } cases[] = {
        {"the face camera's own view", [](CFacePair&) {}, true, 0.25f, 0.25f},
        {"320 x 240 over the whole face (centre in the ratio of the focal lengths)",
         [](CFacePair& p) {
             p.camera.SetFov(kFaceFov, 320, 240, 16, 9);
             p.camera.SetCentre(160.0f, 120.0f);
             p.camera.SetViewport(CRect(0, 0, 319, 239));
         },
         true, 0.4f, 0.25f * 512.0f / 240.0f},
        {"320 x 240 at 4 : 3 (the centres out of ratio)",
         [](CFacePair& p) {
             p.camera.SetFov(kFaceFov, 320, 240, 4, 3);
             p.camera.SetCentre(160.0f, 120.0f);
             p.camera.SetViewport(CRect(0, 0, 319, 239));
         },
         false, 0, 0},
        {"turned a little",
         [](CFacePair& p) {
             p.camera.m_Frame.SetOrientation(RootFrame(), CQuat::FromAxisAngle({0, 1, 0}, 0.001f));
         },
         false, 0, 0},
        {"moved off the panorama's point",
         [](CFacePair& p) {
             p.camera.m_Frame.SetPosition(RootFrame(), {0.0f, 0.0f, 0.01f});
         },
         false, 0, 0},
        {"parallel",
         [](CFacePair& p) {
             p.camera.m_Kind = CCamera::kParallel;
             p.camera.UpdateFocal();
         },
         false, 0, 0},
        {"a wider view than the face",
         [](CFacePair& p) { p.camera.SetFov(kFaceFov * 1.2f, 512, 512, 1, 1); }, false, 0, 0},
        {"a viewport past the face's edge",
         [](CFacePair& p) { p.camera.SetViewport(CRect(0, 0, 520, 511)); }, false, 0, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFacePair pair;
        c.change(pair);
        CDepthPyramid pyramid;
        const bool mapped =
            MapFacePyramid(pair.camera, pair.faces.GetFaceCamera(0), pair.depth, pyramid);
        EXPECT_EQ(mapped, c.mapped);
        if (!mapped || !c.mapped) continue;
        EXPECT_FLOAT_EQ(pyramid.scaleX, c.scaleX);
        EXPECT_FLOAT_EQ(pyramid.scaleY, c.scaleY);
        EXPECT_EQ(pyramid.levelCount, 8);
        EXPECT_EQ(pyramid.lastX, 127.0f);
        EXPECT_EQ(pyramid.levels[0].base, pair.depth.m_LevelPixels[0]);
        EXPECT_EQ(pyramid.levels[7].base, pair.depth.m_LevelPixels[7]);
    }
    // Another face of the same panorama does not serve a view along face 0.
    CFacePair pair;
    CDepthPyramid pyramid;
    EXPECT_FALSE(MapFacePyramid(pair.camera, pair.faces.GetFaceCamera(4), pair.depth, pyramid));
    // Nor does a face whose depth was never set up.
    CWarpDepth none;
    EXPECT_FALSE(MapFacePyramid(pair.camera, pair.faces.GetFaceCamera(0), none, pyramid));
}

// The room with a counter across it: from y = 1 down to the floor, z from 3 to 3.4, wall to wall.
// From the view point its top edge is the screen line y / z = 1 / 3.4.
struct COcclusionTest : CSceneFixture {
    CRenderMaterial Textured;
    CRenderTexture Texture;
    CMesh Cube;
    CLight Ambient;
    CFakeRenderModel LevelModel; // texture levels: base 0x7000, no occlusion bit

    void SetUp() override {
        CSceneFixture::SetUp();
        const CPanoramaBlock counter{{-6.0f, 1.0f, 3.0f}, {6.0f, 3.0f, 3.4f}, 0x806040};
        for (const auto& [name, bytes] : BuildDemoPanorama("room", "packed", {&counter, 1})) {
            std::ofstream out(m_Root + "/warps/" + name, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        MakeTexture16(Texture.m_Image, 16, 16, [](uint32_t x, uint32_t y) {
            return ((x / 4 + y / 4) & 1) ? 0xFFE0C040 : 0xFF2040A0;
        });
        Textured.texture = &Texture;
        Textured.colour = {1, 1, 1, 1};
        Textured.lighting.diffuse = {1, 1, 1, 1};
        Textured.lighting.ambient = {1, 1, 1, 1};
        BuildRenderCube(Cube, 0.6f, {&Textured}, m_Materials);
        Ambient.m_Kind = CLight::kAmbient;
        Ambient.m_ColourA = {0.8f, 0.8f, 0.8f, 1};
        m_Decor.m_pAmbient = &Ambient;
        LevelModel.m_TextureLevels = true;
    }

    // A view that is face 0's own projection on the 320 x 240 screen; the panorama shown.
    void FaceView() {
        m_Camera.m_Camera.SetFov(kFaceFov, kWidth, kHeight, 16, 9);
        Open(0);
        CCamera view = m_Renderer->MakeViewCamera(m_Camera);
        CDepthPyramid pyramid;
        ASSERT_TRUE(MapFacePyramid(view, m_Panorama->m_FaceCameras.GetFaceCamera(0),
                                   m_Panorama->m_FaceDepths[0], pyramid));
        m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    }

    // An entity of two cubes: one in sight above the counter at (x, -0.4, 5), the other at `at`;
    // its box holds both.
    std::deque<CFrame> m_Frames;
    CFakeRenderEntity& AddPair(const CVector3& at) {
        const CVector3 head{at.x, -0.4f, 5.0f};
        CFakeRenderEntity& e = AddEntity(Cube, at, 0.5f);
        e.Place(head.Add(at).Scale(0.5f),
                {std::fabs(at.x - head.x) * 0.5f + 0.4f, std::fabs(at.y - head.y) * 0.5f + 0.4f,
                 std::fabs(at.z - head.z) * 0.5f + 0.4f});
        m_Frames.emplace_back().SetPosition(RootFrame(), at);
        e.m_Nodes[0].frame = &m_Frames.back();
        e.m_Body.SetPosition(RootFrame(), head);
        e.m_Nodes.push_back({&e.m_Body, &Cube, false});
        return e;
    }

    // The meshes that stage 1 let through in one draw, and the frame.
    int32_t Drawn(CImage& image) {
        const int32_t passed = m_Renderer->Drawer.m_MeshesPassed;
        m_Renderer->Draw(&m_Camera, &image, nullptr);
        return m_Renderer->Drawer.m_MeshesPassed - passed;
    }
};

TEST_F(COcclusionTest, AFaceViewDropsTheHiddenMeshesAndDrawsTheSameFrame) {
    struct CCase {
        const char* name;
        CVector3 at;
        int32_t dropped;
        bool seen; // the middle of the cube's near side shows in the frame
        uint8_t depthTest = 1;
    } cases[] = {
        {"behind the counter", {-1.0f, 2.2f, 5.0f}, 1, false},
        {"behind the counter and past the viewport's edge", {5.2f, 2.2f, 5.0f}, 1, false},
        {"over the counter's edge", {0.0f, 1.3f, 5.0f}, 0, true},
        {"above the counter", {1.0f, 0.5f, 5.0f}, 0, true},
        {"in front of the counter", {0.5f, 1.5f, 2.0f}, 0, true},
        {"across the near plane", {0.0f, 0.3f, 1.1f}, 0, false},
        // Drawn over the scenery: the scenery's depth hides none of it.
        {"behind the counter, drawn without the depth test", {-1.0f, 2.2f, 5.0f}, 0, true, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_Objects.m_Entities.clear();
        m_Entities.clear();
        FaceView();
        CMemoryImage empty, tested, untested;
        for (CMemoryImage* image : {&empty, &tested, &untested})
            ASSERT_TRUE(image->Create(kWidth, kHeight, ScreenPixelFormat, 0, 1));
        Drawn(empty);
        CFakeRenderEntity& pair = AddPair(c.at);
        pair.m_DepthTest = c.depthTest;
        const int32_t withTest = Drawn(tested);
        pair.m_pModel = &LevelModel;
        const int32_t withoutTest = Drawn(untested);
        EXPECT_EQ(withoutTest - withTest, c.dropped);
        int32_t differing = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                differing += Pixel(tested, x, y) != Pixel(untested, x, y);
        EXPECT_EQ(differing, 0);
        const CVector3 near{c.at.x, c.at.y, c.at.z - 0.3f};
        if (c.seen) {
            EXPECT_NE(PixelAt(tested, near), PixelAt(empty, near));
        }
    }
}

TEST_F(COcclusionTest, AViewThatIsNoFaceTestsNothing) {
    // The fixture's 4 : 3 view: its centre is not the face's in the ratio of the focal lengths.
    Open(0);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    AddPair({-1.0f, 2.2f, 5.0f});
    EXPECT_EQ(Drawn(m_Target), 2);
}

TEST_F(COcclusionTest, BakedDecorDropsItsHiddenMeshesAndLeavesTheSameFaces) {
    // The panorama shown first bakes the decor into its faces through the face cameras.
    const auto bake = [&](bool withHidden, std::vector<uint16_t>& faces) {
        m_Objects.m_Entities.clear();
        m_Entities.clear();
        Open(0);
        CFakeRenderEntity& decor = AddPair({-1.0f, 2.2f, 5.0f});
        decor.m_List = 3;
        if (!withHidden) decor.m_Nodes.erase(decor.m_Nodes.begin());
        const int32_t meshes = m_Renderer->Drawer.m_Meshes;
        const int32_t passed = m_Renderer->Drawer.m_MeshesPassed;
        m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
        for (int face = 0; face < 6; ++face) {
            CImage& image = *m_Panorama->m_DisplayFaceList[face];
            CImageLock lock(image, kImageLockRead);
            for (uint32_t y = 0; y < image.m_Height; ++y)
                for (uint32_t x = 0; x < image.m_Width; ++x)
                    faces.push_back(reinterpret_cast<const uint16_t*>(image.Row(int32_t(y)))[x]);
        }
        return (m_Renderer->Drawer.m_Meshes - meshes) -
               (m_Renderer->Drawer.m_MeshesPassed - passed);
    };
    std::vector<uint16_t> both, seenOnly;
    EXPECT_EQ(bake(true, both), 1);
    EXPECT_EQ(bake(false, seenOnly), 0);
    EXPECT_TRUE(both == seenOnly);
    EXPECT_EQ(m_Renderer->Drawer.m_pOcclusionCamera, nullptr);
}

TEST_F(COcclusionTest, TheDirect3DPassTestsItsMeshesTheSameWay) {
    SoftwareDisplayFlag = false;
    CRecordingD3DDevice device;
    CScopedD3DDevice installed(&device);
    m_Camera.m_Camera.SetFov(kFaceFov, kWidth, kHeight, 16, 9);
    Open(0);
    CFakeRenderEntity& pair = AddPair({-1.0f, 2.2f, 5.0f});
    pair.m_VisibleFaces = 1;
    CCamera view = m_Renderer->MakeViewCamera(m_Camera);
    CObjectList blobs;
    const auto passed = [&] {
        const int32_t before = m_Renderer->Direct3DDrawer.m_MeshesPassed;
        m_Renderer->DrawMeshesDirect3D(view, 7, false, blobs);
        return m_Renderer->Direct3DDrawer.m_MeshesPassed - before;
    };
    EXPECT_EQ(passed(), 1);
    // Without the depth buffer the legs would show over the counter: they are not tested.
    pair.m_DepthTest = 0;
    EXPECT_EQ(passed(), 2);
}

} // namespace
