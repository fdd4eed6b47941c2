/*
 * Keeps a camera's projection values current and sorts points, spheres and boxes against its view
 * volume. The setters store their inputs and end in UpdateFrustum, directly or through
 * UpdateFocal; it refreshes the inverse focal lengths, side planes and depth factors that the
 * other methods read. Kind() selects the formulas. For spheres and boxes, kClipOutside means
 * wholly beyond a plane, while the other bits name planes reached. ClipBox and ClipBoxXf bring a
 * box into camera space and share ClipBoxAxes, or ClipSphere for a parallel camera.
 */
#include "engine3d/camera.h"

#include <cmath>

#include "engine3d/transform.h"
#include "space_helpers.h"

namespace {

// The side planes in the order left, right, top, bottom: a centre farther outside a plane than
// the object's extent along its normal is outside; one that reaches the plane gets its bit.
template <typename Extent>
uint32_t ClipSides(const CCamera& camera, const CVector3& centre, Extent extentAlong,
                   uint32_t code) {
    // The normals are unit length and taken to point out of the view, so d is the distance
    // outside. With extent 5, d = 7 returns kClipOutside, 3 and -3 set the bit, and -6 sets
    // nothing.
    const CVector3* normals[] = {&camera.m_LeftNormal, &camera.m_RightNormal, &camera.m_TopNormal,
                                 &camera.m_BottomNormal};
    const uint32_t bits[] = {CCamera::kClipLeft, CCamera::kClipRight, CCamera::kClipTop,
                             CCamera::kClipBottom};
    for (int i = 0; i < 4; ++i) {
        const float d = normals[i]->Dot(centre);
        const float extent = extentAlong(*normals[i]);
        if (d > 0.0f) {
            if (d > extent) return CCamera::kClipOutside;
            code |= bits[i];
        } else if (extent > -d) {
            code |= bits[i];
        }
    }
    return code;
}

} // namespace

CCamera::CCamera() {
    UpdateFocal();
}

void CCamera::SetNear(float d) {
    m_Near = d < 1.0f ? 1.0f : d;
    UpdateFrustum();
}

void CCamera::SetFar(float d) {
    m_Far = d;
    // Kept apart from m_Far because UpdateFrustum recomputes m_Far from it for kEyePoint; deriving
    // m_Far from itself would change it on every update.
    m_EyeFar = d;
    UpdateFrustum();
}

void CCamera::SetCentre(float x, float y) {
    m_CentreX = x;
    m_CentreY = y;
    UpdateFrustum();
}

// For perspective and parallel cameras these values last only until the next call that runs
// UpdateFocal, such as SetWidth or SetViewport, which derives them from m_Fov again.
void CCamera::SetFocal(float fx, float fy) {
    m_FocalX = fx;
    m_FocalY = fy;
    UpdateFrustum();
}

void CCamera::SetWidth(int32_t width) {
    m_Width = width;
    UpdateFocal();
}

void CCamera::SetHeight(int32_t height) {
    m_Height = height;
    UpdateFocal();
}

void CCamera::SetFov(float fov, int32_t width, int32_t height, int32_t aspectX, int32_t aspectY) {
    m_Fov = fov;
    // A width of -1 changes the angle alone; the height and aspect arguments are then ignored.
    if (width != -1) {
        m_Width = width;
        m_Height = height;
        m_AspectX = aspectX;
        m_AspectY = aspectY;
    }
    UpdateFocal();
}

void CCamera::SetViewport(const CRect& viewport) {
    m_Viewport = viewport;
    UpdateFocal();
}

