/*
 * Advances an entity by one step. Update empties the event queue, lets StepAutomaton choose the
 * state and pose the skeleton, or StepSceneAnimation when there is no automaton, then turns the
 * entity, updates its sounds and registers its collision. The steps share m_AnimTime, m_AnimName,
 * m_pState and the flags m_AnimEnded and m_StateChanged, which the watchers and sounds rely on
 * afterwards. RunAnimation and SetAnimTime set the animation directly and can run an Update of
 * zero seconds at once.
 */
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine3d/key_tracks.h"
#include "entities/anim_cache.h"
#include "entities/automaton.h"
#include "entities/entity.h"
#include "entities/model.h"
#include "entities/world_link.h"
#include "foundation/anim_marker_callback.h"

namespace {

// Watcher bytes of CAnimMarkerCallback: keep, prefix, on-enter.
bool Keeps(const CAnimMarkerCallback& watcher) {
    return watcher.GetFlag(0) != 0;
}

// Prefix watchers ignore case, the others do not: the prefix "wal" matches "Walk_fast", but the
// full name "walk" does not match "Walk".
bool Matches(const CAnimMarkerCallback& watcher, const CString& animation) {
    const char* name = watcher.GetName() ? watcher.GetName() : "";
    if (watcher.GetFlag(1)) {
        const size_t length = std::strlen(name);
        return length <= static_cast<size_t>(animation.GetLength()) &&
               strncasecmp(name, animation.GetText(), length) == 0;
    }
    return std::strcmp(name, animation.GetText()) == 0;
}

// Compares addresses without reading the node, so it can be asked about a watcher that a callback
// has already deleted.
bool IsListed(const CObjectList& list, const CNamedObject* node) {
    for (CNamedObject* candidate : list)
        if (candidate == node) return true;
    return false;
}

// Calls the matching watchers of a list, each once, deleting those that do not keep. A call may
// add or remove watchers: the list is read again before each one.
void FireMatching(CObjectList& list, const CString& animation, int id, const char* name) {
    // The copy fixes who is called: a watcher added by a callback waits for the next firing, and
    // one removed is skipped by the IsListed test.
    std::vector<CNamedObject*> snapshot;
    for (CNamedObject* node : list) snapshot.push_back(node);
    for (CNamedObject* node : snapshot) {
        if (!IsListed(list, node)) continue;
        auto* watcher = static_cast<CAnimMarkerCallback*>(node);
        if (!Matches(*watcher, animation)) continue;
        watcher->Call(id, name, watcher->GetValue());
        // The call may have deleted the watcher, so it must be found in the list before its flags
        // are read.
        if (!Keeps(*watcher) && IsListed(list, node)) delete watcher;
    }
}

} // namespace

// Looks the entry up by m_AnimName at each call, so a change of state has to set that name before
// posing.
CAnimCacheEntry* CEntite::FindCurrentAnimation() const {
    if (!m_pModel || !m_pModel->m_pAutomateRes) return nullptr;
    return m_pModel->m_pAutomateRes->FindAnimation(m_AnimName.GetText(), m_AnimCacheId);
}

// Track i drives bone i, up to the shorter of the two lists. Bones with no track, or with a track
// without keys, keep their present pose.
void CEntite::ApplyAnimationAtKey(float keyTime) {
    CAnimCacheEntry* entry = FindCurrentAnimation();
    if (!entry) return;
    CSkeleton& skeleton = GetSkeletonInUse();
    const size_t count =
        std::min(entry->m_TrackOrder.size(), static_cast<size_t>(skeleton.GetBoneCount()));
    for (size_t i = 0; i < count; ++i) {
        const CKeyTracks* tracks = entry->m_TrackOrder[i];
        if (!tracks) continue;
        if (tracks->rotationKeys.empty() && tracks->positionKeys.empty() &&
            tracks->scaleKeys.empty())
            continue;
        ApplyKeyTracks(*tracks, keyTime, skeleton.GetBone(static_cast<int>(i)).m_Frame,
                       kTrackRotation | kTrackPosition | kTrackScale);
    }
}

// Keys are numbered from 1 while m_AnimTime starts at 0, so time 0 reads key 1.
void CEntite::ApplyAnimation(double time) {
    ApplyAnimationAtKey(static_cast<float>(time + 1.0));
}

