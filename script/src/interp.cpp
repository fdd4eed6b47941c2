/*
 * Loads and runs a script program in three nested scopes: 0 for the game header, 1 for the quest
 * header, 2 for the chapter. Each load parses a file, fills the scope with its names and values,
 * lets the host build its objects, compiles the blocks and runs INIT, from the outer scope
 * inwards. Step then drives the chapter: it runs the LOOP block, or polls the programs of a
 * running sequence, and acts on the code a block stops with. A block stopped for a sequence, a
 * cinematic or a player exit leaves its node in m_pResume, and the LOOP later goes on after that
 * node.
 */
#include "script/interp.h"

#include "foundation/errors.h"
#include "foundation/task.h"
#include "script/script_host.h"
#include "script/script_parser.h"
#include "script_node.h"
#include "script_text.h"
#include "wait_node.h"

#include <cstdio>

namespace {

const char* SideName(unsigned side) {
    return side == 1 ? "paladin" : "celte";
}
char SideLetter(unsigned side) {
    return side == 1 ? 'P' : 'C';
}

} // namespace

CInterp::CInterp(CScriptHost& host, std::string folder, unsigned side, uint32_t quest,
                 uint32_t chapter)
    : m_Host(host), m_Folder(std::move(folder)), m_Side(side), m_Quest(quest), m_Chapter(chapter) {
    Init();
}

// The cursors hold raw pointers into the chapter's node lists, so they go before the scopes. The
// scopes are cleared from the inside out, the reverse of loading.
CInterp::~CInterp() {
    m_Cursors.clear();
    for (int scope = 2; scope >= 0; --scope) m_Scopes[scope]->Clear();
}

void CInterp::Init() {
    for (auto& scope : m_Scopes) scope = std::make_unique<CScriptScope>();
    RegisterExternals();
    RestartClock();
}

bool CInterp::RegisterExternals() {
    int rows = static_cast<int>(ExternalRegistrations().size());
    for (int index = 0; index < rows; ++index) m_Registry.Append(index);
    return true;
}

// For side 1, quest 3 and chapter 12 the names are G2H_P.snr, Q03H_P.snr and Q03C12_P.snr. The
// folder is put in front as it stands, so it has to end with its own separator.
std::string CInterp::ScriptPath(int scope) const {
    char name[64];
    if (scope == 0)
        std::snprintf(name, sizeof name, "G2H_%c.snr", SideLetter(m_Side));
    else if (scope == 1)
        std::snprintf(name, sizeof name, "Q%02uH_%c.snr", m_Quest, SideLetter(m_Side));
    else
        std::snprintf(name, sizeof name, "Q%02uC%02u_%c.snr", m_Quest, m_Chapter,
                      SideLetter(m_Side));
    return m_Folder + name;
}

// A file that cannot be read or lacks its tag is reported through the result alone: the caller
// decides what the player is told.
bool CInterp::ParseScript(CScriptParser& parser, const char* tag) {
    std::string text;
    return m_Host.ReadScriptFile(parser.GetPath(), text) && parser.ParseText(tag, text);
}

// Base is the number of variables in the enclosing scopes, which gives one numbering over all
// three. With 10 game and 5 quest variables the chapter starts at 15, and its variable at position
// 2 is number 17. The name lists are moved out of the parser, so from here on names are looked up
// in the scope.
void CInterp::FillScope(int scope, CScriptParser& parser, uint32_t base) {
    CScriptScope& s = *m_Scopes[scope];
    s.constants = std::move(parser.m_Constants);
    s.variables = std::move(parser.m_Variables);
    s.values.clear();
    // Values are found again by position, so a declaration's position has to equal its index in
    // this list.
    for (const CScriptDecl& decl : s.variables) s.values.push_back(decl.value);
    s.base = base;
    s.loaded = true;
    s.path = parser.GetPath();
}

void CInterp::EmptyScope(int scope) {
    if (scope == 2) {
        // Cursors and the resume node point into the chapter's blocks.
        m_Cursors.clear();
        m_pResume = nullptr;
    }
    m_Scopes[scope]->Clear();
}

