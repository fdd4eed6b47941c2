#pragma once

#include "engine3d/frame.h"
#include "engine3d/vector3.h"

// A world point in a frame's own coordinates: less the frame's world position, turned back by
// its world orientation, divided by its world scale. Boxes, triggers and shadow maps test points
// this way.
inline CVector3 PointInFrame(CFrame& frame, const CVector3& world) {
    frame.UpdateWorld();
    return frame.GetWorldRotation()
        .InvRotate(world.Sub(frame.GetWorldPosition()))
        .Scale(1.0f / frame.GetWorldScale());
}
