#pragma once

#include <cfloat>
#include <span>

#include "engine3d/box.h"
#include "engine3d/mesh.h"
#include "engine3d/vector3.h"

class CFrame;

// An axis-aligned box. The empty box has every minimum at the largest float and every maximum
// at its negation, so that the first point grown into it replaces both.
struct CAxisBox {
    CVector3 min{FLT_MAX, FLT_MAX, FLT_MAX};
    CVector3 max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    void Grow(const CVector3& p) {
        if (p.x > max.x) max.x = p.x;
        if (p.x < min.x) min.x = p.x;
        if (p.y > max.y) max.y = p.y;
        if (p.y < min.y) min.y = p.y;
        if (p.z > max.z) max.z = p.z;
        if (p.z < min.z) min.z = p.z;
    }
};

// Eigenvalues and eigenvectors of a symmetric 3x3 matrix: eigenvector k is column k of v and
// belongs to value[k].
struct CEigen3 {
    float value[3] = {0.0f, 0.0f, 0.0f};
    float v[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};

CAxisBox ComputeAxisBox(std::span<const CVector3> points);

// Cyclic Jacobi sweeps in single precision, at most 50.
CEigen3 JacobiEigen3(const float (&matrix)[3][3]);

// An oriented box whose axes come from the covariance of the points' convex hull surface. A
// hull without area (fewer than three points off one line, or a hull that cannot be built) gives
// the points' axis-aligned box instead.
CBox FitOrientedBox(std::span<const CVector3> points);

// The axis-aligned box, in the reference frame, of a skinned mesh's vertices, each run of
// vertices placed by its bone.
CBox GetSkinnedBox(CFrame& reference, std::span<const CMeshBone> skeleton, const CMesh& mesh);

// The axis-aligned box in the target frame that contains a box of the source frame.
CAxisBox TransformAxisBox(CFrame& target, CFrame& source, const CAxisBox& box);
