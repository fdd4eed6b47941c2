#pragma once

#include <cstdint>
#include <memory>

#include "foundation/string.h"
#include "gfx2d/memory_image.h"
#include "renderer/scene_links.h"
#include "world/camera_commands.h"
#include "world/decor_manager.h"
#include "world/timer_world.h"

class CArchiveReader;
class CImage;
class CSceneRenderer;
class CWarpScene;
class CPanoramaSelector;
class CModelMaterialSource;
class CWorldTextureLoader;
class CObjManDecorLink;
class CObjManRenderSource;
class ObjMan;
class Tracker;

// The 3D world of the current story side: the decor manager, the object manager, the camera
// tracker, the panorama scene and the scene renderer, the world timers and three optional frame
// captures. The game process creates, opens, steps, draws, pauses, saves and restores it; the
// adventure engine loads decor scripts and enters areas through it.
class CWorld : public CCameraCommandHost {
public:
    // Key indexes of the turn keys.
    enum : uint32_t { kKeyUp = 109, kKeyLeft = 111, kKeyRight = 112, kKeyDown = 114 };

    CWorld(const char* scriptPrefix, const char* moduleFolder, const char* entityFolder,
           const char* panoramaFolder, const char* fifthFolder, const char* eventTable,
           int shadowMode, bool panoramaOption1, bool panoramaOption2, bool thirdOption);
    ~CWorld() override;
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    // Reads the entity base, then makes the renderer and the panorama scene; false, with
    // nothing made, when the base cannot be read.
    bool Open();
    bool LoadDecor(int script, bool enterStartArea);
    bool EnterArea(int area, bool keepNew, bool keepPrevious);
    // 0 nothing done (no tracker yet), -1 stop the game, else the object manager's result (1
    // area changed, 2 module changed).
    int Step();
    void DrawDirect3D(CImage* target, CImage* depth, int flag);
    void DrawSoftware(CImage* target, CImage* depth, int flag);
    void Pause();
    void Resume();

    void SetViewport(int x, int y, int width, int height);
    void SetViewRect(int x, int y, int width, int height);
    bool GetViewport(int& x, int& y, int& width, int& height) const;
    bool GetViewRect(int& x, int& y, int& width, int& height) const;
    bool AddDarkRect(int id, const int rect[4], int value);
    bool RemoveDarkRect(int id);
    bool GetDarkRect(int id, int rect[4]) const;

    // Once only; later calls change nothing.
    bool EnableLeaveCapture(bool mode);
    bool EnableArrivalCapture(bool mode);
    bool EnableTeleportCapture(bool mode);
    bool CaptureOnLeave(int destination, bool toLand);
    bool CaptureOnTeleport(int destinationBox);

    bool SetPlayer(int id);
    int GetPlayerID() const;
    bool GetFirstEntryBox(int module, int& box);
    bool TrackEntity(int id);
    bool GetTargetID(int& id) const;
    bool HasCamera() const;
    void NoOp(int, int, int) {}

    // The section "Eng" with the decor manager's, the object manager's and the tracker's blocks.
    bool Save();
    // The saved area must have been entered before.
    bool Restore(CArchiveReader& reader);

    // The camera command host.
    Tracker* GetTracker() override { return m_pTracker.get(); }
    bool EnableCameraTrigger(int id, bool enable) override;
    void PauseObjectClock() override;
    void ResumeObjectClock() override;

    CDecMan& GetDecorManager() { return *m_pDecMan; }
    ObjMan& GetObjectManager() { return *m_pObjMan; }
    CWarpScene* GetPanoramaScene() { return m_pPanoramas.get(); }
    CSceneRenderer* GetRenderer() { return m_pRenderer.get(); }
    CWorldTimers& GetTimers() { return m_Timers; }
    CCameraCommands& GetCameraCommands() { return m_CameraCommands; }
    CMemoryImage* GetCaptureImage(int which) const;
    // Tests and tools may choose where the tracker loads its panoramas (the scene's by default).
    void SetPanoramaSelector(CPanoramaSelector* selector) { m_pSelectorOverride = selector; }

    uint8_t m_Paused = 0;
    uint8_t m_RunModifier = 0;
    uint8_t m_DoorRequest = 0;
    uint8_t m_ArrivalCapturePending = 0;
    uint8_t m_AreaChanged = 0;
    uint8_t m_LastLeaveKind = 0;
    // The result of the last step.
    int32_t m_LastStep = 0;

private:
    bool RebindArea();
    int StepOnce();
    void ResetObjectClock();
    void ReloadAreaObjects();
    void DropPanoramas();
    void SelectModuleCameras();
    void TurnKeys();
    bool Capture(bool mode, CMemoryImage& image);
    std::unique_ptr<CMemoryImage> MakeCaptureImage() const;
    CPanoramaSelector* GetSelector();

    CString m_ScriptPrefix;
    CString m_ModuleFolder;
    CString m_EntityFolder;
    CString m_FifthFolder;
    CString m_PanoramaFolder;
    std::unique_ptr<CDecMan> m_pDecMan;
    std::unique_ptr<CObjManDecorLink> m_pObjectDecor;
    std::unique_ptr<ObjMan> m_pObjMan;
    CDecorRenderLink m_RenderDecor;
    std::unique_ptr<CWarpScene> m_pPanoramas;
    std::unique_ptr<CPanoramaSelector> m_pSelector;
    CPanoramaSelector* m_pSelectorOverride = nullptr;
    std::unique_ptr<Tracker> m_pTracker;
    std::unique_ptr<CObjManRenderSource> m_pRenderObjects;
    std::unique_ptr<CModelMaterialSource> m_pMaterials;
    std::unique_ptr<CWorldTextureLoader> m_pTextureLoader;
    std::unique_ptr<CSceneRenderer> m_pRenderer;
    uint8_t m_LeaveCaptureMade = 0, m_LeaveCaptureMode = 0;
    uint8_t m_ArrivalCaptureMade = 0, m_ArrivalCaptureMode = 0;
    uint8_t m_TeleportCaptureMade = 0, m_TeleportCaptureMode = 0;
    CImage* m_pLastTarget = nullptr;
    CImage* m_pLastDepth = nullptr;
    std::unique_ptr<CMemoryImage> m_pCaptures[3];
    CRenderCamera m_DrawnCamera;
    CRenderCamera* m_pDrawnCamera = nullptr;
    CWorldTimers m_Timers;
    CCameraCommands m_CameraCommands{*this};
    int32_t m_ShadowMode;
    uint8_t m_PanoramaOption1;
    uint8_t m_PanoramaOption2;
    uint8_t m_ThirdOption;
};
