#pragma once

#include "widgets/widget_interface.h"

class CWidgetListBox;

// The graphics-card dialog: the display devices by their descriptions, the current one selected;
// it hands back the chosen index, or after Escape the one it was given. "GCr26" at 640 x 480,
// "GCr28" at 800 x 600.
class CIntCarteGraphique : public CWidgetInterface {
public:
    CIntCarteGraphique(const char* templateName, int device);
    void OnCreate() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;
    // An index at or past the row count selects the first device.
    void SelectDevice(int i);

    CWidgetListBox* m_pList = nullptr;
    int m_Choice;
    int m_InitialChoice;
};

// The sound-card dialog: a row for no sound, then the sound drivers with a "3D" cell for
// drivers with hardware 3D and a "Certified" cell for certified ones; it hands back the chosen
// driver (-1 for no sound), or after Escape the one it was given. "SCr26" and "SCr28".
class CIntCarteSon : public CWidgetInterface {
public:
    CIntCarteSon(const char* templateName, int driver);
    void OnCreate() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;
    // A driver past the list selects the first driver, or no sound when there is none.
    void SelectDriver(int i);

    CWidgetListBox* m_pList = nullptr;
    int m_Choice;
    int m_InitialChoice;
};
