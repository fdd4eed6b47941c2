#pragma once

#include "gfx2d/memory_image.h"
#include "shell/shell_system.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Thrown by CFakeShellSystem::FatalExit in place of ending the process.
struct CFakeExit {
    int code;
};

// A machine for the shell's tests: drives, registry, settings files, data roots, catalogs and
// the main window all in memory. Texts compare without regard to case where the host's would.
class CFakeShellSystem final : public CShellSystem {
public:
    struct CMessage {
        std::string kind; // "error", "errorW", "warningW"
        std::u16string text;
    };

    // Single instance and system.
    bool m_bPlatformStarts = true;
    int m_PlatformStopCount = 0;
    bool m_bInstanceTaken = false;
    bool m_bLocked = false;
    int m_UnlockCount = 0;
    int m_OsKind = 5;
    int m_HideCursorCount = 0;
    int m_ExitCount = 0;

    // Message boxes: answers taken in order (then Cancel); the hook runs before each answer.
    std::vector<CMessage> m_Messages;
    std::vector<int> m_WarningAnswers;
    std::function<void()> m_OnWarning;

    // Drives and folders.
    std::optional<std::string> m_ExeFolder = std::string("/game/");
    std::set<std::string> m_CdRomPaths;
    std::optional<std::string> m_AppPath;
    std::vector<std::string> m_CdDrives;
    std::map<std::string, std::string> m_VolumeLabels; // drive root -> label of the disc in it
    bool m_bEjectDeviceOpens = true;
    int m_EjectDeviceOpenCount = 0;
    int m_EjectDeviceCloseCount = 0;
    int m_EjectCount = 0;
    std::set<std::string> m_HostFolders;
    std::vector<std::string> m_CreatedFolders;
    bool m_bCreateDirFails = false;

    // Registry and settings files.
    std::map<std::string, int> m_RegistryInts; // "section|key" in lower case
    std::map<std::string, std::string> m_RegistryTexts;
    std::map<std::string, std::string> m_IniValues; // "file|section|key" in lower case

    // Data roots and what they hold.
    std::vector<std::string> m_DataRoots;
    bool m_bBigFileMode = false;
    int m_ArchiveCloseCount = 0;
    std::set<std::string> m_DataFolders; // data paths in lower case, without final backslash
    std::set<std::string> m_DataFiles;
    std::map<std::string, std::u16string> m_Catalog;    // "path|id" in lower case
    std::map<std::string, std::string> m_DataFileBytes; // data path in lower case -> bytes

    // Display and window.
    bool m_bListOk = true;
    bool m_bSelectOk = true;
    std::string m_SelectedDevice;
    int m_SelectedWidth = 0;
    int m_SelectedHeight = 0;
    bool m_bSelectedFullScreen = false;
    std::string m_Caption;
    int m_SelectedKind = -1;
    int m_DisplayWidth = 800;
    bool m_bReady = true;
    // The screen surface, once a test makes it (CreateScreen).
    CMemoryImage m_Screen;
    bool m_bHasScreen = false;
    std::vector<std::vector<uint8_t>> m_Frames; // the screen's bytes at each Flip, when kept
    bool m_bKeepFrames = false;
    int m_FlipCount = 0;
    int m_PumpCount = 0;
    std::function<void()> m_OnPump;
    // Runs at every Flip (a test's clock can move with the frames of a blocking fade).
    std::function<void()> m_OnFlip;

    // Input pump state.
    int m_MouseX = 0;
    int m_MouseY = 0;
    int m_MouseButtons = 0;
    std::set<int> m_KeysDown;
    int m_LastKeyIndex = 0;
    int m_LastKeyChar = 0;
    float m_MouseSpeedX = 0;
    float m_MouseSpeedY = 0;

