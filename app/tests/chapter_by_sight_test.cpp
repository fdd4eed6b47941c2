// The chapter played by sight: from the ford, the player's steering reads nothing of the game but
// the frames it draws. It finds the monks' cross by its gold and picks it up with the action key,
// walks to the guard in leather, hears his offer, takes the fight by the crossed swords of the
// display and chooses the cross on the panel; the guard falls. Then the map from the display's main
// button, the signpost's way to the hall, the walk into the hall and its door, opened by the
// lantern held up before it. The way to the chapter is the intro's, played by sight in its own
// test; only the end, what the chapter holds, is read from the game.
#include "chapter_steps.h"
#include "sight.h"

#include "adventure/fight.h"
#include "script/interp.h"
#include "testing/demo_quest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace chapter_by_sight_test {

using namespace game_play;

// The hall's brown door (not the lighter brown, 131/82/32, of a few pixels at the edge of the
// hall's floor, which would stretch the door's box across the picture), the blue river of the map
// and the grass.
bool IsDoor(const CRgb& c) {
    return c.r >= 70 && c.r < 150 && c.g >= 35 && c.g < 75 && c.b < 50 && c.r - c.g > 30 &&
           c.g - c.b > 15;
}
bool IsRiver(const CRgb& c) {
    return c.b > 220 && c.r < 90 && c.g < 110;
}
bool IsGrass(const CRgb& c) {
    return c.g > c.r + 30 && c.g > c.b + 30;
}
// The ford's icon on the main button: its evening sky.
bool IsIconSky(const CRgb& c) {
    return c.r >= 30 && c.r <= 50 && c.g >= 40 && c.g <= 60 && c.b >= 80 && c.b <= 100;
}

// Clicks the middle of what the frame shows of that colour in that box, once it has stood still
// for a few frames (a panel or a display that slides has stopped).
void ClickWhenSteady(CPlayer& player, const CSight& sight, const std::string& name, CKind kind,
                     int top, int bottom, int left, int right, int least,
                     const std::string& snapshot = "") {
    auto steady = std::make_shared<int>(0);
    auto lastTop = std::make_shared<int>(-1);
    auto waited = std::make_shared<int>(0);
    player.Add(
        name,
        [&player, &sight, kind, top, bottom, left, right, least, steady, lastTop, waited, name] {
            const CBlob blob = sight.Find(kind, top, bottom, left, right);
            *steady = blob.count >= least && blob.top == *lastTop ? *steady + 1 : 0;
            *lastTop = blob.top;
            if (++*waited > 600) player.Fail("nothing to click for " + name);
            return *steady >= 8;
        },
        [&player, &sight, kind, top, bottom, left, right, snapshot] {
            const CBlob blob = sight.Find(kind, top, bottom, left, right);
            if (!snapshot.empty()) player.Snapshot(snapshot);
            player.ClickAt(int(blob.X()), (blob.top + blob.bottom) / 2);
        });
}

// The panel slid up by a right click where nothing is, unless it is up already; once it has
// stopped sliding.
void RaiseThePanel(CPlayer& player, const CSight& sight, const std::string& name) {
    player.Add(
        name,
        [&player, &sight, waited = std::make_shared<int>(0), shown = std::make_shared<int>(0)] {
            *shown = sight.PanelShown() ? *shown + 1 : 0;
            if (*shown >= 15) return true;
            if (++*waited % 60 == 10) player.ClickAt(320, 120, 1);
            if (*waited > 400) player.Fail("the panel does not come up");
            return false;
        },
        [] {});
}

// A new place: the area's title, a picture without grass, then the place itself, the hero in it
// and the picture still for a moment.
void AfterTheTitle(CPlayer& player, const CSight& sight, const std::string& name,
                   const std::string& snapshot) {
    player.Add(
        name,
        [&player, &sight, titled = std::make_shared<bool>(false), steady = std::make_shared<int>(0),
         waited = std::make_shared<int>(0)] {
            if (++*waited > 900) player.Fail("no new place");
            const int grass = sight.Find(IsGrass, 0).count;
            if (grass < 500) *titled = true;
            *steady = *titled && grass > 20000 && sight.Find(IsHero).count > 50 ? *steady + 1 : 0;
            return *steady >= 30;
        },
        [&player, snapshot] { player.Snapshot(snapshot); });
}

