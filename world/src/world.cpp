/*
 * Ties decor, objects, camera tracking, panoramas, sound and rendering into one running world.
 * Open sets up the renderer and panoramas, and binding the first area creates the tracker, without
 * which a step or draw returns early. A step updates the objects first, then the camera, the sound
 * and the panoramas, and passes area and module changes on to the tracker. Drawing works on a copy
 * of the tracker's current camera and also fills the images captured on leaving, arriving and
 * teleporting.
 */
#include "world/world.h"

#include <functional>
#include <numbers>

#include "entities/entity.h"
#include "foundation/archive.h"
#include "foundation/task.h"
#include "gfx2d/image_convert.h"
#include "media/snd_stream.h"
#include "media/sound_setup.h"
#include "panorama/warp_scene.h"
#include "platform/cpu_info.h"
#include "platform/display.h"
#include "platform/key_tables.h"
#include "renderer/scene_renderer.h"
#include "world/camera_fixed.h"
#include "world/object_manager.h"
#include "world/objman_decor_link.h"
#include "world/render_source_material.h"
#include "world/render_source_objects.h"
#include "world/tracker.h"

namespace {

constexpr float kTurnStep = std::numbers::pi_v<float> / 90.0f; // 2 degrees
constexpr uint32_t kPackedFaceFeature = 0x4000000;

enum : int { kLeaveCapture = 0, kArrivalCapture = 1, kTeleportCapture = 2 };

} // namespace

// Null strings become empty ones. Members are initialized in the order the class declares them,
// not in the order of this list, so the strings must be declared before the managers that take
// their c_str(), and m_pDecMan before the decor link, the object manager and m_RenderDecor, which
// are built on it.
CWorld::CWorld(const char* scriptPrefix, const char* moduleFolder, const char* entityFolder,
               const char* panoramaFolder, const char* fifthFolder, const char* eventTable,
               int shadowMode, bool panoramaOption1, bool panoramaOption2, bool thirdOption)
    : m_ScriptPrefix(scriptPrefix ? scriptPrefix : ""),
      m_ModuleFolder(moduleFolder ? moduleFolder : ""),
      m_EntityFolder(entityFolder ? entityFolder : ""),
      m_FifthFolder(fifthFolder ? fifthFolder : ""),
      m_PanoramaFolder(panoramaFolder ? panoramaFolder : ""),
      m_pDecMan(std::make_unique<CDecMan>(m_ScriptPrefix.c_str(), m_ModuleFolder.c_str())),
      m_pObjectDecor(std::make_unique<CObjManDecorLink>(*m_pDecMan)),
      m_pObjMan(std::make_unique<ObjMan>(m_EntityFolder.c_str(), m_pObjectDecor.get(),
                                         eventTable ? eventTable : "")),
      m_RenderDecor(*m_pDecMan), m_ShadowMode(shadowMode),
      m_PanoramaOption1(panoramaOption1 ? 1 : 0), m_PanoramaOption2(panoramaOption2 ? 1 : 0),
      m_ThirdOption(thirdOption ? 1 : 0) {}

CWorld::~CWorld() {
    // The entities go with their manager, the tracker after them: nothing to hand on.
    if (m_pObjMan) m_pObjMan->m_OnEntityDeleted = nullptr;
    // Users go before what they use: the renderer holds plain pointers to the material source,
    // texture loader, render objects and panoramas, the object manager was given the decor link,
    // and the link was built on the decor manager.
    m_pRenderer.reset();
    m_pTextureLoader.reset();
    m_pMaterials.reset();
    m_pRenderObjects.reset();
    m_pSelector.reset();
    m_pPanoramas.reset();
    m_pObjMan.reset();
    m_pObjectDecor.reset();
    m_pDecMan.reset();
    for (auto& capture : m_pCaptures) capture.reset();
    m_pTracker.reset();
}

