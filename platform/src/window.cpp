/*
 * Opens the display through the host, keeps the surfaces drawn into, and turns host events into
 * window messages. CDirectDrawWindow::Open builds the display, then the input devices and
 * surfaces, then the z-buffer, device and viewport when Direct3D is in use. From the first open
 * on, a pump task calls DXDispatch, which feeds input, retries a pending restore and hands queued
 * messages to the window procedure. Drawing goes to the back surface, which Flip presents. The
 * surfaces, the device, the pump and the queue are globals, so they describe one display at a
 * time, that of MainWindow.
 */
#include "platform/window.h"

#include "foundation/application.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "platform/directx.h"
#include "platform/exception.h"
#include "platform/gl_device.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/key_tables.h"
#include "platform/window_class.h"

#include <deque>
#include <initializer_list>
#include <string>

// Set by the CDirectDrawWindow constructor, so the latest window takes over. Null means that no
// window is current, and DXDispatch and FlipToGDI allow for that.
CDirectDrawWindow* MainWindow = nullptr;
// Open makes this object without giving it memory. Flip tests its presence and its lost mark, but
// the pixels come from BackSurface.
CSurfacePointer PrimarySurface;
CSurfacePointer BackSurface;
CSurfacePointer ZBufferSurface;
CDirectDrawSurface ScreenSurface;
CDirectDrawSurface ZBufferImage;

namespace {

struct CWindowMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// A function-local static is built on first use, so a post made while other static objects are
// being constructed still finds a queue.
std::deque<CWindowMessage>& MessageQueue() {
    static std::deque<CWindowMessage> queue;
    return queue;
}

CPumpFunction PumpFunction = nullptr;

// The Direct3D device of the open display, drawing into its back surface and z-buffer.
std::unique_ptr<CGLDirect3DDevice> D3DDevice;

void PumpStep(CTask*) {
    if (PumpFunction) PumpFunction();
}

} // namespace

// Never destroyed: the scheduler may still list it while static objects go away.
CTask& GetPumpTask() {
    static CTask* task = new CTask;
    return *task;
}

// Only queues: the window procedure sees the message when DXDispatch drains the queue. A message
// posted by a procedure during that drain is handled in the same drain.
void PostWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    MessageQueue().push_back({message, wParam, lParam});
}

// The flags go with the messages that would have changed them. The window then counts as inactive
// until another WM_ACTIVATEAPP arrives, so IsReady is false and DXDispatch skips its input steps.
void ClearWindowMessages() {
    MessageQueue().clear();
    if (MainWindow) {
        MainWindow->m_bActive = false;
        MainWindow->m_bMinimized = false;
    }
}

CMSWindowBase::~CMSWindowBase() {
    Close();
}

// The procedure, class registration and pump task belong to the first successful open; a later
// call keeps them whatever it passes. The first open needs a non-empty class name, because
// RegisterWindowClass refuses an empty one and that ends in the exception.
void CMSWindowBase::Open(uint32_t width, uint32_t height, const CPixelFormat&, uint32_t flags,
                         CWindowProc windowProc, CPumpFunction pump, const char* className) {
    m_pClassName = className;
    m_Flags = flags;
    const bool first = !m_bOpened;
    if (first) {
        m_pWindowProc = windowProc;
        CWindowClass windowClass;
        // Looked up first because registering a name twice is refused. A class left by another
        // window, or by an open that failed at OpenDisplay, is thus used again.
        if (!GetWindowClassInfo(GetInstanceHandle(), className ? className : "", windowClass)) {
            windowClass.m_Style = CS_HREDRAW | CS_VREDRAW;
            windowClass.m_WindowExtraBytes = 8;
            windowClass.m_pInstance = GetInstanceHandle();
            windowClass.m_Background = 6; // the system window colour
            windowClass.m_MenuName = windowClass.m_Name = className ? className : "";
            if (!RegisterWindowClass(windowClass))
                throw Velmora::CException(
                    "CMSWindowBase::Open, window class registration impossible");
        }
    }
    if (!GetHost().OpenDisplay(className, static_cast<int>(width), static_cast<int>(height),
                               (flags & kWindowFullScreen) != 0))
        throw Velmora::CException("CMSWindowBase::Open, cannot create window");
    m_bWindow = true;
    if (first) {
        PumpFunction = pump;
        CTask& task = GetPumpTask();
        task.m_Period = 0;
        task.m_Duration = CTask::kEndless;
        task.m_Step = CTaskCallback(PumpStep);
        task.Start();
    }
    // Set only after the display is open, so a failed first open repeats the first-time setup.
    // Close leaves it set.
    m_bOpened = true;
    // Right and bottom are the sizes themselves here, while the mouse clip and viewport take the
    // last pixel: 640 by 480 gives 640, 480 here and 639, 479 there.
    m_ClientRect = CRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
}

