/*
 * Implements the host on SDL: one window with a renderer, a queue of input events, message boxes
 * and a sound device. 16-bit frames are drawn through a streaming texture, but only on the thread
 * that opened the display; a frame from another thread is copied under a mutex and drawn when the
 * window's thread next drains events. PollEvent hands out queued events in order and drains SDL
 * only when the queue is empty, so the window's thread has to keep polling for such frames to
 * appear. Sound is pulled by a callback from SDL's audio thread.
 */
#include "sdl_host.h"

#include "gl_context_sdl.h"

#include "platform/code_page.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Pairs a physical key of SDL with the scan code reported in key events. SDL scancodes name
// positions, not letters, so the pairs hold under any keyboard layout.
struct CScanPair {
    SDL_Scancode sdl;
    uint32_t scanCode;
};

// Keys that share a meaning stay apart by the 0x80 bit: RETURN is 0x1C and KP_ENTER 0x9C, LCTRL
// 0x1D and RCTRL 0x9D. No pair may use 0, which stands for a key that is not in the table.
constexpr CScanPair kScanPairs[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
};

// The character of a key on a US layout, for keys whose text input does not follow.
uint8_t KeyCharacter(SDL_Keycode key, Uint16 modifiers) {
    // Keys outside printable ASCII give 0, among them Return, the arrows and the keypad, whose SDL
    // key codes lie far above 0x7E.
    if (key < 0x20 || key > 0x7E) return 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if (key >= 'a' && key <= 'z') {
        // Shift and Caps Lock cancel each other for letters: with both on, 'a' stays 'a'. The
        // other keys below look at Shift alone.
        const bool upper = shift != ((modifiers & KMOD_CAPS) != 0);
        return static_cast<uint8_t>(upper ? key - 'a' + 'A' : key);
    }
    if (!shift) return static_cast<uint8_t>(key);
    // The two strings run in step, so an entry added to one needs its partner at the same index in
    // the other: '2' at index 1 gives '@'. A key found in neither, such as the space, is returned
    // unchanged.
    static constexpr char kPlain[] = "1234567890-=[];'`\\,./";
    static constexpr char kShifted[] = "!@#$%^&*()_+{}:\"~|<>?";
    for (int i = 0; kPlain[i]; ++i)
        if (kPlain[i] == key) return static_cast<uint8_t>(kShifted[i]);
    return static_cast<uint8_t>(key);
}

} // namespace

// Searches the table from the start and returns 0 for a key without a pair; DrainEvents drops such
// keys.
uint32_t SdlScancodeToScanCode(int sdlScancode) {
    for (const CScanPair& pair : kScanPairs)
        if (pair.sdl == sdlScancode) return pair.scanCode;
    return 0;
}

CSdlHost::CSdlHost() = default;

CSdlHost::~CSdlHost() {
    // Sound goes first because the audio callback uses this object from another thread.
    CloseAudio();
    CloseDisplay();
    // The video system stays up until the process ends: closing it unloads the window
    // system's libraries while blocks they handed out are still held.
}

std::unique_ptr<CGLContext> CSdlHost::CreateGLContext(std::string& why) {
    // A second context of another window system on an OpenGL window would take SDL's renderer's
    // calls behind its back: the window's own context or none.
    if (m_pWindow && (SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_OPENGL))
        return CreateSdlWindowGLContext(m_pWindow, why);
    // Reached with no window, or with one that SDL does not draw through OpenGL; the context then
    // has no tie to the window.
    return CreateSurfacelessGLContext(why);
}

