// The program on the headless host ends by itself at a frame limit wherever it stands: during the
// logo movie, on the login screen and on the home screen, with code 0, within a minute, and with
// the frame of the limit written to the snapshot file.
//
// The play's header comes before the window tests' one, whose Xlib macros clash with its names.
#include "game_player.h"

#include "demo_screens.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace frame_limit_test {

using namespace game_play;

// A snapshot (24-bit TGA, first row at the top) brought back to R5G6B5; empty when unreadable.
program_test::CCapture ReadSnapshot(const fs::path& file) {
    program_test::CCapture capture;
    std::ifstream in(file, std::ios::binary);
    unsigned char header[18] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[16] != 24)
        return capture;
    const int width = header[12] | header[13] << 8, height = header[14] | header[15] << 8;
    std::vector<unsigned char> bgr(size_t(width) * size_t(height) * 3);
    if (!in.read(reinterpret_cast<char*>(bgr.data()), std::streamsize(bgr.size()))) return capture;
    capture.width = width;
    capture.height = height;
    for (size_t i = 0; i < bgr.size(); i += 3)
        capture.pixels.push_back(
            uint16_t((bgr[i + 2] >> 3) << 11 | (bgr[i + 1] >> 2) << 5 | bgr[i] >> 3));
    return capture;
}

struct CLimitCase {
    const char* where;
    int frames;
    bool logoMovie;
    bool (*shows)(const program_test::CCapture&); // null: any picture
};

// The `oathvale` program itself on a fresh demo. The limit's quit during the movie stops the
// movie first (its threads must not meet the program's shutdown); the movie ends by itself,
// its sound played out by the host's own audio clock; the login screen's music is deleted once.
TEST(FrameLimit, TheProgramOnTheHeadlessHostEndsByItselfWithItsSnapshot) {
    const CLimitCase cases[] = {
        {"as the logo movie starts, before its sound", 5, true, nullptr},
        {"during the logo movie", 20, true, program_test::IsMovie},
        {"on the login screen past the logo movie", 300, true, program_test::IsLogin},
        {"on the login screen of a demo without the logo movie", 50, false, program_test::IsLogin},
    };
    for (const CLimitCase& limit : cases) {
        SCOPED_TRACE(limit.where);
        program_test::CProgramFolder folder("frame-limit");
        ASSERT_TRUE(folder.WriteDemo());
        if (!limit.logoMovie) fs::remove(folder.Demo() / "Movies" / "LogoK.zqv");
        program_test::CChild program;
        ASSERT_TRUE(
            folder.Run(program, "",
                       {"OATHVALE_HOST=headless", "OATHVALE_FRAMES=" + std::to_string(limit.frames),
                        "OATHVALE_SNAPSHOT=shot.tga"}));
        EXPECT_EQ(program.Wait(2 * program_test::kScreenLimit), 0)
            << program_test::ReadText(folder.Errors());
        const program_test::CCapture shot = ReadSnapshot(folder.Demo() / "shot.tga");
        ASSERT_EQ(shot.width, 800) << "no snapshot";
        if (limit.shows) {
            EXPECT_TRUE(limit.shows(shot));
        }
    }
}

// The home screen needs a click on the login screen: the program's wiring runs on the play's
// host in a child process, whose quit at the limit ends it as the program's would.
TEST_F(GamePlayTest, AFrameLimitReachedOnTheHomeScreenEndsTheProgramWithItsSnapshot) {
    const fs::path snapshot = m_Root / "home.tga";
    ::setenv("OATHVALE_SNAPSHOT", snapshot.c_str(), 1);
    CPlayer player(m_Snapshots);
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); }, [&] { player.ClickWidget(100101); });
    player.Add(
        "the home screen", [] { return ScreenIs("Acc28"); },
        [&] { m_pHost->SetFrameLimit(m_pHost->GetFrames().GetFrameCount() + 3); });
    // Only the limit ends the play: past its last step the play would end the program itself.
    player.Add(
        "the end at the limit", [] { return false; }, [] {});
    EXPECT_EXIT(
        {
            ::alarm(120);
            std::exit(Play(player));
        },
        ::testing::ExitedWithCode(0), "");
    const program_test::CCapture shot = ReadSnapshot(snapshot);
    ASSERT_EQ(shot.width, 800) << "no snapshot";
    EXPECT_TRUE(program_test::IsHome(shot));
}

} // namespace frame_limit_test
} // namespace
