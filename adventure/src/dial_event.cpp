/*
 * Runs a conversation between the player and a character as a state machine held in m_Status.
 * Update, or Replay for a forced play, leads to DialogStep, which opens the talk, waits for an
 * action or an offered item, and steps the chosen topic through RunTopic. Topics sit in one list
 * per SubDial type, and m_Mode and m_Sub name the running one. What a topic leaves unsettled stays
 * in m_Test, m_TestRet, m_Action or m_ActObj and decides which topic StartTopic picks next.
 * Command brings in the answers and switches from outside.
 */
#include "adventure/dial_event.h"

#include "adventure/event_server.h"

#include "adventure/message.h"
#include "adventure/perso.h"
#include "adventure/world_services.h"
#include "archive_util.h"
#include "as_id.h"

#include <cstring>

namespace {

bool Owned(Perso* player, unsigned kind, unsigned item) {
    // A missing player, or no inventory of that kind, counts as not owning the item.
    if (!player) return false;
    Inventaire* inventory = player->FindInventory(kind);
    return inventory && inventory->Owns(item);
}

} // namespace

EvtDial::EvtDial(const CEventServices& services, const EventDef& def, unsigned speaker)
    : Event(services, def), m_Speaker(speaker) {}

unsigned EvtDial::GetCharacter() const {
    // The trigger's reference takes precedence over the speaker given at construction, so use this
    // method and not m_Speaker to address the character.
    return m_pTrigger ? m_pTrigger->m_Reference : m_Speaker;
}

SubDial* EvtDial::FindTopic(unsigned type, unsigned id) const {
    // The type can come from an archive, a command or a replay number, so it is checked before it
    // indexes m_Topics.
    if (type >= SubDial::kTypes) return nullptr;
    return static_cast<SubDial*>(m_Topics[type].FindById(AsId(id)));
}

SubDial* EvtDial::FirstActive(unsigned type, unsigned id) const {
    if (type >= SubDial::kTypes) return nullptr;
    for (CNamedObject* node : m_Topics[type]) {
        auto* topic = static_cast<SubDial*>(node);
        if (topic->IsActive() && (id == kAdvNone || topic->GetID() == id)) return topic;
    }
    return nullptr;
}

SubDial* EvtDial::FirstOwned(unsigned type, Perso* player) const {
    // Subjects are sought in the subject inventory, things to give or use in the object inventory.
    // The other types have no item to own and give null.
    unsigned kind = type == SubDial::kSujet ? m_SubjectKind : m_ObjectKind;
    if (type != SubDial::kSujet && type != SubDial::kGive && type != SubDial::kUse) return nullptr;
    for (CNamedObject* node : m_Topics[type]) {
        auto* topic = static_cast<SubDial*>(node);
        if (topic->IsActive() && Owned(player, kind, topic->GetID())) return topic;
    }
    return nullptr;
}

bool EvtDial::SetActive(bool on) {
    // Switching off during a conversation is put off: only the flag is set, and DialogStep closes
    // the talk at a point where it can also withdraw the subjects and unlock the player. At status
    // 0 there is nothing to close and the change is immediate.
    if (on || m_Status == 0) return Event::SetActive(on);
    m_DialogDeactivatePending = true;
    return true;
}

int EvtDial::Update(Perso* player, CDialLinesReader* lines, float, bool action, bool confirm,
                    CItemRef offered) {
    // This flag stops the whole event before any dialogue step; the dialogue's own flag,
    // m_DialogDeactivatePending, is dealt with in DialogStep.
    if (m_DeactivatePending) {
        ReleaseAndDisableCamera();
        m_Active = false;
        m_DeactivatePending = false;
        return 0;
    }
    if (!m_Active || (m_Status == 15 && !m_CommentPending)) return 0;
    if (m_Camera != kAdvNone) {
        const int playerId = AsId(PlayerId(player));
        // The camera follows the trigger: taken when the condition holds, released when it fails.
        // A forced event keeps it regardless.
        if (m_CameraForced) {
            if (!m_Forced && !TestCondition(m_pTrigger.get(), playerId)) ReleaseCamera();
        } else if (m_Forced || TestCondition(m_pTrigger.get(), playerId)) {
            ForceCamera();
        }
    }
    return DialogStep(player, lines, action, confirm, offered);
}

