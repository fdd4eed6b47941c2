#pragma once

#include "adventure/bj_info.h"
#include "adventure/marker_watch.h"
#include "foundation/catalog.h"
#include "foundation/process.h"
#include "foundation/string.h"
#include "foundation/wstring.h"
#include "gfx2d/screen_transition.h"
#include "shell/game_links.h"
#include "shell/icons_database.h"
#include "shell/iris_transition.h"

#include <array>
#include <cstdint>
#include <memory>

class CAEngine;
class CInterp;
class CMapScreen;
class CScriptHost;
class CSoundBankPort;
class CSoundVoicePort;
class CTextDrawBox;
class SrvEvt;

// The process that plays one game: it owns the world of the current module, the adventure
// engine, the narrative interpreter, the head-up display, the two databases, the icons database
// with its three catalogs, a small sound bank and the map screen. Stepped and drawn once a
// frame; it removes itself (Run answers 2) when the game ends.
class CGame : public CProcess, public CGameAreaListener, public CMarkerOwner {
public:
    // Play states.
    enum : int {
        kPlay = 0,
        kIntro = 1,
        kEpilogue = 2,
        kGameOver = 3,
        kReplay = 4,
        kGameBase = 5,
        kEnding = 6,
    };
    // Sub-states of the game-over and ending states.
    enum : int {
        kGameOverBlack = 0,
        kGameOverScene = 1,
        kGameOverWait = 3,
        kGameOverWhite = 4,
        kGameOverToWhite = 5,
        kGameOverToBlack = 6,
        kEndingFade = 7,
        kEndingDone = 8,
    };
    // Draw modes.
    enum : int { kDrawWorld = 0, kDrawReplay = 1, kDrawWhite = 3, kDrawBlack = 4 };

    // Hero and the character he talks to in the scenes.
    static constexpr int kHero = 425;
    static constexpr int kFriend = 424;
    static constexpr uint32_t kNone = 0x08888888u;

    // A new game.
    CGame(int quest, int chapter, bool christian, int shadowMode, bool warpCache, bool softBilinear,
          bool intro, bool epilogue, int voicesLevel, int moviesVolume);
    // A saved game: slot 0 is the autosave.
    CGame(int slot, bool celtic, bool autosave, int shadowMode, bool warpCache, bool softBilinear,
          bool epilogue, int voicesLevel, int moviesVolume);
    ~CGame() override;
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    bool Begin() override;
    int Run() override;
    bool Draw() override;
    bool OnKeyUp(int keyIndex, int character, int modifiers) override;
    bool OnKeyDown(int keyIndex, int character, int modifiers) override;
    bool OnLButtonUp(int x, int y, int flags) override;
    bool OnRButtonUp(int x, int y, int flags) override;
    bool Activate(bool active) override;

    // Interpreter hooks.
    bool OnQuestBegin(unsigned quest, unsigned disc);
    bool RequestDisc(unsigned disc);

    // Frame run.
    int StepInterpreter();
    void DrainItemMessages();
    void DrainDocMessages();
    void DrainJeuMessages();
    void StartColourFade(int red, int green, int blue);
    void RunMenu();
    void PlayMovie(const char* name, bool localised);

    // Input, areas, map, saving.
    void OpenInfoPanelRequest();
    void SaveGame(int slot, bool autosave);
    void OnAreaExit(unsigned destination, bool toLandscape) override;
    void OnAreaEntered(unsigned area, unsigned entryBox) override;
    void OnLandscapeEntered(unsigned entryBox) override;
    void OnHorseMarker();
    bool OnMarker(int code) override;
    void RefreshDestinations();
    void ResetDestinations();
    void SetMapArea(unsigned area);
    bool UpdateMapPosition();
    void ShowMap();

    // Scripted scenes.
    bool StartIntro();
    bool StepIntro();
    bool OnIntroGoto();
    bool StartEpilogue();
    bool StepEpilogue();
    bool StartGameOver();
    bool StepGameOver();
    void EndScene();

    // Game database and replay.
    void OpenGameDatabase();
    void CloseGameDatabase();
    bool StartReplay(const BJInfo& situation);
    bool StepReplay();
    void EndReplay();

    // What the tests and the program read.
    int GetState() const { return m_State; }
    int GetSubState() const { return m_SubState; }
    int GetDrawMode() const { return m_DrawMode; }
    int GetSide() const { return m_Side; }
    bool IsPaused() const { return m_bPause; }
    CAEngine* GetEngine() const { return m_pEngine.get(); }
    CInterp* GetInterp() const { return m_pInterp.get(); }
    CGameWorldLink* GetWorld() const { return m_pWorld.get(); }
    CHeadUpDisplayLink* GetHud() const { return m_pHud.get(); }
    CGameBaseLink* GetGameBase() const { return m_pBaseJeu.get(); }
    CDocBaseLink* GetDocBase() const { return m_pBaseDoc.get(); }
    CMapScreen* GetMapScreen() const { return m_pMap.get(); }
    CGameWorldLink* GetReplayWorld() const { return m_pReplayWorld.get(); }
    CAEngine* GetReplayEngine() const { return m_pReplayEngine.get(); }

    // Position.
    int m_Quest = 0;
    int m_Chapter = 0;
    int m_Side = 0;

