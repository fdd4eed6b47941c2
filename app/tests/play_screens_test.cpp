#include "demo_screens.h"

namespace {

using namespace program_test;

// The game at its default 640 x 480: the panorama drawn above, where the screens are black.
bool IsGame(const CCapture& c) {
    return c.width == 640 && c.height == 480 && c.At(320, 60) != 0 && !IsButton(c.At(320, 145));
}
// The Celtic side's panel (the demo's "Cinvent" picture: one green, a gold frame) along the
// frame's bottom: on its way up when its green fills row `row`, whole once its top edge is at 360.
bool IsPanelAt(const CCapture& c, int row, bool edge) {
    if (!IsGame(c)) return false;
    for (int x = 60; x < 560; x += 25) {
        if (!Near(c.At(x, row), 50, 80, 50, 10)) return false;
        if (edge && !Near(c.At(x, 360), 200, 170, 90, 10)) return false;
    }
    return true;
}
bool IsPanelRising(const CCapture& c) {
    return IsPanelAt(c, 476, false);
}
bool IsPanelUp(const CCapture& c) {
    return IsPanelAt(c, 440, true);
}
// The in-game menu: "resume" at 130 to 159 over a black screen.
bool IsMenu(const CCapture& c) {
    return c.width == 640 && IsButton(c.At(320, 145)) && c.At(10, 10) == 0;
}

// The demo game in a window of a virtual X server: a right click slides the panel up, the
// panel's menu button opens the in-game menu, and "resume" goes back to the game with the panel.
TEST(ProgramTest, TheRightClickSlidesThePanelUpAndItsMenuButtonOpensTheMenu) {
    CVirtualDisplay server;
    std::string reason;
    if (!server.Start(reason)) GTEST_SKIP() << "no X server could be started: " << reason;
    CProgramFolder folder("play-screens");
    ASSERT_TRUE(folder.WriteDemo());
    CScreen screen(server.GetName());
    ASSERT_NE(screen.Get(), nullptr);
    if (!screen.HasTestExtension()) GTEST_SKIP() << "the X server has no test extension";

    CChild program;
    ASSERT_TRUE(folder.Run(program, server.GetName(), {"SDL_AUDIODRIVER=dummy"}));
    ASSERT_TRUE(SkipToLogin(screen)) << ReadText(folder.Errors());
    screen.Click(400, 235); // the second player
    ASSERT_TRUE(screen.WaitFor(IsHome, std::chrono::seconds(10))) << ReadText(folder.Errors());
    screen.Click(400, 135); // new game
    ASSERT_TRUE(screen.WaitFor(IsGame, std::chrono::seconds(30))) << "the game never showed\n"
                                                                  << ReadText(folder.Errors());
    screen.Click(320, 300); // past the intro's walk
    ASSERT_FALSE(screen.WaitFor(IsPanelUp, std::chrono::milliseconds(100)))
        << "the panel showed before the right click";

    // While the intro's walk runs a right click only marks the click: the game takes one once
    // the walk is over. Another click is sent only while the panel has not begun to rise, since
    // each one the game takes turns the slide round.
    bool rising = false;
    for (int attempt = 0; attempt < 8 && !rising; ++attempt) {
        screen.Click(320, 240, 3);
        rising = screen.WaitFor(IsPanelRising, std::chrono::seconds(3));
    }
    const bool up = rising && screen.WaitFor(IsPanelUp, std::chrono::seconds(10));
    ASSERT_TRUE(up) << "the right click did not slide the panel up\n" << ReadText(folder.Errors());
    // The panel's menu button; a click lost in a slow frame is clicked again, as a player would.
    bool menu = false;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
        screen.Click(610, 400);
        menu = screen.WaitFor(IsMenu, std::chrono::seconds(5));
    }
    ASSERT_TRUE(menu) << "the menu button did not open the in-game menu\n"
                      << ReadText(folder.Errors());
    screen.Click(320, 145); // resume
    EXPECT_TRUE(screen.WaitFor(IsPanelUp, std::chrono::seconds(10)))
        << "resuming did not go back to the game\n"
        << ReadText(folder.Errors());
    EXPECT_EQ(program.Wait(std::chrono::milliseconds(500)), -1) << ReadText(folder.Errors());
}

} // namespace