// Turns the position frame about a vertical axis through the reference frame. With the reference
// at x = 5 and the position at x = 7, half a turn puts the position at x = 3.
void CEntite::TurnAboutReference(float angle) {
    const CQuat turn = CQuat::FromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), angle);
    const CVector3 reference = m_pReferenceFrame->GetPosition(RootFrame());
    const CVector3 offset = m_pPositionFrame->GetPosition(RootFrame()).Sub(reference);
    m_pPositionFrame->SetPosition(RootFrame(), reference.Add(turn.Rotate(offset)));
    m_pPositionFrame->Rotate(RootFrame(), turn);
}

// Brings the position frame to the reference frame, at the rest offset or at no offset. The
// reference's world orientation is saved first and written back last, so that moving the position
// frame does not turn it.
void CEntite::ReRoot(bool atRestPosition) {
    CFrame& reference = *m_pReferenceFrame;
    CFrame& position = *m_pPositionFrame;
    const CQuat referenceWorld = reference.GetOrientation(RootFrame());
    if (&reference != &position) {
        position.SetPosition(reference, atRestPosition ? m_RestPosition : CVector3());
        position.SetOrientation(reference, m_RestOrientation);
    }
    if (CFrame* parent = position.GetParent()) {
        CQuat local = position.GetLocalRotation();
        // Scaling back to unit length keeps rounding errors from building up over many
        // re-rootings. A zero quaternion is left alone to avoid a division by zero.
        const float length = std::sqrt(local.Dot(local));
        if (length > 0.0f) position.SetOrientation(*parent, local.Scale(1.0f / length));
    }
    reference.SetOrientation(RootFrame(), referenceWorld);
}

void CEntite::FirePulseWatches() {
    CNamedObject* node = m_PulseWatches.GetHead();
    while (node) {
        auto* watcher = static_cast<CAnimMarkerCallback*>(node);
        watcher->Call(GetId(), GetName(), watcher->GetValue());
        // Once the node is gone its next link cannot be used, so the walk restarts at the head,
        // and kept watchers before it are called again in this pulse.
        if (!IsListed(m_PulseWatches, node)) {
            node = m_PulseWatches.GetHead();
        } else if (!Keeps(*watcher)) {
            delete watcher;
            node = m_PulseWatches.GetHead();
        } else {
            node = node->GetNext();
        }
    }
}

// End watchers get the name of the state that was left, and run before the enter watchers of the
// new one. A state that repeats itself fires both.
void CEntite::FireStateWatches() {
    if (m_AnimEnded) FireMatching(m_EndWatches, m_PrevAnimName, GetId(), GetName());
    if (m_StateChanged) FireMatching(m_EnterWatches, m_AnimName, GetId(), GetName());
}

bool CEntite::Update(double seconds) {
    // A full change from 0 to 1 takes two seconds; a step of 0.1 seconds moves the factor by 0.05.
    const float change = static_cast<float>(seconds * 0.5);
    m_LightFactor = m_InShadow ? std::max(0.0f, m_LightFactor - change)
                               : std::min(1.0f, m_LightFactor + change);

    int area = -1;
    const bool here =
        m_AnimLoaded && !m_Dead && m_pDecMan && m_pDecMan->GetAreaID(area) && area == m_Area;
    // Events and turn limits are dropped while the entity is not active here, so nothing stale
    // acts when it becomes active again.
    if (!here) {
        m_Events.DeleteAll();
        m_TurnLimit[0] = m_TurnLimit[1] = kUnboundedTurn;
        m_KeyTurnSeconds = -1.0;
    } else {
        if (m_Pulse) FirePulseWatches();
        if (!GetAutomaton()) {
            m_Events.DeleteAll();
            m_TurnLimit[0] = m_TurnLimit[1] = kUnboundedTurn;
            m_KeyTurnSeconds = -1.0;
            StepSceneAnimation(seconds);
        } else {
            // Both run before the queue is emptied, so an event posted by either would count in
            // this same step.
            FollowPath();
            RetryTurn();
            // The last event other than 0, 3 and 4 wins, but turns are still noted: a queue of 3,
            // 7, 4 sends 7 to the automaton and turns right if the new state allows it.
            int32_t chosen = 0;
            bool turnRight = false;
            bool turnLeft = false;
            while (CNamedObject* node = m_Events.GetHead()) {
                const int32_t event = node->GetId();
                delete node;
                if (event == 3)
                    turnRight = true;
                else if (event == 4)
                    turnLeft = true;
                else if (event != 0)
                    chosen = event;
            }
            if (chosen == 0) chosen = turnRight ? 3 : (turnLeft ? 4 : 0);
            StepAutomaton(seconds, chosen);
            // A value of zero or more replaces the step's length for the turn, once; -1 means
            // unset.
            const double turnSeconds = m_KeyTurnSeconds >= 0.0 ? m_KeyTurnSeconds : seconds;
            m_KeyTurnSeconds = -1.0;
            // Tested after StepAutomaton, so the state just entered decides whether and how fast
            // the entity turns.
            if (m_pState && m_pState->m_Rotation != 0) {
                const float rate = m_TurnRate[m_pState->m_Rotation == 2 ? 1 : 0];
                const float angle = static_cast<float>(turnSeconds) * rate;
                if (turnRight)
                    TurnAboutReference(-std::min(angle, m_TurnLimit[0]));
                else if (turnLeft)
                    TurnAboutReference(std::min(angle, m_TurnLimit[1]));
            }
            // The limits hold for one update and must be set again before the next.
            m_TurnLimit[0] = m_TurnLimit[1] = kUnboundedTurn;
            if (!m_ColBox && m_ColDec) {
                // Resolved against the decor later; the object manager's collision pass
                // updates their sounds.
                RegisterCollision();
                return true;
            }
        }
    }
    UpdateSounds(seconds);
    RegisterCollision();
    return true;
}

