/*
 * Implements the shell's system interface on top of the platform layer. Most methods forward to a
 * platform function of the same name, adding only what the two sides disagree on: argument order,
 * integer types, text buffers, percent signs and host paths. The object has no fields of its own;
 * window, mouse, key and data root state lives in the platform's globals. UseHostShellSystem
 * installs the object together with the function that ties the platform's input callbacks to the
 * shell's input dispatch.
 */
#include "shell/host_shell_system.h"

#include "foundation/application.h"
#include "foundation/catalog.h"
#include "foundation/virtual_file.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/key_tables.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "platform/window.h"
#include "shell/input_dispatch.h"
#include "shell/shell_system.h"
#include "shell/startup.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

constexpr const char* kCompany = "Dral";
constexpr const char* kProduct = "Oathvale 2";
constexpr int kPathSize = 4096;
// A data file larger than this is no picture or catalog of ours.
constexpr std::int64_t kMaxDataFile = 64 << 20;

// The platform's boxes take a format: a text shown as it stands has its percent signs doubled.
std::u16string Escaped(const CWString& text) {
    // "50% done" becomes "50%% done", which the formatting turns back into "50% done".
    std::u16string result;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text.GetText()[i] == u'%') result += u'%';
        result += text.GetText()[i];
    }
    return result;
}

// "D:\" gives 'D'. Null, an empty text or a path without a colon in second place gives 0, which
// callers treat as failure. The tests run left to right, so nothing is read past the end of a
// short text.
char DriveLetter(const char* root) {
    return root && root[0] && root[1] == ':' ? root[0] : 0;
}

// A data root is a host folder: a drive root such as "D:\" becomes the folder behind it.
std::string RootFolder(const char* folder) {
    std::string host = MapHostPath(folder);
    // "/data" becomes "/data/". An empty path stays empty, since a lone slash would name the root
    // of the host's file system.
    if (!host.empty() && host.back() != '/') host += '/';
    return host;
}

// The leading :: on the calls matters: many methods share their name with a platform function, and
// without it the name would find the method itself.
class CHostShellSystem final : public CShellSystem {
public:
    bool StartPlatform() override { return PlatformStartup(); }
    void StopPlatform() override { PlatformShutdown(); }
    bool SingleInstanceLock(const char* name) override { return ::SingleInstanceLock(name); }
    void SingleInstanceUnlock() override { ::SingleInstanceUnlock(); }
    int GetOsKind() override { return ::GetOsKind(); }
    void HideCursor() override { ::HideCursor(); }
    void Sleep(int milliseconds) override { SleepMs(static_cast<uint32_t>(milliseconds)); }
    void FatalExit(int exitCode) override {
        // The shell's own application is preferred; the platform's serves when the shell has none.
        CApplication* application = GetShellApplication();
        (application ? *application : GetApplication()).FatalExit(exitCode);
    }

    // The text goes in as an argument to "%s", so its percent signs need no doubling here, unlike
    // in the two wide boxes.
    void ErrorBox(const char* text) override { ::ErrorBox("%s", text); }
    void ErrorBoxW(const CWString& text) override { ::ErrorBoxW(Escaped(text).c_str()); }
    int WarningBoxW(const CWString& text) override { return ::WarningBoxW(Escaped(text).c_str()); }

