/*
 * Drives the player's actions and the comment, sound and save events through numbered stages held
 * in m_Status. Step is called repeatedly: at stage 0 it tests the start conditions, and a start
 * that plays an animation sends an event to the player's automaton and sets watches on state
 * names. Their markers arrive in OnMarker, which mostly just moves the stage on; the next Step
 * does the work of the stage reached. Step answers flag bits and leaves its requests as posted
 * messages. Runs that are not forced and lock the player at the start must release that lock at
 * the end.
 */
#include "adventure/action_events.h"

#include "adventure/audio_services.h"
#include "adventure/world_services.h"
#include "as_id.h"

#include <cstring>
#include <string>

namespace {

// Stage 0 is waiting to start and 15 is the end of a one-shot event, so only the stages between
// them count as running.
bool IsRunning(unsigned status) {
    return status != 0 && status != 15;
}

// The stage a watched state moves to: each waiting stage goes to the next odd one.
unsigned NextStage(unsigned status, unsigned last) {
    // The first marker jumps from 1 to 5. Later ones only act on an even stage: with last = 7, 6
    // becomes 7, while 5 and 7 stay. A marker that arrives before Step has turned 5 into 6
    // therefore changes nothing.
    if (status == 1) return 5;
    if (status >= 6 && status + 1 <= last && status % 2 == 0) return status + 1;
    return status;
}

// Out-of-range heights become 2 rather than the nearest bound: both -1 and 5 give 2. The result is
// added to event numbers and put in state names, so it has to stay within 0 to 3.
int Clamp3(int height) {
    return height < 0 || height > 3 ? 2 : height;
}

} // namespace

// The answer is the row of the table, so "HS" gives 0, "H0" gives 1 and "H2" gives 3. Only
// all-upper or all-lower spellings match; null, "Hs" or unknown text falls back to 2, the same
// default as Clamp3.
int ParseEventHeight(const char* text) {
    static const char* const kNames[4][2] = {
        {"HS", "hs"}, {"H0", "h0"}, {"H1", "h1"}, {"H2", "h2"}};
    for (int h = 0; h < 4; ++h) {
        if (text && (std::strcmp(text, kNames[h][0]) == 0 || std::strcmp(text, kNames[h][1]) == 0))
            return h;
    }
    return 2;
}

// One owned item is enough to answer true, which keeps an unforced pick from starting again. An
// empty list answers false and blocks nothing.
bool EvtWithItems::OwnsAny(Perso* player) const {
    for (const CItemRef& item : m_Items) {
        if (Owns(player, item.m_Id, item.m_Kind)) return true;
    }
    return false;
}

// Posts one message per item, and reports an inventory change only when the list holds something,
// so callers can simply merge the answer into their result.
int EvtWithItems::GiveItems() {
    for (const CItemRef& item : m_Items) {
        Post(1, static_cast<uint32_t>(item.m_Id), static_cast<uint32_t>(item.m_Kind));
    }
    return m_Items.empty() ? 0 : kInventoryChanged;
}

// PICK.

bool EvtPick::OnMarker(int) {
    // Two watches serve the pick: the first marker leads to stage 5, the second from 6 to 7, the
    // last stage here.
    m_Status = NextStage(m_Status, 7);
    return true;
}

