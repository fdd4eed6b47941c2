/*
 * Picks the camera that shows the target and turns it to follow. Each Update keeps the current
 * camera while it is locked or its trigger still holds the target; otherwise it searches the sets
 * for a volume around the target and switches to the camera with that volume's id. The order of
 * the set list is state: the selected set stands at its head and is searched first. m_Blend and
 * m_RecentrePending carry the turning from one Update to the next.
 */
#include "world/tracker.h"

#include <cmath>
#include <cstdio>

#include "entities/automaton.h"
#include "entities/entity.h"
#include "foundation/archive.h"
#include "panorama/warp_scene.h"
#include "world/trigger.h"

namespace {

// A quaternion of length zero comes back unchanged instead of being divided by zero.
CQuat Normalised(const CQuat& q) {
    const float length = std::sqrt(q.Dot(q));
    return length > 0.0f ? q.Scale(1.0f / length) : q;
}

GCamera* FirstActiveCamera(const CCameraSet& set) {
    for (CNamedObject* node : set.m_Cameras) {
        auto* camera = static_cast<GCamera*>(node);
        if (camera->m_Active) return camera;
    }
    return nullptr;
}

} // namespace

Trigger* CCameraSet::FindTrigger(int id) const {
    return static_cast<Trigger*>(m_Triggers.FindById(id));
}

bool CWarpPanoramas::SelectPanorama(const char* name, CCamera& camera) {
    return m_Scene.SetWarp(name, camera);
}

// A null list is replaced by an empty one, so the other methods use m_pCameraSets without testing
// it.
Tracker::Tracker(std::unique_ptr<CObjectList> cameraSets, CPanoramaSelector* panoramas, int width,
                 int height, CEntite* target)
    : m_pTarget(target), m_pPanoramas(panoramas), m_Width(width), m_Height(height),
      m_pCameraSets(cameraSets ? std::move(cameraSets) : std::make_unique<CObjectList>()) {
    SetupCameras();
}

Tracker::~Tracker() = default;

void Tracker::SetupCameras() {
    for (CNamedObject* set : *m_pCameraSets)
        for (CNamedObject* camera : static_cast<CCameraSet*>(set)->m_Cameras)
            static_cast<GCamera*>(camera)->SetPicture(m_Width, m_Height);
}

void Tracker::SetCameraSets(std::unique_ptr<CObjectList> cameraSets) {
    // The current camera, trigger and set point into the old list, so they are cleared before it
    // is replaced.
    ClearCurrentCamera();
    m_pCurrentSet = nullptr;
    m_pCameraSets = cameraSets ? std::move(cameraSets) : std::make_unique<CObjectList>();
    SetupCameras();
}

void Tracker::ClearCurrentCamera() {
    m_pCurrentCamera = nullptr;
    m_pCurrentTrigger = nullptr;
}

CCameraSet* Tracker::FindSet(int id) const {
    return static_cast<CCameraSet*>(m_pCameraSets->FindById(id));
}

// A negative id stands for the set at the head, which is the one SelectCameraSet last moved there.
CCameraSet* Tracker::GetSet(int id) const {
    return id < 0 ? static_cast<CCameraSet*>(m_pCameraSets->GetHead()) : FindSet(id);
}

bool Tracker::SelectCameraSet(int id) {
    if (id == m_CurrentSetId) return true;
    CCameraSet* set = FindSet(id);
    if (set == nullptr) return false;
    m_CurrentSetId = id;
    // Moving the set to the head is what makes the selection count: GetSet, FindCameraTrigger and
    // the fallback in Update all start from there.
    m_pCameraSets->Remove(set);
    m_pCameraSets->Insert(set, m_pCameraSets->GetHead());
    return true;
}

// Needs a target; Update returns early without one, before any volume is tested.
bool Tracker::HoldsTarget(Trigger& volume) {
    return volume.m_Module == m_pTarget->m_Module && volume.Contains(m_pTarget->GetFrame());
}

// Returns the first volume that holds the target and has an active camera of the same id in its
// set, and gives that set through found. A volume whose camera is missing or inactive is passed
// over, so an overlapping one further on can still win. On null, found is untouched.
Trigger* Tracker::FindCameraTrigger(CCameraSet*& found) {
    CCameraSet* first = static_cast<CCameraSet*>(m_pCameraSets->GetHead());
    for (CNamedObject* node = first; node; node = node->GetNext()) {
        auto* set = static_cast<CCameraSet*>(node);
        for (CNamedObject* t : set->m_Triggers) {
            for (Trigger* volume = static_cast<Trigger*>(t); volume;
                 volume = volume->GetNextVolume()) {
                if (!HoldsTarget(*volume)) continue;
                GCamera* camera = set->FindCamera(volume->GetId());
                if (camera == nullptr || !camera->m_Active) continue;
                // This reorders the list being walked, which is harmless only because the function
                // returns straight after.
                if (set != first) SelectCameraSet(set->GetId());
                found = set;
                return volume;
            }
        }
    }
    return nullptr;
}