int EvtDial::Replay(Perso* player, CDialLinesReader* lines, float dt, unsigned sub,
                    bool notInDialog) {
    if (m_Status == 15 && !m_CommentPending) return kReplayEnded;
    float delta = 0.0f;
    AdvanceClock(dt, delta);
    if (m_Camera != kAdvNone && !m_CameraForced) ForceCamera();
    // From here on the trigger and talk conditions count as met, so they cannot end the replay.
    m_Forced = true;
    // The first call picks and starts the topic; later calls step it until DialogStep answers
    // kReplayEnded.
    if (m_Status == 0) {
        ReplayDialog(player, lines, sub);
        return 0;
    }
    return DialogStep(player, lines, false, notInDialog, {});
}

bool EvtDial::Talks(int player) {
    return m_Forced || TestCondition(m_pTalk.get(), player);
}

// Status 0 is closed, 2 waits for the character's standby, 1 is open, 5 plays a topic, 3 waits for
// the end to be acknowledged, 4 waits for the character's state to settle, and 15 is a finished
// replay. The blocks are separate tests, not a switch, so one call can pass through several: from
// 0 to 2, to 1 and on to 5 when both sides are on standby and action is set. Their order matters
// for that.
int EvtDial::DialogStep(Perso* player, CDialLinesReader* lines, bool action, bool confirm,
                        CItemRef offered) {
    const int playerId = AsId(PlayerId(player));
    const int character = AsId(GetCharacter());
    auto test = [&]() { return m_Forced || TestCondition(m_pTrigger.get(), playerId); };
    // While m_Test holds a topic, its verdict is still due and no new conversation opens; Command
    // 6 clears it.
    if (m_Status == 0 && m_Test == kAdvNone) {
        if (m_DialogDeactivatePending) {
            m_DialogDeactivatePending = false;
            Event::SetActive(false);
        } else if (test() && !m_World.IsDead(character)) {
            m_World.SendEvent(29, character);
            m_Status = 2;
        }
    }
    if (m_Status == 2 && m_World.IsStandby(character)) {
        // The condition is tested again because it may have failed while the character was getting
        // ready. The talk then goes to the closing steps without having opened.
        if (!test() || m_DialogDeactivatePending) {
            Post(16, 1, GetCharacter(), GetID());
            m_Status = 3;
        } else {
            m_Status = 1;
            Post(14, 1, GetCharacter());
        }
    }
    if (m_Status == 3) {
        if (m_EndAcknowledged) {
            m_EndAcknowledged = false;
            m_World.SendEvent(28, character);
            m_Status = 4;
        } else {
            // Repeated on each step until Command 39 sets m_EndAcknowledged.
            Post(16, 1, GetCharacter(), GetID());
        }
    }
    if (m_Status == 4) {
        CString state;
        m_World.GetStateName(character, state);
        // Only the first five letters are compared, so longer state names with this beginning also
        // end the wait. Otherwise event 28 is sent again on each step.
        if (std::strncmp(state.c_str(), "aauto", 5) == 0) {
            m_Status = 0;
            if (m_DialogDeactivatePending) {
                m_DialogDeactivatePending = false;
                Event::SetActive(false);
            }
        } else {
            m_World.SendEvent(28, character);
        }
    }
    if (m_Status == 1) {
        if (!test() || m_DialogDeactivatePending) {
            m_Gone = true;
            ShowSubjects(false);
            if (m_DialogDeactivatePending) {
                m_DialogDeactivatePending = false;
                // The base method is called directly: m_Status is still 1, so this class's own
                // SetActive would only set the pending flag again.
                Event::SetActive(false);
            }
            if (m_Mode != 0) m_Mode = 1;
            Post(14, 0, GetCharacter());
            Post(16, 1, GetCharacter(), GetID());
            m_Status = 3;
        } else {
            m_World.TargetObj(character, PlayerId(player), 0, 30);
            if (m_World.IsStandby(-1) && Talks(playerId)) {
                if (action) {
                    StartTopic(player, lines);
                } else if (offered.m_Id != -1 || offered.m_Kind != -1) {
                    // Only items of the two kinds this dialogue deals with are tried against the
                    // topics; another kind gets event 21, the same answer OfferItem gives when no
                    // topic fits. An action in the same step takes precedence over the offer.
                    if (static_cast<unsigned>(offered.m_Kind) == m_SubjectKind ||
                        static_cast<unsigned>(offered.m_Kind) == m_ObjectKind) {
                        OfferItem(player, lines, offered);
                    } else {
                        m_World.SendEvent(21, -1);
                    }
                }
            }
        }
    }
    if (m_Status == 5) {
        if (m_DialogDeactivatePending) {
            CloseRunning();
            m_DialogDeactivatePending = false;
            Event::SetActive(false);
            return 0;
        }
        if (!RunTopic(player, lines, confirm)) {
            // A replay ends for good after its topic, while a normal talk frees the player and
            // goes on in the status that RunTopic chose.
            if (m_Forced) {
                m_Status = 15;
                return kReplayEnded;
            }
            m_World.Lock(-1, false);
        }
    }
    return m_Status != 0 && m_Status != 15 ? kRunning : 0;
}

