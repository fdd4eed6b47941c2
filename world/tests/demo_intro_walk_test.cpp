#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "entities/entity.h"
#include "foundation/anim_marker_callback.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "objman_fixture.h"
#include "platform/display.h"
#include "testing/demo_entities.h"
#include "testing/demo_quest.h"
#include "world/decor_manager.h"
#include "world/object_manager.h"
#include "world/tracker.h"
#include "world/world.h"

namespace {

std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

class CEveryPanorama : public CPanoramaSelector {
public:
    bool SelectPanorama(const char*, CCamera&) override { return true; }
};

class CCountingWatch : public CAnimMarkerCallback {
public:
    explicit CCountingWatch(int& calls)
        : CAnimMarkerCallback(1, "", 0, nullptr, 0, 0, 0), m_Calls(calls) {}
    void Call(int, const char*, int) override { ++m_Calls; }
    int& m_Calls;
};

CVector3 Where(CEntite& entity) {
    return entity.m_pPositionFrame->GetPosition(RootFrame());
}

CVector3 SpotOf(int box, std::span<const CDemoSpot> spots = kDemoIntroSpots) {
    for (const CDemoSpot& spot : spots)
        if (spot.box == box) return {spot.x, 0.0f, spot.z};
    ADD_FAILURE() << "no such box " << box;
    return {};
}

// The intro's village as a new game has it: the demo's entity base and quest 20's decor on a
// fresh data root, read by a real world that a hand-moved clock steps at 30 frames a second.
class DemoIntroWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/oathvale-intro-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        ASSERT_TRUE(WriteDemoEntities(m_Root));
        WriteDemoQuestDecor(m_Root);
        AddDemoIntroEntities(m_Root);
        GetDataRoots().Add((m_Root + "\\").c_str());
        Warnings().clear();
        SetWarningBoxHook([](const char* text) { Warnings().push_back(text); });
        SetDebugSink(+[](const char*) {});
        SetClockSource(&m_Clock);
        m_Format = ScreenPixelFormat;
        ScreenPixelFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
        DisplayWidth = 640;
        DisplayHeight = 480;
        m_pWorld = std::make_unique<CWorld>("Decor\\", "Modules\\", "Entities\\", "Warps\\", "",
                                            "Events.txt", 1, false, false, false);
        ASSERT_TRUE(m_pWorld->Open());
        m_pWorld->SetPanoramaSelector(&m_Panoramas);
    }
    void TearDown() override {
        m_pWorld.reset();
        SetClockSource(nullptr);
        ScreenPixelFormat = m_Format;
        SetWarningBoxHook(nullptr);
        SetDebugSink(nullptr);
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
    }

    ObjMan& Objects() { return m_pWorld->GetObjectManager(); }

    // Opens the quest's decor on the module of its entry box 1.
    void Open(int quest) {
        ASSERT_TRUE(m_pWorld->LoadDecor(quest, true));
        int module = -1;
        ASSERT_TRUE(m_pWorld->GetDecorManager().FindModuleOfEntryBox(1, module));
        m_pWorld->GetDecorManager().SetCurrentModule(module);
    }

    // Steps the world a frame at a time until `done` or `seconds` have gone; the states the
    // entity entered on the way, in order, without repeats.
    template <typename Done>
    std::vector<std::string> Run(CEntite& watched, double seconds, Done done) {
        std::vector<std::string> states;
        for (int frame = 0; frame < seconds * 30 && !done(); ++frame) {
            m_Clock.m_Now += 1.0 / 30.0;
            EXPECT_GE(m_pWorld->Step(), 0);
            const std::string state = watched.m_AnimName.c_str();
            if (states.empty() || states.back() != state) states.push_back(state);
        }
        return states;
    }

    std::string m_Root;
    ObjManClock m_Clock;
    CPixelFormat m_Format;
    CEveryPanorama m_Panoramas;
    std::unique_ptr<CWorld> m_pWorld;
};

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

// The entity the camera follows goes while the world runs: the tracker is left without a target,
// and the world steps on and saves with no target named.
TEST_F(DemoIntroWalkTest, AnUnloadedTrackedEntityLeavesTheTrackerWithoutATarget) {
    Open(20);
    ASSERT_TRUE(Objects().LoadPerso(DemoEntities::kHero, 11, 0, -1));
    ASSERT_TRUE(Objects().LoadPerso(DemoEntities::kSage, 16, 0, -1));
    ASSERT_TRUE(m_pWorld->TrackEntity(DemoEntities::kSage));
    Run(*Objects().FindEntity(DemoEntities::kHero), 0.2, [] { return false; });
    ASSERT_TRUE(Objects().UnloadEntity(ObjMan::kCharacters, DemoEntities::kSage));
    int target = 0;
    EXPECT_FALSE(m_pWorld->GetTargetID(target));
    Run(*Objects().FindEntity(DemoEntities::kHero), 0.2, [] { return false; });
    ASSERT_TRUE(m_pWorld->TrackEntity(DemoEntities::kHero));
    ASSERT_TRUE(m_pWorld->GetTargetID(target));
    EXPECT_EQ(target, DemoEntities::kHero);
}

} // namespace
