#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gfx2d/image.h"

// An image whose pixels, and their mip levels or palette, live in one heap block. Level 0 starts
// 64-byte aligned and each further level follows the one before directly.
class CMemoryImage : public CImage {
public:
    CMemoryImage() = default;
    ~CMemoryImage() override;

    // Locks do not nest: a second Lock before Unlock is refused and changes nothing. A level
    // beyond the chain is refused; a one-level image ignores the level.
    bool Lock(uint32_t level) override;
    void Unlock() override;

    // Frees the old block and allocates the new one (the pixels are not cleared). A negative pitch
    // stores the rows bottom-up. False, leaving the image empty, for a layout that cannot be
    // stored in whole bytes, a pitch narrower than the width, an impossible level count or a
    // failed allocation.
    bool Create(uint32_t width, uint32_t height, const CPixelFormat& format, int32_t pitch,
                uint32_t mipLevels);
    // One level; the palette entries sit directly before the first pixel, with no gap.
    bool CreatePaletted(uint32_t width, uint32_t height, const CPixelFormat& format,
                        uint32_t paletteWidth, uint32_t paletteHeight,
                        const CPixelFormat& paletteFormat);
    void Destroy();

    CImageView& GetPalette() { return m_Palette; }
    const CImageView& GetPalette() const { return m_Palette; }
    // Start of level 0 and size of the block (the 63 spare bytes included).
    uint8_t* GetLevelStart() const { return m_pLevelStart; }
    size_t GetBlockSize() const { return m_BlockSize; }
    // Byte size of a level as the block lays it out.
    size_t GetLevelSize(uint32_t level) const;

    // Largest number of bytes one image may take; anything bigger is refused.
    static constexpr size_t kMaxBlockSize = size_t(1) << 30;

private:
    std::unique_ptr<uint8_t[]> m_pBlock;
    size_t m_BlockSize = 0;
    size_t m_LevelZeroSize = 0;
    uint8_t* m_pLevelStart = nullptr;
    CImageView m_Palette;
    uint8_t* m_pSavedPixels = nullptr;
    uint32_t m_SavedWidth = 0;
    uint32_t m_SavedHeight = 0;
    bool m_LevelLocked = false;
};
