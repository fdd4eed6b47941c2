/*
 * Wraps a CWorld that it owns in a game-facing interface, so callers can run, draw, query and
 * change the world without touching its managers. Calls go down to the world itself or to its
 * decor, object, timer or camera part, and answers come back as return values or filled
 * references. In the other direction, SetAreaListener registers callbacks that report area changes
 * to the game. Building the object only constructs the world; Open is a separate call.
 * CreateGameWorld hands the result to the caller as the sole owner.
 */
#include "world/world_game_link.h"

#include "adventure/world_services.h"
#include "entities/automaton.h"
#include "entities/entity.h"
#include "foundation/random.h"
#include "platform/direct3d_device.h"
#include "platform/display.h"
#include "platform/window.h"
#include "world/object_manager.h"

// m_Services is bound to *m_pWorld, so the world has to be constructed first and must live as long
// as the services do. Members are initialised in the order the class declares them, not in the
// order written here, so m_pWorld has to stay declared ahead of m_Services. The c_str pointers
// belong to the strings inside setup.
CGameWorld::CGameWorld(const CGameWorldSetup& setup)
    : m_pWorld(std::make_unique<CWorld>(
          setup.m_DecorScripts.c_str(), setup.m_DecorModules.c_str(), setup.m_Objects.c_str(),
          setup.m_Panoramas.c_str(), setup.m_Sound.c_str(), setup.m_AutomatonFile.c_str(),
          setup.m_ShadowMode, setup.m_bWarpCache, setup.m_bSoftBilinear, setup.m_Last != 0)),
      m_Services(*m_pWorld) {}

CGameWorld::~CGameWorld() = default;

bool CGameWorld::Open() {
    return m_pWorld->Open();
}
void CGameWorld::Pause() {
    m_pWorld->Pause();
}
void CGameWorld::Resume() {
    m_pWorld->Resume();
}
bool CGameWorld::Save() {
    return m_pWorld->Save();
}
bool CGameWorld::Restore(CArchiveReader& reader) {
    return m_pWorld->Restore(reader);
}
void CGameWorld::SeedRandom(uint32_t seed) {
    m_pWorld->GetDecorManager().SeedRandom(seed);
}
// The generator comes from a free function and not from m_pWorld, so it is seeded apart from the
// decor manager's generator in SeedRandom. A repeatable run needs both calls.
void CGameWorld::SeedEntities(uint32_t seed) {
    EntityRandom().Seed(seed);
}
void CGameWorld::SetRunFlag(bool on) {
    m_pWorld->m_RunModifier = on ? 1 : 0;
}

// Gives null when the software display is in use, when there is no Direct3D device, or when the
// depth image has no surface. Otherwise the result points at the global ZBufferImage, which the
// caller does not own and must not delete.
CImage* CGameWorld::FrameDepth() {
    if (SoftwareDisplayFlag || GetDirect3DDevice() == nullptr || !ZBufferImage.GetSurface())
        return nullptr;
    return &ZBufferImage;
}

// The depth image is looked up again for every frame, so a device or surface that comes or goes is
// noticed at the next draw. The result is true whatever happens below and says nothing about
// whether drawing succeeded.
bool CGameWorld::Draw(CImage& screen) {
    m_pWorld->DrawDirect3D(&screen, FrameDepth(), 0);
    return true;
}
CWorldViewport CGameWorld::GetViewport() {
    CWorldViewport viewport;
    m_pWorld->GetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    return viewport;
}
void CGameWorld::SetViewport(const CWorldViewport& viewport) {
    m_pWorld->SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}
