#pragma once

#include <cstdint>
#include <deque>
#include <memory>

struct SDL_Window;
union SDL_Event;

// The times the X server stamped on the window's key presses and releases, on the game's clock.
// SDL stamps an event when it reads it, once a frame: that tells neither how long a tap let go
// within one frame lasted nor when, within a long frame, a key went down or up. The two clocks
// are tied by a round trip (a property appended to the window, whose change the server stamps
// between the request and its answer), taken again every few seconds; every key read narrows the
// tie, since no key went down or up later than it was read.
class CX11KeyClock {
public:
    CX11KeyClock();
    ~CX11KeyClock();
    CX11KeyClock(const CX11KeyClock&) = delete;
    CX11KeyClock& operator=(const CX11KeyClock&) = delete;

    // Starts reading the window's own events; false, and nothing read, unless it is an X11 one.
    bool Open(SDL_Window* window);
    void Close();
    // A window-system event that SDL passes on: a key press or release is kept with the server's
    // time. The round trip is taken only on the window's own thread (`mayCall`).
    void Note(const SDL_Event& event, bool mayCall);
    // The server's time of the oldest key event kept that is a press (`down`) or a release, taken
    // with the ones before it; negative when there is none.
    int64_t Take(bool down);
    // Drops what SDL did not follow with a key event of its own.
    void Forget() { m_Keys.clear(); }
    // A server time on the game's clock, by the tie as it stands (the keys of one reading are
    // given theirs together, once all of them narrowed it).
    double ToGameClock(int64_t serverTime) const;

private:
    struct CServer;
    std::unique_ptr<CServer> m_pServer;
    std::deque<std::pair<bool, int64_t>> m_Keys;
};
