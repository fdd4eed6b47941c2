/*
 * Runs a whole game against the fixture's fakes and checks what its frames do to the state, the
 * draw mode, the drawn pixels and the calls recorded by the world and the log. A test prepares
 * scripts and settings, calls Begin, clears the recorded calls where it needs a fresh count, then
 * drives Run, Draw and Tick itself. State changes show in Run while fades start and end in Draw,
 * so a test that crosses a fade has to alternate the two. Tests that loop over cases reset m_pGame
 * before the next Begin.
 */
#include "adventure/message.h"
#include "foundation/archive.h"
#include "game_fixture.h"

namespace {

class GameRunTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The autosave test looks for its file in this folder.
        std::filesystem::create_directories(m_Root + "/Archive/USER01");
        // The two lambdas below capture nothing and reach the fakes through these statics. They
        // are assigned again at each SetUp because every test gets a new fixture object; an
        // initialiser alone would run once and leave them pointing into a destroyed one.
        static CFakeTextDevice* device = nullptr;
        device = &m_Text;
        static CFakeShellSystem* system = nullptr;
        system = &m_System;
        GetGameLinks().GetScreenDC = [] { return device->CreateImageDC(system->GetScreenImage()); };
        GetGameLinks().ReleaseScreenDC = [](CDeviceContext* dc) { device->DeleteDC(dc); };
    }
    // The name is given without the $ it has in the script. A negative number means that the
    // interpreter has no such variable.
    uint32_t Var(const char* name) {
        CInterp* interp = m_pGame->GetInterp();
        const int number = interp->FindVariable(2, name);
        EXPECT_GE(number, 0) << name;
        return interp->GetVar(static_cast<uint32_t>(number));
    }
    // Compares whole call texts, so "Step" does not count a call recorded with arguments.
    int Count(const std::string& call) const {
        const auto& calls = m_Fakes.m_pWorld->m_Services.m_Calls;
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    // Reads one 16-bit pixel of the fake screen; the address is used only between Lock and Unlock.
    uint16_t Pixel(int x, int y) {
        CImage& screen = m_System.m_Screen;
        screen.Lock(0);
        const uint16_t value = *reinterpret_cast<uint16_t*>(screen.PixelAddress(x, y));
        screen.Unlock();
        return value;
    }
};

// What the interpreter's step result does to the play state.
TEST_F(GameRunTest, InterpreterResultsMoveThePlayState) {
    struct Row {
        const char* loop;
        bool epilogue;
        int run;
        int state;
        int subState;
    };
    // A plain ENDC ends the process (Run answers 2), but with the epilogue flag it leads to the
    // epilogue instead. The fourth row closes LOOP itself and opens an EXIT section, which the
    // SECTION END appended below closes: its OVER 2 does not turn the ending into a game over.
    const Row rows[] = {
        {"OVER 3\n", false, 1, CGame::kGameOver, CGame::kGameOverWait},
        {"ENDC\n", false, 2, CGame::kEnding, CGame::kEndingDone},
        {"ENDC\n", true, 1, CGame::kEpilogue, 0},
        {"ENDC\nSECTION END\nSECTION EXIT\nOVER 2\n", false, 2, CGame::kEnding, CGame::kEndingDone},
        {"", false, 1, CGame::kPlay, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.loop);
        SetScripts(std::string("SECTION LOOP\n") + row.loop + "SECTION END\n");
        Begin(false, false, row.epilogue);
        EXPECT_EQ(m_pGame->Run(), row.run);
        EXPECT_EQ(m_pGame->GetState(), row.state);
        EXPECT_EQ(m_pGame->GetSubState(), row.subState);
        // The operand of OVER is kept as the row: OVER 3 gives 3.
        if (row.state == CGame::kGameOver) {
            EXPECT_EQ(m_pGame->m_GameOverRow, 3u);
        }
        m_pGame.reset();
    }
}

