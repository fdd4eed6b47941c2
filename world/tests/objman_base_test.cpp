/*
 * Checks the object manager against a script of families, types and objects that each test may
 * extend before it calls Objects(). That call gives a manager with the script read, from which the
 * tests load characters, objects, decor, active layer and doors into the boxes and modules of
 * m_Decor. Results are read back from the manager's public lists, from use counts on shared models
 * and from the exact texts in Warnings(). The later tests turn to deletion: whichever call removes
 * an entity, its collision shapes, its program and its sounds must go too. The sound test needs a
 * virtual device set up before the manager exists and taken down after it.
 */
#include <cmath>
#include <string>

#include "entities/anim_cache.h"
#include "entities/model.h"
#include "entities/program.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"
#include "objman_fixture.h"
#include "platform/direct_sound.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "testing/program_writer.h"
#include "testing/wave_writer.h"
#include "world/door_control.h"
#include "world/module.h"

namespace {

using ObjManBase = ObjManFixture;

// Covers good and bad entries in one load: a rejected type or object costs a warning and its own
// place in the base, while the entries around it are still read.
TEST_F(ObjManBase, ReadsFoldersUnitAndDefinitionsWithOrphanFamilies) {
    // Types 40 and 41 name no family, so each gets one made for it. Type 42 names a family that
    // does not exist, which is an error: the type is dropped and FindType(42) gives null.
    m_Script.Section("TypeSansFamille").Number("ID", 40);
    m_Script.Section("TypeAutre").Number("ID", 41);
    m_Script.Section("TypePerdu").Number("ID", 42).Text("Squelette", "inconnue");
    // Two ways for an object to be refused, a type name that is not found and no type at all. Each
    // has its own warning, and neither id reaches m_Objects.
    m_Script.Section("EntitePerdue").Number("ID", 400).Text("Type", "TypeInconnu");
    m_Script.Section("EntiteSansType").Number("ID", 401);
    ObjMan& objects = Objects();
    EXPECT_EQ(objects.m_MeshFolder, "models\\");
    EXPECT_EQ(objects.m_AnimFolder, "anims\\");
    EXPECT_EQ(objects.m_ProgramFolder, "progs\\");
    EXPECT_EQ(objects.m_Unit, 10);

    // The named family keeps id 3; the orphans take the free ids from 1 in order.
    EXPECT_EQ(Ids(objects.m_Families), (std::vector<int>{3, 1, 2, 4, 5}));
    EXPECT_STREQ(objects.FindFamily(1)->GetName(), "Orphelin001");
    EXPECT_STREQ(objects.FindFamily(5)->GetName(), "Orphelin005");
    EXPECT_EQ(objects.FindType(10)->m_Parent, 3);
    EXPECT_EQ(objects.FindType(10)->m_Word[2], 1); // family named
    // Zero tells that the family was made up for the type. The parent is still a usable id: 4
    // here, since 3 belongs to the named family and 1 and 2 are already given out.
    EXPECT_EQ(objects.FindType(40)->m_Word[2], 0);
    EXPECT_EQ(objects.FindType(40)->m_Parent, 4);
    EXPECT_EQ(objects.FindType(42), nullptr);
    EXPECT_EQ(Ids(objects.m_Objects), (std::vector<int>{100, 200, 300}));
    // Missing integer keys read -1: no alter ego.
    EXPECT_EQ(objects.FindObject(100)->m_Word[2], -1);
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{
                  "Script Entités:\nfamille du type inconnue pas définie...",
                  "Script Entités:\n[EntitePerdue] : type \"TypeInconnu\" pas défini...",
                  "Script Entités:\ndéfinition objet #4 incorrecte...",
              }));
}