void CCamera::UpdateFocal() {
    const int32_t kind = Kind();
    if (kind == kPerspective || kind == kParallel) {
        const float x = kind == kPerspective ? static_cast<float>(m_Width) : 1.0f;
        // m_Fov is the full horizontal angle in radians. For perspective, width 640 and angle pi/2
        // give tan(pi/4) = 1 and a focal length of 320.
        m_FocalX = x / (2.0f * std::tan(m_Fov / 2.0f));
        // Corrects for pixels that are not square: 640 x 480 at aspect 4:3 gives a factor of 1,
        // 1280 x 480 at 4:3 gives 2.
        m_FocalY = m_FocalX * ((static_cast<float>(m_Width) / static_cast<float>(m_Height)) /
                               (static_cast<float>(m_AspectX) / static_cast<float>(m_AspectY)));
    }
    UpdateFrustum();
}

void CCamera::UpdateFrustum() {
    m_InvFocalX = 1.0f / m_FocalX;
    m_InvFocalY = 1.0f / m_FocalY;
    const float left = static_cast<float>(m_Viewport.left),
                right = static_cast<float>(m_Viewport.right);
    const float top = static_cast<float>(m_Viewport.top),
                bottom = static_cast<float>(m_Viewport.bottom);
    const int32_t kind = Kind();
    if (kind == kPerspective) {
        // One pixel wider than the viewport on every side.
        m_LeftSlope = (left - m_CentreX - 1.0f) / m_FocalX;
        m_RightSlope = (right - m_CentreX + 1.0f) / m_FocalX;
        m_TopSlope = (top - m_CentreY - 1.0f) / m_FocalY;
        m_BottomSlope = (bottom - m_CentreY + 1.0f) / m_FocalY;
        // The plane passes through the camera. Before scaling, the dot product with a point is z *
        // slope - x, which is positive when the point lies left of the edge.
        m_LeftNormal = CVector3(-1.0f, 0.0f, m_LeftSlope).Normalize();
        m_RightNormal = CVector3(1.0f, 0.0f, -m_RightSlope).Normalize();
        m_TopNormal = CVector3(0.0f, -1.0f, m_TopSlope).Normalize();
        m_BottomNormal = CVector3(0.0f, 1.0f, -m_BottomSlope).Normalize();
    } else if (kind == kEyePoint || kind == kEyePointFixedFar) {
        // The far plane lies m_EyeFar short of the eye along z, so it follows m_EyeZ;
        // kEyePointFixedFar leaves m_Far alone.
        if (kind == kEyePoint) m_Far = m_EyeZ - m_EyeFar;
        // s and e run to the eye from the top left and bottom right viewport corners, placed on
        // the plane z = 0. The planes built from them pass through the eye, and their normals
        // point outwards when m_EyeZ is positive.
        const CVector3 s(m_EyeX - (left - m_CentreX) / m_FocalX,
                         m_EyeY - (top - m_CentreY) / m_FocalY, m_EyeZ);
        const CVector3 e(m_EyeX - (right - m_CentreX) / m_FocalX,
                         m_EyeY - (bottom - m_CentreY) / m_FocalY, m_EyeZ);
        m_LeftNormal = CVector3(-s.z, 0.0f, s.x).Normalize();
        m_TopNormal = CVector3(0.0f, -s.z, s.y).Normalize();
        m_RightNormal = CVector3(e.z, 0.0f, -e.x).Normalize();
        m_BottomNormal = CVector3(0.0f, e.z, -e.y).Normalize();
    }
    // m_DepthA - m_DepthB / z is 0 at the near plane and 1 at the far plane. Near 1 and far 5 make
    // both factors 1.25, and 1.25 - 1.25 / 5 = 1.
    m_DepthA = m_Far / (m_Far - m_Near);
    m_DepthB = m_Near * m_DepthA;
}

