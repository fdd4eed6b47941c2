#pragma once

#include <cstdint>

#include "foundation/named_object.h"
#include "foundation/string.h"

class CModelTexture;

// Four colour channels on a 0 to 1 scale.
struct CModelColour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    // The bytes of a 0xAARRGGBB word divided by 255.
    static CModelColour FromWord(uint32_t word);
    bool operator==(const CModelColour&) const = default;
};

// The runtime material of a model's material group. The lighting reads colour B as the diffuse
// colour, D as the specular colour, A as the ambient and C as the emissive colour, and word 5
// (a float's bits) as the specular power; the drawers read colour B and D as the material's
// colour and transparency.
class CModelMaterial {
public:
    // Flag bits the build clears (bits 28 to 30).
    static constexpr uint32_t kFlagMask = 0x8FFFFFFF;
    static constexpr int32_t kOpaqueLevel = 127;

    CString m_Name;
    CModelColour m_ColourB;
    CModelColour m_ColourD;
    CModelColour m_ColourA;
    CModelColour m_ColourC;
    uint32_t m_Word5 = 0;
    float m_Factor = 0.0f;
    uint32_t m_Flags = 0;
    // 0 to 127: the opacity the drawers use.
    int32_t m_Level = kOpaqueLevel;
    uint32_t m_Zero = 0;
    CModelTexture* m_pTexture = nullptr;
};

// What the meshes point at (CMesh::m_Materials): the model's materials.
class CMaterial final : public CModelMaterial {};

// The model's own values of one material of a part, kept to undo a fade.
class CMatInstance : public CNamedObject {
public:
    CMatInstance(const char* name, uint32_t flags, const CModelColour& colour, float transparency)
        : CNamedObject(name, 0, 0), m_Flags(flags), m_Colour(colour), m_Transparency(transparency) {
    }

    uint32_t m_Flags;
    CModelColour m_Colour;
    float m_Transparency;
};
