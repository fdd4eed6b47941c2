#pragma once

#include <cstdint>

// The depth pyramid of one panorama face as the occlusion tests read it. Level 0 holds one
// 16-bit depth per texel in units of trunc(w x 32768), w = 1/z (larger is nearer); each texel of
// a level l >= 1 covers 2 x 2 texels of level l - 1 and holds the largest value below it in its
// low 16 bits and the complement of the smallest in its high 16 bits. Texel (x, y) of level l is
// at index (y << shift) + x. The panorama fills it; the pipeline only reads it.
struct CDepthPyramid {
    static constexpr int kMaxLevels = 16;
    struct CLevel {
        const void* base = nullptr; // uint16_t texels at level 0, uint32_t above
        int32_t pitch = 0;
        uint8_t shift = 0;
    };
    float scaleX = 1.0f, scaleY = 1.0f; // texels per screen pixel
    float lastX = 0.0f, lastY = 0.0f;   // n - 1 for an n x n level 0
    int32_t levelCount = 0;
    CLevel levels[kMaxLevels];
};

// Whether part of a screen rectangle (x0 <= x1, y0 <= y1) whose nearest point has inverse depth
// w may lie in front of the scenery: 1 visible, 0 hidden. Coordinates are clamped to the face and
// truncated; the depth saturates to 16 bits; a rectangle wholly off the face is hidden. The
// portable form visits columns in ascending order, the processor forms in descending order; the
// answer is the same.
int TestBoxPortable(const CDepthPyramid& pyramid, float x0, float y0, float x1, float y1, float w);
int TestBoxX87(const CDepthPyramid& pyramid, float x0, float y0, float x1, float y1, float w);
int TestBox3DNow(const CDepthPyramid& pyramid, float x0, float y0, float x1, float y1, float w);
int TestBoxSSE(const CDepthPyramid& pyramid, float x0, float y0, float x1, float y1, float w);
// Chooses by the processor feature word: SSE, then 3DNow!, then conditional moves, else portable.
int TestBox(const CDepthPyramid& pyramid, float x0, float y0, float x1, float y1, float w,
            uint32_t features);
