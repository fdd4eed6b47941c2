#include "demo_world_fixture.h"

namespace {

namespace demo_scene_flag_test {

using namespace demo_world;
using namespace DemoEntities;

// The scene flag that the intro sets when it hands the hero to the player, and clears for its
// scripted walk, leaves the characters' automata driving them: the hero still walks on the walk
// event and stands by afterwards, and the walk to a box still takes its movement watch.
TEST_F(DemoWorldTest, TheSceneFlagLeavesTheCharactersAutomata) {
    ASSERT_NO_FATAL_FAILURE(OpenVillageThroughLink());
    CGameWorldLink* link = m_pLink.get();
    CWorld& world = LinkedWorld();
    CWorldServices& services = link->GetServices();
    ObjMan& objects = world.GetObjectManager();
    CEntite& hero = *objects.FindEntity(kHero);
    const auto step = [&](int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            m_Clock.m_Now += 1.0 / 30.0;
            ASSERT_GE(world.Step(), 0);
        }
    };

    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        ASSERT_TRUE(link->SetSceneFlag(kHero, on));
        ASSERT_TRUE(objects.SendEvent(kEventWalk, -1));
        step(2);
        EXPECT_STREQ(hero.m_AnimName.c_str(), "marche droite - marche gauche");
        EXPECT_FALSE(services.IsStandby(-1));
        step(45);
        EXPECT_STREQ(hero.m_AnimName.c_str(), "pause");
        EXPECT_TRUE(services.IsStandby(-1));
    }
    int arrivals = 0;
    ASSERT_TRUE(link->SetSceneFlag(kHero, false));
    ASSERT_TRUE(link->AddGotoWatch(new CCountingWatch(arrivals), kHero));
    ASSERT_TRUE(link->GotoBox(kHero, 13, false, true));
    step(30 * 20);
    EXPECT_EQ(arrivals, 1);
    EXPECT_FALSE(link->SetSceneFlag(9999, true));
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace demo_scene_flag_test
} // namespace
