/*
 * Checks the bounding-box code: growing an axis box, the 3x3 eigen solver, fitting an oriented
 * box, boxing a skinned mesh and carrying an axis box between frames. The clouds are small enough
 * to work out their extents by hand. For clouds with volume the tests do not rely on the order or
 * sign of the fitted axes, but compare lengths, sums or containment.
 */
#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/bounds.h"
#include "engine3d/frame.h"
#include "engine3d/hull.h"
#include "test_helpers.h"
#include "testing/db_writer.h"

namespace {

std::vector<CVector3> CuboidCorners(const CVector3& centre, const CVector3& half) {
    std::vector<CVector3> corners;
    // Bits 0, 1 and 2 of i pick the sign along x, y and z, so i = 5 gives +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        corners.push_back(centre.Add(
            {i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z}));
    return corners;
}

bool BoxContains(const CBox& box, const CVector3& p, float tolerance = 1e-4f) {
    // Dotting with an axis gives the distance along it only while that axis has unit length; the
    // tolerance lets a corner on the surface pass in spite of rounding.
    const CVector3 d = p.Sub(box.centre);
    for (int k = 0; k < 3; ++k)
        if (std::fabs(box.axis[k].Dot(d)) > box.half[k] + tolerance) return false;
    return true;
}

TEST(Bounds, AxisBoxOfNothingIsTheEmptyBox) {
    const CAxisBox box = ComputeAxisBox({});
    // An inverted box, min above max, lets the first point added replace both ends without a
    // special case.
    ExpectNear(box.min, {FLT_MAX, FLT_MAX, FLT_MAX}, 0.0f);
    ExpectNear(box.max, {-FLT_MAX, -FLT_MAX, -FLT_MAX}, 0.0f);
    const std::vector<CVector3> points = {{1, -2, 3}, {-1, 5, 0}};
    const CAxisBox grown = ComputeAxisBox(points);
    ExpectNear(grown.min, {-1, -2, 0}, 0.0f);
    ExpectNear(grown.max, {1, 5, 3}, 0.0f);
}

