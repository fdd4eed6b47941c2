/*
 * Turns the parsed declarations of one script scope into the events, dialogs, topics, fights and
 * combats of the running game. Each builder method walks the parser's lists, resolves the values
 * through the interpreter, fills a definition structure and registers it: events and dialogs with
 * the server, fights and combats with the engine. Definitions carry bare pointers to texts, so the
 * strings behind them are held in the calling method until the registration returns. Parents are
 * filed before their children, which are then added under the parent's id. Without a server only
 * the fights and combats are built.
 */
#include "scope_builders.h"

#include "adventure/action_events.h"
#include "adventure/dial_topic.h"
#include "adventure/engine.h"
#include "adventure/fight.h"
#include "adventure/srv_evt.h"
#include "foundation/text_reader.h"
#include "script/interp.h"
#include "script/script_parser.h"

#include <cstdio>

namespace {

// The same value as kExtNone in ext_handlers.h. Changing one alone would give the engine two
// different ids for "none".
constexpr uint32_t kNone = 0x08888888u;

// Keyword numbers of the event kinds and the topic blocks.
enum : int {
    // These are compared with the keyword the parser stored in a declaration, so they must follow
    // its numbering. GIVE, USE and ACTION occur both as events and as topic blocks, and are
    // therefore handled in BuildEvent and in TopicType.
    kStand = 12,
    kRetour = 13,
    kFin = 14,
    kSujet = 15,
    kGive = 16,
    kGiveM = 17,
    kUse = 18,
    kUseM = 19,
    kAction = 20,
    kSave = 21,
    kRetActN = 22,
    kRetActP = 23,
    kActObj = 24,
    kRetAobN = 25,
    kRetAobP = 26,
    kRetTcN = 27,
    kRetTcP = 28,
    kExplore = 31,
    kPick = 32,
    kComment = 33,
    kSoundEvent = 34,
    kPickCad = 78,
};

// Maps a topic block's keyword to its SubDial type case by case, so nothing depends on the two
// numberings running in step. A keyword that is no topic, such as 17 (kGiveM) or 21 (kSave), gives
// -1, and BuildTopic skips the block.
int TopicType(int keyword) {
    switch (keyword) {
    case kStand:
        return SubDial::kStand;
    case kRetour:
        return SubDial::kRetour;
    case kFin:
        return SubDial::kFin;
    case kSujet:
        return SubDial::kSujet;
    case kGive:
        return SubDial::kGive;
    case kUse:
        return SubDial::kUse;
    case kAction:
        return SubDial::kAction;
    case kRetActN:
        return SubDial::kRetActN;
    case kRetActP:
        return SubDial::kRetActP;
    case kActObj:
        return SubDial::kActObj;
    case kRetAobN:
        return SubDial::kRetAobN;
    case kRetAobP:
        return SubDial::kRetAobP;
    case kRetTcN:
        return SubDial::kRetTcN;
    case kRetTcP:
        return SubDial::kRetTcP;
    default:
        return -1;
    }
}

// A value in any other form, such as a number, gives an empty string and no error.
std::string TextOf(const CScriptArg& value) {
    return value.form == EArgForm::Text ? value.text : std::string();
}

// The texts of a USE event or topic, kept while the engine copies them.
struct CUseTexts {
    // A template because events and topics are declared by different types that use the same field
    // names. The definitions point into these strings through c_str(), so the object must outlive
    // the call that takes the definition.
    template <class Decl>
    explicit CUseTexts(const Decl& decl)
        : state(TextOf(decl.anim[1])), attach(TextOf(decl.sync[0])), detach(TextOf(decl.sync[1])),
          voice(TextOf(decl.sound[2])), frame(TextOf(decl.fxframe)),
          fxStart(TextOf(decl.fxsync[0])), fxStop(TextOf(decl.fxsync[1])) {}
    std::string state, attach, detach, voice, frame, fxStart, fxStop;
};

} // namespace

CScopeBuilder::CScopeBuilder(CInterp& interp, const CScriptParser& parser, CAEngine& engine,
                             CWorldServices& world, SrvEvt* server, int scope)
    : m_Interp(interp), m_Parser(parser), m_Engine(engine), m_World(world), m_pServer(server),
      m_Scope(static_cast<unsigned>(scope)) {}

