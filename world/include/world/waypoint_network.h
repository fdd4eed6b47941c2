#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine3d/vector3.h"
#include "entities/world_link.h"

// One waypoint and the bookkeeping of the route searches that reach it. The search fields are
// valid only while their marks equal the current search number, so nothing is reset between
// searches.
struct CWaypoint {
    struct CLink {
        std::string name;
        CWaypoint* waypoint = nullptr;
    };

    float cost = 0.0f;      // best route length from the start found so far
    float remaining = 0.0f; // straight-line distance to the goal
    float estimate = 0.0f;  // cost + weight x remaining
    int openMark = 0;
    int closedMark = 0;
    std::string previous; // "OK" for the start of the search
    CVector3 position;
    float tolerance = 0.0f; // added by the walker to its reach distance
    float weight = 1.0f;    // multiplies distances in both queries
    std::string name;
    // Neighbours from the nearest; equal lengths keep the order they were linked in.
    std::multimap<float, CLink> links;
};

// The waypoints of one area, filled by the scene loads of its modules, keyed by their lower-case
// names in byte order. Answers the walk planner's two questions: which waypoint is nearest to a
// point, and which route joins two waypoints (an A* search with a per-waypoint weighted
// heuristic).
class WaypointNetwork : public CWaypointRoutes {
public:
    static constexpr const char* kStartMark = "OK";

    WaypointNetwork() = default;
    WaypointNetwork(const WaypointNetwork&) = delete;
    WaypointNetwork& operator=(const WaypointNetwork&) = delete;

    // False when the name is taken (the first waypoint stays as it was).
    bool AddWaypoint(std::string_view name, const CVector3& position, float tolerance = 0.0f);
    // A one-way link whose length is the distance between the two positions; false when either
    // waypoint is missing.
    bool AddLink(std::string_view from, std::string_view to);
    void Clear() { m_Waypoints.clear(); }

    // The name of the nearest waypoint by weighted distance, the first in name order among
    // equals; empty when the network is empty.
    CString WaypointNearest(const CVector3& point) override;
    // True when a route joins the two waypoints; it then runs back from the goal through the
    // previous names to the waypoint whose previous is "OK". A name that no waypoint has gives
    // false.
    bool WaypointRoute(const char* start, const char* goal) override;
    // The previous name that the last search recorded for a waypoint; empty when it is missing.
    CString WaypointPredecessor(const char* name) override;
    bool GetWaypoint(const char* name, CVector3& position, float& tolerance) override;
    // The waypoints of the last route found, start first, ending at the goal; empty when the
    // chain from the goal does not reach a start mark.
    std::vector<const CWaypoint*> GetRoute(std::string_view goal) const;

    const CWaypoint* Find(std::string_view name) const;
    CWaypoint* Find(std::string_view name);
    size_t GetCount() const { return m_Waypoints.size(); }
    const std::map<std::string, CWaypoint, std::less<>>& GetWaypoints() const {
        return m_Waypoints;
    }

private:
    std::map<std::string, CWaypoint, std::less<>> m_Waypoints;
};

// Numbers the route searches of every network.
int GetWaypointSearchNumber();
