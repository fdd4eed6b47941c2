#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx2d/pixel_format.h"
#include "gfx2d/rect.h"

// Flag bits of every image. The low bits belong to the derived class.
constexpr uint32_t kImageOwnsPixels = 0x40000000;
constexpr uint32_t kImageLockRead = 0x10000000;
constexpr uint32_t kImageLockWrite = 0x20000000;
// Set with the write bit by a routine that reads back what it writes.
constexpr uint32_t kImageLockReadBack = 0x80000000;
// Any of these set: the image is locked.
constexpr uint32_t kImageLockMask = 0xB0000000;
// Clears the lock-state bits and keeps the rest.
constexpr uint32_t kImageUnlockMask = 0x4FFFFFFF;

// A rectangle of pixels in a CPixelFormat, with an optional chain of mip levels. The fields show
// the level that is locked; pitch is in pixels and negative for rows stored bottom-up.
class CImage {
public:
    CImage() = default;
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    virtual ~CImage() = default;

    // Makes mip level `level` addressable through the fields; false when it could not.
    virtual bool Lock(uint32_t level) = 0;
    virtual void Unlock() = 0;

    // Stores the description; the pixel address becomes null. Pitch 0 means the width, and with
    // more than one level the pitch is always the width.
    void Setup(uint32_t width, uint32_t height, const CPixelFormat& format, int32_t pitch,
               uint32_t flags, uint32_t mipLevels);
    // ORs the lock-state part of `bits` into the flags, then locks the level. The caller clears
    // the bits again (flags AND kImageUnlockMask) before Unlock.
    bool LockAs(uint32_t bits, uint32_t level);

    bool IsLocked() const { return (m_Flags & kImageLockMask) != 0; }
    uint32_t BytesPerPixel() const { return m_Format.m_Bpp / 8; }
    // Bytes from one row to the next (negative for bottom-up rows).
    ptrdiff_t RowStep() const {
        return static_cast<ptrdiff_t>(m_Pitch) * static_cast<ptrdiff_t>(BytesPerPixel());
    }
    uint8_t* Row(int32_t y) const { return m_pPixels + static_cast<ptrdiff_t>(y) * RowStep(); }
    uint8_t* PixelAddress(int32_t x, int32_t y) const {
        return Row(y) + static_cast<ptrdiff_t>(x) * BytesPerPixel();
    }
    // {0, height-1, width-1, 0}.
    CRect Bounds() const;

    uint32_t m_Flags = 0;
    uint32_t m_MipLevels = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    int32_t m_Pitch = 0;
    uint8_t* m_pPixels = nullptr;
    CPixelFormat m_Format;
};

// The lock protocol of the image routines: locks only an image that no lock-state bit marks,
// remembers it, and unlocks only what it locked.
class CImageLock {
public:
    CImageLock(CImage& image, uint32_t bits);
    CImageLock(const CImageLock&) = delete;
    CImageLock& operator=(const CImageLock&) = delete;
    ~CImageLock();

    // The pixels are addressable: locked here, or already locked by the caller.
    bool IsReady() const { return m_Ready; }

private:
    CImage& m_Image;
    bool m_Locked = false;
    bool m_Ready = false;
};

// A view over pixels held elsewhere; Lock and Unlock do nothing.
class CImageView : public CImage {
public:
    CImageView() = default;
    // Frees the pixels only when the owning flag is set (memory from std::malloc).
    ~CImageView() override;

    bool Lock(uint32_t level) override;
    void Unlock() override;

    // A one-level, not-owning view whose pitch is its width.
    void Attach(uint32_t width, uint32_t height, const CPixelFormat& format, void* pixels);

private:
    void Release();
};
