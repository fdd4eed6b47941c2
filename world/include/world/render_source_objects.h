#pragma once

#include <map>
#include <memory>

#include "renderer/scene_links.h"

class CEntite;
class GModelBase;
class ObjMan;

// A model as the renderer reads it: its parts are the meshes, fades go to the model's materials.
class CModelRenderView : public CRenderModel {
public:
    explicit CModelRenderView(GModelBase& model);
    void SetMeshFade(int32_t mesh, uint32_t flags, const CVector4& transparency,
                     float fade) override;
    void RestoreMeshFade(int32_t mesh) override;
    // Takes the model's counts and flags again.
    void Refresh();

    GModelBase& m_Model;
};

// An entity as the renderer reads it, refreshed from the entity each time the walk hands it out:
// the mesh parts of its first skeleton as nodes, the bones of its animated skeleton for skinned
// models, its position frame, tint, shadow, texture transform and, while an effect plays on it
// (VFX not negative), its own material state per mesh. What the renderer writes (the tint and
// the shadow-hidden flag) goes back to the entity by Commit.
class CEntityRenderView : public CRenderEntity {
public:
    const CBox& GetWorldBox() override;
    void FaceCamera(CFrame& cameraFrame) override;
    void SelectTextureLevel(CCamera& camera) override;
    void GetBlobBox(CBox& box, CFrame& frame) override;
    // The entity aims its own projected shadow and marks its footprint in the mask.
    void SetupProjectedShadow(CCamera& view, CCamera& projector, CDirtyMask& mask, CImage* target,
                              CImage* depth) override;
    void Refresh(CEntite& entity, CModelRenderView* model);
    void Commit();

    CEntite* m_pEntity = nullptr;
};

// The object manager's walks as the renderer reads them. Views live as long as the source and
// are dropped when their entity leaves the object manager.
class CObjManRenderSource : public CRenderObjects {
public:
    explicit CObjManRenderSource(ObjMan& objects);
    ~CObjManRenderSource() override;

    CRenderEntity* FirstEntity(int32_t module, bool visibleOnly, bool skipDecor,
                               bool includeInactive) override;
    CRenderEntity* NextEntity(int32_t module, bool visibleOnly, bool skipDecor,
                              bool includeInactive) override;
    CRenderEntity* FirstEntityInList(int32_t list, int32_t module, bool visibleOnly, bool skipDecor,
                                     bool includeInactive) override;
    CRenderEntity* NextEntityInList(int32_t list, int32_t module, bool visibleOnly, bool skipDecor,
                                    bool includeInactive) override;
    // The running parts of the effects.
    CRenderEntity* FirstFXInstance(int32_t module) override;
    CRenderEntity* NextFXInstance(int32_t module) override;
    CString GetTextureFolder() override;

    // The view of an entity of the object manager (made on first use). The view handed out
    // before it is committed first, so the renderer's writes reach their entity before the walk
    // moves on.
    CEntityRenderView* View(CEntite* entity);

private:
    void DropStaleViews(int32_t module);
    void CommitHanded();

    ObjMan& m_Objects;
    std::map<const CEntite*, std::unique_ptr<CEntityRenderView>> m_Views;
    std::map<const GModelBase*, std::unique_ptr<CModelRenderView>> m_Models;
    CEntityRenderView* m_pHanded = nullptr;
};
