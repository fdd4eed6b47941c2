/*
 * Brings the platform layer up and takes it down again. Startup installs a host, then hands
 * functions of this layer to hooks (warning box, wide text, local dates), so the code behind the
 * hooks reaches them without calling the platform by name. The Started flag pairs the two calls: a
 * second startup reports success at once, and a shutdown with no startup before it does nothing.
 * DirectX references taken at startup are given back at shutdown.
 */
#include "platform/platform.h"

#include "foundation/errors.h"
#include "foundation/platform_hooks.h"
#include "foundation/wstring.h"
#include "gfx2d/screen_format.h"
#include "platform/code_page.h"
#include "platform/cpu_info.h"
#include "platform/directx.h"
#include "platform/display.h"
#include "platform/gdi_text_device.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/key_tables.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

bool Started = false;
// The text drawers of gfx2d draw through this device while the platform runs.
std::unique_ptr<CGdiTextDevice> TextDevice;

void ShowWarning(const char* text) {
    // The text goes in as an argument, not as the format, so a percent sign in it is shown as it
    // stands.
    WarningBox("%s", text ? text : "");
}

using CFormatLocal = bool (*)(int dayOfWeek, int day, int month, int year, int hour, int minute,
                              int second, char* dest, uint32_t size);

bool FormatUtcTime(CFormatLocal format, const CUtcTime& time, char* buffer, std::size_t size) {
    // The size is capped before the cast: a 64-bit size of 0x100000000 would otherwise wrap to 0.
    return format(static_cast<int>(time.m_DayOfWeek), static_cast<int>(time.m_Day),
                  static_cast<int>(time.m_Month), static_cast<int>(time.m_Year),
                  static_cast<int>(time.m_Hour), static_cast<int>(time.m_Minute),
                  static_cast<int>(time.m_Second), buffer,
                  static_cast<uint32_t>(std::min<std::size_t>(size, UINT32_MAX)));
}

bool LocalDateHook(const CUtcTime& time, char* buffer, std::size_t size) {
    return FormatUtcTime(FormatLocalDate, time, buffer, size);
}

bool LocalTimeHook(const CUtcTime& time, char* buffer, std::size_t size) {
    return FormatUtcTime(FormatLocalTime, time, buffer, size);
}

} // namespace

bool PlatformStartup() {
    if (Started) return true;
    const char* name = ChooseHostName();
    std::unique_ptr<CHost> host = CreateHost(name);
    // Started is still false here, so a later call may try again with another name.
    if (!host) {
        std::fprintf(stderr, "Unknown host '%s'\n", name);
        return false;
    }
    SetHost(std::move(host));
    Started = true;
    CCpuInfo::Detect();
    SetWarningBoxHook(ShowWarning);
    SetAnsiToWideHook(AnsiToWideString);
    // Saves show their dates in the player's own format.
    SetFormatLocalDateHook(LocalDateHook);
    SetFormatLocalTimeHook(LocalTimeHook);
    SetScreenPixelFormatSource(&ScreenPixelFormat);
    TextDevice = std::make_unique<CGdiTextDevice>();
    KeyTablesInit();
    CDirectDraw::AddRef();
    CDirectInput::AddRef();
    // A variable that is set but empty counts as not set, for the path and the label alike.
    if (const char* disc = std::getenv("OATHVALE_DISC"); disc && *disc) {
        const char* label = std::getenv("OATHVALE_DISC_LABEL");
        AddDrive('D', disc, label && *label ? label : "VALEOATH1", CDriveKind::CdRom);
    }
    GetMainWindowObject();
    return true;
}

void PlatformShutdown() {
    if (!Started) return;
    Started = false;
    ReleaseDirectX();
    CDirectInputDevice::Release(KeyboardDevice);
    CDirectInputDevice::Release(MouseDevice);
    CDirectInput::Release();
    CDirectDraw::Release();
    if (MainWindow) MainWindow->Close();
    // The host itself stays installed; only its sound stops here.
    GetHost().CloseAudio();
    TextDevice.reset();
    SingleInstanceUnlock();
}
