/*
 * Advances the adventure one frame at a time and holds the state the other engine methods share:
 * the current line, the selected fight, the running combat and the trip to the test area. Run ends
 * lines that are due, lets the event server update, drains the server's message queue through
 * HandleMessage, moves fights along and then steps the world. HandleMessage acts on a message or
 * files it in a list for a later reader. Links such as characters, fights and doors sit in lists
 * of areas, and the Find methods look them up there by id.
 */
#include "adventure/engine.h"

#include "adventure/decor_links.h"
#include "adventure/door.h"
#include "adventure/effect_link.h"
#include "adventure/fight.h"
#include "adventure/message.h"
#include "adventure/perso.h"
#include "adventure/sound.h"
#include "as_id.h"
#include "foundation/task.h"

namespace {

constexpr int kVoiceSlot = 0;
constexpr double kLineSeconds = 5.0;
constexpr unsigned kWhite = 0x00ffffff;

// Searches area after area, so the first one that holds the id wins. The cast is unchecked: the id
// must belong to a link of type T.
template <class T> T* FindInAll(const CObjectList& list, unsigned id) {
    for (CNamedObject* area : list) {
        if (AdvLink* link = static_cast<LinkArea*>(area)->Root().Find(id)) {
            return static_cast<T*>(link);
        }
    }
    return nullptr;
}

template <class T> T* FindInArea(const CObjectList& list, unsigned id, unsigned area) {
    LinkArea* container = FindLinkArea(list, area);
    return container ? static_cast<T*>(container->Root().Find(id)) : nullptr;
}

} // namespace

// Audio may be null and is tested before use, but the server is used without a test and must
// exist. Bank 0 lasts as long as the engine; OpenQuest fills bank 1 and OpenChapter bank 2.
CAEngine::CAEngine(CWorldServices& world, CAudioServices* audio,
                   std::unique_ptr<CEventServer> server, const char* dialFolder,
                   const char* catalogFolder, const char* voiceFolder, const char* soundFolder,
                   bool loadCatalogs, int voiceVolume)
    : m_World(world), m_pAudio(audio), m_pServer(std::move(server)), m_DialFolder(dialFolder),
      m_CatalogFolder(catalogFolder), m_VoiceFolder(voiceFolder), m_SoundFolder(soundFolder),
      m_LoadCatalogs(loadCatalogs), m_VoiceVolume(voiceVolume) {
    m_LastMark = GetClockTime();
    if (m_pAudio && m_pAudio->SoundAvailable()) m_pBank[0] = m_pAudio->CreateBank(soundFolder);
}

CAEngine::~CAEngine() {
    CheckLineEnd(true);
    // A conversation's line is not timed: its voice would outlive the engine (a replay broken
    // off by a click).
    if (m_CurrentLine != kAdvNone && !m_NoVoice) StopVoice();
    CloseStream();
    CloseChapter();
    CloseQuest();
    UnloadAccessList(0);
    UnloadFloatList(0);
    m_Sound2D[0].DeleteAll();
    // Links release their voices before the banks go.
    m_Sound3D.DeleteAll();
    m_pBank[0].reset();
}

CSoundBankPort* CAEngine::GetBank(unsigned scope) const {
    return scope < 3 ? m_pBank[scope].get() : nullptr;
}

// Time since the last mark, plus what was captured before a pause. With a mark at 10.0, a pause at
// 10.3 and a resume at 15.0, the captured part is 0.3, and at 15.2 the result is 0.5.
double CAEngine::Elapsed() const {
    if (m_Paused) return m_CapturedDelta;
    return (GetClockTime() - m_LastMark) + m_CapturedDelta;
}

void CAEngine::Pause() {
    if (m_Paused) return;
    m_CapturedDelta = GetClockTime() - m_LastMark;
    m_Paused = true;
}

void CAEngine::Resume() {
    if (!m_Paused) return;
    m_LastMark = GetClockTime();
    m_Paused = false;
}

bool CAEngine::SetInventoryKinds(int first, int second, int third) {
    m_FirstKind = first;
    m_SecondKind = second;
    m_ThirdKind = third;
    m_pServer->SetInventoryKinds(first, second, third);
    return true;
}

void CAEngine::PostSignal(unsigned line) {
    m_pServer->GetMessages().Insert(new CSrvEvtMsg(5, line, kWhite, 1));
}