CWorldViewport CGameWorld::GetViewRect() {
    CWorldViewport rect;
    m_pWorld->GetViewRect(rect.x, rect.y, rect.width, rect.height);
    return rect;
}
void CGameWorld::SetViewRect(const CWorldViewport& rect) {
    m_pWorld->SetViewRect(rect.x, rect.y, rect.width, rect.height);
}
// The three captures go by other names in the world: area exit is its leave capture, frame is its
// arrival capture and module exit is its teleport capture. The getters below reach their images as
// 0, 1 and 2 in that same order, so the pairs must be kept matched.
bool CGameWorld::CreateAreaExitCapture(bool flag) {
    return m_pWorld->EnableLeaveCapture(flag);
}
bool CGameWorld::CreateFrameCapture(bool flag) {
    return m_pWorld->EnableArrivalCapture(flag);
}
bool CGameWorld::CreateModuleExitCapture(bool flag) {
    return m_pWorld->EnableTeleportCapture(flag);
}
CImage* CGameWorld::GetAreaExitCapture() {
    return m_pWorld->GetCaptureImage(0);
}
CImage* CGameWorld::GetFrameCapture() {
    return m_pWorld->GetCaptureImage(1);
}
CImage* CGameWorld::GetModuleExitCapture() {
    return m_pWorld->GetCaptureImage(2);
}
// Only raises a flag in the world; no image is taken during this call.
// CWorldServiceLink::SetAreaEnteredFlag raises the same flag.
void CGameWorld::RequestFrameCapture() {
    m_pWorld->m_ArrivalCapturePending = 1;
}
// Reading the stored step code does not clear it, so repeated calls give the same answer until the
// world changes the value.
bool CGameWorld::HasModuleChanged() {
    return m_pWorld->m_LastStep == 2;
}
bool CGameWorld::WasPlayerTeleported() {
    return m_pWorld->GetObjectManager().m_PlayerTeleported != 0;
}
bool CGameWorld::AddDarkRect(int id, const CRect& rect, int level) {
    // The world takes edges, not a size: a rectangle from (10, 20) to (110, 70) is passed as 10,
    // 20, 110, 70, never as width 100 and height 50. GetDarkRect unpacks the same order.
    const int corners[4] = {rect.left, rect.top, rect.right, rect.bottom};
    return m_pWorld->AddDarkRect(id, corners, level);
}
bool CGameWorld::RemoveDarkRect(int id) {
    return m_pWorld->RemoveDarkRect(id);
}
bool CGameWorld::GetDarkRect(int id, CRect& rect) {
    int corners[4] = {};
    // On failure the caller's rect keeps its old contents.
    if (!m_pWorld->GetDarkRect(id, corners)) return false;
    rect = CRect(corners[0], corners[1], corners[2], corners[3]);
    return true;
}

bool CGameWorld::LockCamera() {
    return m_pWorld->GetCameraCommands().LockCamera();
}
bool CGameWorld::RetargetCamera(bool immediate) {
    // The sense is turned round, because the camera command takes a defer flag: immediate = true
    // is passed down as false. CWorldServiceLink::RetargetCamera already takes defer and passes it
    // unchanged.
    return m_pWorld->GetCameraCommands().RetargetCamera(!immediate);
}
bool CGameWorld::AddTimer(int id) {
    return m_pWorld->GetTimers().AddTimer(id);
}
bool CGameWorld::StartTimer(int id) {
    return m_pWorld->GetTimers().StartTimer(id);
}
bool CGameWorld::StopTimer(int id) {
    return m_pWorld->GetTimers().StopTimer(id);
}
bool CGameWorld::IsTimerActive(int id) {
    return m_pWorld->GetTimers().IsTimerActive(id);
}
int CGameWorld::GetTimerValue(int id) {
    return m_pWorld->GetTimers().GetTimerValue(id);
}
bool CGameWorld::DeleteTimer(int id) {
    return m_pWorld->GetTimers().DeleteTimer(id);
}

// The callbacks capture the raw listener pointer, so the listener must stay alive for as long as
// the decor manager can call them. A null argument is ignored and does not detach a listener set
// earlier.
void CGameWorld::SetAreaListener(CGameAreaListener* listener) {
    if (!listener) return;
    CDecMan& decor = m_pWorld->GetDecorManager();
    // Each lambda accepts the three integers a decor callback supplies and uses only those its
    // event needs. Here the first is the destination and the second, when nonzero, becomes true
    // for an exit to a landscape.
    decor.AddLeaveListener(new CDecorCallback(
        [listener](int destination, int toLand, int) {
            listener->OnAreaExit(static_cast<unsigned>(destination), toLand != 0);
        },
        0, 0, true));
    decor.AddEntryListener(new CDecorCallback(
        [listener](int area, int box, int) {
            listener->OnAreaEntered(static_cast<unsigned>(area), static_cast<unsigned>(box));
        },
        0, 0, true));
    decor.AddLandEntryListener(new CDecorCallback(
        [listener](int box, int, int) { listener->OnLandscapeEntered(static_cast<unsigned>(box)); },
        0, 0, true));
}
int CGameWorld::GetAreaKind() {
    const CDecMan& decor = m_pWorld->GetDecorManager();
    // The area is tested before its kind is read. With no area the answer is 0, while
    // CWorldServiceLink::GetAreaKind reports that case as false.
    return decor.GetArea() ? decor.GetAreaKind() : 0;
}
bool CGameWorld::GetParentLandscapeID(unsigned& landscape) {
    // The decor manager writes a signed id, so a local int receives it and is converted only on
    // success. The caller's variable is left alone on failure.
    int id = 0;
    if (!m_pWorld->GetDecorManager().GetParentLand(id)) return false;
    landscape = static_cast<unsigned>(id);
    return true;
}
bool CGameWorld::GetRegionInfo(unsigned area, CString& name, CString& icon) {
    return m_pWorld->GetDecorManager().GetRegionInfo(static_cast<int>(area), name, icon);
}
bool CGameWorld::GetModuleID(unsigned& module) {
    int id = 0;
    if (!m_pWorld->GetDecorManager().GetModuleID(id)) return false;
    module = static_cast<unsigned>(id);
    return true;
}

