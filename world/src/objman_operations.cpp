/*
 * Carries out operations on entities, doors, effects, sounds and exits that callers name by
 * number. A typical method looks the number up, gives false when nothing is found, and otherwise
 * reads or changes a field or forwards to the entity, m_pDecMan or m_pFXMan. Lookups through
 * FindEntityOrPlayer and FindCharacter take -1 as the player; FindEntity gives -1 no such meaning.
 * Exit requests only fill fields that the next Update acts on, and a door approach leaves a
 * remembered door for a state watcher to open later. Distance and facing tests compare frames
 * measured against RootFrame().
 */
#include <algorithm>
#include <cmath>

#include "engine3d/frame.h"
#include "entities/automaton.h"
#include "entities/entity.h"
#include "entities/fx_autonome.h"
#include "entities/fx_callback.h"
#include "entities/fx_manager.h"
#include "foundation/anim_marker_callback.h"
#include "foundation/errors.h"
#include "media/snd_bank.h"
#include "world/door_control.h"
#include "world/module.h"
#include "world/object_manager.h"
#include "world/objman_decor.h"
#include "world/trigger.h"

namespace {

CVector3 WorldPosition(CFrame& frame) {
    return frame.GetPosition(RootFrame());
}

// A faces b within the angle: a's forward direction (0, 0, -1) against the direction to b, from
// a's position or, level, from a's position at b's height. The angle is taken as the degrees
// times 3.14 / 180.
bool Facing(CEntite& a, CEntite& b, float degrees, bool level) {
    CVector3 from = WorldPosition(*a.m_pPositionFrame);
    const CVector3 to = WorldPosition(*b.m_pPositionFrame);
    // Only the direction is levelled. The forward vector keeps its pitch, so an entity that looks
    // up or down still loses part of the angle.
    if (level) from.y = to.y;
    const CVector3 forward = a.m_pPositionFrame->GetOrientation(RootFrame())
                                 .Rotate(CVector3(0.0f, 0.0f, -1.0f))
                                 .Normalize();
    CVector3 direction = to.Sub(from);
    if (direction.LengthSq() > 0.0f) direction = direction.Normalize();
    // Rounding may carry the product of two unit vectors just past 1.
    const float cosine = std::clamp(forward.Dot(direction), -1.0f, 1.0f);
    // With a looking along (0, 0, -1) and b at an offset of (3, 0, -4), the direction is (0.6, 0,
    // -0.8), the cosine 0.8 and the angle about 0.64. Forty degrees become about 0.70, so a faces
    // b.
    return std::acos(cosine) < degrees * 0.017444444444444446f;
}

// The watcher the door approach registers: when the player's automaton reaches the state, the
// object manager opens the door it remembered.
class CDoorApproachWatch : public CAnimMarkerCallback {
public:
    explicit CDoorApproachWatch(ObjMan* objects)
        : CAnimMarkerCallback(0, "pause - give 2", 0, objects, 0, 0, 0) {}
    // The arguments are ignored because the door is not in the call: CheckDoorApproach left it in
    // m_pDoorOpening. The owner has to be the object manager for this cast to hold.
    void Call(int, const char*, int) override {
        static_cast<ObjMan*>(GetOwner())->OpenApproachedDoor();
    }
};

} // namespace

// Searches the characters only, so an id that belongs to another list gives null here although
// FindEntity would find it.
CEntite* ObjMan::FindCharacter(int id) {
    if (id == -1) return GetPlayer();
    return static_cast<CEntite*>(m_Lists[kCharacters].FindById(id));
}

CDoorControl* ObjMan::FindDoor(int door) const {
    return static_cast<CDoorControl*>(m_DoorControls.FindById(door));
}

// State, flags and events.

bool ObjMan::GetEntityModule(int id, int& module) {
    CEntite* entity = FindEntityOrPlayer(id);
    if (!entity) return false;
    // Written only when the entity exists, so on false the caller's variable keeps its earlier
    // value.
    module = entity->m_Module;
    return true;
}

