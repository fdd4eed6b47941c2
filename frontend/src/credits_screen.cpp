/*
 * Scrolls the credits upwards, starting below the visible box, and closes when the text has passed
 * or on an event of type 1 or 2.
 */
#include "frontend/credits_screen.h"

#include "foundation/task.h"
#include "startup_widgets.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_statique_multi.h"

namespace {

constexpr int kText = 100101;
constexpr int kClose = 100102;
// The leading empty lines that start the text below the visible box.
constexpr int kLeadingBreaks = 30;
constexpr double kStepSeconds = 0.01;

} // namespace

CIntCredits::CIntCredits() : CWidgetInterface("Cred2") {}

void CIntCredits::OnCreate() {
    m_pText = NeedWidget<CWidgetStatiqueMulti>(*this, kText);
    CWidgetBouton* close = NeedWidget<CWidgetBouton>(*this, kClose);
    close->ForceFocus();
    close->SetRollover(true, kPointerBusy);
    std::u16string text(kLeadingBreaks, u'\n');
    text += m_pText->GetText().View();
    // Trailing line breaks would delay the end, which depends on the line count. A text of line
    // breaks alone becomes empty.
    text.erase(text.find_last_not_of(u'\n') + 1);
    m_pText->SetText(text.c_str());
    m_ScrollOffset = 0;
    m_LastAdvance = GetClockTime();
}

int CIntCredits::OnStep() {
    const double now = GetClockTime();
    // Advances by at most one unit per call, so slow frames slow the scroll instead of making it
    // jump.
    if (now - m_LastAdvance >= kStepSeconds) {
        ++m_ScrollOffset;
        m_LastAdvance = now;
        m_pText->SetTextScroll(m_ScrollOffset);
    }
    // With 50 lines of 12 units, the screen closes at offset 601.
    if (m_ScrollOffset > m_pText->GetLineSize().y * m_pText->GetLineCount()) EndModal(true);
    return 1;
}

bool CIntCredits::OnEvent(CWidgetObjet*, int type, int a, int b) {
    if (type == 0)
        OnRolloverEvent(a, b);
    else if (type == 1 || type == 2)
        EndModal(true);
    return true;
}
