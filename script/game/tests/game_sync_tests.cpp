#include "game_test_util.h"

namespace {

// The state waits of a running game: the game's host files them with the world fake, which
// fires them on command.
class GameSyncTest : public GameScriptTest {
protected:
    // CTR 1 waits for entity 5 to enter "Assis" and then counts a pass in $done.
    void SetUp() override {
        GameScriptTest::SetUp();
        ASSERT_EQ(m_Game.Load("SECTION DECLARE\n$done\nSECTION END\nSECTION CTR\nCTR\n{\nID 1\n"
                              "PROG\n{\nSYNCSTATE 5, \"Assis\" WIDE BEGIN\nADD $done, 1\n}\n}\n"
                              "SECTION END\n"),
                  0);
    }
    // Starts a run of the sequence and polls it twice: its wait is filed.
    void StartRun() {
        ASSERT_TRUE(m_Game.interp->RequestCtr(1, false));
        Polls(2);
    }
    void Polls(int count) {
        for (int i = 0; i < count; ++i) {
            m_Game.interp->Step(true);
            m_Clock.m_Now += 0.1;
        }
    }
    const CAnimMarkerCallback& Filed(size_t index) { return *m_Game.world.m_Watches[index].second; }

    CScriptGame m_Game;
};

TEST_F(GameSyncTest, StateWaitResumesWhenTheEntityEntersTheState) {
    StartRun();
    ASSERT_EQ(m_Game.world.Watched(5), std::vector<std::string>{"Assis"});
    EXPECT_EQ(Filed(0).GetCode(), 100);
    EXPECT_EQ(Filed(0).GetFlag(0), 0); // called once
    EXPECT_EQ(Filed(0).GetFlag(1), 1); // WIDE
    EXPECT_EQ(Filed(0).GetFlag(2), 1); // BEGIN
    Polls(3);
    EXPECT_EQ(m_Game.Var("done"), 0u);
    EXPECT_EQ(m_Game.world.Watched(5).size(), 1u); // filed once, not once a poll
    EXPECT_EQ(m_Game.world.FireState(5, "Assis"), 1);
    Polls(1);
    EXPECT_EQ(m_Game.Var("done"), 1u);
}

TEST_F(GameSyncTest, StateWaitOnAMissingEntityTriesAgainUntilItExists) {
    m_Game.world.m_Entities.erase(5);
    StartRun();
    EXPECT_TRUE(m_Game.world.m_Watches.empty());
    m_Game.world.AddEntity(5, 0, 10);
    Polls(1);
    EXPECT_EQ(m_Game.world.Watched(5).size(), 1u);
}

TEST_F(GameSyncTest, EachRunOfTheSequenceWaitsAgain) {
    for (uint32_t run = 1; run <= 3; ++run) {
        StartRun();
        EXPECT_EQ(m_Game.world.Watched(5).size(), 1u) << run;
        Polls(2);
        EXPECT_EQ(m_Game.Var("done"), run - 1) << run;
        EXPECT_EQ(m_Game.world.FireState(5, "Assis"), 1);
        Polls(2);
        EXPECT_EQ(m_Game.Var("done"), run) << run;
    }
}

TEST_F(GameSyncTest, CallbackOfAStoppedScriptCallsNothing) {
    StartRun();
    ASSERT_EQ(m_Game.world.m_Watches.size(), 1u);
    // The chapter's nodes go (the script stopped): the wait removes its watch by id and entity.
    m_Game.interp.reset();
    EXPECT_TRUE(m_Game.world.Called("RemoveStateWatch 100 5"));
    EXPECT_TRUE(m_Game.world.m_Watches.empty());
    // A callback the world kept past the host (its removal found nothing) calls nothing.
    ASSERT_EQ(m_Game.Load("SECTION CTR\nCTR\n{\nID 1\nPROG\n{\nSYNCSTATE 5, \"Assis\"\n}\n}\n"
                          "SECTION END\n"),
              0);
    StartRun();
    ASSERT_EQ(m_Game.world.m_Watches.size(), 1u);
    std::unique_ptr<CAnimMarkerCallback> kept = std::move(m_Game.world.m_Watches[0].second);
    m_Game.world.m_Watches.clear();
    m_Game.interp.reset();
    m_Game.host.reset();
    kept->Call(5, "", 0);
    kept.reset();
}

TEST_F(GameSyncTest, CallbackDroppedByTheWorldIsFiledAgain) {
    StartRun();
    // The entity lets its watchers go without calling them (it was unloaded).
    m_Game.world.m_Watches.clear();
    Polls(1);
    ASSERT_EQ(m_Game.world.Watched(5).size(), 1u);
    EXPECT_EQ(m_Game.world.FireState(5, "Assis"), 1);
    Polls(1);
    EXPECT_EQ(m_Game.Var("done"), 1u);
}

} // namespace

