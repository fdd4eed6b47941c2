/*
 * Keeps one current area, built from a numbered script, and changes it by selection, by an exit to
 * a zone or landscape, or by a return to the parent landscape. An exit runs the leave listeners,
 * caches or destroys the old area, obtains the new one and settles its entry box and module; entry
 * listeners wait for a separate call. Areas are built with a raw pointer to the script, so they
 * must be destroyed before it. Queries on the area answer null, false or zero when there is none.
 * The render link at the end adapts the same queries for a renderer.
 */
#include "world/decor_manager.h"

#include <cstdio>
#include <utility>

#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "world/collision_scene.h"
#include "world/decor_script.h"
#include "world/lamp_light.h"
#include "world/trigger.h"

namespace {

// Runs the listeners of a list that pass the filter (-1 runs all), in list order; those that
// are not persistent go after their call.
void RunListeners(CObjectList& list, int area, int first, int second) {
    CNamedObject* node = list.GetHead();
    while (node) {
        // The successor is read before the call because the node may be deleted right after it.
        CNamedObject* next = node->GetNext();
        auto* listener = static_cast<CDecorListener*>(node);
        // With area 7, listeners filtered on 7 or on -1 run. One filtered on 8 is skipped and
        // stays in the list, even if it is not persistent.
        if (area == -1 || listener->m_AreaFilter == -1 || listener->m_AreaFilter == area) {
            listener->Call(first, second, listener->m_Data);
            if (!listener->m_Persistent) delete listener;
        }
        node = next;
    }
}

// Reads the first argument of the keyword's first line in definition 1 of the section. A missing
// section or definition travels through the lookups as null, so the final test covers every case.
// The result points to the script's own text and must not outlive the script.
const char* FirstText(const CDecorScript& script, int kind, int id, int keyword) {
    const CDecorObject* definition =
        script.FindObject(script.FindSection(kind, id), CDecorScript::kDef, 1);
    const CScriptLine* item = script.GetItem(definition, keyword, -1);
    return item && item->GetArgCount() > 0 ? item->GetArg(0).m_pString : nullptr;
}

} // namespace

CDecMan::CDecMan(const char* scriptPrefix, const char* dataFolder)
    : m_ScriptPrefix(scriptPrefix ? scriptPrefix : ""), m_DataFolder(dataFolder ? dataFolder : "") {
}

CDecMan::~CDecMan() {
    m_pArea.reset();
    m_Cache.DeleteAll();
    m_pScript.reset();
    m_EntryListeners.DeleteAll();
    m_LandEntryListeners.DeleteAll();
    m_LeaveListeners.DeleteAll();
    m_TeleportListeners.DeleteAll();
}

// DropArea gets false so that even an area marked to be kept is destroyed, since its script goes
// away here. The number returns to -1 so that LoadScript reads the file again, even for the same
// number.
void CDecMan::Unload() {
    DropArea(false);
    m_Cache.DeleteAll();
    m_pScript.reset();
    m_ScriptNumber = -1;
}

// Takes ownership of the area. The id counts together with the land flag, so zone 4 and landscape
// 4 can both be cached.
void CDecMan::CacheArea(std::unique_ptr<DecArea> area) {
    for (CNamedObject* node : m_Cache)
        if (node->GetId() == area->GetId() &&
            static_cast<DecArea*>(node)->IsLand() == area->IsLand())
            return; // the twin already cached stays; the newcomer goes
    m_Cache.Insert(area.release());
}

std::unique_ptr<DecArea> CDecMan::TakeCached(int id, bool land) {
    for (CNamedObject* node : m_Cache) {
        auto* area = static_cast<DecArea*>(node);
        if (area->GetId() == id && area->IsLand() == land) {
            // The node leaves the list before a unique_ptr takes it, so that DeleteAll cannot
            // destroy it a second time. Returning at once ends the walk over the changed list.
            m_Cache.Remove(area);
            area->m_New = 1;
            return std::unique_ptr<DecArea>(area);
        }
    }
    return nullptr;
}

