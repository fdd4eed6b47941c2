/*
 * Checks entities outside their per-frame update: construction, cloning, skeleton copies, carried
 * entities, placement, module changes, watch lists and the event queue. MakeEntity builds an
 * entity around a CFakeDecor, which stands in for the scene and supplies boxes and shadow maps,
 * and the tests then read the entity's public fields directly. Carrying links two entities both
 * ways, through the carrier's slot or bone record and the carried one's m_pParent, so several
 * tests destroy one side and inspect the other. Entities are held by unique_ptr to let a test
 * choose that moment, except where the carrier or a watch list takes ownership.
 */
#include "engine3d/frame.h"
#include "entities/automaton.h"
#include "entities/entity.h"
#include "entities/model.h"
#include "foundation/anim_marker_callback.h"
#include "testing/entity_world_fake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// Compares axis by axis with an absolute tolerance, so a failure names the axis that drifted.
void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Measures against the root frame, which makes the result independent of the frame's current
// parent. Tests rely on this to compare a position before and after reparenting.
CVector3 WorldPosition(CFrame& frame) {
    return frame.GetPosition(RootFrame());
}

// A model whose turn rates differ from the base defaults.
class TurningModel : public GModelBase {
public:
    // The two getters return radians per second. They reach the entity only when the matching
    // constructor rate is zero or negative.
    TurningModel() : GModelBase("model", 1, 100, nullptr, 0, 0, 1, 0, true, 0) {}
    float GetRotation() const override { return 2.0f; }
    float GetRotationC() const override { return 0.25f; }
};

// An entity whose destruction the test can see.
class WatchedEntity : public CEntite {
public:
    // The flag is written from the destructor, so the bool must outlive the entity. Tests declare
    // it before the entity's owner.
    WatchedEntity(CDecorQueries* decor, int id, bool* destroyed)
        : CEntite(decor, "watched", id, nullptr, nullptr, 1, 1, 100, 0, 90, 30, -1, -1),
          m_pDestroyed(destroyed) {}
    ~WatchedEntity() override { *m_pDestroyed = true; }
    bool* m_pDestroyed;
};

// Records its own destruction rather than its calls: Call does nothing, while the optional counter
// shows when a list has deleted the watcher.
class RecordingWatcher : public CAnimMarkerCallback {
public:
    // onEnter becomes the 1 or 0 that decides whether AddStateWatch files the watcher under
    // entered states or ended ones.
    RecordingWatcher(int id, const char* state, int argument, bool onEnter, int* deaths = nullptr)
        : CAnimMarkerCallback(id, state, argument, nullptr, 0, 0, onEnter ? 1 : 0),
          m_pDeaths(deaths) {}
    ~RecordingWatcher() override {
        if (m_pDeaths) ++*m_pDeaths;
    }
    void Call(int, const char*, int) override {}
    int* m_pDeaths;
};

// Rates are in degrees per second, and module -1 yields an inactive entity. The caller owns the
// result, so an entity handed to a slot is still freed by the test.
std::unique_ptr<CEntite> MakeEntity(CFakeDecor* decor, int id, int module = 1,
                                    GModelBase* model = nullptr, int rate = 90, int rateC = 30) {
    return std::make_unique<CEntite>(decor, "perso", id, model, nullptr, 4, module, 100, 0, rate,
                                     rateC, -1, -1);
}

// Bones of the first skeleton: the root, a hand below it and a head below the hand.
void AddBones(CEntite& entity) {
    // With the root at the origin the hand stands at (1, 2, 0) and the head at (1, 3, 0), the
    // positions later tests expect. The hand's reference is used again after the second AddBone,
    // so adding a bone must not move the existing ones.
    CBoneNode& hand = entity.m_Skeleton1.AddBone(entity.m_Skeleton1.m_Root, "lhDmain", 0, nullptr);
    hand.m_Frame.SetPosition(entity.m_Skeleton1.m_Root, CVector3(1.0f, 2.0f, 0.0f));
    CBoneNode& head = entity.m_Skeleton1.AddBone(hand.m_Frame, "lhMtete", 0, nullptr);
    head.m_Frame.SetPosition(hand.m_Frame, CVector3(0.0f, 1.0f, 0.0f));
    // Slots attach to anchor frames, not to bone names, so the hand bone has to be registered here
    // for kRightHand to follow it.
    entity.m_pAnchors[CEntite::kRightHand] = &hand.m_Frame;
}