bool ObjMan::SetEntityModule(int id, int module) {
    CEntite* entity = FindEntityOrPlayer(id);
    if (!entity) return false;
    entity->SetModule(module);
    return true;
}

bool ObjMan::GetEntityArea(int id, int& area) {
    CEntite* entity = FindEntityOrPlayer(id);
    if (!entity) return false;
    area = entity->m_Area;
    return true;
}

bool ObjMan::SetEntityArea(int id, int area, int module) {
    CEntite* entity = FindEntityOrPlayer(id);
    if (!entity) return false;
    entity->m_Area = area;
    entity->SetModule(module);
    return true;
}

bool ObjMan::SendEvent(int event, int id) {
    CEntite* entity = FindEntityOrPlayer(id);
    if (!entity) return false;
    entity->PostEvent(event);
    return true;
}

bool ObjMan::ClearEvents(int id) {
    CEntite* entity = FindEntityOrPlayer(id);
    if (!entity) return false;
    entity->m_Events.DeleteAll();
    return true;
}

bool ObjMan::IsStandby(int id) {
    CEntite* entity = FindEntityOrPlayer(id);
    return entity && entity->IsStandby();
}

bool ObjMan::SetActive(int id, bool active) {
    CEntite* entity = FindEntity(id);
    if (!entity) return false;
    entity->SetActive(active);
    return true;
}

bool ObjMan::IsActive(int id) {
    CEntite* entity = FindEntity(id);
    return entity && entity->m_Active;
}

bool ObjMan::SetVisible(int id, bool visible) {
    CEntite* entity = FindEntity(id);
    if (!entity) return false;
    entity->m_Visible = visible ? 1 : 0;
    // An alter ego can be kept under the same id. Giving it the same flag keeps the two alike if
    // they are later swapped.
    if (CNamedObject* alter = m_AlterEgos.FindById(id))
        static_cast<CEntite*>(alter)->m_Visible = visible ? 1 : 0;
    return true;
}

bool ObjMan::IsVisible(int id) {
    CEntite* entity = FindEntity(id);
    return entity && entity->m_Visible;
}

bool ObjMan::IsInTrigger(int id, int triggerId) {
    CEntite* entity = FindEntity(id);
    return entity && m_pDecMan && m_pDecMan->IsInGameTrigger(*entity, triggerId);
}

// A count, not a flag, so locks from several callers nest and each lock needs its own unlock. Two
// locks and one unlock leave 1, which IsLocked still reports as locked. UserLock keeps a separate
// count by the same rule.
bool ObjMan::Lock(int id, bool lock) {
    CEntite* entity = FindEntityOrPlayer(id);
    if (!entity) return false;
    entity->m_LockCount += lock ? 1 : -1;
    return true;
}

bool ObjMan::IsLocked(int id) {
    CEntite* entity = FindEntityOrPlayer(id);
    return entity && entity->m_LockCount != 0;
}

bool ObjMan::UserLock(int id, bool lock) {
    CEntite* entity = FindEntityOrPlayer(id);
    if (!entity) return false;
    entity->m_UserLockCount += lock ? 1 : -1;
    return true;
}

bool ObjMan::IsUserLocked(int id) {
    CEntite* entity = FindEntityOrPlayer(id);
    return entity && entity->m_UserLockCount != 0;
}

bool ObjMan::GetPulse(int id) {
    CEntite* entity = FindEntityOrPlayer(id);
    return entity && entity->m_Pulse;
}

bool ObjMan::IsDead(int id) {
    CEntite* entity = FindEntity(id);
    return entity && entity->m_Dead;
}

bool ObjMan::SetDead(int id) {
    CEntite* entity = FindEntity(id);
    if (!entity) return false;
    entity->m_Dead = 1;
    entity->m_CollisionRefresh = 0;
    entity->m_Settled = 0;
    return true;
}

bool ObjMan::IsTurning(int id) {
    CEntite* entity = FindEntity(id);
    return entity && entity->m_TurnPending;
}