// Returns the area even when Load fails and reports that in loaded, leaving the choice to the
// caller: SelectArea goes on with a partial area, ExitToZI gives it up.
std::unique_ptr<DecArea> CDecMan::BuildArea(int id, bool land, bool keep, bool& loaded) {
    std::unique_ptr<DecArea> area;
    if (land)
        area = std::make_unique<DecLand>(id, m_pScript.get(), m_DataFolder.c_str(), keep);
    else
        area = std::make_unique<DecArea>(id, m_pScript.get(), m_DataFolder.c_str(), keep);
    loaded = area->Load(m_Random);
    return area;
}

// Leaves the manager without a current area. It is cached only if its keep flag is set and the
// caller allows it; otherwise it is destroyed. Callers that need the old id must read it first,
// because it becomes -1 here.
void CDecMan::DropArea(bool keepAllowed) {
    if (m_pArea) {
        if (m_pArea->m_Keep && keepAllowed) {
            m_pArea->DeactivateCurrentModule();
            CacheArea(std::move(m_pArea));
        }
        m_pArea.reset();
    }
    m_AreaId = -1;
}

// A number already loaded skips the file and leaves the cache alone, so the call can also serve
// just to go to the start area. The number is recorded only after a successful read, so a failed
// script is tried again on the next call.
bool CDecMan::LoadScript(int number, bool enterStartArea) {
    if (number != m_ScriptNumber) {
        Unload();
        char path[1024];
        // The number takes at least three digits: prefix A with 7 gives AQ007.sdc, and with 1234
        // gives AQ1234.sdc.
        std::snprintf(path, sizeof path, "%sQ%03u.sdc", m_ScriptPrefix.c_str(),
                      static_cast<unsigned>(number));
        m_pScript = std::make_unique<CDecorScript>();
        if (!m_pScript->Load(path)) return false;
        m_ScriptNumber = number;
    }
    if (enterStartArea) {
        const CDecorObject* start = m_pScript->FindObject(
            m_pScript->FindSection(CDecorScript::kStart, 0), CDecorScript::kDef, 1);
        const CScriptLine* item = m_pScript->GetItem(start, CDecorScript::kAREA, -1);
        if (!item || item->GetArgCount() < 2) return false;
        if (!SelectArea(static_cast<int>(item->GetArg(1).m_UInt), false, false)) return false;
    }
    RestartClock();
    return true;
}

// Makes an area current without running the leave listeners. Asking for the area already current
// only resets the last entry box and the clock. keepPrevious caches the old area even without its
// keep flag; keepNew matters only when the new area is built, as a cached one retains its own
// flag.
bool CDecMan::SelectArea(int id, bool keepNew, bool keepPrevious) {
    if (id != m_AreaId && m_pArea) {
        if (keepPrevious || m_pArea->m_Keep) {
            m_pArea->DeactivateCurrentModule();
            CacheArea(std::move(m_pArea));
        }
        m_pArea.reset();
        m_AreaId = -1;
    }
    if (!m_pArea) {
        if (!m_pScript) return false;
        const auto hasModule = [&](int kind) {
            return m_pScript->FindObject(m_pScript->FindSection(kind, id), CDecorScript::kMod,
                                         -1) != nullptr;
        };
        bool land = false;
        // An id that has modules in both kinds of section resolves to the zone.
        if (hasModule(CDecorScript::kZone))
            land = false;
        else if (hasModule(CDecorScript::kLand))
            land = true;
        else
            return false;
        m_pArea = TakeCached(id, land);
        if (!m_pArea) {
            bool loaded = false;
            // A module that fails leaves the area with the modules loaded before it.
            m_pArea = BuildArea(id, land, keepNew, loaded);
        }
        m_AreaId = id;
        m_AreaKind = m_pArea->GetKind();
    }
    // An area without entry boxes gets 0, not the -1 that makes NotifyAreaEntered do nothing.
    const DecBox* entry = m_pArea->FirstEntryBox(-1);
    m_LastInBox = entry ? entry->GetId() : 0;
    RestartClock();
    return true;
}

// Must run before DropArea, because it filters on the id of the area being left and calls nobody
// without an area. Listeners get the destination id, then 1 for a landscape or 0 for a zone.
void CDecMan::RunLeaveListeners(int destination, bool toLand) {
    if (m_pArea) RunListeners(m_LeaveListeners, m_AreaId, destination, toLand ? 1 : 0);
}