namespace {

// The pulse, movement and effect waits of a running game, as the game's host files them with the
// world: once per wait, under the watcher's name and id, resumed by the world's call and removed
// by id when the chapter's nodes go.
struct CWatchCase {
    const char* statement;
    std::vector<std::pair<int, std::unique_ptr<CAnimMarkerCallback>>> CFakeWorld::*watches;
    const char* name;
    int id;
    int owner;
    const char* removal;
};

TEST_F(GameScriptTest, PulseGotoAndEffectWaitsAreFiledFiredAndRemoved) {
    const CWatchCase cases[] = {
        {"SYNCPULSE 5", &CFakeWorld::m_PulseWatches, "Sync", 500, 5, "RemovePulseWatch 500 5"},
        {"SYNCGOTO 5", &CFakeWorld::m_GotoWatches, "Goto", 500, 5, "RemoveGotoWatch 500 5"},
        {"SYNCFX 9, 1500", &CFakeWorld::m_FXWatches, "FX Callback", 100, 9,
         "RemoveFXCallback 100 9"},
    };
    for (const CWatchCase& c : cases) {
        SCOPED_TRACE(c.statement);
        CScriptGame game;
        game.world.m_Effects[9];
        ASSERT_EQ(game.Load(std::string("SECTION DECLARE\n$done\nSECTION END\nSECTION CTR\nCTR\n"
                                        "{\nID 1\nPROG\n{\n") +
                            c.statement + "\nADD $done, 1\n}\n}\nSECTION END\n"),
                  0);
        auto& watches = game.world.*c.watches;
        for (int run = 1; run <= 2; ++run) {
            ASSERT_TRUE(game.interp->RequestCtr(1, false));
            for (int i = 0; i < 4; ++i) game.interp->Step(true);
            ASSERT_EQ(watches.size(), 1u); // once, not once a poll
            EXPECT_EQ(watches[0].first, c.owner);
            EXPECT_STREQ(watches[0].second->GetName(), c.name);
            EXPECT_EQ(watches[0].second->GetId(), c.id);
            EXPECT_EQ(game.Var("done"), static_cast<uint32_t>(run - 1));
            std::unique_ptr<CAnimMarkerCallback> fired = std::move(watches[0].second);
            watches.clear();
            fired->Call(c.owner, "", 0);
            fired.reset();
            game.interp->Step(true);
            EXPECT_EQ(game.Var("done"), static_cast<uint32_t>(run));
        }
        // A wait still filed when the chapter's nodes go is removed from the world.
        ASSERT_TRUE(game.interp->RequestCtr(1, false));
        for (int i = 0; i < 2; ++i) game.interp->Step(true);
        ASSERT_EQ(watches.size(), 1u);
        game.interp.reset();
        EXPECT_TRUE(game.world.Called(c.removal));
        EXPECT_TRUE(watches.empty());
    }
}

} // namespace

namespace {

// The FIGHT statement selects the fight's combat of the opponent in the engine.
TEST_F(GameScriptTest, FightStatementSelectsTheFightInTheEngine) {
    CScriptGame game;
    ASSERT_EQ(game.Load("SECTION EVENTS\nFIGHT\n{\nID 60\nAREA 10\nLIST (5, 6, 77) (7, 8, 78)\n}\n"
                        "SECTION END\nSECTION INIT\nFIGHT 60, 78\nSECTION END\n"),
              0);
    ASSERT_NE(game.engine->FindFight(60), nullptr);
    EXPECT_EQ(game.engine->GetSelectedFight(), game.engine->FindFight(60));
}

// A sequence run that waits for the streams ends only once neither streamed-sound slot plays,
// and at once when streaming does not work.
TEST_F(GameScriptTest, SequenceWaitingForStreamsEndsWhenNeitherStreamPlays) {
    for (const bool streaming : {true, false}) {
        SCOPED_TRACE(streaming);
        CScriptGame game;
        game.audio.m_Streaming = streaming;
        ASSERT_EQ(game.Load("SECTION DECLARE\n$n\nSECTION END\nSECTION LOOP\nADD $n, 1\n"
                            "SECTION END\nSECTION CTR\nCTR\n{\nID 1\nPROG\n{\nSET $n, 0\n}\n}\n"
                            "SECTION END\n"),
                  0);
        game.audio.SetStreamState(1, CAudioServices::kStreamPlaying);
        ASSERT_TRUE(game.interp->RequestCtr(1, true));
        for (int i = 0; i < 4; ++i) game.interp->Step(true);
        EXPECT_EQ(game.interp->GetRequestedCtr() != kScriptNone, streaming);
        game.audio.SetStreamState(1, 3); // paused
        for (int i = 0; i < 3; ++i) game.interp->Step(true);
        EXPECT_EQ(game.interp->GetRequestedCtr(), kScriptNone);
    }
}

} // namespace
