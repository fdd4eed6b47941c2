#pragma once

#include <cstdint>
#include <functional>

#include "entities/world_link.h"
#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "foundation/string.h"

class CArchiveReader;
class CEntityScript;
class CEntityScriptEntry;
class CAutomateRes;
class CAnimMarkerCallback;
class CDoorControl;
class CEntite;
class CFXMan;
class FXCallback;
class CFrame;
class CFrameObject;
class CObjManDecor;
class CSndBank;
class CSndVoice;
class DecBox;
class GModelBase;
struct CVector3;
struct CQuat;

// One definition of the entity base: a family (skeleton and automaton), a type (a model on a
// family) or an object (a placeable entity of a type). Name and id are the script entry's; the
// parent is the family of a type and the type of an object. Integer keys that are missing read
// as -1.
class CEntityDef : public CNamedObject {
public:
    CEntityDef(const char* name, int id) : CNamedObject(name, id, 0) {}

    CString m_Auto;
    CString m_Anim;
    CString m_Icon;
    int32_t m_Parent = 0;
    int32_t m_Size = 0;
    int32_t m_Radius = 0;
    int32_t m_Rotation = 0;
    int32_t m_RotationC = 0;
    // Type: Flags, Shade != 0, family named, Shadow, Soft. Object: Shade, Shadow, Alter.
    int32_t m_Word[5] = {0, 0, 0, 0, 0};
    // CEntitySoundDef lists, one per sound kind (global, global extended, static, static
    // extended, synchronised).
    CObjectList m_Sounds[5];
};

// The state of one walk over the entity lists. Each walk keeps its own, so a walk started inside
// another (a watcher calling back, the renderer during an update) cannot derail it.
struct CEntityCursor {
    int32_t module = -1;
    int32_t list = 0;
    CNamedObject* current = nullptr;
};

// The object manager: every entity of the places the player can be in, in typed lists, run once
// a frame on a pausable clock of its own, with the player's area and module changes, the
// collision contacts, the automaton programs and the effects; the entity base it creates them
// from; and the operations the scripts, the adventure engine and the automaton programs call.
class ObjMan : public CObjectOperations {
public:
    enum : int {
        kCharacters = 0,
        kActiveLayer = 1,
        kDecor = 2,
        kFixedDecor = 3,
        kObjects = 4,
        kDoorEntities = 5,
        kEntityListCount = 6,
    };

    // Reads the automaton event table from the base path joined with the file name (a missing
    // or broken table throws, as its reader does).
    ObjMan(const char* basePath, CObjManDecor* decor, const char* eventTableFile);
    ~ObjMan() override;
    ObjMan(const ObjMan&) = delete;
    ObjMan& operator=(const ObjMan&) = delete;

    // Lists and the per-frame update.

    // -1 stop the game, 0 nothing to report, 1 the player changed area, 2 the target entity took
    // a module exit.
    int Update(CEntite* target);
    void PauseClock();
    void ResumeClock();
    // Walks lists 0 to 5 (one list for the InList forms); a module of 0 or more replaces the
    // cursor's filter. These forms share one cursor, the renderer's.
    CEntite* FirstEntity(int module, bool visibleOnly, bool skipFixedDecor, bool includeInactive);
    CEntite* NextEntity(int module, bool visibleOnly, bool skipFixedDecor, bool includeInactive);
    CEntite* FirstEntityInList(int list, int module, bool visibleOnly, bool skipFixedDecor,
                               bool includeInactive);
    CEntite* NextEntityInList(int list, int module, bool visibleOnly, bool skipFixedDecor,
                              bool includeInactive);
    // The same over a cursor of the caller's.
    CEntite* FirstEntity(CEntityCursor& cursor, int module, bool visibleOnly, bool skipFixedDecor,
                         bool includeInactive);
    CEntite* NextEntity(CEntityCursor& cursor, int module, bool visibleOnly, bool skipFixedDecor,
                        bool includeInactive);
    // The first entity of that id in lists 0 to 5; -1 finds nothing here (see FindEntityOrPlayer).
    CEntite* FindEntity(int id) override;
    // -1: the head of list 0; otherwise FindEntity.
    CEntite* FindEntityOrPlayer(int id);
    // The head of list 0, or null.
    CEntite* GetPlayer() const;
    // The "ObjMan" block with "Alter", "Standard" and the effects manager's block.
    bool Save();
    // From the reader placed inside the "ObjMan" block.
    bool Restore(CArchiveReader& reader);

