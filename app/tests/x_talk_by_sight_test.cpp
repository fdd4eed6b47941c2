// The keeper, and the chapter's guard, talked to by a person at a window of a virtual X server,
// by sight: the routes by sight of the queued plays, steered by the window's picture read after
// each frame the program shows, with the arrows, the action and confirm keys sent through the X
// server. In real time a walk ends a little short of or past where the queued play's does, and
// the tries after an unanswered press may bring the hero round the character: the sides the
// talks came from are printed, the queued plays check them.
// The play's steering first: the X headers that the window tests use define names it has.
#include "chapter_talks.h"
#include "installations.h"
#include "keeper_talks.h"

// clang-format off
#include "demo_screens.h"
// clang-format on

#include "window_route.h"

#include <gtest/gtest-spi.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace x_talk_by_sight_test {

using namespace program_test;
using namespace game_play;

// The answers from any side the hero was found at, 0 to 180 degrees round from the front: these
// bounds fail where he was not found.
constexpr CAnswerSides kAnySide{-0.5f, -0.5f, 180.5f};

// Any side takes every side round the character, and fails where the hero was not found, or
// stood on the character's point, saying so with the side.
TEST(TalkSides, AnySideIsASideTheHeroWasFoundAt) {
    ExpectTheSides("keeper", 0.0f, 180.0f, kAnySide);
    ExpectTheSides("keeper", 180.0f, 0.0f, kAnySide);
    for (const float lost : {-1.0f, std::nanf("")}) {
        EXPECT_NONFATAL_FAILURE(ExpectTheSides("keeper", lost, 90.0f, kAnySide),
                                "the hero was not found when the keeper first answered");
        EXPECT_NONFATAL_FAILURE(ExpectTheSides("keeper", 90.0f, lost, kAnySide),
                                "the hero was not found when the keeper answered again");
    }
    // Bounds that ask a side hold a found side to them.
    constexpr CAnswerSides kBehindThenASide{110.0f, 45.0f, 135.0f};
    EXPECT_NONFATAL_FAILURE(ExpectTheSides("sage", 100.0f, 90.0f, kBehindThenASide), "sage");
    EXPECT_NONFATAL_FAILURE(ExpectTheSides("sage", 150.0f, 140.0f, kBehindThenASide), "sage");
}

// A route by sight in the window, in a child process of its own: the steps that `addSteps` adds
// steer by the window's picture; its exit code, 0 once every step is reached and what `expect`
// checks holds, 6 when a check failed. The steps it reached and the presses it made, each with its
// look and time, are printed whether it passes or not: a long run shows where its time went.
int PlayBySight(const CProgramFolder& folder, const std::string& server,
                const std::function<void(CPlayer&, CSightSteering&, const CSight&)>& addSteps,
                const std::function<void()>& expect, const fs::path& install = {}) {
    CRouteAlbum album;
    const int code = RunInChild([&] {
        std::unique_ptr<CSight> sight;
        std::unique_ptr<CSightSteering> steering;
        PlayTheRouteInTheWindow(
            folder, server, album, kPaceOfThePlay,
            [&](CPlayer& player, CSteering&, CPlayHost*& frames) {
                sight = std::make_unique<CSight>(frames);
                steering = std::make_unique<CSightSteering>(player, *sight);
                addSteps(player, *steering, *sight);
            },
            [&] {
                expect();
                return ::testing::Test::HasFailure() ? 6 : 0;
            },
            true, install);
    });
    std::printf("%s", ReadText(folder.Errors()).c_str());
    return code;
}

// The keeper's route on the installation as the game ships it, from the login screen.
TEST_F(ProgramTest, APersonTalksToTheKeeperInAWindowBySight) {
    CProgramFolder& folder = *m_pFolder;
    const fs::path install = folder.Root() / "install";
    ASSERT_TRUE(LinkArchivedInstallation(install)) << ArchivedDemo();
    CTalkRouteSeen seen;
    EXPECT_EQ(PlayBySight(
                  folder, ServerName(),
                  [&seen](CPlayer& player, CSightSteering& steering, const CSight& sight) {
                      AddTalkRoute(player, steering, sight, seen);
                  },
                  [&seen] { ExpectTheKeepersTalks(seen, kAnySide); }, install),
              0);
    ForgetTheDisc();
}

// The guard's route on the loose files, continued from the autosave after the intro.
TEST_F(ProgramTest, APersonTalksToTheGuardInAWindowBySight) {
    CProgramFolder& folder = *m_pFolder;
    ASSERT_EQ(MakeAutosave(folder), 0) << "the demo could not be played past its intro";
    CChapterTalksSeen seen;
    EXPECT_EQ(PlayBySight(
                  folder, ServerName(),
                  [&seen](CPlayer& player, CSightSteering& steering, const CSight& sight) {
                      ContinueFromTheLogin(player);
                      PickTheCross(player, steering, sight);
                      player.Add(
                          "the guard in sight", [&sight] { return sight.Find(IsGuard).count > 8; },
                          [] {});
                      TalkToTheGuard(player, steering, sight, seen);
                  },
                  [&seen] {
                      ExpectTheAnswers("guard", seen.guard, kAnySide);
                      EXPECT_EQ(seen.guardAway, kDialogClosed);
                      EXPECT_EQ(seen.offers, 2);
                  }),
              0);
}

} // namespace x_talk_by_sight_test
} // namespace
