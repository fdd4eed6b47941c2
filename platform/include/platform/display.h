#pragma once

#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "foundation/string.h"
#include "gfx2d/pixel_format.h"
#include "platform/directx.h"

#include <cstdint>
#include <vector>

class CDirectDrawWindow;

// What the rest of the system reads about the open display. Only the display selection writes it.
extern uint32_t DisplayWidth;
extern uint32_t DisplayHeight;
extern bool DisplayFullScreen;
extern bool SoftwareWarpFlag;    // panoramas drawn by the software warp
extern bool SoftwareDisplayFlag; // meshes and textures drawn by the software renderer
extern CPixelFormat ScreenPixelFormat;
extern CPixelFormat AlphaTextureFormat;
extern CPixelFormat MaxAlphaTextureFormat;
extern bool DisplayModeChanged;
void ClearModeChanged();

// One display adapter: name is the driver name ("display" for the primary one).
class CDisplayDevice : public CNamedObject {
public:
    CDisplayDevice(const char* name, const char* description, bool usableHardware)
        : CNamedObject(name, 0, 0), m_Description(description), m_bUsableHardware(usableHardware) {}
    CString m_Description;
    bool m_bUsableHardware;
};

// Display kinds of SelectDisplayDevice.
enum : uint32_t {
    kDisplayDirect3D = 0,
    kDisplayDirect3DSoftwareWarp = 1,
    kDisplayDirect3DSoftwareMeshes = 2,
    kDisplay2D = 3,
};

extern CObjectList DisplayDevices;
extern CString DisplayDeviceName;
extern uint32_t DisplayKind;

bool ListDisplayDevices();
// Opens the display; false when none could be opened, with every published value (name and kind
// included) as the previous selection left it.
bool SelectDisplayDevice(const char* deviceName, uint32_t width, uint32_t height, bool fullScreen,
                         const char* className, int ignored, uint32_t kind);
bool OpenDirect3DDisplay(const char* deviceName, uint32_t width, uint32_t height, bool fullScreen,
                         const char* className);
bool OpenSoftwareDisplay(const char* deviceName, uint32_t width, uint32_t height, bool fullScreen,
                         const char* className);

// The adapter's "Direct3D HAL" device takes 16-bit depth and compares alpha.
bool HasUsableHardware(const Direct3DDevice& device);
// The first 16-bit format with one alpha bit, else the last 16-bit one with four; false (and
// `chosen` unchanged) when there is neither.
bool ChooseAlphaTextureFormat(const std::vector<CPixelFormat>& formats, CPixelFormat& chosen);
// The format with the most alpha bits not above its red bits (at least 1; ties to the later).
bool ChooseMaxAlphaTextureFormat(const std::vector<CPixelFormat>& formats, CPixelFormat& chosen);

// The 16-bit format of the 2D display: r5g5b5 unless OATHVALE_SCREEN_FORMAT=r5g6b5 or a call
// here chose another.
void SetSoftwareScreenFormat(uint32_t code);
uint32_t GetSoftwareScreenFormat();

// The one display window, made on first use.
CDirectDrawWindow& GetMainWindowObject();
