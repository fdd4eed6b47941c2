/*
 * Drives the input pump with events queued on the headless host and checks what the callbacks and
 * the global input state show afterwards. The callbacks append a line of text to a shared list, so
 * one comparison covers the order of calls, their number and the state visible during them. A test
 * queues its events, pumps one or more frames, then compares. Positions, button masks, lost
 * devices, an inactive window and the size of the key buffer are covered this way.
 */
#include "platform_fixture.h"

#include <string>
#include <vector>

namespace {

// Shared by the plain callback functions, which have no fixture to reach. SetUp empties it, and a
// test that checks twice clears it in between.
std::vector<std::string> Calls;

// KeyState is read during the call, so the text shows that the state already holds the new value
// when the callback runs.
void RecordKeyDown(void*) {
    Calls.push_back("down " + std::to_string(LastKeyCode) + " state " +
                    std::to_string(KeyState[LastKeyCode]));
}
void RecordKeyUp(void*) {
    Calls.push_back("up " + std::to_string(LastKeyCode) + " state " +
                    std::to_string(KeyState[LastKeyCode]));
}
void RecordMove(void*) {
    Calls.push_back("move at " + std::to_string(MouseState.x) + "," + std::to_string(MouseState.y));
}
void RecordButtonDown(void*) {
    Calls.push_back("button down " + std::to_string(MouseState.changedButton));
}
void RecordButtonUp(void*) {
    Calls.push_back("button up " + std::to_string(MouseState.changedButton));
}

class InputPump : public CDisplayFixture {
protected:
    void SetUp() override {
        CDisplayFixture::SetUp();
        Calls.clear();
        // Opening comes before the callbacks are set, so the frame pumped by OpenDisplay records
        // nothing.
        OpenDisplay(640, 480);
        KeyDownCallback = CInputCallback(RecordKeyDown);
        KeyUpCallback = CInputCallback(RecordKeyUp);
        MouseMoveCallback = CInputCallback(RecordMove);
        MouseButtonDownCallback = CInputCallback(RecordButtonDown);
        MouseButtonUpCallback = CInputCallback(RecordButtonUp);
    }
};

TEST_F(InputPump, PressAndReleaseInOneFrame) {
    m_pHost->PushKey(0x1E, true, 'a');
    m_pHost->PushKey(0x1E, false, 'a');
    Pump();
    EXPECT_EQ(Calls, (std::vector<std::string>{"down 30 state 1", "up 30 state 0"}));
    EXPECT_EQ(KeyState[0x1E], 0);
    // LastKeyCode outlives the release. The lookup needs the scan code tables: 0x1E is the scan
    // code of this key, while its virtual key is 0x41.
    EXPECT_EQ(CodeToKeyIndex[LastKeyCode], KeyIndex::a);
}

TEST_F(InputPump, LastKeyCharacter) {
    struct CCase {
        uint32_t scanCode;
        uint8_t character;
        uint32_t expected;
    };
    // One scan code gives 'a', 'A' or 0xE9, so the answer follows the event's character and not
    // the key. The control characters 0x1B and 0x08 answer 0, and 0xE9 must come back without sign
    // extension.
    const CCase cases[] = {{0x1E, 'a', 'a'}, {0x1E, 'A', 'A'},   {0x01, 0x1B, 0},
                           {0x39, ' ', ' '}, {0x1E, 0xE9, 0xE9}, {0x0E, 0x08, 0}};
    for (const CCase& c : cases) {
        m_pHost->PushKey(c.scanCode, true, c.character);
        Pump();
        EXPECT_EQ(GetLastKeyChar(), c.expected) << "scan " << c.scanCode;
    }
}

TEST_F(InputPump, MoveCallbackSeesThePreviousPosition) {
    MouseState.x = 100;
    MouseState.y = 50;
    m_pHost->PushMotion(10, -5);
    Pump();
    EXPECT_EQ(Calls, (std::vector<std::string>{"move at 100,50"}));
    EXPECT_EQ(MouseState.x, 110);
    EXPECT_EQ(MouseState.y, 45);
}

TEST_F(InputPump, WheelAloneMovesNothing) {
    MouseState.x = 7;
    MouseState.y = 9;
    m_pHost->PushWheel(120);
    Pump();
    // The wheel is reported through the move callback even though the position stays put.
    EXPECT_EQ(Calls, (std::vector<std::string>{"move at 7,9"}));
    EXPECT_EQ(MouseState.x, 7);
    EXPECT_EQ(MouseState.y, 9);
    Calls.clear();
    Pump(); // no motion, no call
    EXPECT_TRUE(Calls.empty());
}

TEST_F(InputPump, PositionIsClampedToTheScreen) {
    struct CCase {
        int startX, startY, dx, dy;
        int x, y;
    };
    // The limits are 0 and size minus one: 630 + 50 is cut to 639. The last two cases land exactly
    // on an edge, and must not be pulled in further.
    const CCase cases[] = {{5, 5, -20, -20, 0, 0},
                           {630, 470, 50, 50, 639, 479},
                           {300, 200, -300, 279, 0, 479},
                           {0, 0, 639, 0, 639, 0}};
    for (const CCase& c : cases) {
        MouseState.x = c.startX;
        MouseState.y = c.startY;
        m_pHost->PushMotion(c.dx, c.dy);
        Pump();
        EXPECT_EQ(MouseState.x, c.x);
        EXPECT_EQ(MouseState.y, c.y);
    }
}

TEST_F(InputPump, SpeedFactorsTruncateTowardZero) {
    struct CCase {
        float speed;
        int motion;
        int moved;
    };
    // 1.5 x -3 is -4.5 and must move -4, where rounding down would give -5. Starting from (300,
    // 200) keeps the clamping out of these results.
    const CCase cases[] = {
        {1.5f, 3, 4}, {1.5f, -3, -4}, {2.0f, 5, 10}, {0.5f, 1, 0}, {0.5f, -3, -1}};
    for (const CCase& c : cases) {
        MouseState.x = 300;
        MouseState.y = 200;
        MouseState.speedX = c.speed;
        MouseState.speedY = c.speed;
        m_pHost->PushMotion(c.motion, c.motion);
        Pump();
        EXPECT_EQ(MouseState.x - 300, c.moved) << c.speed << " x " << c.motion;
        EXPECT_EQ(MouseState.y - 200, c.moved);
    }
}

TEST_F(InputPump, ButtonsAreReportedInOrder) {
    m_pHost->PushButton(3, true);
    m_pHost->PushButton(1, true);
    m_pHost->PushButton(0, true);
    Pump();
    m_pHost->PushButton(1, false);
    m_pHost->PushButton(3, false);
    Pump();
    // Button n is reported as the bit 1 << n, so button 3 reads as 8. Within a frame the calls go
    // from the lowest bit up, not in order of arrival: 3, 1, 0 were pushed, and 1, 2, 8 are
    // reported.
    EXPECT_EQ(Calls, (std::vector<std::string>{"button down 1", "button down 2", "button down 8",
                                               "button up 2", "button up 8"}));
    EXPECT_EQ(MouseState.buttons, 1u);
    // Before this frame the mask was 11 (1 + 2 + 8). Finding 1 here shows that the pump has
    // already brought the previous state up to date when it returns.
    EXPECT_EQ(MouseState.previousButtons, 1u);
}

TEST_F(InputPump, InactiveWindowReadsNoInputButDrainsTheQueue) {
    m_pHost->PushWindowEvent(CHostEventKind::Deactivate);
    Pump();
    ASSERT_FALSE(MainWindow->m_bActive);
    m_pHost->PushKey(0x1E, true);
    m_pHost->PushMotion(5, 5);
    Pump();
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(m_pHost->GetPendingEventCount(), 0u);
    // Keys pressed while inactive are lost, not delivered on return.
    m_pHost->PushWindowEvent(CHostEventKind::Activate);
    Pump(2);
    EXPECT_TRUE(Calls.empty());
    // The same key was pressed while inactive and never released, yet this press still counts as a
    // new one.
    m_pHost->PushKey(0x1E, true);
    Pump();
    EXPECT_EQ(Calls, (std::vector<std::string>{"down 30 state 1"}));
}

TEST_F(InputPump, LostDeviceIsRetriedBoundedly) {
    // Lost for two reads: re-acquired and read again within the frame.
    KeyboardDevice->LoseFor(2);
    m_pHost->PushKey(0x10, true);
    Pump();
    EXPECT_EQ(Calls, (std::vector<std::string>{"down 16 state 1"}));

    // Lost for good: each frame gives up after a few tries instead of spinning.
    Calls.clear();
    // Far more failures than a frame will try, so a pump that retried without limit would show up
    // as a very long run.
    KeyboardDevice->LoseFor(1000000);
    MouseDevice->LoseFor(1000000);
    m_pHost->PushKey(0x10, false);
    m_pHost->PushButton(0, true);
    Pump(3);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(InputPump, FailedReacquisitionThrows) {
    KeyboardDevice->LoseFor(1);
    // DIERR_OTHERAPPHASPRIO and DIERR_HANDLEEXISTS are the same numeric value in DirectInput, so
    // the message can carry the second name for the first error.
    KeyboardDevice->FailAcquire(DIERR_OTHERAPPHASPRIO);
    try {
        KeyboardStep();
        FAIL() << "no exception";
    } catch (const Velmora::CDirectInputException& error) {
        EXPECT_STREQ(error.what(),
                     "Direct Input (DIERR_HANDLEEXISTS) : DXDispatch, cannot acquire keyboard\n");
    }
}

TEST_F(InputPump, KeyBufferHoldsAtMost256Events) {
    // Presses and releases alternate, so each event is a real change of state and none can be
    // dropped as a repeat.
    for (int i = 0; i < 300; ++i) m_pHost->PushKey(0x1E, i % 2 == 0);
    Pump();
    EXPECT_EQ(Calls.size(), 256u);
}

// Leaves the display closed in SetUp, because the host must be told which devices exist before
// OpenDisplay creates them.
class MissingDevices : public CDisplayFixture {};

TEST_F(MissingDevices, PumpSkipsAMissingMouseOrKeyboard) {
    m_pHost->SetDevices(true, false);
    OpenDisplay();
    EXPECT_NE(KeyboardDevice, nullptr);
    EXPECT_EQ(MouseDevice, nullptr);
    Calls.clear();
    KeyDownCallback = CInputCallback(RecordKeyDown);
    m_pHost->PushMotion(3, 3);
    m_pHost->PushKey(0x1C, true);
    Pump();
    EXPECT_EQ(Calls, (std::vector<std::string>{"down 28 state 1"}));
}

} // namespace