    // The caller's folder is written only on success and keeps its old value otherwise. The other
    // lookups with a local buffer work the same way.
    bool GetFullPathFolder(const char* fileName, CString& folder) override {
        char buffer[kPathSize];
        if (!GetFolderOfPath(fileName, buffer, sizeof buffer)) return false;
        folder = buffer;
        return true;
    }
    bool IsCdRomPath(const char* path) override { return IsCdDrive(path); }
    bool IsRemovablePath(const char* path) override { return IsRemovableDrive(path); }
    bool GetAppPath(const char* executableName, CString& path) override {
        char buffer[kPathSize];
        if (!::GetAppPath(executableName, buffer, sizeof buffer)) return false;
        path = buffer;
        return true;
    }
    bool FindCdDrive(CString& root) override {
        // No size is passed on, so the buffer itself must have room for the whole root; "D:\"
        // takes four bytes with its terminator.
        char buffer[8] = {};
        if (!::FindCdDrive(buffer)) return false;
        root = buffer;
        return true;
    }
    bool FindDriveByLabel(const char* label, bool cdRomOnly, CString& root) override {
        char buffer[8] = {};
        if (!::FindDriveByLabel(label, buffer, cdRomOnly)) return false;
        root = buffer;
        return true;
    }
    bool GetVolumeLabel(const char* root, CString& label) override {
        char buffer[256];
        if (!::GetVolumeLabel(root, buffer, sizeof buffer)) return false;
        label = buffer;
        return true;
    }
    // Opens what EjectDisc will need, so both must be given the same ntFamily. The NT way opens
    // the drive by its letter and fails without one; the other way needs a single VWIN32 handle,
    // and one that is already open is reused.
    bool OpenEjectDevice(bool ntFamily, const char* discRoot) override {
        if (ntFamily) return DriveLetter(discRoot) && OpenCdDevice(DriveLetter(discRoot));
        return IsVwin32Open() || OpenVwin32();
    }
    // Takes no family flag: it closes the drive device in either case, and the VWIN32 handle if it
    // is open.
    void CloseEjectDevice() override {
        CloseCdDevice();
        if (IsVwin32Open()) CloseVwin32();
    }
    bool EjectDisc(bool ntFamily, const char* discRoot) override {
        // The volume must be dismounted first; if that fails, the disc is not ejected. The drive
        // is the one opened before, so discRoot is not used on this path.
        if (ntFamily) return DismountVolume() && EjectMedia();
        return DriveLetter(discRoot) && EjectCd(DriveLetter(discRoot));
    }
    bool CreateDir(const char* path) override { return ::CreateDir(path); }
    // True for folders as well as files, as the type is not looked at. A null path gives false.
    bool FileExists(const char* path) override {
        struct stat info {};
        return path && ::stat(MapHostPath(path).c_str(), &info) == 0;
    }