// The unit falls back to 10 both when there is no Config section and when the section has no Unit
// line.
TEST_F(ObjManBase, UnitFromConfigOrTen) {
    struct Case {
        const char* config;
        int unit;
    };
    for (const Case& c : {Case{"Unit 20", 20}, Case{"Taille 5", 10}, Case{nullptr, 10}}) {
        // Starts from an empty writer so that the only Config section is the one under test.
        CEntityScriptWriter w;
        w.Section("Path").Text("Mesh", "models\\");
        if (c.config) w.Section("Config").Raw(c.config);
        m_Script = w;
        // Objects() has to read the script again on each round: the expected unit goes from 20 to
        // 10 within one test.
        EXPECT_EQ(Objects().m_Unit, c.unit) << (c.config ? c.config : "no Config");
    }
}

// With ids 1 to 511 all taken by named families, the search for a free id must go on upwards
// instead of reusing one. The first orphan takes 512, and as that id then counts as taken, the
// second gets 513.
TEST_F(ObjManBase, OrphanIdsNeverRepeatPastTheLastUsualId) {
    CEntityScriptWriter w;
    for (int id = 1; id <= 511; ++id) w.Section("Squelette" + std::to_string(id)).Number("ID", id);
    w.Section("TypeA").Number("ID", 1);
    w.Section("TypeB").Number("ID", 2);
    m_Script = w;
    ObjMan& objects = Objects();
    EXPECT_EQ(objects.FindType(1)->m_Parent, 512);
    EXPECT_EQ(objects.FindType(2)->m_Parent, 513);
    EXPECT_STREQ(objects.FindFamily(513)->GetName(), "Orphelin513");
}

// A foreign header makes the whole load fail. Object 100 is defined in the script all the same, so
// the refusal of LoadPerso shows that nothing was kept from it.
TEST_F(ObjManBase, AnUnreadableBaseStaysEmpty) {
    m_Script.header = "SCRIPT_AUTRE";
    ObjMan& objects = Objects(false);
    EXPECT_FALSE(objects.LoadEntityBase());
    EXPECT_TRUE(objects.m_Objects.IsEmpty());
    EXPECT_FALSE(objects.LoadPerso(100, 1, 1, -1));
}

// Models are kept by type id and built on the first request. Later requests return the same
// pointer and add a use.
TEST_F(ObjManBase, ModelsAreBuiltOnceWithTheirTurnRatesAndRadius) {
    ObjMan& objects = Objects();
    GModelBase* model = objects.GetModel(10);
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->IsGModel());
    // The cast relies on the IsGModel check just above; a type without an automaton gives another
    // kind of model, as the crate below shows.
    auto* character = static_cast<GModel*>(model);
    // The rates are held in radians: 90 degrees become about 1.571 and 45 degrees about 0.785.
    EXPECT_FLOAT_EQ(character->m_TurnRate, 90.0f * 3.14159265f / 180.0f); // Rotation 0
    EXPECT_FLOAT_EQ(character->m_TurnRateC, 45.0f * 3.14159265f / 180.0f);
    // The second request for type 10 raises the count from 1 to 2, so a mere look-up through
    // GetModel is also a use.
    EXPECT_EQ(objects.GetModel(10), model);
    EXPECT_EQ(model->m_UseCount, 2);
    // The family's skeleton resource holds its automaton; one resource per family.
    auto* skeleton = static_cast<CAutomateRes*>(objects.m_Skeletons.FindById(3));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_NE(skeleton->m_pAutomaton, nullptr);
    // Still 1 after two GetModel calls: the skeleton is taken once when the model is built, not
    // once per request.
    EXPECT_EQ(skeleton->m_UseCount, 1);

    // A type with an animation and no automaton is a plain object model.
    GModelBase* crate = objects.GetModel(20);
    ASSERT_NE(crate, nullptr);
    EXPECT_FALSE(crate->IsGModel());
    EXPECT_EQ(crate->m_Flags, -1);
    // An unknown type id gives null, so callers must test the result.
    EXPECT_EQ(objects.GetModel(99), nullptr);
}

