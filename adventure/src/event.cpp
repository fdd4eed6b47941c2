/*
 * Runs the common life of a scripted event: its trigger, clock, camera, comment, sound and effect.
 * Update drives it in play and Replay drives it again later, and both leave the event's own action
 * to the step methods. Status 0 means ready to begin and 15 means finished. News for the outside
 * goes into m_Messages as numbered messages. The clock and test timer are shared, so asking
 * whether the condition holds also changes state.
 */
#include "adventure/event.h"

#include "adventure/audio_services.h"
#include "adventure/bj_info.h"
#include "adventure/event_server.h"
#include "adventure/message.h"
#include "adventure/perso.h"
#include "adventure/world_services.h"
#include "archive_util.h"
#include "as_id.h"

#include <cmath>

namespace {

// 1/32767 rounded to a float lies just below it, so the draw runs from 0 to 99.
constexpr float kDrawScale = 3.0518509e-05f;
// How long a comment stays up when no speech can be played for it.
constexpr float kCommentSeconds = 5.0f;

} // namespace

// Checks the place first and the orientation second; both must hold. m_Limit has two meanings: the
// trigger to stand in, or, when testing by distance, a limit in hundredths of a unit.
bool EventTrigger::Test(CWorldServices& world, int player) const {
    if (!m_ByDistance) {
        if (!world.IsInTrigger(player, m_Limit)) return false;
    } else {
        float distance = 0.0f;
        if (!world.GetDistance(player, AsId(m_Reference), distance)) return false;
        // A negative distance or one that is not a number counts as 0 in the conversion below.
        double scaled = std::trunc(static_cast<double>(distance) * 100.0);
        // Distances beyond the unsigned range compare as its largest value.
        unsigned hundredths = !(scaled >= 0.0)         ? 0u
                              : scaled >= 4294967295.0 ? 4294967295u
                                                       : static_cast<unsigned>(scaled);
        // The limit itself is outside: a distance of 2.5 gives 250, which passes with a limit of
        // 251 and fails with 250.
        if (hundredths >= m_Limit) return false;
    }
    switch (m_Orient) {
    case 0:
        return true;
    case 1:
        return world.IsOrientedAs(player, AsId(m_Reference), 0.0f, 40.0f);
    case 2:
        return world.IsOrientedTo(player, AsId(m_Reference), 0.0f, 40.0f);
    case 3:
        return world.IsFaceToFace(player, AsId(m_Reference), 0.0f);
    default:
        return false;
    }
}

Event::Event(const CEventServices& services, const EventDef& def)
    : AdvLink(def.m_Scope, def.m_ID, def.m_Area), m_Comment(def.m_Comment),
      m_GameBaseEntry(def.m_GameBaseEntry), m_DocBaseEntry(def.m_DocBaseEntry),
      m_NeedsAction(def.m_NeedsAction), m_Persist(def.m_Persist), m_Random(def.m_Random),
      m_Delay(def.m_Delay), m_Camera(def.m_Camera), m_Volume(def.m_Volume), m_FX(def.m_FX),
      m_Services(services), m_World(services.m_World) {
    m_Active = def.m_Active;
    if (m_Services.m_pBank && def.m_Sound && *def.m_Sound) {
        m_pVoice = m_Services.m_pBank->AddGroupVoice(int(def.m_Scope), def.m_Sound, def.m_ID);
    }
    // An effect that does not load is forgotten, so the later effect calls and the destructor skip
    // it.
    if (m_FX != kAdvNone && !m_World.LoadFloatingFX(m_FX)) m_FX = kAdvNone;
    m_FXFrame = "mainD";
}

Event::~Event() {
    if (m_FX != kAdvNone) m_World.UnloadFX(m_FX);
}

unsigned Event::PlayerId(const Perso* player) {
    return player ? player->GetID() : static_cast<unsigned>(-1);
}

// Switching off while the camera is forced is put off until the next Update, which gives the
// camera back first. Until then the event still counts as active.
bool Event::SetActive(bool on) {
    if (on || !m_CameraForced) {
        m_Active = on;
    } else {
        m_DeactivatePending = true;
    }
    return true;
}

// The meaning of a, b and c depends on the kind: 5 shows or clears a comment, 6 carries a game
// base entry and 7 a document base entry.
void Event::Post(int kind, uint32_t a, uint32_t b, uint32_t c) {
    m_Messages.Insert(new CSrvEvtMsg(kind, a, b, c));
}

// Restarts the comment timer and raises two flags: one keeps the event running until the comment
// ends, the other stops Update from ending it in the same call.
void Event::PostComment() {
    if (m_Comment == kAdvNone) return;
    Post(5, m_Comment, 0x00FFFFFF);
    m_SinceComment = 0.0f;
    m_CommentPending = true;
    m_CommentJustPosted = true;
}

