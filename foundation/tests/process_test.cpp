/*
 * Checks how processes receive keyboard and mouse events, how they get their ids and how they
 * leave the shared lists. Each handler call of a test process adds one "name:event" text to
 * g_Seen, and the tests compare that list with the expected order. A process joins the input
 * listeners when it is constructed, so local objects are enough for dispatching, while the modal
 * and process lists are filled by hand. The lists and the id counter are global, so the fixture
 * resets the state that would carry over from one test to the next.
 */
#include "foundation/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_Seen;

class CTestProcess : public CProcess {
public:
    // consume becomes the return value of every input handler of this class, so one flag decides
    // whether the process stops an event or passes it on.
    CTestProcess(const char* name, int priority, bool consume = false)
        : CProcess(name, -1, priority, 100), m_bConsume(consume) {
        m_Sink.m_bEnabled = true;
    }
    bool Begin() override { return true; }
    int Run() override { return 1; }
    bool Draw() override { return true; }
    bool OnKeyDown(int key, int, int) override { return Note("down" + std::to_string(key)); }
    bool OnKeyUp(int key, int, int) override { return Note("up" + std::to_string(key)); }
    bool OnLButtonDown(int, int, int) override { return Note("ldown"); }
    bool OnLButtonUp(int, int, int) override { return Note("lup"); }
    bool OnRButtonDown(int, int, int) override { return Note("rdown"); }
    bool OnRButtonUp(int, int, int) override { return Note("rup"); }
    bool OnMButtonDown(int, int, int) override { return Note("mdown"); }
    bool OnMButtonUp(int, int, int) override { return Note("mup"); }
    bool OnMouseMove(int x, int y, int) override {
        return Note("move" + std::to_string(x) + "," + std::to_string(y));
    }

private:
    // The result is the handler's answer to the dispatcher: true ends the event here, false lets
    // it go on to the next listener.
    bool Note(const std::string& what) {
        g_Seen.push_back(std::string(GetName()) + ":" + what);
        return m_bConsume;
    }
    bool m_bConsume;
};

class Processes : public ::testing::Test {
protected:
    void SetUp() override {
        g_Seen.clear();
        // Without this, the ids expected below, such as 21 for the first process, would depend on
        // how many processes earlier tests had made.
        ResetProcessIds();
    }
    // RemoveLast gives null once the list is empty, which ends the loop. The nodes are not
    // deleted, because the modal process inserted here is a local object of its test.
    void TearDown() override {
        while (CNamedObject* node = GetModalList().RemoveLast()) (void)node;
    }
};

TEST_F(Processes, EqualPrioritiesReceiveInputInConstructionOrderHigherFirst) {
    // Priority 20 puts c first although it was made last; a and b tie at 10 and keep their
    // construction order.
    CTestProcess a("a", 10), b("b", 10), c("c", 20);
    EXPECT_FALSE(DispatchKey(kInputPressed, 28, 0, 0));
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"c:down28", "a:down28", "b:down28"}));
}

TEST_F(Processes, TheFirstConsumerStopsTheEvent) {
    // a is asked first, 10 against 5, and returns true, so b must leave no entry in g_Seen.
    CTestProcess a("a", 10, true), b("b", 5);
    EXPECT_TRUE(DispatchMouse(kMouseLeft, kInputReleased, 1, 2, 0));
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"a:lup"}));
}

TEST_F(Processes, MouseKindsAndStatesReachTheirHandlers) {
    CTestProcess a("a", 10);
    DispatchMouse(kMouseLeft, kInputPressed, 0, 0, 0);
    DispatchMouse(kMouseRight, kInputPressed, 0, 0, 0);
    DispatchMouse(kMouseMiddle, kInputReleased, 0, 0, 0);
    // A move is neither a press nor a release, so its state is 0, and the handler gets the
    // position: 3 and 4 give "move3,4".
    DispatchMouse(kMouseMove, 0, 3, 4, 0);
    EXPECT_FALSE(DispatchMouse(6, kInputPressed, 0, 0, 0)); // consumed by nobody
    DispatchKey(kInputReleased, 1, 0, 0);
    EXPECT_EQ(g_Seen,
              (std::vector<std::string>{"a:ldown", "a:rdown", "a:mup", "a:move3,4", "a:up1"}));
}

// A process that handles no input of its own.
class CQuietProcess : public CProcess {
public:
    explicit CQuietProcess(int priority) : CProcess("quiet", -1, priority, 100) {
        m_Sink.m_bEnabled = true;
    }
    bool Begin() override { return true; }
    int Run() override { return 1; }
    bool Draw() override { return true; }
};

