/*
 * Converts colours between four floats and a packed 32-bit word, and projects camera-space points
 * to the screen.
 */
#include "renderer/render_values.h"

#include "engine3d/camera.h"
#include "foundation/numeric.h"

namespace {

// Truncates rather than rounds, so 0.5 gives 127; values above 1 stop at 255.
uint32_t PackChannel(float value) {
    const uint32_t byte = static_cast<uint32_t>(TruncateToInt32(value * 255.0f));
    return byte > 255 ? 255 : byte;
}

} // namespace

uint32_t PackColor(const CVector4& colour) {
    return PackChannel(colour.w) << 24 | PackChannel(colour.x) << 16 | PackChannel(colour.y) << 8 |
           PackChannel(colour.z);
}

CVector4 UnpackColor(uint32_t colour) {
    return {
        float(ColorChannel(colour, 0)) * kByteToUnit, float(ColorChannel(colour, 1)) * kByteToUnit,
        float(ColorChannel(colour, 2)) * kByteToUnit, float(ColorChannel(colour, 3)) * kByteToUnit};
}

// The point's z must not be zero. The result carries depth as m_DepthA - m_DepthB / z, and 1 / z
// last.
CVector4 ProjectPoint(const CCamera& camera, const CVector3& p) {
    const float r = 1.0f / p.z;
    return {p.x * camera.m_FocalX * r + camera.m_CentreX,
            p.y * camera.m_FocalY * r + camera.m_CentreY, camera.m_DepthA - camera.m_DepthB * r, r};
}
