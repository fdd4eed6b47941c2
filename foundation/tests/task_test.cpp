/*
 * Checks the task scheduler against a clock that the tests set by hand. PassAt moves the clock and
 * runs one pass, in which the callbacks of due tasks add their names to g_Trace for comparison.
 * The task list, the clock source and the trace are global, so the fixture resets them between
 * tests. RunScheduler, which loops until no task is left, needs a clock that advances by itself,
 * and the last test reads the host's real clock.
 */
#include "foundation/task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CManualClock final : public CClockSource {
public:
    // Gives the time before the step is added, so the first reading is exactly the value that was
    // set. With a step of 0 the clock stands still.
    double Now() override {
        const double now = time;
        time += step;
        return now;
    }
    double time = 0;
    double step = 0; // how far each reading moves the clock
};

std::vector<std::string> g_Trace;

// Each task carries its name in a map from task to text.
struct CNamedTask : CTask {
    explicit CNamedTask(std::string name) : name(std::move(name)) {
        // The lambdas capture nothing, so the plus sign can turn them into plain function
        // pointers. They know their task only through the parameter, and Of gets the name back
        // from it.
        m_Begin = CTaskCallback(+[](CTask* t) { g_Trace.push_back(Of(t) + ":begin"); });
        m_Step = CTaskCallback(+[](CTask* t) { g_Trace.push_back(Of(t)); });
        m_End = CTaskCallback(+[](CTask* t) { g_Trace.push_back(Of(t) + ":end"); });
    }
    // The cast is not checked at run time, so this may only be called with a task that really is a
    // CNamedTask.
    static const std::string& Of(CTask* task) { return static_cast<CNamedTask*>(task)->name; }
    std::string name;
};

class Scheduler : public ::testing::Test {
protected:
    void SetUp() override {
        ResetScheduler();
        SetClockSource(&clock);
        g_Trace.clear();
    }
    void TearDown() override {
        ResetScheduler();
        // clock is a member of the fixture, so the scheduler must let go of its address before the
        // fixture is destroyed.
        SetClockSource(nullptr);
    }
    void PassAt(double time) {
        clock.time = time;
        RunTasks();
    }
    CManualClock clock;
};

TEST_F(Scheduler, OrdersByDueTimeThenPriorityThenFirstCome) {
    CNamedTask late("late"), low("low"), high("high"), second("second");
    late.m_Begin.Clear();
    low.m_Begin.Clear();
    high.m_Begin.Clear();
    second.m_Begin.Clear();
    // late is due at 0.5 and the other three at 0, so it comes last although it was started first.
    // high leads through its priority, and low and second, equal in both, keep their starting
    // order.
    late.Start(0.5);
    low.Start();
    second.Start();
    high.m_Priority = 5;
    high.Start();
    PassAt(1.0);
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"high", "low", "second", "late"}));
}

TEST_F(Scheduler, ATaskIsDueOnlyWhenTheClockIsStrictlyLater) {
    CNamedTask task("t");
    task.Start();
    PassAt(0.0);
    EXPECT_TRUE(g_Trace.empty());
    PassAt(0.001);
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"t:begin", "t"}));
}

TEST_F(Scheduler, PeriodZeroStepsOncePerPassWhenTheClockMoved) {
    CNamedTask task("t");
    task.m_Begin.Clear();
    task.Start();
    PassAt(1.0);
    PassAt(1.0); // the clock did not move past the previous call
    PassAt(2.0);
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"t", "t"}));
    EXPECT_EQ(task.m_LastTime, 2.0);
}

TEST_F(Scheduler, PeriodSpacesTheSteps) {
    CNamedTask task("t");
    task.m_Begin.Clear();
    task.m_Period = 1.0;
    task.Start();
    // The step at 0.5 sets the next time to 1.5. At 1.0 that is still ahead, at 1.5 the clock is
    // equal but not later, and 1.6 brings the second step.
    for (double t : {0.5, 1.0, 1.5, 1.6}) PassAt(t);
    EXPECT_EQ(g_Trace.size(), 2u); // at 0.5 and at 1.6 (due after 1.5)
}

TEST_F(Scheduler, ADurationEndsTheTaskWithoutAStepInTheEndingPass) {
    CNamedTask task("t");
    task.m_Duration = 2.0;
    // After the step at 1.0 a period of 1.5 would lead to 2.5, beyond the end at 2.0, so the next
    // time is cut to 2.0.
    task.m_Period = 1.5;
    task.Start();
    PassAt(1.0);
    EXPECT_EQ(task.m_NextTime, 2.0); // the next time never passes the end time
    PassAt(2.5);
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"t:begin", "t", "t:end"}));
    EXPECT_FALSE(task.m_bListed);
    EXPECT_EQ(task.m_LastTime, 2.5);
}

TEST_F(Scheduler, ATaskStoppedInItsOwnStepIsNotRescheduledAndGetsNoEnd) {
    CNamedTask task("t");
    task.m_Begin.Clear();
    // Only the step is replaced. The end callback from the constructor stays, so an unwanted end
    // call would show up as "t:end".
    task.m_Step = CTaskCallback(+[](CTask* t) {
        g_Trace.push_back("step");
        t->Stop();
    });
    task.Start();
    PassAt(1.0);
    PassAt(2.0);
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"step"}));
    EXPECT_EQ(GetTaskCount(), 0);
}

TEST_F(Scheduler, AStepSeesItsPreviousCallTime) {
    static double s_Elapsed;
    CTask task;
    // During a step m_NextTime holds the time of this call and m_LastTime that of the one before:
    // 1.25 - 1.0 = 0.25.
    task.m_Step = CTaskCallback(+[](CTask* t) { s_Elapsed = t->m_NextTime - t->m_LastTime; });
    task.Start();
    PassAt(1.0);
    EXPECT_EQ(s_Elapsed, 0.0); // the begin time for the first step
    PassAt(1.25);
    EXPECT_EQ(s_Elapsed, 0.25);
}

TEST_F(Scheduler, RunSchedulerReturnsWhenTheListEmptiesAndCannotRunTwice) {
    static int s_Steps;
    // A static keeps its value when the tests are repeated in one process, so it is set again
    // here.
    s_Steps = 0;
    CTask task;
    task.m_Step = CTaskCallback(+[](CTask* t) {
        RunScheduler(); // re-entered from a task: returns at once
        if (++s_Steps == 3) t->Stop();
    });
    task.Start();
    // Starting at 100 shows that scheduler time is relative, as 1.5 is expected at the end and not
    // 101.5. The step of 0.5 makes time pass inside RunScheduler, where no PassAt can move the
    // clock.
    clock.time = 100.0;
    clock.step = 0.5;
    RunScheduler();
    EXPECT_EQ(s_Steps, 3);
    EXPECT_DOUBLE_EQ(GetSchedulerTime(), 1.5); // measured from the scheduler's start
    task.Start();
    RunScheduler(); // finished for good
    EXPECT_EQ(s_Steps, 3);
}

TEST_F(Scheduler, DestroyingAListedTaskUnlistsIt) {
    {
        CTask task;
        task.Start();
        EXPECT_EQ(GetTaskCount(), 1);
    }
    EXPECT_EQ(GetTaskCount(), 0);
}

TEST(HostClock, IsMonotonicInSeconds) {
    const double a = GetClockTime();
    const double b = GetClockTime();
    // Two readings in a row may be equal, so only a step backwards fails.
    EXPECT_LE(a, b);
    EXPECT_LT(b - a, 1.0);
}

} // namespace
