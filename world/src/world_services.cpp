/*
 * Carries out service requests on a CWorld held by reference, passing each to the world itself or
 * to its camera, timer, decor or object manager. Ids arrive here largely as unsigned numbers while
 * the engine works with signed ones, so Id converts them on the way in and a cast converts them on
 * the way out. Where a query fills a reference, the work goes through a local and the caller's
 * variable changes only on success. Effect watchers are wrapped in an owning adapter before they
 * are filed, and sound ports are turned into media voices before they are played.
 */
#include "world/world_services.h"

#include "entities/entity.h"
#include "entities/fx_callback.h"
#include "foundation/anim_marker_callback.h"
#include "foundation/task.h"
#include "shell/audio_services_media.h"
#include "world/object_manager.h"
#include "world/world.h"

#include <memory>

namespace {

// Ids of the engine's unsigned form: -1 stays -1.
int Id(unsigned value) {
    // With 32-bit integers, 7 stays 7 and 4294967295 becomes -1. An unsigned value meant as "none"
    // therefore reaches the engine as the -1 it started from.
    return static_cast<int>(value);
}

// An engine watcher filed with the effects: called once with the watched link, then deleted
// with the callback that owns it.
class CFXWatch : public FXCallback {
public:
    // The base class is built first and reads the watcher's value and id through the raw pointer,
    // so the watcher must not be null. The id copied here is the number by which the callback can
    // later be named for removal.
    CFXWatch(CAnimMarkerCallback* watcher, int link, double seconds)
        : FXCallback(link, seconds, false, watcher->GetValue(), watcher->GetId()),
          m_pWatcher(watcher) {}
    // The watcher's call also takes a text, which effects do not supply, so an empty one is passed
    // between the key and the argument.
    void Call(int key, int argument) override { m_pWatcher->Call(key, "", argument); }

private:
    // Ownership moves here on construction: the watcher dies with this object, so whoever passed
    // it in must not delete it as well.
    std::unique_ptr<CAnimMarkerCallback> m_pWatcher;
};

} // namespace

