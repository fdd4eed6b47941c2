#include "demo_screens.h"

namespace {

namespace play_screens_test {

using namespace program_test;

// The demo game in a window of a virtual X server: a right click slides the panel up, the
// panel's menu button opens the in-game menu, and "resume" goes back to the game with the panel.
TEST_F(ProgramTest, TheRightClickSlidesThePanelUpAndItsMenuButtonOpensTheMenu) {
    CProgramFolder& folder = *m_pFolder;
    CScreen& screen = *m_pScreen;

    CChild program;
    ASSERT_TRUE(folder.Run(program, ServerName(), {"SDL_AUDIODRIVER=dummy"}));
    ASSERT_TRUE(SkipToLogin(screen)) << ReadText(folder.Errors());
    ASSERT_TRUE(ClickUntil(screen, 400, 235, IsLogin, IsHome)) // the second player
        << ReadText(folder.Errors());
    ASSERT_TRUE(ClickUntil(screen, 400, 135, IsHome, IsGame)) // new game
        << "the game never showed\n"
        << ReadText(folder.Errors());
    screen.Click(320, 300); // past the intro's walk
    ASSERT_FALSE(screen.WaitFor(IsPanelUp, std::chrono::milliseconds(100)))
        << "the panel showed before the right click";

    ASSERT_TRUE(SlidePanelUp(screen)) << "the right click did not slide the panel up\n"
                                      << ReadText(folder.Errors());
    ASSERT_TRUE(OpenMenu(screen)) << "the menu button did not open the in-game menu\n"
                                  << ReadText(folder.Errors());
    EXPECT_TRUE(ClickUntil(screen, 320, 145, IsMenu, IsPanelUp)) // resume
        << "resuming did not go back to the game\n"
        << ReadText(folder.Errors());
    EXPECT_EQ(program.Wait(std::chrono::milliseconds(500)), -1) << ReadText(folder.Errors());
}

} // namespace play_screens_test
} // namespace
