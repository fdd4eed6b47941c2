/*
 * Reads and writes the game's settings and fills the one shared settings object. A flag sends each
 * access either to the registry or to an INI file under the install root. The INI path is rebuilt
 * for each access from the install root and the system folder, so both must be set before
 * LoadSettings runs. LoadSettings then reads the plain values first and uses the locale folder
 * among them to build the presets, select one and switch to its code page.
 */
#include "shell/settings.h"

#include "foundation/errors.h"
#include "platform/code_page.h"
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/shell_system.h"

#include <cstring>

namespace {

constexpr int kPathBufferSize = 512;
constexpr int kDefaultCodePage = 1252;

CShellSettings g_Settings;

void CopyDefault(char* buffer, int size, const char* defaultValue) {
    if (size <= 0) return;
    // strncpy adds no terminator when the text fills its limit, so the last byte is set by hand.
    // Null counts as empty text.
    std::strncpy(buffer, defaultValue ? defaultValue : "", size - 1);
    buffer[size - 1] = 0;
}

// A [Paths] or [Files] value, read with the loader's 512-byte buffer.
CString ReadPath(const char* section, const char* key) {
    // A missing path comes back empty, and so does one too long for the buffer.
    char buffer[kPathBufferSize];
    GetSettingString(section, key, buffer, sizeof buffer, "", false);
    return CString(buffer);
}

void ReadFont(CFontSetting& font, const char* name, const char* size640, const char* size800) {
    GetSettingString("Fonts", name, font.m_Name, "arial", false);
    font.m_Size640 = GetSettingInt("Fonts", size640, 18, false);
    // A kind with one size uses it at both resolutions.
    font.m_Size800 = size800 ? GetSettingInt("Fonts", size800, 18, false) : font.m_Size640;
}

// The 8-bit texts of the preset (its catalogs, the letters typed) are read in its code page from
// here on; one the system cannot convert leaves the default's.
void ApplyPresetCodePage(int codePage) {
    // Code page 0 goes straight to the default without a log line; a nonzero one that SetCodePage
    // refuses is logged first.
    if (codePage != 0 && SetCodePage(codePage)) return;
    if (codePage != 0)
        DebugStream() << "LoadSettings: code page " << codePage << " unknown, " << kDefaultCodePage
                      << " kept\n";
    SetCodePage(kDefaultCodePage);
}

} // namespace

CShellSettings& GetShellSettings() {
    return g_Settings;
}

void GetSettingsFilePath(CString& path) {
    path = GetInstallState().m_InstallRoot;
    CString system;
    MakeDirPath(g_Settings.m_SystemDir.c_str(), system);
    path += system;
    path += "VALEOATH.INI";
}

int GetSettingInt(const char* section, const char* key, int defaultValue, bool fromRegistry) {
    CShellSystem& system = GetShellSystem();
    if (fromRegistry) return system.RegGetInt(section, key, defaultValue);
    CString file;
    GetSettingsFilePath(file);
    return system.IniGetInt(section, key, defaultValue, file.c_str());
}

bool GetSettingString(const char* section, const char* key, char* buffer, int size,
                      const char* defaultValue, bool fromRegistry) {
    if (!buffer || size <= 0) return false;
    CShellSystem& system = GetShellSystem();
    if (!defaultValue) defaultValue = "";
    if (fromRegistry) return system.RegGetString(section, key, buffer, size, defaultValue);
    CString file;
    GetSettingsFilePath(file);
    const int length = system.IniGetString(section, key, defaultValue, buffer, size, file.c_str());
    // A text that fills the buffer may have been cut: the default is safer than a cut path.
    if (length >= size - 1) {
        // For size 512 a length of 511 or more lands here, so 510 characters is the longest text
        // kept.
        CopyDefault(buffer, size, defaultValue);
        return false;
    }
    return true;
}

bool GetSettingString(const char* section, const char* key, CString& text, const char* defaultValue,
                      bool fromRegistry) {
    // Size 1023 is passed on, so a text from the INI file is kept up to 1021 characters.
    char buffer[1024];
    const bool result =
        GetSettingString(section, key, buffer, sizeof buffer - 1, defaultValue, fromRegistry);
    text = buffer;
    return result;
}

void SetSettingInt(const char* section, const char* key, int value, bool toRegistry) {
    CShellSystem& system = GetShellSystem();
    if (toRegistry) {
        system.RegSetInt(section, key, value);
        return;
    }
    CString file;
    GetSettingsFilePath(file);
    system.IniSetInt(section, key, value, file.c_str());
}

