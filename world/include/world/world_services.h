/*
 * Adapts the 3D world to the service interface of the adventure engine, so that story code can
 * query and change the world without including its classes. The object keeps no game state of its
 * own: it holds a reference to the world, and what it reports is read through that reference. Ids
 * and flags pass as plain integers and bools, and many queries return a bool for success and put
 * the value in a reference parameter. Step advances the world, while the flag setters leave a
 * request for a later step or draw. CGameWorld keeps one of these objects beside the world it
 * owns.
 */
#pragma once

#include "adventure/world_services.h"

// A forward declaration is enough here, because the class only stores a reference and the inline
// constructor only binds it. Code that calls into the world needs the full header.
class CWorld;

// The world as the adventure engine asks for it: each operation goes to the world, its camera
// commands, the decor manager or the object manager.
class CWorldServiceLink : public CWorldServices {
public:
    // Binds the reference and calls nothing on the world, so the link can be made before
    // CWorld::Open. The world must outlive the link. CGameWorld ensures that by declaring its
    // world pointer before its services member: members are built in that order and destroyed in
    // reverse.
    explicit CWorldServiceLink(CWorld& world) : m_World(world) {}

    bool HasCamera() override;
    // CWorld::Step returns 0 when nothing was done, -1 to stop the game, 1 for a changed area and
    // 2 for a changed module. A test for non-zero therefore mixes the stop request with the two
    // changes.
    int Step() override;
    bool LoadDecor(unsigned quest, bool enter) override;
    bool EnterArea(unsigned area, bool keepNew, bool keepPrevious) override;
    int GetPlayerID() override;
    bool SetPlayer(int entity) override;
    bool GetFirstEntryBox(unsigned module, unsigned& box) override;
    bool TrackEntity(int entity) override;
    // The door request of the next step.
    void SetActionFlag() override;
    // The arrival capture of the next draw.
    void SetAreaEnteredFlag() override;
    // The id comes back through the reference and the bool tells whether there is one, so test the
    // result before using the value.
    bool GetTargetID(int& entity) override;
    // Tracker reads the set number -1 as its current set, the one at the head of its list; any
    // other number is the id of a module's set.
    bool EnableCamera(unsigned camera, int set) override;
    bool DisableCamera(unsigned camera, int set) override;
    bool ForceCamera(unsigned camera, int set, bool reaim) override;
    bool UnlockCamera() override;
    bool FixCamera() override;
    bool LockCamera() override;
    bool UnfixCamera() override;
    bool IsCameraLocked() override;
    bool IsCameraFixed() override;
    bool IsCameraActive(unsigned camera) override;
    bool IsCameraTrigActive(unsigned trigger) override;
    bool EnableCameraTrig(unsigned trigger, int set) override;
    bool DisableCameraTrig(unsigned trigger, int set) override;
    // The flag is named defer here, while CGameWorld::RetargetCamera takes one named immediate.
    // Check the sense before handing one on to the other.
    bool RetargetCamera(bool defer) override;

    bool AddTimer(unsigned id) override;
    bool DeleteTimer(unsigned id) override;
    bool StartTimer(unsigned id) override;
    bool StopTimer(unsigned id) override;
    bool PauseTimer(unsigned id, int source) override;
    bool ContinueTimer(unsigned id, int source) override;
    int GetTimerValue(unsigned id) override;
    bool IsTimerActive(unsigned id) override;
    bool IsTimerPaused(unsigned id) override;

    bool GetAreaID(unsigned& area) override;
    bool GetAreaKind(int& kind) override;
    bool SetParentLand(unsigned landscape) override;
    void SetKeepArea(bool keep) override;
    void NotifyAreaEntered() override;
    // DecArea answers false for every area that is not a landscape, as virtual triggers belong to
    // landscapes alone.
    bool IsVirtTrigActive(unsigned id) override;
    bool SetColliObjActive(unsigned id, bool on) override;
    bool IsColliObjActive(unsigned id) override;
    bool SetDecorSoundActive(unsigned id, bool on) override;
    bool IsDecorSoundActive(unsigned id) override;
    bool EnableZITrigger(unsigned id, bool on) override;
    bool EnableModuleTrigger(unsigned id, bool on) override;
    bool EnableLandTrigger(unsigned id, bool on) override;
    bool EnableTeleportTrigger(unsigned id, bool on) override;
    // DecArea gives false both for an id that none of its modules has and for a trigger that is
    // switched off, so false alone does not tell the two apart.
    bool IsZITriggerEnabled(unsigned id) override;
    bool IsModuleTriggerEnabled(unsigned id) override;
    bool IsLandTriggerEnabled(unsigned id) override;
    bool IsTeleportTriggerEnabled(unsigned id) override;

