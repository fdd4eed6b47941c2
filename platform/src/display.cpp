/*
 * Opens the game's display and publishes the result in globals that describe its size, formats and
 * drawing path. SelectDisplayDevice tries Direct3D unless a 2D display was asked for, and falls
 * back to the software path if that fails. The Direct3D path looks the name up in DisplayDevices,
 * so ListDisplayDevices has to run first; the software path searches the driver list directly.
 * Both paths reuse the main window if there is one.
 */
#include "platform/display.h"

#include "gfx2d/screen_format.h"
#include "platform/direct3d_device.h"
#include "platform/system.h"
#include "platform/window.h"

#include <cstdlib>
#include <cstring>

uint32_t DisplayWidth = 0;
uint32_t DisplayHeight = 0;
bool DisplayFullScreen = false;
bool SoftwareWarpFlag = true;
bool SoftwareDisplayFlag = true;
CPixelFormat ScreenPixelFormat;
CPixelFormat AlphaTextureFormat;
CPixelFormat MaxAlphaTextureFormat;
// Raised at the end of a successful SelectDisplayDevice and left set until ClearModeChanged is
// called.
bool DisplayModeChanged = false;
CObjectList DisplayDevices;
CString DisplayDeviceName;
uint32_t DisplayKind = 0;

namespace {

uint32_t SoftwareScreenFormat() {
    // The environment is read on the first call only. Just the exact lowercase text r5g6b5 selects
    // that format; anything else, or no setting, gives R5G5B5.
    static uint32_t code = [] {
        const char* chosen = std::getenv("OATHVALE_SCREEN_FORMAT");
        return chosen && std::strcmp(chosen, "r5g6b5") == 0 ? CPixelFormat::CodeR5G6B5
                                                            : CPixelFormat::CodeR5G5B5;
    }();
    return code;
}

// Zero means nothing was chosen, so the environment's format applies.
uint32_t ChosenScreenFormat = 0;

} // namespace

// Affects the next software display to be opened, not the current one. Passing 0 goes back to the
// environment's choice.
void SetSoftwareScreenFormat(uint32_t code) {
    ChosenScreenFormat = code;
}

uint32_t GetSoftwareScreenFormat() {
    return ChosenScreenFormat ? ChosenScreenFormat : SoftwareScreenFormat();
}

void ClearModeChanged() {
    DisplayModeChanged = false;
}

CDirectDrawWindow& GetMainWindowObject() {
    static CDirectDrawWindow window;
    return window;
}

// Needs 16-bit depth support and at least one of the three lowest alpha compare bits: caps of 0x4
// pass, 0x8 alone fails.
bool HasUsableHardware(const Direct3DDevice& device) {
    return (device.halDescription.dwDeviceZBufferBitDepth & DDBD_16) != 0 &&
           (device.halDescription.dwAlphaCmpCaps & 0x7) != 0;
}

// The first 16-bit format with one alpha bit wins; only without one is the last 16-bit format with
// four alpha bits taken. A list of 4-4-4-4 then 1-5-5-5 thus gives 1-5-5-5. On false, chosen is
// untouched.
bool ChooseAlphaTextureFormat(const std::vector<CPixelFormat>& formats, CPixelFormat& chosen) {
    for (const CPixelFormat& format : formats) {
        if (format.m_Bpp == 16 && CountMaskBits(format.m_Masks[3]) == 1) {
            chosen = format;
            return true;
        }
    }
    const CPixelFormat* last = nullptr;
    for (const CPixelFormat& format : formats)
        if (format.m_Bpp == 16 && CountMaskBits(format.m_Masks[3]) == 4) last = &format;
    if (!last) return false;
    chosen = *last;
    return true;
}

bool ChooseMaxAlphaTextureFormat(const std::vector<CPixelFormat>& formats, CPixelFormat& chosen) {
    // Starting at 1 rules out formats without alpha.
    uint32_t best = 1;
    bool found = false;
    for (const CPixelFormat& format : formats) {
        const uint32_t alpha = CountMaskBits(format.m_Masks[3]);
        const uint32_t red = CountMaskBits(format.m_Masks[0]);
        // Alpha may not be wider than red, so 8 alpha bits beside 3 red bits are skipped. Equal
        // alpha replaces the earlier pick, so the last of several ties wins. With 1-5-5-5, 4-4-4-4
        // and 8-8-8-8, best goes 1, 4, 8 and the last is chosen.
        if (alpha >= best && alpha <= red) {
            chosen = format;
            best = alpha;
            found = true;
        }
    }
    return found;
}

// Opens each driver in turn, because the 3D device list is only filled for the selected one. This
// releases the current display objects, so a display has to be opened again afterwards.
bool ListDisplayDevices() {
    DisplayDevices.DeleteAll();
    for (const DirectDrawDriver* driver = CDirectDraw::DriverBegin();
         driver != CDirectDraw::DriverEnd(); ++driver) {
        CDirectDraw::Driver(*driver);
        // Stays false when the driver lists no such device; the driver is still inserted, and can
        // serve the software path.
        bool usable = false;
        for (const Direct3DDevice& device : CDirect3D::GetDevices()) {
            if (device.name == "Direct3D HAL") {
                usable = HasUsableHardware(device);
                break;
            }
        }
        DisplayDevices.Insert(
            new CDisplayDevice(driver->name.GetText(), driver->description.GetText(), usable));
    }
    return DisplayDevices.GetCount() > 0;
}