void SetSettingString(const char* section, const char* key, const char* text, bool toRegistry) {
    CShellSystem& system = GetShellSystem();
    if (toRegistry) {
        system.RegSetString(section, key, text);
        return;
    }
    CString file;
    GetSettingsFilePath(file);
    system.IniSetString(section, key, text ? text : "", file.c_str());
}

bool MakeDirPath(const char* folder, CString& path) {
    path = folder ? folder : "";
    if (path.IsEmpty() || path[path.GetLength() - 1] != '\\') path += '\\';
    return true;
}

void LoadSettings() {
    CShellSettings& s = g_Settings;
    s.m_ModulesDecorDir = ReadPath("Paths", "Modules Decor");
    s.m_ScriptDecorDir = ReadPath("Paths", "Script Decor");
    s.m_ObjetsDir = ReadPath("Paths", "Objets");
    s.m_ScenarioDir = ReadPath("Paths", "Scenario");
    s.m_WarpsDir = ReadPath("Paths", "Warps");
    s.m_SoundDir = ReadPath("Paths", "Sound");
    s.m_LocaleDir = ReadPath("Paths", "Locale");
    s.m_InterfaceDir = ReadPath("Paths", "Interface");
    s.m_MoviesDir = ReadPath("Paths", "Movies");
    s.m_ScreensDir = ReadPath("Paths", "Screens");
    s.m_ArchiveDir = ReadPath("Paths", "Archive");
    s.m_BaseDocDir = ReadPath("Paths", "BaseDoc");
    s.m_BaseJeuDir = ReadPath("Paths", "BaseJeu");
    s.m_ScriptAutomate = ReadPath("Files", "Script Automate");

    GetSettingString("Display", "Driver", s.m_DisplayDriver, "default", false);
    // The registry choice counts only when the INI file leaves the driver at default; with neither
    // set the name is display.
    if (s.m_DisplayDriver == "default")
        GetSettingString("Options", "display drv", s.m_DisplayDriver, "display", true);
    s.m_bFullScreen = GetSettingInt("Display", "FullScreen", 1, false) != 0;
    s.m_DisplayWidth = 800;
    s.m_DisplayHeight = 600;

    ReadFont(s.m_Fonts[kFontDocDB], "DocDBName", "DocDBSize640", "DocDBSize800");
    ReadFont(s.m_Fonts[kFontGameDB], "GameDBName", "GameDBSize640", "GameDBSize800");
    ReadFont(s.m_Fonts[kFontSubTitles], "SubTitlesName", "SubTitlesSize", nullptr);
    ReadFont(s.m_Fonts[kFontInterface], "InterfName", "InterfSize", nullptr);
    ReadFont(s.m_Fonts[kFontMovie], "MovieName", "MovieSize640", "MovieSize800");

    CString type;
    GetSettingString("Install", "Type", type, "flat", false);
    // Upper-casing lets cd or Cd match CD: 'c' - 'a' + 'A' gives 'C'. A type that matches none of
    // the names leaves m_InstallType unchanged.
    for (int i = 0; i < type.GetLength(); ++i)
        if (type[i] >= 'a' && type[i] <= 'z') type[i] = static_cast<char>(type[i] - 'a' + 'A');
    if (type == "FLAT")
        s.m_InstallType = kInstallFlat;
    else if (type == "VOLATILE")
        s.m_InstallType = kInstallVolatile;
    else if (type == "CD")
        s.m_InstallType = kInstallCd;
    else if (type == "DVD")
        s.m_InstallType = kInstallDvd;
    // Only the exact value 1 turns these two on, whereas FullScreen takes any nonzero value.
    s.m_bUseBigFile = GetSettingInt("Install", "UseBIF", 0, false) == 1;
    s.m_bAutoEject = GetSettingInt("Install", "Auto-Eject", 1, false) == 1;

    CString localeFolder;
    MakeDirPath(s.m_LocaleDir.c_str(), localeFolder);
    // Presets must be built before the saved number is checked, because the check asks whether
    // that preset is available.
    BuildLocalePresets(localeFolder.c_str());
    const int preset = GetSettingInt("Locale", "Preset", -1, false);
    if (preset >= 0 && preset < kPresetCount && GetLocalePreset(preset).m_bAvailable) {
        SetCurrentPreset(preset);
    } else {
        // A saved number that is out of range or unavailable, or the -1 of a missing key, falls
        // back to the first preset found, or to preset 0 when there is none.
        const int first = FindFirstPreset(false);
        SetCurrentPreset(first == kNoPreset ? 0 : first);
    }
    ApplyPresetCodePage(GetLocalePreset(GetCurrentPreset()).m_CodePage);

    s.m_CurrentProfile = GetSettingInt("Current profile", "user", 1, true);
}