void EvtDial::CloseRunning() {
    Post(14, 0, GetCharacter());
    m_World.Lock(-1, false);
    m_Status = 0;
    m_Gone = true;
    ShowSubjects(false);
    // m_Mode and m_Sub still name the running topic here. Resetting m_Mode first could make the
    // lookup miss it, and the topic would not be finished.
    if (SubDial* topic = FindTopic(m_Mode, m_Sub)) topic->Finish();
    if (m_Mode != 0) m_Mode = 1;
}

// The first talk plays the Stand list, or goes straight to Fin when that list is empty. Later
// talks settle what is open in a fixed order: a test verdict, an awaited object, an action to be
// done. Only when none of these is open, and the player owns nothing that fits an active topic, is
// a new action or object request chosen. A null topic lets BeginTopic take the first active one of
// m_Mode.
void EvtDial::StartTopic(Perso* player, CDialLinesReader* lines) {
    m_Mode = SubDial::kFin;
    SubDial* topic = nullptr;
    if (!m_Once) {
        if (!m_Topics[SubDial::kStand].IsEmpty())
            m_Mode = SubDial::kStand;
        else
            m_StandPlayed = true;
    } else {
        if (m_Gone) m_Mode = SubDial::kRetour;
        if (m_TestRet != kAdvNone) {
            m_Mode = m_TestRetPositive ? SubDial::kRetTcP : SubDial::kRetTcN;
            topic = FindTopic(m_Mode, m_TestRet);
        } else if (m_ActObj != kAdvNone) {
            if (Owned(player, m_ObjectKind, m_ActObj)) {
                m_Mode = SubDial::kRetAobP;
                m_World.SendEvent(19, -1);
                Post(2, m_ActObj, m_ObjectKind);
            } else if (m_Gone) {
                m_Mode = SubDial::kRetAobN;
            }
            // If the object is missing and the hero has not been away, the mode is still Fin and
            // no topic is chosen, so the RetAobN reminder is not played again at once.
            if (m_Mode != SubDial::kFin) topic = FirstActive(m_Mode, m_ActObj);
        } else if (m_Action != kAdvNone) {
            unsigned count = 0;
            // Test 15 reads the action topic's m_ActDone, which Command 1 sets. The count is
            // needed only for the call.
            bool done = Test(15, m_Action, count);
            m_Mode = done ? SubDial::kRetActP : SubDial::kRetActN;
            topic = FirstActive(m_Mode, m_Action);
        } else if (FirstOwned(SubDial::kSujet, player) || FirstOwned(SubDial::kGive, player) ||
                   FirstOwned(SubDial::kUse, player)) {
            // Mode stays RETOUR or FIN.
        } else if ((topic = FirstActive(SubDial::kAction)) != nullptr) {
            m_Mode = SubDial::kAction;
        } else if ((topic = FirstActive(SubDial::kActObj)) != nullptr) {
            m_Mode = SubDial::kActObj;
        }
    }
    BeginTopic(player, lines, topic);
}

// Give is tried before Use: an item with an active topic in both lists plays Give first, and
// reaches Use on a later offer, once RunTopic has switched the Give topic off.
void EvtDial::OfferItem(Perso* player, CDialLinesReader* lines, CItemRef offered) {
    const unsigned id = static_cast<unsigned>(offered.m_Id);
    SubDial* topic = nullptr;
    if (static_cast<unsigned>(offered.m_Kind) == m_SubjectKind) {
        m_Mode = SubDial::kSujet;
        topic = FindTopic(SubDial::kSujet, id);
    } else if ((topic = FirstActive(SubDial::kGive, id)) != nullptr) {
        m_Mode = SubDial::kGive;
    } else if ((topic = FirstActive(SubDial::kUse, id)) != nullptr) {
        m_Mode = SubDial::kUse;
    } else {
        m_World.SendEvent(21, -1);
        return;
    }
    BeginTopic(player, lines, topic);
}