bool OpenSoftwareDisplay(const char* deviceName, uint32_t width, uint32_t height, bool fullScreen,
                         const char* className) {
    if (!SelectDirectDrawDriver(deviceName)) return false;
    CDirectDrawWindow& window = MainWindow ? *MainWindow : GetMainWindowObject();
    window.Open(width, height, CPixelFormat::FromCode(GetSoftwareScreenFormat()),
                fullScreen ? kWindowFullScreen : 0, CPixelFormat(), className);
    SoftwareWarpFlag = true;
    SoftwareDisplayFlag = true;
    // Read after Open, from the surface the window really has.
    ScreenPixelFormat = ScreenSurface.m_Format;
    return true;
}

bool OpenDirect3DDisplay(const char* deviceName, uint32_t width, uint32_t height, bool fullScreen,
                         const char* className) {
    CDisplayDevice* device = deviceName ? static_cast<CDisplayDevice*>(DisplayDevices.FindByName(
                                              deviceName, nullptr, true, true))
                                        : nullptr;
    // Tested before SelectDirect3DDevice, which would release the current display even if the
    // attempt then failed.
    if (!device || !device->m_bUsableHardware) return false;
    if (!SelectDirect3DDevice(deviceName, "Direct3D HAL")) return false;
    CDirectDrawWindow& window = MainWindow ? *MainWindow : GetMainWindowObject();
    window.Open(width, height, CPixelFormat::FromCode(CPixelFormat::CodeR5G5B5),
                fullScreen ? kWindowFullScreen | kWindowDirect3D : kWindowDirect3D,
                CPixelFormat::FromCode(CPixelFormat::CodeD16), className);
    // A device that could not be made leaves a 2D window: the caller opens the software path.
    IDirect3DDevice3* d3d = GetDirect3DDevice();
    if (!(window.m_Flags & kWindowDirect3D) || !d3d) return false;
    d3d->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
    d3d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // Colour comes from the first argument alone, the texture, so the diffuse argument set below
    // has no effect until the operation changes.
    d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d3d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    d3d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    d3d->SetTextureStageState(0, D3DTSS_ADDRESSU, 2); // mirror
    d3d->SetTextureStageState(0, D3DTSS_ADDRESSV, 2);
    const std::vector<CPixelFormat>& formats = CDirectDraw::GetTextureFormats();
    // Success requires a texture format identical to the screen's. Otherwise this returns false
    // with the window already open in 3D, and the caller reopens it through the software path.
    bool screenFound = false;
    for (const CPixelFormat& format : formats) {
        if (format == ScreenSurface.m_Format) {
            ScreenPixelFormat = format;
            screenFound = true;
            break;
        }
    }
    // The results are not checked: if no format fits, the global keeps its earlier value.
    ChooseAlphaTextureFormat(formats, AlphaTextureFormat);
    ChooseMaxAlphaTextureFormat(formats, MaxAlphaTextureFormat);
    return screenFound;
}

bool SelectDisplayDevice(const char* deviceName, uint32_t width, uint32_t height, bool fullScreen,
                         const char* className, int, uint32_t kind) {
    bool opened = false;
    bool direct3D = false;
    if (kind != kDisplay2D) {
        direct3D = OpenDirect3DDisplay(deviceName, width, height, fullScreen, className);
        opened = direct3D;
    }
    // Reached for a 2D request and after any Direct3D failure; it sets both software flags itself,
    // so only the Direct3D case needs them adjusted below.
    if (!opened) opened = OpenSoftwareDisplay(deviceName, width, height, fullScreen, className);
    if (!opened) return false;
    // Name and kind change only with a display that opened, so they always describe it.
    DisplayDeviceName = deviceName;
    // This is the requested kind, kept even when the software path had to step in.
    DisplayKind = kind;
    if (direct3D) {
        if (kind == kDisplayDirect3DSoftwareWarp) {
            SoftwareWarpFlag = true;
            SoftwareDisplayFlag = false;
        } else {
            const Direct3DDevice* device = CDirect3D::GetDevice();
            // Hardware limited to textures narrower than 512 warps in software: a maximum of 256
            // sets the flag, 512 clears it. For a device that isn't hardware the flag keeps its
            // value.
            if (device && device->IsHardware())
                SoftwareWarpFlag = device->halDescription.dwMaxTextureWidth < 512;
            SoftwareDisplayFlag = kind == kDisplayDirect3DSoftwareMeshes;
        }
    }
    DisplayWidth = width;
    DisplayHeight = height;
    DisplayFullScreen = fullScreen;
    HideCursor();
    // One clear reaches only the surface being drawn at that moment, so clearing and flipping are
    // repeated; three rounds cover a chain of up to three buffers.
    for (int i = 0; i < 3; ++i) {
        ScreenSurface.Clear(0xFF000000);
        if (MainWindow) MainWindow->Flip();
    }
    DisplayModeChanged = true;
    return true;
}
