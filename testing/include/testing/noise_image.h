#pragma once

#include "gfx2d/memory_image.h"

#include <cstdint>
#include <memory>

// An image of the given named format whose bytes are noise from a fixed seed: the same pixels on
// every run, no two neighbours alike (textures, targets and depth images of benchmarks).
std::unique_ptr<CMemoryImage> MakeNoiseImage(uint32_t width, uint32_t height, uint32_t code,
                                             uint32_t seed = 7);