// The name is emptied first, so a failed call leaves an empty string and not an old name. An
// entity with an automaton reports its current state, or an empty name with a true result when it
// has no state; one without an automaton reports its animation.
bool ObjMan::GetStateName(int id, CString& name) {
    name = "";
    CEntite* entity = FindEntity(id);
    if (!entity || !entity->m_AnimLoaded) return false;
    if (entity->GetAutomaton())
        name = entity->m_pState ? entity->m_pState->m_Name.c_str() : "";
    else
        name = entity->m_AnimName;
    return true;
}

bool ObjMan::SetState(int id, const char* name) {
    CEntite* entity = FindEntity(id);
    return entity && name && entity->RunAnimation(name, true);
}

bool ObjMan::SetRandomAnimation(int id, bool random) {
    CEntite* entity = FindEntity(id);
    if (!entity || !entity->GetAutomaton()) return false;
    entity->m_RndAni = random ? 1 : 0;
    return true;
}

// Here -1 means a whole walk and not the player. The walk leaves out inactive entities and others
// that Accepts turns down, and it has its own cursor so that a walk in progress on m_Cursor is not
// disturbed.
bool ObjMan::ResetAnimationTime(int id) {
    if (id == -1) {
        CEntityCursor cursor;
        for (CEntite* entity = FirstEntity(cursor, -1, false, false, false); entity;
             entity = NextEntity(cursor, -1, false, false, false))
            entity->m_AnimTime = -1.0;
        return true;
    }
    CEntite* entity = FindEntity(id);
    if (!entity) return false;
    entity->m_AnimTime = -1.0;
    return true;
}

// Update calls ResolveCollision only for entities with this flag set and m_ColBox clear, so
// turning SetCollideBoxes on suspends that step whatever is set here.
bool ObjMan::SetCollideDecor(int id, bool on) {
    CEntite* entity = FindEntity(id);
    if (!entity) return false;
    entity->m_ColDec = on ? 1 : 0;
    return true;
}

bool ObjMan::SetCollideEntities(int id, bool on) {
    CEntite* entity = FindEntity(id);
    if (!entity) return false;
    entity->m_ColEnt = on ? 1 : 0;
    return true;
}

bool ObjMan::SetCollideBoxes(int id, bool on) {
    CEntite* entity = FindEntity(id);
    if (!entity) return false;
    entity->m_ColBox = on ? 1 : 0;
    return true;
}

// Looks in the contact list of id alone, so a contact recorded only on the other entity is not
// seen. An old contact also counts until Update drops it for distance or because the other entity
// is gone.
bool ObjMan::IsInContact(int id, int otherId) {
    CEntite* entity = FindEntity(id);
    return entity && entity->m_Contacts.FindById(otherId);
}

// Watchers.

bool ObjMan::AddStateWatch(CAnimMarkerCallback* watcher, int id) {
    // The watcher is given up by the caller: it is either handed to the entity or deleted, so the
    // pointer must not be used afterwards. True means that the entity exists, even when it refused
    // the watcher and the watcher was deleted.
    CEntite* entity = FindEntityOrPlayer(id);
    if (!entity) {
        delete watcher;
        return false;
    }
    if (!entity->AddStateWatch(watcher)) delete watcher;
    return true;
}

bool ObjMan::RemoveStateWatch(int watcherId, int id) {
    CEntite* entity = FindEntityOrPlayer(id);
    return entity && entity->RemoveStateWatch(watcherId);
}

// Unlike AddStateWatch and AddGotoWatch, a refusal by the entity gives false here. The watcher is
// deleted on both failure paths.
bool ObjMan::AddPulseWatch(CAnimMarkerCallback* watcher, int id) {
    CEntite* entity = FindEntityOrPlayer(id);
    if (entity && entity->AddPulseWatch(watcher)) return true;
    delete watcher;
    return false;
}

bool ObjMan::RemovePulseWatch(int watcherId, int id) {
    CEntite* entity = FindEntityOrPlayer(id);
    return entity && entity->RemovePulseWatch(watcherId);
}

bool ObjMan::AddGotoWatch(CAnimMarkerCallback* watcher, int id) {
    CEntite* entity = FindEntityOrPlayer(id);
    if (!entity) {
        delete watcher;
        return false;
    }
    if (!entity->AddGotoWatch(watcher)) delete watcher;
    return true;
}

