/*
 * Builds lamps in two ways: the default constructor makes a fixed ambient lamp, and FromData
 * converts a scene light record into a lamp placed relative to the root frame. Both end with a
 * negligible range and zero attenuation factors. A named lamp takes its id from the digits after
 * its first letter, while the default one has a fixed id.
 */
#include "world/lamp_light.h"

#include <cmath>
#include <cstdlib>

#include "engine3d/db_file.h"

namespace {

constexpr float kByte = 1.0f / 255.0f;
// Lamps light by their colours alone; the renderer sees no range.
constexpr float kNoRange = 1e-10f;
constexpr int32_t kAttenuationBits =
    CLight::kAttenuationConstant | CLight::kAttenuationLinear | CLight::kAttenuationQuadratic;

// "L07" gives 7, as base 10 ignores the leading zero; the empty-name check keeps name + 1 inside
// the string.
int NumberAfterLetter(const char* name) {
    if (!name || !name[0]) return 0;
    return static_cast<int>(std::strtol(name + 1, nullptr, 10));
}

} // namespace

GLight::GLight() : CWorldObject("Ambient", kAmbientId) {
    m_Light.m_Kind = CLight::kAmbient;
    m_Light.m_ColourA = CQuat(128.0f * kByte, 128.0f * kByte, 128.0f * kByte, 255.0f * kByte);
    m_Light.m_ColourB = CQuat(255.0f * kByte, 255.0f * kByte, 255.0f * kByte, 255.0f * kByte);
    m_Light.m_ColourC = m_Light.m_ColourB;
    m_Light.m_Range = kNoRange;
    m_Light.m_Attenuation1 = 0.0f;
    m_Light.m_Attenuation2 = 0.0f;
    m_Light.m_SpotAngle = 0.785f;
    m_Light.m_SpotCosine = std::cos(0.785f);
    m_Light.m_SpotExponent = 0.0f;
}

GLight::GLight(const char* name) : CWorldObject(name, NumberAfterLetter(name)) {}

std::unique_ptr<GLight> GLight::FromData(const char* name, const CVector3& position,
                                         const CQuat& orientation, const CDbLight& record) {
    std::unique_ptr<GLight> lamp(new GLight(name));
    CLight& light = lamp->m_Light;
    light.m_Kind = CLight::kAmbient;
    light.m_ColourA = light.m_ColourB = light.m_ColourC = CQuat(0.0f, 0.0f, 0.0f, 0.0f);
    light.m_Range = 1.0f;
    light.m_Attenuation1 = light.m_Attenuation2 = 0.0f;
    light.m_SpotAngle = 0.0f;
    light.m_SpotCosine = 1.0f;
    light.m_SpotExponent = 1.0f;
    light.m_Name = record.name;
    ConvertDbLight(record, light);
    // Must follow ConvertDbLight, so that no range or attenuation taken from the record survives.
    light.m_Range = kNoRange;
    light.m_Attenuation1 = light.m_Attenuation2 = 0.0f;
    // Clears just the three attenuation bits and keeps the rest of the kind.
    light.m_Kind &= ~kAttenuationBits;
    light.m_Frame.SetPosition(RootFrame(), position);
    light.m_Frame.SetOrientation(RootFrame(), orientation);
    return lamp;
}
