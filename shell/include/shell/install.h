#pragma once

#include "foundation/string.h"

class CWString;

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
// The game's disc box, template "c8msb" with flags 0x82; until the widget toolkit is linked the
// system's warning box asks. True for OK.
constexpr const char* kDiscBoxTemplate = "c8msb";
constexpr int kDiscBoxFlags = 0x82;
bool RunDiscBox(const CWString& text);
CString GetLocaleDir();
CString GetVoicesDir();
CString GetLocaleMoviesDir();
bool EnsureProfileFolders();
