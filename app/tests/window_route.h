#pragma once

// What the window routes share: a person's hands at the window (the X server's test extension),
// the program's window host watched after each frame, the pictures a route keeps, and a route run
// in a child process of its own.
// The play's steering first: the X headers define names it has.
#include "game_player.h"
// clang-format off
#include "demo_screens.h"
// clang-format on

#include "testing/tga_writer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace program_test {

// The pictures of one route, beside the other tests' (kept after the test for a person to see).
class CRouteAlbum {
public:
    CRouteAlbum()
        : m_Folder(fs::temp_directory_path() / "oathvale-route-snapshots" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    // Keeps the window's picture under the next number and that name.
    void Keep(Display* display, const std::string& name) {
        CCapture capture;
        for (const Window window : BigWindows(display))
            if ((capture = Capture(display, window)).width > 0) break;
        if (capture.width == 0) return;
        CTgaWriterPicture picture;
        picture.pixelDepth = 24;
        picture.width = static_cast<uint16_t>(capture.width);
        picture.height = static_cast<uint16_t>(capture.height);
        for (const uint16_t pixel : capture.pixels)
            picture.pixels.push_back(uint32_t(Red(pixel)) << 16 | uint32_t(Green(pixel)) << 8 |
                                     uint32_t(Blue(pixel)));
        char number[16];
        std::snprintf(number, sizeof number, "%02d-", ++m_Count);
        const fs::path file = m_Folder / (number + name + ".tga");
        std::ofstream(file, std::ios::binary) << BuildTga(picture);
        m_Kept.push_back(name);
    }
    const std::vector<std::string>& GetKept() const { return m_Kept; }

private:
    fs::path m_Folder;
    int m_Count = 0;
    std::vector<std::string> m_Kept;
};

// The hands of a person at the window: the input the play queues, sent to the X server as key
// presses, pointer motions and buttons, which reach the program through its window as a
// person's do. A click moves the pointer by the way from where the game draws its pointer to the
// target, as a person watching it moves the mouse.
class CWindowHands {
public:
    explicit CWindowHands(Display* display) : m_pDisplay(display) {}
    void Send(const CHostEvent& event) {
        if (event.kind == CHostEventKind::Key) {
            if (const KeySym symbol = Symbol(event.scanCode))
                XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, symbol), event.down,
                                  CurrentTime);
        } else if (event.kind == CHostEventKind::MouseMotion) {
            XTestFakeRelativeMotionEvent(m_pDisplay, event.dx, event.dy, CurrentTime);
        } else if (event.kind == CHostEventKind::MouseButton) {
            // Left, right, middle, fourth.
            static constexpr unsigned kButtons[] = {1, 3, 2, 8};
            XTestFakeButtonEvent(m_pDisplay, kButtons[event.button & 3], event.down, CurrentTime);
        }
        XSync(m_pDisplay, False);
    }

private:
    // The keys a player uses, by their DirectInput codes.
    static KeySym Symbol(uint32_t scanCode) {
        switch (scanCode) {
        case 0x01:
            return XK_Escape;
        case 0x1C:
            return XK_Return;
        case 0x39:
            return XK_space;
        case 0xC8:
            return XK_Up;
        case 0xD0:
            return XK_Down;
        case 0xCB:
            return XK_Left;
        case 0xCD:
            return XK_Right;
        default:
            return 0;
        }
    }

    Display* m_pDisplay;
};

// The program's window host with a person watching it: after each frame the program shows, the
// person looks and acts; while a movie shows its frames from its own thread, he presses Escape.
class CWatchedHost final : public CHost {
public:
    CWatchedHost(std::unique_ptr<CHost> window, std::function<void()> onFrame,
                 std::function<void()> onMovie)
        : m_pWindow(std::move(window)), m_OnFrame(std::move(onFrame)),
          m_OnMovie(std::move(onMovie)), m_Main(std::this_thread::get_id()) {}

