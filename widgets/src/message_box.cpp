/*
 * Runs a modal message box: it fills a template's icon, text and two buttons according to a set of
 * flags, sizes the frame to the text and hands the answer to EndModal. The constructors settle the
 * text and the flags. OnCreate then looks up the widgets and stores the pointers and
 * m_bTwoButtons, on which FitText relies, so it has to run first. OnEvent turns button events into
 * the answer, 1 or 0, by the sender's id and the event type.
 */
#include "widgets/message_box.h"

#include "foundation/errors.h"
#include "gfx2d/text_box.h"
#include "shell/mouse.h"
#include "shell/process_layer.h"
#include "widgets/toolkit.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_statique.h"

#include <algorithm>

namespace {

constexpr int kRolloverShape = 104;
constexpr int kPlainShape = 103;

// Called from an initializer list, so an unknown id is reported while the box is still under
// construction, before OnCreate touches a widget.
CWString CatalogText(int textId) {
    CWString text;
    if (!GetWidgetText(textId, text)) {
        WarningMessage("CWidgetMessageBox::CWidgetMessageBox - Id inconnu %d !", textId);
        ThrowError("CWidgetMessageBox::CWidgetMessageBox - Id inconnu %d !", textId);
    }
    return text;
}

// The cast gives null both for a missing id and for a widget of another kind, so one test covers
// the two cases.
template <typename Kind> Kind* FindKind(CWidgetInterface& screen, int id, const char* name) {
    auto* widget = dynamic_cast<Kind*>(screen.FindWidget(id));
    if (!widget) {
        // Without its four widgets the box could show no text or never be closed.
        ThrowError("CWidgetMessageBox::OnCreate - %s %d absent du modèle %s !", name, id,
                   screen.GetTemplateName().c_str());
    }
    return widget;
}

} // namespace

CWidgetMessageBox::CWidgetMessageBox(const char* templateName, int textId, int flags)
    : CWidgetInterface(templateName), m_Flags(flags), m_Text(CatalogText(textId)) {}

CWidgetMessageBox::CWidgetMessageBox(const char* templateName, const CWString& text, int flags)
    : CWidgetInterface(templateName), m_Flags(flags), m_Text(text) {}

CWidgetMessageBox::~CWidgetMessageBox() {
    // A click can end the box while the pointer is still over a button, with the rollover shape
    // set; the plain shape is put back here, provided the mouse process still exists.
    if (FindProcess("Mouse")) SetMouseCursor(kPlainShape);
}

void CWidgetMessageBox::OnCreate() {
    m_pIcon = FindKind<CWidgetStatique>(*this, 1, "STATIQUE");
    m_pText = FindKind<CWidgetStatique>(*this, 2, "STATIQUE");
    m_pFirst = FindKind<CWidgetBouton>(*this, 3, "BOUTON");
    m_pSecond = FindKind<CWidgetBouton>(*this, 4, "BOUTON");
    m_pFirst->ForceFocus();
    m_pFirst->SetRollover(true, kRolloverShape);
    m_pSecond->SetRollover(true, kRolloverShape);
    // Either one-button flag overrides the pair flags tested below. With no button flag at all,
    // both buttons stay and get no bulle text here.
    m_bTwoButtons = !(m_Flags & (kOneButton501 | kOneButton502));
    if (m_bTwoButtons) {
        if (m_Flags & kButtons503And504) {
            m_pFirst->SetBulleText(503, nullptr);
            m_pSecond->SetBulleText(504, nullptr);
        } else if (m_Flags & kButtons501And502) {
            m_pFirst->SetBulleText(501, nullptr);
            m_pSecond->SetBulleText(502, nullptr);
        } else if (m_Flags & kButtons503And502) {
            m_pFirst->SetBulleText(503, nullptr);
            m_pSecond->SetBulleText(502, nullptr);
        }
    } else {
        m_pSecond->Hide();
        m_pFirst->SetBulleText((m_Flags & kOneButton501) ? 501 : 502, nullptr);
    }
    // The first match wins, in the order information, question, error, warning; with none of these
    // flags the template's own icon stays.
    const char* icon = (m_Flags & kInformation) ? "informat"
                       : (m_Flags & kQuestion)  ? "question"
                       : (m_Flags & kError)     ? "error"
                       : (m_Flags & kWarning)   ? "warning"
                                                : nullptr;
    if (icon) m_pIcon->ReplaceIcon(icon);
    // The size must be final before the box is centred on the screen.
    FitText();
    const CWidgetToolkit& toolkit = GetWidgetToolkit();
    MoveTo({toolkit.m_Width / 2, toolkit.m_Height / 2}, true);
}

