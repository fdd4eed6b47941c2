/*
 * Shows the object manager's entities and models to the renderer through cached views. A walk call
 * takes the next entity from the manager, and View finds or makes its view, copies the entity's
 * present state into it and hands it out. The renderer may change the tint and the shadow-hidden
 * flag in that view; they go back to the entity when the next view is asked for, so the last view
 * handed out has to be followed by one more walk call. Starting an entity walk first drops the
 * views whose owners have left the manager.
 */
#include "world/render_source_objects.h"

#include <set>

#include "engine3d/proj_shadow.h"
#include "entities/entity.h"
#include "entities/model.h"
#include "entities/model_material.h"
#include "panorama/dirty_mask.h"
#include "world/object_manager.h"

namespace {

// The entity marks its shadow's footprint through the projected shadow's mask interface.
class CDirtyMaskPolygons : public CPolygonMask {
public:
    explicit CDirtyMaskPolygons(CDirtyMask& mask) : m_Mask(mask) {}
    void AddPolygon(const CPoint* points, int count) override { m_Mask.AddPolygon(points, count); }

private:
    // Held by reference: the adapter lives just for the one PrepareShadow call, during which the
    // caller's mask exists.
    CDirtyMask& m_Mask;
};

} // namespace

CModelRenderView::CModelRenderView(GModelBase& model) : m_Model(model) {
    Refresh();
}

// Runs again for each entity handed out with this model, so the copies follow changes made to the
// model between two walks.
void CModelRenderView::Refresh() {
    m_Skinned = m_Model.m_AnimatedSkeleton.GetBoneCount() > 0;
    m_TextureLevels = m_Model.m_HasMipMappedTexture != 0;
    m_MeshCount = int32_t(m_Model.m_PartCount);
    m_Restored = m_Model.m_MaterialsUnfaded != 0;
}

// Reaches the model only if it is a GModel; for another kind, or a negative mesh, nothing happens
// and m_Restored keeps its value.
void CModelRenderView::SetMeshFade(int32_t mesh, uint32_t flags, const CVector4& transparency,
                                   float fade) {
    auto* model = dynamic_cast<GModel*>(&m_Model);
    if (!model || mesh < 0) return;
    model->SetMeshFade(uint32_t(mesh), flags,
                       {transparency.x, transparency.y, transparency.z, transparency.w}, fade);
    m_Restored = false;
}

void CModelRenderView::RestoreMeshFade(int32_t mesh) {
    auto* model = dynamic_cast<GModel*>(&m_Model);
    if (!model || mesh < 0) return;
    model->RestoreMeshFade(uint32_t(mesh));
    // The flag is set in the model as well as in the view, because the next Refresh reads
    // m_Restored back from the model.
    m_Model.m_MaterialsUnfaded = 1;
    m_Restored = true;
}

const CBox& CEntityRenderView::GetWorldBox() {
    return m_pEntity->GetWorldBox();
}

void CEntityRenderView::FaceCamera(CFrame& cameraFrame) {
    m_pEntity->OrientSpriteBones(cameraFrame);
}

// The only place that updates m_TextureLevel: Refresh leaves it alone, so the renderer must call
// this before it reads a level for the present camera.
void CEntityRenderView::SelectTextureLevel(CCamera& camera) {
    m_pEntity->SelectDetailLevel(camera);
    m_TextureLevel = uint32_t(m_pEntity->m_DetailLevel);
}

void CEntityRenderView::GetBlobBox(CBox& box, CFrame& frame) {
    box = m_pEntity->GetFootprintBox(frame);
}

void CEntityRenderView::SetupProjectedShadow(CCamera& view, CCamera& projector, CDirtyMask& mask,
                                             CImage* target, CImage* depth) {
    CDirtyMaskPolygons polygons(mask);
    m_pEntity->PrepareShadow(view, projector, polygons, target, depth);
    // Taken again after the call, since the pointer Refresh copied dates from before PrepareShadow
    // ran.
    m_pProjShadow = m_pEntity->m_pProjShadow.get();
}

