/*
 * Runs the events of the adventure's areas. The Register methods overwrite the values their kind
 * of event does not take from the caller, build the event and pass it to FileEvent, which files it
 * by area and scope. Update then serves the forced event, or the current one, or goes through the
 * current area until an event starts running, and collects the messages after each event it runs.
 * The areas own the events; m_pCurrent and m_pForced merely point at them, so they must be reset
 * when a quest or chapter is dropped.
 */
#include "adventure/srv_evt.h"

#include "adventure/audio_services.h"
#include "adventure/dial_event.h"
#include "adventure/dial_lines.h"
#include "adventure/message.h"
#include "adventure/world_services.h"
#include "archive_util.h"
#include "foundation/errors.h"

SrvEvt::SrvEvt(CWorldServices& world, CAudioServices* audio, const char* soundFolder)
    : m_World(world), m_pAudio(audio) {
    // Without sound m_pBank stays empty, and events and topics are given a null bank.
    if (audio && audio->SoundAvailable()) {
        m_pBank = audio->CreateBank(soundFolder ? soundFolder : "");
        // One voice group a scope: events and topics put their voices in their scope's group.
        if (m_pBank) {
            m_pBank->AddGroup("Game", 0);
            m_pBank->AddGroup("Quest", 1);
            m_pBank->AddGroup("Chapter", 2);
        }
    }
}

SrvEvt::~SrvEvt() {
    m_pCurrent = m_pForced = nullptr;
    m_Messages.DeleteAll();
    // The events go before the bank their voices live in.
    m_Areas.DeleteAll();
}

// Events receive references and pointers to this server's members, so they must not outlive it.
CEventServices SrvEvt::Services() {
    return CEventServices{m_World, m_pAudio, m_pBank.get(), &m_Random};
}

// Takes ownership of the event: on false it has already been deleted, and the caller must not use
// it. A trigger id wins over a distance, so with trigger 12 and distance 300 the distance is
// ignored. With neither, the event gets no trigger.
bool SrvEvt::FileEvent(Event* event, const TriggerDef& trigger) {
    if (trigger.m_Trigger != kAdvNone) {
        event->SetTrigger(std::make_unique<EventTrigger>(
            EventTrigger{trigger.m_Trigger, trigger.m_Entity, trigger.m_Orient, false, kAdvNone}));
    } else if (trigger.m_Dist != kAdvNone) {
        event->SetTrigger(std::make_unique<EventTrigger>(
            EventTrigger{trigger.m_Dist, trigger.m_Entity, trigger.m_Orient, true, kAdvNone}));
    }
    LinkArea& area = GetLinkArea(m_Areas, event->GetArea());
    // Filed under the quest and chapter set at this moment. Placing fails when the same node
    // already has an event of this id.
    if (area.Root().Place(event, m_Quest, m_Chapter)) return true;
    delete event;
    return false;
}

bool SrvEvt::RegisterPick(EventDef def, const TriggerDef& trigger, unsigned object,
                          std::vector<CItemRef> items, int height) {
    // def is a copy, so overwriting its fields does not affect the caller.
    def.m_Random = 100;
    def.m_Delay = 0;
    return FileEvent(new EvtPick(Services(), def, object, std::move(items), height), trigger);
}

bool SrvEvt::RegisterPickCad(EventDef def, const TriggerDef& trigger, unsigned object,
                             std::vector<CItemRef> items) {
    // This kind works by distance from an entity, so the entity is required.
    if (trigger.m_Entity == kAdvNone) {
        WarningMessage("Serveur d'événements:\nimpossible d'enregistrer evt PICK_CAD "
                       "#%u\n(entité trigger invalide)",
                       def.m_ID);
        return false;
    }
    def.m_Random = 100;
    def.m_Delay = 0;
    TriggerDef byDistance = trigger;
    // Removed so that FileEvent cannot choose the trigger id over the distance.
    byDistance.m_Trigger = kAdvNone;
    return FileEvent(new EvtPickCad(Services(), def, object, std::move(items)), byDistance);
}

