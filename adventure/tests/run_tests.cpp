/*
 * Tests Run, one pass of the engine's main loop, with messages, spoken lines, events, area changes
 * and combats. A test posts messages to a fake event server or sets request flags on the engine,
 * moves a fake clock by hand, calls Run and then checks the engine's state and the calls the fakes
 * have logged. A message that is handled gets deleted or is moved to an outgoing list. Travelling
 * and combats take several passes, so the number and order of the Run calls are part of what is
 * tested.
 */
#include "adventure/fight.h"
#include "adventure_test_util.h"

#include <functional>

namespace {

// A combat whose course the test sets by hand through m_Running, m_Dead and m_Done. Begin only
// notes the object it was given, so a test can see when and with what the engine began it.
class CTestCombat : public CCombat {
public:
    CTestCombat(unsigned scope, unsigned id, unsigned area) : CCombat(scope, id, area) {}
    void Begin(unsigned object) override { m_Begun.push_back(object); }
    // True means that the combat is still going on, in spite of the name; the engine ends the
    // combat when it gets false.
    bool CheckEnd() override { return m_Running; }
    void ResetDeadFighters() override { m_Cursor = 0; }
    // Hands out the dead one at a time and then kAdvNone. The cursor stays at the end after a full
    // pass, so ResetDeadFighters has to come before another one.
    unsigned NextDeadFighter() override {
        return m_Cursor < m_Dead.size() ? m_Dead[m_Cursor++] : kAdvNone;
    }
    bool IsFighterDead(unsigned fighter) override {
        return std::find(m_Dead.begin(), m_Dead.end(), fighter) != m_Dead.end();
    }
    bool IsDone() const override { return m_Done; }
    unsigned GetCount() const override { return 3; }

