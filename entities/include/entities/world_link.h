#pragma once

#include <cstdint>

#include "engine3d/vector3.h"
#include "foundation/named_object.h"
#include "foundation/string.h"

// What the entities ask of the world above them. The world's own classes (the decor manager,
// the object manager, a module's collision scene, the area's waypoint network) implement these;
// tests use the recording fakes of testing/entity_world_fake.h. Ids: -1 as a module means the
// current module, as an entity the player.

struct CBox;
class CEntite;
class CFrame;
class CFrameObject;
class CObjectList;

// A contact found by the last movement query: the touched entity's id and the distance between
// the two frames in thousandths.
class CCollisionContact : public CNamedObject {
public:
    CCollisionContact(int entityId, int32_t distance)
        : CNamedObject(entityId, 0), m_Distance(distance) {}
    int32_t m_Distance;
};

// A module's collision scene as the entities use it: each frame they register their shape, and
// the decor-colliding ones move through it.
class CCollisionWorld {
public:
    virtual ~CCollisionWorld() = default;
    // Registers an entity that collides as a box for this frame; the frame is copied.
    virtual void AddEntityBox(int ownerId, const CBox& box, const CFrame& frame) = 0;
    // Registers an entity that collides as an upright cylinder for this frame; the frame (the
    // entity's reference frame) must stay alive until the lists are emptied.
    virtual void AddEntityCylinder(int ownerId, float radius, CFrame& frame) = 0;
    // Moves a body of the radius from the start point to where the frame wants it, sliding on
    // the decor, lifted onto the floor and pushed out of the other entities' shapes (entityTest);
    // the frame ends at the first free place. floorResult: 0 on a floor, 1 without one. True
    // when a floor was found or the body was pushed.
    virtual bool MoveBody(const CVector3& start, CFrame& frame, float radius, bool floorTest,
                          int ownId, bool entityTest, int& floorResult) = 0;
    // The contacts (CCollisionContact) of the last movement query; the caller may move them out.
    virtual CObjectList& GetContacts() = 0;
};

// The area's waypoint network as the walk planner uses it.
class CWaypointRoutes {
public:
    virtual ~CWaypointRoutes() = default;
    // The name of the waypoint nearest to the point (distances weighted); empty when none.
    virtual CString WaypointNearest(const CVector3& point) = 0;
    // Searches a route between two waypoints; true when one exists. The route is then read
    // backwards from the goal through WaypointPredecessor until "OK".
    virtual bool WaypointRoute(const char* start, const char* goal) = 0;
    // The predecessor the last route search stored for the waypoint; empty when unknown.
    virtual CString WaypointPredecessor(const char* name) = 0;
    // The waypoint's world position and reach tolerance (its radius); false when unknown.
    virtual bool GetWaypoint(const char* name, CVector3& position, float& tolerance) = 0;
};

// The decor manager's queries the entities make. A module of -1 means the current module.
class CDecorQueries {
public:
    virtual ~CDecorQueries() = default;
    // The current area's id; false when no area is current.
    virtual bool GetAreaID(int& id) = 0;
    // The position box of that id in the module (-1: every module of the area, the current one
    // first): its frame places it and its module id is the box's module. Null when none.
    virtual CFrameObject* FindPositionBox(int id, int module) = 0;
    // The module's placement frame and shadow intensity, only when it has a shadow light.
    virtual bool GetModuleFrame(int module, CFrame*& frame, float& intensity) = 0;
    // Whether the world point lies on a shadowed cell of the module's shadow map (false
    // without a map).
    virtual bool TestShadowMap(int module, const CVector3& point) = 0;
    // The module's two sound distances (minimum, maximum); false when it defines none.
    virtual bool GetSoundDist(float& minimum, float& maximum, int module) = 0;
    // The module's sound environment number (its ground kind), 0 when it defines none.
    virtual int GetAmbientEnv(int module) = 0;
    // The module's collision scene, or null.
    virtual CCollisionWorld* GetCollisionMesh(int module) = 0;
    // The current area's waypoint network, or null.
    virtual CWaypointRoutes* GetWaypoints() = 0;
    // The current module's id; false when no area is current.
    virtual bool GetModuleID(int& id) const = 0;
    // Whether the module is the filter module (-1: the current one) or is reached from it
    // through an exit that keeps positions, so that what stands in it shows from there.
    virtual bool IsModuleLinked(int module, int filter) const = 0;
};

// The object manager's operations that the automaton programs call.
class CObjectOperations {
public:
    virtual ~CObjectOperations() = default;
    // The entity of that id (-1 finds nothing), or null.
    virtual CEntite* FindEntity(int id) = 0;
    // The entity's Pulse byte; -1 is the player; false when the entity is missing.
    virtual bool GetPulse(int id) = 0;
    // Walks the entity to the other entity's body frame or to the position box of that id (any
    // module) and stops at the distance (in definition units); face turns it toward the target
    // at the end. False when the entity or the target is missing.
    virtual bool GotoObj(int id, int otherId, int distance, bool face) = 0;
    virtual bool GotoBox(int id, int boxId, int distance, bool face) = 0;
    // Places the entity on the position box of that id (any module), with its orientation when
    // asked, and in the box's module. False when the entity or the box is missing.
    virtual bool MoveToBox(int id, int boxId, bool orient) = 0;
    // The automaton event table: event names with their numbers as ids.
    virtual const CObjectList& GetEventTable() = 0;
};
