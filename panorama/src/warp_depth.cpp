/*
 * Answers whether a box at a given depth can be seen in front of a face's stored depth, usually
 * without looking at single texels. Larger values are nearer. Setup lays out a square depth
 * picture and its pyramid, ConvertFaceDepth fills the picture, and Build derives the levels, so
 * Build must run again after the picture changes. TestBox needs the ratios from SetScale and walks
 * the levels from coarse to fine.
 */
#include "panorama/warp_depth.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "foundation/numeric.h"

bool CWarpDepth::Setup(uint32_t n) {
    // A power of two halves evenly down to a 1 by 1 level, and the upper limit keeps level indices
    // 0 to m_LevelCount inside arrays of kMaxLevels. A size of 512 gives 9 levels above the
    // picture.
    if (n < 2 || !std::has_single_bit(n) || n > (1u << (kMaxLevels - 1))) return false;
    m_Size = n;
    m_MaxX = m_MaxY = float(n - 1);
    m_LevelCount = uint32_t(std::countr_zero(n));
    if (!m_DepthPicture.Create(n, n, CPixelFormat::FromCode(CPixelFormat::CodeZ16), 0, 1) ||
        !m_Pyramid.Create(n / 2, n / 2, CPixelFormat::FromCode(CPixelFormat::CodeA8R8G8B8),
                          int32_t(n / 2), m_LevelCount))
        return false;
    // The locks end with this function but the addresses are kept, so the other methods rely on
    // both images leaving their pixels in place.
    CImageLock depthLock(m_DepthPicture, kImageLockWrite);
    CImageLock pyramidLock(m_Pyramid, kImageLockWrite);
    m_LevelPixels[0] = m_DepthPicture.m_pPixels;
    m_LevelPitches[0] = uint32_t(m_DepthPicture.m_Pitch);
    m_LevelShifts[0] = uint8_t(std::bit_width(m_LevelPitches[0]) - 1);
    uint8_t* level = m_Pyramid.GetLevelStart();
    uint32_t side = n / 2;
    for (uint32_t k = 1; k <= m_LevelCount; ++k) {
        m_LevelPixels[k] = level;
        m_LevelPitches[k] = side;
        m_LevelShifts[k] = uint8_t(std::bit_width(side) - 1);
        // Levels lie back to back at 4 bytes a cell: for a size of 512, level 2 starts 262144
        // bytes after level 1.
        level += size_t(side) * side * 4;
        side /= 2;
    }
    return true;
}

// Maps the caller's coordinates to texels; neither argument may be zero. A width of 1024 on a 512
// picture gives 0.5.
void CWarpDepth::SetScale(uint32_t width, uint32_t height) {
    m_ScaleX = float(m_Size) / float(width);
    m_ScaleY = float(m_Size) / float(height);
}

uint16_t CWarpDepth::Depth(int32_t x, int32_t y) const {
    return reinterpret_cast<const uint16_t*>(m_LevelPixels[0])[size_t(y) * m_LevelPitches[0] + x];
}

uint32_t CWarpDepth::Cell(int level, int32_t x, int32_t y) const {
    return reinterpret_cast<const uint32_t*>(
        m_LevelPixels[level])[size_t(y) * m_LevelPitches[level] + size_t(x)];
}

void CWarpDepth::Build() {
    if (m_Size == 0) return;
    CImageLock pyramidLock(m_Pyramid, kImageLockWrite);
    CImageLock depthLock(m_DepthPicture, kImageLockRead);
    uint32_t side = m_Size / 2;
    for (uint32_t y = 0; y < side; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(m_LevelPixels[1]) + size_t(y) * side;
        for (uint32_t x = 0; x < side; ++x) {
            const uint16_t a = Depth(int32_t(2 * x), int32_t(2 * y));
            const uint16_t b = Depth(int32_t(2 * x + 1), int32_t(2 * y));
            const uint16_t c = Depth(int32_t(2 * x), int32_t(2 * y + 1));
            const uint16_t d = Depth(int32_t(2 * x + 1), int32_t(2 * y + 1));
            const uint32_t high = std::max({a, b, c, d});
            const uint32_t low = std::min({a, b, c, d});
            // The low half holds the nearest depth and the high half the complement of the
            // farthest, so both merge upward by maximum. Depths 100, 200, 300 and 400 give 400 and
            // 65435.
            out[x] = high | (uint32_t(uint16_t(~low)) << 16);
        }
    }
    for (uint32_t k = 2; k <= m_LevelCount; ++k) {
        side /= 2;
        uint32_t* out = reinterpret_cast<uint32_t*>(m_LevelPixels[k]);
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                uint32_t nearHalf = 0, farHalf = 0;
                for (uint32_t j = 0; j < 2; ++j)
                    for (uint32_t i = 0; i < 2; ++i) {
                        const uint32_t cell =
                            Cell(int(k - 1), int32_t(2 * x + i), int32_t(2 * y + j));
                        nearHalf = std::max(nearHalf, cell & 0xFFFF);
                        farHalf = std::max(farHalf, cell >> 16);
                    }
                out[size_t(y) * side + x] = nearHalf | (farHalf << 16);
            }
    }
}

