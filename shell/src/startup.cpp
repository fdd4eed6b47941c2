/*
 * Brings the game up and takes it down again. AppStartup finds the installation, loads its
 * settings, checks the install type and opens the display, then sets up sound, widgets and the
 * first processes before it starts the main task that runs AppMainStep. The order matters because
 * later stages read folders and settings that earlier ones store in shared state. Errors that
 * cannot be recovered show a message and end through ShellExit. AppShutdown releases things in
 * numbered steps and serves both the exit hook and the exception hook.
 */
#include "shell/startup.h"

#include "foundation/process.h"
#include "foundation/task.h"
#include "shell/input_dispatch.h"
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/process_layer.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/shell_system.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kCaption = "Oathvale 2";
constexpr const char* kInstanceName = "_OATHVALE_";
constexpr const char* kExecutableName = "VALEOATH.EXE";
constexpr const char* kDisplayFailure = "Could not initialize display:\nApplication aborted...";
constexpr const char* kExceptionPrefix = "Run-Time Exception:\n\n";
constexpr int kVoiceFileCount = 2485;
// Must match the cases of ShutdownStep, 0 to 7; a case 8 would not run until this is 9.
constexpr int kShutdownSteps = 8;

struct CStartupState {
    CApplication application;
    bool hasApplication = false;
    // The next shutdown step to run: shutdown entered again (an exception inside the exit hook
    // reaches the exception hook) goes on from there and never repeats a step.
    int shutdownStep = 0;
};

CStartupState& Startup() {
    static CStartupState state;
    return state;
}

const char* BuiltInMessage(int id) {
    switch (id) {
    case kMsgNoInstall:
        return "Could not locate game installation:\nApplication aborted...";
    case kMsgNoCdDrive:
        return "Could not find CD-ROM drive:\nApplication aborted...";
    case kMsgInsertDisc:
        return "Please insert\nOathvale CD #1\nin your CD player";
    case kMsgDvd:
        return "DVD install type not yet supported:\nApplication aborted...";
    default:
        return "";
    }
}

CString InstallCatalogPath() {
    CString path = GetLocaleDir();
    path += "Catalogs\\Install.cat";
    return path;
}

bool GetCatalogMessage(int id, CWString& text) {
    return GetShellSystem().GetCatalogText(InstallCatalogPath().c_str(), id, text);
}

// Ends start-up with a message of the start-up catalog, or its built-in text.
[[noreturn]] void FatalInstallMessage(int id) {
    CWString text;
    // FatalMessageW ends in ShellExit and does not come back, so the built-in text is used only
    // when the catalog has none.
    if (GetCatalogMessage(id, text)) FatalMessageW(1, text);
    FatalMessage(1, "%s", BuiltInMessage(id));
}

bool EndsWithSeparator(const CString& folder) {
    if (folder.IsEmpty()) return false;
    const char last = folder[folder.GetLength() - 1];
    return last == '/' || last == '\\';
}

void LocateInstallation(CString& exeFolder) {
    CShellSystem& system = GetShellSystem();
    CInstallState& install = GetInstallState();
    // The built-in text is used directly because the settings, which name the locale folder, are
    // not loaded yet.
    if (!system.GetFullPathFolder(kExecutableName, exeFolder))
        FatalMessage(1, "%s", BuiltInMessage(kMsgNoInstall));

    // A game started from a disc uses the folder of its executable as both install and disc root.
    // The roots are set before LoadSettings, which finds the INI file through m_InstallRoot.
    if (system.IsCdRomPath(exeFolder.c_str()) || system.IsRemovablePath(exeFolder.c_str())) {
        install.m_bRunsFromDisc = true;
        install.m_InstallRoot = exeFolder;
        install.m_DiscRoot = exeFolder;
        AddRootFolder(exeFolder.c_str());
        LoadSettings();
        return;
    }

    install.m_bRunsFromDisc = false;
    CString folder = exeFolder;
    CString appPath;
    // A path from GetAppPath takes precedence over the folder the executable was found in. The
    // closing separator matters because file names are appended to the root directly.
    if (system.GetAppPath(kExecutableName, appPath)) folder = appPath;
    if (!EndsWithSeparator(folder)) folder += '/';
    install.m_InstallRoot = folder;
    AddRootFolder(folder.c_str());

    CString drive;
    if (!system.FindCdDrive(drive)) {
        // Only a game that needs its disc needs a drive to read it from.
        LoadSettings();
        if (GetShellSettings().m_InstallType == kInstallCd) FatalInstallMessage(kMsgNoCdDrive);
        install.m_DiscRoot = install.m_InstallRoot;
        return;
    }
    CString labelled;
    // A drive with the game's label is preferred; otherwise the one FindCdDrive reported is used.
    install.m_DiscRoot = system.FindDriveByLabel(kGameDiscLabel, true, labelled) ? labelled : drive;
    AddRootFolder(install.m_DiscRoot.c_str());
    LoadSettings();
}

