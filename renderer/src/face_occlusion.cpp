/*
 * Lets one camera use the depth levels recorded for a face by another. MapFacePyramid accepts the
 * pair only when both are perspective views from the same place and the camera's pixels are a
 * plain scaling of the face's. All checks come before the first write, so a refusal leaves the
 * pyramid as it was.
 */
#include "renderer/face_occlusion.h"

#include <cmath>

#include "engine3d/camera.h"
#include "panorama/warp_depth.h"

namespace {

// Both frames are brought up to date first, and the comparison is exact.
bool SamePlace(CFrame& a, CFrame& b) {
    a.UpdateWorld();
    b.UpdateWorld();
    const CVector3 &p = a.GetWorldPosition(), &q = b.GetWorldPosition();
    const CQuat &r = a.GetWorldRotation(), &s = b.GetWorldRotation();
    return p.x == q.x && p.y == q.y && p.z == q.z && r.x == s.x && r.y == s.y && r.z == s.z &&
           r.w == s.w && a.GetWorldScale() == b.GetWorldScale();
}

// The ratio of face pixels to camera pixels along one axis, or 0 when the face pixel is not that
// multiple of the camera pixel or the camera's pixels [low, high] leave the face's [0, faceHigh].
float AxisScale(float faceFocal, float faceCentre, float focal, float centre, int32_t low,
                int32_t high, int32_t faceHigh) {
    // Focal lengths of 512 and 256 give 2, and the face's centre must then be exactly twice the
    // camera's.
    const float s = faceFocal / focal;
    if (!std::isfinite(s) || s <= 0.0f || faceCentre != s * centre) return 0.0f;
    // The bounds are inclusive, hence the added ones: camera pixels 0 to 319 at scale 2 end at
    // 640, which just fits a face ending at 639.
    if (float(low) * s < 0.0f || float(high + 1) * s > float(faceHigh + 1)) return 0.0f;
    return s;
}

} // namespace

bool MapFacePyramid(CCamera& camera, CCamera& faceCamera, const CWarpDepth& depth,
                    CDepthPyramid& pyramid) {
    const uint32_t levels = depth.LevelCount();
    // One entry more than the level count is written below, so a count equal to kMaxLevels is
    // already too many.
    if (depth.m_Size == 0 || levels == 0 || levels >= uint32_t(CDepthPyramid::kMaxLevels))
        return false;
    if (camera.Kind() != CCamera::kPerspective || faceCamera.Kind() != CCamera::kPerspective)
        return false;
    if (&camera != &faceCamera && !SamePlace(camera.m_Frame, faceCamera.m_Frame)) return false;
    const CRect &v = camera.m_Viewport, &f = faceCamera.m_Viewport;
    if (f.left != 0 || f.top != 0) return false;
    const float sx = AxisScale(faceCamera.m_FocalX, faceCamera.m_CentreX, camera.m_FocalX,
                               camera.m_CentreX, v.left, v.right, f.right);
    const float sy = AxisScale(faceCamera.m_FocalY, faceCamera.m_CentreY, camera.m_FocalY,
                               camera.m_CentreY, v.top, v.bottom, f.bottom);
    if (sx == 0.0f || sy == 0.0f) return false;
    pyramid = CDepthPyramid{};
    // Goes from camera pixel to face pixel and on to depth cell in one factor.
    pyramid.scaleX = depth.m_ScaleX * sx;
    pyramid.scaleY = depth.m_ScaleY * sy;
    pyramid.lastX = depth.m_MaxX;
    pyramid.lastY = depth.m_MaxY;
    pyramid.levelCount = int32_t(levels) + 1;
    for (uint32_t l = 0; l <= levels; ++l)
        pyramid.levels[l] = {depth.m_LevelPixels[l], int32_t(depth.m_LevelPitches[l]),
                             depth.m_LevelShifts[l]};
    return true;
}