bool CAEngine::GetSubtitle(CWString& text, unsigned& colour) const {
    if (m_CurrentLine == kAdvNone || !m_pCatalog) return false;
    colour = m_LineColour;
    if (!m_pCatalog->GetText(AsId(m_CurrentLine), text)) {
        CString missing;
        missing.Format("[ subtitle #%u not found ]", m_CurrentLine);
        text = CWString(missing.c_str());
    }
    return true;
}

int CAEngine::GetPlayer() {
    return m_World.GetPlayerID();
}

// Asks the world, whereas m_Area is the area last set up by ApplyArea; the two differ between a
// step that changes area and that call. 0 stands for no area.
unsigned CAEngine::GetCurrentArea() {
    unsigned area = 0;
    return m_World.GetAreaID(area) ? area : 0;
}

bool CAEngine::GetCurrentCombat(unsigned& id) const {
    if (!m_pRunningCombat) {
        id = kAdvNone;
        return false;
    }
    id = m_pRunningCombat->GetID();
    return true;
}

bool CAEngine::IsCombatRunning(unsigned id) const {
    return m_pRunningCombat && m_pRunningCombat->GetID() == id;
}

void CAEngine::StopVoice() {
    if (m_pAudio && m_pAudio->StreamingWorks() &&
        m_pAudio->StreamState(kVoiceSlot) == CAudioServices::kStreamPlaying) {
        m_pAudio->StopStream(kVoiceSlot, false);
        m_pAudio->DeleteStream(kVoiceSlot);
    }
}

void CAEngine::StartLineVoice() {
    // Assume no voice first, so that the early returns below leave the line to the timer in
    // CheckLineEnd.
    m_NoVoice = true;
    if (!m_pAudio || !m_pAudio->StreamingWorks() || !m_pDialLines) return;
    StopVoice();
    if (m_CurrentLine == kAdvNone) return;
    // StopVoice skips a stream that has already finished, so the slot is emptied here before it is
    // reused.
    m_pAudio->DeleteStream(kVoiceSlot);
    bool flag = false;
    CString file;
    if (!m_pDialLines->GetLineText(AsId(m_CurrentLine), flag, file) || file.IsEmpty()) return;
    m_NoVoice = false;
    // The parts are joined as they are, so the folder has to bring its own separator: folder "v/"
    // and file "a1" give "v/a1.qms".
    CString path = m_VoiceFolder;
    path += file;
    path += ".qms";
    if (m_pAudio->OpenSoundStream(kVoiceSlot, path.c_str(), 1, m_VoiceVolume, 0)) {
        m_pAudio->PlayStream(kVoiceSlot);
    }
}

// Ends a timed line by one of two measures: the voice stream when the line has one, otherwise the
// timer at five seconds. With force the line ends at once and a playing voice is cut. Without a
// timed line the call does nothing.
void CAEngine::CheckLineEnd(bool force) {
    if (m_TimedLine == kAdvNone) return;
    bool ended = force;
    if (m_pAudio && m_pAudio->StreamingWorks() && m_pDialLines && !m_NoVoice) {
        if (m_pAudio->StreamState(kVoiceSlot) != CAudioServices::kStreamPlaying) ended = true;
        if (force) StopVoice();
    } else if (m_LineTimer >= kLineSeconds) {
        ended = true;
    }
    if (!ended) return;
    // The subtitle is cleared through the queue, by a kind 5 message without a line. Its last
    // argument is 0, so HandleMessage does not start the timer again.
    m_pServer->GetMessages().Insert(new CSrvEvtMsg(5, kAdvNone, kWhite, 0));
    m_TimedLine = kAdvNone;
}

void CAEngine::EndLine() {
    if (m_TimedLine != kAdvNone) {
        m_pServer->GetMessages().Insert(new CSrvEvtMsg(5, kAdvNone, kWhite, 0));
    }
}

void CAEngine::Keep(CSrvEvtMsg* message, CObjectList& list) {
    list.Insert(message);
}

void CAEngine::Post(CObjectList& list, int kind, uint32_t a, uint32_t b, uint32_t c) {
    list.Insert(new CSrvEvtMsg(kind, a, b, c));
}

