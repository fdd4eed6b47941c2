#pragma once

#include "script/game_hook.h"
#include "script/script_host.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// A script host that records what the interpreter asks of the game and answers from tables the
// test fills. Watchers stay registered until the test fires them.
class CRecordingScriptHost : public CScriptHost {
public:
    struct Call {
        std::string name; // "DOM.NAME"
        bool command = false;
        int scope = 0;
        std::vector<uint32_t> values;
        std::vector<std::string> texts; // empty for arguments that are not strings
    };
    struct Watch {
        std::string kind; // "state", "pulse", "goto", "fx"
        CSyncWatcher* watcher;
        uint32_t target;
    };

    ~CRecordingScriptHost() override;

    uint32_t CallExternal(const CExternal& external, int scope,
                          std::span<const CExternalArg> args) override;
    bool ReadScriptFile(const std::string& path, std::string& text) override;
    bool BuildScopeObjects(CInterp& interp, int scope, const CScriptParser& parser) override;
    void StartFight(uint32_t fight, uint32_t opponent) override;
    bool GetCombatResult(uint32_t combat, uint32_t* count) override;
    bool IsOrientDone(uint32_t entity) override;
    bool IsCommentRunning() override { return m_bCommentRunning; }
    bool FindEvent(uint32_t id, uint32_t* count, bool* commentShown) override;
    bool TestDialog(uint32_t dialog, int topic, uint32_t subject, uint32_t* count) override;
    int32_t GetCurrentArea() override { return m_CurrentArea; }
    bool OpenQuest(unsigned quest, bool paladin, bool questFlag) override;
    void EnterArea(uint32_t area) override;
    void OpenChapter(unsigned chapter) override;
    void CloseChapter() override;
    void LockPlayer(bool lock) override;
    bool IsPlayerExitPending() override;
    bool AddStateWatch(CSyncWatcher* watcher, uint32_t entity) override;
    void RemoveStateWatch(CSyncWatcher* watcher, uint32_t entity) override;
    bool AddPulseWatch(CSyncWatcher* watcher, uint32_t entity) override;
    void RemovePulseWatch(CSyncWatcher* watcher, uint32_t entity) override;
    bool AddGotoWatch(CSyncWatcher* watcher, uint32_t entity) override;
    void RemoveGotoWatch(CSyncWatcher* watcher, uint32_t entity) override;
    bool AddFXCallback(CSyncWatcher* watcher) override;
    void RemoveFXCallback(CSyncWatcher* watcher, uint32_t effect) override;
    bool IsStreamPlaying() override { return m_bStreamPlaying; }

    // Calls the first registered watcher of that kind and target, then deletes it, as the world
    // does; false when there is none.
    bool Fire(const std::string& kind, uint32_t target);
    int CountWatches(const std::string& kind, uint32_t target) const;

    std::vector<Call> m_Calls;
    std::vector<std::string> m_Log; // engine and world requests, in order
    std::map<std::string, std::string> m_Files;
    // Results of expression externals by "DOM.NAME"; absent names answer 0.
    std::map<std::string, std::function<uint32_t(const Call&)>> m_Results;
    struct Event {
        uint32_t count = 0;
        bool commentShown = false;
    };
    std::map<uint32_t, Event> m_Events;
    std::map<std::string, uint32_t> m_Dialogs; // "id/topic/subject" -> count
    struct Combat {
        bool done = false;
        uint32_t count = 0;
    };
    std::map<uint32_t, Combat> m_Combats;
    std::map<uint32_t, bool> m_OrientDone;
    std::vector<uint32_t> m_KnownEntities; // entities that accept watchers
    std::vector<Watch> m_Watches;
    bool m_bCommentRunning = false;
    int m_ExitPendingCalls = 0; // answers true to this many more questions
    bool m_bStreamPlaying = false;
    bool m_bRefuseBuild = false;
    bool m_bRefuseDecor = false; // OpenQuest answers that the decor did not load
    int32_t m_CurrentArea = 0;
    int m_PlayerLock = 0;

private:
    bool Add(const char* kind, CSyncWatcher* watcher, uint32_t target);
    void Remove(const char* kind, CSyncWatcher* watcher, uint32_t target);
};
