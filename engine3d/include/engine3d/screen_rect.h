#pragma once

#include "engine3d/box.h"
#include "engine3d/vector3.h"
#include "gfx2d/rect.h"

class CCamera;
class CFrame;

// A box's integer screen rectangle, grown by one pixel on every side; the zero rectangle and
// visible false when nothing of it can be seen.
struct CScreenRect {
    CRect rect;
    bool visible = false;
};

// The same with the largest 1/z of the box as seen (its nearest point).
struct CScreenRectDepth {
    CRect rect;
    float depth = -3.4028235e38f;
    bool visible = false;
};

// Float screen bounds while projecting.
struct CScreenBounds {
    float minX = 3.4028235e38f, maxX = -3.4028235e38f;
    float minY = 3.4028235e38f, maxY = -3.4028235e38f;
};

CScreenRect ProjectBoxToScreen(CCamera& camera, CFrame& frame, const CBox& box);
CScreenRectDepth GetBoxScreenRect(CCamera& camera, CFrame& frame, const CBox& box);

// The rectangle of the target's screen that a rectangle of the source's screen, placed far in
// front of the source, covers; visible false (and the zero rectangle) when no corner of it lies
// in front of the target's near plane.
CScreenRect MapScreenRect(CCamera& target, CCamera& source, const CRect& rect);

// The part of a's viewport that b also sees, in a's pixels.
CScreenRect CommonViewRect(CCamera& a, CCamera& b);

// Merges into the bounds the projection of the point where the camera-space segment from a point
// behind the near plane to one in front of it crosses that plane.
void ClipEdgeAtNear(const CCamera& camera, CScreenBounds& bounds, const CVector3& behind,
                    const CVector3& front);
