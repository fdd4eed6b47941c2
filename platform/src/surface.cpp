/*
 * Keeps DirectDraw surfaces and palettes as images in ordinary memory. A surface's pixels belong
 * to a shared CSurfaceObject, and the image fields of CDirectDrawSurface only mirror them:
 * Initialize points the fields at the memory, Lock turns them to one mip level or to a copy of it,
 * and Unlock writes the copy back and restores them. Unlock and Clear raise the generation count
 * that goes with the shared pixels. GetDC and ReleaseDC wrap the same lock for drawing through a
 * device context.
 */
#include "platform/surface.h"

#include "platform/directx.h"
#include "platform/exception.h"
#include "platform/gdi.h"

#include <cstring>

// Halves the smaller side until it reaches 0: 256 x 64 counts 64, 32, 16, 8, 4, 2, 1 and has 7
// levels. An empty size still gives 1.
uint32_t MipLevelCount(uint32_t width, uint32_t height) {
    uint32_t side = width < height ? width : height;
    uint32_t count = 0;
    while (side) {
        ++count;
        side >>= 1;
    }
    return count ? count : 1;
}

void FillImage(CImage& image, uint32_t colour) {
    if (!image.m_pPixels) return;
    // The colour is converted once, as every pixel gets the same value; the switch then stores its
    // low bytes, least significant first for 24 bits.
    const uint32_t pixel = CPixelFormat::ColorToPixel(image.m_Format, colour);
    const uint32_t bytes = image.BytesPerPixel();
    for (uint32_t y = 0; y < image.m_Height; ++y) {
        uint8_t* row = image.Row(static_cast<int32_t>(y));
        for (uint32_t x = 0; x < image.m_Width; ++x) {
            uint8_t* p = row + static_cast<size_t>(x) * bytes;
            switch (bytes) {
            case 1:
                *p = static_cast<uint8_t>(pixel);
                break;
            case 2: {
                const uint16_t value = static_cast<uint16_t>(pixel);
                std::memcpy(p, &value, 2);
                break;
            }
            case 3:
                p[0] = static_cast<uint8_t>(pixel);
                p[1] = static_cast<uint8_t>(pixel >> 8);
                p[2] = static_cast<uint8_t>(pixel >> 16);
                break;
            case 4:
                std::memcpy(p, &pixel, 4);
                break;
            default:
                return;
            }
        }
    }
}

CDirectDrawPalette::~CDirectDrawPalette() {
    Release();
}

bool CDirectDrawPalette::Lock(uint32_t) {
    return true;
}

// The stand-in palette is the entry memory itself: nothing to upload.
void CDirectDrawPalette::Unlock() {}

// Calling it again drops the old entries, and 0 leaves the palette released. The entries are
// described as an image n pixels wide and one high, whose pixels are the entry memory itself.
void CDirectDrawPalette::Initialize(uint32_t n) {
    Release();
    if (n == 0) return;
    if (n != 2 && n != 4 && n != 16 && n != 256)
        DirectDrawError("CDirectDrawPalette::Initialize", static_cast<HRESULT>(n));
    Setup(n, 1, CPixelFormat::FromCode(151), 0, 0, 1);
    m_pEntries = std::make_unique<uint32_t[]>(n); // cleared, so no stale entries are shown
    m_pPixels = reinterpret_cast<uint8_t*>(m_pEntries.get());
}

void CDirectDrawPalette::Release() {
    m_pEntries.reset();
    m_pPixels = nullptr;
    m_Pitch = 0;
    m_Flags = 0;
}

CDirectDrawSurface::~CDirectDrawSurface() {
    Release();
}

// The unlock comes first, while the surface and the flags it reads are still there: it carries a
// lock copy back into pixels that others may share. The flags are cleared last because they decide
// whether the palette is released.
void CDirectDrawSurface::Release() {
    if (m_pSurface && m_bLocked) Unlock();
    if (m_Flags & kImageOwnsPixels) m_Palette.Release();
    m_pTexture.reset();
    m_pSurface.reset();
    m_pLockCopy.reset();
    m_bLocked = false;
    m_pPixels = nullptr;
    m_Pitch = 0;
    m_Flags = 0;
}

void CDirectDrawSurface::Initialize(uint32_t width, uint32_t height, const CPixelFormat& format,
                                    uint32_t flags) {
    Release();
    // Without DirectDraw the surface stays released, with no error raised here; a later Lock
    // raises one.
    if (!CDirectDraw::IsCreated()) return;
    const bool texture = (flags & kSurfaceTexture) != 0;
    const uint32_t levels =
        texture && (flags & kSurfaceMipChain) ? MipLevelCount(width, height) : 1;
    auto surface = std::make_shared<CSurfaceObject>();
    // The size is tested before Create is tried, and the error code tells the two causes apart.
    // The lines below use the memory without another check, so they rely on DirectDrawError not
    // returning.
    if (width == 0 || height == 0 || !surface->memory.Create(width, height, format, 0, levels)) {
        DirectDrawError("CDirectDrawSurface::Initialize",
                        width == 0 || height == 0 ? HOSTERR_INVALIDSIZE : HOSTERR_OUTOFMEMORY);
    }
    surface->caps = flags;
    surface->refusesLock = CDirectDraw::TexturesRefuseLocks() && texture;
    m_pSurface = std::move(surface);
    const CMemoryImage& memory = m_pSurface->memory;
    Setup(memory.m_Width, memory.m_Height, memory.m_Format, memory.m_Pitch,
          (flags & 0x0FFFFFFF) | kImageOwnsPixels, levels);
    m_pPixels = memory.m_pPixels;
    // One entry for each value a pixel can hold: 16 for 4 bits, 256 for 8.
    if (format.HasFlag(CPixelFormat::Paletted) && format.m_Bpp <= 8)
        m_Palette.Initialize(1u << format.m_Bpp);
    // The trial lock: a texture that refuses it is locked through a copy from then on.
    if (texture && m_pSurface->refusesLock) m_Flags |= kSurfaceLockThroughCopy;
    if (texture) m_pTexture = std::make_unique<CSurfaceTexture>(m_pSurface);
}