// Returns the world's step code, 2 when the server's update gives exactly 1, or 0 when the closing
// wait is over.
int CAEngine::Run() {
    if (!m_World.HasCamera()) {
        m_CapturedDelta = 0.0;
        m_LastMark = GetClockTime();
        return m_World.Step();
    }
    m_LineTimer += Elapsed();
    CheckLineEnd(false);
    // These flags last one frame. They are cleared before RequestFight and the messages, which may
    // set them again.
    m_DialogBegins = m_DialogEnds = m_ShowEntry = m_LeaveDialog = false;
    m_SaveRequest = false;
    if (m_FightRequest) {
        m_FightRequest = false;
        RequestFight(m_CombatTarget);
    }
    if (m_pSelectedFight || m_pRunningCombat) m_ActionFlag = m_ConfirmFlag = false;
    if (m_World.IsLocked(-1)) m_ActionFlag = false;

    int result = 0;
    if (m_ClosingWait) {
        ++m_ClosingWaitFrames;
        bool streaming = m_pAudio && m_pAudio->StreamingWorks() &&
                         (m_pAudio->StreamState(0) == CAudioServices::kStreamPlaying ||
                          m_pAudio->StreamState(1) == CAudioServices::kStreamPlaying);
        // The wait lasts at least four calls: the counter starts at 0 and reaches 4 on the fourth.
        // After that, both the voice and the script stream must have stopped playing.
        if (m_ClosingWaitFrames > 3 && !streaming) {
            m_ClosingDone = true;
            return 0;
        }
    } else {
        Perso* player = FindPersoInArea(static_cast<unsigned>(GetPlayer()), m_Area);
        result = m_pServer->Update(player, m_pDialLines.get(), static_cast<float>(Elapsed()),
                                   m_ActionFlag, m_ConfirmFlag, m_SelectedItem, m_SelectedKind);
    }

    CObjectList& messages = m_pServer->GetMessages();
    // In this branch messages are handled as a replay, and fights, selections and travel stand
    // still.
    if (m_pServer->HasForcedEvent() || m_ClosingWait) {
        if (result & 16) {
            m_ClosingWait = true;
            m_ClosingWaitFrames = 0;
        }
        while (CNamedObject* head = messages.GetHead()) {
            messages.Remove(head);
            HandleMessage(static_cast<CSrvEvtMsg*>(head), true);
        }
        m_pServer->SetVoicePlaying(m_pAudio && m_pAudio->StreamingWorks() &&
                                   m_pAudio->StreamState(kVoiceSlot) ==
                                       CAudioServices::kStreamPlaying);
    } else {
        m_EventRunning = (result & 4) != 0;
        // Leaves before the queue is drained; messages, input flags and selection wait for the
        // next call.
        if (result == 1) return 2;
        if (m_ActionFlag) {
            m_World.SetActionFlag();
            if (result == 0) SendPlayerPulse(21);
        }
        // Handling a message can queue another, as EndTest does, so the loop takes the head off
        // first and runs until the queue is empty.
        while (CNamedObject* head = messages.GetHead()) {
            messages.Remove(head);
            HandleMessage(static_cast<CSrvEvtMsg*>(head), false);
        }
        if (m_SelectedKind == m_ThirdKind) {
            m_World.TravelToDestination(static_cast<unsigned>(m_SelectedItem));
        }
        if (m_pSelectedFight && (m_SelectedItem != -1 || m_SelectedKind != -1)) {
            SelectCombat(static_cast<unsigned>(m_SelectedItem), false);
        }
        // The end test comes before the countdown, so a combat begun below is first tested on a
        // later frame. A countdown of 2 set by a message drops to 1 in the same frame, and Begin
        // runs in the following one.
        if (m_pRunningCombat && m_Countdown == 0 && !m_pRunningCombat->CheckEnd()) {
            EndCombat();
        }
        if (m_pRunningCombat && m_Countdown > 0 && --m_Countdown == 0) {
            m_pRunningCombat->Begin(m_StartObject);
        }
        m_ActionFlag = m_ConfirmFlag = false;
        m_SelectedItem = m_SelectedKind = -1;
    }

    m_CapturedDelta = 0.0;
    m_LastMark = GetClockTime();
    int step = m_World.Step();
    if (step == 1) {
        ApplyArea();
        // Setting up an area can take long; a second mark keeps that time out of the next frame.
        m_CapturedDelta = 0.0;
        m_LastMark = GetClockTime();
    }
    return step;
}