uint32_t CScopeBuilder::Value(const CScriptArg& value, uint32_t absent) const {
    // A variable gives its number; a value that resolves to nothing reads as if absent.
    uint32_t result = 0;
    // The order matters: an unset value returns before the interpreter is asked to resolve it. The
    // caller picks the fallback, so Value(decl.random, 100) gives 100 both when the value is
    // missing and when it can't be resolved.
    if (!value.IsSet() || !m_Interp.CompileOperand(value, static_cast<int>(m_Scope), &result))
        return absent;
    return result;
}

// Differs from Value in its fallback: 0xFFFFFFFF becomes -1 once cast to int, which
// BuildTopicEntries looks for as half of its closing pair.
uint32_t CScopeBuilder::TalkValue(const CScriptArg& value) const {
    // As the ITEM pairs read: a value that resolves to nothing is -1.
    uint32_t result = 0;
    if (!m_Interp.CompileOperand(value, static_cast<int>(m_Scope), &result)) return 0xFFFFFFFFu;
    return result;
}

std::string CScopeBuilder::Text(const CScriptArg& value) const {
    return TextOf(value);
}

int CScopeBuilder::Pulse(const CScriptArg& value) const {
    // Absent, or a value that resolves to nothing: none, as any absent keyword. Only a name the
    // object manager does not know gives -1.
    if (value.form == EArgForm::Text) return m_Engine.FindPulseId(value.text.c_str());
    // A number is taken as the pulse id itself, without asking the engine.
    return static_cast<int>(Value(value, kNone));
}

std::vector<CItemRef> CScopeBuilder::Items(const std::vector<CScriptTuple>& tuples) const {
    std::vector<CItemRef> items;
    for (const auto& [id, kind] : m_Interp.TuplesToPairs(tuples, static_cast<int>(m_Scope))) {
        // Stops after one item per tuple. With two tuples the pairs are two items and the closing
        // pair; at the third pass two items are already stored, so the loop ends. With no tuples
        // the first pass ends it and the list is empty.
        if (items.size() == tuples.size()) break; // the closing pair
        items.push_back({static_cast<int>(id), static_cast<int>(kind)});
    }
    return items;
}

// Fills the fields that the event kinds have in common. The sound text goes into the caller's
// string because def.m_Sound points into it: the caller must leave that string alone until the
// event is registered.
void CScopeBuilder::FillEvent(const CEventDecl& decl, EventDef& def, std::string& sound) const {
    def.m_Scope = m_Scope;
    def.m_ID = Value(decl.id);
    def.m_Area = Value(decl.area);
    def.m_Camera = Value(decl.camera);
    // An event without a status starts active; one whose status reads as 0 starts inactive.
    def.m_Active = !decl.status.IsSet() || Value(decl.status) != 0;
    def.m_NeedsAction = IsOn(decl.action);
    def.m_Comment = Value(decl.comment);
    sound = Text(decl.sound[0]);
    def.m_Sound = sound.c_str();
    // A missing volume or random value becomes 100 and a missing delay 0, not the "none" id, which
    // would be a huge number here.
    def.m_Volume = static_cast<int>(Value(decl.sound[1], 100));
    def.m_FX = Value(decl.fx);
    def.m_GameBaseEntry = Value(decl.basejeu);
    def.m_DocBaseEntry = Value(decl.basedoc);
    def.m_Persist = IsOn(decl.persist);
    def.m_Random = static_cast<int>(Value(decl.random, 100));
    def.m_Delay = static_cast<int>(Value(decl.delay, 0));
}

TriggerDef CScopeBuilder::ZoneFirst(const CTriggerDecl& trigger) const {
    TriggerDef def;
    def.m_Trigger = Value(trigger.trigger);
    uint32_t dist = Value(trigger.dist);
    // A zone wins over a distance. Zone 5 with distance 200 gives zone 5 and no distance; distance
    // 200 alone is kept.
    def.m_Dist = def.m_Trigger == kNone ? dist : kNone;
    def.m_Entity = Value(trigger.entite);
    def.m_Orient = static_cast<unsigned>(CInterp::GetOrientMode(trigger.orient));
    return def;
}

