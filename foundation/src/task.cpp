/*
 * Runs timed tasks from one list sorted by next time, so a pass looks only at the front and stops
 * at the first task not yet due. Start computes a task's times and Schedule places it; RunTasks
 * calls its begin, step and end callbacks, and RunScheduler repeats passes until the list is
 * empty. The list holds plain pointers and does not own the tasks, which leave it through Stop,
 * also called by their destructor. Times come from a replaceable clock, less the scheduler's start
 * time.
 */
#include "foundation/task.h"

#include <chrono>

namespace {

class CHostClock final : public CClockSource {
public:
    // steady_clock never goes back, but its zero point is arbitrary, so only differences between
    // readings mean anything.
    double Now() override {
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double>(ticks).count();
    }
};

struct CScheduler {
    std::list<CTask*> tasks;
    double startTime = 0;
    double now = 0;
    bool entered = false;
};

CScheduler& Scheduler() {
    static CScheduler scheduler;
    return scheduler;
}

CHostClock g_HostClock;
ClockChooser g_Chooser = nullptr;
// The chosen clock once InitClock has run (kept to the process's end, for whatever reads the
// time last), and the one in place (a test's for a while).
CClockSource* g_pChosen = nullptr;
CClockSource* g_pClock = nullptr;

CClockSource* ChosenClock() {
    if (!g_pChosen) InitClock();
    return g_pChosen;
}

} // namespace

void SetClockChooser(ClockChooser chooser) {
    g_Chooser = chooser;
}

// Only the first call chooses, so a chooser must be set before it. The offered clock is released
// from its owner and kept, and a source already set by SetClockSource stays in place.
void InitClock() {
    if (g_pChosen) return;
    CClockSource* offered = g_Chooser ? g_Chooser().release() : nullptr;
    g_pChosen = offered ? offered : &g_HostClock;
    if (!g_pClock) g_pClock = g_pChosen;
}

double GetClockTime() {
    if (!g_pClock) InitClock();
    return g_pClock->Now();
}

void SetClockSource(CClockSource* source) {
    g_pClock = source ? source : ChosenClock();
}

double GetSchedulerTime() {
    return Scheduler().now;
}

int GetTaskCount() {
    return static_cast<int>(Scheduler().tasks.size());
}

CTask::~CTask() {
    Stop();
}

// Counts from the time of the current pass, not from a fresh clock reading: at 5, a delay of 2 and
// a duration of 3 give a first run after 7 and an end at 10.
void CTask::Start(double delay) {
    m_NextTime = Scheduler().now + delay;
    m_bStarted = false;
    m_EndTime = m_Duration == kEndless ? kEndless : m_NextTime + m_Duration;
    Schedule();
}

void CTask::Stop() {
    if (m_bListed) Scheduler().tasks.erase(m_Position);
    m_bListed = false;
    m_bStarted = false;
}

void CTask::Schedule() {
    auto& tasks = Scheduler().tasks;
    auto walk = tasks.begin();
    if (m_bListed) {
        auto following = std::next(m_Position);
        if (following != tasks.end() && (*following)->m_NextTime > m_NextTime) return;
        // A listed task's next time only grows: the tasks before its old place all stay before.
        walk = tasks.erase(m_Position);
        m_bListed = false;
    }
    while (walk != tasks.end()) {
        const CTask* other = *walk;
        // Among equal times the higher priority goes first, and equal priorities keep their order
        // of arrival.
        if (other->m_NextTime > m_NextTime ||
            (other->m_NextTime == m_NextTime && other->m_Priority < m_Priority))
            break;
        ++walk;
    }
    m_Position = tasks.insert(walk, this);
    m_bListed = true;
}

void RunTasks() {
    CScheduler& scheduler = Scheduler();
    scheduler.now = GetClockTime() - scheduler.startTime;
    const double now = scheduler.now;
    while (!scheduler.tasks.empty()) {
        CTask* task = scheduler.tasks.front();
        // The strict test ends the pass: a task with period 0 is put back at now, which is not
        // later than itself, so it waits for the next pass.
        if (!(now > task->m_NextTime)) break;
        if (!task->m_bStarted) {
            task->m_bStarted = true;
            task->m_Begin.Call(task);
            task->m_LastTime = now;
        }
        if (now >= task->m_EndTime) {
            // Stopped before the callback, so that the end callback can start the task again. The
            // task is written to afterwards, so the callback must not delete it.
            task->Stop();
            task->m_End.Call(task);
            task->m_LastTime = now;
            continue;
        }
        if (!task->m_bListed) continue; // its begin callback stopped it
        // During the step m_NextTime is this pass's time and m_LastTime the previous run's, so
        // their difference is the time elapsed, 0 on the first step.
        task->m_NextTime = now;
        task->m_Step.Call(task);
        if (task->m_bListed) {
            task->m_LastTime = task->m_NextTime;
            const double next = now + task->m_Period;
            // Capped at the end: at 10 with period 4 and end 12, the task is next due after 12,
            // when it ends instead of stepping.
            task->m_NextTime = next < task->m_EndTime ? next : task->m_EndTime;
            task->Schedule();
        }
    }
}

void RunScheduler() {
    CScheduler& scheduler = Scheduler();
    // The flag stays set after the loop, so a nested or later call returns at once until
    // ResetScheduler clears it.
    if (scheduler.entered) return;
    scheduler.entered = true;
    scheduler.startTime = GetClockTime();
    while (!scheduler.tasks.empty()) RunTasks();
}

void ResetScheduler() {
    CScheduler& scheduler = Scheduler();
    while (!scheduler.tasks.empty()) scheduler.tasks.front()->Stop();
    scheduler.startTime = 0;
    scheduler.now = 0;
    scheduler.entered = false;
}
