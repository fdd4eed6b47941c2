/*
 * Reads the X server's times of key events and converts them to the game's clock. Once Open has
 * succeeded, Note queues each key's time and tightens the tie between the clocks; Take hands the
 * times out in order, and ToGameClock converts them by the tie.
 */
#include "x11_key_clock.h"

#include "foundation/task.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace {

namespace x11_key_clock {

// How long a tie of the two clocks is trusted.
constexpr double kTieSeconds = 5.0;

} // namespace x11_key_clock

} // namespace

// The game's clock at the server's time `serverAt` lies within [lo, hi].
struct CX11KeyClock::CServer {
    // The connection is SDL's own, so nothing here closes it.
    Display* display = nullptr;
    ::Window window = 0;
    Atom property = 0;
    bool tied = false;
    Time serverAt = 0;
    double lo = 0.0, hi = 0.0;
    double tiedAt = 0.0;

    // Matching this narrowly lets XIfEvent leave SDL's other events in the queue.
    static Bool IsOurChange(Display*, XEvent* event, XPointer self) {
        const auto* server = reinterpret_cast<const CServer*>(self);
        return event->type == PropertyNotify && event->xproperty.window == server->window &&
               event->xproperty.atom == server->property;
    }

    void Tie() {
        static unsigned char nothing = 0;
        const double before = GetClockTime();
        // Appending zero elements leaves the property's content alone but still makes the server
        // send a stamped PropertyNotify. XIfEvent blocks until it comes, so Open must have
        // selected PropertyChangeMask.
        XChangeProperty(display, window, property, XA_INTEGER, 8, PropModeAppend, &nothing, 0);
        XEvent event;
        XIfEvent(display, &event, IsOurChange, reinterpret_cast<XPointer>(this));
        serverAt = event.xproperty.time;
        lo = before;
        hi = GetClockTime();
        tiedAt = hi;
        tied = true;
    }

    // Seconds from `serverAt` to `time`; the server counts milliseconds in 32 bits.
    double Since(int64_t time) const {
        // Subtracting unsigned and reading the result as signed survives the wrap: from 4294967290
        // to 4 is 10 ms, or 0.01 s. Earlier times come out negative.
        return static_cast<int32_t>(static_cast<uint32_t>(time) - static_cast<uint32_t>(serverAt)) /
               1000.0;
    }

    // A key of server time `time` read at `now`: it went down or up no later.
    void Narrow(int64_t time, double now) {
        // With no round trip yet, the moment of reading serves as the tie, and the next round trip
        // waits until kTieSeconds have passed.
        if (!tied) {
            serverAt = static_cast<Time>(time);
            lo = hi = tiedAt = now;
            tied = true;
            return;
        }
        // With lo 10.000 and hi 10.004, a key stamped 500 ms after `serverAt` and read at 10.502
        // lowers hi to 10.002.
        hi = std::min(hi, now - Since(time));
        lo = std::min(lo, hi);
    }
};

CX11KeyClock::CX11KeyClock() = default;
CX11KeyClock::~CX11KeyClock() = default;

bool CX11KeyClock::Open(SDL_Window* window) {
    Close();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    auto server = std::make_unique<CServer>();
    server->display = info.info.x11.display;
    server->window = info.info.x11.window;
    server->property = XInternAtom(server->display, "OATHVALE_KEY_CLOCK", False);
    XWindowAttributes attributes;
    if (!server->property || !XGetWindowAttributes(server->display, server->window, &attributes))
        return false;
    // XSelectInput replaces this client's whole mask, so SDL's bits are passed along.
    if (!(attributes.your_event_mask & PropertyChangeMask))
        XSelectInput(server->display, server->window,
                     attributes.your_event_mask | PropertyChangeMask);
    m_pServer = std::move(server);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

void CX11KeyClock::Close() {
    if (m_pServer) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    m_pServer.reset();
    m_Keys.clear();
}

void CX11KeyClock::Note(const SDL_Event& event, bool mayCall) {
    if (!m_pServer || event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if ((x.type != KeyPress && x.type != KeyRelease) || x.xkey.window != m_pServer->window) return;
    CServer& server = *m_pServer;
    const double now = GetClockTime();
    // `now` is taken before the round trip, whose wait would otherwise loosen the key's bound.
    if (mayCall && (!server.tied || now - server.tiedAt > x11_key_clock::kTieSeconds)) server.Tie();
    server.Narrow(static_cast<int64_t>(x.xkey.time), now);
    m_Keys.emplace_back(x.type == KeyPress, static_cast<int64_t>(x.xkey.time));
}

int64_t CX11KeyClock::Take(bool down) {
    // With press 100, release 150 and press 200 queued, Take(false) drops the first press and
    // returns 150.
    while (!m_Keys.empty()) {
        const std::pair<bool, int64_t> key = m_Keys.front();
        m_Keys.pop_front();
        if (key.first == down) return key.second;
    }
    return -1;
}

double CX11KeyClock::ToGameClock(int64_t serverTime) const {
    if (!m_pServer || !m_pServer->tied || serverTime < 0) return -1.0;
    // The midpoint halves the worst error: lo 10.000, hi 10.002 and a key 500 ms on give 10.501.
    return (m_pServer->lo + m_pServer->hi) / 2.0 + m_pServer->Since(serverTime);
}