// Looks in the given scope alone, with no fallback to an outer one. An optional constant that is
// absent counts as 1, so only a required one needs a message. The message for scope 0 is formatted
// with the side, the others with the quest number and the side, and its placeholders must match.
uint32_t CInterp::SystemConstant(int scope, const char* name, bool required, const char* message) {
    for (const CScriptDecl& decl : m_Scopes[scope]->constants)
        if (EqualsNoCase(decl.name, name)) return decl.value;
    if (!required) return 1;
    if (scope == 0) ThrowError(message, SideName(m_Side));
    ThrowError(message, m_Quest, SideName(m_Side));
}

// Parsing comes before any scope is emptied, so a header that cannot be read leaves the loaded
// scopes as they were.
bool CInterp::LoadGameHeader() {
    CScriptParser parser(ScriptPath(0));
    if (!ParseScript(parser, "SCRIPT_GHEAD")) return false;
    for (Published& slot : m_Published) slot = Published();
    EmptyScope(2);
    EmptyScope(1);
    EmptyScope(0);
    FillScope(0, parser, 0);
    for (const CScriptDecl& decl : m_Scopes[0]->variables) {
        const std::string& name = decl.name;
        // A game variable named "pub" plus a digit is published: "pub3" fills slot 3, and "pub12"
        // is passed over because slots end at 4. If two names give the same slot, the later
        // declaration wins.
        if (name.size() < 4 || !StartsNoCase(name, "pub") || !IsDigit(name[3])) continue;
        uint32_t slot = 0;
        // The limit of 100 ends the loop before a long row of digits can wrap round to a small
        // slot: "pub4294967296" stops at 429 and is ignored.
        for (size_t i = 3; i < name.size() && IsDigit(name[i]) && slot < 100; ++i)
            slot = slot * 10 + static_cast<uint32_t>(name[i] - '0');
        if (slot <= 4) m_Published[slot].number = static_cast<uint32_t>(decl.position);
    }
    m_QuestCount = SystemConstant(
        0, "NBR", true, "Entête de jeu voie %s:\nconstante système _NBR non déclarée...\n");
    m_FirstQuest = SystemConstant(
        0, "FIRST", true, "Entête de jeu voie %s:\nconstante système _FIRST non déclarée...\n");
    if (!m_Host.BuildScopeObjects(*this, 0, parser)) return false;
    CompileBlocks(parser, 0);
    if (RunBlock(m_Scopes[0]->init) != kBlockDone) return false;
    RefreshPublished();
    if (m_Quest == kScriptNone) m_Quest = m_FirstQuest;
    return true;
}

// Returns 0 when the quest is loaded, 1 when a begin hook refuses it and 2 on failure; LoadScripts
// passes the code on unchanged.
int CInterp::LoadQuestHeader(uint32_t area, bool questFlag) {
    CScriptParser parser(ScriptPath(1));
    if (!ParseScript(parser, "SCRIPT_QHEAD")) return 2;
    EmptyScope(2);
    EmptyScope(1);
    m_bChapterEnd = false;
    FillScope(1, parser, m_Scopes[0]->Count());
    m_ChapterCount = SystemConstant(
        1, "NBR", true, "Entête de quête #%u voie %s:\nconstante système _NBR non déclarée...\n");
    m_FirstChapter =
        SystemConstant(1, "FIRST", true,
                       "Entête de quête #%u voie %s:\nconstante système _FIRST non déclarée...\n");
    m_Volume = SystemConstant(1, "VOL", false, nullptr);
    // The hooks are handed the volume, so they come after the constants are read. They also come
    // before the host opens the quest, so a refusal leaves the world untouched by this load.
    if (!CallQuestHooks(m_QuestBeginHooks)) {
        WarningMessage("%s:\nouverture de la quête refusée...", parser.GetPath().c_str());
        return 1;
    }
    // A restored area wins over the caller's, and the header's AREA constant is needed only when
    // neither is given.
    if (m_bRestored)
        area = static_cast<uint32_t>(m_RestoredArea);
    else if (area == kScriptNone)
        area = SystemConstant(
            1, "AREA", true,
            "Entête de quête #%u voie %s:\nconstante système _AREA non déclarée...\n");
    if (!m_Host.OpenQuest(m_Quest, m_Side == 1, questFlag)) {
        WarningMessage("Entête de quête #%u voie %s:\nimpossible de charger le décor %u...",
                       m_Quest, SideName(m_Side), m_Quest);
        return 2;
    }
    m_Host.EnterArea(area);
    if (!m_Host.BuildScopeObjects(*this, 1, parser)) return 2;
    CompileBlocks(parser, 1);
    if (RunBlock(m_Scopes[1]->init) != kBlockDone) return 2;
    RefreshPublished();
    if (m_Chapter == kScriptNone) m_Chapter = m_FirstChapter;
    return 0;
}