TEST(EntityConstruction, ModuleAndTurnRates) {
    TurningModel model;
    // Each rate is resolved separately: a positive one is converted from degrees (90 gives pi/2),
    // otherwise the model's getter is used, and without a model the base defaults apply. The last
    // case mixes both: 180 gives pi, while 0 falls back to the model's 0.25.
    struct Case {
        int module;
        GModelBase* model;
        int rate;
        int rateC;
        bool active;
        float turn;
        float turnC;
    } cases[] = {
        {-1, nullptr, 90, 30, false, kPi / 2.0f, kPi / 6.0f},
        {3, nullptr, 90, 30, true, kPi / 2.0f, kPi / 6.0f},
        {0, &model, 0, -5, true, 2.0f, 0.25f},
        {2, nullptr, 0, 0, true, 1.5707964f, 0.5235988f},
        {-1, &model, 180, 0, false, kPi, 0.25f},
    };
    for (const Case& c : cases) {
        auto entity = MakeEntity(nullptr, 5, c.module, c.model, c.rate, c.rateC);
        // Only module -1 in this table means inactive; module 0 is a real module.
        EXPECT_EQ(entity->m_Active, c.active ? 1 : 0) << c.module;
        EXPECT_EQ(entity->m_Module, c.module);
        EXPECT_NEAR(entity->m_TurnRate[0], c.turn, 1e-6f) << c.rate;
        EXPECT_NEAR(entity->m_TurnRate[1], c.turnC, 1e-6f) << c.rateC;
        EXPECT_EQ(entity->m_Valid, 0);
        EXPECT_EQ(entity->m_VFX, -1);
        EXPECT_EQ(entity->m_AnimCacheId, -1);
        // Adding the four flags checks in one line that collisions and visibility all start
        // switched on.
        EXPECT_EQ(entity->m_ColDec + entity->m_ColEnt + entity->m_ColBox + entity->m_Visible, 4);
    }
}

// Clone yields a CFrameObject that keeps the name, id, flags, module and world position but is no
// longer a CEntite. Code that needs entity behaviour can't get it from a clone.
TEST(EntityConstruction, CloneIsAPlainFrameObject) {
    auto entity = MakeEntity(nullptr, 12, -1);
    entity->m_Flag = 7;
    entity->m_FrameFlag = 0;
    entity->m_Frame.SetPosition(RootFrame(), CVector3(3.0f, 4.0f, 5.0f));
    // Clone returns a raw pointer that the caller must delete, hence the immediate wrapping.
    std::unique_ptr<CNamedObject> copy(entity->Clone());
    auto* frameObject = dynamic_cast<CFrameObject*>(copy.get());
    ASSERT_NE(frameObject, nullptr);
    EXPECT_EQ(dynamic_cast<CEntite*>(copy.get()), nullptr);
    EXPECT_STREQ(frameObject->GetName(), "perso");
    EXPECT_EQ(frameObject->GetId(), 12);
    EXPECT_EQ(frameObject->m_Flag, 7);
    EXPECT_EQ(frameObject->m_Active, 0);
    EXPECT_EQ(frameObject->m_Module, -1);
    EXPECT_EQ(frameObject->m_FrameFlag, 0);
    ExpectNear(WorldPosition(frameObject->m_Frame), CVector3(3.0f, 4.0f, 5.0f));
}

