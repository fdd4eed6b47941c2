/*
 * Runs small scripted programs that drive one entity. CAutoProgScript parses a text into an
 * AutoProg, whose Add turns each accepted keyword into a CAutoInstr node. AutoProg::Step is then
 * called with the elapsed seconds and walks the nodes from the current one, going on while each
 * answers true. A node that answers false has to wait, and the walk resumes there at the next
 * call, except that a LOOP first goes back to its label.
 */
#include "entities/program.h"

#include <strings.h>

#include <string>

#include "entities/automaton.h"
#include "entities/entity.h"
#include "entities/world_link.h"
#include "foundation/anim_marker_callback.h"
#include "foundation/errors.h"
#include "foundation/text_reader.h"

namespace {

// The animation-ended watcher of a SYNCSTATE: it raises a flag shared with its instruction.
class CSyncStateWatcher : public CAnimMarkerCallback {
public:
    // The flag is shared rather than pointed to, so that it stays valid whichever of the watcher
    // and the instruction is destroyed first.
    CSyncStateWatcher(int id, const char* state, std::shared_ptr<uint8_t> done)
        : CAnimMarkerCallback(id, state, 0, nullptr, 0, 0, 0), m_pDone(std::move(done)) {}
    void Call(int, const char*, int) override { *m_pDone = 1; }

private:
    std::shared_ptr<uint8_t> m_pDone;
};

// Watcher ids of the programs, apart from those the scripts and events choose.
int NextWatcherId() {
    // One counter serves all programs, so two watches never get the same id from here, even on one
    // entity.
    static int next = 0x7A000000;
    return next++;
}

// Puts the target's position in the root frame into `point`. It answers false, with `point`
// untouched, when the entity has no m_pDecMan or the id finds nothing.
bool FindTarget(CObjectOperations& objects, CEntite& entity, int kind, int32_t id,
                CVector3& point) {
    if (kind == kProgTargetBox) {
        CFrameObject* box = entity.m_pDecMan ? entity.m_pDecMan->FindPositionBox(id, -1) : nullptr;
        if (!box) return false;
        point = box->m_Frame.GetPosition(RootFrame());
        return true;
    }
    CEntite* other = objects.FindEntity(id);
    if (!other) return false;
    point = other->GetFrame().GetPosition(RootFrame());
    return true;
}

// The row number is used as the instruction kind, so the order of the rows has to follow the kProg
// constants. In the type strings 's' is a text and the other letter a number.
constexpr CKeywordRow kKeywords[] = {
    {"PULSE", "u"},    {"SYNCPULSE", "u"},  {"SYNCSTATE", "s"},  {"SYNCTIME", "u"},
    {"SYNCGOTO", ""},  {"SYNCTARGET", ""},  {"EVENT", "s"},      {"GOTOOBJ", "uu"},
    {"GOTOBOX", "uu"}, {"MOVETOBOX", "uu"}, {"TARGETBOX", "uu"}, {"TARGETOBJ", "uu"},
    {"LABEL", "s"},    {"LOOP", "su"},      {"TRACE", "u"},      {"END", ""},
};
constexpr int kKeywordCount = static_cast<int>(sizeof kKeywords / sizeof kKeywords[0]);

} // namespace

// The kind is stored as the object's id, which is what GetId() gives back in Step and in the label
// searches.
CAutoInstr::CAutoInstr(int kind, const char* name, int32_t argument, int32_t argument2)
    : CNamedObject(name, kind, 0), m_Argument(argument), m_Argument2(argument2),
      m_pDone(std::make_shared<uint8_t>(0)) {}

CAutoInstr::~CAutoInstr() = default;