bool SrvEvt::RegisterExplore(EventDef def, const TriggerDef& trigger, unsigned object,
                             std::vector<CItemRef> items, int height) {
    def.m_Random = 100;
    return FileEvent(new EvtExplore(Services(), def, object, std::move(items), height), trigger);
}

bool SrvEvt::RegisterComment(EventDef def, const TriggerDef& trigger, std::vector<CItemRef> items) {
    def.m_Camera = kAdvNone;
    def.m_FX = kAdvNone;
    return FileEvent(new EvtComment(Services(), def, std::move(items)), trigger);
}

bool SrvEvt::RegisterUse(EventDef def, const TriggerDef& trigger, const UseDef& use) {
    return FileEvent(new EvtUse(Services(), def, use), trigger);
}

namespace {

// The fixed values of the composites and the dialog.
void Plain(EventDef& def) {
    def.m_NeedsAction = false;
    def.m_Comment = kAdvNone;
    def.m_Sound = "";
    def.m_Volume = 0;
    def.m_FX = kAdvNone;
    def.m_GameBaseEntry = kAdvNone;
    def.m_DocBaseEntry = kAdvNone;
    def.m_Random = 100;
    def.m_Delay = 0;
}

} // namespace

bool SrvEvt::RegisterUseM(EventDef def, const TriggerDef& trigger) {
    Plain(def);
    return FileEvent(new EvtUseM(Services(), def), trigger);
}

bool SrvEvt::RegisterGiveM(EventDef def, const TriggerDef& trigger, int height) {
    Plain(def);
    return FileEvent(new EvtGiveM(Services(), def, height), trigger);
}

bool SrvEvt::RegisterGive(EventDef def, const TriggerDef& trigger, CItemRef item, int height) {
    def.m_NeedsAction = false;
    def.m_Random = 100;
    def.m_Delay = 0;
    return FileEvent(new EvtGive(Services(), def, item, height), trigger);
}

bool SrvEvt::RegisterSound(EventDef def, const TriggerDef& trigger) {
    def.m_Camera = kAdvNone;
    def.m_FX = kAdvNone;
    return FileEvent(new EvtSound(Services(), def), trigger);
}

bool SrvEvt::RegisterAction(EventDef def, const TriggerDef& trigger, int animEvent,
                            const char* state, bool pause) {
    def.m_FX = kAdvNone;
    def.m_Random = 100;
    def.m_Delay = 0;
    return FileEvent(new EvtAction(Services(), def, animEvent, state, pause), trigger);
}

// Short form for an action triggered by distance. An orient of -1 becomes the largest unsigned
// value.
bool SrvEvt::RegisterAction(unsigned scope, unsigned id, unsigned area, unsigned distance,
                            unsigned entity, int orient) {
    EventDef def;
    def.m_Scope = scope;
    def.m_ID = id;
    def.m_Area = area;
    def.m_NeedsAction = true;
    def.m_Persist = true;
    TriggerDef trigger;
    trigger.m_Dist = distance;
    trigger.m_Entity = entity;
    trigger.m_Orient = static_cast<unsigned>(orient);
    return RegisterAction(def, trigger, -1, "", false);
}

bool SrvEvt::RegisterSave(EventDef def, const TriggerDef& trigger) {
    Plain(def);
    def.m_Camera = kAdvNone;
    // Must come after Plain, which sets the comment to kAdvNone.
    def.m_Comment = 0;
    return FileEvent(new EvtSave(Services(), def), trigger);
}

