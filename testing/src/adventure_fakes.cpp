/*
 * Stands in for the world, the sound system and the event server with tables that a test fills
 * beforehand and reads afterwards. A typical world command first writes itself to the call log as
 * one line of text, then looks its target up, then changes the table, so refused commands are in
 * the log too. Entity numbers pass through Resolve, and Find is the common gate to the entity
 * table. Watchers are owned by the lists here until they are fired or removed. Stream and event
 * calls are recorded in the same text form, and results of steps and updates come from queues that
 * are used up from the front.
 */
#include "testing/adventure_fakes.h"

#include "adventure/message.h"
#include "foundation/archive.h"

#include <algorithm>
#include <cctype>

namespace {

// The blank goes in only once something has been written, so an empty first part leaves no trace,
// while a later empty part still leaves its blank: {"SetState", "7", ""} gives "SetState 7 " with
// a trailing blank, which an expected text has to contain.
std::string Join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

std::string N(long long value) {
    return std::to_string(value);
}

// Booleans appear in the log as digits, so SetActive(7, true) is looked for as "SetActive 7 1".
std::string B(bool value) {
    return value ? "1" : "0";
}

} // namespace

// Matches the start of the text and not whole words: "Lock" also finds "LockDoor 3 1" and
// "LockCamera", and "Lock 5" also finds "Lock 50 1". A blank after the last word of the prefix
// narrows it. An empty prefix returns the whole log.
std::vector<std::string> CFakeWorld::Calls(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : m_Calls) {
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    }
    return found;
}

bool CFakeWorld::Called(const std::string& call) const {
    return IndexOf(call) >= 0;
}

// Compares the complete text, arguments included, and gives the position of the first equal entry
// or -1. Comparing two positions tells which call came first.
int CFakeWorld::IndexOf(const std::string& call) const {
    auto found = std::find(m_Calls.begin(), m_Calls.end(), call);
    return found == m_Calls.end() ? -1 : static_cast<int>(found - m_Calls.begin());
}

// Reuses an entry that already exists: list and area are overwritten, but state, flags, counters
// and attachments stay as they were. The id is used as given, without Resolve. A name set earlier
// is kept; otherwise entity 7 becomes "entity7".
CFakeWorld::Entity& CFakeWorld::AddEntity(int id, int list, unsigned area) {
    Entity& entity = m_Entities[id];
    entity.m_List = list;
    entity.m_Area = area;
    if (entity.m_Name.empty()) entity.m_Name = "entity" + N(id);
    return entity;
}

// Entities in lists above 5 are treated as absent although they stay in the table. UnloadEntity
// and IsHeld read the table directly and so are not bound by this limit. The pointer refers to the
// table's own entry, so writes through it last, and it must not be used after that entry is
// erased.
CFakeWorld::Entity* CFakeWorld::Find(int entity) {
    auto found = m_Entities.find(Resolve(entity));
    return found == m_Entities.end() || found->second.m_List > 5 ? nullptr : &found->second;
}

bool CFakeWorld::HasCamera() {
    return m_Camera;
}

// Each queued area is used by one step. With m_StepAreas {12, 15} the first call moves to 12 and
// returns 1, the second moves to 15 and returns 1, and the third leaves the area alone and returns
// m_StepResult.
int CFakeWorld::Step() {
    ++m_Steps;
    Log("Step");
    if (!m_StepAreas.empty()) {
        SetArea(m_StepAreas.front());
        m_StepAreas.erase(m_StepAreas.begin());
        return 1;
    }
    return m_StepResult;
}

// Succeeds for any quest not listed in m_MissingDecors, the reverse of EnterArea, where an area
// has to be listed in m_KnownAreas to be entered.
bool CFakeWorld::LoadDecor(unsigned quest, bool enter) {
    Log(Join({"LoadDecor", N(quest), B(enter)}));
    return !m_MissingDecors.count(quest);
}

bool CFakeWorld::EnterArea(unsigned area, bool firstModule, bool immediate) {
    Log(Join({"EnterArea", N(area), B(firstModule), B(immediate)}));
    if (!m_KnownAreas.count(area)) return false;
    SetArea(area);
    return true;
}

// The number is kept as given, and the entity table is not consulted, so a player can be set
// before its entity exists. The distance and orientation queries later compare m_Player with
// resolved ids.
bool CFakeWorld::SetPlayer(int entity) {
    Log(Join({"SetPlayer", N(entity)}));
    if (m_RefusedPlayers.count(entity)) return false;
    m_Player = entity;
    return true;
}

// The output is written only on success; on false the caller's variable keeps its old value. The
// other getters that return an id through a reference and can fail do the same.
bool CFakeWorld::GetFirstEntryBox(unsigned module, unsigned& box) {
    auto found = m_EntryBoxes.find(module);
    if (found == m_EntryBoxes.end()) return false;
    box = found->second;
    return true;
}

bool CFakeWorld::TrackEntity(int entity) {
    Log(Join({"TrackEntity", N(entity)}));
    return Find(entity) != nullptr;
}

void CFakeWorld::SetActionFlag() {
    m_ActionFlag = true;
}

bool CFakeWorld::GetAreaID(unsigned& area) {
    if (!m_HasArea) return false;
    area = m_Area;
    return true;
}

void CFakeWorld::SetKeepArea(bool keep) {
    Log(Join({"SetKeepArea", B(keep)}));
    m_KeepArea = keep;
}

bool CFakeWorld::IsVirtTrigActive(unsigned id) {
    auto found = m_VirtTriggers.find(id);
    return found != m_VirtTriggers.end() && found->second;
}

// Shared by the decor and trigger switches. The call is logged under the caller's name before the
// checks, for example "SetColliObjActive 7 1". It then needs a current area and an id the test has
// already put in the table; unknown ids are refused and not added. True means the id was found,
// even if its value did not change.
bool CFakeWorld::SwitchDecor(std::map<unsigned, bool>& table, const char* name, unsigned id,
                             bool on) {
    Log(Join({name, N(id), B(on)}));
    auto found = table.find(id);
    if (!m_HasArea || found == table.end()) return false;
    found->second = on;
    return true;
}