    // The entity base and creation.

    // Reads "Entite.cfg" from the base path; false when it cannot be read (the base stays empty).
    bool LoadEntityBase();
    CAutomateRes* GetSkeleton(int familyId, bool automatonFlag);
    void ReleaseSkeleton(int familyId);
    GModelBase* GetModel(int typeId);
    void ReleaseModel(int typeId);
    // The box places the entity and gives its module; without one the entity starts inactive.
    CEntite* CreateEntity(CEntityDef& definition, CFrameObject* box, int area, int id);
    CEntite* CreateEntityById(int objectId, CFrameObject* box, int area, int id);
    // The one way an entity goes: it leaves its list, its collision shapes are forgotten, it is
    // deleted (its sounds stop and are released) and its model is released. The owner's hook
    // hears of it first, so that nothing above keeps the entity's address.
    void DeleteEntity(CEntite* entity);
    std::function<void(CEntite*)> m_OnEntityDeleted;
    bool LoadPerso(int objectId, int boxId, int area, int id);
    bool LoadObjet(int objectId, int boxId, int area);
    bool UnloadEntity(int list, int id);
    bool SetPlayer(int id);
    bool SwapAlterEgo(int id, bool place);
    void LoadDecorObjects(const CObjectList& fixedDecor, const CObjectList& decor, int area);
    void LoadActiveLayer(const CObjectList& activeLayer, int area);
    void LoadDoors(const CObjectList& doors, int area);
    bool GetEntityNames(int objectId, CString& name, CString& typeName);

    // Operations for the scripts, the adventure engine and the automaton programs. Entity id -1
    // is the player where the lookup allows it; a missing entity, box, door or effect answers
    // false (or 0, or an empty text) and changes nothing.

    // State, flags and events.
    bool GetEntityModule(int id, int& module);
    bool SetEntityModule(int id, int module);
    bool GetEntityArea(int id, int& area);
    bool SetEntityArea(int id, int area, int module);
    bool SendEvent(int event, int id);
    bool ClearEvents(int id);
    bool IsStandby(int id);
    bool SetActive(int id, bool active);
    bool IsActive(int id);
    // The alter ego of the same id follows, so a later swap keeps the visibility.
    bool SetVisible(int id, bool visible);
    bool IsVisible(int id);
    bool IsInTrigger(int id, int triggerId);
    // Lock counters: +1 or -1, with no floor; any value but 0 reads as locked.
    bool Lock(int id, bool lock);
    bool IsLocked(int id);
    bool UserLock(int id, bool lock);
    bool IsUserLocked(int id);
    bool GetPulse(int id) override;
    bool IsDead(int id);
    bool SetDead(int id);
    bool IsTurning(int id);
    bool GetStateName(int id, CString& name);
    bool SetState(int id, const char* name);
    bool SetRandomAnimation(int id, bool random);
    bool ResetAnimationTime(int id);
    bool SetCollideDecor(int id, bool on);
    bool SetCollideEntities(int id, bool on);
    bool SetCollideBoxes(int id, bool on);
    bool IsInContact(int id, int otherId);

    // Watchers. The object manager owns the watcher from the call on: one the entity does not
    // take is deleted.
    bool AddStateWatch(CAnimMarkerCallback* watcher, int id);
    bool RemoveStateWatch(int watcherId, int id);
    bool AddPulseWatch(CAnimMarkerCallback* watcher, int id);
    bool RemovePulseWatch(int watcherId, int id);
    bool AddGotoWatch(CAnimMarkerCallback* watcher, int id);
    bool RemoveGotoWatch(int watcherId, int id);

