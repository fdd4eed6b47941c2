#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The two compressed forms of a panorama face's depth. Both expand into width x height signed
// 32-bit inverse depths, rows from the top, row pitch = width.

inline constexpr size_t kZBHeaderSize = 36;
inline constexpr size_t kZB3HeaderSize = 88;

// Results of the unpackers. The checks beyond the null pointers and the allocation keep damaged
// data from reading or writing outside its sections, its grid or the picture.
enum : int {
    kUnpackOk = 0,
    kUnpackNoData = 1,
    kUnpackNoHeader = 2,
    kUnpackBadSize = 3,      // width or height zero, not a multiple of the block, or too large
    kUnpackBadRange = 4,     // A or B zero (or not finite)
    kUnpackBadSections = 5,  // the section lengths run past the data
    kUnpackBadGrid = 6,      // a grid run past the grid or the literal words
    kUnpackShortSection = 7, // a mask, pixel-mask or residual section ran out
    kUnpackBadBlock = 8,     // a replacement names a block outside the picture
    kUnpackShortData = 9,    // the grid or a command's codes run past the data
    kUnpackNoMemory = 12,
};

// The older form: a grid of 16-bit codes at the corners of 8 x 8 blocks, filled by a
// two-triangle interpolation, then commands that replace blocks or rows of blocks.
int UnpackZB(std::span<const uint8_t> data, int32_t* destination, uint32_t width, uint32_t height);

// The current form, laid out by its 88-byte header: a run-length coded grid at the corners of
// 4 x 4 blocks, interpolated bilinearly, then residuals chosen by block and pixel masks, mapped
// through the depth range [B, A] to 2^31 / z - 512.
int UnpackZB3(std::span<const uint8_t> data, int32_t* destination, const uint8_t* header);

// Code of a grid or command value: a 5-bit exponent over an 11-bit mantissa.
constexpr uint32_t ZBCodeValue(uint16_t code) {
    return uint32_t(((2048ull + (code & 0x7FF)) << (code >> 11)) >> 11);
}
