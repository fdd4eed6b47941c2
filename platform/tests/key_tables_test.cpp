/*
 * Checks the tables that translate between key indices and key codes, and the key queries built on
 * them. Mode 0 works with virtual keys and mode 1 with scan codes; selecting a mode points the
 * common tables at one set or the other. KeyState is indexed by code, while IsKeyDown and
 * TakeKeyHeldTime take an index, so their answers depend on the selected mode. All of this is
 * global state, which is why the tests select a mode and clear the key state themselves.
 */
#include "platform/key_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class KeyTables : public ::testing::Test {
protected:
    // Puts the tables back in mode 0, so a test that works with scan codes has to select mode 1
    // first.
    void SetUp() override { KeyTablesInit(); }
};

struct CScanCase {
    uint32_t scanCode;
    uint32_t keyIndex;
};

TEST_F(KeyTables, ScanCodesMapToIndices) {
    SelectKeyTables(1);
    const CScanCase cases[] = {
        {0x01, KeyIndex::escape},
        {0x1C, KeyIndex::enter},
        {0x39, KeyIndex::space},
        {0x53, KeyIndex::numapdDecimal},
        {0x57, KeyIndex::f11},
        {0x9C, KeyIndex::numpadEnter},
        {0x9D, KeyIndex::rightControl},
        {0xB8, KeyIndex::rightAlt},
        {0xC8, KeyIndex::up},
        {0xD3, KeyIndex::erase},
        {0xDD, KeyIndex::appMenu},
        {0x36, KeyIndex::rightShift},
        // The left modifiers report the generic keys, which come later in the table.
        {0x1D, KeyIndex::control},
        {0x38, KeyIndex::alt},
        {0x2A, KeyIndex::shift},
        // Codes no key uses.
        {0x59, 0},
        {0x00, 0},
        {0xFF, 0},
        {0x54, 0},
    };
    // Index 0 stands for no key, which is what unused codes must give.
    for (const CScanCase& c : cases)
        EXPECT_EQ(CodeToKeyIndex[c.scanCode], c.keyIndex) << "scan code " << c.scanCode;
}

TEST_F(KeyTables, IndicesMapToCodesInBothModes) {
    struct CCase {
        uint32_t keyIndex;
        uint32_t virtualKey;
        uint32_t scanCode;
    };
    const CCase cases[] = {
        {KeyIndex::escape, 0x1B, 0x01},      {KeyIndex::a, 0x41, 0x1E},
        {KeyIndex::leftControl, 0xA2, 0x1D}, {KeyIndex::control, 0x11, 0x1D},
        {KeyIndex::shift, 0x10, 0x2A},       {KeyIndex::numpadComma, 0x6E, 0xB3},
        {KeyIndex::home, 0x24, 0xC7},        {KeyIndex::minus, 0xFF, 0x0C},
    };
    // The common table follows the selected mode, while KeyIndexToScanCode can be read in either.
    // Left control and control show the difference: their virtual keys are 0xA2 and 0x11, but both
    // have scan code 0x1D.
    for (const CCase& c : cases) {
        SelectKeyTables(0);
        EXPECT_EQ(KeyIndexToCode[c.keyIndex], c.virtualKey) << c.keyIndex;
        SelectKeyTables(1);
        EXPECT_EQ(KeyIndexToCode[c.keyIndex], c.scanCode) << c.keyIndex;
        EXPECT_EQ(KeyIndexToScanCode[c.keyIndex], c.scanCode);
    }
    // Later indices win in the inverse tables.
    EXPECT_EQ(VirtualKeyToKeyIndex[0x6E], KeyIndex::numpadComma);
    // Several keys can share a code, so going to a code and back may end at another key: minus has
    // virtual key 0xFF, which leads back to sysrq.
    EXPECT_EQ(VirtualKeyToKeyIndex[0xFF], KeyIndex::sysrq);
    EXPECT_EQ(VirtualKeyToKeyIndex[0x10], KeyIndex::shift);
}

TEST_F(KeyTables, ModeSwitchAndUnknownMode) {
    EXPECT_EQ(KeyTableMode, 0u);
    // Compares addresses: selecting a mode redirects the pointer and copies no table.
    EXPECT_EQ(KeyIndexToCode, KeyIndexToVirtualKey);
    SelectKeyTables(1);
    EXPECT_EQ(KeyTableMode, 1u);
    EXPECT_EQ(CodeToKeyIndex, ScanCodeToKeyIndex);
    // An unknown mode is ignored, and the tables chosen before stay in use.
    SelectKeyTables(7);
    EXPECT_EQ(KeyTableMode, 1u);
    EXPECT_EQ(KeyIndexToCode, KeyIndexToScanCode);
}

