/*
 * Builds panorama pictures, depth files and chunked containers as byte strings in memory. The Put
 * helpers write low byte first whatever the host's byte order, and the other builders append
 * through them. BuildZBData makes the data that BuildZBChunkBody puts behind a header, EncodeZB3
 * makes the streams that BuildZB3ChunkBody lays out, and BuildZqvFile wraps chunks into six sized
 * frames. Apart from EncodeZB3, the builders do not check that counts match the width and height.
 */
#include "testing/panorama_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "testing/tga_writer.h"

namespace {

void Put16(std::string& out, uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// The bit pattern is copied, not the value converted, so 1.0f becomes the bytes 00 00 80 3F.
void PutFloat(std::string& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(out, bits);
}

} // namespace

std::string BuildFacePicture(uint32_t width, uint32_t height, uint8_t bitsPerPixel, bool topFirst,
                             const std::vector<uint32_t>& pixels) {
    CTgaWriterPicture picture;
    picture.imageType = 2;
    picture.pixelDepth = bitsPerPixel;
    picture.topFirst = topFirst;
    // The picture's size fields hold 16 bits, so both sizes must be below 65536.
    picture.width = uint16_t(width);
    picture.height = uint16_t(height);
    picture.pixels = pixels;
    return BuildTga(picture);
}

// The depths start at byte 36: 12 bytes of view, 16 zero bytes and two 4-byte sizes.
std::string BuildDepthFile(const std::array<float, 3>& view, uint32_t width, uint32_t height,
                           const std::vector<float>& inverseDepths) {
    std::string out;
    for (float f : view) PutFloat(out, f);
    out.append(16, '\0');
    Put32(out, width);
    Put32(out, height);
    for (float f : inverseDepths) PutFloat(out, f);
    return out;
}

std::string BuildZBData(const std::vector<uint16_t>& grid, const std::vector<CZBCommand>& commands,
                        bool endMarker) {
    std::string out;
    for (uint16_t code : grid) Put16(out, code);
    for (const CZBCommand& c : commands) {
        out.push_back(char(c.command));
        // Only commands 5 and 7 carry a block number ahead of their codes. Command 5 with block 3
        // and the single code 9 is written as 05 03 00 09 00.
        if (c.command == 5 || c.command == 7) Put16(out, c.block);
        for (uint16_t code : c.codes) Put16(out, code);
    }
    if (endMarker) out.push_back(2);
    return out;
}

std::string BuildZBChunkBody(const std::array<float, 3>& view, uint32_t width, uint32_t height,
                             const std::string& data) {
    // One zero byte comes before the same 36-byte header that BuildDepthFile writes, so the data
    // begins at byte 37.
    std::string out(1, '\0');
    for (float f : view) PutFloat(out, f);
    out.append(16, '\0');
    Put32(out, width);
    Put32(out, height);
    return out + data;
}

std::string BuildZB3ChunkBody(const CZB3Data& d) {
    // The streams are gathered first because their byte sizes go into the header ahead of them.
    std::string s0(d.runCodes.begin(), d.runCodes.end()), s1, s2, s3, s4, s5, s6;
    for (uint16_t w : d.literals) Put16(s1, w);
    for (uint32_t w : d.blockMasks) Put32(s2, w);
    for (int8_t e : d.byteResiduals) s3.push_back(char(e));
    for (int16_t w : d.wordResiduals) Put16(s4, uint16_t(w));
    for (uint16_t w : d.pixelMasks16) Put16(s5, w);
    for (uint32_t w : d.pixelMasks32) Put32(s6, w);
    std::string out = "ZB3";
    out.append(5, '\0');
    for (float f : d.view) PutFloat(out, f);
    out.append(16, '\0');
    Put32(out, d.width);
    Put32(out, d.height);
    PutFloat(out, d.a);
    PutFloat(out, d.b);
    out.append(4, '\0');
    Put32(out, d.signWord);
    // Sizes are counted in bytes, not elements. The seventh stream, s6, comes last and its size is
    // not written; with the four zero bytes that follow, the streams start at byte 88.
    for (const std::string* s : {&s0, &s1, &s2, &s3, &s4, &s5}) Put32(out, uint32_t(s->size()));
    out.append(4, '\0');
    return out + s0 + s1 + s2 + s3 + s4 + s5 + s6;
}

// Stores a coarse grid of values, one for each fourth pixel, then for each 4 by 4 block the
// differences from the interpolated grid. The values a and b must be nonzero and differ, as the
// slope is a divisor.
CZB3Data EncodeZB3(uint32_t width, uint32_t height, float a, float b,
                   const std::vector<int32_t>& depths, const std::array<float, 3>& view) {
    CZB3Data d;
    d.width = width;
    d.height = height;
    d.a = a;
    d.b = b;
    d.view = view;
    // The unpacker's value v of each pixel: out = 512 (2^22 / B - 1 - v (1/B - 1/A)).
    const double slope = 1.0 / double(b) - 1.0 / double(a);
    // Solves the formula above for v. With a = 2 and b = 1 the slope is 0.5, and a depth of
    // 2147466752 gives (4194303 - 4194271) / 0.5 = 64, which is grid code 1.
    auto valueOf = [&](uint32_t x, uint32_t y) {
        const double out = depths[size_t(y) * width + x];
        return (4194304.0 / double(b) - 1.0 - out / 512.0) / slope;
    };
    // One point more than there are blocks each way, so that each block has a right and a lower
    // neighbour. For a width of 8 the columns sampled are 0, 4 and 7, the last one held inside the
    // picture.
    const uint32_t gw = width / 4 + 1, gh = height / 4 + 1;
    std::vector<uint16_t> grid(size_t(gw) * gh);
    for (uint32_t gy = 0; gy < gh; ++gy)
        for (uint32_t gx = 0; gx < gw; ++gx) {
            const double v = valueOf(std::min(gx * 4, width - 1), std::min(gy * 4, height - 1));
            grid[size_t(gy) * gw + gx] = uint16_t(std::clamp(std::lround(v / 64.0), 0L, 65535L));
        }
    // A run code is 128 plus its length and must fit in a byte, hence at most 127 literals each. A
    // grid of 300 points gives the codes 255, 255 and 174, and a 0 closes the list.
    for (size_t i = 0; i < grid.size(); i += 127) {
        const size_t n = std::min<size_t>(127, grid.size() - i);
        d.runCodes.push_back(uint8_t(128 + n));
        d.literals.insert(d.literals.end(), grid.begin() + std::ptrdiff_t(i),
                          grid.begin() + std::ptrdiff_t(i + n));
    }
    d.runCodes.push_back(0);
    uint32_t mask = 0;
    int blocks = 0;
    // Only whole blocks are coded: a width of 10 gives two blocks, covering columns 0 to 7.
    for (uint32_t by = 0; by < height / 4; ++by)
        for (uint32_t bx = 0; bx < width / 4; ++bx) {
            const int32_t tl = grid[by * gw + bx], tr = grid[by * gw + bx + 1];
            const int32_t bl = grid[(by + 1) * gw + bx], br = grid[(by + 1) * gw + bx + 1];
            uint32_t pairs = 0;
            std::vector<int16_t> residuals;
            for (int32_t r = 0; r < 4; ++r)
                for (int32_t x = 0; x < 4; ++x) {
                    // Bilinear interpolation at pixel centres, scaled by 64 to stay in integers.
                    // With tl = bl = 10 and tr = br = 18, the first pixel gets 640 + 64 = 704,
                    // which is 64 times 11.
                    const int32_t interpolated = 64 * tl + 8 * (2 * x + 1) * (tr - tl) +
                                                 8 * (2 * r + 1) * (bl - tl) +
                                                 (2 * x + 1) * (2 * r + 1) * (br - bl - tr + tl);
                    const double v = valueOf(bx * 4 + uint32_t(x), by * 4 + uint32_t(r));
                    // Residuals are in steps of 64, so rounding leaves v off by at most 32 unless
                    // the clamp acts.
                    const long residual =
                        std::clamp(std::lround((v - interpolated) / 64.0), -32768L, 32767L);
                    if (residual != 0) {
                        // Each pixel has two bits, the first pixel in the top pair; row 1, column
                        // 2 is pixel 6 and uses a shift of 18. Residuals are pushed in the same
                        // order as their bits.
                        pairs |= 3u << (30 - 2 * (r * 4 + x));
                        residuals.push_back(int16_t(residual));
                    }
                }
            uint32_t bits = 0;
            if (pairs != 0) {
                // A block with any residual takes the form with a 32-bit pixel mask and 16-bit
                // residuals; this encoder adds nothing to byteResiduals or pixelMasks16.
                bits = 3;
                d.pixelMasks32.push_back(pairs);
                d.wordResiduals.insert(d.wordResiduals.end(), residuals.begin(), residuals.end());
            }
            mask |= bits << (30 - 2 * blocks);
            if (++blocks == 16) {
                d.blockMasks.push_back(mask);
                mask = 0;
                blocks = 0;
            }
        }
    // A last group of fewer than 16 blocks still needs its word; the unused low pairs stay zero.
    if (blocks != 0) d.blockMasks.push_back(mask);
    return d;
}

std::string BuildZqvFile(const std::array<std::vector<CZqvChunk>, 6>& framesInFileOrder) {
    std::string out = "ZQV6";
    out.append(60, '\0');
    for (const std::vector<CZqvChunk>& frame : framesInFileOrder) {
        std::string body;
        for (const CZqvChunk& chunk : frame) {
            const uint32_t size = uint32_t(8 + chunk.body.size());
            // The size counts the 8-byte chunk header and the body but not the padding. sizeAdjust
            // changes only the number written, which lets a chunk state a size that differs from
            // its real one.
            Put32(body, uint32_t(int32_t(size) + chunk.sizeAdjust));
            std::string tag = chunk.tag;
            tag.resize(4, '\0');
            body += tag + chunk.body;
            // Pads to a multiple of four: a 5-byte body has size 13 and gets three zero bytes.
            body.append((4 - size % 4) % 4, '\0');
        }
        // The frame's size includes these four bytes themselves.
        Put32(out, uint32_t(4 + body.size()));
        out += body;
    }
    return out;
}
