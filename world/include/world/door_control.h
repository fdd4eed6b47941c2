#pragma once

#include <cstdint>

#include "foundation/anim_marker_callback.h"
#include "foundation/named_object.h"

class CEntite;

// The controller of a door entity: whether the door is open, locked or moving, and the opening
// and closing through the entity's animations "open" and "close". Id = the door, key = the game
// trigger in front of it, data word = the door's flag.
class CDoorControl : public CNamedObject {
public:
    enum : int32_t { kNone = 0, kOpening = 1, kClosing = 2 };

    // A door that starts open shows the last frame of "open" at once.
    CDoorControl(int id, CEntite* entity, int trigger, int doorAngle, bool open, bool locked,
                 bool flag);

    // Refused when locked, moving, or already in the state asked for. Immediate: posed at the
    // end of the animation at once. Otherwise the automaton event 7 (8) starts the animation
    // and a watcher ends the move when it has played.
    bool Open(bool immediate);
    bool Close(bool immediate);
    // The pending move ends: opening leaves the door open, closing leaves it closed.
    bool Done();

    CEntite* m_pEntity;
    uint8_t m_Open = 0;
    uint8_t m_Locked = 0;
    int32_t m_Pending = kNone;
    int32_t m_DoorAngle;

private:
    bool Move(bool open, bool immediate);
    // Poses the entity at the end of the animation when its automaton has that state.
    void PoseAtEnd(const char* state);
};

// The watcher of a door's move: named after the animation, id = the door; it ends the move when
// the entity's animation of that name has played, and is removed after it fires.
class CDoorAction : public CAnimMarkerCallback {
public:
    CDoorAction(const char* animation, int doorId, CDoorControl* control)
        : CAnimMarkerCallback(doorId, animation, 0, control, 0, 0, 0) {}
    void Call(int entity, const char* entityName, int argument) override;
    bool Done();
};