// False when the player cancelled the disc request.
bool ApplyInstallType() {
    CShellSystem& system = GetShellSystem();
    CInstallState& install = GetInstallState();
    const int type = GetShellSettings().m_InstallType;
    if (install.m_bRunsFromDisc && type != kInstallVolatile) FatalInstallMessage(kMsgNoInstall);
    if (!install.m_bRunsFromDisc && type == kInstallVolatile) {
        // A volatile game that does not run from a disc takes the executable's own folder as its
        // root, replacing one that came from GetAppPath.
        CString folder;
        if (!system.GetFullPathFolder(kExecutableName, folder)) FatalInstallMessage(kMsgNoInstall);
        install.m_InstallRoot = folder;
        OnGameDiscReady();
    }
    if (type == kInstallFlat || type == kInstallVolatile)
        install.m_DiscRoot = install.m_InstallRoot;
    if (type == kInstallCd) {
        // Asks again until the labelled disc is found. An answer other than 1 returns false, which
        // OnAppInit turns into exit code 1.
        while (!IsGameDiscPresent(kGameDiscLabel)) {
            CWString text;
            if (!GetCatalogMessage(kMsgInsertDisc, text))
                text = CWString(BuiltInMessage(kMsgInsertDisc));
            if (system.WarningBoxW(text) != 1) return false;
        }
        OnGameDiscReady();
    }
    if (type == kInstallDvd) FatalMessageW(1, GetInstallMessage(kMsgDvd));
    return true;
}

void OpenDisplay() {
    CShellSystem& system = GetShellSystem();
    const CShellSettings& settings = GetShellSettings();
    const int kind = GetSettingInt("Warp", "Soft", 0, false) == 1 ? 1 : 0;
    if (!system.ListDisplayDevices() ||
        !system.SelectDisplayDevice(settings.m_DisplayDriver.c_str(), settings.m_DisplayWidth,
                                    settings.m_DisplayHeight, settings.m_bFullScreen, kCaption,
                                    kind))
        FatalMessage(1, "%s", kDisplayFailure);
    system.SetWindowBigIcon();
    ShowCoverPicture(false);
}

void SetUpSound() {
    const CShellServices& services = GetShellServices();
    CString driver;
    GetSettingString("Options", "sound drv", driver, "", true);
    // The INI file holds whole numbers: MinDist 300 becomes 3.0, MaxDist 3000 becomes 30.0 and
    // Rolloff 10 becomes 1.0.
    const float minDistance = GetSettingInt("Sound", "MinDist", 300, false) / 100.0f;
    const float maxDistance = GetSettingInt("Sound", "MaxDist", 3000, false) / 100.0f;
    const float rolloff = GetSettingInt("Sound", "Rolloff", 10, false) / 10.0f;
    const bool started =
        services.InitSoundManager && services.InitSoundManager(minDistance, maxDistance, rolloff);
    if (started && driver != "_none_" && services.GetSoundDriverCount &&
        services.GetSoundDriverCount() > 0 && services.SelectSoundDriver) {
        // Driver 0 is used when no name is saved or the saved one matches no driver; the name
        // _none_ skips the selection altogether.
        int index = 0;
        const int count = services.GetSoundDriverCount();
        for (int i = 0; i < count && !driver.IsEmpty(); ++i) {
            const char* name =
                services.GetSoundDriverName ? services.GetSoundDriverName(i) : nullptr;
            if (name && driver == name) {
                index = i;
                break;
            }
        }
        if (services.SelectSoundDriver(index, true) &&
            GetSettingInt("Options", "sound invert", 0, true) == 1 && services.SetStereoInvert)
            services.SetStereoInvert(true);
    }
    if (services.InitSoundStreams) services.InitSoundStreams();
}