// A positive radius is converted, and zero or a negative one is passed on as it is. With the unit
// at 10, a scripted 3 becomes 0.03, while -1 must stay -1 and not turn into -0.01.
TEST_F(ObjManBase, RadiusIsScaledByTheUnitOnlyWhenPositive) {
    m_Script.Section("EntiteRayon").Number("ID", 210).Text("Type", "TypeCaisse");
    // Without a Section call of its own, the key goes to the section opened last, EntiteRayon.
    m_Script.Number("Radius", 3);
    ObjMan& objects = Objects();
    struct Case {
        int id;
        float radius; // world units after set-up
    };
    for (const Case& c : {Case{210, 0.03f}, Case{200, 0.0f}, Case{100, -1.0f}}) {
        // LoadPerso also takes the crate definitions 210 and 200: it does not ask for a
        // character's model.
        ASSERT_TRUE(objects.LoadPerso(c.id, 1, 1, -1)) << c.id;
        EXPECT_NEAR(objects.FindEntity(c.id)->m_Radius, c.radius, 1e-6f) << c.id;
    }
}

TEST_F(ObjManBase, CharactersAndObjectsComeInOnce) {
    ObjMan& objects = Objects();
    // The arguments are the definition's id, the box, the area and the id to live under; -1 keeps
    // the definition's own id.
    ASSERT_TRUE(objects.LoadPerso(100, 2, 7, -1));
    CEntite* guard = objects.FindEntity(100);
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->m_Valid, 1);
    EXPECT_EQ(guard->m_Module, 2);
    EXPECT_EQ(guard->m_Area, 7);
    EXPECT_NEAR(Where(*guard).x, 10.0f, 1e-5f);
    // Already there: nothing more, unless an id is given.
    EXPECT_TRUE(objects.LoadPerso(100, 1, 7, -1));
    // The repeated call named box 1, yet it returned true without adding anyone. True means that
    // the character is in play, not that it was created or moved.
    EXPECT_EQ(objects.GetList(ObjMan::kCharacters).GetCount(), 1);
    EXPECT_TRUE(objects.LoadPerso(100, 1, 7, 101));
    EXPECT_EQ(Ids(objects.GetList(ObjMan::kCharacters)), (std::vector<int>{100, 101}));
    // The model is shared.
    EXPECT_EQ(objects.FindEntity(101)->m_pModel, guard->m_pModel);

    // Objects: never twice; without a box inactive in no module.
    ASSERT_TRUE(objects.LoadObjet(200, -1, 7));
    // This call names a real box, but the crate is already there: it stays inactive in module -1,
    // as the first call without a box left it.
    EXPECT_TRUE(objects.LoadObjet(200, 1, 7));
    EXPECT_EQ(objects.GetList(ObjMan::kObjects).GetCount(), 1);
    CEntite* crate = objects.FindEntity(200);
    EXPECT_EQ(crate->m_Active, 0);
    EXPECT_EQ(crate->m_Module, -1);
    EXPECT_TRUE(Warnings().empty());
}

// A character with a bad box is still placed somewhere if there is a box to use, whereas an object
// is refused. Each refusal returns false and leaves a warning.
TEST_F(ObjManBase, BoxesOfACharacterFallBackAndAnObjectsMustExist) {
    ObjMan& objects = Objects();
    struct Case {
        int box;
        int module; // where the character lands
    };
    // A position box, an entry box of that id, else the first position box.
    for (const Case& c : {Case{2, 2}, Case{6, 2}, Case{99, 1}}) {
        // A different id per case, 502, 506 and 599, makes each call create a character; a
        // repeated id could return true without placing anyone.
        ASSERT_TRUE(objects.LoadPerso(100, c.box, 1, 500 + c.box)) << c.box;
        EXPECT_EQ(objects.FindEntity(500 + c.box)->m_Module, c.module) << c.box;
    }
    // For an object, box 99 is an error, unlike -1, which asks for no box at all.
    EXPECT_FALSE(objects.LoadObjet(200, 99, 1));
    EXPECT_EQ(Warnings().back(), "Objet #200 :\nboite de position #99 inexistante...");
    // With both box lists empty the last fallback is gone, so even a character cannot be placed.
    // The boxes are looked up at each load, which is why a change after Objects() counts.
    m_Decor.m_PositionBoxes.DeleteAll();
    m_Decor.m_EntryBoxes.DeleteAll();
    EXPECT_FALSE(objects.LoadPerso(100, 3, 1, 700));
    EXPECT_EQ(Warnings().back(), "Perso #100 :\nboite de position #3 inexistante\net aucune "
                                 "autre boite valide trouvée...");
    EXPECT_FALSE(objects.CreateEntityById(999, nullptr, 1, -1));
    EXPECT_EQ(Warnings().back(), "ObjMan: entité #999 pas définie dans la base...");
}

