/*
 * Finds which screen rectangle a box, or a rectangle seen by another camera, covers in a camera's
 * picture. Corners in front of the near plane are projected directly; where an edge passes through
 * that plane, the crossing point is projected instead, because dividing by the depth of a point
 * behind it would give a wrong position. The results are cut to whole pixels and grown by one on
 * each side. BoxRect does the work for both box functions, and CommonViewRect uses MapScreenRect
 * in both directions.
 */
#include "engine3d/screen_rect.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine3d/camera.h"
#include "engine3d/frame.h"
#include "engine3d/transform.h"
#include "foundation/numeric.h"

namespace {

// Truncation toward zero, then the one-pixel growth, without leaving the 32-bit range.
int32_t GrowEdge(float value, int32_t delta) {
    // The sum is made in 64 bits because a value at the end of the 32-bit range would overflow
    // when grown. 10.9 with delta 1 becomes 11, and -3.7 with delta -1 becomes -4, so the cut
    // fraction stays covered.
    const int64_t edge = int64_t(TruncateToInt32(value)) + delta;
    return static_cast<int32_t>(std::clamp<int64_t>(edge, INT32_MIN, INT32_MAX));
}

int32_t Grow(int32_t value, int32_t delta) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(value) + delta, INT32_MIN, INT32_MAX));
}

CVector3 NearCrossing(const CCamera& camera, const CVector3& behind, const CVector3& front) {
    // Expects the two points on different sides of the near plane, which also keeps the divisor
    // from being zero. With near 1, behind.z -1 and front.z 3, t is 0.5. The depth is set to the
    // near value itself, free of rounding.
    const float t = (camera.m_Near - behind.z) / (front.z - behind.z);
    return {behind.x + t * (front.x - behind.x), behind.y + t * (front.y - behind.y),
            camera.m_Near};
}

bool Disjoint(const CRect& a, const CRect& b) {
    // Edges belong to the rectangles, so two that share just one row or column of pixels are not
    // disjoint.
    return a.top > b.bottom || a.bottom < b.top || a.right < b.left || a.left > b.right;
}

// Gives a proper rectangle only if the two overlap; otherwise left can exceed right or top exceed
// bottom. CommonViewRect tests Disjoint first for that reason.
CRect Intersection(const CRect& a, const CRect& b) {
    CRect r;
    r.top = std::max(a.top, b.top);
    r.bottom = std::min(a.bottom, b.bottom);
    r.right = std::min(a.right, b.right);
    r.left = std::max(a.left, b.left);
    return r;
}

CScreenRectDepth BoxRect(CCamera& camera, CFrame& frame, const CBox& box) {
    CScreenRectDepth result;
    CTransform x;
    x.SetRelative(camera.m_Frame, frame, CTransform::kAll);
    const uint32_t code = camera.ClipBoxXf(x, box);
    if (code & CCamera::kClipOutside) return result;

    const CVector3 c = x.Apply(box.centre);
    CVector3 e[3];
    for (int k = 0; k < 3; ++k) e[k] = x.M.Transform(box.axis[k].Scale(box.half[k]));
    CVector3 corners[8];
    uint32_t codes[8] = {};
    // Bits 0, 1 and 2 of the corner number choose the sign of the three half axes: corner 5 is c +
    // e0 - e1 + e2. Corners joined by an edge therefore differ in a single bit, which the near
    // clipping below relies on.
    for (int i = 0; i < 8; ++i)
        corners[i] = c.Add(e[0].Scale(i & 1 ? 1.0f : -1.0f))
                         .Add(e[1].Scale(i & 2 ? 1.0f : -1.0f))
                         .Add(e[2].Scale(i & 4 ? 1.0f : -1.0f));

    float minX = 3.4028235e38f, maxX = -3.4028235e38f, minY = 3.4028235e38f, maxY = -3.4028235e38f;
    for (int i = 0; i < 8; ++i) {
        // A zero code for the whole box means nothing is clipped, so the test of each corner is
        // left out and its code stays 0.
        if (code != 0) {
            codes[i] = camera.ClipPoint(corners[i]);
            if (codes[i] & CCamera::kClipNear) continue;
        }
        const CVector3& p = corners[i];
        const float sx = p.x / p.z, sy = p.y / p.z, w = 1.0f / p.z;
        minX = std::min(minX, sx);
        maxX = std::max(maxX, sx);
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
        // The depth is kept as a reciprocal, so the largest value belongs to the nearest corner.
        result.depth = std::max(result.depth, w);
        result.visible = true;
    }
    // With no corner in front of the near plane, no part of the box is in front either, as it is
    // convex.
    if (!result.visible) {
        result.depth = -3.4028235e38f;
        return result;
    }
    CScreenBounds bounds{
        camera.m_FocalX * minX + camera.m_CentreX, camera.m_FocalX * maxX + camera.m_CentreX,
        camera.m_FocalY * minY + camera.m_CentreY, camera.m_FocalY * maxY + camera.m_CentreY};
    if (code & CCamera::kClipNear) {
        // Part of the box lies behind the near plane, so its nearest visible point is on that
        // plane.
        result.depth = 1.0f / camera.m_Near;
        for (int i = 0; i < 8; ++i) {
            if (!(codes[i] & CCamera::kClipNear)) continue;
            // Flipping one bit reaches the three neighbours of a corner. Starting only from
            // corners behind the plane visits each crossing edge once.
            for (int bit : {1, 2, 4}) {
                const int j = i ^ bit;
                if (!(codes[j] & CCamera::kClipNear))
                    ClipEdgeAtNear(camera, bounds, corners[i], corners[j]);
            }
        }
    }
    result.rect.top = GrowEdge(bounds.minY, -1);
    result.rect.bottom = GrowEdge(bounds.maxY, 1);
    result.rect.right = GrowEdge(bounds.maxX, 1);
    result.rect.left = GrowEdge(bounds.minX, -1);
    return result;
}

} // namespace

