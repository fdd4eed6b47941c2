/*
 * Keeps named waypoints joined by one-way links and finds routes between them with an A*-style
 * search. WaypointRoute leaves its result in the waypoints themselves, as costs and previous
 * names, and GetRoute or WaypointPredecessor reads it back, so a later search can overwrite it. A
 * counter shared by the networks stamps each search, which saves clearing the marks of the one
 * before.
 */
#include "world/waypoint_network.h"

#include <cfloat>
#include <cmath>

namespace {

// Shared by every network; wraps instead of overflowing (a mark of an old search can then only
// match again after four billion searches).
uint32_t g_SearchCounter = 0;

float Distance(const CVector3& a, const CVector3& b) {
    return std::sqrt(a.Sub(b).LengthSq());
}

} // namespace

int GetWaypointSearchNumber() {
    return static_cast<int>(g_SearchCounter);
}

bool WaypointNetwork::AddWaypoint(std::string_view name, const CVector3& position,
                                  float tolerance) {
    // try_emplace leaves an existing entry alone, so a duplicate name fails and the first waypoint
    // keeps its position and tolerance.
    auto [it, added] = m_Waypoints.try_emplace(std::string(name));
    if (!added) return false;
    CWaypoint& waypoint = it->second;
    waypoint.name = it->first;
    waypoint.position = position;
    waypoint.tolerance = tolerance;
    return true;
}

bool WaypointNetwork::AddLink(std::string_view from, std::string_view to) {
    CWaypoint* a = Find(from);
    CWaypoint* b = Find(to);
    if (a == nullptr || b == nullptr) return false;
    // The link leads from a to b only; the way back needs a second call. Its length is fixed here:
    // (0,0,0) to (3,0,4) gives 5.
    a->links.emplace(Distance(a->position, b->position), CWaypoint::CLink{b->name, b});
    return true;
}

const CWaypoint* WaypointNetwork::Find(std::string_view name) const {
    auto it = m_Waypoints.find(name);
    return it == m_Waypoints.end() ? nullptr : &it->second;
}

CWaypoint* WaypointNetwork::Find(std::string_view name) {
    auto it = m_Waypoints.find(name);
    return it == m_Waypoints.end() ? nullptr : &it->second;
}

CString WaypointNetwork::WaypointNearest(const CVector3& point) {
    float best = FLT_MAX;
    const CWaypoint* nearest = nullptr;
    for (const auto& [name, waypoint] : m_Waypoints) {
        // The weight can make a farther waypoint win: distance 10 with weight 0.5 counts 5 and
        // beats distance 6 with weight 1.
        const float value = Distance(point, waypoint.position) * waypoint.weight;
        if (value < best) {
            best = value;
            nearest = &waypoint;
        }
    }
    return nearest ? CString(nearest->name) : CString();
}

bool WaypointNetwork::WaypointRoute(const char* startName, const char* goalName) {
    if (startName == nullptr || goalName == nullptr) return false;
    CWaypoint* start = Find(startName);
    CWaypoint* goal = Find(goalName);
    if (start == nullptr || goal == nullptr) return false;

    // A new number outdates the older marks at once; a waypoint without this number counts as
    // unvisited, whatever its cost says.
    const int n = static_cast<int>(++g_SearchCounter);
    start->cost = 0.0f;
    start->remaining = Distance(start->position, goal->position);
    // Only the remaining distance is weighted, not the cost so far: cost 4, remaining 10 and
    // weight 2 give 24.
    start->estimate = start->weight * start->remaining + start->cost;
    start->previous = kStartMark;
    start->openMark = n;

    // Insertion order decides between equal estimates.
    std::vector<CWaypoint*> open{start};
    while (!open.empty()) {
        size_t bestIndex = 0;
        for (size_t i = 1; i < open.size(); ++i)
            if (open[i]->estimate < open[bestIndex]->estimate) bestIndex = i;
        CWaypoint* current = open[bestIndex];
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(bestIndex));
        // Tested when the goal is taken out, not when it is first reached, so a cheaper way found
        // in between still replaces its previous name.
        if (current == goal) return true;

        for (auto& [length, link] : current->links) {
            CWaypoint* next = link.waypoint;
            const float cost = length + current->cost;
            // The old cost means something only if a mark is from this search. An equal cost does
            // not replace it, so the first way found stays.
            if ((next->openMark == n || next->closedMark == n) && !(cost < next->cost)) continue;
            next->cost = cost;
            next->remaining = Distance(next->position, goal->position);
            next->estimate = next->weight * next->remaining + cost;
            next->previous = current->name;
            if (next->closedMark == n)
                next->closedMark = static_cast<int>(static_cast<uint32_t>(n) - 1);
            // A waypoint already taken out keeps its open mark: improved, not queued again.
            if (next->openMark != n) {
                open.push_back(next);
                next->openMark = n;
            }
        }
        current->closedMark = n;
    }
    return false;
}

CString WaypointNetwork::WaypointPredecessor(const char* name) {
    const CWaypoint* waypoint = name ? Find(name) : nullptr;
    return waypoint ? CString(waypoint->previous) : CString();
}

bool WaypointNetwork::GetWaypoint(const char* name, CVector3& position, float& tolerance) {
    const CWaypoint* waypoint = name ? Find(name) : nullptr;
    if (waypoint == nullptr) return false;
    position = waypoint->position;
    tolerance = waypoint->tolerance;
    return true;
}

std::vector<const CWaypoint*> WaypointNetwork::GetRoute(std::string_view goal) const {
    std::vector<const CWaypoint*> route;
    const CWaypoint* waypoint = Find(goal);
    // A chain never holds more waypoints than the network; a longer one is a loop of stale
    // previous names, not a route.
    while (waypoint != nullptr && route.size() < m_Waypoints.size()) {
        // The chain runs backwards from the goal, so inserting in front yields start-to-goal
        // order: C, then B C, then A B C.
        route.insert(route.begin(), waypoint);
        if (waypoint->previous == kStartMark) return route;
        waypoint = Find(waypoint->previous);
    }
    return {};
}
