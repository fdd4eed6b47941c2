/*
 * Answers questions about areas, modules, boxes and triggers from lists and maps that a test fills
 * in. The Add methods place objects, the Find methods search them by id, module or containment,
 * and the exit methods move m_Area, m_AreaKind and m_ParentLand straight to their new values.
 * Calls that change the area, and several others, append a line to m_Calls, which Called searches.
 * Some lookups pass the module through Resolve and others compare it as given, so an object must
 * be registered under the number its lookup compares.
 */
#include "testing/objman_decor_fake.h"

#include <cmath>

#include "engine3d/frame.h"
#include "entities/entity.h"

namespace {

// m_Module is set by hand because FindIn compares that field. The raw pointer goes into the list,
// and the returned reference is good only while the box lives there.
DecBox& MakeBox(CObjectList& list, int id, int module, const CVector3& position,
                const CQuat& orientation) {
    CFrame frame(RootFrame(), position, orientation, 1.0f);
    auto* box = new DecBox("box", id, frame, module, true, true);
    box->m_Module = module;
    list.Insert(box);
    return *box;
}

// A negative module matches any module, and the first match in list order wins when ids repeat.
// The casts rely on the list holding nothing but DecBox objects.
DecBox* FindIn(const CObjectList& list, int id, int module) {
    for (CNamedObject* node : list)
        if (node->GetId() == id && (module < 0 || static_cast<DecBox*>(node)->m_Module == module))
            return static_cast<DecBox*>(node);
    return nullptr;
}

} // namespace

CFakeObjManDecor::CFakeObjManDecor() = default;
CFakeObjManDecor::~CFakeObjManDecor() = default;

DecBox& CFakeObjManDecor::AddPositionBox(int id, int module, const CVector3& position,
                                         const CQuat& orientation) {
    return MakeBox(m_PositionBoxes, id, module, position, orientation);
}

DecBox& CFakeObjManDecor::AddEntryBox(int id, int module, const CVector3& position,
                                      const CQuat& orientation) {
    return MakeBox(m_EntryBoxes, id, module, position, orientation);
}

ExitTrig& CFakeObjManDecor::AddTrigger(Kind kind, int id, int module, const CVector3& centre,
                                       float half, int destinationArea, int destinationBox,
                                       bool keepPosition) {
    Trigger volume("trigger", id, centre, CQuat(), 1.0f, module, true);
    std::vector<CVector3> corners;
    // The three low bits of i pick the signs of x, y and z, which gives the eight corners of a
    // cube: i = 5 is (half, -half, half).
    for (int i = 0; i < 8; ++i)
        corners.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    // The volume must be built before the ExitTrig is constructed, because the corners are given
    // only to this temporary.
    volume.BuildVolume(corners);
    auto* trigger = new ExitTrig(volume, destinationArea, destinationBox, keepPosition);
    trigger->m_Module = module;
    m_Triggers[kind].Insert(trigger);
    return *trigger;
}

// A module's world is made on first request and kept, so repeated calls return the same object and
// tests can add shapes through the reference.
CFakeCollisionWorld& CFakeObjManDecor::Collision(int module) {
    auto& slot = m_Collision[module];
    if (!slot) slot = std::make_unique<CFakeCollisionWorld>();
    return *slot;
}

// Compares only the start of each record, so "ExitToZI 1" is also met by "ExitToZI 12 5 0", and
// "ExitToZI" by an "ExitToZIByTrigger" record.
bool CFakeObjManDecor::Called(const std::string& prefix) const {
    for (const std::string& call : m_Calls)
        if (call.rfind(prefix, 0) == 0) return true;
    return false;
}

// A negative m_Area means that there is no current area; id is then left as it was.
bool CFakeObjManDecor::GetAreaID(int& id) {
    if (m_Area < 0) return false;
    id = m_Area;
    return true;
}

CFrameObject* CFakeObjManDecor::FindPositionBox(int id, int module) {
    return FindIn(m_PositionBoxes, id, module);
}

bool CFakeObjManDecor::GetModuleFrame(int, CFrame*&, float&) {
    return false;
}
bool CFakeObjManDecor::TestShadowMap(int, const CVector3&) {
    return false;
}
bool CFakeObjManDecor::GetSoundDist(float&, float&, int) {
    return false;
}

