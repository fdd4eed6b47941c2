#pragma once

// The demo played in the test's own process by queued input, on the program's own wiring and
// the demo installation, with every screen real: the test host shows the frames in memory, a
// clock moves one frame's length at each frame shown, and a script of steps queues the player's
// input when the screen it waits for is up.
#include <gtest/gtest.h>

#include "adventure/engine.h"
#include "adventure/event.h"
#include "adventure/srv_evt.h"
#include "adventure/world_services.h"
#include "entities/entity.h"
#include "entry_hooks.h"
#include "foundation/application.h"
#include "foundation/platform_hooks.h"
#include "foundation/process.h"
#include "foundation/task.h"
#include "frame_pictures.h"
#include "platform/direct3d_device.h"
#include "platform/display.h"
#include "platform/gl_context.h"
#include "platform/headless_host.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "shell/game.h"
#include "shell/process_layer.h"
#include "testing/pinned_cpu_word.h"
#include "widgets/widget_interface.h"
#include "world/camera_fixed.h"
#include "world/object_manager.h"
#include "world/tracker.h"
#include "world/world_game_link.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace game_play {

namespace fs = std::filesystem;

constexpr int kFrameMs = 120;
// The whole play must end well before this; past it the play stops as failed.
constexpr long kFrameLimit = 4000;

// Time that moves only as the play goes: each frame shown moves it by one frame's length, and
// every reading by a microsecond, so that no loop that waits on it stands still. The readings
// count from the frame's start: the drawing reads the clock more or fewer times on one display
// than on the other, and those readings must not reach the next frame's time, or the two
// displays' plays would come apart.
class CPlayClock final : public CClockSource {
public:
    double Now() override {
        std::lock_guard<std::mutex> lock(m_Lock);
        return static_cast<double>(m_FrameStart + ++m_Readings) * 1e-6;
    }
    void Advance(int milliseconds) {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Never back: a frame whose readings outran its length starts after them.
        m_FrameStart += std::max<int64_t>(int64_t(milliseconds) * 1000, m_Readings + 1);
        m_Readings = 0;
    }

    // Whole seconds at the start of the frame, read without moving the clock.
    int64_t FrameSeconds() {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_FrameStart / 1'000'000;
    }

private:
    std::mutex m_Lock;
    int64_t m_FrameStart = 1'000'000;
    int64_t m_Readings = 0;
};

// The UTC clock of the play: a fixed day whose time moves with the play's clock, so that the
// game's seed and the saves' times are the same on both displays and a later save is newer.
inline CPlayClock*& UtcPlayClock() {
    static CPlayClock* clock = nullptr;
    return clock;
}
inline CUtcTime PlayUtcTime() {
    std::tm day{};
    day.tm_mday = 15;
    day.tm_mon = 11;
    day.tm_year = 126;
    day.tm_hour = 18;
    day.tm_min = 30;
    std::time_t seconds = timegm(&day) + (UtcPlayClock() ? UtcPlayClock()->FrameSeconds() : 0);
    std::tm now{};
    gmtime_r(&seconds, &now);
    return CUtcTime{unsigned(now.tm_wday),        unsigned(now.tm_mday), unsigned(now.tm_mon + 1),
                    unsigned(now.tm_year + 1900), unsigned(now.tm_hour), unsigned(now.tm_min),
                    unsigned(now.tm_sec)};
}

// The machine of the play: frames kept by a headless host, events from a queue the script fills.
// A frame shown on the main thread moves the clock, pulls that frame's sound and runs the
// script; a frame shown from another thread is a movie's, which the player skips with Escape.
class CPlayHost final : public CHost {
public:
    CPlayHost(CPlayClock& clock, std::function<void()> onFrame)
        : m_Clock(clock), m_OnFrame(std::move(onFrame)), m_Main(std::this_thread::get_id()) {
        // The sound goes with the play's clock: each frame pulls its own length, and no more.
        m_Frames.SetAudioClock(false);
    }

    const char* GetName() const override { return "headless"; }
    bool OpenDisplay(const char* caption, int width, int height, bool fullScreen) override {
        if (!m_Frames.OpenDisplay(caption, width, height, fullScreen)) return false;
        Push(Event(CHostEventKind::Activate));
        return true;
    }
    void CloseDisplay() override { m_Frames.CloseDisplay(); }
    bool IsDisplayOpen() const override { return m_Frames.IsDisplayOpen(); }
    bool Present(const uint16_t* pixels, int width, int height, int pitch, bool rgb565) override {
        const bool shown = m_Frames.Present(pixels, width, height, pitch, rgb565);
        if (std::this_thread::get_id() != m_Main) {
            m_bMovieFrame = true;
            return shown;
        }
        m_FrameMs = m_Lengths[m_NextLength++ % m_Lengths.size()];
        m_Clock.Advance(m_FrameMs);
        if (m_AudioRate > 0) {
            std::vector<int16_t> samples(size_t(m_AudioRate * m_FrameMs / 1000 * m_AudioChannels));
            m_Frames.PullAudio(samples.data(), m_AudioRate * m_FrameMs / 1000);
        }
        m_OnFrame();
        return shown;
    }
    bool PollEvent(CHostEvent& event) override {
        // The quit the frames post at a limit that a test set.
        CHostEvent posted;
        while (m_Frames.PollEvent(posted))
            if (posted.kind == CHostEventKind::Quit) Push(posted);
        if (m_bMovieFrame.exchange(false)) {
            CHostEvent key = Event(CHostEventKind::Key);
            key.scanCode = 1;
            key.down = true;
            Push(key);
            key.down = false;
            Push(key);
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Events.empty()) return false;
        event = m_Events.front();
        m_Events.erase(m_Events.begin());
        return true;
    }
    void SetCursorVisible(bool visible) override { m_Frames.SetCursorVisible(visible); }
    int ShowMessageBox(const char* caption, const char* text, bool, bool) override {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Messages.push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
        return 1;
    }
    bool OpenAudio(int rate, int channels, CAudioPull pull, void* user) override {
        if (!m_Frames.OpenAudio(rate, channels, pull, user)) return false;
        m_AudioRate = rate;
        m_AudioChannels = channels;
        return true;
    }
    void CloseAudio() override {
        m_Frames.CloseAudio();
        m_AudioRate = 0;
    }

