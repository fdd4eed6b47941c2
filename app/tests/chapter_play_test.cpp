// The whole demo played by queued input in this process: a new game, its intro played to its
// end, quest 5 chapter 1 on the Christian side played as a player, saved from the in-game menu,
// quit to the home screen and continued; the continued game holds what was saved. The play runs
// with "3D acceleration" off (the software display) and on (the OpenGL device), and the two
// plays' pictures agree.
#include "chapter_steps.h"
#include "game_player.h"

#include "foundation/archive.h"
#include "frontend/base_jeu.h"
#include "script/interp.h"
#include "shell/process_layer.h"
#include "testing/demo_quest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace chapter_play_test {

using namespace game_play;

// The journal's entry that the sage's gift unlocks on the Christian side: block 501.
constexpr int kJournalEntry = 501;

TEST_P(GamePlayOnDisplayTest, PlaysTheDemoChapterSavesQuitsAndContinues) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    NewGamePlayedToTheChapter(player, steering);

    struct CChapter {
        unsigned quest = 0, chapter = 0, area = 0;
        int side = -1, player = 0, target = 0;
        std::vector<int> objects;
        std::string display;
    } opened;
    player.Add("the chapter", InTheChapter, [&] {
        opened.display = DisplayInUse();
        CAEngine& engine = *Game()->GetEngine();
        opened.quest = engine.GetQuest();
        opened.chapter = engine.GetChapter();
        opened.area = engine.GetArea();
        opened.side = Game()->GetSide();
        opened.player = World()->GetPlayerID();
        World()->GetTargetID(opened.target);
        opened.objects = Inventory(kObjects);
        player.Wait(5);
        player.Snapshot("10-the-ford");
    });

    // Down held a moment: the hero steps back, against the way he faces.
    CPlace beforeBack, afterBack;
    player.Add(
        "a step back", [] { return InTheChapter() && World()->IsStandby(-1); },
        [&] {
            beforeBack = PlaceOf(CGame::kHero);
            steering.StepBack(player, 12);
        });
    player.Add(
        "stepped back", [] { return World()->IsStandby(-1); },
        [&] { afterBack = PlaceOf(CGame::kHero); });

    // The cross lies in the grass: the hero walks to it and picks it up; the item bar announces it.
    std::vector<int> picked, pickRows;
    player.Add(
        "at the cross", [&] { return steering.TowardEntity(kCrossInTheGrass, 1.0f); },
        [&] { player.Key(kSpaceKey); });
    player.Add(
        "the cross picked", [] { return Inventory(kObjects).size() == 2; },
        [&] {
            picked = Inventory(kObjects);
            pickRows = ItemBarRows();
            player.Snapshot("11-the-cross-picked");
        });

    // The chapter's event: by the standing stones the hero looks at them; the narrator speaks
    // and the stones become a subject to talk about.
    struct CLooked {
        unsigned count = 0;
        std::vector<int> clues, rows;
        uint32_t variable = 0;
    } looked;
    player.Add(
        "by the stones", [&] { return steering.Toward(kStones.x, kStones.z, 1.2f); },
        [&] { player.Key(kSpaceKey); });
    player.Add(
        "the stones looked at",
        [] { return FindGameEvent(kLookEvent)->m_Count > 0 && !Inventory(kClues).empty(); },
        [&] {
            looked.count = FindGameEvent(kLookEvent)->m_Count;
            looked.clues = Inventory(kClues);
            looked.rows = ItemBarRows();
            looked.variable = Game()->GetInterp()->GetVar(0);
            player.Snapshot("12-the-stones");
        });

    // The conversation: the sage turns to the hero who comes to him; the action key greets him,
    // then the stones are asked about and the cross shown from the panel's pages. He gives it
    // back with his key and the journal tells of it.
    GreetTheSage(player, steering, [&] { player.Snapshot("13-the-conversation"); });
    player.Add("the greeting's end", Talked(player), [] {});
    // In the conversation the right click opens the panel, whose pages offer what the hero has.
    Offer(player, "the stones", "IDCOMMUTATEURINDIC", kStonesSubject);
    player.Add("the answer about the stones", Talked(player), [] {});
    Offer(player, "the cross", "IDCOMMUTATEUROBJ", kCross);
    struct CGiven {
        std::vector<int> objects, rows;
        uint32_t variable = 0;
        bool journal = false;
    } given;
    player.Add("the cross given", Talked(player), [&] {
        given.objects = Inventory(kObjects);
        given.rows = ItemBarRows();
        given.variable = Game()->GetInterp()->GetVar(1);
        auto* journal = dynamic_cast<CIntBaseJeu*>(Game()->GetGameBase());
        given.journal = journal && journal->GetBlocTexteBJInfo(501) != nullptr;
        player.Snapshot("14-the-key");
    });

    // Saved from the in-game menu into the first free slot: the menu's save button opens the save
    // screen.
    CGameState saved;
    // The side, quest and chapter in the header of the save in slot 1.
    std::vector<unsigned> slotHeader;
    OpenTheMenu(player, "the save");
    player.Add(
        "the in-game menu", [] { return ScreenIs("MJe26"); },
        [&] {
            player.Wait(2);
            player.Snapshot("15-menu");
            player.ClickWidget(100103);
        });
    player.Add(
        "the save screen", [] { return ScreenIs("Sav26"); },
        [&] {
            player.Wait(2);
            player.Snapshot("16-save-screen");
            player.ClickWidget(100102);
        });
    const fs::path archive = m_Root / "demo" / "Archive";
    const auto saveFile = [archive](const char* name) {
        if (!fs::exists(archive)) return false;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(archive))
            if (entry.path().filename() == name) return true;
        return false;
    };
    player.Add(
        "the game saved",
        [&] { return !ModalScreen() && Game() && !Game()->m_bSaveRequest && saveFile("G01P.SAV"); },
        [&] {
            saved = CGameState::Read(kJournalEntry);
            if (ReadSaveHeader("Archive\\", 1, 1, 'P', false)) {
                const CSaveHeader& header = GetSaveHeader();
                slotHeader = {header.m_Side, header.m_Quest, header.m_Chapter};
                ReleaseSaveReader();
            }
        });

    // Quit from the menu, which writes the autosave, then continue from the home screen, which
    // resumes it: nothing moved between the two saves, so the continued game is the saved one.
    OpenTheMenu(player, "the quit");
    player.Add(
        "the in-game menu again", [] { return ScreenIs("MJe26"); },
        [&] { player.ClickWidget(100104); });
    bool continueEnabled = false;
    player.Add(
        "home after the quit", [] { return !Game() && ScreenIs("Acc28"); },
        [&] {
            const CWidgetObjet* resume = ModalScreen()->FindWidget(100102);
            continueEnabled = resume && resume->IsEnabled();
            player.ClickWidget(100102);
        });
    CGameState continued;
    std::string continuedDisplay;
    player.Add("the continued game", InTheChapter, [&] {
        continuedDisplay = DisplayInUse();
        continued = CGameState::Read(kJournalEntry);
        player.Wait(5);
        player.Snapshot("17-continued");
    });

    const int code = Play(player);
    ExpectNoError();
    for (const std::string& message : m_pHost->GetMessages())
        EXPECT_EQ(message.find("sauvegarde"), std::string::npos) << message;
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());

    // The player's choice holds in the chapter, and again after the home screen.
    EXPECT_EQ(opened.display, DisplayName(GetParam()));
    EXPECT_EQ(continuedDisplay, DisplayName(GetParam()));
    EXPECT_EQ(opened.quest, 5u);
    EXPECT_EQ(opened.chapter, 1u);
    EXPECT_EQ(opened.area, 10u);
    EXPECT_EQ(opened.side, 1);
    // The hero in control and followed by the camera, the lantern in his objects.
    EXPECT_EQ(opened.player, CGame::kHero);
    EXPECT_EQ(opened.target, CGame::kHero);
    EXPECT_EQ(opened.objects, (std::vector<int>{0}));

    // A step of the back-step lasts 18 frames of its animation, 5 frames of the play: the key
    // held 12 frames takes at least two steps of 0.35 and ends the one it is in.
    const float back =
        (afterBack.x - beforeBack.x) * beforeBack.fx + (afterBack.z - beforeBack.z) * beforeBack.fz;
    EXPECT_LT(back, -0.6f);
    EXPECT_GT(back, -1.5f);

    // Steered by the arrows through the village and the ford, the hero was in the picture at every
    // frame, and each place was seen through one camera.
    EXPECT_EQ(steering.GetOutOfPicture(), std::vector<std::string>{});
    EXPECT_EQ(steering.GetCameras(), (std::vector<std::string>{"village04", "gue01"}));

    EXPECT_EQ(picked, (std::vector<int>{0, kCross}));
    EXPECT_EQ(pickRows, (std::vector<int>{0}));

    EXPECT_EQ(looked.count, 1u);
    EXPECT_EQ(looked.clues, (std::vector<int>{kStonesSubject}));
    EXPECT_EQ(looked.rows, (std::vector<int>{1}));
    EXPECT_EQ(looked.variable, 1u);

    // The cross shown to the sage came back with his key: the item bar announces them, the
    // journal's entry of the quest is unlocked.
    EXPECT_EQ(given.objects, (std::vector<int>{0, kCross, kKey}));
    EXPECT_EQ(given.rows, (std::vector<int>{0}));
    EXPECT_EQ(given.variable, 1u);
    EXPECT_TRUE(given.journal);

    EXPECT_EQ(slotHeader, (std::vector<unsigned>{1, 5, 1}));
    EXPECT_TRUE(saveFile("AUTOP.SAV"));
    EXPECT_TRUE(continueEnabled);
    EXPECT_EQ(saved.objects, given.objects);
    EXPECT_TRUE(saved.journalEntry);
    for (const auto& topic : saved.topics) EXPECT_TRUE(topic.first);
    ExpectSameState(saved, continued, "the continued game");
    EXPECT_EQ(player.GetWritten(),
              (std::vector<std::string>{"07-the-keeper-speaks", "08-the-cross-picked",
                                        "09-the-choice", "10-the-ford", "11-the-cross-picked",
                                        "12-the-stones", "13-the-conversation", "14-the-key",
                                        "15-menu", "16-save-screen", "17-continued"}));
    CompareWithTheOtherDisplay();
}

// Every play of the fixture, on each display.
INSTANTIATE_TEST_SUITE_P(Displays, GamePlayOnDisplayTest,
                         ::testing::Values(CDisplayChoice::kSoftware, CDisplayChoice::kDevice),
                         DisplayParamName);

} // namespace chapter_play_test
} // namespace