// True means that some texel under the box is at the box's depth or farther, so the box may show;
// false means that it is hidden or off the face. Before Setup nothing can hide it.
bool CWarpDepth::TestBox(float left, float top, float right, float bottom, float depth) {
    if (m_Size == 0) return true;
    // Depths of 2 and more (nearer than half a unit) saturate rather than wrap to far values.
    const int32_t scaled = TruncateToInt32(double(depth) * 32768.0);
    const uint32_t e = uint32_t(std::clamp(scaled, 0, 0xFFFF));
    const int32_t last = int32_t(m_Size) - 1;
    const int32_t x0 = std::max(TruncateToInt32(left * m_ScaleX), 0);
    const int32_t y0 = std::max(TruncateToInt32(top * m_ScaleY), 0);
    const int32_t x1 = std::min(TruncateToInt32(right * m_ScaleX), last);
    const int32_t y1 = std::min(TruncateToInt32(bottom * m_ScaleY), last);
    // A rectangle wholly off the face covers no depth at all.
    if (x0 > x1 || y0 > y1) return false;

    int32_t bx0[kMaxLevels], by0[kMaxLevels], bx1[kMaxLevels], by1[kMaxLevels];
    bx0[0] = x0, by0[0] = y0, bx1[0] = x1, by1[0] = y1;
    int top_level = 0;
    // Coordinates are halved until the box fits one cell. Columns 5 to 6 on row 3 become 2 to 3 on
    // row 1, then column 1 on row 0, so the search starts at level 2.
    while (!(bx0[top_level] == bx1[top_level] && by0[top_level] == by1[top_level])) {
        const int k = top_level + 1;
        bx0[k] = bx0[k - 1] / 2, by0[k] = by0[k - 1] / 2;
        bx1[k] = bx1[k - 1] / 2, by1[k] = by1[k - 1] / 2;
        top_level = k;
    }
    const uint32_t notE = uint32_t(uint16_t(~e));
    for (int k = top_level; k >= 1; --k) {
        bool found = false;
        uint32_t cell = 0;
        for (int32_t y = by0[k]; y <= by1[k] && !found; ++y)
            for (int32_t x = bx0[k]; x <= bx1[k]; ++x) {
                cell = Cell(k, x, y);
                // Complementing turns \"farthest is at or behind the box\" into a greater-or-equal
                // test. For e = 16384, notE is 49151; a farthest depth of 10000 is stored as 55535
                // and passes.
                if ((cell >> 16) >= notE) {
                    found = true;
                    break;
                }
            }
        // If no cell reaches back to the box's depth, nearer texels cover the whole box.
        if (!found) return false;
        // Here even the cell's nearest texel is no nearer than the box, which settles it.
        // Otherwise the cell is mixed and the next finer level is tried.
        if ((cell & 0xFFFF) <= e) return true;
    }
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x)
            if (Depth(x, y) <= e) return true;
        // A box of one texel skips the levels and is decided by that texel; a larger box that the
        // levels left open counts as visible.
        if (top_level > 0) return true;
    }
    return false;
}

// Shrinks a depth image to 16 bits, keeping the farthest value of each block so that a texel does
// not hide more than its whole block does. Other formats leave the destination as it was.
void ConvertFaceDepth(CImage& destination, CImage& source) {
    const uint32_t sourceCode = source.m_Format.GetCode();
    if (destination.m_Format.GetCode() != CPixelFormat::CodeZ16 ||
        (sourceCode != CPixelFormat::CodeD32 && sourceCode != CPixelFormat::CodeZ32))
        return;
    CImageLock destinationLock(destination, kImageLockWrite);
    CImageLock sourceLock(source, kImageLockRead);
    if (!destinationLock.IsReady() || !sourceLock.IsReady()) return;
    const uint32_t w = destination.m_Width, h = destination.m_Height;
    if (w == 0 || h == 0) return;
    // Whole-number block sizes: 1024 onto 512 gives blocks of 2, while a source smaller than the
    // destination gives 0 and is refused.
    const uint32_t bw = source.m_Width / w, bh = source.m_Height / h;
    if (bw == 0 || bh == 0) return;
    for (uint32_t y = 0; y < h; ++y) {
        uint16_t* out = reinterpret_cast<uint16_t*>(destination.Row(int32_t(y)));
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t value;
            if (sourceCode == CPixelFormat::CodeD32) {
                float farthest = std::numeric_limits<float>::max();
                for (uint32_t j = 0; j < bh; ++j) {
                    const float* row = reinterpret_cast<const float*>(
                        source.PixelAddress(int32_t(x * bw), int32_t(y * bh + j)));
                    for (uint32_t i = 0; i < bw; ++i) farthest = std::min(farthest, row[i]);
                }
                value = uint32_t(TruncateToInt32(double(farthest) * 32768.0));
            } else {
                uint32_t farthest = 0xFFFFFFFF;
                for (uint32_t j = 0; j < bh; ++j) {
                    const uint32_t* row = reinterpret_cast<const uint32_t*>(
                        source.PixelAddress(int32_t(x * bw), int32_t(y * bh + j)));
                    for (uint32_t i = 0; i < bw; ++i) farthest = std::min(farthest, row[i]);
                }
                // Keeping the top 16 bits turns 0x40000000 into 16384, the same value that the
                // float branch gives for 0.5.
                value = farthest >> 16;
            }
            out[x] = uint16_t(value);
        }
    }
}
