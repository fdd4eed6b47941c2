#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "entities/world_link.h"
#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "foundation/random.h"
#include "foundation/string.h"
#include "renderer/scene_links.h"
#include "world/area.h"
#include "world/collision_scene.h"
#include "world/trigger.h"

class CArchiveReader;
class CDecorScript;

// A listener of the decor manager's area changes: key = its priority (lists run in descending
// priority, a newcomer after its equals), a data word passed back, and an area filter (-1 any
// area) for the entry and leave lists. A listener that is not persistent is deleted right after
// its call. The two values of a call depend on the list: entry (area id, entry box), landscape
// entry (entry box, 0), leave (destination area, to a landscape), teleport (destination box, 0).
class CDecorListener : public CNamedObject {
public:
    CDecorListener(int priority, int data, bool persistent, int areaFilter = -1)
        : CNamedObject(0, priority), m_Data(data), m_Persistent(persistent ? 1 : 0),
          m_AreaFilter(areaFilter) {}
    virtual void Call(int first, int second, int data) = 0;

    int32_t m_Data;
    uint8_t m_Persistent;
    int32_t m_AreaFilter;
};

// A listener that runs a function.
class CDecorCallback : public CDecorListener {
public:
    using Function = std::function<void(int first, int second, int data)>;
    CDecorCallback(Function function, int priority, int data, bool persistent, int areaFilter = -1)
        : CDecorListener(priority, data, persistent, areaFilter), m_Function(std::move(function)) {}
    void Call(int first, int second, int data) override {
        if (m_Function) m_Function(first, second, data);
    }

private:
    Function m_Function;
};

// The decor of the world: the decor script of the current story part, the current area (a ZI or
// a landscape) with its modules, the areas kept for a later return and the landscape a ZI was
// entered from. Carries out the exits between areas, tells its listeners about entries, leaves
// and teleports, steps the current module's ambient sounds and answers the queries of the
// object manager, the tracker, the renderer, the entities and the adventure engine (false or
// null when no area is current). Module -1: see DecArea.
class CDecMan : public CDecorQueries {
public:
    CDecMan(const char* scriptPrefix, const char* dataFolder);
    ~CDecMan() override;
    CDecMan(const CDecMan&) = delete;
    CDecMan& operator=(const CDecMan&) = delete;

    // Reads "<prefix>Q<nnn>.sdc" unless that script is loaded already, then, when asked, enters
    // the start area named by AREA of the start section. False for a missing script, start item
    // or area.
    bool LoadScript(int number, bool enterStartArea);
    // Every module loaded from then on takes its seed from this generator, so that each load of
    // each module rolls afresh.
    void SeedRandom(uint32_t seed) { m_Random.Seed(seed); }
    bool SelectArea(int id, bool keepNew, bool keepPrevious);
    // The three exits raise their data errors through the error service.
    bool ExitToZI(int triggerId, int zone, int entry, int& arrival);
    bool ExitToZIByTrigger(ExitTrig& trigger, int& arrival);
    bool ExitToLand(int landscape, int entry, int& arrival);
    bool ReturnToLand(ExitTrig& trigger, int& arrival);
    void Unload();
    void SetCurrentModule(int module);
    void SetKeepArea(bool keep);
    bool GetAreaID(int& id) override;
    bool GetModuleID(int& id) const override;
    bool GetParentLand(int& id) const;
    bool GetZIParent(int& id) const;
    bool Tick();

    void AddEntryListener(CDecorListener* listener) { m_EntryListeners.InsertByKey(listener); }
    void AddLandEntryListener(CDecorListener* listener) {
        m_LandEntryListeners.InsertByKey(listener);
    }
    void AddLeaveListener(CDecorListener* listener) { m_LeaveListeners.InsertByKey(listener); }
    void AddTeleportListener(CDecorListener* listener) {
        m_TeleportListeners.InsertByKey(listener);
    }
    void NotifyAreaEntered();
    void NotifyTeleport(ExitTrig& trigger);

    bool GetRegionInfo(int area, CString& region, CString& icon) const;

