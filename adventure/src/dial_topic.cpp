/*
 * Runs conversation topics: it walks through entries of a player line and an answer, and queues
 * messages in m_Messages for each change. Start selects the first entry, each advancing Step shows
 * the answer or moves to the next entry, and End sets status 5, after which SubDial's Start and
 * Step return false. The give and use topics add animations, effects and a voice, and may wait in
 * status 4 until the animation is done. MakeSubDial chooses the class from the definition's type.
 */
#include "adventure/dial_topic.h"

#include "adventure/audio_services.h"
#include "adventure/bj_info.h"
#include "adventure/message.h"
#include "adventure/world_services.h"
#include "archive_util.h"
#include "as_id.h"

#include <string>

namespace {

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

} // namespace

SubDial::SubDial(CWorldServices& world, const SubDialDef& def)
    : CNamedObject(AsId(def.m_ID), AsId(def.m_Type)), m_Entries(def.m_Entries),
      m_Speaker(def.m_Speaker), m_Attack(def.m_Attack), m_Fight(def.m_Fight),
      m_DocEntry(def.m_DocEntry), m_GameEntry(def.m_GameEntry), m_TestValue(def.m_TestValue),
      m_SoundName(OrEmpty(def.m_Sound)), m_Volume(def.m_Volume), m_FX(def.m_FX),
      m_Break(def.m_Break), m_World(world) {
    SetActive(def.m_Active);
    // A failed load turns m_FX into kAdvNone, so later checks against kAdvNone skip the effect and
    // the destructor unloads only what was loaded.
    if (m_FX != kAdvNone && !m_World.LoadFloatingFX(m_FX)) m_FX = kAdvNone;
    m_FXFrame = "mainD";
}

SubDial::~SubDial() {
    if (m_FX != kAdvNone) m_World.UnloadFX(m_FX);
}

void SubDial::AttachSound(CSoundBankPort* bank, unsigned scope) {
    m_pBank = bank;
    m_VoiceScope = scope;
    // Without a bank or a sound name no voice is added here, and PlayVoice needs both the bank and
    // the voice.
    if (bank && !m_SoundName.IsEmpty())
        m_pVoice = bank->AddGroupVoice(int(scope), m_SoundName.c_str(), GetID());
}

void SubDial::Post(int kind, uint32_t a, uint32_t b, uint32_t c) {
    m_Messages.Insert(new CSrvEvtMsg(kind, a, b, c));
}

std::unique_ptr<BJInfo> SubDial::MakeSnapshot(int player) const {
    auto info = std::make_unique<BJInfo>();
    info->SetEvent(m_DialogID);
    // Type goes into the upper 16 bits and the ID into the lower 16: type 3 with ID 5 gives
    // 0x30005. The mask keeps a larger ID from spilling into the type.
    info->SetSub((GetType() << 16) | (GetID() & 0xffffu));
    info->m_Player = static_cast<unsigned>(player);
    m_World.GetEntityFrame(player, info->m_PlayerFrame);
    info->m_NPC = m_Speaker;
    m_World.GetEntityFrame(AsId(m_Speaker), info->m_NPCFrame);
    info->m_NPCState = "pause";
    return info;
}

void SubDial::PostSnapshot(int player) {
    auto* message = new CSrvEvtMsg(6, m_GameEntry, 0, 0);
    // The frames are read at the time of posting, so the message holds the positions of that
    // moment and not those of its later handling.
    message->m_pInfo = MakeSnapshot(player);
    m_Messages.Insert(message);
}

void SubDial::PostPairs() {
    // m_Current equals the entry count once the entries are used up, and also in an empty topic,
    // so this check guards the index below.
    if (m_Current >= m_Entries.size()) return;
    for (const CItemRef& item : m_Entries[m_Current].m_Items) {
        Post(1, static_cast<uint32_t>(item.m_Id), static_cast<uint32_t>(item.m_Kind));
    }
}

void SubDial::PlayVoice() {
    if (!m_pBank || !m_pVoice) return;
    m_pVoice->Play(false);
    m_pVoice->SetVolume(static_cast<int>(m_Volume));
}

void SubDial::StopFX() {
    m_World.StopFX(m_FX);
    m_World.UnlinkFX(m_FX);
}

