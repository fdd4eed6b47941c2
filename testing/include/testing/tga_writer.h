#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A TGA picture to write: pixel values as stored, top row first, whatever order the file uses.
struct CTgaWriterPicture {
    // 1 colour-mapped, 2 true-colour, 9 and 10 their run-length forms.
    uint8_t imageType = 2;
    // 8, 15, 16, 24 or 32; colour-mapped pictures store indices.
    uint8_t pixelDepth = 32;
    bool topFirst = true;
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint32_t> pixels;
    // Colour map entries of colorMapEntrySize bits, written when not empty.
    uint8_t colorMapEntrySize = 0;
    std::vector<uint32_t> colorMap;
    std::string id;
};

// The file's bytes. Run-length pictures use repeat packets for runs of two or more equal pixels
// and literal packets otherwise, both running on across row ends.
std::string BuildTga(const CTgaWriterPicture& picture);
