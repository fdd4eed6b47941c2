#pragma once

#include "platform/gl_context.h"

#include <cstdint>
#include <memory>
#include <string>

// The one line between the platform layer and the machine: a display that presents 16-bit
// frames, an event source, an audio sink that pulls mixed samples, and message boxes. Only the
// platform layer talks to it; two hosts implement it: "sdl" (a real window) and "headless".

enum class CHostEventKind {
    Key,         // scanCode (DirectInput order), down, character (ANSI, 0 for none)
    MouseMotion, // dx, dy: relative motion in pixels
    MouseWheel,  // wheel: signed notches times 120
    MouseButton, // button 0..3 (left, right, middle, fourth), down
    Activate,    // the application became the active one
    Deactivate,
    Minimize,
    Restore,
    Expose, // the window's content must be shown again
    Quit,   // the window was closed
};

struct CHostEvent {
    CHostEventKind kind = CHostEventKind::Key;
    uint32_t scanCode = 0;
    bool down = false;
    uint8_t character = 0;
    int dx = 0;
    int dy = 0;
    int wheel = 0;
    int button = 0;
    // When a key went down or up, on the game's clock (GetClockTime), as the window system
    // stamped it; negative when the host cannot tell, and the moment it is read stands for it.
    double time = -1.0;
};

// Fills frameCount frames of interleaved signed 16-bit samples.
using CAudioPull = void (*)(void* user, int16_t* samples, int frameCount);

class CHost {
public:
    virtual ~CHost() = default;
    virtual const char* GetName() const = 0;

    // Opens (or re-opens with a new size and mode) the one window.
    virtual bool OpenDisplay(const char* caption, int width, int height, bool fullScreen) = 0;
    virtual void CloseDisplay() = 0;
    virtual bool IsDisplayOpen() const = 0;
    // Shows a 16-bit frame (pitch in pixels; r5g6b5 when rgb565, else x1r5g5b5).
    virtual bool Present(const uint16_t* pixels, int width, int height, int pitch, bool rgb565) = 0;
    // Takes the next pending event; false when none is left.
    virtual bool PollEvent(CHostEvent& event) = 0;
    virtual bool HasKeyboard() const { return true; }
    virtual bool HasMouse() const { return true; }
    virtual void SetCursorVisible(bool visible) = 0;

    // Shows a UTF-8 text; returns 1 for OK, 2 for Cancel.
    virtual int ShowMessageBox(const char* caption, const char* text, bool error,
                               bool okCancel) = 0;

    virtual bool OpenAudio(int rate, int channels, CAudioPull pull, void* user) = 0;
    virtual void CloseAudio() = 0;

    // The OpenGL context the Direct3D device draws with; null, with the reason, when the
    // machine cannot make one. Every host can use a context without a window.
    virtual std::unique_ptr<CGLContext> CreateGLContext(std::string& why) {
        return CreateSurfacelessGLContext(why);
    }
};

// The host in use. Until one is selected it is a headless host.
CHost& GetHost();
// Makes the given host the one in use (the previous one is destroyed).
void SetHost(std::unique_ptr<CHost> host);
// "sdl" or "headless"; null for an unknown name.
std::unique_ptr<CHost> CreateHost(const char* name);
// OATHVALE_HOST=sdl|headless, else sdl when a display is there, else headless.
const char* ChooseHostName();
