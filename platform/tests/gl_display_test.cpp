/*
 * Opens displays through the same listing and selection calls a program uses, with OpenGL offered
 * or hidden by an environment variable, and checks which drawing path results. With the device
 * offered, a quad and a window clear go through it, Flip presents them, and the 16-bit pixels are
 * read from the host's frame. The variable has to be set before the devices are listed, and the
 * listing comes before a display is selected.
 */
#include "platform_fixture.h"

#include "platform/direct3d_device.h"
#include "platform/gl_context.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The OpenGL device on the headless host (an EGL context without a window), which the fixture
// hides and these tests offer again.
class GLDisplay : public CDisplayFixture {
protected:
    // The context made here is only a probe and is dropped at once. The skip returns before
    // setenv, so a machine without OpenGL leaves the variable as the base set-up left it.
    void SetUp() override {
        CDisplayFixture::SetUp();
        std::string why;
        if (!CreateSurfacelessGLContext(why)) GTEST_SKIP() << "no OpenGL context: " << why;
        setenv("OATHVALE_D3D", "1", 1);
    }
    void TearDown() override {
        CDisplayFixture::TearDown();
        // The environment belongs to the process, so a value left behind would reach the tests
        // that run after this one.
        unsetenv("OATHVALE_D3D");
    }
};

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float tu, tv, tu1, tv1;
};

TEST_F(GLDisplay, AnOfferedDeviceOpensADirect3DDisplayWhoseFramesFlip) {
    ASSERT_TRUE(ListDisplayDevices());
    EXPECT_TRUE(static_cast<CDisplayDevice*>(DisplayDevices.GetHead())->m_bUsableHardware);
    ASSERT_TRUE(SelectDisplayDevice("display", 640, 480, false, "Oathvale", 0, kDisplayDirect3D));
    IDirect3DDevice3* device = GetDirect3DDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(SoftwareDisplayFlag);
    EXPECT_FALSE(SoftwareWarpFlag); // 1024-texel textures
    EXPECT_EQ(ScreenPixelFormat.GetCode(), CPixelFormat::CodeR5G5B5);
    EXPECT_EQ(AlphaTextureFormat.GetCode(), CPixelFormat::CodeA1R5G5B5);
    EXPECT_EQ(MaxAlphaTextureFormat.GetCode(), CPixelFormat::CodeA8R8G8B8);
    EXPECT_EQ(ZBufferImage.m_Format.GetCode(), CPixelFormat::CodeD16);

    // A red quad over the whole screen lands in the viewport only, and Flip shows it.
    CDirect3DViewport::Viewport(CRect(0, 0, 319, 239));
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Pixel centres lie at integers, so edges at -0.5 and 639.5 cover columns 0 to 639 whole.
    const Vertex a{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0, 0, 0};
    const Vertex b{639.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0, 0, 0};
    const Vertex c{639.5f, 479.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0, 0, 0};
    const Vertex d{-0.5f, 479.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0, 0, 0};
    const std::vector<Vertex> quad = {a, b, c, c, d, a};
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x2C4, quad.data(), 6, 0x18);
    device->EndScene();
    MainWindow->Flip();
    const std::vector<uint16_t>& frame = m_pHost->GetFrame();
    ASSERT_EQ(frame.size(), 640u * 480u);
    // Full red in five bits is 31 << 10 = 0x7C00. The viewport's corners are inclusive: (319, 239)
    // is its last pixel, while row 240 and column 320 are the first outside.
    EXPECT_EQ(frame[10 * 640 + 10], 0x7C00);
    EXPECT_EQ(frame[239 * 640 + 319], 0x7C00);
    EXPECT_EQ(frame[240 * 640 + 10], 0);
    EXPECT_EQ(frame[10 * 640 + 320], 0);

    // The window's clear goes through the device, in its viewport.
    MainWindow->Clear(0xFF0000FF, false);
    MainWindow->Flip();
    EXPECT_EQ(m_pHost->GetFrame()[10 * 640 + 10], 0x001F);
    EXPECT_EQ(m_pHost->GetFrame()[300 * 640 + 400], 0);

    // A 2D display, and releasing DirectX, take the device away.
    ASSERT_TRUE(SelectDisplayDevice("display", 640, 480, false, "Oathvale", 0, kDisplay2D));
    EXPECT_EQ(GetDirect3DDevice(), nullptr);
    EXPECT_TRUE(SoftwareDisplayFlag);
    // Opened again so that ReleaseDirectX has a device to take away; after the 2D display the
    // pointer was already null.
    ASSERT_TRUE(SelectDisplayDevice("display", 640, 480, false, "Oathvale", 0, kDisplayDirect3D));
    EXPECT_NE(GetDirect3DDevice(), nullptr);
    ReleaseDirectX();
    EXPECT_EQ(GetDirect3DDevice(), nullptr);
}

TEST_F(GLDisplay, AHiddenDeviceKeepsTheSoftwarePath) {
    // Replaces the "1" from SetUp. Asking for Direct3D must still succeed, but without a device
    // and with both software flags set.
    setenv("OATHVALE_D3D", "0", 1);
    ASSERT_TRUE(ListDisplayDevices());
    EXPECT_FALSE(static_cast<CDisplayDevice*>(DisplayDevices.GetHead())->m_bUsableHardware);
    ASSERT_TRUE(SelectDisplayDevice("display", 640, 480, false, "Oathvale", 0, kDisplayDirect3D));
    EXPECT_TRUE(CDirect3D::GetDevices().empty());
    EXPECT_EQ(GetDirect3DDevice(), nullptr);
    EXPECT_TRUE(SoftwareDisplayFlag);
    EXPECT_TRUE(SoftwareWarpFlag);
}

} // namespace
