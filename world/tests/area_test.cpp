/*
 * Tests areas and landscapes built from a small demo decor that the fixture writes to a temporary
 * folder and reaches through a data root. A test makes an area by id from the fixture's script,
 * loads its modules with the shared seed generator, and for most queries then selects a current
 * module. From there it checks searches by id, trigger switching, containment of an entity, map
 * coordinates, shadow cells and the camera list. Loading must come before selection, and a module
 * argument of -1 depends on which module is current, so the order of steps inside a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "entities/entity.h"
#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "object_ids.h"
#include "testing/decor_script_writer.h"
#include "testing/demo_decor.h"
#include "testing/module_builder.h"
#include "world/area.h"
#include "world/camera_fixed.h"
#include "world/collision_scene.h"
#include "world/decor_script.h"
#include "world/tracker.h"
#include "world/trigger.h"

namespace {

// Lives at namespace scope because the debug sink is a plain function pointer and its lambda
// cannot capture the fixture. SetUp empties it, so a test sees its own messages only.
std::vector<std::string> g_Debug;

// The demo decor on a data root of its own.
class AreaTest : public ::testing::Test {
protected:
    // The data root has to be registered before a test loads an area, because module files are
    // named relative to it ("Modules\\" plus the FILE item). An ASSERT that fails here ends SetUp
    // at once, and Google Test then skips the test body.
    void SetUp() override {
        // Must be a writable array and not a pointer to a literal: mkdtemp replaces the six X
        // characters in place.
        char pattern[] = "/tmp/oathvale-area-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Base = pattern;
        WriteDemoDecor(m_Base);
        GetDataRoots().Add((m_Base + "\\").c_str());
        g_Debug.clear();
        // The unary plus turns the captureless lambda into an ordinary function pointer.
        SetDebugSink(+[](const char* text) { g_Debug.emplace_back(text); });
        SetWarningBoxHook(+[](const char*) {});
        ASSERT_TRUE(m_Script.LoadContent(DemoDecorScript()));
    }
    // The sink, the hook and the data roots are process-wide, so they are reset here or the next
    // test would inherit them. Areas held by locals of the test body are already destroyed at this
    // point, while m_Script still exists.
    void TearDown() override {
        SetDebugSink(nullptr);
        SetWarningBoxHook(nullptr);
        ClearDataRoots();
        std::filesystem::remove_all(m_Base);
    }

    // Builds the area without loading it; the caller runs Load. The area is given a pointer to
    // m_Script, so it must not outlive the fixture or be used with content it was not made for.
    std::unique_ptr<DecArea> Make(int id, bool land) {
        std::unique_ptr<DecArea> area;
        if (land)
            area = std::make_unique<DecLand>(id, &m_Script, "Modules\\", false);
        else
            area = std::make_unique<DecArea>(id, &m_Script, "Modules\\", false);
        return area;
    }

    std::string m_Base;
    CDecorScript m_Script;
    // The world's generator, from which each module takes its seed.
    CRandom m_Seeds;
};

TEST_F(AreaTest, LoadsModulesInScriptOrder) {
    auto land = Make(10, true);
    EXPECT_STREQ(land->GetName(), "Plaine");
    EXPECT_EQ(land->GetKind(), 2);
    ASSERT_TRUE(land->Load(m_Seeds));
    EXPECT_EQ(Ids(land->GetModules()), (std::vector<int>{1, 2}));
    EXPECT_EQ(land->m_FirstModule, 1);
    // The landscape's TOLAND item: its exit record and its virtual trigger.
    ASSERT_EQ(static_cast<DecLand*>(land.get())->GetLandExits().GetCount(), 1);
    // The virtual trigger shares its id, 50, with the exit item and carries that item's
    // destination: box 1 of area 20.
    ExitTrig* virt = land->FindVirtTrig(50);
    ASSERT_NE(virt, nullptr);
    EXPECT_STREQ(virt->GetName(), "VirtTrig");
    EXPECT_EQ(virt->m_DestinationArea, 20);
    EXPECT_EQ(virt->m_DestinationBox, 1);
    EXPECT_TRUE(land->IsVirtTrigActive(50));
    EXPECT_FALSE(land->IsVirtTrigActive(51));
    // A ZI has no virtual triggers.
    auto zone = Make(20, false);
    ASSERT_TRUE(zone->Load(m_Seeds));
    EXPECT_STREQ(zone->GetName(), "Salle");
    EXPECT_EQ(zone->FindVirtTrig(50), nullptr);
    EXPECT_FALSE(zone->IsVirtTrigActive(50));
    // Starts at 0 so that the 10 read afterwards must have been written by the call. A landscape
    // has no parent and answers false.
    int parent = 0;
    EXPECT_TRUE(zone->GetZIParent(parent));
    EXPECT_EQ(parent, 10);
    EXPECT_FALSE(land->GetZIParent(parent));
}

TEST_F(AreaTest, DefinitionsBetweenModulesAndAMissingScene) {
    struct Case {
        const char* what;
        std::vector<std::string> secondFile; // FILE of [mod,3]
        bool loaded;
        std::vector<int> modules;
    } cases[] = {
        {"a [def] between modules is skipped", {"salle"}, true, {1, 3, 4}},
        {"a missing scene ends the load; those before stay", {"absent"}, false, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Debug.clear();
        CDecorScriptWriter w;
        w.Section("ZINTER").Def(1).Item("ID", {30});
        w.Mod(1).Item("FILE", {"salle"}).Item("IN", {1, 1, 0});
        w.Def(2).Item("NAME", {"ignoré"});
        w.Mod(3).Item("FILE", {c.secondFile[0]}).Item("IN", {2, 1, 0});
        w.Mod(4).Item("FILE", {"cave"}).Item("IN", {3, 1, 0});
        w.End();
        // Replaces the demo decor in the fixture's script, so area 30 exists from here on and the
        // demo areas do not. The area below is local to the pass and is gone before the next
        // content is loaded.
        ASSERT_TRUE(m_Script.LoadContent(w.Text()));
        DecArea area(30, &m_Script, "Modules\\", false);
        EXPECT_EQ(area.Load(m_Seeds), c.loaded);
        EXPECT_EQ(Ids(area.GetModules()), c.modules);
        if (!c.loaded) {
            // A failed load has to leave a trace: the last debug message names the scene that
            // could not be found. Module 4 follows the failing one in the script and is never
            // reached, hence the list {1}.
            ASSERT_FALSE(g_Debug.empty());
            EXPECT_NE(g_Debug.back().find("absent"), std::string::npos);
        }
    }
    // No [mod] object at all.
    ASSERT_TRUE(m_Script.LoadContent(
        CDecorScriptWriter().Section("ZINTER").Def(1).Item("ID", {31}).End().Text()));
    DecArea empty(31, &m_Script, "Modules\\", false);
    // An area whose section has no module fails to load, although its definition and ID item are
    // present.
    EXPECT_FALSE(empty.Load(m_Seeds));
}

TEST_F(AreaTest, FindersAndCurrentModule) {
    auto land = Make(10, true);
    ASSERT_TRUE(land->Load(m_Seeds));
    // Entry box 1 is in both modules' P001: with -1 the first module in list order answers.
    ASSERT_NE(land->FindEntryBox(3, -1), nullptr);
    // Box 3 belongs to module 2, so the search with -1 goes on past module 1 when that one has no
    // match.
    EXPECT_EQ(land->FindEntryBox(3, -1)->m_Module, 2);
    EXPECT_EQ(land->FindEntryBox(1, -1)->m_Module, 1);
    // A module id confines the search to that module: box 1 is found through module 1 but not when
    // module 2 is asked for.
    EXPECT_EQ(land->FindEntryBox(1, 2), nullptr);
    EXPECT_EQ(land->FirstEntryBox(-1)->GetId(), 1);
    EXPECT_EQ(land->FirstEntryBox(2)->GetId(), 3);
    EXPECT_EQ(land->FindPositionBox(5, -1)->m_Module, 1);
    EXPECT_EQ(land->FirstPositionBox(7), nullptr);

    // The first selection activates even the head; later ones switch the active module.
    land->SetCurrentModule(1, false);
    EXPECT_TRUE(land->GetModule(1)->IsActive());
    EXPECT_EQ(land->m_New, 0);
    land->SetCurrentModule(2, false);
    EXPECT_EQ(land->GetCurrentModule()->GetId(), 2);
    EXPECT_TRUE(land->GetModule(2)->IsActive());
    EXPECT_FALSE(land->GetModule(1)->IsActive());
    // Now module 2 is first: -1 finds its box 1 before module 1's.
    EXPECT_EQ(land->FirstEntryBox(-1)->GetId(), 3);
    // No module has id 9. The request changes nothing and module 2 stays current.
    land->SetCurrentModule(9, false);
    EXPECT_EQ(land->GetCurrentModule()->GetId(), 2);
    land->DeactivateCurrentModule();
    EXPECT_FALSE(land->GetModule(2)->IsActive());
    land->SetCurrentModule(2, true); // forced: the head is activated again
    EXPECT_TRUE(land->GetModule(2)->IsActive());

    // Triggers by kind, switched in the first module that has them.
    struct Case {
        int id;
        bool (DecArea::*enable)(int, bool);
        bool (DecArea::*active)(int) const;
    } cases[] = {
        {30, &DecArea::EnableZIExit, &DecArea::IsZIExitActive},
        {31, &DecArea::EnableModuleExit, &DecArea::IsModuleExitActive},
        {33, &DecArea::EnableTeleport, &DecArea::IsTeleportActive},
        {1, &DecArea::EnableCollisionObject, &DecArea::IsCollisionObjectActive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE((land.get()->*c.active)(c.id));
        // The result tells whether the trigger was found, not its new state: switching 30 off
        // returns true, while the unknown id 99 returns false even when asked to switch on.
        EXPECT_TRUE((land.get()->*c.enable)(c.id, false));
        EXPECT_FALSE((land.get()->*c.active)(c.id));
        EXPECT_FALSE((land.get()->*c.enable)(99, true));
        EXPECT_FALSE((land.get()->*c.active)(99));
    }
    EXPECT_FALSE(land->EnableLandReturn(40, true)); // a landscape's modules have no returns
    EXPECT_TRUE(land->EnableCameraTrigger(1, false));
    // Both modules have a camera trigger 1. Module 2 is current and so comes first in the list;
    // its trigger alone was switched, and module 1's keeps its state.
    EXPECT_FALSE(static_cast<Trigger*>(land->GetModule(2)->m_CameraTriggers.FindById(1))->m_Active);
    EXPECT_TRUE(static_cast<Trigger*>(land->GetModule(1)->m_CameraTriggers.FindById(1))->m_Active);

    // Module data: the current module for -1.
    EXPECT_EQ(land->GetAmbientEnv(1), 3);
    EXPECT_EQ(land->GetAmbientEnv(-1), 0); // module 2 has no AENV
    float minimum = 0, maximum = 0;
    // Module 2 is current and has no sound distances, so -1 fails; the search does not fall back
    // on module 1, which has them.
    EXPECT_FALSE(land->GetSoundDist(minimum, maximum, -1));
    EXPECT_TRUE(land->GetSoundDist(minimum, maximum, 1));
    EXPECT_FLOAT_EQ(maximum, 30.0f);
    float rolloff = 0;
    EXPECT_FALSE(land->GetRolloff(rolloff)); // module 2 has none: -1 written
    EXPECT_FLOAT_EQ(rolloff, -1.0f);
    EXPECT_EQ(land->GetCollisionMesh(-1), land->GetModule(2)->m_pCollision.get());
    EXPECT_EQ(land->GetDecorMesh(-1), land->GetModule(2)->m_pDecor.get());
    EXPECT_EQ(land->GetDecorMesh(7), nullptr);
    EXPECT_EQ(land->FirstLamp(-1), nullptr); // module 2 names no lamp
    ASSERT_NE(land->FirstLamp(1), nullptr);
    // The walk started by FirstLamp for module 1 ends here, as that module has a single lamp.
    EXPECT_EQ(land->NextLamp(1), nullptr);
    // The ambient lamp is there even for module 2, which lists no lamps.
    EXPECT_NE(land->GetAmbientLamp(-1), nullptr);
}

TEST_F(AreaTest, ContainingTriggersAndLinkedModules) {
    auto land = Make(10, true);
    ASSERT_TRUE(land->Load(m_Seeds));
    land->SetCurrentModule(1, false);
    CEntite player(nullptr, "perso", 1, nullptr, nullptr, 10, 1, 100, 0, 90, 30, -1, -1);
    // Sets module and position together, because the searches below depend on both: the same point
    // gives different triggers when the entity's module changes.
    const auto placeAt = [&](const CVector3& p, int module) {
        player.m_Module = module;
        player.GetFrame().SetPosition(RootFrame(), p);
    };
    placeAt({6, 2, 0.5f}, 1); // inside T01 (exit 30 to the ZI)
    ASSERT_NE(land->FindZIExitContaining(player), nullptr);
    EXPECT_EQ(land->FindZIExitContaining(player)->GetId(), 30);
    EXPECT_EQ(land->FindModuleExitContaining(player), nullptr);
    placeAt({6, 2, 0.5f}, -1); // negative: the current module
    EXPECT_NE(land->FindZIExitContaining(player), nullptr);
    placeAt({6, 2, 0.5f}, 2); // module 2 uses T01 as its module exit 32
    // The point has not moved since the first case. In module 1 the volume T01 is exit 30 to
    // another area, in module 2 it is exit 32 to another module, so the result changes sides.
    EXPECT_EQ(land->FindZIExitContaining(player), nullptr);
    EXPECT_EQ(land->FindModuleExitContaining(player)->GetId(), 32);
    placeAt({-6, -2, 0.5f}, 1); // T04: game trigger 34
    EXPECT_TRUE(land->IsInGameTrigger(player, 34));
    placeAt({-6, -2, 0.5f}, 2);
    EXPECT_FALSE(land->IsInGameTrigger(player, 34)); // not the trigger's module
    placeAt({0, 0, 0.5f}, 1);
    EXPECT_FALSE(land->IsInGameTrigger(player, 34));
    EXPECT_FALSE(land->IsInGameTrigger(player, 99));

    // Exit 31 keeps the position and leads to box 3 of module 2; exit 32 does not keep it.
    EXPECT_TRUE(land->IsModuleLinked(1, 1));
    EXPECT_TRUE(land->IsModuleLinked(2, 1));
    EXPECT_TRUE(land->IsModuleLinked(2, -1));
    EXPECT_FALSE(land->IsModuleLinked(1, 2));
    EXPECT_FALSE(land->IsModuleLinked(1, 9));
}

TEST_F(AreaTest, MapPosition) {
    auto land = Make(10, true);
    ASSERT_TRUE(land->Load(m_Seeds));
    land->SetCurrentModule(1, false);
    const float pi = std::numbers::pi_v<float>;
    // The ground is 20 x 10 around the origin; the map 200 x 100 pixels.
    struct Case {
        const char* what;
        CVector3 point;
        CQuat orientation;
        int x, y;
        float heading;
    } cases[] = {
        {"the centre of the scene frame", {0, 0, 0}, CQuat(0, 0, 0, 1), 100, 50, pi / 2},
        {"a corner", {10, 5, 0}, CQuat(0, 0, 0, 1), 200, 0, pi / 2},
        {"facing +y", {-5, 0, 0}, CQuat::FromAxisAngle({1, 0, 0}, pi / 2), 50, 50, 0.0f},
        {"facing -x",
         {0, -2.5f, 0},
         CQuat::FromAxisAngle({0, 0, 1}, pi / 2) * CQuat::FromAxisAngle({1, 0, 0}, pi / 2),
         100,
         75,
         1.5f * pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // None of the expected results is -1, so an output the call leaves unwritten shows up as a
        // failure.
        int x = -1, y = -1;
        float heading = -1;
        ASSERT_TRUE(land->GetMapPosition(c.point, c.orientation, 200, 100, x, y, heading, false));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_NEAR(heading, c.heading, 1e-4f);
    }
    // Both modules lie on the same ground: the whole area gives the same map.
    int x = 0, y = 0;
    float heading = 0;
    ASSERT_TRUE(land->GetMapPosition({10, 5, 0}, CQuat(0, 0, 0, 1), 200, 100, x, y, heading, true));
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 0);

    // A module without a ground has no extent: no map position, never a division by zero.
    CModuleBuilder bare;
    bare.AddPolytope("P001", {0, 0, 0});
    // Written below the data root under Modules, where the FILE item "vide" is looked up.
    bare.WriteFile(m_Base + "/Modules/vide.db");
    ASSERT_TRUE(m_Script.LoadContent(CDecorScriptWriter()
                                         .Section("ZINTER")
                                         .Def(1)
                                         .Item("ID", {30})
                                         .Mod(1)
                                         .Item("FILE", {"vide"})
                                         .Item("IN", {1, 1, 0})
                                         .End()
                                         .Text()));
    DecArea bareArea(30, &m_Script, "Modules\\", false);
    ASSERT_TRUE(bareArea.Load(m_Seeds));
    bareArea.SetCurrentModule(1, false);
    for (bool whole : {false, true})
        EXPECT_FALSE(
            bareArea.GetMapPosition({0, 0, 0}, CQuat(0, 0, 0, 1), 200, 100, x, y, heading, whole));
    EXPECT_FALSE(bareArea.HasShadowMap(-1));
    // Never loaded, so it has no module at all; the query has to answer false in that state too.
    DecArea none(30, &m_Script, "Modules\\", false);
    EXPECT_FALSE(none.GetMapPosition({0, 0, 0}, CQuat(0, 0, 0, 1), 200, 100, x, y, heading, false));
}

TEST_F(AreaTest, ShadowMapAndCameraSets) {
    auto zone = Make(20, false);
    ASSERT_TRUE(zone->Load(m_Seeds));
    // Asked before a module is selected on purpose: the same query succeeds right after
    // SetCurrentModule has activated module 1.
    EXPECT_FALSE(zone->HasShadowMap(-1)); // unpacked only while active
    zone->SetCurrentModule(1, false);
    ASSERT_TRUE(zone->HasShadowMap(-1));
    // 4 x 4 cells over 20 x 10: cell (0, 0) is the corner at minimum x and maximum y.
    EXPECT_TRUE(zone->TestShadowMap(-1, {-9, 4, 0}));
    EXPECT_FALSE(zone->TestShadowMap(-1, {-9, -4, 0}));
    EXPECT_FALSE(zone->TestShadowMap(-1, {9, 4, 0}));
    EXPECT_FALSE(zone->TestShadowMap(5, {-9, 4, 0}));

    auto sets = zone->BuildCameraList();
    ASSERT_EQ(sets->GetCount(), 1);
    auto* set = static_cast<CCameraSet*>(sets->GetHead());
    EXPECT_STREQ(set->GetName(), "salle");
    EXPECT_EQ(set->GetId(), 1);
    ASSERT_NE(set->FindCamera(1), nullptr);
    // The set holds a camera object of its own, not the one in the module's list, so changing one
    // does not change the other's fields.
    EXPECT_NE(set->FindCamera(1), zone->GetCurrentModule()->m_Cameras.GetHead());
    ASSERT_NE(set->FindTrigger(1), nullptr);
}

} // namespace
