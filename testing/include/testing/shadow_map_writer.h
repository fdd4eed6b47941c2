#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The bits of a W x H shadow map, row by row (cell u of row v is bit W * v + u, least
// significant first in little-endian 32-bit words), W x H / 8 bytes of them as the map stores
// them. Shadowed cells are clear bits.
std::vector<uint8_t> ShadowMapBits(uint32_t width, uint32_t height,
                                   const std::vector<bool>& shadowed);

// A whole ".smc" file: W, H, the 36 reserved bytes (a fixed pattern), then the bytes packed as
// TGP data.
std::string BuildShadowMap(uint32_t width, uint32_t height, std::span<const uint8_t> bits);
