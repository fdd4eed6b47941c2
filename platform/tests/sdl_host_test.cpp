#include "platform/message_box.h"
#include "platform_fixture.h"
#include "sdl_host.h"
#include "testing/virtual_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Events;
void KeyDown(void*) {
    Events.push_back("down " + std::to_string(CodeToKeyIndex[LastKeyCode]) + " '" +
                     std::string(1, static_cast<char>(GetLastKeyChar())) + "'");
}
void KeyUp(void*) {
    Events.push_back("up " + std::to_string(CodeToKeyIndex[LastKeyCode]));
}
void Move(void*) {
    Events.push_back("move from " + std::to_string(MouseState.x) + "," +
                     std::to_string(MouseState.y));
}
void ButtonDown(void*) {
    Events.push_back("button down " + std::to_string(MouseState.changedButton));
}
void ButtonUp(void*) {
    Events.push_back("button up " + std::to_string(MouseState.changedButton));
}

class SdlHostWindow : public CDisplayFixture {
protected:
    void SetUp() override {
        std::string reason;
        if (!m_Display.Start(reason)) GTEST_SKIP() << "no X server could be started: " << reason;
        ::setenv("DISPLAY", m_Display.GetName().c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        CDisplayFixture::SetUp();
        auto host = CreateHost("sdl");
        ASSERT_NE(host, nullptr);
        m_pSdl = static_cast<CSdlHost*>(host.get());
        SetHost(std::move(host));
    }

    void TearDown() override {
        if (!m_pSdl) return;
        CDisplayFixture::TearDown();
        SetHost(nullptr);
    }

    // A connection of the test's own, through which it moves the pointer and types as a person
    // would; null when the server has no test extension (or no connection, a failure).
    Display* OpenHand() {
        Display* hand = XOpenDisplay(m_Display.GetName().c_str());
        if (!hand) {
            ADD_FAILURE() << "no connection to the X server";
            return nullptr;
        }
        int event = 0, error = 0, major = 0, minor = 0;
        if (XTestQueryExtension(hand, &event, &error, &major, &minor)) return hand;
        XCloseDisplay(hand);
        return nullptr;
    }

    CVirtualDisplay m_Display;
    CSdlHost* m_pSdl = nullptr;
};

uint32_t ReadWindowPixel(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xDEADBEEF;
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

TEST_F(SdlHostWindow, FramesAndInputGoThroughARealWindow) {
    ASSERT_TRUE(SelectDisplayDevice("display", 800, 600, false, "Oathvale", 0, kDisplay2D));
    SDL_Window* window = m_pSdl->GetWindow();
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    DXDispatch();
    ASSERT_TRUE(MainWindow->m_bActive);

    // Four quadrants of pure colours (r5g5b5).
    const uint16_t colours[4] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
    {
        CImageLock lock(ScreenSurface, kImageLockWrite);
        ASSERT_TRUE(lock.IsReady());
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                reinterpret_cast<uint16_t*>(ScreenSurface.Row(y))[x] =
                    colours[(y >= 300) * 2 + (x >= 400)];
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* x11 = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x11, xwindow, &attributes));
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);

    const struct {
        int x, y;
        uint32_t rgb;
    } probes[] = {{10, 10, 0xFF0000},   {790, 10, 0x00FF00},  {10, 590, 0x0000FF},
                  {790, 590, 0xFFFFFF}, {399, 299, 0xFF0000}, {400, 300, 0xFFFFFF}};
    bool shown = false;
    for (int attempt = 0; attempt < 40 && !shown; ++attempt) {
        MainWindow->Flip();
        XSync(x11, False);
        shown = true;
        for (const auto& probe : probes)
            shown = shown && ReadWindowPixel(x11, xwindow, probe.x, probe.y) == probe.rgb;
        if (!shown) SDL_Delay(50);
    }
    for (const auto& probe : probes)
        EXPECT_EQ(ReadWindowPixel(x11, xwindow, probe.x, probe.y), probe.rgb)
            << "at " << probe.x << "," << probe.y;

    // Keys and mouse events pushed into SDL reach the pump's callbacks.
    Events.clear();
    KeyDownCallback = CInputCallback(KeyDown);
    KeyUpCallback = CInputCallback(KeyUp);
    MouseMoveCallback = CInputCallback(Move);
    MouseButtonDownCallback = CInputCallback(ButtonDown);
    MouseButtonUpCallback = CInputCallback(ButtonUp);
    MouseState.x = 100;
    MouseState.y = 100;
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = SDL_SCANCODE_A;
    event.key.keysym.sym = SDLK_a;
    event.key.keysym.mod = KMOD_LSHIFT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(window);
    event.motion.xrel = 5;
    event.motion.yrel = -3;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = SDL_GetWindowID(window);
    event.button.button = SDL_BUTTON_RIGHT;
    event.button.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    DXDispatch();
    EXPECT_EQ(Events, (std::vector<std::string>{"down 30 'A'", "up 30", "move from 100,100",
                                                "button down 2"}));
    EXPECT_EQ(MouseState.x, 105);
    EXPECT_EQ(MouseState.y, 97);
}

