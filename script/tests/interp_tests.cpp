/*
 * Runs whole scripts through the interpreter against a recording host and checks the order of
 * passages, the points where a LOOP stops and resumes, and what different failures return. The
 * fixture writes game, quest and chapter texts into the host's files, loads them, then drives the
 * interpreter with Step, one tick a call. A stopped LOOP keeps its place between ticks, so many
 * tests count in script variables to show which statements were run, skipped or repeated. Files,
 * warnings and the log build up within a test, hence the clearing before some checks.
 */
#include "script_node.h"
#include "script_test_util.h"

#include <algorithm>

namespace {

class InterpTest : public ScriptTest {};

// Two quests, the first with two chapters; every LOOP ends its chapter; the EXIT blocks append a
// digit to the game variable $log.
TEST_F(InterpTest, SideRunsThroughQuestsAndChaptersWithTheirExitBlocks) {
    // Multiplying by 10 before adding turns $log into a record of the order in which the blocks
    // ran.
    SetGame("$log\n", "SECTION EXIT\nMUL $log, 10\nADD $log, 9\nSECTION END\n", 2);
    SetQuest(1, "", "SECTION EXIT\nMUL $log, 10\nADD $log, 5\nSECTION END\n", 2);
    SetQuest(2, "", "SECTION EXIT\nMUL $log, 10\nADD $log, 6\nSECTION END\n", 1);
    const char* chapter = "SECTION LOOP\nENDC\nSECTION END\nSECTION EXIT\nMUL $log, 10\n"
                          "ADD $log, %u\nSECTION END\n";
    char body[256];
    std::snprintf(body, sizeof body, chapter, 1u);
    SetChapter(1, 1, body);
    std::snprintf(body, sizeof body, chapter, 2u);
    SetChapter(1, 2, body);
    std::snprintf(body, sizeof body, chapter, 3u);
    SetChapter(2, 1, body);
    ASSERT_EQ(LoadAll(), 0);
    EXPECT_EQ(m_pInterp->GetChapter(), 1u);

    EXPECT_EQ(Step(), CInterp::kStepChapter);
    EXPECT_EQ(m_pInterp->GetChapter(), 2u);
    EXPECT_EQ(Step(), CInterp::kStepQuest);
    EXPECT_EQ(m_pInterp->GetQuest(), 2u);
    EXPECT_EQ(m_pInterp->GetChapter(), 1u);
    EXPECT_EQ(Step(), CInterp::kStepSideEnded);
    // A further step gives the same answer and runs no block again: $log below would otherwise
    // gain digits.
    EXPECT_EQ(Step(), CInterp::kStepSideEnded);
    // Chapters 1 and 2 leave 1 and 2, the first quest 5, the chapter of the second quest 3, that
    // quest 6 and the game 9.
    EXPECT_EQ(m_pInterp->GetVar(0), 125369u);
    // The number after Build is the scope: 0 game, 1 quest, 2 chapter. The second chapter of a
    // quest is built without entering the area again.
    std::vector<std::string> expected = {
        "Build 0",       "OpenQuest 1 C 1", "EnterArea 10",    "Build 1",
        "OpenChapter 1", "Build 2",         "CloseChapter",    "OpenChapter 2",
        "Build 2",       "CloseChapter",    "OpenQuest 2 C 1", "EnterArea 10",
        "Build 1",       "OpenChapter 1",   "Build 2",         "CloseChapter"};
    EXPECT_EQ(m_Host.m_Log, expected);
}

TEST_F(InterpTest, SuspendedExitBlockFailsThePassage) {
    // OVER suspends the EXIT block. A passage cannot stop halfway, so the step answers failure
    // instead of game over.
    ASSERT_EQ(Load("SECTION LOOP\nENDC\nSECTION END\nSECTION EXIT\nOVER 2\nSECTION END\n"), 0);
    EXPECT_EQ(Step(), CInterp::kStepFailed);
}

TEST_F(InterpTest, GameOverIsSticky) {
    ASSERT_EQ(Load("SECTION DECLARE\n$n\nSECTION END\nSECTION LOOP\nADD $n, 1\nOVER 7\n"
                   "ADD $n, 1\nSECTION END\n"),
              0);
    // The statement after OVER is not run, and the second step runs nothing: $n stays at 1.
    EXPECT_EQ(Step(), CInterp::kStepGameOver);
    EXPECT_EQ(Step(), CInterp::kStepGameOver);
    EXPECT_EQ(m_pInterp->GetGameOverCode(), 7u);
    EXPECT_EQ(Var("n"), 1u);
}

TEST_F(InterpTest, CinematicSuspendsTheLoopUntilItHasPlayed) {
    ASSERT_EQ(Load("SECTION DECLARE\n$n\nSECTION END\nSECTION LOOP\nADD $n, 1\n"
                   "CPC \"intro\"\nADD $n, 10\nSECTION END\n"),
              0);
    EXPECT_EQ(Step(), CInterp::kStepCinematic);
    EXPECT_EQ(m_pInterp->GetCinematic(), "intro");
    EXPECT_EQ(m_Host.m_PlayerLock, 1);
    EXPECT_EQ(Step(), CInterp::kStepCinematic);
    EXPECT_EQ(Var("n"), 1u);
    // Ending the cinematic runs the rest of the LOOP at once, from after CPC: 1 + 10 = 11. The
    // next step starts from the top, adds 1 and meets CPC again.
    EXPECT_EQ(m_pInterp->EndCinematic(), CInterp::kBlockDone);
    EXPECT_EQ(Var("n"), 11u);
    EXPECT_EQ(m_Host.m_PlayerLock, 0);
    EXPECT_EQ(Step(), CInterp::kStepCinematic);
    EXPECT_EQ(Var("n"), 12u);
}

TEST_F(InterpTest, RunSuspendsTheLoopUntilEveryProgramHasFinished) {
    // $before counts passes begun and $after passes completed. The test on $after lets RUN start
    // the sequence in the first pass only.
    ASSERT_EQ(Load("SECTION DECLARE\n$before\n$after\nSECTION END\n"
                   "SECTION LOOP\nADD $before, 1\nIF $after = 0\n{\nRUN 4\n}\nADD $after, 1\n"
                   "SECTION END\nSECTION CTR\nCTR\n{\nID 4\nPROG\n{\nSYNCTIME 1\n}\n"
                   "PROG\n{\nSYNCTIME 1\n}\n}\nSECTION END\n"),
              0);
    std::vector<uint32_t> begun;
    struct Hook : CInterpHook {
        explicit Hook(std::vector<uint32_t>* log, int key)
            : CInterpHook("h", key, -1, true), log(log) {}
        // Packs both facts in one number: sequence 4 seen by key 2 gives 2004. The higher key is
        // called first, though it was added last.
        void CallCtr(uint32_t ctr) override { log->push_back(ctr + 1000 * GetKey()); }
        std::vector<uint32_t>* log;
    };
    m_pInterp->AddCtrBeginHook(std::make_unique<Hook>(&begun, 1));
    m_pInterp->AddCtrBeginHook(std::make_unique<Hook>(&begun, 2));
    // The clock moves after the step, so a step sees the second added by the tick before.
    auto tick = [&] {
        int result = m_pInterp->Step(true);
        m_Clock.m_Now += 1.0;
        return result;
    };
    EXPECT_EQ(tick(), 0); // RUN: the sequence starts
    EXPECT_TRUE(m_pInterp->IsCtrRunning());
    EXPECT_EQ(m_Host.m_PlayerLock, 1);
    EXPECT_EQ(begun, (std::vector<uint32_t>{2004, 1004}));
    EXPECT_EQ(Var("after"), 0u);
    tick(); // both waits start
    tick(); // one second counted
    tick(); // both answer; the programs reach their ends
    EXPECT_TRUE(m_pInterp->IsCtrRunning());
    EXPECT_EQ(Var("after"), 0u);
    tick(); // finished: the LOOP resumes after RUN
    EXPECT_FALSE(m_pInterp->IsCtrRunning());
    EXPECT_TRUE(m_pInterp->TakeCtrEnded());
    EXPECT_EQ(m_Host.m_PlayerLock, 0);
    EXPECT_EQ(Var("before"), 1u);
    EXPECT_EQ(Var("after"), 1u);
    tick();
    EXPECT_EQ(Var("before"), 2u);
    EXPECT_EQ(Var("after"), 2u);
}

TEST_F(InterpTest, SequenceRequestedFromOutsideWaitsForTheStreams) {
    ASSERT_EQ(Load("SECTION DECLARE\n$first\n$second\nSECTION END\nSECTION LOOP\n"
                   "ADD $first, 1\nADD $second, 1\nSECTION END\nSECTION CTR\nCTR\n{\nID 2\n"
                   "PROG\n{\nSYNCCOMM\n}\n}\nSECTION END\n"),
              0);
    EXPECT_FALSE(m_pInterp->RequestCtr(3, false));
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Var("first"), 1u);
    ASSERT_TRUE(m_pInterp->RequestCtr(2, true));
    Step(); // starts
    Step(); // SYNCCOMM registers
    Step(); // fires
    // The wait has already fired, so the playing stream does not hold the program; it holds the
    // end of the sequence.
    m_Host.m_bStreamPlaying = true;
    Step(); // answers; the program ends
    Step(); // a stream still plays
    EXPECT_TRUE(m_pInterp->IsCtrRunning());
    m_Host.m_bStreamPlaying = false;
    Step();
    EXPECT_FALSE(m_pInterp->IsCtrRunning());
    EXPECT_EQ(Var("first"), 1u);
    EXPECT_EQ(Var("second"), 2u);
}

