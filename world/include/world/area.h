#pragma once

#include <cstdint>
#include <memory>

#include "engine3d/quat.h"
#include "engine3d/vector3.h"
#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "world/module.h"
#include "world/waypoint_network.h"

class CArchiveReader;
class CCollisionScene;
class CDecorObject;
class CDecorScript;
class CEntite;
class CFrame;
class CMeshScene;
class DecBox;
class ExitTrig;
class GLight;
class Trigger;

// What the player is in at a time: an interior zone (ZI) or, as DecLand, a landscape. Holds the
// modules of the area, the current one first, the decor, fixed decor, active-layer and door
// records of all of them, and the area's waypoint network; answers the decor manager's queries.
// Module arguments: -1 is the current module for the per-module data and every module of the
// area, in list order, for the finders.
class DecArea : public CNamedObject {
public:
    // Name = NAME of the area's [def,1] object (empty without one); new = 1.
    DecArea(int id, CDecorScript* script, const char* dataFolder, bool keep);
    ~DecArea() override;
    virtual bool IsLand() const { return false; }

    // Loads the modules of the area's section in script order, each seeded from `seeds` before
    // it rolls; false when the section has no [mod] object or a module fails to load (those
    // loaded before stay).
    bool Load(CRandom& seeds);
    void SetCurrentModule(int module, bool force);
    void DeactivateCurrentModule();
    void Tick(double time);
    bool Save() const;
    bool Restore(CArchiveReader& reader);

    DecModule* GetCurrentModule() const { return static_cast<DecModule*>(m_Modules.GetHead()); }
    // -1 (any negative value) is the current module.
    DecModule* GetModule(int module) const;
    int GetKind() const { return m_Kind; }
    CObjectList& GetModules() { return m_Modules; }

    DecBox* FindPositionBox(int id, int module) const;
    DecBox* FindEntryBox(int id, int module) const;
    Trigger* FindGameTrigger(int id, int module) const;
    ExitTrig* FindZIExit(int id, int module) const;
    ExitTrig* FindModuleExit(int id, int module) const;
    ExitTrig* FindLandReturn(int id, int module) const;
    ExitTrig* FindTeleport(int id, int module) const;
    CNamedObject* FindCollisionObject(int id, int module) const;
    DecBox* FirstPositionBox(int module) const;
    DecBox* FirstEntryBox(int module) const;
    ExitTrig* FindVirtTrig(int id) const;

    bool EnableZIExit(int id, bool enable);
    bool EnableModuleExit(int id, bool enable);
    bool EnableLandReturn(int id, bool enable);
    bool EnableTeleport(int id, bool enable);
    bool IsZIExitActive(int id) const;
    bool IsModuleExitActive(int id) const;
    bool IsLandReturnActive(int id) const;
    bool IsTeleportActive(int id) const;
    bool IsVirtTrigActive(int id) const;
    bool IsCollisionObjectActive(int id) const;
    bool EnableCameraTrigger(int id, bool enable);
    bool EnableCollisionObject(int id, bool enable);
    void DisableCollisionObjects();
    void ResetCollisionContacts();

    bool IsInGameTrigger(CEntite& entity, int id) const;
    ExitTrig* FindModuleExitContaining(CEntite& entity) const;
    ExitTrig* FindZIExitContaining(CEntite& entity) const;
    ExitTrig* FindLandReturnContaining(CEntite& entity) const;
    ExitTrig* FindTeleportContaining(CEntite& entity) const;
    bool IsModuleLinked(int module, int filter) const;

    CCollisionScene* GetCollisionMesh(int module) const;
    // Only a decor scene that holds a mesh; with -1 that of the first module that has one.
    CMeshScene* GetDecorMesh(int module) const;
    GLight* GetAmbientLamp(int module) const;
    GLight* FirstLamp(int module) const;
    GLight* NextLamp(int module) const;
    GLight* FirstSLight(int module) const;
    GLight* NextSLight(int module) const;
    bool GetModuleFrame(int module, CFrame*& frame, float& intensity) const;
    bool GetShadowLight(int module, CFrame*& frame) const;
    bool HasShadowMap(int module) const;
    bool TestShadowMap(int module, const CVector3& point) const;
    bool GetSoundDist(float& minimum, float& maximum, int module) const;
    int GetAmbientEnv(int module) const;
    bool GetDoorAngle(int module, uint32_t& angle) const;
    // The value is written whenever there is a current module; true when it is 0 or more.
    bool GetRolloff(float& rolloff) const;
    bool EnableSound(int id, bool enable);
    bool IsSoundEnabled(int id) const;
    bool GetZIParent(int& parent) const;
    // The point (world coordinates) and orientation on a map of W x H pixels; false without a
    // module or when the map's extent has no width or height.
    bool GetMapPosition(const CVector3& point, const CQuat& orientation, int width, int height,
                        int& x, int& y, float& heading, bool wholeArea) const;
    // One camera set (CCameraSet) per module, in list order, with clones of its cameras and
    // camera triggers.
    std::unique_ptr<CObjectList> BuildCameraList() const;

    CObjectList& GetDecorObjects() { return m_DecorObjects; }
    CObjectList& GetFixedDecorObjects() { return m_FixedDecorObjects; }
    CObjectList& GetActiveLayer() { return m_ActiveLayer; }
    CObjectList& GetDoors() { return m_Doors; }
    WaypointNetwork& GetWaypoints() { return m_Waypoints; }

    uint8_t m_Keep;
    CDecorScript* m_pScript;
    int32_t m_Kind = 3;
    int32_t m_FirstModule = -1;
    CString m_DataFolder;
    uint8_t m_New = 1;

protected:
    // The [def,1] object of the area's section, or null.
    CDecorObject* GetDefinition() const;
    void TakeName();

    CObjectList m_VirtualTriggers;

private:
    DecModule* LoadModule(uint32_t number, CRandom& seeds);
    CNamedObject* Find(CObjectList DecModule::*list, int id, int module) const;
    bool Enable(CObjectList DecModule::*list, int id, bool enable);
    bool IsActive(CObjectList DecModule::*list, int id) const;
    ExitTrig* FindContaining(CObjectList DecModule::*list, CEntite& entity) const;

    CObjectList m_Modules;
    CObjectList m_DecorObjects;
    CObjectList m_FixedDecorObjects;
    CObjectList m_ActiveLayer;
    CObjectList m_Doors;
    WaypointNetwork m_Waypoints;
};

// One TOLAND item of a landscape: id = its trigger id.
class CLandExit : public CNamedObject {
public:
    CLandExit(int id, int area, int box, bool active)
        : CNamedObject(id, 0), m_DestinationArea(area), m_EntryBox(box), m_Active(active ? 1 : 0) {}
    int32_t m_DestinationArea;
    int32_t m_EntryBox;
    uint8_t m_Active;
};

// A landscape: an area of the landscape section, with its exit records and, once loaded, its
// virtual triggers (one per TOLAND item).
class DecLand : public DecArea {
public:
    DecLand(int id, CDecorScript* script, const char* dataFolder, bool keep);
    bool IsLand() const override { return true; }
    const CObjectList& GetLandExits() const { return m_LandExits; }

private:
    CObjectList m_LandExits;
};
