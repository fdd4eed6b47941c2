// The intro's keeper while his conversation is open, the hero moved by the arrow keys: he walks a
// quarter turn round the keeper and stops beside him, at the plays' frames of 120 ms and at a
// window's 30 ms, and within two seconds of his stop (the keeper turns 120 degrees a second, and
// turns as the hero goes) the keeper faces him within the 30 degrees he turns to; and, at a
// window's pace, a second talk after the hero has left past the conversation's reach, by Up
// (turned about) or by steps back with Down, and come back from another side.
#include "game_player.h"
#include "keeper_round.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
namespace keeper_follow_test {

using namespace game_play;

class KeeperFollowTest : public GamePlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(KeeperFollowTest, TheKeeperTurnsToAHeroWhoWalksRoundHim) {
    CPlayer player(m_Snapshots);
    player.SetFrameBudget(60000L / GetParam());
    NewGameAtThePace(player, GetParam());
    CRoundSeen seen;
    WalkRoundTheKeeper(player, seen, 2000);
    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    std::printf("round %.0f deg at %.2f units; the keeper %.0f deg off the hero as he stood, %.0f "
                "deg after %d ms (within 30 after %d ms); status %u to %u\n",
                seen.round, seen.distance, seen.offAtStop, seen.offAfter, seen.waitedMs,
                seen.facedAfter, seen.lowest, seen.highest);
    EXPECT_GE(seen.round, 70.0f);
    EXPECT_LT(seen.distance, 2.0f);
    EXPECT_EQ(seen.lowest, 1u);
    EXPECT_EQ(seen.highest, 1u);
    EXPECT_LE(seen.offAfter, 30.5f);
}

INSTANTIATE_TEST_SUITE_P(Frames, KeeperFollowTest, ::testing::Values(120, 30),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "ms";
                         });

// A second talk: the hero leaves by a key past the keeper's reach, comes back from another side
// and talks again.
struct CSecondTalkCase {
    const char* name;
    uint32_t awayKey;
    float round;
};

class KeeperSecondTalkTest : public GamePlayTest,
                             public ::testing::WithParamInterface<CSecondTalkCase> {};

TEST_P(KeeperSecondTalkTest, TheKeeperTalksAgainToAHeroBackFromAnotherSide) {
    CPlayer player(m_Snapshots);
    player.SetFrameBudget(4000);
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    player.Add(
        "a window's pace", [] { return Game() && Game()->GetState() == CGame::kIntro; },
        [&player] { player.SetFrameLengths({30}); });
    CSecondTalkSeen seen;
    TalkToTheKeeperTwice(player, seen, GetParam().awayKey, GetParam().round);
    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    std::printf("talked at %.2f units, stood past the reach at %.2f with status %u; %s\n",
                seen.talkedAt, seen.stoodAt, seen.statusBack, seen.press.c_str());
    EXPECT_TRUE(seen.firstAnswered);
    EXPECT_TRUE(seen.secondAnswered);
}

INSTANTIATE_TEST_SUITE_P(Ways, KeeperSecondTalkTest,
                         ::testing::Values(CSecondTalkCase{"UpThenAtHisSide", kUpKey, 90.0f},
                                           CSecondTalkCase{"DownThenBehind", kDownKey, -150.0f}),
                         [](const ::testing::TestParamInfo<CSecondTalkCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace keeper_follow_test
} // namespace