bool CWorldServiceLink::HasCamera() {
    return m_World.HasCamera();
}
int CWorldServiceLink::Step() {
    return m_World.Step();
}
// A quest of 4294967295 reaches the world as -1; whether that is accepted is decided by the world,
// and its result is returned unchanged.
bool CWorldServiceLink::LoadDecor(unsigned quest, bool enter) {
    return m_World.LoadDecor(Id(quest), enter);
}
bool CWorldServiceLink::EnterArea(unsigned area, bool keepNew, bool keepPrevious) {
    return m_World.EnterArea(Id(area), keepNew, keepPrevious);
}
int CWorldServiceLink::GetPlayerID() {
    return m_World.GetPlayerID();
}
bool CWorldServiceLink::SetPlayer(int entity) {
    return m_World.SetPlayer(entity);
}
bool CWorldServiceLink::GetFirstEntryBox(unsigned module, unsigned& box) {
    // The world fills a signed id. It is copied to box only after success, so a caller may preload
    // box with a default and keep it when the module gives no entry box.
    int id = 0;
    if (!m_World.GetFirstEntryBox(Id(module), id)) return false;
    box = static_cast<unsigned>(id);
    return true;
}
bool CWorldServiceLink::TrackEntity(int entity) {
    return m_World.TrackEntity(entity);
}
void CWorldServiceLink::SetActionFlag() {
    // The request is a plain flag on the world, and raising it twice before it is read is the same
    // as raising it once.
    m_World.m_DoorRequest = 1;
}
void CWorldServiceLink::SetAreaEnteredFlag() {
    // This is the flag that CGameWorld::RequestFrameCapture also sets, so the two requests merge
    // into one if both come before the world handles it.
    m_World.m_ArrivalCapturePending = 1;
}
bool CWorldServiceLink::GetTargetID(int& entity) {
    return m_World.GetTargetID(entity);
}
// Camera commands return the camera part's own result. The set number is passed as it is, without
// the conversion the camera id gets.
bool CWorldServiceLink::EnableCamera(unsigned camera, int set) {
    return m_World.GetCameraCommands().EnableCamera(Id(camera), set);
}
bool CWorldServiceLink::DisableCamera(unsigned camera, int set) {
    return m_World.GetCameraCommands().DisableCamera(Id(camera), set);
}
bool CWorldServiceLink::ForceCamera(unsigned camera, int set, bool reaim) {
    return m_World.GetCameraCommands().ForceCamera(Id(camera), set, reaim);
}
bool CWorldServiceLink::UnlockCamera() {
    return m_World.GetCameraCommands().UnlockCamera();
}
bool CWorldServiceLink::FixCamera() {
    return m_World.GetCameraCommands().FixCamera();
}
bool CWorldServiceLink::LockCamera() {
    return m_World.GetCameraCommands().LockCamera();
}
bool CWorldServiceLink::UnfixCamera() {
    return m_World.GetCameraCommands().UnfixCamera();
}
// Locked and fixed are asked about separately and have their own pairs of commands: LockCamera
// with UnlockCamera, and FixCamera with UnfixCamera. Undoing one should not be taken as undoing
// the other.
bool CWorldServiceLink::IsCameraLocked() {
    return m_World.GetCameraCommands().IsCameraLocked();
}
bool CWorldServiceLink::IsCameraFixed() {
    return m_World.GetCameraCommands().IsCameraFixed();
}
bool CWorldServiceLink::IsCameraActive(unsigned camera) {
    return m_World.GetCameraCommands().IsCameraActive(Id(camera));
}
bool CWorldServiceLink::IsCameraTrigActive(unsigned trigger) {
    return m_World.GetCameraCommands().IsCameraTrigActive(Id(trigger));
}
bool CWorldServiceLink::EnableCameraTrig(unsigned trigger, int set) {
    return m_World.GetCameraCommands().EnableCameraTrig(Id(trigger), set);
}
bool CWorldServiceLink::DisableCameraTrig(unsigned trigger, int set) {
    return m_World.GetCameraCommands().DisableCameraTrig(Id(trigger), set);
}
// Here true means defer. CGameWorld::RetargetCamera has the opposite sense, so a call moved from
// one to the other needs its argument inverted.
bool CWorldServiceLink::RetargetCamera(bool defer) {
    return m_World.GetCameraCommands().RetargetCamera(defer);
}

// Timer ids are unsigned here and signed in CGameWorld, but both end as the same signed number: 5
// here and 5 there name the same timer when the two objects share one world.
bool CWorldServiceLink::AddTimer(unsigned id) {
    return m_World.GetTimers().AddTimer(Id(id));
}
bool CWorldServiceLink::DeleteTimer(unsigned id) {
    return m_World.GetTimers().DeleteTimer(Id(id));
}
bool CWorldServiceLink::StartTimer(unsigned id) {
    return m_World.GetTimers().StartTimer(Id(id));
}
bool CWorldServiceLink::StopTimer(unsigned id) {
    return m_World.GetTimers().StopTimer(Id(id));
}
// Pausing names a source as well as a timer, and ContinueTimer takes one too. IsTimerPaused asks
// by timer alone and does not tell which source is involved.
bool CWorldServiceLink::PauseTimer(unsigned id, int source) {
    return m_World.GetTimers().PauseTimer(Id(id), source);
}
bool CWorldServiceLink::ContinueTimer(unsigned id, int source) {
    return m_World.GetTimers().ContinueTimer(Id(id), source);
}
int CWorldServiceLink::GetTimerValue(unsigned id) {
    return m_World.GetTimers().GetTimerValue(Id(id));
}
bool CWorldServiceLink::IsTimerActive(unsigned id) {
    return m_World.GetTimers().IsTimerActive(Id(id));
}
bool CWorldServiceLink::IsTimerPaused(unsigned id) {
    return m_World.GetTimers().IsTimerPaused(Id(id));
}