// The LOOP resumes after its first node once a sequence requested from outside ends: that pass
// skips the first statement (a whole condition when the LOOP starts with one).
TEST_F(InterpTest, SequenceRequestedFromOutsideSkipsTheLoopsFirstStatement) {
    struct Case {
        const char* loop;
        uint32_t a; // after the pass that ends the sequence
        uint32_t b;
    };
    // The first pass makes both 1. In the resumed pass $a stays and $b becomes 2; an empty LOOP
    // has nothing to skip or run.
    const Case cases[] = {
        {"ADD $a, 1\nADD $b, 1\n", 1, 2},
        {"IF $a < 9\n{\nADD $a, 1\n}\nADD $b, 1\n", 1, 2},
        {"ONEVENT 4 PERM\n{\nADD $a, 1\n}\nADD $b, 1\n", 1, 2},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        m_Host.m_Events.clear();
        ASSERT_EQ(Load(std::string("SECTION DECLARE\n$a\n$b\nSECTION END\nSECTION LOOP\n") +
                       c.loop +
                       "SECTION END\nSECTION CTR\nCTR\n{\nID 2\nPROG\n{\nSET $a, $a\n}\n}\n"
                       "SECTION END\n"),
                  0)
            << c.loop;
        m_Host.m_Events[4] = {1, false};
        Step(); // the LOOP runs whole once
        ASSERT_TRUE(m_pInterp->RequestCtr(2, false)) << c.loop;
        Step(); // starts
        Step(); // the program runs to its end
        EXPECT_TRUE(m_pInterp->IsCtrRunning()) << c.loop;
        // Changing the event gives ONEVENT a fresh reason to run, so $a at 1 shows a skipped block
        // and not a quiet event. The IF row is as strict: 1 < 9 still holds.
        m_Host.m_Events[4] = {2, false};
        Step(); // ends; the LOOP resumes after its first node
        EXPECT_FALSE(m_pInterp->IsCtrRunning()) << c.loop;
        EXPECT_EQ(Var("a"), c.a) << c.loop;
        EXPECT_EQ(Var("b"), c.b) << c.loop;
    }
}

