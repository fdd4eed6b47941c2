// The intro's keeper, while his conversation is open, turns to follow a hero whom a person walks
// a quarter turn round him in a window of a virtual X server, at the game's own pace, with the
// arrow keys sent through the X server, and who stops beside him.
// The play's steering first: the X headers that the window tests use define names it has.
#include "game_player.h"
#include "keeper_round.h"
// clang-format off
#include "demo_screens.h"
// clang-format on

#include "window_route.h"

#include <chrono>
#include <cstdio>

namespace {

namespace x_keeper_round_test {

using namespace program_test;
using namespace game_play;

// The person looks every frame the program shows; a key goes with the next frame.
constexpr CHandsPace kRoundPace{0, std::chrono::milliseconds(0), std::chrono::milliseconds(0)};

TEST_F(ProgramTest, APersonWalksRoundTheKeeperInAWindowAndHeTurnsToHim) {
    CRouteAlbum album;
    EXPECT_EQ(RunInChild([&] {
                  CRoundSeen seen;
                  PlayTheRouteInTheWindow(
                      *m_pFolder, ServerName(), album, kRoundPace,
                      [&seen](CPlayer& player, CSteering&, CPlayHost*&) {
                          NewGameFromTheLogin(player);
                          SkipTheOpeningWalk(player);
                          WalkRoundTheKeeper(player, seen, 2000);
                      },
                      [&seen] {
                          std::printf("round %.0f deg at %.2f units; the keeper %.0f deg off the "
                                      "hero as he stood, %.0f deg after %d ms (within 30 after "
                                      "%d ms); status %u to %u\n",
                                      seen.round, seen.distance, seen.offAtStop, seen.offAfter,
                                      seen.waitedMs, seen.facedAfter, seen.lowest, seen.highest);
                          EXPECT_GE(seen.round, 70.0f);
                          EXPECT_LT(seen.distance, 2.0f);
                          EXPECT_EQ(seen.lowest, 1u);
                          EXPECT_EQ(seen.highest, 1u);
                          EXPECT_LE(seen.offAfter, 30.5f);
                          return ::testing::Test::HasFailure() ? 6 : 0;
                      });
              }),
              0)
        << ReadText(m_pFolder->Errors());
}

// A key is held at least 150 ms, as a person's tap, before the hands go on.
constexpr CHandsPace kTapPace{0, std::chrono::milliseconds(150), std::chrono::milliseconds(0)};

// The keeper talked to, left by steps back with Down past his reach, and talked to again from
// behind him, at the window's own pace.
TEST_F(ProgramTest, APersonTalksToTheKeeperAgainFromBehindHimInAWindow) {
    CRouteAlbum album;
    EXPECT_EQ(RunInChild([&] {
                  CSecondTalkSeen seen;
                  PlayTheRouteInTheWindow(
                      *m_pFolder, ServerName(), album, kTapPace,
                      [&seen](CPlayer& player, CSteering&, CPlayHost*&) {
                          NewGameFromTheLogin(player);
                          SkipTheOpeningWalk(player);
                          TalkToTheKeeperTwice(player, seen, kDownKey, 150.0f);
                      },
                      [&seen] {
                          std::printf("talked at %.2f units, stood past the reach at %.2f with "
                                      "status %u; %s\n",
                                      seen.talkedAt, seen.stoodAt, seen.statusBack,
                                      seen.press.c_str());
                          EXPECT_TRUE(seen.firstAnswered);
                          EXPECT_TRUE(seen.secondAnswered);
                          return ::testing::Test::HasFailure() ? 6 : 0;
                      });
              }),
              0)
        << ReadText(m_pFolder->Errors());
}

} // namespace x_keeper_round_test
} // namespace