// Owns the message: a kind that is filed goes to its list through Keep and returns at once, and
// the rest are deleted. In a replay, kinds other than 5, 12 and 16 are dropped, so it gives no
// items and starts no fights or tests.
void CAEngine::HandleMessage(CSrvEvtMsg* message, bool replay) {
    int kind = message->GetKind();
    uint32_t a = message->m_Arg[0];
    uint32_t b = message->m_Arg[1];
    uint32_t c = message->m_Arg[2];
    if (replay && kind != 5 && kind != 12 && kind != 16) {
        delete message;
        return;
    }
    switch (kind) {
    case 1:
        GiveToPlayer(b, a, false);
        break;
    case 2:
        TakeFromPlayer(b, a);
        break;
    case 3:
        if (OwnsItem(static_cast<unsigned>(GetPlayer()), b, a)) return Keep(message, m_ItemStates);
        break;
    case 5:
        m_CurrentLine = a;
        m_LineColour = b;
        // A nonzero third argument makes the line timed. With 0 the line stays until something
        // replaces or clears it.
        if (c != 0) {
            m_TimedLine = a;
            m_LineTimer = 0.0;
        }
        StartLineVoice();
        break;
    case 6:
        return Keep(message, m_GameBaseEntries);
    case 7:
        return Keep(message, m_DocUnlocks);
    case 8:
        BeginTest(a, b, c);
        break;
    case 9:
        // Ids 5000 and 5001 are the actions that OpenQuest registers for the test area; the first
        // passes the test, the second fails it. Without a test under way they are ignored.
        if (m_TestTopic != kAdvNone && b == 2) {
            if (a == 5000) EndTest(true);
            if (a == 5001) EndTest(false);
        }
        break;
    case 10:
        if (b == 1) {
            m_CombatTarget = a;
            m_RequestingEvent = m_pServer->GetCurrentEventId();
        } else {
            m_CombatTarget = kAdvNone;
        }
        break;
    case 11:
        // Must come before StartFight, which reads it through SelectCombat; keep is true so that
        // StartFight does not wipe it.
        m_RequestingEvent = m_pServer->GetCurrentEventId();
        StartFight(a, kAdvNone, true);
        break;
    case 12:
        DisablePerso(a);
        break;
    case 13:
        if (a == 1)
            m_DialogBegins = true;
        else
            m_DialogEnds = true;
        break;
    case 14:
        if (a == 1) {
            m_ShowEntry = true;
            m_ShowEntryCharacter = b;
        } else {
            m_LeaveDialog = true;
        }
        break;
    case 15:
        return Keep(message, m_InterfaceCommands);
    case 16: {
        Perso* perso = FindPerso(b);
        if (perso && perso->TurnToTarget()) m_pServer->DialogCommandById(39, c);
        break;
    }
    case 17:
        m_SaveRequest = true;
        break;
    default:
        break;
    }
    delete message;
}

// Closes the conversation even if the fight turns out not to exist. For a known fight, each
// participant that the player owns as a first-kind item gets item state 5; SelectCombat posts
// state 1 once a choice is made.
void CAEngine::RequestFight(unsigned fight) {
    m_CombatTarget = kAdvNone;
    m_CurrentLine = kAdvNone;
    StopVoice();
    m_DialogEnds = true;
    m_pSelectedFight = FindFight(fight);
    if (!m_pSelectedFight) return;
    unsigned player = static_cast<unsigned>(GetPlayer());
    for (const CEventObjNode& node : m_pSelectedFight->GetParticipants()) {
        if (OwnsItem(player, static_cast<unsigned>(m_FirstKind), node.m_ID)) {
            Post(m_ItemStates, 3, node.m_ID, static_cast<uint32_t>(m_FirstKind), 5);
        }
    }
}

// Turns the selected fight into a running combat through the participant whose id is object. An id
// that matches none changes nothing, so another choice can follow. keep leaves the item states
// alone, for StartFight, which did not mark any.
void CAEngine::SelectCombat(unsigned object, bool keep) {
    if (!m_pSelectedFight) return;
    const CEventObjNode* chosen = nullptr;
    for (const CEventObjNode& node : m_pSelectedFight->GetParticipants()) {
        if (node.m_ID == object) {
            chosen = &node;
            break;
        }
    }
    if (!chosen) return;
    if (!keep) {
        unsigned player = static_cast<unsigned>(GetPlayer());
        for (const CEventObjNode& node : m_pSelectedFight->GetParticipants()) {
            if (OwnsItem(player, static_cast<unsigned>(m_FirstKind), node.m_ID)) {
                Post(m_ItemStates, 3, node.m_ID, static_cast<uint32_t>(m_FirstKind), 1);
            }
        }
    }
    m_pRunningCombat = FindCombat(chosen->m_Combat);
    if (!m_pRunningCombat) return;
    if (m_RequestingEvent != kAdvNone) {
        m_pServer->DialogCommand(38, GetCurrentArea(), m_RequestingEvent, 0, 0);
    }
    m_Countdown = 2;
    m_StartObject = chosen->m_Object;
    m_pSelectedFight = nullptr;
}