TEST(Bounds, JacobiLeavesADiagonalMatrixAlone) {
    // The values are unsorted and one is negative, so a solver that sorted them or flipped a sign
    // would be noticed.
    const float diagonal[3][3] = {{3, 0, 0}, {0, -1, 0}, {0, 0, 7}};
    const CEigen3 e = JacobiEigen3(diagonal);
    EXPECT_EQ(e.value[0], 3.0f);
    EXPECT_EQ(e.value[1], -1.0f);
    EXPECT_EQ(e.value[2], 7.0f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(e.v[i][j], i == j ? 1.0f : 0.0f);
}

TEST(Bounds, JacobiFindsTheEigenvectorsOfASymmetricMatrix) {
    const float m[3][3] = {{2, 1, 0}, {1, 2, 0}, {0, 0, 5}};
    const CEigen3 e = JacobiEigen3(m);
    for (int k = 0; k < 3; ++k) {
        // Eigenvector k is column k of v, not a row. Checking that m times v equals value times v
        // leaves the order and sign of the vectors free; the eigenvalues here are 1, 3 and 5.
        const CVector3 v(e.v[0][k], e.v[1][k], e.v[2][k]);
        const CVector3 mv(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                          m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
        ExpectNear(mv, v.Scale(e.value[k]), 1e-5f);
        EXPECT_NEAR(v.LengthSq(), 1.0f, 1e-5f);
    }
}

TEST(Bounds, FitOrientedBoxOfACuboid) {
    const std::vector<CVector3> corners = CuboidCorners({1, 2, 3}, {1, 2, 3});
    const CBox box = FitOrientedBox(corners);
    ExpectNear(box.centre, {1, 2, 3}, 1e-4f);
    EXPECT_NEAR(box.radius, std::sqrt(14.0f), 1e-4f);
    // Each half-extent lies along the coordinate axis of that length.
    for (int k = 0; k < 3; ++k) {
        const CVector3& a = box.axis[k];
        const float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
        // The axis order is open, so the axis itself tells which length to expect: one along y
        // must have half-extent 2.
        const float expected = ax > 0.99f ? 1.0f : ay > 0.99f ? 2.0f : 3.0f;
        EXPECT_NEAR(std::max({ax, ay, az}), 1.0f, 1e-4f);
        EXPECT_NEAR(box.half[k], expected, 1e-4f);
    }
    for (const CVector3& p : corners) EXPECT_TRUE(BoxContains(box, p));
}

TEST(Bounds, FitOrientedBoxContainsInnerPointsAndTurnedClouds) {
    std::vector<CVector3> points = CuboidCorners({0, 0, 0}, {4, 1, 0.5f});
    const CQuat turn = CQuat::FromAxisAngle(CVector3(1, 2, 3).Normalize(), 0.7f);
    for (CVector3& p : points) p = turn.Rotate(p);
    // This point is not turned with the cloud, but it lies about 0.22 from the centre, less than
    // the smallest half-extent 0.5, so it is inside whatever the turn.
    points.push_back({0.1f, 0.2f, 0.0f});
    points.push_back(turn.Rotate({3.5f, 0.5f, 0.25f}));
    const CBox box = FitOrientedBox(points);
    for (const CVector3& p : points) EXPECT_TRUE(BoxContains(box, p));
    // 4 + 1 + 0.5, a sum that does not depend on which axis got which length.
    EXPECT_NEAR(box.half[0] + box.half[1] + box.half[2], 5.5f, 1e-3f);
}

// A hull without area has no mean: the axis-aligned box of the points comes back, never NaN.
TEST(Bounds, FitOrientedBoxOfDegenerateCloudsIsTheAxisBox) {
    const std::vector<std::vector<CVector3>> clouds = {
        {{1, 2, 3}},
        {{0, 0, 0}, {2, 0, 0}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}},
    };
    for (const auto& cloud : clouds) {
        const CBox box = FitOrientedBox(cloud);
        EXPECT_FALSE(std::isnan(box.radius));
        const CAxisBox a = ComputeAxisBox(cloud);
        ExpectNear(box.centre, a.min.Add(a.max).Scale(0.5f));
        EXPECT_FLOAT_EQ(box.half[0], (a.max.x - a.min.x) * 0.5f);
        EXPECT_FLOAT_EQ(box.half[2], (a.max.z - a.min.z) * 0.5f);
        for (const CVector3& p : cloud) EXPECT_TRUE(BoxContains(box, p));
    }
}

// The entity's blob-shadow quad: four corners in one plane.
TEST(Bounds, FitOrientedBoxOfAFlatQuad) {
    const std::vector<CVector3> quad = {{-1, 0, -2}, {1, 0, -2}, {1, 0, 2}, {-1, 0, 2}};
    const CBox box = FitOrientedBox(quad);
    EXPECT_FALSE(std::isnan(box.radius));
    for (const CVector3& p : quad) EXPECT_TRUE(BoxContains(box, p, 1e-3f));
    EXPECT_NEAR(box.radius, std::sqrt(5.0f), 1e-2f);
}

TEST(Bounds, SkinnedBoxPlacesEachRunByItsBone) {
    CFrame bone0(RootFrame(), {10, 0, 0}, {}, 1.0f);
    CFrame bone1(RootFrame(), {50, 50, 50}, {}, 1.0f);
    CFrame bone2(RootFrame(), {0, 0, -10}, CQuat::FromAxisAngle({0, 1, 0}, 3.14159265f), 2.0f);
    const CMeshBone skeleton[] = {{"a", &bone0}, {"b", &bone1}, {"c", &bone2}};
    CMesh mesh;
    mesh.m_Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {0, 0, 1}};
    mesh.m_VertexCount = 5;
    // Vertices lie in runs, one per bone: the first three belong to bone 0, none to bone 1 and the
    // last two to bone 2. Bone 1's distant position must therefore not widen the box.
    mesh.m_BoneVertexCounts = {3, 0, 2};
    const CBox box = GetSkinnedBox(RootFrame(), skeleton, mesh);
    // Bone 0: x 10..11, y 0..1, z 0; bone 2: turned half a turn, doubled: (-2,2,-12), (0,0,-12).
    ExpectNear(box.centre.Sub(box.axis[0].Scale(box.half[0]))
                   .Sub(box.axis[1].Scale(box.half[1]))
                   .Sub(box.axis[2].Scale(box.half[2])),
               {-2, 0, -12}, 1e-4f);
    ExpectNear(box.centre.Add({box.half[0], box.half[1], box.half[2]}), {11, 2, 0}, 1e-4f);
    ExpectNear(box.axis[0], {1, 0, 0}, 0.0f);
    EXPECT_NEAR(box.radius,
                std::sqrt(box.half[0] * box.half[0] + box.half[1] * box.half[1] +
                          box.half[2] * box.half[2]),
                1e-5f);
}

TEST(Bounds, TransformAxisBoxBetweenFrames) {
    CFrame a(RootFrame(), {1, 2, 3}, CQuat::FromAxisAngle({0, 0, 1}, 0.5f), 2.0f);
    CAxisBox box;
    box.Grow({-1, -2, -3});
    box.Grow({1, 2, 3});
    const CAxisBox same = TransformAxisBox(a, a, box);
    ExpectNear(same.min, box.min, 1e-5f);
    ExpectNear(same.max, box.max, 1e-5f);
    // A quarter turn about z swaps the x and y extents; scale 2 doubles them in world.
    CFrame b(RootFrame(), {10, 0, 0}, CQuat::FromAxisAngle({0, 0, 1}, 1.5707964f), 2.0f);
    const CAxisBox world = TransformAxisBox(RootFrame(), b, box);
    // In x the half 2 doubles to 4 around 10, giving 6 to 14; in y the half 1 gives -2 to 2; in z
    // the half 3 gives -6 to 6.
    ExpectNear(world.min, {6, -2, -6}, 1e-4f);
    ExpectNear(world.max, {14, 2, 6}, 1e-4f);
}

} // namespace
