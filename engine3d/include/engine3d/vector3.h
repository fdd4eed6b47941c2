/*
 * Provides the value type for points and directions, with its arithmetic inline. Set, Clear and
 * ScaleInPlace change the vector, while the other arithmetic methods return a new one, so calls
 * chain as in a.Sub(b).Cross(c). The two-operand arithmetic operators go through the named methods
 * or Scale, so both spellings round alike.
 */
#pragma once

#include <cmath>

float FastInvSqrt(float x);

// A point or a direction: three single-precision floats.
struct CVector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr CVector3() = default;
    constexpr CVector3(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}

    void Set(float vx, float vy, float vz) {
        x = vx;
        y = vy;
        z = vz;
    }
    void Clear() { x = y = z = 0.0f; }

    CVector3 Add(const CVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    CVector3 Sub(const CVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    CVector3 Scale(float s) const { return {x * s, y * s, z * s}; }
    void ScaleInPlace(float s) {
        x *= s;
        y *= s;
        z *= s;
    }
    float LengthSq() const { return x * x + y * y + z * z; }
    float Dot(const CVector3& v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed and order-dependent: (1,0,0) x (0,1,0) gives (0,0,1), and swapping the operands
    // flips the sign.
    CVector3 Cross(const CVector3& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    // No guard for a zero vector: callers never pass one.
    CVector3 Normalize() const { return Scale(1.0f / std::sqrt(LengthSq())); }
    CVector3 FastNormalize() const { return Scale(FastInvSqrt(LengthSq())); }

    CVector3 operator+(const CVector3& v) const { return Add(v); }
    CVector3 operator-(const CVector3& v) const { return Sub(v); }
    CVector3 operator-() const { return {-x, -y, -z}; }
    // Exact component comparison without tolerance: a NaN component makes a vector unequal even to
    // itself.
    bool operator==(const CVector3&) const = default;
};

inline CVector3 operator*(float s, const CVector3& v) {
    return v.Scale(s);
}
inline CVector3 operator*(const CVector3& v, float s) {
    return v.Scale(s);
}
// The reciprocal is formed once and multiplied.
inline CVector3 operator/(const CVector3& v, float s) {
    return v.Scale(1.0f / s);
}
