#include "platform/input.h"

#include "platform/host.h"
#include "platform/key_tables.h"

#include "foundation/task.h"

#include <algorithm>
#include <cstring>

CMouseState MouseState;
CInputCallback KeyDownCallback;
CInputCallback KeyUpCallback;
CInputCallback MouseMoveCallback;
CInputCallback MouseButtonDownCallback;
CInputCallback MouseButtonUpCallback;
CInputDevice* KeyboardDevice = nullptr;
CInputDevice* MouseDevice = nullptr;

HRESULT CInputDevice::Acquire() {
    if (m_AcquireResult != DI_OK) return m_AcquireResult;
    if (m_bAcquired) return S_FALSE;
    m_bAcquired = true;
    return DI_OK;
}

HRESULT CInputDevice::Unacquire() {
    if (!m_bAcquired) return S_FALSE;
    m_bAcquired = false;
    m_Keys.clear();
    m_DX = m_DY = m_Wheel = 0;
    std::memset(m_Buttons, 0, sizeof m_Buttons);
    return DI_OK;
}

HRESULT CInputDevice::GetDeviceData(DIDEVICEOBJECTDATA* events, uint32_t* count) {
    if (!count) return MakeResult(0x80070057);
    if (m_LostReads > 0) {
        --m_LostReads;
        m_bAcquired = false;
        *count = 0;
        return DIERR_INPUTLOST;
    }
    if (!m_bAcquired) {
        *count = 0;
        return DIERR_NOTACQUIRED;
    }
    const uint32_t taken = std::min<uint32_t>(*count, static_cast<uint32_t>(m_Keys.size()));
    m_Taken.clear();
    for (uint32_t i = 0; i < taken; ++i) {
        if (events) events[i] = m_Keys.front().data;
        m_Taken.push_back(m_Keys.front());
        m_Keys.pop_front();
    }
    *count = taken;
    return DI_OK;
}

HRESULT CInputDevice::GetDeviceState(DIMOUSESTATE* state) {
    if (!state) return MakeResult(0x80070057);
    *state = DIMOUSESTATE();
    if (m_LostReads > 0) {
        --m_LostReads;
        m_bAcquired = false;
        return DIERR_INPUTLOST;
    }
    if (!m_bAcquired) return DIERR_NOTACQUIRED;
    state->lX = m_DX;
    state->lY = m_DY;
    state->lZ = m_Wheel;
    std::memcpy(state->rgbButtons, m_Buttons, sizeof m_Buttons);
    m_DX = m_DY = m_Wheel = 0;
    return DI_OK;
}

void CInputDevice::AddKey(uint32_t scanCode, bool down, uint8_t character, double time) {
    if (!m_bAcquired || scanCode > 0xFF) return;
    // A full buffer loses the newest events, as the device's own buffer does.
    if (m_Keys.size() >= kBufferSize) return;
    CKeyEvent event;
    event.data.dwOfs = scanCode;
    event.data.dwData = down ? 0x80 : 0;
    event.data.dwSequence = m_Sequence++;
    event.character = character;
    event.time = time >= 0.0 ? time : GetClockTime();
    event.data.dwTimeStamp = static_cast<uint32_t>(static_cast<uint64_t>(event.time * 1000.0));
    m_Keys.push_back(event);
}

void CInputDevice::AddMotion(int dx, int dy) {
    if (!m_bAcquired) return;
    m_DX += dx;
    m_DY += dy;
}

void CInputDevice::AddWheel(int wheel) {
    if (m_bAcquired) m_Wheel += wheel;
}

void CInputDevice::SetButton(int button, bool down) {
    if (m_bAcquired && button >= 0 && button < 4) m_Buttons[button] = down ? 0x80 : 0;
}

uint8_t CInputDevice::GetCharacter(uint32_t sequence) const {
    for (const CKeyEvent& event : m_Taken)
        if (event.data.dwSequence == sequence) return event.character;
    return 0;
}

double CInputDevice::GetTime(uint32_t sequence) const {
    for (const CKeyEvent& event : m_Taken)
        if (event.data.dwSequence == sequence) return event.time;
    return GetClockTime();
}

