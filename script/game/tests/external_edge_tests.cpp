/*
 * Exercises script externals on the inputs where a handler could easily go wrong: repeated calls,
 * calls out of order, unknown ids, missing records and flag values other than 0 and 1. Most cases
 * are data: RunSequences builds a fresh game for each sequence, moves the fake clock, and sends
 * every call through Invoke straight to its registered handler, without script text. The tests on
 * empty names and on exits run a loaded chapter through the interpreter instead, since they depend
 * on how arguments are parsed or how a block resumes. Results are read from returned values, from
 * the engine's records and from the call logs of the fake world and fake audio.
 */
#include "adventure/dial_topic.h"
#include "adventure/effect_link.h"
#include "adventure/fight.h"
#include "adventure/message.h"
#include "adventure/perso.h"
#include "game_test_util.h"

#include <algorithm>
#include <functional>

namespace {

// One call of a sequence, straight to the handler of "@DOM.NAME" or "#DOM.NAME": its argument
// values, the seconds the world's clock moves before it, and the value it must answer (-1: not
// checked).
struct Call {
    const char* call;
    std::vector<uint32_t> args = {};
    // Added to the clock before the handler runs, so a delay written on a VALUE call counts
    // towards the time that same call reads.
    double before = 0.0;
    // Wider than the 32-bit answer, so that -1 can mean unchecked while every value a handler can
    // return remains available as an expectation.
    int64_t expect = -1;
};

// Splits the call text by position: character 0 gives the kind, 1 to 3 the domain, and the name
// starts at 5, after the dot. "@TIM.VALUE" thus looks up VALUE as an expression in domain TIM.
// Unlike the calls written in a chapter, the text must carry no brackets, because everything from
// position 5 on is taken as the name.
uint32_t Invoke(CScriptGame& g, const Call& c, const char* text = nullptr) {
    std::string call = c.call;
    EExternalKind kind = call[0] == '@' ? kExpression : kCommand;
    std::string domain = call.substr(1, 3);
    // Stays -1 when the domain matches no entry of kDomainNames; the lookup result is then judged
    // by the expectation below rather than by a separate check.
    int number = -1;
    for (int d = 0; d < kDomainCount; ++d)
        if (domain == kDomainNames[d]) number = d;
    const CExternal* external = g.interp->GetRegistry().Find(number, kind, call.substr(5));
    EXPECT_NE(external, nullptr) << call;
    // EXPECT_NE records the failure but lets the function go on, so this return is what keeps a
    // missing handler from being called through a null pointer.
    if (!external) return 0;
    std::vector<CExternalArg> args;
    // The same text goes with every argument, so a caller that passes one relies on the handler
    // reading it only where it wants a name.
    for (uint32_t value : c.args) args.push_back({value, text});
    // The 2 is the same value that the setups here pass first to AddPerso, LoadFXBox and AddFight,
    // so records made by a handler and by a setup belong together.
    return external->Call(*g.host, 2, args);
}

// The setup runs after the game is loaded and before the first call; the check runs once after the
// last call, for effects that no returned value shows.
struct CallSequence {
    const char* name;
    std::vector<Call> calls;
    std::function<void(CScriptGame&)> setup = nullptr;
    std::function<bool(CScriptGame&)> check = nullptr;
};

// Each sequence gets its own game, so timers, locks and records of one cannot reach the next. The
// order inside is fixed: load, setup, then for each call the clock, the handler and the
// comparison. A failed load is fatal and leaves this function, skipping the remaining sequences,
// while a wrong answer only gets reported and the sequence continues.
void RunSequences(const std::vector<CallSequence>& sequences) {
    for (const CallSequence& s : sequences) {
        SCOPED_TRACE(s.name);
        CScriptGame g;
        ASSERT_EQ(g.Load(""), 0);
        if (s.setup) s.setup(g);
        for (size_t i = 0; i < s.calls.size(); ++i) {
            const Call& c = s.calls[i];
            g.world.m_Now += c.before;
            // Run even when nothing is expected of the answer, since most commands are there for
            // their effect on the calls that follow.
            uint32_t result = Invoke(g, c);
            if (c.expect >= 0) {
                EXPECT_EQ(result, static_cast<uint32_t>(c.expect)) << c.call << " #" << i;
            }
        }
        if (s.check) {
            EXPECT_TRUE(s.check(g));
        }
    }
}

TEST_F(GameScriptTest, TimerSequences) {
    // Times add up along a sequence. In the pause case the timer runs 1.0 s, is paused, and reads
    // 1000 after 2.0 s more; a second PAUSE 1.0 s later changes nothing, and 0.5 s after CONT it
    // reads 1500. In the first case a second ADD that replaced the timer would give 0 instead of
    // 1500. The truncation case uses 2.0009 s because rounding would give 2001.
    RunSequences({
        {"ADD twice keeps the first timer and its time",
         {{"#TIM.ADD", {1}},
          {"#TIM.START", {1}},
          {"#TIM.ADD", {1}, 1.5},
          {"@TIM.VALUE", {1}, 0, 1500},
          {"@TIM.ACTIVE", {1}, 0, 1}}},
        {"added and never started",
         {{"#TIM.ADD", {1}}, {"@TIM.VALUE", {1}, 3.0, 0}, {"@TIM.ACTIVE", {1}, 0, 0}}},
        {"a stopped timer keeps its time; STOP twice keeps it",
         {{"#TIM.ADD", {1}},
          {"#TIM.START", {1}},
          {"#TIM.STOP", {1}, 2.0},
          {"@TIM.VALUE", {1}, 5.0, 2000},
          {"#TIM.STOP", {1}, 1.0},
          {"@TIM.VALUE", {1}, 0, 2000},
          {"@TIM.ACTIVE", {1}, 0, 0}}},
        {"a paused timer reads the same until CONT",
         {{"#TIM.ADD", {1}},
          {"#TIM.START", {1}},
          {"#TIM.PAUSE", {1}, 1.0},
          {"@TIM.VALUE", {1}, 2.0, 1000},
          {"@TIM.PAUSE", {1}, 0, 1},
          {"@TIM.ACTIVE", {1}, 0, 1},
          {"#TIM.PAUSE", {1}, 1.0},
          {"@TIM.VALUE", {1}, 0, 1000},
          {"#TIM.CONT", {1}},
          {"@TIM.VALUE", {1}, 0.5, 1500},
          {"@TIM.PAUSE", {1}, 0, 0}}},
        {"PAUSE, STOP, VALUE counts the time before the pause once",
         {{"#TIM.ADD", {1}},
          {"#TIM.START", {1}},
          {"#TIM.PAUSE", {1}, 2.0},
          {"#TIM.STOP", {1}, 3.0},
          {"@TIM.VALUE", {1}, 4.0, 2000}}},
        {"CONT on a running timer changes nothing",
         {{"#TIM.ADD", {1}},
          {"#TIM.START", {1}},
          {"#TIM.CONT", {1}, 1.0},
          {"@TIM.VALUE", {1}, 1.0, 2000}}},
        {"VALUE truncates to milliseconds",
         {{"#TIM.ADD", {1}}, {"#TIM.START", {1}}, {"@TIM.VALUE", {1}, 2.0009, 2000}}},
        {"a deleted or unknown timer does nothing and answers 0",
         {{"#TIM.ADD", {1}},
          {"#TIM.START", {1}},
          {"#TIM.DEL", {1}, 1.0},
          {"@TIM.VALUE", {1}, 0, 0},
          {"@TIM.ACTIVE", {1}, 0, 0},
          {"#TIM.START", {2}},
          {"@TIM.ACTIVE", {2}, 0, 0}}},
    });
}

TEST_F(GameScriptTest, EdgeCasesOfTheWorldAndObjectExternals) {
    // Locks are counted, not switched. LOCK, LOCK, UNLOCK leaves 1, which is still locked, and one
    // more UNLOCK reaches 0. The count may go below zero: UNLOCK on a new entity gives -1, which
    // also reads as locked, until a LOCK brings it back to 0. Inventories count in the same way,
    // so two ADD calls need two DEL calls, though the item put inside is gone after the first DEL.
    RunSequences({
        {"AREA before any area",
         {{"@DEC.AREA", {}, 0, 88888888}, {"@DEC.AREAZI", {}, 0, 0}},
         [](CScriptGame& g) { g.world.m_HasArea = false; }},
        {"PUSHPARENT in a landscape",
         {{"#DEC.PUSHPARENT", {30}}},
         [](CScriptGame& g) { g.world.m_ParentLand = 7; },
         [](CScriptGame& g) { return g.world.m_ParentLand == 7; }},
        {"FORCE on a disabled camera",
         {{"#CAM.DISABLE", {3}},
          {"#CAM.FORCE", {3, 1}},
          {"@CAM.ACTIVE", {2}, 0, 1},
          {"@CAM.LOCKED", {}, 0, 0}},
         [](CScriptGame& g) { g.world.m_CurrentCamera = 2; }},
        {"LOCK twice then UNLOCK once",
         {{"#OBJ.LOCK", {5}},
          {"#OBJ.LOCK", {5}},
          {"#OBJ.UNLOCK", {5}},
          {"@OBJ.LOCKED", {5}, 0, 1},
          {"#OBJ.UNLOCK", {5}},
          {"@OBJ.LOCKED", {5}, 0, 0}}},
        {"UNLOCK on a new entity has no floor",
         {{"#OBJ.UNLOCK", {7}},
          {"@OBJ.LOCKED", {7}, 0, 1},
          {"#OBJ.LOCK", {7}},
          {"@OBJ.LOCKED", {7}, 0, 0},
          {"#OBJ.USRUNLOCK", {7}},
          {"@OBJ.USRLOCKED", {7}, 0, 1}},
         nullptr,
         [](CScriptGame& g) { return g.world.m_Entities[7].m_UserLockCount == -1; }},
        {"LOAD in another area creates the record only",
         {{"#OBJ.LOAD", {8, 2, 20, 1, 1, 1}}},
         nullptr,
         [](CScriptGame& g) {
             // Evaluated before EnterArea, because entering area 20 is what makes the world record
             // "LoadPerso 8". Computed afterwards, the test for an empty log could not hold.
             bool recordOnly =
                 g.engine->FindPersoInArea(8, 20) && g.world.Calls("LoadPerso 8").empty();
             // The fake world has to know area 20 before the engine enters it; the last line then
             // shows that the stored record is enough to load the character on arrival.
             g.world.m_KnownAreas.insert(20);
             g.engine->EnterArea(20);
             return recordOnly && !g.world.Calls("LoadPerso 8").empty();
         }},
        {"COL ACTIVE after DISABLE", {{"#COL.DISABLE", {12, 10}}, {"@COL.ACTIVE", {12, 10}, 0, 1}}},
        {"INV ADD twice then DEL",
         {{"#INV.ADD", {5, 1}},
          {"#INV.ADD", {5, 1}},
          {"#INV.PUT", {5, 40, 1}},
          {"#INV.DEL", {5, 1}},
          {"@INV.EXIST", {5, 1}, 0, 1},
          {"@INV.OWN", {5, 40, 1}, 0, 0},
          {"#INV.DEL", {5, 1}},
          {"@INV.EXIST", {5, 1}, 0, 0}},
         [](CScriptGame& g) { g.engine->AddPerso(2, 5, 1, 10, kNone, kNone, true, true, true); }},
        {"OWN, EXIST and the player's without a record",
         {{"@INV.OWN", {9, 40, 1}, 0, 0},
          {"@INV.EXIST", {9, 1}, 0, 0},
          {"@INV.OWNPL", {40, 1}, 0, 0},
          {"@INV.EXISTPL", {1}, 0, 0}}},
        {"LINK of a box effect",
         {{"#VFX.LINK", {30, 5}}},
         [](CScriptGame& g) {
             // Both the character and the effect exist, so the LINK call has valid ids and is
             // refused only because effect 30 was loaded on a box.
             g.engine->AddPerso(2, 5, 1, 10, kNone, kNone, true, true, true);
             g.engine->LoadFXBox(2, 30, 1, 20, true);
         },
         [](CScriptGame& g) {
             // The effect must still be found and the character's own list must be empty: LINK
             // neither moved the effect nor added it a second time.
             return g.engine->FindFX(30) && g.engine->FindPerso(5)->Effects().IsEmpty();
         }},
        {"STOPSTR with nothing playing",
         {{"#SND.STOPSTR", {1}}, {"@SND.STRVOL", {}, 0, 0}, {"@SND.STREAMING", {}, 0, 0}},
         nullptr,
         [](CScriptGame& g) {
             // A search limited to position 0 is a prefix test, so it catches a "Stop" entry
             // whatever arguments follow the word.
             for (const std::string& call : g.audio.m_Calls)
                 if (call.rfind("Stop", 0) == 0) return false;
             return true;
         }},
    });
}

TEST_F(GameScriptTest, EdgeCasesOfTheEventAndDatabaseExternals) {
    // A lambda returning nothing, as ASSERT_EQ requires; a failed load leaves the lambda, not the
    // test that called it.
    auto dialog = [](CScriptGame& g) {
        ASSERT_EQ(g.Load("SECTION EVENTS\nDIALOG\n{\nID 700\nAREA 10\nENTITE 7\nSUJET\n{\nID 3\n"
                         "TALK (1, 2)\n}\n}\nSECTION END\n"),
                  0);
    };
    auto sujet = [](CScriptGame& g) { return g.Dialog(700)->FindTopic(SubDial::kSujet, 3); };
    {
        SCOPED_TRACE("RESETSUJ on a running topic");
        CScriptGame g;
        dialog(g);
        SubDial* topic = sujet(g);
        // Status 2 is the state RESETSUJ must leave alone. The fight option is lowered first
        // because a reset raises it, so a reset that wrongly went through would show in both
        // values.
        topic->m_Status = 2;
        topic->m_FightOption = false;
        Invoke(g, {"#DLG.RESETSUJ", {700, 10, 3}});
        EXPECT_EQ(topic->m_Status, 2u);
        EXPECT_FALSE(topic->m_FightOption);
    }
    {
        SCOPED_TRACE("RESETSUJ on a finished topic");
        CScriptGame g;
        dialog(g);
        SubDial* topic = sujet(g);
        // With status 5 the reset does apply. All three values start opposite to the expected 0,
        // true, true, so none can pass by having been right already.
        topic->m_Status = 5;
        topic->m_FightOption = false;
        topic->m_AttackFlag = false;
        Invoke(g, {"#DLG.RESETSUJ", {700, 10, 3}});
        EXPECT_EQ(topic->m_Status, 0u);
        EXPECT_TRUE(topic->m_FightOption);
        EXPECT_TRUE(topic->m_AttackFlag);
    }
    RunSequences({
        {"BDC ENABLE twice posts two messages",
         {{"#BDC.ENABLE", {9}}, {"#BDC.ENABLE", {9}}},
         nullptr,
         [](CScriptGame& g) { return g.engine->m_DocUnlocks.GetCount() == 2; }},
        {"BJE FIGHT with no matching fight records nothing",
         {{"#BJE.FIGHT", {9, 78}}, {"#BJE.ENABLE", {9}}},
         [](CScriptGame& g) {
             // The fight has an entry numbered 77 while the call asks for 78, so the search finds
             // the fight list filled but without a match. BJE.ENABLE follows because it must add
             // no entry either.
             g.engine->AddFight(2, 60, 10, {CEventObjNode{5, 77, 6, false}});
         },
         [](CScriptGame& g) { return g.engine->m_GameBaseEntries.IsEmpty(); }},
        {"SUBSEL of an unknown event, FIG RUNNING without a combat",
         {{"@EVT.SUBSEL", {99}, 0, kNone},
          {"#EVT.ENABLE", {99}},
          {"#EVT.DISABLESUB", {99, 1}},
          {"@FIG.RUNNING", {40}, 0, 0}}},
    });
}

// A number where a name is expected is no text: the handler sees an empty name.
TEST_F(GameScriptTest, ANumberForANameIsAnEmptyName) {
    CScriptGame g;
    ASSERT_EQ(g.Load("SECTION LOOP\n#OBJ.SENDEVENT(5, 3)\n#VFX.LOADLINK(30, 5, 12, 1)\n"
                     "SECTION END\n"),
              0);
    g.engine->AddPerso(2, 5, 1, 10, kNone, kNone, true, true, true);
    // Drops whatever loading and AddPerso recorded, leaving only the calls made by the coming
    // tick.
    g.world.ClearCalls();
    g.interp->Step(true);
    // An empty name matches no pulse, and the id sent on is then -1.
    EXPECT_TRUE(g.world.Called("SendEvent -1 5"));
    // The two spaces before the final 1 are the place of the empty name in the recorded call.
    EXPECT_TRUE(g.world.Called("LoadLinkedFX 30 5  1"));
}

// After a scripted exit the block stops until the next tick, when the exit has been carried out.
TEST_F(GameScriptTest, AnExitSuspendsTheBlockUntilItIsCarriedOut) {
    for (const char* exit : {"#INT.GOZI(20, 3)", "#INT.GOLAND(30, 1)"}) {
        SCOPED_TRACE(exit);
        CScriptGame g;
        ASSERT_EQ(g.Load(std::string("SECTION DECLARE\n$a 0\nSECTION END\nSECTION LOOP\n") + exit +
                         "\nADD $a, 1\nSECTION END\n"),
                  0);
        g.interp->Step(true);
        // Still 0, because the ADD stands after the exit in the same block and has not been
        // reached.
        EXPECT_EQ(g.Var("a"), 0u);
        // The world's next update carries the exit out; the block goes on at the next tick.
        g.world.m_ExitPending = false;
        // The value 1 shows that the block resumes behind the exit. Had it started again from the
        // top, the exit would have been requested anew and would have held the ADD back once more.
        g.interp->Step(true);
        EXPECT_EQ(g.Var("a"), 1u);
    }
}

// A yes/no argument is yes only at 1; the stream commands take anything but 0 as yes.
TEST_F(GameScriptTest, YesNoArguments) {
    struct Case {
        const char* call;
        // Puts the value under test into the flag's place and fills the other arguments with fixed
        // ids that the setup below makes valid.
        std::function<std::vector<uint32_t>(uint32_t)> args;
        std::function<std::string(bool)> recorded; // the world's or the sound system's call
        // Selects two things at once: the rule that decides what counts as yes, and which of the
        // two logs holds the recorded call.
        bool stream = false;
    };
    const std::vector<Case> cases = {
        {"#CAM.FORCE",
         [](uint32_t v) {
             return std::vector<uint32_t>{3, v};
         },
         [](bool yes) { return std::string("ForceCamera 3 -1 ") + (yes ? "1" : "0"); }},
        {"#CAM.RETARGET", [](uint32_t v) { return std::vector<uint32_t>{v}; },
         [](bool yes) { return std::string("RetargetCamera ") + (yes ? "1" : "0"); }},
        {"#DOO.OPEN",
         [](uint32_t v) {
             return std::vector<uint32_t>{3, 10, v};
         },
         [](bool yes) { return std::string("OpenDoor 3 1 ") + (yes ? "1" : "0"); }},
        {"#OBJ.GOTOOBJ",
         [](uint32_t v) {
             return std::vector<uint32_t>{5, 7, v};
         },
         [](bool yes) { return std::string("GotoObj 5 7 0 ") + (yes ? "1" : "0"); }},
        {"#VFX.LOADLINK",
         [](uint32_t v) {
             return std::vector<uint32_t>{30, 5, 0, v};
         },
         [](bool yes) { return std::string("LoadLinkedFX 30 5 mainD ") + (yes ? "1" : "0"); }},
        {"#SND.STOPSTR", [](uint32_t v) { return std::vector<uint32_t>{v}; },
         [](bool yes) { return std::string("Stop 1 ") + (yes ? "1" : "0"); }, true},
        {"#SND.SETSTRVOL",
         [](uint32_t v) {
             return std::vector<uint32_t>{50, v};
         },
         [](bool yes) { return std::string("Volume 1 50 ") + (yes ? "1" : "0"); }, true},
        {"#SND.RSTSTRVOL", [](uint32_t v) { return std::vector<uint32_t>{v}; },
         [](bool yes) { return std::string("Volume 1 70 ") + (yes ? "1" : "0"); }, true},
    };
    for (const Case& c : cases) {
        // The values 2 and 0xFFFFFFFF tell the two rules apart: "#CAM.FORCE" with 2 must record a
        // final 0, while "#SND.STOPSTR" with 2 must record a final 1.
        for (uint32_t value : {1u, 2u, 0u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::string(c.call) + " " + std::to_string(value));
            CScriptGame g;
            ASSERT_EQ(g.Load(""), 0);
            g.engine->AddPerso(2, 5, 1, 10, kNone, kNone, true, true, true);
            g.world.m_CurrentCamera = 2;
            // The stream commands need a playing stream to act on, and the volume 70 is what
            // RSTSTRVOL is expected to send.
            g.audio.m_State[1] = CAudioServices::kStreamPlaying;
            g.audio.m_Volume[1] = 70;
            g.world.ClearCalls();
            g.audio.m_Calls.clear();
            // The text matters to LOADLINK, whose third argument is a name; the numeric 0 given
            // there only fills the place.
            Invoke(g, {c.call, c.args(value)}, "mainD");
            bool yes = c.stream ? value != 0 : value == 1;
            const std::vector<std::string>& calls = c.stream ? g.audio.m_Calls : g.world.m_Calls;
            EXPECT_NE(std::find(calls.begin(), calls.end(), c.recorded(yes)), calls.end())
                << ::testing::PrintToString(calls);
        }
    }
    // The three flags of LOAD.
    for (uint32_t value : {1u, 2u, 0u, 0xFFFFFFFFu}) {
        CScriptGame g;
        ASSERT_EQ(g.Load(""), 0);
        // One value serves all three flags, so each pass expects them all on or all off, with 1 as
        // the only value that turns them on.
        Invoke(g, {"#OBJ.LOAD", {8, 2, 20, value, value, value}});
        Perso* perso = g.engine->FindPerso(8);
        ASSERT_NE(perso, nullptr);
        EXPECT_EQ(g.engine->IsPersoActive(8), value == 1) << value;
        EXPECT_EQ(perso->m_Visible, value == 1) << value;
        EXPECT_EQ(perso->m_ColliD, value == 1) << value;
    }
}

} // namespace
