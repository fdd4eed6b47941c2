#pragma once

#include "foundation/string.h"
#include "gfx2d/pixel_format.h"
#include "platform/exception.h"

#include <cstdint>
#include <ostream>
#include <vector>

// Capabilities of a display driver, as far as the platform layer reads them.
constexpr uint32_t DDCAPS2_CANRENDERWINDOWED = 0x00080000;
struct DDCAPS {
    uint32_t dwSize = 380;
    uint32_t dwCaps = 0;
    uint32_t dwCaps2 = 0;
};

struct DirectDrawDriver {
    CString description;
    CString name; // the primary display driver is "display"
    DDCAPS halCaps;
    DDCAPS helCaps;
};

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    CPixelFormat format;
};

// What the display selection and the device set-up read of a Direct3D device description (the
// blend and raster caps are those of triangles).
constexpr uint32_t DDBD_16 = 0x400;
constexpr uint32_t D3DPRASTERCAPS_ZBUFFERLESSHSR = 0x8000;
struct D3DDEVICEDESC {
    uint32_t dwFlags = 0; // non-zero on the hardware description of a hardware device
    uint32_t dwDeviceZBufferBitDepth = 0;
    uint32_t dwAlphaCmpCaps = 0;
    uint32_t dwRasterCaps = 0;
    uint32_t dwMaxTextureWidth = 0;
    uint32_t dwSrcBlendCaps = 0;
    uint32_t dwDestBlendCaps = 0;
    uint32_t dwTextureOpCaps = 0;
};

struct Direct3DDevice {
    CString description;
    CString name; // "Direct3D HAL" for the hardware device
    D3DDEVICEDESC halDescription;
    D3DDEVICEDESC helDescription;
    bool IsHardware() const { return halDescription.dwFlags != 0; }
};

// The device types DirectInput lists; the low byte tells the kind.
struct DirectInputDeviceInstance {
    uint32_t dwDevType = 0; // 2 mouse, 3 keyboard
    CString name;
};

// The registry of the stand-in DirectDraw: one driver, "display", with 640x480, 800x600 and
// 1024x768 in r5g6b5 and r5g5b5; no Direct3D device.
class CDirectDraw {
public:
    static void AddRef();
    static void Release();
    static const DirectDrawDriver* DriverBegin();
    static const DirectDrawDriver* DriverEnd();
    // Releases every DirectX object, creates the driver's object and lists its modes.
    static void Driver(const DirectDrawDriver& record);
    static const DirectDrawDriver* GetDriver();
    static const std::vector<DisplayMode>& GetDisplayModes();
    static const std::vector<CPixelFormat>& GetZBufferFormats();
    static std::vector<CPixelFormat>& GetTextureFormats();
    // Whether the DirectDraw object exists (a driver has been selected).
    static bool IsCreated();
    static void ReleaseObject();
    // How many times the drivers were enumerated (once per run).
    static int GetEnumerationCount();
    // Textures made from now on refuse locks, as some drivers' textures do (tests).
    static void SetTexturesRefuseLocks(bool refuse);
    static bool TexturesRefuseLocks();
};

class CDirect3D {
public:
    static void Initialize();
    static void Device(const Direct3DDevice& record);
    static const Direct3DDevice* GetDevice();
    static void EnumZBufferFormats();
    static const std::vector<Direct3DDevice>& GetDevices();
    static bool IsCreated();
    static void ReleaseObject();
};

class CInputDevice;

class CDirectInput {
public:
    static void AddRef();
    static void Release();
    static const DirectInputDeviceInstance* DriverBegin();
    static const DirectInputDeviceInstance* DriverEnd();
};

class CDirectInputDevice {
public:
    // Creates the device of the record into the slot.
    static void Driver(CInputDevice*& slot, const DirectInputDeviceInstance& record);
    static void Release(CInputDevice*& slot);
};

// The probed DirectX version: the stand-in is 0x700.
extern uint32_t DirectXVersion;
uint32_t GetDirectXVersion();

// Whether the driver lists a Direct3D device: the OpenGL device is offered when the host can make
// a context (tried once a run); OATHVALE_D3D=0 hides it, and displays then open in 2D.
bool IsDirect3DOffered();

// Releases the viewport, the Direct3D device, the main window's surfaces, Direct3D and DirectDraw.
void ReleaseDirectX();
// Selects a driver by its exact name and logs what it offers; false for an unknown name.
bool SelectDirectDrawDriver(const char* driverName);
bool SelectDirect3DDevice(const char* driverName, const char* deviceName);
void WritePixelFormat(std::ostream& stream, const CPixelFormat& format);