// False has three causes: no current area, an id not in the table, or an entry that is switched
// off. Nothing is logged.
bool CFakeWorld::QueryDecor(std::map<unsigned, bool>& table, unsigned id) {
    auto found = table.find(id);
    return m_HasArea && found != table.end() && found->second;
}

bool CFakeWorld::SetColliObjActive(unsigned id, bool on) {
    return SwitchDecor(m_ColliObjs, "SetColliObjActive", id, on);
}
bool CFakeWorld::IsColliObjActive(unsigned id) {
    return QueryDecor(m_ColliObjs, id);
}
bool CFakeWorld::SetDecorSoundActive(unsigned id, bool on) {
    return SwitchDecor(m_DecorSounds, "SetDecorSoundActive", id, on);
}
bool CFakeWorld::IsDecorSoundActive(unsigned id) {
    return QueryDecor(m_DecorSounds, id);
}
bool CFakeWorld::SetDecorActive(unsigned id, bool on) {
    return SwitchDecor(m_DecorObjects, "SetDecorActive", id, on);
}
bool CFakeWorld::IsDecorActive(unsigned id) {
    return QueryDecor(m_DecorObjects, id);
}
bool CFakeWorld::EnableZITrigger(unsigned id, bool on) {
    return SwitchDecor(m_ZITriggers, "EnableZITrigger", id, on);
}
bool CFakeWorld::EnableModuleTrigger(unsigned id, bool on) {
    return SwitchDecor(m_ModTriggers, "EnableModuleTrigger", id, on);
}
bool CFakeWorld::EnableLandTrigger(unsigned id, bool on) {
    return SwitchDecor(m_LandTriggers, "EnableLandTrigger", id, on);
}
bool CFakeWorld::EnableTeleportTrigger(unsigned id, bool on) {
    return SwitchDecor(m_TelTriggers, "EnableTeleportTrigger", id, on);
}
bool CFakeWorld::IsZITriggerEnabled(unsigned id) {
    return QueryDecor(m_ZITriggers, id);
}
bool CFakeWorld::IsModuleTriggerEnabled(unsigned id) {
    return QueryDecor(m_ModTriggers, id);
}
bool CFakeWorld::IsLandTriggerEnabled(unsigned id) {
    return QueryDecor(m_LandTriggers, id);
}
bool CFakeWorld::IsTeleportTriggerEnabled(unsigned id) {
    return QueryDecor(m_TelTriggers, id);
}

bool CFakeWorld::FindEntity(int entity) {
    return Find(entity) != nullptr;
}

// With flag -1 an entity that is already there is left untouched and the call succeeds. With
// another flag AddEntity puts it in list 0 and the given area while keeping the rest of its data.
// A listed refusal comes first, so it applies even to an entity that is already loaded.
bool CFakeWorld::LoadPerso(unsigned id, unsigned box, unsigned area, int flag) {
    Log(Join({"LoadPerso", N(id), N(box), N(area), N(flag)}));
    int key = static_cast<int>(id);
    if (m_RefusedLoads.count(key)) return false;
    if (Find(key) && flag == -1) return true;
    AddEntity(key, 0, area);
    return true;
}

// Objects go to list 4, the list IsHeld insists on, and to the current m_Area, since the call
// carries no area of its own. The box and flag are only logged.
bool CFakeWorld::LoadObjet(unsigned id, int box, int flag) {
    Log(Join({"LoadObjet", N(id), N(box), N(flag)}));
    int key = static_cast<int>(id);
    if (m_RefusedLoads.count(key)) return false;
    AddEntity(key, 4, m_Area);
    return true;
}

// The caller must name the list the entity is in, otherwise nothing is removed. Only the table
// entry goes: watchers filed on the entity and the m_Attached slots of its holders remain, so
// HasAttached can still answer true where IsHeld answers false.
bool CFakeWorld::UnloadEntity(int list, int entity) {
    Log(Join({"UnloadEntity", N(list), N(entity)}));
    auto found = m_Entities.find(Resolve(entity));
    if (found == m_Entities.end() || found->second.m_List != list) return false;
    m_Entities.erase(found);
    return true;
}

bool CFakeWorld::HasAlterEgo(int entity) {
    Entity* found = Find(entity);
    return found && found->m_AlterEgo;
}

bool CFakeWorld::GetEntityName(int entity, CString& name) {
    Entity* found = Find(entity);
    if (!found) return false;
    name = found->m_Name.c_str();
    return true;
}

bool CFakeWorld::GetEntityArea(int entity, unsigned& area) {
    Entity* found = Find(entity);
    if (!found) return false;
    area = found->m_Area;
    return true;
}

bool CFakeWorld::GetEntityModule(int entity, unsigned& module) {
    Entity* found = Find(entity);
    if (!found) return false;
    module = found->m_Module;
    return true;
}

// Only the first coordinate is written, with the resolved id as its value: entity 7 gives 7.0,
// which shows whose frame was fetched. The other parts of the frame keep what the caller put
// there.
bool CFakeWorld::GetEntityFrame(int entity, CEntityFrame& frame) {
    Entity* found = Find(entity);
    if (!found) return false;
    frame.m_Position[0] = static_cast<float>(Resolve(entity));
    return true;
}

bool CFakeWorld::SaveEntityFrame(int entity) {
    Log(Join({"SaveEntityFrame", N(entity)}));
    return Find(entity) != nullptr;
}

// Nothing moves; the call is logged, and the answer says whether both entities can be found. The
// other placing, turning and walking commands work the same way, so a test checks them through the
// log.
bool CFakeWorld::PlaceAtEntity(int entity, int target, bool flag) {
    Log(Join({"PlaceAtEntity", N(entity), N(target), B(flag)}));
    return Find(entity) && Find(target);
}

bool CFakeWorld::MoveToBox(int entity, unsigned box, int flag) {
    Log(Join({"MoveToBox", N(entity), N(box), N(flag)}));
    return Find(entity) != nullptr;
}

bool CFakeWorld::IsActive(int entity) {
    Entity* found = Find(entity);
    return found && found->m_Active;
}

bool CFakeWorld::SetActive(int entity, bool on) {
    Log(Join({"SetActive", N(entity), B(on)}));
    Entity* found = Find(entity);
    if (!found) return false;
    found->m_Active = on;
    return true;
}

bool CFakeWorld::IsVisible(int entity) {
    Entity* found = Find(entity);
    return found && found->m_Visible;
}

