/*
 * Shows a modal dialog with one list for the voice language and one for the text language.
 * OnCreate fills both from the locale presets, leaving half presets out of the voices, and records
 * which preset each row stands for. Since the row numbers of the two lists can differ, selections
 * are translated through those arrays in both directions. On closing, m_VoiceLanguage and
 * m_TextLanguage hold the result.
 */
#include "frontend/language_dialog.h"

#include "shell/locale_presets.h"
#include "startup_widgets.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_list_box.h"
#include "widgets/widget_statique.h"

namespace {

enum : int { kVoiceList = 100104, kTextList = 100108, kConfirm = 100109 };
constexpr int kFontSize = 18;
constexpr int kFirstCellId = 200;

bool IsPreset(int n) {
    return n >= 0 && n < kPresetCount;
}

// The row of a preset in a list, -1 when it is not there.
int RowOf(const int* presets, int count, int p) {
    for (int row = 0; row < count; ++row)
        if (presets[row] == p) return row;
    return -1;
}

// The preset of a row, the list's first one for a row without a preset (no selection).
int PresetOf(const int* presets, int count, int row) {
    // A list without a selection may report a row such as -1, which must not index the array; an
    // empty list gives preset 0.
    if (row >= 0 && row < count) return presets[row];
    return count > 0 ? presets[0] : 0;
}

} // namespace

CString GetLanguageName(int n) {
    return IsPreset(n) ? CString(GetLocalePreset(n).m_FolderName) : CString();
}

CWString GetLanguageDisplayName(int n) {
    return IsPreset(n) ? CWString(GetLocalePreset(n).m_DisplayName) : CWString();
}

// The initial values are kept apart because the current ones are overwritten by SelectPreset and
// on confirming.
CIntChoixLangue::CIntChoixLangue(const char* templateName, int voiceLanguage, int textLanguage)
    : CWidgetInterface(templateName), m_VoiceLanguage(voiceLanguage),
      m_InitialVoiceLanguage(voiceLanguage), m_TextLanguage(textLanguage),
      m_InitialTextLanguage(textLanguage) {}

void CIntChoixLangue::OnCreate() {
    m_pVoiceList = NeedWidget<CWidgetListBox>(*this, kVoiceList);
    m_pTextList = NeedWidget<CWidgetListBox>(*this, kTextList);
    m_pVoiceList->SetRollover(true, kPointerActive);
    m_pTextList->SetRollover(true, kPointerActive);
    for (const char* name : {"IDHAUT1", "IDBAS1", "IDHAUT2", "IDBAS2", "IDSLIDER1", "IDSLIDER2"})
        SetActivePointer(*this, name);
    CWidgetBouton* confirm = NeedWidget<CWidgetBouton>(*this, kConfirm);
    confirm->SetRollover(true, kPointerActive);
    confirm->ForceFocus();
    m_VoiceCount = 0;
    m_TextCount = 0;
    auto addRow = [&](CWidgetListBox* list, int n) {
        const int row = list->AddLine();
        list->SetCell(row, 0,
                      MakeCellStatique(*this, kFirstCellId + n, 225, 30, GetLanguageDisplayName(n),
                                       kFontSize));
    };
    // Each array entry is stored together with its row, so index and row stay equal. If only
    // preset 1 of three is half, the voices are {0, 2} and the texts {0, 1, 2}: row 1 means preset
    // 2 in one list and 1 in the other.
    for (int n = 0; n < kPresetCount; ++n) {
        if (!GetLocalePreset(n).m_bHalf) {
            m_VoicePresets[m_VoiceCount++] = n;
            addRow(m_pVoiceList, n);
        }
        m_TextPresets[m_TextCount++] = n;
        addRow(m_pTextList, n);
    }
    SelectVoices(m_VoiceLanguage);
    SelectTexts(m_TextLanguage);
}

void CIntChoixLangue::SelectVoices(int p) {
    SelectPreset(*m_pVoiceList, m_VoicePresets, m_VoiceCount, p, m_VoiceLanguage);
}

void CIntChoixLangue::SelectTexts(int p) {
    SelectPreset(*m_pTextList, m_TextPresets, m_TextCount, p, m_TextLanguage);
}

// Selects the row of p and writes the preset really chosen to language. With presets {1, 3} and p
// = 2, neither 2 nor 0 is found, so row 0 and preset 1 are used. The callers pass the same member
// as p and language, which works because p is a copy.
void CIntChoixLangue::SelectPreset(CWidgetListBox& list, const int* presets, int count, int p,
                                   int& language) {
    int row = RowOf(presets, count, p);
    if (row < 0) {
        p = 0;
        row = RowOf(presets, count, 0);
    }
    // Preset 0 itself may be missing (a half preset among the voices): the list's first row,
    // so that the value handed back is the one shown.
    if (row < 0 && count > 0) {
        row = 0;
        p = presets[0];
    }
    language = p;
    list.Select(row, true);
}

bool CIntChoixLangue::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    // Type 3 acts like a click on the confirm button. Both this branch and the cancel branch end
    // with true, so the outcome lies in the two language members and not in the modal result.
    if ((type == 1 && sender && sender->GetId() == kConfirm) || type == 3) {
        m_VoiceLanguage = PresetOf(m_VoicePresets, m_VoiceCount, m_pVoiceList->GetSelected());
        m_TextLanguage = PresetOf(m_TextPresets, m_TextCount, m_pTextList->GetSelected());
        EndModal(true);
    } else if (type == 2) {
        // Cancelling goes through the same selection, so an initial preset absent from a list is
        // again replaced by a listed one.
        SelectVoices(m_InitialVoiceLanguage);
        SelectTexts(m_InitialTextLanguage);
        EndModal(true);
    } else if (type == 0) {
        OnRolloverEvent(a, b);
    }
    return true;
}