bool CWorld::Open() {
    // A tracked entity that goes (a chapter closing, an unload) hands the camera to the player,
    // as a restored game without its target does, rather than leaving the tracker its address;
    // with the player itself gone the camera follows nobody until the next entity is named.
    m_pObjMan->m_OnEntityDeleted = [this](CEntite* entity) {
        if (!m_pTracker || m_pTracker->m_pTarget != entity) return;
        CEntite* player = m_pObjMan->GetPlayer();
        m_pTracker->m_pTarget = player != entity ? player : nullptr;
    };
    // A failure here leaves the renderer and panoramas unset; the viewport, dark rectangle and
    // draw methods test for a null renderer.
    if (!m_pObjMan->LoadEntityBase()) return false;
    // The renderer draws the object manager's entities with the models' materials, and loads its
    // blob picture from the entities' texture folder.
    m_pRenderObjects = std::make_unique<CObjManRenderSource>(*m_pObjMan);
    m_pMaterials = std::make_unique<CModelMaterialSource>();
    m_pTextureLoader = std::make_unique<CWorldTextureLoader>();
    m_pRenderer = std::make_unique<CSceneRenderer>(nullptr, m_pRenderObjects.get(), &m_RenderDecor,
                                                   nullptr, m_ShadowMode, m_pTextureLoader.get());
    m_pRenderer->SetMaterialSource(m_pMaterials.get());
    // Faces are packed when nothing draws them through a 3D device of 512-pixel textures.
    const bool packed =
        SoftwareDisplayFlag && m_PanoramaOption2 && (CCpuInfo::Features & kPackedFaceFeature) != 0;
    m_pPanoramas = std::make_unique<CWarpScene>(m_PanoramaFolder.c_str(),
                                                CPixelFormat::FromCode(CPixelFormat::CodeZ32),
                                                m_PanoramaOption1 != 0, packed, nullptr, 512, 512);
    m_pSelector = std::make_unique<CWarpPanoramas>(*m_pPanoramas);
    m_pRenderer->AttachPanorama(m_pPanoramas.get());
    return true;
}

// An override wins over the world's own selector. RebindArea asks for it only when it creates the
// tracker, so an override set afterwards does not reach that tracker from here.
CPanoramaSelector* CWorld::GetSelector() {
    return m_pSelectorOverride ? m_pSelectorOverride : m_pSelector.get();
}

// Discards the pending object time, so that objects do not catch up on it after a load, and leaves
// the clock paused. LoadDecor and EnterArea resume it on their failure paths too.
void CWorld::ResetObjectClock() {
    m_pObjMan->m_PendingTime = 0.0;
    m_pObjMan->m_LastClock = GetClockTime();
    m_pObjMan->PauseClock();
}

bool CWorld::LoadDecor(int script, bool enterStartArea) {
    ResetObjectClock();
    bool ok = m_pDecMan->LoadScript(script, enterStartArea);
    // The area is bound only after a successful load that also enters the start area; otherwise
    // the tracker and the loaded objects are not touched here.
    if (ok && enterStartArea) ok = RebindArea();
    m_pObjMan->ResumeClock();
    // What a key was held while the place loaded turns nothing.
    ForgetKeyHeldTimes(GetClockTime());
    return ok;
}

bool CWorld::EnterArea(int area, bool keepNew, bool keepPrevious) {
    ResetObjectClock();
    if (!m_pDecMan->SelectArea(area, keepNew, keepPrevious) || !RebindArea()) {
        m_pObjMan->ResumeClock();
        return false;
    }
    // If GetRolloff leaves the variable alone, -1 is what the sound system receives.
    float rolloff = -1.0f;
    m_pDecMan->GetRolloff(rolloff);
    SetSoundRolloff(rolloff, false);
    m_pObjMan->ResumeClock();
    ForgetKeyHeldTimes(GetClockTime());
    return true;
}

void CWorld::ReloadAreaObjects() {
    int area = 0;
    // Without a current area this returns before any list is handed over, so the object manager
    // keeps what it has.
    if (!m_pDecMan->GetAreaID(area)) return;
    m_pObjMan->LoadDecorObjects(*m_pDecMan->GetFixedDecorObjects(), *m_pDecMan->GetDecorObjects(),
                                area);
    m_pObjMan->LoadActiveLayer(*m_pDecMan->GetActiveLayer(), area);
    m_pObjMan->LoadDoors(*m_pDecMan->GetDoors(), area);
}

bool CWorld::RebindArea() {
    int area = 0;
    if (!m_pDecMan->GetAreaID(area)) return false;
    std::unique_ptr<CObjectList> sets = m_pDecMan->BuildCameraList();
    // An existing tracker is kept and only receives the new camera sets; the first area bound
    // creates it. The sets are built from the area already selected, so the decor manager must
    // have switched before this runs.
    if (m_pTracker) {
        m_pTracker->SetCameraSets(std::move(sets));
    } else {
        m_pTracker = std::make_unique<Tracker>(std::move(sets), GetSelector(),
                                               static_cast<int>(DisplayWidth),
                                               static_cast<int>(DisplayHeight), nullptr);
    }
    ReloadAreaObjects();
    return true;
}

