#pragma once

#include "widgets/widget_interface.h"

class CMusicTask;
class CWidgetSlider;
class CWidgetStatique;

// The sound-volume dialog: the voices level on a slider while a looping test voice plays at the
// level being set; Escape hands back the level it was given. Template "SndV8".
class CIntVolumeSon : public CWidgetInterface {
public:
    CIntVolumeSon(const char* templateName, int level);
    ~CIntVolumeSon() override;
    void OnCreate() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;

    void SetLevel(int v);
    void ShowLevel();
    void StartTestSound();
    void StopTestSound();

    CWidgetSlider* m_pSlider = nullptr;
    int m_InitialLevel;
    int m_Level;
    CWidgetStatique* m_pLevelText = nullptr;
    CMusicTask* m_pTestSound = nullptr;
    int m_TestSoundId = 0;
};