int EvtPick::Step(Perso* player, CItemRef) {
    const int playerId = AsId(PlayerId(player));
    int result = 0;
    if (m_Status == 0) {
        // These two tests hold for a forced run too, which is why ReplayBegin first reactivates
        // the object.
        if (m_Object != kAdvNone && !m_World.IsActive(AsId(m_Object))) return 0;
        if (!m_World.IsStandby(-1)) return 0;
        bool start = true;
        if (!m_Forced) {
            if (OwnsAny(player)) return 0;
            start = TestCondition(m_pTrigger.get(), playerId);
        }
        if (start) {
            // The lock is a counter, so this must be matched by exactly one release at stage 7.
            // Both are guarded by m_Forced, which must not change during a run.
            if (!m_Forced) m_World.Lock(-1, true);
            const std::string h = std::to_string(Clamp3(m_Height));
            // The clamped height selects both the states and the event: height 1 watches "pause -
            // pick 1" and "pick 1 - pause" and sends event 10.
            Watch(("pause - pick " + h).c_str());
            Watch(("pick " + h + " - pause").c_str());
            BindFX(-1);
            m_World.SendEvent(9 + Clamp3(m_Height), -1);
            m_Status = 1;
            PostComment();
        }
    }
    // Tested before stages 5 and 7 are handled, so the call that completes the pick still reports
    // kRunning.
    if (IsRunning(m_Status)) result |= kRunning;
    if (m_Status == 5) {
        PlayVoice();
        StartFX();
        if (!m_Persist) Post(12, m_Object);
        result |= GiveItems();
        // Moving to 6 at once makes this work run a single time and lets the second marker through
        // NextStage.
        m_Status = 6;
    }
    if (m_Status == 7) {
        StopFX();
        if (m_Forced) {
            result |= kReplayEnded;
        } else {
            UnlockDatabases(PlayerId(player), m_Object);
            m_World.Lock(-1, false);
        }
        Complete();
    }
    return result;
}

// A replay brings back the object a first run took out of play.
static int ReplayWithObject(Event& event, CWorldServices& world, unsigned object, Perso* player) {
    // EvtPick::Step refuses an inactive object even when forced, so without this the replay of a
    // pick would never start.
    if (object != kAdvNone && !world.IsActive(AsId(object))) world.SetActive(AsId(object), true);
    return event.Step(player, {});
}

int EvtPick::ReplayBegin(Perso* player, unsigned) {
    return ReplayWithObject(*this, m_World, m_Object, player);
}

// PICK_CAD: the corpse is the trigger's reference entity.

bool EvtPickCad::OnMarker(int) {
    // Three watches serve this event, so the markers lead through 1 to 5, 6 to 7 and 8 to 9.
    m_Status = NextStage(m_Status, 9);
    return true;
}

int EvtPickCad::Step(Perso* player, CItemRef) {
    const int playerId = AsId(PlayerId(player));
    const int corpse = AsId(m_pTrigger ? m_pTrigger->m_Reference : kAdvNone);
    int result = 0;
    if (m_Status == 0) {
        if (!m_World.IsActive(corpse) || !m_World.IsStandby(-1) || !m_World.IsDead(corpse))
            return 0;
        if (!m_Forced && OwnsAny(player)) return 0;
        // Forcing skips the trigger condition but not the contact: the player must still touch the
        // corpse, which must be active and dead.
        if ((m_Forced || TestCondition(m_pTrigger.get(), playerId)) &&
            m_World.IsInContact(playerId, corpse)) {
            if (!m_Forced) m_World.Lock(-1, true);
            Watch("fouille cad");
            Watch("fouille cad - pick");
            Watch("pick cad - releve");
            BindFX(-1);
            m_World.SendEvent(27, -1);
            m_Status = 1;
        }
    }
    if (IsRunning(m_Status)) result |= kRunning;
    // The comment waits for the first marker here, and the items for the second, whereas EvtPick
    // posts its comment at the start.
    if (m_Status == 5) {
        PostComment();
        m_Status = 6;
    }
    if (m_Status == 7) {
        PlayVoice();
        StartFX();
        result |= GiveItems();
        m_Status = 8;
    }
    if (m_Status == 9) {
        StopFX();
        if (m_Forced) {
            result |= kReplayEnded;
        } else {
            UnlockDatabases(PlayerId(player), m_Object, m_World.IsDead(AsId(m_Object)));
            m_World.Lock(-1, false);
        }
        Complete();
    }
    return result;
}

int EvtPickCad::ReplayBegin(Perso* player, unsigned) {
    return ReplayWithObject(*this, m_World, m_Object, player);
}

// EXPLORE.

bool EvtExplore::OnMarker(int) {
    m_Status = NextStage(m_Status, 9);
    return true;
}

