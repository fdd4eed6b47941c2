// The panorama through the OpenGL device (llvmpipe, headless). Colour, with point sampling on
// both sides: wherever the software warp's picture is one colour over the 7 x 7 pixels around a
// pixel, the device shows that colour too, but for at most 0.5% of those pixels; and no pixel is
// left undrawn. Edges between texel blocks may lie up to 3 pixels apart: the warp steps its
// texture coordinates linearly between exact points 32 pixels apart and samples half a pixel
// further on, while the device is exact at every pixel centre. Depth: a quad 1% of its distance
// in front of the panorama's depth shows, 1% behind it is hidden.
#include "panorama_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "panorama/warp_scene.h"
#include "platform/directx.h"
#include "platform/display.h"
#include "platform/gl_context.h"
#include "platform/gl_device.h"
#include "testing/d3d_recording_device.h"
#include "testing/gl_leak_check.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr uint16_t kUndrawn = 0xF81F;
constexpr int kEdge = 3;

class WarpGLTest : public PanoramaFiles {
protected:
    void SetUp() override {
        PanoramaFiles::SetUp();
        std::string why;
        auto context = CreateSurfacelessGLContext(why);
        if (!context) GTEST_SKIP() << "no OpenGL context: " << why;
        m_pDisplay = std::make_unique<CTestDisplay>(false, false, kWidth, kHeight);
        CDirectDraw::Driver(*CDirectDraw::DriverBegin());
        m_Colour = Surface(CPixelFormat::CodeR5G6B5);
        m_Depth = Surface(CPixelFormat::CodeD16);
        m_pDevice = CGLDirect3DDevice::Create(std::move(context), m_Colour, m_Depth, why);
        ASSERT_TRUE(m_pDevice) << why;
        m_pInstalled = std::make_unique<CScopedD3DDevice>(m_pDevice.get());
        m_DepthImage.Initialize(m_Depth);
        PutBlocks("b");
        m_pScene =
            std::make_unique<CWarpScene>("warps\\", CPixelFormat::FromCode(CPixelFormat::CodeZ32),
                                         false, false, nullptr, 512, 512);
        ASSERT_TRUE(m_pScene->SetWarp("b", m_Camera));
        m_pScene->Draw(m_Camera, nullptr); // the faces reach the display set
    }
    void TearDown() override {
        m_pScene.reset();
        m_DepthImage.Release();
        m_pInstalled.reset();
        m_pDevice.reset();
        if (m_pDisplay) CDirectDraw::ReleaseObject();
        m_pDisplay.reset();
        PanoramaFiles::TearDown();
    }

    static CSurfacePointer Surface(uint32_t code) {
        auto surface = std::make_shared<CSurfaceObject>();
        EXPECT_TRUE(surface->memory.Create(kWidth, kHeight, CPixelFormat::FromCode(code), 0, 1));
        return surface;
    }
    // A packed panorama of blocks of 64 x 64 texels, each its own colour (r5g6b5): red from the
    // face, green from the block column, blue from the block row. Every face lies at depth 4
    // along its axis.
    void PutBlocks(const std::string& name) {
        std::array<std::vector<CZqvChunk>, 6> frames;
        const std::vector<int32_t> depths(512 * 512, 536870912 - 512); // 2^31 / 4 - 512
        for (int k = 0; k < 6; ++k) {
            const int face = kWarpPackedOrder[k];
            std::vector<uint16_t> pixels(512 * 512);
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x)
                    pixels[size_t(y) * 512 + size_t(x)] = uint16_t(
                        (face * 5 + 3) << 11 | ((x / 64) * 8 + 4) << 5 | ((y / 64) * 4 + 1));
            const std::vector<uint8_t> ix = ZqvKeyPicture::Encode(512, 512, pixels);
            frames[size_t(k)].push_back({"IX", std::string(ix.begin(), ix.end())});
            frames[size_t(k)].push_back(
                {"ZB", BuildZB3ChunkBody(EncodeZB3(512, 512, 1.0f, 64.0f, depths, {0, 0, 0}))});
        }
        Put(name + ".zqv", BuildZqvFile(frames));
    }
    void Aim(float yaw, float pitch) {
        m_Camera.SetCentre(kWidth / 2, kHeight / 2);
        m_Camera.SetViewport(CRect(0, 0, kWidth - 1, kHeight - 1));
        m_Camera.SetFov(1.3264503f, kWidth, kHeight, 4, 3);
        m_Camera.m_Frame.SetOrientation(RootFrame(),
                                        CQuat::FromAxisAngle(CVector3(0, 1, 0), yaw) *
                                            CQuat::FromAxisAngle(CVector3(1, 0, 0), pitch));
    }
    static uint16_t At(const CMemoryImage& image, int x, int y) {
        uint16_t v;
        std::memcpy(&v, image.Row(y) + 2 * x, 2);
        return v;
    }
    // A quad over the whole viewport at one view distance, in a flat colour.
    void Quad(double distance, uint32_t colour) {
        struct Vertex {
            float x, y, z, rhw;
            uint32_t diffuse, specular;
            float u0, v0, u1, v1;
        };
        const float z = float(m_Camera.m_DepthA - m_Camera.m_DepthB / distance);
        const float rhw = float(1.0 / distance);
        const float lo = -0.5f, right = kWidth - 0.5f, bottom = kHeight - 0.5f;
        const Vertex a{lo, lo, z, rhw, colour, 0, 0, 0, 0, 0};
        const Vertex b{right, lo, z, rhw, colour, 0, 0, 0, 0, 0};
        const Vertex c{right, bottom, z, rhw, colour, 0, 0, 0, 0, 0};
        const Vertex d{lo, bottom, z, rhw, colour, 0, 0, 0, 0, 0};
        const Vertex quad[6] = {a, b, c, c, d, a};
        m_pDevice->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
        m_pDevice->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        m_pDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
        m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        m_pDevice->BeginScene();
        m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0x2C4, quad, 6, 0x18);
        m_pDevice->EndScene();
    }

    std::unique_ptr<CTestDisplay> m_pDisplay;
    CSurfacePointer m_Colour, m_Depth;
    std::unique_ptr<CGLDirect3DDevice> m_pDevice;
    std::unique_ptr<CScopedD3DDevice> m_pInstalled;
    CDirectDrawSurface m_DepthImage;
    std::unique_ptr<CWarpScene> m_pScene;
    CCamera m_Camera;
};

