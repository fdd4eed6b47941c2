#pragma once

#include <cstdint>

#include "engine3d/geom_pipeline.h"
#include "foundation/string.h"
#include "gfx2d/memory_image.h"
#include "platform/surface.h"
#include "renderer/render_values.h"

// A texture of a model: its name, the surface that Direct3D draws from and the memory image that
// the software drawer reads (an 8-bit one carries its 35-row palette lookup image). The loader
// fills the one that the display needs.
class CModelTexture {
public:
    CString m_Name;
    CDirectDrawSurface m_Surface;
    CMemoryImage m_Image;
};

// Material flag bits.
namespace MaterialFlag {
inline constexpr uint32_t ColorKey = 0x1;
inline constexpr uint32_t Additive = 0x2;
inline constexpr uint32_t Subtractive = 0x4; // destination minus source
inline constexpr uint32_t CopiedPerDraw = 0x1000000;
inline constexpr uint32_t Translucent = 0x2000000;
} // namespace MaterialFlag

// The runtime material of one material group: built with the mesh and changed per entity by the
// model before each draw. A fresh record has an empty name, level 127 and zeros elsewhere.
class CMaterial {
public:
    CString name;
    CVector4 colour;       // the group's flat colour
    CVector4 transparency; // per-channel levels of a group blended now; a: level of deferred faces
    // What the lamps read of the group (the pipeline's lighting takes one record per group).
    CPipelineMaterial lighting;
    uint32_t flags = 0;
    uint32_t level = 127;
    uint32_t spare = 0;
    CModelTexture* texture = nullptr;
};

// The two switches of the software material set-up, owned by the scene renderer.
struct CBatchSettings {
    uint8_t gouraud = 1;   // intensity-modulated textures for groups neither added nor subtracted
    uint8_t depthTest = 1; // depth-tested textured groups
};