// False means there was no display to close, as when the base destructor runs after the derived
// one has already closed it. The pump task keeps running.
bool CMSWindowBase::Close() {
    if (!m_bWindow) return false;
    GetHost().CloseDisplay();
    m_bWindow = false;
    return true;
}

CDirectDrawWindow::CDirectDrawWindow() {
    (void)GetHost(); // the host outlives the window at exit
    MainWindow = this;
}

CDirectDrawWindow::~CDirectDrawWindow() {
    ReleaseDirectX();
    // A window constructed later may have taken MainWindow over, and its pointer must survive this
    // destructor.
    if (MainWindow == this) MainWindow = nullptr;
    Close();
}

void CDirectDrawWindow::Open(uint32_t width, uint32_t height, const CPixelFormat& screenFormat,
                             uint32_t flags, const CPixelFormat& zBufferFormat,
                             const char* className) {
    // While this is set, WM_ACTIVATEAPP just records the active state and DXDispatch skips
    // restoring and input, since the surfaces are not yet in place.
    m_bOpening = true;
    if (!CDirectDraw::IsCreated()) {
        m_bOpening = false;
        DirectDrawError("CDirectDrawWindow::Open", HOSTERR_NODIRECTDRAW);
    }
    const DirectDrawDriver* driver = CDirectDraw::GetDriver();
    // Without a driver known to render in a window, full screen is forced even if the caller asked
    // for a window.
    if (!driver || !(driver->halCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED))
        flags |= kWindowFullScreen;
    if (!CDirect3D::GetDevice()) flags &= ~kWindowDirect3D;
    // The old device draws with a context of the host's and into the old back surface, so both go
    // before the display is opened anew.
    ReleaseSurfaces();
    try {
        CMSWindowBase::Open(width, height, screenFormat, flags, WindowProc, DXDispatch, className);
    } catch (...) {
        m_bOpening = false;
        throw;
    }
    CreateKeyboard(flags);
    CreateMouse(flags);
    MouseState.clip =
        CRect(0, 0, static_cast<int32_t>(width) - 1, static_cast<int32_t>(height) - 1);

    // Every drawing routine assumes a 16-bit screen, whatever the desktop runs at.
    CPixelFormat format = screenFormat;
    // A 16-bit RGB format is kept as given, so the back surface need not be 5-6-5; Flip tells the
    // host which layout it has.
    if (format.m_Bpp != 16 || !format.HasFlag(CPixelFormat::Rgb))
        format = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
    PrimarySurface = std::make_shared<CSurfaceObject>();
    BackSurface = std::make_shared<CSurfaceObject>();
    // A zero size is caught before Create is called, and the same test below picks the error code.
    if (width == 0 || height == 0 || !BackSurface->memory.Create(width, height, format, 0, 1)) {
        m_bOpening = false;
        ReleaseSurfaces();
        DirectDrawError("CDirectDrawWindow::Open",
                        width == 0 || height == 0 ? HOSTERR_INVALIDSIZE : HOSTERR_OUTOFMEMORY);
    }
    ScreenSurface.Initialize(BackSurface);
    // The z-buffer comes before the device, which is created with it. If no device can be made,
    // CreateD3DDevice clears the flag and CreateViewport returns at once.
    if (m_Flags & kWindowDirect3D) {
        CreateZBuffer(width, height, zBufferFormat);
        CreateD3DDevice();
        CreateViewport(width, height);
    }
    if (!(m_Flags & kWindowFullScreen)) CreateClipper();
    m_bOpening = false;
    Clear(0xFF000000, false);
}

