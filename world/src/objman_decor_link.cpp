/*
 * Passes the calls ObjMan makes about the decor on to the decor manager held in m_Decor. Most
 * methods hand over their arguments unchanged and return the answer as it comes, so ids, module
 * numbers, output parameters and null results keep the meaning the manager gives them. The
 * exceptions are GetAreaKind, which first checks that an area exists, ForgetEntityShapes, which
 * also covers cached areas, and TakeZIParent, which updates a field of the manager. No results are
 * stored on this side.
 */
#include "world/objman_decor_link.h"

#include "world/area.h"
#include "world/collision_scene.h"
#include "world/decor_manager.h"
#include "world/module.h"

namespace {

// Visits the area's modules and has each collision scene drop the shapes tied to this frame.
// Modules may have no scene, hence the test. The frame is passed by reference and identifies the
// entity, so it must still exist during the call.
void ForgetIn(DecArea& area, const CFrame& frame) {
    for (CNamedObject* node : area.GetModules())
        if (CCollisionScene* scene = static_cast<DecModule*>(node)->m_pCollision.get())
            scene->ForgetEntityShapes(frame);
}

} // namespace

bool CObjManDecorLink::GetAreaID(int& id) {
    return m_Decor.GetAreaID(id);
}
CFrameObject* CObjManDecorLink::FindPositionBox(int id, int module) {
    return m_Decor.FindPositionBox(id, module);
}
bool CObjManDecorLink::GetModuleFrame(int module, CFrame*& frame, float& intensity) {
    return m_Decor.GetModuleFrame(module, frame, intensity);
}
bool CObjManDecorLink::TestShadowMap(int module, const CVector3& point) {
    return m_Decor.TestShadowMap(module, point);
}
bool CObjManDecorLink::GetSoundDist(float& minimum, float& maximum, int module) {
    return m_Decor.GetSoundDist(minimum, maximum, module);
}
int CObjManDecorLink::GetAmbientEnv(int module) {
    return m_Decor.GetAmbientEnv(module);
}
CCollisionWorld* CObjManDecorLink::GetCollisionMesh(int module) {
    return m_Decor.GetCollisionMesh(module);
}
CWaypointRoutes* CObjManDecorLink::GetWaypoints() {
    return m_Decor.GetWaypoints();
}

// Answers 0 when no area is loaded instead of asking the manager for a kind.
int CObjManDecorLink::GetAreaKind() {
    return m_Decor.GetArea() ? m_Decor.GetAreaKind() : 0;
}
bool CObjManDecorLink::GetModuleID(int& id) const {
    return m_Decor.GetModuleID(id);
}
bool CObjManDecorLink::IsModuleLinked(int a, int m) const {
    return m_Decor.IsModuleLinked(a, m);
}
void CObjManDecorLink::ResetCollisionContacts() {
    m_Decor.ResetCollisionContacts();
}

// Cached areas keep their collision scenes, so clearing the current area alone would leave shapes
// that refer to a deleted entity and come back with the area. ObjMan::DeleteEntity calls this
// before it frees the entity that owns the frame.
void CObjManDecorLink::ForgetEntityShapes(const CFrame& frame) {
    if (DecArea* area = m_Decor.GetArea()) ForgetIn(*area, frame);
    for (CNamedObject* node : m_Decor.GetCache()) ForgetIn(*static_cast<DecArea*>(node), frame);
}

bool CObjManDecorLink::ExitToZI(int triggerId, int zi, int entryBox, int& arrivalBox) {
    return m_Decor.ExitToZI(triggerId, zi, entryBox, arrivalBox);
}
bool CObjManDecorLink::ExitToZIByTrigger(ExitTrig& trigger, int& arrivalBox) {
    return m_Decor.ExitToZIByTrigger(trigger, arrivalBox);
}
bool CObjManDecorLink::ExitToLand(int landscape, int entryBox, int& arrivalBox) {
    return m_Decor.ExitToLand(landscape, entryBox, arrivalBox);
}
bool CObjManDecorLink::ReturnToLand(ExitTrig& trigger, int& arrivalBox) {
    return m_Decor.ReturnToLand(trigger, arrivalBox);
}
// Works on a local copy, so the stored parent land changes only when GetZIParent succeeds. The
// copy starts from the present value rather than from an uninitialised one.
void CObjManDecorLink::TakeZIParent() {
    int parent = m_Decor.m_ParentLand;
    if (m_Decor.GetZIParent(parent)) m_Decor.m_ParentLand = parent;
}
void CObjManDecorLink::NotifyTeleport(ExitTrig& trigger) {
    m_Decor.NotifyTeleport(trigger);
}
void CObjManDecorLink::SetCurrentModule(int module) {
    m_Decor.SetCurrentModule(module);
}
ExitTrig* CObjManDecorLink::FindZIExitContaining(CEntite& entity) {
    return m_Decor.FindZIExitContaining(entity);
}
ExitTrig* CObjManDecorLink::FindLandReturnContaining(CEntite& entity) {
    return m_Decor.FindLandReturnContaining(entity);
}
ExitTrig* CObjManDecorLink::FindTeleportContaining(CEntite& entity) {
    return m_Decor.FindTeleportContaining(entity);
}
ExitTrig* CObjManDecorLink::FindModuleExitContaining(CEntite& entity) {
    return m_Decor.FindModuleExitContaining(entity);
}
// LoadPerso falls back on this and the next two lookups when the requested position box is not
// found; it tests each result for null before trying the next.
DecBox* CObjManDecorLink::FindEntryBox(int id, int module) {
    return m_Decor.FindEntryBox(id, module);
}
DecBox* CObjManDecorLink::FirstPositionBox(int module) {
    return m_Decor.FirstPositionBox(module);
}
DecBox* CObjManDecorLink::FirstEntryBox(int module) {
    return m_Decor.FirstEntryBox(module);
}
Trigger* CObjManDecorLink::FindGameTrigger(int id, int module) {
    return m_Decor.FindGameTrigger(id, module);
}
bool CObjManDecorLink::IsInGameTrigger(CEntite& entity, int id) {
    return m_Decor.IsInGameTrigger(entity, id);
}
ExitTrig* CObjManDecorLink::FindVirtTrig(int id) {
    return m_Decor.FindVirtTrig(id);
}
// LoadDoors relies on the boolean: on false it uses its own default of 40 degrees.
bool CObjManDecorLink::GetDoorAngle(int module, int& angle) {
    return m_Decor.GetDoorAngle(module, angle);
}
const CObjectList* CObjManDecorLink::GetFixedDecorObjects() {
    return m_Decor.GetFixedDecorObjects();
}
bool CObjManDecorLink::GetMapPosition(const CVector3& point, const CQuat& orientation, int width,
                                      int height, float& x, float& y, float& heading,
                                      bool wholeArea) {
    return m_Decor.GetMapPosition(point, orientation, width, height, x, y, heading, wholeArea);
}