    static CHostEvent Event(CHostEventKind kind) {
        CHostEvent event;
        event.kind = kind;
        return event;
    }
    void Push(const CHostEvent& event) {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Events.push_back(event);
    }
    bool WriteSnapshot(const fs::path& path) const {
        return m_Frames.WriteSnapshot(path.string().c_str());
    }
    const CHeadlessHost& GetFrames() const { return m_Frames; }
    // The frames' lengths from the next frame on, in turn (a probe of the game at another pace).
    void SetFrameLengths(std::vector<int> milliseconds) {
        m_Lengths = std::move(milliseconds);
        m_NextLength = 0;
    }
    int GetFrameMs() const { return m_FrameMs; }
    // The frames after which the play's host posts a quit and writes OATHVALE_SNAPSHOT's file.
    void SetFrameLimit(long frames) { m_Frames.SetFrameLimit(frames); }
    std::vector<std::string> GetMessages() {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Messages;
    }

private:
    CPlayClock& m_Clock;
    std::function<void()> m_OnFrame;
    std::thread::id m_Main;
    CHeadlessHost m_Frames;
    std::mutex m_Lock;
    std::vector<CHostEvent> m_Events;
    std::vector<std::string> m_Messages;
    std::atomic<bool> m_bMovieFrame{false};
    int m_AudioRate = 0;
    int m_AudioChannels = 0;
    std::vector<int> m_Lengths{kFrameMs};
    size_t m_NextLength = 0;
    int m_FrameMs = kFrameMs;
};

// The innermost screen running modally, or null.
inline CWidgetInterface* ModalScreen() {
    return dynamic_cast<CWidgetInterface*>(GetModalList().GetTail());
}

inline bool ScreenIs(const char* templateName) {
    const CWidgetInterface* screen = ModalScreen();
    return screen && screen->GetTemplateName() == templateName;
}

inline CGame* Game() {
    return dynamic_cast<CGame*>(FindProcess("Game"));
}

// A widget's centre on the screen (widget rectangles are screen coordinates).
inline bool WidgetCentre(const CWidgetInterface& screen, int id, int& x, int& y) {
    const CWidgetObjet* widget = screen.FindWidget(id);
    if (!widget) return false;
    x = (widget->GetRect().left + widget->GetRect().right) / 2;
    y = (widget->GetRect().top + widget->GetRect().bottom) / 2;
    return true;
}

// A screen of the process list (shown, not modal) holding a widget of that name, or null.
inline CWidgetInterface* ShownScreenWith(const char* widgetName) {
    for (CNamedObject* node = GetProcessList().GetHead(); node; node = node->GetNext())
        if (auto* screen = dynamic_cast<CWidgetInterface*>(node))
            if (screen->FindWidgetByName(widgetName)) return screen;
    return nullptr;
}

inline bool AutosaveExists(const fs::path& archive) {
    if (!fs::exists(archive)) return false;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(archive))
        if (entry.path().filename().string().rfind("AUTO", 0) == 0) return true;
    return false;
}

// The world of the running game as the adventure engine sees it, or null.
inline CWorldServices* World() {
    CGame* game = Game();
    return game && game->GetWorld() ? &game->GetWorld()->GetServices() : nullptr;
}

// A pixel picture is more than one flat colour.
inline bool ShowsSomething(const CHeadlessHost& frames) {
    const std::vector<uint16_t>& pixels = frames.GetFrame();
    for (uint16_t pixel : pixels)
        if (pixel != pixels.front()) return true;
    return false;
}

// The pixels of the frame inside a widget's rectangle whose colour is that of the demo's
// pictures (8 bits a channel, stored in 5) within a step of each 5-bit channel.
inline int PixelsOf(const CHeadlessHost& frames, const CWidgetObjet& widget, int r, int g, int b) {
    const std::vector<uint16_t>& pixels = frames.GetFrame();
    const int width = frames.GetFrameWidth(), height = frames.GetFrameHeight();
    const bool rgb565 = frames.IsFrameRgb565();
    const CRect& rect = widget.GetRect();
    const uint32_t colour = uint32_t(r >> 3) << 16 | uint32_t(g >> 3) << 8 | uint32_t(b >> 3);
    int count = 0;
    for (int y = std::max(rect.top, 0); y <= std::min(rect.bottom, height - 1); ++y)
        for (int x = std::max(rect.left, 0); x <= std::min(rect.right, width - 1); ++x)
            count += ColoursNear(FrameColour(pixels[size_t(y) * size_t(width) + size_t(x)], rgb565),
                                 colour, 1);
    return count;
}

// How long a step may take, from the step before it reached to its own: in seconds of the play
// (the game's clock) and of the machine's. 0 takes the player's own limit.
struct CStepLimits {
    double play = 0.0, wall = 0.0;
};

// What a step took, in the same seconds.
struct CStepTime {
    std::string name;
    double play = 0.0, wall = 0.0;
};

// The player: a script of steps, each waiting for its screen or state and then queueing input,
// one frame of input at a time. Every step ends: one that runs out of either time fails with its
// name, what the play last saw and its picture.
class CPlayer {
public:
    struct CStep {
        std::string name;
        std::function<bool()> ready;
        std::function<void()> act;
        CStepLimits limits;
    };
    // A long enough wait for any step of the plays: the longest, a talk's tries and a fight, take
    // under a minute of play.
    static constexpr CStepLimits kStepLimits{180.0, 300.0};
    // A step past its limit in a play whose frames have stopped coming is told this much later
    // by a guard of its own, and the process ends.
    static constexpr double kStallGrace = 60.0;

    explicit CPlayer(fs::path snapshots) : m_Snapshots(std::move(snapshots)) {}
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;
    ~CPlayer() {
        {
            std::lock_guard<std::mutex> lock(m_GuardLock);
            m_bGuardStop = true;
        }
        m_GuardWake.notify_all();
        if (m_Guard.joinable()) m_Guard.join();
    }

    void SetHost(CPlayHost* host) { m_pHost = host; }
    // A play whose frames come at the pace of a real screen and a person's hands (a window
    // route, guarded by its own alarm) may take more frames than a queued play.
    void SetFrameBudget(long frames) { m_FrameBudget = frames; }
    void Add(std::string name, std::function<bool()> ready, std::function<void()> act,
             CStepLimits limits = {}) {
        m_Steps.push_back({std::move(name), std::move(ready), std::move(act), limits});
    }
    // The limits of the steps that set none; 0 keeps the usual one.
    void SetStepLimits(CStepLimits limits) {
        m_Limits = {limits.play > 0.0 ? limits.play : kStepLimits.play,
                    limits.wall > 0.0 ? limits.wall : kStepLimits.wall};
    }
    // The play's time in seconds, where it is not the frames' lengths added up (a window's game
    // runs on the machine's clock).
    void SetPlayClock(std::function<double()> seconds) { m_PlayClock = std::move(seconds); }
    // What the play sees now, told when a step runs out.
    void SetSight(std::function<std::string()> describe) { m_Sight = std::move(describe); }
    // Called with the failure's text once a step has run out or failed, before the play ends: a
    // route keeps its last picture there. A play whose frames have stopped is ended by the guard
    // after calling it from the guard's thread.
    void SetOnFailure(std::function<void(const std::string&)> kept) {
        std::lock_guard<std::mutex> lock(m_GuardLock);
        m_OnFailure = std::move(kept);
    }

    // Called every frame before anything else, input frames or not: what shows for a moment
    // (an item bar's row lasts four seconds) is seen however long the hands take over a key.
    void Watch(std::function<void()> each) { m_Watch = std::move(each); }