bool CFakeWorld::SetVisible(int entity, bool on) {
    Log(Join({"SetVisible", N(entity), B(on)}));
    Entity* found = Find(entity);
    if (!found) return false;
    found->m_Visible = on;
    return true;
}

bool CFakeWorld::SetCollideDecor(int entity, bool on) {
    Log(Join({"SetCollideDecor", N(entity), B(on)}));
    return Find(entity) != nullptr;
}

bool CFakeWorld::SetCollideEntities(int entity, bool on) {
    Log(Join({"SetCollideEntities", N(entity), B(on)}));
    return Find(entity) != nullptr;
}

bool CFakeWorld::SetCollideBoxes(int entity, bool on) {
    Log(Join({"SetCollideBoxes", N(entity), B(on)}));
    return Find(entity) != nullptr;
}

bool CFakeWorld::SetDead(int entity) {
    Log(Join({"SetDead", N(entity)}));
    Entity* found = Find(entity);
    if (!found) return false;
    found->m_Dead = true;
    return true;
}

bool CFakeWorld::IsLocked(int entity) {
    Entity* found = Find(entity);
    return found && found->m_Locked;
}

bool CFakeWorld::GetStateName(int entity, CString& state) {
    Entity* found = Find(entity);
    if (!found) return false;
    state = found->m_State.c_str();
    return true;
}

// A null state is stored and logged as an empty one. Watchers are not run by this change;
// FireState does that.
bool CFakeWorld::SetState(int entity, const char* state) {
    Log(Join({"SetState", N(entity), state ? state : ""}));
    Entity* found = Find(entity);
    if (!found) return false;
    found->m_State = state ? state : "";
    return true;
}

bool CFakeWorld::SendEvent(int event, int entity) {
    Log(Join({"SendEvent", N(event), N(entity)}));
    return Find(entity) != nullptr;
}

// Only the searched name is turned to upper case, so the keys of m_Pulses have to be upper case
// already to be found. The cast to unsigned char is needed because std::toupper is undefined for
// negative values other than EOF.
int CFakeWorld::FindPulseId(const char* name) {
    std::string upper(name ? name : "");
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto found = m_Pulses.find(upper);
    return found == m_Pulses.end() ? -1 : found->second;
}

bool CFakeWorld::IsTurning(int entity) {
    Entity* found = Find(entity);
    return found && found->m_Turning;
}

bool CFakeWorld::TargetObj(int entity, unsigned target, int flag, int speed) {
    Log(Join({"TargetObj", N(entity), N(target), N(flag), N(speed)}));
    return Find(entity) && Find(static_cast<int>(target));
}

// An occupied slot is overwritten without notice. The object's number is stored as given and not
// resolved, and IsHeld compares against exactly that number.
bool CFakeWorld::AttachObject(int entity, unsigned object, int index) {
    Log(Join({"AttachObject", N(entity), N(object), N(index)}));
    Entity* found = Find(entity);
    if (!found || !Find(static_cast<int>(object))) return false;
    found->m_Attached[index] = object;
    return true;
}

// The erase count makes an empty slot answer false, just like an unknown entity.
bool CFakeWorld::DetachObject(int entity, int index) {
    Log(Join({"DetachObject", N(entity), N(index)}));
    Entity* found = Find(entity);
    return found && found->m_Attached.erase(index) > 0;
}

// Only marks the exit as pending; the current area does not change here.
void CFakeWorld::RequestExitToZI(unsigned zone, unsigned entryBox, bool restore) {
    Log(Join({"RequestExitToZI", N(zone), N(entryBox), B(restore)}));
    m_ExitPending = true;
}

bool CFakeWorld::TravelToDestination(unsigned destination) {
    Log(Join({"TravelToDestination", N(destination)}));
    return m_Destinations.count(destination) > 0;
}

// A door's pair holds locked first and open second. The two are independent: OpenDoor does not
// look at the lock.
bool CFakeWorld::LockDoor(unsigned door, bool locked) {
    Log(Join({"LockDoor", N(door), B(locked)}));
    auto found = m_Doors.find(door);
    if (found == m_Doors.end()) return false;
    found->second.first = locked;
    return true;
}

bool CFakeWorld::OpenDoor(unsigned door, bool open, bool immediate) {
    Log(Join({"OpenDoor", N(door), B(open), B(immediate)}));
    auto found = m_Doors.find(door);
    if (found == m_Doors.end()) return false;
    found->second.second = open;
    return true;
}

// Loading an effect that is already in the table changes its area but keeps its link and its
// started, paused and done marks. The active argument is only logged, so m_Started is set by
// StartFX alone.
bool CFakeWorld::LoadFXAtBox(unsigned fx, unsigned box, unsigned area, bool active) {
    Log(Join({"LoadFXAtBox", N(fx), N(box), N(area), B(active)}));
    if (m_RefusedEffects.count(fx)) return false;
    Effect& effect = m_Effects[fx];
    effect.m_Area = area;
    return true;
}

// The effect copies the entity's area at this moment and does not follow later changes. The
// resolved id is stored, so the link keeps naming the same entity if a special number later
// resolves differently.
bool CFakeWorld::LoadFXOnEntity(unsigned fx, int entity, int flag) {
    Log(Join({"LoadFXOnEntity", N(fx), N(entity), N(flag)}));
    Entity* found = Find(entity);
    if (!found || m_RefusedEffects.count(fx)) return false;
    Effect& effect = m_Effects[fx];
    effect.m_Area = found->m_Area;
    effect.m_Entity = Resolve(entity);
    return true;
}

bool CFakeWorld::LoadLinkedFX(unsigned fx, int entity, const char* frame, bool flag) {
    Log(Join({"LoadLinkedFX", N(fx), N(entity), frame ? frame : "", B(flag)}));
    Entity* found = Find(entity);
    if (!found || m_RefusedEffects.count(fx)) return false;
    Effect& effect = m_Effects[fx];
    effect.m_Area = found->m_Area;
    effect.m_Entity = Resolve(entity);
    effect.m_Frame = frame ? frame : "";
    return true;
}

bool CFakeWorld::LoadFloatingFX(unsigned fx) {
    Log(Join({"LoadFloatingFX", N(fx)}));
    if (m_RefusedEffects.count(fx)) return false;
    m_Effects[fx].m_Area = m_Area;
    return true;
}

