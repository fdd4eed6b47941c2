#pragma once

#include "engine3d/db_file.h"
#include "engine3d/frame.h"
#include "engine3d/vector3.h"

// Small rules of the library's own spaces that several of its stages share.

// Lengths below the float's step above 1 are taken as zero.
inline constexpr float kEpsilon = 1.1920929e-7f;

// A scale of 0 is taken as 1, so that nothing divides by it.
inline float ZeroToOne(float value) {
    return value == 0.0f ? 1.0f : value;
}

// A world point in a frame's own space.
inline CVector3 IntoFrame(const CFrame& frame, const CVector3& world) {
    return frame.GetWorldRotation()
        .InvRotate(world.Sub(frame.GetWorldPosition()))
        .Scale(1.0f / ZeroToOne(frame.GetWorldScale()));
}

inline CVector3 NormalOf(const CDbPlane& plane) {
    return {plane.x, plane.y, plane.z};
}