// Needs a current area. An entry of -1 asks for the area's first entry box and is replaced in
// place: if that box is 3, the caller gets 3 back. The module holding the box becomes current.
// False means that the box was not found, and the current module is then unchanged.
bool CDecMan::Arrive(int& entry) {
    if (entry == -1) {
        const DecBox* first = m_pArea->FirstEntryBox(-1);
        if (first) entry = first->GetId();
    }
    int module = 0;
    if (!FindModuleOfEntryBox(entry, module)) return false;
    SetCurrentModule(module);
    return true;
}

bool CDecMan::ExitToZI(int, int zone, int entry, int& arrival) {
    RunLeaveListeners(zone, false);
    // Leaving one zone for another does not touch the parent: from landscape 5 to zone 12 and on
    // to zone 13, it stays 5. The id must be read before DropArea sets it to -1.
    if (m_AreaKind != CDecorScript::kZone) m_ParentLand = m_AreaId;
    DropArea(true);
    m_AreaId = zone;
    // Any kept area of that id: the return from a dialogue's test leads back to a landscape
    // through this exit.
    m_pArea = TakeCached(zone, false);
    if (!m_pArea) m_pArea = TakeCached(zone, true);
    if (!m_pArea) {
        bool loaded = false;
        m_pArea = BuildArea(zone, false, false, loaded);
        // The area and id are cleared before the error is raised, so that the manager is not left
        // on a partly loaded zone.
        if (!loaded) {
            m_pArea.reset();
            m_AreaId = -1;
            ThrowError("CDecMan::ExitToZI():\nZI destination (#%d) inexistante...", zone);
        }
    }
    m_AreaKind = CDecorScript::kZone;
    if (!Arrive(entry))
        ThrowError("Sortie vers ZI #%u:\nentrée #%u dans ZI dest inexistante...",
                   static_cast<unsigned>(zone), static_cast<unsigned>(entry));
    RestartClock();
    arrival = entry;
    m_LastInBox = entry;
    return true;
}

bool CDecMan::ExitToZIByTrigger(ExitTrig& trigger, int& arrival) {
    return ExitToZI(trigger.GetId(), trigger.m_DestinationArea, trigger.m_DestinationBox, arrival);
}

// The leave listeners run while the old area is still current. An entry of -1 arrives at the first
// entry box, and the parent landscape recorded earlier is left alone.
bool CDecMan::ExitToLand(int landscape, int entry, int& arrival) {
    RunLeaveListeners(landscape, true);
    DropArea(true);
    m_AreaKind = CDecorScript::kLand;
    m_AreaId = landscape;
    bool loaded = false;
    // Never from the cache: a cached twin stays where it is.
    m_pArea = BuildArea(landscape, true, false, loaded);
    if (!Arrive(entry))
        ThrowError("Boite entrée #%u dans landscape #%u inexistante...",
                   static_cast<unsigned>(entry), static_cast<unsigned>(landscape));
    arrival = entry;
    m_LastInBox = entry;
    RestartClock();
    return true;
}

// The destination is the recorded parent landscape; the trigger supplies the entry box.
bool CDecMan::ReturnToLand(ExitTrig& trigger, int& arrival) {
    RunLeaveListeners(m_ParentLand, true);
    arrival = trigger.m_DestinationBox;
    DropArea(true);
    m_AreaKind = CDecorScript::kLand;
    m_AreaId = m_ParentLand;
    bool loaded = false;
    m_pArea = BuildArea(m_ParentLand, true, false, loaded);
    int entry = arrival;
    // Here -1 is an error, not a request for the first box as in the other exits.
    if (entry == -1 || !Arrive(entry))
        ThrowError("Retour landscape #%u:\nentrée #%u dans dest inexistante...",
                   static_cast<unsigned>(trigger.GetId()), static_cast<unsigned>(arrival));
    m_LastInBox = arrival;
    RestartClock();
    return true;
}

void CDecMan::SetCurrentModule(int module) {
    if (m_pArea) m_pArea->SetCurrentModule(module, false);
}

