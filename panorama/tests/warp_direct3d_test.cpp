#include "panorama_fixture.h"

#include <string>
#include <vector>

#include "panorama/warp_scene.h"
#include "platform/directx.h"
#include "platform/display.h"
#include "testing/d3d_recording_device.h"

namespace {

// A scene on a Direct3D display of 640 x 480 in r5g6b5 whose panoramas the device draws, the
// recording device installed before the scene is built.
class WarpDirect3DTest : public PanoramaFiles {
protected:
    void SetUp() override {
        PanoramaFiles::SetUp();
        m_pDisplay = std::make_unique<CTestDisplay>(false, false, 640, 480);
        CDirectDraw::Driver(*CDirectDraw::DriverBegin());
        m_Camera.SetCentre(320, 240);
        m_Camera.SetViewport(CRect(0, 0, 639, 479));
        m_Camera.SetFov(1.3264503f, 640, 480, 4, 3);
        Put("a.zqv", BuildZqvFile(PackedFrames()));
    }
    void TearDown() override {
        CDirectDraw::ReleaseObject();
        m_pDisplay.reset();
        PanoramaFiles::TearDown();
    }
    std::unique_ptr<CWarpScene> Scene() {
        return std::make_unique<CWarpScene>("warps\\",
                                            CPixelFormat::FromCode(CPixelFormat::CodeZ32), false,
                                            false, nullptr, 512, 512);
    }
    static std::vector<CWarpD3DVertex> Vertices(const CRecordingD3DDevice::Call& draw) {
        std::vector<CWarpD3DVertex> v(draw.count);
        std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(CWarpD3DVertex));
        return v;
    }

    std::unique_ptr<CTestDisplay> m_pDisplay;
    CRecordingD3DDevice m_Device;
    CScopedD3DDevice m_Installed{&m_Device};
    CCamera m_Camera;
};

// The calls of one face: states, the depth states saved and turned off, its texture, its triangle
// list when it shows, the depth states put back.
std::vector<std::string> FaceCalls(uint32_t vertices, uint32_t zWrite, uint32_t zEnable) {
    std::vector<std::string> calls = {"SetRenderState 15 0",        "SetRenderState 27 0",
                                      "GetRenderState 14",          "GetRenderState 7",
                                      "SetRenderState 14 0",        "SetRenderState 7 0",
                                      "SetTextureStageState 0 1 2", "SetTexture 0 texture"};
    if (vertices) calls.push_back("DrawPrimitive 4 0x2c4 " + std::to_string(vertices) + " 0x18");
    calls.push_back("SetRenderState 14 " + std::to_string(zWrite));
    calls.push_back("SetRenderState 7 " + std::to_string(zEnable));
    return calls;
}

TEST_F(WarpDirect3DTest, EachFaceIsATriangleListOfItsOwnTextureWithTheDepthStatesPutBack) {
    auto scene = Scene();
    EXPECT_EQ(m_Device.Texts(), std::vector<std::string>{"SetViewport 0 0 639 479"});
    ASSERT_TRUE(scene->SetWarp("a", m_Camera));
    m_Device.Forget();
    EXPECT_TRUE(scene->Draw(m_Camera, nullptr)); // the faces are copied; nothing is drawn
    EXPECT_TRUE(m_Device.m_Calls.empty());
    // The faces reached their Direct3D textures.
    for (int face = 0; face < 6; ++face) {
        ASSERT_EQ(scene->m_DisplayFaceList[face], &scene->m_FaceSurfaces[face]);
        ASSERT_NE(scene->m_FaceSurfaces[face].GetTexture(), nullptr);
        scene->m_FaceSurfaces[face].Lock(0);
        EXPECT_EQ(*reinterpret_cast<uint16_t*>(scene->m_FaceSurfaces[face].PixelAddress(9, 9)),
                  PackedColour(face));
        scene->m_FaceSurfaces[face].Unlock();
    }

    // States carry in from what drew before, and each face puts back those it saved.
    const struct {
        uint32_t zWrite, zEnable;
    } cases[] = {{1, D3DZB_TRUE}, {0, D3DZB_TRUE}, {0, D3DZB_FALSE}};
    for (const auto& c : cases) {
        m_Device.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, c.zWrite);
        m_Device.SetRenderState(D3DRENDERSTATE_ZENABLE, c.zEnable);
        m_Device.Forget();
        EXPECT_FALSE(scene->Draw(m_Camera, nullptr));
        // Looking along +z: the front face whole, the back face behind the near plane, the four
        // sides cut by it into quads, each quad two triangles.
        std::vector<std::string> expected = {"SetViewport 0 0 639 479", "BeginScene"};
        for (int face = 0; face < 6; ++face)
            for (const std::string& call : FaceCalls(face == 1 ? 0 : 6, c.zWrite, c.zEnable))
                expected.push_back(call);
        expected.push_back("EndScene");
        EXPECT_EQ(m_Device.Texts(), expected);
        EXPECT_EQ(m_Device.RenderState(D3DRENDERSTATE_ZWRITEENABLE), c.zWrite);
        EXPECT_EQ(m_Device.RenderState(D3DRENDERSTATE_ZENABLE), c.zEnable);
    }
    // The last face bound is face 5's surface.
    EXPECT_EQ(m_Device.Texture(0), scene->m_FaceSurfaces[5].GetTexture());
    EXPECT_EQ(m_Device.StageState(0, D3DTSS_COLOROP), uint32_t(D3DTOP_SELECTARG1));
    EXPECT_EQ(m_Device.RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(m_Device.RenderState(D3DRENDERSTATE_ALPHATESTENABLE), 0u);
}