// An existing device is kept, so reopening the display does not create a second one. Otherwise the
// first keyboard listed is taken; with none listed, KeyboardDevice stays null, which WindowProc
// checks for.
void CDirectDrawWindow::CreateKeyboard(uint32_t) {
    if (KeyboardDevice) return;
    for (const DirectInputDeviceInstance* device = CDirectInput::DriverBegin();
         device != CDirectInput::DriverEnd(); ++device) {
        // The low byte of dwDevType holds the device type; the bits above it carry the subtype and
        // flags and must not take part in the comparison.
        if ((device->dwDevType & 0xFF) != CInputDevice::kKeyboard) continue;
        CDirectInputDevice::Driver(KeyboardDevice, *device);
        KeyboardDevice->Acquire();
        SelectKeyTables(1);
        return;
    }
}

void CDirectDrawWindow::CreateMouse(uint32_t) {
    // As with the keyboard, one device serves across reopens, and the first mouse listed wins.
    if (MouseDevice) return;
    for (const DirectInputDeviceInstance* device = CDirectInput::DriverBegin();
         device != CDirectInput::DriverEnd(); ++device) {
        if ((device->dwDevType & 0xFF) != CInputDevice::kMouse) continue;
        CDirectInputDevice::Driver(MouseDevice, *device);
        MouseDevice->Acquire();
        return;
    }
}

void CDirectDrawWindow::CreateZBuffer(uint32_t width, uint32_t height,
                                      const CPixelFormat& zBufferFormat) {
    const Direct3DDevice* device = CDirect3D::GetDevice();
    if (!device) return;
    // A format with neither depth nor stencil asks for no z-buffer. ZBufferSurface then stays
    // null, and Clear leaves depth out of its flags.
    if (!zBufferFormat.HasFlag(CPixelFormat::Depth) &&
        !zBufferFormat.HasFlag(CPixelFormat::Stencil))
        return;
    const D3DDEVICEDESC& description =
        device->IsHardware() ? device->halDescription : device->helDescription;
    // Such a device removes hidden surfaces without a z-buffer, so no memory is spent on one.
    if (description.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR) return;
    ZBufferSurface = std::make_shared<CSurfaceObject>();
    if (!ZBufferSurface->memory.Create(width, height, zBufferFormat, 0, 1)) {
        // Dropped before the error is reported, so that no surface without memory stays behind.
        ZBufferSurface.reset();
        DirectDrawError("CDirectDrawWindow::CreateZBuffer", HOSTERR_OUTOFMEMORY);
    }
    ZBufferImage.Initialize(ZBufferSurface);
}

// The device draws with a context of the host's. When none can be made now, the window stays
// a 2D display, and the display selection opens the software path instead.
void CDirectDrawWindow::CreateD3DDevice() {
    // Emptied first, so a failure below leaves no formats of the former device on offer.
    CDirectDraw::GetTextureFormats().clear();
    ReleaseD3DDevice();
    std::string why;
    std::unique_ptr<CGLContext> context = GetHost().CreateGLContext(why);
    if (context)
        D3DDevice = CGLDirect3DDevice::Create(std::move(context), BackSurface, ZBufferSurface, why);
    // Covers both failures, no context and no device; `why` is handed to each call to carry the
    // reason.
    if (!D3DDevice) {
        DebugStream() << "CDirectDrawWindow::CreateD3DDevice : " << why << "\n" << std::flush;
        m_Flags &= ~kWindowDirect3D;
        return;
    }
    CDirectDraw::GetTextureFormats() = CGLDirect3DDevice::TextureFormats();
    // Only a raw pointer is handed out; D3DDevice stays the owner.
    SetDirect3DDevice(D3DDevice.get());
}

void CDirectDrawWindow::CreateViewport(uint32_t width, uint32_t height) {
    if (!D3DDevice) return;
    CDirect3DViewport::Viewport(
        CRect(0, 0, static_cast<int32_t>(width) - 1, static_cast<int32_t>(height) - 1));
}

void ReleaseD3DDevice() {
    if (!D3DDevice) return;
    // Withdrawn before the device is destroyed, or the raw pointer would dangle. A different
    // device set since then is left in place.
    if (GetDirect3DDevice() == D3DDevice.get()) SetDirect3DDevice(nullptr);
    D3DDevice.reset();
}
// The host clips the window's content itself.
void CDirectDrawWindow::CreateClipper() {}

