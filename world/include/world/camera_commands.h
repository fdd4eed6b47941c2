#pragma once

class Tracker;

// What the camera commands need of the world around them: its tracker (null before the first
// area is entered), the decor manager's camera triggers and the object manager's clock.
class CCameraCommandHost {
public:
    virtual ~CCameraCommandHost() = default;
    virtual Tracker* GetTracker() = 0;
    // Switches the camera trigger of that id in the first module that has it; false when none.
    virtual bool EnableCameraTrigger(int id, bool enable) = 0;
    virtual void PauseObjectClock() = 0;
    virtual void ResumeObjectClock() = 0;
};

// The world's camera operations for the scripts and the adventure engine: thin layers over the
// tracker. Without a tracker each answers false, except where said.
class CCameraCommands {
public:
    explicit CCameraCommands(CCameraCommandHost& host) : m_Host(host) {}

    bool LockCamera();
    bool UnlockCamera();
    bool IsCameraLocked();
    bool FixCamera();
    bool UnfixCamera();
    bool IsCameraFixed();
    // The camera set id -1 is the first set, the current module's; with the object manager's
    // clock paused around it. Retarget aims the camera at the target at the next update.
    bool ForceCamera(int cameraId, int setId, bool retarget);
    // At the next update when deferred, else at once.
    bool RetargetCamera(bool defer);
    // Whether the current camera, resp. camera trigger, has that id.
    bool IsCameraActive(int cameraId);
    bool IsCameraTrigActive(int triggerId);
    bool EnableCamera(int cameraId, int setId);
    bool DisableCamera(int cameraId, int setId);
    // The decor's trigger first (false ends there), then the tracker's copy; true without a
    // tracker.
    bool EnableCameraTrig(int triggerId, int setId);
    bool DisableCameraTrig(int triggerId, int setId);

private:
    bool SetCameraTrig(int triggerId, int setId, bool enable);

    CCameraCommandHost& m_Host;
};
