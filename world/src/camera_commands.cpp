/*
 * Carries out camera commands by forwarding them to the Tracker that m_Host supplies. The tracker
 * is fetched afresh on each call, and apart from SetCameraTrig and its two wrappers the commands
 * answer false when there is none, so false can mean a missing tracker as well as a negative
 * answer from it.
 */
#include "world/camera_commands.h"

#include "world/tracker.h"
#include "world/trigger.h"

bool CCameraCommands::LockCamera() {
    Tracker* tracker = m_Host.GetTracker();
    return tracker && tracker->SetLocked(true);
}

bool CCameraCommands::UnlockCamera() {
    Tracker* tracker = m_Host.GetTracker();
    return tracker && tracker->SetLocked(false);
}

bool CCameraCommands::IsCameraLocked() {
    Tracker* tracker = m_Host.GetTracker();
    return tracker && tracker->IsLocked();
}

bool CCameraCommands::FixCamera() {
    Tracker* tracker = m_Host.GetTracker();
    return tracker && tracker->SetFixed(true);
}

bool CCameraCommands::UnfixCamera() {
    Tracker* tracker = m_Host.GetTracker();
    return tracker && tracker->SetFixed(false);
}

bool CCameraCommands::IsCameraFixed() {
    Tracker* tracker = m_Host.GetTracker();
    return tracker && tracker->IsFixed();
}

// The object clock stands paused while the tracker switches cameras. The null check comes before
// the pause, and the result is kept in a local so that the clock is resumed whether or not the
// switch succeeded.
bool CCameraCommands::ForceCamera(int cameraId, int setId, bool retarget) {
    Tracker* tracker = m_Host.GetTracker();
    if (tracker == nullptr) return false;
    m_Host.PauseObjectClock();
    const bool forced = tracker->ForceCamera(cameraId, setId, retarget);
    m_Host.ResumeObjectClock();
    return forced;
}

bool CCameraCommands::RetargetCamera(bool defer) {
    Tracker* tracker = m_Host.GetTracker();
    return tracker && tracker->Recentre(defer);
}

bool CCameraCommands::IsCameraActive(int cameraId) {
    Tracker* tracker = m_Host.GetTracker();
    // The current camera can be null even with a tracker; then no id matches, not even 0.
    return tracker && tracker->m_pCurrentCamera && tracker->m_pCurrentCamera->GetId() == cameraId;
}

bool CCameraCommands::IsCameraTrigActive(int triggerId) {
    Tracker* tracker = m_Host.GetTracker();
    return tracker && tracker->m_pCurrentTrigger &&
           tracker->m_pCurrentTrigger->GetId() == triggerId;
}

bool CCameraCommands::EnableCamera(int cameraId, int setId) {
    Tracker* tracker = m_Host.GetTracker();
    return tracker && tracker->SetCameraActive(cameraId, setId, true);
}

bool CCameraCommands::DisableCamera(int cameraId, int setId) {
    Tracker* tracker = m_Host.GetTracker();
    return tracker && tracker->SetCameraActive(cameraId, setId, false);
}

// The host's trigger is switched first, and if that fails the tracker is left alone. A missing
// tracker counts as success here, since the host has already done its part.
bool CCameraCommands::SetCameraTrig(int triggerId, int setId, bool enable) {
    if (!m_Host.EnableCameraTrigger(triggerId, enable)) return false;
    Tracker* tracker = m_Host.GetTracker();
    return tracker == nullptr || tracker->SetTriggerActive(triggerId, setId, enable);
}

bool CCameraCommands::EnableCameraTrig(int triggerId, int setId) {
    return SetCameraTrig(triggerId, setId, true);
}

bool CCameraCommands::DisableCameraTrig(int triggerId, int setId) {
    return SetCameraTrig(triggerId, setId, false);
}
