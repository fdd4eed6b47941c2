/*
 * Checks the operations that the object manager offers by entity id, mostly against the small
 * scene that World() loads. The tests call an operation, check its answer, then read the entity's
 * fields, event queue or the captured warnings to see what it really changed. An id of -1 stands
 * for the player in some operations and for nobody in others, and the tests pin down which. The
 * last test uses its own script with an effects path, to follow an effect from its definition to
 * its unloading.
 */
#include <cmath>
#include <string>

#include "foundation/anim_marker_callback.h"
#include "objman_fixture.h"
#include "world/door_control.h"
#include "world/module.h"

namespace {

// The count lives in the test and is reached by pointer, since the watch itself is handed over to
// the object manager.
class CountingWatch : public CAnimMarkerCallback {
public:
    // The id is the key by which RemoveStateWatch and RemoveGotoWatch find the watch again.
    CountingWatch(int id, const char* state, int* calls)
        : CAnimMarkerCallback(id, state, 0, nullptr, 0, 0, 0), m_pCalls(calls) {}
    void Call(int, const char*, int) override { ++*m_pCalls; }
    int* m_pCalls;
};

class ObjManOperations : public ObjManFixture {
protected:
    // The guard (100, the player) at the origin of module 1, a second guard (101) and the crate
    // (200, list 4) beside it.
    ObjMan& World() {
        // LoadPerso's last argument sets the id: -1 keeps the definition's own 100, while 101
        // makes a second entity from the same definition.
        ObjMan& objects = Objects();
        EXPECT_TRUE(objects.LoadPerso(100, 1, 1, -1));
        EXPECT_TRUE(objects.LoadPerso(100, 1, 1, 101));
        EXPECT_TRUE(objects.LoadObjet(200, 1, 1));
        return objects;
    }
    // Places the entity at the point, turned by the yaw (degrees, about +y).
    void Pose(CEntite& entity, const CVector3& position, float yaw = 0.0f) {
        // FromAxisAngle takes radians, so a yaw of 90 is passed as about 1.571.
        CFrame spot(RootFrame(), position,
                    CQuat::FromAxisAngle({0.0f, 1.0f, 0.0f}, yaw * 3.14159265f / 180.0f), 1.0f);
        entity.PlaceAt(spot, true);
    }
};

TEST_F(ObjManOperations, LookupsReachThePlayerOnlyWhereAllowed) {
    ObjMan& objects = Objects();
    // List 0 empty: -1 finds no player.
    EXPECT_FALSE(objects.SendEvent(5, -1));
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, -1));
    ASSERT_TRUE(objects.LoadObjet(200, 1, 1));
    CEntite* player = objects.GetPlayer();
    // Sent once as -1 and once as 100; both land in the same queue, in the order sent.
    EXPECT_TRUE(objects.SendEvent(5, -1));
    EXPECT_TRUE(objects.SendEvent(6, 100));
    std::vector<int> events;
    for (CNamedObject* node : player->m_Events) events.push_back(node->GetId());
    EXPECT_EQ(events, (std::vector<int>{5, 6}));
    EXPECT_TRUE(objects.ClearEvents(-1));
    EXPECT_TRUE(player->m_Events.IsEmpty());

    struct Case {
        const char* what;
        bool result;
    };
    int module = 0;
    // The calls run here, from top to bottom, while the array is initialised; the loop below only
    // compares stored answers. The entries of expected must therefore stay in the same order as
    // these.
    const Case cases[] = {
        {"P GetEntityModule -1", objects.GetEntityModule(-1, module)},
        {"F IsActive -1", objects.IsActive(-1)},
        {"F SetDead -1", objects.SetDead(-1)},
        {"F IsActive 100", objects.IsActive(100)},
        {"C HasAttached on an object", objects.HasAttached(200, 0)},
        {"O IsHeld on a character", objects.IsHeld(100)},
        {"missing", objects.IsVisible(7)},
    };
    const bool expected[] = {true, false, false, true, false, false, false};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].result, expected[i]) << cases[i].what;
    EXPECT_EQ(module, 1);
    // SetDead(-1) was refused above, and the player must be untouched by it.
    EXPECT_EQ(player->m_Dead, 0);
}

