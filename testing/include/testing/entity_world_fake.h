#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine3d/box.h"
#include "engine3d/frame.h"
#include "entities/world_link.h"
#include "entities/world_object.h"
#include "foundation/object_list.h"

// Recording fakes of the world as the entities see it. Every call is recorded as
// "Name arg arg ..." (floats with two decimals); tests set the answers in the public tables.

class CFakeCollisionWorld : public CCollisionWorld {
public:
    struct Box {
        int m_Owner;
        CBox m_Box;
        CVector3 m_Position; // world position of the copied frame
    };
    struct Cylinder {
        int m_Owner;
        float m_Radius;
        CFrame* m_pFrame;
    };

    void AddEntityBox(int ownerId, const CBox& box, const CFrame& frame) override;
    void AddEntityCylinder(int ownerId, float radius, CFrame& frame) override;
    // Records the query, then moves the frame by m_Push in world space; m_Contacts is handed
    // over as the query's contacts (the fake's own list is refilled from m_NextContacts).
    bool MoveBody(const CVector3& start, CFrame& frame, float radius, bool floorTest, int ownId,
                  bool entityTest, int& floorResult) override;
    CObjectList& GetContacts() override { return m_Contacts; }

    std::vector<std::string> m_Calls;
    std::vector<Box> m_Boxes;
    std::vector<Cylinder> m_Cylinders;
    CVector3 m_Push;
    bool m_Result = false;
    int m_FloorResult = 0;
    // Contacts (entity id, distance) reported by the next movement queries.
    std::vector<std::pair<int, int>> m_NextContacts;
    CObjectList m_Contacts;
};

// A waypoint network: nearest waypoint by plain distance in name order, routes by the smallest
// summed link length, predecessors as a route search leaves them.
class CFakeWaypoints : public CWaypointRoutes {
public:
    struct Waypoint {
        CVector3 m_Position;
        float m_Radius = 0.5f;
        std::vector<std::string> m_Links;
    };
    void Add(const std::string& name, const CVector3& position, float radius = 0.5f);
    // Links both ways.
    void Link(const std::string& a, const std::string& b);

    CString WaypointNearest(const CVector3& point) override;
    bool WaypointRoute(const char* start, const char* goal) override;
    CString WaypointPredecessor(const char* name) override;
    bool GetWaypoint(const char* name, CVector3& position, float& tolerance) override;

    std::map<std::string, Waypoint> m_Waypoints;
    std::map<std::string, std::string> m_Previous;
    std::vector<std::string> m_Calls;
};

class CFakeDecor : public CDecorQueries {
public:
    CFakeDecor();
    ~CFakeDecor() override;

    // A position box of that id in the module, placed at the position (turned by the
    // quaternion).
    CFrameObject& AddBox(int id, int module, const CVector3& position,
                         const CQuat& orientation = CQuat());
    // The collision scene of a module (made on first use).
    CFakeCollisionWorld& Collision(int module);

    bool GetAreaID(int& id) override;
    CFrameObject* FindPositionBox(int id, int module) override;
    bool GetModuleFrame(int module, CFrame*& frame, float& intensity) override;
    bool TestShadowMap(int module, const CVector3& point) override;
    bool GetSoundDist(float& minimum, float& maximum, int module) override;
    int GetAmbientEnv(int module) override;
    CCollisionWorld* GetCollisionMesh(int module) override;
    CWaypointRoutes* GetWaypoints() override { return m_HasWaypoints ? &m_Waypoints : nullptr; }
    bool GetModuleID(int& id) const override;
    // The module itself, the filter's module, and the pairs in m_LinkedModules (filter, module).
    bool IsModuleLinked(int module, int filter) const override;

    std::vector<std::string> m_Calls;
    void ClearCalls() { m_Calls.clear(); }
    bool Called(const std::string& call) const;

    int m_Area = 1; // -1: no current area
    int m_CurrentModule = 1;
    std::set<int> m_ShadowLightModules; // modules with a placement frame
    CFrame m_ModuleFrame;
    // Shadowed where x < m_ShadowBelowX in the listed modules.
    std::set<int> m_ShadowedModules;
    float m_ShadowBelowX = 1e30f;
    std::map<int, std::pair<float, float>> m_SoundDist;
    std::map<int, int> m_AmbientEnv;
    bool m_HasWaypoints = false;
    CFakeWaypoints m_Waypoints;
    std::set<std::pair<int, int>> m_LinkedModules;

private:
    int Resolve(int module) const { return module < 0 ? m_CurrentModule : module; }
    std::vector<std::unique_ptr<CFrameObject>> m_Boxes;
    std::map<int, std::unique_ptr<CFakeCollisionWorld>> m_Collision;
};

// The object manager's side of the automaton programs: entities registered by id, walks and
// placements recorded (and forwarded to the entities when m_Forward is set).
class CFakeObjectOperations : public CObjectOperations {
public:
    explicit CFakeObjectOperations(CFakeDecor* decor = nullptr) : m_pDecor(decor) {}
    // Adds an event name; its number is its position.
    void AddEvent(const char* name);

    CEntite* FindEntity(int id) override;
    bool GetPulse(int id) override;
    bool GotoObj(int id, int otherId, int distance, bool face) override;
    bool GotoBox(int id, int boxId, int distance, bool face) override;
    bool MoveToBox(int id, int boxId, bool orient) override;
    const CObjectList& GetEventTable() override { return m_EventTable; }

    std::vector<std::string> m_Calls;
    std::map<int, CEntite*> m_Entities; // id -1: the player
    CObjectList m_EventTable;
    CFakeDecor* m_pDecor;
};
