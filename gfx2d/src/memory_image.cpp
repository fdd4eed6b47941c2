/*
 * Keeps an image's pixels in a single heap block owned by the object, holding either a chain of
 * mip levels or a palette followed by the pixels. Both creating calls first empty the object, then
 * check the sizes, and a failure leaves it empty. Locking swaps the pixel pointer, size and pitch
 * for those of the chosen level, and unlocking puts the saved values back, so one lock can be held
 * at a time.
 */
#include "gfx2d/memory_image.h"

#include <cstdlib>
#include <new>

namespace {

// A pixel layout that a block can hold: whole bytes per pixel.
bool StorableFormat(const CPixelFormat& format) {
    return format.m_Bpp == 8 || format.m_Bpp == 16 || format.m_Bpp == 24 || format.m_Bpp == 32;
}

} // namespace

CMemoryImage::~CMemoryImage() {
    Destroy();
}

void CMemoryImage::Destroy() {
    m_pBlock.reset();
    m_BlockSize = 0;
    m_LevelZeroSize = 0;
    m_pLevelStart = nullptr;
    // After CreatePaletted the palette points into the block just released, so it has to be
    // detached too.
    m_Palette.Attach(0, 0, CPixelFormat(), nullptr);
    m_pSavedPixels = nullptr;
    m_SavedWidth = 0;
    m_SavedHeight = 0;
    m_LevelLocked = false;
    Setup(0, 0, CPixelFormat(), 0, 0, 0);
}

size_t CMemoryImage::GetLevelSize(uint32_t level) const {
    // Each level takes a quarter of the bytes of the one before: 4096, 1024, 256. Stopping at
    // level 32 keeps the shift below 64 bits.
    if (level >= m_MipLevels || level >= 32) return 0;
    return m_LevelZeroSize >> (2 * level);
}

bool CMemoryImage::Create(uint32_t width, uint32_t height, const CPixelFormat& format,
                          int32_t pitch, uint32_t mipLevels) {
    Destroy();
    if (!StorableFormat(format) || mipLevels == 0 || mipLevels > 32) return false;
    // The pitch sets the row length only for a single level. A pitch of -80 with a width of 64
    // stores 80 pixels per row.
    const int64_t rowPixels =
        pitch == 0 || mipLevels > 1 ? int64_t(width) : (pitch < 0 ? -int64_t(pitch) : pitch);
    if (rowPixels < int64_t(width)) return false;
    const uint64_t levelZero = uint64_t(rowPixels) * (format.m_Bpp / 8) * height;
    if (levelZero > kMaxBlockSize) return false;

    Setup(width, height, format, pitch, kImageOwnsPixels, mipLevels);
    size_t total = 0;
    size_t size = static_cast<size_t>(levelZero);
    for (uint32_t level = 0; level < mipLevels; ++level, size /= 4) total += size;
    total += 63;
    m_pBlock.reset(new (std::nothrow) uint8_t[total]);
    if (!m_pBlock) {
        Destroy();
        return false;
    }
    m_BlockSize = total;
    m_LevelZeroSize = static_cast<size_t>(levelZero);
    const uintptr_t address = reinterpret_cast<uintptr_t>(m_pBlock.get());
    // The 63 spare bytes leave room to round the start up to a multiple of 64: an address with
    // remainder 16 moves on by 48.
    m_pLevelStart = m_pBlock.get() + ((64 - address % 64) % 64);
    m_pPixels = m_pLevelStart;
    // With a negative pitch the rows run backwards in memory, so row 0 is the last one stored.
    if (m_Pitch < 0 && height > 0) m_pPixels -= static_cast<ptrdiff_t>(height - 1) * RowStep();
    return true;
}

bool CMemoryImage::CreatePaletted(uint32_t width, uint32_t height, const CPixelFormat& format,
                                  uint32_t paletteWidth, uint32_t paletteHeight,
                                  const CPixelFormat& paletteFormat) {
    Destroy();
    if (!StorableFormat(format) || !StorableFormat(paletteFormat)) return false;
    const uint64_t pixelBytes = uint64_t(format.m_Bpp / 8) * width * height;
    const uint64_t paletteBytes = uint64_t(paletteFormat.m_Bpp / 8) * paletteWidth * paletteHeight;
    if (pixelBytes > kMaxBlockSize || paletteBytes > kMaxBlockSize) return false;
    const size_t total = static_cast<size_t>(pixelBytes + paletteBytes);
    m_pBlock.reset(new (std::nothrow) uint8_t[total == 0 ? 1 : total]);
    if (!m_pBlock) return false;
    Setup(width, height, format, 0, kImageOwnsPixels, 1);
    m_BlockSize = total;
    m_LevelZeroSize = static_cast<size_t>(pixelBytes);
    // The palette comes first: 256 entries of 4 bytes put the first pixel at offset 1024.
    m_Palette.Attach(paletteWidth, paletteHeight, paletteFormat, m_pBlock.get());
    m_pLevelStart = m_pBlock.get() + paletteBytes;
    m_pPixels = m_pLevelStart;
    return true;
}

bool CMemoryImage::Lock(uint32_t level) {
    if (m_LevelLocked) return false;
    if (m_MipLevels > 1 && level >= m_MipLevels) return false;
    m_pSavedPixels = m_pPixels;
    m_SavedWidth = m_Width;
    m_SavedHeight = m_Height;
    m_LevelLocked = true;
    if (m_MipLevels <= 1 || level == 0) return true;
    size_t offset = 0;
    // For 64 x 64 pixels of 4 bytes, level 2 starts at 16384 + 4096 = 20480 and measures 16 x 16.
    for (uint32_t n = 0; n < level; ++n) offset += GetLevelSize(n);
    m_pPixels = m_pLevelStart + offset;
    m_Width >>= level;
    m_Height >>= level;
    m_Pitch = static_cast<int32_t>(m_Width);
    return true;
}

void CMemoryImage::Unlock() {
    if (!m_LevelLocked) return;
    m_LevelLocked = false;
    m_pPixels = m_pSavedPixels;
    m_Width = m_SavedWidth;
    m_Height = m_SavedHeight;
    // A single level may have a padded or negative pitch, which Lock left alone and which must not
    // be replaced by the width.
    if (m_MipLevels > 1) m_Pitch = static_cast<int32_t>(m_Width);
}
