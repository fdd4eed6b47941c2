/*
 * Checks that 3D drawing through the Direct3D device and 2D drawing into the screen surface end up
 * together in one SDL window on a virtual X server. The fixture starts the server, sets the
 * environment that SDL and the display list read, then swaps the base fixture's headless host for
 * the SDL one. The test draws a scene, paints over part of it, flips, and reads pixels back from
 * the X server rather than from the program's own buffers.
 */
#include "platform_fixture.h"
#include "sdl_host.h"
#include "testing/virtual_display.h"

#include "platform/direct3d_device.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The Direct3D display on the sdl host under a virtual X server: the device draws with the
// window's own context and SDL's renderer still shows the frames.
class GLSdlWindow : public CDisplayFixture {
protected:
    void SetUp() override {
        std::string reason;
        // A skip here leaves the base SetUp unrun and m_pSdl null, which is how TearDown knows
        // there is nothing to release.
        if (!m_Display.Start(reason)) GTEST_SKIP() << "no X server could be started: " << reason;
        ::setenv("DISPLAY", m_Display.GetName().c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        CDisplayFixture::SetUp();
        ::setenv("OATHVALE_D3D", "1", 1); // the fixture's displays hide the device
        auto host = CreateHost("sdl");
        ASSERT_NE(host, nullptr);
        m_pSdl = static_cast<CSdlHost*>(host.get());
        SetHost(std::move(host));
    }

    void TearDown() override {
        ::unsetenv("OATHVALE_D3D");
        if (!m_pSdl) return;
        CDisplayFixture::TearDown();
        // The host goes last because the base TearDown still releases the displays and input
        // devices made under it.
        SetHost(nullptr);
    }

    CVirtualDisplay m_Display;
    CSdlHost* m_pSdl = nullptr;
};

// The fields are laid out as the vertex format given to DrawPrimitive expects, so the two must
// change together.
struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float tu, tv, tu1, tv1;
};

TEST_F(GLSdlWindow, TheDeviceDrawsWithTheWindowsContextAndFramesReachTheWindow) {
    ASSERT_TRUE(ListDisplayDevices());
    if (!static_cast<CDisplayDevice*>(DisplayDevices.GetHead())->m_bUsableHardware)
        GTEST_SKIP() << "no OpenGL context on this machine";
    ASSERT_TRUE(SelectDisplayDevice("display", 640, 480, false, "Oathvale", 0, kDisplayDirect3D));
    IDirect3DDevice3* device = GetDirect3DDevice();
    ASSERT_NE(device, nullptr);
    SDL_Window* window = m_pSdl->GetWindow();
    ASSERT_NE(window, nullptr);
    DXDispatch();

    // Green over the left half, drawn by the device; the 2D drawing's blue square on top.
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    const uint32_t green = 0xFF00FF00;
    // Direct3D of this generation puts pixel centres on whole coordinates, so edges at -0.5 and
    // 319.5 cover columns 0 to 319 exactly and leave column 320 onwards untouched.
    const Vertex a{-0.5f, -0.5f, 0.5f, 1, green, 0, 0, 0, 0, 0};
    const Vertex b{319.5f, -0.5f, 0.5f, 1, green, 0, 0, 0, 0, 0};
    const Vertex c{319.5f, 479.5f, 0.5f, 1, green, 0, 0, 0, 0, 0};
    const Vertex d{-0.5f, 479.5f, 0.5f, 1, green, 0, 0, 0, 0, 0};
    const std::vector<Vertex> quad = {a, b, c, c, d, a};
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x2C4, quad.data(), 6, 0x18);
    device->EndScene();
    {
        // The inner block ends the lock before the first Flip. The square covers columns 10 to 29
        // and rows 400 to 419, inside the green half, so a blue pixel at (15, 405) proves the 2D
        // drawing lies over the device's.
        CImageLock lock(ScreenSurface, kImageLockWrite);
        ASSERT_TRUE(lock.IsReady());
        for (int y = 400; y < 420; ++y)
            for (int x = 10; x < 30; ++x)
                reinterpret_cast<uint16_t*>(ScreenSurface.Row(y))[x] = 0x1F;
    }

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    Display* x11 = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    auto pixel = [&](int x, int y) {
        XImage* image = XGetImage(x11, xwindow, x, y, 1, 1, AllPlanes, ZPixmap);
        // Valid results are masked to 24 bits, so this value can't equal an expected colour.
        if (!image) return 0xDEADBEEFu;
        const uint32_t value = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    };
    bool shown = false;
    // The window may show a frame late, so flips are repeated for up to 40 tries, 50 ms apart. The
    // checks after the loop then name the pixel that is wrong.
    for (int attempt = 0; attempt < 40 && !shown; ++attempt) {
        MainWindow->Flip();
        XSync(x11, False);
        shown = pixel(100, 100) == 0x00FF00 && pixel(500, 100) == 0 && pixel(15, 405) == 0x0000FF;
        if (!shown) SDL_Delay(50);
    }
    EXPECT_EQ(pixel(100, 100), 0x00FF00u);
    EXPECT_EQ(pixel(500, 100), 0u);
    EXPECT_EQ(pixel(15, 405), 0x0000FFu);

    // A second scene after SDL has drawn with its own context still draws.
    device->BeginScene();
    // One triangle covers the upper right of the right half: at column 600 it reaches down to
    // about row 420, so (600, 100) is inside. The test clears nothing in between, so the green of
    // the first scene must still be there.
    const Vertex e{319.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0, 0, 0};
    const Vertex f{639.5f, -0.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0, 0, 0};
    const Vertex g{639.5f, 479.5f, 0.5f, 1, 0xFFFF0000, 0, 0, 0, 0, 0};
    const std::vector<Vertex> red = {e, f, g};
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x2C4, red.data(), 3, 0x18);
    device->EndScene();
    shown = false;
    for (int attempt = 0; attempt < 40 && !shown; ++attempt) {
        MainWindow->Flip();
        XSync(x11, False);
        shown = pixel(600, 100) == 0xFF0000 && pixel(100, 100) == 0x00FF00;
        if (!shown) SDL_Delay(50);
    }
    EXPECT_EQ(pixel(600, 100), 0xFF0000u);
    EXPECT_EQ(pixel(100, 100), 0x00FF00u);
}

} // namespace
