#pragma once

#include "gfx2d/image.h"
#include "gfx2d/pixel_format.h"
#include "platform/dd_pixel_format.h"
#include "platform/window_class.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Tarrok {

constexpr uint32_t DDBLTFAST_WAIT = 0x10;
constexpr int GWL_USERDATA = -21;
// The class of the window the player makes for itself.
constexpr const char* kMovieWindowClass = "_DMWC_";
constexpr const char* kMovieWindowCaption = "Tarrok 0.2";

// The window of a movie as the player uses it: where the player keeps its own address, the
// client area in screen coordinates, and the procedure notifications reach when no callbacks
// are installed. A client passes its own; otherwise the display makes one.
struct CMovieWindow {
    std::string className; // the window's class, registered for the player's instance
    std::string caption;
    intptr_t userData = 0;
    intptr_t extra[8] = {};
    int clientLeft = 0;
    int clientTop = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    bool refusesLongs = false; // SetWindowLong fails (tests)
    std::function<void(int message, int code, const void* record)> procedure;
};

// The stand-in DirectDraw the movie display talks to: display modes, the cooperative level, the
// primary surface (with a back buffer in full screen) and the showing of a frame. The default
// one shows frames on the host's display, with the stand-in driver's modes.
class CMovieDirectDraw {
public:
    virtual ~CMovieDirectDraw() = default;
    virtual bool SetCooperativeLevel(bool exclusive) = 0;
    virtual bool SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel) = 0;
    // The screen's size once a mode is set (or the desktop's).
    virtual void GetScreenSize(uint32_t& width, uint32_t& height) = 0;
    // A primary surface of the screen's size and depth; back is made when flipping.
    virtual bool CreatePrimary(bool flipping, std::unique_ptr<CImage>& primary,
                               std::unique_ptr<CImage>& back) = 0;
    // Shows the image (the flipped back buffer, or the primary of a windowed display).
    virtual bool Show(CImage& image) = 0;
    virtual bool WaitForVerticalBlank() = 0;
};
using CMovieDirectDrawFactory = std::function<std::unique_ptr<CMovieDirectDraw>()>;
// What DirectDrawCreate makes; null restores the host's.
void SetMovieDirectDrawFactory(CMovieDirectDrawFactory factory);
std::unique_ptr<CMovieDirectDraw> CreateHostMovieDirectDraw();

struct CMoviePixelFormat {
    uint32_t bitCount = 0;
    uint32_t bytesPerPixel = 0;
    uint32_t bits[4] = {};
    uint32_t shifts[4] = {};
    uint32_t masks[4] = {};
    bool palettised = false;
};
// False (nothing filled in) for 1, 2 and 4-bit palettes and the palette-to-8 layout.
bool AnalysePixelFormat(const DDPIXELFORMAT& format, CMoviePixelFormat& analysed);

// The display mode for a picture size, before the 640 x 480 fallback.
void ChooseMovieDisplayMode(uint32_t width, uint32_t height, uint32_t& modeWidth,
                            uint32_t& modeHeight);

// The movie player's picture output.
class CMovieDisplay {
public:
    CMovieDisplay() = default;
    CMovieDisplay(const CMovieDisplay&) = delete;
    CMovieDisplay& operator=(const CMovieDisplay&) = delete;
    ~CMovieDisplay() { Release(); }

    void Reset();
    void SetInstance(void* instance);
    void SetPictureSize(uint32_t width, uint32_t height, uint32_t depth);
    // Takes the record of a class registered for the instance: -31 without an instance, -32
    // when the instance has no class of that name.
    int TakeClass(const char* name);
    int AttachWindow(CMovieWindow* window);
    int StoreInWindow(int index, intptr_t value);
    int SetDirectDraw(CMovieDirectDraw* directDraw);
    // The client's surfaces: the primary's format becomes the display's.
    int SetSurfaces(CImage* primary, CImage* back);
    void ClientOwnsCooperativeLevel() { m_bClientLevel = true; }
    int SetPixelFormat(const DDPIXELFORMAT* format);
    int FullScreenSetUp();
    int WindowedSetUp();
    // 15, 16 or 24; 0 for anything else or without a primary.
    uint32_t Depth() const;
    // A system-memory surface of the display's format; null with *code set on failure.
    std::unique_ptr<CImage> CreatePictureSurface(uint32_t width, uint32_t height, int* code);
    int PresentPicture(CImage* surface, uint32_t flags);
    int Flip();
    int WaitVerticalBlank();
    // The window moved or changed size: the display's own window, when not full screen, takes
    // its new client area as the destination.
    void WindowMoved(CMovieWindow* window);
    // Releases what the display made itself, going on past a failure; the first failure's code.
    int Release();

    CMovieWindow* Window() const { return m_pWindow; }
    const CWindowClass& WindowClass() const { return m_Class; }
    CImage* Primary() const { return m_pPrimary; }
    CImage* Back() const { return m_pBack; }
    const CMoviePixelFormat& PixelFormat() const { return m_Format; }
    const CPixelFormat& SurfaceFormat() const { return m_SurfaceFormat; }
    // Destination rectangle: left, top, right, bottom (exclusive). The window's thread moves it
    // while the video thread presents, so it changes and is read under m_DestLock.
    int m_DestLeft = 0, m_DestTop = 0, m_DestRight = 0, m_DestBottom = 0;
    uint32_t m_ModeWidth = 0, m_ModeHeight = 0;

private:
    void SetDestination(int left, int top, int right, int bottom);

    mutable std::mutex m_DestLock;
    void* m_pInstance = nullptr;
    CWindowClass m_Class;
    bool m_bClassKnown = false;
    CMovieWindow* m_pWindow = nullptr;
    std::unique_ptr<CMovieWindow> m_pOwnWindow;
    CMovieDirectDraw* m_pDirectDraw = nullptr;
    std::unique_ptr<CMovieDirectDraw> m_pOwnDirectDraw;
    CImage* m_pPrimary = nullptr;
    CImage* m_pBack = nullptr;
    std::unique_ptr<CImage> m_pOwnPrimary;
    std::unique_ptr<CImage> m_pOwnBack;
    bool m_bClientLevel = false;
    bool m_bOwnLevel = false;
    bool m_bFullScreen = false;
    bool m_bPictureSize = false;
    bool m_bFormatKnown = false;
    uint32_t m_Width = 0, m_Height = 0, m_PictureDepth = 0;
    CMoviePixelFormat m_Format;
    CPixelFormat m_SurfaceFormat;
};

// The procedure of the class the player registers for its own window: the player is found in
// the window's GWL_USERDATA long. Returns the message's result.
intptr_t MovieWindowProc(CMovieWindow& window, uint32_t message, uintptr_t wParam, intptr_t lParam);

} // namespace Tarrok