// Adds one rule to ZoneFirst: with neither a zone nor a distance, the entity and the orientation
// are cleared too, so they can't act as a condition by themselves.
TriggerDef CScopeBuilder::UseRule(const CTriggerDecl& trigger) const {
    TriggerDef def = ZoneFirst(trigger);
    if (def.m_Trigger == kNone && def.m_Dist == kNone) {
        def.m_Entity = kNone;
        def.m_Orient = 0;
    }
    return def;
}

// Files a list in the order of declaration. For the sub-events of a GIVEM or USEM, BuildEvent
// calls back here with child set and the parent's id; at the top level parent is not used.
void CScopeBuilder::BuildEvents(const std::vector<std::unique_ptr<CEventDecl>>& events, bool child,
                                uint32_t parent) {
    for (const auto& decl : events) BuildEvent(*decl, child, parent);
}

void CScopeBuilder::BuildEvent(const CEventDecl& decl, bool child, uint32_t parent) {
    if (!m_pServer) return;
    SrvEvt& server = *m_pServer;
    EventDef def;
    std::string sound;
    // Both def and sound live until this method returns, which covers every registration below.
    FillEvent(decl, def, sound);
    int height = CInterp::GetHeightClass(decl.height);
    uint32_t object = Value(decl.entite);
    switch (decl.keyword) {
    case kGive: {
        // A GIVE without items is dropped silently.
        if (decl.item.empty()) return;
        std::vector<CItemRef> items = Items(decl.item);
        if (child)
            server.AddGiveToMulti(m_Scope, parent, def, items.front());
        else
            server.RegisterGive(def, ZoneFirst(decl.primtrig), items.front(), height);
        return;
    }
    case kGiveM:
        if (decl.subEvents.empty()) return;
        server.RegisterGiveM(def, ZoneFirst(decl.primtrig), height);
        // The parent has just been registered; its GIVE sub-events are added to it by this id. A
        // GIVEM without sub-events was dropped above.
        BuildEvents(decl.subEvents, true, def.m_ID);
        return;
    case kUse: {
        if (decl.item.empty()) return;
        std::vector<CItemRef> items = Items(decl.item);
        CUseTexts texts(decl);
        UseDef use;
        use.m_Item = items.front();
        use.m_AnimEvent = Pulse(decl.anim[0]);
        use.m_State = texts.state.c_str();
        use.m_Object = object;
        use.m_AttachState = texts.attach.c_str();
        use.m_DetachState = texts.detach.c_str();
        use.m_OnObject = decl.fxAccess != 0;
        use.m_FXStartState = texts.fxStart.c_str();
        use.m_FXStopState = texts.fxStop.c_str();
        use.m_VoiceState = texts.voice.c_str();
        use.m_CommentFirst = decl.commentPre != 0;
        // Set only when the script names a frame; otherwise UseDef's own default stands, which an
        // empty string would overwrite.
        if (decl.fxframe.IsSet()) use.m_FXFrame = texts.frame.c_str();
        if (child)
            server.AddUseToMulti(m_Scope, parent, def, use);
        else
            server.RegisterUse(def, UseRule(decl.primtrig), use);
        return;
    }
    case kUseM:
        if (decl.subEvents.empty()) return;
        server.RegisterUseM(def, UseRule(decl.primtrig));
        BuildEvents(decl.subEvents, true, def.m_ID);
        return;
    case kAction: {
        std::string state = Text(decl.anim[1]);
        server.RegisterAction(def, ZoneFirst(decl.primtrig), Pulse(decl.anim[0]), state.c_str(),
                              IsOn(decl.pause));
        return;
    }
    case kSave: {
        TriggerDef trigger = ZoneFirst(decl.primtrig);
        // A save event needs a zone or a distance; an entity or an orientation alone is not
        // enough, and the event is dropped.
        if (trigger.m_Trigger == kNone && trigger.m_Dist == kNone) return;
        server.RegisterSave(def, trigger);
        return;
    }
    case kExplore:
        server.RegisterExplore(def, ZoneFirst(decl.primtrig), object, Items(decl.item), height);
        return;
    case kPick:
        server.RegisterPick(def, ZoneFirst(decl.primtrig), object, Items(decl.item), height);
        return;
    case kComment:
        server.RegisterComment(def, UseRule(decl.primtrig), Items(decl.item));
        return;
    case kSoundEvent:
        server.RegisterSound(def, ZoneFirst(decl.primtrig));
        return;
    case kPickCad: {
        // Built by hand because ZoneFirst would let a zone push out the distance; here the
        // distance is kept in every case.
        TriggerDef trigger;
        trigger.m_Dist = Value(decl.primtrig.dist);
        trigger.m_Entity = Value(decl.primtrig.entite);
        trigger.m_Orient = static_cast<unsigned>(CInterp::GetOrientMode(decl.primtrig.orient));
        Value(decl.primtrig.trigger);
        server.RegisterPickCad(def, trigger, object, Items(decl.item));
        return;
    }
    default:
        return;
    }
}