bool ObjMan::RemoveGotoWatch(int watcherId, int id) {
    CEntite* entity = FindEntityOrPlayer(id);
    return entity && entity->RemoveGotoWatch(watcherId);
}

// Placement, orientation and movement.

bool ObjMan::GetEntityFrame(int id, CVector3& position, CQuat& orientation) {
    CEntite* entity = FindEntity(id);
    if (!entity) return false;
    position = entity->m_pPositionFrame->GetPosition(RootFrame());
    orientation = entity->m_pPositionFrame->GetOrientation(RootFrame());
    return true;
}

// Writes m_Frame only and does not call PlaceAt. SyncEntityFrame is the step that passes the new
// frame on to PlaceAt.
bool ObjMan::SetEntityFrame(int id, const CVector3& position, const CQuat& orientation) {
    CEntite* entity = FindEntity(id);
    if (!entity) return false;
    entity->m_Frame.SetPosition(RootFrame(), position);
    entity->m_Frame.SetOrientation(RootFrame(), orientation);
    return true;
}

bool ObjMan::SyncEntityFrame(int id) {
    CEntite* entity = FindEntity(id);
    if (!entity) return false;
    entity->PlaceAt(entity->m_Frame, true);
    return true;
}

// The saved frame is a heap object held by the entity's list until PlayerExits takes one from the
// tail, for an exit that asked to return to a saved position, and deletes it.
bool ObjMan::SavePosition(int id) {
    CEntite* entity = FindEntityOrPlayer(id);
    if (!entity) return false;
    entity->m_SavedPositions.Insert(new CSavedPosition(*entity->m_pPositionFrame));
    return true;
}

bool ObjMan::MoveToBox(int id, int boxId, bool orient) {
    CEntite* entity = FindEntity(id);
    return entity && entity->PlaceOnBox(boxId, orient);
}

bool ObjMan::PlaceAtEntity(int id, int otherId, bool orient) {
    CEntite* entity = FindEntity(id);
    CEntite* other = FindEntity(otherId);
    if (!entity || !other) return false;
    entity->PlaceAt(*other->m_pPositionFrame, orient);
    return true;
}

// TargetObj and TargetBox end here. They take instant before tolerance and this method takes them
// the other way round; int and bool convert silently, so a mixed-up call would still compile.
bool ObjMan::TargetPoint(int id, const CVector3& point, int tolerance, bool instant) {
    CEntite* entity = FindEntity(id);
    return entity && entity->TurnToward(point, tolerance, instant);
}

bool ObjMan::TargetObj(int id, int otherId, bool instant, int tolerance) {
    CEntite* other = FindEntity(otherId);
    if (!other || !FindEntity(id)) return false;
    return TargetPoint(id, WorldPosition(other->GetFrame()), tolerance, instant);
}

bool ObjMan::TargetBox(int id, int boxId, bool instant, int tolerance) {
    CFrameObject* box = m_pDecMan ? m_pDecMan->FindPositionBox(boxId, -1) : nullptr;
    if (!box) return false;
    return TargetPoint(id, WorldPosition(box->GetFrame()), tolerance, instant);
}

bool ObjMan::OrientToPoint(int id, const CVector3& point, int tolerance) {
    CEntite* entity = FindEntity(id);
    return entity && entity->RequestTurn(point, tolerance);
}

bool ObjMan::OrientToObj(int id, int otherId) {
    CEntite* other = FindEntity(otherId);
    if (!other || !FindEntity(id)) return false;
    return OrientToPoint(id, WorldPosition(other->GetFrame()), 20);
}

bool ObjMan::OrientToBox(int id, int boxId) {
    CFrameObject* box = m_pDecMan ? m_pDecMan->FindPositionBox(boxId, -1) : nullptr;
    if (!box) return false;
    return OrientToPoint(id, WorldPosition(box->GetFrame()), 20);
}