    int RegGetInt(const char* section, const char* key, int defaultValue) override {
        return ::RegGetInt(kCompany, kProduct, section, key, defaultValue);
    }
    bool RegGetString(const char* section, const char* key, char* buffer, int size,
                      const char* defaultValue) override {
        // Zero or less is refused before the cast, which would turn -1 into 4294967295 and let the
        // call write far past the buffer.
        if (size <= 0) return false;
        return ::RegGetString(kCompany, kProduct, section, key, buffer, static_cast<uint32_t>(size),
                              defaultValue);
    }
    void RegSetInt(const char* section, const char* key, int value) override {
        ::RegSetInt(kCompany, kProduct, section, key, value);
    }
    void RegSetString(const char* section, const char* key, const char* text) override {
        ::RegSetString(kCompany, kProduct, section, key, text);
    }
    int IniGetInt(const char* section, const char* key, int defaultValue,
                  const char* file) override {
        // The platform takes the file first, the shell's interface takes it last.
        return ::IniGetInt(file, section, key, defaultValue);
    }
    int IniGetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                     int size, const char* file) override {
        if (size <= 0) return 0;
        // A value that fills the buffer comes back as the default: say that it was filled.
        if (!::IniGetString(file, section, key, buffer, static_cast<uint32_t>(size), defaultValue))
            return size - 1;
        // The length leaves out the terminator: "abc" gives 3. With a size of 16, the filled case
        // above reports 15.
        return static_cast<int>(std::strlen(buffer));
    }
    void IniSetInt(const char* section, const char* key, int value, const char* file) override {
        ::IniSetInt(file, section, key, value);
    }
    void IniSetString(const char* section, const char* key, const char* text,
                      const char* file) override {
        ::IniSetString(file, section, key, text);
    }

    int GetDataRootCount() override { return GetDataRoots().GetCount(); }
    CString GetDataRootText(int index) override { return GetDataRoots().GetAt(index); }
    // The folder is brought to its host form before the comparison, so spellings that differ only
    // in a final slash, or that map to the same place, are added once.
    void AddDataRoot(const char* folder) override {
        const std::string host = RootFolder(folder);
        CStringList& roots = GetDataRoots();
        for (int i = 0; i < roots.GetCount(); ++i)
            if (roots.GetAt(i) == host.c_str()) return;
        roots.Add(host.c_str());
    }
    void ClearDataRoots() override { ::ClearDataRoots(); }
    // Leaving big file mode is all that closing the channels takes here.
    void CloseArchiveChannels() override { ::SetBigFileMode(false); }
    void SetBigFileMode(bool on) override { ::SetBigFileMode(on); }
    bool IsBigFileMode() override { return ::IsBigFileMode(); }
    // Tries the roots in index order and stops at the first hit. In big file mode the virtual file
    // layer answers alone and the disk is not looked at.
    bool ExistsOnDataRoots(const char* path, bool folder) override {
        for (int root = 0; root < GetDataRoots().GetCount(); ++root) {
            if (::IsBigFileMode()) {
                if (CVirtualFile::Exists(path, root, false, folder)) return true;
                continue;
            }
            std::string host;
            struct stat info {};
            // The kind has to match too: a plain file does not count when a folder is asked for,
            // nor a folder when a file is.
            if (ResolveRootPath(root, path, false, host) && ::stat(host.c_str(), &info) == 0 &&
                S_ISDIR(info.st_mode) == folder)
                return true;
        }
        return false;
    }
    bool ReadDataFile(const char* path, std::string& bytes) override {
        CVirtualFile file;
        if (!file.Open(path, kVfRead | kVfShareRead)) return false;
        const std::int64_t size = file.GetSize();
        // Checked before the memory is taken. The limit of 67108864 bytes also keeps the size well
        // within the 32 bits that Read is given.
        if (size < 0 || size > kMaxDataFile) return false;
        bytes.assign(static_cast<size_t>(size), '\0');
        // An empty file is a success with no bytes, and Read is not called. If Read fails, bytes
        // has already been resized, so its content must not be used.
        return size == 0 || file.Read(bytes.data(), static_cast<std::uint32_t>(size));
    }
    // The catalog is loaded again on each call and dropped at the end, so frequent lookups cost a
    // load each time.
    bool GetCatalogText(const char* path, int id, CWString& text) override {
        CCatalog catalog;
        return catalog.Load(path) && catalog.GetText(id, text);
    }

    bool ListDisplayDevices() override { return ::ListDisplayDevices(); }
    bool SelectDisplayDevice(const char* deviceName, int width, int height, bool fullScreen,
                             const char* caption, int kind) override {
        // The platform has one more argument between caption and kind, fixed at 0 here.
        return ::SelectDisplayDevice(deviceName, static_cast<uint32_t>(width),
                                     static_cast<uint32_t>(height), fullScreen, caption, 0,
                                     static_cast<uint32_t>(kind));
    }
    void SetWindowBigIcon() override { ::SetWindowBigIcon(GetInstanceHandle(), MainWindow); }
    int GetDisplayWidth() override { return static_cast<int>(DisplayWidth); }
    bool IsWindowReady() override { return MainWindow && MainWindow->IsReady(); }
    // Null until there is a window, so callers have to test it.
    CImage* GetScreenImage() override { return MainWindow ? &ScreenSurface : nullptr; }
    void Flip() override {
        if (MainWindow) MainWindow->Flip();
    }
    void PumpInput() override { DXDispatch(); }

    void GetMousePosition(int& x, int& y) override {
        x = MouseState.x;
        y = MouseState.y;
    }
    // Keeps the lowest three bits: a state of 9 is reported as 1.
    int GetMouseButtons() override { return static_cast<int>(MouseState.buttons & 7); }
    bool IsKeyDown(int keyIndex) override { return ::IsKeyDown(static_cast<uint32_t>(keyIndex)); }
    int GetLastKeyIndex() override {
        // The mask keeps the index between 0 and 255, so 0x14B looks up entry 0x4B. Without a key
        // table the answer is 0.
        return CodeToKeyIndex ? static_cast<int>(CodeToKeyIndex[LastKeyCode & 0xFF]) : 0;
    }
    int GetLastKeyChar(int) override { return static_cast<int>(::GetLastKeyChar()); }
    void SetMouseSpeed(float x, float y) override {
        MouseState.speedX = x;
        MouseState.speedY = y;
    }
};

// These five adapters give the dispatch functions the signature the platform's callbacks need; the
// pointer argument is not used.
void KeyDown(void*) {
    OnPumpKeyDown();
}
void KeyUp(void*) {
    OnPumpKeyUp();
}
void MouseMove(void*) {
    OnPumpMouseMove();
}
void ButtonDown(void*) {
    // The callback does not say which button moved, so it is read from the mouse state at the time
    // of the call.
    OnPumpButtonDown(static_cast<int>(MouseState.changedButton));
}
void ButtonUp(void*) {
    OnPumpButtonUp(static_cast<int>(MouseState.changedButton));
}

// Replaces all five global callbacks at once. It is not called here but handed over as the
// installer, so the input dispatch decides when to hook in.
void InstallPumpCallbacks() {
    KeyDownCallback = CInputCallback(&KeyDown);
    KeyUpCallback = CInputCallback(&KeyUp);
    MouseMoveCallback = CInputCallback(&MouseMove);
    MouseButtonDownCallback = CInputCallback(&ButtonDown);
    MouseButtonUpCallback = CInputCallback(&ButtonUp);
}

} // namespace

void UseHostShellSystem() {
    // Static, because its address is handed out and must outlive this call. Calling the function
    // again passes the same object.
    static CHostShellSystem system;
    SetShellSystem(&system);
    SetInputDispatchInstaller(&InstallPumpCallbacks);
}
