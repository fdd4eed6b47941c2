/*
 * Plays the game's side for a script under test, recording what the script asks for and answering
 * from maps the test fills. External calls go to m_Calls with their arguments, while many other
 * requests are written to m_Log as text. Watchers accepted by Add belong to this host from then
 * on, and leave through Fire, Remove or the destructor, each of which deletes them. A test
 * triggers a waiting script by calling Fire with the kind and target of its watch.
 */
#include "testing/script_host_fake.h"

#include <algorithm>

CRecordingScriptHost::~CRecordingScriptHost() {
    for (Watch& watch : m_Watches) delete watch.watcher;
}

uint32_t CRecordingScriptHost::CallExternal(const CExternal& external, int scope,
                                            std::span<const CExternalArg> args) {
    Call call;
    call.name = std::string(external.GetDomainName()) + "." + external.GetName();
    call.command = external.IsCommand();
    call.scope = scope;
    for (const CExternalArg& arg : args) {
        call.values.push_back(arg.value);
        // A null text is stored as an empty string, which keeps texts and values the same length.
        call.texts.push_back(arg.text ? arg.text : "");
    }
    m_Calls.push_back(call);
    // Commands return 0 before m_Results is consulted, so a result registered for a command is not
    // used. Other calls look up "Domain.Name", and the callback receives the recorded call so it
    // can answer by its arguments.
    if (call.command) return 0;
    auto result = m_Results.find(call.name);
    return result == m_Results.end() ? 0 : result->second(call);
}

bool CRecordingScriptHost::ReadScriptFile(const std::string& path, std::string& text) {
    auto file = m_Files.find(path);
    if (file == m_Files.end()) return false;
    text = file->second;
    return true;
}

bool CRecordingScriptHost::BuildScopeObjects(CInterp&, int scope, const CScriptParser&) {
    // The attempt is logged even when the build is then refused.
    m_Log.push_back("Build " + std::to_string(scope));
    return !m_bRefuseBuild;
}

void CRecordingScriptHost::StartFight(uint32_t fight, uint32_t opponent) {
    m_Log.push_back("StartFight " + std::to_string(fight) + " " + std::to_string(opponent));
}

bool CRecordingScriptHost::GetCombatResult(uint32_t combat, uint32_t* count) {
    // An unknown combat sets the count to 0 and counts as not done, whereas FindEvent and
    // TestDialog leave their outputs alone when nothing is found.
    auto found = m_Combats.find(combat);
    *count = found == m_Combats.end() ? 0 : found->second.count;
    return found != m_Combats.end() && found->second.done;
}

bool CRecordingScriptHost::IsOrientDone(uint32_t entity) {
    auto found = m_OrientDone.find(entity);
    return found != m_OrientDone.end() && found->second;
}

bool CRecordingScriptHost::FindEvent(uint32_t id, uint32_t* count, bool* commentShown) {
    auto found = m_Events.find(id);
    if (found == m_Events.end()) return false;
    *count = found->second.count;
    *commentShown = found->second.commentShown;
    return true;
}

bool CRecordingScriptHost::TestDialog(uint32_t dialog, int topic, uint32_t subject,
                                      uint32_t* count) {
    // The key joins the three numbers with slashes: dialog 12, topic 3 and subject 40 look up
    // "12/3/40".
    auto found = m_Dialogs.find(std::to_string(dialog) + "/" + std::to_string(topic) + "/" +
                                std::to_string(subject));
    if (found == m_Dialogs.end()) return false;
    *count = found->second;
    return true;
}

bool CRecordingScriptHost::OpenQuest(unsigned quest, bool paladin, bool questFlag) {
    // The log line reads like "OpenQuest 4 P 1", with P or C for the paladin flag and 1 or 0 for
    // questFlag.
    m_Log.push_back("OpenQuest " + std::to_string(quest) + (paladin ? " P" : " C") +
                    (questFlag ? " 1" : " 0"));
    return !m_bRefuseDecor;
}
void CRecordingScriptHost::EnterArea(uint32_t area) {
    m_CurrentArea = static_cast<int32_t>(area);
    m_Log.push_back("EnterArea " + std::to_string(area));
}
void CRecordingScriptHost::OpenChapter(unsigned chapter) {
    m_Log.push_back("OpenChapter " + std::to_string(chapter));
}
void CRecordingScriptHost::CloseChapter() {
    m_Log.push_back("CloseChapter");
}
void CRecordingScriptHost::LockPlayer(bool lock) {
    // Locks are counted, so two locks need two unlocks to come back to zero.
    m_PlayerLock += lock ? 1 : -1;
}

