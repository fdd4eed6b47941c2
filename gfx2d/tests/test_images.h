#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx2d/memory_image.h"

inline CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

// Reads and writes pixels of an addressable image by position, whatever the depth.
inline uint32_t GetPixel(const CImage& image, uint32_t x, uint32_t y) {
    const uint8_t* address = image.PixelAddress(int32_t(x), int32_t(y));
    uint32_t value = 0;
    std::memcpy(&value, address, image.BytesPerPixel());
    return value;
}

inline void SetPixel(CImage& image, uint32_t x, uint32_t y, uint32_t value) {
    std::memcpy(image.PixelAddress(int32_t(x), int32_t(y)), &value, image.BytesPerPixel());
}

inline void FillAll(CImage& image, uint32_t value) {
    for (uint32_t y = 0; y < image.m_Height; ++y)
        for (uint32_t x = 0; x < image.m_Width; ++x) SetPixel(image, x, y, value);
}

// Pixels of the whole image, row by row.
inline std::vector<uint32_t> Pixels(const CImage& image) {
    std::vector<uint32_t> result;
    for (uint32_t y = 0; y < image.m_Height; ++y)
        for (uint32_t x = 0; x < image.m_Width; ++x) result.push_back(GetPixel(image, x, y));
    return result;
}
