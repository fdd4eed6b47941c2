#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object_list.h"
#include "testing/entity_world_fake.h"
#include "world/objman_decor.h"
#include "world/trigger.h"

// A recording decor manager for the object manager: boxes and triggers of real kinds placed by
// the test, area changes that move to the destination and report the entry box, and every call
// recorded as "Name arg ..." in m_Calls.
class CFakeObjManDecor : public CObjManDecor {
public:
    enum Kind { kZIExit, kLandReturn, kTeleport, kModuleExit, kGameTrigger, kKindCount };

    CFakeObjManDecor();
    ~CFakeObjManDecor() override;

    DecBox& AddPositionBox(int id, int module, const CVector3& position,
                           const CQuat& orientation = CQuat());
    DecBox& AddEntryBox(int id, int module, const CVector3& position,
                        const CQuat& orientation = CQuat());
    // A trigger of the kind: a cube of half-size `half` around the centre, in the module.
    ExitTrig& AddTrigger(Kind kind, int id, int module, const CVector3& centre, float half,
                         int destinationArea = 0, int destinationBox = 0,
                         bool keepPosition = false);
    CFakeCollisionWorld& Collision(int module);
    bool Called(const std::string& prefix) const;

    // CDecorQueries.
    bool GetAreaID(int& id) override;
    CFrameObject* FindPositionBox(int id, int module) override;
    bool GetModuleFrame(int module, CFrame*& frame, float& intensity) override;
    bool TestShadowMap(int module, const CVector3& point) override;
    bool GetSoundDist(float& minimum, float& maximum, int module) override;
    int GetAmbientEnv(int module) override;
    CCollisionWorld* GetCollisionMesh(int module) override;
    CWaypointRoutes* GetWaypoints() override { return m_HasWaypoints ? &m_Waypoints : nullptr; }

    // CObjManDecor.
    int GetAreaKind() override { return m_Area < 0 ? 0 : m_AreaKind; }
    bool GetModuleID(int& id) const override;
    bool IsModuleLinked(int a, int m) const override;
    void ResetCollisionContacts() override;
    void ForgetEntityShapes(const CFrame& frame) override;
    bool ExitToZI(int triggerId, int zi, int entryBox, int& arrivalBox) override;
    bool ExitToZIByTrigger(ExitTrig& trigger, int& arrivalBox) override;
    bool ExitToLand(int landscape, int entryBox, int& arrivalBox) override;
    bool ReturnToLand(ExitTrig& trigger, int& arrivalBox) override;
    void TakeZIParent() override;
    void NotifyTeleport(ExitTrig& trigger) override;
    void SetCurrentModule(int module) override;
    ExitTrig* FindZIExitContaining(CEntite& entity) override;
    ExitTrig* FindLandReturnContaining(CEntite& entity) override;
    ExitTrig* FindTeleportContaining(CEntite& entity) override;
    ExitTrig* FindModuleExitContaining(CEntite& entity) override;
    DecBox* FindEntryBox(int id, int module) override;
    DecBox* FirstPositionBox(int module) override;
    DecBox* FirstEntryBox(int module) override;
    Trigger* FindGameTrigger(int id, int module) override;
    bool IsInGameTrigger(CEntite& entity, int id) override;
    ExitTrig* FindVirtTrig(int id) override;
    bool GetDoorAngle(int module, int& angle) override;
    const CObjectList* GetFixedDecorObjects() override { return &m_FixedDecor; }
    bool GetMapPosition(const CVector3& point, const CQuat& orientation, int width, int height,
                        float& x, float& y, float& heading, bool wholeArea) override;

    std::vector<std::string> m_Calls;
    int m_Area = 1; // -1: no area
    int m_AreaKind = 2;
    int m_CurrentModule = 1;
    int m_ParentLand = 0;
    int m_ZIParent = -1; // the ZI's PARENT; -1 none
    bool m_ExitFails = false;
    // Module pairs (a, m) that IsModuleLinked answers true for, besides a == m.
    std::vector<std::pair<int, int>> m_Links;
    std::map<int, int> m_DoorAngles;
    std::map<int, int> m_Env;
    bool m_HasWaypoints = false;
    CFakeWaypoints m_Waypoints;
    CObjectList m_FixedDecor; // CDecorRecord
    CObjectList m_PositionBoxes;
    CObjectList m_EntryBoxes;
    CObjectList m_Triggers[kKindCount];
    CObjectList m_VirtualTriggers;
    // The map projection: pixels per unit of x and z.
    float m_MapScale = 1.0f;

private:
    int Resolve(int module) const { return module < 0 ? m_CurrentModule : module; }
    ExitTrig* FindContaining(Kind kind, CEntite& entity);
    std::map<int, std::unique_ptr<CFakeCollisionWorld>> m_Collision;
};
