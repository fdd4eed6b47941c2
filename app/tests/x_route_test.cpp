// A person's route through the demo in a window of a virtual X server, with the mouse and the
// keyboard only: every screen is told by its picture, every click aimed at what the screen shows,
// and a picture of each screen is kept as the route passes it.
// The play's steering first: the X headers that the window tests use define names it has.
#include "game_player.h"
// clang-format off
#include "demo_screens.h"
// clang-format on

#include "window_route.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace x_route_test {

using namespace program_test;

// The front end's screens at 800 x 600, each by the buttons its template places: a button is
// read a few pixels in from its left edge, clear of its words.
bool IsButtonFrom(const CCapture& c, int left, int top) {
    return IsButton(c.At(left + 6, top + 15));
}
bool IsOptions(const CCapture& c) {
    return c.width >= 800 && IsButtonFrom(c, 60, 90) && IsButtonFrom(c, 60, 140) &&
           IsButtonFrom(c, 60, 430) && IsButtonFrom(c, 300, 530) && !IsButtonFrom(c, 300, 120);
}
// A card's list (display or sound): its list's frame and dark page, its OK below it.
bool IsCardList(const CCapture& c) {
    return c.width >= 800 && IsButtonFrom(c, 300, 440) && !IsButtonFrom(c, 60, 90) &&
           Near(c.At(200, 260), 200, 170, 90) && Near(c.At(400, 300), 40, 32, 24);
}
// The voices volume: its minus and plus, square buttons at the slider's two ends, and its OK.
bool IsVolume(const CCapture& c) {
    return c.width >= 800 && IsButton(c.At(273, 252)) && IsButton(c.At(503, 252)) &&
           IsButtonFrom(c, 300, 400) && !IsButtonFrom(c, 60, 90);
}
bool IsCredits(const CCapture& c) {
    return c.width >= 800 && IsButtonFrom(c, 300, 530) && !IsButtonFrom(c, 60, 90) &&
           !IsButtonFrom(c, 300, 120) && !IsButtonFrom(c, 300, 440);
}

// Login, home, the options and each of their screens, the credits, and a new game: the route's
// front end, as a person clicks through it, each click aimed by the game's pointer it shows.
TEST_F(ProgramTest, APersonWalksTheFrontEndToANewGame) {
    CProgramFolder& folder = *m_pFolder;
    CScreen& screen = *m_pScreen;
    CRouteAlbum album;
    CChild program;
    ASSERT_TRUE(folder.Run(program, ServerName(), {"SDL_AUDIODRIVER=dummy"}));
    // Clicks until the screen the click leads to shows (again while the clicked one stays, as
    // a click within one slow frame is not seen); a screen that did not come is kept as what
    // showed instead.
    const auto reach = [&](int x, int y, const std::function<bool(const CCapture&)>& from,
                           const std::function<bool(const CCapture&)>& test, const char* name) {
        const bool shown = ClickUntil(screen, x, y, from, test);
        album.Keep(screen.Get(), shown ? std::string(name) : std::string("not-") + name);
        return shown;
    };

    ASSERT_TRUE(SkipToLogin(screen)) << ReadText(folder.Errors());
    album.Keep(screen.Get(), "login");
    ASSERT_TRUE(reach(400, 165, IsLogin, IsHome, "home")) // Player 1
        << ReadText(folder.Errors());

    ASSERT_TRUE(reach(400, 285, IsHome, IsOptions, "options")) // Options
        << ReadText(folder.Errors());
    ASSERT_TRUE(reach(160, 105, IsOptions, IsCardList, "display")) // Display
        << ReadText(folder.Errors());
    ASSERT_TRUE(reach(400, 455, IsCardList, IsOptions, "options-after-display")) // OK
        << ReadText(folder.Errors());
    ASSERT_TRUE(reach(160, 155, IsOptions, IsCardList, "sound-card")) // Sound card
        << ReadText(folder.Errors());
    ASSERT_TRUE(reach(400, 455, IsCardList, IsOptions, "options-after-sound-card"))
        << ReadText(folder.Errors());
    ASSERT_TRUE(reach(160, 445, IsOptions, IsVolume, "voices-volume")) // Voices volume
        << ReadText(folder.Errors());
    screen.Click(284, 263); // minus
    album.Keep(screen.Get(), "voices-volume-lowered");
    ASSERT_TRUE(reach(400, 415, IsVolume, IsOptions, "options-after-volume")) // OK
        << ReadText(folder.Errors());
    ASSERT_TRUE(reach(400, 545, IsOptions, IsHome, "home-after-options")) // close
        << ReadText(folder.Errors());

    ASSERT_TRUE(reach(400, 335, IsHome, IsCredits, "credits")) // Credits
        << ReadText(folder.Errors());
    // The text comes in from below, a pixel a frame.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    album.Keep(screen.Get(), "credits-scrolled");
    ASSERT_TRUE(reach(400, 545, IsCredits, IsHome, "home-after-credits")) // close
        << ReadText(folder.Errors());

    ASSERT_TRUE(reach(400, 135, IsHome, IsGame, "new-game")) // New game
        << ReadText(folder.Errors());
    EXPECT_EQ(program.Wait(std::chrono::milliseconds(500)), -1) << ReadText(folder.Errors());
    EXPECT_EQ(ReadText(folder.Errors()).find("Error"), std::string::npos)
        << ReadText(folder.Errors());
    // Every click was aimed with the game's pointer seen on its point.
    EXPECT_EQ(screen.GetMissedAims(), std::vector<std::string>{});
}

