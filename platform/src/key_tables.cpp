#include "platform/key_tables.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kVirtualKeys[kKeyIndexCount] = {
    0x00, 0x1B, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0xFF, 0xFF, 0x08, 0x09,
    0x51, 0x57, 0x45, 0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0xFF, 0xFF, 0x0D, 0xA2, 0x41, 0x53,
    0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0xFF, 0xFF, 0xFF, 0xA0, 0xFF, 0x5A, 0x58, 0x43, 0x56,
    0x42, 0x4E, 0x4D, 0xFF, 0xFF, 0xFF, 0xA1, 0x6A, 0xA4, 0x20, 0x14, 0x70, 0x71, 0x72, 0x73, 0x74,
    0x75, 0x76, 0x77, 0x78, 0x79, 0x90, 0x91, 0x67, 0x68, 0x69, 0x6D, 0x64, 0x65, 0x66, 0x6B, 0x61,
    0x62, 0x63, 0x60, 0x6E, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x6C, 0xA3, 0x6E, 0x6F, 0xFF, 0xA5, 0x24, 0x26, 0x21, 0x25,
    0x27, 0x23, 0x28, 0x22, 0x2D, 0x2E, 0x5B, 0x5C, 0x5D, 0x11, 0x12, 0x10,
};

constexpr uint32_t kScanCodes[kKeyIndexCount] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x57, 0x58, 0x64, 0x65, 0x66, 0x70, 0x79, 0x7B, 0x7D, 0x8D, 0x90, 0x91,
    0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x9C, 0x9D, 0xB3, 0xB5, 0xB7, 0xB8, 0xC7, 0xC8, 0xC9, 0xCB,
    0xCD, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xDB, 0xDC, 0xDD, 0x1D, 0x38, 0x2A,
};

uint8_t LastKeyChar = 0;

// A key's time held: since when it is down (while it is), what it was held before and was not
// taken yet, and since when the count runs.
struct CKeyHold {
    double downAt = 0.0;
    double held = 0.0;
    double from = -1e300;
    bool down = false;
};
CKeyHold KeyHolds[256];

// Builds the tables before any static constructor of another unit can read them.
struct CKeyTablesInit {
    CKeyTablesInit() { KeyTablesInit(); }
};

} // namespace

uint32_t KeyIndexToVirtualKey[kKeyIndexCount];
uint32_t KeyIndexToScanCode[kKeyIndexCount];
uint32_t VirtualKeyToKeyIndex[256];
uint32_t ScanCodeToKeyIndex[256];
const uint32_t* KeyIndexToCode = KeyIndexToVirtualKey;
const uint32_t* CodeToKeyIndex = VirtualKeyToKeyIndex;
uint32_t KeyTableMode = 0;
uint8_t KeyState[256];
uint32_t LastKeyCode = 0;

static CKeyTablesInit KeyTablesInitializer;

void KeyTablesInit() {
    std::memset(KeyState, 0, sizeof KeyState);
    ResetKeyHolds();
    std::memcpy(KeyIndexToVirtualKey, kVirtualKeys, sizeof kVirtualKeys);
    std::memcpy(KeyIndexToScanCode, kScanCodes, sizeof kScanCodes);
    std::memset(VirtualKeyToKeyIndex, 0, sizeof VirtualKeyToKeyIndex);
    std::memset(ScanCodeToKeyIndex, 0, sizeof ScanCodeToKeyIndex);
    // Later indices overwrite earlier ones: the left modifiers' codes report the generic keys.
    for (uint32_t i = 0; i < kKeyIndexCount; ++i) {
        VirtualKeyToKeyIndex[KeyIndexToVirtualKey[i] & 0xFF] = i;
        ScanCodeToKeyIndex[KeyIndexToScanCode[i] & 0xFF] = i;
    }
    SelectKeyTables(0);
}

void SelectKeyTables(uint32_t mode) {
    if (mode == 0) {
        KeyTableMode = 0;
        KeyIndexToCode = KeyIndexToVirtualKey;
        CodeToKeyIndex = VirtualKeyToKeyIndex;
    } else if (mode == 1) {
        KeyTableMode = 1;
        KeyIndexToCode = KeyIndexToScanCode;
        CodeToKeyIndex = ScanCodeToKeyIndex;
    }
}

bool IsKeyDown(uint32_t keyIndex) {
    if (keyIndex == 0 || keyIndex >= kKeyIndexCount) return false;
    if (KeyState[KeyIndexToCode[keyIndex] & 0xFF] != 0) return true;
    uint32_t other = KeyIndex::none;
    if (keyIndex == KeyIndex::control) other = KeyIndex::rightControl;
    if (keyIndex == KeyIndex::alt) other = KeyIndex::rightAlt;
    if (keyIndex == KeyIndex::shift) other = KeyIndex::rightShift;
    return other != KeyIndex::none && KeyState[KeyIndexToCode[other] & 0xFF] != 0;
}

uint32_t GetLastKeyChar() {
    return LastKeyChar >= 0x20 ? LastKeyChar : 0;
}

void SetLastKeyChar(uint8_t character) {
    LastKeyChar = character;
}

void NoteKeyEvent(uint32_t code, bool down, double time) {
    CKeyHold& hold = KeyHolds[code & 0xFF];
    if (down == hold.down) return; // a repeat, or a release whose press was never seen
    if (down) {
        hold.downAt = time;
    } else {
        // A release stamped before the last take gives back what that take counted past it.
        hold.held += time - std::max(hold.downAt, hold.from);
    }
    hold.down = down;
}

double TakeKeyHeldTime(uint32_t keyIndex, double now) {
    if (keyIndex == 0 || keyIndex >= kKeyIndexCount) return 0.0;
    const uint32_t code = KeyIndexToCode[keyIndex] & 0xFF;
    CKeyHold& hold = KeyHolds[code];
    if (KeyState[code] != 0 && !hold.down) return -1.0;
    double held = hold.held;
    if (hold.down) held += std::max(0.0, now - std::max(hold.downAt, hold.from));
    hold.held = 0.0;
    hold.from = std::max(hold.from, now);
    return std::max(0.0, held);
}

void ForgetKeyHeldTimes(double now) {
    for (CKeyHold& hold : KeyHolds) {
        hold.held = 0.0;
        hold.from = std::max(hold.from, now);
    }
}

void ResetKeyHolds() {
    for (CKeyHold& hold : KeyHolds) hold = CKeyHold();
}