// The flag filled in by GetLineText chooses between events 14 and 13, sent to -1 for the player's
// line and to the character for the answer. BeginTopic sets objectException, so an object topic
// sends nothing for the player's opening line; RunTopic passes false for the lines that follow.
void EvtDial::TalkAnimations(CDialLinesReader* lines, SubDial& topic, bool objectException) {
    bool flag = false;
    CString text;
    if (topic.m_PlayerLine != kAdvNone && lines &&
        lines->GetLineText(AsId(topic.m_PlayerLine), flag, text) &&
        !(objectException && topic.IsObjectTopic())) {
        m_World.SendEvent(flag ? 14 : 13, -1);
    }
    if (topic.m_AnswerLine != kAdvNone && lines &&
        lines->GetLineText(AsId(topic.m_AnswerLine), flag, text)) {
        m_World.SendEvent(flag ? 14 : 13, AsId(GetCharacter()));
    }
}

void EvtDial::BeginTopic(Perso* player, CDialLinesReader* lines, SubDial* topic) {
    if (!topic) topic = FirstActive(m_Mode);
    if (!topic) {
        // A list with no active topic starts nothing: the conversation stays open, and the
        // player, not locked for a topic here, stays free.
        m_Status = 1;
        return;
    }
    m_Status = 5;
    m_World.Lock(-1, true);
    m_Gone = false;
    // Set only when a topic really starts, so a talk that found nothing to play still counts as
    // the first one next time.
    m_Once = true;
    m_Sub = topic->GetID();
    topic->Start(AsId(PlayerId(player)));
    m_Messages.Splice(topic->Messages());
    TalkAnimations(lines, *topic, true);
}

void EvtDial::TakeTopicMessages(SubDial& topic, bool announceSubjects) {
    if (announceSubjects) {
        // The messages are read before the Splice below hands them over. A kind 1 message about
        // the subject kind is followed by the same message 3 that ShowSubjects posts for a subject
        // to show, provided that its topic is active.
        for (CNamedObject* node : topic.Messages()) {
            auto* message = static_cast<CSrvEvtMsg*>(node);
            if (message->GetKind() != 1 || message->m_Arg[1] != m_SubjectKind) continue;
            SubDial* subject = FindTopic(SubDial::kSujet, message->m_Arg[0]);
            if (subject && subject->IsActive()) Post(3, message->m_Arg[0], m_SubjectKind, 2);
        }
    }
    m_Messages.Splice(topic.Messages());
}

