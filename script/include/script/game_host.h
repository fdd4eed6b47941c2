#pragma once

#include "script/script_host.h"

class CAEngine;
class CAudioServices;
class CWorldServices;
class SrvEvt;

// The script host of a running game: every registered external acts on the adventure engine, its
// event server and the world; the EVENTS, DIALOG and COMBATS sections of each script file become
// the engine's events, dialogs, fights and combats, filed at the file's scope. The game process
// derives from it for the interpreter's other requests.
class CGameScriptHost : public CScriptHost {
public:
    // The sound system may be missing (no sound): the stream queries then answer 0.
    CGameScriptHost(CAEngine& engine, CWorldServices& world, CAudioServices* audio);

    uint32_t CallExternal(const CExternal& external, int scope,
                          std::span<const CExternalArg> args) override;
    bool BuildScopeObjects(CInterp& interp, int scope, const CScriptParser& parser) override;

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

    // Whether a registration row has a handler (every row has one).
    static bool HasHandler(int row);

protected:
    CAEngine& m_Engine;
    CWorldServices& m_World;
    CAudioServices* m_pAudio;
    // The engine's event server when it is the game's own (the builders and the event
    // externals need it); none with another server.
    SrvEvt* m_pServer;
};
