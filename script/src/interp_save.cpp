/*
 * Writes the interpreter's progress to the saved game and reads it back. Saving writes the
 * position, then one Scope block per scope holding a Vars block and a Handlers block. Restoring
 * takes two steps: the constructor reads the position, and RestoreScripts later loads the scripts
 * again and lays the saved variables and handler states over them. The reader moves forward
 * through the blocks, so both directions must keep the same nesting and order.
 */
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "script/interp.h"
#include "script/script_host.h"
#include "script_node.h"
#include "script_text.h"

#include <set>

namespace {

// The keys of a handler's block, padded as each block always wrote them; a reader takes the
// first word. An "OnFight" block has no Count.
struct CHandlerKeys {
    const char* className;
    const char* classKey;
    const char* id;
    // Null when this kind of handler writes no such key; the same holds for count.
    const char* sub;
    const char* done;
    const char* count;
};
constexpr CHandlerKeys kOnEventKeys{"OnEvent", "Class", "ID   ", nullptr, "Done ", "Count"};
constexpr CHandlerKeys kOnDialKeys{"OnDial", "Class", "ID  ", "Sub  ", "Done", "Count"};
constexpr CHandlerKeys kOnFightKeys{"OnFight", "Class ", "ID    ", nullptr, "Done  ", nullptr};

// Here sub must point to two values when keys.sub is set and may be null otherwise. Each write
// stands before "&& ok", so a failed one doesn't stop the rest and the block is still closed.
bool WriteHandler(const CHandlerKeys& keys, uint32_t id, const uint32_t* sub, bool done,
                  uint32_t count) {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString(keys.classKey, keys.className) && ok;
    ok = CArchiveWriter::WriteUInt(keys.id, id) && ok;
    if (keys.sub) ok = CArchiveWriter::WriteUInt2(keys.sub, sub[0], sub[1]) && ok;
    ok = CArchiveWriter::WriteBool(keys.done, done) && ok;
    if (keys.count) ok = CArchiveWriter::WriteUInt(keys.count, count) && ok;
    return CArchiveWriter::EndBlock() && ok;
}

// The length of types is also the number of values required: "uu" demands exactly two. It can't
// exceed two, the size of args. On failure values is left untouched, so callers keep their
// defaults.
bool ReadUInt(CArchiveReader& reader, const char* key, const char* types, uint32_t* values) {
    CKeywordArg args[2];
    int count = 0;
    int wanted = static_cast<int>(std::char_traits<char>::length(types));
    if (!reader.FindKeyValues(key, types, args, count) || count != wanted) return false;
    for (int i = 0; i < wanted; ++i) values[i] = args[i].m_UInt;
    return true;
}

} // namespace

// Nodes without a state of their own, IF conditions included, write nothing and count as saved.
bool CScriptNode::Save(CInterp&) {
    return true;
}

bool COnEventNode::Save(CInterp& interp) {
    return WriteHandler(kOnEventKeys, m_pFirst->Evaluate(interp, m_Scope, m_Line), nullptr, m_bDone,
                        m_Count);
}

bool COnDialogNode::Save(CInterp& interp) {
    // The order matters: RestoreScripts compares the first number with the topic and the second
    // with the evaluated second operand.
    uint32_t sub[2] = {static_cast<uint32_t>(m_Topic),
                       m_pSecond->Evaluate(interp, m_Scope, m_Line)};
    return WriteHandler(kOnDialKeys, m_pFirst->Evaluate(interp, m_Scope, m_Line), sub, m_bDone,
                        m_Count);
}

bool COnFightNode::Save(CInterp& interp) {
    // The trailing 0 is never written, because the fight keys have no count entry.
    return WriteHandler(kOnFightKeys, m_pFirst->Evaluate(interp, m_Scope, m_Line), nullptr, m_bDone,
                        0);
}

namespace {

// Changes done only when the key was read as a single value.
bool RestoreDone(bool& done) {
    CArchiveReader* reader = GetCurrentArchive();
    CKeywordArg value[1];
    int count = 0;
    if (!reader || !reader->FindKeyValues("Done", "b", value, count) || count != 1) return false;
    done = value[0].m_UInt != 0;
    return true;
}

} // namespace

bool CHandlerNode::Restore() {
    // This call also checks that an archive is open, which the dereference below relies on.
    if (!RestoreDone(m_bDone)) return false;
    uint32_t saved = 0;
    // A block without a readable Count still restores; m_Count then keeps its present value.
    if (ReadUInt(*GetCurrentArchive(), "Count", "u", &saved)) m_Count = saved;
    return true;
}

