#pragma once

#include "widgets/widget_interface.h"

class CMusicTask;
class CWidgetCommutateur;
class CWidgetStatique;

// The options screen: edits a copy of the player's set-up (sound driver and display device,
// each chosen in a dialog, four on/off options, the screen size, the voices level and, with the
// language option, the languages). It applies nothing: the controller copies the values back.
// Built at 800 x 600 only, from "Opt28", or "Opl28" with the language option.
class CIntOptions : public CWidgetInterface {
public:
    CIntOptions(const char* templateName, int soundDriver, int displayDevice, bool acceleration,
                bool soundInvert, bool shadows, bool warpCache, bool largeScreen, int voicesLevel,
                int voiceLanguage, int textLanguage, bool languageOption, CMusicTask* musicTask,
                int musicVolume);
    void OnCreate() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;

    void ShowSoundDriver();
    void ShowDisplayDevice();
    void ShowResolution();
    void ShowVoicesLevel();
    void ShowLanguages();

    int m_SoundDriver;
    int m_DisplayDevice;
    CWidgetStatique* m_pSoundDriverText = nullptr;
    CWidgetStatique* m_pDisplayDeviceText = nullptr;
    CWidgetCommutateur* m_pAccelerationSwitch = nullptr;
    CWidgetCommutateur* m_pSoundInvertSwitch = nullptr;
    CWidgetCommutateur* m_pShadowsSwitch = nullptr;
    CWidgetCommutateur* m_pWarpCacheSwitch = nullptr;
    CWidgetCommutateur* m_pLargeSwitch = nullptr;
    CWidgetCommutateur* m_pSmallSwitch = nullptr;
    bool m_bAcceleration;
    bool m_bSoundInvert;
    bool m_bShadows;
    bool m_bWarpCache;
    bool m_bLargeScreen;
    int m_VoicesLevel;
    CWidgetStatique* m_pVoicesLevelText = nullptr;
    int m_VoiceLanguage;
    int m_TextLanguage;
    CWidgetStatique* m_pLanguageText = nullptr;
    bool m_bLanguageOption;
    CMusicTask* m_pMusicTask;
    int m_MusicVolume;

private:
    void ChooseDisplayDevice();
    void ChooseSoundDriver();
    void ChooseVoicesLevel();
    void ChooseLanguages();
};
