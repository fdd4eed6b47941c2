/*
 * Expands the two packed depth forms by the same plan: bounds-check the sizes, read a coarse grid
 * of corner values, interpolate it over small blocks, then apply the stored detail. UnpackZB
 * writes straight into the destination, so a bad command can leave it partly replaced. UnpackZB3
 * works in a scaled buffer of its own and touches the destination only in its last loop, after
 * every section has been read. Both read variable-length data through CSection, and nothing is
 * kept between calls.
 */
#include "panorama/depth_unpack.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/numeric.h"
#include "read_bytes.h"

namespace {

// Builds the value from bytes, low byte first, so the pointer needs no alignment: 34 12 (hex)
// gives 0x1234.
uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// Largest side either form accepts: a face is 512.
constexpr uint32_t kMaxSide = 4096;

// A cursor over one section: reads report running out instead of reading past it.
struct CSection {
    const uint8_t* at;
    size_t left;
    // All or nothing: when fewer than n bytes are left, neither the cursor nor `out` changes.
    // Comparing before advancing avoids forming a pointer past the section.
    bool Take(size_t n, const uint8_t*& out) {
        if (left < n) return false;
        out = at;
        at += n;
        left -= n;
        return true;
    }
};

} // namespace

int UnpackZB(std::span<const uint8_t> data, int32_t* destination, uint32_t width, uint32_t height) {
    if (data.data() == nullptr) return kUnpackNoData;
    if (width == 0 || height == 0 || width % 8 != 0 || height % 8 != 0 || width > kMaxSide ||
        height > kMaxSide)
        return kUnpackBadSize;
    const uint32_t bw = width / 8, bh = height / 8;
    // Blocks share corners, so each direction has one more corner than blocks: 64 x 64 pixels give
    // 9 x 9 = 81 codes, 162 bytes.
    const size_t gridWidth = bw + 1, gridCount = gridWidth * (bh + 1);
    if (data.size() < gridCount * 2) return kUnpackShortData;
    std::vector<uint32_t> grid;
    try {
        grid.resize(gridCount);
    } catch (const std::bad_alloc&) {
        return kUnpackNoMemory;
    }
    for (size_t i = 0; i < gridCount; ++i) grid[i] = ZBCodeValue(Get16(data.data() + 2 * i));

    // Differences are formed and scaled in wrapping 32-bit arithmetic, as the form was made.
    auto step = [](uint32_t to, uint32_t from) { return uint32_t(int32_t(to - from) >> 3); };
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const uint32_t a = grid[by * gridWidth + bx], b = grid[by * gridWidth + bx + 1];
            const uint32_t c = grid[(by + 1) * gridWidth + bx];
            const uint32_t d = grid[(by + 1) * gridWidth + bx + 1];
            for (uint32_t i = 0; i < 8; ++i) {
                int32_t* row = destination + size_t(by * 8 + i) * width + bx * 8;
                // The block is split along the diagonal from a to d. Below it the value goes down
                // the left edge, then along c to d; elsewhere it follows the diagonal, then the
                // top edge's slope. With a=0, b=80, c=160, d=240, row 2 column 5 gives 2*30 + 3*10
                // = 90, and row 5 column 2 gives 5*20 + 2*10 = 120.
                for (uint32_t j = 0; j < 8; ++j)
                    row[j] = j < i ? int32_t(a + i * step(c, a) + j * step(d, c))
                                   : int32_t(a + i * step(d, a) + (j - i) * step(b, a));
            }
        }

    CSection commands{data.data() + gridCount * 2, data.size() - gridCount * 2};
    const uint8_t* p;
    // Command 2 ends the list, and so does running out of bytes between commands. Unknown command
    // bytes are skipped singly.
    while (commands.Take(1, p)) {
        const uint8_t command = *p;
        if (command == 2) break;
        if (command != 5 && command != 7) continue;
        // Command 5 carries a code for each pixel of the block, command 7 one for each of its
        // eight rows.
        const size_t codes = command == 5 ? 64 : 8;
        if (!commands.Take(2, p)) return kUnpackShortData;
        const uint32_t block = Get16(p);
        if (block >= bw * bh) return kUnpackBadBlock;
        if (!commands.Take(codes * 2, p)) return kUnpackShortData;
        // Blocks are numbered along rows: in a 64-pixel-wide picture, block 10 is row 1, column 2,
        // so it starts at pixel (16, 8).
        int32_t* first = destination + size_t(block / bw) * 8 * width + (block % bw) * 8;
        for (uint32_t r = 0; r < 8; ++r)
            for (uint32_t j = 0; j < 8; ++j) {
                const size_t k = command == 5 ? r * 8 + j : r;
                first[size_t(r) * width + j] = int32_t(ZBCodeValue(Get16(p + 2 * k)));
            }
    }
    return kUnpackOk;
}

