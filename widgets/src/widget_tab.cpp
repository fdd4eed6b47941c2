/*
 * Shows one set of widgets at a time, chosen by a group of switches. ParseParams reads the
 * template block, adopts the switch group and loads each page as a temporary screen; Create, which
 * must follow it, registers the switches, selects page 0 and moves the page widgets into the
 * enclosing root. After that a page is only a set of records pairing a widget with a page number,
 * and SelectPage hides and shows widgets through them.
 */
#include "widgets/widget_tab.h"

#include "foundation/errors.h"
#include "widgets/widget_commutateur.h"
#include "widgets/widget_interface.h"
#include "widgets/widget_lookup.h"

#include <algorithm>

namespace {

// A page template built on the enclosing screen's sound bank, which it never deletes: the
// widgets moved out of it keep voices of a bank that lives as long as they do.
class CPageScreen : public CWidgetInterface {
public:
    CPageScreen(const char* templateName, CSndBank* bank) : CWidgetInterface(templateName) {
        BorrowSoundBank(bank);
    }
};

} // namespace

CWidgetTab::CWidgetTab(CSndBank* soundBank) : CWidgetObjet(soundBank) {}

// The page widgets belong to the screen; only their records go.
CWidgetTab::~CWidgetTab() = default;

// The first six words place the widget. From there each section must move i past its own words, or
// the loop would not end; a word that no section claims is stepped over alone.
void CWidgetTab::ParseParams(const CString* words, int count) {
    PlaceFromBlock(words, count);
    auto v = [&](int i) { return WordInt(words, count, i); };
    for (int i = 6; i < count;) {
        if (ParseCommonSection(words, count, i)) continue;
        const CString& word = words[i];
        if (IsSection(word, "BITMAPS")) {
            m_PictureName = WordText(words, count, i + 1);
            i += 2;
        } else if (IsSection(word, "COMMUTATEURS")) {
            // The search starts at the root, so the group must already be in the tree when this
            // block is parsed. Without a match the section is skipped and no group is adopted.
            if (auto* group = FindWidgetOfKind<CWidgetGroupeCommutateurs>(
                    GetRoot(), WordText(words, count, i + 1), "COMMUTATEURS")) {
                AddChild(group);
                m_pTabGroup = group;
            }
            i += 2;
        } else if (IsSection(word, "PAGE")) {
            CPage page;
            // Templates count pages from 1 and the code from 0, so PAGE 1 becomes index 0, the
            // page Create selects first.
            page.m_Index = v(i + 1) - 1;
            page.m_pScreen =
                std::make_unique<CPageScreen>(WordText(words, count, i + 2), GetSoundBank());
            page.m_pScreen->Begin();
            m_Pages.push_back(std::move(page));
            i += 3;
        } else if (IsSection(word, "PARAMS")) {
            m_bTabsBeforePages = v(i + 1) != 0;
            i += 2;
        } else {
            ++i;
        }
    }
}

// Gives the switch the next free index, which is also the number of the page it selects. A switch
// beyond kMaxTabs stays in the group but not in m_Tabs, so OnEvent selects no page for it.
void CWidgetTab::RegisterTab(CWidgetCommutateur* tab) {
    if (m_TabCount >= kMaxTabs) {
        WarningMessage("CWidgetTab::Create - plus de %d onglets : %s ignoré !", kMaxTabs,
                       tab->GetName() ? tab->GetName() : "");
        return;
    }
    m_Tabs[m_TabCount] = tab;
    tab->SetGroupIndex(m_TabCount);
    ++m_TabCount;
    Layout();
}

void CWidgetTab::Create() {
    m_pPicture = AddSprite(m_PictureName.c_str(), 1);
    Layout();
    if (m_pTabGroup) {
        for (CNamedObject* node : m_pTabGroup->GetChildren()) {
            if (auto* tab = dynamic_cast<CWidgetCommutateur*>(node)) RegisterTab(tab);
        }
        // This has to come before the pages are moved in: the loop below compares each page with
        // m_CurrentPage to decide which widgets start hidden.
        SelectPage(0);
    }
    CWidgetObjet* root = GetRoot();
    const CPoint offset = GetPosition();
    for (CPage& page : m_Pages) {
        CWidgetObjet* pageRoot = page.m_pScreen->GetRoot();
        // AddChild takes the widget out of the page's list, so each turn finds a new head until
        // the page is empty.
        while (pageRoot && pageRoot->GetChildren().GetHead()) {
            auto* widget = static_cast<CWidgetObjet*>(pageRoot->GetChildren().GetHead());
            // AddChild gives the whole subtree the enclosing root.
            root->AddChild(widget);
            widget->MoveTreeBy(offset);
            if (page.m_Index != m_CurrentPage) widget->SetVisibleFlag(false);
            AddToPage(page.m_Index, widget);
        }
    }
    m_Pages.clear();
}