    void SetIni(const std::string& file, const std::string& section, const std::string& key,
                const std::string& value);
    void SetRegistryInt(const std::string& section, const std::string& key, int value);
    void SetRegistryText(const std::string& section, const std::string& key,
                         const std::string& value);
    void AddDataFolder(const std::string& path);
    bool CreateScreen(int width, int height, uint32_t formatCode);
    void SetCatalogText(const std::string& path, int id, const std::u16string& text);
    std::optional<int> GetRegistryInt(const std::string& section, const std::string& key) const;
    static std::string Utf8(const std::u16string& text);

    bool StartPlatform() override { return m_bPlatformStarts; }
    void StopPlatform() override { ++m_PlatformStopCount; }
    bool SingleInstanceLock(const char* name) override;
    void SingleInstanceUnlock() override;
    int GetOsKind() override { return m_OsKind; }
    void HideCursor() override { ++m_HideCursorCount; }
    void Sleep(int) override {}
    [[noreturn]] void FatalExit(int exitCode) override;
    void ErrorBox(const char* text) override;
    void ErrorBoxW(const CWString& text) override;
    int WarningBoxW(const CWString& text) override;
    bool GetFullPathFolder(const char* fileName, CString& folder) override;
    bool IsCdRomPath(const char* path) override;
    bool IsRemovablePath(const char*) override { return false; }
    bool GetAppPath(const char* executableName, CString& path) override;
    bool FindCdDrive(CString& root) override;
    bool FindDriveByLabel(const char* label, bool cdRomOnly, CString& root) override;
    bool GetVolumeLabel(const char* root, CString& label) override;
    bool OpenEjectDevice(bool ntFamily, const char* discRoot) override;
    void CloseEjectDevice() override { ++m_EjectDeviceCloseCount; }
    bool EjectDisc(bool ntFamily, const char* discRoot) override;
    bool CreateDir(const char* path) override;
    bool FileExists(const char* path) override;
    int RegGetInt(const char* section, const char* key, int defaultValue) override;
    bool RegGetString(const char* section, const char* key, char* buffer, int size,
                      const char* defaultValue) override;
    void RegSetInt(const char* section, const char* key, int value) override;
    void RegSetString(const char* section, const char* key, const char* text) override;
    int IniGetInt(const char* section, const char* key, int defaultValue,
                  const char* file) override;
    int IniGetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                     int size, const char* file) override;
    void IniSetInt(const char* section, const char* key, int value, const char* file) override;
    void IniSetString(const char* section, const char* key, const char* text,
                      const char* file) override;
    int GetDataRootCount() override { return static_cast<int>(m_DataRoots.size()); }
    CString GetDataRootText(int index) override;
    void AddDataRoot(const char* folder) override;
    void ClearDataRoots() override { m_DataRoots.clear(); }
    void CloseArchiveChannels() override { ++m_ArchiveCloseCount; }
    void SetBigFileMode(bool on) override { m_bBigFileMode = on; }
    bool IsBigFileMode() override { return m_bBigFileMode; }
    bool ExistsOnDataRoots(const char* path, bool folder) override;
    bool ReadDataFile(const char* path, std::string& bytes) override;
    bool GetCatalogText(const char* path, int id, CWString& text) override;
    bool ListDisplayDevices() override { return m_bListOk; }
    bool SelectDisplayDevice(const char* deviceName, int width, int height, bool fullScreen,
                             const char* caption, int kind) override;
    void SetWindowBigIcon() override {}
    int GetDisplayWidth() override { return m_DisplayWidth; }
    bool IsWindowReady() override { return m_bReady; }
    CImage* GetScreenImage() override { return m_bHasScreen ? &m_Screen : nullptr; }
    void Flip() override;
    void PumpInput() override;
    void GetMousePosition(int& x, int& y) override {
        x = m_MouseX;
        y = m_MouseY;
    }
    int GetMouseButtons() override { return m_MouseButtons; }
    bool IsKeyDown(int keyIndex) override { return m_KeysDown.count(keyIndex) != 0; }
    int GetLastKeyIndex() override { return m_LastKeyIndex; }
    int GetLastKeyChar(int) override { return m_LastKeyChar; }
    void SetMouseSpeed(float x, float y) override {
        m_MouseSpeedX = x;
        m_MouseSpeedY = y;
    }
};
