// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "testing/virtual_display.h"
#include "testing/zqv_movie_writer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A program of the build run as a child, stopped when the object goes.
class CChild {
public:
    ~CChild() { Stop(); }

    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const fs::path& folder, const std::vector<std::string>& environment) {
        m_Pid = ::fork();
        if (m_Pid < 0) return false;
        if (m_Pid == 0) {
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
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
    // The exit status, or -1 when it did not end within the limit.
    int Wait(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (m_Pid > 0 && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
                m_Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    void Stop() {
        if (m_Pid <= 0) return;
        ::kill(m_Pid, SIGTERM);
        if (Wait(std::chrono::seconds(5)) < 0) {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
        }
        m_Pid = -1;
    }

private:
    pid_t m_Pid = -1;
};

// The shown windows at least 640 x 480, top-level first.
std::vector<Window> BigWindows(Display* display) {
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

CCapture Capture(Display* display, Window window) {
    CCapture capture;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return capture;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return capture;
    capture.width = attributes.width;
    capture.height = attributes.height;
    capture.pixels.reserve(size_t(capture.width) * size_t(capture.height));
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            capture.pixels.push_back(uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
        }
    XDestroyImage(image);
    return capture;
}

// Where the logo's picture lies in the capture: its white band is the first run of exactly 640
// white pixels, 200 rows below the picture's top.
bool FindLogo(const CCapture& capture, int& left, int& top) {
    for (int y = 200; y + 280 <= capture.height; ++y)
        for (int x = 0; x < capture.width;) {
            int run = 0;
            while (x + run < capture.width && capture.At(x + run, y) == 0xFFFF) ++run;
            if (run == 640) {
                left = x;
                top = y - 200;
                return true;
            }
            x += run + 1;
        }
    return false;
}

// The picture of the movie the capture shows from its top row to the band's end, or -1.
int ShownPicture(const CCapture& capture, const std::vector<std::vector<uint16_t>>& pictures) {
    int left = 0, top = 0;
    if (!FindLogo(capture, left, top)) return -1;
    for (size_t n = 0; n < pictures.size(); ++n) {
        bool same = true;
        for (int y = 0; y < 280 && same; ++y)
            same = std::equal(pictures[n].begin() + y * 640, pictures[n].begin() + (y + 1) * 640,
                              capture.pixels.begin() + (top + y) * capture.width + left);
        if (same) return int(n);
    }
    return -1;
}

int Loudest(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    int loudest = 0;
    int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
        loudest = std::max(loudest, std::abs(int(sample)));
    return loudest;
}

// The program on the demo installation, in a window of a virtual X server, plays the logo
// movie at start-up: a picture of it shows in the window as decoded, and its sound reaches the
// audio driver (SDL's disk driver, writing what it is given to a file).
TEST(ProgramTest, PlaysTheLogoMovieInAWindowWithItsSound) {
    CVirtualDisplay server;
    std::string reason;
    if (!server.Start(reason)) GTEST_SKIP() << "no X server could be started: " << reason;

    const fs::path root =
        fs::temp_directory_path() / ("oathvale-program-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home");
    fs::create_directories(root / "run");
    CChild maker;
    ASSERT_TRUE(maker.Start(OATHVALE_MAKE_DEMO, {(root / "demo").string()}, root, {}));
    ASSERT_EQ(maker.Wait(std::chrono::seconds(60)), 0);

    const fs::path audio = root / "audio.raw";
    CChild program;
    ASSERT_TRUE(
        program.Start(OATHVALE_PROGRAM, {}, root / "demo",
                      {"DISPLAY=" + server.GetName(), "OATHVALE_HOST=sdl", "SDL_VIDEODRIVER=x11",
                       "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio.string(),
                       "HOME=" + (root / "home").string(),
                       "XDG_CONFIG_HOME=" + (root / "home" / ".config").string()}));
    Display* display = XOpenDisplay(server.GetName().c_str());
    ASSERT_NE(display, nullptr);
    // The program may close a window between the listing and the reading: not an error here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    const std::vector<std::vector<uint16_t>> pictures = DemoLogoPictures(30);
    int shown = -1;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (shown < 0 && std::chrono::steady_clock::now() < limit) {
        for (const Window window : BigWindows(display))
            if (shown < 0) shown = ShownPicture(Capture(display, window), pictures);
        if (shown < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(display);
    EXPECT_GE(shown, 0) << "no picture of the logo movie was seen in a window";
    // Let the sound run a little past the picture before stopping the program.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    program.Stop();
    EXPECT_GT(Loudest(audio), 1000) << "the movie's tone did not reach the audio driver";
    fs::remove_all(root);
}

} // namespace