    // Input frames: each entry is pushed at one frame and read by the next pump.
    void Later(std::function<void()> frame) { m_Input.push_back(std::move(frame)); }
    void Wait(int frames) {
        for (int i = 0; i < frames; ++i) Later([] {});
    }
    // Holds back the input queued after it until `milliseconds` of the play have passed from the
    // frame it is reached on: a hand holds a key for a time, however long the frames last. At
    // steady frames it takes as many frames as Wait would for that time.
    void WaitFor(int milliseconds) {
        Later([this, milliseconds] { m_InputFromMs = PlaySeconds() * 1000.0 + milliseconds; });
    }
    // Moves the pointer onto the point (the pump moves it twice the motion); the pointer moves
    // once more there, so that the screens see it over the point, a move telling where the
    // pointer was before it.
    void PointAt(int x, int y) {
        Later([this, x, y] { Move((x - MouseState.x) / 2, (y - MouseState.y) / 2); });
        Later([this] { Move(1, 0); });
        Later([this] { Move(-1, 0); });
    }
    // Points at the point and clicks there.
    void ClickAt(int x, int y, int button = 0) {
        PointAt(x, y);
        Later([this, button] { Button(button, true); });
        Later([this, button] { Button(button, false); });
    }
    // Clicks a widget, by name, of a screen shown beside the game.
    void ClickNamedWidget(const char* name) {
        const CWidgetInterface* screen = ShownScreenWith(name);
        const CWidgetObjet* widget = screen ? screen->FindWidgetByName(name) : nullptr;
        int x = 0, y = 0;
        if (!widget || !WidgetCentre(*screen, widget->GetId(), x, y))
            Fail(std::string("no widget ") + name + " on a shown screen");
        ClickAt(x, y);
    }
    // Clicks a widget, by id, of the screen shown beside the game that holds the named widget
    // (the item buttons of the panel's pages); its place is read when the click begins, after the
    // input queued before it.
    void ClickWidgetOf(const char* screenWidget, int id) {
        Later([this, screenWidget, id] {
            const CWidgetInterface* screen = ShownScreenWith(screenWidget);
            int x = 0, y = 0;
            if (!screen || !WidgetCentre(*screen, id, x, y))
                Fail("no widget " + std::to_string(id) + " beside " + screenWidget);
            ClickAt(x, y);
        });
    }
    // Clicks a widget of the screen now running modally.
    void ClickWidget(int id) {
        const CWidgetInterface* screen = ModalScreen();
        int x = 0, y = 0;
        if (!screen || !WidgetCentre(*screen, id, x, y))
            Fail("no widget " + std::to_string(id) + " on the screen");
        ClickAt(x, y);
    }
    void Key(uint32_t scanCode) {
        Later([this, scanCode] { Press(scanCode, true); });
        Later([this, scanCode] { Press(scanCode, false); });
    }
    // A key pressed or let go now.
    void Press(uint32_t scanCode, bool down) {
        CHostEvent key = CPlayHost::Event(CHostEventKind::Key);
        key.scanCode = scanCode;
        key.down = down;
        m_pHost->Push(key);
    }
    void Snapshot(const std::string& name) {
        Later([this, name] {
            const fs::path path = m_Snapshots / (name + ".tga");
            // A frame of one flat colour is named so: every kept frame should show its screen.
            if (m_pHost->WriteSnapshot(path))
                m_Written.push_back(ShowsSomething(m_pHost->GetFrames()) ? name : name + " (flat)");
        });
    }

    // Once a frame, on the main thread.
    void OnFrame() {
        if (m_bOver) return;
        m_PlayMs += m_pHost ? m_pHost->GetFrameMs() : kFrameMs;
        if (!m_Guard.joinable()) {
            BeginTheStep();
            m_Guard = std::thread([this] { GuardTheWall(); });
        }
        if (++m_Frames > m_FrameBudget) Fail("the play ran out of frames");
        CheckTheStepTime();
        if (m_Watch) m_Watch();
        if (!m_Input.empty()) {
            // Half a millisecond spares the frames' sum its rounding.
            if (PlaySeconds() * 1000.0 + 0.5 < m_InputFromMs) return;
            std::function<void()> frame = std::move(m_Input.front());
            m_Input.erase(m_Input.begin());
            if (frame) frame();
            return;
        }
        if (m_Next == m_Steps.size()) {
            // Every step played: the scheduler stops and the program shuts down as at its end.
            m_bOver = true;
            ResetScheduler();
            return;
        }
        CStep& step = m_Steps[m_Next];
        if (!step.ready()) return;
        m_Reached.push_back(step.name);
        m_Times.push_back({step.name, PlaySeconds() - m_StepPlay,
                           std::chrono::duration<double>(Clock::now() - m_StepWall).count()});
        ++m_Next;
        BeginTheStep();
        // Every step's screen is kept as the step found it, for a person to look at after a run.
        char number[16];
        std::snprintf(number, sizeof number, "step-%02zu-", m_Next);
        if (m_pHost)
            m_pHost->WriteSnapshot(m_Snapshots / (number + PictureName(step.name) + ".tga"));
        step.act();
    }

    // A play that cannot go on leaves every loop at once through the program's error path.
    [[noreturn]] void Fail(const std::string& why) {
        m_bOver = true;
        char times[96];
        std::snprintf(times, sizeof times, ", %.1f s of play and %.1f s into the step",
                      PlaySeconds() - m_StepPlay,
                      std::chrono::duration<double>(Clock::now() - m_StepWall).count());
        m_Failure = why + " (waiting for \"" + StepName() + "\" at frame " +
                    std::to_string(m_Frames) + times + ")";
        if (m_Sight) m_Failure += "; it last saw " + m_Sight();
        // Told at once: the program may take the throw as an error and go on.
        std::fprintf(stderr, "%s\n", m_Failure.c_str());
        // The last picture, in the play's album.
        if (m_pHost)
            m_pHost->WriteSnapshot(m_Snapshots / ("failed-" + PictureName(StepName()) + ".tga"));
        std::function<void(const std::string&)> kept;
        {
            std::lock_guard<std::mutex> lock(m_GuardLock);
            kept = m_OnFailure;
        }
        if (kept) kept(m_Failure);
        throw std::runtime_error(m_Failure);
    }

    const std::vector<std::string>& GetReached() const { return m_Reached; }
    // What each step reached took, in turn.
    const std::vector<CStepTime>& GetTimes() const { return m_Times; }
    // The step that took the longest, by the machine's clock; empty before any.
    CStepTime GetLongest() const {
        CStepTime longest;
        for (const CStepTime& time : m_Times)
            if (time.wall >= longest.wall) longest = time;
        return longest;
    }
    const std::vector<std::string>& GetWritten() const { return m_Written; }
    const std::string& GetFailure() const { return m_Failure; }
    size_t GetStepCount() const { return m_Steps.size(); }
    long GetFrames() const { return m_Frames; }
    // The lengths of the play's frames from the next one on, in turn, and the last one's.
    void SetFrameLengths(std::vector<int> milliseconds) {
        m_pHost->SetFrameLengths(std::move(milliseconds));
    }
    int GetFrameMs() const { return m_pHost ? m_pHost->GetFrameMs() : kFrameMs; }

private:
    using Clock = std::chrono::steady_clock;

