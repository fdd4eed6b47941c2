#pragma once

// The demo's screens as the program's tests see them in a window: told apart by a few pixels of
// the demo's own pictures.
#include "program_fixture.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <fstream>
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
// The login screen: the first player's button at 150 to 179, nothing where home has its first.
inline bool IsLogin(const CCapture& c) {
    return c.width >= 800 && IsButton(c.At(400, 165)) && !IsButton(c.At(400, 135));
}
// The home screen: "new game" at 120 to 149; "continue" below it is greyed without a save.
inline bool IsHome(const CCapture& c) {
    return c.width >= 800 && IsButton(c.At(400, 135)) && !IsButton(c.At(400, 165));
}
// The logo movie: its colour bars, where the screens are black.
inline bool IsMovie(const CCapture& c) {
    return c.width >= 640 && (Red(c.At(40, 100)) > 100 || Green(c.At(40, 100)) > 100);
}

// Waits for the login screen, skipping the logo movie with Escape as a player may.
inline bool SkipToLogin(CScreen& screen) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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
