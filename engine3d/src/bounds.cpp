/*
 * Computes bounding boxes of point sets, of skinned meshes and of boxes moved between frames. The
 * oriented fit takes the convex hull's triangles, sums their area-weighted second moments, uses
 * the eigenvectors of that matrix as box axes and then measures the points along them. Where the
 * hull or the axes are unusable, it falls back to the axis-aligned bounds. The skinned box instead
 * gathers posed vertices bone by bone into axis-aligned bounds.
 */
#include "engine3d/bounds.h"

#include <algorithm>
#include <cmath>

#include "engine3d/frame.h"
#include "engine3d/hull.h"
#include "engine3d/transform.h"

namespace {

// A box along the coordinate axes; the empty box gives a zero box rather than infinities.
CBox BoxFromAxisBox(const CAxisBox& a) {
    CBox box;
    box.axis[0] = {1.0f, 0.0f, 0.0f};
    box.axis[1] = {0.0f, 1.0f, 0.0f};
    box.axis[2] = {0.0f, 0.0f, 1.0f};
    if (a.min.x > a.max.x) return box;
    box.centre = a.min.Add(a.max).Scale(0.5f);
    box.half[0] = (a.max.x - a.min.x) * 0.5f;
    box.half[1] = (a.max.y - a.min.y) * 0.5f;
    box.half[2] = (a.max.z - a.min.z) * 0.5f;
    box.UpdateRadius();
    return box;
}

float Component(const CVector3& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

// With tau = s / (1 + c), the two lines equal c*g - s*h and s*g + c*h, written as small
// corrections to lose less precision. Both elements are read before either is written.
void Rotate(float (&m)[3][3], float s, float tau, int i, int j, int k, int l) {
    const float g = m[i][j], h = m[k][l];
    m[i][j] = g - s * (h + g * tau);
    m[k][l] = h + s * (g - h * tau);
}

} // namespace

CAxisBox ComputeAxisBox(std::span<const CVector3> points) {
    CAxisBox box;
    for (const CVector3& p : points) box.Grow(p);
    return box;
}

// Cyclic Jacobi iteration for a symmetric matrix: only the diagonal and the upper triangle are
// read. Eigenvector k ends up in column k of e.v, matching e.value[k]; the values are not sorted.
CEigen3 JacobiEigen3(const float (&matrix)[3][3]) {
    float a[3][3];
    std::copy(&matrix[0][0], &matrix[0][0] + 9, &a[0][0]);
    CEigen3 e;
    float b[3], z[3] = {0.0f, 0.0f, 0.0f};
    // b keeps the diagonal from the start of a sweep and z gathers its changes, so the end of the
    // sweep can rebuild the values with less rounding drift.
    for (int i = 0; i < 3; ++i) b[i] = e.value[i] = a[i][i];
    static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 1; sweep <= 50; ++sweep) {
        const float sum = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (sum == 0.0f) break;
        // The first three sweeps rotate only the larger elements: with sum 0.9 the threshold is
        // 0.02.
        const float threshold = sweep < 4 ? 0.022222223f * sum : 0.0f;
        for (const auto& pair : kPairs) {
            const int p = pair[0], q = pair[1];
            float* d = e.value;
            const float g = 100.0f * std::fabs(a[p][q]);
            // From the fifth sweep on, an element too small to alter either diagonal value is
            // zeroed without a rotation.
            if (sweep > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
                std::fabs(d[q]) + g == std::fabs(d[q])) {
                a[p][q] = 0.0f;
            } else if (std::fabs(a[p][q]) > threshold) {
                float h = d[q] - d[p];
                float t;
                if (std::fabs(h) + g == std::fabs(h)) {
                    t = a[p][q] / h;
                } else {
                    // Takes the smaller root, keeping the rotation within 45 degrees. For diagonal
                    // 2, 2 and off-diagonal 1, theta is 0 and t is 1, giving eigenvalues 1 and 3.
                    const float theta = 0.5f * h / a[p][q];
                    t = 1.0f / (std::fabs(theta) + std::sqrt(theta * theta + 1.0f));
                    if (theta < 0.0f) t = -t;
                }
                const float c = 1.0f / std::sqrt(t * t + 1.0f);
                const float s = t * c;
                const float tau = s / (1.0f + c);
                h = t * a[p][q];
                z[p] -= h;
                z[q] += h;
                d[p] -= h;
                d[q] += h;
                a[p][q] = 0.0f;
                // The three loops visit the remaining index while staying in the upper triangle;
                // for the pair (0, 2) only the middle one runs, with j = 1.
                for (int j = 0; j < p; ++j) Rotate(a, s, tau, j, p, j, q);
                for (int j = p + 1; j < q; ++j) Rotate(a, s, tau, p, j, j, q);
                for (int j = q + 1; j < 3; ++j) Rotate(a, s, tau, p, j, q, j);
                for (int j = 0; j < 3; ++j) Rotate(e.v, s, tau, j, p, j, q);
            }
        }
        for (int i = 0; i < 3; ++i) {
            b[i] += z[i];
            e.value[i] = b[i];
            z[i] = 0.0f;
        }
    }
    return e;
}