bool CWorldServiceLink::GetAreaKind(int& kind) {
    const CDecMan& decor = m_World.GetDecorManager();
    // Without an area there is no kind to read, so the method fails and leaves kind untouched.
    // This lets a caller tell "no area" from a kind of 0, which CGameWorld::GetAreaKind cannot do.
    if (!decor.GetArea()) return false;
    kind = decor.GetAreaKind();
    return true;
}
bool CWorldServiceLink::SetParentLand(unsigned landscape) {
    CDecMan& decor = m_World.GetDecorManager();
    // The parent landscape is accepted only while an area of kind 3 is present. The area test must
    // come first, since the kind is read only once an area is known to exist. On refusal the
    // stored parent stays as it was.
    if (!decor.GetArea() || decor.GetAreaKind() != 3) return false;
    // The field is written directly, with no check that the landscape id exists.
    decor.m_ParentLand = Id(landscape);
    return true;
}

bool CWorldServiceLink::GetAreaID(unsigned& area) {
    // As in the other id queries, a signed local takes the result and area is written only when
    // the decor manager succeeds.
    int id = 0;
    if (!m_World.GetDecorManager().GetAreaID(id)) return false;
    area = static_cast<unsigned>(id);
    return true;
}
void CWorldServiceLink::SetKeepArea(bool keep) {
    m_World.GetDecorManager().SetKeepArea(keep);
}
void CWorldServiceLink::NotifyAreaEntered() {
    m_World.GetDecorManager().NotifyAreaEntered();
}
bool CWorldServiceLink::IsVirtTrigActive(unsigned id) {
    return m_World.GetDecorManager().IsVirtTrigActive(Id(id));
}
// The on flag serves both directions, so there is no separate disabling method. IsColliObjActive
// reads the state back by the same id.
bool CWorldServiceLink::SetColliObjActive(unsigned id, bool on) {
    return m_World.GetDecorManager().EnableCollisionObject(Id(id), on);
}
bool CWorldServiceLink::IsColliObjActive(unsigned id) {
    return m_World.GetDecorManager().IsCollisionObjectActive(Id(id));
}
bool CWorldServiceLink::SetDecorSoundActive(unsigned id, bool on) {
    return m_World.GetDecorManager().EnableSound(Id(id), on);
}
bool CWorldServiceLink::IsDecorSoundActive(unsigned id) {
    return m_World.GetDecorManager().IsSoundEnabled(Id(id));
}
// The kind of trigger is chosen by the method, not by the id: ZI, module, landscape and teleport
// triggers each go to their own decor call. Pass an id to the method of its own kind, and use the
// matching query below to read it back.
bool CWorldServiceLink::EnableZITrigger(unsigned id, bool on) {
    return m_World.GetDecorManager().EnableZITrigger(Id(id), on);
}
bool CWorldServiceLink::EnableModuleTrigger(unsigned id, bool on) {
    return m_World.GetDecorManager().EnableModuleTrigger(Id(id), on);
}
bool CWorldServiceLink::EnableLandTrigger(unsigned id, bool on) {
    return m_World.GetDecorManager().EnableLandTrigger(Id(id), on);
}
bool CWorldServiceLink::EnableTeleportTrigger(unsigned id, bool on) {
    return m_World.GetDecorManager().EnableTeleportTrigger(Id(id), on);
}
bool CWorldServiceLink::IsZITriggerEnabled(unsigned id) {
    return m_World.GetDecorManager().IsZITriggerActive(Id(id));
}
bool CWorldServiceLink::IsModuleTriggerEnabled(unsigned id) {
    return m_World.GetDecorManager().IsModuleTriggerActive(Id(id));
}
bool CWorldServiceLink::IsLandTriggerEnabled(unsigned id) {
    return m_World.GetDecorManager().IsLandTriggerActive(Id(id));
}
bool CWorldServiceLink::IsTeleportTriggerEnabled(unsigned id) {
    return m_World.GetDecorManager().IsTeleportTriggerActive(Id(id));
}

