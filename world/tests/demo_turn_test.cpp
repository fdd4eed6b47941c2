// A character's turn toward another, step by step as the conversations and the walks ask for it,
// at the frame lengths a loaded machine shows.
#include "demo_world_fixture.h"

namespace {

namespace demo_turn_test {

using namespace demo_world;
using namespace DemoEntities;

constexpr float kDegree = 0.017453293f;

// The keeper, turned away from the hero by every tenth of a circle and told each frame to face
// him within 15 degrees (how he turns back when a conversation closes), faces him within a few
// seconds however long the frames: a frame whose turn is wider than the 30 degrees of facing
// must not step over it and back again for ever.
TEST_F(DemoWorldTest, ATurnToAnotherEndsWhateverTheFramesLength) {
    Open(20);
    ASSERT_TRUE(Objects().LoadPerso(kHero, 11, 0, -1));
    ASSERT_TRUE(Objects().LoadPerso(kSage, 16, 0, -1));
    CEntite& keeper = *Objects().FindEntity(kSage);
    for (double frame : {1.0 / 30.0, 0.12, 0.25, 0.4, 0.5, 0.7}) {
        for (int start = 0; start < 36; ++start) {
            SCOPED_TRACE("frames of " + std::to_string(frame) + " s, turned " +
                         std::to_string(start * 10) + " degrees away");
            ASSERT_TRUE(Objects().TargetObj(kSage, kHero, true, 5));
            keeper.TurnAboutReference(float(start * 10) * kDegree);
            // At rest before the turn.
            for (int i = 0; i < 10; ++i) {
                m_Clock.m_Now += 0.1;
                EXPECT_GE(m_pWorld->Step(), 0);
            }
            double time = 0.0;
            while (time < 5.0 && !Objects().TargetObj(kSage, kHero, false, 15)) {
                m_Clock.m_Now += frame;
                time += frame;
                EXPECT_GE(m_pWorld->Step(), 0);
            }
            EXPECT_LT(time, 5.0);
            EXPECT_TRUE(Objects().IsFacing(kSage, kHero, 15.0f, false));
        }
    }
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace demo_turn_test
} // namespace