bool ObjMan::GotoFrame(int id, CFrame& frame, int distance, bool face) {
    CEntite* entity = FindEntity(id);
    if (!entity) return false;
    // The distance is scaled by m_Unit and 0.001: with m_Unit at 1, a distance of 500 becomes 0.5.
    // The true that follows says only that the entity was found, not that a path exists.
    entity->PlanPath(frame, float(double(distance) * double(m_Unit) * 0.001), face);
    return true;
}

bool ObjMan::GotoBox(int id, int boxId, int distance, bool face) {
    CFrameObject* box = m_pDecMan ? m_pDecMan->FindPositionBox(boxId, -1) : nullptr;
    return box && GotoFrame(id, box->GetFrame(), distance, face);
}

bool ObjMan::GotoEntryBox(int id, int boxId, int distance, bool face) {
    DecBox* box = m_pDecMan ? m_pDecMan->FindEntryBox(boxId, -1) : nullptr;
    return box && GotoFrame(id, box->GetFrame(), distance, face);
}

bool ObjMan::GotoObj(int id, int otherId, int distance, bool face) {
    CEntite* other = FindEntity(otherId);
    return other && GotoFrame(id, other->GetFrame(), distance, face);
}

bool ObjMan::CancelMove(int id) {
    CEntite* entity = FindEntity(id);
    return entity && entity->StopWalking();
}

// Attachments.

bool ObjMan::AttachObject(int holderId, int objectId, int slot) {
    CEntite* holder = FindCharacter(holderId);
    // The objects list is tried first, so an object wins over a character with the same id. Only
    // after that can -1 mean the player as the thing attached.
    CEntite* object = static_cast<CEntite*>(m_Lists[kObjects].FindById(objectId));
    if (!object) object = FindCharacter(objectId);
    return holder && object && holder->AttachToSlot(object, slot);
}

bool ObjMan::DetachObject(int holderId, int slot) {
    CEntite* holder = FindCharacter(holderId);
    return holder && holder->DetachSlot(slot);
}

bool ObjMan::HasAttached(int holderId, int slot) {
    CEntite* holder = FindCharacter(holderId);
    return holder && slot >= 0 && slot < CEntite::kSlotCount && holder->m_pSlots[slot];
}

bool ObjMan::IsHeld(int objectId) {
    auto* object = static_cast<CEntite*>(m_Lists[kObjects].FindById(objectId));
    return object && object->m_pParent;
}

// Doors, fixed decor and exits.

bool ObjMan::OpenDoor(int door, bool open, bool immediate) {
    CDoorControl* control = FindDoor(door);
    if (!control) return false;
    return open ? control->Open(immediate) : control->Close(immediate);
}

bool ObjMan::LockDoor(int door, bool locked) {
    CDoorControl* control = FindDoor(door);
    if (!control) return false;
    control->m_Locked = locked ? 1 : 0;
    return true;
}

bool ObjMan::IsDoorOpen(int door) {
    CDoorControl* control = FindDoor(door);
    return control && control->m_Open;
}

// Starts a door opening in two steps. The door whose trigger holds the player must be closed, have
// nothing pending, share the player's module and be faced. The player then gets a watcher and an
// event, and the door itself opens only when the watcher is called.
void ObjMan::CheckDoorApproach(CEntite* player) {
    if (!player || !m_pDecMan) return;
    CDoorControl* door = nullptr;
    for (CNamedObject* node : m_DoorControls) {
        auto* control = static_cast<CDoorControl*>(node);
        Trigger* trigger = m_pDecMan->FindGameTrigger(control->GetKey(), -1);
        if (trigger && trigger->m_Module == player->m_Module &&
            trigger->Contains(player->GetFrame())) {
            // The first matching door in list order is final: if a later test turns it down, doors
            // with overlapping triggers are not tried.
            door = control;
            break;
        }
    }
    if (!door || door->m_Pending != CDoorControl::kNone || door->m_Open) return;
    if (!door->m_pEntity) return;
    // The facing test of IsFacingNear (distance 0), on these two entities.
    CEntite& doorEntity = *door->m_pEntity;
    if (doorEntity.m_Module != player->m_Module || !Facing(*player, doorEntity, 40.0f, false))
        return;
    // A locked door only brings the player event 56; no watcher is registered and m_pDoorOpening
    // keeps its value.
    if (door->m_Locked) {
        player->PostEvent(56);
        return;
    }
    auto* watch = new CDoorApproachWatch(this);
    // The watcher goes in before the event, so that a state reached through the event finds it
    // registered. If the entity refuses it, it is still owned here and must be deleted.
    if (!player->AddStateWatch(watch)) delete watch;
    player->PostEvent(19);
    m_pDoorOpening = door;
}