// Opens the window, or changes the one that is already open. The calling thread becomes the one
// that draws, so later calls belong on the same thread as the event polling. False means that no
// usable window and renderer came out of the call.
bool CSdlHost::OpenDisplay(const char* caption, int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) return false;
    if (!m_bVideo) {
        // The hints must be set before they are read: the screen saver one when the video system
        // starts, the scaling one when a texture is created. Nearest scaling keeps the pixels
        // hard-edged.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
            return false;
        }
        m_bVideo = true;
    }
    // Full screen keeps the desktop's own resolution; the logical size set below scales the
    // picture to it.
    const Uint32 mode = fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    if (!m_pWindow) {
        m_pWindow = SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, width, height, mode);
        if (!m_pWindow) {
            std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
            return false;
        }
        m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, 0);
        // Any renderer is tried first, then the software one, so a machine without working
        // acceleration still gets a picture.
        if (!m_pRenderer) m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, SDL_RENDERER_SOFTWARE);
        if (!m_pRenderer) {
            std::fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
            // The window must not outlive the failure: the next call would find it, take the
            // branch for an open window and go on without a renderer.
            SDL_DestroyWindow(m_pWindow);
            m_pWindow = nullptr;
            return false;
        }
        // Elsewhere than on X the keys keep the moment they are read.
        m_KeyClock.Open(m_pWindow);
    } else {
        SDL_SetWindowTitle(m_pWindow, caption ? caption : "");
        SDL_SetWindowFullscreen(m_pWindow, mode);
        // The size is set after full screen has been left, and only for a window; in full screen
        // the width and height matter just for the logical size.
        if (!fullScreen) SDL_SetWindowSize(m_pWindow, width, height);
    }
    // Drawing is in the game's coordinates from here on: a 640x480 frame on a 1920x1080 screen is
    // scaled by 2.25 to 1440x1080, with bars at the sides.
    SDL_RenderSetLogicalSize(m_pRenderer, width, height);
    m_WindowThread = std::this_thread::get_id();
    // The game moves its own pointer by the mouse's motion: SDL's relative mode reads the raw
    // motion and holds the system pointer in the window while it has the focus, where the system
    // pointer, moving at its own speed, would leave a window and take its motion elsewhere.
    SDL_SetRelativeMouseMode(SDL_TRUE);
    SDL_DisableScreenSaver();
    SDL_ShowWindow(m_pWindow);
    SDL_RaiseWindow(m_pWindow);
    m_bFullScreen = fullScreen;
    // The shown window is the active one, as it is after the first focus on the original system.
    CHostEvent event;
    event.kind = CHostEventKind::Activate;
    m_Events.push_back(event);
    return true;
}

// Drops a frame still waiting, then frees texture, renderer and window in that order, since
// destroying a renderer frees its textures too. The pointers are cleared so that OpenDisplay
// starts afresh and Present refuses frames meanwhile.
void CSdlHost::CloseDisplay() {
    {
        std::lock_guard lock(m_KeptMutex);
        m_bFrameKept = false;
    }
    m_KeyClock.Close();
    if (m_pTexture) SDL_DestroyTexture(m_pTexture);
    if (m_pRenderer) SDL_DestroyRenderer(m_pRenderer);
    if (m_pWindow) SDL_DestroyWindow(m_pWindow);
    m_pTexture = nullptr;
    m_pRenderer = nullptr;
    m_pWindow = nullptr;
}

// The pitch counts pixels, not bytes, and may exceed the width. True from another thread means
// only that the frame was taken, not that it has been shown.
bool CSdlHost::Present(const uint16_t* pixels, int width, int height, int pitch, bool rgb565) {
    if (!m_pRenderer || !pixels || width <= 0 || height <= 0 || pitch < width) return false;
    if (std::this_thread::get_id() != m_WindowThread) {
        std::lock_guard lock(m_KeptMutex);
        // The copy is packed without gaps: 640x480 with a pitch of 1024 becomes 307200 pixels, and
        // row 2 moves from offset 2048 to 1280. A copy is needed because the drawing happens after
        // this call has returned. A frame not yet drawn is overwritten, so the newest one wins.
        m_KeptFrame.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(&m_KeptFrame[size_t(y) * size_t(width)], pixels + size_t(y) * size_t(pitch),
                        size_t(width) * 2);
        m_KeptWidth = width;
        m_KeptHeight = height;
        m_bKeptRgb565 = rgb565;
        m_bFrameKept = true;
        return true;
    }
    {
        std::lock_guard lock(m_KeptMutex);
        // Without this the next drain would draw the older frame over this one.
        m_bFrameKept = false; // this frame is newer than any kept one
    }
    return PresentNow(pixels, width, height, pitch, rgb565);
}

// Must run on the window's thread with a renderer open; DrainEvents checks both before calling.
void CSdlHost::PresentKeptFrame() {
    int width = 0;
    int height = 0;
    bool rgb565 = false;
    {
        std::lock_guard lock(m_KeptMutex);
        if (!m_bFrameKept) return;
        m_bFrameKept = false;
        // Swapping holds the lock only for a moment, so another thread can store its next frame
        // while this one is drawn. The old buffer goes back for reuse, and Present resizes it
        // before filling it.
        m_ShownFrame.swap(m_KeptFrame);
        width = m_KeptWidth;
        height = m_KeptHeight;
        rgb565 = m_bKeptRgb565;
    }
    PresentNow(m_ShownFrame.data(), width, height, width, rgb565);
}

