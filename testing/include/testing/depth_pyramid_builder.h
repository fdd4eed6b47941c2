#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine3d/depth_pyramid.h"

// A depth pyramid over an n x n level 0 (n a power of two), packed as the panorama packs its
// faces: each coarser texel holds the largest value below it in its low half and the complement
// of the smallest in its high half. Fill level 0, then Build.
class CDepthPyramidBuilder {
public:
    CDepthPyramidBuilder(int size, uint16_t fill);
    uint16_t& At(int x, int y) { return m_Level0[size_t(y) * size_t(m_Size) + size_t(x)]; }
    const CDepthPyramid& Build();
    const CDepthPyramid& Pyramid() const { return m_Pyramid; }

private:
    int m_Size;
    std::vector<uint16_t> m_Level0;
    std::vector<std::vector<uint32_t>> m_Levels;
    CDepthPyramid m_Pyramid;
};
