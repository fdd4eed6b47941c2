#include "program_fixture.h"

#include <X11/keysym.h>

#include <fstream>
#include <sstream>

namespace {

using namespace program_test;

// The demo's screens, told apart by their buttons' fill (the demo's "ecbouton" picture).
bool IsButton(uint16_t pixel) {
    return std::abs(Red(pixel) - 82) <= 8 && std::abs(Green(pixel) - 65) <= 8 &&
           std::abs(Blue(pixel) - 41) <= 8;
}
// The login screen: the first player's button at 150 to 179, nothing where home has its first.
bool IsLogin(const CCapture& c) {
    return c.width >= 800 && IsButton(c.At(400, 165)) && !IsButton(c.At(400, 135));
}
// The home screen: "new game" at 120 to 149; "continue" below it is greyed without a save.
bool IsHome(const CCapture& c) {
    return c.width >= 800 && IsButton(c.At(400, 135)) && !IsButton(c.At(400, 165));
}
// The logo movie: its colour bars, where the screens are black.
bool IsMovie(const CCapture& c) {
    return c.width >= 640 && (Red(c.At(40, 100)) > 100 || Green(c.At(40, 100)) > 100);
}
// The quit question over the home screen: its first button, "yes".
bool IsQuitQuestion(const CCapture& c) {
    return IsHome(c) && IsButton(c.At(295, 321));
}

// Waits for the login screen, skipping the logo movie with Escape as a player may.
bool SkipToLogin(CScreen& screen) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (screen.WaitFor(IsLogin, std::chrono::milliseconds(200))) return true;
        if (screen.WaitFor(IsMovie, std::chrono::milliseconds(1))) screen.Key(XK_Escape);
    }
    return false;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program on the demo, in a window of a virtual X server, driven by clicks: the login screen
// leads to home, and "new game" starts the game process, which runs on. On a second run, quit
// confirmed in the message box ends the program with exit code 0.
TEST(ProgramTest, ClicksLeadFromLoginToANewGameAndAConfirmedQuitEndsTheProgram) {
    CVirtualDisplay server;
    std::string reason;
    if (!server.Start(reason)) GTEST_SKIP() << "no X server could be started: " << reason;
    CProgramFolder folder("start-screens");
    ASSERT_TRUE(folder.WriteDemo());
    CScreen screen(server.GetName());
    ASSERT_NE(screen.Get(), nullptr);
    if (!screen.HasTestExtension()) GTEST_SKIP() << "the X server has no test extension";
    const std::vector<std::string> silent = {"SDL_AUDIODRIVER=dummy"};

    {
        CChild program;
        ASSERT_TRUE(folder.Run(program, server.GetName(), silent));
        // The logo movie plays first, then the login screen opens.
        ASSERT_TRUE(SkipToLogin(screen)) << "the login screen never showed\n"
                                         << ReadText(folder.Errors());
        screen.Click(400, 235); // the second player
        ASSERT_TRUE(screen.WaitFor(IsHome, std::chrono::seconds(10)))
            << "the home screen never showed\n"
            << ReadText(folder.Errors());
        screen.Click(400, 135); // new game
        EXPECT_TRUE(screen.WaitFor([](const CCapture& c) { return !IsHome(c) && !IsLogin(c); },
                                   std::chrono::seconds(10)))
            << "the home screen stayed";
        // The game process runs: the program neither ends nor stops on an error.
        EXPECT_EQ(program.Wait(std::chrono::seconds(3)), -1) << ReadText(folder.Errors());
        EXPECT_EQ(ReadText(folder.Errors()).find("Error"), std::string::npos)
            << ReadText(folder.Errors());
    }
    {
        CChild program;
        ASSERT_TRUE(folder.Run(program, server.GetName(), silent));
        // The first run was stopped from outside, so the second opens on the login screen too.
        ASSERT_TRUE(SkipToLogin(screen));
        screen.Click(400, 235);
        ASSERT_TRUE(screen.WaitFor(IsHome, std::chrono::seconds(10)));
        screen.Click(400, 485); // quit
        ASSERT_TRUE(screen.WaitFor(IsQuitQuestion, std::chrono::seconds(10)))
            << "no question on quitting";
        screen.Click(295, 321); // yes
        EXPECT_EQ(program.Wait(std::chrono::seconds(10)), 0) << ReadText(folder.Errors());
    }
}

} // namespace