// A copied bone must hang from the copy's own frames. If a link still pointed into the source,
// moving or destroying the source would disturb the copy.
TEST(Skeleton, CopyRelinksByPositionAndKeepsWorldTransforms) {
    CSkeleton source;
    source.m_Root.SetPosition(RootFrame(), CVector3(10.0f, 0.0f, 0.0f));
    // The root's scale and offset and the parent's rotation make a copy of local positions alone
    // insufficient: the child's world position matches only if the whole chain is reproduced.
    source.m_Root.SetScale(RootFrame(), 2.0f);
    // The child is listed before its parent.
    CBoneNode& parent = source.AddBone(source.m_Root, "parent", 1, nullptr);
    CBoneNode& child = source.AddBone(source.m_Root, "child", 0, nullptr);
    parent.m_Frame.SetPosition(source.m_Root, CVector3(0.0f, 1.0f, 0.0f));
    parent.m_Frame.SetOrientation(source.m_Root,
                                  CQuat::FromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), kPi / 2.0f));
    // The child was added under the root and is rehung here, so CopyFrom has to follow the frame's
    // current parent rather than the one given to AddBone.
    child.m_Frame.SetParent(parent.m_Frame, false);
    child.m_Frame.SetPosition(parent.m_Frame, CVector3(0.0f, 0.0f, 1.0f));

    CSkeleton copy;
    copy.CopyFrom(source);
    ASSERT_EQ(copy.GetBoneCount(), 2);
    EXPECT_STREQ(copy.GetBone(0).m_Name.GetText(), "parent");
    EXPECT_EQ(copy.GetBone(0).m_SkeletonFlag, 1);
    EXPECT_EQ(copy.GetBone(0).m_Frame.GetParent(), &copy.m_Root);
    // The source child's parent is bone 0 of its list, so the copied child must point to bone 0 of
    // the copy.
    EXPECT_EQ(copy.GetBone(1).m_Frame.GetParent(), &copy.GetBone(0).m_Frame);
    ExpectNear(WorldPosition(copy.GetBone(1).m_Frame), WorldPosition(child.m_Frame));
    // Moving the copy's root moves its bones, not the source's.
    copy.m_Root.Translate(RootFrame(), CVector3(0.0f, 5.0f, 0.0f));
    ExpectNear(WorldPosition(copy.GetBone(1).m_Frame),
               WorldPosition(child.m_Frame).Add(CVector3(0.0f, 5.0f, 0.0f)));
    EXPECT_EQ(copy.FindBone("child"), &copy.GetBone(1));
    // Bone lookup is case-sensitive.
    EXPECT_EQ(copy.FindBone("Child"), nullptr);
}

// Follows one slot through filling, repeated attachment, replacement and emptying. The carried
// entity takes over the carrier's area, module and active state, and loses its own collisions
// while carried.
TEST(EntitySlots, AttachReattachAndReplace) {
    CFakeDecor decor;
    auto carrier = MakeEntity(&decor, 1, 3);
    AddBones(*carrier);
    carrier->m_Area = 9;
    // Module -1 leaves both items inactive, so the m_Active checks show that attaching switches an
    // item on.
    auto sword = MakeEntity(&decor, 20, -1);
    auto shield = MakeEntity(&decor, 21, -1);

    ASSERT_TRUE(carrier->AttachToSlot(sword.get(), CEntite::kRightHand));
    EXPECT_EQ(carrier->m_pSlots[CEntite::kRightHand], sword.get());
    EXPECT_EQ(sword->m_pParent, carrier.get());
    EXPECT_EQ(sword->m_Active, 1);
    EXPECT_EQ(sword->m_Area, 9);
    EXPECT_EQ(sword->m_Module, 3);
    EXPECT_EQ(sword->m_ColDec, 0);
    EXPECT_EQ(sword->m_ColEnt, 0);
    // Parenting to the anchor frame is what makes the item follow the hand without further
    // updates.
    EXPECT_EQ(sword->m_pPositionFrame->GetParent(), carrier->m_pAnchors[CEntite::kRightHand]);
    ExpectNear(WorldPosition(*sword->m_pPositionFrame), CVector3(1.0f, 2.0f, 0.0f));
    // Carried entities stand a quarter turn back about their X axis on the anchor.
    ExpectNear(sword->m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0, 1, 0)),
               CVector3(0.0f, 0.0f, -1.0f));
    int slot = -1;
    EXPECT_TRUE(carrier->FindSlot(sword.get(), slot));
    EXPECT_EQ(slot, CEntite::kRightHand);

    // The same id again: nothing moves.
    sword->m_pPositionFrame->SetPosition(*carrier->m_pAnchors[CEntite::kRightHand],
                                         CVector3(0.5f, 0.0f, 0.0f));
    // The 0.5 offset is a marker: a second real attachment would put the item back on the anchor
    // and lose it.
    EXPECT_TRUE(carrier->AttachToSlot(sword.get(), CEntite::kRightHand));
    ExpectNear(sword->m_pPositionFrame->GetLocalPosition(), CVector3(0.5f, 0.0f, 0.0f));

    // Another entity replaces it; the first one is dropped in place and switched off.
    const CVector3 dropped = WorldPosition(*sword->m_pPositionFrame);
    // The sword was at the anchor (1, 2, 0) plus 0.5 along X, so it must remain at (1.5, 2, 0)
    // once it hangs from the root. The position is read beforehand because replacement changes its
    // parent.
    ASSERT_TRUE(carrier->AttachToSlot(shield.get(), CEntite::kRightHand));
    EXPECT_EQ(carrier->m_pSlots[CEntite::kRightHand], shield.get());
    EXPECT_EQ(sword->m_pParent, nullptr);
    EXPECT_EQ(sword->m_Active, 0);
    EXPECT_TRUE(sword->m_pPositionFrame->GetParent()->IsRoot());
    ExpectNear(WorldPosition(*sword->m_pPositionFrame), dropped);

    // Three refusals: emptying a slot that holds nothing, a slot index one past the last, and
    // detaching an entity that has already been replaced.
    EXPECT_FALSE(carrier->DetachSlot(CEntite::kHead));
    EXPECT_FALSE(carrier->AttachToSlot(sword.get(), CEntite::kSlotCount));
    EXPECT_FALSE(carrier->DetachEntity(sword.get()));
    EXPECT_TRUE(carrier->DetachEntity(shield.get()));
    EXPECT_EQ(carrier->m_pSlots[CEntite::kRightHand], nullptr);
}

