#pragma once

// The demo's screens as the program's tests see them in a window: told apart by a few pixels of
// the demo's own pictures.
#include "program_fixture.h"

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace program_test {

inline bool Near(uint16_t pixel, int r, int g, int b, int tolerance = 8) {
    return std::abs(Red(pixel) - r) <= tolerance && std::abs(Green(pixel) - g) <= tolerance &&
           std::abs(Blue(pixel) - b) <= tolerance;
}
// The front end's buttons (the demo's "ecbouton" picture).
inline bool IsButton(uint16_t pixel) {
    return Near(pixel, 82, 65, 41);
}
// The buttons are looked at left of their captions, which the font may cover at their middle.
// The login screen: the first player's button at 150 to 179, nothing where home has its first.
inline bool IsLogin(const CCapture& c) {
    return c.width >= 800 && IsButton(c.At(310, 165)) && !IsButton(c.At(310, 135));
}
// The home screen: "new game" at 120 to 149; "continue" below it is greyed without a save.
inline bool IsHome(const CCapture& c) {
    return c.width >= 800 && IsButton(c.At(310, 135)) && !IsButton(c.At(310, 165));
}
// The logo movie: its colour bars, where the screens are black.
inline bool IsMovie(const CCapture& c) {
    return c.width >= 640 && (Red(c.At(40, 100)) > 100 || Green(c.At(40, 100)) > 100);
}

// The game at its default 640 x 480: the panorama drawn above, where the screens are black.
inline bool IsGame(const CCapture& c) {
    return c.width == 640 && c.height == 480 && c.At(320, 60) != 0 && !IsButton(c.At(230, 145));
}
// The Celtic side's panel (the demo's "Cinvent" picture: one green, a gold frame, a see-through
// window over the subtitle's place) along the frame's bottom: on its way up when the green of its
// bar under the window fills row `row`, whole once its top edge is at 360 left of the window.
inline bool IsPanelAt(const CCapture& c, int row, bool edge) {
    if (!IsGame(c)) return false;
    for (int x = 220; x < 620; x += 25)
        if (!Near(c.At(x, row), 50, 80, 50, 10)) return false;
    if (edge)
        for (int x : {95, 148, 198})
            if (!Near(c.At(x, 360), 200, 170, 90, 10)) return false;
    return true;
}
inline bool IsPanelRising(const CCapture& c) {
    return IsPanelAt(c, 476, false);
}
inline bool IsPanelUp(const CCapture& c) {
    return IsPanelAt(c, 474, true);
}
// The in-game menu: "resume" at 130 to 159 over a black screen.
inline bool IsMenu(const CCapture& c) {
    return c.width == 640 && IsButton(c.At(230, 145)) && c.At(10, 10) == 0;
}

// Clicks at a point until the screen shows what the click leads to (`after`). The game reads the
// buttons once a frame: a click pressed and released within one slow frame, or sent before the
// screen takes input, is not seen, and is clicked again as a player would; only while the screen
// still shows `before`, so that a click taken but slow to answer is never doubled.
inline bool ClickUntil(CScreen& screen, int x, int y,
                       const std::function<bool(const CCapture&)>& before,
                       const std::function<bool(const CCapture&)>& after, unsigned button = 1) {
    const auto end = std::chrono::steady_clock::now() + kScreenLimit;
    while (std::chrono::steady_clock::now() < end) {
        screen.Click(x, y, button);
        if (screen.WaitFor(after, std::chrono::seconds(15))) return true;
        if (!screen.WaitFor(before, std::chrono::seconds(1)))
            return screen.WaitFor(after, std::chrono::duration_cast<std::chrono::milliseconds>(
                                             end - std::chrono::steady_clock::now()));
    }
    return false;
}

// Slides the game's panel up with a right click. While the intro's walk runs a right click only
// marks the click: the game takes one once the walk is over. Another click is sent only while the
// panel has not begun to rise, since each one the game takes turns the slide round.
inline bool SlidePanelUp(CScreen& screen) {
    bool rising = false;
    for (int attempt = 0; attempt < 8 && !rising; ++attempt) {
        screen.Click(320, 240, 3);
        rising = screen.WaitFor(IsPanelRising, std::chrono::seconds(5));
    }
    return rising && screen.WaitFor(IsPanelUp, kScreenLimit);
}
// Clicks the panel's menu button (under its row of items, the second from the left) until the
// in-game menu shows.
inline bool OpenMenu(CScreen& screen) {
    return ClickUntil(screen, 63, 458, IsPanelUp, IsMenu);
}

// Waits for the login screen, skipping the logo movie with Escape as a player may.
inline bool SkipToLogin(CScreen& screen) {
    const auto end = std::chrono::steady_clock::now() + 2 * kScreenLimit;
    while (std::chrono::steady_clock::now() < end) {
        if (screen.WaitFor(IsLogin, std::chrono::milliseconds(200))) return true;
        if (screen.WaitFor(IsMovie, std::chrono::milliseconds(1))) screen.Key(XK_Escape);
    }
    return false;
}

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace program_test
