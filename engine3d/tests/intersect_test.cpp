/*
 * Checks the geometric queries on small inputs whose answers can be worked out by hand: closest
 * points, plane crossings, and spheres and segments against a face or a box. The face tests share
 * one lazily built triangle and take it as const, so their order does not matter. Contact queries
 * take a request mask and return flags plus a point, and the tests pin both, including the values
 * returned when nothing is hit.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/bounds.h"
#include "engine3d/intersect.h"
#include "engine3d/mesh.h"
#include "test_helpers.h"
#include "testing/db_writer.h"

namespace {

// One face in the plane z = 0, facing +z: (0,0), (10,0), (0,10).
CMesh& Triangle() {
    static CMesh mesh;
    // The face count doubles as the "not built yet" mark, so the static mesh is filled on the
    // first call and later calls return it as it is.
    if (mesh.m_FaceCount == 0) {
        CDbBuilder b;
        BuildMesh(mesh, b.AddMesh("t", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {0, 1, 2}), 1);
    }
    return mesh;
}

TEST(Intersect, ClosestPoints) {
    ExpectNear(ClosestPointOnLine({3, 5, 0}, {0, 0, 0}, {10, 0, 0}), {3, 0, 0});
    // The line is unbounded, so x = -3 stays; the segment version below clamps the same point to
    // its start.
    ExpectNear(ClosestPointOnLine({-3, 5, 0}, {0, 0, 0}, {10, 0, 0}), {-3, 0, 0});
    ExpectNear(ClosestPointOnSegment({-3, 5, 0}, {0, 0, 0}, {10, 0, 0}), {0, 0, 0});
    ExpectNear(ClosestPointOnSegment({13, 5, 0}, {0, 0, 0}, {10, 0, 0}), {10, 0, 0});
    ExpectNear(ClosestPointOnSegment({4, 5, 0}, {0, 0, 0}, {10, 0, 0}), {4, 0, 0});
    // A segment of zero length gives its single point; the tolerance of 0 demands an exact result.
    ExpectNear(ClosestPointOnSegment({4, 5, 0}, {1, 1, 1}, {1, 1, 1}), {1, 1, 1}, 0.0f);
    // The normal need not be unit length: (14 - 4) / 4 = 2.5 steps of (0, 0, 2) bring z from 7
    // down to 2.
    ExpectNear(ProjectPointOnPlane({1, 2, 7}, {0, 0, 2}, 4), {1, 2, 2});
    // A zero normal defines no plane, and the point comes back unchanged.
    ExpectNear(ProjectPointOnPlane({1, 2, 7}, {0, 0, 0}, 4), {1, 2, 7}, 0.0f);
}

TEST(Intersect, SegmentAndPlane) {
    const CVector3 up(0, 0, 1);
    CPlaneHit hit = IntersectSegmentPlane({0, 0, -1}, {0, 0, 1}, up, 0);
    EXPECT_TRUE(hit.hit);
    ExpectNear(hit.point, {0, 0, 0});
    // Nearly parallel: den within 0.001.
    hit = IntersectSegmentPlane({1, 2, 5}, {11, 2, 5.001f}, up, 0);
    EXPECT_FALSE(hit.hit);
    // On a miss the point is the segment's start, unmodified.
    ExpectNear(hit.point, {1, 2, 5}, 0.0f);
    // den = 0.0011 gives a point far outside the segment.
    hit = IntersectSegmentPlane({0, 0, 1}, {0, 0, 1.0011f}, up, 0);
    EXPECT_TRUE(hit.hit);
    // The parameter is about -1 / 0.0011 = -909, so a hit here does not mean the plane lies
    // between the ends. Such a large factor magnifies rounding, hence the looser tolerance.
    EXPECT_NEAR(hit.point.z, 0.0f, 1e-3f);
    // Crossing needs the ends strictly on opposite sides.
    EXPECT_FALSE(CrossSegmentPlane({0, 0, 0}, {0, 0, 1}, up, 0).hit);
    EXPECT_FALSE(CrossSegmentPlane({0, 0, 2}, {0, 0, 1}, up, 0).hit);
    // The plane is z = 1: the ends lie 1 above and 3 below it, so the crossing is a quarter of the
    // way along, 2 - 0.25 * 4 = 1.
    hit = CrossSegmentPlane({0, 0, 2}, {0, 0, -2}, up, 1);
    EXPECT_TRUE(hit.hit);
    ExpectNear(hit.point, {0, 0, 1});
}

TEST(Intersect, SphereAgainstFace) {
    const CMesh& mesh = Triangle();
    struct CCase {
        const char* what;
        CVector3 centre;
        float radius;
        int32_t request;
        int32_t flags;
        CVector3 point;
    };
    // Where the expected flags are 0, the expected point is the sphere's own centre. Reach is
    // measured to the nearest point: beside edge 0 that is sqrt(0.25 + 0.04) = 0.54, within radius
    // 1, while the out-of-reach case gives sqrt(2.25 + 0.04) = 1.51.
    const CCase cases[] = {
        {"above the interior", {2, 2, 0.5f}, 1, 9, 9, {2, 2, 0}},
        {"on the plane, request 9", {2, 2, 0}, 1, 9, 0, {2, 2, 0}},
        {"on the plane, request 11", {2, 2, 0}, 1, 11, 9, {2, 2, 0}},
        {"below, back side accepted", {2, 2, -0.5f}, 1, 10, 10, {2, 2, 0}},
        {"below, back side refused", {2, 2, -0.5f}, 1, 9, 0, {2, 2, -0.5f}},
        {"too far above", {2, 2, 1.5f}, 1, 9, 0, {2, 2, 1.5f}},
        {"beside edge 0", {5, -0.5f, 0.2f}, 1, 5, 5, {5, 0, 0}},
        {"beside edge 0, edges refused", {5, -0.5f, 0.2f}, 1, 9, 0, {5, -0.5f, 0.2f}},
        {"beside edge 0, out of reach", {5, -1.5f, 0.2f}, 1, 5, 0, {5, -1.5f, 0.2f}},
        // Outside edges 0 and 2: only edge 0 is examined (its nearest point is the corner).
        {"outside two edges", {-0.5f, -0.5f, 0.1f}, 1, 5, 5, {0, 0, 0}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CContact contact = CollideSphereFace(c.centre, c.radius, mesh, 0, c.request, 0.001f);
        EXPECT_EQ(contact.flags, c.flags);
        ExpectNear(contact.point, c.point);
    }
}

TEST(Intersect, SegmentAgainstFace) {
    const CMesh& mesh = Triangle();
    CContact c = IntersectSegmentFace({2, 2, 1}, {2, 2, -1}, mesh, 0, 3);
    EXPECT_EQ(c.flags, 9);
    ExpectNear(c.point, {2, 2, 0});
    c = IntersectSegmentFace({2, 2, -1}, {2, 2, 1}, mesh, 0, 3);
    EXPECT_EQ(c.flags, 10);
    // The same upward segment that request 3 accepts from behind is refused by request 9.
    EXPECT_EQ(IntersectSegmentFace({2, 2, -1}, {2, 2, 1}, mesh, 0, 9).flags, 0);
    // A start exactly on the plane is no contact; a crossing exactly on an edge is a hit.
    EXPECT_EQ(IntersectSegmentFace({2, 2, 0}, {2, 2, -1}, mesh, 0, 3).flags, 0);
    c = IntersectSegmentFace({5, 0, 1}, {5, 0, -1}, mesh, 0, 3);
    EXPECT_EQ(c.flags, 9);
    // The segment crosses the plane but misses the face: 8 + 8 = 16 lies beyond the sloping edge x
    // + y = 10.
    EXPECT_EQ(IntersectSegmentFace({8, 8, 1}, {8, 8, -1}, mesh, 0, 3).flags, 0);
}

TEST(Intersect, SphereAgainstBox) {
    CBox box;
    box.axis[0] = {1, 0, 0};
    box.axis[1] = {0, 1, 0};
    box.axis[2] = {0, 0, 1};
    box.half[0] = box.half[1] = box.half[2] = 1.0f;
    // Called after the half extents are set, as the radius has to match them.
    box.UpdateRadius();
    // A centre inside the box is reported with its own flag value, and the point is the centre
    // itself, not one on the surface.
    CContact c = CollideSphereBox({0.2f, 0.3f, 0}, 0.5f, box, 13);
    EXPECT_EQ(c.flags, 32);
    ExpectNear(c.point, {0.2f, 0.3f, 0}, 0.0f);
    // Only x is clamped, from 1.3 to 1, leaving a distance of 0.3 against radius 0.5. Request 5
    // refuses this face contact below.
    c = CollideSphereBox({1.3f, 0.3f, -0.2f}, 0.5f, box, 13);
    EXPECT_EQ(c.flags, 9);
    ExpectNear(c.point, {1, 0.3f, -0.2f});
    EXPECT_EQ(CollideSphereBox({1.3f, 0.3f, -0.2f}, 0.5f, box, 5).flags, 0);
    // The corner region: a point clamped to the corner.
    c = CollideSphereBox({1.2f, 1.2f, 1.2f}, 0.5f, box, 13);
    EXPECT_EQ(c.flags, 5);
    ExpectNear(c.point, {1, 1, 1});
    // An edge region.
    c = CollideSphereBox({1.2f, -1.2f, 0.1f}, 0.5f, box, 13);
    EXPECT_EQ(c.flags, 5);
    // Two coordinates are clamped and z is kept; the distance is sqrt(0.04 + 0.04) = 0.28. The
    // flags match the corner case, so they do not tell the two apart.
    ExpectNear(c.point, {1, -1, 0.1f});
    EXPECT_EQ(CollideSphereBox({1.2f, -1.2f, 0.1f}, 0.5f, box, 9).flags, 0);
    EXPECT_EQ(CollideSphereBox({1.6f, 0, 0}, 0.5f, box, 13).flags, 0);
}

TEST(Intersect, SpheresAndSegmentsAgainstBoxes) {
    // Touching is not overlapping: the distance 2 equals the sum of the radii.
    EXPECT_FALSE(SpheresOverlap({0, 0, 0}, 1, {2, 0, 0}, 1));
    EXPECT_TRUE(SpheresOverlap({0, 0, 0}, 1, {1.9f, 0, 0}, 1));
    CAxisBox box;
    box.Grow({0, 0, 0});
    box.Grow({1, 1, 1});
    // A segment wholly inside counts as a hit although it crosses no face.
    EXPECT_TRUE(SegmentHitsAxisBox({0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, box));
    EXPECT_TRUE(SegmentHitsAxisBox({-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, box));
    EXPECT_FALSE(SegmentHitsAxisBox({-1, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, box));
    // Beside a corner, outside the three slabs' intersection.
    EXPECT_FALSE(SegmentHitsAxisBox({1.5f, -0.5f, 0.5f}, {2.5f, 0.5f, 0.5f}, box));
    // x is within the box from parameter 0.5 to 1 and y from 0.25 to 0.75; the ranges overlap from
    // 0.5 to 0.75, so the segment enters at (1, 0.5, 0.5).
    EXPECT_TRUE(SegmentHitsAxisBox({1.5f, -0.5f, 0.5f}, {0.5f, 1.5f, 0.5f}, box));
    // Only touching a face: an end exactly on max x.
    EXPECT_TRUE(SegmentHitsAxisBox({1, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, box));
}

} // namespace