// The flag takes effect when the area is left: DropArea(true) and SelectArea then cache the area
// instead of destroying it.
void CDecMan::SetKeepArea(bool keep) {
    if (m_pArea) m_pArea->m_Keep = keep ? 1 : 0;
}

bool CDecMan::GetAreaID(int& id) {
    if (!m_pArea) return false;
    id = m_AreaId;
    return true;
}

bool CDecMan::GetModuleID(int& id) const {
    const DecModule* module = m_pArea ? m_pArea->GetCurrentModule() : nullptr;
    if (!module) return false;
    id = module->GetId();
    return true;
}

// Answers only in a zone, because in a landscape the field may still hold the number from an
// earlier zone visit.
bool CDecMan::GetParentLand(int& id) const {
    if (!m_pArea || m_AreaKind != CDecorScript::kZone) return false;
    id = m_ParentLand;
    return true;
}

bool CDecMan::GetZIParent(int& id) const {
    return m_pArea && m_pArea->GetZIParent(id);
}

bool CDecMan::Tick() {
    const double now = GetClockTime();
    if (!m_ClockStarted) {
        m_ClockStart = now;
        m_ClockStarted = 1;
    }
    if (m_pArea) m_pArea->Tick(now - m_ClockStart);
    return true;
}

// The methods that change the area only record the entry box; the listeners run when this is
// called. The first list is filtered by area and gets the area and the box. The landscape list
// runs only outside zones, without a filter, and gets the box and 0.
void CDecMan::NotifyAreaEntered() {
    if (!m_pArea || m_LastInBox == -1) return;
    RunListeners(m_EntryListeners, m_AreaId, m_AreaId, m_LastInBox);
    if (m_AreaKind != CDecorScript::kZone) RunListeners(m_LandEntryListeners, -1, m_LastInBox, 0);
}

void CDecMan::NotifyTeleport(ExitTrig& trigger) {
    RunListeners(m_TeleportListeners, -1, trigger.m_DestinationBox, 0);
}

// Reads the script rather than the loaded area, so it can answer for an area that has not been
// built. Each text is looked up in the zone first, then in the landscape. If only the icon is
// missing, region has already been written when false is returned.
bool CDecMan::GetRegionInfo(int area, CString& region, CString& icon) const {
    if (!m_pScript) return false;
    const char* text = FirstText(*m_pScript, CDecorScript::kZone, area, CDecorScript::kREGION);
    if (!text) text = FirstText(*m_pScript, CDecorScript::kLand, area, CDecorScript::kREGION);
    if (!text) return false;
    region = text;
    const char* picture = FirstText(*m_pScript, CDecorScript::kZone, area, CDecorScript::kICON);
    if (!picture) picture = FirstText(*m_pScript, CDecorScript::kLand, area, CDecorScript::kICON);
    if (!picture) return false;
    icon = picture;
    return true;
}

