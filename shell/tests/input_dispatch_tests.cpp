/*
 * Sets fake keyboard and pointer state or calls BroadcastInput directly, then compares the text
 * log written by the listening processes. A log line carries the event, the listener's name and
 * the event's numbers, so one comparison covers routing, order and modifier bits together. The
 * pump handlers read position, last key and held keys from m_System, so a test fills those fields
 * before it calls a handler. The returned bool is checked beside the log, because an event can
 * count as handled without reaching a listener.
 */
#include "shell/input_dispatch.h"
#include "shell_fixture.h"

using Log = std::vector<std::string>;

namespace {

class InputDispatchTest : public ShellTest {
protected:
    CLogProcess* Add(const char* name, int priority) {
        // The process writes to the fixture's m_Log, so the lines of several listeners end up in
        // one list in the order they were called.
        auto* process = new CLogProcess(m_Log, name, priority, 100);
        EXPECT_TRUE(AddProcess(process, false, false, false));
        return process;
    }
    Log m_Log;
};

struct ModifierCase {
    std::vector<int> keysDown;
    // A mask, so several buttons can be held at once. Its bits do not map in rising order: 1 gives
    // 0x40, 4 gives 0x80 and 2 gives 0x100.
    int buttons;
    // Held buttons show up in the move event but not in the key event. With key 54 and buttons 7
    // the key event carries 2, while the move carries 2 + 0x40 + 0x80 + 0x100 = 0x1C2.
    int keyModifiers;
    int moveModifiers;
};

class ModifierTest : public InputDispatchTest,
                     public ::testing::WithParamInterface<ModifierCase> {};

TEST_P(ModifierTest, KeysAndHeldButtonsGiveTheirBits) {
    const ModifierCase& c = GetParam();
    Add("listener", 100);
    m_System.m_KeysDown.insert(c.keysDown.begin(), c.keysDown.end());
    m_System.m_MouseButtons = c.buttons;
    m_System.m_LastKeyIndex = 30;
    m_System.m_LastKeyChar = 'a';
    m_System.m_MouseX = 12;
    m_System.m_MouseY = 34;
    // False because the listener consumes nothing; the log below proves that it was reached all
    // the same.
    EXPECT_FALSE(OnPumpKeyDown());
    EXPECT_FALSE(OnPumpMouseMove());
    EXPECT_EQ(m_Log, (Log{"key down listener 30 97 " + std::to_string(c.keyModifiers),
                          "move listener 12 34 " + std::to_string(c.moveModifiers)}));
}

// Bits of keys held together add up: 42, 29 and 107 give 1 + 16 + 8 = 25. Keys outside the table,
// such as 57 and 123, add nothing.
INSTANTIATE_TEST_SUITE_P(
    Bits, ModifierTest,
    ::testing::Values(ModifierCase{{}, 0, 0, 0}, ModifierCase{{42}, 0, 1, 1},
                      ModifierCase{{54}, 0, 2, 2}, ModifierCase{{56}, 0, 4, 4},
                      ModifierCase{{107}, 0, 8, 8}, ModifierCase{{29}, 0, 16, 16},
                      ModifierCase{{103}, 0, 32, 32}, ModifierCase{{42, 29, 107}, 0, 25, 25},
                      ModifierCase{{57, 123}, 0, 0, 0}, // Space, generic Shift
                      ModifierCase{{}, 1, 0, 0x40}, ModifierCase{{}, 4, 0, 0x80},
                      ModifierCase{{}, 2, 0, 0x100}, ModifierCase{{54}, 7, 2, 0x1C2}));

struct ButtonCase {
    int button;
    bool down;
    const char* expected; // empty: no event
};

class ButtonTest : public InputDispatchTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonTest, PumpButtonsBecomeMouseEvents) {
    const ButtonCase& c = GetParam();
    Add("listener", 100);
    m_System.m_MouseX = 5;
    m_System.m_MouseY = 6;
    // Held key 29 is where the 16 at the end of the expected lines comes from.
    m_System.m_KeysDown.insert(29);
    c.down ? OnPumpButtonDown(c.button) : OnPumpButtonUp(c.button);
    // Looks at the first character, so expected must point to a string; "" stands for an empty
    // log, as for button 8.
    EXPECT_EQ(m_Log, *c.expected ? Log{c.expected} : Log{});
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonTest,
                         ::testing::Values(ButtonCase{1, true, "left down listener 5 6 16"},
                                           ButtonCase{1, false, "left up listener 5 6 16"},
                                           ButtonCase{2, true, "right down listener 5 6 16"},
                                           ButtonCase{2, false, "right up listener 5 6 16"},
                                           ButtonCase{4, true, "middle down listener 5 6 16"},
                                           ButtonCase{4, false, "middle up listener 5 6 16"},
                                           ButtonCase{8, true, ""}, ButtonCase{8, false, ""}));

