#pragma once

#include "script/script_host.h"

#include <memory>

class CAEngine;
class CAudioServices;
class CWorldServices;
class SrvEvt;
struct CWatchBook;

// The script host of a running game: every registered external acts on the adventure engine, its
// event server and the world; the EVENTS, DIALOG and COMBATS sections of each script file become
// the engine's events, dialogs, fights and combats, filed at the file's scope; the waits and the
// sequences ask the engine, the world and the sound streams.
class CGameScriptHost : public CScriptHost {
public:
    // The sound system may be missing (no sound): the stream queries then answer 0.
    CGameScriptHost(CAEngine& engine, CWorldServices& world, CAudioServices* audio);
    ~CGameScriptHost() override;

    uint32_t CallExternal(const CExternal& external, int scope,
                          std::span<const CExternalArg> args) override;
    bool BuildScopeObjects(CInterp& interp, int scope, const CScriptParser& parser) override;

    // The FIGHT statement: the engine selects the fight's combat of that opponent.
    void StartFight(uint32_t fight, uint32_t opponent) override;
    // What the handlers and waits ask of the engine.
    bool GetCombatResult(uint32_t combat, uint32_t* count) override;
    bool IsOrientDone(uint32_t entity) override;
    bool IsCommentRunning() override;
    bool FindEvent(uint32_t id, uint32_t* count, bool* commentShown) override;
    bool TestDialog(uint32_t dialog, int topic, uint32_t subject, uint32_t* count) override;
    int32_t GetCurrentArea() override;
    bool OpenQuest(unsigned quest, bool paladin, bool questFlag) override;
    void EnterArea(uint32_t area) override;
    void OpenChapter(unsigned chapter) override;
    void CloseChapter() override;
    void LockPlayer(bool lock) override;
    bool IsPlayerExitPending() override;
    // Either streamed-sound slot playing; never without sound or streaming.
    bool IsStreamPlaying() override;
    // A wait's watcher reaches the world wrapped in a callback that the world owns; the host
    // keeps the watcher until the callback fires, the world drops it or the wait removes it. A
    // removal lets the watcher go first, then has the world delete the callbacks of its id.
    bool AddStateWatch(CSyncWatcher* watcher, uint32_t entity) override;
    void RemoveStateWatch(CSyncWatcher* watcher, uint32_t entity) override;
    bool AddPulseWatch(CSyncWatcher* watcher, uint32_t entity) override;
    void RemovePulseWatch(CSyncWatcher* watcher, uint32_t entity) override;
    bool AddGotoWatch(CSyncWatcher* watcher, uint32_t entity) override;
    void RemoveGotoWatch(CSyncWatcher* watcher, uint32_t entity) override;
    bool AddFXCallback(CSyncWatcher* watcher) override;
    void RemoveFXCallback(CSyncWatcher* watcher, uint32_t effect) override;

    // Whether a registration row has a handler (every row has one).
    static bool HasHandler(int row);

protected:
    CAEngine& m_Engine;
    CWorldServices& m_World;
    CAudioServices* m_pAudio;
    // The engine's event server when it is the game's own (the builders and the event
    // externals need it); none with another server.
    SrvEvt* m_pServer;
    // The watchers filed with the world, by the number of their callback. Shared with the
    // callbacks (weakly) so that a callback outliving the host touches nothing.
    std::shared_ptr<CWatchBook> m_pWatches;

private:
    // Hands the world a callback for the watcher through `add`; the book keeps the watcher when
    // the world takes it.
    template <typename Add> bool File(CSyncWatcher* watcher, Add add);
    void Forget(CSyncWatcher* watcher);
};
