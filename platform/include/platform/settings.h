#pragma once

#include <cstdint>

// The read-only settings file (a full path; backslashes and any case are taken as the original
// system takes them). Sections and keys ignore case.
int IniGetInt(const char* file, const char* section, const char* key, int defaultValue);
// Copies the value (or, for a missing key, the default; null means "") into the buffer. A value
// that fills the buffer (its length + 1 equals the size) gives the default and false.
bool IniGetString(const char* file, const char* section, const char* key, char* buffer,
                  uint32_t bufferSize, const char* defaultValue);
bool IniSetInt(const char* file, const char* section, const char* key, int value);
// A null text removes the key.
bool IniSetString(const char* file, const char* section, const char* key, const char* text);

// The registry: "software\<company>\<product>\<section>" of the current user, kept in
// $XDG_CONFIG_HOME/<company>/<product>/registry.ini (default ~/.config), one section per key,
// written whole through a temporary file and a rename.
struct CRegistryKey;
using HKEY = CRegistryKey*;
HKEY RegOpenProductKey(const char* company, const char* product);
HKEY RegOpenSectionKey(const char* company, const char* product, const char* section);
void RegCloseKey(HKEY key);
// A missing value, or one that is not a number, gives the default.
int RegGetInt(const char* company, const char* product, const char* section, const char* name,
              int defaultValue);
// A value longer than the buffer is cut to bufferSize - 1 characters and gives false; a missing
// value or one that is not text copies the default and gives false.
bool RegGetString(const char* company, const char* product, const char* section, const char* name,
                  char* buffer, uint32_t bufferSize, const char* defaultValue);
bool RegSetInt(const char* company, const char* product, const char* section, const char* name,
               int value);
// A null text deletes the value; a null name deletes the whole section.
bool RegSetString(const char* company, const char* product, const char* section, const char* name,
                  const char* text);

// The installation folder: OATHVALE_APP_PATH, else the current folder. False (buffer unchanged)
// when it does not fit in bufferSize.
bool GetAppPath(const char* executableName, char* buffer, uint32_t bufferSize);

// Where the registry file of a product lives.
const char* GetRegistryFolder(const char* company, const char* product);