TEST_F(ObjManOperations, LockCountersHaveNoFloor) {
    ObjMan& objects = World();
    struct Step {
        bool lock;
        bool locked; // afterwards
    };
    // Twice on, once off: still locked; then down to 0, and past it to -1, which reads locked.
    for (const Step& s : {Step{true, true}, Step{true, true}, Step{false, true}, Step{false, false},
                          Step{false, true}}) {
        // Locked through -1 and read back through 100, which is the same entity. The user lock
        // runs the same steps on the second guard, so both counters go 1, 2, 1, 0, -1.
        EXPECT_TRUE(objects.Lock(-1, s.lock));
        EXPECT_EQ(objects.IsLocked(100), s.locked);
        EXPECT_TRUE(objects.UserLock(101, s.lock));
        EXPECT_EQ(objects.IsUserLocked(101), s.locked);
    }
    EXPECT_EQ(objects.GetPlayer()->m_LockCount, -1);
    EXPECT_FALSE(objects.Lock(7, true));
}

TEST_F(ObjManOperations, VisibilityReachesTheAlterEgo) {
    m_Script.Section("EntiteGardeBis").Number("ID", 110).Text("Type", "TypeGarde");
    m_Script.Section("EntiteHeros").Number("ID", 120).Text("Type", "TypeGarde");
    // Number writes to the section opened last, so it is EntiteHeros (120) that gets 110 as its
    // alter ego.
    m_Script.Number("Alter", 110);
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadPerso(120, 1, 1, -1));
    // Hidden before the swap and checked after it: the id 120 still answers hidden, so the flag
    // must have reached both bodies. The second half does the same for showing.
    EXPECT_TRUE(objects.SetVisible(120, false));
    ASSERT_TRUE(objects.SwapAlterEgo(120, true));
    EXPECT_FALSE(objects.IsVisible(120));
    EXPECT_TRUE(objects.SetVisible(120, true));
    ASSERT_TRUE(objects.SwapAlterEgo(120, true));
    EXPECT_TRUE(objects.IsVisible(120));
}

