#pragma once

#include "platform/host.h"

#include "x11_key_clock.h"

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// The host of a real window: SDL2 video, keyboard, mouse, audio and message boxes. Frames are
// uploaded as RGB565/RGB555 streaming textures and scaled to the window. SDL's renderer belongs
// to the thread that opened the window: a frame presented from another thread (a movie's) is
// kept, and shown when that thread next reads its events, unless it shows a frame of its own first.
class CSdlHost final : public CHost {
public:
    CSdlHost();
    ~CSdlHost() override;
    const char* GetName() const override { return "sdl"; }

    bool OpenDisplay(const char* caption, int width, int height, bool fullScreen) override;
    void CloseDisplay() override;
    bool IsDisplayOpen() const override { return m_pWindow != nullptr; }
    bool Present(const uint16_t* pixels, int width, int height, int pitch, bool rgb565) override;
    bool PollEvent(CHostEvent& event) override;
    void SetCursorVisible(bool visible) override;
    int ShowMessageBox(const char* caption, const char* text, bool error, bool okCancel) override;
    bool OpenAudio(int rate, int channels, CAudioPull pull, void* user) override;
    void CloseAudio() override;
    // The window's own OpenGL context when SDL draws the window with OpenGL (so that the two
    // take turns through SDL); otherwise one without a window.
    std::unique_ptr<CGLContext> CreateGLContext(std::string& why) override;

    SDL_Window* GetWindow() const { return m_pWindow; }

private:
    void DrainEvents();
    bool PresentNow(const uint16_t* pixels, int width, int height, int pitch, bool rgb565);
    void PresentKeptFrame();

    bool m_bVideo = false;
    SDL_Window* m_pWindow = nullptr;
    SDL_Renderer* m_pRenderer = nullptr;
    SDL_Texture* m_pTexture = nullptr;
    int m_TextureWidth = 0;
    int m_TextureHeight = 0;
    bool m_bTextureRgb565 = false;
    bool m_bFullScreen = false;
    std::thread::id m_WindowThread;
    std::mutex m_KeptMutex;
    std::vector<uint16_t> m_KeptFrame; // width x height, packed
    int m_KeptWidth = 0;
    int m_KeptHeight = 0;
    bool m_bKeptRgb565 = false;
    bool m_bFrameKept = false;
    std::vector<uint16_t> m_ShownFrame; // the kept frame taken out of the lock to be shown
    std::deque<CHostEvent> m_Events;
    bool m_bLastWasKeyDown = false;
    CX11KeyClock m_KeyClock;
    unsigned m_AudioDevice = 0;
    CAudioPull m_pAudioPull = nullptr;
    void* m_pAudioUser = nullptr;
    int m_AudioChannels = 0;
};

// The DirectInput scan code of an SDL scan code, 0 for a key with none.
uint32_t SdlScancodeToScanCode(int sdlScancode);