bool CInterp::LoadChapter() {
    CScriptParser parser(ScriptPath(2));
    if (!ParseScript(parser, "SCRIPT_CHAPTER")) return false;
    EmptyScope(2);
    m_bChapterEnd = false;
    FillScope(2, parser, m_Scopes[0]->Count() + m_Scopes[1]->Count());
    m_Host.OpenChapter(m_Chapter);
    if (!m_Host.BuildScopeObjects(*this, 2, parser)) return false;
    CompileBlocks(parser, 2);
    // The flags are cleared right before INIT because AfterExecute tests them after each plain
    // statement, and a leftover one would stop the block at its first. INIT has to run to its end:
    // a sequence request or a cinematic started in it makes the load fail.
    m_bChapterEnd = false;
    m_bGameOver = false;
    m_RequestedCtr = kScriptNone;
    if (RunBlock(m_Scopes[2]->init) != kBlockDone) return false;
    RefreshPublished();
    RestartClock();
    return true;
}

int CInterp::LoadScripts(uint32_t area, bool questFlag) {
    if (!LoadGameHeader()) return 2;
    int quest = LoadQuestHeader(area, questFlag);
    if (quest != 0) return quest;
    return LoadChapter() ? 0 : 2;
}

// Takes the numbers FindVariable gives out. The test against base comes first, so the unsigned
// subtraction cannot wrap. A number outside the three scopes reads as 0 here and is ignored by
// SetVar.
uint32_t CInterp::GetVar(uint32_t number) const {
    for (const auto& scope : m_Scopes)
        if (number >= scope->base && number - scope->base < scope->Count())
            return scope->values[number - scope->base];
    return 0;
}

void CInterp::SetVar(uint32_t number, uint32_t value) {
    for (const auto& scope : m_Scopes) {
        if (number >= scope->base && number - scope->base < scope->Count()) {
            scope->values[number - scope->base] = value;
            return;
        }
    }
}

// The slots are copies, taken after a scope's INIT and in Step, so a change made in the middle of
// a block shows only once the block has stopped.
void CInterp::RefreshPublished() {
    const CScriptScope& game = *m_Scopes[0];
    for (Published& slot : m_Published)
        if (slot.number != kScriptNone && slot.number < game.Count())
            slot.value = game.values[slot.number];
}

// Only notes the name. AfterExecute sees it and stops the block, and Step then answers
// kStepCinematic without running anything until EndCinematic clears it.
void CInterp::PlayCinematic(const std::string& name) {
    m_Cinematic = name;
    m_Host.LockPlayer(true);
}

// The order is the priority when several things are pending. Chapter end and game over store no
// resume node, as the block is not taken up again; the other three do.
int CInterp::AfterExecute(CScriptNode* node) {
    if (m_bChapterEnd) return kBlockChapterEnd;
    if (m_bGameOver) return kBlockGameOver;
    if (m_RequestedCtr != kScriptNone) {
        m_pResume = node;
        return kBlockCtr;
    }
    if (!m_Cinematic.empty()) {
        m_pResume = node;
        return kBlockCinematic;
    }
    if (m_Host.IsPlayerExitPending()) {
        m_pResume = node;
        return kBlockExit;
    }
    return kBlockDone;
}