// Callbacks filed for the effect stay in m_FXWatches and have to be taken out with
// RemoveFXCallback. Unloading an effect that is not there only leaves its log line.
void CFakeWorld::UnloadFX(unsigned fx) {
    Log(Join({"UnloadFX", N(fx)}));
    m_Effects.erase(fx);
}

// Both the effect and the entity must exist before anything is written. The effect's area stays
// that of its loading, even when the new entity stands elsewhere.
bool CFakeWorld::LinkFX(unsigned fx, int entity, const char* frame, int flag) {
    Log(Join({"LinkFX", N(fx), N(entity), frame ? frame : "", N(flag)}));
    auto found = m_Effects.find(fx);
    if (found == m_Effects.end() || !Find(entity)) return false;
    found->second.m_Entity = Resolve(entity);
    found->second.m_Frame = frame ? frame : "";
    return true;
}

// Only the entity number is replaced, by -2; the frame name and area remain readable afterwards.
bool CFakeWorld::UnlinkFX(unsigned fx) {
    Log(Join({"UnlinkFX", N(fx)}));
    auto found = m_Effects.find(fx);
    if (found == m_Effects.end()) return false;
    found->second.m_Entity = -2;
    return true;
}

bool CFakeWorld::StartFX(unsigned fx) {
    Log(Join({"StartFX", N(fx)}));
    auto found = m_Effects.find(fx);
    if (found == m_Effects.end()) return false;
    found->second.m_Started = true;
    return true;
}

// An effect listed in m_RefusedStops stays started, which lets a test exercise a stop that fails
// on an effect that exists. The paused mark is separate and survives a stop.
bool CFakeWorld::StopFX(unsigned fx) {
    Log(Join({"StopFX", N(fx)}));
    auto found = m_Effects.find(fx);
    if (found == m_Effects.end() || m_RefusedStops.count(fx)) return false;
    found->second.m_Started = false;
    return true;
}

bool CFakeWorld::PauseFX(unsigned fx) {
    Log(Join({"PauseFX", N(fx)}));
    auto found = m_Effects.find(fx);
    if (found == m_Effects.end()) return false;
    found->second.m_Paused = true;
    return true;
}

bool CFakeWorld::ResumeFX(unsigned fx) {
    Log(Join({"ResumeFX", N(fx)}));
    auto found = m_Effects.find(fx);
    if (found == m_Effects.end()) return false;
    found->second.m_Paused = false;
    return true;
}

bool CFakeWorld::IsFXLoaded(unsigned fx) {
    return m_Effects.count(fx) > 0;
}

// An effect that is not loaded counts as done, so a caller polling for the end also finishes when
// the effect has been unloaded.
bool CFakeWorld::IsFXDone(unsigned fx) {
    auto found = m_Effects.find(fx);
    return found == m_Effects.end() || found->second.m_Done;
}

bool CFakeWorld::GetFXArea(unsigned fx, unsigned& area) {
    auto found = m_Effects.find(fx);
    if (found == m_Effects.end()) return false;
    area = found->second.m_Area;
    return true;
}

bool CFakeWorld::PlaceSound3D(CSoundVoicePort*, unsigned box, bool flag) {
    Log(Join({"PlaceSound3D", N(box), B(flag)}));
    return true;
}

bool CFakeWorld::PlaceVoiceAt(CSoundVoicePort*, int entity, int flag) {
    Log(Join({"PlaceVoiceAt", N(entity), N(flag)}));
    return Find(entity) != nullptr;
}

// Sets the state and runs the watchers waiting for exactly that name, case included. With two
// watchers for "IDLE" and one for "WALK" on entity 3, FireState(3, "IDLE") runs two, returns 2 and
// leaves the third filed. Watchers run even when Find no longer sees the entity, since they are
// matched by owner id alone.
int CFakeWorld::FireState(int entity, const std::string& state) {
    int id = Resolve(entity);
    if (Entity* found = Find(id)) found->m_State = state;
    // Watchers may file new ones while they run: take the matching ones out first.
    std::vector<std::unique_ptr<CAnimMarkerCallback>> fired;
    // The iterator moves on either through erase, which returns the next element, or through the
    // increment; doing both would skip a watcher.
    for (auto it = m_Watches.begin(); it != m_Watches.end();) {
        const char* name = it->second->GetName();
        if (it->first == id && state == (name ? name : "")) {
            fired.push_back(std::move(it->second));
            it = m_Watches.erase(it);
        } else {
            ++it;
        }
    }
    // Each watcher works once: it is destroyed with the local list on return. One filed during
    // these calls goes to m_Watches, is not counted and waits for the next FireState.
    for (auto& watcher : fired) watcher->Call(id, "", 0);
    return static_cast<int>(fired.size());
}

// Names come in filing order, with repeats kept and a null name shown as an empty text.
std::vector<std::string> CFakeWorld::Watched(int entity) const {
    std::vector<std::string> names;
    int id = Resolve(entity);
    for (const auto& [owner, watcher] : m_Watches) {
        if (owner == id) names.push_back(watcher->GetName() ? watcher->GetName() : "");
    }
    return names;
}

bool CFakeWorld::GetTargetID(int& entity) {
    entity = m_Target;
    return true;
}

// Cameras need no registration: one exists unless it is listed in m_MissingCameras. Enabling takes
// it off the disabled list that ForceCamera checks. The set number is only logged.
bool CFakeWorld::EnableCamera(unsigned camera, int set) {
    Log(Join({"EnableCamera", N(camera), N(set)}));
    if (m_MissingCameras.count(camera)) return false;
    m_DisabledCameras.erase(camera);
    return true;
}

// Disabling the camera in use does not take it out of use; it only prevents a later ForceCamera to
// it.
bool CFakeWorld::DisableCamera(unsigned camera, int set) {
    Log(Join({"DisableCamera", N(camera), N(set)}));
    if (m_MissingCameras.count(camera)) return false;
    m_DisabledCameras.insert(camera);
    return true;
}

