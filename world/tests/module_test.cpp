/*
 * Loads decor modules from scene files and scripts written on the spot, and checks the lists,
 * records, warnings and sounds that come out. A test builds a scene, adds script lines to a fixed
 * heading and passes both to the fixture's Load, which writes the scene under a temporary data
 * root and returns the loaded module, or null. Script items refer to scene objects by number, so
 * most tests pair good numbers with absent ones and compare the warnings gathered in a global
 * list. The sound tests add a virtual device and a clock that stands still, then drive the module
 * by activation and ticks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "entities/entity.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"
#include "object_ids.h"
#include "platform/direct_sound.h"
#include "platform/headless_host.h"
#include "testing/decor_script_writer.h"
#include "testing/module_builder.h"
#include "testing/shadow_map_writer.h"
#include "testing/wave_writer.h"
#include "world/area.h"
#include "world/camera_fixed.h"
#include "world/collision_object.h"
#include "world/collision_scene.h"
#include "world/decor_script.h"
#include "world/lamp_light.h"
#include "world/module.h"
#include "world/trigger.h"
#include "world/waypoint_network.h"

namespace {

// Global because the warning hook is a plain function pointer and cannot capture the fixture.
// SetUp empties it, and tests that load several times in a loop clear it themselves before
// comparing.
std::vector<std::string> g_Warnings;

std::vector<std::string> Names(const CObjectList& list) {
    std::vector<std::string> names;
    // A nameless node becomes an empty string, since building a std::string from a null pointer is
    // undefined.
    for (const CNamedObject* node : list) names.push_back(node->GetName() ? node->GetName() : "");
    return names;
}

// A data root with a "Modules" folder; the module "salle" of ZI 20, number 1.
class ModuleTest : public ::testing::Test {
protected:
    // Each test gets a fresh directory, so a scene or shadow map written by one cannot be found by
    // another. The root is registered before any load, because the modules are opened by the
    // relative path "Modules\\".
    void SetUp() override {
        char pattern[] = "/tmp/oathvale-module-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Base = pattern;
        std::filesystem::create_directories(m_Base + "/Modules");
        GetDataRoots().Add((m_Base + "\\").c_str());
        g_Warnings.clear();
        SetWarningBoxHook(+[](const char* text) { g_Warnings.emplace_back(text); });
        m_Script.SetAlternativeSound(false);
    }
    // The hook and the data roots are global, so they are reset here; otherwise the next test
    // would search a deleted directory.
    void TearDown() override {
        SetWarningBoxHook(nullptr);
        ClearDataRoots();
        std::filesystem::remove_all(m_Base);
    }

    // The scene every test starts from: a ground, entry polytope P001, P002, P003, T01 and T02.
    static CModuleBuilder BaseScene() {
        // The P polytopes lie one unit apart along x and the T ones five apart along y, so a point
        // near one trigger is well away from the next. Tests add to the returned copy without
        // affecting one another.
        CModuleBuilder b;
        b.AddGround({0, 0, 0}, 8, 4);
        b.AddPolytope("P001", {1, 0, 0});
        b.AddPolytope("P002", {2, 0, 0});
        b.AddPolytope("P003", {3, 0, 0});
        b.AddPolytope("T01", {0, 5, 0});
        b.AddPolytope("T02", {0, 10, 0});
        return b;
    }
    // The script of ZI 20 with module 1 "salle", its FILE and the given extra lines.
    static CDecorScriptWriter Script(const std::vector<std::string>& lines,
                                     const char* section = "ZINTER") {
        // The extra lines follow Mod(1), so they belong to module 1. The section has to agree with
        // the area kind passed to Load: "ZINTER" goes with a zone and "LAND" with a landscape.
        CDecorScriptWriter w;
        w.Section(section).Def(1).Item("ID", {20}).Mod(1).Item("FILE", {"salle"});
        for (const std::string& line : lines) w.Line(line);
        w.End();
        return w;
    }

    // Null means that the module's Load answered false, as it does for an absent scene file.
    // Errors in the script come out as std::domain_error and pass through to the caller. The
    // module is given a pointer to the fixture's one script, whose content the next call replaces.
    std::unique_ptr<DecModule> Load(const CModuleBuilder& scene, const CDecorScriptWriter& script,
                                    int areaKind = CDecorScript::kZone) {
        // Rewritten on each call, so a test can load several scenes in turn under the same module
        // name.
        scene.WriteFile(m_Base + "/Modules/salle.db");
        EXPECT_TRUE(m_Script.LoadContent(script.Text()));
        auto module = std::make_unique<DecModule>("salle", "Modules\\", 1, areaKind, 20, &m_Script);
        if (!module->Load(m_Network)) return nullptr;
        return module;
    }

    std::string LoadError(const CModuleBuilder& scene, const CDecorScriptWriter& script) {
        try {
            Load(scene, script);
        } catch (const std::domain_error& error) {
            return error.what();
        }
        // Empty when nothing was thrown, whether the module loaded or not.
        return "";
    }

    std::string m_Base;
    CDecorScript m_Script;
    // Shared by all loads of a test; the waypoint test reads the network here rather than from the
    // module.
    WaypointNetwork m_Network;
};

// IN gives the entry box's id, its polytope number and the upper half of its key; PBOX gives a
// position box's id, polytope number and key. "IN 7 1 2" takes P001 out of the position boxes, so
// without PBOX only P002 and P003 are left, under their own numbers. With PBOX items, P001 comes
// back as box 11, and P002, which no item names, is dropped.
TEST_F(ModuleTest, EntryAndPositionBoxes) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<int> entries;
        std::vector<std::string> positions;
        std::vector<int> positionIds;
    } cases[] = {
        {"without PBOX every P polytope left stays a position box",
         {"IN 7 1 2"},
         {7},
         {"P002", "P003"},
         {2, 3}},
        {"PBOX naming the entry's polytope copies the entry box; unnamed ones go",
         {"IN 7 1 2", "PBOX 11 1 5", "PBOX 12 3 6"},
         {7},
         {"P001", "P003"},
         {11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto module = Load(BaseScene(), Script(c.lines));
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(Ids(module->m_EntryBoxes), c.entries);
        EXPECT_EQ(Names(module->m_PositionBoxes), c.positions);
        // The ids show where the numbering comes from: the polytope's number without PBOX, the
        // item's first value with it.
        EXPECT_EQ(Ids(module->m_PositionBoxes), c.positionIds);
        // The entry box's key: IN's third value above, the polytope number below.
        EXPECT_EQ(module->m_EntryBoxes.GetHead()->GetKey(), (2 << 16) | 1);
        auto* entry = static_cast<DecBox*>(module->m_EntryBoxes.GetHead());
        // Turned -90 degrees about its own X axis: its local z points along world y.
        const CVector3 z =
            entry->GetFrame().GetOrientation(RootFrame()).Rotate(CVector3(0.0f, 0.0f, 1.0f));
        // Turning (0, 0, 1) by -90 degrees about x gives (0, 1, 0), so a y of 1 confirms both the
        // angle and its sign.
        EXPECT_NEAR(z.y, 1.0f, 1e-5f);
        EXPECT_EQ(entry->m_Module, 1);
    }
    auto module = Load(BaseScene(), Script({"IN 7 1 2", "PBOX 11 1 5"}));
    EXPECT_EQ(module->m_PositionBoxes.GetHead()->GetKey(), 5);
    // Both come from P001 but must be separate objects, since the two lists carry different ids
    // and keys for it.
    EXPECT_NE(module->m_PositionBoxes.GetHead(), module->m_EntryBoxes.GetHead());
}

// These faults stop the load with an exception, unlike the bad references elsewhere in these
// tests, which give a warning and let the load go on. In the first case the script defines module
// 2 while module 1 is asked for. Polytope numbers are padded to three digits in the message, so 9
// is reported as P009.
TEST_F(ModuleTest, ScriptErrors) {
    struct Case {
        const char* what;
        CDecorScriptWriter script;
        std::string error;
    } cases[] = {
        {"no object for the module",
         CDecorScriptWriter().Section("ZINTER").Def(1).Item("ID", {20}).Mod(2).End(),
         "Module salle:\npas de définition dans le script...\n"},
        {"no entry box", Script({"PBOX 11 2 0"}),
         "Module salle:\naucune boite d'entrée définie dans le script...\n"},
        {"entry box without polytope", Script({"IN 7 9 0"}),
         "Module salle: boite d'entrée #7:\npolytope P009 inexistant...\n"},
        {"position box without polytope", Script({"IN 7 1 0", "PBOX 11 8 0"}),
         "Module salle: boite de position #11:\npolytope P008 inexistant...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadError(BaseScene(), c.script), c.error);
    }
    // A missing scene file is no error: the load answers false.
    EXPECT_TRUE(m_Script.LoadContent(Script({"IN 7 1 0"}).Text()));
    // The script does define module 1, so the scene file is the one thing lacking here.
    DecModule missing("absent", "Modules\\", 1, CDecorScript::kZone, 20, &m_Script);
    EXPECT_FALSE(missing.Load(m_Network));
}

// An exit item gives its id and then the number of its T polytope. A polytope serves one trigger:
// TODEC 30 takes T01, so TODEC 36, which names it again, finds nothing and is reported just like
// TRIG 35, whose T09 was not in the scene at all. Both items are left out and the load still
// succeeds.
TEST_F(ModuleTest, ExitsTeleportsAndGameTriggers) {
    CModuleBuilder scene = BaseScene();
    scene.AddPolytope("T03", {0, 15, 0});
    scene.AddPolytope("T04", {0, 20, 0});
    scene.AddPolytope("T05", {0, 25, 0});
    scene.AddPolytope("T06", {0, 30, 0});
    const std::vector<std::string> lines = {
        "IN 7 1 0",        "TODEC 30 1 8 1 1", "TOZI 31 2 21 9 0", "BACK 32 3 10 1",
        "TELEP 33 4 11 1", "TRIG 34 5 1",      "TRIG 35 9 1",      "TODEC 36 1 4 0 1",
    };
    for (int kind : {int(CDecorScript::kZone), int(CDecorScript::kLand)}) {
        SCOPED_TRACE(kind);
        // The same module is loaded once per area kind, so the warnings of the first pass must not
        // count towards the second.
        g_Warnings.clear();
        auto module =
            Load(scene, Script(lines, kind == CDecorScript::kZone ? "ZINTER" : "LAND"), kind);
        ASSERT_NE(module, nullptr);
        auto* toModule = static_cast<ExitTrig*>(module->m_ModuleExits.GetHead());
        ASSERT_NE(toModule, nullptr);
        EXPECT_EQ(toModule->GetId(), 30);
        // The trigger is named after its polytope, while its id comes from the script item.
        EXPECT_STREQ(toModule->GetName(), "T01");
        EXPECT_EQ(toModule->m_DestinationBox, 8);
        EXPECT_EQ(toModule->m_KeepPosition, 1);
        EXPECT_EQ(toModule->m_Active, 1);
        auto* toZone = static_cast<ExitTrig*>(module->m_ZIExits.GetHead());
        // TOZI's values run id, polytope, destination area, destination box, active flag: "31 2 21
        // 9 0" leads to box 9 of area 21 and starts switched off.
        EXPECT_EQ(toZone->m_DestinationArea, 21);
        EXPECT_EQ(toZone->m_DestinationBox, 9);
        EXPECT_EQ(toZone->m_Active, 0);
        // A landscape's modules ignore their BACK items.
        EXPECT_EQ(module->m_LandReturns.GetCount(), kind == CDecorScript::kZone ? 1 : 0);
        auto* teleport = static_cast<ExitTrig*>(module->m_Teleports.GetHead());
        EXPECT_EQ(teleport->m_DestinationBox, 11);
        EXPECT_EQ(Ids(module->m_GameTriggers), std::vector<int>{34});
        EXPECT_STREQ(module->m_GameTriggers.GetHead()->GetName(), "T05");
        // T06 and, in a landscape, T03 were taken by nothing and are gone.
        std::vector<std::string> expected = {
            "Module salle: trigger de jeu #35: polytope T009 inexistant...\n",
            "Module salle: trigger de sortie #36 (vers module):\n polytope T001 "
            "inexistant...\n"};
        // Both lists are sorted, so the test pins down which warnings appear and not their order.
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> warnings = g_Warnings;
        std::sort(warnings.begin(), warnings.end());
        EXPECT_EQ(warnings, expected);
        // The trigger holds what stands in its volume, in its module.
        CFrame inside(RootFrame(), {0, 25.5f, 0}, CQuat(0, 0, 0, 1), 1.0f);
        // T05 stands at y 25 and the probe at 25.5, off its centre but still within its volume.
        EXPECT_TRUE(static_cast<Trigger*>(module->m_GameTriggers.GetHead())->Contains(inside));
    }
}

// Camera polytopes that share a number form one trigger. Z03 is the head and Z03_1 hangs behind it
// as a further volume with the same id, so the list shows three triggers for four polytopes. Z04_1
// has no plain Z04 before it and becomes a head itself, and the letter after Z05 does not disturb
// its number.
TEST_F(ModuleTest, CameraTriggersChainTheirParts) {
    CModuleBuilder scene = BaseScene();
    scene.AddPolytope("Z03", {0, 0, 0});
    scene.AddPolytope("Z03_1", {4, 0, 0});
    scene.AddPolytope("Z04_1", {8, 0, 0});
    scene.AddPolytope("Z05x", {12, 0, 0});
    auto module = Load(scene, Script({"IN 7 1 0"}));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Names(module->m_CameraTriggers), (std::vector<std::string>{"Z03", "Z04_1", "Z05x"}));
    EXPECT_EQ(Ids(module->m_CameraTriggers), (std::vector<int>{3, 4, 5}));
    auto* z03 = static_cast<Trigger*>(module->m_CameraTriggers.GetHead());
    ASSERT_NE(z03->GetNextVolume(), nullptr);
    EXPECT_STREQ(z03->GetNextVolume()->GetName(), "Z03_1");
    EXPECT_EQ(z03->GetNextVolume()->GetId(), 3);
}

// Cameras and triggers are matched by number. C01 and c03 have their triggers Z01 and Z03 and stay
// active; C02 has none and is switched off, and Z05 is switched off because there is no fifth
// camera. C4 and C10x are left out of the list, while the lower case of c03 is accepted.
TEST_F(ModuleTest, CamerasAndActionCameras) {
    CModuleBuilder scene = BaseScene();
    scene.AddCamera("C01", {0, 0, -5});
    scene.AddCamera("C02", {0, 0, -6});
    scene.AddCamera("c03", {0, 0, -7});
    scene.AddCamera("C4", {});
    scene.AddCamera("C10x", {});
    scene.AddPolytope("Z01", {0, 0, 0});
    scene.AddPolytope("Z03", {0, 0, 0});
    scene.AddPolytope("Z05", {4, 0, 0});
    auto module =
        Load(scene,
             Script({"IN 7 1 0", "ZFAR 1000", "CAM 1 1 1", "CAM 2 9 1", "CAM 3 2 0", "CAM 4 3 0"}));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Names(module->m_Cameras), (std::vector<std::string>{"C01", "C02", "c03"}));
    std::vector<int> active;
    for (const CNamedObject* node : module->m_Cameras) {
        const auto* camera = static_cast<const GCamera*>(node);
        active.push_back(camera->m_Active);
        EXPECT_EQ(camera->m_Module, 1);
        // With ZFAR 1000 the far plane comes to 1000 x 0.01 x 1.7 = 17.
        EXPECT_FLOAT_EQ(camera->m_Camera.m_Far, 1000 * 0.01f * 1.7f);
    }
    // A camera no trigger selects is switched off; so is a trigger without its camera.
    EXPECT_EQ(active, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(static_cast<Trigger*>(module->m_CameraTriggers.FindById(5))->m_Active, 0);
    EXPECT_EQ(static_cast<Trigger*>(module->m_CameraTriggers.FindById(3))->m_Active, 1);
    // A CAM item's second value has to exist both as a camera and as a trigger. Item 2 names
    // camera 9, which does not exist; item 3 names 2, where C02 exists but Z02 does not. Only
    // items 1 and 4 remain.
    EXPECT_EQ(Ids(module->m_ActionCameras), (std::vector<int>{1, 4}));
    auto* action = static_cast<CActionCamera*>(module->m_ActionCameras.GetTail());
    EXPECT_EQ(action->GetKey(), 3);
    EXPECT_EQ(action->m_Enabled, 0);
    EXPECT_STREQ(action->GetName(), "Camera Action");
    EXPECT_EQ(g_Warnings, (std::vector<std::string>{
                              "Module salle:\ncaméra #5 inexistante, trigger désactivé...\n",
                              "Module salle: caméra d'action #9 inexistante...\n",
                              "Module salle: trigger caméra d'action #2 inexistant...\n"}));

    // ZFAR 0 leaves the far plane as the camera has it.
    for (const char* zfar : {"ZFAR 0", "NUM 1"}) {
        // The second script has no ZFAR item at all, so an absent value and a zero are shown to
        // give the same result.
        SCOPED_TRACE(zfar);
        module = Load(scene, Script({"IN 7 1 0", zfar}));
        EXPECT_FLOAT_EQ(static_cast<GCamera*>(module->m_Cameras.GetHead())->m_Camera.m_Far,
                        100000.0f);
    }
}

// LIGHT, SLIGHT and ALIGHT refer to scene lights by number, and the lamps made by the first two
// take the item's id: "LIGHT 6 12 0" turns L12 into lamp 6. A light can be used once, so after
// "ALIGHT 0 2" has taken L02 as the ambient light, "LIGHT 5 2 0" reports lamp 2 as absent. Names
// such as Lx1 and ombre2 are in the scene to show that they count neither as lamps nor as shadow
// lights.
TEST_F(ModuleTest, LampsAndTheShadowLight) {
    CModuleBuilder scene = BaseScene();
    scene.AddLight("L01", {1, 1, 1});
    scene.AddLight("L02", {2, 2, 2});
    scene.AddLight("L12", {3, 3, 3});
    scene.AddLight("ombre2", {0, 0, 0});
    scene.AddLight("Lx1", {0, 0, 0});
    // Looking 70 degrees below the horizon: the intensity is 2 x cos 70. "OMBRE" comes first
    // in the scene's byte order; "ombre" is the second shadow light.
    scene.AddLight("OMBRE", {0, 0, 10}, CQuat::FromAxisAngle({1, 0, 0}, 1.2217305f));
    scene.AddLight("ombre", {0, 0, 10});
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int ambientId;
        std::vector<int> lamps;
        std::vector<int> mapLamps;
        std::vector<std::string> warnings;
    } cases[] = {
        {"lamps by their scene numbers",
         {"LIGHT 5 1 0", "LIGHT 6 12 0", "SLIGHT 7 2", "LIGHT 8 9 0"},
         8888,
         {5, 6},
         {7},
         {"Module salle: lampe #9 inexistante...\n"}},
        {"ALIGHT takes a scene lamp as the ambient one",
         {"ALIGHT 0 2", "LIGHT 5 2 0", "SLIGHT 7 3"},
         2,
         {},
         {},
         {"Module salle: lampe #2 inexistante...\n",
          "Module salle: lampe map #3 inexistante...\n"}},
        {"a missing ALIGHT lamp gives a default ambient light",
         {"ALIGHT 0 4", "LIGHT 5 1 0"},
         8888,
         {5},
         {},
         {"Module salle: lampe #4 (ambient) inexistante...\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Warnings.clear();
        std::vector<std::string> lines = {"IN 7 1 0"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        auto module = Load(scene, Script(lines));
        ASSERT_NE(module, nullptr);
        // A scene light used as ambient keeps its scene number, here 2; 8888 is the id of the
        // default ambient light.
        EXPECT_EQ(module->m_pAmbient->GetId(), c.ambientId);
        EXPECT_EQ(Ids(module->m_Lamps), c.lamps);
        EXPECT_EQ(Ids(module->m_MapLamps), c.mapLamps);
        // One shadow light: the second is refused with its warning.
        std::vector<std::string> warnings = c.warnings;
        // Goes to the front because the warnings are compared in order, and the one about the
        // second shadow light comes before those about the script's lamps.
        warnings.insert(warnings.begin(), "Modules\\salle.db:\nplusieurs lights d'ombre portée...");
        EXPECT_EQ(g_Warnings, warnings);
        EXPECT_EQ(module->m_HasShadowLight, 1);
        // About 0.684. The second shadow light has no tilt, so a module that took it instead would
        // not give this value.
        EXPECT_NEAR(module->m_ShadowIntensity, 2.0f * std::cos(1.2217305f), 1e-5f);
    }
    auto module = Load(scene, Script({"IN 7 1 0", "LIGHT 5 1 0", "LIGHT 6 2 0", "LIGHT 9 12 0"}));
    // The lamp's id is 5, from the item; its key is the number of the scene light.
    EXPECT_EQ(module->m_Lamps.GetHead()->GetKey(), 1);
    static_cast<GLight*>(module->m_Lamps.GetAt(1))->SetActive(false);
    std::vector<int> active;
    // The cursor lives in the module and carries the place in the list from call to call, so
    // FirstActive has to come before NextActive. Lamp 6 has just been switched off and must be
    // passed over between 5 and 9.
    for (GLight* lamp = module->FirstActive(module->m_LampCursor); lamp;
         lamp = module->NextActive(module->m_LampCursor))
        active.push_back(lamp->GetId());
    EXPECT_EQ(active, (std::vector<int>{5, 9}));
    // No SLIGHT item was given, so a walk over an empty list ends at once with null.
    EXPECT_EQ(module->FirstActive(module->m_SLightCursor), nullptr);
}

// Objects, characters and doors name the position box they stand on. The entry takes P001, which
// leaves boxes 2 and 3, so the items placed on 9 and 8 are dropped with a warning. Collision items
// name a collision polytope of the scene instead, and only number 4 exists.
TEST_F(ModuleTest, RecordsOfDecorActiveLayerDoorsAndCollisionObjects) {
    CModuleBuilder scene = BaseScene();
    scene.AddCollisionPolytope(4, {0, 0, 0});
    auto module =
        Load(scene, Script({"IN 7 1 0", "OBJ 1 \"Chaise\" 2 1", "OBJ 2 \"Banc\" 9 1",
                            "OBJF 3 \"Table\" 3 0", "ACT 4 \"Garde\" 2 \"ronde\" 100",
                            "ACT 5 \"Chat\" 3 \"dort\" 0", "DOOR 6 \"Porte\" 2 34 1 0 1",
                            "DOOR 7 \"Grille\" 8 34 0 1 0", "COLLI 40 4 0", "COLLI 41 5 1"}));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Names(module->m_DecorObjects), std::vector<std::string>{"Chaise"});
    auto* fixed = static_cast<CDecorRecord*>(module->m_FixedDecorObjects.GetHead());
    EXPECT_STREQ(fixed->GetName(), "Table");
    EXPECT_EQ(fixed->GetKey(), 3);
    EXPECT_EQ(fixed->m_Enabled, 0);
    // Garde's probability of 100 makes its presence certain. Chat's is 0 and depends on the roll,
    // so the test looks at the head of the list and does not count it.
    auto* guard = static_cast<CActiveLayerRecord*>(module->m_ActiveLayer.GetHead());
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->GetId(), 4);
    EXPECT_STREQ(guard->m_Program.c_str(), "ronde");
    auto* door = static_cast<CDoorRecord*>(module->m_Doors.GetHead());
    EXPECT_EQ(module->m_Doors.GetCount(), 1);
    EXPECT_EQ(door->GetId(), 6);
    EXPECT_EQ(door->GetKey(), 2);
    // DOOR's values run id, name, position box, trigger, starts open, starts locked, flag: "6 ...
    // 2 34 1 0 1" is an open, unlocked door on box 2 with trigger 34.
    EXPECT_EQ(door->m_TriggerId, 34);
    EXPECT_EQ(door->m_StartsOpen, 1);
    EXPECT_EQ(door->m_StartsLocked, 0);
    EXPECT_EQ(door->m_Flag, 1);
    EXPECT_EQ(Ids(module->m_CollisionObjects), std::vector<int>{40});
    EXPECT_EQ(static_cast<CColliObj*>(module->m_CollisionObjects.GetHead())->m_Active, 0);
    // Compared in order: the collision objects are reported before the decor objects, and the
    // doors last.
    EXPECT_EQ(g_Warnings, (std::vector<std::string>{
                              "Module salle: objet collision #5 inexistant...\n",
                              "Module salle:\nboite pos #9 objet décor #2 inexistante...\n",
                              "Module salle:\nboite pos #8 porte #7 inexistante...\n"}));
}

// An ACT item's last value is the chance in percent that the character is there. The roll is
// truncated to a whole number and the character stays when the chance is at least as high, so a
// chance of 0 still keeps it on a roll of 0.
TEST_F(ModuleTest, ActiveLayerPresenceRoll) {
    CModuleBuilder scene = BaseScene();
    // The rolls of a twin generator tell which of the probabilities should keep their object.
    for (int probability : {100, 0, 50, 1}) {
        for (uint32_t seed : {1u, 7u, 12345u}) {
            SCOPED_TRACE(testing::Message() << probability << "% seed " << seed);
            scene.WriteFile(m_Base + "/Modules/salle.db");
            ASSERT_TRUE(m_Script.LoadContent(
                Script({"IN 7 1 0", "ACT 4 \"Garde\" 2 \"ronde\" " + std::to_string(probability)})
                    .Text()));
            // Built by hand instead of through Load, because the generator has to be seeded
            // between construction and loading.
            DecModule module("salle", "Modules\\", 1, CDecorScript::kZone, 20, &m_Script);
            module.m_Random.Seed(seed);
            CRandom twin(seed);
            // The twin's first number is compared with the module's, so loading must draw nothing
            // from its generator before this roll. The script has a single ACT item for that
            // reason.
            const int roll = static_cast<int>(static_cast<double>(twin.Next()) / 32767 * 100);
            ASSERT_TRUE(module.Load(m_Network));
            EXPECT_EQ(module.m_ActiveLayer.GetCount(), probability >= roll ? 1 : 0);
            if (probability == 100) {
                EXPECT_EQ(module.m_ActiveLayer.GetCount(), 1);
            }
        }
    }
}

// Waypoint names are put in lower case and given the module's name as a suffix, unless they
// already carry one: PP_01a becomes pp_01a_salle, while pp_03a_cave stays as it is. Each
// waypoint's text lists the ones it leads to. A word that is not a waypoint name, such as xx, is
// skipped silently; a well-formed name that leads nowhere gives a warning.
TEST_F(ModuleTest, WaypointsAndTheirLinks) {
    CModuleBuilder scene = BaseScene();
    scene.AddWaypoint("PP_01a", {0, 0, 0}, "PP_02a pp_03a_cave");
    scene.AddWaypoint("PP_02a", {3, 4, 0}, "xx PP_01a PP_09z");
    scene.AddWaypoint("pp_03a_cave", {0, 0, 2}, "PP_01a");
    scene.AddWaypoint("PP_04a", {9, 9, 9}, "aucun");
    auto module = Load(scene, Script({"IN 7 1 0"}));
    ASSERT_NE(module, nullptr);
    std::vector<std::string> names;
    for (const auto& [name, waypoint] : m_Network.GetWaypoints()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"pp_01a_salle", "pp_02a_salle", "pp_03a_cave",
                                               "pp_04a_salle"}));
    const CWaypoint* first = m_Network.Find("pp_01a_salle");
    ASSERT_EQ(first->links.size(), 2u);
    // Links are ordered by distance, not by their place in the text. From the origin, pp_03a_cave
    // at (0, 0, 2) is 2 away and pp_02a at (3, 4, 0) is 5 away, so the one written second comes
    // first.
    EXPECT_EQ(first->links.begin()->second.name, "pp_03a_cave");
    EXPECT_FLOAT_EQ(first->links.begin()->first, 2.0f);
    EXPECT_FLOAT_EQ(std::next(first->links.begin())->first, 5.0f);
    // Of the three words in its text only PP_01a counts.
    EXPECT_EQ(m_Network.Find("pp_02a_salle")->links.size(), 1u);
    EXPECT_EQ(g_Warnings, (std::vector<std::string>{
                              "Module salle:\nDans pt de passage pp_02a,\n le pt de passage "
                              "PP_09z n'existe pas...\n",
                              "Module salle:\nPt de passage PP_04a n'a aucun lien...\n"}));
}

TEST_F(ModuleTest, ShadowMapFollowsActivation) {
    std::vector<bool> shadowed(8 * 4, false);
    // Row 2, column 4 of a map eight cells wide and four high. On the ground centred at the
    // origin, this is the cell that holds the point (0, 0, 0); the point one unit towards negative
    // x falls in an unshadowed one.
    shadowed[2 * 8 + 4] = true;
    {
        // The stream is a temporary and closes at the end of the statement, so the whole file is
        // on disk before the module is loaded.
        std::ofstream(m_Base + "/Modules/salle.smc", std::ios::binary)
            << BuildShadowMap(8, 4, ShadowMapBits(8, 4, shadowed));
    }
    CModuleBuilder scene = BaseScene();
    auto module = Load(scene, Script({"IN 7 1 0"}));
    ASSERT_NE(module, nullptr);
    // The map is read at load time, even though the module is not active yet; activation decides
    // whether it is consulted.
    ASSERT_NE(module->m_pShadowMap, nullptr);
    // A module that is not active tests false.
    EXPECT_FALSE(module->HasShadowMap());
    EXPECT_FALSE(module->TestShadowMap({0, 0, 0}));
    module->SetActive(true);
    EXPECT_TRUE(module->HasShadowMap());
    EXPECT_TRUE(module->TestShadowMap({0, 0, 0}));
    EXPECT_FALSE(module->TestShadowMap({-1, 0, 0}));
    module->SetActive(false);
    EXPECT_FALSE(module->TestShadowMap({0, 0, 0}));

    // Without the map file the module has none.
    std::filesystem::remove(m_Base + "/Modules/salle.smc");
    module = Load(scene, Script({"IN 7 1 0"}));
    EXPECT_EQ(module->m_pShadowMap, nullptr);
    // Activated, so that the negative answer below comes from the absent map and not from an
    // inactive module.
    module->SetActive(true);
    EXPECT_FALSE(module->HasShadowMap());
}

// The script gives whole numbers that the module scales down: ROLLOFF is in tenths, so 25 is 2.5,
// and SNDDIST in hundredths, so 150 and 4000 are 1.5 and 40. MASTERVOL's first value is the volume
// of 2D sounds and its second that of 3D ones. All of these are kept even when sound is off.
TEST_F(ModuleTest, SoundValuesWithoutSound) {
    auto module = Load(BaseScene(), Script({"IN 7 1 0", "ROLLOFF 25", "SNDDIST 150 4000",
                                            "MASTERVOL 50 80", "BSND 3 2 80 50 10 1 \"vent\""}));
    ASSERT_NE(module, nullptr);
    EXPECT_FLOAT_EQ(module->m_Rolloff, 2.5f);
    EXPECT_FLOAT_EQ(module->m_SoundMin, 1.5f);
    EXPECT_FLOAT_EQ(module->m_SoundMax, 40.0f);
    EXPECT_EQ(module->m_MasterVolume2D, 50);
    EXPECT_EQ(module->m_MasterVolume3D, 80);
    float minimum = 0, maximum = 0;
    EXPECT_TRUE(module->GetSoundDistance(minimum, maximum));
    EXPECT_FLOAT_EQ(maximum, 40.0f);
    // Sound is off here: no bank is made and no voice can be enabled.
    EXPECT_EQ(module->m_p3DBank, nullptr);
    EXPECT_FALSE(module->EnableSound(3, true));

    module = Load(BaseScene(), Script({"IN 7 1 0"}));
    EXPECT_FLOAT_EQ(module->m_Rolloff, -1.0f);
    EXPECT_FLOAT_EQ(module->m_SoundMin, 3.0f);
    EXPECT_FLOAT_EQ(module->m_SoundMax, 30.0f);
    EXPECT_EQ(module->m_MasterVolume2D, 100);
    // The fields hold the defaults 3 and 30, but the answer is false because the script gave no
    // distances of its own.
    EXPECT_FALSE(module->GetSoundDistance(minimum, maximum));
}

// Sound on a virtual device, with a clock the test holds still so that voices keep playing.
class ModuleSoundTest : public ModuleTest {
protected:
    class CStillClock : public CClockSource {
    public:
        // A constant time means that a voice once started does not run out, so IsPlaying depends
        // only on what the test does.
        double Now() override { return 100.0; }
    };
    // The clock and the virtual device are installed before the sound setup, which would otherwise
    // look for real ones. The base SetUp comes first because the wave files go into its directory.
    void SetUp() override {
        ModuleTest::SetUp();
        SetHost(std::make_unique<CHeadlessHost>());
        SetClockSource(&m_Clock);
        m_pDevice = std::make_unique<CVirtualSoundDevice>();
        SetVirtualSoundDevice(m_pDevice.get());
        // Its address serves as a non-null window handle; the value is not used here.
        static int window = 0;
        ASSERT_TRUE(SetupSound(3.0f, 30.0f, 1.0f) && SelectSoundDriver(&window, 0, true));
        std::filesystem::create_directories(m_Base + "/Modules/Sound");
        CWaveWriterFile wave;
        const std::vector<int16_t> samples(22050, 1000);
        wave.data = PcmBytes(samples.data(), samples.size());
        for (const char* name : {"vent", "eau", "fond"})
            std::ofstream(m_Base + "/Modules/Sound/" + name + ".wav", std::ios::binary)
                << BuildWave(wave);
    }
    // Sound is shut down while the device still exists, and the device is unregistered before it
    // is destroyed. The modules are locals of the test bodies, so their banks are already gone by
    // this point.
    void TearDown() override {
        ShutdownSound();
        SetVirtualSoundDevice(nullptr);
        m_pDevice.reset();
        SetClockSource(nullptr);
        ModuleTest::TearDown();
    }
    // Null for a bank that was not made as well as for an id it does not hold, so callers can
    // probe either bank.
    static CSndVoice* Voice(CSndBank* bank, int id) {
        return bank ? static_cast<CSndVoice*>(bank->m_Voices.FindById(id)) : nullptr;
    }
    // The behaviour is stored as the voice's attachment, so it is reached through the voice and is
    // null without one.
    static CSoundBehaviour* Behaviour(CSndBank* bank, int id) {
        CSndVoice* voice = Voice(bank, id);
        return voice ? static_cast<CSoundBehaviour*>(voice->m_pAttachment) : nullptr;
    }

    CStillClock m_Clock;
    std::unique_ptr<CVirtualSoundDevice> m_pDevice;
};

// BSND and BSNDD make positional voices on a position box, and ASND makes 2D ones. Voice 4 is
// dropped because box 9 does not exist, and voice 6 because there is no wave file called "absent".
TEST_F(ModuleSoundTest, VoicesAndTheirBehaviours) {
    auto module =
        Load(BaseScene(),
             Script({"IN 7 1 0", "MASTERVOL 50 80", "BSND 3 2 90 100 0 1 \"vent\"",
                     "BSND 4 9 90 100 0 1 \"vent\"", "BSNDD 5 3 60 100 2 1 \"eau\" 100 2000",
                     "BSND 6 2 90 100 0 1 \"absent\"", "ASND 8 70 100 0 0 \"fond\""}));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Ids(module->m_p3DBank->m_Voices), (std::vector<int>{3, 5}));
    EXPECT_EQ(Ids(module->m_p2DBank->m_Voices), std::vector<int>{8});
    // The item's volume is scaled by the master volume of its kind: 90 at 80 percent is 72 for the
    // 3D voice, and 70 at 50 percent is 35 for the 2D one.
    EXPECT_EQ(Behaviour(module->m_p3DBank.get(), 3)->m_Volume, 90 * 80 / 100);
    EXPECT_EQ(Behaviour(module->m_p2DBank.get(), 8)->m_Volume, 70 * 50 / 100);
    EXPECT_EQ(Behaviour(module->m_p2DBank.get(), 8)->m_Enabled, 0);
    EXPECT_EQ(Behaviour(module->m_p3DBank.get(), 5)->m_Period, 2);
    // Each positional voice takes the maximum distance / 32: the module's, or its own item's
    // (BSNDD's "100 2000": 1.0 and 20.0); its minimum distance stays the voice's own.
    for (auto [id, maximum] : {std::pair{3, 30.0f}, std::pair{5, 20.0f}}) {
        auto* voice = static_cast<CSndVoice3D*>(Voice(module->m_p3DBank.get(), id));
        ASSERT_NE(voice->GetSource(), nullptr);
        // Voice 3 uses the default maximum of 30, giving 0.9375; voice 5 has its own 2000
        // hundredths, or 20, giving 0.625.
        EXPECT_FLOAT_EQ(voice->GetSource()->params.flMaxDistance, maximum / 32) << id;
        EXPECT_FLOAT_EQ(voice->GetSource()->params.flMinDistance, 30.0f / 32) << id;
    }
    // Searched for rather than compared as a whole list, because this test is not concerned with
    // the other warnings of the load.
    EXPECT_NE(std::find(g_Warnings.begin(), g_Warnings.end(),
                        "Module salle:\nboite pos #9 son #4 inexistante...\n"),
              g_Warnings.end());

    // A permanent sound starts on the first tick of its active module...
    module->SetActive(true);
    // Activation alone starts nothing; it is the tick that starts a sound of period 0.
    module->SoundTick(0.0);
    CSndVoice* wind = Voice(module->m_p3DBank.get(), 3);
    EXPECT_TRUE(wind->IsPlaying());
    EXPECT_EQ(Behaviour(module->m_p3DBank.get(), 3)->m_Playing, 1);
    // ... stops with the module and starts again at the next activation's first tick.
    module->SetActive(false);
    EXPECT_FALSE(wind->IsPlaying());
    module->SetActive(true);
    module->SoundTick(0.5);
    EXPECT_TRUE(wind->IsPlaying());

    // A periodic sound plays once its period has run.
    CSndVoice* water = Voice(module->m_p3DBank.get(), 5);
    EXPECT_FALSE(water->IsPlaying());
    // Voice 5 has a period of 2. At 1.9 that has not run, whether counted from the tick at 0.0 or
    // from the one at 0.5; at 2.6 it has run from either.
    module->SoundTick(1.9);
    EXPECT_FALSE(water->IsPlaying());
    module->SoundTick(2.6);
    EXPECT_TRUE(water->IsPlaying());
    // The count goes back to zero when the sound starts, ready for the next period.
    EXPECT_EQ(Behaviour(module->m_p3DBank.get(), 5)->m_Time, 0.0);

    // Enabling a permanent sound starts it; disabling a playing one stops it.
    CSndVoice* ground = Voice(module->m_p2DBank.get(), 8);
    EXPECT_FALSE(ground->IsPlaying());
    // Voice 8 was loaded disabled and has been silent through all the ticks so far; enabling it
    // starts it without waiting for another.
    EXPECT_TRUE(module->EnableSound(8, true));
    EXPECT_TRUE(ground->IsPlaying());
    EXPECT_TRUE(module->EnableSound(3, false));
    EXPECT_FALSE(wind->IsPlaying());
    // A further tick must not restart a permanent sound that has been disabled.
    module->SoundTick(3.0);
    EXPECT_FALSE(wind->IsPlaying());
    EXPECT_FALSE(module->EnableSound(99, true));
}

// ZI 20 of two modules, "salle" (1) and "cave" (2): both have a positional voice 3; voice 5 is
// only module 1's (2D), voice 6 only module 2's. A sound id names the voice of the first module
// that has one, the current module first; the other modules' voices of that id are left alone.
TEST_F(ModuleSoundTest, AnAreasSoundIdNamesItsFirstModulesVoice) {
    // Both scenes are written by hand because Load handles one module, while the area loads every
    // module that the script defines for it.
    for (const char* name : {"salle", "cave"})
        BaseScene().WriteFile(m_Base + "/Modules/" + name + ".db");
    CDecorScriptWriter w;
    w.Section("ZINTER").Def(1).Item("ID", {20});
    w.Mod(1).Item("FILE", {"salle"});
    w.Line("IN 7 1 0").Line("BSND 3 2 90 100 0 1 \"vent\"").Line("ASND 5 70 100 0 0 \"fond\"");
    w.Mod(2).Item("FILE", {"cave"});
    w.Line("IN 8 1 0").Line("BSND 3 2 90 100 0 0 \"eau\"").Line("ASND 6 60 100 0 1 \"fond\"");
    w.End();
    ASSERT_TRUE(m_Script.LoadContent(w.Text()));
    DecArea area(20, &m_Script, "Modules\\", false);
    CRandom seeds;
    ASSERT_TRUE(area.Load(seeds));
    // Finds a module's own voice whichever bank holds it, without going through the area's search,
    // so that the area's choice can be checked against it.
    auto voice = [&](int module, int id) {
        DecModule* found = area.GetModule(module);
        CSndVoice* own = Voice(found->m_p3DBank.get(), id);
        return own ? own : Voice(found->m_p2DBank.get(), id);
    };
    for (int module : {1, 2})
        for (int id : {3, 5, 6})
            if (CSndVoice* one = voice(module, id)) {
                // Some of these voices are enabled by the script, yet none may play yet, as no
                // tick has run. Without this check, the silence expected of untouched voices later
                // would prove little.
                ASSERT_FALSE(one->IsPlaying());
            }
    struct Step {
        const char* what;
        int current; // 0: as loaded
        int id;
        bool enable;
        bool result;
        int module; // whose voice acted
        bool playing;
        int untouched; // a module whose voice of that id stays silent (0: none)
    };
    // The steps run in order on one area, so enabled states and the current module carry over from
    // row to row. Voice 3 is the telling one: at first it names module 1's voice, and once module
    // 2 is current the same id names module 2's.
    const Step steps[] = {
        {"module 1's disabled sound", 0, 5, true, true, 1, true, 0},
        {"module 1's voice 3, first in the list", 0, 3, true, true, 1, true, 2},
        {"module 2's own sound", 0, 6, false, true, 2, false, 0},
        {"module 2 made current, its voice 3", 2, 3, true, true, 2, true, 0},
        {"disabling it stops it", 2, 3, false, true, 2, false, 0},
        {"an id no module has", 2, 99, true, false, 0, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.current) area.SetCurrentModule(s.current, false);
        EXPECT_EQ(area.EnableSound(s.id, s.enable), s.result);
        EXPECT_EQ(area.IsSoundEnabled(s.id), s.result && s.enable);
        // For an unknown id there is no voice to look at; the two answers above are the whole
        // check.
        if (!s.module) continue;
        EXPECT_EQ(voice(s.module, s.id)->IsPlaying(), s.playing);
        if (s.untouched) {
            EXPECT_FALSE(voice(s.untouched, s.id)->IsPlaying());
        }
    }
    // Module 1's voice 3 kept its enabled byte while module 2's was switched off.
    area.SetCurrentModule(1, false);
    EXPECT_TRUE(area.IsSoundEnabled(3));
    EXPECT_FALSE(area.IsSoundEnabled(99));
}

// The first trigger of a list that lies in the entity's module and holds its position; an
// inactive trigger holds nothing.
TEST_F(ModuleTest, TheFirstTriggerOfTheEntitysModuleHoldingItIsFound) {
    // The module supplies only the search; the triggers come from a list made here, not from its
    // script.
    auto module = Load(BaseScene(), Script({"IN 7 1 0"}));
    ASSERT_NE(module, nullptr);
    // Corners one unit from the centre, so a trigger placed at x holds positions from x - 1 to x +
    // 1.
    const std::vector<CVector3> cube = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                        {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    CObjectList triggers;
    auto add = [&](int id, float x, int inModule, bool active) {
        auto* trigger = new Trigger("T", id, CVector3(x, 0, 0), CQuat(), 1.0f, inModule, active);
        // The volume is built from the corners after construction and before the trigger joins the
        // list, so every trigger searched has one.
        trigger->BuildVolume(cube);
        triggers.Insert(trigger);
    };
    add(1, 0, 2, true);  // another module's
    add(2, 0, 1, false); // inactive
    add(3, 5, 1, true);  // elsewhere
    add(4, 0.5f, 1, true);
    add(5, 0, 1, true); // also holds the origin, later in the list
    CEntite entity(nullptr, "perso", 1, nullptr, nullptr, 20, 1, 100, 0, 90, 30, -1, -1);
    struct Case {
        float x;
        int module;
        int found; // 0: none
    };
    // At 0 in module 1, trigger 1 belongs to another module, 2 is inactive and 3 covers 4 to 6, so
    // 4 is the first that fits, ahead of 5. At -0.8 trigger 4, which starts at -0.5, no longer
    // holds the position and 5 is found. In module 2 the same origin belongs to trigger 1, and in
    // module 3 to none.
    const Case cases[] = {{0, 1, 4}, {5, 1, 3}, {0, 2, 1}, {-0.8f, 1, 5}, {20, 1, 0}, {0, 3, 0}};
    for (const Case& c : cases) {
        // One entity is moved through all the cases, so both its module and its position are set
        // each time.
        entity.m_Module = c.module;
        entity.GetFrame().SetPosition(RootFrame(), CVector3(c.x, 0, 0));
        Trigger* found = module->FindTriggerContaining(entity, triggers);
        EXPECT_EQ(found ? found->GetId() : 0, c.found) << c.x << " in module " << c.module;
    }
}

} // namespace