// Weighting by hull area keeps interior points and uneven vertex density from tilting the axes.
CBox FitOrientedBox(std::span<const CVector3> points) {
    const std::vector<CHullTriangle> triangles = ConvexHull3D(points);
    float totalArea = 0.0f;
    CVector3 weighted;
    float c[3][3] = {};
    for (const CHullTriangle& t : triangles) {
        const CVector3 &p = points[size_t(t.index[0])], &q = points[size_t(t.index[1])],
                       &r = points[size_t(t.index[2])];
        const float area = 0.5f * std::sqrt(p.Sub(r).Cross(p.Sub(q)).LengthSq());
        const CVector3 m = p.Add(q).Add(r).Scale(0.33333334f);
        totalArea += area;
        weighted = weighted.Add(m.Scale(area));
        // Exact integral of the coordinate products over the triangle: area / 12 times (9 m m + p
        // p + q q + r r).
        for (int l = 0; l < 3; ++l)
            for (int k = 0; k < 3; ++k)
                c[l][k] +=
                    area * 0.083333336f *
                    (9.0f * Component(m, l) * Component(m, k) + Component(p, l) * Component(p, k) +
                     Component(q, l) * Component(q, k) + Component(r, l) * Component(r, k));
    }
    // A hull without area has no mean: the axis-aligned box is the answer then.
    if (!(totalArea > 0.0f) || !std::isfinite(totalArea))
        return BoxFromAxisBox(ComputeAxisBox(points));
    const CVector3 mean = weighted.Scale(1.0f / totalArea);
    // Shifts the moments to the mean. They stay multiplied by the total area, which does not
    // change the eigenvectors.
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 3; ++k) c[l][k] -= Component(mean, l) * Component(mean, k) * totalArea;

    const CEigen3 eigen = JacobiEigen3(c);
    CBox box;
    for (int k = 0; k < 3; ++k) {
        const CVector3 v(eigen.v[0][k], eigen.v[1][k], eigen.v[2][k]);
        box.axis[k] = v.Scale(1.0f / std::sqrt(v.LengthSq()));
        if (!std::isfinite(box.axis[k].LengthSq())) return BoxFromAxisBox(ComputeAxisBox(points));
    }
    CVector3 centre;
    // Projections from 2 to 6 give a midpoint of 4 and a half extent of 2. Summing axis times
    // midpoint yields the centre because the axes are orthonormal.
    for (int k = 0; k < 3; ++k) {
        float lo = 3.4028235e38f, hi = -3.4028235e38f;
        for (const CVector3& p : points) {
            const float t = box.axis[k].Dot(p);
            if (t >= hi) hi = t;
            if (t <= lo) lo = t;
        }
        centre = centre.Add(box.axis[k].Scale((lo + hi) * 0.5f));
        box.half[k] = (hi - lo) * 0.5f;
    }
    box.centre = centre;
    box.UpdateRadius();
    return box;
}

// Relies on the vertices being in bone space and stored bone by bone, so the counts mark
// consecutive runs.
CBox GetSkinnedBox(CFrame& reference, std::span<const CMeshBone> skeleton, const CMesh& mesh) {
    CAxisBox bounds;
    const size_t vertexCount = std::min<size_t>(mesh.m_Vertices.size(), mesh.m_VertexCount);
    const size_t bones = std::min(skeleton.size(), mesh.m_BoneVertexCounts.size());
    size_t next = 0;
    for (size_t k = 0; k < bones; ++k) {
        const size_t count = mesh.m_BoneVertexCounts[k];
        if (count == 0) continue;
        CTransform x;
        x.SetRelative(reference, *skeleton[k].frame, CTransform::kAll);
        const size_t end = std::min(next + count, vertexCount);
        for (size_t i = next; i < end; ++i) bounds.Grow(x.Apply(mesh.m_Vertices[i]));
        // Advances by the full count even when the run was clamped; later runs then start past the
        // end and add nothing.
        next += count;
    }
    return BoxFromAxisBox(bounds);
}

CAxisBox TransformAxisBox(CFrame& target, CFrame& source, const CAxisBox& box) {
    // Both world poses must be current before the scale, rotation and position are read below.
    target.UpdateWorld();
    source.UpdateWorld();
    const float scale = target.GetWorldScale() == 0.0f ? 1.0f : target.GetWorldScale();
    CAxisBox result;
    for (int corner = 0; corner < 8; ++corner) {
        // The corner's bits choose max or min per axis: corner 5 takes max.x, min.y and max.z.
        const CVector3 p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                         (corner & 4) ? box.max.z : box.min.z);
        const CVector3 world = source.WorldPoint(p);
        // Undoes the target's pose in reverse order: position, rotation, then scale. The result
        // encloses the turned box, so it can be larger than the original.
        result.Grow(target.GetWorldRotation()
                        .InvRotate(world.Sub(target.GetWorldPosition()))
                        .Scale(1.0f / scale));
    }
    return result;
}