    // Placement, orientation and movement.
    bool GetEntityFrame(int id, CVector3& position, CQuat& orientation);
    bool SetEntityFrame(int id, const CVector3& position, const CQuat& orientation);
    bool SyncEntityFrame(int id);
    bool SavePosition(int id);
    bool MoveToBox(int id, int boxId, bool orient) override;
    bool PlaceAtEntity(int id, int otherId, bool orient);
    bool TargetPoint(int id, const CVector3& point, int tolerance, bool instant);
    bool TargetObj(int id, int otherId, bool instant, int tolerance);
    bool TargetBox(int id, int boxId, bool instant, int tolerance);
    bool OrientToPoint(int id, const CVector3& point, int tolerance);
    bool OrientToObj(int id, int otherId);
    bool OrientToBox(int id, int boxId);
    // The distance is in definition units (x Unit x 0.001 in the world).
    bool GotoFrame(int id, CFrame& frame, int distance, bool face);
    bool GotoBox(int id, int boxId, int distance, bool face) override;
    bool GotoEntryBox(int id, int boxId, int distance, bool face);
    bool GotoObj(int id, int otherId, int distance, bool face) override;
    bool CancelMove(int id);

    // Attachments: slots 0 left hand, 1 right hand, 2 torso, 3 head.
    bool AttachObject(int holderId, int objectId, int slot);
    bool DetachObject(int holderId, int slot);
    bool HasAttached(int holderId, int slot);
    bool IsHeld(int objectId);

    // Doors, fixed decor and exits.
    bool OpenDoor(int door, bool open, bool immediate);
    bool LockDoor(int door, bool locked);
    bool IsDoorOpen(int door);
    // The door whose game trigger holds the player, opened by hand when the player faces it.
    void CheckDoorApproach(CEntite* player);
    // The watcher's call back: the remembered door opens.
    bool OpenApproachedDoor();
    bool EnableFixedDecor(int number, bool enable);
    bool IsFixedDecorEnabled(int number);
    void RequestExitToZI(int area, int entryBox, bool returnToSavedPosition);
    void RequestExitToLand(int area, int entryBox);
    bool RequestExitByVirtTrig(int id);

    // Effects, forwarded to the effects manager by effect link id (false before the base).
    bool LoadFXAtBox(int link, int boxId, int area, int value);
    bool LoadLinkedFX(int link, int entityId, const char* frame, int value);
    bool LoadFXOnEntity(int link, int entityId, int value);
    bool LoadFloatingFX(int link);
    bool UnloadFX(int link);
    bool StartFX(int link);
    bool StopFX(int link);
    bool PauseFX(int link);
    bool ResumeFX(int link);
    bool IsFXDone(int link);
    bool IsFXLoaded(int link);
    bool UnlinkFX(int link);
    bool GetFXEntityArea(int link, int& area);
    bool LinkFX(int link, int entityId, const char* frame, bool follow);
    // The script's effect waits: the effects manager keeps a callback it takes; one it refuses
    // is deleted.
    bool AddFXCallback(FXCallback* callback);
    bool RemoveFXCallback(int callbackId, int link);
    // The effects' running parts shown from the module, for the renderer.
    CEntite* FirstFXInstance(int module);
    CEntite* NextFXInstance(int module);

    // Sound, map and relations.
    bool PlaySoundAtEntity(CSndVoice* voice, int id, bool play);
    bool PlaySoundAtBox(CSndVoice* voice, int boxId, bool play);
    // x, y in pixels and the heading in degrees, each truncated.
    bool GetMapPosition(int id, int width, int height, int& x, int& y, int& heading,
                        bool wholeArea);
    bool GetDistance(int id, int otherId, float& distance);
    bool IsFacing(int id, int otherId, float degrees, bool level);
    bool HasSameOrientation(int id, int otherId, float tolerance);
    bool IsFacingNear(int id, int otherId, float distance, bool level = false);
    bool AreFacingEachOther(int id, int otherId, float distance, bool level = false);
    bool IsAlignedNear(int id, int otherId, float distance);

