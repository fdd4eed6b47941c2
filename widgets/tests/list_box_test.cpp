#include "widget_fixture.h"

#include "gfx2d/text_draw.h"
#include "widgets/widget_list_box.h"
#include "widgets/widget_slider.h"
#include "widgets/widget_statique.h"

namespace {

class ListBoxTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        PutSprite("barre", 16, 100, 0x0101);
        PutSprite("pouce", 16, 10, 0x0102);
    }
    void TearDown() override {
        m_pScreen.reset();
        WidgetTest::TearDown();
    }
    // A 200 x 100 list at (100, 50), rows of 16 from y offset 4, three columns at 0, 150, 300 in
    // rows of 400, with a vertical bar.
    CWidgetListBox* Build(const std::string& rowHeight = "16", const char* bar = "barre_v") {
        PutTemplate("liste",
                    {{"MAIN", {"m", "0", "0", "640", "480"}},
                     {"SLIDER",
                      {"barre v", "3", "0", "0", "16", "100", "BITMAPS", "barre", "pouce", "PARAMS",
                       "1", "1", "1", "1", "0", "1"}},
                     {"STATIQUE", {"texte", "4", "0", "0", "10", "10"}},
                     {"LISTBOX", {"l",           "7", "100",       "50",  "200",       "100",
                                  "FORMATLIGNE", "0", "4",         "400", rowHeight,   "3",
                                  "COLONNES",    "0", "150",       "300", "SELECTION", "255",
                                  "0",           "0", "ASCENSEUR", bar,   "PARAMS",    "1"}}});
        m_pScreen = std::make_unique<CEventScreen>("liste");
        EXPECT_TRUE(m_pScreen->Begin());
        return dynamic_cast<CWidgetListBox*>(m_pScreen->FindWidget(7));
    }
    CWidgetStatique* Cell(const char16_t* text) {
        auto* cell = new CWidgetStatique(nullptr);
        cell->Place("c", 0, 0, 0, 40, 16);
        cell->Setup(true, text, 0, 10, 20, 30, "", 10, false, false, false, false, false, false,
                    true, false, false, 0, "x", "x", 0, false, 2);
        return cell;
    }
    void Fill(CWidgetListBox* list, int rows) {
        for (int i = 0; i < rows; ++i) {
            const int row = list->AddLine();
            list->SetCell(row, 0, Cell(u"a"));
        }
    }
    std::unique_ptr<CEventScreen> m_pScreen;
};

TEST_F(ListBoxTest, VisibleRowsBarRangeAndKeys) {
    CWidgetListBox* list = Build();
    ASSERT_NE(list, nullptr);
    CWidgetSlider* bar = list->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsVisible()); // nothing to scroll yet
    Fill(list, 12);
    EXPECT_EQ(list->GetVisibleRows(), 6); // (100 - 4) / 16
    EXPECT_EQ(bar->GetPositionCount(), 7);
    EXPECT_EQ(bar->GetTrackStep(), 5);
    EXPECT_TRUE(bar->IsVisible());
    // The bar's left edge touches the list's right edge.
    EXPECT_EQ(bar->GetRect().left, 300);
    EXPECT_EQ(list->GetRow(5)->GetRect().top, 50 + 4 + 5 * 16);
    EXPECT_FALSE(list->GetRow(6)->IsVisible());

    struct Case {
        int from, key, to, first;
    };
    const Case cases[] = {
        {2, 115, 7, 6},                    // Page Down selects S + V - 1 and scrolls it into view
        {7, 110, 2, 2},                    // Page Up
        {2, 109, 1, 1},                    // Up scrolls one row up
        {1, 113, 11, 6},                   // End: the bar cannot go past its last position
        {11, 114, 11, 6}, {11, 108, 0, 0}, // Home
        {0, 57, 0, 0},                     // any other key keeps the row and still reports it
    };
    for (const Case& c : cases) {
        list->Select(c.from, true);
        m_pScreen->m_Events.clear();
        EXPECT_FALSE(m_pScreen->OnKeyUp(c.key, 0, 0));
        EXPECT_EQ(list->GetSelected(), c.to) << c.key;
        EXPECT_EQ(list->GetFirstVisible(), c.first) << c.key;
        EXPECT_EQ(m_pScreen->Of(9),
                  (std::vector<std::string>{"9 " + std::to_string(c.to) + " 0 l"}))
            << c.key;
    }
}

