/*
 * Builds one area of the world from the decor script and answers questions about its modules,
 * boxes, triggers, lamps, sounds and map. Load creates the modules in script order and moves their
 * decor objects, layers and doors into lists of the area. The head of the module list is the
 * current module, so SetCurrentModule works by reordering that list, and searches over all modules
 * begin with the current one. The flag m_New makes the next selection activate its module even
 * when that module is already the head. Lookups share a few helpers that take a pointer to the
 * module's list member. A landscape adds exits read from its definition.
 */
#include "world/area.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine3d/bounds.h"
#include "entities/entity.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "media/snd_bank.h"
#include "world/camera_fixed.h"
#include "world/collision_object.h"
#include "world/collision_scene.h"
#include "world/decor_point.h"
#include "world/decor_script.h"
#include "world/lamp_light.h"
#include "world/tracker.h"
#include "world/trigger.h"

namespace {

// The cast is unchecked, so the item must be a script line. The argument is read as unsigned, and
// callers that need a signed id cast it back.
uint32_t Value(const CNamedObject* item, int index) {
    return static_cast<const CScriptLine*>(item)->GetArg(index).m_UInt;
}

// A null string argument becomes "", so names and file names built from it never start from a null
// pointer.
const char* Text(const CNamedObject* item, int index) {
    const char* text = static_cast<const CScriptLine*>(item)->GetArg(index).m_pString;
    return text ? text : "";
}

// A box turned inside out on a single axis counts as empty. A flat box with min equal to max does
// not, which is why GetMapPosition tests the extents separately before dividing by them.
bool IsEmptyBox(const CAxisBox& box) {
    return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
}

// The first voice of that id in the module's 3D bank, else in its 2D bank.
CSndVoice* FindVoice(const DecModule& module, int id) {
    for (CSndBank* bank : {module.m_p3DBank.get(), module.m_p2DBank.get()})
        if (bank)
            if (auto* voice = static_cast<CSndVoice*>(bank->m_Voices.FindById(id))) return voice;
    return nullptr;
}

} // namespace

// Stores the script pointer without owning it and loads no module; that is Load's work. A null
// folder becomes an empty string. The name is looked up under the kind the object has at this
// moment, which a derived constructor may change afterwards.
DecArea::DecArea(int id, CDecorScript* script, const char* dataFolder, bool keep)
    : CNamedObject("", id, 0), m_Keep(keep ? 1 : 0), m_pScript(script),
      m_DataFolder(dataFolder ? dataFolder : "") {
    TakeName();
}

// The lists that Load filled from the modules belong to the area and are deleted here. The modules
// go last, so they outlive the objects they loaded.
DecArea::~DecArea() {
    m_VirtualTriggers.DeleteAll();
    m_DecorObjects.DeleteAll();
    m_FixedDecorObjects.DeleteAll();
    m_ActiveLayer.DeleteAll();
    m_Doors.DeleteAll();
    m_Modules.DeleteAll();
}

// The lookup uses m_Kind as well as the id, so the result changes when the kind does. Null without
// a script; callers must also expect null when the section holds no definition.
CDecorObject* DecArea::GetDefinition() const {
    if (!m_pScript) return nullptr;
    return m_pScript->FindObject(m_pScript->FindSection(m_Kind, GetId()), CDecorScript::kDef, 1);
}

// Replaces the name in every case: without a script or a name line it becomes empty, and the old
// name is not kept.
void DecArea::TakeName() {
    const CScriptLine* name =
        m_pScript ? m_pScript->GetItem(GetDefinition(), CDecorScript::kNAME, -1) : nullptr;
    SetName(name ? Text(name, 0) : "");
}

