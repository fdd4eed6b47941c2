#pragma once

#include "foundation/string.h"
#include "foundation/wstring.h"

#include <string>

class CImage;

// The machine services the shell uses: single instance, message boxes, drives and discs, the
// registry and the settings file, the data roots, the start-up catalog, the main window with its
// input pump. The game installs the one built on the platform layer; tests install a fake.
// Paths given to it are host folders (a data root) followed by data paths with backslashes,
// which it maps to the host's files without regard to case.
class CShellSystem {
public:
    virtual ~CShellSystem() = default;

    // Brings up the machine layer before anything else of it is used; false when it cannot be.
    virtual bool StartPlatform() = 0;
    // Releases the display, the input devices and the host's window (the last shutdown step).
    virtual void StopPlatform() = 0;

    // Single instance and system.
    // True when another copy already holds the mark.
    virtual bool SingleInstanceLock(const char* name) = 0;
    virtual void SingleInstanceUnlock() = 0;
    virtual int GetOsKind() = 0;
    virtual void HideCursor() = 0;
    virtual void Sleep(int milliseconds) = 0;
    // Runs the exit hook and ends the process (tests: unwinds back to the test).
    [[noreturn]] virtual void FatalExit(int exitCode) = 0;

    // Message boxes. WarningBoxW answers 1 for OK, 2 for Cancel.
    virtual void ErrorBox(const char* text) = 0;
    virtual void ErrorBoxW(const CWString& text) = 0;
    virtual int WarningBoxW(const CWString& text) = 0;

    // Drives, discs and files. Folders end with the host's separator.
    virtual bool GetFullPathFolder(const char* fileName, CString& folder) = 0;
    virtual bool IsCdRomPath(const char* path) = 0;
    virtual bool IsRemovablePath(const char* path) = 0;
    virtual bool GetAppPath(const char* executableName, CString& path) = 0;
    virtual bool FindCdDrive(CString& root) = 0;
    virtual bool FindDriveByLabel(const char* label, bool cdRomOnly, CString& root) = 0;
    virtual bool GetVolumeLabel(const char* root, CString& label) = 0;
    // The eject device of the disc root's drive: the drive device on the NT family, the 9x
    // device otherwise.
    virtual bool OpenEjectDevice(bool ntFamily, const char* discRoot) = 0;
    virtual void CloseEjectDevice() = 0;
    virtual bool EjectDisc(bool ntFamily, const char* discRoot) = 0;
    // A host folder (the install root followed by a data path).
    virtual bool CreateDir(const char* path) = 0;
    virtual bool FileExists(const char* path) = 0;

    // The registry (section under the product key) and the read-only settings file.
    virtual int RegGetInt(const char* section, const char* key, int defaultValue) = 0;
    // False when the value is missing (the default is copied) or was cut to the buffer.
    virtual bool RegGetString(const char* section, const char* key, char* buffer, int size,
                              const char* defaultValue) = 0;
    virtual void RegSetInt(const char* section, const char* key, int value) = 0;
    // A null text deletes the value.
    virtual void RegSetString(const char* section, const char* key, const char* text) = 0;
    virtual int IniGetInt(const char* section, const char* key, int defaultValue,
                          const char* file) = 0;
    // The value (or the default when the key is missing) cut to size - 1 characters; returns the
    // number of characters copied.
    virtual int IniGetString(const char* section, const char* key, const char* defaultValue,
                             char* buffer, int size, const char* file) = 0;
    virtual void IniSetInt(const char* section, const char* key, int value, const char* file) = 0;
    virtual void IniSetString(const char* section, const char* key, const char* text,
                              const char* file) = 0;

    // The data roots, BigFile mode, and what the roots hold.
    virtual int GetDataRootCount() = 0;
    virtual CString GetDataRootText(int index) = 0;
    // Appends a root unless the same text is listed; in BigFile mode opens its archive channel.
    virtual void AddDataRoot(const char* folder) = 0;
    virtual void ClearDataRoots() = 0;
    // Closes the archive channels of the roots.
    virtual void CloseArchiveChannels() = 0;
    virtual void SetBigFileMode(bool on) = 0;
    virtual bool IsBigFileMode() = 0;
    // True when a data path names a folder (or, when folder is false, a file) on any root.
    virtual bool ExistsOnDataRoots(const char* path, bool folder) = 0;
    // Reads a whole data file from the first root that holds it.
    virtual bool ReadDataFile(const char* path, std::string& bytes) = 0;
    // Reads one entry of a text catalog on the data roots; false when the catalog or the entry
    // is missing.
    virtual bool GetCatalogText(const char* path, int id, CWString& text) = 0;

    // Display and main window.
    virtual bool ListDisplayDevices() = 0;
    virtual bool SelectDisplayDevice(const char* deviceName, int width, int height, bool fullScreen,
                                     const char* caption, int kind) = 0;
    virtual void SetWindowBigIcon() = 0;
    virtual int GetDisplayWidth() = 0;
    virtual bool IsWindowReady() = 0;
    // The screen surface that Flip presents, or null before the display is open.
    virtual CImage* GetScreenImage() = 0;
    virtual void Flip() = 0;
    // One step of the window's message and input pump.
    virtual void PumpInput() = 0;

    // The input pump's state.
    virtual void GetMousePosition(int& x, int& y) = 0;
    // Bit 0 left, bit 1 right, bit 2 middle.
    virtual int GetMouseButtons() = 0;
    virtual bool IsKeyDown(int keyIndex) = 0;
    virtual int GetLastKeyIndex() = 0;
    virtual int GetLastKeyChar(int modifiers) = 0;
    virtual void SetMouseSpeed(float x, float y) = 0;
};

CShellSystem& GetShellSystem();
// Installs the system (not owned); null restores the one that refuses everything.
void SetShellSystem(CShellSystem* system);
