#include <gtest/gtest.h>

#include "foundation/task.h"
#include "world/timer_world.h"

namespace {

class CManualClock : public CClockSource {
public:
    double Now() override { return now; }
    double now = 100.0;
};

struct WorldTimers : ::testing::Test {
    CManualClock clock;
    CWorldTimers timers;
    void SetUp() override { SetClockSource(&clock); }
    void TearDown() override { SetClockSource(nullptr); }
    void Wait(double seconds) { clock.now += seconds; }
};

TEST_F(WorldTimers, MissingTimersAndAddingTwice) {
    EXPECT_FALSE(timers.StartTimer(4));
    EXPECT_FALSE(timers.StopTimer(4));
    EXPECT_FALSE(timers.PauseTimer(4, 0));
    EXPECT_FALSE(timers.ContinueTimer(4, 0));
    EXPECT_FALSE(timers.DeleteTimer(4));
    EXPECT_EQ(timers.GetTimerValue(4), 0);
    EXPECT_FALSE(timers.IsTimerActive(4));
    EXPECT_FALSE(timers.IsTimerPaused(4));

    ASSERT_TRUE(timers.AddTimer(4));
    EXPECT_FALSE(timers.IsTimerActive(4));
    ASSERT_TRUE(timers.StartTimer(4));
    Wait(1.0);
    // A second add fails and leaves the first timer as it was.
    EXPECT_FALSE(timers.AddTimer(4));
    EXPECT_TRUE(timers.IsTimerActive(4));
    EXPECT_EQ(timers.GetTimerValue(4), 1000);
    EXPECT_EQ(timers.GetTimers().GetCount(), 1);
    // Sources other than the scripts' and the world's are refused.
    EXPECT_FALSE(timers.PauseTimer(4, 2));
    EXPECT_TRUE(timers.DeleteTimer(4));
    EXPECT_FALSE(timers.IsTimerActive(4));
}

TEST_F(WorldTimers, ValuesInMilliseconds) {
    const std::pair<double, int> cases[] = {{2.5, 2500}, {2.0009, 2000}, {0.0, 0}, {0.0015, 1}};
    for (const auto& [seconds, milliseconds] : cases) {
        timers.AddTimer(1);
        timers.StartTimer(1);
        Wait(seconds);
        EXPECT_EQ(timers.GetTimerValue(1), milliseconds) << seconds;
        timers.DeleteTimer(1);
    }
}

TEST_F(WorldTimers, PausesStopsAndRestarts) {
    timers.AddTimer(7);
    timers.StartTimer(7);
    Wait(1.0);
    // Paused by a script, then by the world: the value stays at the script's pause.
    ASSERT_TRUE(timers.PauseTimer(7, 0));
    EXPECT_TRUE(timers.IsTimerPaused(7));
    Wait(1.0);
    timers.PauseTimers();
    Wait(1.0);
    EXPECT_EQ(timers.GetTimerValue(7), 1000);
    // Continuing only the world's source leaves it paused.
    timers.ResumeTimers();
    Wait(1.0);
    EXPECT_EQ(timers.GetTimerValue(7), 1000);
    ASSERT_TRUE(timers.ContinueTimer(7, 0));
    EXPECT_FALSE(timers.IsTimerPaused(7));
    Wait(0.5);
    EXPECT_EQ(timers.GetTimerValue(7), 1500);

    // Starting a paused timer resets its value, and it stays paused until continued.
    timers.PauseTimer(7, 0);
    ASSERT_TRUE(timers.StartTimer(7));
    Wait(2.0);
    EXPECT_EQ(timers.GetTimerValue(7), 0);
    timers.ContinueTimer(7, 0);
    Wait(0.25);
    EXPECT_EQ(timers.GetTimerValue(7), 250);

    // Stopped, the value is frozen; a new start begins from 0.
    ASSERT_TRUE(timers.StopTimer(7));
    EXPECT_FALSE(timers.IsTimerActive(7));
    Wait(3.0);
    EXPECT_EQ(timers.GetTimerValue(7), 250);
    timers.StartTimer(7);
    Wait(0.125);
    EXPECT_EQ(timers.GetTimerValue(7), 125);
}

TEST_F(WorldTimers, ContinuingARunningTimerKeepsItsTime) {
    // The world resumed without a pause before (or a timer started during the pause) keeps the
    // time of its current stretch.
    timers.AddTimer(2);
    timers.StartTimer(2);
    Wait(1.5);
    timers.ResumeTimers();
    ASSERT_TRUE(timers.ContinueTimer(2, 0));
    Wait(0.5);
    EXPECT_EQ(timers.GetTimerValue(2), 2000);
    // An added timer that was never started does not run when continued.
    timers.AddTimer(3);
    timers.ContinueTimer(3, 0);
    Wait(1.0);
    EXPECT_EQ(timers.GetTimerValue(3), 0);
}

} // namespace
