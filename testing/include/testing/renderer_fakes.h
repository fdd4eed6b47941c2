#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/frame.h"
#include "engine3d/mesh.h"
#include "renderer/material.h"
#include "renderer/scene_links.h"

// Fakes of what the scene renderer reads of the world and its entities, for the renderer's tests,
// golden scenes and benchmark.

// A model whose fades are recorded ("fade 0", "restore 1") and applied to its meshes' materials.
class CFakeRenderModel : public CRenderModel {
public:
    void SetMeshFade(int32_t mesh, uint32_t flags, const CVector4& transparency,
                     float fade) override;
    void RestoreMeshFade(int32_t mesh) override;
    std::vector<std::string> m_Calls;
};

// An entity with a fixed world box (centred on its position frame), blob corners of its shadow
// size, and counters of what the renderer asked of it.
class CFakeRenderEntity : public CRenderEntity {
public:
    CFakeRenderEntity();
    const CBox& GetWorldBox() override;
    void SelectTextureLevel(CCamera& camera) override;
    void GetBlobBox(CBox& box, CFrame& frame) override;
    void SetupProjectedShadow(CCamera& view, CCamera& projector, CDirtyMask& mask, CImage* target,
                              CImage* depth) override;
    // Places the entity and sizes its box (half extents) and blob.
    void Place(const CVector3& position, const CVector3& half);

    CFrame m_Position;
    CFrame m_Body; // a second frame for a mesh node apart from the position
    CBox m_WorldBox;
    CVector3 m_Half{0.5f, 0.5f, 0.5f};
    int32_t m_LevelSelections = 0;
    uint32_t m_ChosenLevel = 0;
    std::unique_ptr<CProjShadow> m_OwnShadow;
    int32_t m_List = 0;   // 3: fixed decor
    int32_t m_Module = 0; // the module it stands in
};

// The object manager: entities and effect instances in insertion order, filtered by module and
// list; the calls' flags are recorded.
class CFakeRenderObjects : public CRenderObjects {
public:
    CRenderEntity* FirstEntity(int32_t module, bool visibleOnly, bool skipDecor,
                               bool includeInactive) override;
    CRenderEntity* NextEntity(int32_t module, bool visibleOnly, bool skipDecor,
                              bool includeInactive) override;
    CRenderEntity* FirstEntityInList(int32_t list, int32_t module, bool visibleOnly, bool skipDecor,
                                     bool includeInactive) override;
    CRenderEntity* NextEntityInList(int32_t list, int32_t module, bool visibleOnly, bool skipDecor,
                                    bool includeInactive) override;
    CRenderEntity* FirstFXInstance(int32_t module) override;
    CRenderEntity* NextFXInstance(int32_t module) override;
    CString GetTextureFolder() override { return CString(m_Folder.c_str()); }

    std::vector<CFakeRenderEntity*> m_Entities;
    std::vector<CFakeRenderEntity*> m_Effects;
    std::string m_Folder = "textures\\";
    std::vector<std::string> m_Calls;

private:
    CRenderEntity* Scan(const std::vector<CFakeRenderEntity*>& list, size_t& cursor, int32_t list3,
                        bool skipDecor);
    size_t m_Cursor = 0, m_ListCursor = 0, m_FxCursor = 0;
    int32_t m_Module = 0, m_ListNumber = 0;
    bool m_SkipDecor = false;
};

// A decor scene whose line test a test decides.
class CFakeDecorScene : public CDecorScene {
public:
    bool IsLineClear(CFrame& a, CFrame& b) override;
    std::function<bool(CFrame&, CFrame&)> m_Clear = [](CFrame&, CFrame&) { return true; };
};

// The decor manager of one module: frames, lamps, SLIGHT lamps, a decor scene and a shadow map.
class CFakeRenderDecor : public CRenderDecor {
public:
    bool GetModuleFrame(int32_t module, CFrame& frame) override;
    bool GetShadowLight(int32_t module, CFrame& frame) override;
    CDecorScene* GetDecorMesh(int32_t) override { return m_pScene; }
    CLight* GetAmbientLamp(int32_t) override { return m_pAmbient; }
    CLight* FirstLamp(int32_t module) override;
    CLight* NextLamp(int32_t module) override;
    CLight* FirstSLight(int32_t module) override;
    CLight* NextSLight(int32_t module) override;
    bool HasShadowMap(int32_t) override { return m_HasShadowMap; }
    bool TestShadowMap(const CVector3& point, int32_t) override;

    bool m_HasModuleFrame = false, m_HasShadowLight = false;
    CVector3 m_FramePosition;
    CQuat m_FrameOrientation;
    CDecorScene* m_pScene = nullptr;
    CLight* m_pAmbient = nullptr;
    std::vector<CLight*> m_Lamps, m_SLights;
    bool m_HasShadowMap = false;
    std::function<bool(const CVector3&)> m_Shade = [](const CVector3&) { return false; };

private:
    size_t m_LampCursor = 0, m_SLightCursor = 0;
};

// A texture loader that builds each named picture from a generator (none: the texture stays
// empty, as after a file that cannot be read); the names asked for are recorded.
class CFakeTextureLoader : public CTextureLoader {
public:
    void LoadTexture(const char* folder, const char* file, CRenderTexture& texture,
                     bool memoryImage) override;
    std::function<void(const std::string&, CMemoryImage&)> m_Make;
    std::vector<std::string> m_Loaded;
};

// The materials of each mesh's groups, as a test gives them.
class CFakeMaterialSource : public CRenderMaterialSource {
public:
    CRenderMaterial* GroupMaterial(const CMesh& mesh, uint32_t group) override;
    std::map<const CMesh*, std::vector<CRenderMaterial*>> m_Groups;
};

// A 16-bit "r5g6b5" texture of w x h texels from a 0xAARRGGBB function of (x, y).
void MakeTexture16(CMemoryImage& image, uint32_t width, uint32_t height,
                   const std::function<uint32_t(uint32_t, uint32_t)>& texel);
// An 8-bit texture with its 35-row lookup image (256 colours of a 0xAARRGGBB function of the
// index, light rows as the texture loader makes them) and texels of a function of (x, y).
void MakeTexture8(CMemoryImage& image, uint32_t width, uint32_t height,
                  const std::function<uint32_t(uint32_t)>& colour,
                  const std::function<uint8_t(uint32_t, uint32_t)>& texel);
// A cube mesh of side `size` with split render vertices and texture coordinates: one group, or
// with several materials one group for every two sides; its materials go to the source.
void BuildRenderCube(CMesh& mesh, float size, const std::vector<CRenderMaterial*>& materials,
                     CFakeMaterialSource& source);
// A grid of columns x rows quads in the plane z = 0 (x and y from 0 to size), one group.
void BuildRenderGrid(CMesh& mesh, int columns, int rows, float size, CRenderMaterial* material,
                     CFakeMaterialSource& source);
