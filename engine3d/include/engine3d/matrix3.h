#pragma once

#include "engine3d/quat.h"
#include "engine3d/vector3.h"

// Row-major 3x3 matrix multiplying column vectors; the columns of a rotation are the images of
// the local axes.
struct CMatrix3 {
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    void SetIdentity();
    void Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
             float m22);
    // Rotation about the normalised axis (no guard for a zero axis).
    void SetRotation(const CVector3& axis, float angle);
    void SetFromQuat(const CQuat& q);
    // Local z along the direction, local y pointing "down" from the up vector.
    void SetLookAt(const CVector3& direction, const CVector3& up);
    // Local z along the direction made orthogonal to down, local y against down.
    void SetFromDirectionAndDown(const CVector3& direction, const CVector3& down);

    CVector3 Transform(const CVector3& v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    CVector3 Column(int i) const { return {m[0][i], m[1][i], m[2][i]}; }
};
