#pragma once

#include "widgets/widget.h"

class CWidgetSlider;

// The list of the template keyword LISTBOX: rows of cells (one widget a column) that the screen
// adds in code, scrolled by an optional slider, one of them selected and shown in the selection
// colour. Sends event 9 whenever a row is chosen by the mouse or a key.
class CWidgetListBox : public CWidgetObjet {
public:
    static constexpr int kMaxRows = 100;
    static constexpr int kMaxColumns = 10;

    explicit CWidgetListBox(CSndBank* soundBank);
    ~CWidgetListBox() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;
    void UpdateBounds() override;
    bool OnKeyUp(int key, int character, int modifiers) override;
    bool OnLButtonDown(int x, int y, int modifiers) override;
    void ParseParams(const CString* words, int count) override;
    void Create() override;
    void Layout() override;

    // The new row's index; -1 (with a warning) when the list is full.
    int AddLine();
    // The list takes the widget; on a row that does not exist it is deleted with a warning.
    void SetCell(int row, int column, CWidgetObjet* widget);
    bool Select(int row, bool scrollIntoView);
    bool HasSelection() const { return m_Selected >= 0; }
    int GetSelected() const { return m_Selected; }
    void LayoutLines();
    int GetRowCount() const { return m_RowCount; }
    CWidgetObjet* GetRow(int row) const;
    int GetVisibleRows() const { return m_VisibleRows; }
    int GetFirstVisible() const { return m_FirstVisible; }
    int GetLastVisible() const { return m_LastVisible; }
    int GetColumnCount() const { return m_ColumnCount; }
    CWidgetSlider* GetScrollBar() const { return m_pScrollBar; }
    void SetRowFormat(int x, int y, int width, int height, int columns);
    void SetColumnOffset(int column, int offset);
    void SetSelectionColour(uint32_t colour) { m_SelectionColour = colour; }

private:
    void TakeWindowFromBar();

    CString m_PictureName;
    CSprite* m_pPicture = nullptr;
    bool m_bHasScrollBar = false;
    CWidgetSlider* m_pScrollBar = nullptr;
    int m_RowWidth = 0;
    int m_RowHeight = 0;
    int m_ColumnCount = 0;
    int m_RowCount = 0;
    CWidgetObjet* m_Rows[kMaxRows] = {};
    int m_RowX = 0;
    int m_RowY = 0;
    int m_FirstVisible = 0;
    int m_LastVisible = 0;
    int m_Selected = -1;
    int m_VisibleRows = 0;
    uint32_t m_SelectionColour = 0;
    int m_ColumnOffsets[kMaxColumns] = {};
    bool m_bHideBarWhenAllFit = true;
};