// A forced camera also becomes locked, while the fixed mark is left as it was. With reaim a
// retarget is left pending, and RetargetCamera refuses for as long as that mark stands.
bool CFakeWorld::ForceCamera(unsigned camera, int set, bool reaim) {
    Log(Join({"ForceCamera", N(camera), N(set), B(reaim)}));
    if (m_MissingCameras.count(camera) || m_DisabledCameras.count(camera)) return false;
    m_CurrentCamera = static_cast<int>(camera);
    m_CameraLocked = true;
    if (reaim) m_RetargetPending = true;
    return true;
}

// A negative m_CurrentCamera means no camera is in use. In that case UnlockCamera and FixCamera
// answer m_Camera, while LockCamera and UnfixCamera answer false; none of the four changes a mark
// then.
bool CFakeWorld::UnlockCamera() {
    Log("UnlockCamera");
    if (m_CurrentCamera < 0) return m_Camera;
    m_CameraLocked = false;
    return true;
}

bool CFakeWorld::FixCamera() {
    Log("FixCamera");
    if (m_CurrentCamera < 0) return m_Camera;
    m_CameraFixed = true;
    return true;
}

bool CFakeWorld::LockCamera() {
    Log("LockCamera");
    if (m_CurrentCamera < 0) return false;
    m_CameraLocked = true;
    return true;
}

bool CFakeWorld::UnfixCamera() {
    Log("UnfixCamera");
    if (m_CurrentCamera < 0) return false;
    m_CameraFixed = false;
    return true;
}

// The mark counts only while a camera is in use, so a lock left over from an earlier camera is not
// reported once m_CurrentCamera is negative.
bool CFakeWorld::IsCameraLocked() {
    return m_CurrentCamera >= 0 && m_CameraLocked;
}

bool CFakeWorld::IsCameraFixed() {
    return m_CurrentCamera >= 0 && m_CameraFixed;
}

// The sign is tested before the cast, because -1 as unsigned is 4294967295 and would match a
// caller asking for that number.
bool CFakeWorld::IsCameraActive(unsigned camera) {
    return m_CurrentCamera >= 0 && static_cast<unsigned>(m_CurrentCamera) == camera;
}

bool CFakeWorld::IsCameraTrigActive(unsigned trigger) {
    return m_CurrentCameraTrig >= 0 && static_cast<unsigned>(m_CurrentCameraTrig) == trigger;
}

// The name already tells on from off, so the log line holds only the trigger and set. A trigger
// must be in the table beforehand; an unknown one is refused and not added.
bool CFakeWorld::SwitchCameraTrig(const char* name, unsigned trigger, int set, bool on) {
    Log(Join({name, N(trigger), N(set)}));
    auto found = m_CameraTrigs.find(trigger);
    if (found == m_CameraTrigs.end()) return false;
    found->second = on;
    return true;
}

bool CFakeWorld::EnableCameraTrig(unsigned trigger, int set) {
    return SwitchCameraTrig("EnableCameraTrig", trigger, set, true);
}

bool CFakeWorld::DisableCameraTrig(unsigned trigger, int set) {
    return SwitchCameraTrig("DisableCameraTrig", trigger, set, false);
}

// With defer true the request stays pending, so a second call answers false until the mark is
// cleared. With defer false nothing is left pending and the call can be repeated.
bool CFakeWorld::RetargetCamera(bool defer) {
    Log(Join({"RetargetCamera", B(defer)}));
    if (m_CurrentCamera < 0 || m_RetargetPending) return false;
    m_RetargetPending = defer;
    return true;
}

CFakeWorld::Timer* CFakeWorld::FindTimer(unsigned id) {
    auto found = m_Timers.find(id);
    return found == m_Timers.end() ? nullptr : &found->second;
}

// An id already in use gives false, and the existing timer keeps its time and marks.
bool CFakeWorld::AddTimer(unsigned id) {
    Log(Join({"AddTimer", N(id)}));
    return m_Timers.emplace(id, Timer()).second;
}

bool CFakeWorld::DeleteTimer(unsigned id) {
    Log(Join({"DeleteTimer", N(id)}));
    return m_Timers.erase(id) > 0;
}

// Counts from zero again, even when the timer was already running. The pause marks are not
// cleared, so a source that paused the timer still has to continue it.
bool CFakeWorld::StartTimer(unsigned id) {
    Log(Join({"StartTimer", N(id)}));
    Timer* timer = FindTimer(id);
    if (!timer) return false;
    timer->m_Accumulated = 0.0;
    timer->m_Start = m_Now;
    timer->m_Active = true;
    return true;
}

// The current stretch is added before the active mark is dropped, because Runs() is asked about
// the state before the change. Started at 2.0 and stopped at 3.5, the timer keeps 1.5 seconds,
// which GetTimerValue reads as 1500.
bool CFakeWorld::StopTimer(unsigned id) {
    Log(Join({"StopTimer", N(id)}));
    Timer* timer = FindTimer(id);
    if (!timer) return false;
    if (timer->Runs()) timer->m_Accumulated += m_Now - timer->m_Start;
    timer->m_Active = false;
    return true;
}

// Two sources, 0 and 1, pause independently, each with its own mark; the range test must come
// before the mark is indexed. Pausing twice from one source succeeds and changes nothing. The
// stretch so far is added before the mark is set.
bool CFakeWorld::PauseTimer(unsigned id, int source) {
    Log(Join({"PauseTimer", N(id), N(source)}));
    Timer* timer = FindTimer(id);
    if (!timer || source < 0 || source > 1) return false;
    if (timer->m_Paused[source]) return true;
    if (timer->Runs()) timer->m_Accumulated += m_Now - timer->m_Start;
    timer->m_Paused[source] = true;
    return true;
}

bool CFakeWorld::ContinueTimer(unsigned id, int source) {
    Log(Join({"ContinueTimer", N(id), N(source)}));
    Timer* timer = FindTimer(id);
    if (!timer || source < 0 || source > 1) return false;
    if (!timer->m_Paused[source]) return true;
    timer->m_Paused[source] = false;
    // Runs() is asked after the mark is cleared, so counting resumes only if nothing else holds
    // the timer. Moving the start drops the paused time: started at 2.0, paused at 3.5, continued
    // at 10.0 and read at 11.0, the timer holds 1.5 + 1.0 seconds, or 2500.
    if (timer->Runs()) timer->m_Start = m_Now;
    return true;
}