CScreenPoint CCamera::Project(const CVector3& p) const {
    switch (Kind()) {
    case kPerspective:
        return {m_CentreX + m_FocalX * p.x / p.z, m_CentreY + m_FocalY * p.y / p.z, 1.0f / p.z};
    case kParallel:
        return {m_CentreX + m_FocalX * p.x, m_CentreY + m_FocalY * p.y, 1.0f / p.z};
    case kEyePoint:
    case kEyePointFixedFar: {
        // Follows the line from the eye through p to the plane z = 0. With the eye at x = 0, z =
        // 10 and p at x = 2, z = 5, a is -1 and x becomes 2 * 2 = 4.
        const float a = p.z / (p.z - m_EyeZ);
        return {m_CentreX + m_FocalX * (a * m_EyeX + (1.0f - a) * p.x),
                m_CentreY + m_FocalY * ((1.0f - a) * p.y + a * m_EyeY), 1.0f / p.z};
    }
    default:
        return {};
    }
}

// Undoes Project for perspective and parallel cameras, given the 1 / z it returned as w; other
// kinds yield a default vector.
CVector3 CCamera::Unproject(float sx, float sy, float w) const {
    const float z = 1.0f / w;
    switch (Kind()) {
    case kPerspective:
        return {z * (sx - m_CentreX) * m_InvFocalX, z * (sy - m_CentreY) * m_InvFocalY, z};
    case kParallel:
        return {(sx - m_CentreX) * m_InvFocalX, (sy - m_CentreY) * m_InvFocalY, z};
    default:
        return {};
    }
}

uint32_t CCamera::ClipPoint(const CVector3& p) const {
    const int32_t kind = Kind();
    if (kind != kPerspective && kind != kParallel && kind != kEyePoint && kind != kEyePointFixedFar)
        return 0;
    uint32_t code = 0;
    if (p.z < m_Near)
        code |= kClipNear;
    else if (p.z > m_Far)
        code |= kClipFar;
    if (kind == kPerspective) {
        if (p.x < p.z * m_LeftSlope)
            code |= kClipLeft;
        else if (p.x > p.z * m_RightSlope)
            code |= kClipRight;
        if (p.y < p.z * m_TopSlope)
            code |= kClipTop;
        else if (p.y > p.z * m_BottomSlope)
            code |= kClipBottom;
        return code;
    }
    // The remaining kinds compare with the exact viewport, without the one-pixel margin built into
    // the perspective slopes.
    const CScreenPoint s = Project(p);
    if (s.x < static_cast<float>(m_Viewport.left))
        code |= kClipLeft;
    else if (s.x > static_cast<float>(m_Viewport.right))
        code |= kClipRight;
    if (s.y < static_cast<float>(m_Viewport.top))
        code |= kClipTop;
    else if (s.y > static_cast<float>(m_Viewport.bottom))
        code |= kClipBottom;
    return code;
}

uint32_t CCamera::ClipSphere(const CVector3& c, float r) const {
    const int32_t kind = Kind();
    if (kind != kPerspective && kind != kParallel) return 0;
    if (c.z + r <= m_Near || c.z - r > m_Far) return kClipOutside;
    uint32_t code = 0;
    if (c.z - r <= m_Near) code |= kClipNear;
    if (c.z + r > m_Far) code |= kClipFar;
    if (kind == kPerspective)
        return ClipSides(
            *this, c, [r](const CVector3&) { return r; }, code);
    // Parallel: a circle whose centre lies inside the viewport gets no side bit.
    const CScreenPoint s = Project(c);
    // Each axis has its own focal length, so the circle becomes an ellipse. With left = 0 and s.x
    // = -3, rx = 5 reaches the viewport and sets the bit, while rx = 2 is outside.
    const float rx = r * m_FocalX, ry = r * m_FocalY;
    const float left = static_cast<float>(m_Viewport.left),
                right = static_cast<float>(m_Viewport.right);
    const float top = static_cast<float>(m_Viewport.top),
                bottom = static_cast<float>(m_Viewport.bottom);
    if (s.x < left) {
        if (s.x + rx < left) return kClipOutside;
        code |= kClipLeft;
    } else if (s.x > right) {
        if (right < s.x - rx) return kClipOutside;
        code |= kClipRight;
    }
    if (s.y < top) {
        if (s.y + ry < top) return kClipOutside;
        code |= kClipTop;
    } else if (s.y > bottom) {
        if (bottom < s.y - ry) return kClipOutside;
        code |= kClipBottom;
    }
    return code;
}

