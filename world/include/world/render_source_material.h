#pragma once

#include <map>
#include <memory>
#include <utility>

#include "renderer/material.h"
#include "renderer/scene_links.h"

class CMaterial;
class CModelTexture;

// The renderer's view of the models' materials: the record of a mesh group is refreshed from the
// model's material at each request (the models change their materials per entity before a
// draw). A textured material's record points at the model texture's memory image, which the
// software drawer reads, and at its surface's device texture, which the Direct3D passes bind.
// Records live as long as the source; install it for the models' life.
class CModelMaterialSource : public CRenderMaterialSource {
public:
    CModelMaterialSource();
    ~CModelMaterialSource() override;

    // Null for a group past the mesh's materials or without one.
    CRenderMaterial* GroupMaterial(const CMesh& mesh, uint32_t group) override;
    // Copies the material's values into the record the drawers read.
    void Fill(const CMaterial& material, CRenderMaterial& record);
    // While set, a texture whose texels live only in its surface (a Direct3D display) is read by
    // the software drawer from a copy in the screen's format, made on first use and kept while
    // the surface stays unchanged: a capture drawn in software shows the models textured, as
    // the software display does.
    bool SetSoftwareTexels(bool on) override { return std::exchange(m_SoftwareTexels, on); }

private:
    CRenderTexture* TextureOf(CModelTexture* texture);
    CMemoryImage* SoftwareTexels(CModelTexture& texture);

    // A surface's texels as the software drawer reads them, and what they were copied from.
    struct CTexelCopy {
        std::weak_ptr<CSurfaceObject> surface;
        uint32_t generation = 0;
        CMemoryImage image;
    };

    std::map<const CMaterial*, std::unique_ptr<CRenderMaterial>> m_Records;
    std::map<const CModelTexture*, std::unique_ptr<CRenderTexture>> m_Textures;
    std::map<const CModelTexture*, CTexelCopy> m_TexelCopies;
    bool m_SoftwareTexels = false;
};

// The renderer's own pictures (the blob "ombre.tga", the plate "Plak_ST.tga") through the texture
// manager, in the display's texture formats: into the memory image when meshes are drawn in
// software or when asked to, else into the surface. A picture that cannot be read leaves the
// manager's white stand-in (the manager warns).
class CWorldTextureLoader : public CTextureLoader {
public:
    void LoadTexture(const char* folder, const char* file, CRenderTexture& texture,
                     bool memoryImage) override;
};