// Result 3, then 3 s, the fade to white, 1 s of white, the fade to black, black, the scene.
TEST_F(GameRunTest, GameOverTimeline) {
    SetScripts("SECTION LOOP\nOVER 3\nSECTION END\n");
    Begin();
    m_pGame->Run();
    struct Step {
        double after;
        int subState;
        int drawMode;
    };
    // The times add up around each limit: 2.9 s is still within the 3 s wait and 0.2 more makes
    // 3.1; later 0.9 s is within the 1 s of white and 0.2 more makes 1.1.
    const Step steps[] = {
        {2.9, CGame::kGameOverWait, CGame::kDrawWorld},
        {0.2, CGame::kGameOverToWhite, CGame::kDrawWorld},
        {1.6, CGame::kGameOverWhite, CGame::kDrawWhite},
        {0.9, CGame::kGameOverWhite, CGame::kDrawWhite},
        {0.2, CGame::kGameOverToBlack, CGame::kDrawWhite},
        {1.6, CGame::kGameOverBlack, CGame::kDrawBlack},
        {0.1, CGame::kGameOverScene, CGame::kDrawWorld},
    };
    // The first Draw lets a fade whose time is up finish, Run then sees it finished and moves the
    // sub-state, and the second Draw starts the next fade so that the following Tick counts
    // against it.
    for (const Step& step : steps) {
        Tick(step.after);
        m_pGame->Draw(); // a fade ends in a draw
        EXPECT_EQ(m_pGame->Run(), 1);
        m_pGame->Draw(); // and starts in one
        EXPECT_EQ(m_pGame->GetSubState(), step.subState) << step.after;
        EXPECT_EQ(m_pGame->GetDrawMode(), step.drawMode) << step.after;
    }
    // The last step has moved the engine to the quest and chapter of the game over scene.
    EXPECT_EQ(m_pGame->GetEngine()->GetQuest(), 10u);
    EXPECT_EQ(m_pGame->GetEngine()->GetChapter(), 98u);
    // A click ends the scene: a fade to black, then the process goes.
    m_pGame->OnLButtonUp(0, 0, 0);
    m_pGame->Run();
    EXPECT_EQ(m_pGame->GetState(), CGame::kEnding);
    EXPECT_EQ(m_pGame->GetSubState(), CGame::kEndingFade);
    m_pGame->Draw();
    Tick(1.6);
    m_pGame->Draw();
    // Run answers 1 once more with the screen black, and 2 at the frame after it.
    EXPECT_EQ(m_pGame->Run(), 1);
    EXPECT_EQ(m_pGame->GetDrawMode(), CGame::kDrawBlack);
    EXPECT_EQ(m_pGame->Run(), 2);
}

TEST_F(GameRunTest, CinematicPausesWorldEngineAndInterpreterForItsLength) {
    // A single Run has to go through the film and carry on behind it: 1 before CPC and 10 after
    // make the 11 expected below. Stopping at the film would leave 1.
    SetScripts("SECTION DECLARE\n$n\nSECTION END\nSECTION LOOP\nADD $n, 1\nCPC \"film\"\n"
               "ADD $n, 10\nSECTION END\n");
    Begin();
    World().m_Services.ClearCalls();
    m_Fakes.m_Log.clear();
    EXPECT_EQ(m_pGame->Run(), 1);
    // The step result after it is EndCinematic's: play goes on.
    EXPECT_EQ(m_pGame->GetState(), CGame::kPlay);
    EXPECT_EQ(Var("n"), 11u);
    const CFakeWorld& calls = World().m_Services;
    EXPECT_LT(calls.IndexOf("Pause"), calls.IndexOf("Resume"));
    EXPECT_TRUE(Logged("Hud.Suspend"));
    EXPECT_FALSE(m_pGame->m_bHidden);
}

TEST_F(GameRunTest, PauseKeyStopsTheFrameAndDrawsThePauseText) {
    Begin();
    // The release of key 117 toggles the pause: this one sets it, the second one below lifts it
    // and the world steps again.
    m_pGame->OnKeyUp(117, 0, 0);
    EXPECT_TRUE(m_pGame->IsPaused());
    World().m_Services.ClearCalls();
    m_Text.m_Calls.clear();
    Frames(3);
    EXPECT_EQ(Count("Step"), 0);
    ASSERT_FALSE(m_Text.m_Calls.empty());
    EXPECT_EQ(m_Text.m_Calls.back().text, u"PAUSE");
    EXPECT_EQ(m_Text.m_Calls.back().colour, 0xFFC8C800u);
    m_pGame->OnKeyUp(117, 0, 0);
    Frames(1);
    EXPECT_GT(Count("Step"), 0);
}

TEST_F(GameRunTest, TwoItemsInOneFramePlayThePickSoundOnce) {
    Begin();
    CAEngine& engine = *m_pGame->GetEngine();
    // The third argument is the page. With 0 as the fourth the item goes to Hud.AddNewItem, with 1
    // to Hud.AddItem.
    engine.m_ItemsGiven.Insert(new CSrvEvtMsg(1, 145, 0, 0));
    engine.m_ItemsGiven.Insert(new CSrvEvtMsg(1, 88, 1, 1));
    m_pGame->DrainItemMessages();
    EXPECT_TRUE(Logged("Hud.AddNewItem 0 iic0007 145 1 Cup"));
    EXPECT_TRUE(Logged("Hud.AddItem 1 iic1003 88 1 "));
    // Stays -1 if no bank holds a JPick voice, so a sound that was never loaded fails the test
    // too.
    int plays = -1;
    for (const CFakeAudio::Bank* bank : m_Fakes.m_Audio.m_Banks)
        for (const auto& voice : bank->m_Voices) {
            if (voice->m_Sample == "JPick") plays = voice->m_Plays;
        }
    EXPECT_EQ(plays, 1);
}

