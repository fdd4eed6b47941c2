#pragma once

#include "foundation/string.h"
#include "foundation/wstring.h"
#include "widgets/widget_interface.h"

class CWidgetListBox;

// The folder name of a locale preset ("english"), or empty when the preset has none.
CString GetLanguageName(int n);
// The display name of a locale preset ("English"), or empty when the preset has none.
CWString GetLanguageDisplayName(int n);

// The language dialog: the voice language among the presets with voices of their own, the text
// language among all presets; Escape hands back the languages it was given. Template "Lang8".
class CIntChoixLangue : public CWidgetInterface {
public:
    static constexpr int kMaxPresets = 50;

    CIntChoixLangue(const char* templateName, int voiceLanguage, int textLanguage);
    void OnCreate() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;
    // A preset missing from its list selects preset 0.
    void SelectVoices(int p);
    void SelectTexts(int p);

    CWidgetListBox* m_pVoiceList = nullptr;
    CWidgetListBox* m_pTextList = nullptr;
    int m_VoiceLanguage;
    int m_InitialVoiceLanguage;
    int m_TextLanguage;
    int m_InitialTextLanguage;
    int m_VoicePresets[kMaxPresets] = {};
    int m_TextPresets[kMaxPresets] = {};
    int m_VoiceCount = 0;
    int m_TextCount = 0;

private:
    void SelectPreset(CWidgetListBox& list, const int* presets, int count, int p, int& language);
};
