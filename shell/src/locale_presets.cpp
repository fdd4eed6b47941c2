/*
 * Keeps the table of language presets, finds out which are installed and answers which folder,
 * voices and fonts the current one uses. BuildLocalePresets scans the locale folder, reads a
 * locale.ini for each language with catalogs and then settles where half presets borrow their
 * voices. The state is shared by every function here and lives for the whole run. It holds valid
 * names from first use, but availability, voices and fonts mean nothing until the build has run.
 */
#include "shell/locale_presets.h"

#include "shell/install.h"
#include "shell/shell_system.h"

#include <cstdlib>

namespace {

struct CPresetName {
    const char16_t* display;
    const char* folder;
};

// The position in this table is the preset number, so reordering it changes the meaning of stored
// numbers. The folder column serves both as the directory name and as the key for
// FindPresetByFolder.
constexpr CPresetName kPresetNames[kPresetCount] = {
    {u"English", "english"},  {u"Français", "french"},    {u"Deutsch", "german"},
    {u"Italiano", "italian"}, {u"Espagnol", "spanish"},   {u"Néerlandais", "dutch"},
    {u"Suédois", "swedish"},  {u"Portugais", "portugue"}, {u"Russe", "russian"},
    {u"Polonais", "polish"},  {u"Hongrois", "hungaria"},  {u"Tchèque", "czech"},
    {u"Chinois", "chinese"},  {u"Hébreu", "hebrew"},      {u"USA", "US"},
};

struct CPresetState {
    CLocalePreset presets[kPresetCount];
    int current = 0;
    CPresetState() { Reset(); }
    void Reset() {
        for (int i = 0; i < kPresetCount; ++i) {
            presets[i] = CLocalePreset();
            presets[i].m_DisplayName = kPresetNames[i].display;
            presets[i].m_FolderName = kPresetNames[i].folder;
        }
        current = 0;
    }
};

// Created on first use, so callers running during static initialisation still find a filled table.
CPresetState& State() {
    static CPresetState state;
    return state;
}

// Changes ASCII letters only; other bytes pass through unchanged.
CString Upper(const char* text) {
    CString result(text);
    for (int i = 0; i < result.GetLength(); ++i)
        if (result[i] >= 'a' && result[i] <= 'z') result[i] = static_cast<char>(result[i] - 32);
    return result;
}

// The locale folder must already end in a backslash: "Locale\" with number 1 and "Voices" gives
// "Locale\french\Voices". The number is not checked.
CString PresetSubFolder(const char* localeFolder, int number, const char* sub) {
    CString path(localeFolder);
    path += kPresetNames[number].folder;
    path += '\\';
    path += sub;
    return path;
}

class CLocaleIni {
public:
    explicit CLocaleIni(const CString& file) : m_File(file) {}
    CString Get(const char* section, const char* key, const char* defaultValue) const {
        char buffer[1024];
        GetShellSystem().IniGetString(section, key, defaultValue, buffer, sizeof buffer,
                                      m_File.c_str());
        return CString(buffer);
    }
    int GetInt(const char* section, const char* key, int defaultValue) const {
        return GetShellSystem().IniGetInt(section, key, defaultValue, m_File.c_str());
    }
    void ReadFont(CFontSetting& font, const char* name, const char* size640,
                  const char* size800) const {
        // A missing name is stored as kUndefinedFont, the mark on which GetPresetFont2 turns to
        // the settings. A null size800 key means one size serves both widths.
        font.m_Name = Get("Fonts", name, kUndefinedFont);
        font.m_Size640 = GetInt("Fonts", size640, 18);
        font.m_Size800 = size800 ? GetInt("Fonts", size800, 18) : font.m_Size640;
    }

private:
    CString m_File;
};

} // namespace

// The number must lie in 0 to kPresetCount - 1; nothing checks it here. The reference points into
// the shared state, so writing through it changes the preset for everyone.
CLocalePreset& GetLocalePreset(int number) {
    return State().presets[number];
}

int GetCurrentPreset() {
    return State().current;
}

void SetCurrentPreset(int number) {
    // An invalid number is ignored and the current preset stays, which keeps the unchecked lookups
    // by current preset in range.
    if (number >= 0 && number < kPresetCount) State().current = number;
}

void ResetLocalePresets() {
    State().Reset();
}

// Needs two passes: a half preset may name a language with a higher number, whose voices are not
// known until the first pass has finished.
void BuildLocalePresets(const char* localeFolder) {
    CShellSystem& system = GetShellSystem();
    for (int n = 0; n < kPresetCount; ++n) {
        CLocalePreset& preset = GetLocalePreset(n);
        // The Catalogs folder decides whether a language can be offered. Without it, a Voices
        // folder is still noted, since a half preset may borrow from it.
        if (system.ExistsOnDataRoots(PresetSubFolder(localeFolder, n, "Catalogs").c_str(), true)) {
            ReadLocaleIni(localeFolder, n);
        } else {
            preset.m_bAvailable = false;
            preset.m_bHasVoices =
                system.ExistsOnDataRoots(PresetSubFolder(localeFolder, n, "Voices").c_str(), true);
        }
    }
    for (int n = 0; n < kPresetCount; ++n) {
        CLocalePreset& preset = GetLocalePreset(n);
        if (!preset.m_bAvailable || !preset.m_bHalf) continue;
        const int language = preset.m_VoiceLanguage;
        // A voice language that is unset or has no voices is replaced by the first available full
        // preset. If there is none, kNoPreset remains and GetVoicePreset falls back to the preset
        // itself.
        if (language < 0 || language >= kPresetCount || !GetLocalePreset(language).m_bHasVoices)
            preset.m_VoiceLanguage = FindFirstPreset(true);
    }
}

