#pragma once

#include "foundation/string.h"

class CAnimMarkerCallback;
class CSoundVoicePort;

// A character's placement as the object manager copies it: world position and orientation.
struct CEntityFrame {
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    float m_Rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

// What the adventure engine asks of the world of the current game: the world object, its decor
// manager and its object manager. The world library implements it; tests use the scriptable fake.
// Entity id -1 names the controlled character. Answers are false when the named entity, box,
// trigger or effect is missing.
class CWorldServices {
public:
    virtual ~CWorldServices() = default;

    // World.
    virtual bool HasCamera() = 0;
    virtual int Step() = 0;
    virtual bool LoadDecor(unsigned quest, bool enter) = 0;
    virtual bool EnterArea(unsigned area, bool firstModule, bool immediate) = 0;
    virtual int GetPlayerID() = 0;
    virtual bool SetPlayer(int entity) = 0;
    virtual bool GetFirstEntryBox(unsigned module, unsigned& box) = 0;
    virtual bool TrackEntity(int entity) = 0;
    virtual void SetActionFlag() = 0;
    virtual void SetAreaEnteredFlag() = 0;
    // The camera tracker: the followed entity and the cameras of a set (-1 the first set).
    virtual bool GetTargetID(int& entity) = 0;
    virtual bool EnableCamera(unsigned camera, int set) = 0;
    virtual bool DisableCamera(unsigned camera, int set) = 0;
    virtual bool ForceCamera(unsigned camera, int set, bool reaim) = 0;
    virtual bool UnlockCamera() = 0;
    virtual bool FixCamera() = 0;
    // The tracker's current camera: its Locked and Fixed flags, and whether it (or the current
    // camera trigger) has that id. False without a tracker or a current camera.
    virtual bool LockCamera() = 0;
    virtual bool UnfixCamera() = 0;
    virtual bool IsCameraLocked() = 0;
    virtual bool IsCameraFixed() = 0;
    virtual bool IsCameraActive(unsigned camera) = 0;
    virtual bool IsCameraTrigActive(unsigned trigger) = 0;
    // The decor manager's camera trigger first (false ends there), then the tracker's.
    virtual bool EnableCameraTrig(unsigned trigger, int set) = 0;
    virtual bool DisableCameraTrig(unsigned trigger, int set) = 0;
    // Aims the current camera at the target: at the next tracker update when deferred.
    virtual bool RetargetCamera(bool defer) = 0;

    // World timers, by id. A pause source is 0 for the scripts, 1 for the world's own pause.
    virtual bool AddTimer(unsigned id) = 0;
    virtual bool DeleteTimer(unsigned id) = 0;
    virtual bool StartTimer(unsigned id) = 0;
    virtual bool StopTimer(unsigned id) = 0;
    virtual bool PauseTimer(unsigned id, int source) = 0;
    virtual bool ContinueTimer(unsigned id, int source) = 0;
    // Milliseconds, truncated; 0 when no timer has the id.
    virtual int GetTimerValue(unsigned id) = 0;
    virtual bool IsTimerActive(unsigned id) = 0;
    virtual bool IsTimerPaused(unsigned id) = 0;

    // Decor manager.
    virtual bool GetAreaID(unsigned& area) = 0;
    // The current area's kind: 2 landscape, 3 ZI; false without a current area.
    virtual bool GetAreaKind(int& kind) = 0;
    // In a ZI: the landscape a return from it leads to. False (nothing done) elsewhere.
    virtual bool SetParentLand(unsigned landscape) = 0;
    virtual void SetKeepArea(bool keep) = 0;
    virtual void NotifyAreaEntered() = 0;
    virtual bool IsVirtTrigActive(unsigned id) = 0;
    virtual bool SetColliObjActive(unsigned id, bool on) = 0;
    virtual bool IsColliObjActive(unsigned id) = 0;
    virtual bool SetDecorSoundActive(unsigned id, bool on) = 0;
    virtual bool IsDecorSoundActive(unsigned id) = 0;
    virtual bool EnableZITrigger(unsigned id, bool on) = 0;
    virtual bool EnableModuleTrigger(unsigned id, bool on) = 0;
    virtual bool EnableLandTrigger(unsigned id, bool on) = 0;
    virtual bool EnableTeleportTrigger(unsigned id, bool on) = 0;
    virtual bool IsZITriggerEnabled(unsigned id) = 0;
    virtual bool IsModuleTriggerEnabled(unsigned id) = 0;
    virtual bool IsLandTriggerEnabled(unsigned id) = 0;
    virtual bool IsTeleportTriggerEnabled(unsigned id) = 0;

