#include "program_fixture.h"
#include "testing/zqv_movie_writer.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

namespace logo_movie_test {

using namespace program_test;

// Where the logo's picture lies in the capture: its white band is the first run of exactly 640
// white pixels, 200 rows below the picture's top.
bool FindLogo(const CCapture& capture, int& left, int& top) {
    for (int y = 200; y + 280 <= capture.height; ++y)
        for (int x = 0; x < capture.width;) {
            int run = 0;
            while (x + run < capture.width && capture.At(x + run, y) == 0xFFFF) ++run;
            if (run == 640) {
                left = x;
                top = y - 200;
                return true;
            }
            x += run + 1;
        }
    return false;
}

// The picture of the movie the capture shows from its top row to the band's end, or -1.
int ShownPicture(const CCapture& capture, const std::vector<std::vector<uint16_t>>& pictures) {
    int left = 0, top = 0;
    if (!FindLogo(capture, left, top)) return -1;
    for (size_t n = 0; n < pictures.size(); ++n) {
        bool same = true;
        for (int y = 0; y < 280 && same; ++y)
            same = std::equal(pictures[n].begin() + y * 640, pictures[n].begin() + (y + 1) * 640,
                              capture.pixels.begin() + (top + y) * capture.width + left);
        if (same) return int(n);
    }
    return -1;
}

// The program on the demo installation, in a window of a virtual X server, plays the logo
// movie at start-up: a picture of it shows in the window as decoded, and its sound reaches the
// audio driver (SDL's disk driver, writing what it is given to a file).
TEST_F(ProgramTest, PlaysTheLogoMovieInAWindowWithItsSound) {
    CProgramFolder& folder = *m_pFolder;
    const fs::path audio = folder.Root() / "audio.raw";
    CChild program;
    ASSERT_TRUE(folder.Run(program, ServerName(),
                           {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio.string()}));
    Display* display = XOpenDisplay(ServerName().c_str());
    ASSERT_NE(display, nullptr);
    // The program may close a window between the listing and the reading: not an error here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    const std::vector<std::vector<uint16_t>> pictures = DemoLogoPictures(30);
    int shown = -1;
    const auto limit = std::chrono::steady_clock::now() + kScreenLimit;
    while (shown < 0 && std::chrono::steady_clock::now() < limit) {
        for (const Window window : BigWindows(display))
            if (shown < 0) shown = ShownPicture(Capture(display, window), pictures);
        if (shown < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(display);
    EXPECT_GE(shown, 0) << "no picture of the logo movie was seen in a window";
    EXPECT_TRUE(WaitForSound(audio, 0, 1000, kScreenLimit))
        << "the movie's tone did not reach the audio driver";
    program.Stop();
}

} // namespace logo_movie_test
} // namespace
