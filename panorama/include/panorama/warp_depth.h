#pragma once

#include <cstdint>

#include "gfx2d/memory_image.h"

// The depth of one panorama face reduced to n x n 16-bit inverse depths (about 32768 / z, each
// the farthest of its block) with a pyramid above it: a pyramid cell holds the nearest depth
// below it in its low half and the complement of the farthest in its high half, so that every
// level is built with maxima alone. Objects are tested against it before they are drawn.
class CWarpDepth {
public:
    static constexpr int kMaxLevels = 16;

    CWarpDepth() = default;
    CWarpDepth(const CWarpDepth&) = delete;
    CWarpDepth& operator=(const CWarpDepth&) = delete;

    // n is a power of two, at least 2. False when the pictures cannot be created.
    bool Setup(uint32_t n);
    void SetScale(uint32_t width, uint32_t height);
    void Build();
    // True when an object whose nearest inverse depth is `depth` can be seen somewhere in the
    // rectangle (face pixels); equal depths count as seen. Coordinates and depth truncate.
    bool TestBox(float left, float top, float right, float bottom, float depth);

    CMemoryImage& GetDepthPicture() { return m_DepthPicture; }
    uint32_t LevelCount() const { return m_LevelCount; }

    float m_ScaleX = 0.0f;
    float m_ScaleY = 0.0f;
    float m_MaxX = 0.0f;
    float m_MaxY = 0.0f;
    uint32_t m_Size = 0;
    uint8_t* m_LevelPixels[kMaxLevels] = {};
    uint32_t m_LevelPitches[kMaxLevels] = {};
    uint8_t m_LevelShifts[kMaxLevels] = {};

private:
    uint16_t Depth(int32_t x, int32_t y) const;
    uint32_t Cell(int level, int32_t x, int32_t y) const;
    uint32_t m_LevelCount = 0; // levels of the pyramid, level 0 not counted
    CMemoryImage m_DepthPicture;
    CMemoryImage m_Pyramid;
};

// Fills a "z16" picture from a face depth picture ("d32" floats or "z32" integers), each value
// the farthest of its block; other pairs of formats are left alone. Locks each picture only when
// its caller has not.
void ConvertFaceDepth(CImage& destination, CImage& source);
