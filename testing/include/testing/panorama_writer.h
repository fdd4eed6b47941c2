#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Writers of the panorama formats: face pictures, ".zbf" depths, the two packed depth forms and
// ".zqv" files whose frames hold any chunks a test needs, damaged ones included.

// A face picture: 16-bit pixels are stored as given (x1r5g5b5), 24-bit as 0xRRGGBB.
std::string BuildFacePicture(uint32_t width, uint32_t height, uint8_t bitsPerPixel, bool topFirst,
                             const std::vector<uint32_t>& pixels);

// A ".zbf" file: view position, size and width x height floats (1/z), rows from the top.
std::string BuildDepthFile(const std::array<float, 3>& view, uint32_t width, uint32_t height,
                           const std::vector<float>& inverseDepths);

// The older packed form: the grid of codes, then the commands, then the end byte 2.
struct CZBCommand {
    uint8_t command = 5; // 5 a whole block of 64 codes, 7 eight row codes, others as given
    uint16_t block = 0;
    std::vector<uint16_t> codes;
};
std::string BuildZBData(const std::vector<uint16_t>& grid, const std::vector<CZBCommand>& commands,
                        bool endMarker = true);
// A "ZB" chunk body: the unused byte, the 36-byte header, the data.
std::string BuildZBChunkBody(const std::array<float, 3>& view, uint32_t width, uint32_t height,
                             const std::string& data);

// The current packed form, section by section.
struct CZB3Data {
    uint32_t width = 512, height = 512;
    float a = 1.0f, b = 1.0f;
    uint32_t signWord = 0;
    std::array<float, 3> view = {0, 0, 0};
    std::vector<uint8_t> runCodes;      // section 0
    std::vector<uint16_t> literals;     // section 1
    std::vector<uint32_t> blockMasks;   // section 2
    std::vector<int8_t> byteResiduals;  // section 3
    std::vector<int16_t> wordResiduals; // section 4
    std::vector<uint16_t> pixelMasks16; // section 5
    std::vector<uint32_t> pixelMasks32; // section 6
};
// The 88-byte header followed by the sections: the body of a "ZB3" chunk.
std::string BuildZB3ChunkBody(const CZB3Data& data);
// A "ZB3" encoding of inverse depths as the unpacker gives them back (2^31 / z - 512), each
// within a few units: grid words at the block corners, word residuals where needed.
CZB3Data EncodeZB3(uint32_t width, uint32_t height, float a, float b,
                   const std::vector<int32_t>& depths, const std::array<float, 3>& view);

// A ".zqv" file: the 64-byte header, then one frame per face in file order (bk, dn, ft, lf, rt,
// up); each chunk's size is 8 plus its body, padded to a multiple of 4.
struct CZqvChunk {
    std::string tag; // four characters, "IX" and "ZB" padded with anything
    std::string body;
    int32_t sizeAdjust = 0; // added to the stored size, for damaged files
};
std::string BuildZqvFile(const std::array<std::vector<CZqvChunk>, 6>& framesInFileOrder);
