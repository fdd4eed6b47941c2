#pragma once

#include <cstdint>

#include "engine3d/frame.h"
#include "engine3d/quat.h"
#include "foundation/string.h"

struct CDbLight;

// The runtime description of one light, read by the lighting of the geometry pipeline.
// Directional and spot lights shine along the frame's +z axis.
class CLight {
public:
    enum : int32_t {
        kAmbient = 0x1,
        kDirectional = 0x2,
        kPointAsDirectional = 0x4,
        kPoint = 0x8,
        kSpot = 0x10,
        kSpecular = 0x100,
        kAttenuationConstant = 0x1000,
        kAttenuationLinear = 0x2000,
        kAttenuationQuadratic = 0x4000,
        kDeformableOnly = 0x10000000,
        kSmoothRange = 0x20000000,
    };

    int32_t m_Kind = 0;
    CFrame m_Frame;
    CQuat m_ColourA{0.0f, 0.0f, 0.0f, 0.0f}; // ambient (r, g, b, a), 0 to 1
    CQuat m_ColourB{0.0f, 0.0f, 0.0f, 0.0f}; // diffuse, intensity included
    CQuat m_ColourC{0.0f, 0.0f, 0.0f, 0.0f}; // specular
    float m_Range = 0.0f;                    // constant term; inner radius of a smooth range
    float m_Attenuation1 = 0.0f;             // linear term; outer radius of a smooth range
    float m_Attenuation2 = 0.0f;             // quadratic term; inner cone cosine of a smooth spot
    float m_SpotAngle = 0.0f;                // radians
    float m_SpotCosine = 1.0f;
    float m_SpotExponent = 0.0f;
    CString m_Name;
};

// Fills an existing light from a scene-file record; what the record does not set keeps the
// light's values. The record's pose is a world pose.
void ConvertDbLight(const CDbLight& record, CLight& light);

// The components of a 0xAARRGGBB word as (r, g, b, a) on a 0 to 1 scale.
CQuat ColourFromWord(uint32_t word);
