#pragma once

#include <cstdint>

#include "engine3d/box.h"
#include "engine3d/vector3.h"

class CMesh;
struct CAxisBox;

// Where a line met a plane, and whether it did.
struct CPlaneHit {
    CVector3 point;
    bool hit = false;
};

// The result of a sphere or segment test against a face or a box: flags 0 means no contact and
// the point is then the query point itself.
struct CContact {
    enum : int32_t {
        kFront = 1,  // the query point lies on the front side of the face plane
        kBack = 2,   // on the back side
        kEdge = 4,   // contact with an edge: the point is the nearest point of that edge
        kFace = 8,   // contact with the face interior: the point is on the face plane
        kInside = 32 // the sphere centre is inside the box
    };
    CVector3 point;
    int32_t flags = 0;
};

// Orthogonal projection of p on the infinite line through a and b (a != b).
CVector3 ClosestPointOnLine(const CVector3& p, const CVector3& a, const CVector3& b);
// The point of segment ab nearest to p; a when a = b.
CVector3 ClosestPointOnSegment(const CVector3& p, const CVector3& a, const CVector3& b);
// Orthogonal projection of p on the plane n . x = d (n of any length; p itself for n = 0).
CVector3 ProjectPointOnPlane(const CVector3& p, const CVector3& n, float d);
// Where the line through p0 and p1 meets the plane; no hit when nearly parallel.
CPlaneHit IntersectSegmentPlane(const CVector3& p0, const CVector3& p1, const CVector3& n, float d);
// Where the segment crosses the plane, its ends strictly on opposite sides.
CPlaneHit CrossSegmentPlane(const CVector3& p0, const CVector3& p1, const CVector3& n, float d);

// Sphere against one face of a mesh built with face data. The request flags use the contact
// bits: sides accepted, edge and face contacts allowed.
CContact CollideSphereFace(const CVector3& centre, float radius, const CMesh& mesh, uint32_t face,
                           int32_t request, float edgeTolerance);
CContact IntersectSegmentFace(const CVector3& p0, const CVector3& p1, const CMesh& mesh,
                              uint32_t face, int32_t request);
// Sphere against an oriented box given in the sphere's frame: flags 9, 5, 32 or 0.
CContact CollideSphereBox(const CVector3& centre, float radius, const CBox& box, int32_t request);
// Touching spheres do not overlap.
bool SpheresOverlap(const CVector3& c1, float r1, const CVector3& c2, float r2);
bool SegmentHitsAxisBox(const CVector3& p0, const CVector3& p1, const CAxisBox& box);
