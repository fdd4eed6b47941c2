#pragma once

#include "foundation/string.h"
#include "foundation/wstring.h"
#include "gfx2d/rect.h"

#include <cstdint>
#include <memory>

class BJInfo;
class CAEngine;
class CAnimMarkerCallback;
class CArchiveReader;
class CAudioServices;
class CImage;
class CProcess;
class CScriptHost;
class CWorldServices;
struct CEntityFrame;

// The game process sits below the world, the widget toolkit and the front end, which all use the
// shell's process list. It reaches them through the abstract classes of this header; the program
// installs their factories at start-up (GetGameLinks) and tests install recording fakes. Without
// a factory the part it makes does not exist: no world, no head-up display, no home screen.

// What every front-end screen held by the game process offers: its process and the toolkit's own
// show (added to the process list), hide (removed from it) and modal run.
class CGameScreenLink {
public:
    virtual ~CGameScreenLink() = default;
    virtual CProcess& GetScreenProcess() = 0;
    virtual void ShowScreen() = 0;
    virtual void HideScreen() = 0;
    virtual unsigned char RunScreenModal() = 0;
};

// The head-up display of a game ("c6jeu", "c8jeu", "p6jeu", "p8jeu"). Pages are the inventory
// kinds (0 objects, 1 clues, 2 destinations).
class CHeadUpDisplayLink : public CGameScreenLink {
public:
    // Slide states of the display.
    enum : int { kShown = 0, kHidden = 1, kShowing = 2, kHiding = 3 };
    // The explore, target and combat layouts.
    static constexpr int kExploreLayout = 1;
    static constexpr int kTargetLayout = 4;
    static constexpr int kCombatLayout = 5;

    virtual void SetSpriteDirs(const char* first, const char* second) = 0;
    virtual void SetIconDirs(const char* first, const char* second) = 0;
    virtual void SetExploreBackdrop(const char* name, const char* key) = 0;
    virtual void SetBackdropNames(const char* name, const char* prefix) = 0;

    virtual void AddItem(int page, const char* iconName, int id, int state,
                         const CWString& text) = 0;
    // As AddItem, announced on the notification bar.
    virtual void AddNewItem(int page, const char* iconName, int id, int state,
                            const CWString& text) = 0;
    virtual void RemoveItem(int page, int id) = 0;
    virtual void SetItemState(int page, int id, int state) = 0;
    // -1 clears every page.
    virtual void ClearPage(int page) = 0;
    virtual void SelectPage(int page, bool open) = 0;

    virtual void SetMode(int layout, bool forced) = 0;
    virtual void SlideIn(int layout) = 0;
    virtual void SlideOut(int layout) = 0;
    virtual void HideWithPanel(int layout) = 0;
    virtual void OpenInfoPanel() = 0;
    virtual void CloseInfoPanel() = 0;
    virtual void ToggleInfoPanel() = 0;
    // Shown or showing.
    virtual bool IsInfoPanelOpen() = 0;
    // Showing or hiding.
    virtual bool IsInfoPanelSliding() = 0;
    virtual int GetLayout() = 0;
    virtual int GetSlideState() = 0;
    // A target is in reach (the target layout).
    virtual bool IsTargetPresent() = 0;

    virtual void SetMainButtonActive(bool on) = 0;
    virtual void SetMainButtonNormal() = 0;
    virtual void SetMainButtonAlternate() = 0;
    virtual void EnableMenuButton(bool on) = 0;
    virtual void EnableBaseJeuButton(bool on) = 0;
    virtual void FlashBaseJeuButton() = 0;
    virtual void SetTargetMode(bool on) = 0;

    virtual void Suspend() = 0;
    virtual void Resume() = 0;

    // One-shot requests: true once, then cleared.
    virtual bool TakeMainButtonClick() = 0;
    virtual bool TakeBaseJeuRequest() = 0;
    virtual bool TakeMenuRequest() = 0;
    virtual bool TakeCombatRequest() = 0;
    // Both -1 when nothing was applied.
    virtual bool TakeItemSelection(int& page, int& id) = 0;
};

// The documentation database.
class CDocBaseLink : public CGameScreenLink {
public:
    virtual void SetFicheActive(int fiche, bool on) = 0;
    // Writes the section "BDoc" into the open save.
    virtual bool Save() = 0;
    virtual bool Restore(CArchiveReader& reader) = 0;
};

// The game database, whose entries replay the situation they were unlocked in.
class CGameBaseLink : public CGameScreenLink {
public:
    virtual void SelectQuestFiche(unsigned quest) = 0;
    // True: the base keeps the situation. False: it stays the caller's.
    virtual bool SetBlocTexteActive(unsigned entry, unsigned quest, bool active,
                                    BJInfo* situation) = 0;
    // The base's own show and hide while it is listed as a process.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool TakeCloseRequest() = 0;
    // The situation of the link the player chose, null while none is pending.
    virtual const BJInfo* GetSelectedLink() = 0;
    virtual void ClearSelectedLink() = 0;
    // The screen rectangle of the replay picture widget.
    virtual CRect GetReplayRect() = 0;
    // Writes the section "BJeu" into the open save.
    virtual bool Save() = 0;
    virtual bool Restore(CArchiveReader& reader) = 0;
};