// Runs a list; while `resume` is set, walks it depth first without running anything until the
// resume node is met, then goes on after it.
int CInterp::RunFrom(CNodeList& list, CScriptNode*& resume) {
    for (size_t i = 0; i < list.size(); ++i) {
        CScriptNode* node = list[i].get();
        if (resume) {
            if (node == resume) {
                resume = nullptr;
            } else if (node->m_Kind == CScriptNode::kCondition) {
                auto* condition = static_cast<CCondNode*>(node);
                int result = RunFrom(condition->m_Children, resume);
                // A cleared resume means the node lay inside this condition and its remaining
                // children have now run. The condition is then marked done without testing it
                // again.
                if (!resume) {
                    if (result != kBlockDone) return result;
                    condition->MarkDone();
                }
            }
            // The resume node itself is skipped too, since it was executed before the block
            // stopped.
            continue;
        }
        if (node->m_Kind == CScriptNode::kCondition) {
            auto* condition = static_cast<CCondNode*>(node);
            if (condition->Test(*this)) {
                int result = RunFrom(condition->m_Children, resume);
                // An interrupted condition returns before MarkDone; it is marked when a resumed
                // run finishes its children.
                if (result != kBlockDone) return result;
                condition->MarkDone();
            }
            continue;
        }
        node->Execute(*this);
        int result = AfterExecute(node);
        if (result != kBlockDone) return result;
    }
    return kBlockDone;
}

int CInterp::RunBlock(CNodeList& list) {
    CScriptNode* resume = nullptr;
    return RunFrom(list, resume);
}

// The pointer is a local copy that RunFrom clears on finding the node. If it is still set
// afterwards, the node is not in this list, nothing has run and the block counts as done.
int CInterp::ResumeBlock(CNodeList& list, CScriptNode* resume) {
    if (!resume) return kBlockDone;
    int result = RunFrom(list, resume);
    return resume ? kBlockDone : result;
}

void CInterp::RestartClock() {
    m_TimeBeforePause = 0;
    m_StartTime = GetClockTime();
}

// Started at 10 and paused at 14, the clock stores 4; resumed at 20, it reads 23 - 20 + 4 = 7 at
// time 23. A second Pause in a row returns early, so the same span is not added twice.
void CInterp::Pause() {
    if (m_bPaused) return;
    // Time counted before an earlier pause is kept.
    m_TimeBeforePause += GetClockTime() - m_StartTime;
    m_bPaused = true;
}

void CInterp::Resume() {
    if (!m_bPaused) return;
    m_StartTime = GetClockTime();
    m_bPaused = false;
}

double CInterp::GetElapsed() const {
    if (m_bPaused) return m_TimeBeforePause;
    return GetClockTime() - m_StartTime + m_TimeBeforePause;
}

// Keeps the list in falling key order, with equal keys in the order they were added: a new 5 put
// into 5, 3 gives 5, new 5, 3.
void CInterp::AddHook(std::vector<std::unique_ptr<CInterpHook>>& hooks,
                      std::unique_ptr<CInterpHook> hook) {
    auto position = hooks.begin();
    while (position != hooks.end() && (*position)->GetKey() >= hook->GetKey()) ++position;
    hooks.insert(position, std::move(hook));
}

bool CInterp::AddQuestBeginHook(std::unique_ptr<CInterpHook> hook) {
    AddHook(m_QuestBeginHooks, std::move(hook));
    return true;
}
bool CInterp::AddQuestEndHook(std::unique_ptr<CInterpHook> hook) {
    AddHook(m_QuestEndHooks, std::move(hook));
    return true;
}
bool CInterp::AddCtrBeginHook(std::unique_ptr<CInterpHook> hook) {
    AddHook(m_CtrBeginHooks, std::move(hook));
    return true;
}
bool CInterp::AddCtrEndHook(std::unique_ptr<CInterpHook> hook) {
    AddHook(m_CtrEndHooks, std::move(hook));
    return true;
}

