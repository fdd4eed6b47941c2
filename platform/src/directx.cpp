/*
 * Offers one fixed display driver, and at most one OpenGL-backed 3D device, through calls shaped
 * like DirectDraw, Direct3D and DirectInput. Choosing a driver tears down what the previous choice
 * built, lists the display modes, then lists the 3D devices; choosing a device lists its depth
 * formats. The results live in one shared state object for display and another for input, which
 * the static methods read and change. Callers therefore have to choose a driver before a device,
 * and a device before they read depth formats.
 */
#include "platform/directx.h"

#include "foundation/application.h"
#include "foundation/errors.h"
#include "platform/dd_pixel_format.h"
#include "platform/gl_device.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/window.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

uint32_t DirectXVersion = GetDirectXVersion();

namespace {

struct CDirectDrawState {
    int references = 0;
    bool enumerated = false;
    int enumerations = 0;
    std::vector<DirectDrawDriver> drivers;
    std::vector<DisplayMode> modes;
    std::vector<Direct3DDevice> devices;
    std::vector<CPixelFormat> zBufferFormats;
    std::vector<CPixelFormat> textureFormats;
    // Both selections are addresses of the caller's records, not copies, so a record has to
    // outlive its selection.
    const DirectDrawDriver* selectedDriver = nullptr;
    const Direct3DDevice* selectedDevice = nullptr;
    bool directDraw = false;
    bool direct3D = false;
    bool refuseLocks = false;
};

// Built on the first call, so code that runs during static initialization can use it too.
CDirectDrawState& State() {
    static CDirectDrawState state;
    return state;
}

struct CDirectInputState {
    int references = 0;
    const CHost* enumerated = nullptr; // the host whose devices are listed
    std::vector<DirectInputDeviceInstance> devices;
};

CDirectInputState& InputState() {
    static CDirectInputState state;
    return state;
}

// The flag is set once and not cleared again, so the driver list is filled a single time. That
// keeps record addresses valid for selectedDriver and for loops between DriverBegin and DriverEnd,
// and the counter stops at 1.
void Enumerate() {
    CDirectDrawState& state = State();
    if (state.enumerated) return;
    state.enumerated = true;
    ++state.enumerations;
    state.drivers.clear();
    DirectDrawDriver driver;
    driver.description = "Host display";
    driver.name = "display";
    driver.halCaps.dwCaps2 = DDCAPS2_CANRENDERWINDOWED;
    driver.helCaps.dwCaps2 = DDCAPS2_CANRENDERWINDOWED;
    state.drivers.push_back(driver);
}

} // namespace

uint32_t GetDirectXVersion() {
    return 0x700;
}

void CDirectDraw::AddRef() {
    ++State().references;
}

// An extra Release at zero is ignored, so the count can't go negative. The last one drops the
// display objects but keeps the driver list, so a later user doesn't enumerate again.
void CDirectDraw::Release() {
    CDirectDrawState& state = State();
    if (state.references <= 0) return;
    if (--state.references == 0) ReleaseDirectX();
}

const DirectDrawDriver* CDirectDraw::DriverBegin() {
    Enumerate();
    return State().drivers.data();
}

const DirectDrawDriver* CDirectDraw::DriverEnd() {
    Enumerate();
    return State().drivers.data() + State().drivers.size();
}

// The release comes first because surfaces and the 3D device belong to the old selection.
// directDraw has to be true again before CDirect3D::Initialize runs, since that call reports an
// error without it.
void CDirectDraw::Driver(const DirectDrawDriver& record) {
    ReleaseDirectX();
    CDirectDrawState& state = State();
    state.selectedDriver = &record;
    state.directDraw = true;
    state.modes.clear();
    // The driver reports its modes in DirectDraw's records, as a display driver does.
    const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    const uint32_t masks[][3] = {{0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F}};
    // Three sizes times two mask sets give six modes, grouped by size: 640x480 with 5-6-5 masks,
    // 640x480 with 5-5-5, then 800x600 with 5-6-5, and so on.
    for (const auto& size : sizes) {
        for (const auto& mask : masks) {
            DDPIXELFORMAT reported;
            reported.dwFlags = DDPF_RGB;
            reported.dwRGBBitCount = 16;
            reported.dwRBitMask = mask[0];
            reported.dwGBitMask = mask[1];
            reported.dwBBitMask = mask[2];
            state.modes.push_back({size[0], size[1], FromDDPixelFormat(reported)});
        }
    }
    CDirect3D::Initialize();
}