// The lookups from here on ask the current area alone and do not search the cache.
DecBox* CDecMan::FindPositionBox(int id, int module) {
    return m_pArea ? m_pArea->FindPositionBox(id, module) : nullptr;
}
DecBox* CDecMan::FirstPositionBox(int module) const {
    return m_pArea ? m_pArea->FirstPositionBox(module) : nullptr;
}
DecBox* CDecMan::FindEntryBox(int id, int module) const {
    return m_pArea ? m_pArea->FindEntryBox(id, module) : nullptr;
}
DecBox* CDecMan::FirstEntryBox(int module) const {
    return m_pArea ? m_pArea->FirstEntryBox(module) : nullptr;
}
Trigger* CDecMan::FindGameTrigger(int id, int module) const {
    return m_pArea ? m_pArea->FindGameTrigger(id, module) : nullptr;
}
// The search passes -1 as the module, since the module is what the caller wants to learn. It is
// written only when the box is found.
bool CDecMan::FindModuleOfEntryBox(int box, int& module) const {
    const DecBox* entry = m_pArea ? m_pArea->FindEntryBox(box, -1) : nullptr;
    if (!entry) return false;
    module = entry->m_Module;
    return true;
}
bool CDecMan::IsInGameTrigger(CEntite& entity, int id) const {
    return m_pArea && m_pArea->IsInGameTrigger(entity, id);
}
ExitTrig* CDecMan::FindModuleExitContaining(CEntite& entity) const {
    return m_pArea ? m_pArea->FindModuleExitContaining(entity) : nullptr;
}
ExitTrig* CDecMan::FindZIExitContaining(CEntite& entity) const {
    return m_pArea ? m_pArea->FindZIExitContaining(entity) : nullptr;
}
ExitTrig* CDecMan::FindLandReturnContaining(CEntite& entity) const {
    return m_pArea ? m_pArea->FindLandReturnContaining(entity) : nullptr;
}
ExitTrig* CDecMan::FindTeleportContaining(CEntite& entity) const {
    return m_pArea ? m_pArea->FindTeleportContaining(entity) : nullptr;
}
ExitTrig* CDecMan::FindVirtTrig(int id) const {
    return m_pArea ? m_pArea->FindVirtTrig(id) : nullptr;
}
bool CDecMan::EnableZITrigger(int id, bool enable) {
    return m_pArea && m_pArea->EnableZIExit(id, enable);
}
bool CDecMan::EnableModuleTrigger(int id, bool enable) {
    return m_pArea && m_pArea->EnableModuleExit(id, enable);
}
bool CDecMan::EnableLandTrigger(int id, bool enable) {
    return m_pArea && m_pArea->EnableLandReturn(id, enable);
}
bool CDecMan::EnableTeleportTrigger(int id, bool enable) {
    return m_pArea && m_pArea->EnableTeleport(id, enable);
}
bool CDecMan::IsZITriggerActive(int id) const {
    return m_pArea && m_pArea->IsZIExitActive(id);
}
bool CDecMan::IsModuleTriggerActive(int id) const {
    return m_pArea && m_pArea->IsModuleExitActive(id);
}
bool CDecMan::IsLandTriggerActive(int id) const {
    return m_pArea && m_pArea->IsLandReturnActive(id);
}
bool CDecMan::IsTeleportTriggerActive(int id) const {
    return m_pArea && m_pArea->IsTeleportActive(id);
}
bool CDecMan::IsVirtTrigActive(int id) const {
    return m_pArea && m_pArea->IsVirtTrigActive(id);
}
bool CDecMan::EnableCameraTrigger(int id, bool enable) {
    return m_pArea && m_pArea->EnableCameraTrigger(id, enable);
}
bool CDecMan::EnableCollisionObject(int id, bool enable) {
    return m_pArea && m_pArea->EnableCollisionObject(id, enable);
}
bool CDecMan::IsCollisionObjectActive(int id) const {
    return m_pArea && m_pArea->IsCollisionObjectActive(id);
}
bool CDecMan::DisableCollisionObjects() {
    if (!m_pArea) return false;
    m_pArea->DisableCollisionObjects();
    return true;
}
void CDecMan::ResetCollisionContacts() {
    if (m_pArea) m_pArea->ResetCollisionContacts();
}
bool CDecMan::IsModuleLinked(int module, int filter) const {
    return m_pArea && m_pArea->IsModuleLinked(module, filter);
}
CCollisionScene* CDecMan::GetCollisionMesh(int module) {
    return m_pArea ? m_pArea->GetCollisionMesh(module) : nullptr;
}
CMeshScene* CDecMan::GetDecorMesh(int module) const {
    return m_pArea ? m_pArea->GetDecorMesh(module) : nullptr;
}
GLight* CDecMan::FirstLamp(int module) const {
    return m_pArea ? m_pArea->FirstLamp(module) : nullptr;
}
GLight* CDecMan::NextLamp(int module) const {
    return m_pArea ? m_pArea->NextLamp(module) : nullptr;
}
GLight* CDecMan::FirstSLight(int module) const {
    return m_pArea ? m_pArea->FirstSLight(module) : nullptr;
}
GLight* CDecMan::NextSLight(int module) const {
    return m_pArea ? m_pArea->NextSLight(module) : nullptr;
}
GLight* CDecMan::GetAmbientLamp(int module) const {
    return m_pArea ? m_pArea->GetAmbientLamp(module) : nullptr;
}
bool CDecMan::GetModuleFrame(int module, CFrame*& frame, float& intensity) {
    return m_pArea && m_pArea->GetModuleFrame(module, frame, intensity);
}
bool CDecMan::GetShadowLight(int module, CFrame*& frame) const {
    return m_pArea && m_pArea->GetShadowLight(module, frame);
}
bool CDecMan::HasShadowMap(int module) const {
    return m_pArea && m_pArea->HasShadowMap(module);
}
bool CDecMan::TestShadowMap(int module, const CVector3& point) {
    return m_pArea && m_pArea->TestShadowMap(module, point);
}
bool CDecMan::GetSoundDist(float& minimum, float& maximum, int module) {
    return m_pArea && m_pArea->GetSoundDist(minimum, maximum, module);
}
int CDecMan::GetAmbientEnv(int module) {
    return m_pArea ? m_pArea->GetAmbientEnv(module) : 0;
}
bool CDecMan::GetRolloff(float& rolloff) const {
    return m_pArea && m_pArea->GetRolloff(rolloff);
}
bool CDecMan::EnableSound(int id, bool enable) {
    return m_pArea && m_pArea->EnableSound(id, enable);
}
bool CDecMan::IsSoundEnabled(int id) const {
    return m_pArea && m_pArea->IsSoundEnabled(id);
}
bool CDecMan::GetDoorAngle(int module, int& angle) const {
    uint32_t value = 0;
    if (!m_pArea || !m_pArea->GetDoorAngle(module, value)) return false;
    angle = static_cast<int>(value);
    return true;
}
// The area computes a whole column and row, so x and y hold whole numbers: column 40 and row 25
// give 40.0 and 25.0.
bool CDecMan::GetMapPosition(const CVector3& point, const CQuat& orientation, int width, int height,
                             float& x, float& y, float& heading, bool wholeArea) const {
    int column = 0, row = 0;
    if (!m_pArea || !m_pArea->GetMapPosition(point, orientation, width, height, column, row,
                                             heading, wholeArea))
        return false;
    x = static_cast<float>(column);
    y = static_cast<float>(row);
    return true;
}
// The caller owns this list. The getters below return the area's own lists instead, which become
// invalid when the area is destroyed.
std::unique_ptr<CObjectList> CDecMan::BuildCameraList() const {
    return m_pArea ? m_pArea->BuildCameraList() : nullptr;
}
CObjectList* CDecMan::GetDecorObjects() const {
    return m_pArea ? &m_pArea->GetDecorObjects() : nullptr;
}
CObjectList* CDecMan::GetFixedDecorObjects() const {
    return m_pArea ? &m_pArea->GetFixedDecorObjects() : nullptr;
}
CObjectList* CDecMan::GetActiveLayer() const {
    return m_pArea ? &m_pArea->GetActiveLayer() : nullptr;
}
CObjectList* CDecMan::GetDoors() const {
    return m_pArea ? &m_pArea->GetDoors() : nullptr;
}
WaypointNetwork* CDecMan::GetWaypoints() {
    return m_pArea ? &m_pArea->GetWaypoints() : nullptr;
}