// Needs a script, which Load has checked. The new module belongs to this function until it is
// inserted in m_Modules, so both the exception path and the failure path must delete it. Returns
// null when the module has no file line or does not load.
DecModule* DecArea::LoadModule(uint32_t number, CRandom& seeds) {
    CDecorObject* object = m_pScript->FindObject(m_pScript->FindSection(m_Kind, GetId()),
                                                 CDecorScript::kMod, static_cast<int>(number));
    const CScriptLine* file = m_pScript->GetItem(object, CDecorScript::kFILE, -1);
    if (!file) {
        DebugStream() << "Module #" << number << ": pas de FILE\n";
        return nullptr;
    }
    auto* module = new DecModule(Text(file, 0), m_DataFolder.c_str(), static_cast<int>(number),
                                 m_Kind, GetId(), m_pScript);
    // Two draws make the seed: the first draw after a small seed (a second of the clock) is
    // small too, and as a seed of its own it would start the module's rolls near 0.
    const uint32_t high = static_cast<uint32_t>(seeds.Next());
    // The high part is drawn in a statement of its own because the operands of | have no fixed
    // order of evaluation, and the same generator state must give the same seed. With draws of 3
    // and then 5 the seed is 3 x 32768 + 5 = 98309.
    module->m_Random.Seed(high << 15 | static_cast<uint32_t>(seeds.Next()));
    bool loaded = false;
    try {
        // Every module gets the same waypoint network, so the modules of an area add to one common
        // set of waypoints.
        loaded = module->Load(m_Waypoints);
    } catch (...) {
        delete module;
        throw;
    }
    if (!loaded) {
        DebugStream() << "Module " << module->GetName() << " (#" << number
                      << "): chargement impossible\n";
        delete module;
        return nullptr;
    }
    // From here the area owns the module, and its destructor deletes it.
    m_Modules.Insert(module);
    return module;
}

// Stops at the first module that fails. Modules loaded before it stay in the lists until the area
// is destroyed, and m_FirstModule is already set, so after false the area is only partly filled.
bool DecArea::Load(CRandom& seeds) {
    if (!m_pScript) return false;
    CDecorObject* cursor = m_pScript->FirstModule(m_pScript->FindSection(m_Kind, GetId()));
    if (!cursor) return false;
    m_FirstModule = static_cast<int32_t>(cursor->GetNumber());
    while (cursor) {
        DecModule* module = LoadModule(cursor->GetNumber(), seeds);
        if (!module) return false;
        // Moves the module's objects into the area's lists, so they can be walked without going
        // through the modules. The module's own lists should not be relied on for them afterwards.
        m_DecorObjects.Splice(module->m_DecorObjects);
        m_FixedDecorObjects.Splice(module->m_FixedDecorObjects);
        m_ActiveLayer.Splice(module->m_ActiveLayer);
        m_Doors.Splice(module->m_Doors);
        // The module's load walks no objects, so the script's cursor is still this module's.
        cursor = m_pScript->NextModule();
    }
    const CDecorObject* definition = GetDefinition();
    if (m_Kind == CDecorScript::kLand && definition) {
        for (const CNamedObject* item : definition->GetItems(CDecorScript::kTOLAND))
            m_VirtualTriggers.Insert(
                new ExitTrig(static_cast<int>(Value(item, 0)), Value(item, 3) != 0,
                             static_cast<int>(Value(item, 1)), static_cast<int>(Value(item, 2))));
    }
    return true;
}

// Any negative number means the current module. Find differs: there -1 means all modules, and
// other negative numbers are looked up as ids.
DecModule* DecArea::GetModule(int module) const {
    if (module < 0) return GetCurrentModule();
    return static_cast<DecModule*>(m_Modules.FindById(module));
}

// Makes a module current by moving it to the head of the list: with modules 1, 2, 3 and 1 current,
// selecting 3 gives 3, 1, 2. An unknown id leaves the order as it is, but force has already set
// m_New by then, so the next valid selection still takes the first-time path.
void DecArea::SetCurrentModule(int id, bool force) {
    if (force) m_New = 1;
    auto* module = static_cast<DecModule*>(m_Modules.FindById(id));
    if (!module) return;
    DecModule* head = GetCurrentModule();
    // First-time path: the module is activated even if it is already the head, and the previous
    // head is not deactivated. The flag is used up here, so later selections switch normally.
    if (m_New) {
        module->SetActive(true);
        m_Modules.Remove(module);
        // The head is asked for after the removal. Otherwise a module that is already the head
        // would be inserted before itself.
        m_Modules.Insert(module, m_Modules.GetHead());
        m_New = 0;
        return;
    }
    if (module == head) return;
    if (head) head->SetActive(false);
    module->SetActive(true);
    m_Modules.Remove(module);
    m_Modules.Insert(module, m_Modules.GetHead());
}

void DecArea::DeactivateCurrentModule() {
    // The module stays at the head of the list. Selecting it again therefore activates it only
    // with m_New or force set, because SetCurrentModule otherwise returns early for the head.
    if (DecModule* head = GetCurrentModule()) head->SetActive(false);
}