// Reduces the lookup to a yes or no. HasAlterEgo and GetEntityName use the same lookup, so they
// accept the same entity numbers.
bool CWorldServiceLink::FindEntity(int entity) {
    return m_World.GetObjectManager().FindEntityOrPlayer(entity) != nullptr;
}
bool CWorldServiceLink::LoadPerso(unsigned id, unsigned box, unsigned area, int flag) {
    return m_World.GetObjectManager().LoadPerso(Id(id), Id(box), Id(area), flag);
}
// The box is a signed number here and goes down unconverted, whereas LoadPerso takes it unsigned
// and converts it. A caller can therefore write a negative box directly in this call.
bool CWorldServiceLink::LoadObjet(unsigned id, int box, int flag) {
    return m_World.GetObjectManager().LoadObjet(Id(id), box, flag);
}
bool CWorldServiceLink::UnloadEntity(int list, int entity) {
    return m_World.GetObjectManager().UnloadEntity(list, entity);
}
bool CWorldServiceLink::HasAlterEgo(int entity) {
    const CEntite* found = m_World.GetObjectManager().FindEntityOrPlayer(entity);
    // False covers two cases, an entity that was not found and one whose m_AlterEgo is 0. Call
    // FindEntity first if the difference matters.
    return found && found->m_AlterEgo != 0;
}
bool CWorldServiceLink::GetEntityName(int entity, CString& name) {
    const CEntite* found = m_World.GetObjectManager().FindEntityOrPlayer(entity);
    if (!found) return false;
    // A null name is replaced before the assignment, so an unnamed entity still gives true. False
    // means only that the entity was not found.
    name = found->GetName() ? found->GetName() : "";
    return true;
}
bool CWorldServiceLink::GetEntityArea(int entity, unsigned& area) {
    int id = 0;
    // Failure leaves area as the caller set it, and GetEntityModule treats module the same way.
    if (!m_World.GetObjectManager().GetEntityArea(entity, id)) return false;
    area = static_cast<unsigned>(id);
    return true;
}
bool CWorldServiceLink::GetEntityModule(int entity, unsigned& module) {
    int id = 0;
    if (!m_World.GetObjectManager().GetEntityModule(entity, id)) return false;
    module = static_cast<unsigned>(id);
    return true;
}
bool CWorldServiceLink::GetEntityFrame(int entity, CEntityFrame& frame) {
    CVector3 position;
    CQuat orientation;
    // Position and orientation are read into locals first, so a failed lookup never leaves the
    // caller with a half-filled frame.
    if (!m_World.GetObjectManager().GetEntityFrame(entity, position, orientation)) return false;
    frame.m_Position[0] = position.x;
    frame.m_Position[1] = position.y;
    frame.m_Position[2] = position.z;
    // The rotation is stored with w last, in slot 3. CGameWorld::SetEntityFrame hands the slots
    // back in the same index order, so changing the order here would turn restored entities the
    // wrong way.
    frame.m_Rotation[0] = orientation.x;
    frame.m_Rotation[1] = orientation.y;
    frame.m_Rotation[2] = orientation.z;
    frame.m_Rotation[3] = orientation.w;
    return true;
}
bool CWorldServiceLink::SaveEntityFrame(int entity) {
    return m_World.GetObjectManager().SavePosition(entity);
}
bool CWorldServiceLink::PlaceAtEntity(int entity, int target, bool flag) {
    return m_World.GetObjectManager().PlaceAtEntity(entity, target, flag);
}
bool CWorldServiceLink::MoveToBox(int entity, unsigned box, int flag) {
    // Any nonzero flag counts as true, so 1, 2 and -1 all have the same effect.
    return m_World.GetObjectManager().MoveToBox(entity, Id(box), flag != 0);
}
bool CWorldServiceLink::IsActive(int entity) {
    return m_World.GetObjectManager().IsActive(entity);
}
bool CWorldServiceLink::SetActive(int entity, bool on) {
    return m_World.GetObjectManager().SetActive(entity, on);
}
bool CWorldServiceLink::IsVisible(int entity) {
    return m_World.GetObjectManager().IsVisible(entity);
}
bool CWorldServiceLink::SetVisible(int entity, bool on) {
    return m_World.GetObjectManager().SetVisible(entity, on);
}
bool CWorldServiceLink::SetCollideDecor(int entity, bool on) {
    return m_World.GetObjectManager().SetCollideDecor(entity, on);
}
bool CWorldServiceLink::SetCollideEntities(int entity, bool on) {
    return m_World.GetObjectManager().SetCollideEntities(entity, on);
}
bool CWorldServiceLink::SetCollideBoxes(int entity, bool on) {
    return m_World.GetObjectManager().SetCollideBoxes(entity, on);
}
bool CWorldServiceLink::SetDead(int entity) {
    return m_World.GetObjectManager().SetDead(entity);
}
bool CWorldServiceLink::IsLocked(int entity) {
    return m_World.GetObjectManager().IsLocked(entity);
}
// Lock and UserLock go to separate manager calls and are read back by separate queries, IsLocked
// and IsUserLocked. Use the query that belongs to the lock that was set.
bool CWorldServiceLink::Lock(int entity, bool on) {
    return m_World.GetObjectManager().Lock(entity, on);
}
bool CWorldServiceLink::IsDead(int entity) {
    return m_World.GetObjectManager().IsDead(entity);
}
bool CWorldServiceLink::UserLock(int entity, bool on) {
    return m_World.GetObjectManager().UserLock(entity, on);
}
bool CWorldServiceLink::IsUserLocked(int entity) {
    return m_World.GetObjectManager().IsUserLocked(entity);
}
bool CWorldServiceLink::HasAttached(int holder, int slot) {
    return m_World.GetObjectManager().HasAttached(holder, slot);
}
bool CWorldServiceLink::IsHeld(unsigned object) {
    return m_World.GetObjectManager().IsHeld(Id(object));
}
bool CWorldServiceLink::OrientToObj(int entity, int other) {
    return m_World.GetObjectManager().OrientToObj(entity, other);
}
// The distance is a length, not an id, but needs the same change from unsigned to signed. Very
// large values would turn negative: 4294967295 arrives as -1.
bool CWorldServiceLink::GotoBox(int entity, unsigned box, unsigned distance, bool face) {
    return m_World.GetObjectManager().GotoBox(entity, Id(box), Id(distance), face);
}
bool CWorldServiceLink::GotoEntryBox(int entity, unsigned box, unsigned distance, bool face) {
    return m_World.GetObjectManager().GotoEntryBox(entity, Id(box), Id(distance), face);
}
bool CWorldServiceLink::GotoObj(int entity, int other, unsigned distance, bool face) {
    return m_World.GetObjectManager().GotoObj(entity, other, Id(distance), face);
}
bool CWorldServiceLink::IsStandby(int entity) {
    return m_World.GetObjectManager().IsStandby(entity);
}
bool CWorldServiceLink::ClearEvents(int entity) {
    return m_World.GetObjectManager().ClearEvents(entity);
}
// The watcher is added by pointer but removed by its id together with the entity, so the caller
// must remember the id. State, pulse and goto watches each have their own removal call.
bool CWorldServiceLink::AddStateWatch(CAnimMarkerCallback* watcher, int entity) {
    return m_World.GetObjectManager().AddStateWatch(watcher, entity);
}
bool CWorldServiceLink::RemoveStateWatch(int watcherId, int entity) {
    return m_World.GetObjectManager().RemoveStateWatch(watcherId, entity);
}
bool CWorldServiceLink::AddPulseWatch(CAnimMarkerCallback* watcher, int entity) {
    return m_World.GetObjectManager().AddPulseWatch(watcher, entity);
}
bool CWorldServiceLink::RemovePulseWatch(int watcherId, int entity) {
    return m_World.GetObjectManager().RemovePulseWatch(watcherId, entity);
}
bool CWorldServiceLink::AddGotoWatch(CAnimMarkerCallback* watcher, int entity) {
    return m_World.GetObjectManager().AddGotoWatch(watcher, entity);
}
bool CWorldServiceLink::RemoveGotoWatch(int watcherId, int entity) {
    return m_World.GetObjectManager().RemoveGotoWatch(watcherId, entity);
}
bool CWorldServiceLink::AddFXCallback(CAnimMarkerCallback* watcher, unsigned fx, double seconds) {
    // The object manager files FXCallback objects, not marker watchers, so the watcher is wrapped
    // first. After this call the adapter owns it and the caller must not delete it. The effect id
    // becomes the callback's link.
    return m_World.GetObjectManager().AddFXCallback(new CFXWatch(watcher, Id(fx), seconds));
}
bool CWorldServiceLink::RemoveFXCallback(int watcherId, unsigned fx) {
    // The id to give is that of the original watcher, since CFXWatch passes it on to its base
    // class.
    return m_World.GetObjectManager().RemoveFXCallback(watcherId, Id(fx));
}
bool CWorldServiceLink::IsInTrigger(int entity, unsigned trigger) {
    return m_World.GetObjectManager().IsInTrigger(entity, Id(trigger));
}
bool CWorldServiceLink::GetDistance(int entity, int other, float& distance) {
    return m_World.GetObjectManager().GetDistance(entity, other, distance);
}
// Checks that two entities are turned the same way, after an optional distance limit. The cheaper
// refusal comes first: when the limit fails, the orientation is not compared.
bool CWorldServiceLink::IsOrientedAs(int entity, int other, float maxDistance, float tolerance) {
    ObjMan& objects = m_World.GetObjectManager();
    float distance = 0.0f;
    // A maxDistance of 0 switches the limit off, and the distance is then not even asked for.
    // Otherwise it must be known and strictly smaller: with a limit of 5, a distance of 4.9 goes
    // on to the orientation test and exactly 5 is refused. Writing the test as a negated "less
    // than" also refuses a distance that is not a number.
    if (maxDistance != 0.0f &&
        (!objects.GetDistance(entity, other, distance) || !(distance < maxDistance)))
        return false;
    return objects.HasSameOrientation(entity, other, tolerance);
}
bool CWorldServiceLink::IsOrientedTo(int entity, int other, float maxDistance, float degrees) {
    ObjMan& objects = m_World.GetObjectManager();
    float distance = 0.0f;
    // Same rule as in IsOrientedAs: 0 means no limit, an unknown distance fails, and a distance
    // equal to the limit fails.
    if (maxDistance != 0.0f &&
        (!objects.GetDistance(entity, other, distance) || !(distance < maxDistance)))
        return false;
    // Tests one direction only, from entity towards other. Swapping the two can change the answer;
    // IsFaceToFace is the call that deals with both.
    return objects.IsFacing(entity, other, degrees, false);
}
bool CWorldServiceLink::IsFaceToFace(int entity, int other, float maxDistance) {
    // The limit goes down as it is, without the zero test used in the two methods above, so the
    // meaning of 0 is decided by the object manager.
    return m_World.GetObjectManager().AreFacingEachOther(entity, other, maxDistance);
}
bool CWorldServiceLink::IsInContact(int entity, int other) {
    return m_World.GetObjectManager().IsInContact(entity, other);
}
bool CWorldServiceLink::GetStateName(int entity, CString& state) {
    return m_World.GetObjectManager().GetStateName(entity, state);
}
bool CWorldServiceLink::SetState(int entity, const char* state) {
    return m_World.GetObjectManager().SetState(entity, state);
}
bool CWorldServiceLink::SendEvent(int event, int entity) {
    return m_World.GetObjectManager().SendEvent(event, entity);
}
// Turns an event name into its number from the event table. An unknown name gives -1, which the
// caller should test for before passing the result to SendEvent.
int CWorldServiceLink::FindPulseId(const char* name) {
    const CNamedObject* event = m_World.GetObjectManager().GetEventTable().FindByName(name);
    return event ? event->GetId() : -1;
}
bool CWorldServiceLink::IsTurning(int entity) {
    return m_World.GetObjectManager().IsTurning(entity);
}
bool CWorldServiceLink::TargetObj(int entity, unsigned target, int flag, int speed) {
    // Only the target is converted as an id; entity is already signed, flag is reduced to true or
    // false, and speed passes through unchanged.
    return m_World.GetObjectManager().TargetObj(entity, Id(target), flag != 0, speed);
}
bool CWorldServiceLink::AttachObject(int entity, unsigned object, int index) {
    return m_World.GetObjectManager().AttachObject(entity, Id(object), index);
}
bool CWorldServiceLink::DetachObject(int entity, int index) {
    return m_World.GetObjectManager().DetachObject(entity, index);
}
bool CWorldServiceLink::SetDecorActive(unsigned id, bool on) {
    // Fixed decor is switched through the object manager, unlike the collision objects, sounds and
    // triggers above, which belong to the decor manager.
    return m_World.GetObjectManager().EnableFixedDecor(Id(id), on);
}
bool CWorldServiceLink::IsDecorActive(unsigned id) {
    return m_World.GetObjectManager().IsFixedDecorEnabled(Id(id));
}
// Nothing is returned, so a caller who needs to know whether an exit is now waiting has to ask
// IsExitPending. The same holds for RequestExitToLand.
void CWorldServiceLink::RequestExitToZI(unsigned zone, unsigned entryBox, bool restore) {
    m_World.GetObjectManager().RequestExitToZI(Id(zone), Id(entryBox), restore);
}
void CWorldServiceLink::RequestExitToLand(unsigned landscape, unsigned entryBox) {
    m_World.GetObjectManager().RequestExitToLand(Id(landscape), Id(entryBox));
}
bool CWorldServiceLink::IsExitPending() {
    const ObjMan& objects = m_World.GetObjectManager();
    // Looks at both pending fields and gives one answer for the two, as
    // CGameWorld::IsTravelPending does.
    return objects.m_PendingExitToZI || objects.m_PendingExitToLand;
}
bool CWorldServiceLink::TravelToDestination(unsigned destination) {
    // The result is the object manager's answer to the request, and should not be read as proof
    // that the destination has been reached.
    return m_World.GetObjectManager().RequestExitByVirtTrig(Id(destination));
}
void CWorldServiceLink::ResetObjectClock() {
    ObjMan& objects = m_World.GetObjectManager();
    // Both fields are reset together. Clearing only the pending time would leave an old clock
    // reading behind, and updating only the clock would keep time already gathered. If the last
    // reading was 100 and the clock now shows 160, a difference taken at 160.5 is 0.5 and not
    // 60.5.
    objects.m_PendingTime = 0.0;
    objects.m_LastClock = GetClockTime();
}