void CEntite::WrapAnimationTime(int32_t lastFrame) {
    if (lastFrame <= 0) {
        // A one-frame animation ends at once; subtracting its last frame would never end.
        ApplyAnimation(0.0);
        m_AnimTime = 0.0;
        return;
    }
    // With a last frame of 20, a time of 47 poses frame 20 twice and leaves 7, so the surplus
    // carries on into what plays next. A time equal to the last frame is kept.
    while (m_AnimTime > static_cast<double>(lastFrame)) {
        ApplyAnimation(static_cast<double>(lastFrame));
        m_AnimTime -= static_cast<double>(lastFrame);
    }
}

void CEntite::StepAutomaton(double seconds, int32_t event) {
    bool fresh = false;
    // A negative time marks an animation not yet started: it begins at 0 without advancing in this
    // step.
    if (m_AnimTime >= 0.0) {
        m_AnimTime += static_cast<double>(m_AnimSpeed) * seconds;
    } else {
        m_AnimTime = 0.0;
        fresh = true;
    }
    CAutomate* automaton = GetAutomaton();
    CAutomateState* state = m_pState;
    if (!automaton || !state) return;
    const bool random = m_RndAni != 0;
    int32_t w = event;
    if (static_cast<double>(state->m_LastFrame) > m_AnimTime) {
        m_AnimEnded = 0;
        m_StateChanged = 0;
        // Such a state can be left before its animation ends. Otherwise an event with a transition
        // waits in m_DeferredEvent until the end, unless the state is volatile.
        if (state->m_Break) {
            const bool inPause = m_AnimName == "pause";
            if (inPause && w == 0 && m_PendingFlag) {
                w = m_PendingEvent;
                m_PendingFlag = 0;
            }
            CAutomateState* next = nullptr;
            if (w != 0) {
                CAutomateState* target = automaton->FindTransition(state, w, random);
                // No direct way for this event: it is kept as pending while the default transition
                // is taken, and tried again once the entity is in "pause".
                if (!target && state->m_Direct && !inPause) {
                    m_PendingEvent = w;
                    m_PendingFlag = 1;
                    // Without a usable default transition the state stays.
                    next = automaton->FindTransition(state, 0, false);
                } else if (target && target != state) {
                    // A transition back to the same state is ignored here, so the running
                    // animation is not restarted.
                    next = target;
                    if (w == m_PendingEvent) m_PendingFlag = 0;
                }
            }
            if (next) {
                m_StateChanged = 1;
                m_AnimTime = 0.0;
                m_PrevAnimName = m_AnimName;
                m_pState = next;
                m_AnimName = next->m_Name;
                ReRoot(true);
            }
        } else if (w != 0 && !state->m_Volatile && automaton->FindTransition(state, w, false)) {
            m_DeferredEvent = w;
        }
    } else {
        m_AnimEnded = 1;
        m_StateChanged = 1;
        m_PrevAnimName = m_AnimName;
        WrapAnimationTime(state->m_LastFrame);
        const bool inPause = m_AnimName == "pause";
        // A new event discards the deferred one, and a deferred one goes before a pending one. The
        // value -1 means that nothing is deferred.
        if (w != 0) {
            m_DeferredEvent = -1;
        } else if (m_DeferredEvent != -1) {
            w = m_DeferredEvent;
            m_DeferredEvent = -1;
            m_PendingFlag = 0;
        } else if (inPause && m_PendingFlag) {
            w = m_PendingEvent;
            m_PendingFlag = 0;
        }
        CAutomateState* next = automaton->FindTransition(state, w, random);
        if (!next) {
            // The event is kept as pending just when the default state has a transition for it
            // that leads elsewhere; otherwise it is dropped.
            if (state->m_Direct && !inPause && automaton->m_pDefault) {
                CAutomateState* fromPause =
                    automaton->FindTransition(automaton->m_pDefault, w, false);
                if (fromPause && fromPause != state) {
                    m_PendingEvent = w;
                    m_PendingFlag = 1;
                }
            }
            next = automaton->FindTransition(state, 0, false);
        } else if (m_PendingFlag && w == m_PendingEvent) {
            m_PendingFlag = 0;
        }
        // Without a usable default transition the state stays.
        if (next) m_pState = next;
        m_AnimName = m_pState->m_Name;
        ReRoot(false);
    }
    m_FrameEvent = w;
    ApplyAnimation(m_AnimTime);
    // A state with m_NoColli set skips the refresh, except on a change, on a fresh start or while
    // the entity has not settled.
    if (m_StateChanged || fresh || !m_Settled)
        m_CollisionRefresh = 1;
    else
        m_CollisionRefresh = m_pState->m_NoColli ? 0 : 1;
    InvalidateBounds();
    // Comes last because a callback may start another animation, which must not disturb the choice
    // of state and pose above.
    FireStateWatches();
}

