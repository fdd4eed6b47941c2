/*
 * Shows the options dialog and edits a private copy of the settings, handed in through the
 * constructor and read back from the members by the owner once the modal loop has ended. OnCreate
 * looks up the widgets first and then fills them from the members through the Show methods. Events
 * change a member either directly from a switch or through a nested modal dialog, after which the
 * matching Show method brings the display up to date. There is no cancel path: both ways of
 * closing end the loop with true and keep the changes.
 */
#include "frontend/options_screen.h"

#include "frontend/device_dialogs.h"
#include "frontend/language_dialog.h"
#include "frontend/startup_devices.h"
#include "frontend/volume_dialog.h"
#include "media/sound_setup.h"
#include "shell/music_task.h"
#include "startup_widgets.h"
#include "widgets/toolkit.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_commutateur.h"
#include "widgets/widget_statique.h"

#include <memory>
#include <string>

namespace {

enum : int {
    kGraphicsCard = 100102,
    kSoundCard = 100104,
    kAcceleration = 100106,
    kSoundInvert = 100108,
    kShadows = 100110,
    kClose = 100111,
    kWarpCache = 100113,
    kSmall = 100116,
    kLarge = 100118,
    kDisplayText = 100119,
    kSoundText = 100120,
    kVolume = 100127,
    kVoicesText = 100128,
    kLanguage = 100130,
    kLanguageText = 100131,
};

// Switch states are 1 and 2, not 0 and 1, so a state must be compared with kOn or kOff and not
// used as a boolean.
constexpr int kOn = 1;
constexpr int kOff = 2;

int SwitchState(bool on) {
    return on ? kOn : kOff;
}

} // namespace

CIntOptions::CIntOptions(const char* templateName, int soundDriver, int displayDevice,
                         bool acceleration, bool soundInvert, bool shadows, bool warpCache,
                         bool largeScreen, int voicesLevel, int voiceLanguage, int textLanguage,
                         bool languageOption, CMusicTask* musicTask, int musicVolume)
    : CWidgetInterface(templateName), m_SoundDriver(soundDriver), m_DisplayDevice(displayDevice),
      m_bAcceleration(acceleration), m_bSoundInvert(soundInvert), m_bShadows(shadows),
      m_bWarpCache(warpCache), m_bLargeScreen(largeScreen), m_VoicesLevel(voicesLevel),
      m_VoiceLanguage(voiceLanguage), m_TextLanguage(textLanguage),
      m_bLanguageOption(languageOption), m_pMusicTask(musicTask), m_MusicVolume(musicVolume) {}

// The lookups come before the Show calls at the end because those write through the stored widget
// pointers. A new option needs its pointer set here before anything displays it.
void CIntOptions::OnCreate() {
    m_pSoundDriverText = NeedWidget<CWidgetStatique>(*this, kSoundText);
    m_pDisplayDeviceText = NeedWidget<CWidgetStatique>(*this, kDisplayText);
    m_pAccelerationSwitch = NeedWidget<CWidgetCommutateur>(*this, kAcceleration);
    m_pSoundInvertSwitch = NeedWidget<CWidgetCommutateur>(*this, kSoundInvert);
    m_pShadowsSwitch = NeedWidget<CWidgetCommutateur>(*this, kShadows);
    m_pWarpCacheSwitch = NeedWidget<CWidgetCommutateur>(*this, kWarpCache);
    m_pLargeSwitch = NeedWidget<CWidgetCommutateur>(*this, kLarge);
    m_pSmallSwitch = NeedWidget<CWidgetCommutateur>(*this, kSmall);
    CWidgetBouton* close = NeedWidget<CWidgetBouton>(*this, kClose);
    close->SetRollover(true, kPointerActive);
    close->ForceFocus();
    SetActivePointer(*this, "IDCARTES2");
    SetActivePointer(*this, "IDCARTEG2");
    for (CWidgetCommutateur* option :
         {m_pAccelerationSwitch, m_pSoundInvertSwitch, m_pShadowsSwitch, m_pWarpCacheSwitch,
          m_pLargeSwitch, m_pSmallSwitch})
        option->SetRollover(true, kPointerActive);
    m_pVoicesLevelText = NeedWidget<CWidgetStatique>(*this, kVoicesText);
    SetActivePointer(*this, "IDVOLUMESON2");
    // The language widgets are looked up only with the language option on, so m_pLanguageText may
    // be used only under the same condition. ShowLanguages is guarded by it here and in
    // ChooseLanguages.
    if (m_bLanguageOption) {
        m_pLanguageText = NeedWidget<CWidgetStatique>(*this, kLanguageText);
        SetActivePointer(*this, "IDCHOIXLANG2");
    }
    ShowSoundDriver();
    ShowDisplayDevice();
    m_pAccelerationSwitch->SetState(SwitchState(m_bAcceleration));
    m_pSoundInvertSwitch->SetState(SwitchState(m_bSoundInvert));
    m_pShadowsSwitch->SetState(SwitchState(m_bShadows));
    m_pWarpCacheSwitch->SetState(SwitchState(m_bWarpCache));
    ShowResolution();
    ShowVoicesLevel();
    if (m_bLanguageOption) ShowLanguages();
}

