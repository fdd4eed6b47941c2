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

namespace intro_by_sight_test {

using namespace game_play;

TEST_F(GamePlayTest, APersonFinishesTheIntroBySight) {
    CPlayer player(m_Snapshots);
    CSight sight(m_pHost);
    CSightSteering steering(player, sight);
    NewGameToTheKeeper(player, sight, "sight-01-the-keeper");
    Greet(player, steering, sight, IsKeeper, "the greeting");
    HearTheLines(player, sight, "the keeper's lines");
    player.Add(
        "to the cross", [&steering] { return steering.Approach(IsCross, 0.0f, 0.25f); },
        [&player] { player.Snapshot("sight-02-before-the-cross"); });
    PickUp(player, steering, sight, IsCross, IsTheCrossPicture, "the cross picked",
           "sight-03-the-cross-picked");
    player.Add(
        "back to the keeper", [&steering] { return steering.Approach(IsKeeper, 0.45f, 0.25f); },
        [&player] { player.Snapshot("sight-04-back-to-the-keeper"); });
    Greet(player, steering, sight, IsKeeper, "the keeper again");
    HearTheLines(player, sight, "the keeper's welcome");
    ClickTheItemOnThePanel(player, sight, "sight-05-the-panel");
    HearTheLines(player, sight, "the keeper's thanks", true);
    CIntroEnd end;
    KeepTheFirstChapter(player, end);
    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(end.quest, 5u);
    EXPECT_EQ(end.chapter, 1u);
    // The cross chose the Christian side.
    EXPECT_EQ(end.side, 1);
}

} // namespace intro_by_sight_test
} // namespace