TEST_F(ObjManOperations, FacingDistanceAndOrientation) {
    ObjMan& objects = World();
    CEntite* a = objects.FindEntity(100);
    CEntite* b = objects.FindEntity(101);
    struct Case {
        const char* what;
        CVector3 at; // b's position; a stands at the origin facing -z
        float yawB;  // b's yaw
        float angle; // IsFacing's angle
        bool level;
        bool facing;
    };
    // For the cases set aside, 0.5236 rad is 30 degrees, which puts b at about (1.5, 0, -2.6):
    // inside an angle of 35 and outside 25. For the cases above, level drops the height and leaves
    // (0, 0, -0.1), straight ahead. With the height kept, the direction is nearly 89 degrees off,
    // far beyond 10.
    const Case cases[] = {
        {"ahead", {0.0f, 0.0f, -3.0f}, 0.0f, 10.0f, false, true},
        {"behind", {0.0f, 0.0f, 3.0f}, 0.0f, 170.0f, false, false},
        {"30 degrees aside",
         {std::sin(0.5236f) * 3, 0.0f, -std::cos(0.5236f) * 3},
         0.0f,
         35.0f,
         false,
         true},
        {"30 degrees aside, narrower",
         {std::sin(0.5236f) * 3, 0.0f, -std::cos(0.5236f) * 3},
         0.0f,
         25.0f,
         false,
         false},
        {"above, level", {0.0f, 5.0f, -0.1f}, 0.0f, 10.0f, true, true},
        {"above, not level", {0.0f, 5.0f, -0.1f}, 0.0f, 10.0f, false, false},
        // At the same point the direction is zero: 90 degrees whatever a faces.
        {"same point, 91", {0.0f, 0.0f, 0.0f}, 0.0f, 91.0f, true, true},
        {"same point, 89", {0.0f, 0.0f, 0.0f}, 0.0f, 89.0f, true, false},
    };
    for (const Case& c : cases) {
        // Both entities are placed again for each case, so no case depends on the one before.
        Pose(*a, {0.0f, 0.0f, 0.0f});
        Pose(*b, c.at, c.yawB);
        EXPECT_EQ(objects.IsFacing(100, 101, c.angle, c.level), c.facing) << c.what;
    }

    // Turned by 180 degrees, b looks along +z, straight back at a.
    Pose(*b, {0.0f, 0.0f, -3.0f}, 180.0f);
    float distance = 0.0f;
    ASSERT_TRUE(objects.GetDistance(100, 101, distance));
    EXPECT_NEAR(distance, 3.0f, 1e-5f);
    // A distance of 0 means no limit. The two stand 3 apart, so 3.5 accepts them and 2.5 does not.
    EXPECT_TRUE(objects.IsFacingNear(100, 101, 0.0f));
    EXPECT_TRUE(objects.IsFacingNear(100, 101, 3.5f));
    EXPECT_FALSE(objects.IsFacingNear(100, 101, 2.5f));
    EXPECT_TRUE(objects.AreFacingEachOther(100, 101, 0.0f));
    EXPECT_FALSE(objects.HasSameOrientation(100, 101, 0.5f));
    Pose(*b, {0.0f, 0.0f, -3.0f}, 0.0f);
    EXPECT_FALSE(objects.AreFacingEachOther(100, 101, 0.0f));
    EXPECT_TRUE(objects.HasSameOrientation(100, 101, 0.001f));
    // The tolerance of 40 takes any two orientations in one module.
    Pose(*b, {0.0f, 0.0f, -3.0f}, 90.0f);
    EXPECT_TRUE(objects.IsAlignedNear(100, 101, 0.0f));

    // Inactive or in another module: no distance, no facing.
    b->SetActive(false);
    EXPECT_FALSE(objects.GetDistance(100, 101, distance));
    // Made active again first, so that the refusals below come from the module alone.
    b->SetActive(true);
    b->SetModule(2);
    // 180 degrees would accept any direction, which leaves the different module as the reason for
    // the refusal.
    EXPECT_FALSE(objects.IsFacing(100, 101, 180.0f, false));
    EXPECT_FALSE(objects.HasSameOrientation(100, 101, 2.0f));
}

TEST_F(ObjManOperations, WalksStopAtTheDistanceInDefinitionUnits) {
    ObjMan& objects = World();
    CEntite* guard = objects.FindEntity(100);
    Pose(*objects.FindEntity(101), {4.0f, 0.0f, 0.0f});
    ASSERT_TRUE(objects.GotoObj(100, 101, 100, true));
    // Distances are given in hundredths of a world unit: 100 becomes 1.0 here, and 50 becomes 0.5
    // below.
    EXPECT_FLOAT_EQ(guard->m_StopDistance, 1.0f);
    EXPECT_NEAR(guard->m_TargetFrame.GetPosition(RootFrame()).x,
                objects.FindEntity(101)->GetFrame().GetPosition(RootFrame()).x, 1e-5f);
    // Comes from the last argument of GotoObj, which asks the walker to turn to the target.
    EXPECT_EQ(guard->m_FaceTarget, 1);
    ASSERT_TRUE(objects.GotoBox(100, 2, 50, false));
    EXPECT_FLOAT_EQ(guard->m_StopDistance, 0.5f);
    EXPECT_NEAR(guard->m_TargetFrame.GetPosition(RootFrame()).x, 10.0f, 1e-5f);
    ASSERT_TRUE(objects.GotoEntryBox(100, 5, 0, false));
    EXPECT_NEAR(guard->m_TargetFrame.GetPosition(RootFrame()).z, 4.0f, 1e-5f);
    // A box or entity that does not exist makes the call fail.
    EXPECT_FALSE(objects.GotoBox(100, 77, 0, false));
    EXPECT_FALSE(objects.GotoObj(100, 77, 0, false));
    EXPECT_FALSE(objects.GotoObj(-1, 101, 0, false)); // F: -1 is nobody

    // Placing: on a box with its module, at another entity, and the saved positions.
    EXPECT_TRUE(objects.MoveToBox(101, 2, true));
    // The last argument of MoveToBox makes the entity take the box's module too, here 2.
    EXPECT_EQ(objects.FindEntity(101)->m_Module, 2);
    EXPECT_FALSE(objects.MoveToBox(101, 77, true));
    // The first entity goes to the second: 101 stands on box 2 at x = 10, so 100 is expected at x
    // = 10 below.
    EXPECT_TRUE(objects.PlaceAtEntity(100, 101, false));
    CVector3 position;
    CQuat orientation;
    ASSERT_TRUE(objects.GetEntityFrame(100, position, orientation));
    EXPECT_NEAR(position.x, 10.0f, 1e-5f);
    EXPECT_TRUE(objects.SavePosition(-1));
    EXPECT_EQ(guard->m_SavedPositions.GetCount(), 1);
    // Where() reads the position frame, which this call leaves alone; SyncEntityFrame brings it to
    // the new place.
    EXPECT_TRUE(objects.SetEntityFrame(100, {2.0f, 0.0f, 0.0f}, CQuat()));
    EXPECT_NEAR(Where(*guard).x, 10.0f, 1e-5f); // not until resynchronised
    EXPECT_TRUE(objects.SyncEntityFrame(100));
    EXPECT_NEAR(Where(*guard).x, 2.0f, 1e-5f);
}