// Answers true when the instruction is over and false to be called again. m_FirstStep tells the
// call that starts a wait from those that continue it, and is set again at the end so that a LOOP
// can run the instruction anew.
bool CAutoInstr::Step(CObjectOperations& objects, CEntite& entity, double seconds) {
    switch (GetId()) {
    case kProgPulse:
        entity.m_Pulse = 1;
        return true;
    case kProgSyncPulse:
        return objects.GetPulse(m_Argument);
    case kProgSyncState:
        if (m_FirstStep) {
            // The flag still holds 1 from an earlier pass when the instruction is repeated by a
            // LOOP, so it is cleared before the new watch is added.
            m_FirstStep = 0;
            *m_pDone = 0;
            auto* watcher = new CSyncStateWatcher(NextWatcherId(), GetName(), m_pDone);
            // The entity keeps the watcher when it accepts it; a refused one still belongs to this
            // code and is deleted here.
            if (!entity.AddStateWatch(watcher)) {
                delete watcher;
                // Waits for ever, as a state the automaton lacks never ends.
                DebugStream() << "Prog automate: entité #" << entity.GetId() << " ("
                              << (entity.GetName() ? entity.GetName() : "") << "): état \""
                              << (GetName() ? GetName() : "") << "\" inexistant\n";
            }
        }
        if (!*m_pDone) return false;
        m_FirstStep = 1;
        return true;
    case kProgSyncTime:
        // The starting call does not count its own seconds, which may already have gone to a
        // SYNCTIME that ended in the same frame. With an argument of 2 and frames of 0.5 s, the
        // first call starts the clock and the fifth finds 2.0 and ends the wait.
        if (m_FirstStep) {
            m_Elapsed = 0.0;
            m_FirstStep = 0;
            return false;
        }
        m_Elapsed += seconds;
        if (m_Elapsed < static_cast<double>(static_cast<uint32_t>(m_Argument))) return false;
        m_FirstStep = 1;
        return true;
    case kProgGotoObj:
    case kProgGotoBox:
        // The walk is ordered once; later calls fall through to the same test as SYNCGOTO.
        if (m_FirstStep) {
            if (GetId() == kProgGotoObj)
                objects.GotoObj(entity.GetId(), m_Argument, 0, true);
            else
                objects.GotoBox(entity.GetId(), m_Argument, 0, true);
            m_FirstStep = 0;
            return false;
        }
        [[fallthrough]];
    case kProgSyncGoto:
        // Over when the walk and its final turn are.
        if (entity.m_PathActive || entity.m_FinalTurn) return false;
        m_FirstStep = 1;
        return true;
    case kProgSyncTarget:
        return entity.m_TurnPending == 0;
    case kProgEvent:
        // Add stores -1 for an event name it cannot find, and such an event is skipped.
        if (m_Argument >= 0) entity.PostEvent(m_Argument);
        return true;
    case kProgMoveToBox:
        objects.MoveToBox(entity.GetId(), m_Argument, true);
        return true;
    case kProgTargetBox:
    case kProgTargetObj: {
        CVector3 point;
        // A missing target ends the instruction, so the program goes on instead of waiting for it.
        if (!FindTarget(objects, entity, GetId(), m_Argument, point)) return true;
        // While the answer is false the target is looked up again at the next call, so a moving
        // one is followed.
        return m_Argument2 ? entity.TurnToward(point, 30, true) : entity.RequestTurn(point, 20);
    }
    case kProgLoop:
        // A count n repeats the block n times in all, then goes on; 0 repeats it for ever.
        if (m_Argument == 0) return false;
        // With a count of 3, m_Repeats becomes 1 and 2 and sends the program back twice, then
        // reaches 3 and lets it pass. The reset allows an enclosing loop to run this one again.
        if (++m_Repeats < m_Argument) return false;
        m_Repeats = 0;
        return true;
    default:
        return true;
    }
}

AutoProg::AutoProg(CObjectOperations* objects, CEntite* entity, const char* fileName)
    : CNamedObject(fileName, 0, 0), m_pObjects(objects), m_pEntity(entity) {}

// A kind past kProgLoop, such as TRACE, is accepted but adds no instruction.
bool AutoProg::Add(int kind, const char* text, int32_t first, int32_t second) {
    if (kind < 0 || kind > kProgLoop) return true;
    int32_t argument = first;
    int32_t argument2 = second;
    switch (kind) {
    case kProgLoop: {
        bool labelled = false;
        // Only instructions already added are searched, so a LABEL must come before its LOOP. Case
        // is ignored, as in Step.
        for (CNamedObject* node : m_Instructions)
            if (node->GetId() == kProgLabel &&
                strcasecmp(node->GetName() ? node->GetName() : "", text ? text : "") == 0)
                labelled = true;
        if (!labelled) ThrowError("AutoProg: label '%s' pas défini...", text ? text : "");
        break;
    }
    case kProgEvent: {
        const CNamedObject* event =
            m_pObjects ? m_pObjects->GetEventTable().FindByName(text ? text : "") : nullptr;
        // The name is resolved once, here, so that running the event needs no search.
        argument = event ? event->GetId() : -1;
        break;
    }
    case kProgPulse:
        argument = first == 1 ? 1 : 0;
        break;
    case kProgTargetBox:
    case kProgTargetObj:
        argument2 = second == 1 ? 1 : 0;
        break;
    default:
        break;
    }
    const bool named = kind == kProgSyncState || kind == kProgLabel || kind == kProgLoop;
    m_Instructions.Insert(new CAutoInstr(kind, named ? text : nullptr, argument, argument2));
    m_State = kLoaded;
    return true;
}

