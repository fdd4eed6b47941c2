#include "demo_screens.h"

namespace {

namespace start_screens_test {

using namespace program_test;

// The quit question in its frame over the home screen: its first button, "yes".
bool IsQuitQuestion(const CCapture& c) {
    return c.width >= 800 && IsButton(c.At(210, 315)) && IsButton(c.At(590, 315)) &&
           !IsButton(c.At(400, 315));
}

// The program on the demo, in a window of a virtual X server, driven by clicks: the login screen
// leads to home (the home music playing from the login screen on), and "new game" starts the game
// process, which runs on. On a second run, quit confirmed in the message box ends the program with
// exit code 0.
TEST_F(ProgramTest, ClicksLeadFromLoginToANewGameAndAConfirmedQuitEndsTheProgram) {
    CProgramFolder& folder = *m_pFolder;
    CScreen& screen = *m_pScreen;
    const std::vector<std::string> silent = {"SDL_AUDIODRIVER=dummy"};

    {
        // SDL's disk driver writes what the program plays to a file.
        const fs::path audio = folder.Root() / "audio.raw";
        CChild program;
        ASSERT_TRUE(folder.Run(program, ServerName(),
                               {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio.string()}));
        // The logo movie plays first, then the login screen opens with the home music.
        ASSERT_TRUE(SkipToLogin(screen)) << "the login screen never showed\n"
                                         << ReadText(folder.Errors());
        const auto heard = static_cast<std::streamoff>(fs::file_size(audio));
        EXPECT_TRUE(WaitForSound(audio, heard, 1000, kScreenLimit))
            << "no music on the login screen";
        ASSERT_TRUE(ClickUntil(screen, 400, 235, IsLogin, IsHome)) // the second player
            << "the home screen never showed\n"
            << ReadText(folder.Errors());
        EXPECT_TRUE(ClickUntil(screen, 400, 135, IsHome, // new game
                               [](const CCapture& c) { return !IsHome(c) && !IsLogin(c); }))
            << "the home screen stayed";
        // The game process runs: the program neither ends nor stops on an error.
        EXPECT_EQ(program.Wait(std::chrono::seconds(3)), -1) << ReadText(folder.Errors());
        EXPECT_EQ(ReadText(folder.Errors()).find("Error"), std::string::npos)
            << ReadText(folder.Errors());
    }
    {
        CChild program;
        ASSERT_TRUE(folder.Run(program, ServerName(), silent));
        // The first run was stopped from outside, so the second opens on the login screen too.
        ASSERT_TRUE(SkipToLogin(screen));
        ASSERT_TRUE(ClickUntil(screen, 400, 235, IsLogin, IsHome));
        ASSERT_TRUE(ClickUntil(
            screen, 400, 485, [](const CCapture& c) { return IsHome(c) && !IsQuitQuestion(c); },
            IsQuitQuestion)) // quit
            << "no question on quitting";
        // "Yes", clicked again while the question stays.
        int code = -1;
        for (int attempt = 0; attempt < 5 && code < 0; ++attempt) {
            screen.Click(295, 321);
            code = program.Wait(std::chrono::seconds(10));
            if (code < 0 && !screen.WaitFor(IsQuitQuestion, std::chrono::seconds(1)))
                code = program.Wait(kScreenLimit);
        }
        EXPECT_EQ(code, 0) << ReadText(folder.Errors());
    }
}

} // namespace start_screens_test
} // namespace
