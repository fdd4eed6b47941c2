#pragma once

#include <cstdint>

#include "engine3d/box.h"
#include "engine3d/frame.h"
#include "engine3d/vector3.h"
#include "foundation/string.h"
#include "gfx2d/rect.h"

struct CTransform;

// Screen point of a camera-space point: x, y and 1/z.
struct CScreenPoint {
    float x = 0.0f, y = 0.0f, w = 0.0f;
};

// Turns camera-space points (+z forward, +x right, +y down the image) into screen points and
// classifies points, spheres and boxes against the view volume. The pipeline reads the fields
// directly. Every setter recomputes the derived fields at once.
class CCamera {
public:
    enum : int32_t { kPerspective = 1, kParallel = 2, kEyePoint = 4, kEyePointFixedFar = 8 };
    enum : uint32_t {
        kClipLeft = 0x01,
        kClipTop = 0x02,
        kClipRight = 0x04,
        kClipBottom = 0x08,
        kClipNear = 0x10,
        kClipFar = 0x20,
        kClipOutside = 0x40,
    };

    CCamera();

    void SetNear(float d);
    void SetFar(float d);
    void SetCentre(float x, float y);
    void SetFocal(float fx, float fy);
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    // A width of -1 changes only the field of view.
    void SetFov(float fov, int32_t width = -1, int32_t height = 0, int32_t aspectX = 0,
                int32_t aspectY = 0);
    void SetViewport(const CRect& viewport);

    void UpdateFocal();
    void UpdateFrustum();

    CScreenPoint Project(const CVector3& p) const;
    CVector3 Unproject(float sx, float sy, float w) const;
    // 0: inside; 0x40: nothing can be seen; otherwise the planes the object may cross.
    uint32_t ClipPoint(const CVector3& p) const;
    uint32_t ClipSphere(const CVector3& centre, float radius) const;
    uint32_t ClipBox(CFrame& frame, const CBox& box);
    uint32_t ClipBoxXf(const CTransform& transform, const CBox& box) const;

    int32_t Kind() const { return m_Kind & 0xF; }

    float m_FocalX = 0.0f, m_FocalY = 0.0f;
    float m_CentreX = 0.0f, m_CentreY = 0.0f;
    float m_InvFocalX = 0.0f, m_InvFocalY = 0.0f;
    float m_Near = 1.0f, m_Far = 32000.0f;
    float m_LeftSlope = 0.0f, m_TopSlope = 0.0f, m_RightSlope = 0.0f, m_BottomSlope = 0.0f;
    CVector3 m_LeftNormal, m_RightNormal, m_TopNormal, m_BottomNormal;
    float m_DepthA = 0.0f, m_DepthB = 0.0f;
    CFrame m_Frame;
    float m_Fov = 1.3264503f;
    int32_t m_Width = 640, m_Height = 480;
    int32_t m_AspectX = 4, m_AspectY = 3;
    CRect m_Viewport;
    int32_t m_Kind = kPerspective;
    CString m_Name;
    float m_EyeX = 0.0f, m_EyeY = 0.0f, m_EyeZ = 0.0f;
    float m_EyeFar = 0.0f;

private:
    uint32_t ClipBoxAxes(const CVector3& centre, const CVector3 (&h)[3]) const;
};
