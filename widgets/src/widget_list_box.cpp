/*
 * Implements a list whose rows are plain container widgets with the cells as their children, and
 * an optional slider as scroll bar. AddLine makes a row and SetCell fills it. Layout works out how
 * many rows fit and gives the bar its range, then the window from m_FirstVisible to m_LastVisible
 * is read back from the bar and LayoutLines places or hides the rows; the bar's event 4 leads to
 * the same last step. Clicks and keys go through Select and then raise event 9 with the selected
 * row. Rows count from 0, the bar's values from 1.
 */
#include "widgets/widget_list_box.h"

#include "foundation/errors.h"
#include "key_codes.h"
#include "widgets/widget_lookup.h"
#include "widgets/widget_slider.h"

#include <algorithm>
#include <string>

CWidgetListBox::CWidgetListBox(CSndBank* soundBank) : CWidgetObjet(soundBank) {}

CWidgetListBox::~CWidgetListBox() = default;

void CWidgetListBox::ParseParams(const CString* words, int count) {
    PlaceFromBlock(words, count);
    auto v = [&](int i) { return WordInt(words, count, i); };
    for (int i = 6; i < count;) {
        if (ParseCommonSection(words, count, i)) continue;
        const CString& word = words[i];
        if (IsSection(word, "FORMATLIGNE")) {
            SetRowFormat(v(i + 1), v(i + 2), v(i + 3), v(i + 4), v(i + 5));
            // Puts back the count SetRowFormat has just limited, because COLONNES must step over
            // as many values as the template holds. The limit is applied again after that section,
            // and in Create if there is none.
            m_ColumnCount = std::max(0, v(i + 5));
            i += 6;
        } else if (IsSection(word, "COLONNES")) {
            // As many values as the format's column count; those past the tenth are read and
            // ignored.
            ++i;
            for (int k = 0; k < m_ColumnCount && i < count; ++k, ++i) SetColumnOffset(k, v(i));
            m_ColumnCount = std::min(m_ColumnCount, kMaxColumns);
        } else if (IsSection(word, "BITMAPS")) {
            m_PictureName = WordText(words, count, i + 1);
            i += 2;
        } else if (IsSection(word, "ASCENSEUR")) {
            if (auto* bar = FindWidgetOfKind<CWidgetSlider>(
                    GetRoot(), WordText(words, count, i + 1), "ASCENSEUR")) {
                AddChild(bar);
                m_pScrollBar = bar;
                m_bHasScrollBar = true;
            }
            i += 2;
        } else if (IsSection(word, "SELECTION")) {
            m_SelectionColour = WidgetColour(v(i + 1), v(i + 2), v(i + 3));
            i += 4;
        } else if (IsSection(word, "PARAMS")) {
            m_bHideBarWhenAllFit = v(i + 1) != 0;
            i += 2;
        } else {
            ++i;
        }
    }
}

void CWidgetListBox::SetRowFormat(int x, int y, int width, int height, int columns) {
    m_RowX = x;
    m_RowY = y;
    m_RowWidth = width;
    m_RowHeight = height;
    m_ColumnCount = std::clamp(columns, 0, kMaxColumns);
}

void CWidgetListBox::SetColumnOffset(int column, int offset) {
    if (column >= 0 && column < kMaxColumns) m_ColumnOffsets[column] = offset;
}

CWidgetObjet* CWidgetListBox::GetRow(int row) const {
    return row >= 0 && row < m_RowCount ? m_Rows[row] : nullptr;
}

void CWidgetListBox::Create() {
    m_ColumnCount = std::min(m_ColumnCount, kMaxColumns);
    m_pPicture = AddSprite(m_PictureName.c_str(), 1);
    Layout();
}

void CWidgetListBox::Layout() {
    CWidgetObjet::Layout();
    ShowAllSprites(false);
    ShowSprite(m_pPicture, true);
    // A row height below 1 shows no rows.
    m_VisibleRows = m_RowHeight >= 1 ? std::max(0, (GetHeight() - m_RowY) / m_RowHeight) : 0;
    const int rows = m_RowCount, visible = m_VisibleRows;
    if (m_bHasScrollBar) {
        if (rows > visible) {
            // One value for each possible first row: 25 rows with 10 visible give 16 values, and
            // the last, 16, shows rows 15 to 24.
            m_pScrollBar->SetRange(rows - visible + 1, visible - 1, m_FirstVisible);
        } else {
            m_pScrollBar->SetRange(1, 1, m_FirstVisible);
        }
        const CRect& r = GetRect();
        m_pScrollBar->MoveTo(
            {r.left + GetWidth() + m_pScrollBar->GetWidth() / 2, r.top + GetHeight() / 2}, true);
        // The window is read back from the bar, since the new range may have changed its value.
        TakeWindowFromBar();
        m_pScrollBar->Layout();
        m_pScrollBar->SetVisible(!(m_bHideBarWhenAllFit && visible >= rows));
    } else {
        m_LastVisible = m_FirstVisible + visible - 1;
        LayoutLines();
    }
}

void CWidgetListBox::UpdateBounds() {
    CWidgetObjet::UpdateBounds();
    // The number of visible rows and the bar's place both follow from the rectangle, so a change
    // of bounds needs a full layout.
    Layout();
}

void CWidgetListBox::TakeWindowFromBar() {
    // The value 1 stands for row 0: with 10 visible rows, a value of 4 shows rows 3 to 12.
    m_FirstVisible = std::max(0, m_pScrollBar->GetValue() - 1);
    m_LastVisible = m_FirstVisible + m_VisibleRows - 1;
    LayoutLines();
}

