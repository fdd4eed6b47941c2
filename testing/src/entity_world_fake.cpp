/*
 * Stands in for the collision world, waypoint network, decor and object operations that entity
 * code talks to. Tests fill the fakes with boxes, links, entities and preset results, run the
 * code, then compare the returned values and the calls logged as text in m_Calls. The fakes do
 * little work of their own: the exceptions are a real shortest-path search over waypoints, the box
 * lookup and placing an entity on a box.
 */
#include "testing/entity_world_fake.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "entities/entity.h"

namespace {

// Two fixed decimals make the logged calls predictable: 1.5 appears as "1.50", and expected
// strings must be written that way. An extremely large value is cut to fit the buffer.
std::string Text(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    return buffer;
}

std::string Text(const CVector3& v) {
    return Text(v.x) + " " + Text(v.y) + " " + Text(v.z);
}

float Distance(const CVector3& a, const CVector3& b) {
    return std::sqrt(a.Sub(b).LengthSq());
}

} // namespace

// Records where the frame is at this moment, so moving it afterwards does not change the stored
// box.
void CFakeCollisionWorld::AddEntityBox(int ownerId, const CBox& box, const CFrame& frame) {
    CFrame copy(frame);
    m_Boxes.push_back({ownerId, box, copy.GetPosition(RootFrame())});
    m_Calls.push_back("AddEntityBox " + std::to_string(ownerId));
}

// Unlike the box, the cylinder keeps a pointer to the caller's frame. Later movement shows through
// it, and the frame must outlive its use here.
void CFakeCollisionWorld::AddEntityCylinder(int ownerId, float radius, CFrame& frame) {
    m_Cylinders.push_back({ownerId, radius, &frame});
    m_Calls.push_back("AddEntityCylinder " + std::to_string(ownerId) + " " + Text(radius));
}

bool CFakeCollisionWorld::MoveBody(const CVector3& start, CFrame& frame, float radius,
                                   bool floorTest, int ownId, bool entityTest, int& floorResult) {
    // Logged before the translation below, so the entry shows the position the caller asked for
    // and not the pushed one.
    m_Calls.push_back("MoveBody " + Text(start) + " -> " + Text(frame.GetPosition(RootFrame())) +
                      " r " + Text(radius) + " " + std::to_string(floorTest) + " " +
                      std::to_string(ownId) + " " + std::to_string(entityTest));
    frame.Translate(RootFrame(), m_Push);
    // Contacts of the previous move are dropped first so they do not pile up. m_NextContacts is
    // left as it is, so the same contacts are reported on each move until the test changes it.
    m_Contacts.DeleteAll();
    for (auto [id, distance] : m_NextContacts)
        m_Contacts.Insert(new CCollisionContact(id, distance));
    floorResult = m_FloorResult;
    return m_Result;
}

// Replaces an existing entry along with its links, so add the waypoints first and link them
// afterwards.
void CFakeWaypoints::Add(const std::string& name, const CVector3& position, float radius) {
    m_Waypoints[name] = {position, radius, {}};
}

void CFakeWaypoints::Link(const std::string& a, const std::string& b) {
    m_Waypoints[a].m_Links.push_back(b);
    m_Waypoints[b].m_Links.push_back(a);
}

