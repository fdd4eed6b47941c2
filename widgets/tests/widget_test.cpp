/*
 * Drives small widget trees through key, button, move, Update and Redraw calls and checks the
 * outcome in a call log, listener events, global widget state and image pixels. The routing tests
 * share one four-widget tree, where a mouse move sets the hover that a later left release turns
 * into focus and a later Update turns into rollover events or a tooltip. The redraw tests build
 * their own trees over sprites of one colour and read pixels back, telling a full redraw from a
 * partial one.
 */
#include "widget_fixture.h"

#include "gfx2d/memory_image.h"
#include "gfx2d/primitives.h"
#include "gfx2d/screen_format.h"

#include <memory>

namespace {

// root (0,0)-(199,199) > parent (10,10)-(109,109) > child (20,20)-(59,59); a sibling of the
// parent at (150,150)-(189,189).
class RoutingTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The fixture owns only the root. The other three are raw pointers handed over with
        // AddChild, and TearDown never deletes them itself, so a test that deletes one must not
        // use its pointer afterwards.
        m_pRoot = std::make_unique<CLogWidget>(m_Log, "root", CRect(0, 0, 199, 199));
        m_pRoot->SetParent(&m_Listener);
        m_pParent = new CLogWidget(m_Log, "parent", CRect(10, 10, 109, 109));
        m_pChild = new CLogWidget(m_Log, "child", CRect(20, 20, 59, 59));
        m_pSibling = new CLogWidget(m_Log, "sibling", CRect(150, 150, 189, 189));
        m_pRoot->AddChild(m_pParent);
        m_pParent->AddChild(m_pChild);
        m_pRoot->AddChild(m_pSibling);
    }
    void TearDown() override {
        // The tree goes before the base TearDown because destroying widgets also clears the global
        // focus, rollover and tooltip pointers, which should happen while the base fixture is
        // still set up.
        m_pRoot.reset();
        WidgetTest::TearDown();
    }
    // Declared before the root, so it is destroyed after it: the widgets write into this vector
    // for as long as they live.
    std::vector<std::string> m_Log;
    CLogListener m_Listener;
    std::unique_ptr<CLogWidget> m_pRoot;
    CLogWidget* m_pParent = nullptr;
    CLogWidget* m_pChild = nullptr;
    CLogWidget* m_pSibling = nullptr;
};

TEST_F(RoutingTest, AHiddenOrDisabledParentBlocksKeysAndButtonsButNotMoves) {
    struct Case {
        bool hide;
        std::vector<std::string> keys;
        std::vector<std::string> moves;
    };
    // Both rows expect the same logs, since hiding and disabling block alike. The parent's whole
    // subtree drops out of keys and buttons, while moves still reach it.
    const Case cases[] = {
        {true,
         {"key root", "key sibling"},
         {"move root", "move parent", "move child", "move sibling"}},
        {false,
         {"key root", "key sibling"},
         {"move root", "move parent", "move child", "move sibling"}},
    };
    for (const Case& c : cases) {
        if (c.hide) {
            m_pParent->Hide();
        } else {
            // Undoes the Hide of the first row, so that this row tests a parent that is visible
            // but disabled.
            m_pParent->Show();
            m_pParent->SetEnabled(false);
        }
        m_Log.clear();
        EXPECT_FALSE(m_pRoot->OnKeyUp(28, 0, 0));
        EXPECT_EQ(m_Log, c.keys);
        m_Log.clear();
        // The point (30,30) lies outside the sibling at (150,150)-(189,189), yet the sibling logs
        // the press: presses are offered down the tree without regard to position.
        m_pRoot->OnLButtonDown(30, 30, 0);
        EXPECT_EQ(m_Log, (std::vector<std::string>{"down root", "down sibling"}));
        m_Log.clear();
        m_pRoot->OnMouseMove(30, 30, 0);
        EXPECT_EQ(m_Log, c.moves);
        // Hover is tracked even below a blocked parent: (30,30) lies inside the child's
        // (20,20)-(59,59).
        EXPECT_TRUE(m_pChild->IsHovered());
    }
}

