#pragma once

#include "script/external.h"

#include <cstdint>
#include <span>
#include <string>

class CExternal;
class CInterp;
class CScriptParser;
class CSyncWatcher;

// Everything the interpreter asks of the rest of the game: the externals' handlers, the adventure
// engine, the world's object manager and the sound streams. The game installs one; tests use the
// recording fake. Defaults answer as an empty game would.
class CScriptHost {
public:
    virtual ~CScriptHost() = default;

    // The handler of a registered external (CExternal::GetIndex is its registration row). The
    // result of a command is ignored.
    virtual uint32_t CallExternal(const CExternal& external, int scope,
                                  std::span<const CExternalArg> args);

    // The whole text of a script file (path relative to the data roots); false when unreadable.
    virtual bool ReadScriptFile(const std::string& path, std::string& text);

    // Builds the engine objects of a file's EVENTS, dialog, COMBATS and fight material, filed at
    // the scope; false fails the load.
    virtual bool BuildScopeObjects(CInterp& interp, int scope, const CScriptParser& parser);

    // Adventure engine.
    virtual void StartFight(uint32_t fight, uint32_t opponent);
    // The combat's Done flag, with its completion count.
    virtual bool GetCombatResult(uint32_t combat, uint32_t* count);
    virtual bool IsOrientDone(uint32_t entity);
    virtual bool IsCommentRunning();
    // The event's completion count and whether its comment is still shown; false when unknown.
    virtual bool FindEvent(uint32_t id, uint32_t* count, bool* commentShown);
    virtual bool TestDialog(uint32_t dialog, int topic, uint32_t subject, uint32_t* count);
    virtual int32_t GetCurrentArea();
    // Opens the quest in the engine; false when its decor could not be loaded or, with the quest
    // flag, its test area could not be entered. The interpreter then warns that the decor cannot
    // be loaded and the quest header fails to load.
    virtual bool OpenQuest(unsigned quest, bool paladin, bool questFlag);
    virtual void EnterArea(uint32_t area);
    virtual void OpenChapter(unsigned chapter);
    virtual void CloseChapter();

    // World: the controlled character's lock counter, its scripted exits, and the watchers of the
    // synchronisation waits. An accepted watcher belongs to the world until it is called or
    // removed; removal names the watcher itself.
    virtual void LockPlayer(bool lock);
    virtual bool IsPlayerExitPending();
    virtual bool AddStateWatch(CSyncWatcher* watcher, uint32_t entity);
    virtual void RemoveStateWatch(CSyncWatcher* watcher, uint32_t entity);
    virtual bool AddPulseWatch(CSyncWatcher* watcher, uint32_t entity);
    virtual void RemovePulseWatch(CSyncWatcher* watcher, uint32_t entity);
    virtual bool AddGotoWatch(CSyncWatcher* watcher, uint32_t entity);
    virtual void RemoveGotoWatch(CSyncWatcher* watcher, uint32_t entity);
    virtual bool AddFXCallback(CSyncWatcher* watcher);
    virtual void RemoveFXCallback(CSyncWatcher* watcher, uint32_t effect);

    // Sound: one of the two streamed-sound slots is playing.
    virtual bool IsStreamPlaying();
};