void KeyboardStep() {
    CInputDevice* device = KeyboardDevice;
    if (!device) return;
    DIDEVICEOBJECTDATA events[CInputDevice::kBufferSize];
    uint32_t count = 0;
    for (int attempt = 0;; ++attempt) {
        count = CInputDevice::kBufferSize;
        const HRESULT result = device->GetDeviceData(events, &count);
        if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
            if (attempt >= kMaxInputRetries) return;
            const HRESULT acquired = device->Acquire();
            if (acquired != DI_OK && acquired != S_FALSE)
                DirectInputError("DXDispatch, cannot acquire keyboard", acquired);
            continue;
        }
        if (Failed(result)) DirectInputError("DXDispatch, keyboard handling", result);
        break;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t code = events[i].dwOfs & 0xFF;
        KeyState[code] = events[i].dwData != 0 ? 1 : 0;
        NoteKeyEvent(code, KeyState[code] != 0, device->GetTime(events[i].dwSequence));
        LastKeyCode = code;
        SetLastKeyChar(device->GetCharacter(events[i].dwSequence));
        if (events[i].dwData & 0x80)
            KeyDownCallback.Call(nullptr);
        else
            KeyUpCallback.Call(nullptr);
    }
}

void MouseStep() {
    CInputDevice* device = MouseDevice;
    if (!device) return;
    DIMOUSESTATE state;
    for (int attempt = 0;; ++attempt) {
        const HRESULT result = device->GetDeviceState(&state);
        if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
            if (attempt >= kMaxInputRetries) return;
            const HRESULT acquired = device->Acquire();
            if (acquired != DI_OK && acquired != S_FALSE)
                DirectInputError("DXDispatch, cannot acquire mouse", acquired);
            continue;
        }
        if (Failed(result)) DirectInputError("DXDispatch, mouse handling", result);
        break;
    }
    CMouseState& mouse = MouseState;
    // The move callback sees the position of the previous frame.
    if (state.lX != 0 || state.lY != 0 || state.lZ != 0) MouseMoveCallback.Call(nullptr);
    const float moveX = mouse.speedX * static_cast<float>(state.lX);
    const float moveY = mouse.speedY * static_cast<float>(state.lY);
    mouse.x += static_cast<int32_t>(moveX);
    mouse.y += static_cast<int32_t>(moveY);
    mouse.x = std::max(mouse.x, mouse.clip.left);
    mouse.x = std::min(mouse.x, mouse.clip.right);
    mouse.y = std::max(mouse.y, mouse.clip.top);
    mouse.y = std::min(mouse.y, mouse.clip.bottom);
    mouse.buttons = 0;
    for (int i = 0; i < 4; ++i)
        if (state.rgbButtons[i] & 0x80) mouse.buttons |= 1u << i;
    for (int i = 0; i < 4; ++i) {
        const uint32_t mask = 1u << i;
        if ((mouse.buttons & mask) && !(mouse.previousButtons & mask)) {
            mouse.changedButton = mask;
            MouseButtonDownCallback.Call(nullptr);
        } else if (!(mouse.buttons & mask) && (mouse.previousButtons & mask)) {
            mouse.changedButton = mask;
            MouseButtonUpCallback.Call(nullptr);
        }
    }
    mouse.previousButtons = mouse.buttons;
}

void FeedInputEvent(const CHostEvent& event) {
    switch (event.kind) {
    case CHostEventKind::Key:
        if (KeyboardDevice)
            KeyboardDevice->AddKey(event.scanCode, event.down, event.character, event.time);
        break;
    case CHostEventKind::MouseMotion:
        if (MouseDevice) MouseDevice->AddMotion(event.dx, event.dy);
        break;
    case CHostEventKind::MouseWheel:
        if (MouseDevice) MouseDevice->AddWheel(event.wheel);
        break;
    case CHostEventKind::MouseButton:
        if (MouseDevice) MouseDevice->SetButton(event.button, event.down);
        break;
    default:
        break;
    }
}

void ResetInputState() {
    MouseState = CMouseState();
    KeyDownCallback.Clear();
    KeyUpCallback.Clear();
    MouseMoveCallback.Clear();
    MouseButtonDownCallback.Clear();
    MouseButtonUpCallback.Clear();
    std::memset(KeyState, 0, sizeof KeyState);
    ResetKeyHolds();
    LastKeyCode = 0;
    SetLastKeyChar(0);
}