TEST_F(ObjManOperations, AttachmentsHoldObjectsInSlots) {
    ObjMan& objects = World();
    CEntite* crate = objects.FindEntity(200);
    EXPECT_FALSE(objects.IsHeld(200));
    ASSERT_TRUE(objects.AttachObject(-1, 200, CEntite::kRightHand));
    EXPECT_TRUE(objects.IsHeld(200));
    EXPECT_TRUE(objects.HasAttached(100, CEntite::kRightHand));
    EXPECT_FALSE(objects.HasAttached(100, CEntite::kLeftHand));
    // Attaching switches the crate on and turns off its collision with the decor; detaching
    // switches it off again.
    EXPECT_EQ(crate->m_Active, 1);
    EXPECT_EQ(crate->m_ColDec, 0);
    EXPECT_TRUE(objects.AttachObject(100, 200, CEntite::kRightHand)); // already there
    EXPECT_TRUE(objects.DetachObject(-1, CEntite::kRightHand));
    // The slot is already empty, and detaching from an empty slot is reported as a failure.
    EXPECT_FALSE(objects.DetachObject(-1, CEntite::kRightHand));
    EXPECT_FALSE(objects.IsHeld(200));
    EXPECT_EQ(crate->m_Active, 0);
    // A character can carry another character; an object holds nothing.
    EXPECT_TRUE(objects.AttachObject(100, 101, CEntite::kTorso));
    EXPECT_FALSE(objects.AttachObject(200, 101, CEntite::kHead));
    // Unloading the carried character leaves the slot empty.
    EXPECT_TRUE(objects.UnloadEntity(ObjMan::kCharacters, 101));
    // The slot must not keep a pointer to the entity that was just unloaded.
    EXPECT_FALSE(objects.HasAttached(100, CEntite::kTorso));
}

TEST_F(ObjManOperations, WatchersAreOwnedWhateverTheAnswer) {
    ObjMan& objects = World();
    int calls = 0;
    EXPECT_TRUE(objects.AddStateWatch(new CountingWatch(7, "pause", &calls), -1));
    // No entity has the id 55, so the add fails, yet the test does not delete the watch: it is
    // given away at the call, whatever comes back.
    EXPECT_FALSE(objects.AddStateWatch(new CountingWatch(8, "pause", &calls), 55));
    // Added through -1 and removed through 100, as both name the player. The second removal finds
    // nothing left.
    EXPECT_TRUE(objects.RemoveStateWatch(7, 100));
    EXPECT_FALSE(objects.RemoveStateWatch(7, 100));
    EXPECT_TRUE(objects.AddGotoWatch(new CountingWatch(9, "goto", &calls), 101));
    EXPECT_TRUE(objects.RemoveGotoWatch(9, 101));
    EXPECT_FALSE(objects.AddPulseWatch(new CountingWatch(10, "pulse", &calls), 55));
}

