/*
 * Drives a begun game through its key, mouse, area, landscape and save handlers, then reads the
 * outcome from the game's own fields and from what the fakes recorded. Calls on the world land in
 * m_Services.m_Calls, while calls on the head-up display and the databases land in m_Fakes.m_Log.
 * Both lists also fill while Begin runs, so a test clears the one it examines just before the step
 * under test. Time moves only by hand, through Tick or Frames and the 50 ms added at each flip.
 */
#include "foundation/archive.h"
#include "game_fixture.h"
#include "shell/picture_screen.h"

#include <fstream>
#include <sstream>

namespace {

class GameInputTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The base fixture registers Archive\USER01 with the fake machine only. Saves are written
        // to the real disk under m_Root, so the folder has to exist there as well.
        std::filesystem::create_directories(m_Root + "/Archive/USER01");
    }
    // Matches the whole recorded text, argument included, so "SetRunFlag 1" and "SetRunFlag 0" are
    // counted apart. Needs a begun game, since it goes through m_pWorld unchecked.
    int Count(const std::string& call) const {
        const auto& calls = m_Fakes.m_pWorld->m_Services.m_Calls;
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    // A save that cannot be opened reads as an empty string, so a test comparing two saves must
    // first check that one is not empty.
    std::string ReadSave(const char* name) {
        std::ifstream file(m_Root + "/Archive/USER01/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
};

TEST_F(GameInputTest, KeyTable) {
    Begin();
    CAEngine& engine = *m_pGame->GetEngine();
    World().m_Services.ClearCalls();
    m_pGame->OnKeyDown(42, 0, 0);
    EXPECT_TRUE(m_pGame->m_bRunKey);
    for (int shift : {42, 54, 123}) {
        m_pGame->OnKeyDown(shift, 0, 0);
        EXPECT_FALSE(m_pGame->OnKeyUp(shift, 0, 0));
        EXPECT_FALSE(m_pGame->m_bRunKey);
    }
    // One press before the loop and three inside it give 4, against three releases. Key 42 is
    // pressed twice before its first release, and the repeat is passed on to the world too.
    EXPECT_EQ(Count("SetRunFlag 1"), 4);
    EXPECT_EQ(Count("SetRunFlag 0"), 3);
    m_pGame->OnKeyUp(28, 0, 0);
    EXPECT_TRUE(engine.m_ConfirmFlag);
    m_pGame->OnKeyUp(57, 0, 0);
    EXPECT_TRUE(engine.m_ActionFlag);
    // Any other key does nothing; no key is consumed.
    World().m_Services.ClearCalls();
    EXPECT_FALSE(m_pGame->OnKeyUp(30, 0, 0));
    EXPECT_FALSE(m_pGame->OnKeyDown(30, 0, 0));
    EXPECT_TRUE(World().m_Services.m_Calls.empty());
}

// Kept as stated: the pause key holds the world only; the interpreter's clock keeps running.
TEST_F(GameInputTest, DeleteTwicePausesAndResumesTheWorldOnly) {
    Begin();
    CInterp& interp = *m_pGame->GetInterp();
    World().m_Services.ClearCalls();
    const double before = interp.GetElapsed();
    m_pGame->OnKeyUp(117, 0, 0);
    EXPECT_TRUE(m_pGame->IsPaused());
    EXPECT_TRUE(World().m_bPaused);
    Tick(2.0);
    // The interpreter reads the hand-moved clock, so the two-second tick shows up in full although
    // the world is paused.
    EXPECT_NEAR(interp.GetElapsed() - before, 2.0, 1e-9);
    m_pGame->OnKeyUp(117, 0, 0);
    EXPECT_FALSE(m_pGame->IsPaused());
    EXPECT_FALSE(World().m_bPaused);
    EXPECT_EQ(World().m_Services.m_Calls, (std::vector<std::string>{"Pause", "Resume"}));
}

TEST_F(GameInputTest, RightClickDuringSequenceOrLockedPanelOnlySetsTheClick) {
    // Nothing in this script sets $done, so the loop section keeps asking for CTR 4, whose
    // SYNCTIME holds the sequence open while the click arrives.
    SetScripts("SECTION DECLARE\n$done\nSECTION END\nSECTION LOOP\nIF $done = 0\n{\nRUN 4\n"
               "}\nSECTION END\nSECTION CTR\nCTR\n{\nID 4\nPROG\n{\nSYNCTIME 100\n}\n}\n"
               "SECTION END\n");
    Begin();
    // The sequence starts from the loop section, so one run is needed before the click; without it
    // the click would meet an idle interpreter.
    m_pGame->Run();
    ASSERT_TRUE(m_pGame->GetInterp()->IsCtrRunning());
    m_Fakes.m_Log.clear();
    m_pGame->OnRButtonUp(0, 0, 0);
    EXPECT_TRUE(m_pGame->m_bClick);
    EXPECT_TRUE(Log("Hud.ToggleInfoPanel").empty());

    SetScripts("SECTION LOOP\nSECTION END\n");
    Begin();
    m_pGame->m_bPanelLocked = true;
    m_Fakes.m_Log.clear();
    m_pGame->OnRButtonUp(0, 0, 0);
    EXPECT_TRUE(m_pGame->m_bClick);
    EXPECT_TRUE(m_Fakes.m_Log.empty());
    // Unlocked: the pointer shows as the hidden panel opens.
    m_pGame->m_bPanelLocked = false;
    m_pGame->OnRButtonUp(0, 0, 0);
    EXPECT_TRUE(Logged("Hud.ToggleInfoPanel"));
    // In dialogue mode the same click closes the panel instead of toggling it, and the full log
    // comparison shows nothing else was called.
    m_pGame->m_bDialogueMode = true;
    m_Fakes.m_Log.clear();
    m_pGame->OnRButtonUp(0, 0, 0);
    EXPECT_EQ(m_Fakes.m_Log, (std::vector<std::string>{"Hud.CloseInfoPanel"}));
}

// Areas 112 and 0 (entered or left) cross-fade from the captures and show no title picture.
TEST_F(GameInputTest, AreaChangesFadeByTheAreasOnBothSides) {
    struct Row {
        unsigned from;
        unsigned to;
        bool capture;
    };
    const Row rows[] = {{5, 112, true}, {112, 5, true}, {0, 5, true}, {5, 0, true}, {5, 6, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + " -> " + std::to_string(row.to));
        Begin();
        // OnAreaExit is given the destination, so the area being left must come from the world. It
        // is set to row.from here and moved to row.to only after the exit, as in a real change.
        World().m_Services.SetArea(row.from);
        m_System.m_FlipCount = 0;
        m_pGame->OnAreaExit(row.to, true);
        EXPECT_EQ(m_pGame->m_LastArea, static_cast<int>(row.from));
        World().m_Services.SetArea(row.to);
        m_pGame->OnAreaEntered(row.to, 1);
        EXPECT_EQ(m_pGame->m_bCaptureFadeRequest, row.capture);
        // The fade to black presents its levels; the cross-fade waits for the next draw.
        EXPECT_EQ(m_System.m_FlipCount > 0, !row.capture);
        // The button follows the destination alone: 5 -> 112 turns it off, while 112 -> 5 turns it
        // on although both cross-fade.
        EXPECT_TRUE(Logged(row.to == 112 || row.to == 0 ? "Hud.SetMainButtonActive 0"
                                                        : "Hud.SetMainButtonActive 1"));
        // Assigning a new game in Begin would construct it while the old one still lives, so the
        // old one goes first. The log is emptied because Logged searches all of it and would
        // accept a call from an earlier row.
        m_pGame.reset();
        m_Fakes.m_Log.clear();
    }
}

// After a quest start the area change fades to black first, then the iris opens over 1500 ms
// while only the world steps.
TEST_F(GameInputTest, QuestStartFadesThenOpensTheIris) {
    // Each pass of the loop section adds 1 to $n, which makes the variable a step counter:
    // unchanged means the interpreter stood still.
    SetScripts("SECTION DECLARE\n$n\nSECTION END\nSECTION LOOP\nADD $n, 1\nSECTION END\n");
    Begin();
    World().m_Services.m_Camera = true;
    EXPECT_TRUE(m_pGame->OnQuestBegin(5, 1));
    World().m_Services.SetArea(5);
    m_pGame->m_LastArea = 4;
    m_System.m_FlipCount = 0;
    m_pGame->OnAreaEntered(6, 1);
    EXPECT_GT(m_System.m_FlipCount, 0);
    EXPECT_TRUE(m_pGame->m_bIris);
    EXPECT_FALSE(m_pGame->m_bQuestStarted);
    CInterp& interp = *m_pGame->GetInterp();
    const uint32_t before = interp.GetVar(static_cast<uint32_t>(interp.FindVariable(2, "n")));
    // Ten ticks add 1.0 s, short of the iris's 1500 ms; the eight that follow bring the sum to 1.8
    // s and end it.
    Frames(10, 0.1);
    EXPECT_TRUE(m_pGame->m_bIris);
    EXPECT_EQ(interp.GetVar(static_cast<uint32_t>(interp.FindVariable(2, "n"))), before);
    Frames(8, 0.1);
    EXPECT_FALSE(m_pGame->m_bIris);
    Frames(1);
    EXPECT_GT(interp.GetVar(static_cast<uint32_t>(interp.FindVariable(2, "n"))), before);
    // Another entry is a plain one.
    m_pGame->OnAreaEntered(7, 1);
    EXPECT_TRUE(m_pGame->m_bPlainEntry);
}

TEST_F(GameInputTest, MapAnglesWrapPastAFullTurn) {
    // The map is looked up by screen size and three-digit area number. One byte of content is
    // enough here, as the tests need the file to be found and not a picture to be decoded.
    PutFile("Screens\\640x480\\map005.tgp", "x");
    struct Row {
        int angle;
        unsigned stored;
    };
    // The stored angle is the world's plus 22, brought into 0 to 359: 340 gives 362 and so 2, 100
    // gives 122, and -30 gives -8 and so 352.
    for (const Row& row : {Row{340, 2}, Row{350, 12}, Row{100, 122}, Row{-30, 352}}) {
        SCOPED_TRACE(row.angle);
        Begin();
        World().m_Services.SetArea(5);
        m_pGame->SetMapArea(5);
        ASSERT_NE(m_pGame->GetMapScreen(), nullptr);
        World().m_MapPosition[0] = 30;
        World().m_MapPosition[1] = 40;
        World().m_MapPosition[2] = row.angle;
        EXPECT_TRUE(m_pGame->UpdateMapPosition());
        EXPECT_EQ(m_pGame->GetMapScreen()->m_Angle, row.stored);
        EXPECT_EQ(m_pGame->GetMapScreen()->m_MapX, 30);
        m_pGame.reset();
    }
    // An area without its map picture: no map, the main button inactive.
    Begin();
    m_Fakes.m_Log.clear();
    m_pGame->SetMapArea(6);
    EXPECT_EQ(m_pGame->GetMapScreen(), nullptr);
    EXPECT_TRUE(Logged("Hud.SetMainButtonActive 0"));
}

TEST_F(GameInputTest, HorseModes) {
    struct Row {
        unsigned mode;
        int rider; // the entity whose "pause - monter" ends the mount
        std::vector<std::string> landscape;
        std::vector<std::string> marker;
    };
    // Published values: E0 = 501, E1 = 502, E2 = 503.
    const Row rows[] = {
        {0,
         501,
         {"SetActive 503 0", "AddStateWatch 501 pause - monter 0", "Lock 501 1", "ClearEvents 501",
          "ResetEntityTime 501", "SetState 501 pause - monter"},
         {"Lock 501 0"}},
        {1,
         501,
         {"SetEntityArea 503 7 2", "MoveToBox 503 1003 1", "ClearEvents 503", "ResetEntityTime 503",
          "SetState 503 tenir cheval", "SetCollideEntities 503 0", "SetActive 503 1",
          "AddStateWatch 501 pause - monter 0", "Lock 501 1", "SetCollideEntities 501 0",
          "ClearEvents 501", "ResetEntityTime 501", "SetState 501 pause - monter"},
         {"AddStateWatch 503 tenir cheval - pause 1", "SendEvent 29 503"}},
        {2,
         502,
         {"AddStateWatch 502 pause - monter 0", "Lock 502 1", "ClearEvents 502",
          "ResetEntityTime 502", "SetState 502 pause - monter"},
         {"Lock 502 0"}},
    };
    // Modes 0 and 2 mount the rider, 501 or 502, and merely unlock it at the marker. Mode 1 first
    // brings in 503, and its marker step files a second watch on 503 instead of unlocking the
    // rider.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        // The game header's INIT section publishes the three entity numbers and the mode, so each
        // row reaches the game through the script and not through a setter.
        SetScripts("SECTION LOOP\nSECTION END\n", 'C', "$pub0\n$pub1\n$pub2\n$pub3\n",
                   "SECTION INIT\nSET $pub0, 501\nSET $pub1, 502\nSET $pub2, 503\nSET $pub3, " +
                       std::to_string(row.mode) + "\nSECTION END\n");
        Begin();
        CFakeWorld& services = World().m_Services;
        // Mode 1 places 503 where entity -1 stands: area 7 and module 2 become "SetEntityArea 503
        // 7 2".
        services.m_Entities[-1].m_Area = 7;
        services.m_Entities[-1].m_Module = 2;
        for (int id : {501, 502, 503}) services.m_Entities[id];
        services.SetArea(7);
        m_pGame->m_bLeftZI = true;
        m_pGame->m_bPlainEntry = true;
        services.ClearCalls();
        m_pGame->OnLandscapeEntered(3);
        std::vector<std::string> calls;
        // Queries are left out, so the lists pin the order of the calls that change the world but
        // not how often the game looks something up.
        for (const std::string& call : services.m_Calls)
            if (call.rfind("Get", 0) != 0) calls.push_back(call);
        EXPECT_EQ(calls, row.landscape);
        services.ClearCalls();
        // The watch filed on landscape entry calls the game back when the rider gets there.
        EXPECT_EQ(services.FireState(row.rider, "pause - monter"), 1);
        calls.clear();
        for (const std::string& call : services.m_Calls)
            if (call.rfind("Get", 0) != 0 && call.rfind("Is", 0) != 0) calls.push_back(call);
        EXPECT_EQ(calls, row.marker);
        m_pGame.reset();
    }
}

// "Game" is written first after the header, with the map position when there is a map.
TEST_F(GameInputTest, SaveWritesTheGameSectionFirst) {
    PutFile("Screens\\640x480\\map005.tgp", "x");
    Begin();
    World().m_Services.SetArea(5);
    m_pGame->SetMapArea(5);
    World().m_MapPosition[0] = 12;
    World().m_MapPosition[1] = 34;
    World().m_MapPosition[2] = 350;
    // Copies the world's position into the map screen.
    m_pGame->UpdateMapPosition();
    m_pGame->SaveGame(3, false);
    const std::string save = ReadSave("G03C.SAV");
    const size_t game = save.find("[Game]");
    // Must stop the test here, since substr below throws when given npos as its start.
    ASSERT_NE(game, std::string::npos) << save;
    const size_t eng = save.find("[Eng]");
    EXPECT_LT(game, eng);
    EXPECT_LT(eng, save.find("[Int]"));
    EXPECT_LT(save.find("[Int]"), save.find("[BDoc]"));
    EXPECT_LT(save.find("[BDoc]"), save.find("[BJeu]"));
    // Cutting at [Eng] keeps a number in a later section from passing as the map position.
    const std::string between = save.substr(game, eng - game);
    EXPECT_NE(between.find("Map"), std::string::npos) << between;
    EXPECT_NE(between.find("12"), std::string::npos);
    EXPECT_NE(between.find("34"), std::string::npos);
    EXPECT_NE(between.find("12"), std::string::npos);
    // The viewport went to the thumbnail and back.
    EXPECT_GE(World().m_Services.IndexOf("SetViewport 0 0 192 144"), 0);
    EXPECT_EQ(World().m_Viewport, (CWorldViewport{0, 0, 640, 480}));
}

TEST_F(GameInputTest, FailingWriterLeavesThePreviousSaveAndTellsThePlayer) {
    Begin();
    m_pGame->SaveGame(3, false);
    const std::string first = ReadSave("G03C.SAV");
    ASSERT_FALSE(first.empty());
    // The documentation base is written after the game, engine and interpreter sections, so the
    // failure strikes with part of the new save already produced.
    m_Fakes.m_pDocBase->m_bSaveFails = true;
    GameWarnings().clear();
    m_pGame->SaveGame(3, false);
    EXPECT_EQ(ReadSave("G03C.SAV"), first);
    ASSERT_EQ(GameWarnings().size(), 1u);
    // Interpreter, engine and world run again.
    EXPECT_FALSE(World().m_bPaused);
}

TEST_F(GameInputTest, ProfileFoldersThatCannotBeMadeSkipTheSave) {
    Begin();
    // Forgets the folders the fixture registered, so the save has to create them and meets the
    // failure set next.
    m_System.m_DataFolders.clear();
    m_System.m_bCreateDirFails = true;
    World().m_Services.ClearCalls();
    GameWarnings().clear();
    m_pGame->m_bSaveRequest = true;
    m_pGame->SaveGame(0, true);
    // The request is dropped even though nothing was saved. The empty call list shows the save
    // gave up before pausing the world or changing its viewport, and unlike a failing writer it
    // gives no warning.
    EXPECT_FALSE(m_pGame->m_bSaveRequest);
    EXPECT_TRUE(World().m_Services.m_Calls.empty());
    EXPECT_TRUE(GameWarnings().empty());
}

} // namespace