int UnpackZB3(std::span<const uint8_t> data, int32_t* destination, const uint8_t* header) {
    if (data.data() == nullptr) return kUnpackNoData;
    if (header == nullptr) return kUnpackNoHeader;
    const uint32_t width = Get32(header + 36), height = Get32(header + 40);
    if (width == 0 || height == 0 || width % 8 != 0 || height % 4 != 0 || width > kMaxSide ||
        height > kMaxSide)
        return kUnpackBadSize;
    const float a = GetFloat(header + 44), b = GetFloat(header + 48);
    // Both values are divided by at the end, and a NaN would slip past the comparison with zero.
    if (!std::isfinite(a) || !std::isfinite(b) || a == 0.0f || b == 0.0f) return kUnpackBadRange;
    const uint32_t signWord = Get32(header + 56);
    size_t lengths[6];
    size_t total = 0;
    for (int k = 0; k < 6; ++k) {
        lengths[k] = Get32(header + 60 + 4 * k);
        total += lengths[k];
        if (total > data.size()) return kUnpackBadSections;
    }
    // In order: grid runs, literal grid words, block masks, byte residuals, word residuals,
    // one-bit pixel masks, two-bit pixel masks. The last has no stored length and takes what
    // remains.
    CSection sections[7];
    size_t start = 0;
    for (int k = 0; k < 7; ++k) {
        const size_t length = k < 6 ? lengths[k] : data.size() - start;
        sections[k] = {data.data() + start, length};
        start += length;
    }

    const uint32_t gridWidth = width / 4 + 1;
    const size_t gridCount = size_t(gridWidth) * (height / 4 + 1);
    std::vector<uint16_t> grid;
    std::vector<int32_t> work;
    try {
        // The zero fill is part of the decoding: zero runs merely advance, and corners after an
        // early end stay zero.
        grid.assign(gridCount, 0);
        work.resize(size_t(width) * height);
    } catch (const std::bad_alloc&) {
        return kUnpackNoMemory;
    }

    size_t filled = 0;
    const uint8_t* p;
    // A byte of 1 to 127 skips that many zeros, one above 128 copies (byte - 128) literal words,
    // and 0 ends the grid. Thus 3, 130, 0 means three zeros, two literals, then zeros to the end.
    while (sections[0].Take(1, p) && *p != 0) {
        const uint8_t c = *p;
        const size_t run = c < 128 ? c : size_t(c) - 128;
        if (run > gridCount - filled) return kUnpackBadGrid;
        if (c < 128) {
            filled += run; // zero words
        } else {
            if (!sections[1].Take(run * 2, p)) return kUnpackBadGrid;
            for (size_t k = 0; k < run; ++k) grid[filled++] = Get16(p + 2 * k);
        }
    }

    const uint32_t blocksX = width / 4, blocksY = height / 4;
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            const int32_t tl = grid[by * gridWidth + bx], tr = grid[by * gridWidth + bx + 1];
            const int32_t bl = grid[(by + 1) * gridWidth + bx];
            const int32_t br = grid[(by + 1) * gridWidth + bx + 1];
            // Samples lie at pixel centres, (2x + 1) / 8 of the way across, and are kept times 64
            // to stay whole. With 0 on the left and 8 on the right, the columns hold 64, 192, 320
            // and 448.
            for (int32_t r = 0; r < 4; ++r)
                for (int32_t x = 0; x < 4; ++x)
                    work[size_t(by * 4 + uint32_t(r)) * width + bx * 4 + uint32_t(x)] =
                        64 * tl + 8 * (2 * x + 1) * (tr - tl) + 8 * (2 * r + 1) * (bl - tl) +
                        (2 * x + 1) * (2 * r + 1) * (br - bl - tr + tl);
        }

    uint32_t maskWord = 0;
    int maskBitsLeft = 0;
    auto byteResidual = [&](int32_t& out) {
        if (!sections[3].Take(1, p)) return false;
        const int32_t e = int8_t(*p);
        // With a sign word of 0, non-negative bytes gain one and negative ones stay, so 5 gives 6,
        // -3 gives -3 and zero is never coded. With all bits set, the negative ones gain one
        // instead.
        out = int32_t(uint32_t(e) + (uint32_t(e < 0 ? -1 : 0) ^ signWord) + 1u);
        return true;
    };
    auto wordResidual = [&](int32_t& out) {
        if (!sections[4].Take(2, p)) return false;
        out = int16_t(Get16(p));
        return true;
    };
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            // A mask word serves 16 blocks, two bits each from the top, and carries on across
            // block rows.
            if (maskBitsLeft == 0) {
                if (!sections[2].Take(4, p)) return kUnpackShortSection;
                maskWord = Get32(p);
                maskBitsLeft = 32;
            }
            const uint32_t bits = maskWord >> 30;
            maskWord <<= 2;
            maskBitsLeft -= 2;
            if ((bits & 2) == 0) continue;
            // 1,0: one bit a pixel, each set bit a byte residual; 1,1: two bits a pixel.
            uint32_t pixelBits;
            if (bits == 2) {
                if (!sections[5].Take(2, p)) return kUnpackShortSection;
                // Moved to the top half so that the first pixel is at bit 31.
                pixelBits = uint32_t(Get16(p)) << 16;
            } else {
                if (!sections[6].Take(4, p)) return kUnpackShortSection;
                pixelBits = Get32(p);
            }
            for (int k = 0; k < 16; ++k) {
                int32_t residual = 0;
                bool has = false;
                if (bits == 2) {
                    if ((pixelBits >> (31 - k)) & 1) {
                        if (!byteResidual(residual)) return kUnpackShortSection;
                        has = true;
                    }
                } else {
                    // Pairs 0 and 1 leave the pixel alone, 2 adds a byte residual and 3 a word
                    // residual.
                    const uint32_t pair = (pixelBits >> (30 - 2 * k)) & 3;
                    if (pair & 2) {
                        if (!((pair & 1) ? wordResidual(residual) : byteResidual(residual)))
                            return kUnpackShortSection;
                        has = true;
                    }
                }
                if (has) {
                    int32_t& value =
                        work[size_t(by * 4 + uint32_t(k / 4)) * width + bx * 4 + uint32_t(k % 4)];
                    // Residuals are in grid units, so they are scaled by 64 like the interpolated
                    // values. Unsigned arithmetic lets an extreme sign word wrap without signed
                    // overflow.
                    value = int32_t(uint32_t(value) + uint32_t(residual) * 64u);
                }
            }
        }

    const double inverseB = 1.0 / double(b), inverseA = 1.0 / double(a);
    // Interpolates linearly in 1/z: a work value of 0 gives depth B, and 2^22 would give A. With
    // B=2 and A=4, the midpoint 2097152 gives 2^31 * 0.375 - 512 = 805305856.
    const double base = 4194304.0 * inverseB - 1.0, slope = inverseB - inverseA;
    for (size_t i = 0; i < work.size(); ++i)
        destination[i] = RoundToInt32(512.0 * (base - double(work[i]) * slope));
    return kUnpackOk;
}