// Runs in two forms. Without an object there is one watch, and everything ends at stage 5; with an
// object, three markers lead through stages 5, 7 and 9. The lock release therefore exists in both
// endings, and a new ending needs its own.
int EvtExplore::Step(Perso* player, CItemRef) {
    const int playerId = AsId(PlayerId(player));
    int result = 0;
    if (m_Status == 0) {
        // Unlike EvtPick, a forced run skips the activity and standby tests as well as the
        // ownership test.
        if (!m_Forced) {
            if (m_Object != kAdvNone && !m_World.IsActive(AsId(m_Object))) return 0;
            if (!m_World.IsStandby(-1)) return 0;
            if (OwnsAny(player)) return 0;
        }
        if (m_Forced || TestCondition(m_pTrigger.get(), playerId)) {
            if (!m_Forced) m_World.Lock(-1, true);
            if (m_Object == kAdvNone) {
                Watch("trouve");
                m_World.SendEvent(22, -1);
            } else {
                const std::string h = std::to_string(Clamp3(m_Height));
                BindFX(-1);
                Watch(("pause - obs pick " + h).c_str());
                Watch(("obs pick " + h).c_str());
                Watch(("obs pick " + h + " - pause").c_str());
                m_World.SendEvent(23 + Clamp3(m_Height), -1);
            }
            m_Status = 1;
        }
    }
    if (m_Status == 5) {
        PostComment();
        if (m_Object == kAdvNone) {
            if (!m_Forced) m_World.Lock(-1, false);
            result |= GiveItems();
            UnlockDatabases(PlayerId(player));
            Complete();
            if (m_Forced) result |= kReplayEnded;
        } else {
            m_Status = 6;
        }
    }
    if (m_Status == 7) {
        PlayVoice();
        StartFX();
        if (!m_Persist) Post(12, m_Object);
        GiveItems();
        // The change is reported even when the item list is empty, since the answer of GiveItems
        // is not used here.
        result |= kInventoryChanged;
        m_Status = 8;
    }
    if (m_Status == 9) {
        StopFX();
        if (!m_Forced) {
            UnlockDatabases(PlayerId(player));
            m_World.Lock(-1, false);
        }
        Complete();
        if (m_Forced) result |= kReplayEnded;
    }
    // Tested last, so the flag reflects the stage left by Complete, not the stage the call began
    // with.
    if (IsRunning(m_Status)) result |= kRunning;
    return result;
}

// COMMENT, SOUND and SAVE.

int EvtComment::Step(Perso* player, CItemRef) {
    int result = 0;
    if (m_Status == 0 && (m_Forced || TestCondition(m_pTrigger.get(), AsId(PlayerId(player))))) {
        PostComment();
        PlayVoice();
        m_Status = 1;
        result |= GiveItems();
    }
    // Follows the start in the same call, so if no comment is pending after PostComment the event
    // completes at once; otherwise it stays at 1 until m_CommentPending is cleared.
    if (m_Status == 1 && !m_CommentPending) {
        UnlockDatabases(PlayerId(player));
        Complete();
    }
    if (IsRunning(m_Status)) result |= kRunning;
    return result;
}

int EvtSound::Step(Perso* player, CItemRef) {
    // The end is tested before the start, so a voice begun in this call is first checked on the
    // next one. A missing voice counts as finished.
    if (m_Status == 1 && (!m_pVoice || !m_pVoice->IsPlaying())) {
        UnlockDatabases(PlayerId(player));
        Complete();
    }
    if (m_Status == 0 && (m_Forced || TestCondition(m_pTrigger.get(), AsId(PlayerId(player))))) {
        PostComment();
        PlayVoice();
        m_Status = 1;
    }
    return IsRunning(m_Status) ? kRunning : 0;
}