CString CGameWorld::GetSpriteFolderName() {
    return m_pWorld->GetObjectManager().m_IconFolder;
}
bool CGameWorld::IsTravelPending() {
    const ObjMan& objects = m_pWorld->GetObjectManager();
    // True if either kind of exit is waiting, to a ZI or to a landscape; the caller is not told
    // which.
    return objects.m_PendingExitToZI || objects.m_PendingExitToLand;
}
bool CGameWorld::FindEntityByName(const char* name) {
    ObjMan& objects = m_pWorld->GetObjectManager();
    // Goes through the entity lists in index order and stops at the first match, so the answer is
    // only that some list holds the name, not which one or how many.
    for (int list = 0; list < ObjMan::kEntityListCount; ++list)
        if (objects.GetList(list).FindByName(name)) return true;
    return false;
}
bool CGameWorld::GetEntityNames(int entity, CString& name, CString& typeName) {
    return m_pWorld->GetObjectManager().GetEntityNames(entity, name, typeName);
}
bool CGameWorld::SetEntityArea(int entity, unsigned area, unsigned module) {
    return m_pWorld->GetObjectManager().SetEntityArea(entity, static_cast<int>(area),
                                                      static_cast<int>(module));
}
bool CGameWorld::SetEntityModule(int entity, unsigned module) {
    return m_pWorld->GetObjectManager().SetEntityModule(entity, static_cast<int>(module));
}
bool CGameWorld::SetEntityFrame(int entity, const CEntityFrame& frame) {
    const CVector3 position(frame.m_Position[0], frame.m_Position[1], frame.m_Position[2]);
    // The four rotation numbers are passed by index, the order in which
    // CWorldServiceLink::GetEntityFrame fills them: x, y, z, w.
    const CQuat orientation(frame.m_Rotation[0], frame.m_Rotation[1], frame.m_Rotation[2],
                            frame.m_Rotation[3]);
    return m_pWorld->GetObjectManager().SetEntityFrame(entity, position, orientation);
}
bool CGameWorld::RefreshEntityPosition(int entity) {
    return m_pWorld->GetObjectManager().SyncEntityFrame(entity);
}
bool CGameWorld::ResetEntityTime(int entity) {
    return m_pWorld->GetObjectManager().ResetAnimationTime(entity);
}
bool CGameWorld::SetSceneFlag(int entity, bool on) {
    CEntite* found = m_pWorld->GetObjectManager().FindEntityOrPlayer(entity);
    if (!found) return false;
    // The flag is filed under the id the found entity reports, not under the argument. Switching
    // off stores 0 and leaves the entry in place.
    m_SceneFlags[found->GetId()] = on ? 1 : 0;
    return true;
}
bool CGameWorld::SwapAlterEgo(unsigned id, bool place) {
    return m_pWorld->GetObjectManager().SwapAlterEgo(static_cast<int>(id), place);
}
bool CGameWorld::GetMapPosition(int entity, int width, int height, int& x, int& y, int& angle,
                                bool wholeArea) {
    return m_pWorld->GetObjectManager().GetMapPosition(entity, width, height, x, y, angle,
                                                       wholeArea);
}
bool CGameWorld::AddGotoWatch(CAnimMarkerCallback* watcher, int entity) {
    return m_pWorld->GetObjectManager().AddGotoWatch(watcher, entity);
}
bool CGameWorld::RemoveGotoWatch(int watcherId, int entity) {
    return m_pWorld->GetObjectManager().RemoveGotoWatch(watcherId, entity);
}
bool CGameWorld::GotoBox(int entity, unsigned box, bool, bool flag) {
    // The unnamed bool is ignored and the distance is fixed at 0, as in GotoObj below. The service
    // link's versions let the caller choose the distance.
    return m_pWorld->GetObjectManager().GotoBox(entity, static_cast<int>(box), 0, flag);
}
bool CGameWorld::GotoObj(int entity, int target, bool, bool flag) {
    return m_pWorld->GetObjectManager().GotoObj(entity, target, 0, flag);
}
bool CGameWorld::StopWalk(int entity) {
    return m_pWorld->GetObjectManager().CancelMove(entity);
}
bool CGameWorld::OrientToObj(int entity, int target) {
    return m_pWorld->GetObjectManager().OrientToObj(entity, target);
}
bool CGameWorld::IsDoorOpen(unsigned door) {
    return m_pWorld->GetObjectManager().IsDoorOpen(static_cast<int>(door));
}

std::unique_ptr<CGameWorldLink> CreateGameWorld(const CGameWorldSetup& setup) {
    return std::make_unique<CGameWorld>(setup);
}
