/*
 * Turns the message pump's key, button and mouse-move callbacks into one common form of input
 * event: kind, state, two values and modifier bits. They all pass through BroadcastInput, which
 * routes them to DispatchKey or DispatchMouse. Key index, character and pointer position are read
 * from the shell system during the callback, so a callback has to run while that state still
 * describes its event.
 */
#include "shell/input_dispatch.h"

#include "shell/process_layer.h"
#include "shell/shell_system.h"

namespace {

CInputDispatchInstaller g_pInstaller = nullptr;
CKeyPressWatch g_KeyPressWatch;

struct CModifierKey {
    int keyIndex;
    int bit;
};
constexpr CModifierKey kModifierKeys[] = {
    {42, kModLeftShift}, {54, kModRightShift},  {56, kModLeftAlt},
    {107, kModRightAlt}, {29, kModLeftControl}, {103, kModRightControl},
};

int ButtonKind(int button) {
    switch (button) {
    case 1:
        return kMouseLeft;
    case 2:
        return kMouseRight;
    case 4:
        return kMouseMiddle;
    default:
        return 0;
    }
}

bool BroadcastButton(int button, int state) {
    const int kind = ButtonKind(button);
    // Button codes other than 1, 2 and 4 are reported as false and never broadcast.
    if (!kind) return false;
    int x = 0;
    int y = 0;
    GetShellSystem().GetMousePosition(x, y);
    return BroadcastInput(kind, state, x, y, GetModifierBits());
}

bool BroadcastKey(int state) {
    CShellSystem& system = GetShellSystem();
    const int modifiers = GetModifierBits();
    return BroadcastInput(kInputKey, state, system.GetLastKeyIndex(),
                          system.GetLastKeyChar(modifiers), modifiers);
}

} // namespace

void SetInputDispatchInstaller(CInputDispatchInstaller installer) {
    g_pInstaller = installer;
}

void InstallInputDispatch(float speedFactor) {
    // The installer is optional; the mouse speed is applied either way.
    if (g_pInstaller) g_pInstaller();
    GetShellSystem().SetMouseSpeed(speedFactor, speedFactor);
}

// Samples the keys anew on each call instead of tracking presses, so no release can be missed
// here.
int GetModifierBits() {
    CShellSystem& system = GetShellSystem();
    int bits = 0;
    for (const CModifierKey& key : kModifierKeys)
        if (system.IsKeyDown(key.keyIndex)) bits |= key.bit;
    return bits;
}

bool BroadcastInput(int kind, int state, int value1, int value2, int modifiers) {
    // While input is inactive the event is dropped, yet the result is true.
    if (IsInputInactive()) return true;
    if (kind == kInputKey) return DispatchKey(state, value1, value2, modifiers);
    return DispatchMouse(kind, state, value1, value2, modifiers);
}

bool OnPumpKeyUp() {
    return BroadcastKey(kInputReleased);
}

void SetKeyPressWatch(CKeyPressWatch watch) {
    g_KeyPressWatch = std::move(watch);
}

bool OnPumpKeyDown() {
    // The watch runs before BroadcastInput tests for inactive input, so it sees presses that are
    // never dispatched.
    if (g_KeyPressWatch) g_KeyPressWatch(GetShellSystem().GetLastKeyIndex());
    return BroadcastKey(kInputPressed);
}

bool OnPumpButtonDown(int button) {
    return BroadcastButton(button, kInputPressed);
}

bool OnPumpButtonUp(int button) {
    return BroadcastButton(button, kInputReleased);
}

bool OnPumpMouseMove() {
    CShellSystem& system = GetShellSystem();
    int x = 0;
    int y = 0;
    system.GetMousePosition(x, y);
    const int buttons = system.GetMouseButtons();
    int modifiers = GetModifierBits();
    // Held buttons travel as extra modifier bits: a mask of 5 (1 + 4) adds kModHeldLeft and
    // kModHeldMiddle.
    if (buttons & 1) modifiers |= kModHeldLeft;
    if (buttons & 4) modifiers |= kModHeldMiddle;
    if (buttons & 2) modifiers |= kModHeldRight;
    return BroadcastInput(kMouseMove, 0, x, y, modifiers);
}

CMasterInput::CMasterInput() : CProcess("Master Input", 2, 500, 100) {}