    // Object manager: entities.
    virtual bool FindEntity(int entity) = 0;
    virtual bool LoadPerso(unsigned id, unsigned box, unsigned area, int flag) = 0;
    virtual bool LoadObjet(unsigned id, int box, int flag) = 0;
    virtual bool UnloadEntity(int list, int entity) = 0;
    virtual bool HasAlterEgo(int entity) = 0;
    virtual bool GetEntityName(int entity, CString& name) = 0;
    virtual bool GetEntityArea(int entity, unsigned& area) = 0;
    virtual bool GetEntityModule(int entity, unsigned& module) = 0;
    virtual bool GetEntityFrame(int entity, CEntityFrame& frame) = 0;
    virtual bool SaveEntityFrame(int entity) = 0;
    virtual bool PlaceAtEntity(int entity, int target, bool flag) = 0;
    virtual bool MoveToBox(int entity, unsigned box, int flag) = 0;
    virtual bool IsActive(int entity) = 0;
    virtual bool SetActive(int entity, bool on) = 0;
    virtual bool IsVisible(int entity) = 0;
    virtual bool SetVisible(int entity, bool on) = 0;
    virtual bool SetCollideDecor(int entity, bool on) = 0;
    virtual bool SetCollideEntities(int entity, bool on) = 0;
    virtual bool SetCollideBoxes(int entity, bool on) = 0;
    virtual bool SetDead(int entity) = 0;
    virtual bool IsLocked(int entity) = 0;
    // Adds 1 to (true) or takes 1 from (false) the entity's lock counter.
    virtual bool Lock(int entity, bool on) = 0;
    virtual bool IsDead(int entity) = 0;
    // Adds 1 to (true) or takes 1 from (false) the entity's user-lock counter.
    virtual bool UserLock(int entity, bool on) = 0;
    virtual bool IsUserLocked(int entity) = 0;
    // Attachment slots: 0 left hand, 1 right hand, 2 torso, 3 head.
    virtual bool HasAttached(int holder, int slot) = 0;
    // A loaded object held by some entity.
    virtual bool IsHeld(unsigned object) = 0;
    // Turns the entity toward the other's position (tolerance 20 degrees).
    virtual bool OrientToObj(int entity, int other) = 0;
    // Walks along the waypoints and stops at the distance, in thousandths of the object
    // manager's unit (the manager applies its scale).
    virtual bool GotoBox(int entity, unsigned box, unsigned distance, bool face) = 0;
    virtual bool GotoEntryBox(int entity, unsigned box, unsigned distance, bool face) = 0;
    virtual bool GotoObj(int entity, int other, unsigned distance, bool face) = 0;
    // The automaton is in a standby state (or the entity has none).
    virtual bool IsStandby(int entity) = 0;
    virtual bool ClearEvents(int entity) = 0;
    // Watchers called once when the entity's automaton enters the state the watcher is named
    // after, when its animation reaches a pulse, or when its movement ends; and when an effect
    // reaches a time in seconds (negative: its end). The world owns the watcher from the call on,
    // whatever the answer. A removal deletes the first watcher with that id on the entity or the
    // effect; false when there is none.
    virtual bool AddStateWatch(CAnimMarkerCallback* watcher, int entity) = 0;
    virtual bool RemoveStateWatch(int watcherId, int entity) = 0;
    virtual bool AddPulseWatch(CAnimMarkerCallback* watcher, int entity) = 0;
    virtual bool RemovePulseWatch(int watcherId, int entity) = 0;
    virtual bool AddGotoWatch(CAnimMarkerCallback* watcher, int entity) = 0;
    virtual bool RemoveGotoWatch(int watcherId, int entity) = 0;
    virtual bool AddFXCallback(CAnimMarkerCallback* watcher, unsigned fx, double seconds) = 0;
    virtual bool RemoveFXCallback(int watcherId, unsigned fx) = 0;
    virtual bool IsInTrigger(int entity, unsigned trigger) = 0;
    // Both entities active in one module: the distance between them in world units.
    virtual bool GetDistance(int entity, int other, float& distance) = 0;
    // A maximum distance of 0 sets no limit.
    virtual bool IsOrientedAs(int entity, int other, float maxDistance, float tolerance) = 0;
    virtual bool IsOrientedTo(int entity, int other, float maxDistance, float degrees) = 0;
    virtual bool IsFaceToFace(int entity, int other, float maxDistance) = 0;
    virtual bool IsInContact(int entity, int other) = 0;
    virtual bool GetStateName(int entity, CString& state) = 0;
    virtual bool SetState(int entity, const char* state) = 0;
    virtual bool SendEvent(int event, int entity) = 0;
    // The number of the pulse named so (ignoring case, whole name); -1 when none.
    virtual int FindPulseId(const char* name) = 0;
    virtual bool IsTurning(int entity) = 0;
    virtual bool TargetObj(int entity, unsigned target, int flag, int speed) = 0;
    virtual bool AttachObject(int entity, unsigned object, int index) = 0;
    virtual bool DetachObject(int entity, int index) = 0;
    virtual bool SetDecorActive(unsigned id, bool on) = 0;
    virtual bool IsDecorActive(unsigned id) = 0;
    virtual void RequestExitToZI(unsigned zone, unsigned entryBox, bool restore) = 0;
    virtual void RequestExitToLand(unsigned landscape, unsigned entryBox) = 0;
    // A requested exit of the player waits for the object manager's next update.
    virtual bool IsExitPending() = 0;
    virtual bool TravelToDestination(unsigned destination) = 0;
    // The object manager's clock starts again: accumulated time 0, last mark now.
    virtual void ResetObjectClock() = 0;