// Stops at the first hook that refuses, so those after it are not asked. A filter of -1 accepts
// any quest.
bool CInterp::CallQuestHooks(std::vector<std::unique_ptr<CInterpHook>>& hooks) {
    for (size_t i = 0; i < hooks.size();) {
        CInterpHook& hook = *hooks[i];
        if (hook.m_QuestFilter != -1 && static_cast<uint32_t>(hook.m_QuestFilter) != m_Quest) {
            ++i;
            continue;
        }
        // The answer is saved because the hook may be erased before it is looked at; a hook
        // without the keep flag is used up even when it refuses. After an erase the index stays,
        // as the next hook has moved into its place.
        bool goOn = hook.CallQuest(m_Quest, m_Side, m_Volume);
        if (!hook.m_bKeep)
            hooks.erase(hooks.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
        if (!goOn) return false;
    }
    return true;
}

void CInterp::CallCtrHooks(std::vector<std::unique_ptr<CInterpHook>>& hooks, uint32_t ctr) {
    for (size_t i = 0; i < hooks.size();) {
        hooks[i]->CallCtr(ctr);
        if (!hooks[i]->m_bKeep)
            hooks.erase(hooks.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Starts a sequence from outside the script. An id the chapter does not have changes nothing;
// otherwise the start waits for the next Step that gets past its early returns.
bool CInterp::RequestCtr(uint32_t id, bool waitForStreams) {
    bool found = false;
    for (const auto& ctr : m_Scopes[2]->ctrs) found = found || ctr->id == id;
    if (!found) return false;
    // The LOOP goes on after its first node once the sequence ends.
    CNodeList& loop = m_Scopes[2]->loop;
    m_pResume = loop.empty() ? nullptr : loop.front().get();
    m_RequestedCtr = id;
    m_bCtrStartPending = true;
    m_bWaitForStreams = waitForStreams;
    return true;
}

void CInterp::StartCtr() {
    CScriptCtr* found = nullptr;
    for (const auto& ctr : m_Scopes[2]->ctrs)
        if (!found && ctr->id == m_RequestedCtr) found = ctr.get();
    // With no program to run, the request and the resume node are both dropped, so the LOOP begins
    // again from its first node.
    if (!found || found->programs.empty()) {
        m_pResume = nullptr;
        m_RequestedCtr = kScriptNone;
        return;
    }
    m_Cursors.clear();
    // One cursor for each program, so the programs advance side by side in PollWaits.
    for (CScriptProg& program : found->programs) m_Cursors.push_back({&program.nodes, 0});
    m_Host.LockPlayer(true);
    CallCtrHooks(m_CtrBeginHooks, m_RequestedCtr);
}

// Each program runs on through its statements until it meets a wait that is not over. The time is
// read once, so all programs are measured against the same value.
bool CInterp::PollWaits() {
    double elapsed = GetElapsed();
    bool finished = true;
    for (Cursor& cursor : m_Cursors) {
        if (cursor.position >= cursor.nodes->size()) continue;
        // Finished means every program was already at its end when the poll began. The poll in
        // which the last one gets there still returns false, and the sequence ends on a later
        // Step.
        finished = false;
        while (cursor.position < cursor.nodes->size()) {
            CScriptNode* node = (*cursor.nodes)[cursor.position].get();
            if (node->m_Kind == CScriptNode::kWait) {
                if (!static_cast<CWaitNode*>(node)->Poll(*this, elapsed)) break;
            } else {
                node->Execute(*this);
            }
            ++cursor.position;
        }
    }
    if (finished && m_bWaitForStreams && m_Host.IsStreamPlaying()) finished = false;
    return finished;
}

int CInterp::EndCtr() {
    CallCtrHooks(m_CtrEndHooks, m_RequestedCtr);
    // The end hooks above still need the id, but it has to be cleared before the LOOP goes on, or
    // AfterExecute would stop at the next statement as if a new sequence were wanted.
    m_RequestedCtr = kScriptNone;
    m_Cursors.clear();
    m_Host.LockPlayer(false);
    CScriptNode* resume = m_pResume;
    // Cleared before resuming, because the resumed block may store a resume node of its own.
    m_pResume = nullptr;
    m_bCtrEnded = true;
    return ResumeBlock(m_Scopes[2]->loop, resume);
}

int CInterp::EndCinematic() {
    m_Cinematic.clear();
    m_Host.LockPlayer(false);
    CScriptNode* resume = m_pResume;
    m_pResume = nullptr;
    return ResumeBlock(m_Scopes[2]->loop, resume);
}

int CInterp::RunExit(int scope) {
    // The chapter-end flag that brought us here must not stop the EXIT block at its first
    // statement.
    m_bChapterEnd = false;
    return RunBlock(m_Scopes[scope]->exit);
}

int CInterp::Step(bool runScripts) {
    if (!m_Cinematic.empty()) return kStepCinematic;
    if (m_bGameOver) return kStepGameOver;
    if (m_bSideEnded) return kStepSideEnded;
    int result = kStepNothing;
    if (m_bCtrStartPending) {
        StartCtr();
        m_bCtrStartPending = false;
        m_bCtrEnded = false;
        RestartClock();
        return kStepNothing;
    }
    int block = kBlockDone;
    // While a sequence runs, the LOOP stands still; the waits are polled even when runScripts is
    // false.
    if (!m_Cursors.empty()) {
        if (PollWaits()) block = EndCtr();
    } else if (runScripts) {
        CScriptNode* resume = m_pResume;
        m_pResume = nullptr;
        block = resume ? ResumeBlock(m_Scopes[2]->loop, resume) : RunBlock(m_Scopes[2]->loop);
    }
    if (runScripts) {
        RefreshPublished();
        switch (block) {
        case kBlockChapterEnd:
            result = PassChapter();
            break;
        case kBlockCtr:
            // A sequence asked for by the script ends with its programs, without waiting for
            // streams as one from RequestCtr may.
            m_bWaitForStreams = false;
            StartCtr();
            break;
        case kBlockGameOver:
            result = kStepGameOver;
            break;
        case kBlockCinematic:
            result = kStepCinematic;
            break;
        // A block stopped by a player exit also lands here: m_pResume is set, so the next run of
        // the LOOP goes on after that node.
        default:
            break;
        }
    }
    // Restarting here makes the elapsed time in the next PollWaits count from the end of this
    // Step, not from the start of the sequence.
    RestartClock();
    return result;
}

// EXIT blocks run from the inside out: the chapter's, then the quest's after its last chapter,
// then the game's after the last quest.
int CInterp::PassChapter() {
    if (RunExit(2) != kBlockDone) return kStepFailed;
    m_Host.CloseChapter();
    ++m_Chapter;
    int result = kStepChapter;
    // With first chapter 1 and 3 chapters, leaving chapter 3 makes the number 4 = 1 + 3, which
    // ends the quest.
    if (m_Chapter == m_FirstChapter + m_ChapterCount) {
        // Asked before m_Quest is raised, so the hooks get the number of the quest that is ending.
        if (!CallQuestHooks(m_QuestEndHooks)) {
            WarningMessage("%s:\nfin de la quête refusée...", ScriptPath(1).c_str());
            return kStepFailed;
        }
        if (RunExit(1) != kBlockDone) return kStepFailed;
        ++m_Quest;
        if (m_Quest == m_FirstQuest + m_QuestCount) {
            if (RunExit(0) != kBlockDone) return kStepFailed;
            m_bSideEnded = true;
            return kStepSideEnded;
        }
        // The old number means nothing in the next quest; with kScriptNone, LoadQuestHeader takes
        // the FIRST constant of the new header.
        m_Chapter = kScriptNone;
        if (LoadQuestHeader(kScriptNone, true) != 0) return kStepFailed;
        m_Chapter = m_FirstChapter;
        result = kStepQuest;
    }
    return LoadChapter() ? result : kStepFailed;
}
