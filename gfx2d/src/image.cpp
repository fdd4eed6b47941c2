/*
 * Records an image's size, format and flags, and ties locking to scope. A CImageLock takes the
 * lock only when the image is not locked yet and gives back just what it took, so locks can nest.
 * CImageView locks trivially, as its pixels are plain memory attached to it.
 */
#include "gfx2d/image.h"

#include <cstdlib>

void CImage::Setup(uint32_t width, uint32_t height, const CPixelFormat& format, int32_t pitch,
                   uint32_t flags, uint32_t mipLevels) {
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_Flags = flags;
    m_MipLevels = mipLevels;
    if (mipLevels > 1 || pitch == 0)
        m_Pitch = static_cast<int32_t>(width);
    else
        m_Pitch = pitch;
    m_pPixels = nullptr;
}

bool CImage::LockAs(uint32_t bits, uint32_t level) {
    m_Flags |= bits & kImageLockMask;
    return Lock(level);
}

CRect CImage::Bounds() const {
    return CRect(0, 0, static_cast<int32_t>(m_Width) - 1, static_cast<int32_t>(m_Height) - 1);
}

CImageLock::CImageLock(CImage& image, uint32_t bits) : m_Image(image) {
    // An outer lock stays in charge: m_Locked is not set here, so this destructor leaves the image
    // locked.
    if (image.IsLocked()) {
        m_Ready = image.m_pPixels != nullptr;
        return;
    }
    if (image.LockAs(bits, 0)) {
        m_Locked = true;
        m_Ready = image.m_pPixels != nullptr;
    } else {
        // Nothing was locked, so nothing may be unlocked later.
        image.m_Flags &= kImageUnlockMask;
    }
}

CImageLock::~CImageLock() {
    if (!m_Locked) return;
    m_Image.m_Flags &= kImageUnlockMask;
    m_Image.Unlock();
}

CImageView::~CImageView() {
    Release();
}

bool CImageView::Lock(uint32_t) {
    return true;
}

void CImageView::Unlock() {}

void CImageView::Attach(uint32_t width, uint32_t height, const CPixelFormat& format, void* pixels) {
    // Must come before Setup, which overwrites the flag and pointer that Release needs to free the
    // old buffer.
    Release();
    Setup(width, height, format, 0, 0, 1);
    m_pPixels = static_cast<uint8_t*>(pixels);
}

void CImageView::Release() {
    if (m_Flags & kImageOwnsPixels) std::free(m_pPixels);
    m_Flags &= ~kImageOwnsPixels;
    m_pPixels = nullptr;
}
