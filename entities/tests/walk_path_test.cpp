/*
 * Drives an entity's path following by hand on a small rig and checks what it posts, stores and
 * fires. A test places the target, plans a path, then calls Follow, which runs one pass and
 * returns its events; MoveTo supplies the motion between passes. Event 1 starts the walk, 3 turns
 * right and 4 turns left. A path goes from an initial turn through the walk to arrival, an
 * optional final turn and the goto watches, so the order of passes matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "entity_rig.h"

namespace {

// A walker in "pause" (standby) with a walk state, standing at the origin facing -z.
struct Walker : EntityRig {
    Walker() {
        // Event 1 leads from pause to marche and event 0 back; the turn events 3 and 4 have no
        // transition here, so a test that needs a new heading sets it itself.
        CAutomateState& pause = State("pause", 30, {{1, "marche"}});
        pause.m_Standby = 1;
        pause.m_Break = 1;
        State("marche", 20, {{0, "pause"}});
        Start();
        target.SetParent(RootFrame(), false);
    }
    void MoveTo(const CVector3& position) {
        entity->m_pPositionFrame->SetPosition(RootFrame(), position);
    }
    std::vector<std::string> PathNames() {
        std::vector<std::string> names;
        for (CNamedObject* node : entity->m_Path) names.emplace_back(node->GetName());
        return names;
    }
    // Follows the path once and takes the events it posted.
    std::vector<int> Follow() {
        // Events left from an earlier pass would otherwise be returned with this one's.
        entity->m_Events.DeleteAll();
        entity->FollowPath();
        return Events();
    }
    CFrame target;
};

TEST(WalkPath, StraightPathArrivesWithinReach) {
    // Reach: 0.5 + 2 x 0.25 + stop 1 = 2 from the target.
    struct Case {
        float z;
        bool arrived;
    } cases[] = {{-7.5f, false}, {-7.9f, false}, {-8.1f, true}, {-10.0f, true}};
    // The cases bracket the reach closely: z = -7.9 leaves 2.1 to go and has not arrived, -8.1
    // leaves 1.9 and has.
    for (const Case& c : cases) {
        Walker walker;
        walker.target.SetPosition(RootFrame(), CVector3(0.0f, 0.0f, -10.0f));
        walker.entity->PlanPath(walker.target, 1.0f, false);
        EXPECT_EQ(walker.PathNames(), (std::vector<std::string>{"> DEPART <", "> CIBLE <"}));
        EXPECT_EQ(walker.entity->m_PathIndex, 1);
        EXPECT_EQ(walker.Follow(), std::vector<int>{1}); // facing the target: walks at once
        walker.MoveTo(CVector3(0.0f, 0.0f, c.z));
        walker.Follow();
        EXPECT_EQ(walker.entity->m_Arrived, c.arrived ? 1 : 0) << c.z;
    }
}

TEST(WalkPath, ArrivalWaitsForStandbyBeforeTheWatchersFire) {
    Walker walker;
    int calls = 0;
    ASSERT_TRUE(walker.entity->AddGotoWatch(new CountingWatcher(9, "", &calls)));
    // With a stop distance of 0 the reach is 0.5 + 2 x 0.25 = 1, so a target 0.9 away counts as
    // reached on the first pass without moving.
    walker.target.SetPosition(RootFrame(), CVector3(0.0f, 0.0f, -0.9f));
    walker.entity->PlanPath(walker.target, 0.0f, false);
    walker.entity->RunAnimation("marche", false);
    walker.Follow();
    EXPECT_EQ(walker.entity->m_Arrived, 1);
    // Arrival alone does not end the path: while marche, which is not standby, is playing, the
    // path stays active and the watch is held.
    walker.Follow();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(walker.entity->m_PathActive, 1);
    walker.entity->RunAnimation("pause", false);
    walker.Follow();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(walker.entity->m_PathActive, 0);
    EXPECT_TRUE(walker.entity->m_GotoWatches.IsEmpty());
}

TEST(WalkPath, NoStepBeforeTheInitialTwentyFiveDegrees) {
    struct Case {
        float degrees; // target bearing to the right of the heading
        std::vector<int> events;
    } cases[] = {{20.0f, {1}}, {30.0f, {3}}, {-30.0f, {4}}, {-24.0f, {1}}};
    for (const Case& c : cases) {
        Walker walker;
        const float radians = c.degrees * 3.14159265f / 180.0f;
        // Bearing 0 is -z and positive bearings lean to +x: 30 degrees gives about (5, 0, -8.66),
        // to the walker's right, hence event 3.
        walker.target.SetPosition(
            RootFrame(), CVector3(10.0f * std::sin(radians), 0.0f, -10.0f * std::cos(radians)));
        walker.entity->PlanPath(walker.target, 0.0f, false);
        EXPECT_EQ(walker.Follow(), c.events) << c.degrees;
        EXPECT_EQ(walker.entity->m_InitialTurn, c.events == std::vector<int>{1} ? 0 : 1);
    }
}

TEST(WalkPath, FacingTheTargetAtTheEndWaitsForThirtyDegrees) {
    Walker walker;
    int calls = 0;
    walker.entity->AddGotoWatch(new CountingWatcher(9, "", &calls));
    walker.target.SetPosition(RootFrame(), CVector3(0.0f, 0.0f, -0.9f));
    walker.entity->PlanPath(walker.target, 0.0f, true);
    walker.Follow(); // arrives
    walker.MoveTo(CVector3(0.0f, 0.0f, -0.5f));
    // The target is now 90 degrees to the right.
    walker.target.SetPosition(RootFrame(), CVector3(5.0f, 0.0f, -0.5f));
    walker.entity->m_Path.GetTail()->SetName("> CIBLE <");
    static_cast<CPathNode*>(walker.entity->m_Path.GetTail())->m_Position =
        CVector3(5.0f, 0.0f, -0.5f);
    EXPECT_EQ(walker.Follow(), std::vector<int>{3});
    EXPECT_EQ(walker.entity->m_FinalTurn, 1);
    // The path is already inactive here; m_FinalTurn marks the turn still owed, and the watch
    // waits for it.
    EXPECT_EQ(walker.entity->m_PathActive, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(walker.Follow(), std::vector<int>{3}); // still turning

    // Within 30 degrees (about 21).
    walker.entity->m_BodyFrame.SetOrientation(
        RootFrame(), CQuat::FromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), -1.2f));
    EXPECT_TRUE(walker.Follow().empty());
    EXPECT_EQ(walker.entity->m_FinalTurn, 0);
    EXPECT_EQ(calls, 1);
}

TEST(WalkPath, TurnRequestsAndPointsBehind) {
    Walker walker;
    // Straight behind: v.x = 0 turns with event 3.
    EXPECT_FALSE(walker.entity->TurnToward(CVector3(0.0f, 0.0f, 5.0f), 30, false));
    EXPECT_EQ(walker.Events(), std::vector<int>{3});
    walker.entity->m_Events.DeleteAll();

    // An accepted request keeps its point while it is pending: the second one is refused, so x
    // stays 5 instead of becoming -5.
    EXPECT_TRUE(walker.entity->RequestTurn(CVector3(5.0f, 0.0f, 0.0f), 20));
    EXPECT_EQ(walker.entity->m_TurnPending, 1);
    EXPECT_FALSE(walker.entity->RequestTurn(CVector3(-5.0f, 0.0f, 0.0f), 20));
    EXPECT_FLOAT_EQ(walker.entity->m_TurnPoint.x, 5.0f);
    // Aligned requests store nothing.
    walker.entity->m_TurnPending = 0;
    // True here means that nothing is left to do, not that a turn was queued.
    EXPECT_TRUE(walker.entity->RequestTurn(CVector3(0.0f, 0.0f, -5.0f), 20));
    EXPECT_EQ(walker.entity->m_TurnPending, 0);

    // An instant turn faces the point at once (the body frame follows the position frame).
    walker.entity->m_BodyFrame.SetParent(*walker.entity->m_pPositionFrame, true);
    EXPECT_TRUE(walker.entity->TurnToward(CVector3(5.0f, 0.0f, 0.0f), 1, true));
    // This call does not turn instantly, so its true proves that the first left the heading within
    // 1 degree.
    EXPECT_TRUE(walker.entity->TurnToward(CVector3(5.0f, 0.0f, 0.0f), 1, false));
    // A pending request set up by hand; since the walker already faces the point, the retry has
    // only the flag to clear.
    walker.entity->m_TurnPoint = CVector3(5.0f, 0.0f, 0.0f);
    walker.entity->m_TurnTolerance = 5;
    walker.entity->m_TurnPending = 1;
    walker.entity->RetryTurn();
    EXPECT_EQ(walker.entity->m_TurnPending, 0);
}

TEST(WalkPath, RoutesThroughTheWaypoints) {
    Walker walker;
    walker.decor.m_HasWaypoints = true;
    CFakeWaypoints& network = walker.decor.m_Waypoints;
    // pp_01 is 5 from the walker and pp_02 is 2 from the target, the nearest to each. pp_03 is
    // linked behind pp_02 but leads away, so the route must leave it out.
    network.Add("pp_01", CVector3(0.0f, 0.0f, -5.0f), 0.7f);
    network.Add("pp_02", CVector3(5.0f, 0.0f, -5.0f), 0.9f);
    network.Add("pp_03", CVector3(5.0f, 0.0f, 5.0f), 0.9f);
    network.Link("pp_01", "pp_02");
    network.Link("pp_02", "pp_03");
    walker.target.SetPosition(RootFrame(), CVector3(5.0f, 0.0f, -7.0f));
    walker.entity->PlanPath(walker.target, 0.0f, false);
    EXPECT_EQ(walker.PathNames(),
              (std::vector<std::string>{"> DEPART <", "pp_01", "pp_02", "> CIBLE <"}));
    const auto* waypoint = static_cast<CPathNode*>(walker.entity->m_Path.GetAt(2));
    EXPECT_FLOAT_EQ(waypoint->m_Tolerance, 0.9f);
    EXPECT_FLOAT_EQ(static_cast<CPathNode*>(walker.entity->m_Path.GetHead())->m_Tolerance, 0.5f);

    // Halfway along the first segment the walker steers at a point 0.2 further on.
    walker.Follow();
    // This is 0.1 short of pp_01, inside its 0.7 tolerance, so the next pass aims at node 2,
    // pp_02.
    walker.MoveTo(CVector3(0.0f, 0.0f, -4.9f));
    walker.Follow();
    EXPECT_EQ(walker.entity->m_PathIndex, 2);
}

TEST(WalkPath, StandingOnTheFirstWaypointIsNoZeroDivision) {
    Walker walker;
    walker.decor.m_HasWaypoints = true;
    walker.decor.m_Waypoints.Add("pp_01", CVector3(0.0f, 0.0f, 0.0f));
    walker.decor.m_Waypoints.Add("pp_02", CVector3(0.0f, 0.0f, -6.0f));
    walker.decor.m_Waypoints.Link("pp_01", "pp_02");
    walker.target.SetPosition(RootFrame(), CVector3(0.0f, 0.0f, -9.0f));
    walker.entity->PlanPath(walker.target, 0.0f, false);
    ASSERT_EQ(walker.PathNames().size(), 4u);
    // The segment from the start to pp_01 has no length: it counts as walked.
    EXPECT_EQ(walker.Follow(), std::vector<int>{1});
    EXPECT_EQ(walker.entity->m_PathIndex, 2);
    EXPECT_EQ(walker.entity->m_InitialTurn, 0);
    // Equal ends give the point back; dividing by the zero length would yield NaN, which compares
    // unequal to everything.
    const CVector3 ahead = PointAlongSegment(CVector3(1, 2, 3), CVector3(1, 2, 3), 0.5f);
    EXPECT_EQ(ahead, CVector3(1, 2, 3));
}

TEST(WalkPath, StoppingKeepsThePathAndFiresNothing) {
    Walker walker;
    int calls = 0;
    walker.entity->AddGotoWatch(new CountingWatcher(9, "", &calls));
    EXPECT_FALSE(walker.entity->StopWalking());
    walker.target.SetPosition(RootFrame(), CVector3(0.0f, 0.0f, -10.0f));
    walker.entity->PlanPath(walker.target, 0.0f, true);
    EXPECT_TRUE(walker.entity->StopWalking());
    EXPECT_EQ(walker.entity->m_PathActive, 0);
    EXPECT_EQ(walker.entity->m_FaceTarget, 0);
    // The two nodes remain, but with the active flag and the face request cleared a further pass
    // posts nothing.
    EXPECT_EQ(walker.entity->m_Path.GetCount(), 2);
    EXPECT_TRUE(walker.Follow().empty());
    EXPECT_EQ(calls, 0);
}

TEST(WalkPath, AWalkDrivesTheAutomatonThroughTheUpdate) {
    Walker walker;
    walker.target.SetPosition(RootFrame(), CVector3(0.0f, 0.0f, -10.0f));
    walker.entity->Update(0.0);
    walker.entity->PlanPath(walker.target, 0.0f, false);
    // There is no Follow here: one Update both follows the path, posting event 1, and lets the
    // automaton take that event from pause to marche.
    walker.entity->Update(0.1);
    EXPECT_EQ(walker.entity->m_AnimName, "marche");
}

} // namespace