// SDL's renderer belongs to the window's thread: a movie's thread hands its frames over, and the
// window's thread shows the newest one when it reads its events, or its own frame instead.
TEST_F(SdlHostWindow, FramesPresentedFromAnotherThreadAreShownByTheWindowsThread) {
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    ASSERT_TRUE(m_pSdl->OpenDisplay("Oathvale", kWidth, kHeight, false));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(m_pSdl->GetWindow(), &info));
    Display* x11 = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    auto frame = [](uint16_t colour) { return std::vector<uint16_t>(kWidth * kHeight, colour); };
    auto present = [&](const std::vector<uint16_t>& pixels) {
        return m_pSdl->Present(pixels.data(), kWidth, kHeight, kWidth, false);
    };
    auto presentFromAnotherThread = [&](const std::vector<uint16_t>& pixels) {
        bool accepted = false;
        std::thread movie([&] { accepted = present(pixels); });
        movie.join();
        return accepted;
    };
    auto pump = [&] {
        CHostEvent event;
        while (m_pSdl->PollEvent(event)) {
        }
    };
    auto shown = [&] {
        XSync(x11, False);
        return ReadWindowPixel(x11, xwindow, kWidth / 2, kHeight / 2);
    };
    auto waitFor = [&](uint32_t rgb) {
        for (int attempt = 0; attempt < 40 && shown() != rgb; ++attempt) SDL_Delay(50);
        return shown();
    };
    const auto blue = frame(0x001F), red = frame(0x7C00), green = frame(0x03E0),
               white = frame(0x7FFF);

    ASSERT_TRUE(present(blue));
    ASSERT_EQ(waitFor(0x0000FF), 0x0000FFu);

    ASSERT_TRUE(presentFromAnotherThread(red));
    SDL_Delay(100);
    EXPECT_EQ(shown(), 0x0000FFu) << "the other thread's frame waits for the window's thread";
    pump();
    EXPECT_EQ(waitFor(0xFF0000), 0xFF0000u);

    // A frame of the window's own thread is newer than the one handed over before it.
    ASSERT_TRUE(presentFromAnotherThread(green));
    ASSERT_TRUE(present(white));
    pump();
    SDL_Delay(100);
    EXPECT_EQ(waitFor(0xFFFFFF), 0xFFFFFFu);
    pump();
    EXPECT_EQ(shown(), 0xFFFFFFu);

    // With the window closed there is nothing to show a frame in.
    m_pSdl->CloseDisplay();
    EXPECT_FALSE(presentFromAnotherThread(green));
}

// A person's mouse at the window: the X server's pointer moved by relative motions, as a hand
// moves it, from a connection of its own. In a window the host reads the mouse's raw motion,
// so the game's pointer follows every motion, however far the server's pointer would have gone
// past the window's or the screen's edge, and the display's re-opening at another size (the
// front end's 800 x 600, then the game's 640 x 480) changes nothing of it.
TEST_F(SdlHostWindow, EveryMotionOfTheMouseMovesThePointerInAWindowAcrossReopenings) {
    Display* hand = OpenHand();
    if (!hand) GTEST_SKIP() << "the X server has no test extension";
    MouseState.speedX = MouseState.speedY = 2.0f;
    // Pumps until the pointer stands at (x, y) or a few seconds pass; where it stands.
    const auto pumpTo = [&](int x, int y) {
        for (int i = 0; i < 200 && (MouseState.x != x || MouseState.y != y); ++i) {
            DXDispatch();
            SDL_Delay(10);
        }
        return std::to_string(MouseState.x) + "," + std::to_string(MouseState.y);
    };
    // A hand's motions come a few milliseconds apart (two alike at the same time stamp are
    // taken for one event reported twice).
    const auto move = [&](int dx, int dy) {
        XTestFakeRelativeMotionEvent(hand, dx, dy, CurrentTime);
        XSync(hand, False);
        SDL_Delay(5);
    };
    struct CSize {
        int width, height;
    };
    for (const CSize size : {CSize{800, 600}, CSize{640, 480}, CSize{800, 600}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        ASSERT_TRUE(SelectDisplayDevice("display", uint32_t(size.width), uint32_t(size.height),
                                        false, "Oathvale", 0, kDisplay2D));
        DXDispatch();
        ASSERT_TRUE(MainWindow->m_bActive);
        EXPECT_EQ(MouseState.clip.right, size.width - 1);
        EXPECT_EQ(MouseState.clip.bottom, size.height - 1);
        // From the middle: the motions of a person aiming, each doubled.
        const int middleX = size.width / 2, middleY = size.height / 2;
        MouseState.x = middleX;
        MouseState.y = middleY;
        move(30, -20);
        EXPECT_EQ(pumpTo(middleX + 60, middleY - 40),
                  std::to_string(middleX + 60) + "," + std::to_string(middleY - 40));
        move(-45, 25);
        EXPECT_EQ(pumpTo(middleX - 30, middleY + 10),
                  std::to_string(middleX - 30) + "," + std::to_string(middleY + 10));
        // Far to the left and up, past the screen's own edge: the pointer stops at the frame's
        // corner, and the way back from there is whole.
        for (int i = 0; i < 6; ++i) move(-200, -150);
        EXPECT_EQ(pumpTo(0, 0), "0,0");
        move(100, 80);
        EXPECT_EQ(pumpTo(200, 160), "200,160");
        // Far to the right and down, the same.
        for (int i = 0; i < 6; ++i) move(200, 150);
        EXPECT_EQ(pumpTo(size.width - 1, size.height - 1),
                  std::to_string(size.width - 1) + "," + std::to_string(size.height - 1));
        move(-100, -80);
        EXPECT_EQ(pumpTo(size.width - 201, size.height - 161),
                  std::to_string(size.width - 201) + "," + std::to_string(size.height - 161));
    }
    XCloseDisplay(hand);
}

// The shown top-level window whose title is `caption`, once it is there; 0 after ten seconds
// without one.
Window FindShownWindow(Display* display, const char* caption) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
        Window root = 0, parent = 0, found = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes;
                XTextProperty name;
                if (!XGetWindowAttributes(display, children[i], &attributes) ||
                    attributes.map_state != IsViewable || !XGetWMName(display, children[i], &name))
                    continue;
                if (name.value &&
                    std::string(reinterpret_cast<char*>(name.value), name.nitems) == caption)
                    found = children[i];
                if (name.value) XFree(name.value);
            }
            if (children) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// The boxes the player answers, on the X server: the warning that asks tells OK (Return) from