TEST_F(RoutingTest, TheMiddleAndRightButtonsWalkTheTreeWithoutHoverOrFocus) {
    using Handler = bool (CWidgetObjet::*)(int, int, int);
    struct Case {
        const char* name;
        Handler call;
    };
    const Case cases[] = {
        {"mdown", &CWidgetObjet::OnMButtonDown},
        {"mup", &CWidgetObjet::OnMButtonUp},
        {"rdown", &CWidgetObjet::OnRButtonDown},
        {"rup", &CWidgetObjet::OnRButtonUp},
    };
    auto logged = [](const std::string& name, std::vector<std::string> widgets) {
        // The list was taken by value, so prefixing in place changes only this copy: "mdown" with
        // "root" gives "mdown root", the form the widgets log.
        for (std::string& w : widgets) w = name + " " + w;
        return widgets;
    };
    for (const Case& c : cases) {
        // Nobody hovered: every enabled, visible widget is offered the call; none takes focus.
        m_Log.clear();
        // The pointers are to members of the base class, but a call through a pointer to a virtual
        // member still dispatches to the override, which is how the logging widgets see it.
        EXPECT_FALSE((m_pRoot.get()->*c.call)(30, 30, 0)) << c.name;
        EXPECT_EQ(m_Log, logged(c.name, {"root", "parent", "child", "sibling"})) << c.name;
        EXPECT_EQ(GetWidgetState().m_pFocus, nullptr) << c.name;
        // A widget that handles it stops the walk there.
        m_pChild->m_Takes = c.name;
        m_Log.clear();
        EXPECT_TRUE((m_pRoot.get()->*c.call)(30, 30, 0)) << c.name;
        EXPECT_EQ(m_Log, logged(c.name, {"root", "parent", "child"})) << c.name;
        m_pChild->m_Takes.clear();
        // A disabled parent keeps it from its subtree.
        m_pParent->SetEnabled(false);
        m_Log.clear();
        EXPECT_FALSE((m_pRoot.get()->*c.call)(30, 30, 0)) << c.name;
        EXPECT_EQ(m_Log, logged(c.name, {"root", "sibling"})) << c.name;
        m_pParent->SetEnabled(true);
    }
}

TEST_F(RoutingTest, ALeftReleaseGivesTheDeepestHoveredWidgetTheFocus) {
    // The move has to come first, as it is what marks the parent and child as hovered. A release
    // without it would find no hovered child to descend into.
    m_pRoot->OnMouseMove(30, 30, 0);
    m_Log.clear();
    m_pRoot->OnLButtonUp(30, 30, 0);
    EXPECT_TRUE(m_pChild->HasFocus());
    // Only hovered children receive the release.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"up root", "up parent", "up child"}));
    // Moving to (160,160) shifts the hover to the sibling, so the next release takes the focus
    // away from the child.
    m_pRoot->OnMouseMove(160, 160, 0);
    m_pRoot->OnLButtonUp(160, 160, 0);
    EXPECT_TRUE(m_pSibling->HasFocus());
}

TEST_F(RoutingTest, TheFocusLockHolds) {
    // ForceFocus locks the focus on the sibling. The three attempts that follow, a release over
    // the child, the child's own SetFocus and the sibling's KillFocus, must all leave it there.
    m_pSibling->ForceFocus();
    m_pRoot->OnMouseMove(30, 30, 0);
    m_pRoot->OnLButtonUp(30, 30, 0);
    m_pChild->SetFocus();
    m_pSibling->KillFocus();
    EXPECT_TRUE(m_pSibling->HasFocus());
    m_pSibling->ReleaseFocus();
    EXPECT_EQ(GetWidgetState().m_pFocus, nullptr);
    // No new move is needed: the child is still hovered from the earlier one, and with the lock
    // gone the release gives it the focus.
    m_pRoot->OnLButtonUp(30, 30, 0);
    EXPECT_TRUE(m_pChild->HasFocus());
}

TEST_F(RoutingTest, BoundsTakeInTheChildren) {
    EXPECT_EQ(m_pParent->GetBounds(), CRect(10, 10, 109, 109));
    // Rectangles include their last pixel, so the 40-pixel child moved to (100,100) ends at 139.
    // The parent's bounds are the union of its own (10,10)-(109,109) and the child, hence
    // (10,10)-(139,139).
    m_pChild->MoveTo({100, 100}, false);
    EXPECT_EQ(m_pChild->GetRect(), CRect(100, 100, 139, 139));
    EXPECT_EQ(m_pParent->GetBounds(), CRect(10, 10, 139, 139));
    // No move, nothing redrawn.
    m_pRoot->SetDirty(1, false);
    m_pRoot->SetDirty(0, false);
    m_pChild->SetDirty(1, false);
    m_pChild->SetDirty(0, false);
    m_pParent->SetDirty(1, false);
    m_pParent->SetDirty(0, false);
    m_pChild->MoveTo({100, 100}, false);
    EXPECT_FALSE(m_pRoot->IsDirty(1));
    EXPECT_EQ(m_pRoot->FindById(m_pChild->GetId()), m_pChild);
    EXPECT_EQ(m_pRoot->FindByName("child"), m_pChild);
    EXPECT_EQ(m_pRoot->FindByName("Child"), nullptr);
}

