#include "event_test_util.h"

#include <string>

namespace {

// A GIVEM composite (50) of two GIVE children, 51 for item 91 and 52 for item 92, replayed from
// the game database with a child's id as the sub-event.
class CompositeReplayTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        m_World.m_Entities[1].m_Triggers = {4};
    }
    EvtMulti& Build() {
        m_pServer = std::make_unique<SrvEvt>(m_World, &m_Audio, "S\\");
        m_pServer->SetArea(10);
        m_World.m_Watches.clear();
        EXPECT_TRUE(m_pServer->RegisterGiveM(Def(50), Box(4), 1));
        EXPECT_TRUE(m_pServer->AddGiveToMulti(2, 50, Def(51), {91, 0}));
        EXPECT_TRUE(m_pServer->AddGiveToMulti(2, 50, Def(52), {92, 0}));
        return *static_cast<EvtMulti*>(Find(50));
    }
};

// A composite at rest replays a child from its beginning; one that is running a child replays
// the next step of the child it is asked for, the item not offered again. A child it does not
// have ends the replay at once either way.
TEST_F(CompositeReplayTest, ARunningCompositeStepsTheChildItReplays) {
    struct Case {
        const char* what;
        bool running; // child 52 was started by play before the replay
        unsigned sub;
        int result;
        unsigned childStatus;
    };
    const Case cases[] = {
        {"at rest, a child", false, 52, Event::kRunning | Event::kInventoryChanged, 5},
        {"at rest, no such child", false, 99, Event::kReplayEnded, 0},
        {"running, its child", true, 52, Event::kRunning, 5},
        {"running, an idle child", true, 51, 0, 0},
        {"running, no such child", true, 99, Event::kReplayEnded, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EvtMulti& multi = Build();
        if (c.running) {
            ASSERT_EQ(Run(false, {92, 0}), Event::kRunning | Event::kInventoryChanged);
            ASSERT_EQ(multi.m_Status, 1u);
            Take();
        }
        ASSERT_TRUE(m_pServer->ForceEvent(50, c.sub));
        EXPECT_EQ(Run(), c.result);
        const unsigned shown = c.sub == 51 ? 51u : 52u;
        EXPECT_EQ(multi.FindChild(shown)->m_Status, c.childStatus);
        EXPECT_FALSE(multi.FindChild(shown)->m_Forced);
        if (c.running && c.sub == 52) {
            EXPECT_TRUE(Take().empty()) << "the item is taken once";
        }
    }

    // The replayed child ends as in play, unforced: the replay does not end of itself and the
    // composite's own completion is left to play.
    EvtMulti& multi = Build();
    ASSERT_EQ(Run(false, {92, 0}), Event::kRunning | Event::kInventoryChanged);
    ASSERT_TRUE(m_pServer->ForceEvent(50, 52));
    EXPECT_EQ(Run(), Event::kRunning);
    m_World.FireState(1, "give 1 - pause");
    m_World.ClearCalls();
    EXPECT_EQ(Run() & Event::kReplayEnded, 0);
    EXPECT_EQ(multi.FindChild(52)->m_Status, 15u);
    EXPECT_TRUE(m_World.Called("Lock -1 0")) << "the unforced child lets the player go";
    EXPECT_EQ(multi.m_Status, 1u);
    EXPECT_EQ(multi.GetSubSel(), 0u);
}

} // namespace
