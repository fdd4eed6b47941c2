// The intro played by sight: past the front end, the player's steering reads nothing of the game
// but the frames it draws. It finds the hero by his blue, the keeper by his red robe and the cross
// by its gold, walks a step and sees which way the hero went against what he walks to, turns
// toward it, presses the action key where it stands and watches the picture for the answer: the
// keeper's lines, the cross gone from the grass, the cross on the raised panel. Only the end, the
// first chapter on the side the cross chose, is read from the game.
#include "sight.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace game_play;

TEST_F(GamePlayTest, APersonFinishesTheIntroBySight) {
    CPlayer player(m_Snapshots);
    CSight sight(m_pHost);
    CSightSteering steering(player, m_pHost, sight);
    NewGameFromTheLogin(player);
    // The village in the picture: a click anywhere ends the opening walk.
    player.Add(
        "the village",
        [&sight] { return sight.Find(IsHero).count > 50 && sight.Find(IsKeeper, 0).count == 0; },
        [&player] {
            player.Wait(20);
            player.ClickAt(320, 240);
        });
    player.Add(
        "the keeper in sight", [&sight] { return sight.Find(IsKeeper).count > 8; },
        [&player] { player.Snapshot("sight-01-the-keeper"); });
    Greet(player, steering, sight, IsKeeper, "the greeting");
    HearTheLines(player, sight, "the keeper's lines");
    player.Add(
        "to the cross", [&steering] { return steering.Approach(IsCross, 0.0f, 0.25f); },
        [&player] { player.Snapshot("sight-02-before-the-cross"); });
    auto tries = std::make_shared<int>(0);
    auto waited = std::make_shared<int>(0);
    player.Add(
        "the cross picked",
        [&player, &steering, &sight, tries, waited] {
            if (sight.Find(IsCross).count == 0) return true;
            if (++*waited < 25) return false;
            *waited = 0;
            if (++*tries > 12) player.Fail("the cross stays on the grass");
            if (*tries > 1) steering.Approach(IsCross, 0.0f, 0.05f);
            player.Key(kSpaceKey);
            return false;
        },
        [&player] { player.Snapshot("sight-03-the-cross-picked"); });
    player.Add(
        "back to the keeper", [&steering] { return steering.Approach(IsKeeper, 0.45f, 0.25f); },
        [&player] { player.Snapshot("sight-04-back-to-the-keeper"); });
    Greet(player, steering, sight, IsKeeper, "the keeper again");
    HearTheLines(player, sight, "the keeper's welcome");
    // The panel slid up by a right click, and the cross's picture on it clicked. The items' row
    // begins right of the tabs, whose chosen one is lit in about the items' ink.
    constexpr int kItemsLeft = 48, kItemsRight = 220;
    player.Add(
        "the panel", [] { return true; }, [&player] { player.ClickAt(320, 240, 1); });
    player.Add(
        "the cross on the panel",
        [&sight, steady = std::make_shared<int>(0), top = std::make_shared<int>(-1)] {
            // Clicked once the panel has stopped sliding: the picture in one place for a while.
            const CBlob ink = sight.Find(IsItemInk, 350, 480, kItemsLeft, kItemsRight);
            *steady = ink.count > 30 && ink.top == *top ? *steady + 1 : 0;
            *top = ink.top;
            return *steady >= 8;
        },
        [&player, &sight] {
            const CBlob ink = sight.Find(IsItemInk, 350, 480, kItemsLeft, kItemsRight);
            player.Snapshot("sight-05-the-panel");
            player.ClickAt(int(ink.X()), (ink.top + ink.bottom) / 2);
        });
    HearTheLines(player, sight, "the keeper's thanks", true);
    struct CEnd {
        unsigned quest = 0, chapter = 0;
        int side = -1;
    } end;
    player.Add(
        "the first chapter",
        [] {
            return Game() && Game()->GetState() == CGame::kPlay &&
                   Game()->GetEngine()->GetChapter() == 1;
        },
        [&end] {
            end.quest = Game()->GetEngine()->GetQuest();
            end.chapter = Game()->GetEngine()->GetChapter();
            end.side = Game()->GetSide();
        });
    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(end.quest, 5u);
    EXPECT_EQ(end.chapter, 1u);
    // The cross chose the Christian side.
    EXPECT_EQ(end.side, 1);
}

} // namespace