TEST_F(InterpTest, PendingExitSuspendsAfterTheStatementThatCausedIt) {
    ASSERT_EQ(Load("SECTION DECLARE\n$a\n$b\nSECTION END\nSECTION LOOP\nADD $a, 1\n"
                   "#INT.GOZI(3, 4)\nADD $b, 1\nSECTION END\n"),
              0);
    m_Host.m_ExitPendingCalls = 2; // ADD, then GOZI
    EXPECT_EQ(Step(), 0);
    // The first step stops before the second ADD, and the next runs nothing while the exit is
    // still pending. The third goes on from where the LOOP stopped, so $b grows and $a does not.
    EXPECT_EQ(Var("a"), 1u);
    EXPECT_EQ(Var("b"), 0u);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Var("b"), 0u);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Var("a"), 1u);
    EXPECT_EQ(Var("b"), 1u);
}

TEST_F(InterpTest, RunScriptsFalseOnlyAdvancesASequence) {
    ASSERT_EQ(Load("SECTION DECLARE\n$n\nSECTION END\nSECTION LOOP\nADD $n, 1\nSECTION END\n"), 0);
    EXPECT_EQ(Step(false), 0);
    EXPECT_EQ(Var("n"), 0u);
}

TEST_F(InterpTest, FightStatementStartsTheFight) {
    SetGame("_OPP 77\n");
    ASSERT_EQ(Load("SECTION INIT\nFIGHT 3, _OPP\nSECTION END\n"), 0);
    EXPECT_EQ(m_Host.m_Log.back(), "StartFight 3 77");
}

