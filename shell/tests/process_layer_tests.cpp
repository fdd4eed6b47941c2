/*
 * Checks how processes are stepped, drawn, activated and run as modal screens. Most tests add
 * logging processes, call AppMainStep and compare the log with the exact order expected. A process
 * has an entry in two lists: priority orders the one for running, layer the one for drawing, and
 * removal has to keep the two in step. The modal tests instead call AddProcess, which runs its own
 * loop and comes back only when that screen is done. Take empties the log, so each comparison
 * covers what happened since the last one.
 */
#include "foundation/task.h"
#include "shell_fixture.h"

using Log = std::vector<std::string>;

namespace {

class ProcessLayerTest : public ShellTest {
protected:
    // The process is made on the heap and handed to the list. A test that unlists it by hand has
    // to delete it as well.
    CLogProcess* Add(const char* name, int priority, int layer, bool keepActive = false) {
        auto* process = new CLogProcess(m_Log, name, priority, layer);
        EXPECT_TRUE(AddProcess(process, keepActive, false, false));
        return process;
    }
    Log Take() {
        Log taken;
        taken.swap(m_Log);
        return taken;
    }
    Log m_Log;
};

// Higher priority runs first, so b leads with 500, and a runs before c because it was added
// earlier. Drawing goes from the lowest layer up: b and c share layer 100, where the newer c comes
// first, then a at 200 and d at 300, which ends up on top.
TEST_F(ProcessLayerTest, StepsByPriorityOlderFirstAndDrawsByLayerNewestFirst) {
    Add("a", 100, 200);
    Add("b", 500, 100);
    Add("c", 100, 100);
    Add("d", 1, 300);
    // Says the window was active already, so the step finds no change and logs no "on" or "off".
    // The other tests do this for the same reason.
    SetWindowWasActive(true);
    AppMainStep(nullptr);
    EXPECT_EQ(Take(),
              (Log{"run b", "run a", "run c", "run d", "draw c", "draw b", "draw a", "draw d"}));
    EXPECT_EQ(m_System.m_FlipCount, 1);
}

struct RunResultCase {
    const char* name;
    // What the first process returns from Run; the second one keeps its usual result.
    int firstResult;
    Log expected;
    int processesLeft;
};

class RunResultTest : public ProcessLayerTest,
                      public ::testing::WithParamInterface<RunResultCase> {};

// Result 0 ends the stepping for this frame, yet both processes are still drawn. Result 2 takes
// the process off both lists before drawing. Values without a meaning of their own, such as 7,
// count as going on.
TEST_P(RunResultTest, ActsOnTheRunResult) {
    const RunResultCase& c = GetParam();
    Add("first", 300, 100)->m_RunResult = c.firstResult;
    Add("second", 200, 200);
    SetWindowWasActive(true);
    AppMainStep(nullptr);
    EXPECT_EQ(Take(), c.expected);
    EXPECT_EQ(GetProcessList().GetCount(), c.processesLeft);
    EXPECT_EQ(GetDrawList().GetCount(), c.processesLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Results, RunResultTest,
    ::testing::Values(
        RunResultCase{"GoOn", 1, {"run first", "run second", "draw first", "draw second"}, 2},
        RunResultCase{"StopStepping", 0, {"run first", "draw first", "draw second"}, 2},
        RunResultCase{"Remove", 2, {"run first", "run second", "draw second"}, 1},
        RunResultCase{
            "OtherValue", 7, {"run first", "run second", "draw first", "draw second"}, 2}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProcessLayerTest, RunResultMinusOneStopsTheMainTaskAndExitsWithOne) {
    Add("bad", 100, 100)->m_RunResult = -1;
    SetWindowWasActive(true);
    GetMainTask().m_Step = CTaskCallback(&AppMainStep);
    // The task is started so that the test can see the failing step take it off its list before
    // the exit.
    GetMainTask().Start(0);
    ASSERT_TRUE(GetMainTask().m_bListed);
    try {
        AppMainStep(nullptr);
        FAIL() << "the step came back";
    } catch (const CFakeExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    EXPECT_FALSE(GetMainTask().m_bListed);
}

// The killer deletes a process that has already run and one whose turn is still to come, then asks
// for its own removal with 2. The step may not rely on a neighbour it looked up before the call;
// "last" still has to run.
TEST_F(ProcessLayerTest, SurvivesARunThatDeletesOtherProcesses) {
    CLogProcess* before = Add("before", 300, 100);
    CLogProcess* killer = Add("killer", 200, 100);
    CLogProcess* after = Add("after", 100, 100);
    Add("last", 50, 100);
    killer->m_OnRun = [&] {
        RemoveProcess(before);
        delete before;
        RemoveProcess(after);
        delete after;
        return 2;
    };
    SetWindowWasActive(true);
    AppMainStep(nullptr);
    EXPECT_EQ(Take(), (Log{"run before", "run killer", "run last", "draw last"}));
    EXPECT_EQ(GetProcessList().GetCount(), 1);
}

// A screen keeps a pointer to a process it made (its music): it deletes it only while the list
// holds it. The list may have deleted it first, at the program's end or when it ended itself.
TEST_F(ProcessLayerTest, AKeptProcessIsDeletedOnceWhoeverGoesFirst) {
    CLogProcess* listed = Add("listed", 100, 100);
    // The process is still listed under its id, so this call really deletes it.
    DeleteKeptProcess(listed, listed->GetId());
    EXPECT_EQ(GetProcessList().GetCount(), 0);

    CLogProcess* ended = Add("ended", 100, 100);
    // The id is read now because the object will be gone when it is needed. Ids let the later
    // check work without touching the stale pointer.
    const int endedId = ended->GetId();
    ended->m_RunResult = 2;
    SetWindowWasActive(true);
    AppMainStep(nullptr);
    EXPECT_EQ(FindProcessById(endedId), nullptr);
    DeleteKeptProcess(ended, endedId); // stale: the list deleted it

    CLogProcess* atTheEnd = Add("at the end", 100, 100);
    const int atTheEndId = atTheEnd->GetId();
    Add("other", 100, 100);
    // Deletes the processes still listed, so the pointer kept above is stale from here on.
    ClearProcessLayer();
    DeleteKeptProcess(atTheEnd, atTheEndId); // stale: the program's end deleted it
    DeleteKeptProcess(nullptr, 0);
    EXPECT_EQ(GetProcessList().GetCount(), 0);
}

// The process takes itself off the list in the middle of its own run but is not deleted. The step
// goes on with the next one, the leaver is not drawn, and the test deletes it afterwards.
TEST_F(ProcessLayerTest, ARunThatUnlistsItselfLeavesTheRestStepped) {
    CLogProcess* leaver = Add("leaver", 200, 100);
    Add("next", 100, 100);
    leaver->m_OnRun = [&] {
        RemoveProcess(leaver);
        return 1;
    };
    SetWindowWasActive(true);
    AppMainStep(nullptr);
    EXPECT_EQ(Take(), (Log{"run leaver", "run next", "draw next"}));
    delete leaver;
}

TEST_F(ProcessLayerTest, DrawEntryWithoutItsProcessIsPassedOver) {
    CLogProcess* gone = Add("gone", 200, 100);
    Add("kept", 100, 50);
    // RemoveProcess would have taken the draw entry along. The entry left behind is skipped when
    // drawing and not cleaned up, hence the count of 2 below.
    GetProcessList().Remove(gone); // unlisted behind the layer's back: its entry stays
    SetWindowWasActive(true);
    AppMainStep(nullptr);
    EXPECT_EQ(Take(), (Log{"run kept", "draw kept"}));
    EXPECT_EQ(GetDrawList().GetCount(), 2);
    delete gone;
}

// A hidden process runs but is not drawn, and a suspended one does neither. The stopper at layer
// 100 is drawn itself and then ends the drawing, so "top" at layer 400 runs without being drawn.
TEST_F(ProcessLayerTest, HiddenSuspendedAndDrawFalse) {
    Add("hidden", 300, 300)->m_bHidden = true;
    Add("suspended", 200, 200)->m_bSuspended = true;
    Add("stopper", 100, 100)->m_bDraw = false;
    Add("top", 50, 400);
    SetWindowWasActive(true);
    AppMainStep(nullptr);
    EXPECT_EQ(Take(), (Log{"run hidden", "run stopper", "run top", "draw stopper"}));
}

TEST_F(ProcessLayerTest, BeginFailure) {
    auto* soft = new CLogProcess(m_Log, "soft", 100, 100);
    soft->m_bBegin = false;
    // A refused process is left on neither list and its input sink is off. It still belongs to the
    // caller, who deletes it.
    EXPECT_FALSE(AddProcess(soft, false, false, false));
    EXPECT_TRUE(GetProcessList().IsEmpty());
    EXPECT_TRUE(GetDrawList().IsEmpty());
    EXPECT_FALSE(soft->m_Sink.m_bEnabled);
    delete soft;

    auto* hard = new CLogProcess(m_Log, "hard", 100, 100);
    hard->m_bBegin = false;
    try {
        // The last argument makes a failing Begin fatal: the program exits with 1 and no result is
        // returned.
        AddProcess(hard, false, false, true);
        FAIL() << "a fatal Begin failure came back";
    } catch (const CFakeExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
}

// Moving "low" from layer 100 to 300 puts it above "high" at 200. The running order follows
// priority and stays as it was.
TEST_F(ProcessLayerTest, SetProcessDrawLayerReordersDrawing) {
    CLogProcess* low = Add("low", 100, 100);
    Add("high", 100, 200);
    SetProcessDrawLayer(low, 300);
    EXPECT_EQ(low->m_DrawLayer, 300);
    SetWindowWasActive(true);
    AppMainStep(nullptr);
    EXPECT_EQ(Take(), (Log{"run low", "run high", "draw high", "draw low"}));
}

TEST_F(ProcessLayerTest, FindsByNameIgnoringCaseAndById) {
    CLogProcess* first = Add("Mouse", 100, 100);
    CLogProcess* second = Add("mouse", 50, 100);
    EXPECT_EQ(FindProcess("MOUSE"), first);
    // The second argument is the process to continue after, so a caller can go through several of
    // the same name. The whole name has to match: "mous" finds nothing.
    EXPECT_EQ(FindProcess("mouse", first), second);
    EXPECT_EQ(FindProcess("mous"), nullptr);
    EXPECT_EQ(FindProcessById(second->GetId()), second);
    EXPECT_EQ(FindProcessById(999), nullptr);
}

TEST_F(ProcessLayerTest, OneActivationChangeGivesExactlyOneActivateEach) {
    Add("a", 200, 100);
    Add("b", 100, 100);
    SetWindowWasActive(true);
    // Two steps with the window not ready give a single "off" for each process, and nothing is run
    // or drawn.
    m_System.m_bReady = false;
    AppMainStep(nullptr);
    AppMainStep(nullptr);
    EXPECT_TRUE(IsInputInactive());
    EXPECT_EQ(Take(), (Log{"off a", "off b"}));
    EXPECT_EQ(m_System.m_HideCursorCount, 1); // the disc check holds for FLAT

    m_System.m_bReady = true;
    // The first step back sends "on" and already runs and draws a frame; the second only runs and
    // draws.
    AppMainStep(nullptr);
    AppMainStep(nullptr);
    EXPECT_FALSE(IsInputInactive());
    EXPECT_EQ(Take(), (Log{"on a", "on b", "run a", "run b", "draw b", "draw a", "run a", "run b",
                           "draw b", "draw a"}));
}

TEST_F(ProcessLayerTest, HomeScreenRunsWhileThereIsNoGame) {
    // Static because the service function captures nothing. They are set at the start of the test
    // since statics keep their values if it runs again in the same program.
    static int calls;
    static bool answer;
    calls = 0;
    answer = true;
    GetShellServices().RunHomeScreen = [] {
        ++calls;
        return answer;
    };
    SetWindowWasActive(true);
    AppMainStep(nullptr);
    EXPECT_EQ(calls, 1);
    Add("Game", 100, 100);
    AppMainStep(nullptr);
    EXPECT_EQ(calls, 1);
    CProcess* game = FindProcess("game");
    RemoveProcess(game);
    delete game;
    // With the game gone the home screen is asked again, and its answer false ends the program.
    answer = false;
    EXPECT_THROW(AppMainStep(nullptr), CFakeExit);
}

TEST_F(ProcessLayerTest, MouseCallsWithoutAMouseProcessDoNothing) {
    static int shapes;
    shapes = 0;
    GetShellServices().SetMouseCursor = [](CProcess*, int) { ++shapes; };
    SetMouseCursor(3);
    SetBusyCursor(true);
    EXPECT_EQ(shapes, 0);
    // The process is found by this name. Until it is there, both cursor calls are passed over
    // without reaching the service.
    Add("Mouse", 100, 30200);
    SetMouseCursor(3);
    EXPECT_EQ(shapes, 1);
}

// A screen that runs modally until its countdown ends; it may open another modal on its way.
class CModalScreen : public CLogProcess {
public:
    using CLogProcess::CLogProcess;
    // Logs the run first, then lets the hook open another modal, and counts the frame only after
    // that one has ended. The nested screen's frames therefore do not use up this one's countdown.
    int Run() override {
        CLogProcess::Run();
        if (m_OnModalRun) m_OnModalRun();
        if (--m_Frames <= 0) {
            m_bModalDone = true;
            m_ModalResult = m_Result;
        }
        return 1;
    }
    // Number of runs until the screen is done, the last one included.
    int m_Frames = 1;
    unsigned char m_Result = 0;
    std::function<void()> m_OnModalRun;
};

TEST_F(ProcessLayerTest, NestedModalsDrawAtTheirLayersAndActivateInTurn) {
    // Added as staying active, so it goes on running beneath the modals, while "plain" is switched
    // off and only drawn. At layer 30200 it is drawn above both modal screens.
    Add("kept", 100, 30200, true)->m_RunResult = 2;
    Add("plain", 200, 100);
    SetWindowWasActive(true);
    std::vector<int> layers;
    // These can live on the stack because AddProcess returns only after the modal run is over and
    // the screen is off the lists.
    CModalScreen outer(m_Log, "outer", 105, 150);
    CModalScreen inner(m_Log, "inner", 105, 150);
    outer.m_Frames = 2;
    outer.m_Result = 4;
    inner.m_Result = 9;
    bool opened = false;
    outer.m_OnModalRun = [&] {
        // outer runs twice; without this check its second frame would open inner again.
        if (opened) return;
        opened = true;
        // The layer 150 given to the constructor is not used while modal: open modals get 1000,
        // 1001 and so on, so a later one is drawn above an earlier one.
        layers.push_back(GetDrawList().FindById(outer.GetId())->GetKey());
        EXPECT_EQ(AddProcess(&inner, false, true, false), 9);
    };
    inner.m_OnModalRun = [&] {
        layers.push_back(GetDrawList().FindById(inner.GetId())->GetKey());
        EXPECT_TRUE(inner.m_bModal);
        // Only the top modal carries the flag; outer loses it while inner is open.
        EXPECT_FALSE(outer.m_bModal);
    };

    EXPECT_EQ(AddProcess(&outer, false, true, false), 4);
    EXPECT_EQ(layers, (std::vector<int>{1000, 1001}));
    EXPECT_EQ(Take(), (Log{"off plain",
                           // outer's first frame: the kept process, then the top modal, which
                           // opens the inner one
                           "run kept", "run outer", "off outer",
                           // inner's frame: drawn lowest layer first; "plain" stays on screen
                           "run kept", "run inner", "draw plain", "draw outer", "draw inner",
                           "draw kept", "on outer",
                           // back in outer's loop: its first frame is drawn, then its second
                           "draw plain", "draw outer", "draw kept", "run kept", "run outer",
                           "draw plain", "draw outer", "draw kept", "on plain"}));
    EXPECT_TRUE(GetModalList().IsEmpty());
    EXPECT_EQ(GetDrawList().GetCount(), 2);
    EXPECT_EQ(GetProcessList().GetCount(), 2); // Run 2 under a modal removes nothing
    EXPECT_FALSE(outer.m_bModal);
    EXPECT_FALSE(outer.m_Sink.m_bEnabled);
}

// A modal screen deleted by its own handler ends its run with the result it left; the outer modal
// is top again and nothing touches the deleted screen (ASan).
TEST_F(ProcessLayerTest, AModalProcessDeletedDuringItsRunEndsItWithItsResult) {
    SetWindowWasActive(true);
    CModalScreen outer(m_Log, "outer", 105, 150);
    outer.m_Frames = 2;
    outer.m_Result = 4;
    bool opened = false;
    outer.m_OnModalRun = [&] {
        if (opened) return;
        opened = true;
        // A screen's destructor sets result 1 and goes; the loop never saw its done flag.
        struct CClosingScreen : CLogProcess {
            using CLogProcess::CLogProcess;
            // The base destructor runs after this one, so the result has to be taken when the
            // object goes, as it can no longer be read later.
            ~CClosingScreen() override { m_ModalResult = 1; }
            int Run() override {
                // No member may be used after this; only the constant is returned.
                delete this;
                return 1;
            }
        };
        // Made with new because the screen deletes itself.
        EXPECT_EQ(AddProcess(new CClosingScreen(m_Log, "inner", 105, 150), false, true, false), 1);
        EXPECT_EQ(GetModalList().GetTail(), &outer);
        EXPECT_TRUE(outer.m_bModal);
    };
    EXPECT_EQ(AddProcess(&outer, false, true, false), 4);
    EXPECT_TRUE(GetModalList().IsEmpty());
    EXPECT_EQ(GetDrawList().GetCount(), 0);
}

TEST_F(ProcessLayerTest, ModalLoopPumpsEvenWhileTheWindowIsNotReady) {
    SetWindowWasActive(true);
    CModalScreen screen(m_Log, "screen", 105, 150);
    m_System.m_bReady = false;
    m_System.m_OnPump = [&] {
        // The window becomes ready in the third pump, and the screen's single frame is over after
        // four. If the loop waited for readiness without pumping, this change could never arrive.
        if (m_System.m_PumpCount == 3) m_System.m_bReady = true;
    };
    AddProcess(&screen, false, true, false);
    EXPECT_EQ(m_System.m_PumpCount, 4);
    EXPECT_EQ(Take(), (Log{"off screen", "on screen", "run screen", "draw screen"}));
}

} // namespace