TEST_F(RoutingTest, DeleteLaterOnTheRolloverWidgetLeavesThenGoesAtTheNextRedraw) {
    m_pSibling->SetRollover(true, 104);
    m_pChild->SetRollover(true, 105);
    m_pRoot->OnMouseMove(160, 160, 0);
    m_pRoot->Update();
    EXPECT_EQ(m_Listener.m_Events, (std::vector<std::string>{"0 104 1 sibling"}));
    // The leave event is sent at once, while the widget still exists: the third field goes from 1
    // on entering to 0 on leaving. Only the removal from the tree waits for a redraw.
    m_pSibling->DeleteLater();
    EXPECT_EQ(m_Listener.m_Events.back(), "0 104 0 sibling");
    EXPECT_EQ(GetWidgetState().m_pRollover, nullptr);
    EXPECT_FALSE(m_pSibling->IsVisible());
    // A grandchild so marked only hides; it stays in the tree.
    m_pChild->DeleteLater();
    m_pRoot->Update(); // pending widgets are skipped
    CMemoryImage image;
    ASSERT_TRUE(image.Create(200, 200, GetScreenPixelFormat(), 0, 1));
    ASSERT_TRUE(image.Lock(0));
    m_pRoot->Redraw(&image, nullptr, 1); // the full redraw purges nothing
    EXPECT_EQ(m_pRoot->GetChildren().GetCount(), 2);
    // This second pass is the one that purges: the root's count drops from 2 to 1. The child was
    // marked too, but it hangs below the parent, so it stays findable and hidden.
    m_pRoot->Invalidate();
    m_pRoot->Redraw(&image, nullptr, 1);
    image.Unlock();
    EXPECT_EQ(m_pRoot->GetChildren().GetCount(), 1);
    EXPECT_EQ(m_pRoot->FindByName("sibling"), nullptr);
    EXPECT_EQ(m_pRoot->FindByName("child"), m_pChild);
    EXPECT_FALSE(m_pChild->IsVisible());
}

TEST_F(RoutingTest, ADeletedSubtreeLeavesNoGlobalPointingIntoIt) {
    // The child is the rollover widget, holds the focus and owns the tooltip.
    m_pChild->SetRollover(true, 104);
    m_pChild->SetBulle(-1, u"Aide", 0, 0, 0, false, false, false, false, false, false, true, false,
                       false, true, false, 1, 2, 3, 4, 5, 6);
    // The move makes the child hovered, the release gives it the focus, and the Update after the
    // clock step makes it the rollover widget and opens its tooltip. The asserts below make sure
    // all of these pointers are really set before the deletion.
    m_pRoot->OnMouseMove(30, 30, 0);
    m_pRoot->OnLButtonUp(30, 30, 0);
    m_Clock.m_Now += 1.0;
    m_pRoot->Update();
    CWidgetState& state = GetWidgetState();
    ASSERT_EQ(state.m_pRollover, m_pChild);
    ASSERT_EQ(state.m_pBulleOwner, m_pChild);
    ASSERT_TRUE(GetBulleBox().m_bShown);
    ASSERT_EQ(state.m_pFocus, m_pChild);
    // Deleted by the children list of its parent, not by DeleteChild.
    m_pRoot->RemoveChild(m_pParent);
    delete m_pParent;
    EXPECT_EQ(state.m_pRollover, nullptr);
    EXPECT_EQ(state.m_pBulleOwner, nullptr);
    EXPECT_EQ(state.m_pFocus, nullptr);
    EXPECT_FALSE(GetBulleBox().m_bShown);
    // Runs the routing once more, which would touch freed memory if a global still pointed into
    // the deleted subtree.
    m_pRoot->OnMouseMove(30, 30, 0);
    m_pRoot->Update();
}

