/*
 * Manages the game disc and builds the folder paths that depend on the installation and language.
 * CheckGameDisc prompts until the right disc is found or the user gives up, then OnGameDiscReady
 * prepares the drive and data roots; EjectGameDisc undoes that before opening the drive. All of
 * them share the install state held here, whose roots must be filled in before any of these calls.
 * The remaining functions derive locale, voice, movie and profile folders from the settings and
 * presets.
 */
#include "shell/install.h"

#include "foundation/process.h"
#include "shell/locale_presets.h"
#include "shell/process_layer.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/shell_system.h"
#include "shell/startup.h"
#include "shell/toolkit_link.h"

namespace {

CInstallState g_Install;

// BigFile mode is switched off while the roots are replaced and on again once the new list is
// complete. The install root is added first, ahead of the disc; installRootOnly leaves the disc
// out, as ejecting requires.
void RebuildDataRoots(bool installRootOnly) {
    CShellSystem& system = GetShellSystem();
    system.SetBigFileMode(false);
    system.ClearDataRoots();
    AddRootFolder(g_Install.m_InstallRoot.c_str());
    if (!installRootOnly) AddRootFolder(g_Install.m_DiscRoot.c_str());
    system.SetBigFileMode(true);
}

CString ScreensSubFolder() {
    CString folder;
    MakeDirPath(GetShellSettings().m_ScreensDir.c_str(), folder);
    // Any width other than 640 selects the 800x600 pictures.
    folder += GetShellSystem().GetDisplayWidth() == 640 ? "640x480\\" : "800x600\\";
    return folder;
}

CString WithoutFinalBackslash(const CString& folder) {
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '\\')
        return folder.Left(folder.GetLength() - 1);
    return folder;
}

CString VoiceLanguageFolder() {
    CString folder;
    MakeDirPath(GetShellSettings().m_LocaleDir.c_str(), folder);
    // Uses the voice preset, not the current one: a half preset takes its voices from another
    // language's folder.
    folder += GetLocalePreset(GetVoicePreset()).m_FolderName;
    folder += '\\';
    return folder;
}

} // namespace

CInstallState& GetInstallState() {
    return g_Install;
}

CString GetDataRoot(int index) {
    CShellSystem& system = GetShellSystem();
    if (index < 0 || index >= system.GetDataRootCount()) return {};
    return system.GetDataRootText(index);
}

void AddRootFolder(const char* folder) {
    GetShellSystem().AddDataRoot(folder);
}

bool IsGameDiscPresent(const char* label) {
    // Other install types need no disc, so the drive is not even queried.
    if (GetShellSettings().m_InstallType != kInstallCd) return true;
    CString volume;
    if (!GetShellSystem().GetVolumeLabel(g_Install.m_DiscRoot.c_str(), volume)) return false;
    // A null label accepts any volume that can be read; otherwise the names must match, ignoring
    // case.
    if (!label) return true;
    return CompareNoCase(volume.c_str(), label) == 0;
}

void OnGameDiscReady() {
    if (!IsGameDiscPresent(nullptr)) return;
    CShellSystem& system = GetShellSystem();
    const CShellSettings& settings = GetShellSettings();
    // Without the eject device the disc cannot be ejected later, but its archives and the data
    // roots must still be opened anew.
    if (settings.m_bAutoEject && !g_Install.m_bEjectDeviceOpen)
        g_Install.m_bEjectDeviceOpen =
            system.OpenEjectDevice(g_Install.m_bNtFamily, g_Install.m_DiscRoot.c_str());
    if (settings.m_bUseBigFile) RebuildDataRoots(false);
    system.HideCursor();
}

bool EjectGameDisc() {
    if (!IsGameDiscPresent(nullptr)) return false;
    CShellSystem& system = GetShellSystem();
    const CShellSettings& settings = GetShellSettings();
    // The disc root has to go before the drive opens, so the roots are rebuilt without it and half
    // a second is allowed to pass.
    if (settings.m_bUseBigFile && system.IsBigFileMode()) {
        RebuildDataRoots(true);
        system.Sleep(500);
    }
    // Without auto-eject the work ends here: the roots are released, the disc stays in, and the
    // result is still true.
    if (!settings.m_bAutoEject) return true;
    if (g_Install.m_bNtFamily) {
        system.HideCursor();
        system.Sleep(500);
        const bool ejected = system.EjectDisc(true, g_Install.m_DiscRoot.c_str());
        g_Install.m_bEjectDeviceOpen = false; // ejecting closes the drive device
        system.HideCursor();
        return ejected;
    }
    system.HideCursor();
    system.Sleep(500);
    // This branch leaves m_bEjectDeviceOpen set, so OnGameDiscReady does not open the device a
    // second time.
    const bool ejected = system.EjectDisc(false, g_Install.m_DiscRoot.c_str());
    system.HideCursor();
    return ejected;
}

