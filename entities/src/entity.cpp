/*
 * Implements the entity: how it is placed, how it carries other entities in slots or on bones, and
 * how it registers watches on its automaton. Carrying works by hanging the carried entity's
 * position frame under an anchor or bone and setting its parent pointer, and detaching undoes both
 * and deactivates it. Area and module flow from the carrier down through everything it carries.
 * Watch lists take over the objects registered in them, and the matching remove methods delete
 * them.
 */
#include "entities/entity.h"

#include "engine3d/proj_shadow.h"
#include "entities/automaton.h"
#include "entities/model.h"
#include "entities/world_link.h"
#include "foundation/anim_marker_callback.h"
#include "half_turn.h"

namespace {

// A quarter turn back about the frame's own X axis: carried entities and the body frame stand
// this way on their anchors.
void TurnUpright(CFrame& frame) {
    frame.Rotate(frame, CQuat::FromAxisAngle(CVector3(1.0f, 0.0f, 0.0f), -kPi / 2.0f));
}

// Watcher byte layout of CAnimMarkerCallback: keep, prefix, on-enter.
bool WatchesEntries(const CAnimMarkerCallback& watcher) {
    return watcher.GetFlag(2) != 0;
}

} // namespace

CEntite::CEntite(CDecorQueries* decorManager, const char* name, int id, GModelBase* model,
                 CSndBank* soundBank, int32_t area, int32_t module, int32_t scalePercent,
                 int32_t radius, int32_t turnRate, int32_t turnRateC, int32_t shade, int32_t shadow)
    : CFrameObject(name, id), m_pModel(model), m_pPositionFrame(&m_Skeleton1.m_Root),
      m_pReferenceFrame(&m_Skeleton1.m_Root), m_pAnchors{&m_Skeleton1.m_Root, &m_Skeleton1.m_Root,
                                                         &m_Skeleton1.m_Root, &m_Skeleton1.m_Root},
      m_pAttachBoneFrame(&m_Skeleton1.m_Root), m_Scale(scalePercent), m_pDecMan(decorManager),
      m_Radius(static_cast<float>(radius)), m_Shade(shade), m_pSoundBank(soundBank), m_Area(area),
      m_pProjShadow(std::make_unique<CProjShadow>(128, 128)), m_Shadow(shadow) {
    m_Module = module;
    // A positive rate is in degrees and is converted, so 90 becomes about 1.5708 radians.
    // Otherwise the model's rate is used, or without a model a quarter turn here and 30 degrees
    // for the second rate.
    m_TurnRate[0] = turnRate > 0 ? static_cast<float>(turnRate) * kPi / 180.0f
                                 : (model ? model->GetRotation() : 1.5707964f);
    m_TurnRate[1] = turnRateC > 0 ? static_cast<float>(turnRateC) * kPi / 180.0f
                                  : (model ? model->GetRotationC() : 0.5235988f);
    if (module == -1) SetActive(false);
}

CEntite::~CEntite() {
    // The unload step: whoever deletes the entity, its voices stop and its groups leave the bank.
    StopSounds();
    ReleaseSounds();
    if (m_pOwnAutomaton) m_pOwnAutomaton->Clear();
    delete m_pOwnAutomaton;
    m_pOwnAutomaton = nullptr;
    // Entities in slots are only released, not deleted; those on bones are deleted too unless
    // their record is marked external.
    for (int slot = 0; slot < kSlotCount; ++slot) DetachSlot(slot);
    DetachAllBoneAttachments();
    // The carrier still points at this entity. Its detach call comes back to reparent and
    // deactivate us, so it has to run while the members released below still exist.
    if (m_pParent) {
        // A carrier keeps us either in a slot or on a bone.
        CEntite* parent = m_pParent;
        if (!parent->DetachEntity(this)) parent->DetachFromBone(this);
        m_pParent = nullptr;
    }
    m_MeshOffsets.clear();
    m_MatInstances.clear();
    m_pSoundSelector.reset();
    m_pProjShadow.reset();
}

void CEntite::DetachAllBoneAttachments() {
    // DetachFromBone deletes the record and so shortens the list, which is why the head is taken
    // anew each time and the record's fields are read beforehand.
    while (CNamedObject* node = m_BoneAttachments.GetHead()) {
        auto* record = static_cast<CBoneAttachment*>(node);
        CEntite* carried = record->m_pEntity;
        const bool external = record->m_External != 0;
        DetachFromBone(carried);
        if (!external) delete carried;
    }
}