    bool FindEntity(int entity) override;
    bool LoadPerso(unsigned id, unsigned box, unsigned area, int flag) override;
    bool LoadObjet(unsigned id, int box, int flag) override;
    // The list number comes before the entity. Both are int, so swapped arguments still compile.
    bool UnloadEntity(int list, int entity) override;
    bool HasAlterEgo(int entity) override;
    bool GetEntityName(int entity, CString& name) override;
    bool GetEntityArea(int entity, unsigned& area) override;
    bool GetEntityModule(int entity, unsigned& module) override;
    bool GetEntityFrame(int entity, CEntityFrame& frame) override;
    bool SaveEntityFrame(int entity) override;
    bool PlaceAtEntity(int entity, int target, bool flag) override;
    bool MoveToBox(int entity, unsigned box, int flag) override;
    bool IsActive(int entity) override;
    bool SetActive(int entity, bool on) override;
    bool IsVisible(int entity) override;
    bool SetVisible(int entity, bool on) override;
    bool SetCollideDecor(int entity, bool on) override;
    bool SetCollideEntities(int entity, bool on) override;
    bool SetCollideBoxes(int entity, bool on) override;
    bool SetDead(int entity) override;
    bool IsLocked(int entity) override;
    bool Lock(int entity, bool on) override;
    bool IsDead(int entity) override;
    bool UserLock(int entity, bool on) override;
    bool IsUserLocked(int entity) override;
    bool HasAttached(int holder, int slot) override;
    bool IsHeld(unsigned object) override;
    bool OrientToObj(int entity, int other) override;
    // The third argument is a distance, whereas CGameWorld::GotoBox takes a bool for running in
    // that place. A bool converts silently, so true passed here would mean a distance of 1.
    bool GotoBox(int entity, unsigned box, unsigned distance, bool face) override;
    bool GotoEntryBox(int entity, unsigned box, unsigned distance, bool face) override;
    bool GotoObj(int entity, int other, unsigned distance, bool face) override;
    bool IsStandby(int entity) override;
    bool ClearEvents(int entity) override;
    bool AddStateWatch(CAnimMarkerCallback* watcher, int entity) override;
    bool RemoveStateWatch(int watcherId, int entity) override;
    bool AddPulseWatch(CAnimMarkerCallback* watcher, int entity) override;
    bool RemovePulseWatch(int watcherId, int entity) override;
    bool AddGotoWatch(CAnimMarkerCallback* watcher, int entity) override;
    // Removal names the watcher by its id and not by pointer, so the id must be kept if the watch
    // is to be withdrawn later.
    bool RemoveGotoWatch(int watcherId, int entity) override;
    // The effects manager keeps an effect callback of the watcher's name and id that owns it.
    bool AddFXCallback(CAnimMarkerCallback* watcher, unsigned fx, double seconds) override;
    bool RemoveFXCallback(int watcherId, unsigned fx) override;
    bool IsInTrigger(int entity, unsigned trigger) override;
    bool GetDistance(int entity, int other, float& distance) override;
    bool IsOrientedAs(int entity, int other, float maxDistance, float tolerance) override;
    bool IsOrientedTo(int entity, int other, float maxDistance, float degrees) override;
    bool IsFaceToFace(int entity, int other, float maxDistance) override;
    bool IsInContact(int entity, int other) override;
    bool GetStateName(int entity, CString& state) override;
    bool SetState(int entity, const char* state) override;
    // The event comes first and the entity second, the reverse of SetState just above. Both are
    // int, so the compiler accepts a swap.
    bool SendEvent(int event, int entity) override;
    // The object manager's automaton event table names the pulses.
    int FindPulseId(const char* name) override;
    bool IsTurning(int entity) override;
    bool TargetObj(int entity, unsigned target, int flag, int speed) override;
    bool AttachObject(int entity, unsigned object, int index) override;
    bool DetachObject(int entity, int index) override;
    bool SetDecorActive(unsigned id, bool on) override;
    bool IsDecorActive(unsigned id) override;
    void RequestExitToZI(unsigned zone, unsigned entryBox, bool restore) override;
    void RequestExitToLand(unsigned landscape, unsigned entryBox) override;
    bool IsExitPending() override;
    bool TravelToDestination(unsigned destination) override;
    void ResetObjectClock() override;

    bool LockDoor(unsigned door, bool locked) override;
    bool OpenDoor(unsigned door, bool open, bool immediate) override;

    bool LoadFXAtBox(unsigned fx, unsigned box, unsigned area, bool active) override;
    bool LoadFXOnEntity(unsigned fx, int entity, int flag) override;
    bool LoadLinkedFX(unsigned fx, int entity, const char* frame, bool flag) override;
    bool LoadFloatingFX(unsigned fx) override;
    void UnloadFX(unsigned fx) override;
    bool LinkFX(unsigned fx, int entity, const char* frame, int flag) override;
    bool UnlinkFX(unsigned fx) override;
    bool StartFX(unsigned fx) override;
    bool StopFX(unsigned fx) override;
    bool PauseFX(unsigned fx) override;
    bool ResumeFX(unsigned fx) override;
    bool IsFXLoaded(unsigned fx) override;
    bool IsFXDone(unsigned fx) override;
    bool GetFXArea(unsigned fx, unsigned& area) override;

    // The object manager places the sound library's voice behind the engine's; false for a
    // voice of no bank of the sound library.
    bool PlaceSound3D(CSoundVoicePort* voice, unsigned box, bool flag) override;
    bool PlaceVoiceAt(CSoundVoicePort* voice, int entity, int flag) override;

private:
    // Not owned. As a reference it cannot be bound to another world later, and it rules out
    // assigning one link to another.
    CWorld& m_World;
};