void DecArea::Tick(double time) {
    if (DecModule* head = GetCurrentModule()) head->SoundTick(time);
}

// Each write stands before "&& ok", so a failure does not skip the later ones and the block is
// still closed. The module line is left out when the area has no module.
bool DecArea::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class", "DecArea") && ok;
    ok = CArchiveWriter::WriteInt("ID   ", GetId()) && ok;
    ok = CArchiveWriter::WriteBool("New  ", m_New != 0) && ok;
    if (const DecModule* head = GetCurrentModule())
        ok = CArchiveWriter::WriteInt("Mod  ", head->GetId()) && ok;
    return CArchiveWriter::EndBlock() && ok;
}

// False, with nothing changed, when the "New" value is missing. A missing or unknown module still
// counts as success and leaves the list order alone.
bool DecArea::Restore(CArchiveReader& reader) {
    CKeywordArg value[1];
    int count = 0;
    if (!reader.FindKeyValues("New", "b", value, count) || count != 1) return false;
    // Whatever was saved: the next module selection activates its module again.
    m_New = 1;
    if (reader.FindKeyValues("Mod", "u", value, count) && count == 1) {
        const int id = static_cast<int>(value[0].m_UInt);
        const DecModule* head = GetCurrentModule();
        // As m_New was just set, this selection takes the first-time path and clears the flag
        // again. If the saved module is already the head, nothing is selected here and the flag
        // waits for the next selection.
        if ((!head || head->GetId() != id) && m_Modules.FindById(id)) SetCurrentModule(id, false);
    }
    return true;
}

// The member pointer chooses which list of each module is searched. With -1 the modules are tried
// from the current one on, so if two modules use the same id the current module's object wins. Any
// other number must be the id of a module, or the result is null.
CNamedObject* DecArea::Find(CObjectList DecModule::*list, int id, int module) const {
    if (module != -1) {
        DecModule* one = static_cast<DecModule*>(m_Modules.FindById(module));
        return one ? (one->*list).FindById(id) : nullptr;
    }
    for (CNamedObject* node : m_Modules)
        if (CNamedObject* found = (static_cast<DecModule*>(node)->*list).FindById(id)) return found;
    return nullptr;
}

DecBox* DecArea::FindPositionBox(int id, int module) const {
    return static_cast<DecBox*>(Find(&DecModule::m_PositionBoxes, id, module));
}
DecBox* DecArea::FindEntryBox(int id, int module) const {
    return static_cast<DecBox*>(Find(&DecModule::m_EntryBoxes, id, module));
}
Trigger* DecArea::FindGameTrigger(int id, int module) const {
    return static_cast<Trigger*>(Find(&DecModule::m_GameTriggers, id, module));
}
// The cast is unchecked, here and in the finders around it: each list must hold objects of the
// type its finder returns.
ExitTrig* DecArea::FindZIExit(int id, int module) const {
    return static_cast<ExitTrig*>(Find(&DecModule::m_ZIExits, id, module));
}
ExitTrig* DecArea::FindModuleExit(int id, int module) const {
    return static_cast<ExitTrig*>(Find(&DecModule::m_ModuleExits, id, module));
}
ExitTrig* DecArea::FindLandReturn(int id, int module) const {
    return static_cast<ExitTrig*>(Find(&DecModule::m_LandReturns, id, module));
}
ExitTrig* DecArea::FindTeleport(int id, int module) const {
    return static_cast<ExitTrig*>(Find(&DecModule::m_Teleports, id, module));
}
CNamedObject* DecArea::FindCollisionObject(int id, int module) const {
    return Find(&DecModule::m_CollisionObjects, id, module);
}

// With -1 the first module that has a box supplies it, starting with the current one. Other
// negative numbers mean the current module, because GetModule resolves them, and then no other
// module is tried.
DecBox* DecArea::FirstPositionBox(int module) const {
    if (module != -1) {
        const DecModule* one = GetModule(module);
        return one ? static_cast<DecBox*>(one->m_PositionBoxes.GetHead()) : nullptr;
    }
    for (CNamedObject* node : m_Modules)
        if (CNamedObject* box = static_cast<DecModule*>(node)->m_PositionBoxes.GetHead())
            return static_cast<DecBox*>(box);
    return nullptr;
}

