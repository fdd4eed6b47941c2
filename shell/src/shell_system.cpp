/*
 * Holds two shared access points of the shell: the current CShellSystem, which takes the platform
 * calls, and the CShellServices table of callbacks. Until SetShellSystem installs a binding, calls
 * land in a null object, so callers need not test a pointer. It hands back the caller's default
 * for settings, drops writes and never reports a ready window, so the process layer runs no frames
 * on it.
 */
#include "shell/shell_system.h"

#include "foundation/application.h"
#include "shell/shell_services.h"

#include <cstring>

namespace {

// What the shell sees before the platform binding is installed: no drives, no window, empty
// settings; the exit goes through the application object.
class CNullShellSystem final : public CShellSystem {
public:
    bool StartPlatform() override { return true; }
    void StopPlatform() override {}
    // False lets AppStartup go on; true would end the program there with code 0.
    bool SingleInstanceLock(const char*) override { return false; }
    void SingleInstanceUnlock() override {}
    // AppStartup counts 5 and 6 as the NT family.
    int GetOsKind() override { return 5; }
    void HideCursor() override {}
    void Sleep(int) override {}
    // The exit has to end the program: ShellExit calls abort when FatalExit comes back.
    void FatalExit(int exitCode) override { GetApplication().FatalExit(exitCode); }
    void ErrorBox(const char*) override {}
    void ErrorBoxW(const CWString&) override {}
    // ApplyInstallType asks for the disc again only on 1, so 2 ends its loop as a cancel instead
    // of repeating it for ever.
    int WarningBoxW(const CWString&) override { return 2; }
    bool GetFullPathFolder(const char*, CString&) override { return false; }
    bool IsCdRomPath(const char*) override { return false; }
    bool IsRemovablePath(const char*) override { return false; }
    bool GetAppPath(const char*, CString&) override { return false; }
    bool FindCdDrive(CString&) override { return false; }
    bool FindDriveByLabel(const char*, bool, CString&) override { return false; }
    bool GetVolumeLabel(const char*, CString&) override { return false; }
    bool OpenEjectDevice(bool, const char*) override { return false; }
    void CloseEjectDevice() override {}
    bool EjectDisc(bool, const char*) override { return false; }
    bool CreateDir(const char*) override { return false; }
    bool FileExists(const char*) override { return false; }
    int RegGetInt(const char*, const char*, int defaultValue) override { return defaultValue; }
    bool RegGetString(const char*, const char*, char* buffer, int size,
                      const char* defaultValue) override {
        // The buffer receives the default even though the result is false, so a caller that
        // ignores the result still has terminated text. With size 0 nothing is written.
        if (size > 0) {
            std::strncpy(buffer, defaultValue ? defaultValue : "", size - 1);
            buffer[size - 1] = 0;
        }
        return false;
    }
    void RegSetInt(const char*, const char*, int) override {}
    void RegSetString(const char*, const char*, const char*) override {}
    int IniGetInt(const char*, const char*, int defaultValue, const char*) override {
        return defaultValue;
    }
    int IniGetString(const char*, const char*, const char* defaultValue, char* buffer, int size,
                     const char*) override {
        if (size <= 0) return 0;
        std::strncpy(buffer, defaultValue ? defaultValue : "", size - 1);
        buffer[size - 1] = 0;
        // GetSettingString compares this length with the buffer size to detect a cut text, so it
        // is measured after the copy.
        return static_cast<int>(std::strlen(buffer));
    }
    void IniSetInt(const char*, const char*, int, const char*) override {}
    void IniSetString(const char*, const char*, const char*, const char*) override {}
    int GetDataRootCount() override { return 0; }
    CString GetDataRootText(int) override { return {}; }
    void AddDataRoot(const char*) override {}
    void ClearDataRoots() override {}
    void CloseArchiveChannels() override {}
    void SetBigFileMode(bool) override {}
    bool IsBigFileMode() override { return false; }
    bool ExistsOnDataRoots(const char*, bool) override { return false; }
    bool ReadDataFile(const char*, std::string&) override { return false; }
    bool GetCatalogText(const char*, int, CWString&) override { return false; }
    bool ListDisplayDevices() override { return false; }
    bool SelectDisplayDevice(const char*, int, int, bool, const char*, int) override {
        return false;
    }
    void SetWindowBigIcon() override {}
    int GetDisplayWidth() override { return 800; }
    bool IsWindowReady() override { return false; }
    // Null makes ShowScreenPicture and FadeScreenToBlack return before they draw.
    CImage* GetScreenImage() override { return nullptr; }
    void Flip() override {}
    void PumpInput() override {}
    void GetMousePosition(int& x, int& y) override { x = y = 0; }
    int GetMouseButtons() override { return 0; }
    bool IsKeyDown(int) override { return false; }
    int GetLastKeyIndex() override { return 0; }
    int GetLastKeyChar(int) override { return 0; }
    void SetMouseSpeed(float, float) override {}
};

CNullShellSystem g_NullSystem;
CShellSystem* g_pSystem = &g_NullSystem;
CShellServices g_Services;

} // namespace

CShellSystem& GetShellSystem() {
    return *g_pSystem;
}

void SetShellSystem(CShellSystem* system) {
    // The pointer is kept but not owned, so the system must outlive its use here. Null puts the
    // null object back, which keeps g_pSystem from ever being null.
    g_pSystem = system ? system : &g_NullSystem;
}

CShellServices& GetShellServices() {
    return g_Services;
}
