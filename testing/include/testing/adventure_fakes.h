#pragma once

#include "adventure/audio_services.h"
#include "adventure/event_server.h"
#include "adventure/link.h"
#include "adventure/world_services.h"
#include "foundation/anim_marker_callback.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A world the tests script: areas, entities, doors, effects, decor elements and triggers kept in
// tables, every call recorded as "Name arg arg ...". Entity -1 is the controlled character.
class CFakeWorld : public CWorldServices {
public:
    struct Entity {
        int m_List = 0;
        unsigned m_Area = 0;
        unsigned m_Module = 1;
        bool m_Active = true;
        bool m_Visible = true;
        bool m_Dead = false;
        bool m_Turning = false;
        bool m_Locked = false;
        int m_LockCount = 0;
        int m_UserLockCount = 0;
        bool m_Standby = true;
        bool m_InContact = false;      // with the player
        std::set<unsigned> m_Triggers; // trigger boxes the entity stands in
        float m_Distance = 0.0f;       // to the player; negative: not measurable
        bool m_OrientedAs = true, m_OrientedTo = true, m_FaceToFace = true;
        bool m_AlterEgo = false;
        std::string m_Name;
        std::string m_State = "stand";
        std::map<int, unsigned> m_Attached; // attachment index -> object
    };
    struct Effect {
        unsigned m_Area = 0;
        int m_Entity = -2; // -2: none (at a box or floating)
        std::string m_Frame;
        bool m_Started = false;
        bool m_Done = false;
        bool m_Paused = false;
    };

    // The calls recorded since the last ClearCalls.
    std::vector<std::string> m_Calls;
    void ClearCalls() { m_Calls.clear(); }
    // The recorded calls that start with the prefix (a call's name and its first arguments).
    std::vector<std::string> Calls(const std::string& prefix) const;
    bool Called(const std::string& call) const;
    // Index of the first recorded call equal to the text, -1 when none.
    int IndexOf(const std::string& call) const;

    // Fires the watchers of the entity named after the state (each once), in filing order; the
    // number fired. The entity's state becomes that state.
    int FireState(int entity, const std::string& state);
    // The states watched on the entity, in filing order.
    std::vector<std::string> Watched(int entity) const;

    // Makes the world enter an area at once (as a completed exit would).
    void SetArea(unsigned area) {
        m_HasArea = true;
        m_Area = area;
    }
    // Entities created by the tests or by the loads.
    Entity& AddEntity(int id, int list, unsigned area);

    bool m_Camera = true;
    bool m_HasArea = false;
    unsigned m_Area = 0;
    int m_Player = -1;
    // The result of the next Step; an area queued here is entered by that step (result 1).
    int m_StepResult = 0;
    std::vector<unsigned> m_StepAreas;
    int m_Steps = 0;
    std::set<unsigned> m_KnownAreas;    // EnterArea refuses the others
    std::set<unsigned> m_MissingDecors; // LoadDecor refuses these quests
    std::set<int> m_RefusedLoads;       // LoadPerso / LoadObjet refuse these ids
    std::set<int> m_RefusedPlayers;     // SetPlayer refuses these ids
    std::map<unsigned, bool> m_ColliObjs, m_DecorSounds, m_DecorObjects;
    std::map<unsigned, bool> m_ZITriggers, m_ModTriggers, m_LandTriggers, m_TelTriggers;
    std::map<unsigned, bool> m_VirtTriggers;
    std::map<unsigned, unsigned> m_Destinations;       // virtual trigger -> landscape
    std::map<unsigned, unsigned> m_EntryBoxes;         // module -> first entry box
    std::map<std::string, int> m_Pulses;               // upper-case name -> number
    std::map<unsigned, std::pair<bool, bool>> m_Doors; // locked, open
    std::map<int, Entity> m_Entities;
    std::map<unsigned, Effect> m_Effects;
    std::set<unsigned> m_RefusedEffects; // loads of these effects fail
    std::set<unsigned> m_RefusedStops;   // stops of these loaded effects fail
    bool m_ActionFlag = false;
    bool m_AreaEntered = false;
    bool m_KeepArea = false;
    int m_Notified = 0;
    int m_ClockResets = 0;
    int m_Target = -1;
    std::set<unsigned> m_MissingCameras; // EnableCamera and ForceCamera refuse these
    // The tracker's current camera (-1 none) and trigger, its flags, the cameras disabled and
    // the decor manager's camera triggers (the others are unknown to it).
    int m_CurrentCamera = -1;
    int m_CurrentCameraTrig = -1;
    bool m_CameraLocked = false;
    bool m_CameraFixed = false;
    bool m_RetargetPending = false;
    std::set<unsigned> m_DisabledCameras;
    std::map<unsigned, bool> m_CameraTrigs;
    // World timers on a clock the test moves (seconds).
    struct Timer {
        double m_Start = 0.0;
        double m_Accumulated = 0.0;
        bool m_Active = false;
        bool m_Paused[2] = {false, false};
        bool Runs() const { return m_Active && !m_Paused[0] && !m_Paused[1]; }
    };
    double m_Now = 0.0;
    std::map<unsigned, Timer> m_Timers;
    bool m_ExitPending = false; // set by the exit requests; the test carries the exit out
    int m_AreaKind = 2;         // of the current area: 2 landscape, 3 ZI
    unsigned m_ParentLand = 0;  // set in a ZI
    // Filed state watchers: entity (resolved) and watcher.
    std::vector<std::pair<int, std::unique_ptr<CAnimMarkerCallback>>> m_Watches;
    // The pulse, movement and effect watchers, by entity (resolved) or effect: the test fires or
    // drops them by hand.
    std::vector<std::pair<int, std::unique_ptr<CAnimMarkerCallback>>> m_PulseWatches;
    std::vector<std::pair<int, std::unique_ptr<CAnimMarkerCallback>>> m_GotoWatches;
    std::vector<std::pair<int, std::unique_ptr<CAnimMarkerCallback>>> m_FXWatches;