// The Count of a fight handler is not saved: it starts at 0, so a PERM handler whose combat is
// done runs its block again after a restore.
bool COnFightNode::Restore() {
    m_Count = 0;
    return RestoreDone(m_bDone);
}

CInterp::CInterp(CScriptHost& host, std::string folder)
    : m_Host(host), m_Folder(std::move(folder)) {
    // Init comes first so that the values read below aren't overwritten by it.
    Init();
    CArchiveReader* reader = GetCurrentArchive();
    if (!reader || !reader->FindSection("Int"))
        ThrowError("CInterp::CInterp(): archive corrompue\n(section 'Int' introuvable)");
    uint32_t value = 0;
    if (!ReadUInt(*reader, "Side", "u", &value))
        ThrowError("CInterp::CInterp(): archive corrompue\n(clé 'Side' introuvable ou valeur "
                   "invalide)");
    m_Side = value;
    if (!ReadUInt(*reader, "Quest", "u", &value))
        ThrowError("CInterp::CInterp(): archive corrompue (clé 'Quest' introuvable ou valeur "
                   "invalide)");
    m_Quest = value;
    if (!ReadUInt(*reader, "Chapt", "u", &value))
        ThrowError("CInterp::CInterp(): archive corrompue (clé 'Chapt' introuvable ou valeur "
                   "invalide)");
    m_Chapter = value;
    // The area is written signed and read signed: a negative area stays restorable.
    CKeywordArg area[1];
    int count = 0;
    if (!reader->FindKeyValues("Area", "d", area, count) || count != 1)
        ThrowError("CInterp::CInterp(): archive corrompue\n(clé 'Area' introuvable ou valeur "
                   "invalide)");
    m_RestoredArea = area[0].m_Int;
    // From here GetRestoredPosition answers, until RestoreScripts completes.
    m_bRestored = true;
    RestartClock();
}

bool CInterp::GetRestoredPosition(unsigned* side, unsigned* quest, unsigned* chapter,
                                  int32_t* area) const {
    // The four outputs are left untouched when there is no restored position.
    if (!m_bRestored) return false;
    *side = m_Side;
    *quest = m_Quest;
    *chapter = m_Chapter;
    *area = m_RestoredArea;
    return true;
}

namespace {

// Walks the tree parent first and writes a flat list: a nested handler's block follows its
// parent's closed block instead of lying inside it. IF nodes write nothing, but their children are
// still visited.
bool SaveHandlers(CInterp& interp, const CNodeList& list) {
    bool ok = true;
    for (const auto& node : list) {
        if (node->m_Kind != CScriptNode::kCondition) continue;
        ok = node->Save(interp) && ok;
        ok = SaveHandlers(interp, static_cast<CCondNode&>(*node).m_Children) && ok;
    }
    return ok;
}

// Visits nodes in the same order as SaveHandlers, so saved blocks and collected handlers line up.
// The pointers are borrowed from the node lists and last only as long as those do.
void CollectHandlers(const CNodeList& list, std::vector<CHandlerNode*>& handlers) {
    for (const auto& node : list) {
        if (node->m_Kind != CScriptNode::kCondition) continue;
        auto& condition = static_cast<CCondNode&>(*node);
        // Any condition that isn't an IF must derive from CHandlerNode, or the cast below is
        // invalid.
        if (condition.m_Handler != CCondNode::kIf)
            handlers.push_back(static_cast<CHandlerNode*>(&condition));
        CollectHandlers(condition.m_Children, handlers);
    }
}

} // namespace

bool CInterp::Save() {
    bool ok = CArchiveWriter::BeginSection("Int");
    ok = CArchiveWriter::WriteUInt("Side", m_Side) && ok;
    ok = CArchiveWriter::WriteUInt("Quest", m_Quest) && ok;
    ok = CArchiveWriter::WriteUInt("Chapt", m_Chapter) && ok;
    ok = CArchiveWriter::WriteInt("Area", m_Host.GetCurrentArea()) && ok;
    // Scopes carry no name or number in the archive; their order alone tells RestoreScripts which
    // block belongs to which.
    for (const auto& scope : m_Scopes) {
        ok = CArchiveWriter::BeginBlock() && ok;
        ok = CArchiveWriter::WriteString("Class", "Scope") && ok;
        ok = CArchiveWriter::BeginBlock() && ok;
        ok = CArchiveWriter::WriteString("Class", "Vars") && ok;
        for (const CScriptDecl& decl : scope->variables)
            ok = CArchiveWriter::WriteUInt(decl.name.c_str(),
                                           scope->values[static_cast<size_t>(decl.position)]) &&
                 ok;
        ok = CArchiveWriter::EndBlock() && ok;
        ok = CArchiveWriter::BeginBlock() && ok;
        ok = CArchiveWriter::WriteString("Class", "Handlers") && ok;
        ok = SaveHandlers(*this, scope->loop) && ok;
        ok = CArchiveWriter::EndBlock() && ok;
        ok = CArchiveWriter::EndBlock() && ok;
    }
    return ok;
}

