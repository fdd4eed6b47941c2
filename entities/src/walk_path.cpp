/*
 * Walks an entity to a goal frame. PlanPath lists the nodes to pass, from the entity's present
 * place through the waypoint network to the goal. FollowPath, one step per call, measures progress
 * on the segment ending at m_PathIndex, steers through TurnToward and posts event 1 to go on.
 * Reaching the last node sets m_Arrived; a later call, once the entity stands by, turns it to the
 * goal if asked and fires the goto watches. RequestTurn and RetryTurn handle a turn outside this
 * sequence, kept in m_TurnPending until it is done.
 */
#include <algorithm>
#include <cmath>

#include "engine3d/intersect.h"
#include "entities/entity.h"
#include "entities/world_link.h"
#include "foundation/anim_marker_callback.h"

namespace {

// Degrees from radians as the walker has always compared them: x 180 / 3.14.
constexpr double kDegrees = 57.324840764331206;

CVector3 AtHeight(const CVector3& point, float height) {
    return CVector3(point.x, height, point.z);
}

float HorizontalDistance(const CVector3& a, const CVector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// How far along the segment the point's nearest point lies, 0 to 1. A segment of no length
// counts as walked (its end is where the walker already stands).
float Progress(const CVector3& p, const CVector3& a, const CVector3& b) {
    const float length = std::sqrt(b.Sub(a).LengthSq());
    // Written as a negation so that a NaN length also returns 1 instead of reaching the division.
    if (!(length > 0.0f)) return 1.0f;
    const CVector3 h = ClosestPointOnSegment(p, a, b);
    return std::sqrt(h.Sub(a).LengthSq()) / length;
}

CPathNode& NodeAt(CObjectList& path, int index) {
    return *static_cast<CPathNode*>(path.GetAt(index));
}

} // namespace

CVector3 PointAlongSegment(const CVector3& a, const CVector3& b, float t) {
    if (a == b) return b;
    return a.Add(b.Sub(a).Scale(t));
}

void CEntite::PlanPath(CFrame& target, float stopDistance, bool faceTarget) {
    m_PathActive = 0;
    m_Arrived = 0;
    m_Path.DeleteAll();
    m_TargetFrame = target;
    m_StopDistance = stopDistance;
    const CVector3 start = m_pReferenceFrame->GetPosition(RootFrame());
    const CVector3 goal = target.GetPosition(RootFrame());
    // The goal goes in first and the rest is put before the head, so walking back over waypoints
    // B, A yields start, A, B, goal.
    m_Path.Insert(new CPathNode("> CIBLE <", goal, 0.5f));
    CWaypointRoutes* network = m_pDecMan ? m_pDecMan->GetWaypoints() : nullptr;
    if (network) {
        const CString first = network->WaypointNearest(start);
        const CString last = network->WaypointNearest(goal);
        // Without a nearest waypoint at both ends and a route between them, the path is the
        // straight line from start to goal.
        if (!first.IsEmpty() && !last.IsEmpty() &&
            network->WaypointRoute(first.GetText(), last.GetText())) {
            CString name = last;
            CVector3 position;
            float tolerance = 0.0f;
            // Back from the goal's waypoint to the one the search started from ("OK"); a name
            // the network does not know ends the walk back.
            while (network->GetWaypoint(name.GetText(), position, tolerance)) {
                m_Path.Insert(new CPathNode(name.GetText(), position, tolerance), m_Path.GetHead());
                name = network->WaypointPredecessor(name.GetText());
                if (name == "OK") break;
            }
        }
    }
    m_Path.Insert(new CPathNode("> DEPART <", start, 0.5f), m_Path.GetHead());
    m_PathActive = 1;
    m_FaceTarget = faceTarget ? 1 : 0;
    m_InitialTurn = 1;
    m_PathIndex = 1;
}

void CEntite::FollowPath() {
    // Tested before m_PathActive, which is already 0 while the closing turn lasts.
    if (m_FinalTurn) {
        FinishTurn();
        return;
    }
    if (!m_PathActive) return;
    if (m_Arrived && IsStandby()) {
        if (m_FaceTarget) {
            m_FaceTarget = 0;
            m_FinalTurn = 1;
            FinishTurn();
        } else {
            FireGotoWatches();
        }
        m_PathActive = 0;
        return;
    }
    if (m_Path.IsEmpty()) {
        m_PathActive = 0;
        return;
    }
    if (m_Arrived) return;
    const int count = m_Path.GetCount();
    if (count < 2) {
        m_Arrived = 1;
        return;
    }
    // Keeps both ends of the segment inside the list; the count of at least 2 makes the clamp's
    // bounds valid.
    m_PathIndex = std::clamp(m_PathIndex, 1, count - 1);

    const CVector3 p = m_pReferenceFrame->GetPosition(RootFrame());
    CVector3 a = AtHeight(NodeAt(m_Path, m_PathIndex - 1).m_Position, p.y);
    CVector3 b = AtHeight(NodeAt(m_Path, m_PathIndex).m_Position, p.y);
    float progress = Progress(p, a, b);
    const CPathNode& node = NodeAt(m_Path, m_PathIndex);
    const bool last = m_PathIndex == count - 1;
    // The last node also counts as reached from a distance: with tolerance 0.5, radius 0.3 and
    // stop distance 1, anything nearer than 2.1 ends the walk.
    const bool reached =
        progress >= 0.95f || (last && node.m_Tolerance + 2.0f * GetRadiusInUse() + m_StopDistance >
                                          HorizontalDistance(p, node.m_Position));
    if (reached) {
        if (last) {
            m_Arrived = 1;
            return;
        }
        ++m_PathIndex;
        a = b;
        b = AtHeight(NodeAt(m_Path, m_PathIndex).m_Position, p.y);
        progress = Progress(p, a, b);
    }
    // Aims a fifth of the segment beyond the walker's nearest point on it, which draws it back to
    // the line: progress 0.5 gives 0.7, and 0.9 stops at the end.
    const CVector3 ahead = AtHeight(PointAlongSegment(a, b, std::min(1.0f, progress + 0.2f)), p.y);
    if (m_InitialTurn) {
        if (!TurnToward(ahead, 25, false)) return;
        m_InitialTurn = 0;
    }
    // The walk cycle only steers on its step changes.
    if (m_AnimName == "marche gauche - marche droite" ||
        m_AnimName == "marche droite - marche gauche")
        TurnToward(ahead, 15, false);
    PostEvent(1);
}

// Returns true when the point is already within tolerance degrees of the body's -z direction.
// Otherwise, unless instant, it posts event 3 or 4 by the side the point lies on and returns
// false, so the caller has to ask again.
bool CEntite::TurnToward(const CVector3& point, int32_t tolerance, bool instant) {
    const CVector3 origin = AtHeight(m_BodyFrame.GetPosition(RootFrame()), point.y);
    const CQuat orientation = m_BodyFrame.GetOrientation(RootFrame());
    CVector3 v = orientation.InvRotate(point.Sub(origin));
    if (v.LengthSq() > 0.0f) v = v.Normalize();
    // Rounding can leave -v.z a hair outside [-1, 1].
    const float cosine = std::clamp(-v.z, -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    // An angle of 0.4 is about 22.9 degrees: close enough for a tolerance of 25, not for 15.
    if (static_cast<double>(tolerance) >= static_cast<double>(angle) * kDegrees) return true;
    const float sign = v.x >= 0.0f ? 1.0f : -1.0f;
    if (instant) {
        m_pPositionFrame->Rotate(*m_pPositionFrame,
                                 CQuat::FromAxisAngle(CVector3(0.0f, -1.0f, 0.0f), sign * angle));
        return true;
    }
    PostEvent(sign > 0.0f ? 3 : 4);
    float& limit = m_TurnLimit[sign > 0.0f ? 0 : 1];
    limit = std::min(limit, angle);
    return false;
}

// False means refused; true covers both a point already faced and a turn stored for RetryTurn.
bool CEntite::RequestTurn(const CVector3& point, int32_t tolerance) {
    if ((m_PathActive && m_FinalTurn) || m_TurnPending) return false;
    if (TurnToward(point, tolerance, false)) return true;
    m_TurnPoint = point;
    m_TurnTolerance = tolerance;
    m_TurnPending = 1;
    return true;
}

void CEntite::RetryTurn() {
    if (m_TurnPending && TurnToward(m_TurnPoint, m_TurnTolerance, false)) m_TurnPending = 0;
}

// Drops the walk without firing the goto watches, which stay in their list.
bool CEntite::StopWalking() {
    if (!m_PathActive && !m_FinalTurn) return false;
    m_FaceTarget = 0;
    m_FinalTurn = 0;
    m_PathActive = 0;
    return true;
}

void CEntite::FinishTurn() {
    if (m_Path.IsEmpty()) {
        m_FinalTurn = 0;
        FireGotoWatches();
        return;
    }
    const CVector3 reference = m_pReferenceFrame->GetPosition(RootFrame());
    const CVector3 target =
        AtHeight(static_cast<CPathNode*>(m_Path.GetTail())->m_Position, reference.y);
    if (TurnToward(target, 30, false)) {
        m_FinalTurn = 0;
        FireGotoWatches();
    }
}

void CEntite::FireGotoWatches() {
    while (CNamedObject* node = m_GotoWatches.GetHead()) {
        // Unlinked before the call, and the head is read anew each time round, so a callback can
        // add watches without upsetting the loop.
        m_GotoWatches.Remove(node);
        auto* watcher = static_cast<CAnimMarkerCallback*>(node);
        watcher->Call(GetId(), GetName(), watcher->GetValue());
        delete watcher;
    }
}