// Each write stands to the left of ok, so it is carried out even after an earlier failure, and
// EndBlock is still reached. Keys are padded to nine characters; Restore looks them up without the
// padding.
bool CDecMan::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class    ", "DecMan") && ok;
    ok = CArchiveWriter::WriteInt("LastInBox", m_LastInBox) && ok;
    ok = CArchiveWriter::WriteString("AreaID   ",
                                     m_AreaKind == CDecorScript::kLand ? "LAND" : "ZI") &&
         ok;
    ok = CArchiveWriter::WriteInt("Area     ", m_AreaId) && ok;
    ok = CArchiveWriter::WriteInt("Parent   ", m_ParentLand) && ok;
    if (m_pArea) ok = m_pArea->Save() && ok;
    return CArchiveWriter::EndBlock() && ok;
}

// Does not load an area: the saved one must already be current for its own state to be read.
// Members change only after all four keys are found, so a missing key leaves the manager as it
// was.
bool CDecMan::Restore(CArchiveReader& reader) {
    CKeywordArg value[1];
    int count = 0;
    if (!reader.FindKeyValues("LastInBox", "d", value, count) || count != 1) return false;
    const int lastInBox = value[0].m_Int;
    if (!reader.FindKeyValues("AreaID", "s", value, count) || count != 1) return false;
    // The comparison comes before FreeValues releases the string. Any word other than LAND counts
    // as a zone.
    const bool land = CString(value[0].m_pString) == "LAND";
    CArchiveReader::FreeValues(value, "s");
    if (!reader.FindKeyValues("Area", "d", value, count) || count != 1) return false;
    const int area = value[0].m_Int;
    if (!reader.FindKeyValues("Parent", "d", value, count) || count != 1) return false;
    m_LastInBox = lastInBox;
    m_AreaKind = land ? CDecorScript::kLand : CDecorScript::kZone;
    m_AreaId = area;
    m_ParentLand = value[0].m_Int;
    // The mark returns the reader to this place after the search for the area's block. A block of
    // another class or id is not applied, and the result is still true.
    reader.PushMark();
    CString className;
    unsigned id = 0;
    if (reader.NextObject(true, className, id) && className == "DecArea" && m_pArea &&
        static_cast<int>(id) == m_pArea->GetId())
        m_pArea->Restore(reader);
    reader.PopMark();
    return true;
}

