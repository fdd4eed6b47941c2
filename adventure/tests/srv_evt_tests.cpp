/*
 * Drives the event server frame by frame against a test world and checks which events it files,
 * which one runs and what it posts. Events are filed by level and area, and Run advances one frame
 * and returns result flags. A running event keeps the server to itself until it ends, its area is
 * left, or the chapter or quest holding it is dropped. A forced event shuts out the others in the
 * same way.
 */
#include "event_test_util.h"

#include "archive_util.h"

#include <fstream>

namespace {

TEST_F(EventTest, FilingRefusesADuplicateAtOneLevelOfOneArea) {
    EXPECT_TRUE(m_pServer->RegisterComment(Def(10), {}, {}));
    EXPECT_FALSE(m_pServer->RegisterComment(Def(10), {}, {}));
    EXPECT_TRUE(m_pServer->RegisterComment(Def(10, 20), {}, {})) << "another area";
    EventDef quest = Def(10);
    quest.m_Scope = 1;
    EXPECT_TRUE(m_pServer->RegisterComment(quest, {}, {})) << "another level";
    EventDef bad = Def(11);
    bad.m_Scope = 3;
    EXPECT_FALSE(m_pServer->RegisterComment(bad, {}, {}));
    // Three events now share id 10, so the id alone is not enough: one lookup selects by level,
    // the other by area.
    EXPECT_EQ(m_pServer->FindEventAtLevel(1, 10)->GetScope(), 1u);
    EXPECT_EQ(m_pServer->FindEventInArea(10, 20)->GetArea(), 20u);
    EXPECT_EQ(m_pServer->FindEventInArea(10, 30), nullptr);
    EXPECT_FALSE(m_pServer->DialogCommand(39, 30, 10, 0, 0)) << "no container for area 30";
    unsigned value = 0;
    EXPECT_FALSE(m_pServer->TestDialog(10, 1, 0, value)) << "not a dialog";
}

TEST_F(EventTest, ARunningEventStarvesTheOthersAndTheAreaChangeEndsIt) {
    ASSERT_TRUE(m_pServer->RegisterPick(Def(12), {}, kAdvNone, {}, 2));
    ASSERT_TRUE(m_pServer->RegisterComment(Def(13), {}, {}));
    ASSERT_TRUE(m_pServer->RegisterComment(Def(14, 20), {}, {}));
    // No animation state is fired, so the pick cannot finish and event 13 is never begun.
    for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(Run(), Event::kRunning);
    EXPECT_EQ(m_pServer->GetCurrentEventId(), 12u);
    EXPECT_EQ(Find(13)->m_Status, 0u);
    m_pServer->SetArea(20);
    EXPECT_TRUE(Take().empty()) << "not a dialog: nothing posted";
    EXPECT_EQ(m_pServer->GetCurrentEventId(), kAdvNone);
    Run();
    EXPECT_EQ(Find(14)->m_Status, 15u) << "only the events of the area run";
    EXPECT_EQ(Find(13)->m_Status, 0u);
}

TEST_F(EventTest, DroppingTheChapterDropsItsEvents) {
    EventDef quest = Def(15);
    quest.m_Scope = 1;
    ASSERT_TRUE(m_pServer->RegisterComment(quest, {}, {}));
    ASSERT_TRUE(m_pServer->RegisterComment(Def(16), {}, {}));
    // Def files at chapter level unless m_Scope is changed, so event 16 goes here while event 15,
    // filed at level 1, lasts until the quest is dropped.
    m_pServer->DropChapter();
    EXPECT_EQ(Find(16), nullptr);
    ASSERT_NE(Find(15), nullptr);
    m_pServer->DropQuest();
    EXPECT_EQ(Find(15), nullptr);
}

TEST_F(EventTest, AForcedEventIsTheOnlyOneUpdated) {
    ASSERT_TRUE(m_pServer->RegisterComment(Def(17), {}, {}));
    ASSERT_TRUE(m_pServer->RegisterAction(Def(18), Box(4), 40, "agir", false));
    // An unknown id is refused, and nothing is forced.
    EXPECT_FALSE(m_pServer->ForceEvent(kAdvNone, 99));
    ASSERT_TRUE(m_pServer->ForceEvent(kAdvNone, 18));
    EXPECT_FALSE(Find(17)->IsActive());
    EXPECT_TRUE(Find(18)->IsActive());
    EXPECT_EQ(Run(), Event::kRunning);
    EXPECT_TRUE(Find(18)->m_Forced);
    EXPECT_FALSE(m_World.m_Entities[1].m_Locked) << "a replay does not lock the player";
    m_World.FireState(1, "agir");
    // The result combines flags: the frame in which the replay ends still reports running as well.
    EXPECT_EQ(Run(), Event::kRunning | Event::kReplayEnded);
    EXPECT_EQ(Take(), (Msgs{{9, 18, 2, 0}}));
}

TEST_F(EventTest, EventsDroppedMidAnimationLeaveHarmlessWatchersAndNoForcedEvent) {
    ASSERT_TRUE(m_pServer->RegisterPick(Def(19), {}, kAdvNone, {}, 1));
    EXPECT_EQ(Run(), Event::kRunning);
    // The pick left one watcher for each of the two states fired at the end. They outlive the
    // event, so their callbacks must not reach into it once the chapter is dropped.
    ASSERT_EQ(m_World.m_Watches.size(), 2u);
    ASSERT_TRUE(m_pServer->ForceEvent(kAdvNone, 19));
    m_pServer->DropChapter();
    EXPECT_FALSE(m_pServer->HasForcedEvent()) << "the replayed event went with its chapter";
    EXPECT_EQ(Run(), 0);
    // The world still holds the watchers: their calls reach nothing.
    EXPECT_EQ(m_World.FireState(1, "pause - pick 1"), 1);
    EXPECT_EQ(m_World.FireState(1, "pick 1 - pause"), 1);
}

} // namespace