void Event::ForceCamera() {
    m_World.EnableCamera(m_Camera, -1);
    m_World.ForceCamera(m_Camera, -1, false);
    m_CameraForced = true;
}

// Leaves the camera enabled, so it can be forced again later; ReleaseAndDisableCamera is for when
// the event is through with it.
void Event::ReleaseCamera() {
    m_World.UnlockCamera();
    m_CameraForced = false;
}

void Event::ReleaseAndDisableCamera() {
    ReleaseCamera();
    m_World.DisableCamera(m_Camera, -1);
}

// A negative m_Elapsed marks a clock not yet started, so the first call gives a delta of 0
// whatever dt is. The caller must copy m_Elapsed to m_LastElapsed when done, or the next delta
// would count this time twice.
void Event::AdvanceClock(float dt, float& delta) {
    if (m_Elapsed < 0.0f) {
        m_Elapsed = m_LastElapsed = 0.0f;
    } else {
        m_Elapsed += dt;
    }
    delta = m_Elapsed - m_LastElapsed;
    m_SinceComment += delta;
}

// Not a pure query: once the delay has passed, the timer restarts even if the draw or trigger then
// fails, so the next try waits the full delay. With a delay above 0, a second call in the same
// update returns false. No trigger means only delay and draw count.
bool Event::TestCondition(const EventTrigger* trigger, int player) {
    if (static_cast<float>(m_Delay) > m_SinceTest) return false;
    m_SinceTest = 0.0f;
    if (!DrawPasses(m_Services.m_pRandom ? m_Services.m_pRandom->Next() : 0, m_Random))
        return false;
    return !trigger || trigger->Test(m_World, player);
}

// Turns a 15-bit draw into 0 to 99. A draw of 16384 gives 50 and passes if random is 50 or more.
// As the comparison includes equality, random 0 still passes for draws 0 to 327, about one in a
// hundred, and 99 passes for all.
bool Event::DrawPasses(int r, int random) {
    // Both products are exact in a double: r has 15 bits, the scale 24 and 100 seven.
    int x = static_cast<int>(static_cast<double>(r) * static_cast<double>(kDrawScale) * 100.0);
    return x <= random;
}

int Event::Update(Perso* player, CDialLinesReader* lines, float dt, bool action, bool,
                  CItemRef offered) {
    m_CommentJustPosted = false;
    int result = 0;
    // A switch-off put off by SetActive takes up this whole update: no clock, no step.
    if (m_DeactivatePending) {
        ReleaseAndDisableCamera();
        m_Active = false;
        m_DeactivatePending = false;
        return 0;
    }
    float delta = 0.0f;
    AdvanceClock(dt, delta);
    const int playerId = AsId(PlayerId(player));
    // A finished event goes on being stepped while its comment is still up.
    if (IsActive() && (m_Status != 15 || m_CommentPending)) {
        m_SinceTest += delta;
        if (m_Camera != kAdvNone) {
            if (m_CameraForced) {
                // A forced event, one that Replay has run, keeps or takes the camera without
                // asking the condition.
                if (!m_Forced && !TestCondition(m_pTrigger.get(), playerId)) ReleaseCamera();
            } else if (m_Forced || TestCondition(m_pTrigger.get(), playerId)) {
                ForceCamera();
            }
        }
        // The action is needed only to begin; an event already under way is stepped without it.
        if (!(m_Status == 0 && m_NeedsAction && !action)) result = Step(player, offered);
    }
    if (!m_CommentJustPosted) EndComment(lines, false);
    if (m_CameraForced) {
        // The camera is given up for good when the event has finished, or when it has run at least
        // once, is ready again and its condition no longer holds. A pending comment holds the
        // camera in both cases.
        if ((m_Status == 15 && !m_CommentPending) ||
            (m_Count > 0 && !m_CommentPending && m_Status == 0 && !m_Forced &&
             !TestCondition(m_pTrigger.get(), playerId))) {
            ReleaseAndDisableCamera();
        }
    }
    if (m_CommentPending) result |= kRunning;
    m_LastElapsed = m_Elapsed;
    return result;
}

// Takes the camera and steps without testing trigger, draw or active state. m_Forced stays set
// afterwards, which also keeps UnlockDatabases from posting entries again.
int Event::Replay(Perso* player, CDialLinesReader*, float dt, unsigned sub, bool notInDialog) {
    float delta = 0.0f;
    AdvanceClock(dt, delta);
    if (m_Status == 15 && !m_CommentPending) return kReplayEnded;
    m_SinceTest += delta;
    if (m_Camera != kAdvNone && !m_CameraForced) ForceCamera();
    m_Forced = true;
    int result = m_Status == 0 ? ReplayBegin(player, sub) : ReplayStep(player, sub, notInDialog);
    m_LastElapsed = m_Elapsed;
    return result;
}

