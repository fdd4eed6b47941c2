/*
 * Fills a CLight from its database record: ConvertDbLight translates the flag bits, unpacks the
 * colour words through ColourFromWord and places the light's frame relative to the root frame.
 */
#include "engine3d/light.h"

#include <cmath>

#include "engine3d/db_file.h"

// Each byte becomes 0..1, with the top byte in w: 0x80FF4000 gives x = 1, y = 0.251, z = 0 and w =
// 0.502.
CQuat ColourFromWord(uint32_t word) {
    const auto component = [word](int shift) {
        return static_cast<float>((word >> shift) & 0xFF) / 255.0f;
    };
    return {component(16), component(8), component(0), component(24)};
}

void ConvertDbLight(const CDbLight& record, CLight& light) {
    light.m_Name = record.name;
    const uint32_t f = record.flags;
    int32_t kind = static_cast<int32_t>(f & 0x1F);
    if (f & 0x40) kind |= CLight::kSpecular;
    if (f & 0x100) kind |= CLight::kAttenuationConstant;
    // Linear and quadratic attenuation each bring the constant term with them.
    if (f & 0x200) kind |= CLight::kAttenuationConstant | CLight::kAttenuationLinear;
    if (f & 0x400) kind |= CLight::kAttenuationConstant | CLight::kAttenuationQuadratic;
    if (f & 0x10000000) kind |= CLight::kSmoothRange;
    light.m_Kind = kind;
    light.m_ColourA = ColourFromWord(record.colour1);
    const CQuat b = ColourFromWord(record.colour2);
    // Only this colour is scaled by the intensity, so its components can exceed 1.
    light.m_ColourB = {b.x * record.intensity, b.y * record.intensity, b.z * record.intensity,
                       b.w * record.intensity};
    light.m_ColourC = ColourFromWord(record.colour3);
    // A range of zero or less, or a negative attenuation, keeps the value the light already has.
    if (record.value1 > 0.0f) light.m_Range = record.value1;
    if (record.value2 >= 0.0f) light.m_Attenuation1 = record.value2;
    if (record.value3 >= 0.0f) light.m_Attenuation2 = record.value3;
    light.m_SpotAngle = record.coneAngle;
    light.m_SpotCosine = std::cos(record.coneAngle);
    light.m_SpotExponent = 4.0f;
    light.m_Frame.SetOrientation(RootFrame(), record.orientation);
    light.m_Frame.SetPosition(RootFrame(), record.position);
}
