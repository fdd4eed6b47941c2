/*
 * Moves a door between open and closed. An immediate move poses the entity near the end of its
 * animation and sets the state at once; otherwise Move registers a CDoorAction watcher, posts an
 * event and leaves the move pending until the watcher calls Done. A locked door, or one with a
 * move pending, refuses both.
 */
#include "world/door_control.h"

#include "entities/automaton.h"
#include "entities/entity.h"

namespace {

constexpr int32_t kOpenEvent = 7;
constexpr int32_t kCloseEvent = 8;

} // namespace

CDoorControl::CDoorControl(int id, CEntite* entity, int trigger, int doorAngle, bool open,
                           bool locked, bool flag)
    : CNamedObject(id, trigger), m_pEntity(entity), m_Open(open ? 1 : 0), m_Locked(locked ? 1 : 0),
      m_DoorAngle(doorAngle) {
    m_Flag = flag ? 1 : 0;
    if (open) PoseAtEnd("open");
}

void CDoorControl::PoseAtEnd(const char* state) {
    if (!m_pEntity || !m_pEntity->RunAnimation(state, false)) return;
    const double length =
        m_pEntity->m_pState ? m_pEntity->m_pState->m_LastFrame : m_pEntity->m_SceneLastFrame;
    // Stops 0.1 short of the last frame: a length of 30 gives 29.9.
    m_pEntity->SetAnimTime(length - 0.1, true);
}

bool CDoorControl::Move(bool open, bool immediate) {
    // Asking for the state the door already has also returns false.
    if (m_Locked || m_Pending != kNone || (m_Open != 0) == open) return false;
    const char* animation = open ? "open" : "close";
    if (immediate) {
        PoseAtEnd(animation);
        m_Open = open ? 1 : 0;
        return true;
    }
    auto* watcher = new CDoorAction(animation, GetId(), this);
    const bool watched = m_pEntity && m_pEntity->AddStateWatch(watcher);
    if (m_pEntity) m_pEntity->PostEvent(open ? kOpenEvent : kCloseEvent);
    if (!watched) {
        // No state to watch: nothing would ever end the move, so it ends now, as an immediate
        // move without the animation does.
        delete watcher;
        m_Open = open ? 1 : 0;
        return true;
    }
    m_Pending = open ? kOpening : kClosing;
    return true;
}

bool CDoorControl::Open(bool immediate) {
    return Move(true, immediate);
}

bool CDoorControl::Close(bool immediate) {
    return Move(false, immediate);
}

// m_Open changes here only if a move was pending; otherwise the call leaves it as it is.
bool CDoorControl::Done() {
    if (m_Pending == kOpening) m_Open = 1;
    if (m_Pending == kClosing) m_Open = 0;
    m_Pending = kNone;
    return true;
}

void CDoorAction::Call(int, const char*, int) {
    Done();
}

bool CDoorAction::Done() {
    return static_cast<CDoorControl*>(GetOwner())->Done();
}