bool SrvEvt::RegisterDialog(EventDef def, const TriggerDef& trigger, unsigned speaker,
                            unsigned trigger2, unsigned dist2, unsigned orient2) {
    Plain(def);
    def.m_Persist = false;
    auto* dialog = new EvtDial(Services(), def, speaker);
    // Filed before the rest is set up, because a failure deletes the dialog.
    if (!FileEvent(dialog, trigger)) return false;
    bool inBox = trigger2 != kAdvNone;
    // The dialog has two triggers: the one just filed and this one for talking. Both use the same
    // entity. The talk trigger uses trigger2 if given, otherwise the distance dist2.
    dialog->SetTalkTrigger(std::make_unique<EventTrigger>(
        EventTrigger{inBox ? trigger2 : dist2, trigger.m_Entity, orient2, !inBox, kAdvNone}));
    // Copied now, so SetInventoryKinds has to be called before the dialog is registered. The
    // subject takes the second kind and the object the first.
    dialog->m_SubjectKind = static_cast<unsigned>(m_SecondKind);
    dialog->m_ObjectKind = static_cast<unsigned>(m_FirstKind);
    return true;
}

bool SrvEvt::AddUseToMulti(unsigned scope, unsigned multi, EventDef def, const UseDef& use) {
    // The cast gives null both for a missing event and for one of another kind.
    auto* parent = dynamic_cast<EvtUseM*>(FindEventAtLevel(scope, multi));
    if (!parent) return false;
    // The child follows its parent's scope and area, whatever def says. It is handed to the parent
    // and not filed in the area's tree.
    def.m_Scope = parent->GetScope();
    def.m_Area = parent->GetArea();
    def.m_Camera = kAdvNone;
    parent->AddChild(new EvtUse(Services(), def, use));
    return true;
}

bool SrvEvt::AddGiveToMulti(unsigned scope, unsigned multi, EventDef def, CItemRef item) {
    auto* parent = dynamic_cast<EvtGiveM*>(FindEventAtLevel(scope, multi));
    if (!parent) return false;
    def.m_Scope = parent->GetScope();
    def.m_Area = parent->GetArea();
    def.m_Camera = kAdvNone;
    def.m_Active = true;
    def.m_NeedsAction = false;
    def.m_Random = 100;
    def.m_Delay = 0;
    // The height also comes from the parent, so all gifts added this way share it.
    parent->AddChild(new EvtGive(Services(), def, item, parent->m_Height));
    return true;
}

// The type is checked before it is used to pick a topic list. On false nothing was kept and the
// caller still owns the topic; on success it is in the dialog's list and takes its speaker, dialog
// id and voice group from the dialog.
bool SrvEvt::AddSubDial(unsigned scope, unsigned dialog, unsigned area, SubDial* topic) {
    LinkArea* container = FindLinkArea(m_Areas, area);
    if (!container || !topic || topic->GetType() >= SubDial::kTypes) return false;
    auto* event = dynamic_cast<EvtDial*>(container->Root().FindAtLevel(scope, dialog));
    if (!event) return false;
    event->Topics(topic->GetType()).Insert(topic);
    topic->AttachSound(m_pBank.get(), event->GetScope());
    topic->m_Speaker = event->m_Speaker;
    topic->m_DialogID = event->GetID();
    return true;
}

// The cast is unchecked, so IsDialog may be true only for EvtDial objects.
EvtDial* SrvEvt::FindDialog(Event* event) const {
    return event && event->IsDialog() ? static_cast<EvtDial*>(event) : nullptr;
}

// Has to run before m_pCurrent is cleared, or the message would not be sent.
void SrvEvt::LeaveDialogDisplay() {
    if (m_pCurrent && m_pCurrent->IsDialog()) m_Messages.Insert(new CSrvEvtMsg(14, 0, 0, 0));
}