    std::string StepName() const {
        return m_Next < m_Steps.size() ? m_Steps[m_Next].name : std::string("the end");
    }
    double PlaySeconds() const { return m_PlayClock ? m_PlayClock() : double(m_PlayMs) / 1000.0; }
    CStepLimits LimitsOf(size_t step) const {
        CStepLimits limits = step < m_Steps.size() ? m_Steps[step].limits : CStepLimits{};
        if (limits.play <= 0.0) limits.play = m_Limits.play;
        if (limits.wall <= 0.0) limits.wall = m_Limits.wall;
        return limits;
    }
    // The next step's clocks start, its name and limit given to the guard.
    void BeginTheStep() {
        m_StepPlay = PlaySeconds();
        m_StepWall = Clock::now();
        std::lock_guard<std::mutex> lock(m_GuardLock);
        m_GuardStep = StepName();
        m_GuardStart = m_StepWall;
        m_GuardLimit = LimitsOf(m_Next).wall + kStallGrace;
    }
    void CheckTheStepTime() {
        if (m_Next >= m_Steps.size()) return;
        const CStepLimits limits = LimitsOf(m_Next);
        char why[96];
        if (PlaySeconds() - m_StepPlay > limits.play) {
            std::snprintf(why, sizeof why, "the step ran out of play time (%g s)", limits.play);
            Fail(why);
        }
        if (std::chrono::duration<double>(Clock::now() - m_StepWall).count() > limits.wall) {
            std::snprintf(why, sizeof why, "the step ran out of time (%g s)", limits.wall);
            Fail(why);
        }
    }
    // Where no frame comes, no step's limit is looked at: this thread ends the process once the
    // step has outlasted its limit by the grace, with the step's name.
    void GuardTheWall() {
        std::unique_lock<std::mutex> lock(m_GuardLock);
        while (!m_bGuardStop) {
            m_GuardWake.wait_for(lock, std::chrono::seconds(1));
            if (m_bGuardStop || m_bOver) continue;
            const double waited =
                std::chrono::duration<double>(Clock::now() - m_GuardStart).count();
            if (waited <= m_GuardLimit) continue;
            char text[160];
            std::snprintf(text, sizeof text, "no frame came for %.0f s (waiting for \"", waited);
            const std::string failure = text + m_GuardStep + "\")";
            std::fprintf(stderr, "%s\n", failure.c_str());
            if (m_OnFailure) m_OnFailure(failure);
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(124);
        }
    }

    void Move(int dx, int dy) {
        CHostEvent motion = CPlayHost::Event(CHostEventKind::MouseMotion);
        motion.dx = dx;
        motion.dy = dy;
        m_pHost->Push(motion);
    }
    void Button(int button, bool down) {
        CHostEvent press = CPlayHost::Event(CHostEventKind::MouseButton);
        press.button = button;
        press.down = down;
        m_pHost->Push(press);
    }

    fs::path m_Snapshots;
    CPlayHost* m_pHost = nullptr;
    std::vector<CStep> m_Steps;
    std::vector<std::function<void()>> m_Input;
    double m_InputFromMs = 0.0;
    std::function<void()> m_Watch;
    size_t m_Next = 0;
    long m_Frames = 0;
    long m_FrameBudget = kFrameLimit;
    std::atomic<bool> m_bOver{false};
    std::vector<std::string> m_Reached;
    std::vector<std::string> m_Written;
    std::string m_Failure;
    CStepLimits m_Limits = kStepLimits;
    std::function<double()> m_PlayClock;
    std::function<std::string()> m_Sight;
    int64_t m_PlayMs = 0;
    double m_StepPlay = 0.0;
    Clock::time_point m_StepWall;
    std::vector<CStepTime> m_Times;
    // The guard's, under its lock.
    std::mutex m_GuardLock;
    std::condition_variable m_GuardWake;
    std::thread m_Guard;
    bool m_bGuardStop = false;
    std::string m_GuardStep;
    Clock::time_point m_GuardStart;
    double m_GuardLimit = 0.0;
    std::function<void(const std::string&)> m_OnFailure;
};

// The program's environment for a play in `root`: its home and settings in "home", the
// single-instance lock of its own in "run" (beside any other run of the program), the headless
// host, and none of the frame-count or snapshot settings of a hand run.
inline void UsePlayFolders(const fs::path& root) {
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "home" / ".config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("OATHVALE_HOST", "headless", 1);
    ::unsetenv("OATHVALE_FRAMES");
    ::unsetenv("OATHVALE_SNAPSHOT");
}

// Runs the program as main does, in the current folder and environment, on a play host moved by
// the player and its clock; the exit code. The host is the program's until it ends.
inline int RunProgram(CPlayer& player, CPlayClock& clock, CPlayHost*& host) {
    RegisterEntryHooks();
    if (!PlatformStartup()) return -1;
    auto playHost = std::make_unique<CPlayHost>(clock, [&player] { player.OnFrame(); });
    host = playHost.get();
    player.SetHost(host);
    ::SetHost(std::move(playHost));
    SetClockSource(&clock);
    char program[] = "VALEOATH.EXE";
    char* arguments[] = {program, nullptr};
    return GetApplication().Run(1, arguments);
}

// The player in the world of the running game: where its characters stand and how they show,
// the hero steered by the arrow keys, and the intro played through to its end.

// DirectInput codes of the keys the player uses in play.
constexpr uint32_t kUpKey = 0xC8, kDownKey = 0xD0, kLeftKey = 0xCB, kRightKey = 0xCD;
constexpr uint32_t kEnterKey = 0x1C, kSpaceKey = 0x39;

// The running game's object manager, or null.
inline ObjMan* Objects() {
    CGame* game = Game();
    auto* world = game ? dynamic_cast<CGameWorld*>(game->GetWorld()) : nullptr;
    return world ? &world->GetWorld().GetObjectManager() : nullptr;
}

inline CVector3 Where(CEntite& entity) {
    return entity.m_pPositionFrame->GetPosition(RootFrame());
}

// Where an entity of the running game stands on the ground, or false.
inline bool GroundOf(int id, float& x, float& z) {
    ObjMan* objects = Objects();
    CEntite* entity = objects ? objects->FindEntity(id) : nullptr;
    if (!entity) return false;
    const CVector3 at = Where(*entity);
    x = at.x;
    z = at.z;
    return true;
}

// How far round a character standing at (x, z) and facing (frontX, frontZ) a point (px, pz)
// lies from his front, in degrees: 0 before him, 180 behind him.
inline float DegreesRound(float x, float z, float frontX, float frontZ, float px, float pz) {
    const float hx = px - x, hz = pz - z;
    const float cosine =
        (frontX * hx + frontZ * hz) / (std::hypot(frontX, frontZ) * std::hypot(hx, hz));
    return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 57.29578f;
}

