#pragma once

#include "foundation/string.h"

// The settings layer: one call shape (section, key, default, source) over the registry, where the
// program writes, and the read-only settings file "VALEOATH.INI" of the installation.
int GetSettingInt(const char* section, const char* key, int defaultValue, bool fromRegistry);
bool GetSettingString(const char* section, const char* key, char* buffer, int size,
                      const char* defaultValue, bool fromRegistry);
bool GetSettingString(const char* section, const char* key, CString& text, const char* defaultValue,
                      bool fromRegistry);
void SetSettingInt(const char* section, const char* key, int value, bool toRegistry);
void SetSettingString(const char* section, const char* key, const char* text, bool toRegistry);
// The settings file's path: the install root, the System folder and "VALEOATH.INI".
void GetSettingsFilePath(CString& path);
// Copies a folder and appends a backslash unless it ends with one.
bool MakeDirPath(const char* folder, CString& path);

enum : int { kInstallFlat = 0, kInstallCd = 1, kInstallDvd = 2, kInstallVolatile = 3 };
enum : int {
    kFontDocDB = 0,
    kFontGameDB = 1,
    kFontInterface = 2,
    kFontSubTitles = 3,
    kFontMovie = 4,
    kFontKinds = 5
};

struct CFontSetting {
    CString m_Name;
    int m_Size640 = 0;
    int m_Size800 = 0;
};

// What LoadSettings keeps for the whole run.
struct CShellSettings {
    CString m_SystemDir = "System";
    CString m_ModulesDecorDir;
    CString m_ScriptDecorDir;
    CString m_ObjetsDir;
    CString m_ScenarioDir;
    CString m_WarpsDir;
    CString m_SoundDir;
    CString m_LocaleDir;
    CString m_InterfaceDir;
    CString m_MoviesDir;
    CString m_ScreensDir;
    CString m_ArchiveDir;
    CString m_BaseDocDir;
    CString m_BaseJeuDir;
    CString m_ScriptAutomate;
    CString m_DisplayDriver;
    bool m_bFullScreen = true;
    int m_DisplayWidth = 800;
    int m_DisplayHeight = 600;
    CFontSetting m_Fonts[kFontKinds];
    int m_InstallType = kInstallFlat;
    bool m_bUseBigFile = false;
    bool m_bAutoEject = true;
    int m_CurrentProfile = 1;
};

CShellSettings& GetShellSettings();
// Reads the settings file keys and the registry keys read at start-up; runs once the install
// root is known.
void LoadSettings();
