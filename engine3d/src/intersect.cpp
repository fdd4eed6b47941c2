/*
 * Finds closest points and contacts between segments, spheres, planes, mesh faces and boxes.
 * Planes are stored as n . p = d, so n . p - d is the signed distance when n has unit length. The
 * contact functions take request bits naming the sides and features that count, and answer with a
 * point and the bits found, or with zero bits when there is no contact. They rest on the
 * closest-point and projection helpers.
 */
#include "engine3d/intersect.h"

#include <cmath>

#include "engine3d/bounds.h"
#include "engine3d/mesh.h"
#include "space_helpers.h"

namespace {

float Distance(const CDbPlane& plane, const CVector3& p) {
    return NormalOf(plane).Dot(p) - plane.d;
}

} // namespace

// Treats a and b as two points of an endless line. They must differ, because the step is divided
// by their squared distance.
CVector3 ClosestPointOnLine(const CVector3& p, const CVector3& a, const CVector3& b) {
    const CVector3 d = a.Sub(b);
    return a.Add(d.Scale(d.Dot(p.Sub(a)) / d.LengthSq()));
}

CVector3 ClosestPointOnSegment(const CVector3& p, const CVector3& a, const CVector3& b) {
    const CVector3 d = b.Sub(a);
    const float length = std::sqrt(d.LengthSq());
    if (length == 0.0f) return a;
    const CVector3 u = d.Scale(1.0f / length);
    // Since u has unit length, t is a distance from a, and limiting it to 0..length picks an end
    // when the nearest point of the line lies outside the segment.
    float t = u.Dot(p.Sub(a));
    if (t < 0.0f)
        t = 0.0f;
    else if (t > length)
        t = length;
    return a.Add(u.Scale(t));
}

// n may have any length, as the step is divided by its square. For n = (0,0,2), d = 4 and p =
// (0,0,5) the factor is 6 / 4 = 1.5, so p moves by 3 to z = 2.
CVector3 ProjectPointOnPlane(const CVector3& p, const CVector3& n, float d) {
    const float lengthSq = n.LengthSq();
    if (lengthSq == 0.0f) return p;
    return p.Sub(n.Scale((n.Dot(p) - d) / lengthSq));
}

// t is not limited to 0..1, so the point may lie beyond either end; CrossSegmentPlane rules that
// out beforehand. The parallel test uses den unscaled, so it depends on the lengths of the segment
// and of n.
CPlaneHit IntersectSegmentPlane(const CVector3& p0, const CVector3& p1, const CVector3& n,
                                float d) {
    const CVector3 direction = p1.Sub(p0);
    const float den = direction.Dot(n);
    if (std::fabs(den) <= 0.001f) return {p0, false};
    const float t = (d - n.Dot(p0)) / den;
    return {p0.Add(direction.Scale(t)), true};
}

CPlaneHit CrossSegmentPlane(const CVector3& p0, const CVector3& p1, const CVector3& n, float d) {
    // Negative only when the ends are strictly on opposite sides; an end lying on the plane is no
    // hit.
    if ((n.Dot(p0) - d) * (n.Dot(p1) - d) < 0.0f) return IntersectSegmentPlane(p0, p1, n, d);
    return {p0, false};
}

CContact CollideSphereFace(const CVector3& centre, float radius, const CMesh& mesh, uint32_t face,
                           int32_t request, float edgeTolerance) {
    const CContact none{centre, 0};
    const CDbPlane& plane = mesh.m_FacePlanes[face];
    const float dist = Distance(plane, centre);
    // Each requested side opens its half of the range. kFront alone accepts 0 < dist < radius,
    // both accept -radius to radius, and neither leaves the range empty.
    const float upper = (request & CContact::kFront) ? radius : 0.0f;
    const float lower = (request & CContact::kBack) ? -radius : 0.0f;
    if (!(lower < dist && dist < upper)) return none;
    const int32_t side = dist < 0.0f ? CContact::kBack : CContact::kFront;
    for (uint32_t i = 0; i < 3; ++i) {
        const float e = Distance(mesh.m_EdgePlanes[3 * face + i], centre);
        // The first edge whose distance falls below the tolerance settles the result: an edge
        // contact or none. A face contact needs all three edges to pass.
        if (!(e < edgeTolerance)) continue;
        if ((request & CContact::kEdge) && e * e + dist * dist < radius * radius) {
            const CVector3& a = mesh.m_Vertices[mesh.m_FaceIndices[3 * face + i]];
            const CVector3& b = mesh.m_Vertices[mesh.m_FaceIndices[3 * face + (i + 1) % 3]];
            const CVector3 q = ClosestPointOnSegment(centre, a, b);
            if (q.Sub(centre).LengthSq() < radius * radius) return {q, side | CContact::kEdge};
        }
        return none;
    }
    if (request & CContact::kFace)
        return {ProjectPointOnPlane(centre, NormalOf(plane), plane.d), side | CContact::kFace};
    return none;
}