DecBox* DecArea::FirstEntryBox(int module) const {
    if (module != -1) {
        const DecModule* one = GetModule(module);
        return one ? static_cast<DecBox*>(one->m_EntryBoxes.GetHead()) : nullptr;
    }
    for (CNamedObject* node : m_Modules)
        if (CNamedObject* box = static_cast<DecModule*>(node)->m_EntryBoxes.GetHead())
            return static_cast<DecBox*>(box);
    return nullptr;
}

ExitTrig* DecArea::FindVirtTrig(int id) const {
    if (m_Kind != CDecorScript::kLand) return nullptr;
    return static_cast<ExitTrig*>(m_VirtualTriggers.FindById(id));
}

// Changes only the first object of that id, searching from the current module on. The list must
// hold objects derived from CWorldObject, since the cast is not checked.
bool DecArea::Enable(CObjectList DecModule::*list, int id, bool enable) {
    auto* object = static_cast<CWorldObject*>(Find(list, id, -1));
    if (!object) return false;
    object->SetActive(enable);
    return true;
}

bool DecArea::IsActive(CObjectList DecModule::*list, int id) const {
    const auto* object = static_cast<const CWorldObject*>(Find(list, id, -1));
    return object && object->m_Active != 0;
}

bool DecArea::EnableZIExit(int id, bool enable) {
    return Enable(&DecModule::m_ZIExits, id, enable);
}
bool DecArea::EnableModuleExit(int id, bool enable) {
    return Enable(&DecModule::m_ModuleExits, id, enable);
}
bool DecArea::EnableLandReturn(int id, bool enable) {
    return Enable(&DecModule::m_LandReturns, id, enable);
}
bool DecArea::EnableTeleport(int id, bool enable) {
    return Enable(&DecModule::m_Teleports, id, enable);
}
bool DecArea::IsZIExitActive(int id) const {
    return IsActive(&DecModule::m_ZIExits, id);
}
bool DecArea::IsModuleExitActive(int id) const {
    return IsActive(&DecModule::m_ModuleExits, id);
}
bool DecArea::IsLandReturnActive(int id) const {
    return IsActive(&DecModule::m_LandReturns, id);
}
bool DecArea::IsTeleportActive(int id) const {
    return IsActive(&DecModule::m_Teleports, id);
}
bool DecArea::IsVirtTrigActive(int id) const {
    const ExitTrig* trigger = FindVirtTrig(id);
    return trigger && trigger->m_Active != 0;
}
bool DecArea::IsCollisionObjectActive(int id) const {
    return IsActive(&DecModule::m_CollisionObjects, id);
}
bool DecArea::EnableCameraTrigger(int id, bool enable) {
    return Enable(&DecModule::m_CameraTriggers, id, enable);
}
bool DecArea::EnableCollisionObject(int id, bool enable) {
    return Enable(&DecModule::m_CollisionObjects, id, enable);
}

void DecArea::DisableCollisionObjects() {
    for (CNamedObject* node : m_Modules) static_cast<DecModule*>(node)->DisableCollisionObjects();
}

void DecArea::ResetCollisionContacts() {
    for (CNamedObject* node : m_Modules)
        if (CCollisionScene* scene = static_cast<DecModule*>(node)->m_pCollision.get())
            scene->ResetCollisionContacts();
}

// The trigger is looked up by id in all modules, but it counts only if it lies in the entity's
// module. Contains tests a single volume, so further parts chained to the trigger play no role
// here.
bool DecArea::IsInGameTrigger(CEntite& entity, int id) const {
    Trigger* trigger = FindGameTrigger(id, -1);
    return trigger && trigger->m_Module == entity.m_Module && trigger->Contains(entity.GetFrame());
}

// Returns the first match in list order when triggers overlap. Inactive triggers never match,
// while an active one with an empty volume contains every point and so hides the triggers after
// it.
ExitTrig* DecArea::FindContaining(CObjectList DecModule::*list, CEntite& entity) const {
    DecModule* module = GetModule(entity.m_Module);
    if (!module) return nullptr;
    for (CNamedObject* node : module->*list) {
        auto* trigger = static_cast<ExitTrig*>(node);
        // Compared with the id of the module found and not with entity.m_Module, which may be
        // negative when the entity stands for the current module.
        if (trigger->m_Module == module->GetId() && trigger->Contains(entity.GetFrame()))
            return trigger;
    }
    return nullptr;
}