TEST_F(InterpTest, PublishedVariables) {
    SetGame("$PUB3 5\n$pub7 1\n$pub10 2\n$pub 3\n$pub0x 9\n",
            "SECTION INIT\nADD $PUB3, 1\nSECTION END\n");
    ASSERT_EQ(Load("SECTION LOOP\nADD $pub3, 10\nSECTION END\n"), 0);
    // 5 from the declaration plus 1 from the game's INIT. Case does not matter: $PUB3 and the
    // $pub3 of the LOOP are one variable, which ends at 16.
    EXPECT_EQ(m_pInterp->GetPublished(3), 6u);
    EXPECT_EQ(m_pInterp->GetPublished(0), 9u);
    // $pub10 does not land in slot 1, while $pub0x did give slot 0 its 9.
    for (int slot : {1, 2, 4}) EXPECT_EQ(m_pInterp->GetPublished(slot), 0u);
    Step();
    EXPECT_EQ(m_pInterp->GetPublished(3), 16u);
}

// A file that cannot be opened or lacks its tag is not loaded, and the interpreter says nothing:
// its caller decides what the player is told.
TEST_F(InterpTest, MissingAndUntaggedFilesFailToLoadWithoutAMessage) {
    // These count as lacking the tag: a game file with the quest's tag, a tag behind comment
    // signs, and one in small letters below blank lines.
    struct Case {
        const char* file;
        const char* text; // null: missing
    } cases[] = {
        {kGame, nullptr},
        {kQuest, nullptr},
        {"S\\Q01C01_C.snr", nullptr},
        {kGame, "SCRIPT_QHEAD\n"},
        {kQuest, "// SCRIPT_QHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\n_AREA 1\nSECTION END\n"},
        {"S\\Q01C01_C.snr", "\n\nscript_chapter\n"},
    };
    for (const Case& c : cases) {
        // Writes all three files anew so that each row spoils one alone.
        SetGame("");
        SetQuest(1, "");
        SetChapter(1, 1, "");
        if (c.text)
            m_Host.m_Files[c.file] = c.text;
        else
            m_Host.m_Files.erase(c.file);
        Warnings().clear();
        EXPECT_EQ(LoadAll(), 2) << c.file;
        EXPECT_TRUE(Warnings().empty()) << c.file << ": " << Warnings().front();
    }
}

TEST_F(InterpTest, QuestHooksOrderFilterAndRefusal) {
    SetChapter(1, 1, "");
    std::vector<std::string> log;
    struct Hook : CInterpHook {
        // A quest of -1 matches whichever quest begins, another number just that one; keep decides
        // whether the hook stays once called.
        Hook(std::vector<std::string>* log, const char* name, int key, int quest, bool keep,
             bool answer)
            : CInterpHook(name, key, quest, keep), log(log), answer(answer) {}
        bool CallQuest(unsigned quest, unsigned side, unsigned volume) override {
            log->push_back(std::string(GetName()) + " " + std::to_string(quest) + " " +
                           std::to_string(side) + " " + std::to_string(volume));
            return answer;
        }
        std::vector<std::string>* log;
        bool answer;
    };
    SetQuest(1, "_VOL 2\n");
    m_pInterp = std::make_unique<CInterp>(m_Host, "S\\", 0);
    m_pInterp->AddQuestBeginHook(std::make_unique<Hook>(&log, "low", 1, -1, false, true));
    m_pInterp->AddQuestBeginHook(std::make_unique<Hook>(&log, "high", 5, -1, true, true));
    m_pInterp->AddQuestBeginHook(std::make_unique<Hook>(&log, "other", 9, 4, false, true));
    m_pInterp->AddQuestBeginHook(std::make_unique<Hook>(&log, "same", 5, 1, false, false));
    Warnings().clear();
    // The refusal by "same" gives 1, and "low", further down by key, is not reached. Equal keys
    // run in the order added, and "other" is passed over despite its high key because it wants
    // quest 4.
    EXPECT_EQ(m_pInterp->LoadScripts(kScriptNone, true), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"high 1 0 2", "same 1 0 2"}));
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], std::string(kQuest) + ":\nouverture de la quête refusée...");
    log.clear();
    // "same" was used up by its one call, so the quest now opens. "low" was not called before and
    // is still there.
    EXPECT_EQ(m_pInterp->LoadScripts(kScriptNone, true), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"high 1 0 2", "low 1 0 2"}));
}

TEST_F(InterpTest, RefusedQuestEndIsReportedAndFailsTheStep) {
    struct Refuse : CInterpHook {
        Refuse() : CInterpHook("end", 0, -1, false) {}
        bool CallQuest(unsigned, unsigned, unsigned) override { return false; }
    };
    ASSERT_EQ(Load("SECTION LOOP\nENDC\nSECTION END\n"), 0);
    m_pInterp->AddQuestEndHook(std::make_unique<Refuse>());
    Warnings().clear();
    // The quest has one chapter, so ENDC leads straight to the quest's end, where the hook's
    // refusal stops the passage.
    EXPECT_EQ(Step(), CInterp::kStepFailed);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], std::string(kQuest) + ":\nfin de la quête refusée...");
}