bool ObjMan::OpenApproachedDoor() {
    // The door is forgotten once opened, so a second call does nothing until another approach.
    // PlayerExits forgets it too, so a watcher called after a change of area opens nothing.
    if (m_pDoorOpening) {
        m_pDoorOpening->Open(false);
        m_pDoorOpening = nullptr;
    }
    return true;
}

bool ObjMan::EnableFixedDecor(int number, bool enable) {
    // The number is that of a record in the decor manager, not of an entity. The record gives a
    // name, and the name finds the entity in the fixed decor list, so both must carry the same
    // name.
    const CObjectList* records = m_pDecMan ? m_pDecMan->GetFixedDecorObjects() : nullptr;
    CNamedObject* record = records ? records->FindById(number) : nullptr;
    if (!record || !record->GetName()) return false;
    CNamedObject* entity = m_Lists[kFixedDecor].FindByName(record->GetName());
    if (!entity) return false;
    static_cast<CEntite*>(entity)->SetActive(enable);
    return true;
}

bool ObjMan::IsFixedDecorEnabled(int number) {
    const CObjectList* records = m_pDecMan ? m_pDecMan->GetFixedDecorObjects() : nullptr;
    CNamedObject* record = records ? records->FindById(number) : nullptr;
    if (!record || !record->GetName()) return false;
    CNamedObject* entity = m_Lists[kFixedDecor].FindByName(record->GetName());
    return entity && static_cast<CEntite*>(entity)->m_Active;
}

// Only notes the request; PlayerExits carries it out during the next Update, after the player's
// own update. The destination fields are shared with RequestExitToLand, so a later request
// replaces them, and when both flags are set the ZI exit is taken first.
void ObjMan::RequestExitToZI(int area, int entryBox, bool returnToSavedPosition) {
    m_DestinationArea = area;
    m_EntryBox = entryBox;
    m_ReturnToSavedPosition = returnToSavedPosition ? 1 : 0;
    m_PendingExitToZI = 1;
}

void ObjMan::RequestExitToLand(int area, int entryBox) {
    m_DestinationArea = area;
    m_EntryBox = entryBox;
    m_PendingExitToLand = 1;
}

bool ObjMan::RequestExitByVirtTrig(int id) {
    // Works only in an area of kind 2, then turns the trigger's destination into an ordinary land
    // exit request. True means the exit is noted, not that it has happened.
    if (!m_pDecMan || m_pDecMan->GetAreaKind() != 2) return false;
    ExitTrig* trigger = m_pDecMan->FindVirtTrig(id);
    if (!trigger) return false;
    RequestExitToLand(trigger->m_DestinationArea, trigger->m_DestinationBox);
    return true;
}

// Effects.

bool ObjMan::LoadFXAtBox(int link, int boxId, int area, int) {
    CFrameObject* box = nullptr;
    // A negative box number asks for an effect without a box, and LoadEffect then receives null. A
    // number from 0 up must name an existing box.
    if (boxId >= 0) {
        box = m_pDecMan ? m_pDecMan->FindPositionBox(boxId, -1) : nullptr;
        if (!box) {
            WarningMessage("FX #%u :\nboite de position #%u inexistante...", unsigned(link),
                           unsigned(boxId));
            return false;
        }
    }
    return m_pFXMan && m_pFXMan->LoadEffect(link, box, area);
}

