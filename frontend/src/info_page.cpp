/*
 * Manages the buttons of one panel page as a window of m_WindowSize places over a longer list.
 * m_Buttons holds the available buttons, newest first, and m_Hidden those set aside; SetItemState
 * and the combat methods move nodes between the two. m_FirstInView holds the id of the button at
 * the start of the window, or -1 when there is none, and Layout shows the buttons from there on.
 * Only the current page is laid out.
 */
#include "frontend/info_page.h"

#include "foundation/errors.h"
#include "widgets/widget.h"

CInfoPage::CInfoPage(int index, int spacing, int windowSize, int left, int top)
    : CNamedObject("Page", index, 0), m_Spacing(spacing), m_WindowSize(windowSize), m_Left(left),
      m_Top(top) {}

CInfoPage::CButtonNode* CInfoPage::FindButton(int id) const {
    return static_cast<CButtonNode*>(m_Buttons.FindById(id));
}

void CInfoPage::AddButton(CWidgetObjet* widget, int state, int pointerShape) {
    widget->Hide();
    auto* node = new CButtonNode(widget->GetId(), widget, m_NextOrder++);
    // A new button goes to the head and becomes the first in view, so the window jumps back to the
    // newest items.
    m_Buttons.Insert(node, m_Buttons.GetHead());
    node->m_Position = 0;
    SetItemState(node->GetId(), state);
    widget->SetRollover(true, pointerShape);
    // A button its state set aside never becomes the first in view.
    if (!m_Buttons.Contains(node)) return;
    m_FirstInView = node->GetId();
    if (m_bCurrent) Layout();
    // With a window of 3, three steps from the new node reach the fourth button, which was just
    // pushed out of view and must be hidden.
    CNamedObject* beyond = node;
    for (int i = 0; beyond && i < m_WindowSize; ++i) beyond = beyond->GetNext();
    if (beyond) static_cast<CButtonNode*>(beyond)->m_pWidget->Hide();
}

// Must run while the node is still in m_Buttons, because it reads its neighbours. The view moves
// to the next older button, or else to the newer one before it.
void CInfoPage::StepFirstInViewOff(const CButtonNode* node) {
    if (m_FirstInView != node->GetId()) return;
    if (node->GetNext())
        m_FirstInView = node->GetNext()->GetId();
    else if (node->GetPrev())
        m_FirstInView = node->GetPrev()->GetId();
    else
        m_FirstInView = -1;
}

bool CInfoPage::RemoveButton(int id) {
    CButtonNode* node = FindButton(id);
    if (!node) {
        WarningMessage("Tentative de destruction d'un bouton inexistant (%d)", id);
        return false;
    }
    StepFirstInViewOff(node);
    // Deleting the node is relied on to take it out of m_Buttons before Layout walks the list.
    delete node;
    if (m_bCurrent) Layout();
    return true;
}

void CInfoPage::SetItemState(int id, int state) {
    // The list in which the node is found tells whether it is now set aside, so it is moved only
    // when the new state calls for the other list.
    CButtonNode* node = FindButton(id);
    const bool inPage = node != nullptr;
    if (!node) node = static_cast<CButtonNode*>(m_Hidden.FindById(id));
    if (!node) {
        WarningMessage("CInfoPage::SetItemState - Bouton non trouvé (id:%d;state:%d) !", id, state);
        return;
    }
    node->m_State = state;
    if (state == kSetAside && inPage)
        HideButton(node);
    else if (state != kSetAside && !inPage)
        UnhideButton(node);
    node->m_pWidget->SetEnabled(state != kDisabled);
}

void CInfoPage::HideButton(CButtonNode* node) {
    StepFirstInViewOff(node);
    m_Buttons.Remove(node);
    m_Hidden.Insert(node);
    if (m_bCurrent) {
        node->m_pWidget->Hide();
        Layout();
    }
}

void CInfoPage::UnhideButton(CButtonNode* node) {
    m_Hidden.Remove(node);
    InsertAt(node);
}

void CInfoPage::InsertAt(CButtonNode* node) {
    // An insertion can push a button out of the window, and Layout only shows buttons, so they are
    // all hidden first.
    for (CNamedObject* other : m_Buttons) static_cast<CButtonNode*>(other)->m_pWidget->Hide();
    // Newest first: the button goes back before the first one older than itself.
    CNamedObject* before = m_Buttons.GetHead();
    // Among orders 5, 4 and 2, a node of order 3 stops at 2 and goes back between 4 and 2.
    while (before && static_cast<CButtonNode*>(before)->m_Order > node->m_Order)
        before = before->GetNext();
    node->m_Position = m_Buttons.Insert(node, before);
    if (node == m_Buttons.GetHead() || m_FirstInView == -1) m_FirstInView = node->GetId();
    if (m_bCurrent) Layout();
}