// Converts seconds to milliseconds and cuts off the fraction. An unknown timer gives 0, the same
// as one that has just started, so the value alone does not tell them apart.
int CFakeWorld::GetTimerValue(unsigned id) {
    Timer* timer = FindTimer(id);
    if (!timer) return 0;
    double value = timer->m_Accumulated + (timer->Runs() ? m_Now - timer->m_Start : 0.0);
    return static_cast<int>(value * 1000.0);
}

bool CFakeWorld::IsTimerActive(unsigned id) {
    Timer* timer = FindTimer(id);
    return timer && timer->m_Active;
}

// Reports source 0 only; a timer paused by source 1 alone answers false here.
bool CFakeWorld::IsTimerPaused(unsigned id) {
    Timer* timer = FindTimer(id);
    return timer && timer->m_Paused[0];
}

bool CFakeWorld::GetAreaKind(int& kind) {
    if (!m_HasArea) return false;
    kind = m_AreaKind;
    return true;
}

// Accepted only while the current area is of kind 3; otherwise m_ParentLand keeps its value and
// the call is only logged.
bool CFakeWorld::SetParentLand(unsigned landscape) {
    Log(Join({"SetParentLand", N(landscape)}));
    if (!m_HasArea || m_AreaKind != 3) return false;
    m_ParentLand = landscape;
    return true;
}

// Locks are counted, so each one needs its own release: after two locks and one release the count
// is 1 and the entity is still locked. IsUserLocked treats any count other than zero as locked.
// This count is separate from the one Lock keeps.
bool CFakeWorld::UserLock(int entity, bool on) {
    Log(Join({"UserLock", N(entity), B(on)}));
    Entity* found = Find(entity);
    if (!found) return false;
    found->m_UserLockCount += on ? 1 : -1;
    return true;
}

bool CFakeWorld::IsUserLocked(int entity) {
    Entity* found = Find(entity);
    return found && found->m_UserLockCount != 0;
}

bool CFakeWorld::HasAttached(int holder, int slot) {
    Entity* found = Find(holder);
    return found && found->m_Attached.count(slot) > 0;
}

// The object itself must exist in list 4; then every entity's slots are searched for its number.
// The number is not resolved on either side. The first test also makes an unloaded object count as
// not held, even if a slot still names it.
bool CFakeWorld::IsHeld(unsigned object) {
    auto item = m_Entities.find(static_cast<int>(object));
    if (item == m_Entities.end() || item->second.m_List != 4) return false;
    for (const auto& [id, entity] : m_Entities)
        for (const auto& [slot, held] : entity.m_Attached)
            if (held == object) return true;
    return false;
}

bool CFakeWorld::OrientToObj(int entity, int other) {
    Log(Join({"OrientToObj", N(entity), N(other)}));
    return Find(entity) && Find(other);
}

bool CFakeWorld::GotoBox(int entity, unsigned box, unsigned distance, bool face) {
    Log(Join({"GotoBox", N(entity), N(box), N(distance), B(face)}));
    return Find(entity) != nullptr;
}

bool CFakeWorld::GotoEntryBox(int entity, unsigned box, unsigned distance, bool face) {
    Log(Join({"GotoEntryBox", N(entity), N(box), N(distance), B(face)}));
    return Find(entity) != nullptr;
}

bool CFakeWorld::GotoObj(int entity, int other, unsigned distance, bool face) {
    Log(Join({"GotoObj", N(entity), N(other), N(distance), B(face)}));
    return Find(entity) && Find(other);
}

void CFakeWorld::RequestExitToLand(unsigned landscape, unsigned entryBox) {
    Log(Join({"RequestExitToLand", N(landscape), N(entryBox)}));
    m_ExitPending = true;
}

bool CFakeWorld::Lock(int entity, bool on) {
    Log(Join({"Lock", N(entity), B(on)}));
    Entity* found = Find(entity);
    if (!found) return false;
    found->m_LockCount += on ? 1 : -1;
    // IsLocked reads m_Locked and not the count, so the two have to be updated together.
    found->m_Locked = found->m_LockCount != 0;
    return true;
}

bool CFakeWorld::IsDead(int entity) {
    Entity* found = Find(entity);
    return found && found->m_Dead;
}

bool CFakeWorld::IsStandby(int entity) {
    Entity* found = Find(entity);
    return found && found->m_Standby;
}

bool CFakeWorld::ClearEvents(int entity) {
    Log(Join({"ClearEvents", N(entity)}));
    return Find(entity) != nullptr;
}

// Takes ownership at once, so a watcher refused for an unknown entity is deleted on return and the
// caller must not touch it after false. The watcher must not be null, since its name and code are
// read for the log before the entity is checked.
bool CFakeWorld::AddStateWatch(CAnimMarkerCallback* watcher, int entity) {
    std::unique_ptr<CAnimMarkerCallback> owned(watcher);
    const char* name = watcher->GetName();
    Log(Join({"AddStateWatch", N(entity), name ? name : "", N(watcher->GetCode())}));
    if (!Find(entity)) return false;
    m_Watches.emplace_back(Resolve(entity), std::move(owned));
    return true;
}

namespace {

// Deletes the first watcher with that id on the owner.
bool RemoveWatch(std::vector<std::pair<int, std::unique_ptr<CAnimMarkerCallback>>>& watches,
                 int watcherId, int owner) {
    for (auto it = watches.begin(); it != watches.end(); ++it)
        if (it->first == owner && it->second->GetId() == watcherId) {
            // The erase invalidates the loop's iterator, so the function has to leave right here;
            // further watchers with the same id stay filed.
            watches.erase(it);
            return true;
        }
    return false;
}

} // namespace

// Uses Resolve and not Find, so a watcher can still be removed after its entity was unloaded.
bool CFakeWorld::RemoveStateWatch(int watcherId, int entity) {
    Log(Join({"RemoveStateWatch", N(watcherId), N(entity)}));
    return RemoveWatch(m_Watches, watcherId, Resolve(entity));
}

// Same ownership rule as AddStateWatch, but in a list of its own, which FireState does not look
// at. The log carries the watcher's id where the state form carries its name and code.
bool CFakeWorld::AddPulseWatch(CAnimMarkerCallback* watcher, int entity) {
    std::unique_ptr<CAnimMarkerCallback> owned(watcher);
    Log(Join({"AddPulseWatch", N(entity), N(watcher->GetId())}));
    if (!Find(entity)) return false;
    m_PulseWatches.emplace_back(Resolve(entity), std::move(owned));
    return true;
}