    bool HasCamera() override;
    int Step() override;
    bool LoadDecor(unsigned quest, bool enter) override;
    bool EnterArea(unsigned area, bool firstModule, bool immediate) override;
    int GetPlayerID() override { return m_Player; }
    bool SetPlayer(int entity) override;
    bool GetFirstEntryBox(unsigned module, unsigned& box) override;
    bool TrackEntity(int entity) override;
    void SetActionFlag() override;
    void SetAreaEnteredFlag() override { m_AreaEntered = true; }
    bool GetTargetID(int& entity) override;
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
    bool GetAreaKind(int& kind) override;
    bool SetParentLand(unsigned landscape) override;
    bool UserLock(int entity, bool on) override;
    bool IsUserLocked(int entity) override;
    bool HasAttached(int holder, int slot) override;
    bool IsHeld(unsigned object) override;
    bool OrientToObj(int entity, int other) override;
    bool GotoBox(int entity, unsigned box, unsigned distance, bool face) override;
    bool GotoEntryBox(int entity, unsigned box, unsigned distance, bool face) override;
    bool GotoObj(int entity, int other, unsigned distance, bool face) override;
    void RequestExitToLand(unsigned landscape, unsigned entryBox) override;
    bool IsExitPending() override { return m_ExitPending; }
    bool GetAreaID(unsigned& area) override;
    void SetKeepArea(bool keep) override;
    void NotifyAreaEntered() override { ++m_Notified; }
    bool IsVirtTrigActive(unsigned id) override;
    bool SetColliObjActive(unsigned id, bool on) override;
    bool IsColliObjActive(unsigned id) override;
    bool SetDecorSoundActive(unsigned id, bool on) override;
    bool IsDecorSoundActive(unsigned id) override;
    bool EnableZITrigger(unsigned id, bool on) override;
    bool EnableModuleTrigger(unsigned id, bool on) override;
    bool EnableLandTrigger(unsigned id, bool on) override;
    bool EnableTeleportTrigger(unsigned id, bool on) override;
    bool IsZITriggerEnabled(unsigned id) override;
    bool IsModuleTriggerEnabled(unsigned id) override;
    bool IsLandTriggerEnabled(unsigned id) override;
    bool IsTeleportTriggerEnabled(unsigned id) override;
    bool FindEntity(int entity) override;
    bool LoadPerso(unsigned id, unsigned box, unsigned area, int flag) override;
    bool LoadObjet(unsigned id, int box, int flag) override;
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
    bool IsStandby(int entity) override;
    bool ClearEvents(int entity) override;
    bool AddStateWatch(CAnimMarkerCallback* watcher, int entity) override;
    bool RemoveStateWatch(int watcherId, int entity) override;
    bool AddPulseWatch(CAnimMarkerCallback* watcher, int entity) override;
    bool RemovePulseWatch(int watcherId, int entity) override;
    bool AddGotoWatch(CAnimMarkerCallback* watcher, int entity) override;
    bool RemoveGotoWatch(int watcherId, int entity) override;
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
    bool SendEvent(int event, int entity) override;
    int FindPulseId(const char* name) override;
    bool IsTurning(int entity) override;
    bool TargetObj(int entity, unsigned target, int flag, int speed) override;
    bool AttachObject(int entity, unsigned object, int index) override;
    bool DetachObject(int entity, int index) override;
    bool SetDecorActive(unsigned id, bool on) override;
    bool IsDecorActive(unsigned id) override;
    void RequestExitToZI(unsigned zone, unsigned entryBox, bool restore) override;
    bool TravelToDestination(unsigned destination) override;
    void ResetObjectClock() override { ++m_ClockResets; }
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
    bool PlaceSound3D(CSoundVoicePort* voice, unsigned box, bool flag) override;
    bool PlaceVoiceAt(CSoundVoicePort* voice, int entity, int flag) override;

private:
    void Log(const std::string& call) { m_Calls.push_back(call); }
    int Resolve(int entity) const { return entity == -1 ? m_Player : entity; }
    Entity* Find(int entity);
    bool SwitchDecor(std::map<unsigned, bool>& table, const char* name, unsigned id, bool on);
    Timer* FindTimer(unsigned id);
    bool SwitchCameraTrig(const char* name, unsigned trigger, int set, bool on);
    bool QueryDecor(std::map<unsigned, bool>& table, unsigned id);
};