int SrvEvt::Update(Perso* player, CDialLinesReader* lines, float elapsed, bool action, bool confirm,
                   int itemId, int itemKind) {
    LinkArea* container = FindLinkArea(m_Areas, m_Area);
    if (!container) return 0;
    // A forced event shuts out the others, the current one included, on each call until a drop
    // removes it.
    if (m_pForced) {
        int result = m_pForced->Replay(player, lines, elapsed, m_ForcedArgument, !m_VoicePlaying);
        MoveMessages(*m_pForced);
        return result;
    }
    const CItemRef offered{itemId, itemKind};
    // The current event keeps its turn while its result has the kRunning bit. If it was switched
    // off meanwhile, it is let go and the same call looks for another.
    if (m_pCurrent) {
        if (m_pCurrent->IsActive()) {
            int result = m_pCurrent->Update(player, lines, elapsed, action, confirm, offered);
            MoveMessages(*m_pCurrent);
            if (!(result & Event::kRunning)) m_pCurrent = nullptr;
            return result;
        }
        m_pCurrent = nullptr;
    }
    // Collect returns a separate list of pointers, so events filed during the loop do not disturb
    // it. Wider scopes come before the ones inside them. The first event that reports running
    // becomes current, and the rest are not updated in this call.
    for (AdvLink* link : container->Collect()) {
        auto* event = static_cast<Event*>(link);
        int result = event->Update(player, lines, elapsed, action, confirm, offered);
        MoveMessages(*event);
        if (result & Event::kRunning) {
            m_pCurrent = event;
            return result;
        }
    }
    return 0;
}

void SrvEvt::SetArea(unsigned area) {
    LeaveDialogDisplay();
    m_pCurrent = nullptr;
    m_Area = area;
}

void SrvEvt::SetInventoryKinds(int first, int second, int third) {
    m_FirstKind = first;
    m_SecondKind = second;
    m_ThirdKind = third;
}

// Takes two forms: (7, 3) forces event 7 with argument 3, and (kAdvNone, 7) forces event 7 with no
// argument. The other events in the world's current area are switched off.
bool SrvEvt::ForceEvent(unsigned a, unsigned b) {
    unsigned id = a == kAdvNone ? b : a;
    m_ForcedArgument = a == kAdvNone ? kAdvNone : b;
    Event* event = FindEvent(id);
    if (!event) return false;
    m_pForced = event;
    // Kept apart from the pointer, so that the drop methods can look the event up without reading
    // one that may be deleted.
    m_ForcedId = event->GetID();
    DeactivateOthers(event->GetID(), -1);
    return true;
}

// An area of -1 asks the world for its current area and fails if there is none. An area without
// events counts as success. Events sharing the kept id in other scopes stay active too.
bool SrvEvt::DeactivateOthers(unsigned kept, int area) {
    unsigned where = static_cast<unsigned>(area);
    if (area == -1 && !m_World.GetAreaID(where)) return false;
    LinkArea* container = FindLinkArea(m_Areas, where);
    if (!container) return true;
    for (AdvLink* link : container->Collect()) {
        if (link->GetID() != kept) link->SetActive(false);
    }
    return true;
}

// Searches the areas in list order and returns the first match. When an id occurs more than once,
// FindEventInArea or FindEventAtLevel narrows the search.
Event* SrvEvt::FindEvent(unsigned id) const {
    for (CNamedObject* node : m_Areas) {
        if (AdvLink* found = static_cast<LinkArea*>(node)->Root().Find(id))
            return static_cast<Event*>(found);
    }
    return nullptr;
}

Event* SrvEvt::FindEventInArea(unsigned id, unsigned area) const {
    LinkArea* container = FindLinkArea(m_Areas, area);
    return container ? static_cast<Event*>(container->Root().Find(id)) : nullptr;
}

Event* SrvEvt::FindEventAtLevel(unsigned scope, unsigned id) const {
    for (CNamedObject* node : m_Areas) {
        if (AdvLink* found = static_cast<LinkArea*>(node)->Root().FindAtLevel(scope, id))
            return static_cast<Event*>(found);
    }
    return nullptr;
}

bool SrvEvt::SetEventActive(unsigned event, bool active) {
    Event* found = FindEvent(event);
    if (!found) return false;
    found->SetActive(active);
    return true;
}