// Starts a fight without a choice by the player: kAdvNone for combat takes the first participant,
// otherwise the first one with that combat. True means that the fight exists; with no match it
// stays selected and waits for SelectCombat.
bool CAEngine::StartFight(unsigned fight, unsigned combat, bool keep) {
    if (!keep) m_RequestingEvent = kAdvNone;
    m_pSelectedFight = FindFight(fight);
    if (!m_pSelectedFight) return false;
    const auto& participants = m_pSelectedFight->GetParticipants();
    for (const CEventObjNode& node : participants) {
        if (combat == kAdvNone || node.m_Combat == combat) {
            SelectCombat(node.m_ID, true);
            return true;
        }
    }
    return true;
}

// Applies the losses: ResetDeadFighters rewinds the walk, and NextDeadFighter yields ids until
// kAdvNone. The combat object itself stays filed, so GetCombatResult can still ask it.
void CAEngine::EndCombat() {
    if (!m_pRunningCombat) return;
    m_pRunningCombat->ResetDeadFighters();
    for (unsigned fighter = m_pRunningCombat->NextDeadFighter(); fighter != kAdvNone;
         fighter = m_pRunningCombat->NextDeadFighter()) {
        KillPerso(fighter);
    }
    if (m_RequestingEvent != kAdvNone) {
        // If the event's named fighter is not among the dead, the event is switched on again.
        unsigned fighter = m_pServer->GetNamedFighter(m_RequestingEvent);
        if (!m_pRunningCombat->IsFighterDead(fighter)) {
            m_pServer->SetEventActive(m_RequestingEvent, true);
        }
    }
    m_RequestingEvent = kAdvNone;
    m_pRunningCombat = nullptr;
}

bool CAEngine::GetCombatResult(unsigned combat, unsigned& count) {
    CCombat* found = FindCombat(combat);
    if (!found) return false;
    count = found->GetCount();
    return found->IsDone();
}

// The first matching participant decides; later ones are not looked at.
bool CAEngine::IsFightDone(unsigned fight, unsigned combat) {
    AdvFight* found = FindFight(fight);
    if (!found) return false;
    for (const CEventObjNode& node : found->GetParticipants()) {
        if (combat == kAdvNone || node.m_Combat == combat) {
            CCombat* running = FindCombat(node.m_Combat);
            return running && running->IsDone();
        }
    }
    return false;
}

bool CAEngine::AddFight(unsigned scope, unsigned id, unsigned area,
                        std::vector<CEventObjNode> participants) {
    auto* fight = new AdvFight(&m_World, scope, id, area, std::move(participants));
    if (!GetLinkArea(m_Fights, area).Root().Place(fight, m_Quest, m_Chapter)) {
        delete fight;
        return false;
    }
    return true;
}

bool CAEngine::AddCombat(unsigned scope, unsigned id, unsigned area,
                         std::vector<CCombatFighter> fighters, unsigned camera, unsigned target) {
    return FileCombat(new CCombat(m_World, m_pAudio, scope, id, area, std::move(fighters), camera,
                                  target, m_SoundFolder.c_str()));
}

// Takes the combat over in both cases: after false it has been deleted, so the caller must not
// touch it.
bool CAEngine::FileCombat(CCombat* combat) {
    if (!combat) return false;
    if (!GetLinkArea(m_Combats, combat->GetArea()).Root().Place(combat, m_Quest, m_Chapter)) {
        delete combat;
        return false;
    }
    return true;
}

// First leg of the test trip. It notes where the player stands and asks for area 112; ApplyArea
// starts the test line on arrival, a kind 9 message leads to EndTest, and ApplyArea calls
// ReportTest once back.
void CAEngine::BeginTest(unsigned dialogEvent, unsigned topic, unsigned line) {
    m_ReturnArea = m_Area;
    m_World.SaveEntityFrame(-1);
    unsigned module = 0;
    unsigned box = kAdvNone;
    if (m_World.GetEntityModule(GetPlayer(), module)) m_World.GetFirstEntryBox(module, box);
    m_ReturnBox = box;
    m_World.SetKeepArea(true);
    m_World.RequestExitToZI(112, 3, false);
    m_TestLine = line;
    m_Travelling = true;
    m_TestTopic = topic;
    m_TestEvent = dialogEvent;
    m_LeaveDialog = true;
}

