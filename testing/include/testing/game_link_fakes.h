/*
 * Records what a game process asks of its display, screens, menu, home screen and world, and
 * answers from public fields that a test can set. A test keeps a CGameLinkFakes alive, scripts the
 * answers in it or in its world hook, and lets the game process create and drive the fakes. It
 * then reads the logs, or reaches a live fake through the kept pointers to raise a request as a
 * player would. The three screens with a process share one base for log, prefix and process, while
 * the menu and home screen hold just the log and their answers.
 */
#pragma once

#include "adventure/bj_info.h"
#include "foundation/process.h"
#include "gfx2d/memory_image.h"
#include "shell/game_links.h"
#include "testing/adventure_fakes.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// m_GotoWatches owns objects of this type through unique_ptr, so code that destroys or erases an
// entry needs the full definition, not just this declaration.
class CAnimMarkerCallback;

// The game process's neighbours as recording fakes. Front-end fakes write "Who.Call args" into
// one shared log, so a test sees their order; the world writes into its services' call list
// (CFakeWorld::m_Calls), beside what the adventure engine asks of it.
using CGameLog = std::vector<std::string>;

// A screen's process: listed and drawn like the toolkit's, doing nothing.
class CFakeScreenProcess : public CProcess {
public:
    // Every fake screen hands the same three numbers to the base, so their processes differ only
    // by name.
    explicit CFakeScreenProcess(const char* name) : CProcess(name, -1, 105, 150) {}
    ~CFakeScreenProcess() override;
    // Begin, Run and Draw answer with constants and touch no state, so running the process adds
    // nothing to a log and may be repeated freely.
    bool Begin() override { return true; }
    int Run() override { return 1; }
    bool Draw() override { return true; }
};

// The common part of the screen fakes, inherited beside a link interface. Its destructor is not
// virtual, so a fake must be deleted through its own class or its link, not through a CFakeScreen
// pointer.
class CFakeScreen {
public:
    // The log is bound by reference and the prefix is copied, so the log must outlive the screen
    // but the string passed as who need not.
    CFakeScreen(CGameLog& log, const char* who, const char* name)
        : m_Log(log), m_Who(who), m_Process(name) {}
    // Joins prefix and call with a dot: a screen whose m_Who is "BJeu" and that logs "Show" adds
    // "BJeu.Show".
    void Log(const std::string& call) { m_Log.push_back(m_Who + "." + call); }

    CGameLog& m_Log;
    std::string m_Who;
    // Held by value, so the reference that GetScreenProcess returns ends with the fake. Whoever
    // lists the process must drop it before the fake is deleted.
    CFakeScreenProcess m_Process;
    unsigned char m_ModalResult = 0;
};

// Plays both sides of the display: the game's commands arrive through the link, and a test plays
// the user by setting the request fields, which the game then collects.
class CFakeHud final : public CHeadUpDisplayLink, public CFakeScreen {
public:
    // The template name becomes the name of the process, while the log prefix stays "Hud"
    // whichever template is chosen.
    CFakeHud(CGameLog& log, const char* templateName, bool christian)
        : CFakeScreen(log, "Hud", templateName), m_bChristian(christian) {}
    ~CFakeHud() override;

    CProcess& GetScreenProcess() override { return m_Process; }
    void ShowScreen() override;
    void HideScreen() override;
    unsigned char RunScreenModal() override;
    void SetSpriteDirs(const char* first, const char* second) override;
    void SetIconDirs(const char* first, const char* second) override;
    void SetExploreBackdrop(const char* name, const char* key) override;
    void SetBackdropNames(const char* name, const char* prefix) override;
    void AddItem(int page, const char* iconName, int id, int state, const CWString& text) override;
    void AddNewItem(int page, const char* iconName, int id, int state,
                    const CWString& text) override;
    void RemoveItem(int page, int id) override;
    void SetItemState(int page, int id, int state) override;
    void ClearPage(int page) override;
    void SelectPage(int page, bool open) override;
    void SetMode(int layout, bool forced) override;
    void SlideIn(int layout) override;
    void SlideOut(int layout) override;
    void HideWithPanel(int layout) override;
    void OpenInfoPanel() override;
    void CloseInfoPanel() override;
    void ToggleInfoPanel() override;
    // The inline queries from here on read a field and log nothing, so the game can poll them
    // every frame without burying the commands a test looks for.
    bool IsInfoPanelOpen() override { return m_bPanelOpen; }
    bool IsInfoPanelSliding() override { return m_bPanelSliding; }
    int GetLayout() override { return m_Layout; }
    int GetSlideState() override { return m_SlideState; }
    bool IsTargetPresent() override { return m_bTarget; }
    void SetMainButtonActive(bool on) override;
    void SetMainButtonNormal() override;
    void SetMainButtonAlternate() override;
    void EnableMenuButton(bool on) override;
    void EnableBaseJeuButton(bool on) override;
    void FlashBaseJeuButton() override;
    void SetTargetMode(bool on) override;
    void Suspend() override;
    void Resume() override;
    bool TakeMainButtonClick() override { return Take(m_bMainClick); }
    bool TakeBaseJeuRequest() override { return Take(m_bBaseJeuRequest); }
    bool TakeMenuRequest() override { return Take(m_bMenuRequest); }
    bool TakeCombatRequest() override { return Take(m_bCombatRequest); }
    bool TakeItemSelection(int& page, int& id) override;