bool CFakeWorld::RemovePulseWatch(int watcherId, int entity) {
    Log(Join({"RemovePulseWatch", N(watcherId), N(entity)}));
    return RemoveWatch(m_PulseWatches, watcherId, Resolve(entity));
}

bool CFakeWorld::AddGotoWatch(CAnimMarkerCallback* watcher, int entity) {
    std::unique_ptr<CAnimMarkerCallback> owned(watcher);
    Log(Join({"AddGotoWatch", N(entity), N(watcher->GetId())}));
    if (!Find(entity)) return false;
    m_GotoWatches.emplace_back(Resolve(entity), std::move(owned));
    return true;
}

bool CFakeWorld::RemoveGotoWatch(int watcherId, int entity) {
    Log(Join({"RemoveGotoWatch", N(watcherId), N(entity)}));
    return RemoveWatch(m_GotoWatches, watcherId, Resolve(entity));
}

// Filed under the effect's number, and the effect must be loaded. The delay is only logged, in the
// six decimals of std::to_string: effect 12, watcher 3 and 1.5 seconds give "AddFXCallback 12 3
// 1.500000". As with the other watchers, a refused one is deleted.
bool CFakeWorld::AddFXCallback(CAnimMarkerCallback* watcher, unsigned fx, double seconds) {
    std::unique_ptr<CAnimMarkerCallback> owned(watcher);
    Log(Join({"AddFXCallback", N(fx), N(watcher->GetId()), std::to_string(seconds)}));
    if (!m_Effects.count(fx)) return false;
    m_FXWatches.emplace_back(static_cast<int>(fx), std::move(owned));
    return true;
}

bool CFakeWorld::RemoveFXCallback(int watcherId, unsigned fx) {
    Log(Join({"RemoveFXCallback", N(watcherId), N(fx)}));
    return RemoveWatch(m_FXWatches, watcherId, static_cast<int>(fx));
}

bool CFakeWorld::IsInTrigger(int entity, unsigned trigger) {
    Entity* found = Find(entity);
    return found && found->m_Triggers.count(trigger);
}

// No geometry is done; the distance is a value the test stores on an entity. Both entities must be
// active, and a negative stored value means there is no distance to give.
bool CFakeWorld::GetDistance(int entity, int other, float& distance) {
    Entity* a = Find(entity);
    Entity* b = Find(other);
    if (!a || !b || !a->m_Active || !b->m_Active) return false;
    // The value is taken from the entity that is not the player: with player 1 and entity 5
    // holding 3.0, both (1, 5) and (5, 1) give 3.0. Between two other entities the first one's
    // value counts.
    Entity* measured = Resolve(entity) == m_Player ? b : a;
    if (measured->m_Distance < 0.0f) return false;
    distance = measured->m_Distance;
    return true;
}

// Answers a mark stored on the non-player entity, chosen as in GetDistance, and ignores the two
// tolerances. Unlike GetDistance, this query and the three after it do not ask whether the
// entities are active.
bool CFakeWorld::IsOrientedAs(int entity, int other, float, float) {
    Entity* a = Find(entity);
    Entity* b = Find(other);
    return a && b && (Resolve(entity) == m_Player ? b : a)->m_OrientedAs;
}

bool CFakeWorld::IsOrientedTo(int entity, int other, float, float) {
    Entity* a = Find(entity);
    Entity* b = Find(other);
    return a && b && (Resolve(entity) == m_Player ? b : a)->m_OrientedTo;
}

bool CFakeWorld::IsFaceToFace(int entity, int other, float) {
    Entity* a = Find(entity);
    Entity* b = Find(other);
    return a && b && (Resolve(entity) == m_Player ? b : a)->m_FaceToFace;
}

bool CFakeWorld::IsInContact(int entity, int other) {
    Entity* a = Find(entity);
    Entity* b = Find(other);
    return a && b && (Resolve(entity) == m_Player ? b : a)->m_InContact;
}

bool CFakeAudio::Voice::Play(bool loop) {
    m_Playing = true;
    ++m_Plays;
    m_Loop = loop;
    return true;
}

// The owner keeps plain pointers to its banks, so a bank has to take itself off that list as it
// goes. The CFakeAudio object must therefore outlive its banks.
CFakeAudio::Bank::~Bank() {
    auto& banks = m_pOwner->m_Banks;
    banks.erase(std::remove(banks.begin(), banks.end(), this), banks.end());
}

// The bank owns the voice, and the caller gets a pointer that holds until RemoveVoice or the end
// of the bank. Adding more voices does not move it, since the list holds owning pointers and not
// the voices themselves. A sample listed as missing gives null and adds nothing.
CSoundVoicePort* CFakeAudio::Bank::Make(const char* sample, unsigned id, bool positional) {
    std::string name(sample ? sample : "");
    if (m_pOwner->m_MissingSamples.count(name)) return nullptr;
    auto voice = std::make_unique<Voice>();
    voice->m_Id = id;
    voice->m_Sample = name;
    voice->m_Positional = positional;
    m_Voices.push_back(std::move(voice));
    return m_Voices.back().get();
}

CSoundVoicePort* CFakeAudio::Bank::AddVoice(const char* sample, unsigned id) {
    return Make(sample, id, false);
}

CSoundVoicePort* CFakeAudio::Bank::AddVoice3D(const char* sample, unsigned id) {
    return Make(sample, id, true);
}

// A group number already taken gives false and keeps its first name.
bool CFakeAudio::Bank::AddGroup(const char* name, int group) {
    return m_Groups.emplace(group, name ? name : "").second;
}

// The group must have been added first. The cast down is valid because Make creates no other kind
// of voice; its null for a missing sample is passed on.
CSoundVoicePort* CFakeAudio::Bank::AddGroupVoice(int group, const char* sample, unsigned id) {
    if (!m_Groups.count(group)) return nullptr;
    auto* voice = static_cast<Voice*>(Make(sample, id, false));
    if (voice) voice->m_Group = group;
    return voice;
}