void CWorld::DropPanoramas() {
    if (m_pPanoramas) {
        m_pPanoramas->m_Panoramas.DeleteAll();
        // The current pointer must not outlive the panoramas deleted above.
        m_pPanoramas->m_Current = nullptr;
    }
}

void CWorld::SelectModuleCameras() {
    int module = 0;
    if (!m_pTracker || !m_pDecMan->GetModuleID(module)) return;
    m_pTracker->SelectCameraSet(module);
    // The current camera may belong to the module just left. Until the tracker chooses another,
    // HasCamera returns false and the draw methods render no scene.
    m_pTracker->ClearCurrentCamera();
}

// Relies on a tracker being there, which StepOnce checks first. In follow mode the keys become
// events for the player's entity, otherwise they turn the free camera. Of two opposite keys, up
// beats down and right beats left.
void CWorld::TurnKeys() {
    const bool up = IsKeyDown(kKeyUp), down = !up && IsKeyDown(kKeyDown);
    // A turn key counts while it was held since the last step, down now or not, for as long as it
    // was: a tap turns by its own length, not by the frames that happened to see it down, and one
    // that came and went within a frame is not lost. Taken every step, locked or not, so that
    // nothing held before carries over.
    const double now = GetClockTime();
    const double heldRight = TakeKeyHeldTime(kKeyRight, now);
    const double heldLeft = TakeKeyHeldTime(kKeyLeft, now);
    const bool right = IsKeyDown(kKeyRight) || heldRight > 0.0;
    const bool left = !right && (IsKeyDown(kKeyLeft) || heldLeft > 0.0);
    if (m_pTracker->m_Follow) {
        CEntite* player = m_pObjMan->GetPlayer();
        if (!player || player->m_LockCount != 0 || player->m_UserLockCount != 0) return;
        if (up) m_pObjMan->SendEvent(m_RunModifier ? 5 : 1, -1);
        if (down) m_pObjMan->SendEvent(2, -1);
        if (left) m_pObjMan->SendEvent(3, -1);
        if (right) m_pObjMan->SendEvent(4, -1);
        // Passes on the held time of the direction that was sent: a right tap of 0.05 seconds
        // sends event 4 and stores 0.05, even if the key is up again by now.
        if (left || right) player->m_KeyTurnSeconds = right ? heldRight : heldLeft;
        return;
    }
    // The free camera turns by a fixed angle per step, so 45 steps make 90 degrees, and the held
    // time only decides whether it turns. Up and down turn about the x axis of the camera's own
    // frame, left and right about the root frame's y axis.
    if (up || down)
        m_pTracker->RotateFreeCamera(m_pTracker->m_FreeFrame,
                                     CQuat::FromAxisAngle({1, 0, 0}, up ? kTurnStep : -kTurnStep));
    if (right || left)
        m_pTracker->RotateFreeCamera(
            RootFrame(), CQuat::FromAxisAngle({0, 1, 0}, right ? kTurnStep : -kTurnStep));
}

int CWorld::Step() {
    m_LastStep = StepOnce();
    return m_LastStep;
}

// Returns -1 when the objects, the tracker or the panoramas fail, 0 without a tracker, and
// otherwise the result of the object update. Result 1 renews the area's cameras and objects; 1 and
// 2 both reselect the module's cameras.
int CWorld::StepOnce() {
    if (!m_pTracker) return 0;
    m_AreaChanged = 0;
    m_pDecMan->Tick();
    TurnKeys();
    if (m_DoorRequest) {
        // Cleared before the lock is tested, so a request made while locked is dropped and not
        // carried out later.
        m_DoorRequest = 0;
        if (!m_pObjMan->IsLocked(-1)) m_pObjMan->CheckDoorApproach(m_pObjMan->GetPlayer());
    }
    const int rc = m_pObjMan->Update(m_pTracker->m_pTarget);
    if (rc == -1) return -1;
    // Has to come before the module step below, because SelectCameraSet must choose from the new
    // area's sets and not from the old ones.
    if (rc == 1) {
        m_pTracker->SetCameraSets(m_pDecMan->BuildCameraList());
        TrackEntity(GetPlayerID());
        ReloadAreaObjects();
        m_AreaChanged = 1;
    }
    int module = 0;
    if ((rc == 1 || rc == 2) && m_pDecMan->GetModuleID(module)) {
        DropPanoramas();
        SelectModuleCameras();
        float rolloff = -1.0f;
        m_pDecMan->GetRolloff(rolloff);
        SetSoundRolloff(rolloff, false);
    }
    // The object clock stands still while the tracker works, so that time does not count for the
    // objects. It resumes before the result is tested, so a failure does not leave it paused.
    m_pObjMan->PauseClock();
    const bool tracked = m_pTracker->Update();
    m_pObjMan->ResumeClock();
    if (!tracked) return -1;
    // The listener follows the camera and not the player, so it is set after the tracker has
    // updated.
    if (m_pTracker->m_pCurrentCamera)
        SetSoundListener(m_pTracker->m_pCurrentCamera->m_Camera.m_Frame, false);
    UpdateSoundStreams();
    if (m_pPanoramas && !m_pPanoramas->Step()) return -1;
    return rc;
}

