// A person's route through the demo in a window of a virtual X server, with the mouse and the
// keyboard only: every screen is told by its picture, every click aimed at what the screen shows,
// and a picture of each screen is kept as the route passes it.
#include "demo_screens.h"

#include "testing/tga_writer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace program_test;

// The pictures of one route, beside the other tests' (kept after the test for a person to see).
class CRouteAlbum {
public:
    CRouteAlbum()
        : m_Folder(fs::temp_directory_path() / "oathvale-route-snapshots" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    // Keeps the window's picture under the next number and that name.
    void Keep(CScreen& screen, const std::string& name) {
        CCapture capture;
        for (const Window window : BigWindows(screen.Get()))
            if ((capture = Capture(screen.Get(), window)).width > 0) break;
        if (capture.width == 0) return;
        CTgaWriterPicture picture;
        picture.pixelDepth = 24;
        picture.width = static_cast<uint16_t>(capture.width);
        picture.height = static_cast<uint16_t>(capture.height);
        for (const uint16_t pixel : capture.pixels)
            picture.pixels.push_back(uint32_t(Red(pixel)) << 16 | uint32_t(Green(pixel)) << 8 |
                                     uint32_t(Blue(pixel)));
        char number[8];
        std::snprintf(number, sizeof number, "%02d-", ++m_Count);
        const fs::path file = m_Folder / (number + name + ".tga");
        std::ofstream(file, std::ios::binary) << BuildTga(picture);
        m_Kept.push_back(name);
    }
    const std::vector<std::string>& GetKept() const { return m_Kept; }

private:
    fs::path m_Folder;
    int m_Count = 0;
    std::vector<std::string> m_Kept;
};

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
// front end, as a person clicks through it.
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
        album.Keep(screen, shown ? std::string(name) : std::string("not-") + name);
        return shown;
    };

    ASSERT_TRUE(SkipToLogin(screen)) << ReadText(folder.Errors());
    album.Keep(screen, "login");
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
    album.Keep(screen, "voices-volume-lowered");
    ASSERT_TRUE(reach(400, 415, IsVolume, IsOptions, "options-after-volume")) // OK
        << ReadText(folder.Errors());
    ASSERT_TRUE(reach(400, 545, IsOptions, IsHome, "home-after-options")) // close
        << ReadText(folder.Errors());

    ASSERT_TRUE(reach(400, 335, IsHome, IsCredits, "credits")) // Credits
        << ReadText(folder.Errors());
    // The text comes in from below, a pixel a frame.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    album.Keep(screen, "credits-scrolled");
    ASSERT_TRUE(reach(400, 545, IsCredits, IsHome, "home-after-credits")) // close
        << ReadText(folder.Errors());

    ASSERT_TRUE(reach(400, 135, IsHome, IsGame, "new-game")) // New game
        << ReadText(folder.Errors());
    EXPECT_EQ(program.Wait(std::chrono::milliseconds(500)), -1) << ReadText(folder.Errors());
    EXPECT_EQ(ReadText(folder.Errors()).find("Error"), std::string::npos)
        << ReadText(folder.Errors());
}

} // namespace