// Deleting the last user brings the model's count to 0 but leaves the model in m_Models. The
// pointer taken before the deletion therefore stays good, and the next load finds the same model
// and counts 1 again.
TEST_F(ObjManBase, DeletingKeepsTheModelAndRecreatingReusesIt) {
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, -1));
    GModelBase* model = objects.FindEntity(100)->m_pModel;
    EXPECT_EQ(model->m_UseCount, 1);
    EXPECT_TRUE(objects.UnloadEntity(ObjMan::kCharacters, 100));
    // The second call finds no such entity, and the next one names a list that does not exist;
    // both return false.
    EXPECT_FALSE(objects.UnloadEntity(ObjMan::kCharacters, 100));
    EXPECT_FALSE(objects.UnloadEntity(9, 100));
    EXPECT_EQ(objects.m_Models.FindById(10), model);
    EXPECT_EQ(model->m_UseCount, 0);
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, -1));
    EXPECT_EQ(objects.FindEntity(100)->m_pModel, model);
    EXPECT_EQ(model->m_UseCount, 1);
}

// The player is the head of the character list, so changing the player means moving an entity to
// the front of it.
TEST_F(ObjManBase, SetPlayerMovesACharacterToTheHead) {
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, -1));
    ASSERT_TRUE(objects.LoadPerso(100, 2, 1, 101));
    EXPECT_FALSE(objects.SetPlayer(100)); // already the player
    EXPECT_TRUE(objects.SetPlayer(101));
    EXPECT_EQ(objects.GetPlayer()->GetId(), 101);
    // The current module follows the new player: 101 was placed through box 2, in module 2.
    EXPECT_EQ(m_Decor.m_CurrentModule, 2);
    ASSERT_TRUE(objects.LoadObjet(200, 1, 1));
    EXPECT_FALSE(objects.SetPlayer(200)); // not a character
    EXPECT_FALSE(objects.SetPlayer(5));
}