// The running game's event of that id, or null.
inline const Event* FindGameEvent(unsigned id) {
    CGame* game = Game();
    auto* server = game && game->GetEngine()
                       ? dynamic_cast<SrvEvt*>(&game->GetEngine()->GetServer())
                       : nullptr;
    return server ? server->FindEvent(id) : nullptr;
}

// A dialog's states: closed, open and waiting for the player, a topic running.
constexpr unsigned kDialogClosed = 0;
constexpr unsigned kDialogOpen = 1;
constexpr unsigned kTopicRunning = 5;

// The dialog event of the intro's keeper, or null.
constexpr unsigned kKeeperDialog = 14;
inline const Event* KeeperDialog() {
    return FindGameEvent(kKeeperDialog);
}

// Where the current camera shows an entity of the running game, a unit above its feet (up is
// -Y), in screen pixels; false when it is not in front of the camera.
inline bool ScreenOf(int id, int& x, int& y) {
    CGame* game = Game();
    auto* link = game ? dynamic_cast<CGameWorld*>(game->GetWorld()) : nullptr;
    Tracker* tracker = link ? link->GetWorld().GetTracker() : nullptr;
    CEntite* entity = link ? link->GetWorld().GetObjectManager().FindEntity(id) : nullptr;
    if (!tracker || !tracker->m_pCurrentCamera || !entity) return false;
    CCamera& camera = tracker->m_pCurrentCamera->m_Camera;
    CVector3 seen = entity->m_pPositionFrame->GetPosition(camera.m_Frame);
    seen = seen + camera.m_Frame.GetOrientation(RootFrame()).InvRotate(CVector3(0.0f, -1.0f, 0.0f));
    if (seen.z <= camera.m_Near) return false;
    const CScreenPoint point = camera.Project(seen);
    x = static_cast<int>(point.x);
    y = static_cast<int>(point.y);
    return x >= 0 && y >= 0 && x < camera.m_Width && y < camera.m_Height;
}

// Where the current camera shows the hero's box: false, with what was seen, when a corner of it
// lies outside the camera's picture or behind it. True, with nothing said, while the camera
// turns to a new aim (after a skip or a forced camera) and when there is no camera or hero.
inline bool HeroInPicture(std::string& seen) {
    CGame* game = Game();
    auto* link = game ? dynamic_cast<CGameWorld*>(game->GetWorld()) : nullptr;
    Tracker* tracker = link ? link->GetWorld().GetTracker() : nullptr;
    CEntite* hero = link ? link->GetWorld().GetObjectManager().FindEntity(CGame::kHero) : nullptr;
    if (!tracker || !tracker->m_pCurrentCamera || !hero || tracker->m_RecentrePending) return true;
    CCamera& camera = tracker->m_pCurrentCamera->m_Camera;
    const CVector3 eye = camera.m_Frame.GetPosition(RootFrame());
    const CQuat turn = camera.m_Frame.GetOrientation(RootFrame());
    const CBox& box = hero->GetWorldBox();
    for (int corner = 0; corner < 8; ++corner) {
        CVector3 p = box.centre;
        for (int a = 0; a < 3; ++a)
            p = p + box.axis[a].Scale((corner >> a & 1) ? box.half[a] : -box.half[a]);
        const CVector3 local = turn.InvRotate(p - eye);
        const CScreenPoint point = camera.Project(local);
        if (!(local.z > camera.m_Near) || point.x < 0 || point.y < 0 || point.x > camera.m_Width ||
            point.y > camera.m_Height) {
            const CVector3 at = Where(*hero);
            seen = "the hero at (" + std::to_string(at.x) + ", " + std::to_string(at.z) +
                   ") has a corner at (" + std::to_string(point.x) + ", " +
                   std::to_string(point.y) + ")";
            return false;
        }
    }
    return true;
}

// The camera now showing the game, by its panorama's name ("village04"), or "".
inline std::string CurrentCamera() {
    CGame* game = Game();
    auto* link = game ? dynamic_cast<CGameWorld*>(game->GetWorld()) : nullptr;
    Tracker* tracker = link ? link->GetWorld().GetTracker() : nullptr;
    if (!tracker || !tracker->m_pCurrentCamera || !tracker->m_pCurrentSet) return "";
    char name[64];
    std::snprintf(name, sizeof name, "%s%02d", tracker->m_pCurrentSet->GetName(),
                  tracker->m_pCurrentCamera->GetId());
    return name;
}

// The player at the arrow keys, as one steers a character: he turns toward a point on the
// ground until it lies within a few degrees ahead, walks while it is farther than the reach,
// and lets the keys go once he is there. Called once a frame; true once the hero is within
// reach of a point on the way, or stands idle within reach and facing a point to face. He
// steers by what he sees: every frame the hero should be in the picture, and the cameras he
// sees it through are listed, a change of camera once.
class CSteering {
public:
    explicit CSteering(CPlayHost*& host) : m_pHost(host) {}

    bool Toward(float x, float z, float reach, bool face = true) {
        ObjMan* objects = Objects();
        CEntite* hero = objects ? objects->FindEntity(CGame::kHero) : nullptr;
        if (!hero) return false;
        std::string seen;
        if (!HeroInPicture(seen) && m_OutOfPicture.size() < 10) m_OutOfPicture.push_back(seen);
        const std::string camera = CurrentCamera();
        if (!camera.empty() && (m_Cameras.empty() || m_Cameras.back() != camera))
            m_Cameras.push_back(camera);
        const CVector3 at = Where(*hero);
        const CVector3 forward =
            hero->m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0.0f, 0.0f, -1.0f));
        const float dx = x - at.x, dz = z - at.z;
        const float distance = std::hypot(dx, dz);
        // The signed angle from the hero's heading to the point, about the vertical: the right
        // key's turn (automaton event 4) makes it smaller when it is positive.
        const float turn =
            std::atan2(forward.z * dx - forward.x * dz, forward.x * dx + forward.z * dz) * 180.0f /
            3.14159265f;
        const uint32_t turnKey = turn > 0 ? kRightKey : kLeftKey;
        const bool ahead = std::fabs(turn) <= kAhead || distance < 0.05f;
        if (distance > reach) {
            Hold(ahead ? kUpKey : turnKey);
            return false;
        }
        // Within reach: a point on the way is passed, a point to face is turned to.
        if (!face) {
            Hold(0);
            return true;
        }
        Hold(ahead ? 0 : turnKey);
        return ahead && objects->IsStandby(-1);
    }
    bool TowardEntity(int id, float reach) {
        float x = 0.0f, z = 0.0f;
        return GroundOf(id, x, z) && Toward(x, z, reach);
    }
    void Release() { Hold(0); }
    // Down held for that many frames (a step back), then let go.
    void StepBack(CPlayer& player, int frames) {
        player.Later([this] { Hold(kDownKey); });
        player.Wait(frames);
        player.Later([this] { Hold(0); });
    }

    // The frames on which the hero was out of the picture (the first ten), and the cameras seen.
    const std::vector<std::string>& GetOutOfPicture() const { return m_OutOfPicture; }
    const std::vector<std::string>& GetCameras() const { return m_Cameras; }