TEST_F(WarpGLTest, TheDeviceShowsWhatTheSoftwareWarpShows) {
    const std::pair<float, float> poses[] = {
        {0.0f, 0.0f}, {0.7f, 0.3f}, {2.5f, -0.6f}, {-1.2f, 1.1f}};
    for (auto [yaw, pitch] : poses) {
        SCOPED_TRACE(testing::Message() << "yaw " << yaw << " pitch " << pitch);
        Aim(yaw, pitch);
        CMemoryImage reference;
        ASSERT_TRUE(reference.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1));
        EXPECT_FALSE(m_pScene->DrawSoftware(m_Camera, &reference));

        FillImage(m_Colour->memory, 0xFFFF00FF);
        m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_pDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, 1); // point
        m_pDevice->SetTextureStageState(0, D3DTSS_MINFILTER, 1);
        EXPECT_FALSE(m_pScene->DrawDirect3D(m_Camera));

        const CMemoryImage& drawn = m_Colour->memory;
        int interior = 0, differing = 0, undrawn = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                undrawn += At(drawn, x, y) == kUndrawn;
                bool flat = true;
                for (int dy = -kEdge; dy <= kEdge; ++dy)
                    for (int dx = -kEdge; dx <= kEdge; ++dx) {
                        const int nx = std::clamp(x + dx, 0, kWidth - 1);
                        const int ny = std::clamp(y + dy, 0, kHeight - 1);
                        flat = flat && At(reference, nx, ny) == At(reference, x, y);
                    }
                if (!flat) continue;
                ++interior;
                differing += At(drawn, x, y) != At(reference, x, y);
            }
        EXPECT_EQ(undrawn, 0);
        EXPECT_GT(interior, kWidth * kHeight * 2 / 5);
        EXPECT_LE(differing * 200, interior) << differing << " of " << interior;
    }
}

TEST_F(WarpGLTest, TheDepthWrittenHidesWhatLiesBehindThePanorama) {
    // Looking along face 0's axis its depth is 4; turned by 0.3 the centre's ray meets it at a
    // view depth of 4 / cos(0.3).
    const struct {
        float yaw;
        double depth;
    } poses[] = {{0.0f, 4.0}, {0.3f, 4.0 / std::cos(0.3)}};
    for (const auto& pose : poses) {
        SCOPED_TRACE(pose.yaw);
        Aim(pose.yaw, 0.0f);
        m_pDevice->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f);
        m_pScene->m_ScreenMask.AddRect(CRect(0, 0, kWidth - 1, kHeight - 1));
        m_pScene->DrawDepth(m_Camera, &m_DepthImage);

        Quad(pose.depth * 0.99, 0xFFFF0000);
        EXPECT_EQ(At(m_Colour->memory, kWidth / 2, kHeight / 2), 0xF800) << "in front";
        Quad(pose.depth * 1.01, 0xFF00FF00);
        EXPECT_EQ(At(m_Colour->memory, kWidth / 2, kHeight / 2), 0xF800) << "behind";
    }
}

} // namespace
