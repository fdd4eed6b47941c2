#pragma once

#include "engine3d/matrix3.h"
#include "engine3d/vector3.h"

class CFrame;

// Maps coordinates of one frame into another: p' = M p + T; s is the ratio of the two frames'
// world scales (for sphere radii).
struct CTransform {
    CVector3 T;
    CMatrix3 M;
    float s = 1.0f;

    enum : int { kRotation = 2, kAll = 7 };

    // The transform taking coordinates of frame b into frame a. Mask 2: rotation only; mask 7:
    // translation, rotation and scale; any other mask: identity.
    void SetRelative(CFrame& a, CFrame& b, int mask);

    CVector3 Apply(const CVector3& p) const { return M.Transform(p).Add(T); }
};