// Loading a definition with an Alter key creates two entities under one id: the character in its
// list and the alter ego in a list of its own. SwapAlterEgo exchanges them by that shared id.
TEST_F(ObjManBase, AlterEgosWaitInTheirListAndSwapWithCharactersOnly) {
    m_Script.Section("EntiteGardeBis").Number("ID", 110).Text("Type", "TypeGarde");
    m_Script.Section("EntiteHeros").Number("ID", 120).Text("Type", "TypeGarde");
    m_Script.Number("Alter", 110);
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadPerso(120, 1, 1, -1));
    EXPECT_EQ(Ids(objects.GetList(ObjMan::kCharacters)), (std::vector<int>{120}));
    ASSERT_EQ(objects.GetAlterEgos().GetCount(), 1);
    auto* alter = static_cast<CEntite*>(objects.GetAlterEgos().GetHead());
    CEntite* hero = objects.FindEntity(120);
    // The alter ego is built from definition 110 but carries the hero's id 120; only its name
    // still shows where it came from.
    EXPECT_EQ(alter->GetId(), 120);
    EXPECT_STREQ(alter->GetName(), "EntiteGardeBis");
    EXPECT_EQ(alter->m_AlterEgo, 1);
    EXPECT_EQ(hero->m_AlterEgo, 1);

    // An object that shares the id is not a character: it stays where it is.
    ASSERT_TRUE(objects.UnloadEntity(ObjMan::kCharacters, 120));
    // Unloading the character also removes the alter ego that waits for it.
    EXPECT_TRUE(objects.GetAlterEgos().IsEmpty());
    ASSERT_TRUE(objects.LoadPerso(120, 1, 1, -1));
    // Both pointers are fetched again because the unload deleted the entities they pointed to.
    alter = static_cast<CEntite*>(objects.GetAlterEgos().GetHead());
    hero = objects.FindEntity(120);
    ASSERT_TRUE(objects.LoadObjet(200, 1, 1));
    CEntite* crate = objects.FindEntity(200);
    // Puts the crate under the shared id and takes the hero out of the list without deleting it. A
    // search by id then meets only the crate, and the swap must refuse to exchange that for the
    // alter ego.
    crate->SetId(120);
    objects.GetList(ObjMan::kCharacters).Remove(hero);
    EXPECT_FALSE(objects.SwapAlterEgo(120, true));
    EXPECT_EQ(Ids(objects.GetList(ObjMan::kObjects)), (std::vector<int>{120}));
    // Restores the hero and the crate's own id, so that the swaps below start from a normal state.
    objects.GetList(ObjMan::kCharacters).Insert(hero);
    crate->SetId(200);

    // A swap with placing: the alter ego takes the character's place, area and module.
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, -1));
    objects.SetPlayer(120);
    CFrame spot(RootFrame(), {3.0f, 0.0f, 2.0f}, CQuat(), 1.0f);
    hero->PlaceAt(spot, true);
    hero->m_Area = 4;
    hero->SetModule(2);
    // An event posted while the alter ego waits must not be acted on later: the swap empties its
    // queue, as checked below.
    alter->PostEvent(7);
    ASSERT_TRUE(objects.SwapAlterEgo(120, true));
    EXPECT_EQ(objects.GetPlayer(), alter); // the head stays the head
    EXPECT_EQ(Ids(objects.GetList(ObjMan::kCharacters)), (std::vector<int>{120, 100}));
    EXPECT_EQ(objects.GetAlterEgos().GetHead(), hero);
    EXPECT_NEAR(Where(*alter).x, 3.0f, 1e-5f);
    EXPECT_NEAR(Where(*alter).z, 2.0f, 1e-5f);
    EXPECT_EQ(alter->m_Area, 4);
    EXPECT_EQ(alter->m_Module, 2);
    EXPECT_TRUE(alter->m_Events.IsEmpty());
    // Back, not the head this time: to the end of the list.
    objects.SetPlayer(100);
    // Without placing this time. With 100 now the head, the returning hero goes behind it.
    ASSERT_TRUE(objects.SwapAlterEgo(120, false));
    EXPECT_EQ(Ids(objects.GetList(ObjMan::kCharacters)), (std::vector<int>{100, 120}));
    EXPECT_EQ(objects.FindEntity(120), hero);
}

// Three entities share id 120 here, so names must tell them apart. Picking the one to set aside by
// id alone could take the guard, which was in the list first.
TEST_F(ObjManBase, TheAlterEgoSetAsideIsTheOneJustLoaded) {
    m_Script.Section("EntiteGardeBis").Number("ID", 110).Text("Type", "TypeGarde");
    m_Script.Section("EntiteHeros").Number("ID", 120).Text("Type", "TypeGarde");
    m_Script.Number("Alter", 110);
    ObjMan& objects = Objects();
    // A guard already in play under the id the hero and its alter ego will share.
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, 120));
    ASSERT_TRUE(objects.LoadPerso(120, 1, 1, 120));
    std::vector<std::string> names;
    for (CNamedObject* node : objects.GetList(ObjMan::kCharacters))
        names.push_back(node->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"EntiteGarde", "EntiteHeros"}));
    ASSERT_EQ(objects.GetAlterEgos().GetCount(), 1);
    EXPECT_STREQ(objects.GetAlterEgos().GetHead()->GetName(), "EntiteGardeBis");
}