bool CWorldServiceLink::LockDoor(unsigned door, bool locked) {
    return m_World.GetObjectManager().LockDoor(Id(door), locked);
}
// The open flag covers both opening and closing. Locking is a separate command, so this call
// neither sets nor clears a lock itself.
bool CWorldServiceLink::OpenDoor(unsigned door, bool open, bool immediate) {
    return m_World.GetObjectManager().OpenDoor(Id(door), open, immediate);
}

bool CWorldServiceLink::LoadFXAtBox(unsigned fx, unsigned box, unsigned area, bool active) {
    // The object manager takes the flag as an integer, so true becomes exactly 1 and false 0.
    // LoadLinkedFX does the same, while LoadFXOnEntity receives an integer and passes it through
    // as it is.
    return m_World.GetObjectManager().LoadFXAtBox(Id(fx), Id(box), Id(area), active ? 1 : 0);
}
bool CWorldServiceLink::LoadFXOnEntity(unsigned fx, int entity, int flag) {
    return m_World.GetObjectManager().LoadFXOnEntity(Id(fx), entity, flag);
}
bool CWorldServiceLink::LoadLinkedFX(unsigned fx, int entity, const char* frame, bool flag) {
    return m_World.GetObjectManager().LoadLinkedFX(Id(fx), entity, frame, flag ? 1 : 0);
}
bool CWorldServiceLink::LoadFloatingFX(unsigned fx) {
    return m_World.GetObjectManager().LoadFloatingFX(Id(fx));
}
// Gives no result; IsFXLoaded can be asked afterwards whether the effect is still there.
void CWorldServiceLink::UnloadFX(unsigned fx) {
    m_World.GetObjectManager().UnloadFX(Id(fx));
}
bool CWorldServiceLink::LinkFX(unsigned fx, int entity, const char* frame, int flag) {
    // Here the conversion runs the other way from LoadLinkedFX: an integer flag comes in and any
    // nonzero value becomes true.
    return m_World.GetObjectManager().LinkFX(Id(fx), entity, frame, flag != 0);
}
bool CWorldServiceLink::UnlinkFX(unsigned fx) {
    return m_World.GetObjectManager().UnlinkFX(Id(fx));
}
bool CWorldServiceLink::StartFX(unsigned fx) {
    return m_World.GetObjectManager().StartFX(Id(fx));
}
bool CWorldServiceLink::StopFX(unsigned fx) {
    return m_World.GetObjectManager().StopFX(Id(fx));
}
bool CWorldServiceLink::PauseFX(unsigned fx) {
    return m_World.GetObjectManager().PauseFX(Id(fx));
}
bool CWorldServiceLink::ResumeFX(unsigned fx) {
    return m_World.GetObjectManager().ResumeFX(Id(fx));
}
bool CWorldServiceLink::IsFXLoaded(unsigned fx) {
    return m_World.GetObjectManager().IsFXLoaded(Id(fx));
}
bool CWorldServiceLink::IsFXDone(unsigned fx) {
    return m_World.GetObjectManager().IsFXDone(Id(fx));
}
bool CWorldServiceLink::GetFXArea(unsigned fx, unsigned& area) {
    int id = 0;
    // Asks for the area of the effect's entity. If that fails, area is not written, so it must not
    // be used without checking the result.
    if (!m_World.GetObjectManager().GetFXEntityArea(Id(fx), id)) return false;
    area = static_cast<unsigned>(id);
    return true;
}

// Placing never plays: the engine's sounds start when the scripts play them.
bool CWorldServiceLink::PlaceSound3D(CSoundVoicePort* voice, unsigned box, bool) {
    // The port is first turned into the media voice the object manager works with. The unnamed
    // bool has no effect, because the last argument is fixed at false; a caller passing true gets
    // the same result.
    return m_World.GetObjectManager().PlaySoundAtBox(GetMediaVoice(voice), Id(box), false);
}
bool CWorldServiceLink::PlaceVoiceAt(CSoundVoicePort* voice, int entity, int) {
    // Follows PlaceSound3D with an entity in place of a box. The unnamed integer is ignored and
    // the last argument is again false.
    return m_World.GetObjectManager().PlaySoundAtEntity(GetMediaVoice(voice), entity, false);
}
