/*
 * Loads a picture stored as a fixed-size header followed by a packed stream of 16-bit pixels.
 * TgpLoad checks the header against the limits, reads the packed bytes, creates the image and lets
 * TgpUnpack write straight into its pixels. TgpUnpack takes control bits from CControlBits and
 * data bytes from the same input; both move one shared position, so the order of reads is part of
 * the format. Failures travel up as text, to which TgpLoad adds the file name. CopyRowsFlipped
 * stands apart and reverses the order of rows.
 */
#include "gfx2d/tgp.h"

#include <cstring>
#include <istream>
#include <vector>

#include "gfx2d/tga.h"
#include "read_failure.h"

namespace {

// Hands out each 32-bit word from its top bit down. A word is fetched only when a bit is wanted
// and none is left, from wherever the data bytes have got to; fetching earlier would take data
// bytes for control bits.
class CControlBits {
public:
    CControlBits(std::span<const uint8_t> packed, size_t& position)
        : m_Packed(packed), m_Position(position) {}

    // The next control bit, reading a new word when the last one is used up; -1 past the input.
    int Next() {
        if (m_Left == 0) {
            // The position never passes the end, as reads are checked before they advance it, so
            // this unsigned subtraction cannot wrap.
            if (m_Packed.size() - m_Position < 4) return -1;
            std::memcpy(&m_Word, m_Packed.data() + m_Position, 4);
            m_Position += 4;
            m_Left = 32;
        }
        --m_Left;
        return int((m_Word >> m_Left) & 1);
    }

private:
    std::span<const uint8_t> m_Packed;
    size_t& m_Position;
    uint32_t m_Word = 0;
    int m_Left = 0;
};

uint32_t Dword(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

} // namespace

// Bit 1 announces a literal byte, bits 01 a long match and bits 00 a short one. The count returned
// is the number of bytes written so far, on failure too.
CTgpUnpackResult TgpUnpack(std::span<const uint8_t> packed, std::span<uint8_t> output) {
    size_t in = 0, out = 0;
    CControlBits bits(packed, in);
    const char* const cutShort = "the packed data ends before its end marker";
    auto copy = [&](size_t distance, size_t length) -> const char* {
        if (distance > out) return "a match reaches back before the start of the data";
        if (length > output.size() - out) return "the unpacked data overruns its buffer";
        // Byte by byte: a match may overlap the bytes it writes.
        for (size_t i = 0; i < length; ++i, ++out) output[out] = output[out - distance];
        return nullptr;
    };
    for (;;) {
        const int first = bits.Next();
        if (first < 0) return {out, cutShort};
        if (first == 1) {
            if (in >= packed.size()) return {out, cutShort};
            if (out >= output.size()) return {out, "the unpacked data overruns its buffer"};
            output[out++] = packed[in++];
            continue;
        }
        const int second = bits.Next();
        if (second < 0) return {out, cutShort};
        if (second == 1) {
            if (packed.size() - in < 2) return {out, cutShort};
            const uint32_t w = uint32_t(packed[in]) | uint32_t(packed[in + 1]) << 8;
            in += 2;
            // The upper 13 bits are a negative offset, and filling the high half with ones keeps
            // the sign through the shift. For w = 0xFFF9 the offset is -1 and the length field 1,
            // so the last byte is repeated 3 times.
            const int32_t offset = static_cast<int32_t>(w | 0xFFFF0000u) >> 3;
            uint32_t length = w & 7;
            // A zero field moves the length to a byte of its own, 1 to 255 for 3 to 257 bytes
            // copied; zero there as well is the end marker.
            if (length == 0) {
                if (in >= packed.size()) return {out, cutShort};
                length = packed[in++];
                if (length == 0) return {out, nullptr};
            }
            if (const char* error = copy(size_t(-int64_t(offset)), length + 2)) return {out, error};
        } else {
            const int l1 = bits.Next();
            const int l0 = l1 < 0 ? -1 : bits.Next();
            if (l0 < 0 || in >= packed.size()) return {out, cutShort};
            // A short match reaches back 1 to 256 bytes and copies 2 to 5: byte 0xFF with length
            // bits 1 and 0 copies 4 bytes from distance 1.
            const size_t distance = 256 - packed[in++];
            if (const char* error = copy(distance, size_t(2 * l1 + l0 + 2))) return {out, error};
        }
    }
}

void CopyRowsFlipped(const void* source, void* destination, size_t rowBytes, size_t rows) {
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(out + (rows - 1 - row) * rowBytes, in + row * rowBytes, rowBytes);
}

// The image is left alone until the packed data has been read in full; if unpacking then fails, it
// keeps the picture unpacked so far.
bool TgpLoad(std::istream& stream, const char* fileName, CMemoryImage& image, std::string* error) {
    const std::string name = std::string("TGP picture \"") + (fileName ? fileName : "") + "\": ";
    uint8_t header[kTgpHeaderSize];
    if (!stream.read(reinterpret_cast<char*>(header), sizeof header))
        return Fail(error, name + "the header is cut short");
    const uint32_t width = Dword(header), height = Dword(header + 4);
    const uint32_t packedLength = Dword(header + 40);
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        return Fail(error, name + "the picture is larger than " + std::to_string(kMaxPictureSide) +
                               " pixels on a side");
    // No match yields more than 257 bytes from its 3 bytes and 2 control bits, so a stream far
    // too short for the picture is refused before the picture is allocated.
    const uint64_t size = uint64_t(width) * height * 2;
    // 257 bytes from 3.25 is about 79 to 1, so the factor 128 leaves room to spare.
    if (size > uint64_t(packedLength) * 128)
        return Fail(error, name + "the packed data is too short for the picture");
    // Read in pieces, so that a packed length far past the file's end allocates no more than
    // the file holds.
    std::vector<uint8_t> packed;
    for (size_t done = 0; done < packedLength;) {
        const size_t chunk = std::min<size_t>(packedLength - done, 1 << 16);
        packed.resize(done + chunk);
        stream.read(reinterpret_cast<char*>(packed.data() + done), std::streamsize(chunk));
        if (size_t(stream.gcount()) != chunk)
            return Fail(error, name + "the file is shorter than its packed length");
        done += chunk;
    }
    if (!image.Create(width, height, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1))
        return Fail(error, name + "no memory for the picture");
    std::memset(image.m_pPixels, 0, size_t(size));
    const CTgpUnpackResult result = TgpUnpack(packed, {image.m_pPixels, size_t(size)});
    if (!result) return Fail(error, name + result.error);
    // Too much data already fails inside TgpUnpack, so this catches an end marker that comes too
    // early.
    if (result.count != size)
        return Fail(error, name + "the packed data holds " + std::to_string(result.count) +
                               " bytes, the picture needs " + std::to_string(size));
    return true;
}
