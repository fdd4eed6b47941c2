/*
 * Keeps timers by id that measure elapsed clock time across stops and pauses. A timer's time is
 * what m_Accumulated holds plus the stretch running since m_Start: calls that end a stretch add it
 * to the sum, and calls that begin one set m_Start. Script and world pause through separate bytes,
 * so neither can lift the other's pause.
 */
#include "world/timer_world.h"

#include "foundation/numeric.h"
#include "foundation/task.h"

namespace {

// An unknown source gives null, which makes PauseTimer and ContinueTimer return false with the
// timer unchanged.
uint8_t* PauseByte(CWorldTimer& timer, int source) {
    if (source == CWorldTimer::kScriptSource) return &timer.m_ScriptPause;
    if (source == CWorldTimer::kWorldSource) return &timer.m_WorldPause;
    return nullptr;
}

} // namespace

bool CWorldTimers::AddTimer(int id) {
    if (FindTimer(id)) return false;
    m_Timers.Insert(new CWorldTimer(id));
    return true;
}

bool CWorldTimers::DeleteTimer(int id) {
    CWorldTimer* timer = FindTimer(id);
    if (timer == nullptr) return false;
    m_Timers.Remove(timer);
    delete timer;
    return true;
}

// Also restarts a running timer from zero. The pause bytes are left as they are.
bool CWorldTimers::StartTimer(int id) {
    CWorldTimer* timer = FindTimer(id);
    if (timer == nullptr) return false;
    timer->m_Accumulated = 0.0;
    timer->m_Start = GetClockTime();
    timer->m_Active = 1;
    return true;
}

bool CWorldTimers::StopTimer(int id) {
    CWorldTimer* timer = FindTimer(id);
    if (timer == nullptr) return false;
    // Has to come before m_Active is cleared, while IsRunning can still tell that a stretch is
    // open.
    if (timer->IsRunning()) timer->m_Accumulated += GetClockTime() - timer->m_Start;
    timer->m_Active = 0;
    return true;
}

bool CWorldTimers::PauseTimer(int id, int source) {
    CWorldTimer* timer = FindTimer(id);
    uint8_t* pause = timer ? PauseByte(*timer, source) : nullptr;
    if (pause == nullptr) return false;
    // Read before the byte is set, so a stretch is added once: started at 10, paused by the script
    // at 14 and by the world at 16, the timer holds 4.
    const bool wasRunning = timer->IsRunning();
    *pause = 1;
    if (wasRunning) timer->m_Accumulated += GetClockTime() - timer->m_Start;
    return true;
}

bool CWorldTimers::ContinueTimer(int id, int source) {
    CWorldTimer* timer = FindTimer(id);
    uint8_t* pause = timer ? PauseByte(*timer, source) : nullptr;
    if (pause == nullptr) return false;
    const bool wasRunning = timer->IsRunning();
    *pause = 0;
    // A new stretch begins only when this continue sets the timer running: restarting one that
    // already ran would drop the time of its current stretch.
    if (!wasRunning && timer->IsRunning()) timer->m_Start = GetClockTime();
    return true;
}

int CWorldTimers::GetTimerValue(int id) const {
    const CWorldTimer* timer = FindTimer(id);
    if (timer == nullptr) return 0;
    // The value is scaled by 1000 and cut to an integer, so 2.5 gives 2500. An unknown id gives 0,
    // just like a fresh timer.
    return TruncateToInt32(timer->GetValue(GetClockTime()) * 1000.0);
}

bool CWorldTimers::IsTimerActive(int id) const {
    const CWorldTimer* timer = FindTimer(id);
    return timer && timer->m_Active;
}

// Reports the script's pause only; a timer held by PauseTimers alone counts as not paused.
bool CWorldTimers::IsTimerPaused(int id) const {
    const CWorldTimer* timer = FindTimer(id);
    return timer && timer->m_ScriptPause;
}

void CWorldTimers::PauseTimers() {
    for (CNamedObject* timer : m_Timers) PauseTimer(timer->GetId(), CWorldTimer::kWorldSource);
}

void CWorldTimers::ResumeTimers() {
    for (CNamedObject* timer : m_Timers) ContinueTimer(timer->GetId(), CWorldTimer::kWorldSource);
}