void SetUpWidgets() {
    const CShellServices& services = GetShellServices();
    CString folder;
    MakeDirPath(GetShellSettings().m_InterfaceDir.c_str(), folder);
    CString catalog = GetLocaleDir();
    catalog += "Catalogs\\tales.cat";
    CString fontName;
    int fontSize = 0;
    GetPresetFont(kFontInterface, fontName, fontSize);
    if (services.InitWidgetToolkit)
        services.InitWidgetToolkit(folder.c_str(), ".txt", folder.c_str(), catalog.c_str(),
                                   fontName.c_str(), fontSize);
    if (GetLocalePreset(GetCurrentPreset()).m_bRtlReading && services.SetRightToLeft)
        services.SetRightToLeft(true);
}

void ShutdownStep(int step) {
    CShellSystem& system = GetShellSystem();
    const CShellServices& services = GetShellServices();
    switch (step) {
    case 0:
        if (CProcess* game = FindProcess("Game")) {
            // RemoveProcess takes the game off the process list and deletes its draw entry, so
            // that ClearProcessLayer in step 3 does not reach a deleted object.
            RemoveProcess(game);
            delete game;
        }
        break;
    case 1:
        if (services.CloseSaveIfOpen) services.CloseSaveIfOpen();
        break;
    case 2:
        if (services.CloseSoundStreams) services.CloseSoundStreams();
        if (services.ShutdownSound) services.ShutdownSound();
        break;
    case 3:
        ClearProcessLayer();
        break;
    case 4:
        if (services.CloseBulleBox) services.CloseBulleBox();
        break;
    case 5:
        system.CloseArchiveChannels();
        system.ClearDataRoots();
        break;
    case 6:
        system.SingleInstanceUnlock();
        system.HideCursor();
        break;
    case 7:
        system.CloseEjectDevice();
        GetInstallState().m_bEjectDeviceOpen = false;
        system.StopPlatform();
        break;
    default:
        break;
    }
}

} // namespace

CApplication* GetShellApplication() {
    return Startup().hasApplication ? &Startup().application : nullptr;
}

void ResetShellState() {
    Startup().hasApplication = false;
    // Back at 0, the counter lets a later AppShutdown run its steps again. The process lists and
    // the services table are left as they are.
    Startup().shutdownStep = 0;
    GetInstallState() = CInstallState();
    GetShellSettings() = CShellSettings();
    ResetLocalePresets();
    SetWindowWasActive(false);
    SetInputInactive(false);
    SetGameStarted(false);
    GetMainTask().Stop();
}

CWString GetInstallMessage(int id) {
    CWString text;
    if (!GetCatalogMessage(id, text)) text = CWString(BuiltInMessage(id));
    return text;
}

void FatalMessage(int exitCode, const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Longer texts are cut to the box's 1023 characters.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    GetShellSystem().ErrorBox(text);
    ShellExit(exitCode);
}

void FatalMessageW(int exitCode, const CWString& text) {
    constexpr int kLimit = 1023;
    GetShellSystem().ErrorBoxW(text.GetLength() > kLimit ? text.Left(kLimit) : text);
    ShellExit(exitCode);
}

void ShowRuntimeException(const char* text) {
    std::string message = kExceptionPrefix;
    message += text ? text : "";
    if (message.size() > 1023) message.resize(1023);
    GetShellSystem().ErrorBox(message.c_str());
    // Cleans up but returns to the caller, unlike FatalMessage, which ends the program.
    AppShutdown();
}

bool OnAppInit(CApplication* application) {
    // AppStartup returns false only when the disc request was cancelled.
    if (!AppStartup(application)) ShellExit(1);
    return true;
}

void OnAppExit(CApplication*) {
    AppShutdown();
}

void OnAppException(const std::exception& exception) {
    ShowRuntimeException(exception.what());
}

bool AppStartup(CApplication* application) {
    CShellSystem& system = GetShellSystem();
    CStartupState& startup = Startup();
    if (application) {
        // A copy is kept, so later changes to the caller's object do not show in
        // GetShellApplication.
        startup.application = *application;
        startup.hasApplication = true;
    }
    if (!system.StartPlatform()) FatalMessage(1, "%s", kDisplayFailure);
    if (system.SingleInstanceLock(kInstanceName)) system.FatalExit(0);

    const int os = system.GetOsKind();
    GetInstallState().m_bNtFamily = os == 5 || os == 6;
    InstallInputDispatch(2.0f);

    CTask& task = GetMainTask();
    // The task is prepared here but started only near the end, so AppMainStep cannot run before
    // the display and the processes exist.
    task.m_Duration = CTask::kEndless;
    task.m_Period = 0;
    task.m_Step = CTaskCallback(&AppMainStep);

    // LoadSettings, called inside LocateInstallation, builds the INI path from this folder, so it
    // has to be set first.
    GetShellSettings().m_SystemDir = "System";
    CString exeFolder;
    LocateInstallation(exeFolder);
    if (!ApplyInstallType()) return false;

    OpenDisplay();
    SetUpSound();
    SetUpWidgets();
    CreateShellProcesses();
    if (GetShellServices().SetSaveVersion) GetShellServices().SetSaveVersion(4, 56);
    const int type = GetShellSettings().m_InstallType;
    if (type == kInstallCd || type == kInstallDvd) StartVoicesCopy();
    // With the flag already set, the first frame does not go through BecomeActive and its Activate
    // calls.
    SetWindowWasActive(true);
    task.Start(0);
    PlayLogoMovies();
    return true;
}