bool EvtDial::RunTopic(Perso* player, CDialLinesReader* lines, bool advance) {
    SubDial* topic = FindTopic(m_Mode, m_Sub);
    // With nothing to step, the talk goes back to open, and the false answer makes DialogStep
    // unlock the player or end the replay.
    if (!topic) {
        m_Status = 1;
        return false;
    }
    const bool more = topic->Step(AsId(PlayerId(player)), 0.0f, advance);
    // Messages are taken on the last step too, before the ending below posts its own.
    TakeTopicMessages(*topic, true);
    if (more) {
        TalkAnimations(lines, *topic, false);
        return true;
    }
    bool brk = topic->m_Break;
    // A finished topic opens or settles a matter. Action and ActObj store their id in m_Action and
    // m_ActObj, and RetActP and RetAobP clear them. RetActN and RetAobN fall to the default and
    // leave the matter open, so it comes up again in the next talk.
    switch (m_Mode) {
    case SubDial::kStand:
        topic->SetActive(false);
        m_Mode = SubDial::kFin;
        m_StandPlayed = true;
        // Kept for the Fin topic that follows, because whether to break off is decided only at its
        // end.
        m_StandBreak = topic->m_Break;
        BeginTopic(player, lines, nullptr);
        m_World.Lock(-1, false);
        return true;
    case SubDial::kFin:
        // Fin's own m_Break is not used: the Stand's flag counts when a Stand came before, and
        // otherwise the talk stays open.
        if (m_StandPlayed) {
            brk = m_StandBreak;
            m_StandPlayed = m_StandBreak = false;
        } else {
            brk = false;
        }
        break;
    case SubDial::kSujet:
    case SubDial::kGive:
        topic->SetActive(false);
        if (topic->m_Test) {
            Post(8, GetID(), topic->GetID(), topic->m_TestValue);
            // A pending test also hides the subjects below, since the matter is open until the
            // verdict comes.
            m_Test = topic->GetID();
        }
        break;
    case SubDial::kUse:
        topic->SetActive(false);
        break;
    case SubDial::kRetTcP:
    case SubDial::kRetTcN:
        m_TestRet = kAdvNone;
        break;
    case SubDial::kAction:
        topic->SetActive(false);
        m_Action = topic->GetID();
        break;
    case SubDial::kRetActP:
        m_Action = kAdvNone;
        break;
    case SubDial::kActObj:
        topic->SetActive(false);
        m_ActObj = topic->GetID();
        break;
    case SubDial::kRetAobP:
        m_ActObj = kAdvNone;
        break;
    default:
        break;
    }
    // A break goes straight to status 0, without the acknowledged closing of 3 and 4, and m_Gone
    // makes the next talk a return.
    if (brk) {
        m_Gone = true;
        ShowSubjects(false);
        m_Status = 0;
        return false;
    }
    // Subjects are on offer only with nothing open. After an ActObj topic, for example, m_ActObj
    // is set and they stay hidden until RetAobP has cleared it.
    if (m_Test == kAdvNone && m_Action == kAdvNone && m_ActObj == kAdvNone) {
        Post(15, 1, m_ObjectKind);
        ShowSubjects(true);
        if (FirstOwned(SubDial::kSujet, player)) Post(15, 1, m_SubjectKind);
    } else {
        ShowSubjects(false);
    }
    m_Status = 1;
    return false;
}

void EvtDial::ShowSubjects(bool show) {
    for (CNamedObject* node : m_Topics[SubDial::kSujet]) {
        auto* topic = static_cast<SubDial*>(node);
        // Hiding is posted for inactive topics as well, so a subject switched off after it was
        // shown is withdrawn too.
        if (show && !topic->IsActive()) continue;
        Post(3, topic->GetID(), m_SubjectKind, show ? 2 : 1);
    }
}

bool EvtDial::Abort() {
    switch (m_Status) {
    case 0:
        SetActive(false);
        break;
    case 1:
        Post(14, 0, GetCharacter());
        // The status must be 0 before SetActive, which would otherwise only set the pending flag.
        m_Status = 0;
        SetActive(false);
        break;
    case 2:
    case 3:
    case 4:
        m_Status = 0;
        SetActive(false);
        break;
    case 5:
        CloseRunning();
        Event::SetActive(false);
        break;
    default:
        break;
    }
    return true;
}

void EvtDial::ReplayDialog(Perso* player, CDialLinesReader* lines, unsigned sub) {
    // The number packs the topic type in the upper 16 bits and the id in the lower: 0x00030007
    // asks for topic 7 of type 3.
    m_Mode = sub >> 16;
    const unsigned id = sub & 0xffffu;
    if (m_Mode < SubDial::kTypes) {
        for (CNamedObject* node : m_Topics[m_Mode]) {
            auto* topic = static_cast<SubDial*>(node);
            // Leaves only the requested topic active, so that a search for the first active one in
            // this list cannot land on another.
            topic->SetActive(topic->GetID() == id);
        }
    }
    // Keeps StartTopic out of its first-talk branch. For mode 0 both flags stay as they are.
    if (m_Mode != 0) m_Once = m_Gone = true;
    switch (m_Mode) {
    case SubDial::kSujet:
        OfferItem(player, lines, {static_cast<int>(id), static_cast<int>(m_SubjectKind)});
        break;
    case SubDial::kGive:
    case SubDial::kUse:
        OfferItem(player, lines, {static_cast<int>(id), static_cast<int>(m_ObjectKind)});
        break;
    case SubDial::kRetActP:
        // Marks the action as done first, because StartTopic chooses between RetActP and RetActN
        // by that mark and not by m_Mode.
        Command(1, static_cast<int>(id), 1);
        m_Action = id;
        StartTopic(player, lines);
        break;
    case SubDial::kRetActN:
        m_Action = id;
        StartTopic(player, lines);
        break;
    default:
        StartTopic(player, lines);
        break;
    }
    // BeginTopic sets 5 only when it finds a topic. Setting it here in every case lets the next
    // step end a replay that started nothing.
    m_Status = 5;
}