// Copies the pose relative to the root frame, so the frames may have different parents. The
// intensity is dropped, and frame is left alone on failure.
bool CDecorRenderLink::GetModuleFrame(int32_t module, CFrame& frame) {
    CFrame* shadow = nullptr;
    float intensity = 0.0f;
    if (!m_Decor.GetModuleFrame(module, shadow, intensity)) return false;
    frame.SetPosition(RootFrame(), shadow->GetPosition(RootFrame()));
    frame.SetOrientation(RootFrame(), shadow->GetOrientation(RootFrame()));
    return true;
}

bool CDecorRenderLink::GetShadowLight(int32_t module, CFrame& frame) {
    CFrame* light = nullptr;
    if (!m_Decor.GetShadowLight(module, light)) return false;
    frame.SetPosition(RootFrame(), light->GetPosition(RootFrame()));
    frame.SetOrientation(RootFrame(), light->GetOrientation(RootFrame()));
    return true;
}

// One wrapper serves every module: each call points it at another mesh, so a scene returned
// earlier then answers for the latest module asked for.
CDecorScene* CDecorRenderLink::GetDecorMesh(int32_t module) {
    m_Scene.m_pScene = m_Decor.GetDecorMesh(module);
    return m_Scene.m_pScene ? &m_Scene : nullptr;
}

// Without a mesh nothing can block the line, so it counts as clear.
bool CDecorRenderLink::CSceneLink::IsLineClear(CFrame& a, CFrame& b) {
    return !m_pScene || m_pScene->IsSegmentClear(a, b);
}

namespace {
// Passes a null lamp on as null instead of taking the address of a member in it. The light is part
// of the lamp and lives only as long as the lamp does.
CLight* LightOf(GLight* lamp) {
    return lamp ? &lamp->m_Light : nullptr;
}
} // namespace

CLight* CDecorRenderLink::GetAmbientLamp(int32_t module) {
    return LightOf(m_Decor.GetAmbientLamp(module));
}
CLight* CDecorRenderLink::FirstLamp(int32_t module) {
    return LightOf(m_Decor.FirstLamp(module));
}
CLight* CDecorRenderLink::NextLamp(int32_t module) {
    return LightOf(m_Decor.NextLamp(module));
}
CLight* CDecorRenderLink::FirstSLight(int32_t module) {
    return LightOf(m_Decor.FirstSLight(module));
}
CLight* CDecorRenderLink::NextSLight(int32_t module) {
    return LightOf(m_Decor.NextSLight(module));
}
bool CDecorRenderLink::HasShadowMap(int32_t module) {
    return m_Decor.HasShadowMap(module);
}
bool CDecorRenderLink::TestShadowMap(const CVector3& point, int32_t module) {
    return m_Decor.TestShadowMap(module, point);
}
