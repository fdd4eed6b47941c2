/*
 * Gives events that threads can set, reset and wait for, plus a gate that holds threads back while
 * it is closed. The events of one CMovieSync share its mutex and condition variable, which lets
 * WaitAny watch several at once. An event stays set until it is reset.
 */
#include "media/movie_sync.h"

#include <chrono>

namespace Tarrok {

void CMovieSync::CloseGate() {
    std::lock_guard lock(m_Mutex);
    m_bGateClosed = true;
}

void CMovieSync::OpenGate() {
    std::lock_guard lock(m_Mutex);
    m_bGateClosed = false;
    m_Changed.notify_all();
}

void CMovieEvent::Create(CMovieSync& sync, bool signalled) {
    std::lock_guard lock(sync.m_Mutex);
    m_pSync = &sync;
    m_bSignalled = signalled;
}

void CMovieEvent::Set() {
    if (!m_pSync) return;
    std::lock_guard lock(m_pSync->m_Mutex);
    m_bSignalled = true;
    // Threads may be waiting for different events, so all are woken and look for themselves.
    m_pSync->m_Changed.notify_all();
}

void CMovieEvent::Reset() {
    if (!m_pSync) return;
    std::lock_guard lock(m_pSync->m_Mutex);
    m_bSignalled = false;
}

bool CMovieEvent::IsSet() const {
    if (!m_pSync) return false;
    std::lock_guard lock(m_pSync->m_Mutex);
    return m_bSignalled;
}

// Returns the lowest index that is set, or -1 on timeout. A null event keeps its place but never
// fires. A negative timeout waits without limit and 0 only looks.
int WaitAny(CMovieSync& sync, std::initializer_list<const CMovieEvent*> events, double timeoutMs) {
    std::unique_lock lock(sync.m_Mutex);
    auto firstSet = [&] {
        int index = 0;
        for (const CMovieEvent* event : events) {
            if (event && event->m_pSync == &sync && event->m_bSignalled) return index;
            ++index;
        }
        return -1;
    };
    int found = firstSet();
    if (found >= 0 || timeoutMs == 0) return found;
    if (timeoutMs < 0) {
        sync.m_Changed.wait(lock, [&] { return (found = firstSet()) >= 0; });
        return found;
    }
    const auto limit =
        std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(timeoutMs);
    sync.m_Changed.wait_until(lock, limit, [&] { return (found = firstSet()) >= 0; });
    return found;
}

// Stop beats the gate: with stop set the result is false even if the gate is open.
bool PassGate(CMovieSync& sync, const CMovieEvent& stop) {
    std::unique_lock lock(sync.m_Mutex);
    sync.m_Changed.wait(lock, [&] { return !sync.m_bGateClosed || stop.m_bSignalled; });
    return !stop.m_bSignalled;
}

} // namespace Tarrok
