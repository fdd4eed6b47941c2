/*
 * Builds a pyramid of depth ranges over a square 16-bit depth image, halving the side at each
 * level until it reaches 1 or the level limit. Level 0 is the image itself, and each texel above
 * it packs the maximum and minimum of the four texels below. The result points into the builder's
 * own storage, so it is usable while the builder lives and until the next Build, which must be run
 * again after depths change.
 */
#include "testing/depth_pyramid_builder.h"

#include <algorithm>

CDepthPyramidBuilder::CDepthPyramidBuilder(int size, uint16_t fill)
    : m_Size(size), m_Level0(size_t(size) * size_t(size), fill) {}

const CDepthPyramid& CDepthPyramidBuilder::Build() {
    m_Levels.clear();
    m_Pyramid = CDepthPyramid{};
    m_Pyramid.lastX = m_Pyramid.lastY = float(m_Size - 1);
    int shift = 0;
    while ((1 << shift) < m_Size) ++shift;
    m_Pyramid.levels[0] = {m_Level0.data(), m_Size, uint8_t(shift)};
    m_Pyramid.levelCount = 1;
    for (int size = m_Size / 2, l = 1; size >= 1 && l < CDepthPyramid::kMaxLevels; size /= 2, ++l) {
        std::vector<uint32_t> level(size_t(size) * size_t(size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                uint32_t hi = 0, lo = 0xFFFF;
                for (int k = 0; k < 4; ++k) {
                    // The bits of k pick the column and row inside the 2x2 block. The source row
                    // length is taken as 2 * size, which matches the level below when each halving
                    // is exact, so the side should be a power of two.
                    const int sx = 2 * x + (k & 1), sy = 2 * y + (k >> 1);
                    uint32_t vmax, vmin;
                    if (l == 1) {
                        vmax = vmin = At(sx, sy);
                    } else {
                        const uint32_t t =
                            m_Levels.back()[size_t(sy) * size_t(2 * size) + size_t(sx)];
                        vmax = t & 0xFFFF;
                        vmin = ~(t >> 16) & 0xFFFF;
                    }
                    hi = std::max(hi, vmax);
                    lo = std::min(lo, vmin);
                }
                // The low half holds the maximum and the high half the inverted minimum. Depths
                // 10, 20, 30 and 40 give 40 | (0xFFF5 << 16) = 0xFFF50028, and inverting 0xFFF5
                // gives back 10.
                level[size_t(y) * size_t(size) + size_t(x)] = hi | ((~lo & 0xFFFFu) << 16);
            }
        m_Levels.push_back(std::move(level));
        m_Pyramid.levelCount = l + 1;
    }
    // Side and shift drop together: a side of 8 with shift 3 is followed by 4, 2 and 1 with shifts
    // 2, 1 and 0.
    for (size_t l = 0; l < m_Levels.size(); ++l)
        m_Pyramid.levels[l + 1] = {m_Levels[l].data(), m_Size >> (l + 1),
                                   uint8_t(shift - int(l) - 1)};
    return m_Pyramid;
}