int EvtSave::Step(Perso* player, CItemRef) {
    const int playerId = AsId(PlayerId(player));
    if (m_Status == 0 && (m_Forced || TestCondition(m_pTrigger.get(), playerId))) {
        Post(17, GetID());
        // A persistent save stays at stage 1, and so cannot post again while the player remains in
        // place; its count rises on leaving. A one-shot save goes straight to 15 and counts at
        // once.
        if (m_Persist) {
            m_Status = 1;
        } else {
            m_Status = 15;
            ++m_Count;
        }
    }
    // A persistent save point re-arms once the player has left it.
    if (m_Status == 1 && !m_Forced && !TestCondition(m_pTrigger.get(), playerId)) {
        m_Status = 0;
        ++m_Count;
    }
    return IsRunning(m_Status) ? kRunning : 0;
}

// ACTION.

bool EvtAction::OnMarker(int) {
    if (m_Status == 1) m_Status = 5;
    return true;
}

int EvtAction::Step(Perso* player, CItemRef) {
    if (m_Status == 0) {
        // Standby is only required when the action pauses or waits for a state. A forced run is
        // held to it as well.
        if ((m_Pause || !m_State.IsEmpty()) && !m_World.IsStandby(-1)) return 0;
        if (m_Forced || TestCondition(m_pTrigger.get(), AsId(PlayerId(player)))) {
            if (!m_Forced) m_World.Lock(-1, true);
            if (!m_State.IsEmpty()) {
                m_World.SendEvent(m_AnimEvent, -1);
                Watch(m_State.c_str());
                m_Status = 1;
            } else {
                // With no state to wait for, the action starts and completes within this same
                // call, taking and releasing the lock in it.
                m_Status = 5;
            }
            PostComment();
            PlayVoice();
        }
    }
    int result = IsRunning(m_Status) ? kRunning : 0;
    if (m_Status != 5) return result;
    UnlockDatabases(PlayerId(player));
    Complete();
    Post(9, GetID(), 2);
    if (m_Forced)
        result |= kReplayEnded;
    else
        m_World.Lock(-1, false);
    return result;
}

int EvtAction::ReplayBegin(Perso* player, unsigned) {
    // Without a state there is no animation to replay, so the replay ends here and Step, with its
    // comment and voice, is not run.
    return m_State.IsEmpty() ? kReplayEnded : Step(player, {});
}

// GIVE.

bool EvtGive::OnMarker(int) {
    // A single marker ends the gesture. Step goes directly to 5 at the start, because the item,
    // comment and voice are dealt with there.
    if (m_Status == 5) m_Status = 6;
    return true;
}

int EvtGive::Step(Perso* player, CItemRef offered) {
    int result = 0;
    if (m_Status == 0) {
        if (!m_World.IsStandby(-1)) return 0;
        // The offered item must match even in a forced run, so a replay has to pass it in.
        if ((m_Forced || TestCondition(m_pTrigger.get(), AsId(PlayerId(player)))) &&
            offered == m_Item) {
            if (!m_Forced) m_World.Lock(-1, true);
            const int h = Clamp3(m_Height);
            m_World.SendEvent(17 + h, -1);
            Watch(("give " + std::to_string(h) + " - pause").c_str());
            BindFX(-1);
            StartFX();
            // A persistent give posts no item message and reports no inventory change, so it can
            // be repeated with the same item.
            if (!m_Persist) {
                Post(2, static_cast<uint32_t>(m_Item.m_Id), static_cast<uint32_t>(m_Item.m_Kind));
                result |= kInventoryChanged;
            }
            PostComment();
            PlayVoice();
            m_Status = 5;
        }
    }
    if (IsRunning(m_Status)) result |= kRunning;
    if (m_Status != 6) return result;
    StopFX();
    if (m_Forced) {
        result |= kReplayEnded;
    } else {
        UnlockDatabases(PlayerId(player));
        m_World.Lock(-1, false);
    }
    Complete();
    return result;
}

// USE.