// Posts the items of the entry being left, then moves on. With two entries, the first call posts
// the items of entry 0 and shows entry 1; the second posts those of entry 1, sets m_Current to 2
// and returns false. Callers take false as the sign to run their closing steps.
bool SubDial::NextEntry() {
    PostPairs();
    m_FirstEc = false;
    if (!HasNext()) {
        m_Current = m_Entries.size();
        return false;
    }
    ++m_Current;
    unsigned line = m_Entries[m_Current].m_PlayerLine;
    Post(5, line, kPlayerColour);
    m_AnswerLine = kAdvNone;
    m_PlayerLine = line;
    m_Status = 1;
    return true;
}

// Returns false so that a Step can hand the result straight back as "no more".
bool SubDial::End() {
    ++m_Count;
    m_Status = 5;
    m_Once = true;
    return false;
}

bool SubDial::Start(int) {
    if (m_Status == 5) return false;
    m_Current = 0;
    m_Status = 1;
    m_FirstEc = true;
    m_AnswerLine = kAdvNone;
    // An empty topic goes straight to status 2, because Step in status 1 would index m_Entries[0].
    if (m_Entries.empty()) {
        // Nothing to say: the first step ends the topic.
        m_Status = 2;
        m_PlayerLine = kAdvNone;
        Post(13, 1);
        return true;
    }
    Post(5, m_Entries[0].m_PlayerLine, kPlayerColour);
    Post(13, 1);
    m_PlayerLine = m_Entries[0].m_PlayerLine;
    return true;
}

// Status 1 means the player's line is up and the answer comes next; status 2 means the answer is
// up and the next entry or the ending follows. A call without advance only clears the two current
// lines. The result stays true until the topic has ended.
bool SubDial::Step(int player, float, bool advance) {
    if (m_Status == 5) return false;
    if (!advance) {
        m_PlayerLine = m_AnswerLine = kAdvNone;
        return true;
    }
    if (m_Status == 1) {
        unsigned answer = m_Entries[m_Current].m_AnswerLine;
        Post(5, answer, kAnswerColour);
        m_PlayerLine = kAdvNone;
        m_AnswerLine = answer;
        m_Status = 2;
        // The fight is posted only with the last answer. m_OptComb remembers that, so the closing
        // steps post kind 10 again with 0 only when a 1 went out before.
        if (!HasNext() && m_Fight != kAdvNone && m_FightOption) {
            Post(10, m_Fight, 1);
            m_OptComb = true;
        }
        return true;
    }
    if (m_Status != 2) return true;
    if (NextEntry()) return true;
    // From here on the last entry has been left, and the closing messages go out once, because End
    // then sets status 5.
    if (m_GameEntry != kAdvNone) PostSnapshot(player);
    if (m_DocEntry != kAdvNone) Post(7, m_DocEntry);
    if (m_OptComb) {
        Post(10, m_Fight, 0);
        m_OptComb = false;
    }
    if (m_Attack != kAdvNone && m_AttackFlag) {
        Post(11, m_Attack, 1);
        m_AttackSent = true;
    }
    Post(5, kAdvNone, 0);
    // Counterpart of the 13 with 1 that Start posted.
    Post(13, 0);
    return End();
}

// Works only on an ended topic. m_Once and m_Count are left alone, so the record of earlier runs
// survives.
bool SubDial::Reset() {
    if (m_Status != 5) return false;
    m_Status = 0;
    m_Current = 0;
    m_Test = m_OptComb = m_FirstEc = m_AttackSent = false;
    m_PlayerLine = m_AnswerLine = kAdvNone;
    m_FightOption = m_AttackFlag = true;
    return true;
}

// Does the same bookkeeping as End but posts no closing messages. True means this call ended the
// topic; one already in status 5 is not counted again.
bool SubDial::Finish() {
    if (m_Status == 5) return false;
    m_Status = 5;
    m_Once = true;
    ++m_Count;
    return true;
}

bool SubDial::Save() {
    bool ok = CArchiveWriter::BeginBlock();
    // The write stands before "&& ok" so that it still runs after an earlier failure. Swapping the
    // operands would skip the remaining fields.
    ok = CArchiveWriter::WriteString("Class  ", "SubDial") && ok;
    ok = CArchiveWriter::WriteUInt("ID     ", GetID()) && ok;
    ok = CArchiveWriter::WriteUInt("Type   ", GetType()) && ok;
    ok = CArchiveWriter::WriteBool("Active ", IsActive()) && ok;
    ok = CArchiveWriter::WriteUInt("Status ", m_Status) && ok;
    ok = CArchiveWriter::WriteBool("Once   ", m_Once) && ok;
    ok = CArchiveWriter::WriteBool("Test   ", m_Test) && ok;
    ok = CArchiveWriter::WriteBool("OptComb", m_OptComb) && ok;
    ok = CArchiveWriter::WriteBool("FirstEc", m_FirstEc) && ok;
    ok = CArchiveWriter::WriteUInt("Count  ", m_Count) && ok;
    ok = SaveExtra() && ok;
    return CArchiveWriter::EndBlock() && ok;
}