// The in-game menu. Run's results: 4 documentation base, 8 saved, 16 quit, others resume.
class CGameMenuLink {
public:
    enum : int { kDocumentation = 4, kSaved = 8, kQuit = 16 };
    virtual ~CGameMenuLink() = default;
    virtual int Run(int startScreen, int enableMask) = 0;
    // The slot the save screen wrote (after result 8).
    virtual int GetSavedSlot() = 0;
};

// What the home screen is made with.
struct CHomeScreenSetup {
    int m_Profile = 1;
    bool m_bAccelerated = true;
    bool m_bStereoInverted = false;
    bool m_bShadows = false;
    bool m_bWarpCache = true;
    bool m_bLargeScreen = false;
    bool m_bGameStarted = false;
    int m_VoicesLevel = 100;
    int m_VoiceLanguage = 0;
    int m_TextLanguage = 0;
    bool m_bLanguageOption = false;
};

// What the home screen hands back after its run.
struct CHomeScreenChoices {
    int m_Profile = 1;
    // 1 = the Christian side.
    int m_Side = 0;
    bool m_bLargeScreen = false;
    bool m_bAccelerated = true;
    bool m_bStereoInverted = false;
    bool m_bShadows = false;
    bool m_bWarpCache = true;
    int m_SaveSlot = -1;
    int m_SoundDriver = -1;
    int m_VoicesLevel = 100;
};

// The home-screen controller ("Accueil"): run modally, it answers 1 quit, 2 new game,
// 3 continue, 4 load.
class CHomeScreenLink {
public:
    enum : int { kQuit = 1, kNewGame = 2, kContinue = 3, kLoad = 4 };
    virtual ~CHomeScreenLink() = default;
    virtual int Execute() = 0;
    virtual CHomeScreenChoices GetChoices() = 0;
    // Empty when none was chosen.
    virtual CString GetSoundDriverName() = 0;
    virtual CString GetDisplayDeviceName() = 0;
};

// The decor manager's three callbacks, filed once for every area.
class CGameAreaListener {
public:
    virtual ~CGameAreaListener() = default;
    // Before the current area is left for another one.
    virtual void OnAreaExit(unsigned destination, bool toLandscape) = 0;
    // After every area entry.
    virtual void OnAreaEntered(unsigned area, unsigned entryBox) = 0;
    // After the entry into a landscape (not a ZI).
    virtual void OnLandscapeEntered(unsigned entryBox) = 0;
};

// A rectangle of the screen the world draws into: origin and size in pixels.
struct CWorldViewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const CWorldViewport&) const = default;
};

// What the world is built from.
struct CGameWorldSetup {
    CString m_DecorScripts;
    CString m_DecorModules;
    CString m_Objects;
    CString m_Panoramas;
    CString m_Sound;
    CString m_AutomatonFile;
    int m_ShadowMode = 1;
    bool m_bWarpCache = false;
    bool m_bSoftBilinear = false;
    int m_Last = 0;
};

// The world of one game as its game process drives it, beyond what the adventure engine asks of
// it (GetServices). Entity -1 is the controlled character.
class CGameWorldLink {
public:
    static constexpr int kAreaKindZI = 3;

    virtual ~CGameWorldLink() = default;
    virtual CWorldServices& GetServices() = 0;

    // Life.
    virtual bool Open() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Writes the section "Eng" into the open save.
    virtual bool Save() = 0;
    virtual bool Restore(CArchiveReader& reader) = 0;
    // The modules' presence and sound rolls: every module loaded from then on takes its seed
    // from this one.
    virtual void SeedRandom(uint32_t seed) = 0;
    // The entities' random transitions and sounds, which every world of the game shares.
    virtual void SeedEntities(uint32_t seed) = 0;
    virtual void SetRunFlag(bool on) = 0;

    // Drawing: the world of the current camera into the screen, through the viewport.
    virtual bool Draw(CImage& screen) = 0;
    virtual CWorldViewport GetViewport() = 0;
    virtual void SetViewport(const CWorldViewport& viewport) = 0;
    virtual CWorldViewport GetViewRect() = 0;
    virtual void SetViewRect(const CWorldViewport& rect) = 0;
    // The three screen captures: the last frame before an area exit, the first frame after an
    // entry (made when requested), the last frame before a module change.
    virtual bool CreateAreaExitCapture(bool flag) = 0;
    virtual bool CreateFrameCapture(bool flag) = 0;
    virtual bool CreateModuleExitCapture(bool flag) = 0;
    virtual CImage* GetAreaExitCapture() = 0;
    virtual CImage* GetFrameCapture() = 0;
    virtual CImage* GetModuleExitCapture() = 0;
    virtual void RequestFrameCapture() = 0;
    // The object manager's flags of the last step.
    virtual bool HasModuleChanged() = 0;
    virtual bool WasPlayerTeleported() = 0;
    // The darkened rectangles drawn over the world (level 0..255 of darkening).
    virtual bool AddDarkRect(int id, const CRect& rect, int level) = 0;
    virtual bool RemoveDarkRect(int id) = 0;
    // False when there is none with that id.
    virtual bool GetDarkRect(int id, CRect& rect) = 0;