bool ObjMan::LoadLinkedFX(int link, int entityId, const char* frame, int) {
    // Searches the characters directly, so -1 is not treated as the player here and entities of
    // other lists are refused with the warning. LinkFX accepts both.
    auto* entity = static_cast<CEntite*>(m_Lists[kCharacters].FindById(entityId));
    if (!entity) {
        WarningMessage("FX #%u :\nentité associée #%u inexistante...", unsigned(link),
                       unsigned(entityId));
        return false;
    }
    return m_pFXMan && m_pFXMan->LoadLinkedEffect(link, entity, frame, true);
}

bool ObjMan::LoadFXOnEntity(int link, int entityId, int) {
    auto* entity = static_cast<CEntite*>(m_Lists[kCharacters].FindById(entityId));
    if (!entity) {
        WarningMessage("FX #%u :\nentité associée #%u inexistante...", unsigned(link),
                       unsigned(entityId));
        return false;
    }
    return m_pFXMan && m_pFXMan->LoadEffectOnEntity(link, entity);
}

bool ObjMan::LoadFloatingFX(int link) {
    return m_pFXMan && m_pFXMan->LoadEffect(link, nullptr, -1);
}
// This call and the ones below give false when there is no effect manager, so false from IsFXDone
// does not prove that an effect is still running.
bool ObjMan::UnloadFX(int link) {
    return m_pFXMan && m_pFXMan->UnloadEffect(link);
}
bool ObjMan::StartFX(int link) {
    return m_pFXMan && m_pFXMan->StartEffect(link);
}
bool ObjMan::StopFX(int link) {
    return m_pFXMan && m_pFXMan->StopEffect(link);
}
bool ObjMan::PauseFX(int link) {
    return m_pFXMan && m_pFXMan->PauseEffect(link);
}
bool ObjMan::ResumeFX(int link) {
    return m_pFXMan && m_pFXMan->ResumeEffect(link);
}
bool ObjMan::IsFXDone(int link) {
    return m_pFXMan && m_pFXMan->IsEffectDone(link);
}
bool ObjMan::IsFXLoaded(int link) {
    return m_pFXMan && m_pFXMan->IsEffectLoaded(link);
}
bool ObjMan::UnlinkFX(int link) {
    return m_pFXMan && m_pFXMan->UnlinkEffect(link);
}
bool ObjMan::GetFXEntityArea(int link, int& area) {
    return m_pFXMan && m_pFXMan->GetEffectArea(link, area);
}

bool ObjMan::LinkFX(int link, int entityId, const char* frame, bool follow) {
    CEntite* entity = FindEntityOrPlayer(entityId);
    return entity && m_pFXMan && m_pFXMan->LinkEffect(link, entity, frame, follow);
}

bool ObjMan::AddFXCallback(FXCallback* callback) {
    // The caller gives up the callback with this call. It is deleted here when it cannot be added,
    // so it must come from new.
    if (m_pFXMan && m_pFXMan->AddCallback(callback)) return true;
    delete callback;
    return false;
}

bool ObjMan::RemoveFXCallback(int callbackId, int link) {
    return m_pFXMan && m_pFXMan->RemoveCallback(callbackId, link);
}

CEntite* ObjMan::FirstFXInstance(int module) {
    return m_pFXMan ? m_pFXMan->FirstVisiblePart(module) : nullptr;
}

CEntite* ObjMan::NextFXInstance(int module) {
    return m_pFXMan ? m_pFXMan->NextVisiblePart(module) : nullptr;
}

// Sound, map and relations.

namespace {

bool PlayAt(CSndVoice* voice, const CVector3& position, bool play) {
    if (!voice || !voice->GetBuffer()) return false;
    // A voice that is not a CSndVoice3D is played without a position. The position is set before
    // Play so that the sound starts in its place.
    if (auto* positional = dynamic_cast<CSndVoice3D*>(voice))
        positional->SetPosition(position, true);
    if (play) voice->Play(0);
    return true;
}

} // namespace

bool ObjMan::PlaySoundAtEntity(CSndVoice* voice, int id, bool play) {
    CEntite* entity = FindEntity(id);
    return entity && PlayAt(voice, WorldPosition(*entity->m_pPositionFrame), play);
}