void CWorld::DrawDirect3D(CImage* target, CImage* depth, int) {
    // Capture draws again into these images between normal frames, so both must stay alive until
    // another draw replaces them.
    m_pLastTarget = target;
    m_pLastDepth = depth;
    if (!m_pTracker) return;
    bool drawn = false;
    if (GCamera* camera = m_pTracker->m_pCurrentCamera) {
        // Draws from a copy, so m_pDrawnCamera stays valid when the tracker changes or drops its
        // camera after this frame.
        m_DrawnCamera.m_Camera = camera->m_Camera;
        m_DrawnCamera.m_Module = camera->m_Module;
        if (m_pRenderer) m_pRenderer->Draw(&m_DrawnCamera, target, depth);
        m_pDrawnCamera = &m_DrawnCamera;
        drawn = true;
    }
    CommitSound3D();
    CMemoryImage* arrival = m_pCaptures[kArrivalCapture].get();
    // The request stays pending until a frame has had a camera and a target, so the picture is not
    // taken from an undrawn image. One copy then clears it.
    if (arrival && m_ArrivalCapturePending && drawn && target) {
        CopyImage(*arrival, *target);
        m_ArrivalCapturePending = 0;
    }
}

void CWorld::DrawSoftware(CImage* target, CImage* depth, int) {
    if (!m_pTracker) return;
    if (GCamera* camera = m_pTracker->m_pCurrentCamera) {
        m_DrawnCamera.m_Camera = camera->m_Camera;
        m_DrawnCamera.m_Module = camera->m_Module;
        if (m_pRenderer && target) {
            // On a Direct3D display the models' texels live in their surfaces alone.
            if (m_pMaterials) m_pMaterials->SetSoftwareTexels(true);
            m_pRenderer->DrawSoftware(&m_DrawnCamera, target);
            // Switched on for this one call only, so that later Direct3D drawing finds the
            // material source as before.
            if (m_pMaterials) m_pMaterials->SetSoftwareTexels(false);
        }
        m_pDrawnCamera = &m_DrawnCamera;
    }
    (void)depth;
    CommitSound3D();
    CMemoryImage* arrival = m_pCaptures[kArrivalCapture].get();
    if (arrival && m_ArrivalCapturePending && target) {
        CopyImage(*arrival, *target);
        m_ArrivalCapturePending = 0;
    }
}

void CWorld::Pause() {
    // Repeated calls change nothing: two pauses in a row stop the clock and timers once, and a
    // single Resume starts them again.
    if (m_Paused) return;
    m_pObjMan->PauseClock();
    m_Paused = 1;
    m_Timers.PauseTimers();
}

void CWorld::Resume() {
    if (!m_Paused) return;
    // What a key was held while the world stood still turns nothing.
    ForgetKeyHeldTimes(GetClockTime());
    m_pObjMan->ResumeClock();
    m_Paused = 0;
    m_Timers.ResumeTimers();
}

void CWorld::SetViewport(int x, int y, int width, int height) {
    if (m_pRenderer) m_pRenderer->SetViewport(x, y, width, height);
}
void CWorld::SetViewRect(int x, int y, int width, int height) {
    if (m_pRenderer) m_pRenderer->SetViewRect(x, y, width, height);
}
bool CWorld::GetViewport(int& x, int& y, int& width, int& height) const {
    if (!m_pRenderer) return false;
    m_pRenderer->GetViewport(x, y, width, height);
    return true;
}
bool CWorld::GetViewRect(int& x, int& y, int& width, int& height) const {
    if (!m_pRenderer) return false;
    m_pRenderer->GetViewRect(x, y, width, height);
    return true;
}

bool CWorld::AddDarkRect(int id, const int rect[4], int value) {
    if (!m_pRenderer) return false;
    m_pRenderer->DarkRects.Insert(new CDarkRect(id, value, rect[0], rect[1], rect[2], rect[3]));
    return true;
}

