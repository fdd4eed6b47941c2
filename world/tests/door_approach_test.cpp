#include <string>
#include <vector>

#include "objman_fixture.h"
#include "world/door_control.h"
#include "world/module.h"

namespace {

// The guard (100) as the player at the origin of module 1, facing door 1 (entity 300 on position
// box 3, 1.5 in front of him) from inside its game trigger 9. His automaton answers event 19 by
// the state "pause - give 2", the gesture the door waits for.
class DoorApproach : public ObjManFixture {
protected:
    ObjMan& World() {
        std::vector<std::string> events = {"default", "marche", "x", "gauche", "droite"};
        while (events.size() < 19) events.push_back("e" + std::to_string(events.size()));
        events.push_back("donne"); // 19
        Put("Data\\Events.txt", WriteEventTable(events));
        Put("Data\\auto\\perso.aut",
            WriteAutomaton({{"pause", "pause", {"break"}, {{"donne", "pause - give 2"}}},
                            {"pause - give 2", "pause", {"break"}, {}}}));
        ObjMan& objects = Objects();
        EXPECT_TRUE(objects.LoadPerso(100, 1, 1, -1));
        CFrame origin(RootFrame(), {0.0f, 0.0f, 0.0f}, CQuat(), 1.0f);
        objects.GetPlayer()->PlaceAt(origin, true);
        m_Decor.AddTrigger(CFakeObjManDecor::kGameTrigger, 9, 1, {0.0f, 0.0f, 0.0f}, 2.0f);
        m_Decor.AddPositionBox(3, 1, {0.0f, 0.0f, -1.5f});
        CObjectList doors;
        doors.Insert(new CDoorRecord("EntitePorte", 1, 3, 9, false, false, false));
        objects.LoadDoors(doors, 1);
        m_pDoor = static_cast<CDoorControl*>(objects.GetDoorControls().GetHead());
        EXPECT_NE(m_pDoor, nullptr);
        return objects;
    }
    // One frame of the object manager, a tenth of a second on.
    void Frame(ObjMan& objects) {
        m_Clock.m_Now += 0.1;
        objects.Update(objects.GetPlayer());
    }
    // Frames go by until the door approach's watcher has been called (the door forgotten);
    // false when it never is.
    bool GestureEnds(ObjMan& objects) {
        for (int frame = 0; frame < 100 && objects.m_pDoorOpening; ++frame) Frame(objects);
        return objects.m_pDoorOpening == nullptr;
    }
    CDoorControl* m_pDoor = nullptr;
};

// Walking up to a closed door makes the hero reach for it; the door opens once his automaton
// has played the gesture's state, not before, and is then forgotten.
TEST_F(DoorApproach, TheDoorOpensWhenTheHeroHasMadeTheGesture) {
    ObjMan& objects = World();
    CEntite* player = objects.GetPlayer();
    ASSERT_NE(player, nullptr);
    objects.CheckDoorApproach(player);
    ASSERT_EQ(objects.m_pDoorOpening, m_pDoor);

    Frame(objects);
    CString state;
    ASSERT_TRUE(objects.GetStateName(100, state));
    EXPECT_EQ(state, "pause - give 2");
    EXPECT_FALSE(objects.IsDoorOpen(1)) << "not before the gesture is over";
    EXPECT_TRUE(GestureEnds(objects));
    EXPECT_TRUE(objects.IsDoorOpen(1));

    // Open now: the next approach asks nothing more of the hero.
    player->m_Events.DeleteAll();
    objects.CheckDoorApproach(player);
    EXPECT_TRUE(player->m_Events.IsEmpty());
    EXPECT_EQ(objects.m_pDoorOpening, nullptr);
}

// A door that cannot open when the gesture is over (locked in between) stays shut, and is
// forgotten all the same.
TEST_F(DoorApproach, ADoorLockedBeforeTheGestureEndsStaysShut) {
    ObjMan& objects = World();
    objects.CheckDoorApproach(objects.GetPlayer());
    ASSERT_EQ(objects.m_pDoorOpening, m_pDoor);
    EXPECT_TRUE(objects.LockDoor(1, true));
    EXPECT_TRUE(GestureEnds(objects));
    EXPECT_FALSE(objects.IsDoorOpen(1));
}

} // namespace