TEST_F(ObjManOperations, StatesCollisionsAndContacts) {
    ObjMan& objects = World();
    CString state;
    ASSERT_TRUE(objects.GetStateName(100, state));
    EXPECT_EQ(state, "pause");
    // The fixture's automaton has "pause" as its one state, so any other name is refused.
    EXPECT_FALSE(objects.SetState(100, "inconnu"));
    EXPECT_TRUE(objects.SetState(100, "pause"));
    EXPECT_TRUE(objects.SetRandomAnimation(100, false));
    EXPECT_EQ(objects.FindEntity(100)->m_RndAni, 0);
    // The crate has no automaton: no random animation, its state is its animation's name.
    EXPECT_FALSE(objects.SetRandomAnimation(200, true));
    objects.FindEntity(200)->m_AnimLoaded = 0;
    EXPECT_FALSE(objects.GetStateName(200, state));
    // The string still held "pause" from the call above, so an empty one shows that the failed
    // call cleared it.
    EXPECT_EQ(state, "");
    objects.FindEntity(100)->m_AnimTime = 5.0;
    objects.FindEntity(101)->m_AnimTime = 5.0;
    // Here -1 does not mean the player alone: both guards are reset, to -1.0.
    EXPECT_TRUE(objects.ResetAnimationTime(-1));
    EXPECT_EQ(objects.FindEntity(100)->m_AnimTime, -1.0);
    EXPECT_EQ(objects.FindEntity(101)->m_AnimTime, -1.0);
    EXPECT_TRUE(objects.SetCollideDecor(101, false));
    EXPECT_TRUE(objects.SetCollideEntities(101, false));
    EXPECT_TRUE(objects.SetCollideBoxes(101, true));
    EXPECT_EQ(objects.FindEntity(101)->m_ColDec, 0);
    EXPECT_EQ(objects.FindEntity(101)->m_ColEnt, 0);
    EXPECT_EQ(objects.FindEntity(101)->m_ColBox, 1);
    // A contact is kept in the list of one entity only. It is put in that of 100, so asking from
    // the side of 101 finds nothing.
    objects.FindEntity(100)->m_Contacts.Insert(new CCollisionContact(101, 300));
    EXPECT_TRUE(objects.IsInContact(100, 101));
    EXPECT_FALSE(objects.IsInContact(101, 100));
    EXPECT_TRUE(objects.SetDead(101));
    EXPECT_TRUE(objects.IsDead(101));
    // Written through -1 and read back through 100, the same entity.
    EXPECT_TRUE(objects.SetEntityArea(-1, 4, 2));
    int area = 0;
    EXPECT_TRUE(objects.GetEntityArea(100, area));
    EXPECT_EQ(area, 4);
}

