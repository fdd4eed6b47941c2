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
// Run in a child process of its own, which is the program on its window host: the person's eyes
// are the game's state read after each frame the program shows (where the hero and the others
// stand, which screen is up, where the game draws its pointer), his hands the X server's test
// extension. The child's exit code: 0 once the route's last step is reached.
[[noreturn]] void PlayInTheWindow(const CProgramFolder& folder, const std::string& server,
                                  CRouteAlbum& album) {
    using namespace game_play;
    const int errors = ::open(folder.Errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errors >= 0) ::dup2(errors, 2);
    UsePlayFolders(folder.Root());
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"OATHVALE_HOST", "sdl"},
                                      {"SDL_VIDEODRIVER", "x11"},
                                      {"SDL_AUDIODRIVER", "dummy"},
                                      {"DISPLAY", server},
                                      {"TMPDIR", (folder.Root() / "tmp").string()}})
        ::setenv(name.c_str(), value.c_str(), 1);
    // A route that stands still fails here.
    ::alarm(400);
    fs::current_path(folder.Demo());
    Display* display = XOpenDisplay(server.c_str());
    if (!display) ::_exit(5);
    CWindowHands hands(display);

    // The play's steps queue their input into a host that only holds it; the hands take it from
    // there after each frame.
    CPlayClock unused;
    CPlayHost held(unused, [] {});
    CPlayHost* queue = &held;
    CPlayer player(folder.Root() / "tmp");
    player.SetHost(queue);
    player.SetFrameBudget(4 * kFrameLimit);
    CSteering steering(queue);
    NewGamePlayedToTheChapter(player, steering);
    // The intro over: the first chapter, on the Christian side the cross chose.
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
        "the route's end", [] { return true; },
        [&] {
            album.Keep(display, "the first chapter shown");
            ::_exit(0);
        });

    // The program on its window host, as main runs it.
    RegisterEntryHooks();
    if (!PlatformStartup()) ::_exit(4);
    auto escape = std::chrono::steady_clock::now();
    auto next = escape;
    bool answered = true;
    size_t kept = 0;
    SetHost(std::make_unique<CWatchedHost>(
        CreateHost("sdl"),
        [&] {
            // The person's hands make one motion or press at a time, a moment apart: the game
            // reads the mouse and the keys once a turn of its world, which may take a few frames,
            // and a move it reads shows the screens the pointer where it was before. He looks
            // again once his hands are done and the game has had a moment to answer.
            const auto now = std::chrono::steady_clock::now();
            if (now < next) return;
            CHostEvent event;
            while (held.PollEvent(event)) {
                hands.Send(event);
                // A key is let go as the player steers; a press, like the pointer's motions and
                // buttons, is held until the game has had a turn to read it, as a press let go
                // within one turn of its world is not seen.
                if (event.kind == CHostEventKind::Key && !event.down) continue;
                next = now + std::chrono::milliseconds(120);
                answered = false;
                return;
            }
            if (!answered) {
                answered = true;
                next = now + std::chrono::milliseconds(200);
                return;
            }
            player.OnFrame();
            // A picture at each step.
            if (player.GetReached().size() != kept) {
                kept = player.GetReached().size();
                album.Keep(display, player.GetReached().back());
            }
        },
        [&] {
            // The logo movie: Escape, pressed again if it goes on.
            if (std::chrono::steady_clock::now() < escape) return;
            escape = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            CHostEvent key = CPlayHost::Event(CHostEventKind::Key);
            key.scanCode = 1;
            key.down = true;
            hands.Send(key);
            key.down = false;
            hands.Send(key);
        }));
    char program[] = "VALEOATH.EXE";
    char* arguments[] = {program, nullptr};
    int code = 1;
    try {
        code = GetApplication().Run(1, arguments);
    } catch (...) {
        code = 2;
    }
    for (const std::string& step : player.GetReached())
        std::fprintf(stderr, "reached: %s\n", step.c_str());
    std::fflush(stderr);
    ::_exit(code == 0 && player.GetReached().size() == player.GetStepCount() ? 0 : 3);
}

int PlayTheGameInTheWindow(const CProgramFolder& folder, const std::string& server,
                           CRouteAlbum& album) {
    return RunInChild([&] { PlayInTheWindow(folder, server, album); });
}

TEST_F(ProgramTest, APersonPlaysTheIntroInAWindowToItsEnd) {
    CRouteAlbum album;
    EXPECT_EQ(PlayTheGameInTheWindow(*m_pFolder, ServerName(), album), 0)
        << ReadText(m_pFolder->Errors());
}

} // namespace
