#pragma once

#include <cstdint>
#include <memory>

#include "engine3d/frame.h"
#include "engine3d/quat.h"
#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "world/camera_fixed.h"

class CArchiveReader;
class CCamera;
class CEntite;
class CWarpScene;
class Trigger;

// The cameras of one module as the tracker sees them (name and id of the module): clones of its
// fixed cameras (GCamera) and of its camera triggers (Trigger, with their chained volumes). A
// trigger selects the camera of its own id.
class CCameraSet : public CNamedObject {
public:
    CCameraSet(const char* name, int id) : CNamedObject(name, id, 0) {}

    GCamera* FindCamera(int id) const { return static_cast<GCamera*>(m_Cameras.FindById(id)); }
    Trigger* FindTrigger(int id) const;

    CObjectList m_Cameras;
    CObjectList m_Triggers;
};

// Loads the panorama of a name for a camera and moves the camera's frame to where it was
// rendered; false when it cannot be loaded. The world's panorama scene is one.
class CPanoramaSelector {
public:
    virtual ~CPanoramaSelector() = default;
    virtual bool SelectPanorama(const char* name, CCamera& camera) = 0;
};

// The panorama scene of the world as the tracker's selector.
class CWarpPanoramas : public CPanoramaSelector {
public:
    explicit CWarpPanoramas(CWarpScene& scene) : m_Scene(scene) {}
    bool SelectPanorama(const char* name, CCamera& camera) override;

private:
    CWarpScene& m_Scene;
};

// Chooses, every frame, the fixed camera whose camera trigger holds the tracked entity, loads
// its panorama when the camera changes and turns cameras that are not fixed smoothly toward the
// entity.
class Tracker {
public:
    static constexpr float kBlendStep = 0.005f;
    static constexpr float kBlendLimit = 0.1f;

    // Takes the camera sets (the head is the current set).
    Tracker(std::unique_ptr<CObjectList> cameraSets, CPanoramaSelector* panoramas, int width,
            int height, CEntite* target);
    ~Tracker();
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    // Every camera of every set takes the tracker's picture size and its projection.
    void SetupCameras();
    // After an area change: the new sets replace the old ones, with their projections, and no
    // camera or trigger is current.
    void SetCameraSets(std::unique_ptr<CObjectList> cameraSets);
    // After a module change: nothing is current until the next update picks it.
    void ClearCurrentCamera();
    bool SelectCameraSet(int id);
    // False only when a needed camera switch cannot load its panorama.
    bool Update();
    bool SwitchCamera(CCameraSet* set, GCamera* camera, Trigger* trigger);
    // The set id -1 is the current set (the head).
    bool ForceCamera(int cameraId, int setId, bool recentre);
    bool SetCameraActive(int cameraId, int setId, bool active);
    bool SetTriggerActive(int triggerId, int setId, bool active);
    bool SetLocked(bool locked);
    bool SetFixed(bool fixed);
    bool IsLocked() const;
    bool IsFixed() const;
    bool Recentre(bool smooth);
    bool RotateFreeCamera(CFrame& reference, const CQuat& rotation);
    // The block "Tracker" with its target and set, then every camera's and camera trigger's
    // block. The target's id is -1 without one.
    bool Save() const;
    // Selects the saved set; false when "Mod" is missing. Camera and trigger blocks are not read.
    bool Restore(CArchiveReader& reader);

    CCameraSet* FindSet(int id) const;
    // The set an operation names: -1 is the head, the current module's.
    CCameraSet* GetSet(int id) const;
    CObjectList& GetCameraSets() { return *m_pCameraSets; }

    float m_Blend = 0.0f;
    CEntite* m_pTarget;
    GCamera* m_pCurrentCamera = nullptr;
    Trigger* m_pCurrentTrigger = nullptr;
    CPanoramaSelector* m_pPanoramas;
    CCameraSet* m_pCurrentSet = nullptr;
    int m_CurrentSetId = -1;
    int m_Width;
    int m_Height;
    uint8_t m_Follow = 1;
    uint8_t m_RecentrePending = 0;
    CFrame m_FreeFrame;

private:
    // The trigger volume that holds the target (its camera active) and its set, or null.
    Trigger* FindCameraTrigger(CCameraSet*& set);
    bool HoldsTarget(Trigger& volume);
    // The orientation that looks from the camera at the target; false when there is nothing to
    // look at (no target, or the target at the camera's own place).
    bool LookAt(GCamera& camera, CQuat& orientation);
    bool IsTargetMoving() const;

    std::unique_ptr<CObjectList> m_pCameraSets;
};