bool CWorld::RemoveDarkRect(int id) {
    CNamedObject* record = m_pRenderer ? m_pRenderer->DarkRects.FindById(id) : nullptr;
    if (!record) return false;
    delete record;
    return true;
}

bool CWorld::GetDarkRect(int id, int rect[4]) const {
    const auto* record =
        static_cast<const CDarkRect*>(m_pRenderer ? m_pRenderer->DarkRects.FindById(id) : nullptr);
    if (!record) return false;
    // The values are edges, not a position and a size. When no record has this id, the caller's
    // array stays unchanged.
    rect[0] = record->m_Left;
    rect[1] = record->m_Top;
    rect[2] = record->m_Right;
    rect[3] = record->m_Bottom;
    return true;
}

std::unique_ptr<CMemoryImage> CWorld::MakeCaptureImage() const {
    int x = 0, y = 0, width = 0, height = 0;
    GetViewport(x, y, width, height);
    auto image = std::make_unique<CMemoryImage>();
    // Without a renderer the sizes stay 0, and the image is returned without having been created.
    // The size is not adjusted later if the viewport changes.
    if (width > 0 && height > 0)
        image->Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                      ScreenPixelFormat, 0, 1);
    return image;
}

bool CWorld::EnableLeaveCapture(bool mode) {
    // A second call succeeds without changing the mode or adding another listener, so leaving an
    // area does not capture twice.
    if (m_pCaptures[kLeaveCapture]) return true;
    m_pCaptures[kLeaveCapture] = MakeCaptureImage();
    m_LeaveCaptureMode = mode ? 1 : 0;
    // The callback keeps a pointer to this world, so the listener must not be called after the
    // world is gone.
    m_pDecMan->AddLeaveListener(new CDecorCallback(
        [this](int destination, int toLand, int) { CaptureOnLeave(destination, toLand != 0); }, 500,
        0, true, -1));
    return true;
}

// Needs no listener: the draw methods fill this image from a finished frame when
// m_ArrivalCapturePending is set.
bool CWorld::EnableArrivalCapture(bool mode) {
    if (m_pCaptures[kArrivalCapture]) return true;
    m_pCaptures[kArrivalCapture] = MakeCaptureImage();
    m_ArrivalCaptureMode = mode ? 1 : 0;
    return true;
}

bool CWorld::EnableTeleportCapture(bool mode) {
    if (m_pCaptures[kTeleportCapture]) return true;
    m_pCaptures[kTeleportCapture] = MakeCaptureImage();
    m_TeleportCaptureMode = mode ? 1 : 0;
    m_pDecMan->AddTeleportListener(
        new CDecorCallback([this](int box, int, int) { CaptureOnTeleport(box); }, 0, 0, true));
    return true;
}

// With mode set, the scene is drawn in software straight into the image; otherwise it is drawn
// again into the last Direct3D target and copied from there. The result is true even when there
// was no target to copy.
bool CWorld::Capture(bool mode, CMemoryImage& image) {
    if (mode) {
        DrawSoftware(&image, m_pLastDepth, 0);
    } else {
        DrawDirect3D(m_pLastTarget, m_pLastDepth, 0);
        if (m_pLastTarget && image.m_Width > 0) CopyImage(image, *m_pLastTarget);
    }
    return true;
}

bool CWorld::CaptureOnLeave(int, bool toLand) {
    if (CMemoryImage* image = m_pCaptures[kLeaveCapture].get()) {
        Capture(m_LeaveCaptureMode != 0, *image);
        m_LeaveCaptureMade = 1;
    }
    // Recorded even when no capture image is enabled.
    m_LastLeaveKind = toLand ? 1 : 0;
    return true;
}

bool CWorld::CaptureOnTeleport(int) {
    if (CMemoryImage* image = m_pCaptures[kTeleportCapture].get()) {
        Capture(m_TeleportCaptureMode != 0, *image);
        m_TeleportCaptureMade = 1;
    }
    return true;
}

CMemoryImage* CWorld::GetCaptureImage(int which) const {
    // 0 is leaving, 1 arriving and 2 teleporting. Another number, or a capture that was not
    // enabled, gives null; the image stays owned by the world.
    return which >= 0 && which < 3 ? m_pCaptures[which].get() : nullptr;
}

