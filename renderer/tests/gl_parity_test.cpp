#include "scene_fixture.h"

#include "engine3d/transform.h"
#include "platform/directx.h"
#include "platform/gl_device.h"
#include "testing/d3d_recording_device.h"
#include "testing/gl_leak_check.h"

#include <cstdlib>
#include <string>

// One scene drawn by the software path and by the Direct3D path on the OpenGL device (llvmpipe,
// headless): two textured cubes over the panorama, unlit. The pictures agree within the
// tolerance below: per pixel at most 3 steps of a 5-bit channel (6 of the 6-bit green), and
// over the picture at least 95% of the pixels within it. What is left differs along the
// texture's block edges, which the device filters bilinearly (the set-up's LINEAR filters)
// where the software path takes the nearest texel, and along triangle edges that fall on
// either side of a pixel centre.

namespace {

constexpr int kChannelSteps = 3;
constexpr double kAgreeing = 0.95;

struct CGLParityTest : CSceneFixture {
    CRenderMaterial Plain;
    CRenderTexture Blocks;
    CMesh Cube;

    void SetUp() override {
        CSceneFixture::SetUp();
        // Blocks of 4 x 4 texels, so that the paths' filters differ only along block edges.
        MakeTexture16(Blocks.m_Image, 16, 16, [](uint32_t x, uint32_t y) {
            return ((x / 4 + y / 4) & 1) ? 0xFFE0C040u : 0xFF2040A0u;
        });
        Plain.texture = &Blocks;
        Plain.colour = {1, 1, 1, 1};
        Plain.lighting.diffuse = {1, 1, 1, 1};
        Plain.lighting.ambient = {1, 1, 1, 1};
        BuildRenderCube(Cube, 1.0f, {&Plain}, m_Materials);
    }

    void Scene() {
        for (const CVector3& at : {CVector3{-1.0f, 0.0f, 4.0f}, CVector3{1.2f, 0.3f, 5.0f}}) {
            CFakeRenderEntity& e = AddEntity(Cube, at, 0.9f);
            e.m_Position.SetOrientation(RootFrame(),
                                        CQuat::FromAxisAngle({0.3f, 0.8f, 0.2f}, 0.7f));
        }
    }
};

TEST_F(CGLParityTest, ASceneDrawnThroughTheDeviceAgreesWithTheSoftwarePath) {
    std::string why;
    std::unique_ptr<CGLContext> context = CreateSurfacelessGLContext(why);
    if (!context) GTEST_SKIP() << "no OpenGL context: " << why;

    Open(0);
    Scene();
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr); // the first draw shows the new panorama
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);

    // The Direct3D display: meshes through the device, the panorama still in software.
    auto colour = std::make_shared<CSurfaceObject>();
    auto depth = std::make_shared<CSurfaceObject>();
    ASSERT_TRUE(colour->memory.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1));
    ASSERT_TRUE(
        depth->memory.Create(kWidth, kHeight, CPixelFormat::FromCode(CPixelFormat::CodeD16), 0, 1));
    std::unique_ptr<CGLDirect3DDevice> device =
        CGLDirect3DDevice::Create(std::move(context), colour, depth, why);
    ASSERT_TRUE(device) << why;
    Direct3DDevice record;
    record.name = "Direct3D HAL";
    record.halDescription = CGLDirect3DDevice::Description();
    CDirect3D::Device(record);
    CScopedD3DDevice scoped(device.get());
    auto texels = std::make_shared<CSurfaceObject>();
    ASSERT_TRUE(texels->memory.Create(16, 16, Blocks.m_Image.m_Format, 0, 1));
    for (uint32_t y = 0; y < 16; ++y)
        std::memcpy(texels->memory.Row(int32_t(y)), Blocks.m_Image.Row(int32_t(y)), 32);
    CSurfaceTexture texture(texels);
    Blocks.m_pDirect3DTexture = &texture;

    SoftwareDisplayFlag = false;
    m_Renderer =
        std::make_unique<CSceneRenderer>(nullptr, &m_Objects, &m_Decor, nullptr, 0, &m_Loader);
    m_Renderer->AttachPanorama(m_Panorama.get());
    m_Renderer->SetMaterialSource(&m_Materials);
    for (int frame = 0; frame < 2; ++frame) {
        device->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f);
        m_Renderer->Draw(&m_Camera, &colour->memory, nullptr);
    }
    m_Renderer.reset();
    CDirect3D::ReleaseObject();

    int agreeing = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint16_t a = Pixel(m_Target, x, y);
            const uint16_t b = Pixel(colour->memory, x, y);
            const bool near = std::abs((a >> 11) - (b >> 11)) <= kChannelSteps &&
                              std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) <= 2 * kChannelSteps &&
                              std::abs((a & 31) - (b & 31)) <= kChannelSteps;
            agreeing += near;
        }
    const double share = double(agreeing) / (kWidth * kHeight);
    EXPECT_GE(share, kAgreeing) << agreeing << " of " << kWidth * kHeight << " pixels agree";
    // The cubes were drawn by both: the pictures are not the panorama alone.
    EXPECT_NE(Pixel(colour->memory, 100, 120), Pixel(m_Target, 5, 5));
    std::printf("%d of %d pixels agree (%.2f%%)\n", agreeing, kWidth * kHeight, 100 * share);
}

} // namespace