// Both positions are taken in the root frame, so the result must be set in that frame too. On
// false the orientation is left unwritten.
bool Tracker::LookAt(GCamera& camera, CQuat& orientation) {
    if (m_pTarget == nullptr) return false;
    CFrame& frame = m_pTarget->GetFrame();
    const CVector3 direction =
        frame.GetPosition(RootFrame()).Sub(camera.m_Camera.m_Frame.GetPosition(RootFrame()));
    // A target at the camera's own place gives no direction.
    if (!(direction.LengthSq() > 0.0f)) return false;
    orientation = Normalised(CQuat::FromLookAt(direction, {0.0f, -1.0f, 0.0f}));
    return true;
}

bool Tracker::IsTargetMoving() const {
    if (m_pTarget == nullptr || m_pTarget->GetAutomaton() == nullptr) return false;
    return m_pTarget->m_pState != nullptr && !m_pTarget->m_pState->m_Static;
}

bool Tracker::SwitchCamera(CCameraSet* set, GCamera* camera, Trigger* trigger) {
    if (set == nullptr || camera == nullptr || m_pPanoramas == nullptr) return false;
    char name[512];
    // The panorama's name is the set's name and the camera id with at least two digits: set "hall"
    // with camera 7 gives "hall07", with camera 123 "hall123".
    std::snprintf(name, sizeof name, "%s%02u", set->GetName() ? set->GetName() : "",
                  static_cast<unsigned>(camera->GetId()));
    // Nothing in the tracker changes before this succeeds, so a failed switch leaves the former
    // camera current.
    if (!m_pPanoramas->SelectPanorama(name, camera->m_Camera)) return false;
    // Following starts again from rest. A camera that is not fixed is aimed at the target at once,
    // so a cut does not begin with a slow turn.
    m_Blend = 0.0f;
    CQuat look;
    if (!camera->m_Fixed && LookAt(*camera, look))
        camera->m_Camera.m_Frame.SetOrientation(RootFrame(), look);
    m_pCurrentSet = set;
    m_pCurrentCamera = camera;
    m_pCurrentTrigger = trigger;
    return true;
}

// False comes back only when a volume was found and the switch to its camera failed.
bool Tracker::Update() {
    if (m_pTarget == nullptr) return true;
    GCamera* camera = m_pCurrentCamera;
    // An inactive camera is not kept, even when locked.
    const bool keep = camera && camera->m_Active &&
                      (camera->m_Locked || (m_pCurrentTrigger && HoldsTarget(*m_pCurrentTrigger)));
    if (!keep) {
        CCameraSet* set = nullptr;
        if (Trigger* volume = FindCameraTrigger(set)) {
            // When the volume carries the current camera's id, only the trigger changes: no
            // panorama is selected again, and the turning below goes on in the same call.
            if (camera && camera->GetId() == volume->GetId())
                m_pCurrentTrigger = volume;
            else
                return SwitchCamera(set, set->FindCamera(volume->GetId()), volume);
        } else if (!(camera && m_pCurrentTrigger && camera->m_Active)) {
            // Reached when no volume holds the target and there is no active current camera with a
            // trigger. A camera that has both stays on after the target leaves its volume, until
            // another volume takes over.
            auto* head = static_cast<CCameraSet*>(m_pCameraSets->GetHead());
            if (GCamera* first = head ? FirstActiveCamera(*head) : nullptr) {
                // The fallback reports success whether or not its panorama loads.
                SwitchCamera(head, first, head->FindTrigger(first->GetId()));
                return true;
            }
        }
    }

    camera = m_pCurrentCamera;
    if (camera == nullptr || camera->m_Fixed || !m_Follow) return true;
    CQuat look;
    const bool aimed = LookAt(*camera, look);
    // Taken before the turn; both the blend and the test for the end of a recentring start from
    // it.
    const CQuat before = camera->m_Camera.m_Frame.GetOrientation(RootFrame());
    if (aimed)
        camera->m_Camera.m_Frame.SetOrientation(RootFrame(),
                                                Normalised(CQuat::Slerp(before, look, m_Blend)));

    // The share of the turn made per call grows while the target moves and shrinks once it rests,
    // which eases the camera in and out. The limit is tested before the step is added, so m_Blend
    // can pass it by less than one step.
    if (IsTargetMoving() || m_RecentrePending) {
        if (m_Blend < kBlendLimit) m_Blend += kBlendStep;
    } else if (m_Blend > 0.0f) {
        m_Blend -= kBlendStep;
    }
    if (m_Blend < 0.0f) m_Blend = 0.0f;

    // The recentring ends once the orientation found at the start of this call matches the aim
    // within 0.001 in all four parts; 0.5000 against 0.5004 counts as equal.
    if (m_RecentrePending && aimed && std::fabs(before.x - look.x) < 0.001f &&
        std::fabs(before.y - look.y) < 0.001f && std::fabs(before.z - look.z) < 0.001f &&
        std::fabs(before.w - look.w) < 0.001f)
        m_RecentrePending = 0;
    return true;
}