TEST_F(InputDispatchTest, AConsumerHidesTheEventFromLowerPriorities) {
    // Added out of priority order, so the expected sequence can come from the priorities but not
    // from the order of adding.
    Add("low", 100);
    CLogProcess* high = Add("high", 300);
    Add("middle", 200)->m_bConsume = true;
    EXPECT_TRUE(BroadcastInput(kInputKey, kInputPressed, 1, 0, 0));
    EXPECT_EQ(m_Log, (Log{"key down high 1 0 0", "key down middle 1 0 0"}));
    m_Log.clear();
    high->m_bConsume = true;
    EXPECT_TRUE(BroadcastInput(kInputKey, kInputReleased, 28, 0, 1));
    EXPECT_EQ(m_Log, (Log{"key up high 28 0 1"}));
}

TEST_F(InputDispatchTest, NobodyConsumingAnswersFalse) {
    // With no listener at all the answer is false too.
    EXPECT_FALSE(BroadcastInput(kMouseMove, 0, 1, 2, 0));
    Add("one", 100);
    EXPECT_FALSE(BroadcastInput(kMouseLeft, kInputPressed, 1, 2, 0));
    EXPECT_EQ(m_Log, (Log{"left down one 1 2 0"}));
}

TEST_F(InputDispatchTest, InactiveInputReachesNobodyAndCountsAsHandled) {
    Add("one", 100);
    SetInputInactive(true);
    // True here means blocked, not consumed: the log stays empty.
    EXPECT_TRUE(BroadcastInput(kInputKey, kInputPressed, 1, 0, 0));
    EXPECT_TRUE(OnPumpMouseMove());
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(InputDispatchTest, PressAndReleaseInOneFrameArriveInOrder) {
    Add("one", 100);
    m_System.m_LastKeyIndex = 57;
    m_System.m_LastKeyChar = ' ';
    OnPumpKeyDown();
    OnPumpKeyUp();
    EXPECT_EQ(m_Log, (Log{"key down one 57 32 0", "key up one 57 32 0"}));
}

TEST_F(InputDispatchTest, UnderAModalOnlyTheTopModalAndKeptProcessesHearInput) {
    Add("plain", 300);
    auto* kept = new CLogProcess(m_Log, "kept", 200, 100);
    AddProcess(kept, true, false, false);
    class CListeningModal : public CLogProcess {
    public:
        using CLogProcess::CLogProcess;
        // The broadcast is made from inside Run, because that is when the modal is on top. The
        // keys are checked right after AddProcess returns, so the whole modal run happens within
        // that call.
        int Run() override {
            BroadcastInput(kInputKey, kInputPressed, 1, 0, 0);
            m_bModalDone = true;
            return 1;
        }
    } modal(m_Log, "modal", 105, 150);
    SetWindowWasActive(true);
    AddProcess(&modal, false, true, false);
    Log keys;
    // Keeps the lines that start with "key"; the processes may log other calls while the modal
    // runs.
    for (const std::string& line : m_Log)
        if (line.rfind("key", 0) == 0) keys.push_back(line);
    // "plain" has the highest priority, 300, and is still left out. The two that remain keep
    // priority order, 200 before 105.
    EXPECT_EQ(keys, (Log{"key down kept 1 0 0", "key down modal 1 0 0"}));
}

TEST_F(InputDispatchTest, MasterInputIsFirstAndPassesEverythingOn) {
    Add("game", 100);
    ASSERT_TRUE(AddProcess(new CMasterInput, false, false, true));
    CProcess* master = FindProcess("Master Input");
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetId(), 2);
    EXPECT_EQ(master->GetKey(), 500);
    EXPECT_EQ(master->m_DrawLayer, 100);
    EXPECT_EQ(GetInputListeners().GetHead(), &master->m_Sink);
    EXPECT_FALSE(BroadcastInput(kInputKey, kInputPressed, 1, 0, 0));
    EXPECT_EQ(m_Log, (Log{"key down game 1 0 0"}));
}

TEST_F(InputDispatchTest, InstallSetsBothSpeedFactors) {
    // Static so that the lambda can count without a capture. It is zeroed by hand because a static
    // keeps its value if the test runs again.
    static int installs;
    installs = 0;
    SetInputDispatchInstaller([] { ++installs; });
    InstallInputDispatch(2.0f);
    SetInputDispatchInstaller(nullptr);
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(m_System.m_MouseSpeedX, 2.0f);
    EXPECT_EQ(m_System.m_MouseSpeedY, 2.0f);
}

} // namespace