// Each area load replaces the contents of its lists. Bad records are skipped with a warning, and
// the good ones around them are kept.
TEST_F(ObjManBase, DecorObjectsActiveLayerAndDoorsAreRebuiltPerArea) {
    Put("Data\\progs\\ronde.pge", WriteAutoProgram({"PULSE 1"}));
    Put("Data\\progs\\casse.pge", "SCRIPT_AUTRE\n");
    // Only module 2 gets an angle, so the door in module 1 shows the default.
    m_Decor.m_DoorAngles[2] = 70;
    ObjMan& objects = Objects();
    CObjectList decor, fixed, layer, doors;
    decor.Insert(new CDecorRecord("EntiteCaisse", 1, 1, false));
    decor.Insert(new CDecorRecord("Inconnue", 2, 1, true));
    fixed.Insert(new CDecorRecord("EntiteCaisse", 3, 2, true));
    layer.Insert(new CActiveLayerRecord("EntiteGarde", 1, 1, 100, "ronde"));
    // Has the same id 100 as the guard's record, but its program file has the wrong header, so
    // just one entity and one program with that id may result.
    layer.Insert(new CActiveLayerRecord("EntiteCaisse", 2, 1, 100, "casse"));
    layer.Insert(new CActiveLayerRecord("Rien", 3, 1, 100, ""));
    doors.Insert(new CDoorRecord("EntitePorte", 1, 1, 9, false, true, false));
    doors.Insert(new CDoorRecord("EntitePorte", 2, 2, 8, false, false, true));
    // Box 77 does not exist and the next record names an unknown object; these two doors get
    // neither a control nor a place in the expected ids.
    doors.Insert(new CDoorRecord("EntitePorte", 3, 77, 8, false, false, false));
    doors.Insert(new CDoorRecord("Absente", 4, 1, 8, false, false, false));

    // The second round loads the same records over the first. Counts and warnings must come out
    // equal, which fails if a load adds to its lists instead of emptying them first.
    for (int round = 0; round < 2; ++round) {
        // Cleared on each round because the whole list of warnings is compared at the end of the
        // loop.
        Warnings().clear();
        objects.LoadDecorObjects(fixed, decor, 1);
        objects.LoadActiveLayer(layer, 1);
        objects.LoadDoors(doors, 1);
        ASSERT_EQ(objects.GetList(ObjMan::kDecor).GetCount(), 1);
        ASSERT_EQ(objects.GetList(ObjMan::kFixedDecor).GetCount(), 1);
        auto* decorObject = static_cast<CEntite*>(objects.GetList(ObjMan::kDecor).GetHead());
        EXPECT_EQ(decorObject->m_Active, 0);
        EXPECT_EQ(decorObject->m_ColDec, 0);
        // The program that does not read keeps its object out of the active layer.
        ASSERT_EQ(Ids(objects.GetList(ObjMan::kActiveLayer)), (std::vector<int>{100}));
        // A program carries the id of the entity it drives and points to it, so the two must be
        // removed together.
        ASSERT_EQ(Ids(objects.GetPrograms()), (std::vector<int>{100}));
        EXPECT_EQ(static_cast<AutoProg*>(objects.GetPrograms().GetHead())->m_pEntity,
                  objects.GetList(ObjMan::kActiveLayer).GetHead());
        // Doors: DOORANGLE of the module, else 40.
        ASSERT_EQ(Ids(objects.GetDoorControls()), (std::vector<int>{1, 2}));
        // Controls are numbered by their record, 1 and 2, and not by the door's definition.
        auto* first = static_cast<CDoorControl*>(objects.GetDoorControls().GetHead());
        auto* second = static_cast<CDoorControl*>(first->GetNext());
        EXPECT_EQ(first->m_DoorAngle, 40);
        EXPECT_EQ(second->m_DoorAngle, 70);
        // The second flag of a door record becomes m_Locked and the third m_Flag; the number
        // before the flags is the key.
        EXPECT_EQ(first->m_Locked, 1);
        EXPECT_EQ(first->GetKey(), 9);
        EXPECT_EQ(second->m_Flag, 1);
        CEntite* door = first->m_pEntity;
        // The door's entity lives in a list of its own, and the control only points to it.
        EXPECT_EQ(door->GetList(), &objects.GetList(ObjMan::kDoorEntities));
        EXPECT_EQ(door->m_ModuleExit, 0);
        EXPECT_EQ(door->m_ColBox, 1);
        EXPECT_EQ(door->m_ColDec, 0);
        // The order follows the three calls: decor, active layer, doors. The program that could
        // not be read adds nothing here.
        EXPECT_EQ(Warnings(),
                  (std::vector<std::string>{
                      "ObjMan: entité 'Inconnue' (objet décor #2)\npas définie dans la base...",
                      "ObjMan: entité 'Rien' (objet couche active #3)\npas définie dans la base...",
                      "ObjMan: box #77 (porte #3)\npas définie dans script décor...",
                      "ObjMan: entité 'Absente' (porte #4)\npas définie dans la base...",
                  }));
    }
}