TEST_F(WarpDirect3DTest, VerticesOfAWholeFaceAndOfAFaceCutByTheNearPlane) {
    auto scene = Scene();
    ASSERT_TRUE(scene->SetWarp("a", m_Camera));
    scene->Draw(m_Camera, nullptr);
    m_Device.Forget();
    scene->Draw(m_Camera, nullptr);
    const auto draws = m_Device.Draws();
    ASSERT_EQ(draws.size(), 5u);

    // Face 0 at view depth 10: corners (-10, 10), (10, 10), (10, -10), (-10, -10) as (A, B, C),
    // (C, A, D), z = 1 - 1/10, rhw 1/10, texture corners (g, h), (h, h), (h, g), (g, g).
    const float fx = m_Camera.m_FocalX, fy = m_Camera.m_FocalY;
    const float g = 1.0f / 512.0f, h = 1.0f - g;
    const struct {
        float x, y, u, v;
    } corners[4] = {{320 - fx, 240 + fy, g, h},
                    {320 + fx, 240 + fy, h, h},
                    {320 + fx, 240 - fy, h, g},
                    {320 - fx, 240 - fy, g, g}};
    const int order[6] = {0, 1, 2, 2, 0, 3};
    const auto front = Vertices(*draws[0]);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& want = corners[order[i]];
        EXPECT_NEAR(front[i].x, want.x, 1e-3f);
        EXPECT_NEAR(front[i].y, want.y, 1e-3f);
        EXPECT_FLOAT_EQ(front[i].z, 0.9f);
        EXPECT_FLOAT_EQ(front[i].rhw, 0.1f);
        EXPECT_EQ(front[i].diffuse, 0xFFFFFFFFu);
        EXPECT_EQ(front[i].specular, 0u);
        EXPECT_FLOAT_EQ(front[i].u0, want.u);
        EXPECT_FLOAT_EQ(front[i].v0, want.v);
        EXPECT_EQ(front[i].u1, 0.0f);
        EXPECT_EQ(front[i].v1, 0.0f);
    }

    // Face 5 ("rt", corners 6, 2, 1, 5): 6 and 5 lie behind, so its polygon is the crossing on
    // the edge 6-2, corner 2, corner 1, the crossing on 1-5. Crossings lie at view depth 2,
    // t = 0.4 of the way from the corner in front: z = rhw = 0.5, x and y at 10 x f / 2 from
    // the centre, coordinates interpolated.
    const auto right = Vertices(*draws[4]);
    const float t = 0.4f;
    const struct {
        float x, y, z, u, v;
    } polygon[4] = {{320 + 5 * fx, 240 - 5 * fy, 0.5f, g + t * (h - g), g},
                    {320 + fx, 240 - fy, 0.9f, g, g},
                    {320 + fx, 240 + fy, 0.9f, g, h},
                    {320 + 5 * fx, 240 + 5 * fy, 0.5f, g + t * (h - g), h}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& want = polygon[order[i]];
        EXPECT_NEAR(right[i].x, want.x, 1e-2f);
        EXPECT_NEAR(right[i].y, want.y, 1e-2f);
        EXPECT_FLOAT_EQ(right[i].z, want.z);
        EXPECT_FLOAT_EQ(right[i].rhw, 1.0f - want.z);
        EXPECT_NEAR(right[i].u0, want.u, 1e-6f);
        EXPECT_NEAR(right[i].v0, want.v, 1e-6f);
    }
}

TEST_F(WarpDirect3DTest, NothingIsDrawnWithoutAPanoramaOrADevice) {
    auto scene = Scene();
    m_Device.Forget();
    EXPECT_FALSE(scene->DrawDirect3D(m_Camera));
    ASSERT_TRUE(scene->SetWarp("a", m_Camera));
    {
        CScopedD3DDevice none(nullptr);
        EXPECT_TRUE(scene->DrawDirect3D(m_Camera));
        EXPECT_FALSE(scene->DrawDirect3D(m_Camera));
    }
    EXPECT_TRUE(m_Device.m_Calls.empty());
}

// The depth pass writes the view's depth z' = zA - zB / z into the 16-bit depth surface as
// z' x 65536, in the dirty cells only.
TEST_F(WarpDirect3DTest, DepthReachesTheDepthSurfaceAs65536TimesTheViewDepth) {
    auto scene = Scene();
    ASSERT_TRUE(scene->SetWarp("a", m_Camera));
    CMemoryImage depth;
    ASSERT_TRUE(depth.Create(640, 480, CPixelFormat::FromCode(CPixelFormat::CodeD16), 0, 1));
    depth.Lock(0);
    std::memset(depth.m_pPixels, 0, 640 * 480 * 2);
    depth.Unlock();
    scene->DrawDepth(m_Camera, nullptr); // copies the faces; no depth surface, nothing written
    scene->m_ScreenMask.AddRect(CRect(304, 224, 335, 255));
    m_Device.Forget();
    scene->DrawDepth(m_Camera, &depth);
    EXPECT_TRUE(m_Device.m_Calls.empty());

    // Face 0 looks along the view's axis: its depth is the view depth.
    const double z = 2147483648.0 / (PackedDepth(0) + 512.0);
    const double expected = 65536.0 * (m_Camera.m_DepthA - m_Camera.m_DepthB / z);
    auto at = [&](int x, int y) {
        depth.Lock(0);
        const uint16_t v = *reinterpret_cast<uint16_t*>(depth.PixelAddress(x, y));
        depth.Unlock();
        return v;
    };
    EXPECT_NEAR(at(320, 240), expected, 4.0);
    EXPECT_NEAR(at(305, 225), expected, 4.0);
    EXPECT_EQ(at(320, 200), 0);
    EXPECT_EQ(at(100, 240), 0);
}

} // namespace