// Plays one animation over and over up to m_SceneLastFrame. With m_RunAni off the time stands
// still, but the stored pose is still applied.
void CEntite::StepSceneAnimation(double seconds) {
    if (m_RunAni) {
        if (m_AnimTime >= 0.0) {
            m_AnimTime += static_cast<double>(m_AnimSpeed) * seconds;
        } else {
            m_AnimTime = 0.0;
        }
        const int32_t lastFrame = m_SceneLastFrame;
        if (m_AnimTime < static_cast<double>(lastFrame)) {
            m_AnimEnded = 0;
            m_StateChanged = 0;
        } else {
            m_AnimEnded = 1;
            m_StateChanged = 1;
            WrapAnimationTime(lastFrame);
            FireMatching(m_EndWatches, m_AnimName, GetId(), GetName());
        }
        m_ScenePoseTime = static_cast<float>(m_AnimTime + 1.0);
    }
    ApplyAnimationAtKey(m_ScenePoseTime);
    InvalidateBounds();
}

// Forces a state by name, whatever the transitions allow, and forgets waiting events. An unknown
// name or a missing automaton gives false and changes nothing.
bool CEntite::RunAnimation(const char* stateName, bool updateNow) {
    CAutomate* automaton = GetAutomaton();
    CAutomateState* state = automaton ? automaton->FindState(stateName) : nullptr;
    if (!state) return false;
    m_pState = state;
    m_AnimName = state->m_Name;
    m_AnimTime = -1.0;
    m_DeferredEvent = -1;
    m_PendingFlag = 0;
    // Makes the next automaton step ask for a collision refresh even in a state that would skip
    // it.
    m_Settled = 0;
    m_CollisionRefresh = 0;
    return updateNow ? Update(0.0) : true;
}

bool CEntite::SetAnimTime(double time, bool updateNow) {
    if (!m_AnimLoaded) return false;
    const CAutomate* automaton = GetAutomaton();
    double limit = static_cast<double>(m_SceneLastFrame);
    if (automaton) {
        if (!m_pState) return false;
        limit = static_cast<double>(m_pState->m_LastFrame);
    }
    // Written as a negation so that a NaN is refused too. With a last frame of 20, 19.5 is
    // accepted and 20 is not.
    if (!(time < limit)) return false;
    m_AnimTime = time;
    return updateNow ? Update(0.0) : true;
}

// An entity without an automaton always counts as standing by, but one with an automaton and no
// state does not, unless m_SceneAnim is set.
bool CEntite::IsStandby() const {
    if (m_SceneAnim || !GetAutomaton()) return true;
    return m_pState && m_pState->m_Standby;
}
