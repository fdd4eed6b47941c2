// A person's taps and holds of a turn key in the window, at the window's own pace: the keys go
// through the X server at a person's times, not at the game's frames, and each press turns the
// hero by as long as it was held at his turn rate, however the frames fall: a tap let go within
// one long frame too. The hero's heading is read after every frame only to measure the turn.
// The play's steering first: the X headers that the window tests use define names it has.
#include "game_player.h"
// clang-format off
#include "demo_screens.h"
// clang-format on

#include "window_route.h"

#include <X11/XKBlib.h>

#include "platform/key_tables.h"
#include "world/world.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace x_turn_keys_test {

using namespace program_test;
using namespace game_play;
using CTime = std::chrono::steady_clock::time_point;

// The hero's turn rate (the demo's characters turn 120 degrees a second), and how near each
// press's turn comes to its time held at that rate: the X server stamps the keys to the
// millisecond, and the game's clock is tied to the server's within a few.
constexpr double kDegreesPerSecond = 120.0;
constexpr double kTolerance = 1.5;

struct CFrameSeen {
    CTime at;
    double heading = 0.0; // degrees, unwrapped from the first frame on
    bool keyDown = false; // the right key as this frame's turn read it
    double elapsed = 0.0; // the seconds the frame's entities were moved by
    bool locked = false;
};

struct CPress {
    std::chrono::milliseconds hold;
    CTime down, up;
    double serverHeld; // seconds, as the X server stamped the press and the release; -1 unknown
};

// What the route measured, shared between the frames and the hands.
struct CTurnRecord {
    std::mutex lock;
    std::vector<CFrameSeen> frames;
    std::vector<CPress> presses;
    std::atomic<bool> done{false};
};

CTurnRecord& Record() {
    static CTurnRecord record;
    return record;
}

double HeadingDegrees() {
    ObjMan* objects = Objects();
    CEntite* hero = objects ? objects->FindEntity(CGame::kHero) : nullptr;
    if (!hero) return 0.0;
    const CVector3 forward =
        hero->m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0.0f, 0.0f, -1.0f));
    return std::atan2(-forward.x, -forward.z) * 180.0 / 3.14159265358979;
}

// Once a frame: the hero's heading, unwrapped, and what the frame's turn read.
void SeeTheFrame() {
    ObjMan* objects = Objects();
    CEntite* hero = objects ? objects->GetPlayer() : nullptr;
    if (!hero) return;
    CFrameSeen seen;
    seen.at = std::chrono::steady_clock::now();
    seen.keyDown = IsKeyDown(CWorld::kKeyRight);
    seen.elapsed = objects->m_LastElapsed;
    seen.locked = hero->m_LockCount != 0 || hero->m_UserLockCount != 0;
    double heading = HeadingDegrees();
    CTurnRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    if (!record.frames.empty()) {
        const double last = record.frames.back().heading;
        heading = last + std::remainder(heading - last, 360.0);
    }
    seen.heading = heading;
    record.frames.push_back(seen);
}

// The X server's own times of the key events the window got, in milliseconds: the game turns
// by them, and on a busy machine the server may take a fake key's request tens of milliseconds
// after the hands sent it.
struct CServerPress {
    long down = -1, up = -1;
};