TEST(EntitySlots, DestroyingEitherSideLeavesNoDanglingLink) {
    CFakeDecor decor;
    auto carrier = MakeEntity(&decor, 1);
    auto carried = MakeEntity(&decor, 2, -1);
    ASSERT_TRUE(carrier->AttachToSlot(carried.get(), CEntite::kHead));
    // The carried entity's destruction must clear the carrier's slot, or the carrier would keep a
    // pointer to freed memory.
    carried.reset();
    EXPECT_EQ(carrier->m_pSlots[CEntite::kHead], nullptr);

    carried = MakeEntity(&decor, 3, -1);
    ASSERT_TRUE(carrier->AttachToSlot(carried.get(), CEntite::kTorso));
    // In the opposite order the carrier releases the entity without deleting it: the item goes
    // back under the root, switched off, and the test's unique_ptr still owns it.
    carrier.reset();
    EXPECT_EQ(carried->m_pParent, nullptr);
    EXPECT_EQ(carried->m_Active, 0);
    EXPECT_TRUE(carried->m_pPositionFrame->GetParent()->IsRoot());
}

// The last argument of AttachToBone settles ownership: with false the carrier deletes the entity
// along with itself, with true it only lets go of it.
TEST(EntityBones, AttachDetachAndOwnership) {
    CFakeDecor decor;
    auto carrier = MakeEntity(&decor, 1, 2);
    AddBones(*carrier);
    bool ownedGone = false;
    bool externalGone = false;
    // Held by a raw pointer because the carrier will delete it; a unique_ptr here would free it
    // twice.
    auto* owned = new WatchedEntity(&decor, 30, &ownedGone);
    auto external = std::make_unique<WatchedEntity>(&decor, 31, &externalGone);

    EXPECT_FALSE(carrier->AttachToBone(owned, "lhMTete", false)); // names are exact
    ASSERT_TRUE(carrier->AttachToBone(owned, "lhMtete", false));
    ASSERT_TRUE(carrier->AttachToBone(external.get(), "lhDmain", true));
    EXPECT_EQ(carrier->m_BoneAttachments.GetCount(), 2);
    EXPECT_EQ(owned->m_pParent, carrier.get());
    EXPECT_EQ(owned->m_Module, 2);
    EXPECT_EQ(owned->m_ColDec + owned->m_ColEnt, 0);
    ExpectNear(WorldPosition(*owned->m_pPositionFrame), CVector3(1.0f, 3.0f, 0.0f));
    // Attaching again keeps one record.
    ASSERT_TRUE(carrier->AttachToBone(owned, "lhDmain", false));
    EXPECT_EQ(carrier->m_BoneAttachments.GetCount(), 2);
    ExpectNear(WorldPosition(*owned->m_pPositionFrame), CVector3(1.0f, 2.0f, 0.0f));

    // The bone moves: the carried entities follow.
    carrier->m_Skeleton1.m_Root.Translate(RootFrame(), CVector3(0.0f, 0.0f, 4.0f));
    ExpectNear(WorldPosition(*external->m_pPositionFrame), CVector3(1.0f, 2.0f, 4.0f));

    EXPECT_TRUE(carrier->DetachFromBone(external.get()));
    // The first call removed the record, so the second finds nothing and reports false.
    EXPECT_FALSE(carrier->DetachFromBone(external.get()));
    EXPECT_EQ(external->m_Active, 0);
    EXPECT_EQ(external->m_pParent, nullptr);
    ExpectNear(WorldPosition(*external->m_pPositionFrame), CVector3(1.0f, 2.0f, 4.0f));

    // Attached again so that the carrier is destroyed while holding one entity of each ownership
    // kind.
    ASSERT_TRUE(carrier->AttachToBone(external.get(), "lhMtete", true));
    carrier.reset();
    EXPECT_TRUE(ownedGone);
    EXPECT_FALSE(externalGone);
    // An entity that survives its carrier must also lose its parent link, which would otherwise
    // dangle.
    EXPECT_EQ(external->m_pParent, nullptr);
}