CString CFakeWaypoints::WaypointNearest(const CVector3& point) {
    m_Calls.push_back("WaypointNearest " + Text(point));
    std::string best;
    float bestDistance = std::numeric_limits<float>::max();
    for (auto& [name, waypoint] : m_Waypoints) {
        const float d = Distance(point, waypoint.m_Position);
        // The strict comparison keeps the first waypoint visited when distances are equal. With no
        // waypoints the returned name is empty.
        if (d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    return CString(best.c_str());
}

// Leaves its result in m_Previous, which WaypointPredecessor reads: start from the goal and step
// back until "OK", the mark stored for the start. The old route is cleared before the names are
// checked, so an unknown name returns false with no predecessors left.
bool CFakeWaypoints::WaypointRoute(const char* start, const char* goal) {
    m_Calls.push_back(std::string("WaypointRoute ") + start + " " + goal);
    // Dijkstra over the link lengths; enough for the small networks of the tests.
    std::map<std::string, float> cost;
    std::set<std::string> done;
    m_Previous.clear();
    if (!m_Waypoints.count(start) || !m_Waypoints.count(goal)) return false;
    cost[start] = 0.0f;
    m_Previous[start] = "OK";
    while (true) {
        std::string current;
        float best = std::numeric_limits<float>::max();
        for (auto& [name, c] : cost)
            if (!done.count(name) && c < best) {
                best = c;
                current = name;
            }
        // Nothing unsettled remains within reach, so the goal is not connected. The goal is tested
        // here, once it is the cheapest open node, because its cost could still drop before that.
        if (current.empty()) return false;
        if (current == goal) return true;
        done.insert(current);
        const Waypoint& here = m_Waypoints[current];
        for (const std::string& next : here.m_Links) {
            const float c = best + Distance(here.m_Position, m_Waypoints[next].m_Position);
            auto it = cost.find(next);
            // A cheaper way replaces both cost and predecessor. If B is first reached through C at
            // 1 + 5 = 6 and then through D at 2 + 3 = 5, it ends with cost 5 and predecessor D.
            if (it == cost.end() || c < it->second) {
                cost[next] = c;
                m_Previous[next] = current;
            }
        }
    }
}

// Answers from the latest WaypointRoute call; a name that search did not reach gives an empty
// string.
CString CFakeWaypoints::WaypointPredecessor(const char* name) {
    auto it = m_Previous.find(name);
    return CString(it == m_Previous.end() ? "" : it->second.c_str());
}

bool CFakeWaypoints::GetWaypoint(const char* name, CVector3& position, float& tolerance) {
    auto it = m_Waypoints.find(name);
    if (it == m_Waypoints.end()) return false;
    position = it->second.m_Position;
    tolerance = it->second.m_Radius;
    return true;
}

CFakeDecor::CFakeDecor() = default;
CFakeDecor::~CFakeDecor() = default;

// Each box is allocated separately, so the returned reference stays valid when further boxes are
// added.
CFrameObject& CFakeDecor::AddBox(int id, int module, const CVector3& position,
                                 const CQuat& orientation) {
    auto box = std::make_unique<CFrameObject>("box", id);
    box->m_Module = module;
    box->m_Frame.SetPosition(RootFrame(), position);
    box->m_Frame.SetOrientation(RootFrame(), orientation);
    m_Boxes.push_back(std::move(box));
    return *m_Boxes.back();
}

// Creates the module's world on first use. GetCollisionMesh does not create one and returns null
// for a module that was not set up here.
CFakeCollisionWorld& CFakeDecor::Collision(int module) {
    auto& world = m_Collision[module];
    if (!world) world = std::make_unique<CFakeCollisionWorld>();
    return *world;
}

bool CFakeDecor::Called(const std::string& call) const {
    for (const std::string& c : m_Calls)
        if (c == call) return true;
    return false;
}

bool CFakeDecor::GetAreaID(int& id) {
    if (m_Area < 0) return false;
    id = m_Area;
    return true;
}

// A negative m_Area means being outside any area, and then the module is withheld too, whatever
// m_CurrentModule holds.
bool CFakeDecor::GetModuleID(int& id) const {
    if (m_Area < 0) return false;
    id = m_CurrentModule;
    return true;
}

// A module counts as linked to itself. Other links are stored as ordered pairs, from the filter's
// module to the tested one, so a two-way link needs both pairs.
bool CFakeDecor::IsModuleLinked(int module, int filter) const {
    const int resolved = Resolve(filter);
    return module == resolved || m_LinkedModules.count({resolved, module}) != 0;
}

CFrameObject* CFakeDecor::FindPositionBox(int id, int module) {
    m_Calls.push_back("FindPositionBox " + std::to_string(id) + " " + std::to_string(module));
    // The current module first, then the others in the order they were added.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& box : m_Boxes) {
            if (box->GetId() != id) continue;
            const bool current = box->m_Module == m_CurrentModule;
            // A module of 0 or more must match exactly, in either pass. A negative one accepts any
            // module: with current module 2 and box 5 added in module 1 and then in 2, the first
            // pass returns the one in 2.
            if (module >= 0 ? box->m_Module == module : (pass == 0) == current) return box.get();
        }
    return nullptr;
}

// All lit modules share the one m_ModuleFrame, so a change made through the returned pointer shows
// for each of them. On false the outputs are untouched.
bool CFakeDecor::GetModuleFrame(int module, CFrame*& frame, float& intensity) {
    m_Calls.push_back("GetModuleFrame " + std::to_string(module));
    if (!m_ShadowLightModules.count(Resolve(module))) return false;
    frame = &m_ModuleFrame;
    intensity = 0.5f;
    return true;
}

bool CFakeDecor::TestShadowMap(int module, const CVector3& point) {
    m_Calls.push_back("TestShadowMap " + std::to_string(module) + " " + Text(point));
    return m_ShadowedModules.count(Resolve(module)) && point.x < m_ShadowBelowX;
}

bool CFakeDecor::GetSoundDist(float& minimum, float& maximum, int module) {
    auto it = m_SoundDist.find(Resolve(module));
    if (it == m_SoundDist.end()) return false;
    minimum = it->second.first;
    maximum = it->second.second;
    return true;
}

int CFakeDecor::GetAmbientEnv(int module) {
    auto it = m_AmbientEnv.find(Resolve(module));
    return it == m_AmbientEnv.end() ? 0 : it->second;
}

CCollisionWorld* CFakeDecor::GetCollisionMesh(int module) {
    auto it = m_Collision.find(Resolve(module));
    return it == m_Collision.end() ? nullptr : it->second.get();
}

// The event's number is the table's count before the insertion, so the order of the AddEvent calls
// decides the numbering.
void CFakeObjectOperations::AddEvent(const char* name) {
    m_EventTable.Insert(new CNamedObject(name, m_EventTable.GetCount(), 0));
}

// The id -1 means no entity and is refused before the lookup.
CEntite* CFakeObjectOperations::FindEntity(int id) {
    if (id == -1) return nullptr;
    auto it = m_Entities.find(id);
    return it == m_Entities.end() ? nullptr : it->second;
}

bool CFakeObjectOperations::GetPulse(int id) {
    auto it = m_Entities.find(id);
    return it != m_Entities.end() && it->second->m_Pulse != 0;
}

// Moves nothing: it logs the request and reports whether both entities exist.
bool CFakeObjectOperations::GotoObj(int id, int otherId, int distance, bool face) {
    m_Calls.push_back("GotoObj " + std::to_string(id) + " " + std::to_string(otherId) + " " +
                      std::to_string(distance) + " " + std::to_string(face));
    return FindEntity(id) && FindEntity(otherId);
}

bool CFakeObjectOperations::GotoBox(int id, int boxId, int distance, bool face) {
    m_Calls.push_back("GotoBox " + std::to_string(id) + " " + std::to_string(boxId) + " " +
                      std::to_string(distance) + " " + std::to_string(face));
    // The checks stop at the first failure, so the decor logs its FindPositionBox call only when
    // the entity exists and a decor is set.
    return FindEntity(id) && m_pDecor && m_pDecor->FindPositionBox(boxId, -1);
}

bool CFakeObjectOperations::MoveToBox(int id, int boxId, bool orient) {
    m_Calls.push_back("MoveToBox " + std::to_string(id) + " " + std::to_string(boxId) + " " +
                      std::to_string(orient));
    CEntite* entity = FindEntity(id);
    // Unlike the two Goto calls, this acts on the entity itself, and the result is what PlaceOnBox
    // returns.
    return entity && entity->PlaceOnBox(boxId, orient);
}
