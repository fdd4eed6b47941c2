#pragma once

#include <cstdint>

#include "foundation/named_object.h"
#include "foundation/object_list.h"

// A named world timer of the story scripts (id = the timer id, no name). It runs while it is
// active and neither pause byte is set; its value is the running time banked before the current
// stretch plus the current stretch.
class CWorldTimer : public CNamedObject {
public:
    enum : int { kScriptSource = 0, kWorldSource = 1 };

    explicit CWorldTimer(int id) : CNamedObject(id, 0) {}
    bool IsRunning() const { return m_Active && !m_ScriptPause && !m_WorldPause; }
    // Seconds at the clock time now.
    double GetValue(double now) const {
        return IsRunning() ? m_Accumulated + (now - m_Start) : m_Accumulated;
    }

    double m_Start = 0.0;       // clock time at the start of the current running stretch
    double m_Accumulated = 0.0; // running time banked before it
    uint8_t m_Active = 0;
    uint8_t m_ScriptPause = 0;
    uint8_t m_WorldPause = 0;
};

// The world's timer list and its operations, on the scheduler clock. Every operation answers
// false (0 for the value) when no timer has the id. Timers are not saved with the game.
class CWorldTimers {
public:
    // False when a timer with that id exists; otherwise a new timer, stopped, at 0.
    bool AddTimer(int id);
    bool DeleteTimer(int id);
    // From 0, active; the pause bytes stay as they are.
    bool StartTimer(int id);
    bool StopTimer(int id);
    // source 0: the scripts, 1: the world's pause; any other source is refused.
    bool PauseTimer(int id, int source);
    bool ContinueTimer(int id, int source);
    // Milliseconds, truncated.
    int GetTimerValue(int id) const;
    bool IsTimerActive(int id) const;
    // The scripts' pause byte.
    bool IsTimerPaused(int id) const;
    // The world's pause and resume: every timer paused or continued for source 1.
    void PauseTimers();
    void ResumeTimers();

    CWorldTimer* FindTimer(int id) const {
        return static_cast<CWorldTimer*>(m_Timers.FindById(id));
    }
    const CObjectList& GetTimers() const { return m_Timers; }

private:
    CObjectList m_Timers;
};