bool SubDial::Restore(CArchiveReader& reader) {
    bool flag = false;
    if (ReadArchiveBool(reader, "Active", flag)) SetActive(flag);
    ReadArchiveUInt(reader, "Status", m_Status);
    ReadArchiveBool(reader, "Once", m_Once);
    ReadArchiveBool(reader, "Test", m_Test);
    ReadArchiveBool(reader, "OptComb", m_OptComb);
    ReadArchiveBool(reader, "FirstEc", m_FirstEc);
    ReadArchiveUInt(reader, "Count", m_Count);
    // Statuses 1, 2 and 4 belong to a conversation in progress, whose entry index is not saved.
    // Such a topic goes back to 0 and starts over, while a saved 5 stays ended.
    if (m_Status == 1 || m_Status == 2 || m_Status == 4) {
        m_Status = 0;
        m_Current = 0;
    }
    // RestoreExtra may enter a nested block, as SDAction does, so the reader's place is marked
    // around the call.
    reader.PushMark();
    bool ok = RestoreExtra(reader);
    reader.PopMark();
    return ok;
}

// Puts an ended topic back to status 0, so Start accepts it again without a Reset. m_Count and
// m_Once keep what End wrote.
bool SDRepeatable::Step(int player, float dt, bool advance) {
    bool more = SubDial::Step(player, dt, advance);
    if (!more) m_Status = 0;
    return more;
}

bool SDSujet::Start(int player) {
    Post(3, GetID(), 1, 1);
    return SubDial::Start(player);
}

bool SDSujet::Step(int player, float dt, bool advance) {
    bool more = SubDial::Step(player, dt, advance);
    // The test is marked only at the end of the topic, and only if the definition gave it a test
    // value.
    if (!more && m_TestValue != kAdvNone) m_Test = true;
    return more;
}

namespace {

// Shared by the action topics; the class name written first tells their blocks apart.
bool SaveActDone(const char* className, bool done) {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class", className) && ok;
    ok = CArchiveWriter::WriteBool("ActDone", done) && ok;
    return CArchiveWriter::EndBlock() && ok;
}

} // namespace

bool SDAction::SaveExtra() {
    return SaveActDone("SDAction", m_ActDone);
}

bool SDAction::RestoreExtra(CArchiveReader& reader) {
    // If the block is not found, m_ActDone keeps its value and the restore still counts as
    // successful.
    if (EnterBlock(reader, "SDAction")) ReadArchiveBool(reader, "ActDone", m_ActDone);
    return true;
}

bool SDActObj::SaveExtra() {
    return SaveActDone("SDActObj", m_ActDone);
}

// GIVE.

bool SDGive::Start(int player) {
    if (!SubDial::Start(player)) return false;
    Post(2, GetID(), 0);
    // A height outside 0 to 3 falls back to 2: height 4 sends event 19 and watches "give 2 -
    // pause", height 3 sends event 20 and watches "give 3 - pause". Event and state name must use
    // the same h, or the watch would wait for another animation.
    const int h = m_Height < 0 || m_Height > 3 ? 2 : m_Height;
    m_World.SendEvent(17 + h, player);
    WatchState(m_World, player, ("give " + std::to_string(h) + " - pause").c_str(), AsId(GetID()));
    m_GiveDone = false;
    if (m_FX != kAdvNone) {
        m_World.LinkFX(m_FX, player, m_FXFrame.c_str(), 1);
        m_World.StartFX(m_FX);
        m_FXStopped = false;
    }
    PlayVoice();
    return true;
}