    // Reads a request and clears it in one step, so it is reported once: with m_bMenuRequest set
    // to true, the first TakeMenuRequest returns true and the next one false. Setting a flag twice
    // before it is taken still counts as one request. It is static and public because
    // CFakeGameBase uses it too.
    static bool Take(bool& flag) {
        const bool was = flag;
        flag = false;
        return was;
    }

    bool m_bChristian;
    bool m_bPanelOpen = false;
    bool m_bPanelSliding = false;
    int m_Layout = 1;
    int m_SlideState = 1;
    bool m_bTarget = false;
    bool m_bMainClick = false;
    bool m_bBaseJeuRequest = false;
    bool m_bMenuRequest = false;
    bool m_bCombatRequest = false;
    int m_SelectedPage = -1;
    int m_SelectedItem = -1;
    int m_Suspensions = 0;
    // Items per page: id -> state.
    std::map<int, std::map<int, int>> m_Items;
};

class CFakeDocBase final : public CDocBaseLink, public CFakeScreen {
public:
    // The two names differ: log entries begin with "BDoc.", while the process is called "BaseDoc".
    // The game base below does the same with "BJeu" and "BaseJeu".
    explicit CFakeDocBase(CGameLog& log) : CFakeScreen(log, "BDoc", "BaseDoc") {}
    ~CFakeDocBase() override;
    CProcess& GetScreenProcess() override { return m_Process; }
    void ShowScreen() override;
    void HideScreen() override;
    unsigned char RunScreenModal() override;
    void SetFicheActive(int fiche, bool on) override;
    bool Save() override;
    bool Restore(CArchiveReader& reader) override;

    bool m_bSaveFails = false;
};

class CFakeGameBase final : public CGameBaseLink, public CFakeScreen {
public:
    explicit CFakeGameBase(CGameLog& log) : CFakeScreen(log, "BJeu", "BaseJeu") {}
    ~CFakeGameBase() override;
    CProcess& GetScreenProcess() override { return m_Process; }
    void ShowScreen() override;
    void HideScreen() override;
    unsigned char RunScreenModal() override;
    void SelectQuestFiche(unsigned quest) override;
    bool SetBlocTexteActive(unsigned entry, unsigned quest, bool active,
                            BJInfo* situation) override;
    void Show() override;
    void Hide() override;
    bool TakeCloseRequest() override { return CFakeHud::Take(m_bCloseRequest); }
    // Unlike the Take calls, reading the selection does not clear it. The same pointer comes back
    // until m_pSelected is changed.
    const BJInfo* GetSelectedLink() override { return m_pSelected; }
    void ClearSelectedLink() override;
    CRect GetReplayRect() override { return m_ReplayRect; }
    bool Save() override;
    bool Restore(CArchiveReader& reader) override;

    bool m_bTakes = true;
    bool m_bCloseRequest = false;
    // Borrowed, not owned: the entry a test points this at must stay alive as long as it is
    // selected.
    const BJInfo* m_pSelected = nullptr;
    CRect m_ReplayRect{100, 50, 499, 349};
    // Owns its entries, which are deleted with the fake. Each one is a separate allocation, so
    // pointers to them stay valid when the vector grows.
    std::vector<std::unique_ptr<BJInfo>> m_Kept;
};

// Has no process and does not use CFakeScreen, so it keeps its own log reference, which must
// outlive it as well.
class CFakeGameMenu final : public CGameMenuLink {
public:
    explicit CFakeGameMenu(CGameLog& log) : m_Log(log) {}
    int Run(int startScreen, int enableMask) override;
    int GetSavedSlot() override { return m_Slot; }
    CGameLog& m_Log;
    int m_Result = 1;
    int m_Slot = 0;
};

class CFakeHomeScreen final : public CHomeScreenLink {
public:
    // The setup is copied, so a test can inspect what the game passed after the caller's own
    // object is gone.
    CFakeHomeScreen(CGameLog& log, const CHomeScreenSetup& setup) : m_Log(log), m_Setup(setup) {}
    int Execute() override;
    CHomeScreenChoices GetChoices() override { return m_Choices; }
    // The string is converted afresh on each call, so a change to m_SoundDriver shows in the next
    // answer.
    CString GetSoundDriverName() override { return m_SoundDriver.c_str(); }
    CString GetDisplayDeviceName() override { return m_DisplayDevice.c_str(); }
    CGameLog& m_Log;
    CHomeScreenSetup m_Setup;
    int m_ExitCode = 1;
    CHomeScreenChoices m_Choices;
    std::string m_SoundDriver;
    std::string m_DisplayDevice = "display";
};

