#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine3d/vector3.h"
#include "gfx2d/rect.h"

// Three indices into the point list a hull was built from, in no particular winding.
struct CHullTriangle {
    int32_t index[3];
};

// The triangles of the convex hull of a point cloud. No triangle for fewer than three points,
// nor when the hull cannot be built within its stores (451 boundary faces, 6N + 36 tetrahedra).
// The result is the same at every call: the tie-breaking perturbation is reseeded each time.
std::vector<CHullTriangle> ConvexHull3D(std::span<const CVector3> points);

// A convex volume as planes n . x = d whose normals point inwards.
class CPolytope {
public:
    struct CPlane {
        CVector3 normal;
        float d = 0.0f;
    };

    // Replaces the planes with those of the points' hull. A hull that cannot be built leaves no
    // plane: the polytope then contains every point.
    void Build(std::span<const CVector3> points);
    // Points on a plane are inside.
    bool Contains(const CVector3& p) const;

    std::vector<CPlane> m_Planes;
};

// Angle of an integer vector in [0, 2 pi); (0, 0) gives -1.
float PolarAngle(int32_t dx, int32_t dy);
// Whether a precedes b about the pivot: smaller angle, then shorter truncated distance.
bool ComparePolarAngle(const CPoint& a, const CPoint& b, const CPoint& pivot);
// 0 left turn, 1 right turn or degenerate, 2..6 the collinear cases.
int TurnCode(const CPoint& p, const CPoint& q, const CPoint& r);
// Graham scan: the convex polygon of the points, at least three points, or empty.
std::vector<CPoint> ConvexHull2D(std::span<const CPoint> points);
