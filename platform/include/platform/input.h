#pragma once

#include "foundation/callback.h"
#include "gfx2d/rect.h"
#include "platform/exception.h"

#include <cstdint>
#include <deque>

// The pointer and buttons the pump publishes every frame.
struct CMouseState {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;       // bit 0 left, 1 right, 2 middle, 3 fourth
    uint32_t changedButton = 0; // mask of the button whose change is being reported
    float speedX = 1.0f;
    float speedY = 1.0f;
    CRect clip; // limits of x and y
    uint32_t previousButtons = 0;
};
extern CMouseState MouseState;

// The pump's five callbacks; the argument carries nothing, the handlers read the published state.
using CInputCallback = CCallbackSlot<void*, void>;
extern CInputCallback KeyDownCallback;
extern CInputCallback KeyUpCallback;
extern CInputCallback MouseMoveCallback;
extern CInputCallback MouseButtonDownCallback;
extern CInputCallback MouseButtonUpCallback;

// One buffered keyboard event: the scan code in dwOfs, bit 7 of dwData set for a press.
struct DIDEVICEOBJECTDATA {
    uint32_t dwOfs = 0;
    uint32_t dwData = 0;
    uint32_t dwTimeStamp = 0;
    uint32_t dwSequence = 0;
};

// One mouse snapshot: motion since the last read, wheel, bit 7 of each button byte when down.
struct DIMOUSESTATE {
    int32_t lX = 0;
    int32_t lY = 0;
    int32_t lZ = 0;
    uint8_t rgbButtons[4] = {};
};

// The stand-in input device: filled from host events while acquired, read once per frame. A
// device that is not acquired takes no events (input goes to the foreground window only).
class CInputDevice {
public:
    static constexpr uint32_t kKeyboard = 3;
    static constexpr uint32_t kMouse = 2;
    static constexpr size_t kBufferSize = 256;

    explicit CInputDevice(uint32_t type) : m_Type(type) {}
    uint32_t GetType() const { return m_Type; }

    HRESULT Acquire();
    HRESULT Unacquire();
    bool IsAcquired() const { return m_bAcquired; }
    // Takes up to *count buffered events; *count becomes the number taken.
    HRESULT GetDeviceData(DIDEVICEOBJECTDATA* events, uint32_t* count);
    // The motion and wheel gathered since the last read, and the buttons now.
    HRESULT GetDeviceState(DIMOUSESTATE* state);

    // Host events reach the device through these.
    // A key's `time` is when it went down or up, on the game's clock (negative: now).
    void AddKey(uint32_t scanCode, bool down, uint8_t character, double time = -1.0);
    void AddMotion(int dx, int dy);
    void AddWheel(int wheel);
    void SetButton(int button, bool down);
    // The character the host gave the event taken last by GetDeviceData, index by index.
    uint8_t GetCharacter(uint32_t sequence) const;
    // The game-clock time of the event taken last by GetDeviceData, index by index.
    double GetTime(uint32_t sequence) const;

    // The device is lost: the next `reads` reads report it (tests and a lost focus).
    void LoseFor(int reads) { m_LostReads = reads; }
    // The next acquisitions fail with this result (DI_OK: they succeed).
    void FailAcquire(HRESULT result) { m_AcquireResult = result; }

private:
    struct CKeyEvent {
        DIDEVICEOBJECTDATA data;
        uint8_t character;
        double time;
    };
    uint32_t m_Type;
    bool m_bAcquired = false;
    std::deque<CKeyEvent> m_Keys;
    uint32_t m_Sequence = 0;
    std::deque<CKeyEvent> m_Taken;
    int m_DX = 0;
    int m_DY = 0;
    int m_Wheel = 0;
    uint8_t m_Buttons[4] = {};
    int m_LostReads = 0;
    HRESULT m_AcquireResult = DI_OK;
};

// The keyboard and mouse devices, null until the display window creates them (a machine without
// one of them keeps null there).
extern CInputDevice* KeyboardDevice;
extern CInputDevice* MouseDevice;

// Reads the keyboard buffer and reports each event. A lost device is re-acquired and read again
// at most kMaxInputRetries times in a frame; after that the frame's keys are skipped.
void KeyboardStep();
// Reads the mouse, reports motion, moves and clamps the pointer, reports button changes.
void MouseStep();
constexpr int kMaxInputRetries = 3;

// Hands a host input event to the device it belongs to (dropped while that device is missing or
// not acquired).
struct CHostEvent;
void FeedInputEvent(const CHostEvent& event);
// Clears the published state and the callbacks (tests).
void ResetInputState();
