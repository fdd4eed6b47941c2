#include "demo_world_fixture.h"

namespace {

namespace demo_gesture_test {

using namespace demo_world;
using namespace DemoEntities;

// Counts the ends of one state.
class CStateWatch : public CAnimMarkerCallback {
public:
    CStateWatch(const std::string& state, int& calls)
        : CAnimMarkerCallback(1, state.c_str(), 0, nullptr, 0, 0, 0), m_Calls(calls) {}
    void Call(int, const char*, int) override { ++m_Calls; }
    int& m_Calls;
};

struct CGesture {
    int event;
    int entity;
    std::vector<std::string> states; // entered in this order, the last one watched
};

// What the intro, the conversations and the events send to the characters, each from the idle
// state: the state or states it plays, the last of them watched at its end as the events and
// topics watch it, and back to "pause".
std::vector<CGesture> Gestures() {
    std::vector<CGesture> gestures;
    for (int h = 0; h < 4; ++h) {
        const std::string n = std::to_string(h);
        gestures.push_back(
            {kEventPick + h, kHero, {"pause - pick " + n, "pick " + n + " - pause"}});
        gestures.push_back(
            {kEventGive + h, kHero, {"pause - give " + n, "give " + n + " - pause"}});
    }
    gestures.push_back({kEventTalk, kHero, {"parle"}});
    gestures.push_back({kEventTalkLoud, kSage, {"parle fort"}});
    gestures.push_back({kEventRefuse, kHero, {"refuse"}});
    gestures.push_back({kEventFind, kHero, {"trouve"}});
    gestures.push_back({kEventGreet, kSage, {"accueil"}});
    gestures.push_back({kEventBackToSelf, kSage, {"aauto pause"}});
    return gestures;
}

TEST_F(DemoWorldTest, EveryGestureTheScenesSendPlaysAndEndsIdle) {
    Open(20);
    ASSERT_TRUE(Objects().LoadPerso(kHero, 11, 0, -1));
    ASSERT_TRUE(Objects().LoadPerso(kSage, 16, 0, -1));
    for (const CGesture& gesture : Gestures()) {
        SCOPED_TRACE("event " + std::to_string(gesture.event));
        CEntite& entity = *Objects().FindEntity(gesture.entity);
        ASSERT_STREQ(entity.m_AnimName.c_str(), "pause");
        int ends = 0;
        ASSERT_TRUE(
            Objects().AddStateWatch(new CStateWatch(gesture.states.back(), ends), gesture.entity));
        ASSERT_TRUE(Objects().SendEvent(gesture.event, gesture.entity));
        std::vector<std::string> states = Run(entity, 5, [&] { return ends > 0; });
        EXPECT_EQ(ends, 1);
        for (const std::string& state : Run(entity, 1.5, [] { return false; }))
            if (states.empty() || states.back() != state) states.push_back(state);
        std::vector<std::string> expected = gesture.states;
        expected.push_back("pause");
        EXPECT_EQ(states, expected);
        EXPECT_TRUE(entity.IsStandby());
    }
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

// The intro's own sequence on the hero: the look around once at box 13 (event 22), then the
// gesture at the door (event 19, the give at height 2), each ending idle so that the scene's
// standby waits go on.
TEST_F(DemoWorldTest, TheIntroGesturesLeaveTheHeroStandingBy) {
    Open(20);
    ASSERT_TRUE(Objects().LoadPerso(kHero, 11, 0, -1));
    CEntite& hero = *Objects().FindEntity(kHero);
    for (int event : {22, 19}) {
        ASSERT_TRUE(Objects().SendEvent(event, -1));
        Run(hero, 0.2, [] { return false; });
        EXPECT_FALSE(Objects().IsStandby(-1)) << event;
        Run(hero, 3, [&] { return Objects().IsStandby(-1); });
        EXPECT_TRUE(Objects().IsStandby(-1)) << event;
    }
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace demo_gesture_test
} // namespace