uint32_t CCamera::ClipBoxAxes(const CVector3& centre, const CVector3 (&h)[3]) const {
    // Half the box's depth along z: each half axis adds the size of its z part, whatever the sign.
    // Parts of 1, -2 and 0.5 reach 3.5 either side of the centre.
    const float w = std::fabs(h[0].z) + std::fabs(h[1].z) + std::fabs(h[2].z);
    uint32_t code = 0;
    if (centre.z > m_Near) {
        if (m_Near >= centre.z - w) code |= kClipNear;
        if (centre.z < m_Far) {
            if (centre.z + w > m_Far) code |= kClipFar;
        } else {
            if (centre.z - w > m_Far) return kClipOutside;
            code |= kClipFar;
        }
    } else {
        if (!(m_Near < centre.z + w)) return kClipOutside;
        code |= kClipNear;
    }
    // Perspective planes pass through the camera origin, eye-point planes through the eye, so the
    // centre is measured from the matching point. The half axes are directions and need no shift.
    const bool fromEye = Kind() != kPerspective;
    const CVector3 origin = fromEye ? centre.Sub(CVector3(m_EyeX, m_EyeY, m_EyeZ)) : centre;
    return ClipSides(
        *this, origin,
        [&h](const CVector3& n) {
            return std::fabs(n.Dot(h[0])) + std::fabs(n.Dot(h[1])) + std::fabs(n.Dot(h[2]));
        },
        code);
}

uint32_t CCamera::ClipBox(CFrame& frame, const CBox& box) {
    const int32_t kind = Kind();
    if (kind != kPerspective && kind != kParallel && kind != kEyePoint && kind != kEyePointFixedFar)
        return 0;
    m_Frame.UpdateWorld();
    frame.UpdateWorld();
    const CQuat& cq = m_Frame.GetWorldRotation();
    const float cs = m_Frame.GetWorldScale();
    const CVector3 centre =
        cq.InvRotate(frame.WorldPoint(box.centre).Sub(m_Frame.GetWorldPosition())) / ZeroToOne(cs);
    // The box's enclosing sphere is tested instead, so its rotation plays no part. A radius of 0
    // counts as 1.
    if (kind == kParallel) {
        const float radius = box.radius == 0.0f ? 1.0f : box.radius;
        return ClipSphere(centre,
                          ZeroToOne(radius * ZeroToOne(frame.GetWorldScale()) / ZeroToOne(cs)));
    }
    const float k = ZeroToOne(ZeroToOne(frame.GetWorldScale() * 1.0f) / ZeroToOne(cs));
    CVector3 h[3];
    // Rotates each half axis from box to world to camera space; k carries the object's scale
    // relative to the camera's.
    for (int i = 0; i < 3; ++i)
        h[i] = cq.InvRotate(frame.GetWorldRotation().Rotate(box.axis[i].Scale(k * box.half[i])));
    return ClipBoxAxes(centre, h);
}

uint32_t CCamera::ClipBoxXf(const CTransform& transform, const CBox& box) const {
    const int32_t kind = Kind();
    if (kind != kPerspective && kind != kParallel && kind != kEyePoint && kind != kEyePointFixedFar)
        return 0;
    const CVector3 centre = transform.M.Transform(box.centre).Add(transform.T);
    if (kind == kParallel) {
        const float radius = box.radius == 0.0f ? 1.0f : box.radius;
        return ClipSphere(centre, ZeroToOne(radius * ZeroToOne(transform.s)));
    }
    CVector3 h[3];
    // M must already contain the scale, because s is read for the parallel radius only.
    for (int i = 0; i < 3; ++i) h[i] = transform.M.Transform(box.axis[i].Scale(box.half[i]));
    return ClipBoxAxes(centre, h);
}
