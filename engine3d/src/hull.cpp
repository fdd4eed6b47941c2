/*
 * Builds convex hulls of 3D and 2D point sets and tells whether a point lies inside a 3D one.
 * ConvexHull3D encloses the points in one huge tetrahedron, then inserts them one by one,
 * replacing the tetrahedra whose circumsphere holds the new point. The hull is read off those that
 * still touch a corner of the huge one. CPolytope::Build turns these triangles into inward-facing
 * planes for Contains to test. ConvexHull2D works on its own, with an angular sort around a pivot
 * and a stack of corners.
 */
#include "engine3d/hull.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/random.h"

namespace {

constexpr size_t kFaceLimit = 451;
constexpr uint32_t kPerturbationSeed = 367;

struct CPoint3d {
    double x, y, z;
};

// A slot in the work array, free while v[0] is -1. In a live one v[0] is a corner of the huge
// tetrahedron; further corners come next, then input points in ascending order.
struct CTetrahedron {
    int32_t v[4];
    CPoint3d centre;
    double radiusSq;
};

struct CFace {
    int32_t v[3];
    // Compares position by position. That is enough because a face keeps the index order of its
    // tetrahedron, so a shared face reads the same from both sides.
    bool operator==(const CFace&) const = default;
};

CPoint3d Sub(const CPoint3d& a, const CPoint3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
CPoint3d Cross(const CPoint3d& a, const CPoint3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const CPoint3d& a, const CPoint3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The sphere through the face's three vertices and p: (v_i - p) . c = (|v_i|^2 - |p|^2) / 2.
void Circumsphere(CTetrahedron& t, const std::vector<CPoint3d>& pts) {
    const CPoint3d& p = pts[size_t(t.v[3])];
    CPoint3d a[3];
    double b[3];
    for (int i = 0; i < 3; ++i) {
        const CPoint3d& v = pts[size_t(t.v[i])];
        a[i] = Sub(v, p);
        b[i] = (Dot(v, v) - Dot(p, p)) / 2.0;
    }
    // Cramer's rule, with the cross products as cofactors. With p at the origin and vertices
    // (2,0,0), (0,2,0), (0,0,2), each b is 2, c12 is (4,0,0) and det is 8, so the centre is
    // (1,1,1) and radiusSq is 3.
    const CPoint3d c12 = Cross(a[1], a[2]), c20 = Cross(a[2], a[0]), c01 = Cross(a[0], a[1]);
    const double det = Dot(a[0], c12);
    t.centre = {(b[0] * c12.x + b[1] * c20.x + b[2] * c01.x) / det,
                (b[0] * c12.y + b[1] * c20.y + b[2] * c01.y) / det,
                (b[0] * c12.z + b[1] * c20.z + b[2] * c01.z) / det};
    const CPoint3d r = Sub(p, t.centre);
    t.radiusSq = Dot(r, r);
}

// Takes the squared distance off the squared radius axis by axis, so a far point drops out early.
// The negated comparisons also reject NaN, which a zero det in Circumsphere leads to.
bool InCircumsphere(const CTetrahedron& t, const CPoint3d& p) {
    double r = t.radiusSq;
    const double dx = p.x - t.centre.x, dy = p.y - t.centre.y, dz = p.z - t.centre.z;
    r -= dx * dx;
    if (!(r >= 0.0)) return false;
    r -= dy * dy;
    if (!(r >= 0.0)) return false;
    r -= dz * dz;
    return r >= 0.0;
}

// Truncated length of an integer vector.
int64_t TruncatedLength(int64_t dx, int64_t dy) {
    return static_cast<int64_t>(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
}

} // namespace

// Returns index triples into points, ascending within a triangle, so the winding says nothing
// about which side is outside. The result is empty for fewer than three points, for points that
// all coincide, and when the face limit or the slots run out.
std::vector<CHullTriangle> ConvexHull3D(std::span<const CVector3> points) {
    std::vector<CHullTriangle> result;
    const size_t n = points.size();
    if (n < 3) return result;
    const int32_t first = static_cast<int32_t>(n);

    std::vector<CPoint3d> pts(n + 4);
    CPoint3d lo{points[0].x, points[0].y, points[0].z}, hi = lo;
    for (size_t i = 0; i < n; ++i) {
        pts[i] = {points[i].x, points[i].y, points[i].z};
        lo = {std::min(lo.x, pts[i].x), std::min(lo.y, pts[i].y), std::min(lo.z, pts[i].z)};
        hi = {std::max(hi.x, pts[i].x), std::max(hi.y, pts[i].y), std::max(hi.z, pts[i].z)};
    }
    CPoint3d extent = Sub(hi, lo);
    const double largest = std::max({extent.x, extent.y, extent.z});
    if (largest == 0.0) return result;
    // A flat cloud would give a flat super-tetrahedron, two of whose corners coincide and whose
    // spheres cannot be solved: its corners use the largest extent on a flat axis instead.
    if (extent.x == 0.0) extent.x = largest;
    if (extent.y == 0.0) extent.y = largest;
    if (extent.z == 0.0) extent.z = largest;

    // Ties broken by a small perturbation, the same at every call.
    CRandom random(kPerturbationSeed);
    const auto nudge = [&] { return (0.5 - random.Next() * 3.0518509e-05) * largest * 1e-05; };
    for (size_t i = 0; i < n; ++i) {
        pts[i].x += nudge();
        pts[i].y += nudge();
        pts[i].z += nudge();
    }
    // Offsets in units of the extents. With lo at 0 and extents of 1, the slanted face is the
    // plane x + y + z = 60 while the box reaches at most 3, so the points lie well inside.
    static constexpr double kCorner[4][3] = {
        {80, -10, -10}, {-10, 80, -10}, {-10, -10, 80}, {-10, -10, -10}};
    for (size_t j = 0; j < 4; ++j)
        pts[n + j] = {lo.x + extent.x * kCorner[j][0], lo.y + extent.y * kCorner[j][1],
                      lo.z + extent.z * kCorner[j][2]};

    const size_t slots = 6 * n + 36;
    std::vector<CTetrahedron> tets(slots);
    for (CTetrahedron& t : tets) t.v[0] = -1;
    std::vector<size_t> freeSlots;
    freeSlots.reserve(slots);
    for (size_t s = slots; s-- > 1;) freeSlots.push_back(s);
    // The sphere is not solved here: its radius is so large that ordinary coordinates fall inside,
    // and the first point replaces this tetrahedron with four.
    tets[0] = {{first, first + 1, first + 2, first + 3}, {0.0, 0.0, 0.0}, 3.4028234663852886e+38};

    std::vector<CFace> faces;
    faces.reserve(kFaceLimit);
    for (int32_t p = 0; p < first; ++p) {
        faces.clear();
        const CPoint3d& point = pts[size_t(p)];
        // The scan finishes before new tetrahedra are stored, so it never meets one built for this
        // same point.
        for (size_t s = 0; s < slots; ++s) {
            CTetrahedron& t = tets[s];
            if (t.v[0] == -1 || !InCircumsphere(t, point)) continue;
            const int32_t v[4] = {t.v[0], t.v[1], t.v[2], t.v[3]};
            freeSlots.push_back(s);
            t.v[0] = -1;
            for (int k = 0; k < 4; ++k) {
                CFace face{};
                for (int i = 0, j = 0; i < 4; ++i)
                    if (i != k) face.v[j++] = v[i];
                // A face seen twice lies between two removed tetrahedra, inside the cavity, and is
                // dropped. The faces left over form the cavity's boundary.
                const auto same = std::find(faces.begin(), faces.end(), face);
                if (same != faces.end()) {
                    *same = faces.back();
                    faces.pop_back();
                } else {
                    if (faces.size() == kFaceLimit) return {};
                    faces.push_back(face);
                }
            }
        }
        for (const CFace& face : faces) {
            // Such a face would make a tetrahedron of input points only. The hull does not need
            // those, and skipping them keeps v[0] a corner in each live slot.
            if (face.v[0] < first) continue;
            if (freeSlots.empty()) return {};
            CTetrahedron& t = tets[freeSlots.back()];
            freeSlots.pop_back();
            t.v[0] = face.v[0];
            t.v[1] = face.v[1];
            t.v[2] = face.v[2];
            // p exceeds the point indices already in the face, so putting it last keeps the order
            // that comparing faces relies on.
            t.v[3] = p;
            Circumsphere(t, pts);
        }
    }
    for (const CTetrahedron& t : tets)
        if (t.v[0] != -1 && t.v[1] < first) result.push_back({{t.v[1], t.v[2], t.v[3]}});
    return result;
}

// Each plane is n . p = d, with a unit n turned towards the mean of the points. Triangles with
// almost no area are skipped, as their normal is mostly rounding error. The two halves of a cube's
// side give nearly the same plane, which is stored once.
void CPolytope::Build(std::span<const CVector3> points) {
    m_Planes.clear();
    if (points.empty()) return;
    CVector3 mean;
    for (const CVector3& p : points) mean = mean.Add(p);
    mean = mean.Scale(1.0f / static_cast<float>(points.size()));
    for (const CHullTriangle& t : ConvexHull3D(points)) {
        const CVector3& p0 = points[size_t(t.index[0])];
        CVector3 n = points[size_t(t.index[1])].Sub(p0).Cross(points[size_t(t.index[2])].Sub(p0));
        if (mean.Sub(p0).Dot(n) < 0.0f) n = -n;
        const float length = std::sqrt(n.LengthSq());
        if (length <= 1e-6f) continue;
        n = n.Scale(1.0f / length);
        const float d = n.Dot(p0);
        const bool duplicate = std::any_of(m_Planes.begin(), m_Planes.end(), [&](const CPlane& q) {
            return q.normal.Sub(n).LengthSq() < 0.001f && std::fabs(d - q.d) < 0.001f;
        });
        if (!duplicate) m_Planes.push_back({n, d});
    }
}

// A point on a plane counts as inside. With no planes, as after Build on an empty span, nothing
// can reject the point and the result is true.
bool CPolytope::Contains(const CVector3& p) const {
    for (const CPlane& plane : m_Planes)
        if (plane.normal.Dot(p) - plane.d < 0.0f) return false;
    return true;
}

// Radians from 0 up to 2 pi, anticlockwise from +x with y up. atan covers only the right half,
// hence the corrections: (1, -1) gives -pi/4 + 2 pi = 7 pi/4. The zero vector gets -1, below the
// other angles.
float PolarAngle(int32_t dx, int32_t dy) {
    constexpr float kPi = std::numbers::pi_v<float>;
    if (dx == 0 && dy == 0) return -1.0f;
    if (dx == 0) return dy > 0 ? kPi / 2.0f : 3.0f * kPi / 2.0f;
    float a = std::atan(static_cast<float>(dy) / static_cast<float>(dx));
    if (dx < 0)
        a += kPi;
    else if (dy < 0)
        a += 2.0f * kPi;
    return a;
}

// Orders by angle, then nearer first. A copy of the pivot sorts to the front, next to the pivot
// itself, where std::unique can drop it.
bool ComparePolarAngle(const CPoint& a, const CPoint& b, const CPoint& pivot) {
    const float angleA = PolarAngle(a.x - pivot.x, a.y - pivot.y);
    const float angleB = PolarAngle(b.x - pivot.x, b.y - pivot.y);
    if (angleA != angleB) return angleA < angleB;
    return TruncatedLength(int64_t(a.x) - pivot.x, int64_t(a.y) - pivot.y) <
           TruncatedLength(int64_t(b.x) - pivot.x, int64_t(b.y) - pivot.y);
}

// Tells where p lies when looking from q to r with y up: 0 left, 1 right or q equal to another
// point, 2 behind q, 3 beyond r, 4 between them, 6 on r. With q = (0,0) and r = (2,0), p = (1,1)
// has cross 2 and gives 0, while (3,0) gives 3.
int TurnCode(const CPoint& p, const CPoint& q, const CPoint& r) {
    const int64_t ux = int64_t(r.x) - q.x, uy = int64_t(r.y) - q.y;
    const int64_t vx = int64_t(p.x) - q.x, vy = int64_t(p.y) - q.y;
    const int64_t lu = TruncatedLength(ux, uy), lv = TruncatedLength(vx, vy);
    if (lu == 0 || lv == 0) return 1;
    const int64_t cross = ux * vy - uy * vx;
    if (cross > 0) return 0;
    if (cross < 0) return 1;
    if (ux * vx < 0 || uy * vy < 0) return 2;
    if (lu < lv) return 3;
    if (p.x == q.x && p.y == q.y) return 5;
    if (p.x == r.x && p.y == r.y) return 6;
    return 4;
}

std::vector<CPoint> ConvexHull2D(std::span<const CPoint> input) {
    if (input.size() < 3) return {};
    std::vector<CPoint> pts(input.begin(), input.end());
    size_t pivot = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        if (pts[i].y < pts[pivot].y || (pts[i].y == pts[pivot].y && pts[i].x < pts[pivot].x))
            pivot = i;
    std::swap(pts[0], pts[pivot]);
    const CPoint origin = pts[0];
    std::stable_sort(pts.begin() + 1, pts.end(), [&](const CPoint& a, const CPoint& b) {
        return ComparePolarAngle(a, b, origin);
    });
    const auto same = [](const CPoint& a, const CPoint& b) { return a.x == b.x && a.y == b.y; };
    pts.erase(std::unique(pts.begin(), pts.end(), same), pts.end());
    if (pts.size() < 3) return {};

    size_t start = 1;
    // Several points may share the first ray, and the farthest must start the hull. For (0,0),
    // (1,0), (2,0), (2,2), start moves from 1 to 2 and (1,0) is left out.
    if (TurnCode(pts[2], pts[0], pts[1]) == 3) {
        size_t j = 2;
        while (j + 1 < pts.size() && TurnCode(pts[j + 1], pts[0], pts[1]) == 3) ++j;
        start = j;
    }
    std::vector<CPoint> hull{pts[0], pts[start]};
    for (size_t i = start + 1; i < pts.size(); ++i) {
        // A corner stays only if the next point lies strictly left of the edge leading to it, so
        // points along an edge go too. The first two are never popped.
        while (hull.size() > 2 && TurnCode(pts[i], hull[hull.size() - 2], hull.back()) != 0)
            hull.pop_back();
        hull.push_back(pts[i]);
    }
    if (hull.size() < 3) return {};
    return hull;
}