const DirectDrawDriver* CDirectDraw::GetDriver() {
    return State().selectedDriver;
}
const std::vector<DisplayMode>& CDirectDraw::GetDisplayModes() {
    return State().modes;
}
const std::vector<CPixelFormat>& CDirectDraw::GetZBufferFormats() {
    return State().zBufferFormats;
}
// The reference is mutable and refers to the shared list itself, so formats added through it are
// what OpenDirect3DDisplay later searches.
std::vector<CPixelFormat>& CDirectDraw::GetTextureFormats() {
    return State().textureFormats;
}
bool CDirectDraw::IsCreated() {
    return State().directDraw;
}
// Only the flag changes; the selected driver and the mode list stay readable until another driver
// is chosen.
void CDirectDraw::ReleaseObject() {
    State().directDraw = false;
}
int CDirectDraw::GetEnumerationCount() {
    return State().enumerations;
}
void CDirectDraw::SetTexturesRefuseLocks(bool refuse) {
    State().refuseLocks = refuse;
}
bool CDirectDraw::TexturesRefuseLocks() {
    return State().refuseLocks;
}

// The environment is read on each call, but the host is asked for a context only once.
bool IsDirect3DOffered() {
    // A host setting like OATHVALE_HOST: "0" hides the device, as on a machine without one.
    const char* setting = std::getenv("OATHVALE_D3D");
    if (setting && std::strcmp(setting, "0") == 0) return false;
    // An empty optional means not tried yet, which differs from tried and failed. A failed attempt
    // is therefore remembered, and its reason is logged once instead of at each driver change.
    static std::optional<bool> canMakeContext;
    if (!canMakeContext) {
        std::string why;
        canMakeContext = GetHost().CreateGLContext(why) != nullptr;
        if (!*canMakeContext) DebugStream() << "Direct 3D : " << why << "\n" << std::flush;
    }
    return *canMakeContext;
}

// The one device the stand-in offers is the hardware device drawn with OpenGL, when the host can
// make a context for it; without one the list stays empty and the display goes the 2D way.
void CDirect3D::Initialize() {
    CDirectDrawState& state = State();
    if (!state.directDraw) DirectDrawError("CDirect3D::Initialize", HOSTERR_NODIRECTDRAW);
    state.direct3D = true;
    state.devices.clear();
    // The old selection pointed into the list just cleared, so it must not survive.
    state.selectedDevice = nullptr;
    if (!IsDirect3DOffered()) return;
    Direct3DDevice device;
    device.description = "OpenGL";
    device.name = "Direct3D HAL";
    device.halDescription = CGLDirect3DDevice::Description();
    state.devices.push_back(device);
}

// Expects a record from GetDevices, whose address stays good until Initialize rebuilds that list.
// Depth formats are listed afterwards because they depend on the selection: one 16-bit format with
// a device, none without.
void CDirect3D::Device(const Direct3DDevice& record) {
    State().selectedDevice = &record;
    EnumZBufferFormats();
}

const Direct3DDevice* CDirect3D::GetDevice() {
    return State().selectedDevice;
}
void CDirect3D::EnumZBufferFormats() {
    State().zBufferFormats.clear();
    if (State().selectedDevice)
        State().zBufferFormats.push_back(CPixelFormat::FromCode(CPixelFormat::CodeD16));
}
const std::vector<Direct3DDevice>& CDirect3D::GetDevices() {
    return State().devices;
}
bool CDirect3D::IsCreated() {
    return State().direct3D;
}

void CDirect3D::ReleaseObject() {
    State().direct3D = false;
    State().selectedDevice = nullptr;
}

void CDirectInput::AddRef() {
    ++InputState().references;
}

// When the last user leaves, the host is forgotten as well, so the next DriverBegin asks it again
// for its devices.
void CDirectInput::Release() {
    CDirectInputState& state = InputState();
    if (state.references <= 0) return;
    if (--state.references == 0) {
        state.devices.clear();
        state.enumerated = nullptr;
    }
}