// A comment with speech ends when stream 0 is no longer playing; without working audio or a line
// text it ends after five seconds. Forcing only drops the pending flag and posts no clearing
// message.
void Event::EndComment(CDialLinesReader* lines, bool force) {
    if (force) {
        m_CommentPending = false;
        return;
    }
    if (!m_CommentPending) return;
    CAudioServices* audio = m_Services.m_pAudio;
    bool flag = false;
    CString text;
    bool spoken = audio && audio->StreamingWorks() && lines &&
                  lines->GetLineText(AsId(m_Comment), flag, text) && !text.IsEmpty();
    if (spoken) {
        int state = audio->StreamState(0);
        if (state == CAudioServices::kStreamPlaying) return;
        if (state != -1) audio->DeleteStream(0);
    } else if (m_SinceComment < kCommentSeconds) {
        return;
    }
    Post(5, kAdvNone, 0);
    m_CommentPending = false;
}

std::unique_ptr<BJInfo> Event::MakeSnapshot(unsigned player) const {
    auto info = std::make_unique<BJInfo>();
    info->SetEvent(m_ParentID);
    info->SetSub(GetID());
    info->m_Player = player;
    m_World.GetEntityFrame(-1, info->m_PlayerFrame);
    return info;
}

bool Event::Owns(Perso* player, int item, int kind) const {
    if (!player) return false;
    Inventaire* inventory = player->FindInventory(static_cast<unsigned>(kind));
    return inventory && inventory->Owns(static_cast<unsigned>(item));
}

void Event::PlayVoice() {
    if (!m_Services.m_pBank || !m_pVoice) return;
    m_pVoice->Play(false);
    m_pVoice->SetVolume(m_Volume);
}

void Event::BindFX(int entity) {
    if (m_FX != kAdvNone) m_World.LinkFX(m_FX, entity, m_FXFrame.c_str(), 1);
}

void Event::StartFX() {
    if (m_FX != kAdvNone) m_World.StartFX(m_FX);
}

// Also undoes the link made by BindFX, so the effect must be bound again before its next run on an
// entity.
void Event::StopFX() {
    if (m_FX == kAdvNone) return;
    m_World.StopFX(m_FX);
    m_World.UnlinkFX(m_FX);
}

// A persistent event goes back to ready and can run again, any other is finished. The count rises
// either way, and Update reads it to know that the event has run.
void Event::Complete() {
    m_Status = m_Persist ? 0 : 15;
    ++m_Count;
}

void Event::Watch(const char* state, int code) {
    WatchState(m_World, -1, state, code);
}

void Event::UnlockDatabases(unsigned player, unsigned npc, bool npcDead) {
    if (m_Forced) return;
    if (m_DocBaseEntry != kAdvNone) Post(7, m_DocBaseEntry);
    if (m_GameBaseEntry != kAdvNone) {
        std::unique_ptr<BJInfo> info = MakeSnapshot(player);
        if (npc != kAdvNone) {
            info->m_NPC = npc;
            info->m_NPCDead = npcDead;
            m_World.GetEntityFrame(AsId(npc), info->m_NPCFrame);
        }
        // The snapshot moves into the message, so the player's and NPC's positions are those of
        // this moment, not of when the message is handled.
        auto* message = new CSrvEvtMsg(6, m_GameBaseEntry, 0, 0);
        message->m_pInfo = std::move(info);
        m_Messages.Insert(message);
    }
}

bool Event::Save() {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class ", "Event") && ok;
    ok = CArchiveWriter::WriteUInt("ID    ", GetID()) && ok;
    ok = CArchiveWriter::WriteUInt("Status", m_Status) && ok;
    ok = CArchiveWriter::WriteUInt("Count ", m_Count) && ok;
    ok = CArchiveWriter::WriteBool("Active", IsActive()) && ok;
    ok = SaveExtra() && ok;
    return CArchiveWriter::EndBlock() && ok;
}

// Fields that cannot be read do not fail the restore; only RestoreExtra decides the result. The
// mark returns the reader to where it stood, however much the extra part reads.
bool Event::Restore(CArchiveReader& reader) {
    ReadArchiveUInt(reader, "Status", m_Status);
    ReadArchiveUInt(reader, "Count", m_Count);
    bool active = m_Active;
    if (ReadArchiveBool(reader, "Active", active)) m_Active = active;
    reader.PushMark();
    bool ok = RestoreExtra(reader);
    reader.PopMark();
    return ok;
}
