// The demo played from the login screen through the intro, by queued input in this process. The
// play that takes the large screen runs on both displays a player can choose.
#include "game_player.h"

#include "shell/mouse.h"
#include "shell/process_layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace game_play_test {

using namespace game_play;

// The intro on the large screen (800 x 600), where the panorama and the meshes cover more pixels
// than in the chapter's 640 x 480.
TEST_P(GamePlayOnDisplayTest, PlaysTheIntroAndQuitsItFromTheInGameMenu) {
    CPlayer player(m_Snapshots);
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); },
        [&] {
            player.Wait(3);
            player.Snapshot("01-login");
            player.ClickWidget(100101);
        });
    player.Add(
        "the home screen", [] { return ScreenIs("Acc28"); },
        [&] {
            player.Wait(3);
            player.Snapshot("02-home");
            player.ClickWidget(100104);
        });
    // The in-game menu of the demo exists at 800 x 600: the options' large screen.
    player.Add(
        "the options", [] { return ScreenIs("Opt28"); },
        [&] {
            player.ClickWidget(100118);
            player.Wait(2);
            player.ClickWidget(100111);
        });
    player.Add(
        "the home screen again", [] { return ScreenIs("Acc28"); },
        [&] { player.ClickWidget(100101); });
    player.Add(
        "the intro", [] { return Game() && Game()->GetState() == CGame::kIntro; },
        [&] {
            player.Wait(10);
            player.Snapshot("03-intro");
        });
    // A click anywhere in the first steps of the opening walk skips it to the hero at the
    // dialogue's box; the pointer is hidden meanwhile.
    player.Add(
        "the opening walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && Game()->m_SceneStep >= 1; },
        [&] {
            const auto* mouse = dynamic_cast<const CMouse*>(FindProcess("Mouse"));
            EXPECT_TRUE(mouse && !mouse->m_bVisible);
            player.ClickAt(320, 240);
        });
    // What the skip leaves: the intro's quest and chapter, the hero in control, the panel free
    // and the conversation with the keeper open to him.
    struct CIntro {
        unsigned quest = 0, chapter = 0;
        int player = 0;
        bool panelLocked = true, dialogActive = false;
        std::string display;
        int width = 0;
    } intro;
    player.Add(
        "past the walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0]; },
        [&] {
            CAEngine& engine = *Game()->GetEngine();
            intro.display = DisplayInUse();
            intro.width = int(DisplayWidth);
            intro.quest = engine.GetQuest();
            intro.chapter = engine.GetChapter();
            intro.player = World()->GetPlayerID();
            intro.panelLocked = Game()->m_bPanelLocked;
            auto* server = dynamic_cast<SrvEvt*>(&engine.GetServer());
            const Event* dialog = server ? server->FindEvent(14) : nullptr;
            intro.dialogActive = dialog && dialog->IsActive();
            player.Wait(5);
            player.Snapshot("04-past-the-walk");
        });
    // A right click slides the panel up; its menu button opens the in-game menu, whose quit
    // during the intro ends the game without an autosave, back to the home screen.
    player.Add(
        "the panel", [] { return Game() && Game()->GetHud(); },
        [&] {
            player.ClickAt(400, 300, 1);
            player.Wait(20);
        });
    player.Add(
        "the panel's menu button",
        [] { return Game() && Game()->GetHud() && Game()->GetHud()->IsInfoPanelOpen(); },
        [&] { player.ClickNamedWidget("IDBOUTONMENU"); });
    player.Add(
        "the in-game menu", [] { return ScreenIs("MJe28"); },
        [&] {
            player.Wait(2);
            player.Snapshot("05-menu");
            player.ClickWidget(100104);
        });
    bool autosaved = true, continueEnabled = true;
    player.Add(
        "home after the quit", [] { return !Game() && ScreenIs("Acc28"); },
        [&] {
            autosaved = AutosaveExists(m_Root / "demo" / "Archive");
            const CWidgetObjet* resume = ModalScreen()->FindWidget(100102);
            continueEnabled = resume && resume->IsEnabled();
            player.Wait(3);
            player.Snapshot("06-home-after-quit");
            player.ClickWidget(100101);
        });
    // The play ends in a new game, outside any modal screen.
    player.Add(
        "a new game again", [] { return Game() && Game()->GetState() == CGame::kIntro; }, [] {});
    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    EXPECT_EQ(intro.display, DisplayName(GetParam()));
    EXPECT_EQ(intro.width, 800);
    EXPECT_EQ(intro.quest, 20u);
    EXPECT_EQ(intro.chapter, 3u);
    EXPECT_EQ(intro.player, CGame::kHero);
    EXPECT_FALSE(intro.panelLocked);
    EXPECT_TRUE(intro.dialogActive);
    EXPECT_FALSE(autosaved);
    EXPECT_FALSE(continueEnabled);
    EXPECT_EQ(player.GetWritten(),
              (std::vector<std::string>{"01-login", "02-home", "03-intro", "04-past-the-walk",
                                        "05-menu", "06-home-after-quit"}));
    CompareWithTheOtherDisplay({"step-03-the-options.tga"});
}

// A new game's intro played to its end as a player plays it: the walk skipped, the keeper's
// greeting heard, the cross picked from the ground beside the mistletoe and given to the keeper,
// which chooses the Christian side; the intro hands over to the first chapter of quest 5.
TEST_F(GamePlayTest, PlaysTheIntroToTheFirstChapter) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    NewGamePlayedToTheChapter(player, steering);
    // The intro over: the first chapter of quest 5 on the side the gift chose.
    struct CChapter {
        unsigned quest = 0, chapter = 0;
        int side = -1, player = 0;
        bool interpreter = false, crossKept = true, hud = false;
    } chapter;
    player.Add(
        "the first chapter",
        [] {
            return Game() && Game()->GetState() == CGame::kPlay &&
                   Game()->GetEngine()->GetChapter() == 1;
        },
        [&] {
            CGame& game = *Game();
            chapter.quest = game.GetEngine()->GetQuest();
            chapter.chapter = game.GetEngine()->GetChapter();
            chapter.side = game.GetSide();
            chapter.player = World()->GetPlayerID();
            chapter.interpreter = game.GetInterp() != nullptr;
            chapter.crossKept = game.GetEngine()->OwnsItem(CGame::kHero, 0, 145);
            chapter.hud = game.GetHud() != nullptr;
            // The new chapter opens from black through the iris.
            player.Wait(25);
            player.Snapshot("10-the-first-chapter");
        });
    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    EXPECT_EQ(chapter.quest, 5u);
    EXPECT_EQ(chapter.chapter, 1u);
    EXPECT_EQ(chapter.side, 1);
    EXPECT_EQ(chapter.player, CGame::kHero);
    EXPECT_TRUE(chapter.interpreter);
    EXPECT_FALSE(chapter.crossKept);
    EXPECT_TRUE(chapter.hud);
    EXPECT_EQ(player.GetWritten(),
              (std::vector<std::string>{"07-the-keeper-speaks", "08-the-cross-picked",
                                        "09-the-choice", "10-the-first-chapter"}));
}

} // namespace game_play_test
} // namespace
