#pragma once

#include "gfx2d/image.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/pixel_format.h"
#include "platform/direct3d_device.h"
#include "platform/exception.h"

#include <cstdint>
#include <memory>

struct CDeviceContext;
using HDC = CDeviceContext*;

// The stand-in of a DirectDraw surface: pixels with their mip chain in memory, shared by the
// images that own or wrap it.
struct CSurfaceObject {
    CMemoryImage memory;
    uint32_t caps = 0;
    // The surface was lost (the display changed under it); Restore gives it back.
    bool lost = false;
    // Locks are refused, as some drivers do for textures in video memory (tests).
    bool refusesLock = false;
    // Restores that fail before one succeeds (tests of a display that cannot be given back).
    int failedRestores = 0;
    // Moves on whenever an unlock or a fill may have changed the pixels, so a Direct3D device
    // knows when to take a texture again.
    uint32_t generation = 0;

    bool Restore() {
        if (failedRestores > 0) {
            --failedRestores;
            return false;
        }
        lost = false;
        return true;
    }
};
using CSurfacePointer = std::shared_ptr<CSurfaceObject>;

// The Direct3D texture interface of a texture surface: the device samples the surface's levels.
class CSurfaceTexture final : public IDirect3DTexture2 {
public:
    explicit CSurfaceTexture(CSurfacePointer surface) : m_pSurface(std::move(surface)) {}
    const CSurfacePointer& GetSurface() const { return m_pSurface; }

private:
    CSurfacePointer m_pSurface;
};

// Surface flags word of CDirectDrawSurface::Initialize.
constexpr uint32_t kSurfaceTexture = 0x1;
constexpr uint32_t kSurfaceSystemMemory = 0x2;
constexpr uint32_t kSurfaceVideoMemory = 0x4;
constexpr uint32_t kSurfaceAgpMemory = 0x8;
constexpr uint32_t kSurfaceManaged = 0x10;
constexpr uint32_t kSurfaceZBuffer = 0x80;
constexpr uint32_t kSurfaceMipChain = 0x100000;
// Image flag: the surface refused a lock when it was made, so locks go through a copy.
constexpr uint32_t kSurfaceLockThroughCopy = 0x01000000;

// The palette of a paletted surface: one row of n entries in "x8b8g8r8" (red, green, blue,
// flags), all zero when made.
class CDirectDrawPalette : public CImage {
public:
    CDirectDrawPalette() = default;
    ~CDirectDrawPalette() override;
    bool Lock(uint32_t level) override;
    void Unlock() override;
    // n is 0 (no palette), 2, 4, 16 or 256; any other count throws a DirectDraw exception.
    void Initialize(uint32_t n);
    void Release();

private:
    std::unique_ptr<uint32_t[]> m_pEntries;
};

// An image whose pixels live in a (stand-in) DirectDraw surface.
class CDirectDrawSurface : public CImage {
public:
    CDirectDrawSurface() = default;
    ~CDirectDrawSurface() override;

    // Locks one mip level: the fields show that level until Unlock. Throws on failure.
    bool Lock(uint32_t level) override;
    void Unlock() override;

    // Makes an owned surface. Does nothing while no DirectDraw object exists.
    void Initialize(uint32_t width, uint32_t height, const CPixelFormat& format, uint32_t flags);
    // Wraps a surface made elsewhere without owning it.
    void Initialize(const CSurfacePointer& surface);
    void Release();
    // Fills the whole surface (or, while locked, the locked level) with a 0xAARRGGBB colour.
    void Clear(uint32_t colour);
    // A device context drawing into this surface; the surface stays locked until ReleaseDC.
    HDC GetDC();
    void ReleaseDC(HDC dc);

    const CSurfacePointer& GetSurface() const { return m_pSurface; }
    // The texture interface of a surface made with the texture flag; null otherwise.
    IDirect3DTexture2* GetTexture() const { return m_pTexture.get(); }
    CDirectDrawPalette& GetPalette() { return m_Palette; }
    uint32_t GetLockedLevel() const { return m_LockedLevel; }

private:
    CSurfacePointer m_pSurface;
    std::unique_ptr<CSurfaceTexture> m_pTexture;
    std::unique_ptr<CMemoryImage> m_pLockCopy;
    bool m_bLocked = false;
    uint32_t m_SavedWidth = 0;
    uint32_t m_SavedHeight = 0;
    uint32_t m_LockedLevel = 0;
    CDirectDrawPalette m_Palette;
    bool m_bLockedForDC = false;
};

// The number of mip levels of a full chain: halvings of the smaller side down to 0.
uint32_t MipLevelCount(uint32_t width, uint32_t height);
// Fills an addressable 16- or 32-bit image with a 0xAARRGGBB colour (8-bit: the low byte).
void FillImage(CImage& image, uint32_t colour);