private:
    static constexpr float kAhead = 15.0f;

    void Hold(uint32_t key) {
        if (key == m_Held) return;
        if (m_Held) Push(m_Held, false);
        if (key) Push(key, true);
        m_Held = key;
    }
    void Push(uint32_t scanCode, bool down) {
        CHostEvent event = CPlayHost::Event(CHostEventKind::Key);
        event.scanCode = scanCode;
        event.down = down;
        m_pHost->Push(event);
    }

    CPlayHost*& m_pHost;
    uint32_t m_Held = 0;
    std::vector<std::string> m_OutOfPicture;
    std::vector<std::string> m_Cameras;
};
// After the action key before the keeper, once a look: `answered` is set once his conversation
// speaks (status 5). A press the game did not see (let go within one slow turn) is pressed again
// while he stays waiting (status 1), as a person does when he stays silent; after five the play
// fails.
inline void PressAgainWhileSilent(CPlayer& player, bool& answered, int& silent) {
    answered = answered || KeeperDialog()->m_Status == 5;
    if (answered || KeeperDialog()->m_Status != 1) {
        silent = 0;
        return;
    }
    if (++silent % 60 != 0) return;
    if (silent > 300) player.Fail("the keeper does not answer");
    player.Key(kSpaceKey);
}

// A new game from the login screen: the first player, then "new game" on the home screen.
inline void NewGameFromTheLogin(CPlayer& player) {
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); },
        [&player] { player.ClickWidget(100101); });
    player.Add(
        "the home screen", [] { return ScreenIs("Acc28"); },
        [&player] { player.ClickWidget(100101); });
}

// A saved game continued from the login screen: the first player, then "continue" on the home
// screen.
inline void ContinueFromTheLogin(CPlayer& player) {
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); },
        [&player] { player.ClickWidget(100101); });
    player.Add(
        "the home screen", [] { return ScreenIs("Acc28"); },
        [&player] { player.ClickWidget(100102); });
}

// A click on the walking hero skips the intro's opening walk.
inline void SkipTheOpeningWalk(CPlayer& player) {
    player.Add(
        "the opening walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && Game()->m_SceneStep >= 1; },
        [&player] {
            int x = 0, y = 0;
            if (!ScreenOf(CGame::kHero, x, y)) player.Fail("the hero is not in view");
            player.ClickAt(x, y);
        });
}

// A new game's intro played to its end as a player plays it, from the opening walk: the walk
// skipped, the keeper's greeting heard, the cross picked from the ground beside the mistletoe and
// given to the keeper, which chooses the Christian side. The intro then hands over to the first
// chapter of quest 5.
inline void PlayTheIntroToItsEnd(CPlayer& player, CSteering& steering) {
    SkipTheOpeningWalk(player);
    player.Add(
        "past the walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0]; }, [] {});
    // What the steps below count and find, kept for as long as the play runs.
    struct CIntroPlay {
        int lines = 0, leg = 0, again = 0, thanks = 0, unanswered = 0;
        bool heard = false, greeted = false;
        float crossX = 0.0f, crossZ = 0.0f, keeperX = 0.0f, keeperZ = 0.0f;
    };
    auto play = std::make_shared<CIntroPlay>();
    // Near the keeper the conversation opens; facing him, the action key starts it.
    player.Add(
        "before the keeper",
        [&steering] {
            const bool there = steering.TowardEntity(CGame::kFriend, 1.1f);
            return there && KeeperDialog() && KeeperDialog()->m_Status == 1;
        },
        [&player] { player.Key(kSpaceKey); });
    // Each line goes on at the confirm key, until the greeting and its farewell are over and the
    // keeper waits again.
    player.Add(
        "the greeting and the farewell",
        [&player, play] {
            if (Game()->m_Scene[3] && KeeperDialog()->m_Status == 1) return true;
            if (Game()->GetEngine()->GetCurrentLine() != CGame::kNone && ++play->lines % 4 == 0) {
                if (play->lines == 8) player.Snapshot("07-the-keeper-speaks");
                player.Key(kEnterKey);
            }
            PressAgainWhileSilent(player, play->heard, play->unanswered);
            return false;
        },
        [] {});
    // The two gifts lie side by side; the hero goes round to the far side of the cross from the
    // keeper, out of the conversation's reach, and faces it.
    player.Add(
        "where the gifts lie",
        [play] {
            return GroundOf(427, play->crossX, play->crossZ) &&
                   GroundOf(CGame::kFriend, play->keeperX, play->keeperZ);
        },
        [] {});
    player.Add(
        "facing the cross",
        [&steering, play] {
            const float crossX = play->crossX, crossZ = play->crossZ;
            const float awayX = crossX - play->keeperX, awayZ = crossZ - play->keeperZ;
            const float away = std::hypot(awayX, awayZ);
            // Round the cross on its left, then to the far side of it, then face it.
            const float sideX = crossX - 1.5f, sideZ = crossZ;
            const float farX = crossX + 0.9f * awayX / away, farZ = crossZ + 0.9f * awayZ / away;
            if (play->leg == 0 && steering.Toward(sideX, sideZ, 0.5f, false)) play->leg = 1;
            if (play->leg == 1 && steering.Toward(farX, farZ, 0.3f, false)) play->leg = 2;
            return play->leg == 2 && steering.Toward(crossX, crossZ, 1.25f) && KeeperDialog() &&
                   KeeperDialog()->m_Status == 0;
        },
        [&player] { player.Key(kSpaceKey); });
    player.Add(
        "the cross picked",
        [] {
            CAEngine* engine = Game()->GetEngine();
            return engine->OwnsItem(CGame::kHero, 0, 145) && World()->IsStandby(-1);
        },
        [&player] {
            player.Wait(8);
            player.Snapshot("08-the-cross-picked");
        });
    // Back before the keeper, the hero greets him again; when the keeper has answered, his
    // objects' page is up, and a right click on him raises the panel with the cross on it.
    player.Add(
        "before the keeper again",
        [&steering] {
            const bool there = steering.TowardEntity(CGame::kFriend, 1.1f);
            return there && KeeperDialog() && KeeperDialog()->m_Status == 1;
        },
        [&player] { player.Key(kSpaceKey); });
    player.Add(
        "the keeper's welcome back",
        [&player, play] {
            PressAgainWhileSilent(player, play->greeted, play->unanswered);
            if (play->greeted && KeeperDialog()->m_Status == 1) return true;
            if (Game()->GetEngine()->GetCurrentLine() != CGame::kNone && ++play->again % 4 == 0)
                player.Key(kEnterKey);
            return false;
        },
        [&player] {
            if (Game()->GetHud()->IsInfoPanelOpen()) return;
            int x = 0, y = 0;
            if (!ScreenOf(CGame::kFriend, x, y)) player.Fail("the keeper is not in view");
            player.ClickAt(x, y, 1);
        });
    player.Add(
        "the cross on the panel",
        [] {
            const CWidgetInterface* panel = ShownScreenWith("IDBOUTONMENU");
            const CWidgetObjet* cross = panel ? panel->FindWidget(145) : nullptr;
            // Clicked once the panel stands still, as a player aims at it.
            return cross && cross->IsVisible() && !Game()->GetHud()->IsInfoPanelSliding();
        },
        [&player] {
            int x = 0, y = 0;
            if (!WidgetCentre(*ShownScreenWith("IDBOUTONMENU"), 145, x, y))
                player.Fail("the cross is not on the panel");
            player.ClickAt(x, y);
        });
    player.Add(
        "the keeper's thanks",
        [&player, play] {
            if (Game()->m_Scene[5]) return true;
            if (Game()->GetEngine()->GetCurrentLine() != CGame::kNone && ++play->thanks % 4 == 0)
                player.Key(kEnterKey);
            return false;
        },
        [&player] { player.Snapshot("09-the-choice"); });
}

// A new game from the login screen, its intro played to its end.
inline void NewGamePlayedToTheChapter(CPlayer& player, CSteering& steering) {
    NewGameFromTheLogin(player);
    PlayTheIntroToItsEnd(player, steering);
}

// Brings the intro to its end once the walk is over, by the Celtic choice its conversation
// would make: the flag and the timer the choice sets. The played intro (PlayTheIntroToItsEnd)
// gives the cross and chooses the Christian side, while the window checks read the Celtic panel.
inline void EndTheIntroByItsCelticChoice(CPlayer& player) {
    player.Add(
        "the keeper's conversation",
        [] { return Game() && Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0]; },
        [] {
            Game()->m_Scene[9] = true;
            Game()->GetWorld()->StartTimer(0);
        });
}