ExitTrig* DecArea::FindModuleExitContaining(CEntite& entity) const {
    return FindContaining(&DecModule::m_ModuleExits, entity);
}
ExitTrig* DecArea::FindZIExitContaining(CEntite& entity) const {
    return FindContaining(&DecModule::m_ZIExits, entity);
}
ExitTrig* DecArea::FindLandReturnContaining(CEntite& entity) const {
    return FindContaining(&DecModule::m_LandReturns, entity);
}
ExitTrig* DecArea::FindTeleportContaining(CEntite& entity) const {
    return FindContaining(&DecModule::m_Teleports, entity);
}

// True for the module itself, or when one of its position-keeping exits leads to an entry box in
// module a. If module 2 has such an exit to box 14 and box 14 lies in module 5, then 5 is linked
// to 2. The exits of module a are not examined, so the link may hold in one direction only. An
// exit counts even while it is inactive.
bool DecArea::IsModuleLinked(int a, int filter) const {
    const DecModule* module = GetModule(filter);
    if (!module) return false;
    if (a == module->GetId()) return true;
    for (CNamedObject* node : module->m_ModuleExits) {
        const auto* exit = static_cast<ExitTrig*>(node);
        if (!exit->m_KeepPosition) continue;
        const DecBox* entry = FindEntryBox(exit->m_DestinationBox, -1);
        if (entry && entry->m_Module == a) return true;
    }
    return false;
}

CCollisionScene* DecArea::GetCollisionMesh(int module) const {
    const DecModule* one = GetModule(module);
    return one ? one->m_pCollision.get() : nullptr;
}

// A decor scene without meshes is treated as none, so a caller that gets a scene can count on at
// least one mesh. With -1 the search covers all modules, current one first.
CMeshScene* DecArea::GetDecorMesh(int module) const {
    const auto holdsMesh = [](const DecModule* one) {
        return one && one->m_pDecor && !one->m_pDecor->GetMeshes().empty();
    };
    if (module != -1) {
        const DecModule* one = GetModule(module);
        return holdsMesh(one) ? one->m_pDecor.get() : nullptr;
    }
    for (CNamedObject* node : m_Modules)
        if (holdsMesh(static_cast<DecModule*>(node)))
            return static_cast<DecModule*>(node)->m_pDecor.get();
    return nullptr;
}

GLight* DecArea::GetAmbientLamp(int module) const {
    const DecModule* one = GetModule(module);
    return one ? one->m_pAmbient.get() : nullptr;
}
// The position of the walk is kept in the module, so FirstLamp must come before NextLamp and two
// walks over one module's lamps disturb each other. The SLight walk has its own cursor. With a
// negative number the module is resolved at each call, so the current module must not change
// during the walk.
GLight* DecArea::FirstLamp(int module) const {
    DecModule* one = GetModule(module);
    return one ? one->FirstActive(one->m_LampCursor) : nullptr;
}
GLight* DecArea::NextLamp(int module) const {
    DecModule* one = GetModule(module);
    return one ? one->NextActive(one->m_LampCursor) : nullptr;
}
GLight* DecArea::FirstSLight(int module) const {
    DecModule* one = GetModule(module);
    return one ? one->FirstActive(one->m_SLightCursor) : nullptr;
}
GLight* DecArea::NextSLight(int module) const {
    DecModule* one = GetModule(module);
    return one ? one->NextActive(one->m_SLightCursor) : nullptr;
}

// The frame returned points into the module and is valid only as long as the module lives. On
// false neither output is written. GetShadowLight depends on the same flag but hands out a
// different frame.
bool DecArea::GetModuleFrame(int module, CFrame*& frame, float& intensity) const {
    DecModule* one = GetModule(module);
    if (!one || !one->m_HasShadowLight) return false;
    frame = &one->m_ShadowFrame;
    intensity = one->m_ShadowIntensity;
    return true;
}

bool DecArea::GetShadowLight(int module, CFrame*& frame) const {
    DecModule* one = GetModule(module);
    if (!one || !one->m_HasShadowLight) return false;
    frame = &one->m_ShadowLightFrame;
    return true;
}

bool DecArea::HasShadowMap(int module) const {
    const DecModule* one = GetModule(module);
    return one && one->HasShadowMap();
}