    std::vector<unsigned> m_Begun;
    std::vector<unsigned> m_Dead;
    size_t m_Cursor = 0;
    bool m_Running = true;
    bool m_Done = false;
};

// One message with its arguments and the result it must have in a normal run. The handled check is
// also made in replay mode when inReplay is set.
struct KindCase {
    int kind;
    uint32_t a, b, c;
    // Where a normal run leaves the message: 0 deleted, else the outgoing list it was moved to.
    CObjectList CAEngine::*kept;
    std::function<bool(EngineTest&, CAEngine&, CFakeWorld&, CFakeEventServer&)> handled;
    bool inReplay; // also handled in replay mode
};

// Null member pointer for the rows whose message ends up deleted, so the test looks for it in no
// list.
CObjectList CAEngine::*const kNone = nullptr;

// A kind has two rows where an argument changes the outcome. State message 3 is moved on for item
// 51, which the player holds, but deleted for 99, which nobody was given; kinds 13 and 14 turn on
// whether the first argument is 1 or 0.
std::vector<KindCase> Kinds() {
    return {
        {1, 50, 0, 0, kNone,
         [](auto&, CAEngine& e, auto&, auto&) {
             return e.OwnsItem(1, 0, 50) && e.m_ItemsGiven.GetCount() == 1;
         },
         false},
        {2, 51, 0, 0, kNone,
         [](auto&, CAEngine& e, auto&, auto&) {
             // The test puts item 51 into the inventory before posting, so there is something to
             // take away.
             return !e.OwnsItem(1, 0, 51) && e.m_ItemsTaken.GetCount() == 1;
         },
         false},
        {3, 51, 0, 7, &CAEngine::m_ItemStates, [](auto&, auto&, auto&, auto&) { return true; },
         false},
        {3, 99, 0, 7, kNone,
         [](auto&, CAEngine& e, auto&, auto&) { return e.m_ItemStates.IsEmpty(); }, false},
        {4, 1, 2, 3, kNone, [](auto&, auto&, auto&, auto&) { return true; }, false},
        {5, 300, 0x0088ff88, 1, kNone,
         [](auto&, CAEngine& e, auto&, auto&) {
             // The last argument, 1, makes the line a timed one as well. With 0 it would only
             // become the current line, as the conversation test further down shows.
             return e.GetCurrentLine() == 300 && e.GetTimedLine() == 300;
         },
         true},
        {6, 12, 0, 0, &CAEngine::m_GameBaseEntries, [](auto&, auto&, auto&, auto&) { return true; },
         false},
        {7, 13, 0, 0, &CAEngine::m_DocUnlocks, [](auto&, auto&, auto&, auto&) { return true; },
         false},
        {8, 70, 71, 400, kNone,
         [](auto&, CAEngine& e, CFakeWorld& w, auto&) {
             // Kind 8 starts a dialogue test: the second argument, 71, becomes the topic, and the
             // player is sent to area 112.
             return e.GetTestTopic() == 71 && w.Called("RequestExitToZI 112 3 0");
         },
         false},
        {9, 5000, 2, 0, kNone,
         [](auto&, CAEngine& e, CFakeWorld& w, auto&) {
             // No dialogue test is under way in this row, so the message that would end one must
             // not start a return trip.
             return !e.IsReturning() && w.Calls("RequestExitToZI").empty();
         },
         false},
        {10, 9, 1, 0, kNone,
         [](auto&, CAEngine& e, auto&, auto&) {
             // 77 is the event the fake server names as current. The engine keeps it so that it
             // can wake this event when the combat is over.
             return e.m_CombatTarget == 9 && e.m_RequestingEvent == 77;
         },
         false},
        {11, 9, 1, 0, kNone,
         [](auto&, CAEngine& e, auto&, auto&) { return e.m_RequestingEvent == 77; }, false},
        {12, 1, 0, 0, kNone, [](auto&, CAEngine& e, auto&, auto&) { return !e.IsPersoActive(1); },
         true},
        {13, 1, 0, 0, kNone, [](auto&, CAEngine& e, auto&, auto&) { return e.m_DialogBegins; },
         false},
        {13, 0, 0, 0, kNone, [](auto&, CAEngine& e, auto&, auto&) { return e.m_DialogEnds; },
         false},
        {14, 1, 33, 0, kNone,
         [](auto&, CAEngine& e, auto&, auto&) {
             return e.m_ShowEntry && e.m_ShowEntryCharacter == 33;
         },
         false},
        {14, 0, 33, 0, kNone, [](auto&, CAEngine& e, auto&, auto&) { return e.m_LeaveDialog; },
         false},
        {15, 1, 2, 0, &CAEngine::m_InterfaceCommands,
         [](auto&, auto&, auto&, auto&) { return true; }, false},
        {16, 0, 1, 44, kNone,
         [](auto&, auto&, auto&, CFakeEventServer& s) {
             // The third argument, 44, goes on to the server as the parameter of command 39, and
             // it may do so only once.
             return std::count(s.m_Calls.begin(), s.m_Calls.end(), "DialogCommandById 39 44") == 1;
         },
         true},
        {17, 5, 0, 0, kNone, [](auto&, CAEngine& e, auto&, auto&) { return e.m_SaveRequest; },
         false},
    };
}

class MessageKindTest : public EngineTest, public ::testing::WithParamInterface<bool> {};

// Runs the whole table within one test, with a new world and engine for each row, so that no row
// sees the lists or flags left by another.
TEST_P(MessageKindTest, EachKindHandledMovedOrDeleted) {
    bool replay = GetParam();
    for (const KindCase& c : Kinds()) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " a " + std::to_string(c.a));
        // The old engine was built on this world, so it is deleted before the world is
        // overwritten.
        m_pEngine.reset();
        m_World = CFakeWorld();
        // The assignment above has wiped the world's settings, so they are made again for each
        // row. Area 112 has to be known because kind 8 sends the player there.
        m_World.m_KnownAreas = {10, 20, 112};
        m_World.m_EntryBoxes[1] = 8;
        MakeEngine(&m_Audio);
        StartGame();
        m_pEngine->PutInInventory(1, 0, 51);
        m_pServer->m_CurrentEvent = 77;
        m_pServer->m_Forced = replay;
        Post(c.kind, c.a, c.b, c.c);
        m_pEngine->Run();
        // In both modes one Run has to empty the queue, whatever the kind.
        EXPECT_TRUE(m_pServer->m_Messages.IsEmpty());
        if (replay) {
            // Only kinds 5, 12 and 16 are handled; everything else is deleted.
            for (CObjectList* list : {&m_pEngine->m_ItemsGiven, &m_pEngine->m_ItemsTaken,
                                      &m_pEngine->m_ItemStates, &m_pEngine->m_InterfaceCommands,
                                      &m_pEngine->m_DocUnlocks, &m_pEngine->m_GameBaseEntries}) {
                EXPECT_TRUE(list->IsEmpty());
            }
            if (c.inReplay) {
                EXPECT_TRUE(c.handled(*this, *m_pEngine, m_World, *m_pServer));
            }
            if (c.kind == 1) {
                EXPECT_FALSE(m_pEngine->OwnsItem(1, 0, 50));
            }
            if (c.kind == 17) {
                EXPECT_FALSE(m_pEngine->m_SaveRequest);
            }
            continue;
        }
        if (c.kept) {
            // The count is asserted first, since taking element 0 below from an empty list would
            // be out of range.
            ASSERT_EQ((m_pEngine.get()->*c.kept).GetCount(), 1);
            EXPECT_EQ(Messages(m_pEngine.get()->*c.kept)[0],
                      (std::vector<uint32_t>{static_cast<uint32_t>(c.kind), c.a, c.b, c.c}));
        }
        EXPECT_TRUE(c.handled(*this, *m_pEngine, m_World, *m_pServer));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, MessageKindTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Replay" : "Normal"; });

TEST_F(EngineTest, MessagesFiledWhileDrainingAreHandledInTheSameRun) {
    m_World.m_EntryBoxes[1] = 8;
    StartGame();
    Post(5, 300, 0x00ffffff, 1);
    Post(8, 70, 71, 400);
    // The test's end files a kind-5 message ending the timed line; it is handled at once.
    Post(9, 5000, 2);
    int steps = m_World.m_Steps;
    m_pEngine->Run();
    EXPECT_EQ(m_pEngine->GetCurrentLine(), kAdvNone);
    EXPECT_TRUE(m_pServer->m_Messages.IsEmpty());
    // However many messages were drained, the world moves by one step for each Run.
    EXPECT_EQ(m_World.m_Steps, steps + 1);
    EXPECT_TRUE(m_World.Called("RequestExitToZI 10 8 1"));
}

// Only time in play counts: 3.0 + 1.0 + 0.5 = 4.5 seconds, so the line is still being said at the
// first check.
TEST_F(EngineTest, VoicelessLineEndsAfterFiveSecondsOfUnpausedTime) {
    StartGame();
    m_pEngine->PostSignal(300);
    m_pEngine->Run();
    ASSERT_EQ(m_pEngine->GetTimedLine(), 300u);
    m_Clock.m_Now += 3.0;
    m_pEngine->Run();
    // No Run follows this second before the pause, so it must be carried over the pause to reach
    // the 4.5.
    m_Clock.m_Now += 1.0;
    m_pEngine->Pause();
    m_Clock.m_Now += 1000.0; // a long pause counts for nothing
    m_pEngine->Resume();
    m_Clock.m_Now += 0.5;
    m_pEngine->Run();
    EXPECT_EQ(m_pEngine->GetTimedLine(), 300u) << "4.5 s of play";
    EXPECT_EQ(m_pEngine->GetCurrentLine(), 300u);
    // This brings the total to exactly 5.0, and reaching the limit is enough to end the line.
    m_Clock.m_Now += 0.5;
    m_pEngine->Run();
    EXPECT_EQ(m_pEngine->GetTimedLine(), kAdvNone);
    EXPECT_EQ(m_pEngine->GetCurrentLine(), kAdvNone);
}

TEST_F(EngineTest, VoicedLineEndsWhenItsStreamStops) {
    m_pServer->m_Lines[301] = "L301";
    StartGame();
    m_pEngine->PostSignal(301);
    m_pEngine->Run();
    EXPECT_EQ(m_Audio.m_Path[0], "V\\L301.qms");
    EXPECT_EQ(m_Audio.m_State[0], CAudioServices::kStreamPlaying);
    m_Clock.m_Now += 60.0;
    m_pEngine->Run();
    EXPECT_EQ(m_pEngine->GetTimedLine(), 301u) << "still playing";
    m_Audio.SetStreamState(0, 1);
    m_pEngine->Run();
    EXPECT_EQ(m_pEngine->GetTimedLine(), kAdvNone);
}

// A conversation's line is not timed: an engine deleted while it is being said (a replay broken
// off) stops its voice, and leaves alone a voice it did not start.
TEST_F(EngineTest, DeletedEngineStopsTheVoiceOfItsConversationLine) {
    m_pServer->m_Lines[302] = "L302";
    StartGame();
    // With 0 as the last argument the line becomes current without being timed, yet its voice is
    // started all the same.
    Post(5, 302, 0x0088ffff, 0);
    m_pEngine->Run();
    ASSERT_EQ(m_pEngine->GetCurrentLine(), 302u);
    ASSERT_EQ(m_pEngine->GetTimedLine(), kAdvNone);
    ASSERT_EQ(m_Audio.m_State[0], CAudioServices::kStreamPlaying);
    m_pEngine.reset();
    EXPECT_EQ(m_Audio.m_State[0], -1) << "stopped and deleted";

    // A line without a voice, or no line: another engine's voice goes on.
    for (const uint32_t line : {303u, kAdvNone}) {
        MakeEngine(&m_Audio);
        StartGame();
        if (line != kAdvNone) Post(5, line, 0x0088ffff, 0);
        m_pEngine->Run();
        // The stream is set playing by hand after Run, so this engine has not started it and must
        // not stop it when it is deleted.
        m_Audio.SetStreamState(0, CAudioServices::kStreamPlaying);
        m_pEngine.reset();
        EXPECT_EQ(m_Audio.m_State[0], CAudioServices::kStreamPlaying) << line;
    }
}

// Without a camera Run skips the events, the message queue and the area changes. The posted signal
// therefore stays in the queue for a later pass.
TEST_F(EngineTest, RunWithoutACameraOnlyStepsTheWorld) {
    StartGame();
    m_pEngine->PostSignal(300);
    m_World.m_Camera = false;
    m_World.m_StepAreas = {20};
    m_Clock.m_Now += 10.0;
    EXPECT_EQ(m_pEngine->Run(), 1);
    EXPECT_EQ(m_pServer->m_Updates, 0);
    EXPECT_EQ(m_pServer->m_Messages.GetCount(), 1);
    EXPECT_EQ(m_pEngine->GetArea(), 10u) << "the reported area change is not applied";
    // The time without a camera is not counted either.
    m_World.m_Camera = true;
    // Measured from before the pass without a camera, the next elapsed time would be 11.0; it has
    // to be 1.0, because that pass has moved the time mark on.
    m_Clock.m_Now += 1.0;
    m_pEngine->Run();
    EXPECT_FLOAT_EQ(m_pServer->m_LastElapsed, 1.0f);
}

// An event result of 1 breaks the pass off: Run answers 2, the world gets no step, and the message
// stays queued for a later Run.
TEST_F(EngineTest, EventResultOneStopsTheRun) {
    StartGame();
    Post(17, 1);
    m_pServer->m_Results = {1};
    int steps = m_World.m_Steps;
    EXPECT_EQ(m_pEngine->Run(), 2);
    EXPECT_EQ(m_World.m_Steps, steps);
    EXPECT_EQ(m_pServer->m_Messages.GetCount(), 1);
}

// When no event takes the player's action, Run sends pulse 21 and clears the flag, so one key
// press gives one refusal.
TEST_F(EngineTest, UntakenActionSendsTheRefusalPulse) {
    StartGame();
    m_pEngine->m_ActionFlag = true;
    m_pEngine->Run();
    EXPECT_TRUE(m_World.m_ActionFlag);
    EXPECT_TRUE(m_World.Called("SendEvent 21 -1"));
    EXPECT_FALSE(m_pEngine->m_ActionFlag);
    m_World.ClearCalls();
    m_pEngine->m_ActionFlag = true;
    // With result 4 an event has taken the action: the pulse is left out and the engine notes that
    // an event is running.
    m_pServer->m_Results = {4};
    m_pEngine->Run();
    EXPECT_FALSE(m_World.Called("SendEvent 21 -1"));
    EXPECT_TRUE(m_pEngine->m_EventRunning);
    // A locked player's action key never reaches the events.
    m_World.m_Entities[1].m_Locked = true;
    m_pEngine->m_ActionFlag = true;
    m_pEngine->Run();
    EXPECT_FALSE(m_pServer->m_LastAction);
}

// In replay mode result 16 does not end the run at once but begins a closing wait, which lasts as
// long as stream 1 is playing.
TEST_F(EngineTest, ReplayEndsAfterItsClosingWait) {
    StartGame();
    m_pServer->m_Forced = true;
    m_pServer->m_Results = {16};
    m_World.m_StepResult = 3; // what the world step answers; 0 comes only from the wait's end
    m_pEngine->Run();
    ASSERT_TRUE(m_pEngine->m_ClosingWait);
    m_Audio.SetStreamState(1, CAudioServices::kStreamPlaying);
    // Five more passes must not end the wait, since only the stream counts and not the number of
    // passes.
    for (int i = 0; i < 5; ++i) EXPECT_NE(m_pEngine->Run(), 0) << i;
    EXPECT_FALSE(m_pEngine->m_ClosingDone);
    m_Audio.SetStreamState(1, 1);
    EXPECT_EQ(m_pEngine->Run(), 0);
    EXPECT_TRUE(m_pEngine->m_ClosingDone);
}

TEST_F(EngineTest, DialogueTestFromKindEightToCommandSix) {
    m_World.m_EntryBoxes[1] = 8;
    StartGame();
    Post(8, 70, 71, 400);
    m_pEngine->Run();
    EXPECT_TRUE(m_World.Called("SaveEntityFrame -1"));
    EXPECT_TRUE(m_World.m_KeepArea);
    EXPECT_TRUE(m_pEngine->m_LeaveDialog);
    EXPECT_TRUE(m_pEngine->IsTravelling());
    // The line is said once area 112 has been applied, not before.
    EXPECT_EQ(m_pEngine->GetCurrentLine(), kAdvNone);
    // This is how the fake world reports, during its next step, that another area has been
    // reached.
    m_World.m_StepAreas = {112};
    m_pEngine->Run();
    EXPECT_FALSE(m_pEngine->IsTravelling());
    m_pEngine->Run();
    EXPECT_EQ(m_pEngine->GetCurrentLine(), 400u);
    // ACTION event 5001 ends it, failed; the outcome waits for the return.
    Post(9, 5001, 2);
    m_pEngine->Run();
    EXPECT_TRUE(m_World.Called("RequestExitToZI 10 8 1"));
    // The outcome must not have been sent yet. An empty log has no back(), so that is checked
    // first, and rfind from position 0 tests for a prefix.
    EXPECT_TRUE(m_pServer->m_Calls.empty() ||
                m_pServer->m_Calls.back().rfind("DialogCommand 6", 0) != 0);
    m_World.m_StepAreas = {10};
    m_pEngine->Run();
    // The 70 is the first argument of the kind 8 message, so the engine has kept it over both
    // trips.
    EXPECT_EQ(m_pServer->m_Calls.back(), "DialogCommand 6 10 70 0 0");
    EXPECT_FALSE(m_World.m_KeepArea);
    EXPECT_FALSE(m_pEngine->IsReturning());
}

// Sets up fight 9 in area 10 with two participants: object 50 leads to combat 60 and object 52 to
// combat 62. The player holds both objects.
class CombatTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartGame();
        m_pEngine->PutInInventory(1, 0, 50);
        m_pEngine->PutInInventory(1, 0, 52);
        ASSERT_TRUE(m_pEngine->AddFight(2, 9, 10, {{50, 60, 61}, {52, 62, 63}}));
        // Once filed, the combat belongs to the engine; the pointer is kept only so that a test
        // can steer it.
        m_pCombat = new CTestCombat(2, 60, 10);
        ASSERT_TRUE(m_pEngine->FileCombat(m_pCombat));
        ASSERT_TRUE(m_pEngine->FileCombat(new CTestCombat(2, 62, 10)));
        // Drops the messages filed during the setup, so that the tests compare only their own.
        ClearOutgoing();
    }
    CTestCombat* m_pCombat = nullptr;
};

