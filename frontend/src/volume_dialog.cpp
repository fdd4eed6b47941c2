/*
 * Runs a modal volume dialog in which a test voice plays at the level shown. SetLevel pushes a
 * level to the slider, the text and the voice, while a slider event only stores its value and
 * refreshes the other two. The voice belongs to the process list as well, so the dialog keeps its
 * id beside the pointer.
 */
#include "frontend/volume_dialog.h"

#include "shell/audio_link.h"
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/music_task.h"
#include "shell/process_layer.h"
#include "startup_widgets.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_slider.h"
#include "widgets/widget_statique.h"

#include <string>
#include <utility>

namespace {

enum : int {
    kConfirm = 100106,
    kRollover1 = 100123,
    kRollover2 = 100124,
    kSlider = 100125,
    kLevelText = 100126
};

} // namespace

CIntVolumeSon::CIntVolumeSon(const char* templateName, int level)
    : CWidgetInterface(templateName), m_InitialLevel(level), m_Level(level) {}

// A dialog deleted without ending (an error under it) leaves no voice playing.
CIntVolumeSon::~CIntVolumeSon() {
    StopTestSound();
}

void CIntVolumeSon::OnCreate() {
    // Both pointers are needed by SetLevel below, so they are found first.
    m_pSlider = NeedWidget<CWidgetSlider>(*this, kSlider);
    m_pLevelText = NeedWidget<CWidgetStatique>(*this, kLevelText);
    CWidgetBouton* confirm = NeedWidget<CWidgetBouton>(*this, kConfirm);
    confirm->SetRollover(true, kPointerActive);
    confirm->ForceFocus();
    if (GetLocalePreset(GetCurrentPreset()).m_bRtlTrackBar) m_pSlider->SetReversed(true);
    SetActivePointer(*this, kRollover1);
    SetActivePointer(*this, kRollover2);
    SetLevel(m_Level);
    StartTestSound();
}

void CIntVolumeSon::SetLevel(int v) {
    m_Level = v;
    m_pSlider->SetValue(v);
    ShowLevel();
}

void CIntVolumeSon::ShowLevel() {
    const std::string text = std::to_string(m_Level) + " %";
    m_pLevelText->SetText(CWString(text.c_str()).GetText());
    // Without a running voice only the text changes.
    if (m_pTestSound && !m_pTestSound->IsFinished()) m_pTestSound->SetVolume(m_Level, false);
}

void CIntVolumeSon::StartTestSound() {
    CAudioLink& audio = GetAudioLink();
    // One voice at a time; with sound or streaming off the dialog works silently.
    if (m_pTestSound || !audio.IsSoundOn() || !audio.IsStreaming()) return;
    m_pTestSound = new CMusicTask(GetVoicesDir().c_str(), "foul7183", m_Level);
    m_TestSoundId = m_pTestSound->GetId();
    AddProcess(m_pTestSound, true, false, true);
}

void CIntVolumeSon::StopTestSound() {
    // At the program's end the process list has deleted the voice before the dialog goes.
    CMusicTask* sound = std::exchange(m_pTestSound, nullptr);
    // The pointer is only compared until the id lookup confirms it. The exchange makes a second
    // call, such as the destructor's, do nothing.
    if (!sound || FindProcessById(m_TestSoundId) != sound) return;
    sound->StopNow();
    DeleteKeptProcess(sound, m_TestSoundId);
}

bool CIntVolumeSon::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    if (type == 4) {
        m_Level = a;
        ShowLevel();
    } else if ((type == 1 && sender && sender->GetId() == kConfirm) || type == 3) {
        StopTestSound();
        EndModal(true);
    } else if (type == 2) {
        // Backing out also ends with true; the difference is the level, put back to its initial
        // value.
        SetLevel(m_InitialLevel);
        StopTestSound();
        EndModal(true);
    } else if (type == 0) {
        OnRolloverEvent(a, b);
    }
    return true;
}
