#include <cmath>
#include <set>

#include "entities/program.h"
#include "foundation/anim_marker_callback.h"
#include "objman_fixture.h"
#include "platform/display.h"
#include "testing/decor_script_writer.h"
#include "testing/demo_entities.h"
#include "testing/module_builder.h"
#include "world/module.h"
#include "world/tracker.h"
#include "world/world.h"

namespace {

namespace objman_demo_test {

using namespace DemoEntities;

// The demo's entity base read by the object manager from the folder the game reads it from.
class ObjManDemo : public ObjManFixture {
protected:
    ObjMan& DemoObjects() {
        EXPECT_TRUE(WriteDemoEntities(m_Root + "/data"));
        m_pObjects =
            std::make_unique<ObjMan>((std::string(kFolder) + "\\").c_str(), &m_Decor, kEventTable);
        EXPECT_TRUE(m_pObjects->LoadEntityBase());
        return *m_pObjects;
    }
    // One frame of 1/30 s; the states entered on the way, in order, without repeats.
    void Frame(ObjMan& objects, CEntite& watched) {
        m_Clock.m_Now += 1.0 / 30.0;
        objects.Update(objects.GetPlayer());
        Record(watched);
    }
    void Record(const CEntite& watched) {
        const std::string state = watched.m_AnimName.c_str();
        if (m_States.empty() || m_States.back() != state) m_States.push_back(state);
    }
    std::vector<std::string> m_States;
};

// Counts its calls.
class CCountingWatch : public CAnimMarkerCallback {
public:
    explicit CCountingWatch(int& calls)
        : CAnimMarkerCallback(1, "", 0, nullptr, 0, 0, 0), m_Calls(calls) {}
    void Call(int, const char*, int) override { ++m_Calls; }
    int& m_Calls;
};

TEST_F(ObjManDemo, EveryCharacterAndObjectLoads) {
    ObjMan& objects = DemoObjects();
    for (int id : {kGuard, kHero, kSage, kPaladin, kBard, kMerchant, kKeeper, kCrossOnGround,
                   kMistletoeOnGround, kAltar, kMarkers[0], kMarkers[1], kMarkers[2], kMarkers[3]})
        ASSERT_TRUE(objects.LoadPerso(id, 1, 1, -1)) << id;
    for (int id : {kCrate, kMistletoe, kCross, kStaff, kSword})
        ASSERT_TRUE(objects.LoadObjet(id, 2, 1));
    for (int id : {kHero, kSage, kPaladin, kCross, kAltar, kMarkers[3]}) {
        CEntite* entity = objects.FindEntity(id);
        ASSERT_NE(entity, nullptr) << id;
        EXPECT_EQ(entity->m_Valid, 1) << id;
    }
    // The characters start idle in the shared automaton with their skeleton's anchors found.
    CEntite& sage = *objects.FindEntity(kSage);
    ASSERT_NE(sage.GetAutomaton(), nullptr);
    EXPECT_STREQ(sage.m_AnimName.c_str(), "pause");
    EXPECT_TRUE(sage.IsStandby());
    EXPECT_NE(sage.m_pReferenceFrame, sage.m_pPositionFrame);
    EXPECT_TRUE(objects.AttachObject(kSage, kStaff, 1));
    EXPECT_EQ(objects.Update(objects.GetPlayer()), 0);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

TEST_F(ObjManDemo, TheHeroTurnsThenWalksToABoxAndFacesIt) {
    ObjMan& objects = DemoObjects();
    // The box lies ahead on the hero's left (+X, as he faces -Z with -Y up): he turns first.
    m_Decor.AddPositionBox(7, 1, {4.0f, 0.0f, -6.0f});
    ASSERT_TRUE(objects.LoadPerso(kHero, 1, 1, -1));
    CEntite& hero = *objects.GetPlayer();
    int arrivals = 0;
    ASSERT_TRUE(objects.AddGotoWatch(new CCountingWatch(arrivals), kHero));
    ASSERT_TRUE(objects.GotoBox(kHero, 7, 0, true));
    for (int frame = 0; frame < 30 * 20 && arrivals == 0; ++frame) Frame(objects, hero);
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();

    // Turned on the spot, walked changing foot at each step, and stopped idle.
    ASSERT_GE(m_States.size(), 5u);
    EXPECT_EQ(m_States[0], "tourne gauche");
    EXPECT_EQ(m_States[1], "marche droite - marche gauche");
    EXPECT_EQ(m_States[2], "marche gauche - marche droite");
    EXPECT_EQ(m_States.back(), "pause");
    EXPECT_TRUE(hero.IsStandby());
    // Arrived within the target's tolerance, two radii and the last step.
    const CVector3 at = Where(hero);
    EXPECT_LT(std::hypot(at.x - 4.0f, at.z + 6.0f), 0.5f + 2 * 0.3f + 0.5f);
    EXPECT_NEAR(at.y, 0.0f, 1e-4f);
    // Facing the box within the final turn's 30 degrees: forward is -Z turned by the heading.
    const CVector3 forward =
        hero.m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0.0f, 0.0f, -1.0f));
    const CVector3 toBox(4.0f - at.x, 0.0f, -6.0f - at.z);
    const float cosine = (forward.x * toBox.x + forward.z * toBox.z) /
                         std::hypot(toBox.x, toBox.z) / std::hypot(forward.x, forward.z);
    EXPECT_GT(cosine, std::cos(31.0f * 3.14159265f / 180.0f));
}

TEST_F(ObjManDemo, TheFlagsProgramWavesItEveryTwoSeconds) {
    ObjMan& objects = DemoObjects();
    CObjectList layer;
    layer.Insert(new CActiveLayerRecord(kFlagName, 1, 1, 100, kFlagProgram));
    objects.LoadActiveLayer(layer, 1);
    CEntite* flag = objects.FindEntity(kFlag);
    ASSERT_NE(flag, nullptr);
    ASSERT_EQ(objects.GetPrograms().GetCount(), 1);
    auto& program = *static_cast<AutoProg*>(objects.GetPrograms().GetHead());
    // Six seconds: a wave from the first frame on (20 frames), its pulse, two seconds of wait
    // and a frame for the loop, and again: waves at 0, 2.7 and 5.4 seconds.
    for (int frame = 0; frame < 30 * 6; ++frame) Frame(objects, *flag);
    EXPECT_EQ(program.m_State, AutoProg::kRunning);
    EXPECT_EQ(flag->m_Pulse, 1);
    EXPECT_EQ(m_States, (std::vector<std::string>{"flotte", "pause", "flotte", "pause", "flotte"}));
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

// In the world: a landscape whose module has a floor, a camera over it, and two boxes whose
// nodes carry the quarter turn about X that makes a box frame upright.
TEST_F(ObjManDemo, TheHeroWalksInAWorldBetweenUprightBoxes) {
    ASSERT_TRUE(WriteDemoEntities(m_Root + "/data"));
    CDecorScriptWriter decor;
    decor.Section("IN").Def(1).Item("AREA", {0, 10}).End();
    decor.Section("LAND")
        .Def(1)
        .Item("ID", {10})
        .Item("NAME", {"Plaine"})
        .Mod(1)
        .Item("FILE", {"champ"})
        .Item("IN", {1, 1, 0})
        .Item("PBOX", {5, 5, 0})
        .End();
    Put("Decor\\Q001.sdc", decor.Text());
    CModuleBuilder module;
    const CQuat upright(0.70710678f, 0.0f, 0.0f, 0.70710678f);
    module.AddPolytope("P001", {0, 0, 0}, 1.0f, upright);
    module.AddPolytope("P005", {3, 0, -4}, 1.0f, upright);
    module.AddPolytope("Z01", {0, 0, 0}, 30.0f);
    module.AddCamera("C01", {0, -8, 8});
    PutBytes("Modules\\champ.db", module.scene.Write());
    DisplayWidth = 640;
    DisplayHeight = 480;
    CAnyPanorama panoramas;
    CWorld world("Decor\\", "Modules\\", (std::string(kFolder) + "\\").c_str(), "Warps\\", "",
                 kEventTable, 1, false, false, false);
    ASSERT_TRUE(world.Open());
    world.SetPanoramaSelector(&panoramas);
    ASSERT_TRUE(world.LoadDecor(1, true));
    ObjMan& objects = world.GetObjectManager();
    ASSERT_TRUE(objects.LoadPerso(kHero, 1, 10, -1));
    world.GetDecorManager().SetCurrentModule(1);
    ASSERT_TRUE(world.TrackEntity(kHero));
    CEntite& hero = *objects.GetPlayer();
    int arrivals = 0;
    ASSERT_TRUE(objects.AddGotoWatch(new CCountingWatch(arrivals), kHero));
    ASSERT_TRUE(objects.GotoBox(kHero, 5, 0, true));
    for (int frame = 0; frame < 30 * 20 && arrivals == 0; ++frame) {
        m_Clock.m_Now += 1.0 / 30.0;
        ASSERT_GE(world.Step(), 0);
        Record(hero);
    }
    EXPECT_EQ(arrivals, 1);
    ASSERT_GE(m_States.size(), 4u);
    EXPECT_EQ(m_States[0], "tourne gauche");
    EXPECT_EQ(m_States[1], "marche droite - marche gauche");
    EXPECT_EQ(m_States.back(), "pause");
    const CVector3 end = Where(hero);
    EXPECT_LT(std::hypot(end.x - 3.0f, end.z + 4.0f), 0.5f + 2 * 0.3f + 0.5f);
    EXPECT_NEAR(end.y, 0.0f, 1e-3f);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace objman_demo_test
} // namespace