// The play's own folder: the demo installation, the player's home, the snapshots.
class GamePlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Root = fs::temp_directory_path() / ("oathvale-play-" + std::to_string(::getpid()));
        // Each play keeps its frames in a folder named after it, beside the other plays'.
        m_Snapshots = NewSnapshotFolder();
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "home" / ".config");
        fs::create_directories(m_Root / "run");
        // The demo installation written for the test run, shared through links; the saved games
        // go into a folder of the play's own.
        fs::create_directories(m_Root / "demo" / "Archive");
        for (const fs::directory_entry& entry : fs::directory_iterator(OATHVALE_DEMO))
            if (entry.path().filename() != "Archive")
                fs::create_symlink(entry.path(), m_Root / "demo" / entry.path().filename());
        UsePlayFolders(m_Root);
        m_OldFolder = fs::current_path();
        fs::current_path(m_Root / "demo");
        UtcPlayClock() = &m_Clock;
        SetUtcTimeHook(&PlayUtcTime);
    }
    void TearDown() override {
        SetUtcTimeHook(nullptr);
        UtcPlayClock() = nullptr;
        SetClockSource(nullptr);
        fs::current_path(m_OldFolder);
        if (!HasFailure()) fs::remove_all(m_Root);
    }

    // Runs the program as main does, on the play's host and clock; the exit code.
    int Play(CPlayer& player) { return RunProgram(player, m_Clock, m_pHost); }

    // Warnings let the program go on and are listed; an error box ends it and fails the play.
    void ExpectNoError() {
        for (const std::string& message : m_pHost->GetMessages()) {
            if (message.rfind("Warning:", 0) == 0)
                std::printf("[ NOTE     ] %s\n", message.c_str());
            else
                ADD_FAILURE() << message;
        }
    }

    // The plays' frames and pictures are the same on every machine.
    CPinnedCpuWord m_CpuWord;
    fs::path m_Root;
    fs::path m_Snapshots;
    fs::path m_OldFolder;
    CPlayClock m_Clock;
    CPlayHost* m_pHost = nullptr;
};

// The two displays a player gets from the options' "3D acceleration": off, the software display
// (meshes and panorama drawn by the software renderer, as on a machine without acceleration); on
// (the game's default), the Direct3D display on the OpenGL device.
enum class CDisplayChoice { kSoftware, kDevice };

inline const char* DisplayName(CDisplayChoice choice) {
    return choice == CDisplayChoice::kSoftware ? "software" : "device";
}

// The display the game now draws its world on, by the same name.
inline std::string DisplayInUse() {
    return DisplayName(GetDirect3DDevice() != nullptr && !SoftwareDisplayFlag
                           ? CDisplayChoice::kDevice
                           : CDisplayChoice::kSoftware);
}

// What the two displays' pictures of one moment must share: every pixel within 3 steps of each
// 5-bit channel of the other display's pixel at most one pixel away, but for 0.5% of the picture
// along edges, and no square of 20 x 20 pixels that the other display does not show. In the
// chapter 99.81% agree within a pixel; the largest squares apart lie in the people's blob
// shadows, which each display draws with a picture and a grey of its own (the software display's
// disc a 104 grey with a hard rim, the device's black at the middle fading to its rim): a side of
// 8 under the hero walking close to the intro's camera, and of 16 in the hall, where the device's
// black middle falls on a dark green square that the software display's grey barely darkens.
// Only 93.97% to 96.64% agree pixel for pixel on the world's frames, since the software
// display's panorama, filtered bilinearly, lies half a texel (a pixel on this screen) up and to
// the left of the device's.
constexpr int kDisplaysChannelSteps = 3;
constexpr double kDisplaysAgreeing = 0.995;
constexpr int kDisplaysSquare = 20;

// A file's whole text; empty when it cannot be read.
inline std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// This run of the tests: the process that started the test program (the test runner, or the shell
// that ran it), by its id and its start time, which no later process of that id shares.
inline std::string TestRun() {
    // The fields after the command's closing parenthesis: the state, the parent's id, and so on;
    // the start time is the 20th of them.
    auto fieldsOf = [](const std::string& pid) {
        const std::string stat = ReadWhole("/proc/" + pid + "/stat");
        std::vector<std::string> fields;
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) return fields;
        std::istringstream in(stat.substr(close + 1));
        for (std::string field; in >> field;) fields.push_back(field);
        return fields;
    };
    const std::vector<std::string> self = fieldsOf("self");
    if (self.size() < 2) return {};
    const std::vector<std::string> parent = fieldsOf(self[1]);
    return parent.size() < 20 ? std::string() : self[1] + " " + parent[19];
}

// The "played" marker of a play, written when the play ends: the play's variant (a display, an
// installation) and the run.
inline std::string PlayedMarker(const char* variant) {
    return std::string(variant) + "\n" + TestRun() + "\n";
}