// The names come from the base, so no entity has to be loaded first. An id that is not defined
// gives false.
TEST_F(ObjManBase, EntityNamesOfAnObjectAndItsType) {
    ObjMan& objects = Objects();
    CString name, type;
    ASSERT_TRUE(objects.GetEntityNames(200, name, type));
    EXPECT_EQ(name, "EntiteCaisse");
    EXPECT_EQ(type, "TypeCaisse");
    EXPECT_FALSE(objects.GetEntityNames(201, name, type));
}

// Shapes and programs point to their entity, so one left behind after a deletion would refer to
// freed memory. Unloading by id and reloading an area are both checked.
TEST_F(ObjManBase, EveryDeletionForgetsTheEntitysShapesAndProgram) {
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, -1));
    CEntite* guard = objects.FindEntity(100);
    CFakeCollisionWorld& scene = m_Decor.Collision(1);
    guard->RegisterCollision();
    // Makes sure there is something to remove; without it the check for an empty scene after the
    // unload would prove nothing.
    ASSERT_FALSE(scene.m_Cylinders.empty());
    for (const auto& cylinder : scene.m_Cylinders)
        ASSERT_EQ(cylinder.m_pFrame, guard->m_pReferenceFrame);
    EXPECT_TRUE(objects.UnloadEntity(ObjMan::kCharacters, 100));
    EXPECT_TRUE(scene.m_Cylinders.empty());

    // An area reload deletes the active layer with its programs and shapes.
    Put("Data\\progs\\ronde.pge", WriteAutoProgram({"PULSE 1"}));
    CObjectList layer;
    layer.Insert(new CActiveLayerRecord("EntiteGarde", 1, 1, 100, "ronde"));
    objects.LoadActiveLayer(layer, 1);
    auto* sentry = static_cast<CEntite*>(objects.GetList(ObjMan::kActiveLayer).GetHead());
    sentry->m_ColEnt = 1;
    sentry->RegisterCollision();
    ASSERT_FALSE(scene.m_Cylinders.empty());
    // An empty list is a valid reload: it clears the active layer and puts nothing back.
    objects.LoadActiveLayer(CObjectList(), 1);
    EXPECT_TRUE(scene.m_Cylinders.empty());
    EXPECT_TRUE(objects.GetPrograms().IsEmpty());
    // A character unloaded while it runs a program: the program goes with it.
    objects.LoadActiveLayer(layer, 1);
    EXPECT_TRUE(objects.UnloadEntity(ObjMan::kActiveLayer, 100));
    EXPECT_TRUE(objects.GetPrograms().IsEmpty());
}

} // namespace

