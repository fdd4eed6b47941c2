#include "demo_screens.h"

namespace {

using namespace program_test;

// The quit question over the home screen: its first button, "yes".
bool IsQuitQuestion(const CCapture& c) {
    return IsHome(c) && IsButton(c.At(295, 321));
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
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_GT(Loudest(audio, heard), 1000) << "no music on the login screen";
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
        ASSERT_TRUE(folder.Run(program, ServerName(), silent));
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
