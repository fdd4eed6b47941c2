#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "gfx2d/memory_image.h"

// The 18-byte header of a TGA picture.
struct CTgaHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    // 1 colour-mapped, 2 true-colour, 9 and 10 their run-length forms.
    uint8_t imageType = 0;
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    // Bit 0x20: rows stored top row first.
    uint8_t descriptor = 0;
};

// Reads the header and skips the ID field; false when the stream ends first.
bool TgaReadHeader(std::istream& stream, CTgaHeader& header);
// The stored pixels' format by depth (cleared for a depth it does not know).
CPixelFormat TgaImageFormat(const CTgaHeader& header);
// The colour map's format by entry size (cleared for a size it does not know).
CPixelFormat TgaPaletteFormat(const CTgaHeader& header);
// Reads the pixel data, from the stream's position, into an image of at least the header's size
// in the TgaImageFormat layout, top row first. On a bad or short file the rest of the picture is
// zero, `error` says what was wrong and the result is false.
bool TgaReadPixels(std::istream& stream, const CTgaHeader& header, CImage& image,
                   std::string* error = nullptr);
// Writes an uncompressed true-colour picture, 32-bit for images of 24 bits or more, else 16-bit
// r5g5b5, top row first. False when the image cannot be written or the stream failed.
bool TgaWrite(std::ostream& stream, CImage& image);

// A whole picture: header, colour map (into `palette` when given, else skipped), a memory image
// in the stored format and its pixels. The error names the file.
bool TgaLoad(std::istream& stream, const char* fileName, CMemoryImage& image,
             CMemoryImage* palette = nullptr, std::string* error = nullptr);

// Largest width or height a loaded picture may have.
constexpr uint32_t kMaxPictureSide = 8192;
