// The demo's first chapter played by queued input in this process: a new game whose intro ends
// at once, quest 5 chapter 1 on the Christian side.
#include "game_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace game_play;

// The intro's scene flags, as the game process numbers them: the Christian gift chosen, the
// camera moved onto its marker, the closing timer running.
constexpr size_t kChoseChristian = 5;
constexpr size_t kCameraMoved = 6;
constexpr size_t kEndTimer = 7;

// A new game, straight to the end of its intro: the opening walk is skipped by a click, then the
// intro is put where giving the cross leaves it, so that its own last step closes it, plays the
// side's movie and opens the side's first chapter with its interpreter, databases and display.
void NewGameToTheChapter(CPlayer& player) {
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); },
        [&player] { player.ClickWidget(100101); });
    player.Add(
        "the home screen", [] { return ScreenIs("Acc28"); },
        [&player] { player.ClickWidget(100101); });
    player.Add(
        "the opening walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && Game()->m_SceneStep >= 1; },
        [&player] { player.ClickAt(320, 240); });
    player.Add(
        "past the walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0]; },
        [] {
            CGame& game = *Game();
            game.m_Scene[kChoseChristian] = game.m_Scene[kCameraMoved] = true;
            game.m_Scene[kEndTimer] = true;
            game.GetWorld()->StartTimer(0);
        });
}

// The chapter is open once the side's interpreter runs quest 5 and the iris of its start has
// opened over the ford.
bool InTheChapter() {
    CGame* game = Game();
    return game && game->GetState() == CGame::kPlay && game->GetInterp() && game->GetHud() &&
           game->GetEngine()->GetQuest() == 5 && !game->m_bEngineHold && World()->HasCamera();
}

TEST_F(GamePlayTest, PlaysTheDemoChapter) {
    CPlayer player(m_Snapshots);
    NewGameToTheChapter(player);
    struct CChapter {
        unsigned quest = 0, chapter = 0, area = 0;
        int side = -1, player = 0, target = 0, lanterns = 0;
    } opened;
    player.Add("the chapter", InTheChapter, [&] {
        CAEngine& engine = *Game()->GetEngine();
        opened.quest = engine.GetQuest();
        opened.chapter = engine.GetChapter();
        opened.area = engine.GetArea();
        opened.side = Game()->GetSide();
        opened.player = World()->GetPlayerID();
        World()->GetTargetID(opened.target);
        opened.lanterns = engine.GetInventoryCount(CGame::kHero, 0);
        player.Wait(5);
        player.Snapshot("01-the-ford");
    });
    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    EXPECT_EQ(opened.quest, 5u);
    EXPECT_EQ(opened.chapter, 1u);
    EXPECT_EQ(opened.area, 10u);
    EXPECT_EQ(opened.side, 1);
    // The hero in control and followed by the camera, the lantern in his objects.
    EXPECT_EQ(opened.player, CGame::kHero);
    EXPECT_EQ(opened.target, CGame::kHero);
    EXPECT_EQ(opened.lanterns, 1);
    EXPECT_EQ(player.GetWritten(), (std::vector<std::string>{"01-the-ford"}));
}

} // namespace