bool EvtDial::Switch(unsigned type, int index, bool on) {
    SubDial* topic = FindTopic(type, static_cast<unsigned>(index));
    if (!topic) return false;
    topic->SetActive(on);
    return true;
}

// For the switching codes, index is a topic id and the code gives the list and the direction.
// False means that the named topic does not exist; an unknown code is ignored and answers true.
bool EvtDial::Command(int code, int index, int value) {
    switch (code) {
    case 1: {
        auto* topic =
            static_cast<SDAction*>(FindTopic(SubDial::kAction, static_cast<unsigned>(index)));
        if (!topic) return false;
        topic->m_ActDone = value == 1;
        return true;
    }
    case 2:
    case 15:
        return Switch(SubDial::kSujet, index, true);
    case 3:
    case 16:
        return Switch(SubDial::kSujet, index, false);
    case 4:
        return Switch(SubDial::kRetour, index, true);
    case 5:
        return Switch(SubDial::kRetour, index, false);
    case 6: {
        m_TestRetPositive = index == 1;
        m_Status = 0;
        m_World.ClearEvents(AsId(GetCharacter()));
        m_World.SetState(AsId(GetCharacter()), "pause");
        // The verdict is in, so the tested topic moves from m_Test to m_TestRet, copied before it
        // is cleared. That lets a new talk open, and StartTopic then plays RetTcP or RetTcN for
        // it.
        m_TestRet = m_Test;
        m_Test = kAdvNone;
        return true;
    }
    case 7:
        return Switch(SubDial::kActObj, index, true);
    case 8:
        return Switch(SubDial::kActObj, index, false);
    case 9:
        return Switch(SubDial::kAction, index, true);
    case 10:
        return Switch(SubDial::kAction, index, false);
    case 11:
        return Switch(SubDial::kStand, index, true);
    case 12:
        return Switch(SubDial::kStand, index, false);
    case 13:
        return Switch(SubDial::kFin, index, true);
    case 14:
        return Switch(SubDial::kFin, index, false);
    case 17:
        return Switch(SubDial::kUse, index, true);
    case 18:
        return Switch(SubDial::kUse, index, false);
    case 19:
        return Switch(SubDial::kGive, index, true);
    case 20:
        return Switch(SubDial::kGive, index, false);
    case 21:
        return Switch(SubDial::kRetActN, index, true);
    case 22:
        return Switch(SubDial::kRetActN, index, false);
    case 23:
        return Switch(SubDial::kRetActP, index, true);
    case 24:
        return Switch(SubDial::kRetActP, index, false);
    case 25:
        return Switch(SubDial::kRetAobN, index, true);
    case 26:
        return Switch(SubDial::kRetAobN, index, false);
    case 27:
        return Switch(SubDial::kRetAobP, index, true);
    case 28:
        return Switch(SubDial::kRetAobP, index, false);
    // These four do not pair up like the codes before them: 29 and 30 switch on, 31 and 32 switch
    // off.
    case 29:
        return Switch(SubDial::kRetTcN, index, true);
    case 31:
        return Switch(SubDial::kRetTcN, index, false);
    case 30:
        return Switch(SubDial::kRetTcP, index, true);
    case 32:
        return Switch(SubDial::kRetTcP, index, false);
    case 33:
    case 34:
    case 35:
    case 36:
    case 37: {
        // Here index is the topic type and value the id, so code 37 with 4 and 12 resets topic 12
        // of type 4.
        SubDial* topic = FindTopic(static_cast<unsigned>(index), static_cast<unsigned>(value));
        if (!topic) return false;
        if (code == 33 || code == 34) topic->m_FightOption = code == 33;
        if (code == 35 || code == 36) topic->m_AttackFlag = code == 35;
        if (code == 37) topic->Reset();
        return true;
    }
    case 38:
        return Abort();
    case 39:
        m_EndAcknowledged = true;
        return true;
    default:
        return true;
    }
}