bool RunDiscBox(const CWString& text) {
    const CToolkitLink& toolkit = GetToolkitLink();
    if (toolkit.RunMessageBox) return toolkit.RunMessageBox(kDiscBoxTemplate, text, kDiscBoxFlags);
    // In the fallback box, only an answer of 1 counts as acceptance.
    return GetShellSystem().WarningBoxW(text) == 1;
}

// The quick test accepts any readable disc, while the prompt loop insists on kGameDiscLabel. The
// result is false only when the user turns the box down before that disc is found.
bool CheckGameDisc() {
    if (IsGameDiscPresent(nullptr)) return true;
    const CShellServices& services = GetShellServices();
    const CWString text = GetInstallMessage(kMsgInsertDisc);

    CProcess* picture = nullptr;
    if (services.CreatePictureScreen) {
        picture = services.CreatePictureScreen(ScreensSubFolder().c_str(), "Couv");
        if (picture) AddProcess(picture, true, false, true);
    }
    CProcess* mouse = FindProcess("mouse");
    if (!mouse && services.CreateMouse) {
        // Unlike the picture, a pointer made here is not removed at the end; it stays in the
        // process list for later screens.
        mouse = services.CreateMouse();
        if (mouse) AddProcess(mouse, true, false, true);
    }

    bool result = IsGameDiscPresent(kGameDiscLabel);
    while (!result) {
        // The pointer is visible just for the time the box is open.
        if (mouse && services.ShowMouseCursor) services.ShowMouseCursor(mouse, true);
        const bool ok = RunDiscBox(text);
        if (mouse && services.ShowMouseCursor) services.ShowMouseCursor(mouse, false);
        if (!ok) break;
        result = IsGameDiscPresent(kGameDiscLabel);
    }

    if (picture) {
        RemoveProcess(picture);
        delete picture;
    }
    ShowCoverPicture(false);
    // Even after a refusal, a disc with another label still gets its roots and eject device set
    // up, though the caller receives false.
    if (result || IsGameDiscPresent(nullptr)) OnGameDiscReady();
    return result;
}

CString GetLocaleDir() {
    CString folder;
    MakeDirPath(GetShellSettings().m_LocaleDir.c_str(), folder);
    folder += GetPresetFolderName();
    folder += '\\';
    return folder;
}

CString GetVoicesDir() {
    CString folder = VoiceLanguageFolder();
    folder += "Voices\\";
    return folder;
}

CString GetLocaleMoviesDir() {
    CString folder = VoiceLanguageFolder();
    folder += GetShellSettings().m_MoviesDir;
    // The configured movies folder may or may not end in a backslash; the result always does.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\') folder += '\\';
    return folder;
}

bool EnsureProfileFolders() {
    CShellSystem& system = GetShellSystem();
    // The disc cannot be written: a game run from it has nowhere to keep profiles.
    if (g_Install.m_bRunsFromDisc) return false;
    const CString archive = WithoutFinalBackslash(GetShellSettings().m_ArchiveDir);
    CString profile;
    // The number is padded to two digits: archive "Save" with profile 3 gives "Save\USER03". The
    // archive's own final backslash was cut above, so the separator is not doubled.
    profile.Format("%s\\USER%02u", archive.c_str(),
                   static_cast<unsigned>(GetShellSettings().m_CurrentProfile));
    // The archive folder comes first because the profile folder is created inside it.
    for (const CString& folder : {archive, profile}) {
        // In BigFile mode the roots are the archives, which hold no profiles: those live on disk,
        // where the saves are written, and a folder found there needs no making.
        const CString onDisk = g_Install.m_InstallRoot + folder;
        if (!system.ExistsOnDataRoots(folder.c_str(), true) && !system.FileExists(onDisk.c_str()) &&
            !system.CreateDir(onDisk.c_str()))
            return false;
    }
    return true;
}