bool DecArea::TestShadowMap(int module, const CVector3& point) const {
    DecModule* one = GetModule(module);
    return one && one->TestShadowMap(point);
}

bool DecArea::GetSoundDist(float& minimum, float& maximum, int module) const {
    const DecModule* one = GetModule(module);
    return one && one->GetSoundDistance(minimum, maximum);
}

// Reads the script at each call, using the id of the module found because the argument may be
// negative. The result 0 stands for a missing module, script or line as well as for a value of 0.
int DecArea::GetAmbientEnv(int module) const {
    const DecModule* one = GetModule(module);
    if (!one || !m_pScript) return 0;
    const CDecorObject* object = m_pScript->FindObject(m_pScript->FindSection(m_Kind, GetId()),
                                                       CDecorScript::kMod, one->GetId());
    const CScriptLine* item = m_pScript->GetItem(object, CDecorScript::kAENV, -1);
    return item ? static_cast<int>(Value(item, 0)) : 0;
}

bool DecArea::GetDoorAngle(int module, uint32_t& angle) const {
    const DecModule* one = GetModule(module);
    return one && m_pScript && m_pScript->GetDoorAngle(m_Kind, GetId(), one->GetId(), angle);
}

// Always asks the current module. A negative stored value counts as no rolloff, yet it has been
// written to the output by then, so callers must go by the result.
bool DecArea::GetRolloff(float& rolloff) const {
    const DecModule* head = GetCurrentModule();
    if (!head) return false;
    rolloff = head->m_Rolloff;
    return rolloff >= 0.0f;
}

// The first module whose banks hold the voice decides. Its result is returned as it is, and later
// modules with the same id are not tried.
bool DecArea::EnableSound(int id, bool enable) {
    for (CNamedObject* node : m_Modules) {
        auto* module = static_cast<DecModule*>(node);
        if (FindVoice(*module, id)) return module->EnableSound(id, enable);
    }
    return false;
}

bool DecArea::IsSoundEnabled(int id) const {
    for (CNamedObject* node : m_Modules) {
        const CSndVoice* voice = FindVoice(*static_cast<DecModule*>(node), id);
        if (!voice) continue;
        // The attachment is taken to be a CSoundBehaviour without a check. A voice without one
        // counts as disabled, and the search does not go on to other modules.
        const auto* behaviour = static_cast<const CSoundBehaviour*>(voice->m_pAttachment);
        return behaviour && behaviour->m_Enabled != 0;
    }
    return false;
}

bool DecArea::GetZIParent(int& parent) const {
    if (m_Kind != CDecorScript::kZone || !m_pScript) return false;
    const CScriptLine* item = m_pScript->GetItem(GetDefinition(), CDecorScript::kPARENT, -1);
    if (!item) return false;
    parent = static_cast<int>(Value(item, 0));
    return true;
}

