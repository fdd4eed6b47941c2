// The documentation base in a window of a virtual X server: a game past its intro, continued
// from its autosave, opens the base from the in-game menu and closes it, each way through the
// half-second cross-fade.
// The play in this process first: the X headers that the window tests use define names it has.
#include "game_player.h"
// clang-format off
#include "demo_screens.h"
// clang-format on

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

using namespace program_test;

// The database screens' parchment ("bdfond").
constexpr int kPaperRed = 220, kPaperGreen = 205, kPaperBlue = 170;

bool IsPaper(uint16_t pixel) {
    return Near(pixel, kPaperRed, kPaperGreen, kPaperBlue);
}
// The documentation base at 640 x 480: parchment in the corners, its buttons along the bottom.
bool IsDocumentation(const CCapture& c) {
    // Left of where "Documents" was clicked: the game's pointer is drawn there.
    return c.width == 640 && IsPaper(c.At(10, 10)) && IsPaper(c.At(630, 10)) &&
           IsPaper(c.At(300, 200));
}
// A frame of the cross-fade between black (the menu's background, then the closing's black) and
// the parchment: the corner on its way, neither end. A 16-bit level below 16 of 255 counts as
// black, one within 16 of the parchment's as there.
bool IsHalfWay(const CCapture& c) {
    if (c.width != 640) return false;
    const uint16_t corner = c.At(10, 10);
    const int red = Red(corner);
    return red > 16 && red < kPaperRed - 16 && !IsButton(c.At(320, 145)) &&
           std::abs(red * kPaperGreen / kPaperRed - Green(corner)) <= 12;
}
// The home screen with a game to continue: "continue" at 170 to 199 is a button, not greyed.
bool IsHomeWithAGame(const CCapture& c) {
    return IsHome(c) && IsButton(c.At(400, 185));
}

// Clicks at a point watching the screen from the press on, for a picture that `test` accepts
// within ten seconds; whether one showed. A click the game did not take is clicked again while
// the screen still shows `before`.
bool ClickWatching(CScreen& screen, int x, int y,
                   const std::function<bool(const CCapture&)>& before,
                   const std::function<bool(const CCapture&)>& test) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        screen.Press(x, y);
        const bool seen = screen.WaitFor(test, std::chrono::milliseconds(400));
        screen.Release();
        if (screen.WaitFor(test, std::chrono::seconds(10)) || seen) return true;
        if (!screen.WaitFor(before, std::chrono::seconds(1))) return false;
    }
    return false;
}

// Plays the demo in this process, in a child of its own, up to the game after the intro, and
// quits it from the in-game menu so that the game is saved as the player's autosave; the
// child's exit code (0 when the autosave was written).
int MakeAutosave(const CProgramFolder& folder) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid > 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    game_play::UsePlayFolders(folder.Root());
    // A play that fails where the program goes on (back to the home screen) ends here.
    ::alarm(300);
    fs::current_path(folder.Demo());

    using namespace game_play;
    CPlayer player(NewSnapshotFolder());
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); }, [&] { player.ClickWidget(100101); });
    player.Add(
        "the home screen", [] { return ScreenIs("Acc28"); }, [&] { player.ClickWidget(100101); });
    player.Add(
        "past the walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && Game()->m_SceneStep >= 1; },
        [&] { player.ClickAt(320, 240); });
    EndTheIntroByItsCelticChoice(player);
    // The right click is taken once the chapter's opening leaves the panel free: clicked again
    // every few seconds until the panel is up.
    int waited = 0;
    player.Add(
        "the panel",
        [&] {
            if (!Game() || Game()->GetState() != CGame::kPlay || !Game()->GetHud()) return false;
            if (Game()->GetHud()->IsInfoPanelOpen() && !Game()->GetHud()->IsInfoPanelSliding())
                return true;
            if (waited++ % 40 == 0 && !Game()->GetHud()->IsInfoPanelSliding())
                player.ClickAt(320, 240, 1);
            return false;
        },
        [&] { player.ClickNamedWidget("IDBOUTONMENU"); });
    player.Add(
        "the in-game menu", [] { return ScreenIs("MJe26"); }, [&] { player.ClickWidget(100104); });
    const fs::path archive = folder.Demo() / "Archive";
    // Back home the game is saved: the child's work is done.
    player.Add(
        "home after the quit", [&] { return !Game() && ScreenIs("Acc28"); },
        [&] { ::_exit(AutosaveExists(archive) ? 0 : 3); });
    CPlayClock clock;
    CPlayHost* host = nullptr;
    int code = 1;
    try {
        code = RunProgram(player, clock, host);
    } catch (...) {
        code = 2;
    }
    if (host)
        for (const std::string& message : host->GetMessages())
            std::fprintf(stderr, "%s\n", message.c_str());
    ::_exit(code == 0 && AutosaveExists(archive) ? 0 : 3);
}

TEST_F(ProgramTest, TheDocumentationBaseOpensAndClosesThroughItsCrossFade) {
    CProgramFolder& folder = *m_pFolder;
    CScreen& screen = *m_pScreen;
    ASSERT_EQ(MakeAutosave(folder), 0) << "the demo could not be played past its intro";

    CChild program;
    ASSERT_TRUE(folder.Run(program, ServerName(), {"SDL_AUDIODRIVER=dummy"}));
    ASSERT_TRUE(SkipToLogin(screen)) << ReadText(folder.Errors());
    // The first player, who played the intro.
    ASSERT_TRUE(ClickUntil(screen, 400, 165, IsLogin, IsHomeWithAGame))
        << "no game to continue\n"
        << ReadText(folder.Errors());
    ASSERT_TRUE(ClickUntil(screen, 400, 185, IsHomeWithAGame, IsGame)) // continue
        << "the game never showed\n"
        << ReadText(folder.Errors());
    ASSERT_TRUE(SlidePanelUp(screen)) << ReadText(folder.Errors());
    ASSERT_TRUE(OpenMenu(screen)) << ReadText(folder.Errors());

    // "Documents": the menu's black fades into the base's page over half a second, watched
    // from the button's press on.
    EXPECT_TRUE(ClickWatching(screen, 320, 195, IsMenu, IsHalfWay))
        << "no frame of the opening cross-fade\n"
        << ReadText(folder.Errors());
    ASSERT_TRUE(screen.WaitFor(IsDocumentation, kScreenLimit))
        << "the documentation base did not open\n"
        << ReadText(folder.Errors());
    // "Close": the page fades to black, and the game takes the screen again.
    EXPECT_TRUE(ClickWatching(screen, 590, 445, IsDocumentation, IsHalfWay))
        << "no frame of the closing cross-fade\n"
        << ReadText(folder.Errors());
    EXPECT_TRUE(screen.WaitFor(IsGame, kScreenLimit))
        << "closing the base did not go back to the game\n"
        << ReadText(folder.Errors());
    EXPECT_EQ(program.Wait(std::chrono::milliseconds(500)), -1) << ReadText(folder.Errors());
}

} // namespace
