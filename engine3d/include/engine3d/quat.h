#pragma once

#include "engine3d/vector3.h"

struct CMatrix3;

// An orientation (x, y, z, w; vector part first), also used as an RGBA colour.
struct CQuat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    constexpr CQuat() = default;
    constexpr CQuat(float qx, float qy, float qz, float qw) : x(qx), y(qy), z(qz), w(qw) {}

    void Set(float qx, float qy, float qz, float qw) {
        x = qx;
        y = qy;
        z = qz;
        w = qw;
    }
    void SetIdentity() { Set(0.0f, 0.0f, 0.0f, 1.0f); }
    CQuat Scale(float s) const { return {x * s, y * s, z * s, w * s}; }
    void AddInPlace(const CQuat& q) {
        x += q.x;
        y += q.y;
        z += q.z;
        w += q.w;
    }
    CQuat Conjugate() const { return {-x, -y, -z, w}; }
    float Dot(const CQuat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }

    // Hamilton product: the result applied to a vector rotates by b first, then by this.
    CQuat Mul(const CQuat& b) const {
        return {w * b.x + b.w * x + y * b.z - z * b.y, w * b.y + b.w * y + z * b.x - x * b.z,
                w * b.z + b.w * z + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    CQuat operator*(const CQuat& b) const { return Mul(b); }
    // conjugate(this) x b: the rotation b expressed relative to this one.
    CQuat ConjugateMul(const CQuat& b) const { return Conjugate().Mul(b); }

    // q v q*
    CVector3 Rotate(const CVector3& v) const {
        const CVector3 u(x, y, z);
        const CVector3 t = v.Scale(w).Add(u.Cross(v));
        const float s = u.Dot(v);
        return u.Scale(s).Add(t.Scale(w)).Add(u.Cross(t));
    }
    // q* v q, the inverse rotation of a unit quaternion.
    CVector3 InvRotate(const CVector3& v) const { return Conjugate().Rotate(v); }

    static CQuat FromAxisAngle(const CVector3& axis, float angle);
    static CQuat FromMatrix(const CMatrix3& m);
    static CQuat FromLookAt(const CVector3& direction, const CVector3& up);
    // Shortest-arc interpolation, not renormalised.
    static CQuat Slerp(const CQuat& a, const CQuat& b, float t);

    bool operator==(const CQuat&) const = default;
};
