/*
 * Exercises the scenes that the game steps in code: the intro with its walk, dialogue and fight,
 * the game over and the epilogue. The tests write the scene's step, flags, event counts and topic
 * marks directly instead of playing up to them, call the step method, and read the result from the
 * server's events, the world's calls and the posted lines. Clearing m_Scene[0] puts the intro past
 * its walk, in the dialogue held by event 14. Waits pass through Tick, so a scene that is stepped
 * without it stays where it is waiting. StepGameOver and StepEpilogue answer true when their scene
 * is over.
 */
#include "adventure/dial_event.h"
#include "adventure/dial_topic.h"
#include "adventure/message.h"
#include "adventure/srv_evt.h"
#include "game_fixture.h"

namespace {

class GameSceneTest : public GameTest {
protected:
    // The cast is unchecked: it relies on the game's engine having a SrvEvt as its server.
    SrvEvt& Server() { return static_cast<SrvEvt&>(m_pGame->GetEngine()->GetServer()); }
    // An event that does not exist counts as inactive, so a false answer alone does not prove that
    // the event is there.
    bool EventActive(unsigned id) {
        Event* event = Server().FindEvent(id);
        return event && event->IsActive();
    }
    // The lines posted on the engine's message list, in order.
    std::vector<uint32_t> PostedLines() {
        // Other kinds of message share the list, and kind 5 carries its line number in the first
        // argument. Reading removes nothing: the lines add up from Begin on.
        std::vector<uint32_t> lines;
        for (CNamedObject* node : Server().GetMessages()) {
            auto* message = static_cast<CSrvEvtMsg*>(node);
            if (message->GetKind() == 5) lines.push_back(message->m_Arg[0]);
        }
        return lines;
    }
    // A prefix is enough: "MoveToBox 425 19" finds "MoveToBox 425 19 1".
    std::vector<std::string> WorldCalls(const std::string& prefix) {
        return World().m_Services.Calls(prefix);
    }
};

TEST_F(GameSceneTest, IntroSetsUpQuest20WithItsCharactersEventsAndDialog) {
    CGame& game = Begin(true);
    CAEngine& engine = *game.GetEngine();
    EXPECT_EQ(engine.GetQuest(), 20u);
    EXPECT_EQ(engine.GetChapter(), 3u);
    for (unsigned id : {425u, 424u, 427u, 428u, 429u, 572u, 573u, 574u, 599u})
        EXPECT_NE(engine.FindPerso(id), nullptr) << id;
    for (unsigned id : {1u, 2u, 7u, 21u, 5u, 6u, 15u, 16u, 17u, 18u, 19u, 20u, 14u})
        EXPECT_NE(Server().FindEvent(id), nullptr) << id;
    // At the start event 7 is already on, while the dialogue, event 14, stays off until the walk
    // ends or is skipped.
    EXPECT_TRUE(EventActive(7));
    EXPECT_FALSE(EventActive(1));
    EXPECT_FALSE(EventActive(14));
    auto* dialog = static_cast<EvtDial*>(Server().FindEvent(14));
    EXPECT_NE(dialog->FindTopic(SubDial::kGive, 145), nullptr);
    EXPECT_NE(dialog->FindTopic(SubDial::kSujet, 88), nullptr);
    EXPECT_NE(engine.FindCombat(1), nullptr);
    EXPECT_NE(engine.FindFight(1), nullptr);
    EXPECT_EQ(World().m_Services.GetPlayerID(), 425);
    // The panel lock and scene flag 0 go together with the walk; the skip test below sees both
    // cleared.
    EXPECT_TRUE(game.m_bPanelLocked);
    EXPECT_TRUE(game.m_Scene[0]);
}

// A click in steps 1 to 12 jumps to the dialogue; one in step 0 waits for step 1.
TEST_F(GameSceneTest, ClickSkipsTheWalkFromStepOne) {
    const std::vector<std::string> skip = {"RemoveGotoWatch 0 425", "MoveToBox 425 19 1",
                                           "SetState 425 pause", "ForceCamera 4 -1 1"};
    // The first, a middle and the last step that can be skipped, then 13, the first one past the
    // range, where the click must change nothing.
    for (uint32_t step : {1u, 6u, 12u, 13u}) {
        SCOPED_TRACE(step);
        CGame& game = Begin(true);
        game.m_SceneStep = step;
        game.m_bClick = true;
        World().m_Services.ClearCalls();
        EXPECT_FALSE(game.StepIntro());
        const bool skipped = step <= 12;
        EXPECT_EQ(!WorldCalls("MoveToBox 425 19").empty(), skipped);
        EXPECT_EQ(EventActive(14), skipped);
        EXPECT_EQ(game.m_Scene[0], !skipped);
        if (skipped) {
            // Keeps just the four calls of the skip, in the order they came, so that other calls
            // made in the same step do not disturb the comparison.
            std::vector<std::string> seen;
            for (const std::string& call : World().m_Services.m_Calls)
                if (std::find(skip.begin(), skip.end(), call) != skip.end()) seen.push_back(call);
            EXPECT_EQ(seen, skip);
            EXPECT_FALSE(game.m_bPanelLocked);
        }
        m_pGame.reset();
    }

    // The click is set once, at step 0, and is not lost: the first StepIntro leaves it pending,
    // the second starts the walk with its goto watch, and the third uses it to skip and removes
    // the watch.
    CGame& game = Begin(true);
    game.m_bClick = true;
    EXPECT_FALSE(game.StepIntro());
    EXPECT_EQ(game.m_SceneStep, 0u);
    Tick(2.6);
    game.StepIntro(); // the walk starts: step 1
    EXPECT_EQ(game.m_SceneStep, 1u);
    EXPECT_EQ(World().m_GotoWatches.size(), 1u);
    game.StepIntro();
    EXPECT_TRUE(EventActive(14));
    EXPECT_TRUE(World().m_GotoWatches.empty());
}

// Giving object 145 chooses the Christian side, 144 the Celtic side; the intro then hands over
// to the scripts of that side.
TEST_F(GameSceneTest, GivenObjectChoosesTheSide) {
    struct Row {
        unsigned object;
        int side;
        unsigned tracked;
        const char* hud;
    };
    for (const Row& row :
         {Row{145, 1, 573, "Hud.Create p6jeu 1"}, Row{144, 0, 572, "Hud.Create c6jeu 0"}}) {
        SCOPED_TRACE(row.object);
        // The scripts must be those of the side about to be chosen, 'P' for side 1 and 'C' for
        // side 0, because the intro hands over to them at the end of this test.
        SetScripts("SECTION LOOP\nSECTION END\n", row.side ? 'P' : 'C');
        CGame& game = Begin(true);
        game.m_Scene[0] = false;
        auto* dialog = static_cast<EvtDial*>(Server().FindEvent(14));
        dialog->SetActive(true);
        // Marking the topic as told stands for the player giving the object.
        dialog->FindTopic(SubDial::kGive, row.object)->m_Once = true;
        EXPECT_FALSE(game.StepIntro());
        EXPECT_FALSE(EventActive(14));
        Tick(2.1);
        World().m_Services.ClearCalls();
        EXPECT_FALSE(game.StepIntro());
        EXPECT_TRUE(World().m_Services.Called("TrackEntity " + std::to_string(row.tracked)));
        EXPECT_EQ(PostedLines().back(), 25u);
        EXPECT_FALSE(game.StepIntro()); // no line runs: the last wait starts
        Tick(1.6);
        m_Fakes.m_Log.clear();
        // The hand-over happens in StepInterpreter, not in StepIntro: after this one call the
        // side, the play state, the interpreter and the side's display are in place.
        EXPECT_EQ(game.StepInterpreter(), 1);
        EXPECT_EQ(game.GetSide(), row.side);
        EXPECT_EQ(game.GetState(), CGame::kPlay);
        ASSERT_NE(game.GetInterp(), nullptr);
        EXPECT_TRUE(Logged(row.hud));
        EXPECT_TRUE(Logged("BJeu.Hide"));
        EXPECT_TRUE(Logged("Hud.SetMainButtonActive 1"));
        m_pGame.reset();
    }
}

// Each test of the dialogue with 424 (a topic told once, or an event completed with no comment
// pending) switches its events once: switched back, they stay so.
TEST_F(GameSceneTest, DialogueTestsSwitchTheirEventsOnce) {
    struct Row {
        unsigned kind; // topic list, or kNone for a completed event
        unsigned id;   // topic id, or the completed event
        std::vector<unsigned> on;
        std::vector<unsigned> off;
    };
    // Reading a row: once topic 88 of kSujet has been told, event 19 goes on and events 5, 15 and
    // 17 go off.
    const Row rows[] = {
        {SubDial::kStand, 1, {1, 2, 17, 18}, {5, 6, 15, 16}},
        {SubDial::kSujet, 88, {19}, {5, 15, 17}},
        {SubDial::kSujet, 87, {20}, {6, 16, 18}},
        {CGame::kNone, 5, {16}, {6}},
        {CGame::kNone, 6, {15}, {5}},
        {CGame::kNone, 7, {21}, {7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        CGame& game = Begin(true);
        game.m_Scene[0] = false;
        auto* dialog = static_cast<EvtDial*>(Server().FindEvent(14));
        dialog->SetActive(true);
        // Used to put the events in the opposite of the expected state, so that a match afterwards
        // can only come from the step.
        auto set = [&](const std::vector<unsigned>& ids, bool active) {
            for (unsigned id : ids) Server().SetEventActive(id, active);
        };
        set(row.on, false);
        set(row.off, true);
        EXPECT_FALSE(game.StepIntro()) << "nothing told yet";
        for (unsigned id : row.on) EXPECT_FALSE(EventActive(id)) << id;

        if (row.kind == CGame::kNone) {
            Event* event = Server().FindEvent(row.id);
            // The event now counts as completed, but its pending comment must hold the switch back
            // until the flag is cleared.
            event->m_Count = 1;
            event->m_CommentPending = true;
            game.StepIntro();
            EXPECT_FALSE(EventActive(row.on[0])) << "the comment is still pending";
            event->m_CommentPending = false;
        } else {
            dialog->FindTopic(row.kind, row.id)->m_Once = true;
        }
        EXPECT_FALSE(game.StepIntro());
        for (unsigned id : row.on) EXPECT_TRUE(EventActive(id)) << id;
        for (unsigned id : row.off) EXPECT_FALSE(EventActive(id)) << id;
        EXPECT_TRUE(EventActive(14));

        set(row.on, false);
        set(row.off, true);
        // The topic is still told, or the event still completed, but the switch has been made
        // already, so the states just reversed by the test must survive this step.
        game.StepIntro();
        for (unsigned id : row.on) EXPECT_FALSE(EventActive(id)) << id;
        for (unsigned id : row.off) EXPECT_TRUE(EventActive(id)) << id;
        m_pGame.reset();
    }
}

// Each new completion of event 21 starts fight 1 once no line runs; after it, line 34 is posted
// and event 21 offered again.
TEST_F(GameSceneTest, FightEventStartsTheFightOncePerCompletion) {
    CGame& game = Begin(true);
    CAEngine& engine = *game.GetEngine();
    game.m_Scene[0] = false;
    Event* fight = Server().FindEvent(21);
    fight->SetActive(true);
    // A completion is recognised by its count. The step keeps the count it has served in
    // m_LastFightKey: 1 differs from what was kept before and starts the fight, the same 1 later
    // does not, and 2 does again.
    fight->m_Count = 1;
    EXPECT_FALSE(game.StepIntro());
    EXPECT_FALSE(EventActive(21));
    EXPECT_TRUE(engine.IsCombatRunning(1));
    EXPECT_TRUE(game.m_Scene[15]);
    EXPECT_EQ(game.m_LastFightKey, 1u);
    EXPECT_FALSE(game.StepIntro()) << "the combat runs";
    EXPECT_TRUE(game.m_Scene[15]);

    engine.EndCombat();
    EXPECT_FALSE(game.StepIntro());
    EXPECT_FALSE(game.m_Scene[15]);
    EXPECT_TRUE(EventActive(21));
    EXPECT_EQ(PostedLines().back(), 34u);

    // The same count does not start it again.
    game.StepIntro();
    EXPECT_TRUE(EventActive(21));
    fight->m_Count = 2;
    game.StepIntro();
    EXPECT_FALSE(EventActive(21));
    EXPECT_TRUE(engine.IsCombatRunning(1));
}

TEST_F(GameSceneTest, GameOverRowsPostTheirLinesInTurn) {
    struct Row {
        uint32_t code;
        std::vector<uint32_t> lines;
    };
    const Row rows[] = {
        {0, {10, 11, 12, 13, 14, 9}}, {1, {24, 25, 26, 27, 28, 29, 30, 31}}, {3, {1, 2, 3, 4}},
        {4, {700, 15, 16, 17}},       {6, {32, 33, 34, 35, 36, 37}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        CGame& game = Begin();
        game.m_GameOverRow = row.code;
        ASSERT_TRUE(game.StartGameOver());
        World().m_Services.ClearCalls();
        // Bounds the loop, so a scene that never ends cannot hang the test: 199 ticks of 0.6 s
        // make just under 120 s of game time.
        int frames = 0;
        while (!game.StepGameOver() && ++frames < 200) Tick(0.6);
        EXPECT_EQ(PostedLines(), row.lines);
        // Hero and friend take turns.
        const auto events = WorldCalls("SendEvent 13");
        // One event goes with each line: the first to -1, the hero, and the second to 424, the
        // friend.
        ASSERT_EQ(events.size(), row.lines.size());
        EXPECT_EQ(events[0], "SendEvent 13 -1");
        EXPECT_EQ(events[1], "SendEvent 13 424");
        m_pGame.reset();
    }
    // A code without a row ends the scene at once.
    for (uint32_t code : {7u, 0xFFFFFFFFu}) {
        // 7 lies past the codes listed above and 0xFFFFFFFF is the largest value the field holds;
        // for both the very first step has to report the end.
        CGame& game = Begin();
        game.m_GameOverRow = code;
        game.StartGameOver();
        EXPECT_TRUE(game.StepGameOver());
        m_pGame.reset();
    }
}

TEST_F(GameSceneTest, EpilogueLinesAlternateBetweenTheTwoCharacters) {
    struct Row {
        bool christian;
        uint32_t lines;
    };
    for (const Row& row : {Row{true, 13}, Row{false, 11}}) {
        SCOPED_TRACE(row.christian);
        // The side of the scripts has to agree with the side given to Begin on the next line.
        SetScripts("SECTION LOOP\nSECTION END\n", row.christian ? 'P' : 'C');
        CGame& game = Begin(false, row.christian, true);
        ASSERT_TRUE(game.StartEpilogue());
        EXPECT_EQ(game.GetState(), CGame::kEpilogue);
        World().m_Services.ClearCalls();
        int frames = 0;
        while (!game.StepEpilogue() && ++frames < 200) Tick(0.3);
        // The lines run from 1 without a gap: 13 for the Christian side, 11 for the Celtic one.
        std::vector<uint32_t> expected;
        for (uint32_t line = 1; line <= row.lines; ++line) expected.push_back(line);
        EXPECT_EQ(PostedLines(), expected);
        const auto pulses = WorldCalls("SendEvent 13");
        ASSERT_GE(pulses.size(), 2u);
        // Here 424 speaks first and the hero is addressed by his number, 425, where the game over
        // uses -1.
        EXPECT_EQ(pulses[0], "SendEvent 13 424");
        EXPECT_EQ(pulses[1], "SendEvent 13 425");
        m_pGame.reset();
    }
}

} // namespace