// Converts a world point and an orientation to picture coordinates and a heading in the reference
// frame of the current module's collision scene. The three outputs are written only after all
// checks have passed, so false leaves them unchanged.
bool DecArea::GetMapPosition(const CVector3& point, const CQuat& orientation, int width, int height,
                             int& x, int& y, float& heading, bool wholeArea) const {
    DecModule* head = GetCurrentModule();
    if (!head || !head->m_pCollision) return false;
    CFrame& reference = head->m_pCollision->GetReferenceFrame();
    // Refreshes the world transform first, as both the point conversion and the heading below
    // depend on it.
    reference.UpdateWorld();
    // The map's origin in the reference frame and its extent; a scene without bounds has no
    // extent and gives no position.
    CVector3 centre(0.0f, 0.0f, 0.0f);
    float extentX = 0.0f, extentY = 0.0f;
    // The box of the whole area is built only when there is more than one module. Otherwise the
    // current module's bounds give the scale, and the origin of its reference frame falls in the
    // middle of the picture.
    if (wholeArea && m_Modules.GetCount() > 1) {
        CAxisBox all;
        for (CNamedObject* node : m_Modules) {
            CCollisionScene* scene = static_cast<DecModule*>(node)->m_pCollision.get();
            // Modules without a scene or without bounds are left out and do not spoil the result
            // for the others. If none contributes, the box stays empty and the call fails below.
            if (!scene || IsEmptyBox(scene->GetBounds())) continue;
            CFrame& own = scene->GetReferenceFrame();
            own.UpdateWorld();
            for (const CVector3& corner : {scene->GetBounds().min, scene->GetBounds().max})
                all.Grow(PointInFrame(reference, own.WorldPoint(corner)));
        }
        if (IsEmptyBox(all)) return false;
        centre = CVector3((all.min.x + all.max.x) * 0.5f, (all.min.y + all.max.y) * 0.5f, 0.0f);
        extentX = all.max.x - all.min.x;
        extentY = all.max.y - all.min.y;
    } else {
        const CAxisBox& bounds = head->m_pCollision->GetBounds();
        if (IsEmptyBox(bounds)) return false;
        extentX = bounds.max.x - bounds.min.x;
        extentY = bounds.max.y - bounds.min.y;
    }
    // Written as negated comparisons so that a NaN extent is refused along with zero and negative
    // ones, before the divisions.
    if (!(extentX > 0.0f) || !(extentY > 0.0f)) return false;

    const CVector3 local = PointInFrame(reference, point).Sub(centre);
    // Scales to pixels around the middle of the picture. With width 200, extent 50 and local x 10
    // the result is 10 x 200 / 50 + 100 = 140. Nothing is clamped: local x -30 gives -20, left of
    // the picture.
    x = static_cast<int>(local.x * static_cast<float>(width) / extentX +
                         static_cast<float>(width / 2));
    // Subtracted from the height because rows grow downward while the frame's y grows upward. With
    // height 100, extent 50 and local y 10 the result is 100 - (20 + 50) = 30.
    y = static_cast<int>(
        static_cast<float>(height) -
        (local.y * static_cast<float>(height) / extentY + static_cast<float>(height / 2)));

    // The forward direction is -z in the entity's own axes. It is turned into the world and then
    // back into the reference frame, so the heading is relative to the map and not to the world.
    CVector3 direction =
        reference.GetWorldRotation().InvRotate(orientation.Rotate(CVector3(0.0f, 0.0f, -1.0f)));
    const float length = std::sqrt(direction.LengthSq());
    if (length > 0.0f) direction = direction.Scale(1.0f / length);
    // The clamp keeps rounding errors from pushing the value outside -1 to 1, where acos would
    // give NaN.
    heading = std::acos(std::clamp(direction.y, -1.0f, 1.0f));
    // acos covers only half a turn, so the sign of x picks the side. The heading runs from 0 at +y
    // through +x: direction (1, 0) gives pi / 2 and (-1, 0) gives 3 pi / 2.
    if (direction.x < 0.0f) heading = 2.0f * std::numbers::pi_v<float> - heading;
    return true;
}

// Makes one set per module, starting with the current module, which matches the tracker's rule
// that the head is the current set. Cameras and triggers are cloned, so a later change to a
// module's camera trigger does not reach sets already built. The caller owns the list.
std::unique_ptr<CObjectList> DecArea::BuildCameraList() const {
    auto sets = std::make_unique<CObjectList>();
    for (CNamedObject* node : m_Modules) {
        const auto* module = static_cast<const DecModule*>(node);
        auto* set = new CCameraSet(module->GetName(), module->GetId());
        for (CNamedObject* camera : module->m_Cameras) set->m_Cameras.Insert(camera->Clone());
        for (CNamedObject* trigger : module->m_CameraTriggers)
            set->m_Triggers.Insert(trigger->Clone());
        sets->Insert(set);
    }
    return sets;
}

DecLand::DecLand(int id, CDecorScript* script, const char* dataFolder, bool keep)
    : DecArea(id, script, dataFolder, keep) {
    // The base constructor looked up the name before this kind was set, so TakeName has to run
    // again, and the kind must be set before it and before GetDefinition below.
    m_Kind = CDecorScript::kLand;
    TakeName();
    // Reads the same lines that Load turns into virtual triggers, but already at construction, so
    // the landscape's exits are known before any module is loaded.
    if (const CDecorObject* definition = GetDefinition())
        for (const CNamedObject* item : definition->GetItems(CDecorScript::kTOLAND))
            m_LandExits.Insert(
                new CLandExit(static_cast<int>(Value(item, 0)), static_cast<int>(Value(item, 1)),
                              static_cast<int>(Value(item, 2)), Value(item, 3) != 0));
}