// Destroys the voice, so the caller's pointer is dead afterwards. A pointer from another bank
// matches nothing here and is ignored.
void CFakeAudio::Bank::RemoveVoice(CSoundVoicePort* voice) {
    m_Voices.erase(std::remove_if(m_Voices.begin(), m_Voices.end(),
                                  [&](const auto& held) { return held.get() == voice; }),
                   m_Voices.end());
}

// A slot's state is -1 after deletion, 1 when open but silent, and kStreamPlaying while playing. A
// failed open leaves the slot's earlier contents alone. The slot indexes the arrays directly and
// must lie within them; loops and flags are only logged.
bool CFakeAudio::OpenSoundStream(int slot, const char* path, int loops, int volume, int flags) {
    m_Calls.push_back(Join({"Open", N(slot), path ? path : "", N(loops), N(volume), N(flags)}));
    if (!m_Streaming || m_OpenFails) return false;
    m_State[slot] = 1;
    m_Path[slot] = path ? path : "";
    m_Volume[slot] = volume;
    return true;
}

bool CFakeAudio::PlayStream(int slot) {
    m_Calls.push_back(Join({"Play", N(slot)}));
    if (m_State[slot] < 0) return false;
    m_State[slot] = kStreamPlaying;
    return true;
}

// Only a playing stream can be stopped. It returns to state 1, so PlayStream works again without
// another open.
bool CFakeAudio::StopStream(int slot, bool fade) {
    m_Calls.push_back(Join({"Stop", N(slot), B(fade)}));
    if (m_State[slot] != kStreamPlaying) return false;
    m_State[slot] = 1;
    return true;
}

void CFakeAudio::DeleteStream(int slot) {
    // Logged only when the slot holds a stream, so repeated deletes leave a single line.
    if (m_State[slot] >= 0) m_Calls.push_back(Join({"Delete", N(slot)}));
    m_State[slot] = -1;
}

bool CFakeAudio::SetStreamVolume(int slot, int volume, bool fade) {
    m_Calls.push_back(Join({"Volume", N(slot), N(volume), B(fade)}));
    m_Volume[slot] = volume;
    return true;
}

std::unique_ptr<CSoundBankPort> CFakeAudio::CreateBank(const char* folder) {
    auto bank = std::make_unique<Bank>();
    // The bank needs its owner both to look up missing samples and to leave m_Banks when
    // destroyed. The caller owns the bank; m_Banks only observes it.
    bank->m_pOwner = this;
    bank->m_Folder = folder ? folder : "";
    m_Banks.push_back(bank.get());
    return bank;
}

namespace {

// Holds its own copy of the lines, so a reader stays usable after the server is gone and does not
// see lines the test adds later.
class CTableDialLines : public CDialLinesReader {
public:
    CTableDialLines(const std::map<int, std::string>& lines, bool loads)
        : m_Lines(lines), m_Loads(loads) {}
    bool Load() override { return m_Loads; }
    // The flag is always cleared, and a missing line empties the text as well as returning false,
    // so nothing from a previous call remains.
    bool GetLineText(int line, bool& flag, CString& text) override {
        flag = false;
        auto found = m_Lines.find(line);
        text = found == m_Lines.end() ? "" : found->second.c_str();
        return found != m_Lines.end();
    }

private:
    std::map<int, std::string> m_Lines;
    bool m_Loads;
};

} // namespace

CFakeEventServer::~CFakeEventServer() = default;

// Records the arguments of the latest call, then hands out one queued result. With m_Results {0,
// 2} successive updates return 0, then 2, then 0 from there on, as an empty queue gives 0.
int CFakeEventServer::Update(Perso*, CDialLinesReader*, float elapsed, bool action, bool confirm,
                             int, int) {
    ++m_Updates;
    m_LastElapsed = elapsed;
    m_LastAction = action;
    m_LastConfirm = confirm;
    // Runs before the queue is read, so the hook can add a result that this same update returns.
    if (m_OnUpdate) m_OnUpdate(*this);
    if (m_Results.empty()) return 0;
    int result = m_Results.front();
    m_Results.erase(m_Results.begin());
    return result;
}

bool CFakeEventServer::DialogCommandById(int command, unsigned event) {
    m_Calls.push_back(Join({"DialogCommandById", N(command), N(event)}));
    return true;
}

bool CFakeEventServer::DialogCommand(int command, unsigned area, unsigned event, int index,
                                     int value) {
    m_Calls.push_back(Join({"DialogCommand", N(command), N(area), N(event), N(index), N(value)}));
    return true;
}

unsigned CFakeEventServer::GetNamedFighter(unsigned event) {
    m_Calls.push_back(Join({"GetNamedFighter", N(event)}));
    return m_NamedFighter;
}

bool CFakeEventServer::SetEventActive(unsigned event, bool active) {
    m_Calls.push_back(Join({"SetEventActive", N(event), B(active)}));
    return true;
}

void CFakeEventServer::SetInventoryKinds(int first, int second, int third) {
    m_Calls.push_back(Join({"SetInventoryKinds", N(first), N(second), N(third)}));
}

bool CFakeEventServer::RegisterAction(unsigned scope, unsigned id, unsigned area, unsigned distance,
                                      unsigned entity, int orient) {
    m_Calls.push_back(
        Join({"RegisterAction", N(scope), N(id), N(area), N(distance), N(entity), N(orient)}));
    return true;
}

// Writes one block holding only the class name. The steps are chained, so a failed one ends the
// save and the later ones are not tried. With m_SaveFails set nothing is written at all.
bool CFakeEventServer::Save() {
    if (m_SaveFails) return false;
    return CArchiveWriter::BeginBlock() && CArchiveWriter::WriteString("Class", "SrvEvt") &&
           CArchiveWriter::EndBlock();
}

// Reads nothing from the archive; it only notes the call and gives the answer the test chose.
bool CFakeEventServer::Restore(CArchiveReader&) {
    m_Calls.push_back("Restore");
    return !m_RestoreFails;
}

// The path is logged but does not select anything: every reader gets the same lines. With
// m_LinesLoad false a reader is still returned, and its Load reports the failure.
std::unique_ptr<CDialLinesReader> CFakeEventServer::MakeDialLines(const char* path) {
    m_Calls.push_back(Join({"MakeDialLines", path ? path : ""}));
    return std::make_unique<CTableDialLines>(m_Lines, m_LinesLoad);
}