bool ReadLocaleIni(const char* localeFolder, int number) {
    CShellSystem& system = GetShellSystem();
    CLocalePreset& preset = GetLocalePreset(number);
    // The ini file is opened by a path under data root 0, while the folder tests search across the
    // data roots.
    const CLocaleIni ini(GetDataRoot(0) + PresetSubFolder(localeFolder, number, "locale.ini"));

    preset.m_bHalf = Upper(ini.Get("Language", "Type", "full").c_str()) == "HALF";
    if (!preset.m_bHalf &&
        system.ExistsOnDataRoots(PresetSubFolder(localeFolder, number, "Voices").c_str(), true)) {
        preset.m_bHasVoices = true;
    } else {
        preset.m_bHasVoices = false;
        // "default" becomes kNoPreset here, which BuildLocalePresets resolves for half presets. A
        // full preset without voices passes through here too, but GetVoicePreset ignores its voice
        // language.
        const CString language = Upper(ini.Get("Language", "VoicesLang", "default").c_str());
        preset.m_VoiceLanguage =
            language == "DEFAULT" ? kNoPreset : FindPresetByFolder(language.c_str());
    }
    preset.m_bRtlReading = Upper(ini.Get("Language", "RTLReading", "false").c_str()) == "TRUE";
    preset.m_bRtlTrackBar = Upper(ini.Get("Language", "RTLTrackBar", "false").c_str()) == "TRUE";
    preset.m_CodePage = ini.GetInt("Language", "CodePage", 0);

    ini.ReadFont(preset.m_Fonts[kFontDocDB], "DocDBName", "DocDBSize640", "DocDBSize800");
    ini.ReadFont(preset.m_Fonts[kFontGameDB], "GameDBName", "GameDBSize640", "GameDBSize800");
    ini.ReadFont(preset.m_Fonts[kFontSubTitles], "SubTitlesName", "SubTitlesSize", nullptr);
    ini.ReadFont(preset.m_Fonts[kFontInterface], "InterfName", "InterfSize", nullptr);
    ini.ReadFont(preset.m_Fonts[kFontMovie], "MovieName", "MovieSize640", "MovieSize800");
    preset.m_bAvailable = true;
    return true;
}

// The lowest number wins, so the table order is also the order of preference.
int FindFirstPreset(bool skipHalf) {
    for (int n = 0; n < kPresetCount; ++n) {
        const CLocalePreset& preset = GetLocalePreset(n);
        if (preset.m_bAvailable && !(skipHalf && preset.m_bHalf)) return n;
    }
    return kNoPreset;
}

// Case is ignored, which matters because ReadLocaleIni passes upper-case text: "ENGLISH" still
// finds "english", number 0.
int FindPresetByFolder(const char* text) {
    if (!text) return kNoPreset;
    for (int n = 0; n < kPresetCount; ++n)
        if (CompareNoCase(kPresetNames[n].folder, text) == 0) return n;
    return kNoPreset;
}

CString GetPresetFolderName() {
    return CString(kPresetNames[GetCurrentPreset()].folder);
}

int GetVoicePreset() {
    const int current = GetCurrentPreset();
    const CLocalePreset& preset = GetLocalePreset(current);
    // A half preset left without a voice language keeps to its own folder.
    if (preset.m_bHalf && preset.m_VoiceLanguage >= 0 && preset.m_VoiceLanguage < kPresetCount)
        return preset.m_VoiceLanguage;
    return current;
}

void GetPresetFont2(int kind, CString& name, int& size640, int& size800) {
    // An unknown kind is given the interface font, which also keeps the index valid.
    if (kind < 0 || kind >= kFontKinds) kind = kFontInterface;
    const CFontSetting& own = GetLocalePreset(GetCurrentPreset()).m_Fonts[kind];
    // A preset that was never read (none is available) has no fonts of its own either.
    const bool undefined = own.m_Name == kUndefinedFont || own.m_Name.IsEmpty();
    // Name and sizes are taken from the same source: sizes in a locale.ini that names no font are
    // ignored.
    const CFontSetting& font = undefined ? GetShellSettings().m_Fonts[kind] : own;
    name = font.m_Name;
    size640 = font.m_Size640;
    size800 = font.m_Size800;
}

void GetPresetFontForWidth(int kind, int width, CString& name, int& size) {
    int size640 = 0;
    int size800 = 0;
    GetPresetFont2(kind, name, size640, size800);
    // Only a width of exactly 640 takes the small size.
    size = width == 640 ? size640 : size800;
}

void GetPresetFont(int kind, CString& name, int& size) {
    int size800 = 0;
    GetPresetFont2(kind, name, size, size800);
}
