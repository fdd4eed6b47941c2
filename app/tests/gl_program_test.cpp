#include "demo_screens.h"

namespace {

namespace gl_program_test {

using namespace program_test;

// The demo in a window of a virtual X server, with the acceleration option and the device's offer
// at their defaults (on): the front end runs on the Direct3D display, a new game's scene renderer
// sets the OpenGL device up on the window's context and the game's frames, panorama and meshes,
// come through it, moving as the intro plays. How those frames agree with the software
// display's is the in-process test's (gl_game_test), where one world state is drawn on both.
TEST_F(ProgramTest, WithAccelerationTheGameIsDrawnThroughOpenGL) {
    CProgramFolder& folder = *m_pFolder;
    CScreen& screen = *m_pScreen;

    CChild program;
    ASSERT_TRUE(folder.Run(program, ServerName(), {"SDL_AUDIODRIVER=dummy", "OATHVALE_DEBUG=1"}));
    ASSERT_TRUE(SkipToLogin(screen)) << ReadText(folder.Errors());
    const char* noContext = "CDirectDrawWindow::CreateD3DDevice : ";
    if (const std::string errors = ReadText(folder.Errors());
        errors.find(noContext) != std::string::npos)
        GTEST_SKIP() << "no OpenGL context: " << errors.substr(errors.find(noContext));
    ASSERT_TRUE(ClickUntil(screen, 400, 235, IsLogin, IsHome)) // the second player
        << ReadText(folder.Errors());
    CCapture first;
    ASSERT_TRUE(ClickUntil(screen, 400, 135, IsHome, // new game
                           [&](const CCapture& c) {
                               first = c;
                               return IsGame(c);
                           }))
        << "the game never showed\n"
        << ReadText(folder.Errors());
    // The world's scene renderer, built on a Direct3D display, sets the device up (the first
    // frames of a new game may be the area's title picture).
    bool setUp = false;
    for (int wait = 0; wait < 5 * kScreenLimit.count() && !setUp; ++wait) {
        setUp = ReadText(folder.Errors()).find("D3DTEXOPCAPS_MODULATE2X") != std::string::npos;
        if (!setUp) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(setUp) << ReadText(folder.Errors());
    EXPECT_TRUE(screen.WaitFor(
        [&](const CCapture& c) { return IsGame(c) && c.pixels != first.pixels; }, kScreenLimit))
        << "the game's frames stood still";
    EXPECT_EQ(program.Wait(std::chrono::milliseconds(200)), -1) << ReadText(folder.Errors());
    EXPECT_EQ(ReadText(folder.Errors()).find("Error"), std::string::npos)
        << ReadText(folder.Errors());
}

} // namespace gl_program_test
} // namespace
