#pragma once

// What the end-to-end tests share: the demo installation written by the demo tool into a folder
// of the test's own, the program run on it as a child in a virtual X server, the windows it
// shows read back, and a pointer driven through the server's test extension.
//
// GoogleTest comes before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "testing/virtual_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace program_test {

namespace fs = std::filesystem;

// How long a screen may take to show, a sound to be heard or a click to be answered on a loaded
// machine with the sanitized build; only a failing test waits this long.
constexpr std::chrono::seconds kScreenLimit{60};

// A program of the build run as a child, stopped when the object goes.
class CChild {
public:
    CChild() = default;
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;
    ~CChild() { Stop(); }

    // Standard error goes to `errors` when one is named.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const fs::path& folder, const std::vector<std::string>& environment,
               const fs::path& errors = {}) {
        m_Pid = ::fork();
        if (m_Pid < 0) return false;
        if (m_Pid == 0) {
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            if (!errors.empty()) {
                const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (file >= 0) ::dup2(file, 2);
            }
            for (const std::string& entry : environment) ::putenv(::strdup(entry.c_str()));
            std::vector<char*> argv{::strdup(program.c_str())};
            for (const std::string& argument : arguments)
                argv.push_back(::strdup(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        return true;
    }
    bool IsRunning() {
        if (m_Pid <= 0) return false;
        int status = 0;
        if (::waitpid(m_Pid, &status, WNOHANG) != m_Pid) return true;
        m_Pid = -1;
        m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    // The exit status, or -1 when it did not end within the limit.
    int Wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (IsRunning() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return IsRunning() ? -1 : m_Status;
    }
    void Stop() {
        if (!IsRunning()) return;
        ::kill(m_Pid, SIGTERM);
        if (Wait(std::chrono::seconds(5)) < 0) {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
            m_Pid = -1;
        }
    }

private:
    pid_t m_Pid = -1;
    int m_Status = -1;
};

// A folder of the test's own holding the demo installation and the program's home, runtime
// and temporary folders: its settings, profiles and single-instance lock are its own, so tests
// may run side by side.
class CProgramFolder {
public:
    explicit CProgramFolder(const std::string& name) : m_Root(NewFolder(name)) {
        for (const char* folder : {"home/.config", "run", "tmp"})
            fs::create_directories(m_Root / folder);
        fs::permissions(m_Root / "run", fs::perms::owner_all, fs::perm_options::replace);
        // The window system's libraries and the loader keep a few blocks to the end of the
        // process: reported by the leak checker of a sanitized build, they are not the program's.
        // The checker reads no thread-local storage (see testing/gl_leak_check.h), which makes
        // it report the blocks those libraries keep there.
        std::ofstream(m_Root / "leaks.supp") << "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n"
                                                "leak:_dl_map_object_deps\n"
                                                "leak:add_to_global_resize\n";
    }
    ~CProgramFolder() { fs::remove_all(m_Root); }

    // Puts the demo installation in the folder: a copy of the one the test run wrote once
    // (the "app.demo" step), or, when a test program runs alone, a new one from the demo tool.
    bool WriteDemo() {
        std::error_code error;
        if (fs::is_directory(OATHVALE_DEMO, error)) {
            fs::copy(OATHVALE_DEMO, Demo(), fs::copy_options::recursive, error);
            return !error;
        }
        CChild maker;
        return maker.Start(OATHVALE_MAKE_DEMO, {Demo().string()}, m_Root, {}) &&
               maker.Wait(std::chrono::seconds(60)) == 0;
    }
    // Starts the program on the demo, on the `sdl` host of `display`, with more environment.
    bool Run(CChild& program, const std::string& display,
             std::vector<std::string> environment = {}) const {
        for (std::string entry :
             {"DISPLAY=" + display, std::string("OATHVALE_HOST=sdl"),
              std::string("SDL_VIDEODRIVER=x11"), "HOME=" + (m_Root / "home").string(),
              "XDG_CONFIG_HOME=" + (m_Root / "home" / ".config").string(),
              "XDG_RUNTIME_DIR=" + (m_Root / "run").string(), "TMPDIR=" + (m_Root / "tmp").string(),
              "LSAN_OPTIONS=use_tls=0:suppressions=" + (m_Root / "leaks.supp").string()})
            environment.insert(environment.begin(), std::move(entry));
        return program.Start(OATHVALE_PROGRAM, {}, Demo(), environment, Errors());
    }
    fs::path Root() const { return m_Root; }
    fs::path Demo() const { return m_Root / "demo"; }
    // The program's standard error (warnings, and fatal errors when no message box can show).
    fs::path Errors() const { return m_Root / "errors.txt"; }

private:
    // A name no other run takes, even one whose process numbers are counted apart (another
    // container on the same temporary folder).
    static fs::path NewFolder(const std::string& name) {
        std::string pattern =
            (fs::temp_directory_path() / ("oathvale-" + name + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) return pattern;
        const fs::path folder =
            fs::temp_directory_path() / ("oathvale-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        return folder;
    }

    fs::path m_Root;
};

// The shown windows at least 640 x 480, top-level first.
inline std::vector<Window> BigWindows(Display* display) {
    std::vector<Window> found;
    std::vector<Window> pending{DefaultRootWindow(display)};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) continue;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width >= 640 &&
                attributes.height >= 480)
                found.push_back(children[i]);
            pending.push_back(children[i]);
        }
        if (children) XFree(children);
    }
    return found;
}

// A window's pixels brought back to R5G6B5.
struct CCapture {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;
    uint16_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline CCapture Capture(Display* display, Window window) {
    CCapture capture;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return capture;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return capture;
    capture.width = attributes.width;
    capture.height = attributes.height;
    capture.pixels.reserve(size_t(capture.width) * size_t(capture.height));
    // The server's 32-bit pixels are read in place where their order is the machine's: a frame
    // read pixel by pixel takes long enough, in a sanitized build, for a short fade to pass
    // between two looks.
    const uint32_t probe = 1;
    const bool direct =
        image->bits_per_pixel == 32 &&
        image->byte_order == (*reinterpret_cast<const uint8_t*>(&probe) == 1 ? LSBFirst : MSBFirst);
    for (int y = 0; y < capture.height; ++y) {
        const char* row = image->data + ptrdiff_t(y) * image->bytes_per_line;
        for (int x = 0; x < capture.width; ++x) {
            uint32_t pixel = 0;
            if (direct)
                std::memcpy(&pixel, row + ptrdiff_t(x) * 4, sizeof pixel);
            else
                pixel = uint32_t(XGetPixel(image, x, y));
            const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            capture.pixels.push_back(uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
        }
    }
    XDestroyImage(image);
    return capture;
}

// A connection to the test's X server, with the program's window found in it.
class CScreen {
public:
    explicit CScreen(const std::string& name) : m_pDisplay(XOpenDisplay(name.c_str())) {
        // The program may close a window between the listing and the reading: not an error.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~CScreen() {
        if (m_pDisplay) XCloseDisplay(m_pDisplay);
    }
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    Display* Get() const { return m_pDisplay; }
    bool HasTestExtension() const {
        int event, error, major, minor;
        return m_pDisplay && XTestQueryExtension(m_pDisplay, &event, &error, &major, &minor);
    }

    // Waits until a window shows a picture that `test` accepts; false after `limit`.
    bool WaitFor(const std::function<bool(const CCapture&)>& test,
                 std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            for (const Window window : BigWindows(m_pDisplay)) {
                const CCapture capture = Capture(m_pDisplay, window);
                if (capture.width > 0 && test(capture)) {
                    m_Window = window;
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Clicks a button (1 left, 3 right) at a point of the screen, in the frame's pixels, of the
    // window the last WaitFor found; false when the game's pointer could not be brought there.
    bool Click(int x, int y, unsigned button = 1) {
        const bool aimed = Press(x, y, button);
        Settle(400);
        Release(button);
        Settle(300);
        return aimed;
    }
    // The two halves of a click, for a test that watches the screen between them. Press and
    // release go in frames of their own: the game reads the buttons once a frame, and a frame
    // of a sanitized build on a loaded machine can take a few hundred milliseconds.
    // The pointer is aimed as a person aims it, by watching the game's pointer: the game moves it
    // by the mouse's motions at twice their size, clamped to the frame, and draws it where it
    // stood before the last motion the game read. The game reads in a frame all the motion made
    // since the last one, so on a slow frame several motions of the hand are read as one, and
    // the pointer is drawn where it stood before all of them. So the hand first finds where the
    // pointer stands (Locate), moves by half the way to the point, and looks again, until the
    // pointer stands there.
    // Where the game does not draw its pointer (the intro's opening walk), the hand moves from
    // where it last left the pointer. The button is pressed in any case; false when the pointer
    // was not seen at the point.
    bool Press(int x, int y, unsigned button = 1) {
        bool aimed = false;
        int atX = 0, atY = 0;
        if (Locate(atX, atY)) {
            bool seen = true;
            for (int look = 0; look < kLooks && seen; ++look) {
                aimed = std::abs(atX - x) <= 1 && std::abs(atY - y) <= 1;
                if (aimed) break;
                Move((x - atX) / kPointerSpeed, (y - atY) / kPointerSpeed);
                seen = Locate(atX, atY);
            }
            m_bLeft = seen;
            m_LeftX = atX;
            m_LeftY = atY;
        } else if (m_bLeft) {
            const int dx = (x - m_LeftX) / kPointerSpeed, dy = (y - m_LeftY) / kPointerSpeed;
            Move(dx, dy);
            m_LeftX = std::clamp(m_LeftX + dx * kPointerSpeed, 0, m_Width - 1);
            m_LeftY = std::clamp(m_LeftY + dy * kPointerSpeed, 0, m_Height - 1);
        }
        if (!aimed) m_Missed.push_back(std::to_string(x) + "," + std::to_string(y));
        XTestFakeButtonEvent(m_pDisplay, button, True, CurrentTime);
        XFlush(m_pDisplay);
        return aimed;
    }
    // The points of the presses made without the game's pointer seen there, "x,y" each.
    const std::vector<std::string>& GetMissedAims() const { return m_Missed; }
    void Release(unsigned button = 1) {
        XTestFakeButtonEvent(m_pDisplay, button, False, CurrentTime);
        XFlush(m_pDisplay);
    }

    // Where the game's pointer stands. The drawn one may stand where the pointer was before the
    // motion the game read last; so the hand nudges it a pixel towards the frame's middle, then
    // back. Each nudge read in a frame of its own draws the pointer where the other left it: the
    // drawn pointer steps two pixels the nudge's way, and where it stood before that step is
    // where the pointer stands now. Two nudges read in one frame cancel and draw nothing new:
    // they are made again, further apart. A pointer too near the frame's bottom or right edge to
    // be seen is looked for by moving the mouse up and left, as a person does. False when no
    // pointer could be seen.
    bool Locate(int& x, int& y) {
        int drawnX = 0, drawnY = 0;
        bool found = FindPointer(drawnX, drawnY);
        for (int search = 0; search < 3 && !found; ++search) {
            Move(-kSearch, -kSearch);
            m_LeftX = std::max(m_LeftX - kSearch * kPointerSpeed, 0);
            m_LeftY = std::max(m_LeftY - kSearch * kPointerSpeed, 0);
            found = FindPointer(drawnX, drawnY);
        }
        if (!found) return false;
        auto gap = std::chrono::milliseconds(300);
        for (int attempt = 0; attempt < kLooks; ++attempt, gap *= 2) {
            const int nudge = drawnX < m_Width / 2 ? 1 : -1;
            bool stepped = false;
            // Each new place the pointer is drawn at, and whether it is the nudges' step.
            const auto watch = [&](std::chrono::milliseconds limit) {
                const auto end = std::chrono::steady_clock::now() + limit;
                do {
                    int atX = 0, atY = 0;
                    const CCapture capture = Capture(m_pDisplay, m_Window);
                    if (FindPointerIn(capture, atX, atY) && (atX != drawnX || atY != drawnY)) {
                        stepped = atX == drawnX + nudge * kPointerSpeed && atY == drawnY;
                        if (stepped) return;
                        drawnX = atX;
                        drawnY = atY;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                } while (std::chrono::steady_clock::now() < end);
            };
            Move(nudge, 0);
            watch(std::min<std::chrono::milliseconds>(gap, kPointerLimit));
            Move(-nudge, 0);
            if (!stepped) watch(kPointerLimit);
            if (stepped) {
                x = drawnX;
                y = drawnY;
                return true;
            }
        }
        return false;
    }
    // Where the window shows the game's pointer (its top-left pixel), waiting a few seconds for
    // one to show (none while the hourglass is up or while the game hides it); false when none
    // did.
    bool FindPointer(int& x, int& y) {
        const auto end = std::chrono::steady_clock::now() + kPointerLimit;
        do {
            const CCapture capture = Capture(m_pDisplay, m_Window);
            if (FindPointerIn(capture, x, y)) {
                m_Width = capture.width;
                m_Height = capture.height;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    // The demo's pointer in a picture: an arrow whose black outline holds one colour (white at
    // rest, another by shape), or, while the game is busy or the pointer is off a modal screen,
    // an hourglass of two pictures. Its top-left pixel is the pointer; at the frame's right and
    // bottom edges the sprite is cut, and what shows of it is enough there.
    static bool FindPointerIn(const CCapture& c, int& x, int& y) {
        struct CShape {
            int width, height;
            std::vector<const char*> rows;
            int insideX, insideY; // a pixel of the inside, looked at first
        };
        static const CShape kShapes[] = {
            {10,
             16,
             {"X.........", "XX........", "XoX.......", "XooX......", "XoooX.....", "XooooX....",
              "XoooooX...", "XooooooX..", "XoooooooX.", "XooooXXXXX", "XooXooX...", "XoX.XooX..",
              "XX..XooX..", "X....XooX.", ".....XooX.", "......XX.."},
             1,
             2},
            {9,
             10,
             {"XXXXXXXXX", "XoooooooX", ".XoooooX.", "..XoooX..", "...XoX...", "...X.X...",
              "..X...X..", ".X.....X.", "X.......X", "XXXXXXXXX"},
             1,
             1},
            {9,
             10,
             {"XXXXXXXXX", "X.......X", ".X.....X.", "..X...X..", "...X.X...", "...XoX...",
              "..XoooX..", ".XoooooX.", "XoooooooX", "XXXXXXXXX"},
             4,
             5},
        };
        // The outline black, the inside of one colour, and something of the inside showing.
        const auto matches = [&](const CShape& shape, int left, int top) {
            if (left + shape.insideX < c.width && top + shape.insideY < c.height &&
                c.At(left + shape.insideX, top + shape.insideY) == 0)
                return false;
            uint16_t colour = 0;
            for (int row = 0; row < shape.height && top + row < c.height; ++row)
                for (int column = 0; column < shape.width && left + column < c.width; ++column) {
                    const char cell = shape.rows[size_t(row)][column];
                    const uint16_t pixel = c.At(left + column, top + row);
                    if (cell == 'X' && pixel != 0) return false;
                    if (cell != 'o') continue;
                    if (pixel == 0 || (colour != 0 && pixel != colour)) return false;
                    colour = pixel;
                }
            return colour != 0;
        };
        // A whole sprite first; one cut by the frame's right or bottom edge only where none is.
        for (const bool whole : {true, false})
            for (int top = 0; top + 2 < c.height; ++top)
                for (int left = 0; left + 2 < c.width; ++left) {
                    if (c.At(left, top) != 0) continue;
                    for (const CShape& shape : kShapes) {
                        if (whole !=
                            (left + shape.width <= c.width && top + shape.height <= c.height))
                            continue;
                        if (matches(shape, left, top)) {
                            x = left;
                            y = top;
                            return true;
                        }
                    }
                }
        return false;
    }

    // Presses and releases a key, given by its X key symbol.
    void Key(KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(m_pDisplay, symbol);
        XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
        Settle(60);
        XTestFakeKeyEvent(m_pDisplay, code, False, CurrentTime);
        Settle(60);
    }

private:
    static constexpr int kPointerSpeed = 2;
    static constexpr int kLooks = 6;
    static constexpr int kSearch = 8;
    static constexpr std::chrono::seconds kPointerLimit{4};

    // A motion of the hand, in the mouse's own units; only relative motions, as a mouse makes
    // (the window reads the mouse's raw motion), each given a moment to be read in.
    void Move(int dx, int dy) {
        if (dx == 0 && dy == 0) return;
        XTestFakeRelativeMotionEvent(m_pDisplay, dx, dy, CurrentTime);
        Settle(250);
    }
    void Settle(int milliseconds) {
        XFlush(m_pDisplay);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    Display* m_pDisplay;
    Window m_Window = 0;
    // The frame's size, as the last look found it.
    int m_Width = 640;
    int m_Height = 480;
    // Where the hand last left the game's pointer, once it has seen it.
    bool m_bLeft = false;
    int m_LeftX = 0;
    int m_LeftY = 0;
    std::vector<std::string> m_Missed;
};

// The loudest 16-bit sample a raw audio file holds past `from` bytes.
inline int Loudest(const fs::path& file, std::streamoff from = 0) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(from);
    int loudest = 0;
    int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
        loudest = std::max(loudest, std::abs(int(sample)));
    return loudest;
}

// Waits until the raw audio file holds a sample louder than `level` past `from` bytes; false
// after `limit`. The audio driver writes as the sound plays, which under load starts late.
inline bool WaitForSound(const fs::path& file, std::streamoff from, int level,
                         std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Loudest(file, from) <= level) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Reading a capture's colours.
inline int Red(uint16_t pixel) {
    return (pixel >> 11) << 3;
}
inline int Green(uint16_t pixel) {
    return ((pixel >> 5) & 0x3F) << 2;
}
inline int Blue(uint16_t pixel) {
    return (pixel & 0x1F) << 3;
}

// The program's window tests: each runs the program on a copy of the demo in a folder of its
// own, in a virtual X server whose screen it reads and drives. Skipped where no server, or no
// server with the test extension, can be had.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!m_Server.Start(reason)) GTEST_SKIP() << "no X server could be started: " << reason;
        m_pFolder = std::make_unique<CProgramFolder>("program");
        ASSERT_TRUE(m_pFolder->WriteDemo());
        m_pScreen = std::make_unique<CScreen>(m_Server.GetName());
        ASSERT_NE(m_pScreen->Get(), nullptr);
        if (!m_pScreen->HasTestExtension()) GTEST_SKIP() << "the X server has no test extension";
    }
    const std::string& ServerName() const { return m_Server.GetName(); }

    CVirtualDisplay m_Server;
    std::unique_ptr<CProgramFolder> m_pFolder;
    std::unique_ptr<CScreen> m_pScreen;
};

} // namespace program_test
