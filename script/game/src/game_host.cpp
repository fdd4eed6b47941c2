/*
 * Connects the script interpreter to the game: it runs external calls, files what a script
 * declares, and answers questions about fights, events, dialogs, areas and sound. An external call
 * goes from its registration row through HandlerTable to one handler, which works on a CExtCall
 * made for that call alone. The table is built once and shared by all hosts. Each host keeps the
 * engine, world, audio and server it got at construction, and the last two may be null.
 */
#include "script_game/game_host.h"

#include "adventure/audio_services.h"
#include "adventure/engine.h"
#include "adventure/event.h"
#include "adventure/srv_evt.h"
#include "adventure/world_services.h"
#include "ext_handlers.h"
#include "scope_builders.h"
#include "script/script_parser.h"

#include <cstring>
#include <vector>

namespace {

// The handler of every registration row, by row index.
const std::vector<const CExtHandler*>& HandlerTable() {
    // Built at first use, so that later calls cost one index instead of string comparisons. The
    // inner loop doesn't stop at a match, because one handler serves every row registered under
    // its key; if two handlers had the same key, the later one would win. A row without a handler
    // stays null.
    static const std::vector<const CExtHandler*> table = [] {
        std::span<const CExternalRow> rows = ExternalRegistrations();
        std::vector<const CExtHandler*> byRow(rows.size(), nullptr);
        for (std::span<const CExtHandler> group :
             {WorldHandlers(), ObjectHandlers(), EventHandlers()})
            for (const CExtHandler& handler : group)
                for (size_t i = 0; i < rows.size(); ++i)
                    if (rows[i].domain == handler.domain && rows[i].kind == handler.kind &&
                        std::strcmp(rows[i].name, handler.name) == 0)
                        byRow[i] = &handler;
        return byRow;
    }();
    return table;
}

} // namespace

// The cast gives null when the engine's server isn't a SrvEvt; event and dialog lookups then
// answer false.
CGameScriptHost::CGameScriptHost(CAEngine& engine, CWorldServices& world, CAudioServices* audio)
    : m_Engine(engine), m_World(world), m_pAudio(audio),
      m_pServer(dynamic_cast<SrvEvt*>(&engine.GetServer())) {}

bool CGameScriptHost::HasHandler(int row) {
    const auto& table = HandlerTable();
    return row >= 0 && static_cast<size_t>(row) < table.size() && table[static_cast<size_t>(row)];
}

uint32_t CGameScriptHost::CallExternal(const CExternal& external, int scope,
                                       std::span<const CExternalArg> args) {
    const auto& table = HandlerTable();
    // A negative index becomes a huge size_t, so the check below refuses it together with rows
    // past the end.
    size_t row = static_cast<size_t>(external.GetIndex());
    if (row >= table.size() || !table[row]) return 0;
    const CExtHandler& handler = *table[row];
    CExtCall call{m_Engine, m_World, m_pAudio, m_pServer, static_cast<unsigned>(scope),
                  args,     handler};
    uint32_t result = handler.call(call);
    return handler.kind == kCommand ? 0 : result;
}

bool CGameScriptHost::BuildScopeObjects(CInterp& interp, int scope, const CScriptParser& parser) {
    CScopeBuilder builder(interp, parser, m_Engine, m_World, m_pServer, scope);
    builder.BuildEvents(parser.m_Events, false, kExtNone);
    builder.BuildDialogs();
    builder.BuildFights();
    // True even without a server, where the builder files only the fights and combats.
    return true;
}

void CGameScriptHost::StartFight(uint32_t fight, uint32_t opponent) {
    m_Engine.StartFight(fight, opponent, false);
}

bool CGameScriptHost::GetCombatResult(uint32_t combat, uint32_t* count) {
    unsigned done = 0;
    // The count is written even when the result is false, whereas FindEvent and TestDialog leave
    // their outputs untouched on failure.
    bool result = m_Engine.GetCombatResult(combat, done);
    *count = done;
    return result;
}

bool CGameScriptHost::IsOrientDone(uint32_t entity) {
    return m_Engine.IsOrientDone(entity);
}

bool CGameScriptHost::IsCommentRunning() {
    return m_Engine.GetTimedLine() != kExtNone;
}

bool CGameScriptHost::FindEvent(uint32_t id, uint32_t* count, bool* commentShown) {
    Event* event = m_pServer ? m_pServer->FindEvent(id) : nullptr;
    if (!event) return false;
    *count = event->m_Count;
    *commentShown = event->m_CommentPending;
    return true;
}

bool CGameScriptHost::TestDialog(uint32_t dialog, int topic, uint32_t subject, uint32_t* count) {
    unsigned value = 0;
    if (!m_pServer || !m_pServer->TestDialog(dialog, topic, subject, value)) return false;
    *count = value;
    return true;
}

int32_t CGameScriptHost::GetCurrentArea() {
    return static_cast<int32_t>(m_Engine.GetCurrentArea());
}

bool CGameScriptHost::OpenQuest(unsigned quest, bool paladin, bool questFlag) {
    return m_Engine.OpenQuest(quest, paladin, questFlag);
}

void CGameScriptHost::EnterArea(uint32_t area) {
    m_Engine.EnterArea(area);
}

void CGameScriptHost::OpenChapter(unsigned chapter) {
    m_Engine.OpenChapter(chapter);
}

void CGameScriptHost::CloseChapter() {
    m_Engine.CloseChapter();
}

void CGameScriptHost::LockPlayer(bool lock) {
    m_World.Lock(-1, lock);
}

bool CGameScriptHost::IsPlayerExitPending() {
    return m_World.IsExitPending();
}

bool CGameScriptHost::IsStreamPlaying() {
    if (!m_pAudio || !m_pAudio->StreamingWorks()) return false;
    // Both slots count, while the scripts' own STREAMING asks slot 1 alone.
    for (int slot : {0, 1})
        if (m_pAudio->StreamState(slot) == CAudioServices::kStreamPlaying) return true;
    return false;
}