EvtUse::EvtUse(const CEventServices& services, const EventDef& def, const UseDef& use)
    : Event(services, def), m_Item(use.m_Item), m_AnimEvent(use.m_AnimEvent),
      m_State(use.m_State ? use.m_State : ""), m_Object(use.m_Object),
      m_AttachState(use.m_AttachState ? use.m_AttachState : ""),
      m_DetachState(use.m_DetachState ? use.m_DetachState : ""), m_OnObject(use.m_OnObject),
      m_FXStartState(use.m_FXStartState ? use.m_FXStartState : ""),
      m_FXStopState(use.m_FXStopState ? use.m_FXStopState : ""),
      m_VoiceState(use.m_VoiceState ? use.m_VoiceState : ""), m_CommentFirst(use.m_CommentFirst) {
    // An effect meant for the object, without an object, has nowhere to go.
    if (m_FX != kAdvNone && m_OnObject && m_Object == kAdvNone) {
        // Once m_FX is cleared, the tests on it in Step skip binding, starting and stopping the
        // effect.
        m_World.UnloadFX(m_FX);
        m_FX = kAdvNone;
    }
    m_FXFrame = use.m_FXFrame ? use.m_FXFrame : "";
}

// The watch code tells which state was reached, as the event id plus an offset. For id 42, code 42
// ends the animation stage, 1042 starts the effect, 2042 stops it, 3042 attaches the object, 4042
// detaches it and 5042 plays the voice. Ids 1000 or more apart from each other by a multiple of
// 1000 would share codes.
bool EvtUse::OnMarker(int code) {
    const int id = AsId(GetID());
    if (code == id) {
        if (m_Status == 5) m_Status = 6;
    } else if (code == id + 1000) {
        StartFX();
    } else if (code == id + 2000) {
        StopFX();
    } else if (code == id + 3000) {
        m_World.AttachObject(AsId(m_Player), m_Object, 1);
    } else if (code == id + 4000) {
        m_World.DetachObject(AsId(m_Player), 1);
    } else if (code == id + 5000) {
        PlayVoice();
    }
    return true;
}

int EvtUse::Step(Perso* player, CItemRef offered) {
    const unsigned playerId = PlayerId(player);
    // Kept because OnMarker receives no player, yet needs one to attach and detach the object.
    m_Player = playerId;
    const int id = AsId(GetID());
    int result = 0;
    if (m_Status == 0) {
        bool start = true;
        if (!m_Forced && (!m_World.IsStandby(-1) || !Owns(player, m_Item.m_Id, m_Item.m_Kind))) {
            return 0;
        }
        // A forced run skips ownership and the trigger, but still needs standby and the matching
        // item.
        start = (m_Forced || TestCondition(m_pTrigger.get(), AsId(playerId))) &&
                m_World.IsStandby(-1) && offered == m_Item;
        if (start) {
            if (m_CommentFirst) PostComment();
            if (!m_Forced) m_World.Lock(-1, true);
            // The same rule serves the voice, attachment and effect start: with a state name the
            // action waits for its marker, with an empty one it happens now.
            if (!m_VoiceState.IsEmpty())
                Watch(m_VoiceState.c_str(), id + 5000);
            else
                PlayVoice();
            if (!m_State.IsEmpty() && m_AnimEvent != -1 && m_AnimEvent != AsId(kAdvNone)) {
                Watch(m_State.c_str(), id);
                m_World.SendEvent(m_AnimEvent, -1);
                m_Status = 5;
            } else {
                // Nothing to wait for, so the run ends further down in this same call, after the
                // object and effect below have been set up.
                m_Status = 6;
            }
            if (m_Object != kAdvNone) {
                if (!m_AttachState.IsEmpty())
                    Watch(m_AttachState.c_str(), id + 3000);
                else
                    m_World.AttachObject(AsId(playerId), m_Object, 1);
                if (!m_DetachState.IsEmpty()) Watch(m_DetachState.c_str(), id + 4000);
            }
            if (m_FX != kAdvNone) {
                BindFX(m_OnObject ? AsId(m_Object) : -1);
                if (!m_FXStartState.IsEmpty())
                    Watch(m_FXStartState.c_str(), id + 1000);
                else
                    StartFX();
                if (!m_FXStopState.IsEmpty()) Watch(m_FXStopState.c_str(), id + 2000);
            }
        }
    }
    if (IsRunning(m_Status)) result |= kRunning;
    if (m_Status != 6) return result;
    if (!m_CommentFirst) PostComment();
    // Detaching and stopping the effect happen here only when no state was named for them;
    // otherwise their markers do it.
    if (m_Object != kAdvNone && m_DetachState.IsEmpty()) m_World.DetachObject(AsId(playerId), 1);
    if (m_FX != kAdvNone && m_FXStopState.IsEmpty()) StopFX();
    if (!m_Forced) {
        UnlockDatabases(playerId);
        m_World.Lock(-1, false);
    }
    // The ending is written out here instead of calling Complete: a persistent use returns to 0
    // and keeps the item, a one-shot use posts the item message and stays at 15.
    if (m_Persist) {
        m_Status = 0;
    } else {
        Post(2, static_cast<uint32_t>(m_Item.m_Id), static_cast<uint32_t>(m_Item.m_Kind));
        result |= kInventoryChanged;
        m_Status = 15;
    }
    ++m_Count;
    if (m_Forced) result |= kReplayEnded;
    return result;
}

