/*
 * Gives a movie its window, its drawing surfaces and the path of a decoded picture to the screen.
 * A caller sets the instance and picture size, attaches a window, supplies or creates the
 * DirectDraw object, then runs FullScreenSetUp or WindowedSetUp. PresentPicture copies a picture
 * to the back buffer, which Flip shows, or without one to the primary, which it shows at once.
 * Objects supplied by the client are borrowed, those made here sit in the m_pOwn members, and
 * Release drops both. Failures are negative codes.
 */
#include "media/movie_display.h"

#include "gfx2d/memory_image.h"
#include "media/movie_player.h"
#include "platform/host.h"
#include "platform/surface.h"
#include "platform/window.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Tarrok {

namespace {

// The stand-in driver's modes.
constexpr uint32_t kHostModes[][2] = {{640, 480}, {800, 600}, {1024, 768}};

// The DirectDraw replacement used when no factory is set: surfaces are memory images and the host
// window is the screen. Cooperative level and vertical blank have nothing to act on here and
// simply succeed.
class CHostMovieDirectDraw final : public CMovieDirectDraw {
public:
    bool SetCooperativeLevel(bool) override { return true; }
    // Accepts the sizes in kHostModes at 15 or 16 bits. The members change only after the display
    // has opened, so a refused mode leaves the size and depth that CreatePrimary uses as they
    // were.
    bool SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel) override {
        if (bitsPerPixel != 15 && bitsPerPixel != 16) return false;
        for (const auto& mode : kHostModes) {
            if (mode[0] != width || mode[1] != height) continue;
            if (!GetHost().OpenDisplay("Tarrok 0.2", int(width), int(height), true)) return false;
            m_Width = width;
            m_Height = height;
            m_Depth = bitsPerPixel;
            return true;
        }
        return false;
    }
    void GetScreenSize(uint32_t& width, uint32_t& height) override {
        width = m_Width;
        height = m_Height;
    }
    bool CreatePrimary(bool flipping, std::unique_ptr<CImage>& primary,
                       std::unique_ptr<CImage>& back) override {
        const CPixelFormat format = CPixelFormat::FromCode(
            m_Depth == 15 ? CPixelFormat::CodeR5G5B5 : CPixelFormat::CodeR5G6B5);
        // New surfaces are black, as the screen is after the mode is set.
        auto make = [&]() -> std::unique_ptr<CImage> {
            auto image = std::make_unique<CMemoryImage>();
            if (!image->Create(m_Width, m_Height, format, 0, 1)) return nullptr;
            FillImage(*image, 0);
            return image;
        };
        primary = make();
        if (flipping) back = make();
        // A missing back buffer is a failure only when flipping was asked for.
        return primary && (!flipping || back);
    }
    bool Show(CImage& image) override {
        CImageLock lock(image, kImageLockRead);
        if (!lock.IsReady() || image.m_Format.m_Bpp != 16) return false;
        return GetHost().Present(reinterpret_cast<const uint16_t*>(image.m_pPixels),
                                 int(image.m_Width), int(image.m_Height), image.m_Pitch,
                                 image.m_Format.GetCode() == CPixelFormat::CodeR5G6B5);
    }
    bool WaitForVerticalBlank() override { return true; }

private:
    // These defaults serve windowed playing, where WindowedSetUp creates the primary without
    // setting a mode.
    uint32_t m_Width = 640;
    uint32_t m_Height = 480;
    uint32_t m_Depth = 16;
};

std::mutex g_FactoryMutex;
CMovieDirectDrawFactory g_Factory;

// The factory runs with the mutex held, so it must not call SetMovieDirectDrawFactory itself.
std::unique_ptr<CMovieDirectDraw> DirectDrawCreate() {
    std::lock_guard lock(g_FactoryMutex);
    return g_Factory ? g_Factory() : CreateHostMovieDirectDraw();
}

// Measures the lowest run of set bits: 0x07E0 gives shift 5 and 6 bits. The early return for 0
// matters, since the first loop would otherwise never meet a set bit.
void AnalyseMask(uint32_t mask, uint32_t& bits, uint32_t& shift) {
    bits = shift = 0;
    if (mask == 0) return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++bits;
    }
}

// The rectangle is clipped to the image, and an empty one clears nothing because its byte count is
// held at 0.
void FillBlack(CImage& image, int left, int top, int right, int bottom) {
    CImageLock lock(image, kImageLockWrite);
    if (!lock.IsReady()) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, int(image.m_Width));
    bottom = std::min(bottom, int(image.m_Height));
    for (int y = top; y < bottom; ++y)
        std::memset(image.PixelAddress(left, y), 0,
                    size_t(std::max(right - left, 0)) * image.BytesPerPixel());
}

} // namespace