TEST_F(ListBoxTest, AMovedListLaysItsRowsAndBarOutAgainAtItsNewPlace) {
    CWidgetListBox* list = Build();
    ASSERT_NE(list, nullptr);
    Fill(list, 12);
    list->Select(8, true);
    const int first = list->GetFirstVisible();
    ASSERT_GT(first, 0);
    list->MoveTo({130, 70}, false);
    EXPECT_EQ(list->GetFirstVisible(), first);
    EXPECT_EQ(list->GetScrollBar()->GetRect().left, 330);
    for (int i = 0; i < list->GetRowCount(); ++i) {
        const bool shown = i >= first && i < first + list->GetVisibleRows();
        EXPECT_EQ(list->GetRow(i)->IsVisible(), shown) << i;
        if (!shown) continue;
        EXPECT_EQ(list->GetRow(i)->GetRect().left, 130) << i;
        EXPECT_EQ(list->GetRow(i)->GetRect().top, 70 + 4 + (i - first) * 16) << i;
    }
}

TEST_F(ListBoxTest, ClicksSelectTheRowUnderThePointerAndRecolourTheCells) {
    CWidgetListBox* list = Build();
    Fill(list, 3);
    auto* cell = dynamic_cast<CWidgetObjet*>(list->GetRow(1)->GetChildren().GetHead());
    ASSERT_NE(cell, nullptr);
    m_pScreen->OnMouseMove(120, 50 + 4 + 16 + 3, 0);
    EXPECT_TRUE(m_pScreen->OnLButtonDown(120, 50 + 4 + 16 + 3, 0));
    EXPECT_EQ(list->GetSelected(), 1);
    EXPECT_EQ(cell->GetTextDraw()->m_TextColor, 0xFFFF0000u);
    EXPECT_EQ(m_pScreen->Of(9), (std::vector<std::string>{"9 1 0 l"}));
    list->Select(0, false);
    EXPECT_EQ(cell->GetTextDraw()->m_TextColor, 0xFF0A141Eu);
    // Above the first row, and past the rows that exist, nothing is chosen.
    m_pScreen->m_Events.clear();
    for (int y : {50 + 3, 50 + 4 + 3 * 16 + 1}) {
        m_pScreen->OnMouseMove(120, y, 0);
        m_pScreen->OnLButtonDown(120, y, 0);
    }
    EXPECT_EQ(list->GetSelected(), 0);
    EXPECT_TRUE(m_pScreen->Of(9).empty());
}