bool CWorld::SetPlayer(int id) {
    int before = 0;
    // The module is read before the change because SetPlayer may switch it. Going from module 3 to
    // 5 drops the panoramas and reselects the cameras; staying in 3 keeps both.
    const bool hadModule = m_pDecMan->GetModuleID(before);
    if (!hadModule || !m_pObjMan->SetPlayer(id)) return false;
    int after = 0;
    if (m_pDecMan->GetModuleID(after) && after != before) {
        DropPanoramas();
        SelectModuleCameras();
    }
    return true;
}

int CWorld::GetPlayerID() const {
    const CEntite* player = m_pObjMan->GetPlayer();
    return player ? player->GetId() : -1;
}

bool CWorld::GetFirstEntryBox(int module, int& box) {
    const DecBox* entry = m_pDecMan->FirstEntryBox(module);
    if (!entry) return false;
    box = entry->GetId();
    return true;
}

bool CWorld::TrackEntity(int id) {
    CEntite* entity = m_pObjMan->FindEntity(id);
    // An unknown id leaves the present target in place, and Restore uses the false result to fall
    // back to the player.
    if (!entity || !m_pTracker) return false;
    m_pTracker->m_pTarget = entity;
    return true;
}

bool CWorld::GetTargetID(int& id) const {
    // On failure id is left untouched; Save relies on this to write its -1.
    if (!m_pTracker || !m_pTracker->m_pTarget) return false;
    id = m_pTracker->m_pTarget->GetId();
    return true;
}

bool CWorld::HasCamera() const {
    return m_pTracker && m_pTracker->m_pCurrentCamera;
}

bool CWorld::EnableCameraTrigger(int id, bool enable) {
    return m_pDecMan->EnableCameraTrigger(id, enable);
}

// Stops the object clock alone; m_Paused and the timers do not change, so this is not a
// replacement for Pause.
void CWorld::PauseObjectClock() {
    m_pObjMan->PauseClock();
}

void CWorld::ResumeObjectClock() {
    m_pObjMan->ResumeClock();
}

bool CWorld::Save() {
    bool ok = CArchiveWriter::BeginSection("Eng");
    ok = CArchiveWriter::WriteInt("Player", GetPlayerID()) && ok;
    int target = -1; // no target: names no entity
    GetTargetID(target);
    ok = CArchiveWriter::WriteInt("Target", target) && ok;
    if (!ok) return false;
    // Decor, objects and tracker must be written in this order, because Restore expects their
    // blocks in the same one. The first failure ends the save.
    if (m_pDecMan && !m_pDecMan->Save()) return false;
    if (m_pObjMan && !m_pObjMan->Save()) return false;
    if (m_pTracker && !m_pTracker->Save()) return false;
    return true;
}

bool CWorld::Restore(CArchiveReader& reader) {
    if (!reader.FindSection("Eng")) return false;
    CKeywordArg value[1];
    int count = 0;
    // Player and target are read first but applied only after the managers are restored, since the
    // ids need the restored entities.
    if (!reader.FindKeyValues("Player", "d", value, count) || count != 1) return false;
    const int player = value[0].m_Int;
    if (!reader.FindKeyValues("Target", "d", value, count) || count != 1) return false;
    const int target = value[0].m_Int;

    CString className;
    unsigned id = 0;
    const auto block = [&](const char* name, const std::function<bool()>& restore) {
        // The next block must carry the expected class name, so a missing or misplaced one fails
        // the restore.
        if (!reader.NextObject(false, className, id) || !(className == name)) return false;
        reader.PushMark();
        const bool ok = restore();
        reader.PopMark();
        // Runs whether or not the restore succeeded, so the reader moves past this block before
        // the next one is looked for.
        reader.SkipBlock();
        return ok;
    };
    if (!block("DecMan", [&] { return m_pDecMan->Restore(reader); })) return false;
    if (!block("ObjMan", [&] { return m_pObjMan->Restore(reader); })) return false;
    int module = 0;
    // The player's entity gets the restored decor's module before SetPlayer selects it, so that
    // both agree on where the player is.
    if (m_pDecMan->GetModuleID(module)) m_pObjMan->SetEntityModule(player, module);
    SetPlayer(player);
    // Without a tracker the block is still read past and counts as restored.
    if (!block("Tracker", [&] { return !m_pTracker || m_pTracker->Restore(reader); })) return false;
    // A saved target that names no entity, such as -1, leaves the camera following the player if
    // there is one.
    if (!TrackEntity(target) && m_pTracker && m_pObjMan->GetPlayer())
        m_pTracker->m_pTarget = m_pObjMan->GetPlayer();
    return true;
}
