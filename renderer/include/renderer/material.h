#pragma once

#include <cstdint>

#include "engine3d/geom_pipeline.h"
#include "engine3d/mesh.h"
#include "foundation/string.h"
#include "gfx2d/memory_image.h"
#include "platform/direct3d_device.h"
#include "platform/surface.h"
#include "renderer/render_values.h"

// A texture as the drawers read it: its name, the surface that Direct3D draws from and the memory
// image that the software drawer reads (an 8-bit one carries its 35-row palette lookup image).
// The renderer's own pictures are loaded into its own image; a model's texture points at the
// model's image instead.
class CRenderTexture {
public:
    CString m_Name;
    CDirectDrawSurface m_Surface;
    CMemoryImage m_Image;
    CMemoryImage* m_pImage = &m_Image;
    // The device's texture made from m_Surface; null on a software display.
    IDirect3DTexture2* m_pDirect3DTexture = nullptr;
};

// Material flag bits.
namespace MaterialFlag {
inline constexpr uint32_t ColorKey = 0x1;
inline constexpr uint32_t Additive = 0x2;
inline constexpr uint32_t Subtractive = 0x4; // destination minus source
inline constexpr uint32_t CopiedPerDraw = 0x1000000;
inline constexpr uint32_t Translucent = 0x2000000;
} // namespace MaterialFlag

// The runtime material of one material group as the drawers read it, changed per entity by the
// model before each draw. A fresh record has an empty name, level 127 and zeros elsewhere. The
// models' own materials (CMaterial, which the meshes point at) belong to the entities above the
// renderer: the drawer reaches a group's record through a CRenderMaterialSource.
class CRenderMaterial {
public:
    CString name;
    CVector4 colour;       // the group's flat colour
    CVector4 transparency; // per-channel levels of a group blended now; a: level of deferred faces
    // What the lamps read of the group (the pipeline's lighting takes one record per group).
    CPipelineMaterial lighting;
    uint32_t flags = 0;
    uint32_t level = 127;
    uint32_t spare = 0;
    CRenderTexture* texture = nullptr;
};

// Where the drawer finds the material of each group of a mesh; the world installs one over the
// models' materials.
class CRenderMaterialSource {
public:
    virtual ~CRenderMaterialSource() = default;
    // Null: the group has no material (drawn flat in opaque white).
    virtual CRenderMaterial* GroupMaterial(const CMesh& mesh, uint32_t group) = 0;
    // While set, the records point the software drawer at texels it can read even where a
    // texture lives only in its device surface (a Direct3D display); the previous setting.
    virtual bool SetSoftwareTexels(bool on) {
        (void)on;
        return false;
    }
};

// The two switches of the software material set-up, owned by the scene renderer.
struct CBatchSettings {
    uint8_t gouraud = 1;   // intensity-modulated textures for groups neither added nor subtracted
    uint8_t depthTest = 1; // depth-tested textured groups
};
