#pragma once

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>

namespace Tarrok {

// The player's threads hand over through manual-reset events. Every event of one playback
// belongs to one CMovieSync, so that a thread can wait for the first of several (its slot and
// its stop event) on one condition variable. The sync also holds the pause gate that stands
// for suspending the reader, demultiplexer and sound threads: they pass it at each wait.
class CMovieSync {
public:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_bGateClosed = false;

    void CloseGate();
    void OpenGate();
};

class CMovieEvent {
public:
    CMovieEvent() = default;
    CMovieEvent(const CMovieEvent&) = delete;
    CMovieEvent& operator=(const CMovieEvent&) = delete;

    void Create(CMovieSync& sync, bool signalled);
    void Close() { m_pSync = nullptr; }
    bool IsCreated() const { return m_pSync != nullptr; }
    void Set();
    void Reset();
    bool IsSet() const;

private:
    friend int WaitAny(CMovieSync&, std::initializer_list<const CMovieEvent*>, double);
    friend bool PassGate(CMovieSync&, const CMovieEvent&);
    CMovieSync* m_pSync = nullptr;
    bool m_bSignalled = false; // guarded by the sync's mutex
};

// The index of the first set event in the list (waiting until one is), or -1 when timeoutMs
// (if not negative) passes first. Events not created are never set.
int WaitAny(CMovieSync& sync, std::initializer_list<const CMovieEvent*> events,
            double timeoutMs = -1);
// Waits while the gate is closed; false when the stop event is set (then the thread leaves).
bool PassGate(CMovieSync& sync, const CMovieEvent& stop);

} // namespace Tarrok