// The Run that handles the message picks the first participant and marks its combat 60 as running.
// Begin follows one Run later and gets that participant's third number, 61.
TEST_F(CombatTest, KindElevenBeginsTheCombatInTheFollowingRun) {
    m_pServer->m_CurrentEvent = 77;
    Post(11, 9, 1);
    m_pEngine->Run();
    EXPECT_TRUE(m_pEngine->IsCombatRunning(60));
    EXPECT_TRUE(m_pCombat->m_Begun.empty());
    EXPECT_EQ(m_pServer->m_Calls.back(), "DialogCommand 38 10 77 0 0");
    m_pEngine->Run();
    EXPECT_EQ(m_pCombat->m_Begun, std::vector<unsigned>{61});
}

// The choice takes three steps: kind 10 names the fight, m_FightRequest selects it, and a picked
// object begins its combat. Both objects are reported with 5 while the choice is open and with 1
// once it has been made.
TEST_F(CombatTest, PlayerChoosesAnObjectAfterARequest) {
    Post(10, 9, 1);
    m_pEngine->Run();
    m_pEngine->m_FightRequest = true;
    m_pEngine->Run();
    EXPECT_EQ(m_pEngine->GetSelectedFight(), m_pEngine->FindFight(9));
    EXPECT_TRUE(m_pEngine->m_DialogEnds);
    EXPECT_EQ(Messages(m_pEngine->m_ItemStates),
              (std::vector<std::vector<uint32_t>>{{3, 50, 0, 5}, {3, 52, 0, 5}}));
    ClearOutgoing();
    // An object that is no participant leaves the fight selected.
    m_pEngine->m_SelectedItem = 99;
    m_pEngine->m_SelectedKind = 0;
    m_pEngine->Run();
    EXPECT_NE(m_pEngine->GetSelectedFight(), nullptr);
    // Object 52 belongs to the second participant, so combat 62 must start and not 60.
    m_pEngine->m_SelectedItem = 52;
    m_pEngine->m_SelectedKind = 0;
    m_pEngine->Run();
    EXPECT_TRUE(m_pEngine->IsCombatRunning(62));
    EXPECT_EQ(Messages(m_pEngine->m_ItemStates),
              (std::vector<std::vector<uint32_t>>{{3, 50, 0, 1}, {3, 52, 0, 1}}));
    EXPECT_EQ(m_pEngine->GetCountdown(), 1);
}