// Draws one frame at once. The texture is kept between frames and made anew only when the size or
// the pixel format changes; if that fails the pointer stays null, and the next frame tries again.
bool CSdlHost::PresentNow(const uint16_t* pixels, int width, int height, int pitch, bool rgb565) {
    if (!m_pTexture || m_TextureWidth != width || m_TextureHeight != height ||
        m_bTextureRgb565 != rgb565) {
        if (m_pTexture) SDL_DestroyTexture(m_pTexture);
        m_pTexture =
            SDL_CreateTexture(m_pRenderer, rgb565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555,
                              SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!m_pTexture) return false;
        m_TextureWidth = width;
        m_TextureHeight = height;
        m_bTextureRgb565 = rgb565;
        SDL_RenderSetLogicalSize(m_pRenderer, width, height);
    }
    // SDL wants the pitch in bytes, and a pixel has two.
    if (SDL_UpdateTexture(m_pTexture, nullptr, pixels, pitch * 2) != 0) return false;
    // The back buffer holds nothing dependable after a present, so it is cleared each time; this
    // also blackens the bars around a scaled frame.
    SDL_RenderClear(m_pRenderer);
    SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, nullptr);
    SDL_RenderPresent(m_pRenderer);
    return true;
}

// Moves everything SDL has waiting into the queue. In the switch, "break" leads to the update of
// m_bLastWasKeyDown at the end of the loop, while "continue" skips it, so an ignored event between
// a key press and its text does not part the two.
void CSdlHost::DrainEvents() {
    if (!m_bVideo) return;
    if (m_pRenderer && std::this_thread::get_id() == m_WindowThread) PresentKeptFrame();
    // The keys read now and the server's times of them.
    std::vector<std::pair<size_t, int64_t>> serverTimes;
    SDL_Event sdl;
    while (SDL_PollEvent(&sdl)) {
        CHostEvent event;
        bool keyDown = false;
        switch (sdl.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            event.kind = CHostEventKind::Key;
            event.scanCode = SdlScancodeToScanCode(sdl.key.keysym.scancode);
            event.down = sdl.type == SDL_KEYDOWN;
            event.character = KeyCharacter(sdl.key.keysym.sym, sdl.key.keysym.mod);
            if (event.scanCode == 0) continue;
            // The queue's size before the push is the index the event will have. It stays right
            // until the times are filled in, as this method only appends.
            serverTimes.emplace_back(m_Events.size(), m_KeyClock.Take(event.down));
            keyDown = event.down;
            m_Events.push_back(event);
            break;
        case SDL_TEXTINPUT: {
            // The text that follows a key press is that key's character under the layout.
            if (m_bLastWasKeyDown && !m_Events.empty() &&
                m_Events.back().kind == CHostEventKind::Key) {
                // A result of 0 or less leaves the US layout character from KeyCharacter in place.
                // The same happens when the key event has already been taken from the queue.
                const int character = Utf8ToAnsiCharacter(sdl.text.text);
                if (character > 0) m_Events.back().character = static_cast<uint8_t>(character);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            event.kind = CHostEventKind::MouseMotion;
            event.dx = sdl.motion.xrel;
            event.dy = sdl.motion.yrel;
            m_Events.push_back(event);
            break;
        case SDL_MOUSEWHEEL:
            event.kind = CHostEventKind::MouseWheel;
            // One wheel step counts as 120, so an SDL value of -2 comes out as -240.
            event.wheel = sdl.wheel.y * 120;
            m_Events.push_back(event);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The order differs from SDL's own, where the middle button comes before the right
            // one. Other buttons give -1 and are dropped.
            const int button = sdl.button.button == SDL_BUTTON_LEFT     ? 0
                               : sdl.button.button == SDL_BUTTON_RIGHT  ? 1
                               : sdl.button.button == SDL_BUTTON_MIDDLE ? 2
                               : sdl.button.button == SDL_BUTTON_X1     ? 3
                                                                        : -1;
            if (button < 0) continue;
            event.kind = CHostEventKind::MouseButton;
            event.button = button;
            event.down = sdl.type == SDL_MOUSEBUTTONDOWN;
            m_Events.push_back(event);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (sdl.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                event.kind = CHostEventKind::Activate;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                event.kind = CHostEventKind::Deactivate;
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                event.kind = CHostEventKind::Minimize;
                break;
            case SDL_WINDOWEVENT_RESTORED:
                event.kind = CHostEventKind::Restore;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                event.kind = CHostEventKind::Expose;
                break;
            default:
                continue;
            }
            m_Events.push_back(event);
            break;
        case SDL_QUIT:
            // Quitting is only reported; the window stays open until the caller closes it.
            event.kind = CHostEventKind::Quit;
            m_Events.push_back(event);
            break;
        case SDL_SYSWMEVENT:
            m_KeyClock.Note(sdl, std::this_thread::get_id() == m_WindowThread);
            continue;
        default:
            continue;
        }
        // True only straight after a key press, so a second text event in a row does not replace
        // the character again.
        m_bLastWasKeyDown = keyDown;
    }
    m_KeyClock.Forget();
    for (const auto& [index, time] : serverTimes)
        if (index < m_Events.size()) m_Events[index].time = m_KeyClock.ToGameClock(time);
}

// False means nothing is waiting, and the event is left untouched.
bool CSdlHost::PollEvent(CHostEvent& event) {
    if (m_Events.empty()) DrainEvents();
    if (m_Events.empty()) return false;
    event = m_Events.front();
    m_Events.pop_front();
    return true;
}

void CSdlHost::SetCursorVisible(bool visible) {
    if (m_bVideo) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

int CSdlHost::ShowMessageBox(const char* caption, const char* text, bool error, bool okCancel) {
    // OK has to stay first: a box with one button shows just the first entry. The ids 1 and 2 are
    // also the values returned to the caller.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "Cancel"},
    };
    SDL_MessageBoxData data = {};
    data.flags = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
    data.window = m_pWindow;
    data.title = caption ? caption : "";
    data.message = text ? text : "";
    data.numbuttons = okCancel ? 2 : 1;
    data.buttons = buttons;
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        // Nobody can answer a box that is not shown: a question gives up, as Cancel does, where
        // OK would have the caller ask again and again (the disc prompt at start-up).
        std::fprintf(stderr, "%s: %s\n", data.title, data.message);
        return okCancel ? 2 : 1;
    }
    return pressed == 2 ? 2 : 1;
}

// Replaces a device that is already open. The samples are interleaved signed 16-bit in the
// machine's byte order.
bool CSdlHost::OpenAudio(int rate, int channels, CAudioPull pull, void* user) {
    if (rate <= 0 || channels <= 0 || !pull) return false;
    CloseAudio();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // These fields are set before the device opens because the callback reads them from the audio
    // thread.
    m_pAudioPull = pull;
    m_pAudioUser = user;
    m_AudioChannels = channels;
    SDL_AudioSpec wanted = {};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = 1024;
    wanted.callback = [](void* self, Uint8* stream, int length) {
        auto* host = static_cast<CSdlHost*>(self);
        // The length is in bytes: with two channels, 4096 bytes are 1024 frames of 4 bytes each.
        const int frames = length / (2 * host->m_AudioChannels);
        host->m_pAudioPull(host->m_pAudioUser, reinterpret_cast<int16_t*>(stream), frames);
    };
    wanted.userdata = this;
    // With no changes allowed, SDL converts to the hardware's format itself, so the callback can
    // rely on the rate and channels asked for.
    m_AudioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (m_AudioDevice == 0) {
        // Balances the SDL_InitSubSystem above, which SDL counts per call.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_pAudioPull = nullptr;
        return false;
    }
    // A device opens paused; the first pull comes only after this.
    SDL_PauseAudioDevice(m_AudioDevice, 0);
    return true;
}

void CSdlHost::CloseAudio() {
    if (m_AudioDevice == 0) return;
    // SDL lets a running callback finish before this returns, so the pull function can be cleared
    // afterwards. A device of 0 means none is open, which makes repeated calls harmless.
    SDL_CloseAudioDevice(m_AudioDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_AudioDevice = 0;
    m_pAudioPull = nullptr;
}