void CScopeBuilder::BuildDialogs() {
    if (!m_pServer) return;
    for (const auto& dialog : m_Parser.m_Dialogs) {
        EventDef def;
        def.m_Scope = m_Scope;
        def.m_ID = Value(dialog->id);
        def.m_Area = Value(dialog->area);
        def.m_Camera = Value(dialog->camera);
        def.m_Active = !dialog->status.IsSet() || Value(dialog->status) != 0;
        TriggerDef primary;
        primary.m_Dist = Value(dialog->primtrig.dist);
        primary.m_Entity = Value(dialog->primtrig.entite);
        primary.m_Orient = static_cast<unsigned>(CInterp::GetOrientMode(dialog->primtrig.orient));
        // The dialog goes in before its topics, since AddSubDial names the dialog by scope, id and
        // area.
        m_pServer->RegisterDialog(
            def, primary, Value(dialog->entite), kNone, Value(dialog->sectrig.dist),
            static_cast<unsigned>(CInterp::GetOrientMode(dialog->sectrig.orient)));
        for (const auto& topic : dialog->topics) BuildTopic(*dialog, *topic);
    }
}

bool CScopeBuilder::BuildTopicEntries(const std::vector<CScriptTuple>& talk,
                                      std::vector<CSubDialEntry>& entries) {
    if (talk.empty()) return false;
    for (const CScriptTuple& line : talk) {
        CSubDialEntry entry;
        if (!line.empty()) entry.m_PlayerLine = TalkValue(line[0]);
        if (line.size() > 1) entry.m_AnswerLine = TalkValue(line[1]);
        // The remaining values two by two; an odd last value is dropped, and a (-1, -1) pair
        // ends the entry's items.
        for (size_t i = 2; i + 1 < line.size(); i += 2) {
            int item = static_cast<int>(TalkValue(line[i]));
            int kind = static_cast<int>(TalkValue(line[i + 1]));
            // Both halves must be -1: a pair such as (-1, 3) is kept as an item.
            if (item == -1 && kind == -1) break;
            entry.m_Items.push_back({item, kind});
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

// Sets the common fields first, then lets the switch add or take back what depends on the type. It
// uses m_pServer unchecked, because BuildDialogs returns early without one.
void CScopeBuilder::BuildTopic(const CDialogDecl& dialog, const CTopicDecl& decl) {
    int type = TopicType(decl.keyword);
    if (type < 0) return;
    SubDialDef def;
    def.m_ID = Value(decl.id);
    def.m_Type = static_cast<unsigned>(type);
    def.m_Speaker = Value(dialog.entite);
    if (!BuildTopicEntries(decl.talk, def.m_Entries)) {
        // A topic without a line could never start: say so rather than file it.
        char message[96];
        std::snprintf(message, sizeof message, "sujet #%u sans réplique (TALK), ignoré.", def.m_ID);
        WarnLineError(m_Parser.GetPath().c_str(), decl.line, message);
        return;
    }
    def.m_Attack = Value(decl.attack);
    def.m_Fight = Value(decl.fight);
    // These stay in force for the types whose case below doesn't set them.
    def.m_TestValue = kNone;
    def.m_Sound = "";
    def.m_Volume = 0;
    def.m_FX = kNone;
    def.m_DocEntry = Value(decl.basedoc);
    def.m_GameEntry = Value(decl.basejeu);
    def.m_Break = IsOn(decl.brk);
    def.m_Active = !decl.status.IsSet() || Value(decl.status) != 0;
    // Declared outside the switch because def points into them until MakeSubDial has read it.
    std::string sound = Text(decl.sound[0]);
    CUseTexts texts(decl);
    switch (type) {
    case SubDial::kRetour:
    case SubDial::kFin:
        // These two types carry no base entries and no break, even if the script writes them.
        def.m_DocEntry = kNone;
        def.m_GameEntry = kNone;
        def.m_Break = false;
        break;
    case SubDial::kSujet:
        def.m_TestValue = Value(decl.test);
        break;
    case SubDial::kGive:
        def.m_TestValue = Value(decl.test);
        def.m_Sound = sound.c_str();
        def.m_Volume = Value(decl.sound[1]);
        def.m_FX = Value(decl.fx);
        def.m_Height = CInterp::GetHeightClass(decl.height);
        break;
    case SubDial::kUse:
        def.m_UseEvent = Pulse(decl.anim[0]);
        def.m_EndState = texts.state.c_str();
        def.m_Object = Value(decl.access);
        def.m_AttachState = texts.attach.c_str();
        def.m_DetachState = texts.detach.c_str();
        def.m_Sound = sound.c_str();
        def.m_Volume = Value(decl.sound[1]);
        def.m_VoiceState = texts.voice.c_str();
        def.m_FX = Value(decl.fx);
        if (decl.fxframe.IsSet()) def.m_FXFrame = texts.frame.c_str();
        def.m_OnObject = decl.fxAccess != 0;
        def.m_FXStartState = texts.fxStart.c_str();
        def.m_FXStopState = texts.fxStop.c_str();
        break;
    case SubDial::kAction:
    case SubDial::kActObj:
        // An attack written in one of these two blocks is ignored.
        def.m_Attack = kNone;
        break;
    default:
        break;
    }
    std::unique_ptr<SubDial> topic = MakeSubDial(m_World, def);
    // The server keeps the topics it files; a refused one is ours to delete.
    if (topic && m_pServer->AddSubDial(m_Scope, Value(dialog.id), Value(dialog.area), topic.get()))
        topic.release();
}

// Needs no server check, as fights and combats go straight to the engine.
void CScopeBuilder::BuildFights() {
    int scope = static_cast<int>(m_Scope);
    for (const auto& fight : m_Parser.m_Fights) {
        std::vector<CEventObjNode> participants;
        for (const CInterp::CTriple& triple : m_Interp.TuplesToTriples(fight->list, scope)) {
            // The names cross over here: the triple's value is the object and its key is the
            // combat.
            CEventObjNode node;
            node.m_ID = triple.id;
            node.m_Object = triple.value;
            node.m_Combat = triple.key;
            participants.push_back(node);
        }
        m_Engine.AddFight(m_Scope, Value(fight->id), Value(fight->area), std::move(participants));
    }
    for (const auto& combat : m_Parser.m_Combats) {
        std::vector<CCombatFighter> fighters;
        for (const auto& opponent : combat->opponents) {
            CCombatFighter fighter;
            fighter.m_Fighter = Value(opponent->entite);
            fighter.m_Box = Value(opponent->box);
            fighter.m_LWeapon = Value(opponent->lweapon);
            fighter.m_RWeapon = Value(opponent->rweapon);
            fighter.m_State = Text(opponent->anim[1]).c_str();
            // Only an explicit 1 marks the fighter as dead; a missing value or a 2 does not,
            // unlike the status fields, where other values than 0 also count.
            fighter.m_Dead = opponent->dead.IsSet() && Value(opponent->dead) == 1;
            fighter.m_Sound = Text(opponent->sound[0]).c_str();
            fighter.m_Volume = static_cast<int>(Value(opponent->sound[1], 100));
            fighters.push_back(std::move(fighter));
        }
        m_Engine.AddCombat(m_Scope, Value(combat->id), Value(combat->area), std::move(fighters),
                           Value(combat->camera), Value(combat->target));
    }
}