void CDirectDrawWindow::Flip() {
    if (m_bMinimized || !PrimarySurface || !BackSurface || !m_bWindow) return;
    // Each pass that finds a lost surface restores and checks again. If kMaxFlipRetries were 2,
    // passes 0 and 1 would restore and pass 2 would give up.
    for (int attempt = 0;; ++attempt) {
        if (PrimarySurface->lost || BackSurface->lost) {
            if (attempt >= kMaxFlipRetries) return; // skip this frame; the next one tries again
            RestoreSurfaces();
            continue;
        }
        const CMemoryImage& back = BackSurface->memory;
        // The green mask tells the two 16-bit layouts apart: six bits, 0x7E0, in 5-6-5 against
        // 0x3E0 in 5-5-5.
        const bool rgb565 = back.m_Format.m_Masks[1] == 0x7E0;
        if (!GetHost().Present(reinterpret_cast<const uint16_t*>(back.m_pPixels),
                               static_cast<int>(back.m_Width), static_cast<int>(back.m_Height),
                               back.m_Pitch, rgb565))
            DirectDrawError("CDirectDrawWindow::Flip", HOSTERR_DISPLAY);
        ++m_PresentCount;
        return;
    }
}

// Without a z-buffer a depth-only clear has nothing to clear: the frame is left alone.
void CDirectDrawWindow::Clear(uint32_t colour, bool depthOnly) {
    // With a device the clear must go through it, z-buffer included, at depth 1.0, the far end.
    // Without one, just the colour is filled, through ScreenSurface.
    if (D3DDevice) {
        const uint32_t depth = ZBufferSurface ? D3DCLEAR_ZBUFFER : 0;
        const uint32_t flags = depthOnly ? depth : D3DCLEAR_TARGET | depth;
        if (flags) D3DDevice->Clear(flags, colour, 1.0f);
        return;
    }
    if (depthOnly) return;
    ScreenSurface.Clear(colour);
}

void CDirectDrawWindow::RestoreSurfaces() {
    for (CSurfacePointer* surface : {&PrimarySurface, &BackSurface, &ZBufferSurface})
        if (*surface) (*surface)->Restore();
}

bool CDirectDrawWindow::IsReady() {
    return m_bWindow && m_bActive && TestCooperativeLevel() == DD_OK;
}

// The device draws into the back surface, so it goes with it.
void CDirectDrawWindow::ReleaseSurfaces() {
    ReleaseD3DDevice();
    // The two images were initialized from the shared surfaces, so they let go before the pointers
    // are reset.
    ScreenSurface.Release();
    ZBufferImage.Release();
    BackSurface.reset();
    ZBufferSurface.reset();
    PrimarySurface.reset();
}

void CDirectDrawWindow::RetryRestore() {
    if (!m_bRestorePending) return;
    // The pending mark stays set while the display is held elsewhere, so the next DXDispatch of an
    // active window tries again.
    if (TestCooperativeLevel() != DD_OK) return;
    m_bRestorePending = false;
    RestoreSurfaces();
    if (m_Flags & kWindowFullScreen) Clear(0xFF000000, false);
}

namespace {

// Kept apart from the device, so GetDescription answers even when there is none.
D3DVIEWPORT2 ViewportDescription;

} // namespace

void CDirect3DViewport::Viewport(const CRect& rect) {
    ViewportDescription = D3DVIEWPORT2();
    ViewportDescription.dwX = static_cast<uint32_t>(rect.left);
    ViewportDescription.dwY = static_cast<uint32_t>(rect.top);
    // The rectangle includes its last pixel, hence the + 1: left 0 and right 639 give a width of
    // 640.
    ViewportDescription.dwWidth = static_cast<uint32_t>(rect.right - rect.left + 1);
    ViewportDescription.dwHeight = static_cast<uint32_t>(rect.bottom - rect.top + 1);
    if (D3DDevice) D3DDevice->SetViewport(rect);
}

void CDirect3DViewport::Release() {
    ViewportDescription = D3DVIEWPORT2();
}

const D3DVIEWPORT2& CDirect3DViewport::GetDescription() {
    return ViewportDescription;
}

bool FlipToGDI() {
    return MainWindow && MainWindow->m_bWindow;
}

