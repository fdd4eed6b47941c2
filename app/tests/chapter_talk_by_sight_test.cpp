// The chapter's sage and guard talked to by sight, on both installations, by queued input in
// this process. The way to the chapter is the intro's, played by sight in its own test.
#include "chapter_talks.h"
#include "installations.h"

#include <gtest/gtest.h>

namespace {

namespace chapter_talk_by_sight_test {

using namespace game_play;

using ChapterTalkBySightTest = InstallationPlayTest;

TEST_P(ChapterTalkBySightTest, APersonTalksToTheSageAndTheGuardFromBehindAndAfterLeaving) {
    CPlayer player(m_Snapshots);
    CSight sight(m_pHost);
    CSightSteering steering(player, sight);
    player.SetFrameBudget(20000);
    CChapterTalksSeen seen;
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);
    AddChapterTalkRoute(player, steering, sight, seen);
    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    ExpectTheTalks(seen);
}

INSTANTIATE_TEST_SUITE_P(Installations, ChapterTalkBySightTest,
                         ::testing::Values(CInstallation::kLooseFiles, CInstallation::kArchives),
                         InstallationParamName);

} // namespace chapter_talk_by_sight_test
} // namespace