unsigned SrvEvt::GetCurrentEventId() {
    return m_pCurrent ? m_pCurrent->GetID() : kAdvNone;
}

// False covers a missing event, an event that is not a dialog and a refused command alike.
bool SrvEvt::DialogCommandOf(unsigned dialog, unsigned area, int command, int index, int value) {
    EvtDial* found = FindDialog(FindEventInArea(dialog, area));
    return found && found->Command(command, index, value);
}

bool SrvEvt::DialogCommandFor(unsigned dialog, int command, int index, int value) {
    EvtDial* found = FindDialog(FindEvent(dialog));
    return found && found->Command(command, index, value);
}

bool SrvEvt::DialogCommand(int command, unsigned area, unsigned event, int index, int value) {
    return DialogCommandOf(event, area, command, index, value);
}

bool SrvEvt::DialogCommandById(int command, unsigned event) {
    return DialogCommandFor(event, command, 0, 0);
}

bool SrvEvt::TestDialogOf(unsigned dialog, unsigned area, int test, unsigned topic,
                          unsigned& value) {
    EvtDial* found = FindDialog(FindEventInArea(dialog, area));
    return found && found->Test(test, topic, value);
}

bool SrvEvt::TestDialog(unsigned dialog, int test, unsigned topic, unsigned& value) {
    EvtDial* found = FindDialog(FindEvent(dialog));
    return found && found->Test(test, topic, value);
}

unsigned SrvEvt::GetNamedFighter(unsigned event) {
    unsigned fighter = kAdvNone;
    // The result is ignored: fighter stays kAdvNone unless the test writes a value.
    TestDialog(event, 17, 0, fighter);
    return fighter;
}

void SrvEvt::DropQuest() {
    for (CNamedObject* node : m_Areas) static_cast<LinkArea*>(node)->Root().DropQuest(m_Quest);
    // Cleared whatever its scope, since the event may just have been deleted.
    m_pCurrent = nullptr;
    // A replayed event dropped with its scope is no longer there to replay.
    if (m_pForced && FindEvent(m_ForcedId) != m_pForced) m_pForced = nullptr;
}

// Removes only this chapter's events; those of the quest and the root scope stay.
void SrvEvt::DropChapter() {
    LeaveDialogDisplay();
    for (CNamedObject* node : m_Areas)
        static_cast<LinkArea*>(node)->Root().DropChapter(m_Quest, m_Chapter);
    m_pCurrent = nullptr;
    if (m_pForced && FindEvent(m_ForcedId) != m_pForced) m_pForced = nullptr;
}

bool SrvEvt::Save() {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class", "SrvEvt") && ok;
    ok = CArchiveWriter::WriteUInt("Quest", m_Quest) && ok;
    ok = CArchiveWriter::WriteUInt("Chapt", m_Chapter) && ok;
    ok = CArchiveWriter::WriteUInt("Area", m_Area) && ok;
    for (CNamedObject* node : m_Areas) {
        for (AdvLink* link : static_cast<LinkArea*>(node)->Collect())
            ok = static_cast<Event*>(link)->Save() && ok;
    }
    return CArchiveWriter::EndBlock() && ok;
}

// Fills in events that already exist, so they must be registered first. A block whose id is not
// found is skipped. Only the area is read back here, not the quest and chapter.
bool SrvEvt::Restore(CArchiveReader& reader) {
    unsigned area = 0;
    if (!ReadArchiveUInt(reader, "Area", area)) return false;
    m_Area = area;
    return ForEachNestedBlock(reader, [&](const CString& className) {
        unsigned id = 0;
        if (className == "Event" && ReadArchiveUInt(reader, "ID", id)) {
            if (Event* event = FindEvent(id)) event->Restore(reader);
        }
        return true;
    });
}

std::unique_ptr<CDialLinesReader> SrvEvt::MakeDialLines(const char* path) {
    return std::make_unique<DialLines>(path);
}