// Each call uses up one pending answer: with m_ExitPendingCalls at 3 the first three calls return
// true and later ones false.
bool CRecordingScriptHost::IsPlayerExitPending() {
    if (m_ExitPendingCalls <= 0) return false;
    --m_ExitPendingCalls;
    return true;
}

// A target that is not in m_KnownEntities is refused. The watcher is then not stored, and this
// host will not delete it.
bool CRecordingScriptHost::Add(const char* kind, CSyncWatcher* watcher, uint32_t target) {
    if (std::find(m_KnownEntities.begin(), m_KnownEntities.end(), target) == m_KnownEntities.end())
        return false;
    m_Watches.push_back({kind, watcher, target});
    return true;
}

// The request is logged whether or not a watch matches. At most one watch is removed, and its
// watcher is deleted, so the caller must not use the pointer after a match.
void CRecordingScriptHost::Remove(const char* kind, CSyncWatcher* watcher, uint32_t target) {
    m_Log.push_back(std::string("Remove ") + kind + " " + std::to_string(target));
    for (auto it = m_Watches.begin(); it != m_Watches.end(); ++it) {
        if (it->watcher == watcher && it->kind == kind && it->target == target) {
            delete it->watcher;
            m_Watches.erase(it);
            // Leaving at once matters, because erase has made the loop's iterator invalid.
            return;
        }
    }
}

bool CRecordingScriptHost::AddStateWatch(CSyncWatcher* watcher, uint32_t entity) {
    return Add("state", watcher, entity);
}
void CRecordingScriptHost::RemoveStateWatch(CSyncWatcher* watcher, uint32_t entity) {
    Remove("state", watcher, entity);
}
bool CRecordingScriptHost::AddPulseWatch(CSyncWatcher* watcher, uint32_t entity) {
    return Add("pulse", watcher, entity);
}
void CRecordingScriptHost::RemovePulseWatch(CSyncWatcher* watcher, uint32_t entity) {
    Remove("pulse", watcher, entity);
}
bool CRecordingScriptHost::AddGotoWatch(CSyncWatcher* watcher, uint32_t entity) {
    return Add("goto", watcher, entity);
}
void CRecordingScriptHost::RemoveGotoWatch(CSyncWatcher* watcher, uint32_t entity) {
    Remove("goto", watcher, entity);
}
// The target is read from the watcher, so m_Effect must be set beforehand, and the effect's id
// must be among m_KnownEntities to be accepted.
bool CRecordingScriptHost::AddFXCallback(CSyncWatcher* watcher) {
    return Add("fx", watcher, watcher->m_Effect);
}
void CRecordingScriptHost::RemoveFXCallback(CSyncWatcher* watcher, uint32_t effect) {
    Remove("fx", watcher, effect);
}

// Fires only the oldest matching watch; with two on the same target, a second call is needed for
// the other.
bool CRecordingScriptHost::Fire(const std::string& kind, uint32_t target) {
    for (auto it = m_Watches.begin(); it != m_Watches.end(); ++it) {
        if (it->kind == kind && it->target == target) {
            CSyncWatcher* watcher = it->watcher;
            // The entry leaves the list before Call runs, because the callback may add or remove
            // watches. That would invalidate the iterator, and a Remove for this same watcher
            // would delete it a first time before the delete below.
            m_Watches.erase(it);
            watcher->Call();
            delete watcher;
            return true;
        }
    }
    return false;
}

int CRecordingScriptHost::CountWatches(const std::string& kind, uint32_t target) const {
    return static_cast<int>(std::count_if(m_Watches.begin(), m_Watches.end(), [&](const Watch& w) {
        return w.kind == kind && w.target == target;
    }));
}