void CWidgetListBox::LayoutLines() {
    const CRect& r = GetRect();
    for (int i = 0; i < m_RowCount; ++i) {
        CWidgetObjet* row = m_Rows[i];
        if (i < m_FirstVisible || i > m_LastVisible) {
            row->Hide();
        } else {
            // The place counts from the first visible row: with row 3 first and a height of 20,
            // row 5 lies 40 below the top row.
            row->MoveTo({r.left + m_RowX, r.top + m_RowY + (i - m_FirstVisible) * m_RowHeight},
                        false);
            row->Show();
        }
    }
}

int CWidgetListBox::AddLine() {
    if (m_RowCount >= kMaxRows) {
        WarningMessage("CWidgetListBox::AddLine - liste pleine (%d lignes) !", kMaxRows);
        return -1;
    }
    auto* row = new CWidgetObjet(GetSoundBank());
    const std::string name = "Ligne " + std::to_string(m_RowCount);
    const CRect& r = GetRect();
    row->Place(name.c_str(), GetId(), r.left + m_RowX, r.top + m_RowY, m_RowWidth, m_RowHeight);
    m_Rows[m_RowCount] = row;
    AddChild(row);
    // Counted only once its slot is filled, so a layout, which walks m_RowCount slots, meets no
    // empty one.
    ++m_RowCount;
    Layout();
    return m_RowCount - 1;
}

void CWidgetListBox::SetCell(int row, int column, CWidgetObjet* widget) {
    if (!widget) return;
    CWidgetObjet* line = GetRow(row);
    if (!line) {
        WarningMessage("CWidgetListBox::SetCell - ligne inexistante (%d) !", row);
        // SetCell takes over the widget even when it fails, so the caller must not use it after a
        // bad row number.
        Dispose(widget);
        return;
    }
    auto offset = [&](int c) { return c >= 0 && c < kMaxColumns ? m_ColumnOffsets[c] : 0; };
    int x = offset(column);
    if (m_bRightToLeft) {
        // Mirrors the columns: each starts where the next one's offset falls, measured from the
        // right, and the last starts at 0. With a row 200 wide and offsets 0 and 80, column 0 goes
        // to 119 and column 1 to 0.
        x = column == m_ColumnCount - 1 ? 0 : m_RowWidth - offset(column + 1) - 1;
    }
    line->AddChild(widget);
    widget->MoveTo({line->GetRect().left + x, line->GetRect().top}, false);
    LayoutLines();
}

bool CWidgetListBox::Select(int row, bool scrollIntoView) {
    if (m_RowCount == 0) return true;
    // Out-of-range rows are brought to the nearest end, which lets OnKeyUp pass targets such as
    // -1.
    row = std::clamp(row, 0, m_RowCount - 1);
    if (scrollIntoView && m_bHasScrollBar && (row < m_FirstVisible || row > m_LastVisible))
        m_pScrollBar->SetValue(row + 1);
    // The old row gets its colours back before the new one saves its own. If the same row is
    // selected again, the other order would save the selection colour as the normal one.
    if (CWidgetObjet* previous = GetRow(m_Selected)) {
        for (CNamedObject* node : previous->GetChildren())
            static_cast<CWidgetObjet*>(node)->RestoreTextColor();
    }
    m_Selected = row;
    for (CNamedObject* node : m_Rows[row]->GetChildren()) {
        auto* cell = static_cast<CWidgetObjet*>(node);
        cell->SaveTextColor();
        cell->SetTextColor(m_SelectionColour);
    }
    return true;
}

bool CWidgetListBox::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    CHandlerScope scope;
    if (type == 4 && m_bHasScrollBar && sender == m_pScrollBar) TakeWindowFromBar();
    return CWidgetObjet::OnEvent(sender, type, a, b);
}

bool CWidgetListBox::OnLButtonDown(int x, int y, int modifiers) {
    CHandlerScope scope;
    CWidgetObjet::OnLButtonDown(x, y, modifiers);
    if (!IsHovered()) return false;
    // The row under the hover, where the pointer is drawn; a click carries a position one move
    // newer, so that one may lie in another row.
    const int r = GetMousePos().y - GetRect().top - m_RowY;
    // A row height below 1 means no visible rows, so this test fails and the division is not
    // reached. With rows of 20, 65 gives the fourth visible row.
    if (r >= 0 && r < m_RowHeight * m_VisibleRows) {
        const int row = m_FirstVisible + r / m_RowHeight;
        // A click in the blank space below the last row selects nothing.
        if (row < m_RowCount) {
            Select(row, false);
            OnEvent(this, 9, m_Selected, 0);
        }
    }
    return true;
}

bool CWidgetListBox::OnKeyUp(int key, int character, int modifiers) {
    CHandlerScope scope;
    CWidgetObjet::OnKeyUp(key, character, modifiers);
    if (m_RowCount == 0) return false;
    const int s = m_Selected, v = m_VisibleRows;
    int target = s;
    switch (key) {
    case kHome:
        target = 0;
        break;
    case kUp:
        target = s - 1;
        break;
    case kPageUp:
        // A page moves by one row less than the window: from row 12 with 10 visible, up goes to 3
        // and down to 21, so one row stays common to both.
        target = s - v + 1;
        break;
    case kEnd:
        target = m_RowCount - 1;
        break;
    case kDown:
        target = s + 1;
        break;
    case kPageDown:
        target = s + v - 1;
        break;
    default:
        break;
    }
    Select(target, true);
    // Reports m_Selected and not target, because Select may have limited it.
    OnEvent(this, 9, m_Selected, 0);
    return false;
}