    // Queries forwarded to the current area.
    DecBox* FindPositionBox(int id, int module) override;
    DecBox* FirstPositionBox(int module) const;
    DecBox* FindEntryBox(int id, int module) const;
    DecBox* FirstEntryBox(int module) const;
    Trigger* FindGameTrigger(int id, int module) const;
    bool FindModuleOfEntryBox(int box, int& module) const;
    bool IsInGameTrigger(CEntite& entity, int id) const;
    ExitTrig* FindModuleExitContaining(CEntite& entity) const;
    ExitTrig* FindZIExitContaining(CEntite& entity) const;
    ExitTrig* FindLandReturnContaining(CEntite& entity) const;
    ExitTrig* FindTeleportContaining(CEntite& entity) const;
    ExitTrig* FindVirtTrig(int id) const;
    bool EnableZITrigger(int id, bool enable);
    bool EnableModuleTrigger(int id, bool enable);
    bool EnableLandTrigger(int id, bool enable);
    bool EnableTeleportTrigger(int id, bool enable);
    bool IsZITriggerActive(int id) const;
    bool IsModuleTriggerActive(int id) const;
    bool IsLandTriggerActive(int id) const;
    bool IsTeleportTriggerActive(int id) const;
    bool IsVirtTrigActive(int id) const;
    bool EnableCameraTrigger(int id, bool enable);
    bool EnableCollisionObject(int id, bool enable);
    bool IsCollisionObjectActive(int id) const;
    bool DisableCollisionObjects();
    void ResetCollisionContacts();
    bool IsModuleLinked(int module, int filter) const override;
    CCollisionScene* GetCollisionMesh(int module) override;
    CMeshScene* GetDecorMesh(int module) const;
    GLight* FirstLamp(int module) const;
    GLight* NextLamp(int module) const;
    GLight* FirstSLight(int module) const;
    GLight* NextSLight(int module) const;
    GLight* GetAmbientLamp(int module) const;
    bool GetModuleFrame(int module, CFrame*& frame, float& intensity) override;
    bool GetShadowLight(int module, CFrame*& frame) const;
    bool HasShadowMap(int module) const;
    bool TestShadowMap(int module, const CVector3& point) override;
    bool GetSoundDist(float& minimum, float& maximum, int module) override;
    int GetAmbientEnv(int module) override;
    bool GetRolloff(float& rolloff) const;
    bool EnableSound(int id, bool enable);
    bool IsSoundEnabled(int id) const;
    bool GetDoorAngle(int module, int& angle) const;
    // The pixel is whole, as DecArea gives it.
    bool GetMapPosition(const CVector3& point, const CQuat& orientation, int width, int height,
                        float& x, float& y, float& heading, bool wholeArea) const;
    // A new list of camera sets (CCameraSet), one per module of the area; null without one.
    std::unique_ptr<CObjectList> BuildCameraList() const;
    CObjectList* GetDecorObjects() const;
    CObjectList* GetFixedDecorObjects() const;
    CObjectList* GetActiveLayer() const;
    CObjectList* GetDoors() const;
    WaypointNetwork* GetWaypoints() override;

    // The block "DecMan" with the current area's block inside.
    bool Save() const;
    // Reads the ids of the block; the area block only when it names the current area, which
    // must have been entered before.
    bool Restore(CArchiveReader& reader);

    DecArea* GetArea() const { return m_pArea.get(); }
    CDecorScript* GetScript() const { return m_pScript.get(); }
    const CObjectList& GetCache() const { return m_Cache; }
    int GetScriptNumber() const { return m_ScriptNumber; }
    int GetAreaKind() const { return m_AreaKind; }
    int GetCurrentAreaId() const { return m_AreaId; }

    int32_t m_ParentLand = -1;
    int32_t m_LastInBox = -1;

private:
    void DropArea(bool keepAllowed);
    // The area goes into the cache, unless the cache holds an area of its id: the newcomer is
    // deleted then and the cached one stays.
    void CacheArea(std::unique_ptr<DecArea> area);
    std::unique_ptr<DecArea> TakeCached(int id, bool land);
    std::unique_ptr<DecArea> BuildArea(int id, bool land, bool keep, bool& loaded);
    void RunLeaveListeners(int destination, bool toLand);
    void RestartClock() { m_ClockStarted = 0; }
    // The module of entry box `entry` becomes current; false when no module holds it.
    bool Arrive(int& entry);

    CString m_ScriptPrefix;
    CString m_DataFolder;
    std::unique_ptr<CDecorScript> m_pScript;
    int32_t m_ScriptNumber = -1;
    int32_t m_AreaKind = 0;
    int32_t m_AreaId = -1;
    std::unique_ptr<DecArea> m_pArea;
    CObjectList m_Cache;
    CObjectList m_EntryListeners;
    CObjectList m_LandEntryListeners;
    CObjectList m_LeaveListeners;
    CObjectList m_TeleportListeners;
    uint8_t m_ClockStarted = 0;
    double m_ClockStart = 0.0;
    CRandom m_Random;
};

// The decor manager as the scene renderer reads it.
class CDecorRenderLink : public CRenderDecor {
public:
    explicit CDecorRenderLink(CDecMan& decor) : m_Decor(decor) {}
    bool GetModuleFrame(int32_t module, CFrame& frame) override;
    bool GetShadowLight(int32_t module, CFrame& frame) override;
    // The scene answered stays valid until the next call.
    CDecorScene* GetDecorMesh(int32_t module) override;
    CLight* GetAmbientLamp(int32_t module) override;
    CLight* FirstLamp(int32_t module) override;
    CLight* NextLamp(int32_t module) override;
    CLight* FirstSLight(int32_t module) override;
    CLight* NextSLight(int32_t module) override;
    bool HasShadowMap(int32_t module) override;
    bool TestShadowMap(const CVector3& point, int32_t module) override;

private:
    class CSceneLink : public CDecorScene {
    public:
        bool IsLineClear(CFrame& a, CFrame& b) override;
        CMeshScene* m_pScene = nullptr;
    };

    CDecMan& m_Decor;
    CSceneLink m_Scene;
};
