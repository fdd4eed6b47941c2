/*
 * Drives CEntite::Update through small automata built with EntityRig and checks how time, events
 * and transitions combine. Each state has a length in frames, played at 30 per second, and a list
 * of event and target pairs in which event 0 names the state to enter when the animation ends.
 * Start leaves the animation time at -1, and many tests then call Update(0.0) to bring it to 0
 * before posting events or advancing time. The later tests cover watchers, scene-file animation
 * without an automaton, and the skeleton pose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "entity_rig.h"

namespace {

// These numbers stay clear of 0, the default transition, and of 3 and 4, which turn the entity.
constexpr int kParle = 5;
constexpr int kSalut = 6;

// The heading of the position frame about the world vertical, in radians.
float Heading(CEntite& entity) {
    // Turns the local +Z axis into world space, so an unturned entity gives 0 and a positive turn
    // about Y gives a positive angle. atan2 keeps the result between -pi and pi.
    const CVector3 forward =
        entity.m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0.0f, 0.0f, 1.0f));
    return std::atan2(forward.x, forward.z);
}

TEST(EntityUpdate, LeftoverTimeCarriesIntoTheNextState) {
    EntityRig rig;
    rig.State("pause", 30, {{kSalut, "salut"}});
    rig.State("salut", 10, {{0, "pause"}});
    rig.Start("salut");
    ASSERT_TRUE(rig.entity->Update(0.0));
    EXPECT_EQ(rig.entity->m_AnimTime, 0.0);
    EXPECT_EQ(rig.entity->m_CollisionRefresh, 1); // fresh
    rig.entity->Update(0.5);                      // 15 frames on a last frame of 9
    // A 10-frame animation ends on frame 9, so 15 - 9 = 6 frames are left and are played in
    // "pause" within the same step.
    EXPECT_DOUBLE_EQ(rig.entity->m_AnimTime, 6.0);
    EXPECT_EQ(rig.entity->m_pState, rig.automaton->FindState("pause"));
    EXPECT_EQ(rig.entity->m_AnimName, "pause");
    EXPECT_EQ(rig.entity->m_PrevAnimName, "salut");
    // Both flags describe a single step: they are set on the step that changes state and are
    // cleared by the next one, which adds 3 frames to reach 9.
    EXPECT_EQ(rig.entity->m_AnimEnded, 1);
    EXPECT_EQ(rig.entity->m_StateChanged, 1);
    rig.entity->Update(0.1);
    EXPECT_DOUBLE_EQ(rig.entity->m_AnimTime, 9.0);
    EXPECT_EQ(rig.entity->m_AnimEnded, 0);
    EXPECT_EQ(rig.entity->m_StateChanged, 0);
}

TEST(EntityUpdate, OneFrameAnimationsEndAtOnce) {
    // One frame means the last frame is 0, so the end is reached without any time passing. A
    // length of 0 must behave the same way.
    for (uint32_t frames : {1u, 0u}) {
        EntityRig rig;
        rig.State("pause", 30);
        rig.State("clin", frames, {{0, "pause"}});
        rig.Start("clin");
        rig.entity->Update(0.0); // the fresh step already ends it
        EXPECT_EQ(rig.entity->m_AnimTime, 0.0) << frames;
        EXPECT_EQ(rig.entity->m_AnimName, "pause") << frames;
        EXPECT_EQ(rig.entity->m_AnimEnded, 1) << frames;
    }
}

TEST(EntityUpdate, AStateWithoutDefaultTransitionStays) {
    EntityRig rig;
    rig.State("pause", 30);
    // The default transition names a state that does not exist, so there is nowhere to go when the
    // animation ends.
    rig.State("coince", 4, {{0, "nulle part"}});
    rig.Start("coince");
    rig.entity->Update(0.0);
    // 0.2 s is 6 frames, but the time is held at the last frame, 3, and the end is still reported.
    rig.entity->Update(0.2);
    EXPECT_EQ(rig.entity->m_AnimName, "coince");
    EXPECT_EQ(rig.entity->m_AnimEnded, 1);
    EXPECT_DOUBLE_EQ(rig.entity->m_AnimTime, 3.0);
}

// An event that the current state can't handle may be kept as pending until a later state has a
// transition for it. Here "marche" doesn't know kParle, but "pause" does.
TEST(EntityUpdate, PendingEventThroughPause) {
    EntityRig rig;
    // With m_Break set, a matching event is acted on at once instead of at the end of the
    // animation.
    rig.State("pause", 30, {{1, "marche"}, {kParle, "parle"}}).m_Break = 1;
    // The reference is used again after another state has been added, so states must not move in
    // memory when the automaton grows.
    CAutomateState& walk = rig.State("marche", 20, {{0, "pause"}});
    walk.m_Break = 1; // direct byte left set
    rig.State("parle", 12, {{0, "pause"}});
    rig.Start("marche");
    rig.entity->Update(0.0);

    // "marche" has no transition for the event: it is remembered and the walk falls back to
    // its default transition at once.
    rig.entity->PostEvent(kParle);
    rig.entity->Update(0.1);
    EXPECT_EQ(rig.entity->m_AnimName, "pause");
    EXPECT_EQ(rig.entity->m_PendingFlag, 1);
    EXPECT_EQ(rig.entity->m_PendingEvent, kParle);
    // An interrupted state hands over no leftover time: "pause" starts at 0 although the step
    // lasted 0.1 s.
    EXPECT_EQ(rig.entity->m_AnimTime, 0.0);

    // In "pause" with no new event the pending one is taken.
    rig.entity->Update(0.1);
    EXPECT_EQ(rig.entity->m_AnimName, "parle");
    EXPECT_EQ(rig.entity->m_PendingFlag, 0);
    EXPECT_EQ(rig.entity->m_FrameEvent, kParle);

    // A "direct" state does not remember it.
    walk.m_Direct = 0;
    rig.entity->RunAnimation("marche", true);
    rig.entity->PostEvent(kParle);
    rig.entity->Update(0.1);
    EXPECT_EQ(rig.entity->m_AnimName, "marche");
    EXPECT_EQ(rig.entity->m_PendingFlag, 0);
}

// Without m_Break a matching event can't cut the animation short. It is stored and chosen over the
// default transition at the end, unless the state is volatile, in which case it is forgotten.
TEST(EntityUpdate, DeferredEventsWaitForTheEndUnlessVolatile) {
    for (bool isVolatile : {false, true}) {
        EntityRig rig;
        rig.State("pause", 30);
        rig.State("parle", 12, {{0, "pause"}});
        // Both runs have the same transition for kParle, so the volatile flag alone accounts for
        // the different outcome.
        rig.State("salut", 10, {{kParle, "parle"}, {0, "pause"}}).m_Volatile = isVolatile;
        rig.Start("salut");
        rig.entity->Update(0.0);
        rig.entity->PostEvent(kParle);
        rig.entity->Update(0.1);
        EXPECT_EQ(rig.entity->m_AnimName, "salut");
        EXPECT_EQ(rig.entity->m_DeferredEvent, isVolatile ? -1 : kParle);
        // 3 frames have been played and 9 more make 12, past the last frame of 9, so this step
        // ends the animation and uses up the deferred event.
        rig.entity->Update(0.3);
        EXPECT_EQ(rig.entity->m_AnimName, isVolatile ? "pause" : "parle") << isVolatile;
        EXPECT_EQ(rig.entity->m_DeferredEvent, -1);
    }
}

// The event gives the direction, 3 negative and 4 positive, while the state's m_Rotation picks the
// rate: 1 for the faster one, 2 for the slower one, 0 for no turn.
TEST(EntityUpdate, TurningEventsTurnOnlyInRotationStates) {
    struct Case {
        int event;
        int rotation;
        float expected; // heading after 0.5 s
    } cases[] = {
        {3, 0, 0.0f},
        {4, 0, 0.0f},
        {3, 1, -0.5f * 3.14159265f / 2.0f},
        {4, 1, 0.5f * 3.14159265f / 2.0f},
        {3, 2, -0.5f * 3.14159265f / 6.0f},
    };
    for (const Case& c : cases) {
        EntityRig rig;
        rig.State("pause", 30, {{c.event, "tourne"}}).m_Break = 1;
        rig.State("tourne", 30, {{0, "pause"}}).m_Rotation = c.rotation;
        rig.Start("pause");
        rig.entity->Update(0.0);
        rig.entity->PostEvent(c.event);
        // A single step both enters the new state and turns for the full 0.5 s, so the turn isn't
        // delayed until the next update.
        rig.entity->Update(0.5);
        EXPECT_EQ(rig.entity->m_AnimName, "tourne") << c.event << " " << c.rotation;
        EXPECT_NEAR(Heading(*rig.entity), c.expected, 1e-5f) << c.event << " " << c.rotation;
    }
}

// The turn is applied to the position frame, but its pivot is the reference frame, which must keep
// its place on the ground plane. Otherwise the body would swing sideways when the two origins
// differ.
TEST(EntityUpdate, TurningKeepsTheReferencePoint) {
    EntityRig rig;
    rig.State("pause", 30, {{3, "tourne"}}).m_Break = 1;
    rig.State("tourne", 30, {{0, "pause"}}).m_Rotation = 1;
    rig.Start("pause");
    rig.entity->Update(0.0);
    CFrame& pelvis = rig.entity->m_Skeleton2.GetBone(0).m_Frame;
    rig.entity->m_pReferenceFrame = &pelvis;
    const CVector3 before = pelvis.GetPosition(RootFrame());
    rig.entity->TurnAboutReference(1.0f);
    const CVector3 after = pelvis.GetPosition(RootFrame());
    EXPECT_NEAR(after.x, before.x, 1e-5f);
    EXPECT_NEAR(after.z, before.z, 1e-5f);
    EXPECT_NEAR(Heading(*rig.entity), 1.0f, 1e-5f);
}

// Each case breaks one condition for updating: the area (2 or -1), being alive, or having a loaded
// animation. The queue is emptied even so, so stale events can't fire once the entity resumes.
TEST(EntityUpdate, OffItsAreaOrDeadItLosesItsEvents) {
    struct Case {
        int area;
        bool dead;
        bool loaded;
    } cases[] = {{2, false, true}, {-1, false, true}, {1, true, true}, {1, false, false}};
    for (const Case& c : cases) {
        EntityRig rig;
        rig.State("pause", 30, {{kSalut, "salut"}}).m_Break = 1;
        rig.State("salut", 10, {{0, "pause"}});
        rig.Start("pause");
        rig.entity->Update(0.0);
        rig.decor.m_Area = c.area;
        rig.entity->m_Dead = c.dead;
        rig.entity->m_AnimLoaded = c.loaded;
        rig.entity->PostEvent(kSalut);
        // The event would otherwise interrupt "pause" immediately, so an unchanged state and a
        // time of 0 show that the step was skipped.
        rig.entity->Update(0.2);
        EXPECT_TRUE(rig.Events().empty());
        EXPECT_EQ(rig.entity->m_AnimName, "pause") << c.area;
        EXPECT_EQ(rig.entity->m_AnimTime, 0.0) << c.area;
    }
}

// From full light, 0.5 s in shadow removes 0.25. The 4 s step would remove 2 and stops at 0, and 1
// s out of shadow restores 0.5.
TEST(EntityUpdate, LightFactorMovesHalfAUnitASecond) {
    EntityRig rig;
    rig.State("pause", 30);
    rig.Start();
    rig.entity->m_InShadow = 1;
    rig.entity->Update(0.5);
    EXPECT_FLOAT_EQ(rig.entity->m_LightFactor, 0.75f);
    rig.entity->Update(4.0);
    EXPECT_FLOAT_EQ(rig.entity->m_LightFactor, 0.0f);
    rig.entity->m_InShadow = 0;
    rig.entity->Update(1.0);
    EXPECT_FLOAT_EQ(rig.entity->m_LightFactor, 0.5f);
}

TEST(EntityUpdate, SetAnimTimeBelowTheLastFrameOnly) {
    EntityRig rig;
    rig.State("pause", 10);
    EXPECT_FALSE(rig.entity->SetAnimTime(1.0, false)); // nothing loaded yet
    rig.Start();
    // Ten frames end on frame 9, and that value itself is refused. A refusal leaves the time at
    // -1, still waiting for its first step.
    EXPECT_FALSE(rig.entity->SetAnimTime(9.0, false));
    EXPECT_EQ(rig.entity->m_AnimTime, -1.0);
    EXPECT_TRUE(rig.entity->SetAnimTime(8.5, false));
    EXPECT_EQ(rig.entity->m_AnimTime, 8.5);
    EXPECT_TRUE(rig.entity->SetAnimTime(2.0, true));
    EXPECT_EQ(rig.entity->m_AnimTime, 2.0);
}

// Starting an animation by name discards what belonged to the previous state: the deferred and
// pending events and the settled flag. The time goes back to -1, so the next update is a fresh
// start.
TEST(EntityUpdate, RunAnimationAndStandby) {
    EntityRig rig;
    rig.State("pause", 30).m_Standby = 1;
    rig.State("salut", 10, {{0, "pause"}});
    rig.Start();
    EXPECT_TRUE(rig.entity->IsStandby());
    rig.entity->m_DeferredEvent = 7;
    rig.entity->m_PendingFlag = 1;
    rig.entity->m_Settled = 1;
    EXPECT_FALSE(rig.entity->RunAnimation("Salut", false));
    ASSERT_TRUE(rig.entity->RunAnimation("salut", false));
    EXPECT_EQ(rig.entity->m_AnimName, "salut");
    EXPECT_EQ(rig.entity->m_AnimTime, -1.0);
    EXPECT_EQ(rig.entity->m_DeferredEvent, -1);
    EXPECT_EQ(rig.entity->m_PendingFlag, 0);
    EXPECT_EQ(rig.entity->m_Settled, 0);
    EXPECT_FALSE(rig.entity->IsStandby());
    rig.entity->m_SceneAnim = 1; // a scene-file entity idles
    EXPECT_TRUE(rig.entity->IsStandby());
}

// Watchers fire when an animation plays to its end or when a state is entered, and are then
// removed unless marked to be kept.
TEST(EntityUpdate, StateWatchersMatchExactlyOrByPrefix) {
    EntityRig rig;
    rig.State("pause", 30, {{kSalut, "salut"}}).m_Break = 1;
    rig.State("salut", 10, {{0, "pause"}});
    rig.Start();
    rig.entity->Update(0.0);
    int exact = 0, prefix = 0, kept = 0, other = 0, entered = 0;
    ASSERT_TRUE(rig.entity->AddStateWatch(new CountingWatcher(1, "salut", &exact)));
    ASSERT_TRUE(rig.entity->AddStateWatch(new CountingWatcher(2, "salut", &kept, true)));
    ASSERT_TRUE(rig.entity->AddStateWatch(new CountingWatcher(4, "pause", &other)));
    // Upper case "SAL" matches "salut", so prefix matching ignores case, unlike the lookup of
    // state names.
    auto* byPrefix = new CountingWatcher(3, "SAL", &prefix, false, true);
    rig.entity->m_EndWatches.InsertByKey(byPrefix); // a prefix names no state of its own
    ASSERT_TRUE(
        rig.entity->AddStateWatch(new CountingWatcher(5, "pause", &entered, false, false, true)));

    rig.entity->PostEvent(kSalut);
    // "pause" was interrupted by the event rather than played out, so the watcher for its end
    // stays silent.
    rig.entity->Update(0.1); // into "salut": nothing ended, nothing entered "pause"
    EXPECT_EQ(exact + prefix + kept + other + entered, 0);
    rig.entity->Update(0.4); // "salut" ends and "pause" is entered
    EXPECT_EQ(exact, 1);
    EXPECT_EQ(prefix, 1);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(rig.entity->m_EndWatches.GetCount(), 2); // the kept one and the "pause" one
    EXPECT_EQ(rig.entity->m_EnterWatches.GetCount(), 0);

    // A second pass through "salut" raises only the kept watcher's count; the one-shot watchers
    // have already left the lists.
    rig.entity->PostEvent(kSalut);
    rig.entity->Update(0.1);
    rig.entity->Update(0.4);
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(exact, 1);
}

TEST(EntityUpdate, PulseWatchersFireWhilePulseIsSet) {
    EntityRig rig;
    rig.State("pause", 30);
    rig.Start();
    int once = 0, always = 0;
    auto* keeper = new CountingWatcher(1, "", &always, true);
    rig.entity->AddPulseWatch(keeper);
    rig.entity->AddPulseWatch(new CountingWatcher(2, "", &once));
    rig.entity->Update(0.1);
    EXPECT_EQ(always + once, 0);
    // Pulse watchers depend on this field alone, not on any state change; the update before it
    // called none of them.
    rig.entity->m_Pulse = 1;
    rig.entity->Update(0.1);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(keeper->m_LastArgument, 10);
    EXPECT_EQ(rig.entity->m_PulseWatches.GetCount(), 1);
    // The count is taken relative to this point, so the check is for exactly one further call per
    // step while the pulse stays set.
    const int before = always;
    rig.entity->Update(0.1);
    EXPECT_EQ(always, before + 1);
}

// Without an automaton the animation wraps around instead of following a transition, posted events
// are discarded, and end watchers are still called at each wrap seen here.
TEST(EntityUpdate, SceneFileAnimationLoopsAndCallsItsWatchers) {
    EntityRig rig;
    rig.State("pause", 10);
    // The pointer is cleared before the automaton is deleted, so the entity never holds a freed
    // one.
    rig.entity->m_pOwnAutomaton = nullptr;
    delete rig.automaton;
    rig.entity->m_SceneAnim = 1;
    rig.entity->m_RunAni = 1;
    rig.entity->m_SceneLastFrame = 9;
    rig.entity->m_AnimName = "pause";
    rig.entity->m_AnimLoaded = 1;
    int ended = 0;
    // Inserted directly into the list because AddStateWatch refuses a watcher when there is no
    // automaton.
    rig.entity->m_EndWatches.InsertByKey(new CountingWatcher(1, "pause", &ended));
    rig.entity->PostEvent(kSalut);
    rig.entity->Update(0.0);
    EXPECT_TRUE(rig.Events().empty());
    EXPECT_FLOAT_EQ(rig.entity->m_ScenePoseTime, 1.0f);
    rig.entity->Update(0.5);
    // 15 frames wrap past the last frame, 9, and leave 6. The pose time runs one ahead of the
    // animation time: 1 at time 0, and 7 here.
    EXPECT_DOUBLE_EQ(rig.entity->m_AnimTime, 6.0);
    EXPECT_FLOAT_EQ(rig.entity->m_ScenePoseTime, 7.0f);
    EXPECT_EQ(ended, 1);
    // Stopped, it keeps its pose time.
    rig.entity->m_RunAni = 0;
    rig.entity->Update(0.5);
    EXPECT_FLOAT_EQ(rig.entity->m_ScenePoseTime, 7.0f);
}

// The pose is written to m_Skeleton2 as local positions, and the different x of each bone shows
// that keys go to the matching bone.
TEST(EntityUpdate, AnimationPosesTheSkeletonInUse) {
    EntityRig rig;
    rig.State("pause", 30);
    rig.Start();
    rig.entity->Update(0.0);
    // The fixture's key puts bone k at x = k.
    EXPECT_FLOAT_EQ(rig.entity->m_Skeleton2.GetBone(0).m_Frame.GetLocalPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(rig.entity->m_Skeleton2.GetBone(1).m_Frame.GetLocalPosition().x, 1.0f);
}

} // namespace