int CInterp::RestoreScripts() {
    // The scopes and handler trees must exist before saved state can be applied to them. A nonzero
    // load result is passed on unchanged, and a missing archive or section gives 2.
    int loaded = LoadScripts(kScriptNone, true);
    if (loaded != 0) return loaded;
    CArchiveReader* reader = GetCurrentArchive();
    if (!reader || !reader->FindSection("Int")) return 2;
    for (auto& scope : m_Scopes) {
        CString className;
        unsigned id = 0;
        // With no block left, the remaining scopes keep the state that loading gave them.
        if (!reader->NextObject(false, className, id)) break;
        if (!(className == "Scope")) {
            reader->SkipBlock();
            continue;
        }
        if (!reader->NextObject(false, className, id) || !(className == "Vars")) {
            reader->SkipBlock();
            reader->SkipBlock();
            continue;
        }
        bool valid = true;
        for (;;) {
            CString key;
            CString value;
            bool end = false;
            if (!reader->NextKey(key, value, end) || end) break;
            // This key labels the block and isn't a variable.
            if (key == "Class") continue;
            CScriptDecl* found = nullptr;
            for (CScriptDecl& decl : scope->variables)
                if (!found && EqualsNoCase(decl.name, key.View())) found = &decl;
            // A saved variable that the script doesn't declare is ignored, and a declared one
            // missing from the save keeps its loaded value.
            if (!found) continue;
            CKeywordArg parsed[1];
            int count = 0;
            if (!CArchiveReader::ParseValues(value.c_str(), "u", parsed, count) || count != 1) {
                valid = false;
                break;
            }
            // The declaration and the scope's value slot are updated together so that they agree.
            found->value = parsed[0].m_UInt;
            scope->values[static_cast<size_t>(found->position)] = parsed[0].m_UInt;
        }
        // Reading stopped inside Vars, so two levels have to be left: Vars, then Scope. Variables
        // read before the bad value stay restored, while this scope's handlers aren't touched.
        if (!valid) {
            reader->SkipBlock();
            reader->SkipBlock();
            continue;
        }
        if (!reader->NextObject(false, className, id) || !(className == "Handlers")) {
            reader->SkipBlock();
            continue;
        }
        std::vector<CHandlerNode*> handlers;
        // A handler's id may be a variable operand, so matching has to wait until the variables
        // are back.
        CollectHandlers(scope->loop, handlers);
        // Each saved block restores the first matching handler that no earlier block restored.
        std::set<CHandlerNode*> restored;
        while (reader->NextObject(true, className, id)) {
            const char* kind = className.c_str();
            uint32_t sub[2] = {0, 0};
            bool dialog = className == "OnDial";
            // Topic and subject are part of a dialog handler's identity, so a block without both
            // can't be matched.
            if (dialog && !ReadUInt(*reader, "Sub", "uu", sub)) {
                reader->SkipBlock();
                continue;
            }
            for (CHandlerNode* handler : handlers) {
                if (restored.count(handler)) continue;
                bool match = false;
                uint32_t handlerId = handler->m_pFirst->Evaluate(*this, handler->m_Scope, 0);
                if (std::string_view(kind) == "OnEvent")
                    match = handler->m_Handler == CCondNode::kOnEvent && handlerId == id;
                else if (std::string_view(kind) == "OnFight")
                    match = handler->m_Handler == CCondNode::kOnFight && handlerId == id;
                else if (dialog)
                    match =
                        handler->m_Handler == CCondNode::kOnDialog && handlerId == id &&
                        static_cast<COnDialogNode*>(handler)->m_Topic == static_cast<int>(sub[0]) &&
                        handler->m_pSecond->Evaluate(*this, handler->m_Scope, 0) == sub[1];
                if (!match) continue;
                // Restore reads Done and Count from the block being visited, so it must run before
                // the SkipBlock below. A handler whose Restore fails stays open to a later block.
                if (handler->Restore()) restored.insert(handler);
                break;
            }
            reader->SkipBlock();
        }
        reader->SkipBlock();
    }
    // GetRestoredPosition returns false from now on, so the position has to be fetched before this
    // point.
    m_bRestored = false;
    return 0;
}
