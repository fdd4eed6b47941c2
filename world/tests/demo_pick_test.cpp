#include <string>
#include <vector>

#include "foundation/anim_marker_callback.h"
#include "objman_fixture.h"
#include "testing/demo_entities.h"

namespace {

namespace demo_pick_test {

using namespace DemoEntities;

// Counts the ends of one state.
class CStateWatch : public CAnimMarkerCallback {
public:
    CStateWatch(int code, const char* state, int& calls)
        : CAnimMarkerCallback(code, state, 0, nullptr, 0, 0, 0), m_Calls(calls) {}
    void Call(int, const char*, int) override { ++m_Calls; }
    int& m_Calls;
};

// The demo's entity base read by the object manager from the folder the game reads it from.
class DemoPickTest : public ObjManFixture {
protected:
    ObjMan& DemoObjects() {
        EXPECT_TRUE(WriteDemoEntities(m_Root + "/data"));
        m_pObjects =
            std::make_unique<ObjMan>((std::string(kFolder) + "\\").c_str(), &m_Decor, kEventTable);
        EXPECT_TRUE(m_pObjects->LoadEntityBase());
        return *m_pObjects;
    }
};

// What the intro's PICK asks of the hero: on the pick event he bends to the ground and rises
// back, each half watched at its end as the event watches them, and ends idle.
TEST_F(DemoPickTest, ThePickEventBendsTheHeroAndBringsHimBackToPause) {
    ObjMan& objects = DemoObjects();
    ASSERT_TRUE(objects.LoadPerso(kHero, 1, 1, -1));
    CEntite& hero = *objects.GetPlayer();
    int bent = 0, risen = 0;
    ASSERT_TRUE(objects.AddStateWatch(new CStateWatch(1, "pause - pick 0", bent), kHero));
    ASSERT_TRUE(objects.AddStateWatch(new CStateWatch(2, "pick 0 - pause", risen), kHero));
    ASSERT_TRUE(objects.SendEvent(kEventPick, kHero));
    std::vector<std::string> states;
    for (int frame = 0; frame < 30 * 5 && risen == 0; ++frame) {
        m_Clock.m_Now += 1.0 / 30.0;
        objects.Update(objects.GetPlayer());
        const std::string state = hero.m_AnimName.c_str();
        if (states.empty() || states.back() != state) states.push_back(state);
    }
    EXPECT_EQ(bent, 1);
    EXPECT_EQ(risen, 1);
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0], "pause - pick 0");
    EXPECT_EQ(states[1], "pick 0 - pause");
    for (int frame = 0; frame < 6; ++frame) {
        m_Clock.m_Now += 1.0 / 30.0;
        objects.Update(objects.GetPlayer());
    }
    EXPECT_STREQ(hero.m_AnimName.c_str(), "pause");
    EXPECT_TRUE(hero.IsStandby());
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace demo_pick_test
} // namespace