namespace {

// Only its address is used, as the window handle for SelectSoundDriver.
int g_Window = 0;

// The sound set-up on a virtual device, so that the base reads its sound lines and makes the bank.
class ObjManSounds : public ObjManFixture {
protected:
    // The host and the device must be in place before the sound set-up, and the wave file and
    // script before a test calls Objects(). If an ASSERT fails here, Google Test skips the test
    // body but still runs TearDown.
    void SetUp() override {
        ObjManFixture::SetUp();
        SetHost(std::make_unique<CHeadlessHost>());
        m_pDevice = std::make_unique<CVirtualSoundDevice>();
        // Only a raw pointer is handed over; the fixture keeps ownership and must keep the device
        // alive until the sound is shut down.
        SetVirtualSoundDevice(m_pDevice.get());
        ASSERT_TRUE(SetupSound(3.0f, 30.0f, 1.0f));
        ASSERT_TRUE(SelectSoundDriver(&g_Window, 0, true));
        const std::vector<int16_t> samples(64, 1000);
        CWaveWriterFile file;
        file.data = PcmBytes(samples.data(), samples.size());
        Put("Data\\sons\\souffle.wav", BuildWave(file));
        // Starts again from the base script; the sound lines added below belong to EntiteBruyante,
        // the section opened last.
        m_Script = Base();
        m_Script.Section("EntiteBruyante").Number("ID", 150).Text("Type", "TypeGarde");
        // Both sets: a virtual device without hardware 3D reads the "_E" lines.
        m_Script.GlobSound(5, "souffle", 80, 100, 0);
        m_Script.GlobSound(5, "souffle", 80, 100, 0, "GlobSound_E");
    }
    // The order matters: the manager goes first, while the sound system its entities use still
    // runs. The device's pointer is withdrawn before the device is freed, so that it is not left
    // dangling.
    void TearDown() override {
        m_pObjects.reset();
        ShutdownSound();
        SetVirtualSoundDevice(nullptr);
        m_pDevice.reset();
        ObjManFixture::TearDown();
    }
    std::unique_ptr<CVirtualSoundDevice> m_pDevice;
};

// Groups and voices in the bank are counted around each kind of deletion. An entity that kept its
// sounds would leave the count above zero or make it grow with each reload.
TEST_F(ObjManSounds, EveryDeletionStopsAndReleasesTheEntitysSounds) {
    ObjMan& objects = Objects();
    ASSERT_NE(objects.m_pSoundBank, nullptr);
    CSndBank& bank = *objects.m_pSoundBank;
    // Unloading by a script.
    ASSERT_TRUE(objects.LoadPerso(150, 1, 1, -1));
    EXPECT_GT(bank.m_Groups.GetCount(), 0);
    EXPECT_TRUE(objects.UnloadEntity(ObjMan::kCharacters, 150));
    EXPECT_EQ(bank.m_Groups.GetCount(), 0);
    EXPECT_EQ(bank.m_Voices.GetCount(), 0);
    // An area reload of the decor objects.
    CObjectList decor;
    decor.Insert(new CDecorRecord("EntiteBruyante", 1, 1, true));
    objects.LoadDecorObjects(CObjectList(), decor, 1);
    // Taken as the reference, since the number of groups per entity does not matter here. The
    // reload must give the same number and not twice as many.
    const int groups = bank.m_Groups.GetCount();
    EXPECT_GT(groups, 0);
    objects.LoadDecorObjects(CObjectList(), decor, 1);
    EXPECT_EQ(bank.m_Groups.GetCount(), groups);
    objects.LoadDecorObjects(CObjectList(), CObjectList(), 1);
    EXPECT_EQ(bank.m_Groups.GetCount(), 0);
    // The object manager's end: the entities go before the bank.
    ASSERT_TRUE(objects.LoadPerso(150, 1, 1, -1));
    // The bank is destroyed along with the manager, so the reference above must not be used after
    // this. There is nothing left to count; the check is that the destruction runs through.
    m_pObjects.reset();
}

} // namespace