    // Input.
    bool m_bRunKey = false;
    bool m_bPause = false;
    // Horse and map.
    bool m_bMountPending = false;
    bool m_bHoldingHorse = false;
    bool m_bLeftZI = false;
    // Saving.
    bool m_bSaveRequest = false;
    int m_RequestedSlot = 0;
    // Sound.
    int m_VoicesLevel = 100;
    int m_MoviesVolume = 100;
    // Areas.
    int m_LastArea = -1;
    // Transitions.
    CScreenTransition m_Transition;
    bool m_bCaptureFade = false;
    bool m_bCaptureFadeRequest = false;
    bool m_bPanoramaFade = false;
    CIrisTransition m_Iris;
    bool m_bIris = false;
    double m_TimeMark = 0.0;
    CString m_SubtitleFont;
    int m_SubtitleFontSize = 0;
    // Flow.
    bool m_bEpilogue = false;
    int m_State = kPlay;
    int m_SubState = 0;
    bool m_bResuming = false;
    bool m_bReplayEnded = false;
    BJInfo m_ReplaySituation;
    // The second of the clock at the start of the game: the seed of its rolls and of a replay's.
    uint32_t m_RandomSeed = 0;
    // HUD control.
    bool m_bMenuEnabled = true;
    bool m_bPanelLocked = false;
    bool m_bDialogueMode = false;
    bool m_bPlainEntry = false;
    bool m_bQuestStarted = false;
    bool m_bFirstBegin = true;
    bool m_bClick = false;
    bool m_bEngineHold = false;
    // Scenes.
    std::array<bool, 16> m_Scene{};
    uint32_t m_LastFightKey = 0;
    uint32_t m_SceneStep = 0;
    uint32_t m_PendingLine = kNone;
    uint32_t m_NextLine = kNone;
    uint32_t m_GameOverRow = 0;
    bool m_bGameOverWaiting = false;
    bool m_bLastPair = false;
    bool m_bFadeRunning = false;
    int m_DrawMode = kDrawWorld;
    // Texts 301, 509 and 510 of "Tales.cat".
    CWString m_PauseText;
    CWString m_DiscText1;
    CWString m_DiscText2;
    // Stored map position of a resumed game.
    int m_StoredMap[3] = {0, 0, 0};
    // The resumed save's header could be read.
    bool m_bSaveReadable = false;

private:
    void CommonStart(int voicesLevel, int moviesVolume, bool epilogue);
    bool CreateWorld(int shadowMode, bool warpCache, bool softBilinear);
    std::unique_ptr<CAEngine> MakeEngine(CGameWorldLink& world);
    // The world's and the event server's generators from the game's seed.
    void SeedRolls(CGameWorldLink& world, CAEngine& engine) const;
    bool CreateInterpreter(unsigned side, bool restore);
    void FileHooks();
    bool CreateDatabases(bool restore);
    bool CreateHud();
    void SetHudFolders();
    CString HudTemplate() const;
    CString IconsFile(bool christian) const;
    CString CatalogsFolder() const;
    void ShowPointer(bool visible);
    void PauseAll();
    void ResumeAll();
    void IconText(int kind, uint32_t item, CString& icon, CWString& text) const;
    void PlayVoice(CSoundVoicePort* voice);
    void DrawSubtitle(CImage& screen);
    void PostLine(uint32_t line);
    bool LineRunning() const;
    uint32_t Published(int slot) const;
    void WatchHorse(int entity, const char* marker, int code);
    void DropReplay();
    void SetStoredMapPosition();
    int EndIntro();
    SrvEvt& Server() const;
    bool SetEventActive(unsigned event, bool active);
    void WatchIntroGoto();
    void AddSceneCharacters();

    CGameWorldSetup m_WorldSetup;
    std::unique_ptr<CGameWorldLink> m_pWorld;
    std::unique_ptr<CGameWorldLink> m_pReplayWorld;
    std::unique_ptr<CAEngine> m_pEngine;
    std::unique_ptr<CAEngine> m_pReplayEngine;
    std::unique_ptr<CScriptHost> m_pHost;
    std::unique_ptr<CScriptHost> m_pReplayHost;
    std::unique_ptr<CInterp> m_pInterp;
    std::unique_ptr<CInterp> m_pReplayInterp;
    bool m_bBegun = false;
    std::unique_ptr<CHeadUpDisplayLink> m_pHud;
    std::unique_ptr<CIconsDatabase> m_pIcons;
    std::array<std::unique_ptr<CCatalog>, 3> m_IconCatalogs;
    std::unique_ptr<CDocBaseLink> m_pBaseDoc;
    std::unique_ptr<CGameBaseLink> m_pBaseJeu;
    CProcess* m_pMouse = nullptr;
    std::unique_ptr<CSoundBankPort> m_pBank;
    CSoundVoicePort* m_Voices[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<CMapScreen> m_pMap;
    CString m_DiscNumber;
    // The subtitle laid out for this frame's draw.
    std::unique_ptr<CTextDrawBox> m_pSubtitle;
    // The watchers the game hands to the world hold this; it dies with the game.
    std::shared_ptr<CGame*> m_Token = std::make_shared<CGame*>(this);
};