// The route in the game, played by a person at the window: a new game, the intro's walk skipped
// by a click on the hero, the keeper reached with the arrows and greeted with the action key, his
// lines gone through with Enter, the cross picked from the ground, the keeper greeted again and
// the panel raised by a right click on him with the cross on it, which the person clicks to give
// it; the keeper's thanks, and the first chapter on the side the gift chose.
// Played in a child process of its own, which is the program on its window host: the person's
// eyes are the game's state read after each frame the program shows (where the hero and the
// others stand, which screen is up, where the game draws its pointer), his hands the X server's
// test extension.
void AddTheIntroRoute(game_play::CPlayer& player, game_play::CSteering& steering,
                      game_play::CPlayHost*&) {
    using namespace game_play;
    NewGamePlayedToTheChapter(player, steering);
    // The intro over: the first chapter, on the Christian side the cross chose. Read once in the
    // frame the chapter shows: the game sets the side and opens the quest and its first chapter
    // in the one turn that starts the play, and the cross went with the gift, seconds before.
    player.Add(
        "the first chapter",
        [] {
            return Game() && Game()->GetState() == CGame::kPlay &&
                   Game()->GetEngine()->GetChapter() == 1;
        },
        [&player] {
            if (Game()->GetEngine()->GetQuest() != 5 || Game()->GetSide() != 1 ||
                Game()->GetEngine()->OwnsItem(CGame::kHero, 0, 145))
                player.Fail("the intro did not end by the gift of the cross");
            // The new chapter opens from black through the iris.
            player.Wait(25);
        });
    // The route's end, once the chapter shows.
    player.Add(
        "the route's end", [] { return true; }, [] {});
}

// After a motion, a button or a press the hands wait a moment, and a longer one for the answer.
constexpr CHandsPace kIntroPace{0, std::chrono::milliseconds(120), std::chrono::milliseconds(200)};

TEST_F(ProgramTest, APersonPlaysTheIntroInAWindowToItsEnd) {
    CRouteAlbum album;
    EXPECT_EQ(RunInChild([&] {
                  PlayTheRouteInTheWindow(*m_pFolder, ServerName(), album, kIntroPace,
                                          AddTheIntroRoute, [] { return 0; });
              }),
              0)
        << ReadText(m_pFolder->Errors());
}

} // namespace x_route_test
} // namespace