    const char* GetName() const override { return m_pWindow->GetName(); }
    bool OpenDisplay(const char* caption, int width, int height, bool fullScreen) override {
        return m_pWindow->OpenDisplay(caption, width, height, fullScreen);
    }
    void CloseDisplay() override { m_pWindow->CloseDisplay(); }
    bool IsDisplayOpen() const override { return m_pWindow->IsDisplayOpen(); }
    bool Present(const uint16_t* pixels, int width, int height, int pitch, bool rgb565) override {
        const bool shown = m_pWindow->Present(pixels, width, height, pitch, rgb565);
        if (std::this_thread::get_id() == m_Main)
            m_OnFrame();
        else
            m_bMovie = true;
        return shown;
    }
    bool PollEvent(CHostEvent& event) override {
        if (m_bMovie.exchange(false)) m_OnMovie();
        return m_pWindow->PollEvent(event);
    }
    bool HasKeyboard() const override { return m_pWindow->HasKeyboard(); }
    bool HasMouse() const override { return m_pWindow->HasMouse(); }
    void SetCursorVisible(bool visible) override { m_pWindow->SetCursorVisible(visible); }
    // A box would wait for a click the route does not make: told on the standard error.
    int ShowMessageBox(const char* caption, const char* text, bool, bool) override {
        std::fprintf(stderr, "message box: %s: %s\n", caption ? caption : "", text ? text : "");
        return 1;
    }
    bool OpenAudio(int rate, int channels, CAudioPull pull, void* user) override {
        return m_pWindow->OpenAudio(rate, channels, pull, user);
    }
    void CloseAudio() override { m_pWindow->CloseAudio(); }
    std::unique_ptr<CGLContext> CreateGLContext(std::string& why) override {
        return m_pWindow->CreateGLContext(why);
    }

private:
    std::unique_ptr<CHost> m_pWindow;
    std::function<void()> m_OnFrame;
    std::function<void()> m_OnMovie;
    std::thread::id m_Main;
    std::atomic<bool> m_bMovie{false};
};

// Runs `route` in a child process of its own, which ends by `_exit`; the child's exit code, or
// 128 and the signal that ended it, or -1 when it could not be started.
inline int RunInChild(const std::function<void()>& route) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid > 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    route();
    ::_exit(0);
}

// How a person's hands keep pace with the game: after a motion, a button or a key's press they
// wait for `frames` frames of the game and `moment`, and after the game's answer as long again,
// with `look` in place of the moment, before the person looks. The game reads the mouse and the
// keys once a turn of its world, which may take a few frames, and a press let go within one turn
// is not seen: a press is held for that wait. A key is let go at once, as the player steers.
// With `every`, the person looks no oftener than that: the steps' waits and holds, counted in
// looks, then last as long as in the queued play, whose frames are that long; the looks' times
// pace the hands, which send what a look asks with the next frame and wait for nothing more.
struct CHandsPace {
    int frames = 0;
    std::chrono::milliseconds moment{0}, look{0}, every{0};
};

// A person who looks as often as the queued play's frames come: the steps' holds and waits, in
// looks, last as long as there, and the hands send a key with the next frame the program shows.
inline constexpr CHandsPace kPaceOfThePlay{0, std::chrono::milliseconds(0),
                                           std::chrono::milliseconds(0),
                                           std::chrono::milliseconds(game_play::kFrameMs)};

// A route's steps in a window: the game runs on the machine's clock there, and the longest step of
// a route on two busy cores (the walk away from the guard) took up to 140 s; the route itself
// ends at 840 s.
inline constexpr game_play::CStepLimits kWindowStepLimits{240.0, 300.0};

// The longest step the route reached, by the machine's clock, told on the standard error.
inline void TellTheLongestStep(const game_play::CPlayer& player) {
    const game_play::CStepTime longest = player.GetLongest();
    if (!longest.name.empty())
        std::fprintf(stderr, "the longest step: %s, %.1f s of play, %.1f s\n", longest.name.c_str(),
                     longest.play, longest.wall);
}