// The devices the host has: a keyboard and a mouse, unless it reports one missing.
const DirectInputDeviceInstance* CDirectInput::DriverBegin() {
    CDirectInputState& state = InputState();
    // The list is tied to the host's address. If another host is installed, the list is rebuilt,
    // and pointers from an earlier call no longer hold.
    if (state.enumerated != &GetHost()) {
        state.enumerated = &GetHost();
        state.devices.clear();
        if (GetHost().HasKeyboard()) state.devices.push_back({CInputDevice::kKeyboard, "Keyboard"});
        if (GetHost().HasMouse()) state.devices.push_back({CInputDevice::kMouse, "Mouse"});
    }
    return state.devices.data();
}

const DirectInputDeviceInstance* CDirectInput::DriverEnd() {
    // Makes sure the list exists and matches the current host even if the end is requested before
    // the beginning.
    DriverBegin();
    return InputState().devices.data() + InputState().devices.size();
}

// The slot must be null or own a device made with new, because whatever it holds is deleted first.
// Only the low byte of the type selects the device, so 0x0402 would give 2.
void CDirectInputDevice::Driver(CInputDevice*& slot, const DirectInputDeviceInstance& record) {
    Release(slot);
    slot = new CInputDevice(record.dwDevType & 0xFF);
}

// The device is unacquired while it still exists, and the slot is nulled so that a second call
// does nothing.
void CDirectInputDevice::Release(CInputDevice*& slot) {
    if (!slot) return;
    slot->Unacquire();
    delete slot;
    slot = nullptr;
}

// Goes from dependents to their base: viewport, 3D device, window surfaces, then the two created
// flags. It runs on each driver change as well as on the last Release, and the window may not
// exist yet.
void ReleaseDirectX() {
    CDirect3DViewport::Release();
    ReleaseD3DDevice();
    if (MainWindow) MainWindow->ReleaseSurfaces();
    CDirect3D::ReleaseObject();
    CDirectDraw::ReleaseObject();
}

void WritePixelFormat(std::ostream& stream, const CPixelFormat& format) {
    stream << format.Describe();
}

namespace {

// The version check comes before the name check, so even a null name triggers it. A match points
// into the driver list, which is not rebuilt, so OpenDriver can keep its address.
const DirectDrawDriver* FindDriver(const char* driverName) {
    if (DirectXVersion < 0x600) {
        ErrorBoxCaption("Error", "Requires Direct X 6.0...");
        GetApplication().FatalExit(0);
    }
    if (!driverName) return nullptr;
    for (const DirectDrawDriver* driver = CDirectDraw::DriverBegin();
         driver != CDirectDraw::DriverEnd(); ++driver) {
        if (driver->name == driverName) return driver;
    }
    return nullptr;
}

void OpenDriver(const DirectDrawDriver& driver) {
    std::ostream& log = DebugStream();
    log << "Driver Direct Draw : " << driver.description.GetText() << " - " << driver.name.GetText()
        << "\n"
        << std::flush;
    CDirectDraw::Driver(driver);
    log << "Resolutions disponibles : \n" << std::flush;
    for (const DisplayMode& mode : CDirectDraw::GetDisplayModes()) {
        log << mode.width << "x" << mode.height << " ";
        WritePixelFormat(log, mode.format);
        log << "\n" << std::flush;
    }
}

} // namespace

// An unknown or null name returns false before OpenDriver, leaving the current display objects in
// place.
bool SelectDirectDrawDriver(const char* driverName) {
    const DirectDrawDriver* driver = FindDriver(driverName);
    if (!driver) return false;
    OpenDriver(*driver);
    return true;
}

// False can mean two things: with an unknown driver nothing was opened, but with a null or
// unmatched device name the driver is already open and the earlier display objects are gone.
bool SelectDirect3DDevice(const char* driverName, const char* deviceName) {
    const DirectDrawDriver* driver = FindDriver(driverName);
    if (!driver) return false;
    OpenDriver(*driver);
    if (!deviceName) return false;
    for (const Direct3DDevice& device : CDirect3D::GetDevices()) {
        if (!(device.name == deviceName)) continue;
        std::ostream& log = DebugStream();
        log << "Device Direct 3D : " << device.description.GetText() << " - "
            << device.name.GetText() << "\n"
            << std::flush;
        // Has to precede the loop below, since selecting the device is what fills the depth format
        // list.
        CDirect3D::Device(device);
        log << "Formats disponibles pour le ZBuffer : \n" << std::flush;
        for (const CPixelFormat& format : CDirectDraw::GetZBufferFormats()) {
            WritePixelFormat(log, format);
            log << "\n" << std::flush;
        }
        return true;
    }
    return false;
}
