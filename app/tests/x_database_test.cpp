// The documentation base in a window of a virtual X server: a game past its intro, continued
// from its autosave, opens the base from the in-game menu and closes it, each way through the
// half-second cross-fade.
#include "window_route.h"

#include <algorithm>
#include <vector>

namespace {

namespace x_database_test {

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
    return red > 16 && red < kPaperRed - 16 && !IsButton(c.At(230, 145)) &&
           std::abs(red * kPaperGreen / kPaperRed - Green(corner)) <= 12;
}
// The home screen with a game to continue: "continue" at 170 to 199 is a button, not greyed.
bool IsHomeWithAGame(const CCapture& c) {
    return IsHome(c) && IsButton(c.At(310, 185));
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
    // Each way the fade lasts half a second of the game's clock, which on a loaded machine may
    // pass in a frame or two: a fade not caught is watched again, the base opened anew.
    bool openingSeen = false, closingSeen = false;
    for (int round = 0; round < 3 && !(openingSeen && closingSeen); ++round) {
        ASSERT_TRUE(SlidePanelUp(screen)) << ReadText(folder.Errors());
        ASSERT_TRUE(OpenMenu(screen)) << ReadText(folder.Errors());
        // "Documents": the menu's black fades into the base's page, watched from the button's
        // press on.
        openingSeen = ClickWatching(screen, 320, 195, IsMenu, IsHalfWay) || openingSeen;
        ASSERT_TRUE(screen.WaitFor(IsDocumentation, kScreenLimit))
            << "the documentation base did not open\n"
            << ReadText(folder.Errors());
        // "Close": the page fades to black, and the game takes the screen again.
        closingSeen = ClickWatching(screen, 590, 445, IsDocumentation, IsHalfWay) || closingSeen;
        ASSERT_TRUE(screen.WaitFor(IsGame, kScreenLimit))
            << "closing the base did not go back to the game\n"
            << ReadText(folder.Errors());
    }
    EXPECT_TRUE(openingSeen) << "no frame of the opening cross-fade\n" << ReadText(folder.Errors());
    EXPECT_TRUE(closingSeen) << "no frame of the closing cross-fade\n" << ReadText(folder.Errors());
    EXPECT_EQ(program.Wait(std::chrono::milliseconds(500)), -1) << ReadText(folder.Errors());
}

} // namespace x_database_test
} // namespace
