// The two displays' pictures of a play are compared only once the other display's play has ended
// in this run of the tests: a suite run again in the same build folder finds the markers of the
// run before, while the other play may be writing its pictures again.
#include "game_player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace display_comparison_test {

using namespace game_play;

TEST(DisplayComparison, TakesOnlyAPlayThatEndedInThisRun) {
    const fs::path root =
        fs::temp_directory_path() / ("oathvale-displays-" + std::to_string(::getpid()));
    const fs::path mine = root / "software", other = root / "device";
    const std::vector<uint32_t> picture = {0x1234, 0x0421, 0x7FFF, 0};
    struct CCase {
        const char* what;
        std::string marker; // none when empty
        bool otherPictures;
        COtherPlay result;
    };
    const CCase cases[] = {
        {"no play on the other display", "", false, COtherPlay::kNone},
        // The other play started again: its folder emptied, its pictures not yet written, and an
        // earlier run's marker put back as if it were left over.
        {"an earlier run's marker", "device\n1 2\n", false, COtherPlay::kNone},
        {"a marker of this run, of the other display", PlayedMarker("software"), true,
         COtherPlay::kNone},
        {"this run's play, ended", PlayedMarker("device"), true, COtherPlay::kEnded},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::create_directories(mine);
        fs::create_directories(other);
        ASSERT_TRUE(WritePicture(mine / "step-01-the-login-screen.tga", picture, 2, 2));
        if (c.otherPictures) {
            ASSERT_TRUE(WritePicture(other / "step-01-the-login-screen.tga", picture, 2, 2));
        }
        if (!c.marker.empty()) std::ofstream(other / "played") << c.marker;
        EXPECT_EQ(CompareDisplayPictures(mine, other, PlayedMarker("device"), {}), c.result);
    }
    fs::remove_all(root);
}

} // namespace display_comparison_test
} // namespace
