/*
 * Runs short automaton programs written as text and checks what they do to one entity, step by
 * step. A test loads its lines through the rig, then calls Step with a time slice: true comes back
 * on the call that ends the program, false while an instruction is waiting. Nothing else advances
 * the entity, so tests call Update or set its fields between steps to satisfy a wait. Effects are
 * read from the event queue, the pulse field and the call list of the fake object operations. The
 * last part covers loading from files, failures included.
 */
#include "entities/program.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "entity_rig.h"
#include "model_data_roots.h"
#include "testing/program_writer.h"

namespace {

// A program over the rig's entity, read from text.
struct ProgramRig : EntityRig {
    ProgramRig() : objects(&decor) {
        // Ids follow the order of these calls, starting at 0, and the tests compare raw ids: "x"
        // is 2, "turnR" 3, "salut" 5 and "parle" 6. Inserting a name in the middle shifts the
        // expected numbers.
        for (const char* name : {"default", "walk", "x", "turnR", "turnL", "salut", "parle"})
            objects.AddEvent(name);
        objects.m_Entities[1] = entity.get();
        // Event 5 is "salut", so posting it takes the entity from "pause" into the state of the
        // same name, which returns to "pause" afterwards.
        State("pause", 30, {{5, "salut"}}).m_Break = 1;
        State("salut", 10, {{0, "pause"}});
        Start();
    }
    // Uses EXPECT because the fatal ASSERT macros need a function returning void. The program
    // belongs to the script, so the reference must not be kept across another load.
    AutoProg& Load(const std::vector<std::string>& lines) {
        EXPECT_TRUE(
            script.LoadContent(&objects, entity.get(), "garde.pge", WriteAutoProgram(lines)));
        return *script.m_pProgram;
    }
    // The events the program posted since the last call.
    std::vector<int> Posted() {
        // The queue is emptied after it is copied. The entity is not updated in the loops that
        // call this, so old events would otherwise be counted again on the next call.
        std::vector<int> events = Events();
        entity->m_Events.DeleteAll();
        return events;
    }
    CFakeObjectOperations objects;
    CAutoProgScript script;
};

TEST(AutoProgram, LabelEventWaitLoopForever) {
    ProgramRig rig;
    // "Salut" finds the event registered as "salut", so names match without regard to case. A loop
    // count of 0 means no end.
    AutoProg& program =
        rig.Load({"LABEL \"boucle\"", "EVENT \"Salut\"", "SYNCTIME 2", "LOOP \"boucle\" 0"});
    EXPECT_EQ(program.m_State, AutoProg::kLoaded);
    EXPECT_EQ(program.m_Instructions.GetCount(), 4);
    std::vector<int> frames;
    for (int frame = 1; frame <= 12; ++frame) {
        EXPECT_FALSE(program.Step(0.5));
        if (!rig.Posted().empty()) frames.push_back(frame);
    }
    // Two seconds, plus the frame of the wait's first step, between two posts.
    EXPECT_EQ(frames, (std::vector<int>{1, 6, 11}));
    EXPECT_EQ(program.m_State, AutoProg::kRunning);
}

TEST(AutoProgram, LoopWithACountRepeatsItsBlock) {
    ProgramRig rig;
    // The count is the total number of passes: 3 posts "x" three times, not four. LOOP "A" also
    // finds the label "a". The unknown event still takes an instruction slot but posts nothing.
    AutoProg& program = rig.Load({"LABEL \"a\"", "EVENT \"x\"", "LOOP \"A\" 3", "EVENT \"parle\"",
                                  "TRACE 4", "EVENT \"inconnu\""});
    EXPECT_EQ(program.m_Instructions.GetCount(), 5); // no TRACE
    std::vector<int> posted;
    bool finished = false;
    for (int frame = 0; frame < 5 && !finished; ++frame) {
        finished = program.Step(0.1);
        for (int event : rig.Posted()) posted.push_back(event);
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(program.m_State, AutoProg::kFinished);
    EXPECT_EQ(posted, (std::vector<int>{2, 2, 2, 6}));
    // The end is reported once; stepping a finished program gives false again.
    EXPECT_FALSE(program.Step(0.1));
}

TEST(AutoProgram, ReadingFailures) {
    struct Case {
        std::string text;
        // Blank and comment lines count towards the number, as the case expecting 4 shows. An
        // instruction lacking its argument is reported on its own line, even when END follows on
        // the next. A LOOP placed before its label gets the label message.
        int line; // 0: Load answers false; -1: the label message
    } cases[] = {
        {"SCRIPT_PROG_AUTO\nLABEL \"a\"\n", 2},
        {"SCRIPT_PROG_AUTO\nSAUTE 3\nEND\n", 2},
        {"SCRIPT_PROG_AUTO\nPULSE\nEND\n", 2},
        {"SCRIPT_PROG_AUTO\n// rien\n\nLABEL a\nEND\n", 4},
        {"SCRIPT_PROG_AUTO\nLOOP \"a\" 1\nLABEL \"a\"\nEND\n", -1},
        {"SCRIPT_PROG\nEND\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        ProgramRig rig;
        // A valid program goes in first, so the null check at the end proves that a failed load
        // drops the old program instead of leaving it to run.
        rig.script.LoadContent(&rig.objects, rig.entity.get(), "old.pge",
                               WriteAutoProgram({"PULSE 1"}));
        try {
            const bool loaded =
                rig.script.LoadContent(&rig.objects, rig.entity.get(), "garde.pge", c.text);
            EXPECT_EQ(c.line, 0) << c.text;
            EXPECT_FALSE(loaded);
        } catch (const std::domain_error& error) {
            const std::string expected =
                c.line < 0 ? "AutoProg: label 'a' pas défini..."
                           : "Prog automate 'garde.pge',\n\n[ligne " + std::to_string(c.line) +
                                 "]: Erreur de syntaxe\nou\nfin de fichier inattendue...";
            EXPECT_EQ(error.what(), expected) << c.text;
        }
        EXPECT_EQ(rig.script.m_pProgram, nullptr) << c.text;
    }
}

TEST(AutoProgram, SyncStateWaitsForTheAnimationEnd) {
    ProgramRig rig;
    // The first step posts the event and then waits. The entity has to enter "salut" and leave it
    // again before PULSE may run, so the second step still answers false.
    AutoProg& program = rig.Load({"EVENT \"salut\"", "SYNCSTATE \"salut\"", "PULSE 1"});
    rig.entity->Update(0.0);
    EXPECT_FALSE(program.Step(0.1));
    rig.entity->Update(0.1); // into "salut"
    EXPECT_FALSE(program.Step(0.1));
    EXPECT_EQ(rig.entity->m_Pulse, 0);
    rig.entity->Update(0.4); // "salut" ends
    EXPECT_TRUE(program.Step(0.1));
    EXPECT_EQ(rig.entity->m_Pulse, 1);
    // The wait registers a watch on the entity; it must be gone once the wait is over.
    EXPECT_TRUE(rig.entity->m_EndWatches.IsEmpty());
}

class AutoProgramFiles : public ModelDataRoots {};

// A state the automaton lacks never ends: the program waits there, with one debug line and no box.
TEST_F(AutoProgramFiles, UnknownStateWaitsWithoutAWarning) {
    // Static because a lambda that captures nothing is needed to convert to the plain function
    // pointer the sink takes. It outlives the test, hence the clear before use.
    static std::vector<std::string> debugLines;
    debugLines.clear();
    SetDebugSink(+[](const char* text) { debugLines.emplace_back(text); });
    ProgramRig rig;
    Put("prog\\garde.pge", WriteAutoProgram({"SYNCSTATE \"vole\""}));
    ASSERT_TRUE(rig.script.Load(&rig.objects, rig.entity.get(), "prog\\garde.pge"));
    // An absent file gives false without an exception, and the counts below show that it adds
    // neither a warning nor a debug line.
    EXPECT_FALSE(rig.script.Load(&rig.objects, rig.entity.get(), "prog\\absent.pge"));
    ASSERT_TRUE(rig.script.Load(&rig.objects, rig.entity.get(), "prog\\garde.pge"));
    AutoProg& program = *rig.script.m_pProgram;
    for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(program.Step(0.1));
    SetDebugSink(nullptr);
    EXPECT_TRUE(Warnings().empty());
    ASSERT_EQ(debugLines.size(), 1u);
    EXPECT_NE(debugLines[0].find("\"vole\""), std::string::npos) << debugLines[0];
}

TEST(AutoProgram, WalkingTurningAndPlacing) {
    ProgramRig rig;
    rig.decor.AddBox(12, 1, CVector3(4.0f, 0.0f, 0.0f));
    AutoProg& program = rig.Load({"GOTOBOX 12 0", "SYNCGOTO", "MOVETOBOX 12 0", "TARGETBOX 40 1",
                                  "TARGETOBJ 77 0", "SYNCTARGET", "SYNCPULSE -1"});
    EXPECT_FALSE(program.Step(0.1));
    // SYNCGOTO holds the program even though no walk has begun yet, so MoveToBox is not in the
    // list at this point.
    EXPECT_EQ(rig.objects.m_Calls, (std::vector<std::string>{"GotoBox 1 12 0 1"}));
    // The fake only records the walk: start one as the object manager would.
    CFrame target;
    target.SetPosition(RootFrame(), CVector3(0.0f, 0.0f, -10.0f));
    rig.entity->PlanPath(target, 0.0f, true);
    EXPECT_FALSE(program.Step(0.1));
    rig.entity->m_PathActive = 0;
    // The walk counts as over when both the path and the final turn are done; either one alone
    // keeps SYNCGOTO waiting.
    rig.entity->m_FinalTurn = 1;
    EXPECT_FALSE(program.Step(0.1));
    rig.entity->m_FinalTurn = 0;
    // Walk over, placed on the box; box 40 and entity 77 are missing: nothing to turn to.
    EXPECT_FALSE(program.Step(0.1)); // waits on the player's pulse
    EXPECT_EQ(rig.objects.m_Calls.back(), "MoveToBox 1 12 1");
    EXPECT_FLOAT_EQ(rig.entity->m_pPositionFrame->GetPosition(RootFrame()).x, 4.0f);
    auto player = std::make_unique<CEntite>(&rig.decor, "joueur", 0, nullptr, nullptr, 1, 1, 100, 0,
                                            90, 30, -1, -1);
    // Id -1 is the player that SYNCPULSE -1 looks up. Until it is registered here the program
    // simply waits, with no failure for the missing entity.
    rig.objects.m_Entities[-1] = player.get();
    player->m_Pulse = 1;
    EXPECT_TRUE(program.Step(0.1));
}

TEST(AutoProgram, TurnRequestsWaitInSyncTarget) {
    ProgramRig rig;
    auto other = std::make_unique<CEntite>(&rig.decor, "autre", 8, nullptr, nullptr, 1, 1, 100, 0,
                                           90, 30, -1, -1);
    other->m_BodyFrame.SetPosition(RootFrame(), CVector3(5.0f, 0.0f, 0.0f)); // to the right
    rig.objects.m_Entities[8] = other.get();
    AutoProg& program = rig.Load({"TARGETOBJ 8 0", "SYNCTARGET", "PULSE 1"});
    EXPECT_FALSE(program.Step(0.1));
    // A target to the right posts "turnR", id 3, and marks the turn as pending. SYNCTARGET waits
    // on that mark, which the test clears by hand in place of the finished animation.
    EXPECT_EQ(rig.entity->m_TurnPending, 1);
    EXPECT_EQ(rig.Posted(), std::vector<int>{3});
    rig.entity->m_TurnPending = 0;
    EXPECT_TRUE(program.Step(0.1));
    EXPECT_EQ(rig.entity->m_Pulse, 1);
}

TEST(AutoProgram, AnEmptyProgramFinishesAtOnce) {
    ProgramRig rig;
    AutoProg& program = rig.Load({});
    EXPECT_EQ(program.m_State, AutoProg::kEmpty);
    EXPECT_FALSE(program.Step(0.1)); // nothing was added: never loaded
    // Forcing the running state on a program with no instructions shows that Step ends it in a
    // single call instead of reading past the list.
    AutoProg bare(&rig.objects, rig.entity.get());
    bare.m_State = AutoProg::kRunning;
    EXPECT_TRUE(bare.Step(0.1));
    EXPECT_EQ(bare.m_State, AutoProg::kFinished);
}

} // namespace
