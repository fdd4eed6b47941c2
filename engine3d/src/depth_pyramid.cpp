/*
 * Decides whether a screen rectangle at a given depth may be visible against a pyramid of stored
 * depths, returning 1 for possibly visible and 0 for hidden. Clamp turns the rectangle into texel
 * coordinates and a 16-bit depth, where larger w gives a larger value. TestBoxImpl starts at a
 * level where one texel covers the rectangle and moves to finer levels while the answer stays
 * open. TestBox picks a variant by feature bits; the variants differ only in column order.
 */
#include "engine3d/depth_pyramid.h"

#include <algorithm>
#include <bit>

#include "foundation/numeric.h"

namespace {

struct CClamped {
    int32_t x0, y0, x1, y1;
    uint32_t depth;
    bool off;
};

CClamped Clamp(const CDepthPyramid& p, float x0, float y0, float x1, float y1, float w) {
    CClamped c{};
    const float sx0 = x0 * p.scaleX, sy0 = y0 * p.scaleY;
    const float sx1 = x1 * p.scaleX, sy1 = y1 * p.scaleY;
    // Wholly off the face (or not a number): nothing of it can be seen there.
    c.off = !(sx1 >= 0.0f && sy1 >= 0.0f && sx0 < p.lastX + 1.0f && sy0 < p.lastY + 1.0f);
    if (c.off) return c;
    c.x0 = TruncateToInt32(std::max(sx0, 0.0f));
    c.y0 = TruncateToInt32(std::max(sy0, 0.0f));
    c.x1 = TruncateToInt32(std::min(sx1, p.lastX));
    c.y1 = TruncateToInt32(std::min(sy1, p.lastY));
    // One unit of w is 32768 steps, so w = 0.5 gives 16384 and values from about 2 upwards
    // saturate at 65535. A w that is not a number gives 0.
    const float depth = w * 32768.0f;
    c.depth = depth >= 65535.0f ? 65535u : depth > 0.0f ? uint32_t(TruncateToInt32(depth)) : 0u;
    c.off = c.x1 < c.x0 || c.y1 < c.y0;
    return c;
}

uint16_t Texel0(const CDepthPyramid& p, int32_t x, int32_t y) {
    const CDepthPyramid::CLevel& level = p.levels[0];
    // Rows lie 1 << shift texels apart, so the shift replaces a multiplication by the row length.
    return static_cast<const uint16_t*>(level.base)[(size_t(y) << level.shift) + size_t(x)];
}

uint32_t Texel(const CDepthPyramid& p, int l, int32_t x, int32_t y) {
    const CDepthPyramid::CLevel& level = p.levels[l];
    return static_cast<const uint32_t*>(level.base)[(size_t(y) << level.shift) + size_t(x)];
}

template <bool Descending>
int TestBoxImpl(const CDepthPyramid& p, float x0, float y0, float x1, float y1, float w) {
    const CClamped c = Clamp(p, x0, y0, x1, y1, w);
    if (c.off) return 0;
    const uint32_t d = c.depth, notD = ~d & 0xFFFFu;
    const uint32_t m = std::max(uint32_t(c.x0 ^ c.x1), uint32_t(c.y0 ^ c.y1));
    if (m == 0) return Texel0(p, c.x0, c.y0) <= d ? 1 : 0;
    // The highest differing bit gives the level where both corners share a texel. For x from 5 to
    // 6, 5 ^ 6 = 3 has width 2, and 5 >> 2 and 6 >> 2 are both 1.
    const int start = std::bit_width(m);
    // A pyramid without that level cannot decide: the object may be seen.
    if (start >= p.levelCount) return 1;
    const uint32_t t = Texel(p, start, c.x0 >> start, c.y0 >> start);
    // The high half is compared with the inverted depth. With 60000 high and 9000 low, d = 5000 is
    // hidden since 60535 > 60000, d = 9500 is visible, and 7000 needs a finer level.
    if (notD > (t >> 16)) return 0;
    if (d >= (t & 0xFFFFu)) return 1;
    for (int l = start - 1; l >= 1; --l) {
        bool refine = false;
        for (int32_t row = c.y0 >> l; row <= (c.y1 >> l) && !refine; ++row) {
            const int32_t first = c.x0 >> l, last = c.x1 >> l;
            for (int32_t i = 0; i <= last - first; ++i) {
                const int32_t column = Descending ? last - i : first + i;
                const uint32_t texel = Texel(p, l, column, row);
                if (notD > (texel >> 16)) continue;
                if (d >= (texel & 0xFFFFu)) return 1;
                // One undecided texel ends the scan, because the next level covers the whole
                // rectangle again. If level 1 is still undecided, the answer is visible.
                refine = true;
                break;
            }
        }
        if (!refine) return 0;
    }
    return 1;
}

} // namespace

int TestBoxPortable(const CDepthPyramid& p, float x0, float y0, float x1, float y1, float w) {
    return TestBoxImpl<false>(p, x0, y0, x1, y1, w);
}

int TestBoxX87(const CDepthPyramid& p, float x0, float y0, float x1, float y1, float w) {
    return TestBoxImpl<true>(p, x0, y0, x1, y1, w);
}

int TestBox3DNow(const CDepthPyramid& p, float x0, float y0, float x1, float y1, float w) {
    return TestBoxImpl<true>(p, x0, y0, x1, y1, w);
}

int TestBoxSSE(const CDepthPyramid& p, float x0, float y0, float x1, float y1, float w) {
    return TestBoxImpl<true>(p, x0, y0, x1, y1, w);
}

int TestBox(const CDepthPyramid& p, float x0, float y0, float x1, float y1, float w,
            uint32_t features) {
    if (features & 0x2000000u) return TestBoxSSE(p, x0, y0, x1, y1, w);
    if (features & 0x80000000u) return TestBox3DNow(p, x0, y0, x1, y1, w);
    if (features & 0x8000u) return TestBoxX87(p, x0, y0, x1, y1, w);
    return TestBoxPortable(p, x0, y0, x1, y1, w);
}