// The counterpart of Refresh, which reads the same two fields. Other values changed in the view do
// not reach the entity and are lost at the next Refresh.
void CEntityRenderView::Commit() {
    if (!m_pEntity) return;
    m_pEntity->m_Tint = m_Tint;
    m_pEntity->m_InShadow = m_ShadowHidden ? 1 : 0;
}

// Fills the whole view anew, lists included, so nothing is left over from an earlier walk. Nodes
// and skeleton hold addresses of frames inside the entity's bones and are good only while those
// bones stay in place. The model is null for an entity without one.
void CEntityRenderView::Refresh(CEntite& entity, CModelRenderView* model) {
    m_pEntity = &entity;
    m_Id = entity.GetId();
    m_pModel = model;
    if (model) model->Refresh();
    m_pPositionFrame = entity.m_pPositionFrame;
    CSkeleton& parts = entity.m_Skeleton1;
    m_Nodes.clear();
    for (int i = 0; i < parts.GetBoneCount(); ++i) {
        CBoneNode& bone = parts.GetBone(i);
        // Bones without a mesh are left out, so an index into m_Nodes is not a bone index; with
        // meshes on bones 0 and 2, bone 2 becomes node 1.
        if (bone.m_pMesh) m_Nodes.push_back({&bone.m_Frame, bone.m_pMesh, false});
    }
    m_Skeleton.clear();
    CSkeleton& animated = entity.m_Skeleton2;
    for (int i = 0; i < animated.GetBoneCount(); ++i) {
        CBoneNode& bone = animated.GetBone(i);
        // Here each bone gets an entry, so the index does match the bone's index.
        m_Skeleton.push_back({bone.m_Name.c_str(), &bone.m_Frame});
    }
    // The renderer tests a skinned model's world box in this frame; the box is in world space
    // already (the skeleton's root is the positioned frame, which would place it twice).
    m_pModelFrame = &RootFrame();
    m_DepthTest = entity.m_DepthTest;
    m_Tinted = entity.m_Shaded != 0;
    m_TexScale = {entity.m_TexScale[0], entity.m_TexScale[1]};
    m_TexOffsets.clear();
    // The offsets lie flat, two numbers to a pair. Testing i + 1 keeps an empty list out of the
    // loop and ignores an odd last value: five numbers give the pairs (0, 1) and (2, 3).
    for (size_t i = 0; i + 1 < entity.m_MeshOffsets.size(); i += 2)
        m_TexOffsets.push_back({entity.m_MeshOffsets[i], entity.m_MeshOffsets[i + 1]});
    m_HasShadow = entity.m_ProjShadowOn != 0;
    m_pProjShadow = entity.m_pProjShadow.get();
    for (int i = 0; i < 4; ++i) m_BlobCorners[i] = entity.m_Footprint[i];
    m_ShadowSize = entity.m_Width;
    // The light factor is the shadow's strength; the entity's update fades it while the
    // in-shadow byte (the renderer's shadow-hidden flag) is set.
    m_ShadowStrength = entity.m_LightFactor;
    m_ShadowHidden = entity.m_InShadow != 0;
    m_Tint = entity.m_Tint;
    // While an effect plays on the entity its per-mesh records are drawn in place of the
    // model's own material values.
    m_MaterialStateIndex = entity.m_VFX;
    m_MaterialStates.clear();
    for (const auto& node : entity.m_MatInstances) {
        // The cast is unchecked, so m_MatInstances must hold nothing but CMatInstance nodes.
        const auto& instance = static_cast<const CMatInstance&>(*node);
        CMeshMaterialState state;
        state.flags = instance.m_Flags;
        // The instance's colour becomes the state's transparency and its m_Transparency becomes
        // the fade, the same split that SetMeshFade takes as arguments.
        state.transparency.Set(instance.m_Colour.r, instance.m_Colour.g, instance.m_Colour.b,
                               instance.m_Colour.a);
        state.fade = instance.m_Transparency;
        m_MaterialStates.push_back(state);
    }
}

CObjManRenderSource::CObjManRenderSource(ObjMan& objects) : m_Objects(objects) {}
CObjManRenderSource::~CObjManRenderSource() = default;

// Forgetting the view after the commit keeps a second call from writing old values over newer ones
// in the entity.
void CObjManRenderSource::CommitHanded() {
    if (m_pHanded) m_pHanded->Commit();
    m_pHanded = nullptr;
}

