#pragma once

#include "widgets/widget_interface.h"

class CWidgetStatiqueMulti;

// The credits: the template's multi-line text scrolls up from below its box one pixel a frame,
// at most a hundred pixels a second, until its last line has gone; a click or Escape ends it
// sooner. One template, "Cred2", at every resolution.
class CIntCredits : public CWidgetInterface {
public:
    CIntCredits();
    void OnCreate() override;
    int OnStep() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;

    double m_LastAdvance = 0;
    int m_ScrollOffset = 0;
    CWidgetStatiqueMulti* m_pText = nullptr;
};