// The pointer rests on the child, which shows its tooltip; then a widget is hidden or disabled
// and no move follows (a page changing under the pointer).
TEST_F(RoutingTest, HidingOrDisablingTheOwnerOrAHolderEndsTheTooltipWithoutAMove) {
    struct Row {
        const char* what;
        CLogWidget* target;
        bool hide; // else disable
        bool whenDisabled;
        bool ends;
    };
    // Hiding the owner or its holder always ends the tooltip. Disabling either ends it only if the
    // owner is not set to show its tooltip when disabled. An unrelated widget has no effect.
    const Row rows[] = {
        {"owner hidden", m_pChild, true, false, true},
        {"owner disabled", m_pChild, false, false, true},
        {"holder hidden", m_pParent, true, false, true},
        {"holder disabled", m_pParent, false, false, true},
        {"owner disabled, tooltip when disabled", m_pChild, false, true, false},
        {"holder disabled, tooltip when disabled", m_pParent, false, true, false},
        {"another widget hidden", m_pSibling, true, false, false},
    };
    m_pChild->SetBulle(-1, u"Aide", 0, 0, 0, false, false, false, false, false, false, true, false,
                       false, true, false, 1, 2, 3, 4, 5, 6);
    CWidgetState& state = GetWidgetState();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CLogWidget* target = row.target;
        // The rows where the tooltip survives leave it open, so it is closed here. The move that
        // follows is needed in each row, because a closed tooltip does not reopen on Update alone.
        m_pChild->EndBulleIfShown();
        m_pChild->m_bBulleWhenDisabled = row.whenDisabled;
        m_pRoot->OnMouseMove(30, 30, 0);
        m_Clock.m_Now += 1.0;
        m_pRoot->Update();
        ASSERT_EQ(state.m_pBulleOwner, m_pChild);
        ASSERT_TRUE(GetBulleBox().m_bShown);

        if (row.hide) {
            target->Hide();
        } else {
            target->SetEnabled(false);
        }
        EXPECT_EQ(state.m_pBulleOwner, row.ends ? nullptr : m_pChild);
        EXPECT_EQ(GetBulleBox().m_bShown, !row.ends);
        // The pointer still rests there: an ended tooltip does not come back.
        m_Clock.m_Now += 1.0;
        m_pRoot->Update();
        EXPECT_EQ(GetBulleBox().m_bShown, !row.ends);

        // Restores both properties whichever one the row changed, so the next row starts with a
        // visible, enabled tree.
        target->Show();
        target->SetEnabled(true);
    }
}

TEST_F(RoutingTest, DeleteChildOfASubtreeHoldingTheRolloverWidgetThenUpdate) {
    m_pChild->SetRollover(true, 104);
    m_pRoot->OnMouseMove(30, 30, 0);
    m_pRoot->Update();
    m_pRoot->DeleteChild(m_pParent);
    // The leave event still carries the child's name, so it is sent before the subtree is freed.
    // The calls after it check that nothing stale is left to be reported again.
    EXPECT_EQ(m_Listener.m_Events, (std::vector<std::string>{"0 104 1 child", "0 104 0 child"}));
    EXPECT_EQ(GetWidgetState().m_pRollover, nullptr);
    m_pRoot->Update();
    m_pRoot->OnMouseMove(30, 30, 0);
    EXPECT_EQ(m_pRoot->GetChildren().GetCount(), 1);
}

TEST_F(RoutingTest, AWidgetDeletedUnderItsOwnHandlerIsFreedWhenTheHandlerReturns) {
    // The lambda runs from a member of the very widget it deletes, so freeing the child at once
    // would destroy the code's captures while they are in use.
    m_pChild->m_OnDown = [this] {
        m_pParent->DeleteChild(m_pChild);
        // Unlinked at once, still alive until the outermost handler returns.
        EXPECT_EQ(m_pRoot->FindByName("child"), nullptr);
        EXPECT_TRUE(CWidgetObjet::IsHandlerRunning());
    };
    m_pRoot->OnLButtonDown(30, 30, 0);
    // The walk carries on to the sibling although the child was unlinked in the middle of it.
    EXPECT_EQ(m_Log,
              (std::vector<std::string>{"down root", "down parent", "down child", "down sibling"}));
    EXPECT_FALSE(CWidgetObjet::IsHandlerRunning());
    EXPECT_EQ(m_pParent->GetChildren().GetCount(), 0);
}

// Pictures: a root of one colour, a child of another, drawn into a surface.
class RedrawTest : public WidgetTest {};