int CFakeObjManDecor::GetAmbientEnv(int module) {
    auto found = m_Env.find(Resolve(module));
    return found == m_Env.end() ? 0 : found->second;
}

// Does not return null: a module without a world gets an empty one from Collision.
CCollisionWorld* CFakeObjManDecor::GetCollisionMesh(int module) {
    return &Collision(Resolve(module));
}

// Whether there is a module depends on m_Area, not on the value of m_CurrentModule.
bool CFakeObjManDecor::GetModuleID(int& id) const {
    if (m_Area < 0) return false;
    id = m_CurrentModule;
    return true;
}

// Only m is resolved; a is compared as given. Links are read one way, so the pair (1, 2) links 1
// to 2 but not 2 to 1.
bool CFakeObjManDecor::IsModuleLinked(int a, int m) const {
    m = Resolve(m);
    if (a == m) return true;
    for (auto [x, y] : m_Links)
        if (x == a && y == m) return true;
    return false;
}

// Empties the shapes but keeps the worlds themselves, so pointers from GetCollisionMesh stay
// valid.
void CFakeObjManDecor::ResetCollisionContacts() {
    m_Calls.push_back("ResetCollisionContacts");
    for (auto& [module, scene] : m_Collision) {
        scene->m_Boxes.clear();
        scene->m_Cylinders.clear();
    }
}

// Cylinders are matched by the address of their frame, not by its position, and boxes are left in
// place.
void CFakeObjManDecor::ForgetEntityShapes(const CFrame& frame) {
    m_Calls.push_back("ForgetEntityShapes");
    for (auto& [module, scene] : m_Collision)
        std::erase_if(scene->m_Cylinders, [&](const CFakeCollisionWorld::Cylinder& cylinder) {
            return cylinder.m_pFrame == &frame;
        });
}

// The attempt is recorded before m_ExitFails is checked; a failed exit leaves the area and
// arrivalBox unchanged.
bool CFakeObjManDecor::ExitToZI(int triggerId, int zi, int entryBox, int& arrivalBox) {
    m_Calls.push_back("ExitToZI " + std::to_string(triggerId) + " " + std::to_string(zi) + " " +
                      std::to_string(entryBox));
    if (m_ExitFails) return false;
    // The parent is saved only on the way in from another kind of area. Going from land 4 to ZI 10
    // and on to ZI 11 keeps 4 as the place to return to.
    if (m_AreaKind != 3) m_ParentLand = m_Area;
    m_Area = zi;
    m_AreaKind = 3;
    arrivalBox = entryBox;
    return true;
}

// Leaves two records, its own and the one from ExitToZI, which also does the failure check.
bool CFakeObjManDecor::ExitToZIByTrigger(ExitTrig& trigger, int& arrivalBox) {
    m_Calls.push_back("ExitToZIByTrigger " + std::to_string(trigger.GetId()));
    return ExitToZI(trigger.GetId(), trigger.m_DestinationArea, trigger.m_DestinationBox,
                    arrivalBox);
}

bool CFakeObjManDecor::ExitToLand(int landscape, int entryBox, int& arrivalBox) {
    m_Calls.push_back("ExitToLand " + std::to_string(landscape) + " " + std::to_string(entryBox));
    if (m_ExitFails) return false;
    m_Area = landscape;
    m_AreaKind = 2;
    arrivalBox = entryBox;
    return true;
}

bool CFakeObjManDecor::ReturnToLand(ExitTrig& trigger, int& arrivalBox) {
    m_Calls.push_back("ReturnToLand " + std::to_string(trigger.GetId()));
    if (m_ExitFails) return false;
    // The destination is the saved parent; the trigger supplies only the arrival box, and its own
    // m_DestinationArea is not used.
    m_Area = m_ParentLand;
    m_AreaKind = 2;
    arrivalBox = trigger.m_DestinationBox;
    return true;
}

// Replaces the remembered parent only while the area is of kind 3 and m_ZIParent is not negative.
void CFakeObjManDecor::TakeZIParent() {
    m_Calls.push_back("TakeZIParent");
    if (m_AreaKind == 3 && m_ZIParent >= 0) m_ParentLand = m_ZIParent;
}

