#pragma once

#include "foundation/process.h"

#include <functional>

// Input events of the shell: kind 1 key, 2 left, 3 right, 4 middle button, 5 mouse move.
enum : int { kInputKey = 1 };
// Modifier bits, and the buttons held during a move.
enum : int {
    kModLeftShift = 1,
    kModRightShift = 2,
    kModLeftAlt = 4,
    kModRightAlt = 8,
    kModLeftControl = 16,
    kModRightControl = 32,
    kModHeldLeft = 0x40,
    kModHeldMiddle = 0x80,
    kModHeldRight = 0x100,
};

// Fills the pump's five callbacks with the handlers below and sets its speed factors.
void InstallInputDispatch(float speedFactor);
// Offers one event to every process's input sink from the head until one consumes it. While the
// inactive-input flag is set the event counts as handled and nobody sees it.
bool BroadcastInput(int kind, int state, int value1, int value2, int modifiers);
int GetModifierBits();

// The pump's callbacks; a button is the pump's button bit (1 left, 2 right, 4 middle).
bool OnPumpKeyUp();
bool OnPumpKeyDown();
bool OnPumpButtonDown(int button);
bool OnPumpButtonUp(int button);
bool OnPumpMouseMove();

// Sees the key index of every key press the pump delivers, before it is offered to the processes
// (a movie pumps the window itself and stops on some keys). One watch at a time; null for none.
using CKeyPressWatch = std::function<void(int keyIndex)>;
void SetKeyPressWatch(CKeyPressWatch watch);

// Installs the five handlers into the pump; the platform binding sets it.
using CInputDispatchInstaller = void (*)();
void SetInputDispatchInstaller(CInputDispatchInstaller installer);

class CMasterInput final : public CProcess {
public:
    CMasterInput();
    bool Begin() override { return true; }
    int Run() override { return 1; }
    bool Draw() override { return true; }
};