// A picture a play kept, read back.
struct CPlayPicture {
    std::vector<uint32_t> colours;
    int width = 0, height = 0;
    bool read = false;
};

// Whether the other variant's play of a test could be compared with.
enum class COtherPlay { kNone, kStartedAgain, kEnded };

// The pictures of the other variant's play in `other`, read whole, when that play has ended in
// this very run: its "played" marker is `otherMarker` and no older than the test program. A
// play's folder is emptied when it starts, so a marker of an earlier run, or one gone or rewritten
// while the pictures are read (the other play started again), is no play to compare with: said
// in a note.
inline COtherPlay ReadTheOtherPlay(const fs::path& other, const std::string& otherMarker,
                                   std::map<std::string, CPlayPicture>& pictures) {
    const std::string otherName = other.filename().string();
    std::error_code error;
    const fs::file_time_type program = fs::last_write_time("/proc/self/exe", error);
    auto markerNow = [&other] {
        std::error_code missing;
        const fs::file_time_type written = fs::last_write_time(other / "played", missing);
        return std::pair{missing ? std::string() : ReadWhole(other / "played"), written};
    };
    const auto ended = markerNow();
    if (error || ended.first != otherMarker || ended.second < program) {
        std::printf("[ NOTE     ] no play of this run in the %s folder to compare with\n",
                    otherName.c_str());
        return COtherPlay::kNone;
    }
    pictures.clear();
    std::error_code listing;
    for (const fs::directory_entry& entry : fs::directory_iterator(other, listing)) {
        if (entry.path().extension() != ".tga") continue;
        CPlayPicture& picture = pictures[entry.path().filename().string()];
        picture.read = ReadPicture(entry.path(), picture.colours, picture.width, picture.height);
    }
    if (markerNow() != ended) {
        std::printf("[ NOTE     ] the play in the %s folder started again while its pictures were "
                    "read: not compared\n",
                    otherName.c_str());
        return COtherPlay::kStartedAgain;
    }
    return COtherPlay::kEnded;
}

// The names of a play's pictures, in order.
inline std::vector<std::string> PictureNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code listing;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, listing))
        if (entry.path().extension() == ".tga") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> PictureNames(const std::map<std::string, CPlayPicture>& pictures) {
    std::vector<std::string> names;
    for (const auto& [name, picture] : pictures) names.push_back(name);
    return names;
}

// One play's pictures in `mine` against the other display's in `other`, when that play has ended
// in this very run (`ReadTheOtherPlay`). Each picture's figures are printed; those named in
// `showingTheChoice` are not compared.
inline COtherPlay CompareDisplayPictures(const fs::path& mine, const fs::path& other,
                                         const std::string& otherMarker,
                                         const std::vector<std::string>& showingTheChoice) {
    std::map<std::string, CPlayPicture> theirs;
    const COtherPlay play = ReadTheOtherPlay(other, otherMarker, theirs);
    if (play != COtherPlay::kEnded) return play;
    const std::vector<std::string> names = PictureNames(mine);
    EXPECT_EQ(names, PictureNames(theirs)) << "the two plays kept other pictures";
    for (const std::string& name : names) {
        if (std::find(showingTheChoice.begin(), showingTheChoice.end(), name) !=
            showingTheChoice.end())
            continue;
        std::vector<uint32_t> a;
        int width = 0, height = 0;
        const auto found = theirs.find(name);
        if (!ReadPicture(mine / name, a, width, height) || found == theirs.end() ||
            !found->second.read) {
            ADD_FAILURE() << name << " does not read on both displays";
            continue;
        }
        const std::vector<uint32_t>& b = found->second.colours;
        const int otherWidth = found->second.width, otherHeight = found->second.height;
        if (width != otherWidth || height != otherHeight) {
            ADD_FAILURE() << name << " is " << width << " x " << height << " here and "
                          << otherWidth << " x " << otherHeight << " on the other display";
            continue;
        }
        // Each way: a pixel of either picture that the other does not show nearby counts.
        CFrameAgreement agreement = CompareFrames(a, b, width, height, kDisplaysChannelSteps);
        const CFrameAgreement back = CompareFrames(b, a, width, height, kDisplaysChannelSteps);
        agreement.nearby = std::min(agreement.nearby, back.nearby);
        agreement.largestSquare = std::max(agreement.largestSquare, back.largestSquare);
        std::printf("%s: %.2f%% of the picture agrees, %.3f%% within a pixel, the largest "
                    "square apart %d\n",
                    name.c_str(), 100 * agreement.exact, 100 * agreement.nearby,
                    agreement.largestSquare);
        EXPECT_GE(agreement.nearby, kDisplaysAgreeing) << name;
        EXPECT_LT(agreement.largestSquare, kDisplaysSquare) << name;
    }
    return COtherPlay::kEnded;
}

// A play run once on each display: the player's option is in the registry of the play's home
// before the program starts, as the options screen leaves it, and the play's snapshots go into a
// folder of each display's name, beside the other display's. The fixture is instantiated once,
// for all its plays, in chapter_play_test.cpp.
class GamePlayOnDisplayTest : public GamePlayTest,
                              public ::testing::WithParamInterface<CDisplayChoice> {
protected:
    void SetUp() override {
        if (GetParam() == CDisplayChoice::kDevice) {
            // As on a machine without one: the game opens the software display instead.
            const char* offered = std::getenv("OATHVALE_D3D");
            if (offered && std::string(offered) == "0") GTEST_SKIP() << "OATHVALE_D3D=0";
            std::string why;
            if (!CreateSurfacelessGLContext(why)) GTEST_SKIP() << "no OpenGL context: " << why;
        }
        GamePlayTest::SetUp();
        ASSERT_TRUE(RegSetInt("Dral", "Oathvale 2", "Options", "display accel",
                              GetParam() == CDisplayChoice::kDevice ? 1 : 0));
    }

    // After a play that went well: its pictures (the steps' and the named snapshots) against the
    // other display's of the same name, when that display's play has ended in this very run of
    // the tests (whichever of the two ends second compares).
    // The pictures named in `showingTheChoice` (the options screen) show the option itself.
    void CompareWithTheOtherDisplay(const std::vector<std::string>& showingTheChoice = {}) {
        if (HasFailure()) return;
        std::ofstream(m_Snapshots / "played") << PlayedMarker(DisplayName(GetParam()));
        const char* other =
            DisplayName(GetParam() == CDisplayChoice::kDevice ? CDisplayChoice::kSoftware
                                                              : CDisplayChoice::kDevice);
        CompareDisplayPictures(m_Snapshots, m_Snapshots.parent_path() / other, PlayedMarker(other),
                               showingTheChoice);
    }
};

inline std::string DisplayParamName(const ::testing::TestParamInfo<CDisplayChoice>& info) {
    return DisplayName(info.param);
}

// The value as test listings show it.
inline void PrintTo(CDisplayChoice choice, std::ostream* out) {
    *out << DisplayName(choice);
}

} // namespace game_play