TEST(EntityPlacement, PlaceOnBoxFindsAnyModule) {
    CFakeDecor decor;
    decor.m_CurrentModule = 1;
    // The box lies in module 2 while both the entity and the current module are 1, so a search
    // limited to either would miss it.
    decor.AddBox(7, 2, CVector3(1.0f, 2.0f, 3.0f),
                 CQuat::FromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), kPi));
    auto entity = MakeEntity(&decor, 1, 1);
    entity->m_Settled = 1;
    entity->m_WorldBoxValid = 1;

    // An unknown box must leave the entity as it was, including its settled state.
    EXPECT_FALSE(entity->PlaceOnBox(8, true));
    EXPECT_EQ(entity->m_Module, 1);
    EXPECT_EQ(entity->m_Settled, 1);

    // With false only the position is taken: the box is turned by half a turn, yet the entity's Z
    // axis stays at +Z. The move also adopts the box's module and invalidates the settled state
    // and the cached world box.
    ASSERT_TRUE(entity->PlaceOnBox(7, false));
    EXPECT_EQ(entity->m_Module, 2);
    EXPECT_EQ(entity->m_Settled, 0);
    EXPECT_EQ(entity->m_WorldBoxValid, 0);
    ExpectNear(WorldPosition(*entity->m_pPositionFrame), CVector3(1.0f, 2.0f, 3.0f));
    ExpectNear(entity->m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0, 0, 1)),
               CVector3(0.0f, 0.0f, 1.0f));
    // With true the box's half turn is applied as well, so Z flips to -Z, and the collision centre
    // ends at z = 3 - 20 = -17.
    ASSERT_TRUE(entity->PlaceOnBox(7, true));
    ExpectNear(entity->m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0, 0, 1)),
               CVector3(0.0f, 0.0f, -1.0f));
    // The collision centre sits the radius below the reference point, turned upright: along
    // the reference frame's +Z.
    ExpectNear(entity->m_CollisionCentre, CVector3(1.0f, 2.0f, 3.0f - 20.0f), 1e-3f);
}

TEST(EntityPlacement, SetModuleRefreshesContactsCarriedFootprintAndShadow) {
    CFakeDecor decor;
    decor.m_ShadowedModules = {5};
    decor.m_ShadowLightModules = {5};
    auto entity = MakeEntity(&decor, 1, 4);
    auto carried = MakeEntity(&decor, 2, -1);
    // The carried entity is there to show that a module change is passed on to what the entity
    // holds.
    ASSERT_TRUE(entity->AttachToSlot(carried.get(), CEntite::kLeftHand));
    entity->m_Width = 2.0f;
    entity->m_Contacts.Insert(new CCollisionContact(9, 100));
    entity->m_Settled = 1;

    // Setting the current module again is no change, so the contact list survives.
    entity->SetModule(4);
    EXPECT_EQ(entity->m_Contacts.GetCount(), 1);
    EXPECT_EQ(entity->m_Tint, 0xffffffffu);
    EXPECT_FALSE(decor.Called("GetModuleFrame 4") && entity->m_Footprint[0].x != 0.0f);

    // A real change drops contacts gathered in the old module and tests the shadow map at once:
    // the light factor jumps straight to 0 instead of fading.
    entity->SetModule(5);
    EXPECT_EQ(entity->m_Contacts.GetCount(), 0);
    EXPECT_EQ(entity->m_Module, 5);
    EXPECT_EQ(carried->m_Module, 5);
    EXPECT_EQ(entity->m_Settled, 0);
    EXPECT_EQ(entity->m_Tint, 0xff000000u);
    EXPECT_EQ(entity->m_Shaded, 1);
    EXPECT_EQ(entity->m_InShadow, 1);
    EXPECT_EQ(entity->m_LightFactor, 0.0f);
    // The corners lie 0.7 times the width from the centre on each axis: 0.7 * 2 = 1.4.
    ExpectNear(entity->m_Footprint[0], CVector3(-1.4f, 0.0f, 1.4f));
    ExpectNear(entity->m_Footprint[2], CVector3(1.4f, 0.0f, -1.4f));

    // Activation re-tests the map.
    decor.m_ShadowedModules.clear();
    // The entity was already active, yet the call still repeats the shadow test. Module 5 remains
    // in m_ShadowLightModules, so m_ShadowedModules alone brings back the white tint and full
    // light.
    entity->SetActive(true);
    EXPECT_EQ(entity->m_Tint, 0xffffffffu);
    EXPECT_EQ(entity->m_LightFactor, 1.0f);
}