// Two passes are needed before the end can be tried, one for the message and one to begin the
// combat. When CheckEnd then answers false, character 30 is marked dead in its record and in the
// world, and event 77 is made active again.
TEST_F(CombatTest, EndKillsTheDeadAndWakesTheRequestingEvent) {
    ASSERT_TRUE(m_pEngine->AddPerso(2, 30, 1, 10, kAdvNone, kAdvNone, true, true, true));
    m_pServer->m_CurrentEvent = 77;
    m_pServer->m_NamedFighter = 31;
    Post(11, 9, 1);
    m_pEngine->Run();
    m_pEngine->Run();
    m_pCombat->m_Dead = {30};
    m_pCombat->m_Running = false;
    m_pEngine->Run();
    EXPECT_FALSE(m_pEngine->IsCombatRunning(60));
    EXPECT_TRUE(m_pEngine->FindPerso(30)->m_Dead);
    EXPECT_TRUE(m_World.Called("SetDead 30"));
    EXPECT_EQ(m_pServer->m_Calls.back(), "SetEventActive 77 1");
    // The event is forgotten after it was woken, so the end of a later combat does not wake it
    // again.
    EXPECT_EQ(m_pEngine->m_RequestingEvent, kAdvNone);
}

// The fight and its combats are filed at scope 2 and go when the chapter closes, so the engine
// must let go of a running combat and of a selected fight. Otherwise the next Run would work on
// objects that are gone.
TEST_F(CombatTest, ClosingTheChapterOfARunningCombatEndsIt) {
    Post(11, 9, 1);
    m_pEngine->Run();
    ASSERT_TRUE(m_pEngine->IsCombatRunning(60));
    m_pEngine->CloseChapter();
    EXPECT_FALSE(m_pEngine->IsCombatRunning(60));
    unsigned id = 0;
    EXPECT_FALSE(m_pEngine->GetCurrentCombat(id));
    m_pEngine->OpenChapter(2);
    m_pEngine->Run();
    // A fight selected but not begun goes with its chapter too.
    ASSERT_TRUE(m_pEngine->AddFight(2, 9, 10, std::vector<CEventObjNode>{{50, 60, 61}}));
    m_pEngine->m_CombatTarget = 9;
    m_pEngine->m_FightRequest = true;
    m_pEngine->Run();
    ASSERT_NE(m_pEngine->GetSelectedFight(), nullptr);
    m_pEngine->CloseChapter();
    EXPECT_EQ(m_pEngine->GetSelectedFight(), nullptr);
    m_pEngine->m_SelectedItem = 50;
    m_pEngine->m_SelectedKind = 0;
    // Nothing is asserted after this Run; it only has to get through with an object picked and no
    // fight selected.
    m_pEngine->Run();
}

// GetCombatResult gives the count whether or not combat 60 is done, and its return value tells
// which it is. With kAdvNone one done combat is enough for IsFightDone, while 62 asks for that
// combat alone, which is still open. A fight or combat that was never filed answers false.
TEST_F(CombatTest, ResultsAndFightDone) {
    unsigned count = 0;
    EXPECT_FALSE(m_pEngine->GetCombatResult(60, count));
    EXPECT_EQ(count, 3u);
    m_pCombat->m_Done = true;
    EXPECT_TRUE(m_pEngine->GetCombatResult(60, count));
    EXPECT_TRUE(m_pEngine->IsFightDone(9, kAdvNone));
    EXPECT_FALSE(m_pEngine->IsFightDone(9, 62));
    EXPECT_FALSE(m_pEngine->IsFightDone(8, kAdvNone));
    EXPECT_FALSE(m_pEngine->GetCombatResult(64, count));
}

} // namespace