TEST_F(Processes, AProcessWithoutHandlersPassesEveryEventOn) {
    // With 20 against 10, quiet is asked before "after", so an event arrives there only if the
    // inherited handlers return false.
    CQuietProcess quiet(20);
    CTestProcess after("after", 10, true);
    struct Case {
        int kind, state;
        const char* seen;
    };
    const Case cases[] = {
        {kMouseLeft, kInputPressed, "after:ldown"},
        {kMouseLeft, kInputReleased, "after:lup"},
        {kMouseRight, kInputPressed, "after:rdown"},
        {kMouseRight, kInputReleased, "after:rup"},
        {kMouseMiddle, kInputPressed, "after:mdown"},
        {kMouseMiddle, kInputReleased, "after:mup"},
        {kMouseMove, 0, "after:move5,6"},
    };
    for (const Case& c : cases) {
        // Each case expects exactly one entry, so the entry of the previous case has to go first.
        g_Seen.clear();
        EXPECT_TRUE(DispatchMouse(c.kind, c.state, 5, 6, 0)) << c.seen;
        EXPECT_EQ(g_Seen, (std::vector<std::string>{c.seen}));
    }
    for (int state : {kInputPressed, kInputReleased}) {
        g_Seen.clear();
        EXPECT_TRUE(DispatchKey(state, 57, 0, 0));
        EXPECT_EQ(g_Seen.size(), 1u);
    }
}

TEST_F(Processes, UnderAModalOnlyTheModalAndKeepActiveProcessesHearInput) {
    // game has the highest priority but is shut out by the modal. cursor passes through
    // m_bKeepActive and menu as the modal itself, still in priority order: 40 before 30.
    CTestProcess game("game", 50), cursor("cursor", 40), menu("menu", 30), off("off", 20);
    cursor.m_bKeepActive = true;
    menu.m_bModal = true;
    off.m_Sink.m_bEnabled = false;
    GetModalList().Insert(&menu);
    DispatchKey(kInputPressed, 57, 0, 0);
    // The list was given the address of a local object, so menu is taken out before it goes out of
    // scope.
    GetModalList().Remove(&menu);
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"cursor:down57", "menu:down57"}));
}

TEST_F(Processes, ALockedProcessHearsNothingUntilUnlocked) {
    CTestProcess a("a", 10);
    a.m_InputLock = 1;
    DispatchKey(kInputPressed, 2, 0, 0);
    EXPECT_TRUE(g_Seen.empty());
    a.m_InputLock = 0;
    DispatchKey(kInputPressed, 2, 0, 0);
    EXPECT_EQ(g_Seen.size(), 1u);
}

TEST_F(Processes, AutomaticIdsStartAt21AndSkipListedIds) {
    auto* fixed = new CTestProcess("fixed", 0);
    EXPECT_EQ(fixed->GetId(), 21);
    GetProcessList().Insert(fixed);
    auto* squatter = new CTestProcess("squatter", 0);
    squatter->SetId(22);
    GetProcessList().Insert(squatter);
    // The counter starts again at 21, but 21 and 22 are now held by listed processes, so the next
    // free id is 23.
    ResetProcessIds();
    CTestProcess next("next", 0);
    EXPECT_EQ(next.GetId(), 23);
    // Deletes fixed and squatter, which were made with new. next is a local object and must not be
    // in this list.
    GetProcessList().DeleteAll();
}

TEST_F(Processes, ModalStateStartsCleared) {
    CTestProcess a("a", 10);
    EXPECT_EQ(a.m_ModalResult, 0);
    EXPECT_FALSE(a.m_bModalDone);
    EXPECT_FALSE(a.m_bKeepActive);
    EXPECT_EQ(a.m_InputLock, 0);
}

TEST_F(Processes, ADestroyedProcessLeavesTheListenerAndProcessLists) {
    // The count is compared with its value at the start, so the test does not rely on the listener
    // list being empty.
    const int listeners = GetInputListeners().GetCount();
    auto* a = new CTestProcess("a", 10);
    GetProcessList().Insert(a);
    EXPECT_EQ(GetInputListeners().GetCount(), listeners + 1);
    // Neither list is told beforehand: the destructor itself has to unlink the process from both.
    delete a;
    EXPECT_EQ(GetInputListeners().GetCount(), listeners);
    EXPECT_TRUE(GetProcessList().IsEmpty());
}

} // namespace