CEntityRenderView* CObjManRenderSource::View(CEntite* entity) {
    // Comes before the null test so that the end of a walk still writes back its last entity, and
    // before Refresh, which would overwrite the renderer's changes if the same entity were asked
    // for again.
    CommitHanded();
    if (!entity) return nullptr;
    // The map owns the views through pointers, so one handed out earlier stays where it is when
    // the map grows.
    auto& view = m_Views[entity];
    if (!view) view = std::make_unique<CEntityRenderView>();
    CModelRenderView* model = nullptr;
    if (entity->m_pModel) {
        // Entities that share a model share one model view.
        auto& slot = m_Models[entity->m_pModel];
        if (!slot) slot = std::make_unique<CModelRenderView>(*entity->m_pModel);
        model = slot.get();
    }
    view->Refresh(*entity, model);
    m_pHanded = view.get();
    return view.get();
}

void CObjManRenderSource::DropStaleViews(int32_t module) {
    // A view whose entity left the object manager would point at freed memory. The running
    // effect parts of the module keep theirs: the mask the collection pass wrote in them is read
    // by the mesh pass's walk.
    std::set<const CEntite*> alive;
    for (CEntite* part = m_Objects.FirstFXInstance(module); part;
         part = m_Objects.NextFXInstance(-1))
        alive.insert(part);
    for (int list = 0; list < ObjMan::kEntityListCount; ++list)
        for (CNamedObject* node : m_Objects.GetList(list))
            alive.insert(static_cast<CEntite*>(node));
    for (CNamedObject* node : m_Objects.GetAlterEgos()) alive.insert(static_cast<CEntite*>(node));
    std::erase_if(m_Views, [&](const auto& entry) {
        if (alive.count(entry.first)) return false;
        // The pointer is cleared without a commit, as the entity behind it may be freed already.
        if (entry.second.get() == m_pHanded) m_pHanded = nullptr;
        return true;
    });
    std::set<const GModelBase*> models;
    for (CNamedObject* node : m_Objects.m_Models) models.insert(static_cast<GModelBase*>(node));
    // An entity view may still hold a model view erased here; View sets that pointer afresh before
    // it hands the entity view out again.
    std::erase_if(m_Models, [&](const auto& entry) { return !models.count(entry.first); });
}

CRenderEntity* CObjManRenderSource::FirstEntity(int32_t module, bool visibleOnly, bool skipDecor,
                                                bool includeInactive) {
    // Dropping comes before the walk begins; the Next calls do not drop, so views handed out
    // earlier in the walk stay valid until another entity walk starts.
    DropStaleViews(module);
    return View(m_Objects.FirstEntity(module, visibleOnly, skipDecor, includeInactive));
}

CRenderEntity* CObjManRenderSource::NextEntity(int32_t module, bool visibleOnly, bool skipDecor,
                                               bool includeInactive) {
    return View(m_Objects.NextEntity(module, visibleOnly, skipDecor, includeInactive));
}

CRenderEntity* CObjManRenderSource::FirstEntityInList(int32_t list, int32_t module,
                                                      bool visibleOnly, bool skipDecor,
                                                      bool includeInactive) {
    DropStaleViews(module);
    return View(m_Objects.FirstEntityInList(list, module, visibleOnly, skipDecor, includeInactive));
}

CRenderEntity* CObjManRenderSource::NextEntityInList(int32_t list, int32_t module, bool visibleOnly,
                                                     bool skipDecor, bool includeInactive) {
    return View(m_Objects.NextEntityInList(list, module, visibleOnly, skipDecor, includeInactive));
}

// Unlike the entity walks, this one drops nothing, so views filled by an earlier walk remain.
CRenderEntity* CObjManRenderSource::FirstFXInstance(int32_t module) {
    return View(m_Objects.FirstFXInstance(module));
}

CRenderEntity* CObjManRenderSource::NextFXInstance(int32_t module) {
    return View(m_Objects.NextFXInstance(module));
}

CString CObjManRenderSource::GetTextureFolder() {
    // Joined without a separator, so one of the two strings has to bring it.
    return m_Objects.m_BasePath + m_Objects.m_TextureFolder;
}
