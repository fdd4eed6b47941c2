#pragma once

#include <cstdint>

#include "engine3d/vector3.h"

class CCamera;

// One byte of a colour as a float: the byte times this (the float nearest 1/255), so 255 gives 1.0.
inline constexpr float kByteToUnit = 0.003921569f;

// A pair of texture coordinates.
struct CVector2 {
    float u = 0.0f, v = 0.0f;

    void Set(float nu, float nv) {
        u = nu;
        v = nv;
    }
    void Add(CVector2& out, const CVector2& b) const { out = {u + b.u, v + b.v}; }
    void Sub(CVector2& out, const CVector2& b) const { out = {u - b.u, v - b.v}; }
    void Scale(CVector2& out, float f) const { out = {u * f, v * f}; }
};

// Four floats: a screen vertex (x, y, depth, 1/w) or a colour (red, green, blue, alpha, 0 to 1).
struct CVector4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    void Set(float nx, float ny, float nz, float nw) {
        x = nx;
        y = ny;
        z = nz;
        w = nw;
    }
    void Clear() { Set(0.0f, 0.0f, 0.0f, 0.0f); }
    void Add(CVector4& out, const CVector4& b) const { out = {x + b.x, y + b.y, z + b.z, w + b.w}; }
    void Sub(CVector4& out, const CVector4& b) const { out = {x - b.x, y - b.y, z - b.z, w - b.w}; }
    void Scale(CVector4& out, float f) const { out = {x * f, y * f, z * f, w * f}; }
};

// The vertex of the near and far clippers, of the deferred faces and of the blob shadows.
struct CClipVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f; // screen x, y, depth, 1/w
    float u0 = 0.0f, v0 = 0.0f;                   // stage-0 texture coordinates
    float u1 = 0.0f, v1 = 0.0f;                   // stage-1 texture coordinates
    uint32_t diffuse = 0xFFFFFFFF;
    uint32_t specular = 0;
};

// 0xAARRGGBB from four floats: each channel truncated from x 255; anything above 255 read as
// unsigned becomes 255, so a negative channel packs to 255 as well.
uint32_t PackColor(const CVector4& colour);
// Each byte times kByteToUnit, as (red, green, blue, alpha).
CVector4 UnpackColor(uint32_t colour);
// Channel 0 red, 1 green, 2 blue, any other alpha.
constexpr uint32_t ColorChannel(uint32_t colour, int index) {
    switch (index) {
    case 0:
        return (colour >> 16) & 0xFF;
    case 1:
        return (colour >> 8) & 0xFF;
    case 2:
        return colour & 0xFF;
    default:
        return colour >> 24;
    }
}

// Screen x, screen y, depth (0 on the near plane, 1 on the far plane) and 1/z of a camera-space
// point; z must not be 0.
CVector4 ProjectPoint(const CCamera& camera, const CVector3& p);
