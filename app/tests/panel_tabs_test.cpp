// The panel's tabs played by queued input in this process: in the chapter, once the standing
// stones have become a topic, the panel raised and its topics, destinations and objects tabs
// clicked in turn; each shows its own page, as the widgets and the picture tell.
#include "chapter_steps.h"
#include "game_player.h"

#include "frontend/hud.h"
#include "frontend/info_panel.h"
#include "widgets/widget_tab.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

namespace panel_tabs_test {

using namespace game_play;

constexpr std::array<const char*, CInfoPanel::kPages> kTabs = {
    "IDCOMMUTATEUROBJ", "IDCOMMUTATEURINDIC", "IDCOMMUTATEURDEST"};

// The first item's place shows the tile of a page's item: an object's brown, or the grey of a
// topic, which stays greyed outside a conversation.
bool ShowsTile(const CHeadlessHost& frames, const CWidgetObjet& slot, int page) {
    const int count =
        page == 0 ? PixelsOf(frames, slot, 60, 40, 20) : PixelsOf(frames, slot, 70, 70, 70);
    return count > 200; // of the 40 x 40 icon
}
// A tab lit as the chosen one.
bool ShowsLit(const CHeadlessHost& frames, const CWidgetObjet& tab) {
    return PixelsOf(frames, tab, 230, 200, 120) > 200; // of the 30 x 20 tab
}

// What a page of the panel shows once its tab is clicked.
struct CPageSeen {
    int tabPage = -2, panelPage = -2;
    // The items of each page shown, and by their pictures: the first item's place shows each
    // page's tile, and which tabs are lit.
    std::array<bool, CInfoPanel::kPages> shown{}, hidden{}, tile{}, lit{};
    std::array<int, CInfoPanel::kPages> items{};
};

CInfoPanel* Panel() {
    return dynamic_cast<CInfoPanel*>(ShownScreenWith("IDBOUTONMENU"));
}

CPageSeen SeePages(const CHeadlessHost& frames, const CWidgetObjet* slot) {
    CPageSeen seen;
    CInfoPanel* panel = Panel();
    const auto* tab =
        panel ? dynamic_cast<const CWidgetTab*>(panel->FindWidget(CInfoPanel::kTab)) : nullptr;
    if (!panel || !tab) return seen;
    seen.tabPage = tab->GetCurrentPage();
    seen.panelPage = panel->GetCurrentPage();
    for (int page = 0; page < CInfoPanel::kPages; ++page) {
        seen.shown[size_t(page)] = seen.hidden[size_t(page)] = true;
        for (CNamedObject* node : panel->GetPage(page)->GetButtons()) {
            const bool visible = static_cast<CInfoPage::CButtonNode*>(node)->m_pWidget->IsVisible();
            seen.shown[size_t(page)] = seen.shown[size_t(page)] && visible;
            seen.hidden[size_t(page)] = seen.hidden[size_t(page)] && !visible;
        }
        seen.items[size_t(page)] = panel->GetPage(page)->GetCount();
        if (slot && page < 2) seen.tile[size_t(page)] = ShowsTile(frames, *slot, page);
        if (const CWidgetObjet* switchWidget = panel->FindWidgetByName(kTabs[size_t(page)]))
            seen.lit[size_t(page)] = ShowsLit(frames, *switchWidget);
    }
    return seen;
}

void ExpectPage(const CPageSeen& seen, int page, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(seen.tabPage, page);
    EXPECT_EQ(seen.panelPage, page);
    for (int p = 0; p < CInfoPanel::kPages; ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p);
        // A page without items is both wholly shown and wholly hidden.
        EXPECT_TRUE(p == page ? seen.shown[size_t(p)] : seen.hidden[size_t(p)]);
        if (p < 2) {
            EXPECT_EQ(seen.tile[size_t(p)], p == page);
        }
        EXPECT_EQ(seen.lit[size_t(p)], p == page);
    }
}

TEST_F(GamePlayTest, ThePanelsTabsShowTheirPages) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);

    // The stones looked at: they become a topic, beside the lantern the hero carries.
    player.Add(
        "by the stones",
        [&] { return InTheChapter() && steering.Toward(kStones.x, kStones.z, 1.2f); },
        [&] { player.Key(kSpaceKey); });
    RaisePanel(player, "the panel with a topic", [] {
        return !Inventory(kClues).empty() && World()->IsStandby(-1) && ItemBarRows().empty();
    });

    // Each tab clicked, then the pointer taken off the panel, so that neither it nor a tooltip
    // hides what the page shows; the page is seen two frames after it changed.
    const CWidgetObjet* slot = nullptr;
    std::array<CPageSeen, 4> seen;
    const int order[4] = {0, 1, 2, 0};
    const char* names[4] = {"the objects page", "the topics page", "the destinations page",
                            "the objects page again"};
    for (int step = 0; step < 4; ++step) {
        const int page = order[step];
        player.Add(
            names[step],
            [&player, page, waited = 0]() mutable {
                CInfoPanel* panel = Panel();
                if (PanelUp() && panel && panel->GetCurrentPage() == page) return true;
                // A click the panel took shows its page within a few frames.
                if (++waited > 60) player.Fail("the tab does not show its page");
                return false;
            },
            [&, step] {
                player.Wait(2);
                player.Later([&, step] {
                    if (step == 0) {
                        // The objects' first item stands where each page's first item does.
                        const CInfoPage* objects = Panel()->GetPage(0);
                        if (objects->GetCount() == 0) player.Fail("no object on the panel");
                        slot = static_cast<CInfoPage::CButtonNode*>(objects->GetButtons().GetHead())
                                   ->m_pWidget;
                    }
                    seen[size_t(step)] = SeePages(m_pHost->GetFrames(), slot);
                });
                player.Snapshot(PictureName(names[step]));
                if (step == 3) return;
                player.ClickNamedWidget(kTabs[size_t(order[step + 1])]);
                player.PointAt(600, 100);
            });
    }

    EXPECT_EQ(Play(player), 0) << player.GetFailure();
    ExpectNoError();
    ASSERT_EQ(player.GetReached().size(), player.GetStepCount()) << player.GetFailure();
    // The lantern, the stones, and the signpost's two places: the way to the hall and the ford.
    EXPECT_EQ(seen[0].items, (std::array<int, 3>{1, 1, 2}));
    for (int step = 0; step < 4; ++step) ExpectPage(seen[size_t(step)], order[step], names[step]);
}

} // namespace panel_tabs_test
} // namespace
