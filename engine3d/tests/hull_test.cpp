#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/hull.h"

namespace {

std::vector<CVector3> CubeCorners() {
    std::vector<CVector3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    return corners;
}

std::set<int32_t> UsedIndices(const std::vector<CHullTriangle>& triangles) {
    std::set<int32_t> used;
    for (const CHullTriangle& t : triangles) used.insert(t.index, t.index + 3);
    return used;
}

TEST(Hull, CubeGivesTwelveTrianglesTheSameEachCall) {
    const std::vector<CVector3> corners = CubeCorners();
    const std::vector<CHullTriangle> first = ConvexHull3D(corners);
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(UsedIndices(first).size(), 8u);
    // Every triangle lies on one face of the cube: its three corners share a coordinate.
    for (const CHullTriangle& t : first) {
        const CVector3 &a = corners[size_t(t.index[0])], &b = corners[size_t(t.index[1])],
                       &c = corners[size_t(t.index[2])];
        EXPECT_TRUE((a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y) ||
                    (a.z == b.z && b.z == c.z));
    }
    const std::vector<CHullTriangle> second = ConvexHull3D(corners);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(std::equal(first[i].index, first[i].index + 3, second[i].index));
}

// A flat cloud (here y = 0 everywhere) still makes a hull: the perturbation gives it a little
// thickness and its super-tetrahedron is not flat.
TEST(Hull, FlatQuadBecomesAFlatSolid) {
    const std::vector<CVector3> quad = {{-1, 0, -2}, {1, 0, -2}, {1, 0, 2}, {-1, 0, 2}};
    const std::vector<CHullTriangle> triangles = ConvexHull3D(quad);
    EXPECT_EQ(triangles.size(), 4u);
    EXPECT_EQ(UsedIndices(triangles).size(), 4u);
    const std::vector<CVector3> same(5, CVector3(1, 2, 3));
    EXPECT_TRUE(ConvexHull3D(same).empty());
}

TEST(Hull, InnerPointIsInNoTriangle) {
    std::vector<CVector3> points = CubeCorners();
    points.insert(points.begin() + 3, {0.1f, -0.2f, 0.3f});
    const std::set<int32_t> used = UsedIndices(ConvexHull3D(points));
    EXPECT_EQ(used.size(), 8u);
    EXPECT_EQ(used.count(3), 0u);
}

// Under three points, and a cloud whose boundary needs more than 451 faces at once, give no
// triangle; the polytope of such a cloud is empty and contains every point.
TEST(Hull, HullThatCannotBeBuiltGivesNothing) {
    const std::vector<CVector3> two = {{0, 0, 0}, {1, 1, 1}};
    EXPECT_TRUE(ConvexHull3D(two).empty());
    std::vector<CVector3> sphere;
    for (int i = 0; i < 600; ++i) {
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / 600.0f;
        const float r = std::sqrt(1.0f - z * z), angle = 2.3999632f * static_cast<float>(i);
        sphere.push_back({r * std::cos(angle), r * std::sin(angle), z});
    }
    // A point far out sees half the hull: every face it sees opens at once.
    sphere.push_back({0, 0, 50});
    EXPECT_TRUE(ConvexHull3D(sphere).empty());
    CPolytope polytope;
    polytope.Build(CubeCorners());
    polytope.Build(sphere);
    EXPECT_TRUE(polytope.m_Planes.empty());
    EXPECT_TRUE(polytope.Contains({1000, -1000, 5}));
}

TEST(Hull, CubePolytopeKeepsSixPlanes) {
    CPolytope polytope;
    polytope.Build(CubeCorners());
    ASSERT_EQ(polytope.m_Planes.size(), 6u);
    for (const CPolytope::CPlane& plane : polytope.m_Planes) {
        EXPECT_NEAR(plane.normal.LengthSq(), 1.0f, 1e-5f);
        EXPECT_NEAR(plane.d, -1.0f, 1e-5f); // inward normals: n . x = -1 on each face
    }
    EXPECT_TRUE(polytope.Contains({0, 0, 0}));
    EXPECT_TRUE(polytope.Contains({1, 0.5f, -0.5f}));
    EXPECT_TRUE(polytope.Contains({-1, -1, -1}));
    EXPECT_FALSE(polytope.Contains({1.001f, 0, 0}));
    EXPECT_FALSE(polytope.Contains({0, 0, -1.01f}));
    EXPECT_TRUE(CPolytope().Contains({5, 5, 5}));
}

TEST(Hull, PolarAngles) {
    constexpr float kPi = std::numbers::pi_v<float>;
    EXPECT_EQ(PolarAngle(0, 0), -1.0f);
    EXPECT_FLOAT_EQ(PolarAngle(0, 5), kPi / 2);
    EXPECT_FLOAT_EQ(PolarAngle(0, -5), 3 * kPi / 2);
    EXPECT_FLOAT_EQ(PolarAngle(-1, 0), kPi);
    EXPECT_FLOAT_EQ(PolarAngle(1, -1), 7 * kPi / 4);
    EXPECT_FLOAT_EQ(PolarAngle(1, 1), kPi / 4);
    // Equal angles order by truncated distance; equal under both keys, neither precedes.
    const CPoint pivot{0, 0};
    EXPECT_TRUE(ComparePolarAngle({1, 0}, {1, 1}, pivot));
    EXPECT_TRUE(ComparePolarAngle({1, 1}, {2, 2}, pivot));
    EXPECT_FALSE(ComparePolarAngle({2, 2}, {1, 1}, pivot));
    EXPECT_FALSE(ComparePolarAngle({3, 0}, {3, 0}, pivot));
}

TEST(Hull, TurnCodes) {
    struct CCase {
        CPoint p, q, r;
        int code;
    };
    const CCase cases[] = {
        {{0, 5}, {0, 0}, {5, 0}, 0},  // left turn
        {{0, -5}, {0, 0}, {5, 0}, 1}, // right turn
        {{0, 0}, {0, 0}, {5, 0}, 1},  // p = q: no length
        {{-3, 0}, {0, 0}, {5, 0}, 2}, // p on the other side of q
        {{9, 0}, {0, 0}, {5, 0}, 3},  // p beyond r
        {{5, 0}, {0, 0}, {5, 0}, 6},  // p = r
        {{3, 0}, {0, 0}, {5, 0}, 4},  // p between q and r
    };
    for (const CCase& c : cases)
        EXPECT_EQ(TurnCode(c.p, c.q, c.r), c.code) << c.p.x << "," << c.p.y;
}

TEST(Hull, GrahamScan) {
    const std::vector<CPoint> square = {{10, 10}, {0, 10}, {5, 5}, {0, 0}, {10, 0}};
    const std::vector<CPoint> hull = ConvexHull2D(square);
    ASSERT_EQ(hull.size(), 4u);
    const CPoint expected[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(hull[i].x, expected[i].x);
        EXPECT_EQ(hull[i].y, expected[i].y);
    }
    const std::vector<CPoint> line = {{0, 0}, {5, 5}, {10, 10}};
    EXPECT_TRUE(ConvexHull2D(line).empty());
    // Duplicates and a point on an edge are dropped.
    const std::vector<CPoint> messy = {{0, 0},  {10, 0}, {10, 0}, {5, 0}, {10, 10},
                                       {0, 10}, {0, 0},  {0, 5},  {10, 5}};
    const std::vector<CPoint> cleaned = ConvexHull2D(messy);
    ASSERT_EQ(cleaned.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cleaned[i].x, expected[i].x);
        EXPECT_EQ(cleaned[i].y, expected[i].y);
    }
    EXPECT_TRUE(ConvexHull2D(std::vector<CPoint>{{1, 1}, {2, 2}}).empty());
}

} // namespace