// Shares an existing surface. With flags of 0 it counts as no texture, so Lock uses level 0
// without a copy, and Release leaves the palette alone.
void CDirectDrawSurface::Initialize(const CSurfacePointer& surface) {
    Release();
    if (!surface) DirectDrawError("CDirectDrawSurface::Initialize", HOSTERR_NODIRECTDRAW);
    m_pSurface = surface;
    const CMemoryImage& memory = surface->memory;
    Setup(memory.m_Width, memory.m_Height, memory.m_Format, memory.m_Pitch, 0, 1);
    m_pPixels = memory.m_pPixels;
}

bool CDirectDrawSurface::Lock(uint32_t level) {
    if (!m_pSurface) DirectDrawError("CDirectDrawSurface::Lock", HOSTERR_NODIRECTDRAW);
    if (m_bLocked) DirectDrawError("CDirectDrawSurface::Lock", HOSTERR_NOTLOCKED);
    CMemoryImage& memory = m_pSurface->memory;
    if (!(m_Flags & kSurfaceTexture)) level = 0;
    if (!memory.Lock(level)) DirectDrawError("CDirectDrawSurface::Lock", HOSTERR_INVALIDSIZE);
    // The fields show the size of the locked level until Unlock, which puts these saved values
    // back.
    m_SavedWidth = m_Width;
    m_SavedHeight = m_Height;
    m_LockedLevel = level;
    m_bLocked = true;
    if (m_Flags & kSurfaceLockThroughCopy) {
        // The copy starts as the level holds it, so a read-modify-write loses nothing.
        m_pLockCopy = std::make_unique<CMemoryImage>();
        // The lock is already taken here, so a failure has to undo it before the error is raised.
        if (!m_pLockCopy->Create(memory.m_Width, memory.m_Height, memory.m_Format, 0, 1)) {
            memory.Unlock();
            m_bLocked = false;
            m_pLockCopy.reset();
            DirectDrawError("CDirectDrawSurface::Lock", HOSTERR_OUTOFMEMORY);
        }
        // Copied row by row, because the pitch of the copy need not be that of the level.
        for (uint32_t y = 0; y < memory.m_Height; ++y)
            std::memcpy(m_pLockCopy->Row(static_cast<int32_t>(y)),
                        memory.Row(static_cast<int32_t>(y)),
                        static_cast<size_t>(memory.m_Width) * memory.BytesPerPixel());
        m_pPixels = m_pLockCopy->m_pPixels;
        m_Pitch = m_pLockCopy->m_Pitch;
    } else {
        m_pPixels = memory.m_pPixels;
        m_Pitch = memory.m_Pitch;
    }
    m_Width = memory.m_Width;
    m_Height = memory.m_Height;
    return true;
}

void CDirectDrawSurface::Unlock() {
    // Unlocking an unlocked surface does nothing.
    if (!m_bLocked || !m_pSurface) return;
    CMemoryImage& memory = m_pSurface->memory;
    // The copy goes back before memory.Unlock, while memory still describes the locked level.
    if (m_pLockCopy) {
        for (uint32_t y = 0; y < memory.m_Height; ++y)
            std::memcpy(memory.Row(static_cast<int32_t>(y)),
                        m_pLockCopy->Row(static_cast<int32_t>(y)),
                        static_cast<size_t>(memory.m_Width) * memory.BytesPerPixel());
        m_pLockCopy.reset();
    }
    memory.Unlock();
    // Raised by every unlock, even after a lock that only read.
    ++m_pSurface->generation;
    m_bLocked = false;
    m_Width = m_SavedWidth;
    m_Height = m_SavedHeight;
    m_Pitch = memory.m_Pitch;
    m_pPixels = memory.m_pPixels;
}

void CDirectDrawSurface::Clear(uint32_t colour) {
    if (!m_pSurface) return;
    ++m_pSurface->generation;
    // While locked, the fields may point at a copy, and filling the memory instead would be undone
    // when Unlock writes that copy back.
    if (IsLocked() || m_bLocked) {
        FillImage(*this, colour);
        return;
    }
    FillImage(m_pSurface->memory, colour);
}

HDC CDirectDrawSurface::GetDC() {
    if (!m_pSurface) DirectDrawError("CDirectDrawSurface::GetDC", HOSTERR_NODIRECTDRAW);
    // Remembers whether this call takes the lock, so that ReleaseDC leaves a lock the caller
    // already held.
    m_bLockedForDC = !m_bLocked;
    // Held with the image's lock bits, so that what draws through the context finds the surface
    // locked already instead of locking it a second time.
    if (m_bLockedForDC) LockAs(kImageLockRead | kImageLockWrite, 0);
    return GdiCreateImageDC(this);
}

void CDirectDrawSurface::ReleaseDC(HDC dc) {
    // The context goes first, while the pixels it draws on are still locked.
    GdiDeleteDC(dc);
    if (m_bLockedForDC) {
        m_Flags &= kImageUnlockMask;
        Unlock();
    }
    m_bLockedForDC = false;
}