void CInfoPage::HideButtonsInView() {
    CNamedObject* node = m_Buttons.FindById(m_FirstInView);
    for (int i = 0; node && i < m_WindowSize; ++i, node = node->GetNext())
        static_cast<CButtonNode*>(node)->m_pWidget->Hide();
}

void CInfoPage::SetCurrent(bool current) {
    m_bCurrent = current;
    if (current) {
        for (CNamedObject* node : m_Buttons) static_cast<CButtonNode*>(node)->m_pWidget->Hide();
        Layout();
    } else {
        HideButtonsInView();
    }
}

void CInfoPage::ScrollTo(int n) {
    // Below 1 names no button, as beyond the last does.
    if (!m_bCurrent || n < 1 || n - 1 >= m_Buttons.GetCount()) return;
    // Has to come before m_FirstInView changes, since the old window is found from it.
    HideButtonsInView();
    m_FirstInView = m_Buttons.GetAt(n - 1)->GetId();
    Layout();
}

// Shows and places the window but hides nothing; callers hide what leaves it. With left 10 and
// spacing 40, the third button lands at x 90.
void CInfoPage::Layout() {
    CNamedObject* node = m_Buttons.FindById(m_FirstInView);
    for (int i = 0; node && i < m_WindowSize; ++i, node = node->GetNext()) {
        CWidgetObjet* widget = static_cast<CButtonNode*>(node)->m_pWidget;
        widget->Show();
        widget->MoveInRoot({m_Left + i * m_Spacing, m_Top}, false);
    }
}

void CInfoPage::HideAllExcept(int state) {
    for (CNamedObject* node = m_Buttons.GetHead(); node;) {
        // Read before HideButton moves the node to the other list, where its next would no longer
        // be in m_Buttons.
        CNamedObject* next = node->GetNext();
        auto* button = static_cast<CButtonNode*>(node);
        if (button->m_State != state) {
            // The mark lets RestoreHidden bring back these buttons alone and leave those set aside
            // by their state.
            button->m_bCombatHidden = true;
            HideButton(button);
        }
        node = next;
    }
}

void CInfoPage::RestoreHidden() {
    for (CNamedObject* node = m_Hidden.GetHead(); node;) {
        CNamedObject* next = node->GetNext();
        auto* button = static_cast<CButtonNode*>(node);
        if (button->m_bCombatHidden) {
            button->m_bCombatHidden = false;
            UnhideButton(button);
        }
        node = next;
    }
}

void CInfoPage::SetPointer(int shape) {
    if (shape == -1) return;
    // Hidden buttons are included so that they come back with the right pointer.
    for (const CObjectList* list : {&m_Buttons, &m_Hidden})
        for (CNamedObject* node : *list)
            static_cast<CButtonNode*>(node)->m_pWidget->SetRollover(true, shape);
}

// With no button in view this answers true, as does IsAtBottom, so an empty page is at both ends.
bool CInfoPage::IsAtTop() const {
    const CNamedObject* first = m_Buttons.FindById(m_FirstInView);
    return !first || !first->GetPrev();
}

bool CInfoPage::IsAtBottom() const {
    const CNamedObject* node = m_Buttons.FindById(m_FirstInView);
    // With 6 buttons and a window of 4, starting at the third runs off the end and is the bottom,
    // while starting at the second stops on the sixth and is not.
    for (int i = 0; node && i < m_WindowSize; ++i) node = node->GetNext();
    return node == nullptr;
}

// Counts from 0, whereas ScrollTo takes a number from 1.
int CInfoPage::IndexOf(int id) const {
    int index = 0;
    for (CNamedObject* node : m_Buttons) {
        if (node->GetId() == id) return index;
        ++index;
    }
    WarningMessage("Recherche de l'index d'un bouton inexistant (%d)", id);
    return -1;
}

// Once forgotten, a button is in neither list, so RestoreHidden cannot bring it back and
// SetItemState only warns about its id.
void CInfoPage::ForgetHidden() {
    m_Hidden.DeleteAll();
}