// The icon tables and catalogs are those of the three pages: another page is a bad message.
TEST_F(GameRunTest, ItemMessageOfAnUnknownPageGivesAnEmptyTextAndAWarning) {
    Begin();
    CAEngine& engine = *m_pGame->GetEngine();
    engine.m_ItemsGiven.Insert(new CSrvEvtMsg(1, 145, 7, 1));
    m_pGame->DrainItemMessages();
    // The two spaces after the 7 enclose an empty icon name, and the space at the end precedes an
    // empty text.
    EXPECT_TRUE(Logged("Hud.AddItem 7  145 1 "));
    ASSERT_FALSE(GameWarnings().empty());
}

TEST_F(GameRunTest, GameBaseEntriesAreCompletedAndAnUntakenSituationIsDropped) {
    Begin();
    CAEngine& engine = *m_pGame->GetEngine();
    World().m_Names[425] = {"Hero", "Knight"};
    World().m_Module = 4;
    auto message = std::make_unique<CSrvEvtMsg>(6, 12, 0, 0);
    message->m_pInfo = std::make_unique<BJInfo>();
    message->m_pInfo->m_Player = 425;
    engine.m_GameBaseEntries.Insert(message.release());
    // The fake base refuses the situation, so the entry released into the list above stays the
    // game's to delete.
    m_Fakes.m_pGameBase->m_bTakes = false;
    m_pGame->DrainJeuMessages();
    ASSERT_EQ(Log("BJeu.SetBlocTexteActive").size(), 1u);
    EXPECT_TRUE(Logged("Hud.FlashBaseJeuButton"));
    EXPECT_TRUE(m_Fakes.m_pGameBase->m_Kept.empty()); // deleted by the game, not leaked
}

TEST_F(GameRunTest, MenuQuitWritesTheAutosaveExceptDuringTheIntro) {
    // The pass without the intro comes first and leaves an autosave behind. The end of the loop
    // removes the file and clears the log, or the second pass would find the traces of the first.
    for (bool intro : {false, true}) {
        SCOPED_TRACE(intro);
        m_Fakes.m_MenuResult = CGameMenuLink::kQuit;
        Begin(intro);
        Hud().m_bMenuRequest = true;
        World().m_Services.ClearCalls();
        EXPECT_EQ(m_pGame->Run(), 1);
        EXPECT_EQ(m_pGame->GetState(), CGame::kEnding);
        EXPECT_EQ(m_pGame->GetSubState(), CGame::kEndingFade);
        EXPECT_EQ(Count("Save"), intro ? 0 : 1);
        EXPECT_EQ(std::filesystem::exists(m_Root + "/Archive/USER01/AUTOC.SAV"), !intro);
        EXPECT_TRUE(Logged(intro ? "Menu.Run 1 18" : "Menu.Run 1 30"));
        // The display stays suspended after a quit.
        EXPECT_FALSE(Logged("Hud.Resume"));
        m_pGame->Draw();
        Tick(2.0);
        m_pGame->Draw();
        EXPECT_EQ(m_pGame->Run(), 1);
        EXPECT_EQ(m_pGame->Run(), 2);
        m_pGame.reset();
        m_Fakes.m_Log.clear();
        std::filesystem::remove(m_Root + "/Archive/USER01/AUTOC.SAV");
    }
}

TEST_F(GameRunTest, VolatileInstallNeverSaves) {
    // Set before Begin, so the game has this install type from its start. The save request below
    // is then as complete as a real one, with flag and slot.
    GetShellSettings().m_InstallType = kInstallVolatile;
    Begin();
    m_pGame->m_bSaveRequest = true;
    m_pGame->m_RequestedSlot = 3;
    World().m_Services.ClearCalls();
    Frames(2);
    EXPECT_EQ(Count("Save"), 0);
}

// With both a capture fade and an iris, the fade is drawn first and the iris over it.
TEST_F(GameRunTest, CaptureFadeIsDrawnBeforeTheIris) {
    Begin();
    World().m_Services.m_Camera = true;
    m_pGame->m_bCaptureFadeRequest = true;
    m_pGame->m_Iris.Start(1500, 0xFF000000);
    m_pGame->m_bIris = true;
    m_pGame->Draw();
    // The request was taken up by this very Draw, so the pixels below come from a frame that has
    // both effects.
    EXPECT_TRUE(m_pGame->m_bCaptureFade);
    // Outside the iris' first disc the fill colour; at the centre the new area's first frame.
    EXPECT_EQ(Pixel(0, 0), 0x0000);
    EXPECT_EQ(Pixel(320, 240), 0x2222);
}

// Begin can succeed without a display; nothing asks for one afterwards.
TEST_F(GameRunTest, GameWithoutDisplayRunsAndDraws) {
    GetGameLinks().CreateHeadUpDisplay = nullptr;
    Begin();
    World().m_Services.m_Camera = true;
    m_pGame->GetEngine()->PostSignal(3);
    EXPECT_EQ(Frames(3), 1);
    // Nothing is checked after this: the test passes if the click and the draw return without a
    // display to call.
    m_pGame->OnRButtonUp(0, 0, 0);
    m_pGame->Draw();
}

} // namespace