// The game's pointer lags one move: a move event carries the position before that move, and
// the position grows by twice the mouse's motion, while a click carries the newest position. The
// hovered row, under the drawn pointer, is the one a click must pick.
TEST_F(ListBoxTest, AClickPicksTheHoveredRowWhereverTheLaterClickPositionLies) {
    struct Case {
        const char* what;
        int startY;               // pointer and hover agree here
        std::vector<int> motions; // mouse motions in y, each doubled by the pointer
        int scrollTo;             // row scrolled into view first, -1 none
        int picked;               // -1: nothing picked
    };
    // Rows of 16 from y 54 (row 0 54..69, row 1 70..85, ...); the list spans y 50..149.
    const Case cases[] = {
        {"no move", 75, {}, -1, 1},
        {"one move across a row boundary", 75, {6}, -1, 1},
        {"two moves, the second across a boundary", 60, {3, 3}, -1, 0},
        {"a move up into the margin above the rows", 56, {-2}, -1, 0},
        {"a move down past the list's bottom", 147, {4}, -1, 5},
        {"a move into the list from above it", 45, {5}, -1, -1},
        {"a scrolled list, a move across a boundary", 75, {6}, 11, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pScreen.reset();
        CWidgetListBox* list = Build();
        ASSERT_NE(list, nullptr);
        Fill(list, 12);
        if (c.scrollTo >= 0) list->Select(c.scrollTo, true);
        const int first = list->GetFirstVisible(), selected = list->GetSelected();
        int y = c.startY;
        m_pScreen->OnMouseMove(120, y, 0);
        for (int motion : c.motions) {
            m_pScreen->OnMouseMove(120, y, 0);
            y += 2 * motion;
        }
        m_pScreen->m_Events.clear();
        EXPECT_EQ(m_pScreen->OnLButtonDown(120, y, 0), c.picked >= 0);
        if (c.picked < 0) {
            EXPECT_EQ(list->GetSelected(), selected);
            EXPECT_TRUE(m_pScreen->Of(9).empty());
            continue;
        }
        EXPECT_EQ(list->GetFirstVisible(), first); // a click never scrolls
        EXPECT_EQ(list->GetSelected(), c.picked);
        EXPECT_TRUE(list->GetRow(c.picked)->IsHovered());
        EXPECT_EQ(m_pScreen->Of(9),
                  (std::vector<std::string>{"9 " + std::to_string(c.picked) + " 0 l"}));
    }
}

TEST_F(ListBoxTest, RightToLeftColumnsAreMirroredInTheRow) {
    GetWidgetToolkit().m_bRightToLeft = true;
    CWidgetListBox* list = Build();
    const int row = list->AddLine();
    const int expected[] = {249, 99, 0};
    for (int column = 0; column < 3; ++column) {
        CWidgetStatique* cell = Cell(u"a");
        list->SetCell(row, column, cell);
        EXPECT_EQ(cell->GetRect().left - list->GetRow(row)->GetRect().left, expected[column])
            << column;
    }
}

TEST_F(ListBoxTest, LimitsAndEmptyLists) {
    CWidgetListBox* list = Build();
    // A key or a Select on an empty list does nothing and reports nothing.
    EXPECT_TRUE(list->Select(3, true));
    m_pScreen->OnKeyUp(114, 0, 0);
    EXPECT_FALSE(list->HasSelection());
    EXPECT_TRUE(m_pScreen->Of(9).empty());
    Fill(list, CWidgetListBox::kMaxRows);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(list->AddLine(), -1);
    EXPECT_EQ(Warnings().size(), 1u);
    // AddLine's -1 passed straight on: the cell is deleted (ASan sees any leak), with a warning.
    list->SetCell(-1, 0, Cell(u"perdu"));
    list->SetCell(CWidgetListBox::kMaxRows, 0, Cell(u"perdu"));
    EXPECT_EQ(Warnings().size(), 3u);
    EXPECT_EQ(list->GetRowCount(), CWidgetListBox::kMaxRows);
}

TEST_F(ListBoxTest, ExtraColumnsAZeroRowHeightAndABarOfAnotherKind) {
    // Twelve offsets: ten kept, the two more read and ignored, so PARAMS after them still reads.
    PutTemplate("colonnes",
                {{"MAIN", {"m", "0", "0", "640", "480"}},
                 {"STATIQUE", {"texte", "4", "0", "0", "10", "10"}},
                 {"LISTBOX",
                  {"l", "7",  "0",        "0",  "200", "100",       "FORMATLIGNE", "0", "0", "400",
                   "0", "12", "COLONNES", "0",  "1",   "2",         "3",           "4", "5", "6",
                   "7", "8",  "9",        "10", "11",  "ASCENSEUR", "texte"}}});
    CEventScreen screen("colonnes");
    ASSERT_TRUE(screen.Begin());
    auto* list = dynamic_cast<CWidgetListBox*>(screen.FindWidget(7));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetColumnCount(), CWidgetListBox::kMaxColumns);
    EXPECT_EQ(list->GetScrollBar(), nullptr);
    EXPECT_EQ(Warnings().size(), 1u); // the static named as a bar
    // Rows of height 0: none shows, a click finds none.
    list->AddLine();
    EXPECT_EQ(list->GetVisibleRows(), 0);
    EXPECT_FALSE(list->GetRow(0)->IsVisible());
    screen.OnMouseMove(10, 10, 0);
    screen.OnLButtonDown(10, 10, 0);
    EXPECT_FALSE(list->HasSelection());
}

} // namespace