// USEM and GIVEM.

int EvtMulti::Step(Perso* player, CItemRef offered) {
    // While a child runs, only that child is stepped and the others wait. The composite completes
    // when the child stops reporting kRunning.
    if (m_pCurrent) {
        Event& child = *m_pCurrent;
        int r = child.Step(player, offered);
        TakeMessages(child);
        if (r & kRunning) return r;
        if (child.m_CommentPending) {
            // The composite shows the rest of the child's comment.
            m_Comment = child.m_Comment;
            m_SinceComment = 0.0f;
            m_CommentPending = true;
            child.EndComment(nullptr, true);
        }
        m_LastChild = child.GetID();
        m_pCurrent = nullptr;
        Complete();
        return r;
    }
    if (m_Status != 0 || !(m_Forced || TestCondition(m_pTrigger.get(), AsId(PlayerId(player)))) ||
        !m_World.IsStandby(-1)) {
        return 0;
    }
    int r = 0;
    for (CNamedObject* node : m_Children) {
        auto* child = static_cast<Event*>(node);
        if (!child->IsActive()) continue;
        r = child->Step(player, offered);
        TakeMessages(*child);
        // EvtUse and EvtGive still report kRunning in the call that finishes them. A one-shot use
        // that starts and ends at once is thus kept as current, answers 0 from stage 15 on the
        // next call, and only then completes the composite.
        if (r & kRunning) {
            m_pCurrent = child;
            m_Status = 1;
            return r;
        }
    }
    return r;
}

Event* EvtMulti::FindChild(unsigned id) const {
    return static_cast<Event*>(m_Children.FindById(AsId(id)));
}

int EvtMulti::ReplayBegin(Perso* player, unsigned sub) {
    Event* child = FindChild(sub);
    // An unknown child reports the replay as ended, so the caller is not left waiting for one that
    // cannot run.
    if (!child) return kReplayEnded;
    int r = child->ReplayBegin(player, sub);
    TakeMessages(*child);
    return r;
}

int EvtMulti::ReplayStep(Perso* player, unsigned sub, bool notInDialog) {
    Event* child = FindChild(sub);
    if (!child) return kReplayEnded;
    int r = child->ReplayStep(player, sub, notInDialog);
    TakeMessages(*child);
    return r;
}

bool EvtMulti::SetSubActive(unsigned id, bool on) {
    Event* child = FindChild(id);
    return child && child->SetActive(on);
}

void EvtMulti::AddChild(Event* child) {
    m_Children.Insert(child);
    // Records the composite's id at this moment, so the composite must have its final id before
    // children are added.
    child->m_ParentID = GetID();
}

void EvtGiveM::AddChild(Event* child) {
    EvtMulti::AddChild(child);
    // The height is copied once, when the child is added, so m_Height must be set beforehand.
    // Children of other kinds are left unchanged.
    if (auto* give = dynamic_cast<EvtGive*>(child)) give->m_Height = m_Height;
}