// The role of out depends on the code: 1 to 15 write the topic's count, 16 reads the topic type
// from it, and 17 writes the character there while still answering false. When the topic is
// missing, out is left alone.
bool EvtDial::Test(int code, unsigned id, unsigned& out) {
    static const unsigned kLists[15] = {
        0,
        SubDial::kStand,
        SubDial::kRetour,
        SubDial::kFin,
        SubDial::kSujet,
        SubDial::kGive,
        SubDial::kUse,
        SubDial::kAction,
        SubDial::kRetActN,
        SubDial::kRetActP,
        SubDial::kActObj,
        SubDial::kRetAobN,
        SubDial::kRetAobP,
        SubDial::kRetTcP,
        SubDial::kRetTcN,
    };
    if (code >= 1 && code <= 14) {
        SubDial* topic = FindTopic(kLists[code], id);
        if (!topic) return false;
        out = topic->m_Count;
        return topic->IsOnce();
    }
    if (code == 15) {
        auto* topic = static_cast<SDAction*>(FindTopic(SubDial::kAction, id));
        if (!topic) return false;
        out = topic->m_Count;
        return topic->m_ActDone;
    }
    if (code == 16) return FindTopic(out, id) != nullptr;
    if (code == 17) {
        out = GetCharacter();
        return false;
    }
    return false;
}

bool EvtDial::SaveExtra() {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class  ", "EvtDial") && ok;
    ok = CArchiveWriter::WriteUInt("Mode   ", m_Mode) && ok;
    ok = CArchiveWriter::WriteUInt("Sub    ", m_Sub) && ok;
    ok = CArchiveWriter::WriteUInt("Test   ", m_Test) && ok;
    ok = CArchiveWriter::WriteUIntBool("TestRet", m_TestRet, m_TestRetPositive) && ok;
    ok = CArchiveWriter::WriteUInt("Action ", m_Action) && ok;
    ok = CArchiveWriter::WriteUInt("ActObj ", m_ActObj) && ok;
    ok = CArchiveWriter::WriteBool("Gone   ", m_Gone) && ok;
    ok = CArchiveWriter::WriteBool("Once   ", m_Once) && ok;
    // Topics are saved whether active or not, and RestoreExtra matches them by type and id, so
    // their order may differ on loading.
    for (CObjectList& list : m_Topics) {
        for (CNamedObject* node : list) ok = static_cast<SubDial*>(node)->Save() && ok;
    }
    return CArchiveWriter::EndBlock() && ok;
}

bool EvtDial::RestoreExtra(CArchiveReader& reader) {
    if (!EnterBlock(reader, "EvtDial")) return false;
    ReadArchiveUInt(reader, "Mode", m_Mode);
    ReadArchiveUInt(reader, "Sub", m_Sub);
    ReadArchiveUInt(reader, "Test", m_Test);
    CKeywordArg args[2];
    int count = 0;
    if (reader.FindKeyValues("TestRet", "ub", args, count) && count == 2) {
        m_TestRet = args[0].m_UInt;
        m_TestRetPositive = args[1].m_Int == 1;
    }
    ReadArchiveUInt(reader, "Action", m_Action);
    ReadArchiveUInt(reader, "ActObj", m_ActObj);
    ReadArchiveBool(reader, "Gone", m_Gone);
    ReadArchiveBool(reader, "Once", m_Once);
    bool ended = false;
    bool ok = ForEachNestedBlock(reader, [&](const CString& className) {
        // The first block of another class ends the topics. The visitor then ignores the rest but
        // keeps answering true, because false would report the archive as damaged.
        if (ended || !(className == "SubDial")) {
            ended = true;
            return true;
        }
        unsigned type = 0;
        unsigned id = 0;
        if (ReadArchiveUInt(reader, "Type", type) && ReadArchiveUInt(reader, "ID", id)) {
            // Restoring does not create topics: a saved one that this event does not have is
            // passed over.
            if (SubDial* topic = FindTopic(type, id)) topic->Restore(reader);
        }
        return true;
    });
    // A conversation saved open, closing or mid-topic has no topic to go on with: it comes back
    // turning to the hero, or closed when the event is off.
    if (m_Status >= 1 && m_Status <= 5) {
        if (m_Active) {
            // DialogStep waits for standby from here and tests the trigger anew. The event's own
            // status and active flag must be restored before this method runs, since this choice
            // depends on them.
            m_Status = 2;
            m_World.ClearEvents(AsId(GetCharacter()));
            m_World.SetState(AsId(GetCharacter()), "pause");
        } else {
            m_Status = 0;
        }
    }
    return ok;
}