    // Camera and timers (milliseconds).
    virtual bool LockCamera() = 0;
    virtual bool RetargetCamera(bool immediate) = 0;
    virtual bool AddTimer(int id) = 0;
    virtual bool StartTimer(int id) = 0;
    virtual bool StopTimer(int id) = 0;
    virtual bool IsTimerActive(int id) = 0;
    virtual int GetTimerValue(int id) = 0;
    virtual bool DeleteTimer(int id) = 0;

    // Decor manager.
    virtual void SetAreaListener(CGameAreaListener* listener) = 0;
    virtual int GetAreaKind() = 0;
    virtual bool GetParentLandscapeID(unsigned& landscape) = 0;
    virtual bool GetRegionInfo(unsigned area, CString& name, CString& icon) = 0;
    virtual bool GetModuleID(unsigned& module) = 0;

    // Object manager.
    // The folder name of the object sprites (joined to the objects folder by the caller).
    virtual CString GetSpriteFolderName() = 0;
    virtual bool IsTravelPending() = 0;
    virtual bool FindEntityByName(const char* name) = 0;
    virtual bool GetEntityNames(int entity, CString& name, CString& typeName) = 0;
    virtual bool SetEntityArea(int entity, unsigned area, unsigned module) = 0;
    virtual bool SetEntityModule(int entity, unsigned module) = 0;
    virtual bool SetEntityFrame(int entity, const CEntityFrame& frame) = 0;
    virtual bool RefreshEntityPosition(int entity) = 0;
    virtual bool ResetEntityTime(int entity) = 0;
    virtual bool SetSceneFlag(int entity, bool on) = 0;
    virtual bool SwapAlterEgo(unsigned id, bool place) = 0;
    // The entity's place on a map picture of that size; the heading in degrees.
    virtual bool GetMapPosition(int entity, int width, int height, int& x, int& y, int& angle,
                                bool wholeArea) = 0;
    // Movement: the watcher is called once the walk ends; the world owns it from the call on.
    virtual bool AddGotoWatch(CAnimMarkerCallback* watcher, int entity) = 0;
    virtual bool RemoveGotoWatch(int watcherId, int entity) = 0;
    virtual bool GotoBox(int entity, unsigned box, bool run, bool flag) = 0;
    virtual bool GotoObj(int entity, int target, bool run, bool flag) = 0;
    virtual bool StopWalk(int entity) = 0;
    virtual bool OrientToObj(int entity, int target) = 0;
    virtual bool IsDoorOpen(unsigned door) = 0;
};

struct CDeviceContext;

// The factories the program installs. Each answers null when it cannot make its part.
struct CGameLinks {
    std::unique_ptr<CGameWorldLink> (*CreateWorld)(const CGameWorldSetup& setup) = nullptr;
    // The sound services of the adventure engine; null when sound is off.
    CAudioServices* (*GetAudioServices)() = nullptr;
    // The interpreter's host over the engine and the world (the script externals).
    std::unique_ptr<CScriptHost> (*CreateScriptHost)(CAEngine& engine,
                                                     CGameWorldLink& world) = nullptr;
    std::unique_ptr<CHeadUpDisplayLink> (*CreateHeadUpDisplay)(const char* templateName,
                                                               CAEngine& engine,
                                                               bool christian) = nullptr;
    std::unique_ptr<CDocBaseLink> (*CreateDocBase)(const char* folder, bool christian,
                                                   const char* fontName, int fontSize,
                                                   bool transitions, bool allOpen) = nullptr;
    std::unique_ptr<CGameBaseLink> (*CreateGameBase)(const char* folder, bool christian,
                                                     const char* fontName, int fontSize,
                                                     bool transitions, bool allOpen) = nullptr;
    std::unique_ptr<CGameMenuLink> (*CreateGameMenu)(int profile, bool christian) = nullptr;
    std::unique_ptr<CHomeScreenLink> (*CreateHomeScreen)(const CHomeScreenSetup& setup) = nullptr;
    // The screen's text context for the game's subtitles and pause text; the platform's when
    // not set.
    CDeviceContext* (*GetScreenDC)() = nullptr;
    void (*ReleaseScreenDC)(CDeviceContext* dc) = nullptr;
};

CGameLinks& GetGameLinks();
