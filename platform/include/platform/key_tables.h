#pragma once

#include <cstdint>

// Key indices: 1..83 are the DirectInput scan codes of the main block, 84..120 the extended keys
// packed densely, 121..123 the generic Control, Alt and Shift; 0 is no key.
namespace KeyIndex {
enum : uint32_t {
    none = 0,
    escape = 1,
    one = 2,
    two = 3,
    three = 4,
    four = 5,
    five = 6,
    six = 7,
    seven = 8,
    eight = 9,
    nine = 10,
    zero = 11,
    minus = 12,
    equals = 13,
    backspace = 14,
    tab = 15,
    q = 16,
    w = 17,
    e = 18,
    r = 19,
    t = 20,
    y = 21,
    u = 22,
    i = 23,
    o = 24,
    p = 25,
    leftBracket = 26,
    rightBracket = 27,
    enter = 28,
    leftControl = 29,
    a = 30,
    s = 31,
    d = 32,
    f = 33,
    g = 34,
    h = 35,
    j = 36,
    k = 37,
    l = 38,
    semicolon = 39,
    apostrophe = 40,
    grave = 41,
    leftShift = 42,
    backslash = 43,
    z = 44,
    x = 45,
    c = 46,
    v = 47,
    b = 48,
    n = 49,
    m = 50,
    comma = 51,
    period = 52,
    slash = 53,
    rightShift = 54,
    numpadMultiply = 55,
    leftAlt = 56,
    space = 57,
    capital = 58,
    f1 = 59,
    f2 = 60,
    f3 = 61,
    f4 = 62,
    f5 = 63,
    f6 = 64,
    f7 = 65,
    f8 = 66,
    f9 = 67,
    f10 = 68,
    numLock = 69,
    scrollLock = 70,
    numpadSeven = 71,
    numpadEight = 72,
    numpadNine = 73,
    numpadSubtract = 74,
    numpadFour = 75,
    numpadFive = 76,
    numpadSix = 77,
    numpadAdd = 78,
    numpadOne = 79,
    numpadTwo = 80,
    numpadThree = 81,
    numpadZero = 82,
    numapdDecimal = 83,
    f11 = 84,
    f12 = 85,
    f13 = 86,
    f14 = 87,
    f15 = 88,
    kana = 89,
    convert = 90,
    noConvert = 91,
    yen = 92,
    numpadEquals = 93,
    circumflex = 94,
    at = 95,
    colon = 96,
    underline = 97,
    kanji = 98,
    stop = 99,
    ax = 100,
    unlabeled = 101,
    numpadEnter = 102,
    rightControl = 103,
    numpadComma = 104,
    numpadDivide = 105,
    sysrq = 106,
    rightAlt = 107,
    home = 108,
    up = 109,
    pageUp = 110,
    left = 111,
    right = 112,
    end = 113,
    down = 114,
    pageDown = 115,
    insert = 116,
    erase = 117,
    leftWindows = 118,
    rightWindows = 119,
    appMenu = 120,
    control = 121,
    alt = 122,
    shift = 123,
};
} // namespace KeyIndex

constexpr int kKeyIndexCount = 124;

extern uint32_t KeyIndexToVirtualKey[kKeyIndexCount];
extern uint32_t KeyIndexToScanCode[kKeyIndexCount];
extern uint32_t VirtualKeyToKeyIndex[256];
extern uint32_t ScanCodeToKeyIndex[256];
// The active pair: virtual keys (mode 0) or scan codes (mode 1).
extern const uint32_t* KeyIndexToCode;
extern const uint32_t* CodeToKeyIndex;
extern uint32_t KeyTableMode;

// Published by the input pump: 1 while the key of that code is down.
extern uint8_t KeyState[256];
// The code of the key event being reported.
extern uint32_t LastKeyCode;

// Clears the key state, fills the tables and selects mode 0. Runs at start-up.
void KeyTablesInit();
// 0 virtual keys, 1 scan codes; any other mode changes nothing.
void SelectKeyTables(uint32_t mode);
// Whether the key of an index is down. The generic Control, Alt and Shift are down while the key
// of either side is: their codes are those of the left keys alone.
bool IsKeyDown(uint32_t keyIndex);
// How long a key was held, from the times its presses and releases happened rather than from the
// frames that saw it down: the pump notes each event of a code at its time; `TakeKeyHeldTime`
// answers how long the key of an index was down since it was last taken, up to `now`, and starts
// the count again there. A tap let go within one frame counts too. It answers -1 for a key whose
// state is down without a press noted (a state set by hand).
void NoteKeyEvent(uint32_t code, bool down, double time);
double TakeKeyHeldTime(uint32_t keyIndex, double now);
// Counts every key's time held from `now` on (a world that stood still takes up again there).
void ForgetKeyHeldTimes(double now);
// Every key up and nothing held (start-up and tests).
void ResetKeyHolds();
// The character of the last key event under the keyboard layout and the Shift state, in the
// ANSI code page: 0x20..0xFF, or 0 for none.
uint32_t GetLastKeyChar();
// The pump records the character of each key event it reports (the host supplies it).
void SetLastKeyChar(uint8_t character);