bool Tracker::ForceCamera(int cameraId, int setId, bool recentre) {
    CCameraSet* set = GetSet(setId);
    GCamera* camera = set ? set->FindCamera(cameraId) : nullptr;
    if (camera == nullptr || !camera->m_Active) return false;
    // A camera that is already current skips the switch and keeps its panorama and blend.
    if (camera != m_pCurrentCamera && !SwitchCamera(set, camera, set->FindTrigger(cameraId)))
        return false;
    // The lock makes Update keep this camera although the target may stand outside its volumes.
    m_pCurrentCamera->m_Locked = 1;
    if (recentre) Recentre(true);
    return true;
}

bool Tracker::SetCameraActive(int cameraId, int setId, bool active) {
    CCameraSet* set = GetSet(setId);
    GCamera* camera = set ? set->FindCamera(cameraId) : nullptr;
    if (camera == nullptr) return false;
    // If this turns off the current camera, the next Update no longer keeps it and searches for
    // another.
    camera->SetActive(active);
    return true;
}

bool Tracker::SetTriggerActive(int triggerId, int setId, bool active) {
    CCameraSet* set = GetSet(setId);
    Trigger* trigger = set ? set->FindTrigger(triggerId) : nullptr;
    if (trigger == nullptr) return false;
    trigger->SetActive(active);
    return true;
}

// The lock belongs to the camera, not the tracker, so it stays set on that camera after a switch
// to another.
bool Tracker::SetLocked(bool locked) {
    if (m_pCurrentCamera == nullptr) return false;
    m_pCurrentCamera->m_Locked = locked ? 1 : 0;
    return true;
}

bool Tracker::SetFixed(bool fixed) {
    if (m_pCurrentCamera == nullptr) return false;
    // A fixed camera is not aimed by SwitchCamera or turned by Update.
    m_pCurrentCamera->m_Fixed = fixed ? 1 : 0;
    return true;
}

bool Tracker::IsLocked() const {
    return m_pCurrentCamera && m_pCurrentCamera->m_Locked;
}

bool Tracker::IsFixed() const {
    return m_pCurrentCamera && m_pCurrentCamera->m_Fixed;
}

// With smooth set, this only raises the flag and the following Update calls do the turning;
// otherwise the camera is aimed here. Refused while a recentring is pending or following is off.
bool Tracker::Recentre(bool smooth) {
    if (m_RecentrePending || !m_Follow || m_pCurrentCamera == nullptr) return false;
    if (smooth) {
        m_RecentrePending = 1;
        return true;
    }
    CQuat look;
    if (LookAt(*m_pCurrentCamera, look))
        m_pCurrentCamera->m_Camera.m_Frame.SetOrientation(RootFrame(), look);
    return true;
}

// Works only while following is off, so it does not compete with Update. Rotations add up in
// m_FreeFrame, whose orientation then replaces the camera's own.
bool Tracker::RotateFreeCamera(CFrame& reference, const CQuat& rotation) {
    if (m_Follow || m_pCurrentCamera == nullptr) return false;
    m_FreeFrame.Rotate(reference, rotation);
    m_pCurrentCamera->m_Camera.m_Frame.SetOrientation(RootFrame(),
                                                      m_FreeFrame.GetOrientation(RootFrame()));
    return true;
}

bool Tracker::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    // The write stands left of && so that it still runs after an earlier failure; the block is
    // written through to its end and ok only remembers the result.
    ok = CArchiveWriter::WriteString("Class", "Tracker") && ok;
    ok = CArchiveWriter::WriteInt("Target", m_pTarget ? m_pTarget->GetId() : -1) && ok;
    ok = CArchiveWriter::WriteInt("Mod", m_CurrentSetId) && ok;
    for (CNamedObject* node : *m_pCameraSets) {
        auto* set = static_cast<CCameraSet*>(node);
        for (CNamedObject* camera : set->m_Cameras)
            ok = static_cast<GCamera*>(camera)->Save() && ok;
        for (CNamedObject* trigger : set->m_Triggers)
            for (Trigger* volume = static_cast<Trigger*>(trigger); volume;
                 volume = volume->GetNextVolume())
                ok = volume->Save() && ok;
    }
    return CArchiveWriter::EndBlock() && ok;
}

// Reads just the selected set's id and moves that set to the head. Returns false when the key is
// missing or does not hold exactly one value.
bool Tracker::Restore(CArchiveReader& reader) {
    CKeywordArg value[1];
    int count = 0;
    if (!reader.FindKeyValues("Mod", "d", value, count) || count != 1) return false;
    SelectCameraSet(value[0].m_Int);
    return true;
}