// Answers true only in the call that finishes the program; later calls find kFinished and answer
// false. An empty program finishes at its first call.
bool AutoProg::Step(double seconds) {
    if (m_State == kLoaded) m_State = kRunning;
    if (m_State != kRunning || !m_pObjects || !m_pEntity) return false;
    if (!m_pCurrent) m_pCurrent = m_Instructions.GetHead();
    if (!m_pCurrent) {
        m_State = kFinished;
        return true;
    }
    // A LOOP that answered false last frame sends the program back to its label; it was
    // counted when it was reached.
    const CNamedObject* current = m_pCurrent;
    if (current->GetId() == kProgLoop) {
        for (CNamedObject* node : m_Instructions) {
            if (node->GetId() == kProgLabel &&
                strcasecmp(node->GetName() ? node->GetName() : "",
                           current->GetName() ? current->GetName() : "") == 0) {
                m_pCurrent = node;
                break;
            }
        }
    }
    while (m_pCurrent) {
        auto* instruction = static_cast<CAutoInstr*>(m_pCurrent);
        // Several instructions can run in one call. A LOOP that repeats also stops here, so a
        // block without any wait runs once per call and cannot hold up the frame.
        if (!instruction->Step(*m_pObjects, *m_pEntity, seconds)) return false;
        m_pCurrent = instruction->GetNext();
    }
    m_State = kFinished;
    return true;
}

bool CAutoProgScript::Load(CObjectOperations* objects, CEntite* entity, const char* fileName) {
    CTextReader reader;
    if (!fileName || !reader.Open(fileName)) return false;
    return Read(reader, objects, entity, fileName);
}

// `fileName` only names the text in messages, but it must not be null because Read joins it to a
// string.
bool CAutoProgScript::LoadContent(CObjectOperations* objects, CEntite* entity, const char* fileName,
                                  std::string_view text) {
    CTextReader reader(fileName);
    reader.SetContent(text);
    return Read(reader, objects, entity, fileName);
}

bool CAutoProgScript::Read(CTextReader& reader, CObjectOperations* objects, CEntite* entity,
                           const char* fileName) {
    // The old program is dropped first and the new one is stored only after END, so a failed read
    // leaves no program at all.
    m_pProgram.reset();
    char line[512];
    if (!reader.ReadLine(line, sizeof line) ||
        std::string_view(line).substr(0, 16) != "SCRIPT_PROG_AUTO")
        return false;
    auto program = std::make_unique<AutoProg>(objects, entity, fileName);
    const std::string title = std::string("Prog automate '") + fileName + "'";
    // The loop counts on fail() not returning: after a failed parse `row` could still be -1.
    auto fail = [&] {
        RaiseLineError(title.c_str(), static_cast<unsigned>(reader.GetLineNumber()),
                       "Erreur de syntaxe\nou\nfin de fichier inattendue...");
    };
    while (true) {
        if (!reader.ReadLine(line, sizeof line)) fail();
        int row = -1;
        int count = 0;
        CKeywordArg* args = nullptr;
        if (!CTextReader::ParseKeyword(kKeywords, kKeywordCount, line, row, args, count, &reader))
            fail();
        const char* types = kKeywords[row].m_Types;
        if (row == kProgEnd) {
            CTextReader::FreeKeywordArgs(count, args, types);
            break;
        }
        const char* text = nullptr;
        int32_t numbers[2] = {0, 0};
        int next = 0;
        // A LOOP gives its label as `text` and its count as numbers[0]; a number that is not there
        // stays 0.
        for (int i = 0; i < count; ++i) {
            if (types[i] == 's')
                text = args[i].m_pString;
            else if (next < 2)
                numbers[next++] = args[i].m_Int;
        }
        bool added = false;
        try {
            // `text` points into `args`, so these are freed after Add, also when it throws for an
            // unknown label.
            added = program->Add(row, text, numbers[0], numbers[1]);
        } catch (...) {
            CTextReader::FreeKeywordArgs(count, args, types);
            throw;
        }
        CTextReader::FreeKeywordArgs(count, args, types);
        if (!added) fail();
    }
    m_pProgram = std::move(program);
    return true;
}