// The lines and the give animation run independently, and the topic ends only when both are
// finished. If the lines finish first, status 4 waits for m_GiveDone and no longer looks at
// advance.
bool SDGive::Step(int player, float, bool advance) {
    auto end = [this]() {
        if (m_TestValue != kAdvNone) m_Test = true;
        return End();
    };
    auto attack = [this]() {
        if (m_Attack == kAdvNone) return;
        Post(11, m_Attack, 1);
        m_AttackSent = true;
    };
    if (m_Status == 5) return false;
    if (m_Status == 4) {
        if (!m_GiveDone) return true;
        // Status 4 is entered only while m_GiveDone is false, so the effect has not been stopped
        // by the check further down.
        if (m_FX != kAdvNone) {
            StopFX();
            m_FXStopped = true;
        }
        attack();
        return end();
    }
    // Stops the effect once the give is done, even if lines are still showing and advance is
    // false. m_FXStopped prevents a second stop on the following steps.
    if (m_GiveDone && m_FX != kAdvNone && !m_FXStopped) {
        StopFX();
        m_FXStopped = true;
    }
    if (!advance) {
        m_PlayerLine = m_AnswerLine = kAdvNone;
        return true;
    }
    if (m_Status == 1) {
        // The offer of a fight ignores the fight-option flag here.
        bool option = m_FightOption;
        m_FightOption = true;
        // Status is 1 here, so the base call only shows the answer and cannot reach its own
        // closing steps.
        bool more = SubDial::Step(player, 0.0f, true);
        m_FightOption = option;
        return more;
    }
    if (m_Status != 2) return true;
    if (NextEntry()) return true;
    if (m_DocEntry != kAdvNone) Post(7, m_DocEntry);
    if (m_GameEntry != kAdvNone) PostSnapshot(player);
    if (m_OptComb) {
        Post(10, m_Fight, 0);
        m_OptComb = false;
    }
    Post(5, kAdvNone, 0);
    Post(13, 0);
    // The closing messages are already out at this point, so the status 4 branch has only the
    // effect, the attack and the end left to do.
    if (!m_GiveDone) {
        m_Status = 4;
        return true;
    }
    attack();
    return end();
}

// USE.

SDUse::SDUse(CWorldServices& world, const SubDialDef& def)
    : SubDial(world, def), m_UseEvent(def.m_UseEvent), m_EndState(OrEmpty(def.m_EndState)),
      m_Object(def.m_Object), m_AttachState(OrEmpty(def.m_AttachState)),
      m_DetachState(OrEmpty(def.m_DetachState)), m_OnObject(def.m_OnObject),
      m_FXStartState(OrEmpty(def.m_FXStartState)), m_FXStopState(OrEmpty(def.m_FXStopState)),
      m_VoiceState(OrEmpty(def.m_VoiceState)) {
    m_TestValue = kAdvNone;
    // An effect meant for an object has nothing to be linked to when no object is given. It is
    // unloaded here, and clearing m_FX keeps the destructor from unloading it again.
    if (m_FX != kAdvNone && m_OnObject && m_Object == kAdvNone) {
        m_World.UnloadFX(m_FX);
        m_FX = kAdvNone;
    }
    // Replaces the "mainD" that the base constructor set.
    m_FXFrame = OrEmpty(def.m_FXFrame);
}

bool SDUse::HasUseAnims() const {
    return !m_EndState.IsEmpty() && m_UseEvent != -1 && m_UseEvent != AsId(kAdvNone);
}

bool SDUse::Start(int player) {
    if (!SubDial::Start(player)) return false;
    Post(2, GetID(), 0);
    m_UseDone = m_AttachNow = m_DetachNow = m_FXStartNow = m_FXStopNow = m_VoiceNow = false;
    // Returning here also skips the object, effect and voice setup below, so such a topic consists
    // of its lines alone.
    if (!HasUseAnims()) {
        // No end marker will come: the topic ends after its lines.
        m_UseDone = true;
        return true;
    }
    const int id = AsId(GetID());
    // Each watched state gets its own code, the topic ID plus an offset: with ID 7 the end state
    // reports 5007 and the attach state 3007. OnMarker compares against the same sums, so an
    // offset must be changed in both places.
    WatchState(m_World, player, m_EndState.c_str(), id + 5000);
    m_World.SendEvent(m_UseEvent, player);
    if (m_Object != kAdvNone) {
        // An empty state name leaves no moment to wait for, so the object is attached at once; the
        // effect start and the voice follow the same rule.
        if (!m_AttachState.IsEmpty())
            WatchState(m_World, player, m_AttachState.c_str(), id + 3000);
        else
            m_World.AttachObject(player, m_Object, 1);
        if (!m_DetachState.IsEmpty()) WatchState(m_World, player, m_DetachState.c_str(), id + 4000);
    }
    if (m_FX != kAdvNone) {
        m_World.LinkFX(m_FX, m_OnObject ? AsId(m_Object) : player, m_FXFrame.c_str(), 1);
        if (!m_FXStartState.IsEmpty())
            WatchState(m_World, player, m_FXStartState.c_str(), id + 1000);
        else
            m_World.StartFX(m_FX);
        if (!m_FXStopState.IsEmpty()) WatchState(m_World, player, m_FXStopState.c_str(), id + 2000);
    }
    if (!m_VoiceState.IsEmpty())
        WatchState(m_World, player, m_VoiceState.c_str(), id + 6000);
    else
        PlayVoice();
    return true;
}