TEST_F(InterpTest, SystemConstantsAndArea) {
    struct Case {
        const char* game;
        const char* quest;
        const char* message;
    } cases[] = {
        {"SCRIPT_GHEAD\nSECTION DECLARE\n_FIRST 1\nSECTION END\n", nullptr,
         "Entête de jeu voie celte:\nconstante système _NBR non déclarée...\n"},
        {"SCRIPT_GHEAD\nSECTION DECLARE\n_NBR 1\nSECTION END\n", nullptr,
         "Entête de jeu voie celte:\nconstante système _FIRST non déclarée...\n"},
        {nullptr, "SCRIPT_QHEAD\nSECTION DECLARE\n_FIRST 1\n_AREA 1\nSECTION END\n",
         "Entête de quête #1 voie celte:\nconstante système _NBR non déclarée...\n"},
        {nullptr, "SCRIPT_QHEAD\nSECTION DECLARE\n_NBR 1\n_AREA 1\nSECTION END\n",
         "Entête de quête #1 voie celte:\nconstante système _FIRST non déclarée...\n"},
        {nullptr, "SCRIPT_QHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\nSECTION END\n",
         "Entête de quête #1 voie celte:\nconstante système _AREA non déclarée...\n"},
    };
    SetChapter(1, 1, "");
    for (const Case& c : cases) {
        SetGame("");
        SetQuest(1, "");
        if (c.game) m_Host.m_Files[kGame] = c.game;
        if (c.quest) m_Host.m_Files[kQuest] = c.quest;
        // A missing constant leaves the load as a std::domain_error, not as a return code;
        // reaching ADD_FAILURE means that nothing was thrown.
        try {
            LoadAll();
            ADD_FAILURE() << c.message;
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // A named area is entered without _AREA.
    m_pInterp = std::make_unique<CInterp>(m_Host, "S\\", 0);
    // The quest header of the last row, without _AREA, is still in place. Passing 33 spares the
    // interpreter that constant.
    EXPECT_EQ(m_pInterp->LoadScripts(33, false), 0);
    EXPECT_NE(std::find(m_Host.m_Log.begin(), m_Host.m_Log.end(), "OpenQuest 1 C 0"),
              m_Host.m_Log.end());
    EXPECT_EQ(m_Host.m_CurrentArea, 33);
}

TEST_F(InterpTest, ADecorThatDoesNotLoadFailsTheQuest) {
    SetChapter(1, 1, "");
    m_Host.m_bRefuseDecor = true;
    Warnings().clear();
    // Unlike a missing file, which returns 2 in silence, this 2 comes with a message. The decor is
    // tried before the area is entered.
    EXPECT_EQ(LoadAll(), 2);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "Entête de quête #1 voie celte:\nimpossible de charger le décor 1...");
    EXPECT_EQ(std::find(m_Host.m_Log.begin(), m_Host.m_Log.end(), "EnterArea 10"),
              m_Host.m_Log.end())
        << "no area is entered";
}

TEST_F(InterpTest, RefusedBuildFailsTheLoad) {
    SetChapter(1, 1, "");
    m_Host.m_bRefuseBuild = true;
    EXPECT_EQ(LoadAll(), 2);
}

TEST_F(InterpTest, AFailedSequenceLeavesTheSequences) {
    ASSERT_EQ(Load("SECTION CTR\nCTR\n{\nID 5\nPROG\n{\nSYNCTIME 1\n}\n}\nSECTION END\n"), 0);
    ASSERT_EQ(m_pInterp->GetScope(2).ctrs.size(), 1u);
    CScriptParser parser("S\\X.snr");
    ASSERT_TRUE(parser.ParseText("SCRIPT_CHAPTER", "SCRIPT_CHAPTER\nSECTION CTR\nCTR\n{\nID 6\n"
                                                   "PROG\n{\n#NOPE.X()\n}\n}\nSECTION END\n"));
    EXPECT_EQ(FatalWarning([&] { m_pInterp->CompileCtrs(parser, 2); }),
              LineError("S\\X.snr", 8, "domaine inconnu."));
    // Sequence 6 is not added in part: the list keeps its one entry.
    ASSERT_EQ(m_pInterp->GetScope(2).ctrs.size(), 1u);
    EXPECT_EQ(m_pInterp->GetScope(2).ctrs[0]->id, 5u);
}

} // namespace
