/*
 * Checks a door's open, close and lock rules on a bare entity with no world around it. Where the
 * entity has the matching state, an ordinary move queues an event, leaves an end watch and stays
 * pending; the door changes when that watch is called, which the tests do by hand. An immediate
 * move changes it at once and queues nothing. Each test declares the rig before the door, so the
 * entity outlives the control that holds a bare pointer to it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entities/automaton.h"
#include "entities/entity.h"
#include "world/door_control.h"

namespace {

// A door entity whose own automaton has the states asked for ("open" of 21 frames, "close" of
// 11, "pause"), posed in "pause".
struct DoorRig {
    explicit DoorRig(std::vector<std::string> states = {"pause", "open", "close"}) {
        entity = std::make_unique<CEntite>(nullptr, "porte", 5, nullptr, nullptr, 0, 1, 100, 0, 90,
                                           30, -1, -1);
        auto* automaton = new CAutomate("porte", "", nullptr, 0);
        // Frames count from 0, so a last frame of 20 gives "open" its 21 frames.
        for (const std::string& name : states)
            automaton->AddState(name.c_str()).m_LastFrame = name == "open" ? 20 : 10;
        entity->m_pOwnAutomaton = automaton;
        entity->m_AnimLoaded = 1;
        entity->RunAnimation("pause", false);
    }
    std::vector<int> Events() const {
        std::vector<int> events;
        for (CNamedObject* node : entity->m_Events) events.push_back(node->GetId());
        return events;
    }
    // Plays the watched animation to its end: the entity fires its end watchers and drops them.
    void FinishAnimation() {
        // The head is read afresh on each turn, so the loop ends only because deleting a watch
        // also takes it out of the entity's list.
        while (CNamedObject* node = entity->m_EndWatches.GetHead()) {
            static_cast<CAnimMarkerCallback*>(node)->Call(5, "porte", 0);
            delete node;
        }
    }
    std::unique_ptr<CEntite> entity;
};

// Pending is 0 at rest, 1 while opening and 2 while closing; event 7 asks for the opening and 8
// for the closing. In the first row the door is still closed after Open(false), with pending 1,
// event 7 queued and the entity still in "pause".
TEST(CDoorControl, TheDoorTable) {
    enum Action { kOpen, kClose, kOpenNow, kCloseNow };
    struct Case {
        const char* what;
        bool open, locked;
        int pending;
        Action action;
        bool result;
        bool openAfter;
        int pendingAfter;
        std::vector<int> events;
        const char* animation; // the state the entity is posed in afterwards
    } cases[] = {
        {"open a closed door", false, false, 0, kOpen, true, false, 1, {7}, "pause"},
        {"close an open door", true, false, 0, kClose, true, true, 2, {8}, "open"},
        {"open at once", false, false, 0, kOpenNow, true, true, 0, {}, "open"},
        {"close at once", true, false, 0, kCloseNow, true, false, 0, {}, "close"},
        {"open an open door", true, false, 0, kOpen, false, true, 0, {}, "open"},
        {"close a closed door", false, false, 0, kCloseNow, false, false, 0, {}, "pause"},
        {"open a locked door", false, true, 0, kOpenNow, false, false, 0, {}, "pause"},
        {"close a locked door", true, true, 0, kClose, false, true, 0, {}, "open"},
        {"open a moving door", false, false, 2, kOpen, false, false, 2, {}, "pause"},
        {"close a moving door", true, false, 1, kCloseNow, false, true, 1, {}, "open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoorRig rig;
        CDoorControl door(3, rig.entity.get(), 34, 40, c.open, c.locked, true);
        // Written straight into the field, so a door already moving has no watch of its own; a
        // refused call must therefore leave the watch count at 0.
        door.m_Pending = c.pending;
        bool result = false;
        switch (c.action) {
        case kOpen:
            result = door.Open(false);
            break;
        case kClose:
            result = door.Close(false);
            break;
        case kOpenNow:
            result = door.Open(true);
            break;
        case kCloseNow:
            result = door.Close(true);
            break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(door.m_Open != 0, c.openAfter);
        EXPECT_EQ(door.m_Pending, c.pendingAfter);
        EXPECT_EQ(rig.Events(), c.events);
        // A door built open is posed in "open" by the constructor, which is why the refused calls
        // on open doors still expect that pose.
        EXPECT_STREQ(rig.entity->m_AnimName.c_str(), c.animation);
        EXPECT_EQ(rig.entity->m_EndWatches.GetCount(), c.pendingAfter != c.pending ? 1 : 0);
    }
}

TEST(CDoorControl, AStartingOpenDoorShowsTheLastFrameOfOpen) {
    DoorRig rig;
    CDoorControl door(3, rig.entity.get(), 34, 55, true, false, false);
    EXPECT_EQ(door.GetId(), 3);
    EXPECT_EQ(door.GetKey(), 34);
    EXPECT_EQ(door.m_DoorAngle, 55);
    EXPECT_EQ(door.m_Flag, 0);
    EXPECT_EQ(door.m_Open, 1);
    EXPECT_STREQ(rig.entity->m_AnimName.c_str(), "open");
    // A tenth of a frame before the last frame, 20.
    EXPECT_DOUBLE_EQ(rig.entity->m_AnimTime, 19.9);
}

TEST(CDoorControl, TheWatcherEndsTheMove) {
    DoorRig rig;
    CDoorControl door(3, rig.entity.get(), 34, 40, false, false, false);
    ASSERT_TRUE(door.Open(false));
    auto* watcher = static_cast<CAnimMarkerCallback*>(rig.entity->m_EndWatches.GetHead());
    ASSERT_NE(watcher, nullptr);
    EXPECT_STREQ(watcher->GetName(), "open");
    EXPECT_EQ(watcher->GetCode(), 3);
    EXPECT_EQ(watcher->GetOwner(), &door);
    EXPECT_EQ(watcher->GetFlag(0), 0);
    EXPECT_EQ(watcher->GetFlag(2), 0);
    // Refused on two counts: the door is not open yet, and its opening is still pending. The
    // immediate flag overrides neither.
    EXPECT_FALSE(door.Close(true));
    rig.FinishAnimation();
    EXPECT_EQ(door.m_Open, 1);
    EXPECT_EQ(door.m_Pending, 0);
    ASSERT_TRUE(door.Close(false));
    rig.FinishAnimation();
    EXPECT_EQ(door.m_Open, 0);
    EXPECT_EQ(door.m_Pending, 0);
}

TEST(CDoorControl, WithoutTheStatesTheMoveEndsAtOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> states;
        bool automaton;
    } cases[] = {
        {"no open or close state", {"pause"}, true},
        {"no automaton at all", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoorRig rig(c.states);
        // The automaton goes before the door is built, so the constructor too meets an entity
        // without one. The empty state list has already left the animation name empty.
        if (!c.automaton) {
            delete rig.entity->m_pOwnAutomaton;
            rig.entity->m_pOwnAutomaton = nullptr;
        }
        CDoorControl door(3, rig.entity.get(), 34, 40, false, false, false);
        // The watcher has nothing to watch: it is dropped, the event still goes out, and the
        // door does not stay pending.
        EXPECT_TRUE(door.Open(false));
        EXPECT_EQ(door.m_Open, 1);
        EXPECT_EQ(door.m_Pending, 0);
        EXPECT_TRUE(rig.entity->m_EndWatches.IsEmpty());
        EXPECT_TRUE(door.Close(false));
        EXPECT_EQ(door.m_Open, 0);
        EXPECT_EQ(door.m_Pending, 0);
        EXPECT_EQ(rig.Events(), (std::vector<int>{7, 8}));
        // At once, the pose stays as it was.
        EXPECT_TRUE(door.Open(true));
        EXPECT_EQ(door.m_Open, 1);
        EXPECT_STREQ(rig.entity->m_AnimName.c_str(), c.automaton ? "pause" : "");
    }
}

} // namespace
