/*
 * Fills an image with bytes drawn from a generator started at the given seed, so equal arguments
 * give equal pixels, and returns null when the image cannot be created.
 */
#include "testing/noise_image.h"

#include "gfx2d/pixel_format.h"

#include <random>

std::unique_ptr<CMemoryImage> MakeNoiseImage(uint32_t width, uint32_t height, uint32_t code,
                                             uint32_t seed) {
    auto image = std::make_unique<CMemoryImage>();
    if (!image->Create(width, height, CPixelFormat::FromCode(code), 0, 1)) return nullptr;
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image->Row(int32_t(y));
        for (uint32_t x = 0; x < width * image->BytesPerPixel(); ++x) row[x] = uint8_t(rng());
    }
    return image;
}