TEST_F(ObjManOperations, DoorsOpenByNumberAndByApproach) {
    ObjMan& objects = World();
    m_Decor.AddTrigger(CFakeObjManDecor::kGameTrigger, 9, 1, {0.0f, 0.0f, 0.0f}, 2.0f);
    m_Decor.AddPositionBox(3, 1, {0.0f, 0.0f, -1.5f});
    CObjectList doors;
    // Door 1 stands on position box 3, at z = -1.5, and is approached through trigger 9, which
    // surrounds the origin. A player at the origin with a yaw of 0 looks along -z and so faces it.
    doors.Insert(new CDoorRecord("EntitePorte", 1, 3, 9, false, false, false));
    objects.LoadDoors(doors, 1);
    CEntite* player = objects.GetPlayer();
    auto* door = static_cast<CDoorControl*>(objects.GetDoorControls().GetHead());
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(objects.IsDoorOpen(1));
    EXPECT_FALSE(objects.OpenDoor(2, true, true));

    struct Case {
        const char* what;
        bool locked, open;
        float yaw; // the player's; 0 faces the door
        int event; // posted to the player, 0 none
        bool remembered;
    };
    // Facing a locked door posts event 56 and nothing is remembered; facing a closed, unlocked one
    // posts 19 and stores the door in m_pDoorOpening. A player turned away, or a door already
    // open, gives neither.
    const Case cases[] = {
        {"locked, facing", true, false, 0.0f, 56, false},
        {"locked, turned away", true, false, 180.0f, 0, false},
        {"closed, facing", false, false, 0.0f, 19, true},
        {"open, facing", false, true, 0.0f, 0, false},
    };
    for (const Case& c : cases) {
        Pose(*player, {0.0f, 0.0f, 0.0f}, c.yaw);
        // The queue and the remembered door carry over between calls, so both are emptied for each
        // case.
        player->m_Events.DeleteAll();
        objects.m_pDoorOpening = nullptr;
        EXPECT_TRUE(objects.LockDoor(1, c.locked));
        // Written straight to the field, so the case does not go through OpenDoor and its check of
        // the lock.
        door->m_Open = c.open;
        objects.CheckDoorApproach(player);
        std::vector<int> events;
        for (CNamedObject* node : player->m_Events) events.push_back(node->GetId());
        EXPECT_EQ(events, c.event ? std::vector<int>{c.event} : std::vector<int>{}) << c.what;
        EXPECT_EQ(objects.m_pDoorOpening == door, c.remembered) << c.what;
    }
    // Outside the trigger nothing happens.
    Pose(*player, {5.0f, 0.0f, 0.0f});
    // The last case left the door open and unlocked; it is shut again so that an open door is not
    // what keeps the queue empty.
    door->m_Open = 0;
    objects.m_pDoorOpening = nullptr;
    player->m_Events.DeleteAll();
    objects.CheckDoorApproach(player);
    EXPECT_TRUE(player->m_Events.IsEmpty());

    // By number: locked refuses, then open and shut at once.
    EXPECT_TRUE(objects.LockDoor(1, true));
    EXPECT_FALSE(objects.OpenDoor(1, true, true));
    EXPECT_TRUE(objects.LockDoor(1, false));
    EXPECT_TRUE(objects.OpenDoor(1, true, true));
    EXPECT_TRUE(objects.IsDoorOpen(1));
    EXPECT_TRUE(objects.OpenDoor(1, false, true));
    EXPECT_FALSE(objects.IsDoorOpen(1));
}

TEST_F(ObjManOperations, FixedDecorExitRequestsAndEffectWarnings) {
    ObjMan& objects = World();
    m_Decor.m_FixedDecor.Insert(new CDecorRecord("EntiteCaisse", 4, 1, true));
    m_Decor.m_FixedDecor.Insert(new CDecorRecord("EntitePorte", 5, 1, true));
    CObjectList fixed;
    // The script section is spelled EntiteCaisse, and the capitals here must still find it: names
    // match whatever their case.
    fixed.Insert(new CDecorRecord("ENTITECAISSE", 4, 1, true));
    objects.LoadDecorObjects(fixed, CObjectList(), 1);
    EXPECT_TRUE(objects.IsFixedDecorEnabled(4));
    EXPECT_TRUE(objects.EnableFixedDecor(4, false));
    EXPECT_FALSE(objects.IsFixedDecorEnabled(4));
    // A record whose entity is not in list 3 cannot be switched.
    EXPECT_FALSE(objects.EnableFixedDecor(5, true));
    EXPECT_FALSE(objects.EnableFixedDecor(6, true));

    // The request only fills in fields. No Update runs in this test, so the exit stays pending and
    // can be inspected.
    objects.RequestExitToZI(12, 3, true);
    EXPECT_EQ(objects.m_PendingExitToZI, 1);
    EXPECT_EQ(objects.m_ReturnToSavedPosition, 1);
    // Virtual trigger 7 leads to area 30 by entry box 2, and the request copies both into the
    // manager's fields.
    m_Decor.m_VirtualTriggers.Insert(new ExitTrig(7, true, 30, 2));
    EXPECT_TRUE(objects.RequestExitByVirtTrig(7));
    EXPECT_EQ(objects.m_PendingExitToLand, 1);
    EXPECT_EQ(objects.m_DestinationArea, 30);
    EXPECT_EQ(objects.m_EntryBox, 2);
    EXPECT_FALSE(objects.RequestExitByVirtTrig(8));
    // Kind 3 is what the decor link reports after an exit to a ZI. There the same trigger is
    // refused, though it still exists.
    m_Decor.m_AreaKind = 3;
    EXPECT_FALSE(objects.RequestExitByVirtTrig(7));

    // Drops any warning from the steps above, since the whole list is compared below.
    Warnings().clear();
    EXPECT_FALSE(objects.LoadFXAtBox(3, 77, 1, 0));
    EXPECT_FALSE(objects.LoadFXOnEntity(3, 200, 0)); // list 0 only
    EXPECT_EQ(Warnings(), (std::vector<std::string>{
                              "FX #3 :\nboite de position #77 inexistante...",
                              "FX #3 :\nentité associée #200 inexistante...",
                          }));
}