// Cancel (Escape); an error has OK alone. A hand of its own finds the box and types the key
// while the game waits for the answer.
TEST_F(SdlHostWindow, MessageBoxesAnswerAsThePlayerPresses) {
    Display* hand = OpenHand();
    if (!hand) GTEST_SKIP() << "the X server has no test extension";
    struct Case {
        const char* name;
        bool asks;
        KeySym key;
        int answer;
    };
    const Case cases[] = {
        {"warning, Return", true, XK_Return, 1},
        {"warning, Escape", true, XK_Escape, 2},
        {"error, Return", false, XK_Return, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool found = false;
        std::thread typist([&] {
            const Window box = FindShownWindow(hand, c.asks ? "Warning" : "Error");
            found = box != 0;
            if (!found) return;
            XSetInputFocus(hand, box, RevertToParent, CurrentTime);
            const KeyCode code = XKeysymToKeycode(hand, c.key);
            XTestFakeKeyEvent(hand, code, True, CurrentTime);
            XTestFakeKeyEvent(hand, code, False, CurrentTime);
            XSync(hand, False);
        });
        const int answer = c.asks ? WarningBoxW(u"Ins\u00E9rez le disque %d", 2)
                                  : ErrorBox("Disc %d not found", 2);
        typist.join();
        EXPECT_TRUE(found) << "no box shown";
        EXPECT_EQ(answer, c.answer);
    }
    XCloseDisplay(hand);
}

// With no display to show them on, the boxes are written to the error output instead; one that
// asks is answered as Cancel, since nobody could have pressed OK (and the disc prompt at
// start-up asks again for as long as the answer is OK).
TEST(SdlMessageBoxes, WithoutADisplayAQuestionIsCancelled) {
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value) saved.emplace_back(name, value);
        ::unsetenv(name);
    }
    SetHost(CreateHost("sdl"));
    EXPECT_EQ(WarningBoxW(u"Ins\u00E9rez le disque %d", 2), 2);
    EXPECT_EQ(WarningBox("%s", "low memory"), 1);
    EXPECT_EQ(ErrorBox("Disc %d not found", 2), 1);
    SetHost(nullptr);
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
}

TEST(SdlScanCodes, KeysMapToTheirScanCodes) {
    struct CCase {
        int sdl;
        uint32_t scan;
    };
    const CCase cases[] = {{SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_A, 0x1E},
                           {SDL_SCANCODE_RCTRL, 0x9D},  {SDL_SCANCODE_KP_ENTER, 0x9C},
                           {SDL_SCANCODE_UP, 0xC8},     {SDL_SCANCODE_DELETE, 0xD3},
                           {SDL_SCANCODE_F12, 0x58},    {SDL_SCANCODE_MUTE, 0}};
    for (const CCase& c : cases) EXPECT_EQ(SdlScancodeToScanCode(c.sdl), c.scan) << c.sdl;
}

} // namespace

// The session bus library that SDL's video start-up opens keeps a block for the whole process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
