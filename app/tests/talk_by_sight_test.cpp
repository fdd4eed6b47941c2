// The intro's keeper talked to by sight, on both installations, by queued input in this process.
#include "installations.h"
#include "keeper_talks.h"

#include <gtest/gtest.h>

namespace {

namespace talk_by_sight_test {

using namespace game_play;

using TalkBySightTest = InstallationPlayTest;

TEST_P(TalkBySightTest, APersonTalksToTheKeeperFromBehindAndFromHisSide) {
    CPlayer player(m_Snapshots);
    CSight sight(m_pHost);
    CSightSteering steering(player, sight);
    CTalkRouteSeen seen;
    AddTalkRoute(player, steering, sight, seen);
    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    ExpectTheKeepersTalks(seen);
}

INSTANTIATE_TEST_SUITE_P(Installations, TalkBySightTest,
                         ::testing::Values(CInstallation::kLooseFiles, CInstallation::kArchives),
                         InstallationParamName);

} // namespace talk_by_sight_test
} // namespace