void CWidgetMessageBox::FitText() {
    m_pText->SetText(m_Text.GetText());
    int lines = 1, lineHeight = 0, widest = 0;
    // A multi-line text is measured line by line for its widest line; any other text counts as one
    // line of its full size.
    if (auto* box = dynamic_cast<CTextDrawBox*>(m_pText->GetTextDraw())) {
        lines = box->GetLineCount(nullptr);
        lineHeight = box->GetLineSize(0, nullptr).cy;
        for (int i = 0; i < lines; ++i) widest = std::max(widest, box->GetLineSize(i, nullptr).cx);
    } else {
        widest = m_pText->GetTextSize().x;
        lineHeight = m_pText->GetTextSize().y;
    }
    m_pText->SetWidth(widest);
    m_pText->SetHeight(lineHeight * lines);
    m_pText->RebuildText();

    const int iconWidth = m_pIcon->GetWidth(), iconHeight = m_pIcon->GetHeight();
    const int buttonWidth = m_pFirst->GetWidth(), buttonHeight = m_pFirst->GetHeight();
    // With a text 200 wide, an icon 32 wide and two buttons of 80, the text row needs 262 and the
    // buttons 190, so the width is 262. A short text leaves the buttons to decide.
    int width = widest + iconWidth + 30;
    width = std::max(width, m_bTwoButtons ? 2 * buttonWidth + 30 : buttonWidth + 20);
    CWidgetObjet& root = *GetRoot();
    root.SetSize(width, std::max(lineHeight * lines, iconHeight) + buttonHeight + 30);

    // The root is resized by now, so this is the area inside a border one tile thick. Button
    // positions are centres, icon and text positions are top-left corners.
    const int t = root.GetTileSize();
    const int x = root.GetRect().left + t, y = root.GetRect().top + t;
    const int hw = (root.GetWidth() - 2 * t) / 2;
    const int ih = root.GetHeight() - 2 * t;
    if (m_bTwoButtons) {
        // Half a button plus 5 on each side of the middle leaves a gap of 10 between the two, the
        // first button on the left.
        m_pSecond->MoveTo({x + hw + buttonWidth / 2 + 5, y + ih - buttonHeight / 2 - 10}, true);
        m_pFirst->MoveTo({x + hw - buttonWidth / 2 - 5, y + ih - m_pSecond->GetHeight() / 2 - 10},
                         true);
    } else {
        m_pFirst->MoveTo({x + hw, y + ih - buttonHeight / 2 - 10}, true);
    }
    m_pIcon->MoveTo({x + 10, y + 10}, false);
    m_pText->MoveTo({x + iconWidth + 25, y + 15}, false);
}

bool CWidgetMessageBox::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    const int id = sender ? sender->GetId() : -1;
    switch (type) {
    case 0:
        // With b zero the plain cursor returns; otherwise a is taken as a cursor shape when it is
        // above 99, and smaller values change nothing.
        if (b == 0) {
            SetMouseCursor(kPlainShape);
        } else if (a > 99) {
            SetMouseCursor(a);
        }
        break;
    case 1:
        if (id == 3) EndModal(1);
        if (id == 4) EndModal(0);
        break;
    case 2:
        if (id == 3) EndModal(0);
        break;
    case 3:
        if (id == 3) EndModal(1);
        break;
    default:
        break;
    }
    return true;
}
