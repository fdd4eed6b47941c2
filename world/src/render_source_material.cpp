#include "world/render_source_material.h"

#include <algorithm>
#include <bit>

#include "engine3d/mesh.h"
#include "entities/model_material.h"
#include "entities/texture_manager.h"
#include "gfx2d/image_convert.h"
#include "platform/display.h"

namespace {

CVector4 Colour(const CModelColour& colour) {
    CVector4 v;
    v.Set(colour.r, colour.g, colour.b, colour.a);
    return v;
}

CQuat Channels(const CModelColour& colour) {
    return CQuat(colour.r, colour.g, colour.b, colour.a);
}

} // namespace

CModelMaterialSource::CModelMaterialSource() = default;
CModelMaterialSource::~CModelMaterialSource() = default;

CRenderMaterial* CModelMaterialSource::GroupMaterial(const CMesh& mesh, uint32_t group) {
    if (group >= mesh.m_Materials.size() || !mesh.m_Materials[group]) return nullptr;
    const CMaterial& material = *mesh.m_Materials[group];
    auto& record = m_Records[&material];
    if (!record) record = std::make_unique<CRenderMaterial>();
    Fill(material, *record);
    return record.get();
}

void CModelMaterialSource::Fill(const CMaterial& material, CRenderMaterial& record) {
    record.name = material.m_Name;
    // The drawers read colour B as the material's colour and D as its transparency; the lamps
    // read B diffuse, D specular, A ambient, C emissive and word 5 as the specular power.
    record.colour = Colour(material.m_ColourB);
    record.transparency = Colour(material.m_ColourD);
    record.lighting.diffuse = Channels(material.m_ColourB);
    record.lighting.specular = Channels(material.m_ColourD);
    record.lighting.ambient = Channels(material.m_ColourA);
    record.lighting.emissive = Channels(material.m_ColourC);
    record.lighting.specularPower = std::bit_cast<float>(material.m_Word5);
    record.flags = material.m_Flags;
    record.level = uint32_t(material.m_Level < 0 ? 0 : material.m_Level);
    record.spare = material.m_Zero;
    record.texture = TextureOf(material.m_pTexture);
}

CRenderTexture* CModelMaterialSource::TextureOf(CModelTexture* texture) {
    if (!texture || !texture->m_pSurfaces) return nullptr;
    auto& record = m_Textures[texture];
    if (!record) record = std::make_unique<CRenderTexture>();
    // Taken again at every request: the model may have loaded the texture again since, or a
    // texture freed and another made at its address may stand behind the same key.
    record->m_Name = texture->m_Name;
    record->m_pImage = &texture->m_pSurfaces->image;
    if (m_SoftwareTexels && texture->m_pSurfaces->image.m_Width == 0)
        if (CMemoryImage* copy = SoftwareTexels(*texture)) record->m_pImage = copy;
    // On a Direct3D display the model's texture surface carries the device's texture; the model
    // owns it, so it is loaded once and goes with the model.
    record->m_pDirect3DTexture = texture->m_pSurfaces->surface.GetTexture();
    return record.get();
}

CMemoryImage* CModelMaterialSource::SoftwareTexels(CModelTexture& texture) {
    const CSurfacePointer& surface = texture.m_pSurfaces->surface.GetSurface();
    if (!surface || surface->memory.m_Width == 0) return nullptr;
    CTexelCopy& copy = m_TexelCopies[&texture];
    if (copy.image.m_Width != 0 && copy.surface.lock() == surface &&
        copy.generation == surface->generation)
        return &copy.image;
    CMemoryImage& texels = surface->memory;
    const uint32_t levels = std::max<uint32_t>(texels.m_MipLevels, 1);
    if (!copy.image.Create(texels.m_Width, texels.m_Height, DisplayScreenFormat(), 0, levels))
        return nullptr;
    // Level by level; the surface's memory is read as it stands, so that the device's copy of
    // it is not marked as changed.
    for (uint32_t level = 0; level < levels; ++level) {
        if (!texels.LockAs(kImageLockRead, level)) {
            texels.m_Flags &= kImageUnlockMask;
            continue;
        }
        if (copy.image.LockAs(kImageLockWrite, level)) {
            ConvertImage(copy.image, texels, nullptr, false, 0);
            copy.image.m_Flags &= kImageUnlockMask;
            copy.image.Unlock();
        }
        texels.m_Flags &= kImageUnlockMask;
        texels.Unlock();
    }
    copy.surface = surface;
    copy.generation = surface->generation;
    return &copy.image;
}

void CWorldTextureLoader::LoadTexture(const char* folder, const char* file, CRenderTexture& texture,
                                      bool memoryImage) {
    CTextureManager manager;
    manager.m_TextureFormat = DisplayTextureFormat();
    manager.m_SecondFormat =
        AlphaTextureFormat.m_Bpp ? AlphaTextureFormat : manager.m_TextureFormat;
    manager.m_AlphaFormat =
        MaxAlphaTextureFormat.m_Bpp ? MaxAlphaTextureFormat : manager.m_TextureFormat;
    manager.m_Folder = folder ? folder : "";
    manager.m_Memory = memoryImage ? 1 : 0;
    texture.m_Name = file ? file : "";
    const CString path = manager.m_Folder + texture.m_Name;
    if (IsDirect3DTextureMode() && !memoryImage)
        manager.LoadToSurface(path.c_str(), texture.m_Surface);
    else
        manager.LoadToImage(path.c_str(), texture.m_Image);
}