TEST(EntityWatchers, StateWatchesNeedTheStateAndGoToTheirList) {
    int deaths = 0; // outlives the entity, whose lists delete their watchers
    auto entity = MakeEntity(nullptr, 1);
    // A refused watcher stays with the caller, so the ones expected to fail are held by unique_ptr
    // and the accepted ones are plain new.
    auto lonely = std::make_unique<RecordingWatcher>(1, "marche", 0, false, &deaths);
    EXPECT_FALSE(entity->AddStateWatch(lonely.get())); // no automaton
    EXPECT_FALSE(entity->AddGotoWatch(lonely.get()));
    // Pulse watches are not tied to a state and need no automaton.
    EXPECT_TRUE(entity->AddPulseWatch(new RecordingWatcher(8, "", 0, false, &deaths)));

    entity->m_pOwnAutomaton = new CAutomate("perso", "", nullptr, 3001);
    entity->m_pOwnAutomaton->AddState("pause");
    entity->m_pOwnAutomaton->AddState("marche");
    auto wrongCase = std::make_unique<RecordingWatcher>(2, "Marche", 0, false, &deaths);
    EXPECT_FALSE(entity->AddStateWatch(wrongCase.get())); // state names are exact
    EXPECT_TRUE(entity->AddStateWatch(new RecordingWatcher(3, "marche", 1, false, &deaths)));
    // Inserted after watcher 3 but expected ahead of it, which shows that the list sorts on
    // insertion.
    EXPECT_TRUE(entity->AddStateWatch(new RecordingWatcher(4, "marche", 5, false, &deaths)));
    EXPECT_TRUE(entity->AddStateWatch(new RecordingWatcher(5, "pause", 0, true, &deaths)));
    EXPECT_TRUE(entity->AddGotoWatch(new RecordingWatcher(6, "", 0, false, &deaths)));
    ASSERT_EQ(entity->m_EndWatches.GetCount(), 2);
    EXPECT_EQ(entity->m_EndWatches.GetHead()->GetId(), 4); // by key, descending
    EXPECT_EQ(entity->m_EnterWatches.GetCount(), 1);

    EXPECT_FALSE(entity->RemoveStateWatch(99));
    EXPECT_EQ(entity->m_EndWatches.GetCount() + entity->m_EnterWatches.GetCount(), 3);
    EXPECT_EQ(deaths, 0);
    // RemoveStateWatch searches both state lists: id 5 sits among the entered states and id 3
    // among the ended ones. Removal also deletes the watcher, which the counter confirms.
    EXPECT_TRUE(entity->RemoveStateWatch(5));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(entity->m_EnterWatches.GetCount(), 0);
    EXPECT_TRUE(entity->RemoveStateWatch(3));
    // Id 6 belongs to the goto list, so the pulse list must not find it; each removal looks only
    // in its own kind of list.
    EXPECT_FALSE(entity->RemovePulseWatch(6));
    EXPECT_TRUE(entity->RemovePulseWatch(8));
    EXPECT_TRUE(entity->RemoveGotoWatch(6));
    EXPECT_FALSE(entity->RemoveGotoWatch(6));
}

TEST(EntityEvents, PostedEventsKeepArrivalOrder) {
    auto entity = MakeEntity(nullptr, 1);
    // The values are out of order, with a repeat and a zero, so sorting, merging or treating 0 as
    // empty would show.
    for (int event : {7, 3, 0, 7}) entity->PostEvent(event);
    std::vector<int> seen;
    for (CNamedObject* node : entity->m_Events) seen.push_back(node->GetId());
    EXPECT_EQ(seen, (std::vector<int>{7, 3, 0, 7}));
}

} // namespace
