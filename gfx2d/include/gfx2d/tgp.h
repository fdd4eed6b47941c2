#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "gfx2d/memory_image.h"

struct CTgpUnpackResult {
    // Bytes written to the output.
    size_t count = 0;
    // What was wrong with the packed data; null when it unpacked to its end marker.
    const char* error = nullptr;

    explicit operator bool() const { return error == nullptr; }
};

// Unpacks LZ77 data whose control bits come in 32-bit words. Never reads past the input, writes
// past the output or copies from before the output's start: such data is an error.
CTgpUnpackResult TgpUnpack(std::span<const uint8_t> packed, std::span<uint8_t> output);

// Copies `rows` rows of a top-down buffer into a destination in reverse row order.
void CopyRowsFlipped(const void* source, void* destination, size_t rowBytes, size_t rows);

// Size of the header before the packed data; the packed length is its last 32-bit word.
constexpr size_t kTgpHeaderSize = 44;

// A whole TGP file: the header, then the packed r5g6b5 pixels, unpacked into an r5g6b5 memory
// image. The error names the file.
bool TgpLoad(std::istream& stream, const char* fileName, CMemoryImage& image,
             std::string* error = nullptr);