TEST_F(KeyTables, GenericModifiersFollowEitherSide) {
    SelectKeyTables(1);
    struct CCase {
        uint32_t scanDown;
        uint32_t generic;
        uint32_t left;
        uint32_t right;
    };
    const CCase cases[] = {
        {0x36, KeyIndex::shift, KeyIndex::leftShift, KeyIndex::rightShift},
        {0x2A, KeyIndex::shift, KeyIndex::leftShift, KeyIndex::rightShift},
        {0x9D, KeyIndex::control, KeyIndex::leftControl, KeyIndex::rightControl},
        {0x1D, KeyIndex::control, KeyIndex::leftControl, KeyIndex::rightControl},
        {0xB8, KeyIndex::alt, KeyIndex::leftAlt, KeyIndex::rightAlt},
    };
    // The generic index has the left key's scan code, so a plain lookup would miss the right key:
    // shift leads to 0x2A, while right shift sets 0x36. IsKeyDown has to look at both sides for a
    // generic key, but at one side for a left or right key.
    for (const CCase& c : cases) {
        std::memset(KeyState, 0, sizeof KeyState);
        EXPECT_FALSE(IsKeyDown(c.generic));
        KeyState[c.scanDown] = 1;
        EXPECT_TRUE(IsKeyDown(c.generic)) << "scan " << c.scanDown;
        const bool leftDown = KeyIndexToScanCode[c.left] == c.scanDown;
        EXPECT_EQ(IsKeyDown(c.left), leftDown);
        EXPECT_EQ(IsKeyDown(c.right), !leftDown);
    }
    EXPECT_FALSE(IsKeyDown(0));
    // An index outside the known keys answers false, as index 0 does.
    EXPECT_FALSE(IsKeyDown(500));
}

// How long a key was held comes from its events' times, taken once a step: a tap between two
// steps counts whole, a hold up to each step, a release stamped before the last step gives back
// what that step counted past it, a repeated press changes nothing, and a state set by hand,
// without events, is not known (-1).
TEST_F(KeyTables, HeldTimeComesFromTheEventsTimes) {
    SelectKeyTables(1);
    // The two name the same key in mode 1: events are noted by its code and held time is taken by
    // its index, so they must stay a pair.
    constexpr uint32_t kRightIndex = 112, kRightCode = 0xCD;
    enum class CDo { kPress, kRelease, kTake, kForget, kSetByHand };
    struct CStep {
        CDo what;
        double time;
        double held; // what a take answers
    };
    struct CCase {
        const char* what;
        std::vector<CStep> steps;
    } cases[] = {
        {"a tap between two steps",
         {{CDo::kTake, 1.0, 0.0},
          {CDo::kPress, 1.1, 0},
          {CDo::kRelease, 1.25, 0},
          {CDo::kTake, 1.5, 0.15},
          {CDo::kTake, 2.0, 0.0}}},
        {"a hold",
         {{CDo::kPress, 1.1, 0},
          {CDo::kTake, 1.2, 0.1},
          {CDo::kTake, 1.3, 0.1},
          {CDo::kRelease, 1.35, 0},
          {CDo::kTake, 1.4, 0.05}}},
        {"a release stamped before the last step",
         {{CDo::kPress, 1.0, 0},
          {CDo::kTake, 1.2, 0.2},
          {CDo::kRelease, 1.15, 0},
          {CDo::kPress, 1.3, 0},
          {CDo::kTake, 1.4, 0.05}}},
        {"a repeated press",
         {{CDo::kPress, 1.0, 0},
          {CDo::kPress, 1.1, 0},
          {CDo::kRelease, 1.2, 0},
          {CDo::kTake, 1.3, 0.2}}},
        {"a hold forgotten",
         {{CDo::kPress, 1.0, 0}, {CDo::kForget, 1.5, 0}, {CDo::kTake, 1.6, 0.1}}},
        {"a state set by hand", {{CDo::kSetByHand, 0, 0}, {CDo::kTake, 1.0, -1.0}}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(KeyState, 0, sizeof KeyState);
        // The cases start their clocks again near 1.0, so the times left by the case before, which
        // may be later, must go first.
        ResetKeyHolds();
        for (const CStep& step : c.steps) {
            switch (step.what) {
            case CDo::kPress:
            case CDo::kRelease:
                // A real event changes the state and is also noted with its time; the step that
                // sets the state by hand leaves out the second half.
                KeyState[kRightCode] = step.what == CDo::kPress ? 1 : 0;
                NoteKeyEvent(kRightCode, step.what == CDo::kPress, step.time);
                break;
            case CDo::kTake:
                // A take answers the time held since the take before. In the late release case,
                // the take at 1.2 counts 0.2, the release at 1.15 gives back 0.05, and the hold
                // from 1.3 to 1.4 adds 0.1, so the next take answers 0.05. The tolerance absorbs
                // the rounding of such sums.
                EXPECT_NEAR(TakeKeyHeldTime(kRightIndex, step.time), step.held, 1e-9)
                    << "taken at " << step.time;
                break;
            case CDo::kForget:
                // Drops the time counted so far but not the hold itself: pressed at 1.0 and
                // forgotten at 1.5, the key still counts 0.1 at 1.6.
                ForgetKeyHeldTimes(step.time);
                break;
            case CDo::kSetByHand:
                // With no press time there is nothing to measure from, and -1 keeps that apart
                // from a key held for no time.
                KeyState[kRightCode] = 1;
                break;
            }
        }
    }
    // The state and the holds outlive the test, and the last case leaves the key down.
    std::memset(KeyState, 0, sizeof KeyState);
    ResetKeyHolds();
}

} // namespace
