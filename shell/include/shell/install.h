#pragma once

#include "foundation/string.h"

// The installation and disc roots (host folders ending with a separator) and the game disc.
struct CInstallState {
    CString m_InstallRoot;
    CString m_DiscRoot;
    bool m_bNtFamily = false;
    bool m_bRunsFromDisc = false;
    bool m_bEjectDeviceOpen = false;
};

CInstallState& GetInstallState();
constexpr const char* kGameDiscLabel = "VALEOATH1";

CString GetDataRoot(int index);
// Adds a folder to the data roots unless listed (opening its archive in BigFile mode).
void AddRootFolder(const char* folder);
bool IsGameDiscPresent(const char* label);
void OnGameDiscReady();
bool EjectGameDisc();
bool CheckGameDisc();
CString GetLocaleDir();
CString GetVoicesDir();
CString GetLocaleMoviesDir();
bool EnsureProfileFolders();
