// The hero turned by a person's presses of a turn key in the village: the keys reach the input
// device at their own times, between the frames, and the world reads them once a frame as the
// game does. A tap and a hold turn the hero by the time the key was down at his turn rate, at
// short frames and at long ones.
#include "demo_world_fixture.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/key_tables.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace demo_turn_keys_test {

using namespace demo_world;
using namespace DemoEntities;

// The demo's characters turn 120 degrees a second.
constexpr double kRate = 120.0;
constexpr uint32_t kRightScanCode = 0xCD;

double Heading(CEntite& hero) {
    const CVector3 forward =
        hero.m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0.0f, 0.0f, -1.0f));
    return std::atan2(-forward.x, -forward.z) * 180.0 / 3.14159265358979;
}

class DemoTurnKeysTest : public DemoWorldTest {
protected:
    void SetUp() override {
        DemoWorldTest::SetUp();
        ResetInputState();
        KeyTablesInit();
        SelectKeyTables(1);
        KeyboardDevice = &m_Keyboard;
        m_Keyboard.Acquire();
    }
    void TearDown() override {
        KeyboardDevice = nullptr;
        ResetInputState();
        KeyTablesInit();
        DemoWorldTest::TearDown();
    }

    // The key went down or up at `time` on the game's clock.
    static CHostEvent Key(bool down, double time) {
        CHostEvent event;
        event.kind = CHostEventKind::Key;
        event.scanCode = kRightScanCode;
        event.down = down;
        event.time = time;
        return event;
    }

    CInputDevice m_Keyboard{CInputDevice::kKeyboard};
};

// Each case: the frames' length and how long the key is held; the key goes down a third of the
// way into a frame, as a person's press falls anywhere between two of the game's looks. The hero
// turns by the held time at his rate within a degree: no frame's whole length is added for the
// frame in which the key went down, none lost for the one in which it came up, and a tap that
// comes and goes between two looks is not lost.
TEST_F(DemoTurnKeysTest, ATapAndAHoldTurnTheHeroByTheTimeTheKeyWasDown) {
    ASSERT_NO_FATAL_FAILURE(OpenVillageThroughLink());
    CWorld& world = LinkedWorld();
    CEntite& hero = *world.GetObjectManager().FindEntity(kHero);
    ASSERT_EQ(world.GetObjectManager().GetPlayer(), &hero);

    struct Case {
        int frameMs;
        int heldMs;
    } cases[] = {{30, 120},  {30, 150},  {30, 250},   {30, 1000},  {30, 2500}, {120, 120},
                 {120, 150}, {120, 250}, {120, 1000}, {120, 2500}, {120, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.heldMs) + " ms held at frames of " +
                     std::to_string(c.frameMs) + " ms");
        const double frame = c.frameMs / 1000.0;
        // The hero first stands idle.
        for (int i = 0; i < 60; ++i) {
            m_Clock.m_Now += 1.0 / 30.0;
            ASSERT_GE(world.Step(), 0);
        }
        ASSERT_TRUE(hero.IsStandby());
        const double before = Heading(hero);
        const double down = m_Clock.m_Now + frame / 3.0, up = down + c.heldMs / 1000.0;
        std::vector<CHostEvent> keys = {Key(true, down), Key(false, up)};
        double turned = 0.0, last = before;
        // The key's events reach the device once they have happened; the pump reads them at the
        // end of the frame, and the next frame's world step turns the hero.
        for (int i = 0; m_Clock.m_Now < up + 1.0; ++i) {
            m_Clock.m_Now += frame;
            while (!keys.empty() && keys.front().time <= m_Clock.m_Now) {
                FeedInputEvent(keys.front());
                keys.erase(keys.begin());
            }
            KeyboardStep();
            ASSERT_GE(world.Step(), 0);
            const double heading = Heading(hero);
            turned += std::remainder(heading - last, 360.0);
            last = heading;
        }
        EXPECT_NEAR(turned, c.heldMs / 1000.0 * kRate, 1.0);
        EXPECT_EQ(KeyState[kRightScanCode], 0);
    }
}

// A key held while the world stands paused (the game's pause key, a menu over it) turns the hero
// only while the world runs.
TEST_F(DemoTurnKeysTest, AKeyHeldThroughAPauseTurnsOnlyWhileTheWorldRuns) {
    ASSERT_NO_FATAL_FAILURE(OpenVillageThroughLink());
    CWorld& world = LinkedWorld();
    CEntite& hero = *world.GetObjectManager().FindEntity(kHero);
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            m_Clock.m_Now += 0.05;
            KeyboardStep();
            ASSERT_GE(world.Step(), 0);
        }
    };
    frames(40);
    const double before = Heading(hero);
    FeedInputEvent(Key(true, m_Clock.m_Now));
    frames(4);
    world.Pause();
    m_Clock.m_Now += 2.0;
    world.Resume();
    frames(4);
    FeedInputEvent(Key(false, m_Clock.m_Now));
    frames(20);
    EXPECT_NEAR(std::remainder(Heading(hero) - before, 360.0), 0.4 * kRate, 1.0);
}

} // namespace demo_turn_keys_test
} // namespace
