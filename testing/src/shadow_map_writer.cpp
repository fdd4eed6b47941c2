/*
 * Packs a cell grid into bits where set means lit, then wraps such bits with their dimensions, 36
 * fixed bytes and TgpPack compression.
 */
#include "testing/shadow_map_writer.h"

#include "testing/tgp_writer.h"

std::vector<uint8_t> ShadowMapBits(uint32_t width, uint32_t height,
                                   const std::vector<bool>& shadowed) {
    const uint64_t cells = uint64_t(width) * height;
    std::vector<uint8_t> bytes(static_cast<size_t>(cells / 8), 0);
    // Cells beyond the last whole byte are dropped: 5 by 5 gives 3 bytes, without cell 24. Cells
    // missing from shadowed count as lit.
    for (uint64_t index = 0; index < cells / 8 * 8; ++index) {
        const bool shadow = index < shadowed.size() && shadowed[static_cast<size_t>(index)];
        if (!shadow) bytes[static_cast<size_t>(index / 8)] |= uint8_t(1u << (index % 8));
    }
    return bytes;
}

std::string BuildShadowMap(uint32_t width, uint32_t height, std::span<const uint8_t> bits) {
    std::string out;
    for (uint32_t value : {width, height})
        for (int shift = 0; shift < 32; shift += 8) out += char((value >> shift) & 0xFF);
    for (int i = 0; i < 36; ++i) out += char(0xA0 + i);
    const std::vector<uint8_t> packed = TgpPack(bits);
    out.append(packed.begin(), packed.end());
    return out;
}