// The lantern's picture: a ring of a handle over its body, the only one of the objects' pictures
// with a row of ink broken by a hole.
bool IsTheLantern(const CSight& sight, const CBlob& item) {
    for (int y = item.top; y <= item.bottom; ++y) {
        int runs = 0;
        bool inside = false;
        for (int x = item.left; x <= item.right; ++x) {
            const bool ink = sight.Find(IsItemInk, y, y + 1, x, x + 1).count > 0;
            if (ink && !inside) ++runs;
            inside = ink;
        }
        if (runs >= 2) return true;
    }
    return false;
}

TEST_F(GamePlayTest, APersonPlaysTheChapterBySight) {
    CPlayer player(m_Snapshots);
    CSight sight(m_pHost);
    CSightSteering steering(player, sight);
    player.SetFrameBudget(20000);
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);
    player.Add("the ford", InTheChapter, [&player] {
        player.Wait(10);
        player.Snapshot("chapter-01-the-ford");
    });

    // The cross in the grass, picked up with the action key before it.
    player.Add(
        "to the cross", [&steering] { return steering.Approach(IsGold, 0.0f, 0.25f); },
        [&player] { player.Snapshot("chapter-02-before-the-cross"); });
    PickUp(player, steering, sight, IsGold, IsTheCrossPicture, "the cross picked", "");

    // The guard: his word, and the answer that offers the fight, shown by the display's two
    // choices; the crossed swords take it.
    player.Add(
        "to the guard", [&steering] { return steering.Approach(IsGuard, 0.45f, 0.25f); }, [] {});
    Greet(player, steering, sight, IsGuard, "the guard's word");
    HearUpToTheOffer(player, sight, "the guard's offer",
                     [&player] { player.Snapshot("chapter-03-the-offer"); });
    ClickWhenSteady(player, sight, "the crossed swords", IsSignInk, kButtonsTop, 480, kChoiceLeft,
                    kChoiceRight, 30);
    // The panel comes up with what can fight: the cross.
    ClickWhenSteady(player, sight, "the cross on the panel", IsItemInk, 350, 480, kItemsLeft,
                    kItemsRight, 30, "chapter-04-the-cross-chosen");
    // The guard falls: lying, he is wider than tall.
    player.Add(
        "the guard down",
        [&player, &sight, waited = std::make_shared<int>(0)] {
            const CBlob guard = sight.Find(IsGuard, 0);
            if (++*waited > 900) player.Fail("the guard stands");
            return guard.count > 50 && guard.right - guard.left > guard.bottom - guard.top;
        },
        [&player] {
            player.Wait(90);
            player.Snapshot("chapter-05-the-guard-down");
        });

    // The map from the display's main button, which shows the ford's picture.
    RaiseThePanel(player, sight, "the panel for the map");
    ClickWhenSteady(player, sight, "the map's button", IsIconSky, kButtonsTop, 480, 150, 215, 100);
    player.Add(
        "the map",
        [&player, &sight, waited = std::make_shared<int>(0)] {
            if (++*waited > 300) player.Fail("no map");
            return sight.Find(IsRiver, 0).count > 1000;
        },
        [&player] {
            player.Wait(30);
            player.Snapshot("chapter-06-the-map");
            player.ClickAt(320, 240);
        });
    player.Add(
        "back from the map", [&sight] { return sight.Find(IsGrass, 0).count > 20000; }, [] {});

    // The signpost: its tab, the lowest at the panel's left, then the doorway's picture.
    RaiseThePanel(player, sight, "the panel for the signpost");
    player.Add(
        "the signpost's tab",
        [&sight, steady = std::make_shared<int>(0)] {
            *steady =
                sight.Find(IsFrameGold, kTabsTop, kTabsBottom, kTabsLeft, kTabsRight).count > 40
                    ? *steady + 1
                    : 0;
            return *steady >= 10;
        },
        [&player, &sight] {
            const CBlob tabs =
                sight.Find(IsFrameGold, kTabsTop, kTabsBottom, kTabsLeft, kTabsRight);
            player.ClickAt(int(tabs.X()), tabs.bottom - 8);
        });
    player.Add(
        "the way to the hall",
        [&player, &sight, waited = std::make_shared<int>(0)] {
            if (++*waited > 300) player.Fail("no places on the signpost");
            return sight.PanelItems().size() == 2 && *waited > 20;
        },
        [&player, &sight] {
            // The doorway under its arch stands taller than the ford's waves.
            std::vector<CBlob> items = sight.PanelItems();
            const CBlob& way = items[0].bottom - items[0].top > items[1].bottom - items[1].top
                                   ? items[0]
                                   : items[1];
            player.Snapshot("chapter-07-the-signpost");
            player.ClickAt(int(way.X()), (way.top + way.bottom) / 2);
        });
    // Before the way in, which the hero faces: forward into the hall, whose title comes first.
    AfterTheTitle(player, sight, "before the hall's way", "chapter-08-the-halls-way");
    player.Add(
        "into the hall",
        [&player, &sight, &steering, walked = std::make_shared<int>(0)] {
            if (sight.Find(IsGrass, 0).count < 500) return true;
            if (++*walked > 40) player.Fail("the way leads nowhere");
            steering.Step(6);
            return false;
        },
        [] {});
    AfterTheTitle(player, sight, "the hall", "chapter-09-the-hall");

    // The door, ahead as the hero comes in: he walks on until it shows, then before it. The
    // lantern held up from the panel's objects page (its top tab): the latch lifts, the door
    // swings open and the narrator speaks.
    player.Add(
        "the door in sight",
        [&player, &sight, &steering, walked = std::make_shared<int>(0)] {
            if (sight.Find(IsDoor, 0).count > 200) return true;
            if (++*walked > 40) player.Fail("no door in the hall");
            steering.Step(6);
            return false;
        },
        [] {});
    player.Add(
        "before the door", [&steering] { return steering.Approach(IsDoor, 1.0f, 0.3f); }, [] {});
    RaiseThePanel(player, sight, "the panel for the lantern");
    player.Add(
        "the objects' tab", [] { return true; },
        [&player, &sight] {
            const CBlob tabs =
                sight.Find(IsFrameGold, kTabsTop, kTabsBottom, kTabsLeft, kTabsRight);
            player.ClickAt(int(tabs.X()), tabs.top + 14);
        });
    player.Add(
        "the lantern",
        [&sight, steady = std::make_shared<int>(0)] {
            *steady = !sight.PanelItems().empty() ? *steady + 1 : 0;
            return *steady >= 10;
        },
        [&player, &sight] {
            const std::vector<CBlob> items = sight.PanelItems();
            const auto lantern =
                std::find_if(items.begin(), items.end(),
                             [&sight](const CBlob& item) { return IsTheLantern(sight, item); });
            if (lantern == items.end()) {
                player.Fail("no lantern on the panel");
                return;
            }
            player.Snapshot("chapter-10-the-lantern");
            player.ClickAt(int(lantern->X()), (lantern->top + lantern->bottom) / 2);
        });
    player.Add(
        "the door open",
        [&player, &sight, waited = std::make_shared<int>(0)] {
            if (++*waited > 1200) player.Fail("the door stays shut");
            return sight.Subtitled();
        },
        [&player] { player.Snapshot("chapter-11-the-door-open"); });

    // What the chapter holds at the end.
    struct CEnd {
        bool foughtForTheCross = false, crossHeld = false;
        unsigned area = 0;
        uint32_t opened = 0;
    } end;
    player.Add(
        "the end", [] { return true; },
        [&end] {
            // The guard stays in the ford; the fight for the cross is over.
            const CCombat* bout = Game()->GetEngine()->FindCombat(303);
            end.foughtForTheCross = bout && bout->IsDone() && bout->GetCount() == 1;
            const std::vector<int> objects = Inventory(kObjects);
            end.crossHeld = std::find(objects.begin(), objects.end(), kCross) != objects.end();
            end.area = Game()->GetEngine()->GetArea();
            end.opened = ChapterVariable("OPENED");
        });

    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_TRUE(end.foughtForTheCross);
    EXPECT_TRUE(end.crossHeld);
    EXPECT_EQ(end.area, unsigned(kDemoHall));
    EXPECT_EQ(end.opened, 1u);
}

} // namespace chapter_by_sight_test
} // namespace