// An index of -1, or one for which the device list returns null, shows catalog text 142 in place
// of a driver description.
void CIntOptions::ShowSoundDriver() {
    const SoundDriver* driver =
        m_SoundDriver == -1 ? nullptr : GetStartupDevices().GetSoundDriver(m_SoundDriver);
    if (!driver)
        m_pSoundDriverText->SetTextId(142);
    else
        m_pSoundDriverText->SetText(CWString(driver->description).GetText());
}

void CIntOptions::ShowDisplayDevice() {
    CStartupDevices::CDisplayEntry entry;
    // The -1 test runs first, and entry is read only after GetDisplayDevice has succeeded. On
    // failure the acceleration switch keeps the enabled state it had.
    if (m_DisplayDevice == -1 || !GetStartupDevices().GetDisplayDevice(m_DisplayDevice, entry)) {
        m_pDisplayDeviceText->SetTextId(149);
        return;
    }
    m_pDisplayDeviceText->SetText(CWString(entry.m_Description).GetText());
    // Only the availability of the switch follows the device: neither its on or off state nor
    // m_bAcceleration is changed here, so a setting that was on stays on when the switch is
    // disabled.
    m_pAccelerationSwitch->SetEnabled(entry.m_bUsableHardware);
}

// Makes two separate switches act as one exclusive choice. With the large screen chosen, large is
// on and disabled while small is off and enabled, so the user can only press the other one and
// cannot turn both off.
void CIntOptions::ShowResolution() {
    m_pLargeSwitch->SetState(m_bLargeScreen ? kOn : kOff);
    m_pLargeSwitch->SetEnabled(!m_bLargeScreen);
    m_pSmallSwitch->SetState(m_bLargeScreen ? kOff : kOn);
    m_pSmallSwitch->SetEnabled(m_bLargeScreen);
}

void CIntOptions::ShowVoicesLevel() {
    const std::string text = std::to_string(m_VoicesLevel) + " %";
    m_pVoicesLevelText->SetText(CWString(text.c_str()).GetText());
}

void CIntOptions::ShowLanguages() {
    CString text = GetLanguageName(m_VoiceLanguage);
    // One name is enough when both languages are the same; otherwise the voice language comes
    // first, then a slash, then the text language.
    if (m_VoiceLanguage != m_TextLanguage) {
        text += " / ";
        text += GetLanguageName(m_TextLanguage);
    }
    m_pLanguageText->SetText(CWString(text).GetText());
}

