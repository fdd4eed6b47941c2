/*
 * Checks a network of named waypoints: adding and linking them, finding the nearest one, and
 * searching routes. A search leaves its result in the waypoint records themselves, and GetRoute
 * and WaypointPredecessor read it from there, so they answer for the latest WaypointRoute call.
 * Small hand-made networks fix the order of choice on ties and the reuse of records between
 * searches. Random networks are then compared with a table of shortest distances computed
 * separately.
 */
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world/waypoint_network.h"

namespace {

// Reads the route that the last search stored, in order from start to goal. A search to this goal
// has to come first.
std::vector<std::string> RouteNames(const WaypointNetwork& network, std::string_view goal) {
    std::vector<std::string> names;
    for (const CWaypoint* waypoint : network.GetRoute(goal)) names.push_back(waypoint->name);
    return names;
}

// AddLink joins one way only, so a two-way link needs two calls. A failing ASSERT in here leaves
// this helper but not the calling test.
void Link(WaypointNetwork& network, const char* a, const char* b) {
    ASSERT_TRUE(network.AddLink(a, b));
    ASSERT_TRUE(network.AddLink(b, a));
}

// Adds up the distances between neighbours on the route; a route of one name or none has length 0.
// The names must exist, because the result of Find is used unchecked.
float Length(const WaypointNetwork& network, const std::vector<std::string>& route) {
    float length = 0.0f;
    for (size_t i = 1; i < route.size(); ++i)
        length += std::sqrt(
            network.Find(route[i])->position.Sub(network.Find(route[i - 1])->position).LengthSq());
    return length;
}

TEST(WaypointNetwork, RecordsAndLinks) {
    WaypointNetwork network;
    EXPECT_TRUE(network.AddWaypoint("pp_01_m", {0, 0, 0}, 0.5f));
    EXPECT_TRUE(network.AddWaypoint("pp_02_m", {3, 4, 0}));
    // A second waypoint of one name is refused and the first one stays.
    EXPECT_FALSE(network.AddWaypoint("pp_01_m", {9, 9, 9}));
    EXPECT_EQ(network.Find("pp_01_m")->position, CVector3(0, 0, 0));
    EXPECT_EQ(network.Find("pp_01_m")->tolerance, 0.5f);
    // No weight was given: a new waypoint starts at 1, which leaves distances as they are.
    EXPECT_EQ(network.Find("pp_01_m")->weight, 1.0f);
    // Links only join existing waypoints; their length is the distance.
    EXPECT_FALSE(network.AddLink("pp_01_m", "pp_09_m"));
    EXPECT_FALSE(network.AddLink("pp_09_m", "pp_01_m"));
    EXPECT_TRUE(network.AddLink("pp_01_m", "pp_02_m"));
    const auto& links = network.Find("pp_01_m")->links;
    ASSERT_EQ(links.size(), 1u);
    // Links are keyed by their length, here the square root of 3 * 3 + 4 * 4, which is 5.
    EXPECT_EQ(links.begin()->first, 5.0f);
    EXPECT_EQ(links.begin()->second.name, "pp_02_m");
    // The link was made from pp_01_m only, so the other end knows nothing of it.
    EXPECT_TRUE(network.Find("pp_02_m")->links.empty());
}

TEST(WaypointNetwork, NearestByWeightedDistanceFirstInNameOrder) {
    WaypointNetwork network;
    // An empty network has no nearest waypoint and answers with an empty name.
    EXPECT_STREQ(network.WaypointNearest({1, 2, 3}).c_str(), "");

    // pp_02 goes in before pp_01, so the tie below is settled by name and not by order of
    // insertion.
    network.AddWaypoint("pp_02", {-2, 0, 0});
    network.AddWaypoint("pp_01", {2, 0, 0});
    network.AddWaypoint("pp_03", {0, 5, 0});
    struct Case {
        CVector3 point;
        const char* nearest;
    };
    // From (-1, 0, 0) the distances are 1 to pp_02 and 3 to pp_01. At x 1e15 a float cannot
    // resolve a difference of 2, so pp_01 and pp_02 are equally far and the name decides again.
    const Case cases[] = {
        {{0, 0, 0}, "pp_01"},    // a tie: the first in name order
        {{-1, 0, 0}, "pp_02"},   // strictly nearer
        {{0, 4, 0}, "pp_03"},    //
        {{1e15f, 0, 0}, "pp_01"} // far away still finds one
    };
    for (const Case& c : cases) EXPECT_STREQ(network.WaypointNearest(c.point).c_str(), c.nearest);

    // The weight multiplies the distance.
    network.Find("pp_01")->weight = 3.0f;
    // Unweighted, pp_01 would win with 1.5 against 2.5. With weight 3 it counts as 4.5, and pp_02
    // is nearer.
    EXPECT_STREQ(network.WaypointNearest({0.5f, 0, 0}).c_str(), "pp_02");
}

TEST(WaypointNetwork, StartEqualToGoalIsTheRouteAlone) {
    WaypointNetwork network;
    network.AddWaypoint("a", {0, 0, 0});
    network.AddWaypoint("b", {1, 0, 0});
    Link(network, "a", "b");
    EXPECT_TRUE(network.WaypointRoute("b", "b"));
    // The start has no predecessor, so it answers "OK" where other waypoints on a route give a
    // name.
    EXPECT_STREQ(network.WaypointPredecessor("b").c_str(), "OK");
    EXPECT_EQ(RouteNames(network, "b"), std::vector<std::string>{"b"});
}

TEST(WaypointNetwork, UnconnectedGoalExpandsEveryReachableWaypoint) {
    WaypointNetwork network;
    for (const char* name : {"a", "b", "c", "x", "y"}) network.AddWaypoint(name, {0, 0, 0});
    // The positions are set before the links are made, since a link stores its length when it is
    // added.
    network.Find("b")->position = {1, 0, 0};
    network.Find("c")->position = {2, 0, 0};
    network.Find("x")->position = {5, 0, 0};
    network.Find("y")->position = {6, 0, 0};
    Link(network, "a", "b");
    Link(network, "b", "c");
    Link(network, "x", "y");

    EXPECT_FALSE(network.WaypointRoute("a", "y"));
    // Each search has its own number and stamps it on the waypoints it opens and closes. A mark
    // from an older search simply does not match, so nothing has to be cleared. Here a, b and c
    // carry the number, and the separate pair x and y was never opened.
    const int n = GetWaypointSearchNumber();
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(network.Find(name)->closedMark, n) << name;
    for (const char* name : {"x", "y"}) EXPECT_NE(network.Find(name)->openMark, n) << name;
    // Names outside the network find nothing.
    EXPECT_FALSE(network.WaypointRoute("a", "zz"));
    EXPECT_FALSE(network.WaypointRoute("zz", "a"));
}

TEST(WaypointNetwork, ShortestRouteAndASecondSearchWithoutReset) {
    // The straight way a-b-g is blocked at b; the detour through c and d is shorter than the one
    // through e that looks better at first.
    WaypointNetwork network;
    network.AddWaypoint("a", {0, 0, 0});
    network.AddWaypoint("b", {5, 0, 0});
    network.AddWaypoint("c", {2, 3, 0});
    network.AddWaypoint("d", {8, 3, 0});
    network.AddWaypoint("e", {4, -1, 0});
    network.AddWaypoint("f", {4, -20, 0});
    network.AddWaypoint("g", {10, 0, 0});
    Link(network, "a", "b");
    Link(network, "a", "c");
    Link(network, "c", "d");
    Link(network, "d", "g");
    Link(network, "a", "e");
    Link(network, "e", "f");
    Link(network, "f", "g");

    // Through c and d the way is about 3.6 + 6 + 3.6 = 13.2 long; through e and f it is about 4.1
    // + 19 + 20.9 = 44. The link to b leads nowhere but back to a.
    const std::vector<std::string> expected{"a", "c", "d", "g"};
    ASSERT_TRUE(network.WaypointRoute("a", "g"));
    EXPECT_EQ(RouteNames(network, "g"), expected);
    EXPECT_STREQ(network.WaypointPredecessor("g").c_str(), "d");
    EXPECT_STREQ(network.WaypointPredecessor("zz").c_str(), "");
    CVector3 position;
    // The starting value of -1 shows that the call writes the tolerance: d was added without one
    // and must come back with 0.
    float tolerance = -1.0f;
    EXPECT_FALSE(network.GetWaypoint("zz", position, tolerance));
    ASSERT_TRUE(network.GetWaypoint("d", position, tolerance));
    EXPECT_EQ(position, CVector3(8, 3, 0));
    EXPECT_EQ(tolerance, 0.0f);

    // Another search in between, then the first one again: the records are reused as they are.
    ASSERT_TRUE(network.WaypointRoute("f", "b"));
    // By e and a the way is 19 + 4.1 + 5, about 28; round by g, d and c it would be about 39.
    EXPECT_EQ(RouteNames(network, "b"), (std::vector<std::string>{"f", "e", "a", "b"}));
    ASSERT_TRUE(network.WaypointRoute("a", "g"));
    EXPECT_EQ(RouteNames(network, "g"), expected);
    // The same search twice in a row meets its own marks and predecessors from the last run and
    // must not be misled by them.
    ASSERT_TRUE(network.WaypointRoute("a", "g"));
    EXPECT_EQ(RouteNames(network, "g"), expected);
}

TEST(WaypointNetwork, EqualEstimatesTakeTheFirstPutOnTheList) {
    // Both ways from s to g are as long; s's links have equal lengths and keep the order they were
    // made in, so the first linked neighbour is queued first and the route goes through it.
    for (const bool upperFirst : {true, false}) {
        WaypointNetwork network;
        network.AddWaypoint("s", {0, 0, 0});
        network.AddWaypoint("u", {5, 5, 0});
        network.AddWaypoint("l", {5, -5, 0});
        network.AddWaypoint("g", {10, 0, 0});
        // Both neighbours lie about 7.07 from s and from g, so their estimates are equal at 14.14
        // and only the order of these two calls differs.
        network.AddLink("s", upperFirst ? "u" : "l");
        network.AddLink("s", upperFirst ? "l" : "u");
        network.AddLink("u", "g");
        network.AddLink("l", "g");
        ASSERT_TRUE(network.WaypointRoute("s", "g"));
        EXPECT_STREQ(network.WaypointPredecessor("g").c_str(), upperFirst ? "u" : "l");
    }
}

TEST(WaypointNetwork, WeightsOneGiveShortestRoutesOnRandomNetworks) {
    // The expected lengths are worked out from whatever network a seed produces, so the check does
    // not depend on the exact numbers that a library's distribution returns.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
        const int count = 30;
        WaypointNetwork network;
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back("pp_" + std::to_string(100 + i));
            network.AddWaypoint(names.back(), {coordinate(random), 0.0f, coordinate(random)});
        }
        // Floyd-Warshall over the same links.
        const float inf = std::numeric_limits<float>::infinity();
        // Infinity means no way is known. Adding to it leaves it infinite, so unreachable pairs
        // stay so through the whole computation.
        std::vector<std::vector<float>> best(count, std::vector<float>(count, inf));
        for (int i = 0; i < count; ++i) best[i][i] = 0.0f;
        for (int k = 0; k < 60; ++k) {
            const int i = static_cast<int>(random() % count),
                      j = static_cast<int>(random() % count);
            // A waypoint is not linked to itself. The same pair may be drawn twice, which writes
            // the same length into the table again.
            if (i == j) continue;
            Link(network, names[i].c_str(), names[j].c_str());
            best[i][j] = best[j][i] = Length(network, {names[i], names[j]});
        }
        // The middle point k has to be the outermost loop: after round k each entry is the
        // shortest way using only points up to k in between.
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < count; ++i)
                for (int j = 0; j < count; ++j)
                    best[i][j] = std::min(best[i][j], best[i][k] + best[k][j]);

        // Ten starts and fifteen goals give 150 searches on one network, with no reset in between.
        // Pairs with equal indices are among them and have length 0.
        for (int i = 0; i < count; i += 3)
            for (int j = 0; j < count; j += 2) {
                const bool found = network.WaypointRoute(names[i].c_str(), names[j].c_str());
                ASSERT_EQ(found, best[i][j] != inf) << seed << " " << i << " " << j;
                if (!found) continue;
                const auto route = RouteNames(network, names[j]);
                ASSERT_FALSE(route.empty());
                EXPECT_EQ(route.front(), names[i]);
                // Lengths are compared and not names, as two routes may be equally short. The
                // tolerance allows for floats summed in a different order.
                EXPECT_NEAR(Length(network, route), best[i][j], 1e-3f)
                    << seed << " " << i << " " << j;
            }
    }
}

} // namespace
