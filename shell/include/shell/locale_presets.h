#pragma once

#include "foundation/string.h"
#include "shell/settings.h"

constexpr int kPresetCount = 15;
constexpr int kNoPreset = 16;
constexpr const char* kUndefinedFont = "_UNDEF_";

struct CLocalePreset {
    const char16_t* m_DisplayName = u"";
    const char* m_FolderName = "";
    bool m_bRtlReading = false;
    bool m_bRtlTrackBar = false;
    bool m_bHalf = false;
    bool m_bAvailable = false;
    bool m_bHasVoices = false;
    int m_VoiceLanguage = kNoPreset;
    // The code page of the preset's 8-bit texts ([Language] CodePage); 0 for the default one.
    int m_CodePage = 0;
    CFontSetting m_Fonts[kFontKinds];
};

CLocalePreset& GetLocalePreset(int number);
int GetCurrentPreset();
void SetCurrentPreset(int number);
// Resets every preset's fields to their start-up values (none, false, empty).
void ResetLocalePresets();

// Fills every preset from the data roots; the folder ends with a backslash.
void BuildLocalePresets(const char* localeFolder);
bool ReadLocaleIni(const char* localeFolder, int number);
// The lowest available preset (optionally skipping half ones), or kNoPreset.
int FindFirstPreset(bool skipHalf);
// The first preset whose folder name equals the text ignoring case, or kNoPreset.
int FindPresetByFolder(const char* text);
CString GetPresetFolderName();
// The preset whose voices and movies the current preset uses: its voice language when it is a
// half preset with one, else itself.
int GetVoicePreset();
void GetPresetFont(int kind, CString& name, int& size);
void GetPresetFont2(int kind, CString& name, int& size640, int& size800);
// The font of a kind at its size for a screen width: the 640 x 480 size at 640, else the
// 800 x 600 one.
void GetPresetFontForWidth(int kind, int width, CString& name, int& size);