// Opens a nested modal dialog and takes over its choice, which must be read before the dialog is
// destroyed. With no current device (-1) there is nothing to choose and the call does nothing,
// whereas ChooseSoundDriver opens its dialog even for -1.
void CIntOptions::ChooseDisplayDevice() {
    if (m_DisplayDevice == -1) return;
    auto dialog =
        std::make_unique<CIntCarteGraphique>(TemplateByWidth("GCr26", "GCr28"), m_DisplayDevice);
    dialog->RunModal();
    m_DisplayDevice = dialog->m_Choice;
    ShowDisplayDevice();
    dialog.reset();
    // The focus goes back to the close button, the same widget that OnCreate gives it to, once the
    // nested dialog is gone.
    FindWidget(kClose)->ForceFocus();
}

void CIntOptions::ChooseSoundDriver() {
    auto dialog = std::make_unique<CIntCarteSon>(TemplateByWidth("SCr26", "SCr28"), m_SoundDriver);
    dialog->RunModal();
    m_SoundDriver = dialog->m_Choice;
    ShowSoundDriver();
    dialog.reset();
    FindWidget(kClose)->ForceFocus();
}

void CIntOptions::ChooseVoicesLevel() {
    // The music drops to a fifth of its volume while the voice level is being set, for example
    // from 100 to 20, and the last line of the method restores it. An early return added in
    // between would leave the music quiet. The task pointer is null when no music plays.
    if (m_pMusicTask) m_pMusicTask->SetVolume(m_MusicVolume / 5, true);
    auto dialog = std::make_unique<CIntVolumeSon>("SndV8", m_VoicesLevel);
    dialog->RunModal();
    m_VoicesLevel = dialog->m_Level;
    ShowVoicesLevel();
    dialog.reset();
    FindWidget(kClose)->ForceFocus();
    if (m_pMusicTask) m_pMusicTask->SetVolume(m_MusicVolume, true);
}

void CIntOptions::ChooseLanguages() {
    if (!m_bLanguageOption) return;
    auto dialog = std::make_unique<CIntChoixLangue>("Lang8", m_VoiceLanguage, m_TextLanguage);
    dialog->RunModal();
    m_VoiceLanguage = dialog->m_VoiceLanguage;
    m_TextLanguage = dialog->m_TextLanguage;
    ShowLanguages();
    dialog.reset();
    FindWidget(kClose)->ForceFocus();
}

// Type 1 events are routed by the sender's id to a dialog or to closing, and type 8 events copy
// the new state of a switch into its member. A missing sender counts as id 0, which matches none
// of the widget ids.
bool CIntOptions::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    const int id = sender ? sender->GetId() : 0;
    switch (type) {
    case 0:
        OnRolloverEvent(a, b);
        break;
    case 1:
        if (id == kGraphicsCard)
            ChooseDisplayDevice();
        else if (id == kSoundCard)
            ChooseSoundDriver();
        else if (id == kClose)
            EndModal(true);
        else if (id == kVolume)
            ChooseVoicesLevel();
        else if (id == kLanguage)
            ChooseLanguages();
        break;
    case 2:
        EndModal(true);
        break;
    case 8:
        if (id == kAcceleration)
            m_bAcceleration = m_pAccelerationSwitch->GetState() == kOn;
        else if (id == kSoundInvert)
            m_bSoundInvert = m_pSoundInvertSwitch->GetState() == kOn;
        else if (id == kShadows)
            m_bShadows = m_pShadowsSwitch->GetState() == kOn;
        else if (id == kWarpCache)
            m_bWarpCache = m_pWarpCacheSwitch->GetState() == kOn;
        else if (id == kSmall || id == kLarge) {
            // Either switch can report the change, so the flag is read from the one that sent it.
            // Turning small on gives kOn, which is not kOff, so the flag becomes false; turning
            // large on makes it true. ShowResolution then sets the other switch to the opposite
            // state.
            m_bLargeScreen = id == kSmall ? m_pSmallSwitch->GetState() == kOff
                                          : m_pLargeSwitch->GetState() == kOn;
            ShowResolution();
        }
        break;
    default:
        break;
    }
    return true;
}