// The sound system with scripted stream states: a stream opened in a slot plays until the test
// ends it (SetStreamState). Banks and voices record what is asked of them.
class CFakeAudio : public CAudioServices {
public:
    struct Voice : CSoundVoicePort {
        unsigned m_Id = 0;
        std::string m_Sample;
        bool m_Positional = false;
        int m_Group = -1; // -1: no group
        bool m_Playing = false;
        int m_Plays = 0;
        bool m_Loop = false;
        int m_Volume = 0;
        bool Play(bool loop) override;
        void SetVolume(int volume) override { m_Volume = volume; }
        void Stop() override { m_Playing = false; }
        bool IsPlaying() override { return m_Playing; }
    };
    struct Bank : CSoundBankPort {
        CFakeAudio* m_pOwner = nullptr;
        std::string m_Folder;
        std::vector<std::unique_ptr<Voice>> m_Voices;
        std::map<int, std::string> m_Groups;
        ~Bank() override;
        CSoundVoicePort* AddVoice(const char* sample, unsigned id) override;
        CSoundVoicePort* AddVoice3D(const char* sample, unsigned id) override;
        bool AddGroup(const char* name, int group) override;
        CSoundVoicePort* AddGroupVoice(int group, const char* sample, unsigned id) override;
        void RemoveVoice(CSoundVoicePort* voice) override;
        CSoundVoicePort* Make(const char* sample, unsigned id, bool positional);
    };

    bool m_Sound = true;
    bool m_Streaming = true;
    int m_State[2] = {-1, -1};
    std::string m_Path[2];
    int m_Volume[2] = {0, 0};
    bool m_OpenFails = false;
    std::set<std::string> m_MissingSamples; // voices of these samples cannot be made
    std::vector<std::string> m_Calls;
    std::vector<Bank*> m_Banks; // the live banks

    void SetStreamState(int slot, int state) { m_State[slot] = state; }

    bool SoundAvailable() override { return m_Sound; }
    bool StreamingWorks() override { return m_Streaming; }
    int StreamState(int slot) override { return m_State[slot]; }
    bool OpenSoundStream(int slot, const char* path, int loops, int volume, int flags) override;
    bool PlayStream(int slot) override;
    bool StopStream(int slot, bool fade) override;
    void DeleteStream(int slot) override;
    bool SetStreamVolume(int slot, int volume, bool fade) override;
    int GetStreamBaseVolume(int slot) override { return m_Volume[slot]; }
    float GetStreamVolume(int slot) override { return static_cast<float>(m_Volume[slot]) + 0.75f; }
    std::unique_ptr<CSoundBankPort> CreateBank(const char* folder) override;
};

// An event server whose update answers scripted results and posts scripted messages; dialog
// lines come from a table.
class CFakeEventServer : public CEventServer {
public:
    ~CFakeEventServer() override;

    CObjectList m_Messages;
    std::vector<int> m_Results; // consumed one per update; 0 afterwards
    std::function<void(CFakeEventServer&)> m_OnUpdate;
    bool m_Forced = false;
    bool m_VoicePlaying = false;
    unsigned m_CurrentEvent = kAdvNone;
    unsigned m_NamedFighter = kAdvNone;
    unsigned m_Quest = kAdvNone;
    unsigned m_Chapter = kAdvNone;
    unsigned m_Area = kAdvNone;
    float m_LastElapsed = 0.0f;
    bool m_LastAction = false;
    bool m_LastConfirm = false;
    int m_Updates = 0;
    bool m_SaveFails = false;
    bool m_RestoreFails = false;
    bool m_LinesLoad = true;
    std::map<int, std::string> m_Lines;
    std::vector<std::string> m_Calls;

    CObjectList& GetMessages() override { return m_Messages; }
    int Update(Perso* player, CDialLinesReader* lines, float elapsed, bool action, bool confirm,
               int itemId, int itemKind) override;
    bool HasForcedEvent() override { return m_Forced; }
    void SetVoicePlaying(bool playing) override { m_VoicePlaying = playing; }
    unsigned GetCurrentEventId() override { return m_CurrentEvent; }
    bool DialogCommandById(int command, unsigned event) override;
    bool DialogCommand(int command, unsigned area, unsigned event, int index, int value) override;
    unsigned GetNamedFighter(unsigned event) override;
    bool SetEventActive(unsigned event, bool active) override;
    void SetQuest(unsigned quest) override { m_Quest = quest; }
    void SetChapter(unsigned chapter) override { m_Chapter = chapter; }
    void SetArea(unsigned area) override { m_Area = area; }
    void SetInventoryKinds(int first, int second, int third) override;
    void DropQuest() override { m_Calls.push_back("DropQuest"); }
    void DropChapter() override { m_Calls.push_back("DropChapter"); }
    bool RegisterAction(unsigned scope, unsigned id, unsigned area, unsigned distance,
                        unsigned entity, int orient) override;
    bool Save() override;
    bool Restore(CArchiveReader& reader) override;
    std::unique_ptr<CDialLinesReader> MakeDialLines(const char* path) override;
};