void CreateShellProcesses() {
    const CShellServices& services = GetShellServices();
    // The last argument makes a failed Begin end the program. The processes from CreateMouse and
    // CreateBulle are kept active and go on being stepped under a modal one; CMasterInput is not.
    AddProcess(new CMasterInput, false, false, true);
    if (services.CreateMouse)
        if (CProcess* mouse = services.CreateMouse()) AddProcess(mouse, true, false, true);
    if (services.CreateBulle)
        if (CProcess* bulle = services.CreateBulle()) AddProcess(bulle, true, false, true);
}

void StartVoicesCopy() {
    CShellSystem& system = GetShellSystem();
    const CShellServices& services = GetShellServices();
    if (GetSettingInt("Options", "FastVoices", 0, true) != 1 ||
        GetSettingInt("Current profile", "FVInstalled", 0, true) != 0 ||
        !services.CreateCopyVoicesTask)
        return;
    const CInstallState& install = GetInstallState();
    const CString voices = GetVoicesDir();
    const CString destination = install.m_InstallRoot + voices;
    const CString source = install.m_DiscRoot + voices;

    CString folder = destination;
    if (folder.GetLength() > 3 && EndsWithSeparator(folder))
        folder = folder.Left(folder.GetLength() - 1);
    if (!system.FileExists(folder.c_str())) {
        // The cut lands on the last separator, so C:\Game\Voices has the parent C:\Game. Just one
        // missing parent level is created, and the copy is skipped if a folder cannot be made.
        int cut = folder.GetLength() - 1;
        while (cut >= 0 && folder[cut] != '\\' && folder[cut] != '/') --cut;
        if (cut > 0) {
            const CString parent = folder.Left(cut);
            if (!system.FileExists(parent.c_str()) && !system.CreateDir(parent.c_str())) return;
        }
        if (!system.CreateDir(folder.c_str())) return;
    }

    CProcess* copy =
        services.CreateCopyVoicesTask(source.c_str(), destination.c_str(), kVoiceFileCount);
    if (!copy) return;
    // AddProcess runs the copy as a modal process and returns when it is done. A zero result
    // leaves FVInstalled at 0, so the next start can try again.
    if (AddProcess(copy, false, true, false))
        SetSettingInt("Current profile", "FVInstalled", 1, true);
    // AddProcess unlists a modal process but does not delete it, so it is still owned here.
    delete copy;
    ShowCoverPicture(false);
}

void PlayLogoMovies() {
    const CShellServices& services = GetShellServices();
    if (!services.PlayMovie) return;
    CString folder;
    MakeDirPath(GetShellSettings().m_MoviesDir.c_str(), folder);
    services.PlayMovie(folder.c_str(), "LogoK", nullptr, 25);
    services.PlayMovie(folder.c_str(), "LogoP", nullptr, 25);
    // With [Sound] Movies at 0 the numbered logos go on until the first one that is missing.
    for (unsigned number = 0;; ++number) {
        CString name;
        // Names run LogoP0, LogoP1 and so on; at the default Movies value of 100 the loop stops
        // after LogoP0.
        name.Format("LogoP%u", number);
        if (!services.PlayMovie(folder.c_str(), name.c_str(), nullptr, 25)) break;
        if (GetSettingInt("Sound", "Movies", 100, false) != 0) break;
    }
}

void AppShutdown() {
    // The counter goes up before the step runs: if step 2 throws, it already holds 3, and the next
    // call goes on with step 3.
    CStartupState& startup = Startup();
    while (startup.shutdownStep < kShutdownSteps) ShutdownStep(startup.shutdownStep++);
}