void CEntite::SetActive(bool active) {
    CFrameObject::SetActive(active);
    if (active) {
        m_Settled = 0;
        TestShadowMap();
    } else {
        StopSounds();
    }
}

bool CEntite::AttachToSlot(CEntite* entity, int slot) {
    if (!entity || entity == this || slot < 0 || slot >= kSlotCount) return false;
    // Compared by id: if the slot already holds an entity with this id, the call succeeds and
    // changes nothing.
    if (m_pSlots[slot] && m_pSlots[slot]->GetId() == entity->GetId()) return true;
    DetachSlot(slot);
    CFrame& anchor = *m_pAnchors[slot];
    // Placement is done in root coordinates before the frame is hung on the anchor; the quarter
    // turn follows, about the frame's own axis.
    entity->PlaceAt(anchor, true);
    entity->m_pPositionFrame->SetParent(anchor, true);
    entity->m_pParent = this;
    TurnUpright(*entity->m_pPositionFrame);
    entity->SetActive(true);
    // The area goes first because SetModule hands the entity's own area on to whatever it carries.
    entity->m_Area = m_Area;
    entity->SetModule(m_Module);
    entity->m_ColDec = 0;
    entity->m_ColEnt = 0;
    m_pSlots[slot] = entity;
    return true;
}

// The released entity is hung back under the root frame and made inactive. It is not deleted, so
// it stays the caller's to keep or destroy.
bool CEntite::DetachSlot(int slot) {
    if (slot < 0 || slot >= kSlotCount || !m_pSlots[slot]) return false;
    CEntite* carried = m_pSlots[slot];
    m_pSlots[slot] = nullptr;
    carried->m_pPositionFrame->SetParent(RootFrame(), true);
    carried->m_pParent = nullptr;
    carried->SetActive(false);
    return true;
}

bool CEntite::DetachEntity(CEntite* entity) {
    int slot = 0;
    return FindSlot(entity, slot) && DetachSlot(slot);
}

bool CEntite::FindSlot(const CEntite* entity, int& slot) const {
    if (!entity) return false;
    for (int i = 0; i < kSlotCount; ++i) {
        if (m_pSlots[i] == entity) {
            slot = i;
            return true;
        }
    }
    return false;
}

// Differs from AttachToSlot in that the entity's active state is left alone. With external false,
// DetachAllBoneAttachments deletes the entity, so the carrier then owns it.
bool CEntite::AttachToBone(CEntite* entity, const char* boneName, bool external) {
    if (!entity || entity == this) return false;
    CFrame* bone = FindBone(boneName);
    if (!bone) return false;
    // One record per carried entity: a second record would detach (and delete) it twice.
    for (CNamedObject* node : m_BoneAttachments) {
        auto* record = static_cast<CBoneAttachment*>(node);
        if (record->m_pEntity == entity) {
            delete record;
            // The deleted record leaves the list, so the iteration must not go on from it.
            break;
        }
    }
    CFrame& position = *entity->m_pPositionFrame;
    position.SetPosition(RootFrame(), bone->GetPosition(RootFrame()));
    position.SetOrientation(RootFrame(), bone->GetOrientation(RootFrame()));
    entity->RecomputeCollisionCentre();
    entity->InvalidateBounds();
    position.SetParent(*bone, true);
    entity->m_pParent = this;
    TurnUpright(position);
    entity->m_Area = m_Area;
    entity->SetModule(m_Module);
    entity->m_ColDec = 0;
    entity->m_ColEnt = 0;
    m_BoneAttachments.Insert(new CBoneAttachment(entity, bone, external));
    return true;
}

// Frees the record but not the entity, whatever its external mark says; deletion is up to
// DetachAllBoneAttachments.
bool CEntite::DetachFromBone(CEntite* entity) {
    for (CNamedObject* node : m_BoneAttachments) {
        auto* record = static_cast<CBoneAttachment*>(node);
        if (record->m_pEntity != entity) continue;
        delete record;
        entity->m_pPositionFrame->SetParent(RootFrame(), true);
        entity->m_pParent = nullptr;
        entity->SetActive(false);
        return true;
    }
    return false;
}

