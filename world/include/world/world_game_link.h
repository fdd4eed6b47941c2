#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "shell/game_links.h"
#include "world/world.h"
#include "world/world_services.h"

// The world as the game process drives it: a CWorld made from the game's folders, with the
// adventure engine's services over it. The program installs CreateGameWorld as the game links'
// world factory.
class CGameWorld : public CGameWorldLink {
public:
    explicit CGameWorld(const CGameWorldSetup& setup);
    ~CGameWorld() override;

    CWorld& GetWorld() { return *m_pWorld; }

    CWorldServices& GetServices() override { return m_Services; }
    bool Open() override;
    void Pause() override;
    void Resume() override;
    bool Save() override;
    bool Restore(CArchiveReader& reader) override;
    void SeedRandom(uint32_t seed) override;
    void SeedEntities(uint32_t seed) override;
    // The run modifier of the forward key.
    void SetRunFlag(bool on) override;

    bool Draw(CImage& screen) override;
    // The depth image the game's frames are drawn with: the Direct3D depth surface while meshes
    // are drawn by Direct3D (the panorama's depth goes there, so that scenery hides what lies
    // behind it), none otherwise (the software path keeps its own).
    static CImage* FrameDepth();
    CWorldViewport GetViewport() override;
    void SetViewport(const CWorldViewport& viewport) override;
    CWorldViewport GetViewRect() override;
    void SetViewRect(const CWorldViewport& rect) override;
    // The leave, arrival and teleport captures of the world.
    bool CreateAreaExitCapture(bool flag) override;
    bool CreateFrameCapture(bool flag) override;
    bool CreateModuleExitCapture(bool flag) override;
    CImage* GetAreaExitCapture() override;
    CImage* GetFrameCapture() override;
    CImage* GetModuleExitCapture() override;
    void RequestFrameCapture() override;
    // The last step changed the player's module.
    bool HasModuleChanged() override;
    bool WasPlayerTeleported() override;
    bool AddDarkRect(int id, const CRect& rect, int level) override;
    bool RemoveDarkRect(int id) override;
    bool GetDarkRect(int id, CRect& rect) override;

    bool LockCamera() override;
    bool RetargetCamera(bool immediate) override;
    bool AddTimer(int id) override;
    bool StartTimer(int id) override;
    bool StopTimer(int id) override;
    bool IsTimerActive(int id) override;
    int GetTimerValue(int id) override;
    bool DeleteTimer(int id) override;

    // Files the listener's three calls with the decor manager; the listener is not owned.
    void SetAreaListener(CGameAreaListener* listener) override;
    int GetAreaKind() override;
    bool GetParentLandscapeID(unsigned& landscape) override;
    bool GetRegionInfo(unsigned area, CString& name, CString& icon) override;
    bool GetModuleID(unsigned& module) override;

    CString GetSpriteFolderName() override;
    bool IsTravelPending() override;
    bool FindEntityByName(const char* name) override;
    bool GetEntityNames(int entity, CString& name, CString& typeName) override;
    bool SetEntityArea(int entity, unsigned area, unsigned module) override;
    bool SetEntityModule(int entity, unsigned module) override;
    bool SetEntityFrame(int entity, const CEntityFrame& frame) override;
    bool RefreshEntityPosition(int entity) override;
    bool ResetEntityTime(int entity) override;
    // The entity's scene flag word, kept beside the entity; false without the entity. It is not
    // the entity's scene-file animation byte: the scenes set the flag on characters that their
    // automaton must go on driving.
    bool SetSceneFlag(int entity, bool on) override;
    bool SwapAlterEgo(unsigned id, bool place) override;
    bool GetMapPosition(int entity, int width, int height, int& x, int& y, int& angle,
                        bool wholeArea) override;
    bool AddGotoWatch(CAnimMarkerCallback* watcher, int entity) override;
    bool RemoveGotoWatch(int watcherId, int entity) override;
    // Walks to the box or the entity and stops there (no distance); flag turns it to face it.
    bool GotoBox(int entity, unsigned box, bool run, bool flag) override;
    bool GotoObj(int entity, int target, bool run, bool flag) override;
    bool StopWalk(int entity) override;
    bool OrientToObj(int entity, int target) override;
    bool IsDoorOpen(unsigned door) override;

private:
    std::unique_ptr<CWorld> m_pWorld;
    CWorldServiceLink m_Services;
    std::map<int, uint32_t> m_SceneFlags; // by entity id
};

// The game links' world factory.
std::unique_ptr<CGameWorldLink> CreateGameWorld(const CGameWorldSetup& setup);