void CWidgetTab::Layout() {
    CWidgetObjet::Layout();
    ShowAllSprites(false);
    ShowSprite(m_pPicture, true);
    if (!m_pTabGroup) return;
    const CRect& r = GetRect();
    CPoint corner;
    // Mode 1 puts the group beside the area, other modes above or below it. With left 200, width
    // 300 and a group 40 wide, the group starts at 160 when it comes before the pages and at 500
    // when it comes after.
    if (m_pTabGroup->GetLayoutMode() == 1) {
        corner = {m_bTabsBeforePages ? r.left - m_pTabGroup->GetWidth() : r.left + GetWidth(),
                  r.top};
    } else {
        corner = {r.left,
                  m_bTabsBeforePages ? r.top - m_pTabGroup->GetHeight() : r.top + GetHeight()};
    }
    m_pTabGroup->MoveTo(corner, false);
}

void CWidgetTab::SelectPage(int page) {
    // Event 11 carries the old and the new page; the answer decides whether this method touches
    // the widgets.
    const bool accepted = OnEvent(this, 11, m_CurrentPage, page);
    if (accepted) {
        // Hide the old page first: a widget recorded for both pages ends shown.
        for (const CPageWidget& record : m_PageWidgets) {
            if (m_CurrentPage != -1 && record.m_Page == m_CurrentPage) record.m_pWidget->Hide();
        }
        for (const CPageWidget& record : m_PageWidgets) {
            if (record.m_Page == page) record.m_pWidget->Show();
        }
    }
    // A refusal still makes the new page current: the info panel switches its pages itself.
    m_CurrentPage = page;
}

void CWidgetTab::SetPage(int index) {
    if (index < 0 || index >= m_TabCount) return;
    SelectPage(index);
    if (m_pTabGroup) m_pTabGroup->Select(m_Tabs[index]);
}

void CWidgetTab::AddToPage(int page, CWidgetObjet* widget) {
    if (!widget) return;
    if (page != m_CurrentPage) widget->Hide();
    m_PageWidgets.push_back({widget, page});
}

void CWidgetTab::RemoveFromPage(int, CWidgetObjet* widget) {
    auto found = std::find_if(m_PageWidgets.begin(), m_PageWidgets.end(),
                              [&](const CPageWidget& r) { return r.m_pWidget == widget; });
    if (found != m_PageWidgets.end()) m_PageWidgets.erase(found);
}

void CWidgetTab::SetTabsVisible(bool visible) {
    if (m_pTabGroup) m_pTabGroup->SetVisible(visible);
}

CWidgetCommutateur* CWidgetTab::GetTab(int index) const {
    return index >= 0 && index < m_TabCount ? m_Tabs[index] : nullptr;
}

std::vector<CWidgetObjet*> CWidgetTab::GetPageWidgets(int page) const {
    std::vector<CWidgetObjet*> out;
    for (const CPageWidget& record : m_PageWidgets) {
        if (record.m_Page == page) out.push_back(record.m_pWidget);
    }
    return out;
}

bool CWidgetTab::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    CHandlerScope scope;
    if (type == 8 && sender && m_pTabGroup && m_pTabGroup->Contains(sender)) {
        // Only the switches registered as tabs choose pages.
        for (int i = 0; i < m_TabCount; ++i) {
            if (m_Tabs[i] == sender) {
                SelectPage(m_Tabs[i]->GetGroupIndex());
                break;
            }
        }
    }
    // The event is passed on whether or not it changed the page, so a listener hears the switch's
    // event 8 after event 11.
    return CWidgetObjet::OnEvent(sender, type, a, b);
}