// A window other than MainWindow still has its active and minimized flags updated, but `display`
// is null for it, so it neither flips, restores nor acquires input.
intptr_t WindowProc(CMSWindowBase* window, uint32_t message, uintptr_t wParam, intptr_t) {
    CDirectDrawWindow* display = window == MainWindow ? MainWindow : nullptr;
    switch (message) {
    case WM_DESTROY:
        // Quitting takes two messages: the host's Quit becomes WM_DESTROY, which posts WM_QUIT,
        // and DXDispatch answers that with FatalExit.
        PostWindowMessage(WM_QUIT);
        return 0;
    case WM_SIZE:
        if (window) {
            if (wParam == SIZE_MINIMIZED) window->m_bMinimized = true;
            if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) window->m_bMinimized = false;
        }
        return 0;
    case WM_MOVE:
        return 0;
    case WM_PAINT:
        if (display && display->m_bWindow && !(display->m_Flags & kWindowFullScreen))
            display->Flip();
        return 0;
    case WM_ACTIVATEAPP: {
        if (!window) return 0;
        const bool active = wParam != 0;
        // Compared before the flag is overwritten. A repeated activation must not acquire the
        // devices or queue a restore again.
        const bool changed = active != window->m_bActive;
        window->m_bActive = active;
        if (!changed || !display || display->m_bOpening) return 0;
        if (active) {
            if (KeyboardDevice) KeyboardDevice->Acquire();
            if (MouseDevice) MouseDevice->Acquire();
            GetHost().SetCursorVisible(false);
            // A display still held elsewhere is tried again once a frame instead of waiting here.
            display->SetRestorePending();
            display->RetryRestore();
        } else {
            // Input is let go and the cursor shown while another program is in front.
            if (KeyboardDevice) KeyboardDevice->Unacquire();
            if (MouseDevice) MouseDevice->Unacquire();
            GetHost().SetCursorVisible(true);
        }
        return 0;
    }
    case WM_SETCURSOR:
        if (window && window->m_bActive) GetHost().SetCursorVisible(false);
        return 0;
    case WM_DISPLAYCHANGE:
        // DDERR_WRONGMODE means the desktop mode no longer matches the one the surfaces were made
        // for; a windowed picture is then presented again.
        if (display && !(display->m_Flags & kWindowFullScreen) &&
            display->TestCooperativeLevel() == DDERR_WRONGMODE)
            display->Flip();
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & ~uintptr_t(0xF)) == SC_SCREENSAVE ||
            (wParam & ~uintptr_t(0xF)) == SC_MONITORPOWER)
            return 0;
        return 0;
    default:
        return 0;
    }
}

// Runs in three steps: host events, the frame's restore and input, then the queued messages. Input
// events skip the queue, while activation goes through it, so after an Activate event the keyboard
// and mouse steps start with the next call.
void DXDispatch() {
    CHost& host = GetHost();
    CHostEvent event;
    while (host.PollEvent(event)) {
        switch (event.kind) {
        case CHostEventKind::Key:
        case CHostEventKind::MouseMotion:
        case CHostEventKind::MouseWheel:
        case CHostEventKind::MouseButton:
            FeedInputEvent(event);
            break;
        case CHostEventKind::Activate:
            PostWindowMessage(WM_ACTIVATEAPP, 1);
            break;
        case CHostEventKind::Deactivate:
            PostWindowMessage(WM_ACTIVATEAPP, 0);
            break;
        case CHostEventKind::Minimize:
            PostWindowMessage(WM_SIZE, SIZE_MINIMIZED);
            break;
        case CHostEventKind::Restore:
            PostWindowMessage(WM_SIZE, SIZE_RESTORED);
            break;
        case CHostEventKind::Expose:
            PostWindowMessage(WM_PAINT);
            break;
        case CHostEventKind::Quit:
            PostWindowMessage(WM_DESTROY);
            break;
        }
    }
    CDirectDrawWindow* window = MainWindow;
    if (window && window->m_bWindow && window->m_bActive && !window->m_bOpening) {
        window->RetryRestore();
        KeyboardStep();
        MouseStep();
    }
    std::deque<CWindowMessage>& queue = MessageQueue();
    while (!queue.empty()) {
        // Copied and removed before the call, because the procedure may post further messages or
        // clear the queue.
        const CWindowMessage message = queue.front();
        queue.pop_front();
        if (message.message == WM_QUIT) GetApplication().FatalExit(0);
        // Without a window WindowProc still runs, with a null window, so a Quit event can end the
        // program even then.
        CWindowProc procedure =
            window && window->m_pWindowProc ? window->m_pWindowProc : WindowProc;
        procedure(window, message.message, message.wParam, message.lParam);
    }
}
