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
    // The chapter's nodes go (the script stopped); the entity still holds the callback.
    m_Game.interp.reset();
    ASSERT_EQ(m_Game.world.m_Watches.size(), 1u);
    EXPECT_EQ(m_Game.world.FireState(5, "Assis"), 1);
    // Nor does one that outlives the host.
    ASSERT_EQ(m_Game.Load("SECTION CTR\nCTR\n{\nID 1\nPROG\n{\nSYNCSTATE 5, \"Assis\"\n}\n}\n"
                          "SECTION END\n"),
              0);
    StartRun();
    ASSERT_EQ(m_Game.world.m_Watches.size(), 1u);
    m_Game.interp.reset();
    m_Game.host.reset();
    EXPECT_EQ(m_Game.world.FireState(5, "Assis"), 1);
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