void CFakeObjManDecor::NotifyTeleport(ExitTrig& trigger) {
    m_Calls.push_back("NotifyTeleport " + std::to_string(trigger.GetId()));
}

void CFakeObjManDecor::SetCurrentModule(int module) {
    m_Calls.push_back("SetCurrentModule " + std::to_string(module));
    m_CurrentModule = module;
}

// The entity's module is resolved but the trigger's is compared as stored. When volumes overlap,
// the first trigger in list order is returned.
ExitTrig* CFakeObjManDecor::FindContaining(Kind kind, CEntite& entity) {
    const int module = Resolve(entity.m_Module);
    for (CNamedObject* node : m_Triggers[kind]) {
        auto* trigger = static_cast<ExitTrig*>(node);
        if (trigger->m_Module == module && trigger->Contains(entity.GetFrame())) return trigger;
    }
    return nullptr;
}

ExitTrig* CFakeObjManDecor::FindZIExitContaining(CEntite& entity) {
    return FindContaining(kZIExit, entity);
}
ExitTrig* CFakeObjManDecor::FindLandReturnContaining(CEntite& entity) {
    return FindContaining(kLandReturn, entity);
}
ExitTrig* CFakeObjManDecor::FindTeleportContaining(CEntite& entity) {
    return FindContaining(kTeleport, entity);
}
ExitTrig* CFakeObjManDecor::FindModuleExitContaining(CEntite& entity) {
    return FindContaining(kModuleExit, entity);
}

DecBox* CFakeObjManDecor::FindEntryBox(int id, int module) {
    return FindIn(m_EntryBoxes, id, module);
}

// The module argument has no effect here or in FirstEntryBox; both take the head of the whole
// list.
DecBox* CFakeObjManDecor::FirstPositionBox(int) {
    return static_cast<DecBox*>(m_PositionBoxes.GetHead());
}

DecBox* CFakeObjManDecor::FirstEntryBox(int) {
    return static_cast<DecBox*>(m_EntryBoxes.GetHead());
}

Trigger* CFakeObjManDecor::FindGameTrigger(int id, int module) {
    for (CNamedObject* node : m_Triggers[kGameTrigger])
        if (node->GetId() == id && (module < 0 || static_cast<Trigger*>(node)->m_Module == module))
            return static_cast<Trigger*>(node);
    return nullptr;
}

// The id alone picks the trigger, since -1 matches any module, and the module is tested afterwards
// on that one trigger.
bool CFakeObjManDecor::IsInGameTrigger(CEntite& entity, int id) {
    Trigger* trigger = FindGameTrigger(id, -1);
    return trigger && trigger->m_Module == entity.m_Module && trigger->Contains(entity.GetFrame());
}

// While the area is of kind 3 nothing is found, even if the id is in the list.
ExitTrig* CFakeObjManDecor::FindVirtTrig(int id) {
    if (m_AreaKind == 3) return nullptr;
    return static_cast<ExitTrig*>(m_VirtualTriggers.FindById(id));
}

bool CFakeObjManDecor::GetDoorAngle(int module, int& angle) {
    auto found = m_DoorAngles.find(Resolve(module));
    if (found == m_DoorAngles.end()) return false;
    angle = found->second;
    return true;
}

bool CFakeObjManDecor::GetMapPosition(const CVector3& point, const CQuat& orientation, int width,
                                      int height, float& x, float& y, float& heading,
                                      bool wholeArea) {
    m_Calls.push_back(std::string("GetMapPosition ") + (wholeArea ? "1" : "0"));
    // Map y runs against world z. With a scale of 0.5 and a 200 by 100 map, the point x = 20, z =
    // 10 lands at x = 10 + 100 = 110 and y = 100 - (5 + 50) = 45.
    x = point.x * m_MapScale + float(width / 2);
    y = float(height) - (point.z * m_MapScale + float(height / 2));
    const CVector3 forward = orientation.Rotate(CVector3(0.0f, 0.0f, -1.0f));
    // Forward is -z, so an unturned orientation gives 0 and facing +x gives a quarter turn. Facing
    // -x gives -1.57 from atan2, which the next step lifts to about 4.71 to keep the heading from
    // being negative.
    heading = std::atan2(forward.x, -forward.z);
    if (heading < 0.0f) heading += 6.2831855f;
    return true;
}