CContact IntersectSegmentFace(const CVector3& p0, const CVector3& p1, const CMesh& mesh,
                              uint32_t face, int32_t request) {
    const CContact none{p0, 0};
    const CDbPlane& plane = mesh.m_FacePlanes[face];
    const float o = Distance(plane, p0);
    // An o of exactly zero counts as the back side here, but the product test below then turns it
    // down.
    const int32_t side = o > 0.0f ? (request & CContact::kFront) : (request & CContact::kBack);
    if (side == 0) return none;
    const float w = Distance(plane, p1);
    if (!(o * w < 0.0f)) return none;
    // The fraction is how far to go back from p1: o = 3 and w = -1 give 0.25. Opposite signs keep
    // w - o away from zero.
    const CVector3 x = p1.Sub(p1.Sub(p0).Scale(w / (w - o)));
    for (uint32_t i = 0; i < 3; ++i)
        if (!(Distance(mesh.m_EdgePlanes[3 * face + i], x) >= -1.1920929e-7f)) return none;
    return {x, side | CContact::kFace};
}

// Sorts the centre by the box axes it lies beyond. None means inside, reported whatever the
// request; one means a face; two or more mean an edge, whose clamped ends also serve the corners.
CContact CollideSphereBox(const CVector3& centre, float radius, const CBox& box, int32_t request) {
    const CContact none{centre, 0};
    if (!SpheresOverlap(centre, radius, box.centre, box.radius)) return none;
    const CVector3 d = centre.Sub(box.centre);
    float t[3], sign[3];
    int outside = -1;
    for (int k = 0; k < 3; ++k) {
        t[k] = box.axis[k].Dot(d);
        sign[k] = t[k] < 0.0f ? -1.0f : 1.0f;
        if (box.half[k] < std::fabs(t[k]) - radius) return none;
        if (std::fabs(t[k]) > box.half[k]) {
            outside = k;
            break;
        }
    }
    if (outside < 0) return {centre, CContact::kInside};
    const int i = outside;
    // The remaining axes still need their projections.
    for (int k = i + 1; k < 3; ++k) {
        t[k] = box.axis[k].Dot(d);
        sign[k] = t[k] < 0.0f ? -1.0f : 1.0f;
    }
    int j = -1;
    for (int k = 0; k < 3; ++k) {
        if (k == i) continue;
        if (std::fabs(t[k]) > box.half[k]) {
            j = k;
            break;
        }
    }
    if (j < 0) {
        if (!(request & CContact::kFace)) return none;
        const CVector3 faceCentre = box.centre.Add(box.axis[i].Scale(sign[i] * box.half[i]));
        const CVector3& a = box.axis[i];
        return {centre.Sub(a.Scale(a.Dot(centre.Sub(faceCentre)))),
                CContact::kFront | CContact::kFace};
    }
    if (!(request & CContact::kEdge) || std::fabs(t[j]) >= box.half[j] + radius) return none;
    // The axis numbers add up to 3, so this is the one left over: i = 0 and j = 2 give 1.
    const int k = 3 - i - j;
    const CVector3 edgeMiddle = box.centre.Add(box.axis[i].Scale(sign[i] * box.half[i]))
                                    .Add(box.axis[j].Scale(sign[j] * box.half[j]));
    const CVector3 along = box.axis[k].Scale(box.half[k]);
    const CVector3 q = ClosestPointOnSegment(centre, edgeMiddle.Add(along), edgeMiddle.Sub(along));
    if (radius * radius > centre.Sub(q).LengthSq()) return {q, CContact::kFront | CContact::kEdge};
    return none;
}

// Compares squares to avoid a root. Spheres that just touch do not overlap.
bool SpheresOverlap(const CVector3& c1, float r1, const CVector3& c2, float r2) {
    const float r = r1 + r2;
    return r * r - c1.Sub(c2).LengthSq() > 0.0f;
}

bool SegmentHitsAxisBox(const CVector3& p0, const CVector3& p1, const CAxisBox& box) {
    const auto code = [&box](const CVector3& p) {
        uint32_t c = 0;
        if (p.x < box.min.x) c |= 1;
        if (p.x > box.max.x) c |= 2;
        if (p.y < box.min.y) c |= 4;
        if (p.y > box.max.y) c |= 8;
        if (p.z < box.min.z) c |= 16;
        if (p.z > box.max.z) c |= 32;
        return c;
    };
    const uint32_t c0 = code(p0), c1 = code(p1);
    // The masks pair the two bits of x, y and z. Both ends beyond the same side of the box rule
    // out a hit.
    if ((c0 & c1 & 3) || (c0 & c1 & 12) || (c0 & c1 & 48)) return false;
    if (c0 == 0 && c1 == 0) return true;
    const CVector3 delta = p1.Sub(p0);
    // e is the full size of the box and m twice the offset between the midpoints, so both sides of
    // the tests are doubled alike. The next three tests use axes perpendicular to the segment, on
    // which it has no width.
    const CVector3 e = box.max.Sub(box.min);
    const CVector3 m = p0.Add(p1).Sub(box.min.Add(box.max));
    const CVector3 ad(std::fabs(delta.x), std::fabs(delta.y), std::fabs(delta.z));
    if (std::fabs(m.z * delta.y - m.y * delta.z) >
        std::fabs(e.y * delta.z) + std::fabs(e.z * delta.y))
        return false;
    if (std::fabs(m.x * delta.z - m.z * delta.x) >
        std::fabs(e.z * delta.x) + std::fabs(e.x * delta.z))
        return false;
    if (std::fabs(m.y * delta.x - m.x * delta.y) >
        std::fabs(e.x * delta.y) + std::fabs(e.y * delta.x))
        return false;
    // The last axis is the segment's own direction, where its length adds delta.LengthSq(). The
    // strict comparisons make a touching segment a hit.
    if (std::fabs(m.Dot(delta)) > e.x * ad.x + e.y * ad.y + e.z * ad.z + delta.LengthSq())
        return false;
    return true;
}