CServerPress ServerTimes(Display* display, KeyCode key) {
    CServerPress press;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (press.up < 0 && std::chrono::steady_clock::now() < until) {
        if (!XPending(display)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if ((event.type != KeyPress && event.type != KeyRelease) || event.xkey.keycode != key)
            continue;
        if (event.type == KeyPress && press.down < 0) press.down = long(event.xkey.time);
        if (event.type == KeyRelease && press.down >= 0) press.up = long(event.xkey.time);
    }
    return press;
}

// A person's hands on the right key, at his own times: each press held for its time, a pause
// of a second and a half between them. They watch the window's key events to learn the times
// the server gave them.
void PressTheKeys(std::string server, std::vector<std::chrono::milliseconds> holds) {
    Display* display = XOpenDisplay(server.c_str());
    CTurnRecord& record = Record();
    if (display) {
        XkbSetDetectableAutoRepeat(display, True, nullptr);
        for (const Window window : BigWindows(display))
            XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
        const KeyCode right = XKeysymToKeycode(display, XK_Right);
        for (const std::chrono::milliseconds hold : holds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            CPress press{hold, {}, {}, -1.0};
            XTestFakeKeyEvent(display, right, True, CurrentTime);
            XFlush(display);
            press.down = std::chrono::steady_clock::now();
            std::this_thread::sleep_until(press.down + hold);
            XTestFakeKeyEvent(display, right, False, CurrentTime);
            XFlush(display);
            press.up = std::chrono::steady_clock::now();
            const CServerPress times = ServerTimes(display, right);
            if (times.up >= 0) press.serverHeld = (times.up - times.down) / 1000.0;
            std::lock_guard<std::mutex> guard(record.lock);
            record.presses.push_back(press);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        XCloseDisplay(display);
    }
    record.done = true;
}

struct CTurnMeasured {
    double held = 0.0, serverHeld = -1.0, turned = 0.0, seenDown = 0.0;
    int frames = 0;
    bool locked = false;
};

// Each press: how long it was held, how far the hero turned from before it to the last frame
// before the next one (a frame may take a second on a busy machine), and the time of the frames
// whose turn saw the key down.
std::vector<CTurnMeasured> Measure() {
    CTurnRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    std::vector<CTurnMeasured> measured;
    for (size_t i = 0; i < record.presses.size(); ++i) {
        const CPress& press = record.presses[i];
        const CTime next = i + 1 < record.presses.size() ? record.presses[i + 1].down
                                                         : std::chrono::steady_clock::now();
        CTurnMeasured m;
        m.held = std::chrono::duration<double>(press.up - press.down).count();
        m.serverHeld = press.serverHeld;
        const CFrameSeen* before = nullptr;
        const CFrameSeen* after = nullptr;
        for (const CFrameSeen& frame : record.frames) {
            if (frame.at < press.down) before = &frame;
            if (frame.at > press.up && frame.at < next) after = &frame;
            if (frame.at > press.down && frame.at < next) {
                if (frame.keyDown) {
                    m.seenDown += frame.elapsed;
                    ++m.frames;
                }
                m.locked = m.locked || frame.locked;
            }
        }
        if (before && after) m.turned = after->heading - before->heading;
        measured.push_back(m);
    }
    return measured;
}

// Taps of 120 to 250 ms and holds of 1 and 2.5 s, five of each tap.
std::vector<std::chrono::milliseconds> Holds() {
    std::vector<std::chrono::milliseconds> holds;
    for (int tap : {120, 150, 250})
        for (int i = 0; i < 5; ++i) holds.emplace_back(tap);
    holds.emplace_back(1000);
    holds.emplace_back(2500);
    return holds;
}

constexpr CHandsPace kPace{0, std::chrono::milliseconds(120), std::chrono::milliseconds(200)};

TEST_F(ProgramTest, APersonTurnsTheHeroByTapsAndHoldsOfAKey) {
    CRouteAlbum album;
    const std::string server = ServerName();
    const int code = RunInChild([&] {
        PlayTheRouteInTheWindow(
            *m_pFolder, server, album, kPace,
            [server](CPlayer& player, CSteering&, CPlayHost*&) {
                NewGameFromTheLogin(player);
                SkipTheOpeningWalk(player);
                player.Add(
                    "the hero stands free",
                    [] {
                        ObjMan* objects = Objects();
                        CEntite* hero = objects ? objects->GetPlayer() : nullptr;
                        return Game() && Game()->GetState() == CGame::kIntro &&
                               !Game()->m_Scene[0] && hero && hero->m_LockCount == 0 &&
                               objects->IsStandby(-1);
                    },
                    [&player, server] {
                        player.Watch(SeeTheFrame);
                        std::thread(PressTheKeys, server, Holds()).detach();
                    });
                player.Add(
                    "the presses made", [] { return Record().done.load(); }, [] {});
            },
            [] {
                const std::vector<CTurnMeasured> measured = Measure();
                double frames = 0.0;
                {
                    CTurnRecord& record = Record();
                    std::lock_guard<std::mutex> guard(record.lock);
                    if (record.frames.size() > 1)
                        frames = std::chrono::duration<double>(record.frames.back().at -
                                                               record.frames.front().at)
                                     .count() /
                                 double(record.frames.size() - 1);
                }
                // The table goes to the route's errors, shown when it fails, and to its output.
                std::string table;
                char line[256];
                std::snprintf(line, sizeof line, "frame %.1f ms\n", frames * 1000.0);
                table += line;
                int wrong = 0;
                for (const CTurnMeasured& m : measured) {
                    const double want = m.serverHeld * kDegreesPerSecond;
                    std::snprintf(line, sizeof line,
                                  "held %4.0f ms (%4.0f ms by the server's times) turned %6.1f deg "
                                  "(held x rate %6.1f; frames that saw the key down %d, their "
                                  "time %4.0f ms x rate %6.1f)%s\n",
                                  m.held * 1000.0, m.serverHeld * 1000.0, m.turned, want, m.frames,
                                  m.seenDown * 1000.0, m.seenDown * kDegreesPerSecond,
                                  m.locked ? " locked" : "");
                    table += line;
                    if (m.serverHeld < 0.0 || std::fabs(m.turned - want) > kTolerance) ++wrong;
                }
                std::fputs(table.c_str(), stderr);
                std::fputs(table.c_str(), stdout);
                std::fflush(stderr);
                std::fflush(stdout);
                return measured.size() == Holds().size() && wrong == 0 ? 0 : 1;
            });
    });
    EXPECT_EQ(code, 0) << ReadText(m_pFolder->Errors());
}

} // namespace x_turn_keys_test
} // namespace
