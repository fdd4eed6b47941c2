#include "demo_world_fixture.h"

namespace {

namespace demo_intro_walk_test {

using namespace demo_world;
using DemoIntroWalkTest = DemoWorldTest;

// The intro's first walk: the hero, from box 11, goes to box 13 while the sage waits on box 16;
// both stand on the ground, and the hero stops on box 13 facing it.
TEST_F(DemoIntroWalkTest, TheHeroWalksToBox13AndStopsFacingIt) {
    Open(20);
    ASSERT_TRUE(Objects().LoadPerso(DemoEntities::kHero, 11, 0, -1));
    ASSERT_TRUE(Objects().LoadPerso(DemoEntities::kSage, 16, 0, -1));
    ASSERT_TRUE(m_pWorld->TrackEntity(DemoEntities::kHero));
    CEntite& hero = *Objects().FindEntity(DemoEntities::kHero);
    CEntite& sage = *Objects().FindEntity(DemoEntities::kSage);
    for (const auto& [entity, box] : {std::pair{&hero, 11}, std::pair{&sage, 16}}) {
        const CVector3 at = Where(*entity), spot = SpotOf(box);
        EXPECT_NEAR(at.x, spot.x, 1e-3f) << box;
        EXPECT_NEAR(at.y, 0.0f, 1e-3f) << box;
        EXPECT_NEAR(at.z, spot.z, 1e-3f) << box;
    }

    int arrivals = 0;
    ASSERT_TRUE(Objects().AddGotoWatch(new CCountingWatch(arrivals), DemoEntities::kHero));
    ASSERT_TRUE(Objects().GotoBox(DemoEntities::kHero, 13, false, true));
    const std::vector<std::string> states = Run(hero, 20, [&] { return arrivals > 0; });
    EXPECT_EQ(arrivals, 1);
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.front().rfind("tourne", 0), 0u) << states.front();
    EXPECT_NE(std::find(states.begin(), states.end(), "marche droite - marche gauche"),
              states.end());
    // Arrived: no more turning or stepping once the arrival is told.
    Run(hero, 1, [] { return false; });
    EXPECT_STREQ(hero.m_AnimName.c_str(), "pause");
    EXPECT_TRUE(hero.IsStandby());

    // On box 13, within the target's tolerance, two radii and the last step. The hero and the
    // sage stand on one plane: the ground, under their bodies of radius 0.3.
    const CVector3 at = Where(hero), goal = SpotOf(13);
    EXPECT_LT(std::hypot(at.x - goal.x, at.z - goal.z), 0.5f + 2 * 0.3f + 0.5f);
    EXPECT_LE(at.y, 1e-3f);
    EXPECT_GE(at.y, -0.3f - 1e-3f);
    EXPECT_NEAR(Where(sage).y, at.y, 1e-3f);
    // Facing the box within the final turn's 30 degrees: forward is -Z turned by the heading.
    const CVector3 forward =
        hero.m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0.0f, 0.0f, -1.0f));
    EXPECT_NEAR(forward.y, 0.0f, 1e-3f);
    const CVector3 toBox(goal.x - at.x, 0.0f, goal.z - at.z);
    const float cosine = (forward.x * toBox.x + forward.z * toBox.z) /
                         std::hypot(toBox.x, toBox.z) / std::hypot(forward.x, forward.z);
    EXPECT_GT(cosine, std::cos(31.0f * 3.14159265f / 180.0f));
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

// Quest 5's ford as the first chapter has it: the hero on his entry box, the sage and the cross
// on theirs, all on the ground; the hero walks across the ford to the standing stones.
TEST_F(DemoIntroWalkTest, TheFordPlacesItsPeopleOnTheGroundAndTheHeroCrossesIt) {
    Open(5);
    ASSERT_TRUE(Objects().LoadPerso(kDemoHero, kDemoHeroBox, 10, -1));
    ASSERT_TRUE(Objects().LoadPerso(kDemoSage, kDemoSageBox, 10, -1));
    ASSERT_TRUE(Objects().LoadObjet(kDemoCross, kDemoCrossBox, 10));
    ASSERT_TRUE(m_pWorld->TrackEntity(kDemoHero));
    for (const auto& [id, box] :
         {std::pair{kDemoHero, kDemoHeroBox}, std::pair{kDemoSage, kDemoSageBox},
          std::pair{kDemoCross, kDemoCrossBox}}) {
        const CVector3 at = Where(*Objects().FindEntity(id)), spot = SpotOf(box, kDemoFordSpots);
        EXPECT_NEAR(at.x, spot.x, 1e-3f) << id;
        EXPECT_NEAR(at.y, 0.0f, 1e-3f) << id;
        EXPECT_NEAR(at.z, spot.z, 1e-3f) << id;
    }
    CEntite& hero = *Objects().FindEntity(kDemoHero);
    int arrivals = 0;
    ASSERT_TRUE(Objects().AddGotoWatch(new CCountingWatch(arrivals), kDemoHero));
    ASSERT_TRUE(Objects().GotoBox(kDemoHero, kDemoStonesBox, false, true));
    Run(hero, 30, [&] { return arrivals > 0; });
    EXPECT_EQ(arrivals, 1);
    const CVector3 at = Where(hero), goal = SpotOf(kDemoStonesBox, kDemoFordSpots);
    EXPECT_LT(std::hypot(at.x - goal.x, at.z - goal.z), 0.5f + 2 * 0.3f + 0.5f);
    EXPECT_GE(at.y, -0.3f - 1e-3f);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

// The entity the camera follows goes while the world runs: the camera falls back on the player,
// as a restored game without its target does; when the player itself goes, it follows nobody
// until the next entity is named. The world steps on either way.
TEST_F(DemoIntroWalkTest, AnUnloadedTrackedEntityHandsTheCameraToThePlayer) {
    Open(20);
    ASSERT_TRUE(Objects().LoadPerso(DemoEntities::kHero, 11, 0, -1));
    ASSERT_TRUE(Objects().LoadPerso(DemoEntities::kSage, 16, 0, -1));
    // The first character loaded is the player.
    CEntite& hero = *Objects().FindEntity(DemoEntities::kHero);
    ASSERT_EQ(Objects().GetPlayer(), &hero);
    ASSERT_TRUE(m_pWorld->TrackEntity(DemoEntities::kSage));
    Run(hero, 0.2, [] { return false; });
    ASSERT_TRUE(Objects().UnloadEntity(ObjMan::kCharacters, DemoEntities::kSage));
    int target = 0;
    ASSERT_TRUE(m_pWorld->GetTargetID(target));
    EXPECT_EQ(target, DemoEntities::kHero);
    Run(hero, 0.2, [] { return false; });

    ASSERT_TRUE(Objects().UnloadEntity(ObjMan::kCharacters, DemoEntities::kHero));
    EXPECT_FALSE(m_pWorld->GetTargetID(target));
    EXPECT_EQ(m_pWorld->Step(), 0);
    ASSERT_TRUE(Objects().LoadPerso(DemoEntities::kSage, 16, 0, -1));
    ASSERT_TRUE(m_pWorld->TrackEntity(DemoEntities::kSage));
    ASSERT_TRUE(m_pWorld->GetTargetID(target));
    EXPECT_EQ(target, DemoEntities::kSage);
}

} // namespace demo_intro_walk_test
} // namespace