CFrame* CEntite::FindBone(const char* name) {
    CBoneNode* bone = GetSkeletonInUse().FindBone(name);
    return bone ? &bone->m_Frame : nullptr;
}

void CEntite::PlaceAt(CFrame& frame, bool withOrientation) {
    // Both frames are read and written relative to the root, so they may hang under different
    // parents.
    m_pPositionFrame->SetPosition(RootFrame(), frame.GetPosition(RootFrame()));
    if (withOrientation)
        m_pPositionFrame->SetOrientation(RootFrame(), frame.GetOrientation(RootFrame()));
    RecomputeCollisionCentre();
    InvalidateBounds();
    m_Settled = 0;
}

bool CEntite::PlaceOnBox(int boxId, bool withOrientation) {
    CFrameObject* box = m_pDecMan ? m_pDecMan->FindPositionBox(boxId, -1) : nullptr;
    if (!box) return false;
    PlaceAt(box->m_Frame, withOrientation);
    SetModule(box->m_Module);
    return true;
}

void CEntite::SetModule(int32_t module) {
    // Contacts are dropped only on a real change of module; the rest of the method also runs when
    // the module stays the same.
    if (module != m_Module) m_Contacts.DeleteAll();
    m_Module = module;
    RefreshSoundDistances();
    for (CEntite* carried : m_pSlots) {
        if (!carried) continue;
        carried->m_Area = m_Area;
        // The call recurses, so entities carried by carried entities follow as well.
        carried->SetModule(module);
    }
    for (CNamedObject* node : m_BoneAttachments) {
        CEntite* carried = static_cast<CBoneAttachment*>(node)->m_pEntity;
        carried->m_Area = m_Area;
        carried->SetModule(module);
    }
    // These two only receive results; what counts is whether the module has a frame at all,
    // without which the footprint is not updated.
    CFrame* placement = nullptr;
    float intensity = 0.0f;
    if (m_FootprintEnabled && m_pDecMan && m_pDecMan->GetModuleFrame(module, placement, intensity))
        UpdateFootprint();
    m_Settled = 0;
    TestShadowMap();
}

// An own automaton takes precedence, even during a scene animation. The model's automaton is used
// only outside one, and without a model the result is null.
CAutomate* CEntite::GetAutomaton() const {
    if (m_pOwnAutomaton) return m_pOwnAutomaton;
    if (m_SceneAnim || !m_pModel) return nullptr;
    return m_pModel->GetAutomate();
}

// The watcher's name must be a state of the current automaton. On success the entity's list holds
// the watcher and RemoveStateWatch deletes it; on false it stays with the caller.
bool CEntite::AddStateWatch(CAnimMarkerCallback* watcher) {
    CAutomate* automaton = GetAutomaton();
    if (!watcher || !automaton || !automaton->FindState(watcher->GetName())) return false;
    (WatchesEntries(*watcher) ? m_EnterWatches : m_EndWatches).InsertByKey(watcher);
    return true;
}

// Looks among the end watches first and removes one watcher per call, so an id present in both
// lists needs two calls.
bool CEntite::RemoveStateWatch(int id) {
    CNamedObject* watcher = m_EndWatches.FindById(id);
    if (!watcher) watcher = m_EnterWatches.FindById(id);
    if (!watcher) return false;
    delete watcher;
    return true;
}

bool CEntite::AddPulseWatch(CAnimMarkerCallback* watcher) {
    if (!watcher) return false;
    m_PulseWatches.InsertByKey(watcher);
    return true;
}

bool CEntite::RemovePulseWatch(int id) {
    CNamedObject* watcher = m_PulseWatches.FindById(id);
    if (!watcher) return false;
    delete watcher;
    return true;
}

// Needs an automaton, as state watches do, but does not check the watcher's name against its
// states.
bool CEntite::AddGotoWatch(CAnimMarkerCallback* watcher) {
    if (!watcher || !GetAutomaton()) return false;
    m_GotoWatches.InsertByKey(watcher);
    return true;
}

bool CEntite::RemoveGotoWatch(int id) {
    CNamedObject* watcher = m_GotoWatches.FindById(id);
    if (!watcher) return false;
    delete watcher;
    return true;
}

// Only queues the event, as a new object in m_Events; nothing reacts to it within this call.
void CEntite::PostEvent(int32_t event) {
    m_Events.InsertByKey(new CNamedObject(event, 0));
}