void CAEngine::EndTest(bool passed) {
    m_TestTopic = kAdvNone;
    EndLine();
    m_World.RequestExitToZI(m_ReturnArea, m_ReturnBox, true);
    m_Returning = true;
    m_TestResult = passed;
}

// Relies on m_Area being the area returned to, so ApplyArea calls it after setting m_Area.
void CAEngine::ReportTest() {
    m_World.SetKeepArea(false);
    m_pServer->DialogCommand(6, m_Area, m_TestEvent, m_TestResult ? 1 : 0, 0);
    m_Returning = false;
}

void CAEngine::AddGameBaseEntry(unsigned entry, unsigned event, unsigned sub, bool fight,
                                bool ctr) {
    CEntityFrame frame;
    m_World.GetEntityFrame(-1, frame);
    // A fight without a sub id means that event holds a combat id. It is resolved to a fight in
    // the current area: if fight 3 has a participant with combat 7, event 7 becomes event 3 with
    // sub 7. With no such fight, nothing is filed.
    if (fight && sub == kAdvNone) {
        LinkArea* container = FindLinkArea(m_Fights, GetCurrentArea());
        if (!container) return;
        AdvFight* chosen = nullptr;
        for (AdvLink* link : container->Collect()) {
            auto* candidate = static_cast<AdvFight*>(link);
            for (const CEventObjNode& node : candidate->GetParticipants()) {
                if (event == kAdvNone || node.m_Combat == event) {
                    chosen = candidate;
                    break;
                }
            }
            if (chosen) break;
        }
        if (!chosen || chosen->GetID() == kAdvNone) return;
        sub = event;
        event = chosen->GetID();
    }
    auto info = std::make_unique<BJInfo>();
    info->SetEvent(event);
    info->SetSub(sub);
    info->m_Player = static_cast<unsigned>(GetPlayer());
    info->m_PlayerFrame = frame;
    info->m_Fight = fight;
    info->m_CTR = ctr;
    info->m_Scenario[0] = m_Paladin ? 1u : 0u;
    info->m_Scenario[1] = m_Quest;
    info->m_Scenario[2] = m_Chapter;
    auto* message = new CSrvEvtMsg(6, entry, 0, 0);
    message->m_pInfo = std::move(info);
    m_GameBaseEntries.Insert(message);
}

Perso* CAEngine::FindPerso(unsigned id) const {
    return FindInAll<Perso>(m_Persos, id);
}

Perso* CAEngine::FindPersoInArea(unsigned id, unsigned area) const {
    return FindInArea<Perso>(m_Persos, id, area);
}

AdvFight* CAEngine::FindFight(unsigned id) const {
    return FindInAll<AdvFight>(m_Fights, id);
}

CCombat* CAEngine::FindCombat(unsigned id) const {
    return FindInAll<CCombat>(m_Combats, id);
}

AdvFX* CAEngine::FindFX(unsigned id) const {
    return FindInAll<AdvFX>(m_FXLinks, id);
}

AdvLink* CAEngine::FindColliLink(unsigned id, unsigned area) const {
    return FindInArea<AdvLink>(m_ColliLinks, id, area);
}

AdvLink* CAEngine::FindDecSndLink(unsigned id, unsigned area) const {
    return FindInArea<AdvLink>(m_DecSndLinks, id, area);
}

AdvLink* CAEngine::FindObjDecLink(unsigned id, unsigned area) const {
    return FindInArea<AdvLink>(m_ObjDecLinks, id, area);
}

AdvDoor* CAEngine::FindDoorInArea(unsigned id, unsigned area) const {
    return FindInArea<AdvDoor>(m_DoorLinks, id, area);
}

AdvDoor* CAEngine::FindDoorAtScope(unsigned scope, unsigned id, unsigned area) const {
    LinkArea* container = FindLinkArea(m_DoorLinks, area);
    return container ? static_cast<AdvDoor*>(container->Root().FindAtLevel(scope, id)) : nullptr;
}

AdvLink* CAEngine::FindExitLink(CObjectList& list, unsigned id, unsigned area) const {
    return FindInArea<AdvLink>(list, id, area);
}

AdvSound* CAEngine::Find3DSound(unsigned id) const {
    return FindInAll<AdvSound>(m_Sound3D, id);
}

// The lists are searched from scope 0 upwards, and the first match wins.
AdvSound* CAEngine::FindScopeSound(unsigned id) const {
    for (const CObjectList& list : m_Sound2D) {
        if (CNamedObject* sound = list.FindById(AsId(id))) return static_cast<AdvSound*>(sound);
    }
    return nullptr;
}