// The world of a game: the adventure engine's fake services plus the game's own operations, all
// recorded in m_Services.m_Calls.
class CFakeGameWorld final : public CGameWorldLink {
public:
    struct Timer {
        bool m_Active = false;
        double m_Start = 0.0;
        int m_Value = 0;
    };

    // The areas of the scenes, the test area and a few of the tests' own can be entered.
    explicit CFakeGameWorld(const CGameWorldSetup& setup) : m_Setup(setup) {
        // This assignment replaces whatever the services listed before. A test that enters another
        // area, say 12, has to add it first, and m_OnWorld is a good place because it runs before
        // the game uses the world.
        m_Services.m_KnownAreas = {0, 1, 5, 6, 7, 9, 10, 112};
    }
    ~CFakeGameWorld() override;

    CWorldServices& GetServices() override { return m_Services; }
    bool Open() override;
    void Pause() override;
    void Resume() override;
    bool Save() override;
    bool Restore(CArchiveReader& reader) override;
    void SeedRandom(uint32_t seed) override;
    void SeedEntities(uint32_t seed) override;
    void SetRunFlag(bool on) override;
    bool Draw(CImage& screen) override;
    // Viewport and view rectangle are separate values that merely start out equal at 640 by 480;
    // reading one says nothing about the other.
    CWorldViewport GetViewport() override { return m_Viewport; }
    void SetViewport(const CWorldViewport& viewport) override;
    CWorldViewport GetViewRect() override { return m_ViewRect; }
    void SetViewRect(const CWorldViewport& rect) override;
    bool CreateAreaExitCapture(bool flag) override;
    bool CreateFrameCapture(bool flag) override;
    bool CreateModuleExitCapture(bool flag) override;
    // The three capture getters return null while no image is held. The world keeps ownership, so
    // a pointer obtained here dies when that capture is replaced or the world is deleted.
    CImage* GetAreaExitCapture() override { return Capture(m_AreaExit); }
    CImage* GetFrameCapture() override { return Capture(m_Frame); }
    CImage* GetModuleExitCapture() override { return Capture(m_ModuleExit); }
    void RequestFrameCapture() override;
    bool HasModuleChanged() override { return m_bModuleChanged; }
    bool WasPlayerTeleported() override { return m_bTeleported; }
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
    void SetAreaListener(CGameAreaListener* listener) override;
    int GetAreaKind() override { return m_AreaKind; }
    bool GetParentLandscapeID(unsigned& landscape) override;
    bool GetRegionInfo(unsigned area, CString& name, CString& icon) override;
    bool GetModuleID(unsigned& module) override;
    CString GetSpriteFolderName() override { return "Sprites"; }
    bool IsTravelPending() override { return m_bTravelPending; }
    bool FindEntityByName(const char* name) override;
    bool GetEntityNames(int entity, CString& name, CString& typeName) override;
    bool SetEntityArea(int entity, unsigned area, unsigned module) override;
    bool SetEntityModule(int entity, unsigned module) override;
    bool SetEntityFrame(int entity, const CEntityFrame& frame) override;
    bool RefreshEntityPosition(int entity) override;
    bool ResetEntityTime(int entity) override;
    bool SetSceneFlag(int entity, bool on) override;
    bool SwapAlterEgo(unsigned id, bool place) override;
    bool GetMapPosition(int entity, int width, int height, int& x, int& y, int& angle,
                        bool wholeArea) override;
    bool AddGotoWatch(CAnimMarkerCallback* watcher, int entity) override;
    bool RemoveGotoWatch(int watcherId, int entity) override;
    bool GotoBox(int entity, unsigned box, bool run, bool flag) override;
    bool GotoObj(int entity, int target, bool run, bool flag) override;
    bool StopWalk(int entity) override;
    bool OrientToObj(int entity, int target) override;
    bool IsDoorOpen(unsigned door) override;

    // Calls and deletes the goto watchers filed on the entity; the number called.
    int FireGoto(int entity);
    // Adds no prefix, unlike CFakeScreen::Log, and writes to a different list from the screens.
    // The order of a world call relative to a screen call therefore cannot be read from the two
    // lists.
    void Log(const std::string& call) { m_Services.m_Calls.push_back(call); }
    std::vector<std::string> Calls(const std::string& prefix) const {
        return m_Services.Calls(prefix);
    }