// A person's route through the program on its window host, in this process, which it ends: the
// steps that `addSteps` adds queue their input into a host that only holds it, and the hands
// send it to the window after each frame the program shows; a picture is kept at each step
// reached. Once every step is reached, a last picture ("the end") and the process's exit code is
// what `finish` answers; 3 when the program ended before. While the logo movie plays, Escape.
// With `look`, the window's picture is read before the steps look, as the frame of the holding
// host (`GetFrames`), for steps that steer by sight. The program runs in `install`, the folder's
// demo when it is empty. `eachFrame`, when given, has the hands first at every frame shown, looked
// or not: keys held by the clock go down and up there.
[[noreturn]] inline void PlayTheRouteInTheWindow(
    const CProgramFolder& folder, const std::string& server, CRouteAlbum& album,
    const CHandsPace& pace,
    const std::function<void(game_play::CPlayer&, game_play::CSteering&, game_play::CPlayHost*&)>&
        addSteps,
    const std::function<int()>& finish, bool look = false, const fs::path& install = {},
    const std::function<void(CWindowHands&)>& eachFrame = {}) {
    using namespace game_play;
    const int errors = ::open(folder.Errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errors >= 0) ::dup2(errors, 2);
    UsePlayFolders(folder.Root());
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"OATHVALE_HOST", "sdl"},
                                      {"SDL_VIDEODRIVER", "x11"},
                                      {"SDL_AUDIODRIVER", "dummy"},
                                      {"DISPLAY", server},
                                      {"TMPDIR", (folder.Root() / "tmp").string()}})
        ::setenv(name.c_str(), value.c_str(), 1);
    // The last resort, past every step's own limit: a route that stands still fails here, before
    // the test run's own limit of 900 s.
    ::alarm(840);
    fs::current_path(install.empty() ? folder.Demo() : install);
    Display* display = XOpenDisplay(server.c_str());
    if (!display) ::_exit(5);
    CWindowHands hands(display);

    CPlayClock unused;
    CPlayHost held(unused, [] {});
    CPlayHost* queue = &held;
    CPlayer player(folder.Root() / "tmp");
    player.SetHost(queue);
    player.SetFrameBudget(4 * kFrameLimit);
    // The game in a window runs on the machine's clock.
    player.SetPlayClock(GetSchedulerTime);
    player.SetStepLimits(kWindowStepLimits);
    // A step that runs out keeps the window's last picture; from the guard's thread, where the
    // frames have stopped, through a connection of its own.
    const auto main = std::this_thread::get_id();
    player.SetOnFailure([&album, display, server, main](const std::string&) {
        Display* own = std::this_thread::get_id() == main ? display : XOpenDisplay(server.c_str());
        if (own) album.Keep(own, "failed");
    });
    CSteering steering(queue);
    addSteps(player, steering, queue);
    if (look) held.OpenDisplay("", 640, 480, false);

    RegisterEntryHooks();
    if (!PlatformStartup()) ::_exit(4);
    const auto started = std::chrono::steady_clock::now();
    auto escape = started;
    long frames = 0, readyFrame = 0, looks = 0;
    auto next = escape, nextLook = escape;
    bool answered = true;
    size_t kept = 0;
    const auto pause = [&](std::chrono::steady_clock::time_point now,
                           std::chrono::milliseconds moment) {
        readyFrame = frames + pace.frames;
        next = now + moment;
    };
    SetHost(std::make_unique<CWatchedHost>(
        CreateHost("sdl"),
        [&] {
            if (eachFrame) eachFrame(hands);
            const auto now = std::chrono::steady_clock::now();
            if (++frames < readyFrame || now < next) return;
            CHostEvent event;
            while (held.PollEvent(event)) {
                hands.Send(event);
                if (pace.every.count() > 0 || (event.kind == CHostEventKind::Key && !event.down))
                    continue;
                pause(now, pace.moment);
                answered = false;
                return;
            }
            if (!answered) {
                answered = true;
                pause(now, pace.look);
                return;
            }
            if (player.GetReached().size() == player.GetStepCount()) {
                album.Keep(display, "the end");
                TellTheLongestStep(player);
                const int code = finish();
                std::fflush(stdout);
                std::fflush(stderr);
                ::_exit(code);
            }
            // The looks keep to their times, a slow frame made up by the next.
            if (now < nextLook) return;
            nextLook = std::max(nextLook + pace.every, now - pace.every);
            if (look) {
                CCapture capture;
                for (const Window window : BigWindows(display))
                    if ((capture = Capture(display, window)).width > 0) break;
                if (capture.width > 0)
                    held.Present(capture.pixels.data(), capture.width, capture.height,
                                 capture.width, true);
            }
            ++looks;
            try {
                player.OnFrame();
            } catch (...) {
                // A step ran out or failed: told with its name, its picture kept; the route ends.
                TellTheLongestStep(player);
                std::fflush(stdout);
                std::fflush(stderr);
                ::_exit(7);
            }
            if (player.GetReached().size() != kept) {
                kept = player.GetReached().size();
                album.Keep(display, player.GetReached().back());
                const CStepTime& step = player.GetTimes().back();
                std::fprintf(
                    stderr,
                    "reached: %s at frame %ld, look %ld, %.1f s (the step: %.1f s of play, "
                    "%.1f s)\n",
                    step.name.c_str(), frames, looks,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                        .count(),
                    step.play, step.wall);
            }
        },
        [&] {
            if (std::chrono::steady_clock::now() < escape) return;
            escape = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            CHostEvent key = CPlayHost::Event(CHostEventKind::Key);
            key.scanCode = 1;
            key.down = true;
            hands.Send(key);
            key.down = false;
            hands.Send(key);
        }));
    char program[] = "VALEOATH.EXE";
    char* arguments[] = {program, nullptr};
    try {
        GetApplication().Run(1, arguments);
    } catch (...) {
    }
    std::fflush(stderr);
    ::_exit(3);
}