    const CObjectList& GetEventTable() override { return m_EventTable; }

    CObjectList& GetList(int list) { return m_Lists[list]; }
    CObjectList& GetAlterEgos() { return m_AlterEgos; }
    CObjectList& GetDoorControls() { return m_DoorControls; }
    CObjectList& GetPrograms() { return m_Programs; }
    CEntityDef* FindFamily(int id) const;
    CEntityDef* FindType(int id) const;
    CEntityDef* FindObject(int id) const;

    CString m_BasePath;
    // Mesh, texture, animation, automaton, program, sound and icon sub-folders; the effects'.
    CString m_MeshFolder, m_TextureFolder, m_AnimFolder, m_AutoFolder, m_ProgramFolder,
        m_SoundFolder, m_IconFolder, m_EffectFolder;
    CObjectList m_Skeletons; // CAutomateRes, id = family id
    CObjectList m_Models;    // GModelBase, id = type id
    CObjectList m_Families;  // CEntityDef
    CObjectList m_Types;
    CObjectList m_Objects;
    CObjManDecor* m_pDecMan;
    CEntityCursor m_Cursor; // the shared walk of FirstEntity / NextEntity
    double m_PendingTime = 0.0;
    double m_LastClock = 0.0;
    uint8_t m_Paused = 0;
    int32_t m_Unit = 10;
    CObjectList m_EventTable;
    CSndBank* m_pSoundBank = nullptr;
    // Made with the entity base; null before it.
    CFXMan* m_pFXMan = nullptr;
    uint8_t m_PendingExitToZI = 0;
    uint8_t m_PendingExitToLand = 0;
    int32_t m_DestinationArea = 0;
    int32_t m_EntryBox = 0;
    uint8_t m_ReturnToSavedPosition = 0;
    CDoorControl* m_pDoorOpening = nullptr;
    uint8_t m_PlayerTeleported = 0;
    // The seconds the last update handed to the entities.
    double m_LastElapsed = 0.0;

private:
    bool Accepts(CEntite& entity, const CEntityCursor& cursor, bool visibleOnly,
                 bool includeInactive);
    CEntite* NextInList(CEntityCursor& cursor, bool visibleOnly, bool skipFixedDecor,
                        bool includeInactive);
    double TakeElapsed();
    // Step 7 of the update: the player's exits. -1 failure, 0 none taken, 1 area changed.
    int PlayerExits(CEntite*& player, bool wasZI);
    // The entity's frame takes the box's and its position frame follows (the module stays).
    void PlaceOnBox(CEntite& entity, CFrameObject& box);
    void ReadFamilies(CEntityScript& script);
    void ReadTypes(CEntityScript& script);
    void ReadObjects(CEntityScript& script);
    void ReadSounds(CEntityScript& script, int category, int position, CEntityDef& definition);
    void ReadEffectLinks(CEntityScript& script);
    void ReadDefinition(CEntityScript& script, const CEntityScriptEntry& entry, int category,
                        CEntityDef& definition);
    CEntityDef* FindDefinitionByName(const char* name) const;
    // Lookup C: -1 the player, else list 0 only.
    CEntite* FindCharacter(int id);
    CDoorControl* FindDoor(int door) const;
    bool SameModule(int id, int otherId, CEntite*& a, CEntite*& b);
    void DeleteList(CObjectList& list);
    void AfterCreate(CEntite& entity, CFrameObject* box);

    CObjectList m_Lists[kEntityListCount];
    CObjectList m_AlterEgos;    // list 6
    CObjectList m_DoorControls; // list 7, CDoorControl
    CObjectList m_Programs;     // list 8, AutoProg
    uint8_t m_SoundsRead = 0;
};