    // Object manager: doors.
    virtual bool LockDoor(unsigned door, bool locked) = 0;
    virtual bool OpenDoor(unsigned door, bool open, bool immediate) = 0;

    // Object manager: effects.
    virtual bool LoadFXAtBox(unsigned fx, unsigned box, unsigned area, bool active) = 0;
    virtual bool LoadFXOnEntity(unsigned fx, int entity, int flag) = 0;
    virtual bool LoadLinkedFX(unsigned fx, int entity, const char* frame, bool flag) = 0;
    virtual bool LoadFloatingFX(unsigned fx) = 0;
    virtual void UnloadFX(unsigned fx) = 0;
    virtual bool LinkFX(unsigned fx, int entity, const char* frame, int flag) = 0;
    virtual bool UnlinkFX(unsigned fx) = 0;
    virtual bool StartFX(unsigned fx) = 0;
    virtual bool StopFX(unsigned fx) = 0;
    virtual bool PauseFX(unsigned fx) = 0;
    virtual bool ResumeFX(unsigned fx) = 0;
    virtual bool IsFXLoaded(unsigned fx) = 0;
    virtual bool IsFXDone(unsigned fx) = 0;
    virtual bool GetFXArea(unsigned fx, unsigned& area) = 0;

    // Object manager: a positional voice placed at a box of the current area.
    virtual bool PlaceSound3D(CSoundVoicePort* voice, unsigned box, bool flag) = 0;
    // Sets the voice's source position to the entity's world position.
    virtual bool PlaceVoiceAt(CSoundVoicePort* voice, int entity, int flag) = 0;
};