// Can only widen the bounds, so they must already hold the corners in front, and the order of the
// edges does not matter.
void ClipEdgeAtNear(const CCamera& camera, CScreenBounds& bounds, const CVector3& behind,
                    const CVector3& front) {
    const CScreenPoint s = camera.Project(NearCrossing(camera, behind, front));
    if (s.x < bounds.minX) bounds.minX = s.x;
    if (s.x > bounds.maxX) bounds.maxX = s.x;
    if (s.y < bounds.minY) bounds.minY = s.y;
    if (s.y > bounds.maxY) bounds.maxY = s.y;
}

CScreenRect ProjectBoxToScreen(CCamera& camera, CFrame& frame, const CBox& box) {
    const CScreenRectDepth r = BoxRect(camera, frame, box);
    return {r.rect, r.visible};
}

CScreenRectDepth GetBoxScreenRect(CCamera& camera, CFrame& frame, const CBox& box) {
    return BoxRect(camera, frame, box);
}

CScreenRect MapScreenRect(CCamera& target, CCamera& source, const CRect& rect) {
    CTransform x;
    x.SetRelative(target.m_Frame, source.m_Frame, CTransform::kAll);
    // The corners go round the rectangle, so that neighbours in the array are joined by an edge.
    // Left to right for both rows would make two of the edges diagonals.
    const float xs[4] = {float(rect.left), float(rect.right), float(rect.right), float(rect.left)};
    const float ys[4] = {float(rect.top), float(rect.top), float(rect.bottom), float(rect.bottom)};
    CVector3 corners[4];
    uint32_t codes[4];
    int32_t minX = INT32_MAX, maxX = -INT32_MAX, minY = INT32_MAX, maxY = -INT32_MAX;
    bool inFront = false;
    const auto merge = [&](const CVector3& p) {
        const CScreenPoint s = target.Project(p);
        const int32_t ix = TruncateToInt32(s.x), iy = TruncateToInt32(s.y);
        minX = std::min(minX, ix);
        maxX = std::max(maxX, ix);
        minY = std::min(minY, iy);
        maxY = std::max(maxY, iy);
    };
    for (int i = 0; i < 4; ++i) {
        // The reciprocal depth 0.0001 places the corners 10000 units in front of the source
        // camera. The mapping holds for things about that far away; when the cameras stand apart,
        // nearer things shift differently.
        corners[i] = x.Apply(source.Unproject(xs[i], ys[i], 0.0001f));
        codes[i] = target.ClipPoint(corners[i]);
        if (!(codes[i] & CCamera::kClipNear)) {
            merge(corners[i]);
            inFront = true;
        }
    }
    CScreenRect result;
    if (!inFront) return result;
    for (int i = 0; i < 4; ++i) {
        if (!(codes[i] & CCamera::kClipNear)) continue;
        // The previous and the next corner; + 3 stands for - 1 so that the index does not go
        // negative.
        for (int j : {(i + 3) % 4, (i + 1) % 4})
            if (!(codes[j] & CCamera::kClipNear))
                merge(NearCrossing(target, corners[i], corners[j]));
    }
    result.rect.top = Grow(minY, -1);
    result.rect.bottom = Grow(maxY, 1);
    result.rect.right = Grow(maxX, 1);
    result.rect.left = Grow(minX, -1);
    result.visible = true;
    return result;
}

// Maps a's viewport into b, keeps what b can see, and maps that part back. The result is in a's
// pixels, so swapping the cameras gives a different rectangle. If either step leaves no overlap, a
// default rectangle is returned.
CScreenRect CommonViewRect(CCamera& a, CCamera& b) {
    const CScreenRect r = MapScreenRect(b, a, a.m_Viewport);
    if (!r.visible || Disjoint(b.m_Viewport, r.rect)) return {};
    const CScreenRect back = MapScreenRect(a, b, Intersection(r.rect, b.m_Viewport));
    if (!back.visible || Disjoint(a.m_Viewport, back.rect)) return {};
    return {Intersection(back.rect, a.m_Viewport), true};
}