// Only records what was reported. The world calls wait for RunPending in the next Step, which
// knows the player. Codes that match nothing are ignored and also return true.
bool SDUse::OnMarker(int code) {
    const int id = AsId(GetID());
    if (code == id + 3000) m_AttachNow = true;
    if (code == id + 4000) m_DetachNow = true;
    if (code == id + 1000) m_FXStartNow = true;
    if (code == id + 2000) m_FXStopNow = true;
    if (code == id + 5000) {
        m_UseDone = true;
        // With no detach state to watch, the end of the animation serves as the moment to detach.
        if (m_DetachState.IsEmpty()) m_DetachNow = true;
    }
    if (code == id + 6000) m_VoiceNow = true;
    return true;
}

void SDUse::RunPending(int player) {
    if (m_AttachNow) m_World.AttachObject(player, m_Object, 1);
    if (m_DetachNow) m_World.DetachObject(player, 1);
    if (m_FXStartNow && m_FX != kAdvNone) m_World.StartFX(m_FX);
    if (m_FXStopNow && m_FX != kAdvNone) StopFX();
    if (m_VoiceNow) PlayVoice();
    // Clearing the requests together makes each marker act once.
    m_AttachNow = m_DetachNow = m_FXStartNow = m_FXStopNow = m_VoiceNow = false;
}

// The branches set more instead of returning, so that RunPending is reached on every call, also in
// status 5 or without advance. An early return would delay or lose markers that had already
// arrived.
bool SDUse::Step(int player, float, bool advance) {
    auto attack = [this]() {
        if (m_Attack == kAdvNone) return;
        Post(11, m_Attack, 1);
        m_AttackSent = true;
    };
    bool more = true;
    if (m_Status == 5) {
        more = false;
    } else if (m_Status == 4) {
        if (m_UseDone) {
            attack();
            more = End();
        }
    } else if (!advance) {
        m_PlayerLine = m_AnswerLine = kAdvNone;
    } else if (m_Status == 1) {
        // The base Step posts the fight only if m_FightOption is set, so it is forced on for this
        // call and put back afterwards.
        bool option = m_FightOption;
        m_FightOption = true;
        more = SubDial::Step(player, 0.0f, true);
        m_FightOption = option;
    } else if (m_Status == 2) {
        if (!NextEntry()) {
            if (m_GameEntry != kAdvNone) PostSnapshot(player);
            if (m_DocEntry != kAdvNone) Post(7, m_DocEntry);
            if (m_OptComb) {
                Post(10, m_Fight, 0);
                m_OptComb = false;
            }
            Post(5, kAdvNone, 0);
            Post(13, 0);
            // As with giving, the topic ends now if the end marker has come; otherwise status 4
            // holds it until m_UseDone is set.
            if (m_UseDone) {
                attack();
                more = End();
            } else {
                m_Status = 4;
            }
        }
    }
    RunPending(player);
    return more;
}

// The caller owns the new topic and must check for null, which an unknown type returns.
std::unique_ptr<SubDial> MakeSubDial(CWorldServices& world, const SubDialDef& def) {
    switch (def.m_Type) {
    case SubDial::kStand:
        return std::make_unique<SDStand>(world, def);
    case SubDial::kRetour:
        return std::make_unique<SDRetour>(world, def);
    case SubDial::kFin:
        return std::make_unique<SDFin>(world, def);
    case SubDial::kSujet:
        return std::make_unique<SDSujet>(world, def);
    case SubDial::kGive:
        return std::make_unique<SDGive>(world, def);
    case SubDial::kUse:
        return std::make_unique<SDUse>(world, def);
    case SubDial::kRetTcP:
        return std::make_unique<SDRetTcP>(world, def);
    case SubDial::kRetTcN:
        return std::make_unique<SDRetTcN>(world, def);
    case SubDial::kAction:
        return std::make_unique<SDAction>(world, def);
    case SubDial::kRetActP:
        return std::make_unique<SDRetActP>(world, def);
    case SubDial::kRetActN:
        return std::make_unique<SDRetActN>(world, def);
    case SubDial::kActObj:
        return std::make_unique<SDActObj>(world, def);
    case SubDial::kRetAobP:
        return std::make_unique<SDRetAobP>(world, def);
    case SubDial::kRetAobN:
        return std::make_unique<SDRetAobN>(world, def);
    default:
        return nullptr;
    }
}