TEST_F(ObjManOperations, MapPositionTruncatesPixelsAndDegrees) {
    ObjMan& objects = World();
    m_Decor.m_MapScale = 10.0f;
    // The map is 200 by 100, with its middle at (100, 50). At scale 10, x = 1.25 gives 100 + 12.5
    // = 112.5, cut to 112, and z = -2 gives 50 + 20 = 70. The heading has the opposite sign to the
    // yaw, so -100.5 comes out as 100.
    Pose(*objects.GetPlayer(), {1.25f, 0.0f, -2.0f}, -100.5f);
    int x = 0, y = 0, heading = 0;
    ASSERT_TRUE(objects.GetMapPosition(-1, 200, 100, x, y, heading, true));
    EXPECT_EQ(x, 112);
    EXPECT_EQ(y, 70);
    EXPECT_EQ(heading, 100); // 100.5 degrees, truncated
    EXPECT_TRUE(m_Decor.Called("GetMapPosition 1"));
    EXPECT_FALSE(objects.GetMapPosition(55, 200, 100, x, y, heading, false));
}

} // namespace

#include "entities/fx_manager.h"
#include "testing/demo_effects.h"

namespace {

using ObjManEffects = ObjManFixture;

TEST_F(ObjManEffects, EffectLinksOfTheBaseReachTheEffectsManager) {
    // The effect files must be in place before Objects() loads the base.
    for (const auto& [name, bytes] : BuildDemoEffects()) Put("Data\\effets\\" + name, bytes);
    CEntityScriptWriter w = Base();
    m_Script = CEntityScriptWriter();
    m_Script.Section("Path")
        .Text("Mesh", "models\\")
        .Text("Anim", "anims\\")
        .Text("Auto", "auto\\");
    m_Script.Text("Effet", "effets\\");
    // The Path section of Base() has no Effet entry, so the test writes its own and takes over the
    // rest of the text from [Config] on. That way the script has a single Path section.
    m_Script.Raw(w.Build(false).substr(w.Build(false).find("[Config]")));
    m_Script.Section("VFX torche").Number("ID", 7).Text("Effet", "torche");
    // This section names no effect, which causes the warning expected below. Definitions are
    // counted from 0, so the second one is #1.
    m_Script.Section("VFX sans effet").Number("ID", 8);
    ObjMan& objects = Objects();
    ASSERT_NE(objects.m_pFXMan, nullptr);
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{"Script Entités:\ndéfinition effet #1 incorrecte..."}));
    // Loading the base only makes the link known; the effect itself is loaded by LoadFloatingFX.
    EXPECT_FALSE(objects.IsFXLoaded(7));
    EXPECT_FALSE(objects.LoadFloatingFX(9)); // no such link
    ASSERT_TRUE(objects.LoadFloatingFX(7));
    EXPECT_TRUE(objects.IsFXLoaded(7));
    EXPECT_TRUE(objects.StartFX(7));
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, -1));
    // One update runs with the effect started, so that unloading is tried on an effect in use.
    objects.Update(objects.GetPlayer());
    EXPECT_TRUE(objects.UnloadFX(7));
    EXPECT_FALSE(objects.IsFXLoaded(7));
}

} // namespace
