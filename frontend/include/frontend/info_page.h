#pragma once

#include "foundation/named_object.h"
#include "foundation/object_list.h"

class CWidgetObjet;

// The item buttons of one page of the info panel, newest first: which of them are in view (a
// window of five from the first in view) and which are set aside by their state. Item states:
// 1 disables a button, 6 sets it aside, 5 marks an object usable in combat.
class CInfoPage : public CNamedObject {
public:
    static constexpr int kDisabled = 1;
    static constexpr int kSetAside = 6;
    static constexpr int kCombat = 5;

    class CButtonNode : public CNamedObject {
    public:
        CButtonNode(int id, CWidgetObjet* widget, int order)
            : CNamedObject("Bouton", id, 0), m_pWidget(widget), m_Order(order) {}
        int m_State = 0;
        CWidgetObjet* m_pWidget; // the screen's widget tree owns it
        int m_Position = 0;
        bool m_bCombatHidden = false;
        int m_Order; // insertion order: a button put back returns to its place by it
    };

    CInfoPage(int index, int spacing, int windowSize, int left, int top);

    void AddButton(CWidgetObjet* widget, int state, int pointerShape);
    // False (with a warning) for a button not in the page.
    bool RemoveButton(int id);
    void SetItemState(int id, int state);
    void SetCurrent(bool current);
    void ScrollTo(int n);
    void Layout();
    void HideAllExcept(int state);
    void RestoreHidden();
    void SetPointer(int shape);
    bool IsAtTop() const;
    bool IsAtBottom() const;
    int IndexOf(int id) const;
    bool Contains(int id) const { return m_Buttons.FindById(id) != nullptr; }
    int GetCount() const { return m_Buttons.GetCount(); }
    int GetFirstInView() const { return m_FirstInView; }
    bool IsCurrent() const { return m_bCurrent; }
    const CObjectList& GetButtons() const { return m_Buttons; }
    const CObjectList& GetHiddenButtons() const { return m_Hidden; }
    // Forgets the buttons set aside; their widgets go with the page's others.
    void ForgetHidden();

private:
    CButtonNode* FindButton(int id) const;
    void HideButton(CButtonNode* node);
    void UnhideButton(CButtonNode* node);
    void InsertAt(CButtonNode* node);
    void HideButtonsInView();
    // The first in view moves off a button leaving the page: to its successor, else its
    // predecessor, else none.
    void StepFirstInViewOff(const CButtonNode* node);

    bool m_bCurrent = false;
    CObjectList m_Buttons;
    CObjectList m_Hidden;
    int m_Spacing;
    int m_FirstInView = -1;
    int m_WindowSize;
    int m_Left;
    int m_Top;
    int m_NextOrder = 0;
};