// Plays the demo in this process up to the game after the intro, and quits it from the in-game
// menu so that the game is saved as the player's autosave; ends the process, with 0 when the
// autosave was written.
[[noreturn]] inline void PlayToTheAutosave(const CProgramFolder& folder) {
    game_play::UsePlayFolders(folder.Root());
    // A play that fails where the program goes on (back to the home screen) ends here.
    ::alarm(300);
    fs::current_path(folder.Demo());

    using namespace game_play;
    CPlayer player(NewSnapshotFolder());
    NewGameFromTheLogin(player);
    player.Add(
        "past the walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && Game()->m_SceneStep >= 1; },
        [&] { player.ClickAt(320, 240); });
    EndTheIntroByItsCelticChoice(player);
    // The right click is taken once the chapter's opening leaves the panel free: clicked again
    // every few seconds until the panel is up.
    int waited = 0;
    player.Add(
        "the panel",
        [&] {
            if (!Game() || Game()->GetState() != CGame::kPlay || !Game()->GetHud()) return false;
            if (Game()->GetHud()->IsInfoPanelOpen() && !Game()->GetHud()->IsInfoPanelSliding())
                return true;
            if (waited++ % 40 == 0 && !Game()->GetHud()->IsInfoPanelSliding())
                player.ClickAt(320, 240, 1);
            return false;
        },
        [&] { player.ClickNamedWidget("IDBOUTONMENU"); });
    player.Add(
        "the in-game menu", [] { return ScreenIs("MJe26"); }, [&] { player.ClickWidget(100104); });
    const fs::path archive = folder.Demo() / "Archive";
    // Back home the game is saved: the child's work is done.
    player.Add(
        "home after the quit", [&] { return !Game() && ScreenIs("Acc28"); },
        [&] { ::_exit(AutosaveExists(archive) ? 0 : 3); });
    CPlayClock clock;
    CPlayHost* host = nullptr;
    int code = 1;
    try {
        code = RunProgram(player, clock, host);
    } catch (...) {
        code = 2;
    }
    if (host)
        for (const std::string& message : host->GetMessages())
            std::fprintf(stderr, "%s\n", message.c_str());
    ::_exit(code == 0 && AutosaveExists(archive) ? 0 : 3);
}

// The same in a child of its own: the child's exit code.
inline int MakeAutosave(const CProgramFolder& folder) {
    return RunInChild([&] { PlayToTheAutosave(folder); });
}

} // namespace program_test