TEST_F(RedrawTest, MovingAChildRepaintsItsOldAndNewBoundsOnly) {
    PutSprite("fond", 100, 60, 0x1111);
    PutSprite("case", 10, 10, 0x2222);
    CWidgetObjet root(nullptr);
    root.Place("root", 0, 0, 0, 100, 60);
    root.SetBitmap("fond");
    auto* child = new CWidgetObjet(nullptr);
    root.AddChild(child);
    child->Place("child", 1, 10, 10, 10, 10);
    child->SetBitmap("case");
    child->Layout();
    CMemoryImage image;
    ASSERT_TRUE(image.Create(100, 60, GetScreenPixelFormat(), 0, 1));
    ClearImage(image, 0);
    ASSERT_TRUE(image.Lock(0));
    // Row gives the start of a line, read here as 16-bit pixels, so x indexes pixels and not
    // bytes.
    auto pixel = [&](int x, int y) { return reinterpret_cast<uint16_t*>(image.Row(y))[x]; };
    root.Redraw(&image, nullptr, 1);
    EXPECT_EQ(pixel(15, 15), 0x2222);
    EXPECT_EQ(pixel(50, 50), 0x1111);
    // A mark outside both bounds shows what a partial redraw leaves alone.
    reinterpret_cast<uint16_t*>(image.Row(50))[50] = 0x7777;
    // The child's bounds go from (10,10)-(19,19) to (40,10)-(49,19). The mark at (50,50) lies in
    // neither and must survive.
    child->MoveTo({40, 10}, false);
    root.Redraw(&image, nullptr, 1);
    EXPECT_EQ(pixel(15, 15), 0x1111); // the old place shows the background
    EXPECT_EQ(pixel(45, 15), 0x2222);
    EXPECT_EQ(pixel(50, 50), 0x7777);
    image.Unlock();
}

// A screen moved whole is drawn whole at its new place; the next partial redraw, for one child
// that changed, leaves its other children drawn.
TEST_F(RedrawTest, AScreenMovedWholeKeepsItsChildrenThroughTheNextPartialRedraw) {
    PutSprite("fond", 100, 60, 0x1111);
    PutSprite("case", 10, 10, 0x2222);
    PutSprite("onglet", 10, 10, 0x3333);
    CWidgetObjet root(nullptr);
    root.Place("root", 0, 0, 0, 100, 60);
    root.SetBitmap("fond");
    auto* item = new CWidgetObjet(nullptr);
    root.AddChild(item);
    item->Place("item", 1, 10, 10, 10, 10);
    item->SetBitmap("case");
    auto* tab = new CWidgetObjet(nullptr);
    root.AddChild(tab);
    tab->Place("tab", 2, 40, 10, 10, 10);
    tab->SetBitmap("onglet");
    root.Layout();
    CMemoryImage image;
    ASSERT_TRUE(image.Create(120, 80, GetScreenPixelFormat(), 0, 1));
    ClearImage(image, 0);
    ASSERT_TRUE(image.Lock(0));
    auto pixel = [&](int x, int y) { return reinterpret_cast<uint16_t*>(image.Row(y))[x]; };
    root.Redraw(&image, nullptr, 1);
    // The children move along with the root: the item lands at (20,20)-(29,29) and the tab at
    // (50,20)-(59,29), which is where the pixels below are read.
    root.MoveTo({10, 10}, false);
    root.Redraw(&image, nullptr, 1);
    EXPECT_EQ(pixel(25, 25), 0x2222);
    EXPECT_EQ(pixel(55, 25), 0x3333);
    // Only the item is marked, so this pass is partial and must not paint the background over the
    // tab.
    item->Invalidate();
    root.Redraw(&image, nullptr, 1);
    EXPECT_EQ(pixel(25, 25), 0x2222);
    EXPECT_EQ(pixel(55, 25), 0x3333); // the tab nobody touched
    EXPECT_EQ(pixel(80, 50), 0x1111);
    image.Unlock();
}

TEST_F(RedrawTest, BorderRingsGrowOutwards) {
    CWidgetObjet root(nullptr);
    root.Place("root", 0, 0, 0, 20, 20);
    auto* child = new CWidgetObjet(nullptr);
    root.AddChild(child);
    child->Place("child", 1, 5, 5, 6, 6);
    // The 6 x 6 child covers (5,5)-(10,10). A thickness of 2 draws one ring on that edge and one a
    // pixel further out, from 4 to 11, so 3 stays untouched and the inside at 7 is not filled.
    // Opaque red reads back as 0xF800 in 16-bit pixels.
    child->SetBorder(true, 0xFFFF0000, 2);
    CMemoryImage image;
    ASSERT_TRUE(image.Create(20, 20, GetScreenPixelFormat(), 0, 1));
    ClearImage(image, 0);
    ASSERT_TRUE(image.Lock(0));
    root.Redraw(&image, nullptr, 1);
    auto pixel = [&](int x, int y) { return reinterpret_cast<uint16_t*>(image.Row(y))[x]; };
    EXPECT_EQ(pixel(5, 5), 0xF800);
    EXPECT_EQ(pixel(4, 4), 0xF800);
    EXPECT_EQ(pixel(11, 11), 0xF800);
    EXPECT_EQ(pixel(3, 3), 0);
    EXPECT_EQ(pixel(7, 7), 0);
    image.Unlock();
}

} // namespace
