#include "script_test_util.h"

namespace {

class SyncTest : public ScriptTest {
protected:
    // A chapter whose CTR 1 runs `statement` and then sets $done; the sequence is requested and
    // started by the first Step, so each later Step polls once.
    void StartSequence(const std::string& statement, const std::string& second = "") {
        std::string programs = "PROG\n{\n" + statement + "\nSET $done, 1\n}\n";
        if (!second.empty()) programs += "PROG\n{\n" + second + "\n}\n";
        ASSERT_EQ(Load("SECTION DECLARE\n$done\n$v\nSECTION END\nSECTION CTR\nCTR\n{\nID 1\n" +
                       programs + "}\nSECTION END\n"),
                  0);
        ASSERT_TRUE(m_pInterp->RequestCtr(1, false));
        EXPECT_EQ(Step(), 0);
        EXPECT_TRUE(m_pInterp->IsCtrRunning());
    }
    // Polls until $done is set; the number of the poll that set it, or 0 after `limit` polls.
    int PollsUntilDone(int limit, double tick = 0.1) {
        for (int poll = 1; poll <= limit; ++poll) {
            m_pInterp->Step(true);
            m_Clock.m_Now += tick;
            if (Var("done") == 1) return poll;
        }
        return 0;
    }
};

TEST_F(SyncTest, TimeCountsWholeSecondsOfTheInterpreterClock) {
    StartSequence("SYNCTIME 2");
    EXPECT_EQ(PollsUntilDone(10, 0.5), 6);
}

TEST_F(SyncTest, PausedTimeIsNotCountedAndEarlierPausesAreKept) {
    StartSequence("SYNCTIME 1");
    m_pInterp->Step(true); // the wait starts
    m_Clock.m_Now += 0.4;
    m_pInterp->Pause();
    m_Clock.m_Now += 50;
    m_pInterp->Resume();
    m_Clock.m_Now += 0.4;
    m_pInterp->Pause();
    m_Clock.m_Now += 50;
    m_pInterp->Resume();
    m_Clock.m_Now += 0.3;
    // 1.1 s of play: the wait is over at this poll and answers at the next.
    EXPECT_NEAR(m_pInterp->GetElapsed(), 1.1, 1e-9);
    m_pInterp->Step(true);
    EXPECT_EQ(Var("done"), 0u);
    m_pInterp->Step(true);
    EXPECT_EQ(Var("done"), 1u);
}

TEST_F(SyncTest, WatcherWaitsAnswerAtThePollAfterTheirWatcherFires) {
    struct Case {
        const char* statement;
        const char* kind;
        uint32_t target;
        const char* name;
        int id;
    } cases[] = {
        {"SYNCSTATE 3, \"Marche\" WIDE", "state", 3, "Marche", 100},
        {"SYNCPULSE 3", "pulse", 3, "Sync", 500},
        {"SYNCGOTO 3", "goto", 3, "Goto", 500},
        {"SYNCFX 9, 1500", "fx", 9, "FX Callback", 100},
    };
    m_Host.m_KnownEntities = {3, 9};
    for (const Case& c : cases) {
        StartSequence(c.statement);
        EXPECT_EQ(PollsUntilDone(3), 0) << c.statement;
        ASSERT_EQ(m_Host.CountWatches(c.kind, c.target), 1) << c.statement;
        const CSyncWatcher* watcher = m_Host.m_Watches.back().watcher;
        EXPECT_STREQ(watcher->GetName(), c.name);
        EXPECT_EQ(watcher->GetId(), c.id);
        EXPECT_FALSE(watcher->m_bKeep);
        ASSERT_TRUE(m_Host.Fire(c.kind, c.target));
        EXPECT_EQ(PollsUntilDone(3), 1) << c.statement;
    }
    StartSequence("SYNCSTATE 3, \"Court\" WIDE BEGIN");
    m_pInterp->Step(true);
    EXPECT_TRUE(m_Host.m_Watches.back().watcher->m_bWide);
    EXPECT_TRUE(m_Host.m_Watches.back().watcher->m_bBegin);
}

TEST_F(SyncTest, EffectWaitOfZeroMillisecondsWaitsForTheEnd) {
    m_Host.m_KnownEntities = {9};
    StartSequence("SYNCFX 9, 0");
    m_pInterp->Step(true);
    ASSERT_EQ(m_Host.m_Watches.size(), 1u);
    EXPECT_EQ(m_Host.m_Watches[0].watcher->m_Time, -1.0);
    StartSequence("SYNCFX 9, 250");
    m_pInterp->Step(true);
    EXPECT_DOUBLE_EQ(m_Host.m_Watches.back().watcher->m_Time, 0.25);
}

TEST_F(SyncTest, MissingEntityRetriesEveryTick) {
    StartSequence("SYNCSTATE 4, \"Idle\"");
    EXPECT_EQ(PollsUntilDone(5), 0);
    EXPECT_TRUE(m_Host.m_Watches.empty());
    m_Host.m_KnownEntities = {4};
    m_pInterp->Step(true);
    EXPECT_EQ(m_Host.CountWatches("state", 4), 1);
}

TEST_F(SyncTest, DroppedWaitRemovesOnlyItsOwnWatcher) {
    m_Host.m_KnownEntities = {3};
    StartSequence("SYNCPULSE 3", "SYNCPULSE 3");
    m_pInterp->Step(true);
    ASSERT_EQ(m_Host.CountWatches("pulse", 3), 2);
    // Someone else's watcher with the same id on the same entity.
    auto* foreign = new CSyncWatcher("Sync", 500, nullptr);
    ASSERT_TRUE(m_Host.AddPulseWatch(foreign, 3));
    ASSERT_TRUE(m_Host.Fire("pulse", 3)); // the first PROG's watcher
    m_pInterp.reset();
    ASSERT_EQ(m_Host.m_Watches.size(), 1u);
    EXPECT_EQ(m_Host.m_Watches[0].watcher, foreign);
}

TEST_F(SyncTest, FightAndOrientAnswerInTheTickTheConditionHolds) {
    struct Case {
        const char* statement;
    } cases[] = {{"SYNCFIGHT 6"}, {"SYNCORIENT 6"}};
    for (const Case& c : cases) {
        m_Host.m_Combats.clear();
        m_Host.m_OrientDone.clear();
        StartSequence(c.statement);
        EXPECT_EQ(PollsUntilDone(2), 0);
        m_Host.m_Combats[6] = {true, 1};
        m_Host.m_OrientDone[6] = true;
        EXPECT_EQ(PollsUntilDone(2), 1) << c.statement;
        // The answer is kept: a second run of the sequence passes at once without asking.
        m_Host.m_Combats.clear();
        m_Host.m_OrientDone.clear();
        m_pInterp->Step(true); // the sequence ends
        m_pInterp->SetVar(static_cast<uint32_t>(m_pInterp->FindVariable(2, "done")), 0);
        ASSERT_TRUE(m_pInterp->RequestCtr(1, false));
        m_pInterp->Step(true);
        EXPECT_EQ(PollsUntilDone(1), 1) << c.statement;
    }
}

TEST_F(SyncTest, CommentWaitAnswersOnTheThirdPoll) {
    StartSequence("SYNCCOMM");
    EXPECT_EQ(PollsUntilDone(5), 3);
    m_Host.m_bCommentRunning = true;
    StartSequence("SYNCCOMM");
    EXPECT_EQ(PollsUntilDone(5), 0);
    m_Host.m_bCommentRunning = false;
    EXPECT_EQ(PollsUntilDone(5), 2);
}

TEST_F(SyncTest, StatementsOfAProgramRunUntilItsNextWait) {
    StartSequence("SET $v, 1\nIF $v = 1\n{\nSET $v, 9\n}\nSYNCCOMM\nSET $v, 2");
    m_pInterp->Step(true);
    // A condition is only tested inside a program; its block does not run there.
    EXPECT_EQ(Var("v"), 1u);
    EXPECT_EQ(PollsUntilDone(3), 2);
    EXPECT_EQ(Var("v"), 2u);
}

} // namespace
