#pragma once

#include "gfx2d/pixel_format.h"
#include "gfx2d/rect.h"
#include "platform/exception.h"
#include "platform/surface.h"

#include <cstdint>

// Window messages as the window procedure sees them (the host's window events become these).
enum : uint32_t {
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_DISPLAYCHANGE = 0x007E,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_SYSCOMMAND = 0x0112,
};
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : uint32_t { SC_SCREENSAVE = 0xF140, SC_MONITORPOWER = 0xF170 };

// Display flags of the window.
constexpr uint32_t kWindowFullScreen = 0x1;
constexpr uint32_t kWindowDirect3D = 0x2;
constexpr uint32_t kWindowSharedMouse = 0x4;
constexpr uint32_t kWindowBlit = 0x20;

class CMSWindowBase;
using CWindowProc = intptr_t (*)(CMSWindowBase* window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam);
using CPumpFunction = void (*)();

class CWindowBase {
public:
    virtual ~CWindowBase() = default;
};

// The one window of the game, shown by the host.
class CMSWindowBase : public CWindowBase {
public:
    CMSWindowBase() = default;
    ~CMSWindowBase() override;

    // Creates the window and starts the pump task on the first call; later calls re-style the
    // same window. Throws Velmora::CException when the host cannot show it.
    void Open(uint32_t width, uint32_t height, const CPixelFormat& format, uint32_t flags,
              CWindowProc windowProc, CPumpFunction pump, const char* className);
    bool Close();

    const char* m_pClassName = nullptr;
    bool m_bOpened = false;
    bool m_bMinimized = false;
    bool m_bActive = false;
    uint32_t m_Flags = 0;
    bool m_bWindow = false; // the host shows the window
    CWindowProc m_pWindowProc = nullptr;
    CRect m_ClientRect; // the client area {left, top, right, bottom} as the window system keeps it
};

// The window with its display: the screen surface, presentation, clearing.
class CDirectDrawWindow : public CMSWindowBase {
public:
    CDirectDrawWindow();
    ~CDirectDrawWindow() override;

    void Open(uint32_t width, uint32_t height, const CPixelFormat& screenFormat, uint32_t flags,
              const CPixelFormat& zBufferFormat, const char* className);
    void CreateKeyboard(uint32_t flags);
    void CreateMouse(uint32_t flags);
    void CreateZBuffer(uint32_t width, uint32_t height, const CPixelFormat& zBufferFormat);
    void CreateD3DDevice();
    void CreateViewport(uint32_t width, uint32_t height);
    void CreateClipper();
    // Presents the screen surface. A lost surface is restored and presented again at most
    // kMaxFlipRetries times; after that the frame is skipped.
    void Flip();
    void Clear(uint32_t colour, bool depthOnly);
    void RestoreSurfaces();
    bool IsReady();
    void ReleaseSurfaces();
    // The result of the cooperative-level test (tests put another in).
    HRESULT TestCooperativeLevel() const { return m_CooperativeLevel; }
    void SetCooperativeLevel(HRESULT result) { m_CooperativeLevel = result; }
    // Activation came back while the display was not usable: retried once a frame by the pump.
    bool IsRestorePending() const { return m_bRestorePending; }
    void SetRestorePending() { m_bRestorePending = true; }
    void RetryRestore();
    long GetPresentCount() const { return m_PresentCount; }

    bool m_bOpening = false;

private:
    HRESULT m_CooperativeLevel = 0;
    bool m_bRestorePending = false;
    long m_PresentCount = 0;
};

constexpr int kMaxFlipRetries = 3;

// The Direct3D viewport: X, Y, width and height on the screen (the clip and depth ranges are
// fixed). The window's device takes it as its viewport and scissor rectangle.
struct D3DVIEWPORT2 {
    uint32_t dwX = 0;
    uint32_t dwY = 0;
    uint32_t dwWidth = 0;
    uint32_t dwHeight = 0;
    float dvClipX = -1.0f;
    float dvClipY = 1.0f;
    float dvClipWidth = 2.0f;
    float dvClipHeight = 2.0f;
    float dvMinZ = 0.0f;
    float dvMaxZ = 1.0f;
};

class CDirect3DViewport {
public:
    // Sets the viewport to a screen rectangle (inclusive edges).
    static void Viewport(const CRect& rect);
    static void Release();
    static const D3DVIEWPORT2& GetDescription();
};

// Releases the Direct3D device the window made (it is no longer the current device).
void ReleaseD3DDevice();

// The main window: set by the constructor of the one CDirectDrawWindow, cleared by its destructor.
extern CDirectDrawWindow* MainWindow;
extern CSurfacePointer PrimarySurface;
extern CSurfacePointer BackSurface;
extern CSurfacePointer ZBufferSurface;
// The render target of every drawing subsystem: a 16-bit image wrapping the back surface.
extern CDirectDrawSurface ScreenSurface;
extern CDirectDrawSurface ZBufferImage;

intptr_t WindowProc(CMSWindowBase* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The per-frame pump: host events to the input devices and the message queue, the keyboard and
// mouse steps (while the window is active and not opening), then the message queue; a quit ends
// the program through FatalExit(0).
void DXDispatch();
// Shows the GDI surface so that a message box can be seen; false without a window.
bool FlipToGDI();
// Posts a message for the pump to hand to the window procedure.
void PostWindowMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
// Drops the posted messages and the window's state of activation (tests).
void ClearWindowMessages();

class CTask;
// The pump task (started by the first opening of the window).
CTask& GetPumpTask();