void SetMovieDirectDrawFactory(CMovieDirectDrawFactory factory) {
    std::lock_guard lock(g_FactoryMutex);
    g_Factory = std::move(factory);
}

std::unique_ptr<CMovieDirectDraw> CreateHostMovieDirectDraw() {
    return std::make_unique<CHostMovieDirectDraw>();
}

// The 8-bit palette flag is tested first and ignores the masks; other palette formats are refused.
// On failure the caller's result is left untouched.
bool AnalysePixelFormat(const DDPIXELFORMAT& format, CMoviePixelFormat& analysed) {
    if (format.dwFlags & DDPF_PALETTEINDEXED8) {
        analysed = {};
        analysed.bitCount = 8;
        analysed.bytesPerPixel = 1;
        analysed.palettised = true;
        return true;
    }
    if (format.dwFlags & (DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 |
                          DDPF_PALETTEINDEXEDTO8))
        return false;
    CMoviePixelFormat result;
    const uint32_t masks[4] = {format.dwRBitMask, format.dwGBitMask, format.dwBBitMask,
                               (format.dwFlags & DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0u};
    // The depth is the sum of the mask bits, not the size stated in the description, so 5-5-5
    // counts as 15 bits but still takes 2 bytes. Alpha counts only when its flag is set.
    for (int i = 0; i < 4; ++i) {
        result.masks[i] = masks[i];
        AnalyseMask(masks[i], result.bits[i], result.shifts[i]);
        result.bitCount += result.bits[i];
    }
    const uint32_t n = result.bitCount;
    result.bytesPerPixel = n <= 8 ? 1 : n <= 16 ? 2 : n <= 24 ? 3 : n <= 32 ? 4 : n / 8 + 1;
    analysed = result;
    return true;
}

// Picks by width first; height matters only in the 320 and 640 classes. A 640 x 352 picture gets
// 640 x 400 and a 640 x 480 one gets 640 x 480. Widths above 800 all get 1024 x 768.
void ChooseMovieDisplayMode(uint32_t width, uint32_t height, uint32_t& modeWidth,
                            uint32_t& modeHeight) {
    if (width <= 320) {
        modeWidth = 320;
        modeHeight = height <= 200 ? 200 : 240;
    } else if (width <= 400) {
        modeWidth = 400;
        modeHeight = 300;
    } else if (width <= 512) {
        modeWidth = 512;
        modeHeight = 384;
    } else if (width <= 640) {
        modeWidth = 640;
        modeHeight = height <= 400 ? 400 : 480;
    } else if (width <= 800) {
        modeWidth = 800;
        modeHeight = 600;
    } else {
        modeWidth = 1024;
        modeHeight = 768;
    }
}

// Release comes first because it still needs the DirectDraw object and level flags. Unlike Release
// alone, this also forgets the instance and the picture size.
void CMovieDisplay::Reset() {
    Release();
    m_pInstance = nullptr;
    m_Class = CWindowClass();
    m_Class.m_Style = CS_HREDRAW | CS_VREDRAW;
    m_bClassKnown = false;
    m_bPictureSize = false;
    m_Width = m_Height = m_PictureDepth = 0;
}

void CMovieDisplay::SetInstance(void* instance) {
    m_pInstance = instance;
}

// Has to come before AttachWindow, which returns -30 without a size and centres its own window by
// it.
void CMovieDisplay::SetPictureSize(uint32_t width, uint32_t height, uint32_t depth) {
    m_Width = width;
    m_Height = height;
    m_PictureDepth = depth;
    m_bPictureSize = true;
}

int CMovieDisplay::TakeClass(const char* name) {
    if (!m_pInstance) return -31;
    if (!name || !GetWindowClassInfo(m_pInstance, name, m_Class)) return -32;
    m_bClassKnown = true;
    return 0;
}

// Needs the picture size and instance; for a window of its own it also needs a class from
// TakeClass. Either way the window's client area becomes the destination rectangle.
int CMovieDisplay::AttachWindow(CMovieWindow* window) {
    if (!m_bPictureSize) return -30;
    if (!m_pInstance) return -31;
    if (window) {
        // A client window keeps its place and size; its class is read back as the system
        // reads a class name, into 39 characters.
        const std::string name = window->className.substr(0, 38);
        if (name.empty() || !GetWindowClassInfo(m_pInstance, name, m_Class)) return -32;
        m_bClassKnown = true;
        m_pWindow = window;
    } else {
        if (!m_bClassKnown) return -32;
        m_pOwnWindow = std::make_unique<CMovieWindow>();
        m_pWindow = m_pOwnWindow.get();
        m_pWindow->className = m_Class.m_Name;
        m_pWindow->caption = kMovieWindowCaption;
        // Centred on the screen at the picture's size.
        uint32_t screenWidth = 640, screenHeight = 480;
        // A DirectDraw object set earlier supplies the real screen size; otherwise 640 x 480 is
        // assumed. On that screen a 320 x 240 picture is placed at (160, 120).
        if (m_pDirectDraw) m_pDirectDraw->GetScreenSize(screenWidth, screenHeight);
        m_pWindow->clientWidth = int(m_Width);
        m_pWindow->clientHeight = int(m_Height);
        m_pWindow->clientLeft = (int(screenWidth) - int(m_Width)) / 2;
        m_pWindow->clientTop = (int(screenHeight) - int(m_Height)) / 2;
    }
    SetDestination(m_pWindow->clientLeft, m_pWindow->clientTop,
                   m_pWindow->clientLeft + m_pWindow->clientWidth,
                   m_pWindow->clientTop + m_pWindow->clientHeight);
    return 0;
}

void CMovieDisplay::SetDestination(int left, int top, int right, int bottom) {
    // PresentPicture copies the four edges under the same lock, so a move on another thread cannot
    // hand it a half-changed rectangle.
    std::lock_guard lock(m_DestLock);
    m_DestLeft = left;
    m_DestTop = top;
    m_DestRight = right;
    m_DestBottom = bottom;
}

// Follows only the window made here. Full screen is left out because its destination must remain
// the whole back buffer.
void CMovieDisplay::WindowMoved(CMovieWindow* window) {
    if (!window || window != m_pOwnWindow.get() || m_bFullScreen) return;
    SetDestination(window->clientLeft, window->clientTop, window->clientLeft + window->clientWidth,
                   window->clientTop + window->clientHeight);
}

int CMovieDisplay::StoreInWindow(int index, intptr_t value) {
    if (!m_pWindow) return -24;
    // GWL_USERDATA is a negative index, so it is handled before the range check that refuses
    // negatives.
    if (index == GWL_USERDATA) {
        if (m_pWindow->refusesLongs) return -37;
        m_pWindow->userData = value;
        return 0;
    }
    const int extraBytes = std::min(m_Class.m_WindowExtraBytes, int(sizeof m_pWindow->extra));
    // Slots are 4 bytes apart by index, though each holds a whole intptr_t. With 8 extra bytes the
    // indices 0 and 4 pass; with fewer than 4 bytes the limit is negative and none does.
    if (index < 0 || index % 4 != 0 || index > extraBytes - 4) return -36;
    if (m_pWindow->refusesLongs) return -37;
    m_pWindow->extra[index / 4] = value;
    return 0;
}

// A client object is borrowed. Null asks for one made here, which m_pOwnDirectDraw keeps alive
// until Release or a later replacement.
int CMovieDisplay::SetDirectDraw(CMovieDirectDraw* directDraw) {
    if (directDraw) {
        m_pDirectDraw = directDraw;
        return 0;
    }
    m_pOwnDirectDraw = DirectDrawCreate();
    m_pDirectDraw = m_pOwnDirectDraw.get();
    return m_pDirectDraw ? 0 : -23;
}

// A back buffer given without a primary is ignored, and passing neither is not an error.
int CMovieDisplay::SetSurfaces(CImage* primary, CImage* back) {
    if (!primary) return 0;
    m_pPrimary = primary;
    if (back) m_pBack = back;
    return 0;
}

// A given description wins over the primary's format. With neither, it returns 0 but leaves
// m_bFormatKnown unset, so set-up can try again once a primary exists.
int CMovieDisplay::SetPixelFormat(const DDPIXELFORMAT* format) {
    DDPIXELFORMAT description;
    if (format) {
        description = *format;
    } else if (m_pPrimary) {
        description = ToDDPixelFormat(m_pPrimary->m_Format);
    } else {
        return 0;
    }
    if (!AnalysePixelFormat(description, m_Format)) return -23;
    m_SurfaceFormat = FromDDPixelFormat(description);
    m_bFormatKnown = true;
    return 0;
}

// The order matters: cooperative level, then display mode, then surfaces, since the primary takes
// its size and depth from the mode. The pixel format and destination are read from the finished
// surfaces.
int CMovieDisplay::FullScreenSetUp() {
    if (!m_pDirectDraw) return -33;
    if (!m_pWindow) return -24;
    m_bFullScreen = true;
    // A client that brought its own primary or level keeps control of both, so neither the level
    // nor the mode is changed for it.
    if (!m_pPrimary && !m_bClientLevel && !m_bOwnLevel) {
        if (!m_pDirectDraw->SetCooperativeLevel(true)) return -23;
        m_bOwnLevel = true;
    }
    if (m_bOwnLevel) {
        ChooseMovieDisplayMode(m_Width, m_Height, m_ModeWidth, m_ModeHeight);
        if (!m_pDirectDraw->SetDisplayMode(m_ModeWidth, m_ModeHeight, m_PictureDepth)) {
            // A refused mode gets one more try at 640 x 480: a 512 x 300 picture asks for 512 x
            // 384, which the host driver does not offer, and falls back. A refused 640-wide mode
            // ends here.
            if (m_ModeWidth == 640) return -23;
            m_ModeWidth = 640;
            m_ModeHeight = 480;
            if (!m_pDirectDraw->SetDisplayMode(640, 480, m_PictureDepth)) return -23;
        }
    }
    if (!m_pPrimary) {
        if (!m_pDirectDraw->CreatePrimary(true, m_pOwnPrimary, m_pOwnBack) || !m_pOwnBack)
            return -23;
        m_pPrimary = m_pOwnPrimary.get();
    }
    // A client primary without a back buffer of its own is the surface the client flips.
    if (!m_pBack) m_pBack = m_pOwnBack ? m_pOwnBack.get() : m_pPrimary;
    // A format the client set earlier is kept.
    if (!m_bFormatKnown) {
        if (int code = SetPixelFormat(nullptr)) return code;
    }
    SetDestination(0, 0, int(m_pBack->m_Width), int(m_pBack->m_Height));
    return 0;
}

// Creates no back buffer, so PresentPicture draws straight to the primary and shows it unless the
// client supplied one.
int CMovieDisplay::WindowedSetUp() {
    if (!m_pDirectDraw) return -33;
    if (!m_pWindow) return -24;
    if (!m_pPrimary) {
        if (!m_bClientLevel && !m_bOwnLevel) {
            if (!m_pDirectDraw->SetCooperativeLevel(false)) return -23;
            m_bOwnLevel = true;
        }
        std::unique_ptr<CImage> unused;
        if (!m_pDirectDraw->CreatePrimary(false, m_pOwnPrimary, unused)) return -23;
        m_pPrimary = m_pOwnPrimary.get();
    }
    {
        // Held through the fill, so that the rectangle cannot move while it is being cleared.
        std::lock_guard lock(m_DestLock);
        FillBlack(*m_pPrimary, m_DestLeft, m_DestTop, m_DestRight, m_DestBottom);
    }
    return SetPixelFormat(nullptr);
}

// Gives 0 until there is a primary and a DirectDraw object, and for depths other than 15, 16 and
// 24, which are the ones the decoder libraries take.
uint32_t CMovieDisplay::Depth() const {
    if (!m_pPrimary || !m_pDirectDraw) return 0;
    const uint32_t bits = m_Format.bitCount;
    return bits == 15 || bits == 16 || bits == 24 ? bits : 0;
}

// Call it after the pixel format is set: the picture shares the screen's format, which lets
// BlitPicture copy rows as raw bytes.
std::unique_ptr<CImage> CMovieDisplay::CreatePictureSurface(uint32_t width, uint32_t height,
                                                            int* code) {
    auto surface = std::make_unique<CMemoryImage>();
    if (!surface->Create(width, height, m_SurfaceFormat, 0, 1)) {
        if (code) *code = -23;
        return nullptr;
    }
    if (code) *code = 0;
    return surface;
}

namespace {
// Copies the picture with its top left corner at (x, y), clipped to the target.
bool BlitPicture(CImage& target, CImage& picture, int x, int y) {
    CImageLock targetLock(target, kImageLockWrite);
    CImageLock pictureLock(picture, kImageLockRead);
    if (!targetLock.IsReady() || !pictureLock.IsReady()) return false;
    if (target.BytesPerPixel() != picture.BytesPerPixel()) return false;
    // With x = -10 the copy starts at target column 0 and picture column 10, so what lies off the
    // left edge is skipped. The right and bottom edges are cut the same way.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + int(picture.m_Width), int(target.m_Width));
    const int bottom = std::min(y + int(picture.m_Height), int(target.m_Height));
    // A picture wholly outside the target is a success with nothing to draw.
    if (right <= left) return true;
    for (int row = top; row < bottom; ++row)
        std::memcpy(target.PixelAddress(left, row), picture.PixelAddress(left - x, row - y),
                    size_t(right - left) * target.BytesPerPixel());
    return true;
}
} // namespace

int CMovieDisplay::PresentPicture(CImage* surface, uint32_t /*flags*/) {
    if (!surface) return -6;
    int left, top, right, bottom;
    {
        // The lock covers only the copy of the edges, so a slow blit does not hold up
        // SetDestination.
        std::lock_guard lock(m_DestLock);
        left = m_DestLeft;
        top = m_DestTop;
        right = m_DestRight;
        bottom = m_DestBottom;
    }
    if (m_pBack) {
        // Centres the picture in the destination: 640 x 352 on a 640 x 480 back buffer starts at y
        // = (480 - 352) / 2 = 64. Nothing is visible until Flip.
        const int x = left + (right - left - int(m_Width)) / 2;
        const int y = top + (bottom - top - int(m_Height)) / 2;
        return BlitPicture(*m_pBack, *surface, x, y) ? 0 : -23;
    }
    if (!m_pPrimary) return -6;
    if (!BlitPicture(*m_pPrimary, *surface, left, top)) return -23;
    // A windowed primary is what the screen shows.
    return m_pDirectDraw && m_pDirectDraw->Show(*m_pPrimary) ? 0 : -23;
}

// Without a back buffer there is nothing left to do, because PresentPicture has already shown the
// primary.
int CMovieDisplay::Flip() {
    if (!m_pBack) return 0;
    return m_pDirectDraw && m_pDirectDraw->Show(*m_pBack) ? 0 : -23;
}

int CMovieDisplay::WaitVerticalBlank() {
    return m_pDirectDraw && m_pDirectDraw->WaitForVerticalBlank() ? 0 : -23;
}

// Surfaces go before the DirectDraw object that made them, and the level is given back while that
// object still exists. A failure there is remembered, but the rest is released all the same. The
// picture size and instance stay, while the window class has to be taken again.
int CMovieDisplay::Release() {
    int first = 0;
    m_pOwnBack.reset();
    m_pOwnPrimary.reset();
    if (m_bOwnLevel && m_pDirectDraw && !m_pDirectDraw->SetCooperativeLevel(false)) first = -23;
    m_pOwnDirectDraw.reset();
    m_pOwnWindow.reset();
    m_pDirectDraw = nullptr;
    m_pWindow = nullptr;
    m_pPrimary = m_pBack = nullptr;
    m_bClientLevel = m_bOwnLevel = m_bFullScreen = m_bFormatKnown = false;
    m_Format = {};
    m_SurfaceFormat = {};
    m_ModeWidth = m_ModeHeight = 0;
    m_bClassKnown = false;
    return first;
}

// Reads userData as a CMoviePlayer pointer, so that slot must hold one or null; with null,
// messages are still answered but no player is told.
intptr_t MovieWindowProc(CMovieWindow& window, uint32_t message, uintptr_t wParam, intptr_t) {
    constexpr uintptr_t kEscape = 0x1B;
    auto* player = reinterpret_cast<CMoviePlayer*>(window.userData);
    switch (message) {
    case WM_DESTROY:
        PostWindowMessage(WM_QUIT);
        return 0;
    case WM_MOVE:
    case WM_SIZE:
        // The cursor is hidden again here and on WM_SETCURSOR, since a move or resize may bring it
        // back.
        GetHost().SetCursorVisible(false);
        if (player) player->Display().WindowMoved(&window);
        return 0;
    case WM_CLOSE:
        // The player is stopped before WM_QUIT is posted, so it has been told to stop by the time
        // the message loop sees the end.
        if (player) player->Stop();
        PostWindowMessage(WM_QUIT);
        return 0;
    case WM_SETCURSOR:
        GetHost().SetCursorVisible(false);
        // A nonzero answer tells the system that the cursor has been dealt with, which keeps it
        // from setting the class cursor.
        return 1;
    case WM_KEYDOWN:
        if (wParam == kEscape && player) player->Stop();
        return 0;
    default:
        return 0;
    }
}

} // namespace Tarrok