    CGameWorldSetup m_Setup;
    CFakeWorld m_Services;
    // These switches act on later calls only, so set them before the game reaches the operation;
    // for one made right after creation, that means in m_OnWorld.
    bool m_bOpens = true;
    bool m_bRestores = true;
    bool m_bSaveFails = false;
    bool m_bModuleChanged = false;
    bool m_bTeleported = false;
    bool m_bTravelPending = false;
    bool m_bPaused = false;
    int m_AreaKind = 1;
    unsigned m_Module = 1;
    // Signed, although GetParentLandscapeID hands out an unsigned number: the starting -1 would
    // become 4294967295 in a 32-bit unsigned, so it has to be told apart before converting.
    int m_ParentLandscape = -1;
    std::map<unsigned, std::pair<std::string, std::string>> m_Regions;
    std::map<int, std::pair<std::string, std::string>> m_Names;
    std::set<std::string> m_EntityNames;
    std::set<unsigned> m_OpenDoors;
    bool m_bMapAnswers = true;
    int m_MapPosition[3] = {0, 0, 0};
    uint32_t m_Seed = 0;
    uint32_t m_EntitySeed = 0;
    // The colour Draw fills the screen with (16-bit pixel).
    uint16_t m_Colour = 0x1234;
    // Not owned, and null until a listener is set, so a test that reports area changes through it
    // needs the game to have registered first.
    CGameAreaListener* m_pListener = nullptr;
    CWorldViewport m_Viewport{0, 0, 640, 480};
    CWorldViewport m_ViewRect{0, 0, 640, 480};
    // Rectangle and level by id, so an id has at most one dark rectangle at a time.
    std::map<int, std::pair<CRect, int>> m_DarkRects;
    // Being in the map and running are separate: a default Timer is inactive with zero start and
    // value.
    std::map<int, Timer> m_Timers;
    // The list owns its watchers: erasing an entry deletes the watcher, and those still waiting
    // are deleted with the world.
    std::vector<std::pair<std::unique_ptr<CAnimMarkerCallback>, int>> m_GotoWatches;
    std::unique_ptr<CMemoryImage> m_AreaExit;
    std::unique_ptr<CMemoryImage> m_Frame;
    std::unique_ptr<CMemoryImage> m_ModuleExit;

private:
    // Lends the image without giving up ownership; an empty unique_ptr gives null.
    static CImage* Capture(const std::unique_ptr<CMemoryImage>& image) { return image.get(); }
    std::unique_ptr<CMemoryImage> MakeCapture(uint16_t colour);
};

// Installs factories that make the fakes above into GetGameLinks() for its lifetime, and keeps
// pointers to the last ones made (owned by the game process). Script files for the interpreter's
// host are taken from m_Scripts.
class CGameLinkFakes {
public:
    CGameLinkFakes();
    ~CGameLinkFakes();
    // Fakes refer to a log by address and report their deletion to one particular object, so a
    // copy with its own log and pointers would miss both.
    CGameLinkFakes(const CGameLinkFakes&) = delete;
    CGameLinkFakes& operator=(const CGameLinkFakes&) = delete;

    // Fakes given this log keep a reference to it, so the game process that owns them must be gone
    // before this object is.
    CGameLog m_Log;
    CFakeAudio m_Audio;
    bool m_bSound = true;
    bool m_bWorldFails = false;
    std::map<std::string, std::string> m_Scripts;
    // Scripted answers for what is made next.
    int m_MenuResult = 1;
    // No pointer to the menu fake is kept below, so its result and slot have to be set here before
    // the menu is made. The defaults of these answers equal those in the fakes themselves.
    int m_MenuSlot = 0;
    int m_HomeExitCode = 1;
    CHomeScreenChoices m_HomeChoices;
    std::string m_HomeSoundDriver;
    std::string m_HomeDisplayDevice = "display";
    // Called on every world made, before the game uses it.
    std::function<void(CFakeGameWorld&)> m_OnWorld;

    // Null until a world is made. After a second one is made this points to the newer, so use
    // m_Worlds to tell them apart.
    CFakeGameWorld* m_pWorld = nullptr;
    std::vector<CFakeGameWorld*> m_Worlds;
    CFakeHud* m_pHud = nullptr;
    CFakeDocBase* m_pDocBase = nullptr;
    CFakeGameBase* m_pGameBase = nullptr;
    CFakeHomeScreen* m_pHome = nullptr;
    // Holds values rather than pointers, so the entries do not depend on m_pHome still being
    // alive.
    std::vector<CHomeScreenSetup> m_HomeSetups;
    // Objects deleted by their owner clear their pointer here.
    void Forget(const void* object);
};

// Gives code that holds no reference, such as a fake being destroyed, a way to the installed
// object. Allow for null, since a fake can also be built by hand with just a log.
CGameLinkFakes* GetCurrentGameLinkFakes();
