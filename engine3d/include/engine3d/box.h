#pragma once

#include "engine3d/vector3.h"

// An oriented box: centre + s0 half0 axis0 + s1 half1 axis1 + s2 half2 axis2, every s in
// [-1, 1]. The radius, always derived from the half-extents, bounds it as a sphere. A box carries
// no frame: whoever stores it says in which frame it is given.
struct CBox {
    CVector3 centre;
    float radius = 0.0f;
    CVector3 axis[3];
    float half[3] = {0.0f, 0.0f, 0.0f};

    void UpdateRadius();
};
