/*
 * Tests the percentage draw on its own, then single events run by the server over the fake world.
 * These tests register an event, run frames and check its status, the messages posted and the
 * world calls. Status 15 marks a finished event, which later frames leave alone.
 */
#include "event_test_util.h"

#include "adventure/dial_lines.h"
#include "archive_util.h"
#include "testing/din_writer.h"

namespace {

// The table fits r * 100 / 32768 rounded down, passing up to and including Random: 16711 gives 50
// and passes at 50, 16712 gives 51 and fails. So Random 0 still passes for r up to 327, and 99
// already passes for 32767.
TEST(EventDrawTest, PercentageAgainstTheDraw) {
    struct Case {
        int m_Random;
        int m_R;
        bool m_Passes;
    };
    const Case cases[] = {
        {0, 0, true},      {0, 327, true},     {0, 328, false},  {0, 32767, false},
        {50, 0, true},     {50, 327, true},    {50, 328, true},  {50, 32767, false},
        {99, 0, true},     {99, 327, true},    {99, 328, true},  {99, 32767, true},
        {100, 0, true},    {100, 327, true},   {100, 328, true}, {100, 32767, true},
        {50, 16711, true}, {50, 16712, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Event::DrawPasses(c.m_R, c.m_Random), c.m_Passes)
            << "Random " << c.m_Random << " r " << c.m_R;
    }
}

// The whole event runs in one frame: both messages, status 15 and the count. That frame still
// returns running; the next one returns 0.
TEST_F(EventTest, ActionEventWithoutAnimationCompletesWhereItStarts) {
    EventDef def = Def(20);
    def.m_DocBaseEntry = 300;
    ASSERT_TRUE(m_pServer->RegisterAction(def, Box(4), -1, "", false));
    EXPECT_EQ(Run(), 0) << "not in the trigger box";
    m_World.m_Entities[1].m_Triggers = {4};
    EXPECT_EQ(Run(), Event::kRunning);
    EXPECT_EQ(Take(), (Msgs{{7, 300, 0, 0}, {9, 20, 2, 0}}));
    EXPECT_EQ(Find(20)->m_Status, 15u);
    EXPECT_EQ(Find(20)->m_Count, 1u);
    EXPECT_EQ(m_World.m_Entities[1].m_LockCount, 0) << "locked and unlocked";
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(EventTest, DelayWithACameraNeverLetsTheStepStart) {
    // The camera's test restarts the delay, so the step's own test in that frame fails: kept.
    EventDef def = Def(21);
    def.m_Camera = 7;
    def.m_Delay = 1;
    ASSERT_TRUE(m_pServer->RegisterComment(def, {}, {}));
    auto* comment = Find(21);
    comment->m_Camera = 7; // the comment kind files no camera; the base's rule is under test
    for (int frame = 0; frame < 40; ++frame) Run(false, {}, false, 0.25f);
    EXPECT_EQ(comment->m_Status, 0u);
    EXPECT_TRUE(m_World.Called("ForceCamera 7 -1 0"));
}

TEST_F(EventTest, DeactivationWaitsWhileTheCameraIsHeld) {
    EventDef def = Def(22);
    def.m_Camera = 7;
    ASSERT_TRUE(m_pServer->RegisterAction(def, Box(4), 31, "agir", false));
    m_World.m_Entities[1].m_Triggers = {4};
    Run();
    Event* action = Find(22);
    ASSERT_TRUE(action->m_CameraForced);
    // While the camera is forced, switching off only sets the pending flag. The next update
    // unlocks and disables the camera and clears the active flag; dropping the event at once would
    // leave the camera held.
    action->SetActive(false);
    EXPECT_TRUE(action->IsActive()) << "deferred";
    EXPECT_TRUE(action->m_DeactivatePending);
    m_World.ClearCalls();
    EXPECT_EQ(action->Update(m_pPlayer.get(), nullptr, 0.1f, false, false, {}), 0);
    EXPECT_FALSE(action->IsActive());
    EXPECT_EQ(m_World.m_Calls, (std::vector<std::string>{"UnlockCamera", "DisableCamera 7 -1"}));
    EXPECT_FALSE(action->IsEnabled("any"));
    action->SetActive(true);
    EXPECT_TRUE(action->IsActive());
    EXPECT_TRUE(action->IsEnabled(nullptr));
}

TEST_F(EventTest, CommentLastsItsSpeechOrFiveSeconds) {
    DialLines lines;
    ASSERT_TRUE(lines.LoadContent(BuildDinFile({{55, 0, "voice55", 0}, {56, 0, "x", 1}})));
    m_pLines = &lines;
    for (unsigned line : {55u, 56u, 57u}) {
        SCOPED_TRACE(line);
        // A new server per line, so that event 23 is registered afresh and not already finished.
        m_pServer = std::make_unique<SrvEvt>(m_World, &m_Audio, "S\\");
        m_pServer->SetArea(10);
        EventDef def = Def(23);
        def.m_Comment = line;
        ASSERT_TRUE(m_pServer->RegisterComment(def, {}, {}));
        m_Audio.SetStreamState(0, CAudioServices::kStreamPlaying);
        EXPECT_EQ(Run(false, {}, false, 1.0f), Event::kRunning);
        EXPECT_EQ(Take(), (Msgs{{5, line, 0x00FFFFFF, 0}}));
        int frames = 1;
        while (Run(false, {}, false, 1.0f) & Event::kRunning) {
            if (++frames > 30) break;
        }
        if (line == 55) {
            EXPECT_GT(frames, 30) << "held while the speech plays";
            m_Audio.SetStreamState(0, 3);
            // The step still saw the comment pending; the next update completes the event.
            EXPECT_EQ(Run(false, {}, false, 1.0f), Event::kRunning);
            EXPECT_EQ(m_Audio.m_State[0], -1) << "the ended stream is deleted";
            EXPECT_EQ(Run(false, {}, false, 1.0f), 0);
        } else {
            EXPECT_EQ(frames, 6) << "no voiced line: five seconds, then the completing update";
        }
        EXPECT_EQ(Take(), (Msgs{{5, N, 0, 0}}));
        EXPECT_EQ(Find(23)->m_Status, 15u);
    }
}

// Restore fills events already registered, matched by id, so registration comes first. The saved
// status 15 and count 4 replace the fresh values, and the finished event does not run again.
TEST_F(EventTest, RestoredFinishedEventStaysFinished) {
    ASSERT_TRUE(m_pServer->RegisterAction(Def(24), {}, -1, "", false));
    CArchiveReader reader;
    reader.SetContent(
        "TOC_ARC_FILE\r\n[Adv]\r\n{\r\nClass \"SrvEvt\"\r\nArea 10\r\n"
        "{\r\nClass \"Event\"\r\nID 24\r\nStatus 15\r\nCount 4\r\nActive true\r\n}\r\n"
        "{\r\nClass \"Event\"\r\nID 999\r\nStatus 3\r\n}\r\n}\r\n");
    ASSERT_TRUE(reader.FindSection("Adv"));
    ASSERT_TRUE(EnterBlock(reader, "SrvEvt"));
    ASSERT_TRUE(m_pServer->Restore(reader));
    EXPECT_EQ(Find(24)->m_Status, 15u);
    EXPECT_EQ(Find(24)->m_Count, 4u);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Find(999), nullptr) << "unknown events are skipped";
}

} // namespace
