#pragma once

#include "widgets/widget.h"

#include <memory>
#include <vector>

class CWidgetCommutateur;
class CWidgetGroupeCommutateurs;
class CWidgetInterface;

// The tabbed pages of the template keyword TAB: each page is a template of its own whose widgets
// move into the enclosing screen, placed relative to the tab widget; a switch group is the row
// of tabs. Choosing a tab sends event 11 (old page, new page); when the screen accepts it, the
// old page's widgets hide and the new page's show.
class CWidgetTab : public CWidgetObjet {
public:
    static constexpr int kMaxTabs = 10;

    explicit CWidgetTab(CSndBank* soundBank);
    ~CWidgetTab() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;
    void ParseParams(const CString* words, int count) override;
    void Create() override;
    void Layout() override;

    // Nothing for an index that has no tab.
    void SetPage(int index);
    void SelectPage(int page);
    void AddToPage(int page, CWidgetObjet* widget);
    void RemoveFromPage(int page, CWidgetObjet* widget);
    void SetTabsVisible(bool visible);
    int GetCurrentPage() const { return m_CurrentPage; }
    int GetTabCount() const { return m_TabCount; }
    CWidgetCommutateur* GetTab(int index) const;
    CWidgetGroupeCommutateurs* GetTabGroup() const { return m_pTabGroup; }
    // The widgets recorded for a page.
    std::vector<CWidgetObjet*> GetPageWidgets(int page) const;

private:
    struct CPage {
        std::unique_ptr<CWidgetInterface> m_pScreen;
        int m_Index = 0;
    };
    struct CPageWidget {
        CWidgetObjet* m_pWidget = nullptr;
        int m_Page = 0;
    };
    void RegisterTab(CWidgetCommutateur* tab);

    CString m_PictureName;
    CSprite* m_pPicture = nullptr;
    CWidgetGroupeCommutateurs* m_pTabGroup = nullptr;
    int m_TabCount = 0;
    CWidgetCommutateur* m_Tabs[kMaxTabs] = {};
    int m_CurrentPage = -1;
    std::vector<CPage> m_Pages;
    bool m_bTabsBeforePages = true;
    std::vector<CPageWidget> m_PageWidgets;
};
