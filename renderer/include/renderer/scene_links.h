#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine3d/box.h"
#include "engine3d/camera.h"
#include "engine3d/db_file.h"
#include "engine3d/frame.h"
#include "engine3d/light.h"
#include "engine3d/mesh.h"
#include "engine3d/proj_shadow.h"
#include "foundation/string.h"
#include "renderer/render_values.h"

class CDirtyMask;
class CImage;
class CRenderTexture;

// What the scene renderer reads of the world and its entities. The renderer sits below them: the
// world's classes derive from these and fill the records; tests use the fakes of testing/.

// The world's camera: its projection camera and the module it looks at.
class CRenderCamera {
public:
    virtual ~CRenderCamera() = default;
    CCamera m_Camera;
    int32_t m_Module = 0;
};

// The model shared by the entities that use it, as the renderer sees it.
class CRenderModel {
public:
    virtual ~CRenderModel() = default;
    // On every material of the mesh: the flags, alpha 1 - fade, level trunc((1 - fade) x 127.5)
    // and the transparency colour; clears the restored flag.
    virtual void SetMeshFade(int32_t mesh, uint32_t flags, const CVector4& transparency,
                             float fade) = 0;
    // Puts the model's own values back on every material of the mesh; sets the restored flag.
    virtual void RestoreMeshFade(int32_t mesh) = 0;
    // Every mesh's own values back, unless they are already there.
    void RestoreAllMeshFades();

    bool m_Skinned = false;
    bool m_TextureLevels = false; // chooses a mip level per entity
    bool m_HidePositionNode = false;
    bool m_Restored = true;
    int32_t m_MeshCount = 0;
};

// One node of a model instance: its frame, its mesh (or none) and whether it is drawn this frame.
struct CRenderNode {
    CFrame* frame = nullptr;
    CMesh* mesh = nullptr;
    bool visible = false;
};

// An entity's own material state of one mesh of its model.
struct CMeshMaterialState {
    uint32_t flags = 0;
    CVector4 transparency;
    float fade = 0.0f;
};

// An entity or an effect instance as the renderer reads and writes it.
class CRenderEntity {
public:
    virtual ~CRenderEntity() = default;

    // The cached bounding box, in world space.
    virtual const CBox& GetWorldBox() = 0;
    // Turns the billboard nodes toward the camera, when the model asks for it.
    virtual void FaceCamera(CFrame& cameraFrame);
    // The mip level of the entity's textures for this camera (0 without the model's flag).
    virtual void SelectTextureLevel(CCamera& camera);
    // The box of the blob corners placed in the frame.
    virtual void GetBlobBox(CBox& box, CFrame& frame);
    // Links the projected shadow to the cameras and images, aims the projector at the entity and
    // adds the footprint to the mask.
    virtual void SetupProjectedShadow(CCamera& view, CCamera& projector, CDirtyMask& mask,
                                      CImage* target, CImage* depth);

    void ApplyMeshMaterial(int32_t mesh);
    void ApplyAllMeshMaterials();

    int32_t m_Id = 0;
    uint32_t m_VisibleFaces = 0; // bit i: visible in panorama face i; written by the renderer
    CFrame* m_pModelFrame = nullptr;
    std::vector<CRenderNode> m_Nodes;
    std::vector<CMeshBone> m_Skeleton;
    CFrame* m_pPositionFrame = nullptr;
    CRenderModel* m_pModel = nullptr;
    int32_t m_MaterialStateIndex = -1; // 0 or more: the entity carries its own material states
    std::vector<CMeshMaterialState> m_MaterialStates;
    CDbUv m_TexScale{1.0f, 1.0f};
    std::vector<CDbUv> m_TexOffsets;
    uint8_t m_DepthTest = 1;
    uint32_t m_TextureLevel = 0;
    bool m_Tinted = false;
    uint32_t m_Tint = 0xFF808080; // written by the renderer
    bool m_HasShadow = false;
    bool m_ShadowHidden = false; // written by the renderer
    float m_ShadowSize = 1.0f;
    CVector3 m_BlobCorners[4];
    float m_ShadowStrength = 1.0f;
    CProjShadow* m_pProjShadow = nullptr;
};

// The object manager's iteration over what a module shows.
class CRenderObjects {
public:
    virtual ~CRenderObjects() = default;
    // Entities of the module (or modules linked to it), valid and active (any with
    // includeInactive), visible when visibleOnly, and not fixed decor when skipDecor.
    virtual CRenderEntity* FirstEntity(int32_t module, bool visibleOnly, bool skipDecor,
                                       bool includeInactive) = 0;
    virtual CRenderEntity* NextEntity(int32_t module, bool visibleOnly, bool skipDecor,
                                      bool includeInactive) = 0;
    // The same over one list (3: fixed decor).
    virtual CRenderEntity* FirstEntityInList(int32_t list, int32_t module, bool visibleOnly,
                                             bool skipDecor, bool includeInactive) = 0;
    virtual CRenderEntity* NextEntityInList(int32_t list, int32_t module, bool visibleOnly,
                                            bool skipDecor, bool includeInactive) = 0;
    virtual CRenderEntity* FirstFXInstance(int32_t module) = 0;
    virtual CRenderEntity* NextFXInstance(int32_t module) = 0;
    // The folder of the textures: the first path string followed by the second.
    virtual CString GetTextureFolder() = 0;
};

// The decor scene of a module: its meshes as obstacles to light.
class CDecorScene {
public:
    virtual ~CDecorScene() = default;
    // True when no face crosses the segment between the two frames' world positions.
    virtual bool IsLineClear(CFrame& a, CFrame& b) = 0;
};

// The decor manager's queries. Module -1 is the current module.
class CRenderDecor {
public:
    virtual ~CRenderDecor() = default;
    virtual bool GetModuleFrame(int32_t module, CFrame& frame) = 0;
    virtual bool GetShadowLight(int32_t module, CFrame& frame) = 0;
    // Null when the module's decor scene holds no mesh.
    virtual CDecorScene* GetDecorMesh(int32_t module) = 0;
    virtual CLight* GetAmbientLamp(int32_t module) = 0;
    virtual CLight* FirstLamp(int32_t module) = 0;
    virtual CLight* NextLamp(int32_t module) = 0;
    virtual CLight* FirstSLight(int32_t module) = 0;
    virtual CLight* NextSLight(int32_t module) = 0;
    virtual bool HasShadowMap(int32_t module) = 0;
    // False outside the map.
    virtual bool TestShadowMap(const CVector3& point, int32_t module) = 0;
};

// The texture loader: loads a picture of the folder into the texture's memory image (software
// drawing) or its surface, and stores the name. A picture that cannot be loaded leaves the
// texture empty (the loader reports it).
class CTextureLoader {
public:
    virtual ~CTextureLoader() = default;
    virtual void LoadTexture(const char* folder, const char* file, CRenderTexture& texture,
                             bool memoryImage) = 0;
};