bool ObjMan::PlaySoundAtBox(CSndVoice* voice, int boxId, bool play) {
    CFrameObject* box = m_pDecMan ? m_pDecMan->FindPositionBox(boxId, -1) : nullptr;
    return box && PlayAt(voice, WorldPosition(box->GetFrame()), play);
}

bool ObjMan::GetMapPosition(int id, int width, int height, int& x, int& y, int& heading,
                            bool wholeArea) {
    CEntite* entity = FindEntityOrPlayer(id);
    if (!entity || !m_pDecMan) return false;
    float px = 0.0f, py = 0.0f, angle = 0.0f;
    if (!m_pDecMan->GetMapPosition(WorldPosition(*entity->m_pPositionFrame),
                                   entity->m_pPositionFrame->GetOrientation(RootFrame()), width,
                                   height, px, py, angle, wholeArea))
        return false;
    // The casts drop the fraction, so 12.9 becomes 12. An angle of 2.0 radians is about 114.6
    // degrees and gives a heading of 114.
    x = int(px);
    y = int(py);
    heading = int(angle * 180.0f / 3.1415927f);
    return true;
}

// a and b are set even when the result is false and may then be null, so callers must test the
// result before using them.
bool ObjMan::SameModule(int id, int otherId, CEntite*& a, CEntite*& b) {
    a = FindEntity(id);
    b = FindEntity(otherId);
    return a && b && a->m_Module == b->m_Module;
}

bool ObjMan::GetDistance(int id, int otherId, float& distance) {
    CEntite *a, *b;
    // Entities in different modules, or with either one inactive, have no distance: the result is
    // false and distance keeps its old value. IsFacing does not look at m_Active.
    if (!SameModule(id, otherId, a, b) || !a->m_Active || !b->m_Active) return false;
    const CVector3 d = WorldPosition(*a->m_pPositionFrame).Sub(WorldPosition(*b->m_pPositionFrame));
    distance = std::sqrt(d.LengthSq());
    return true;
}

bool ObjMan::IsFacing(int id, int otherId, float degrees, bool level) {
    CEntite *a, *b;
    return SameModule(id, otherId, a, b) && Facing(*a, *b, degrees, level);
}

bool ObjMan::HasSameOrientation(int id, int otherId, float tolerance) {
    CEntite *a, *b;
    if (!SameModule(id, otherId, a, b)) return false;
    const CQuat qa = a->m_pPositionFrame->GetOrientation(RootFrame());
    const CQuat qb = b->m_pPositionFrame->GetOrientation(RootFrame());
    // A quaternion and its negative describe the same rotation, hence the absolute value. For unit
    // quaternions, turns 60 degrees apart have a dot product of about 0.866, which leaves 0.134 to
    // compare with the tolerance.
    return 1.0f - std::fabs(qa.Dot(qb)) < tolerance;
}

bool ObjMan::IsFacingNear(int id, int otherId, float distance, bool level) {
    // A distance of 0 means no limit, and then inactive entities can pass as well because
    // GetDistance is not called. Otherwise the gap must be strictly smaller: 5 against a limit of
    // 5 fails.
    if (distance != 0.0f) {
        float d = 0.0f;
        if (!GetDistance(id, otherId, d) || !(d < distance)) return false;
    }
    return IsFacing(id, otherId, 40.0f, level);
}

bool ObjMan::AreFacingEachOther(int id, int otherId, float distance, bool level) {
    if (distance != 0.0f) {
        float d = 0.0f;
        if (!GetDistance(id, otherId, d) || !(d < distance)) return false;
    }
    // The distance is the same both ways and needs one test, but facing is not: each must have the
    // other within 40 degrees.
    return IsFacing(id, otherId, 40.0f, level) && IsFacing(otherId, id, 40.0f, level);
}

bool ObjMan::IsAlignedNear(int id, int otherId, float distance) {
    if (distance != 0.0f) {
        float d = 0.0f;
        if (!GetDistance(id, otherId, d) || !(d < distance)) return false;
    }
    return HasSameOrientation(id, otherId, 40.0f);
}
