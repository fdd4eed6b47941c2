#pragma once

#include "foundation/callback.h"

#include <cfloat>
#include <list>
#include <memory>

class CTask;
using CTaskCallback = CCallbackSlot<CTask*, void>;

// A scheduled task. Times are seconds on the scheduler's time line.
class CTask {
public:
    static constexpr double kEndless = DBL_MAX;

    CTask() = default;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;
    virtual ~CTask();

    void Start(double delay = 0);
    void Stop();
    void Schedule();

    double m_EndTime = 0;
    double m_NextTime = 0;
    double m_LastTime = 0;
    double m_Duration = kEndless;
    double m_Period = 0; // 0: once in every pass in which the clock moved past the last call
    CTaskCallback m_Begin;
    CTaskCallback m_Step;
    CTaskCallback m_End;
    bool m_bListed = false;
    bool m_bStarted = false;
    int m_Priority = 0; // breaks ties between equal next times; higher first

private:
    std::list<CTask*>::iterator m_Position;
};

// The clock source behind GetClockTime: seconds, arbitrary origin.
class CClockSource {
public:
    virtual ~CClockSource() = default;
    virtual double Now() = 0;
};

// Offers the clock that InitClock takes: the platform installs one at start-up (the processor's
// counters), before anything reads the time.
using ClockChooser = std::unique_ptr<CClockSource> (*)();
void SetClockChooser(ClockChooser chooser);
// Chooses the clock once: the chooser's, else the host's monotonic clock. The first reading of
// the time chooses it when nothing has.
void InitClock();
double GetClockTime();
// Puts a clock source in place (not owned); null restores the chosen clock.
void SetClockSource(CClockSource* source);

// One pass over the task list.
void RunTasks();
// Runs passes until no task is listed; runs once per process (later calls return at once).
void RunScheduler();
// The scheduler's current time: 0 until it starts, then fixed at the start of each pass.
double GetSchedulerTime();
int GetTaskCount();
// Unlists every task and makes the scheduler as new again (tests only).
void ResetScheduler();
