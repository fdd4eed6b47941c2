// Every step of a play ends: a step that waits past its time, of the play or of the machine,
// fails with its name, what the play last saw and how long it waited, which a route's album is
// told so that it keeps the last picture; the steps reached tell what each took.
#include "game_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace step_limits_test {

using namespace game_play;

// The player's frames, one after another until the play fails or `frames` have passed: the
// failure's text, empty when none came.
std::string FramesUntilFailure(CPlayer& player, int frames,
                               std::chrono::milliseconds each = std::chrono::milliseconds(0)) {
    try {
        for (int i = 0; i < frames; ++i) {
            player.OnFrame();
            std::this_thread::sleep_for(each);
        }
    } catch (const std::runtime_error& failure) {
        return failure.what();
    }
    return "";
}

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A play of three steps whose second waits for what never comes, within `limits`; what the play
// sees is told as "the hero at x 320", and the failure handed to the route's album is kept.
struct CNeverPlay {
    explicit CNeverPlay(CStepLimits limits) : player(fs::temp_directory_path()) {
        player.SetSight([] { return std::string("the hero at x 320"); });
        player.SetOnFailure([this](const std::string& failure) { kept.push_back(failure); });
        player.Add(
            "the first", [] { return true; }, [] {});
        player.Add(
            "the offer that never comes", [] { return false; }, [] {}, limits);
        player.Add(
            "the end of the talk", [] { return true; }, [] {});
    }
    CPlayer player;
    std::vector<std::string> kept;
};

TEST(StepLimitsTest, AStepPastItsPlayTimeFailsWithItsNameAndWhatTheRouteLastSaw) {
    // Under three seconds of play: 25 frames of 120 ms after the first step's.
    CNeverPlay play({2.95, 0.0});
    const std::string failure = FramesUntilFailure(play.player, 1000);
    EXPECT_TRUE(Holds(failure, "the step ran out of play time (2.95 s)")) << failure;
    EXPECT_TRUE(Holds(failure, "waiting for \"the offer that never comes\"")) << failure;
    EXPECT_TRUE(Holds(failure, "it last saw the hero at x 320")) << failure;
    EXPECT_EQ(play.player.GetFrames(), 1 + 25);
    EXPECT_EQ(play.player.GetFailure(), failure);
    EXPECT_EQ(play.kept, std::vector<std::string>{failure});
    EXPECT_EQ(play.player.GetReached(), std::vector<std::string>{"the first"});
    // A failed play stays over.
    EXPECT_EQ(FramesUntilFailure(play.player, 10), "");
}

TEST(StepLimitsTest, AStepPastItsTimeOnTheMachinesClockFailsWithItsNameWhateverThePlaysTime) {
    // Frames of 20 ms on the machine (of 120 ms of play): the step's 0.2 s of the machine run
    // out long before its three minutes of play.
    CNeverPlay play({0.0, 0.2});
    const auto begun = std::chrono::steady_clock::now();
    const std::string failure = FramesUntilFailure(play.player, 500, std::chrono::milliseconds(20));
    EXPECT_TRUE(Holds(failure, "the step ran out of time (0.2 s)")) << failure;
    EXPECT_TRUE(Holds(failure, "waiting for \"the offer that never comes\"")) << failure;
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
    EXPECT_EQ(play.kept.size(), 1u);
}

// The steps' own limits, and the player's for those that set none.
TEST(StepLimitsTest, StepsWithoutLimitsTakeThePlayersAndEachStepReachedTellsWhatItTook) {
    CNeverPlay play({0.0, 0.0});
    play.player.SetStepLimits({1.1, 0.0});
    const std::string failure = FramesUntilFailure(play.player, 1000);
    EXPECT_TRUE(Holds(failure, "the step ran out of play time (1.1 s)")) << failure;
    EXPECT_TRUE(Holds(failure, "waiting for \"the offer that never comes\"")) << failure;

    CPlayer player(fs::temp_directory_path());
    int waited = 0;
    player.Add(
        "at once", [] { return true; }, [] {});
    player.Add(
        "after ten frames", [&waited] { return ++waited == 10; }, [] {});
    player.Add(
        "the end", [] { return true; }, [] {});
    EXPECT_EQ(FramesUntilFailure(player, 20), "");
    ASSERT_EQ(player.GetTimes().size(), 3u);
    EXPECT_EQ(player.GetTimes()[1].name, "after ten frames");
    EXPECT_NEAR(player.GetTimes()[1].play, 1.2, 1e-9);
    EXPECT_GE(player.GetLongest().wall, player.GetTimes()[0].wall);
    EXPECT_GE(player.GetLongest().wall, player.GetTimes()[2].wall);
}

} // namespace step_limits_test
} // namespace
