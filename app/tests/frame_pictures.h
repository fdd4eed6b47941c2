#pragma once

// Frames kept as pictures: the plays' snapshots, written under the build tree for a person to
// look at after a run, and golden pictures kept beside the tests and compared within a stated
// tolerance. A frame is a row-after-row list of 0x00RRGGBB colours of 5 bits a channel, so that
// the software display's r5g6b5 or r5g5b5 frames and the device's compare alike.
#include <gtest/gtest.h>

#include "gfx2d/memory_image.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/tga.h"
#include "testing/tga_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A pixel of a software display's frame (r5g6b5, else r5g5b5) as such a colour.
inline uint32_t FrameColour(uint16_t pixel, bool rgb565) {
    const uint32_t red = pixel >> (rgb565 ? 11 : 10) & 31;
    const uint32_t green = rgb565 ? pixel >> 6 & 31 : pixel >> 5 & 31;
    return red << 16 | green << 8 | (pixel & 31);
}

// Two such colours agree when none of their channels is more than that many steps apart.
inline bool ColoursNear(uint32_t a, uint32_t b, int steps) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 31) - int((b >> shift) & 31)) > steps) return false;
    return true;
}

// A frame as a 24-bit run-length TGA picture, top row first (each 5-bit channel widened by
// repeating its top bits, so that reading it back gives the same colours).
inline std::string TgaOf(const std::vector<uint32_t>& colours, int width, int height) {
    CTgaWriterPicture tga;
    tga.imageType = 10;
    tga.pixelDepth = 24;
    tga.width = uint16_t(width);
    tga.height = uint16_t(height);
    for (uint32_t c : colours) {
        const uint32_t r = (c >> 16) & 31, g = (c >> 8) & 31, b = c & 31;
        tga.pixels.push_back((r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2));
    }
    return BuildTga(tga);
}

inline bool WritePicture(const std::filesystem::path& path, const std::vector<uint32_t>& colours,
                         int width, int height) {
    const std::string bytes = TgaOf(colours, width, height);
    std::ofstream out(path, std::ios::binary);
    return bool(out.write(bytes.data(), std::streamsize(bytes.size())));
}

// A 24 or 32-bit TGA picture read back as such colours; false when it does not read.
inline bool ReadPicture(const std::filesystem::path& path, std::vector<uint32_t>& colours,
                        int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    CMemoryImage image;
    if (!in || !TgaLoad(in, path.string().c_str(), image) || image.m_Format.m_Bpp < 24)
        return false;
    width = int(image.m_Width);
    height = int(image.m_Height);
    colours.clear();
    if (!image.Lock(0)) return false;
    const uint32_t* masks = image.m_Format.m_Masks;
    const uint32_t bytes = image.m_Format.m_Bpp / 8;
    const auto channel = [](uint32_t pixel, uint32_t mask) {
        return ((pixel & mask) >> MaskShift(mask)) >> (CountMaskBits(mask) - 5);
    };
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const uint8_t*>(image.Row(y));
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            for (uint32_t k = 0; k < bytes; ++k) pixel |= uint32_t(row[x * bytes + k]) << (8 * k);
            colours.push_back(channel(pixel, masks[0]) << 16 | channel(pixel, masks[1]) << 8 |
                              channel(pixel, masks[2]));
        }
    }
    image.Unlock();
    return true;
}

// How two frames of the same moment drawn on two displays agree. A pixel agrees when none of its
// channels is more than `channelSteps` from the other frame's pixel at the same place (`exact`),
// or from some pixel of the other frame at most one pixel away (`nearby`): texels filtered on
// either side of an edge and a picture drawn half a texel off move edges by a pixel, an object
// left out or drawn elsewhere moves none. `largestSquare` is the side of the largest square of
// pixels of which none agrees nearby: a thing missing or smeared on one display leaves such a
// square the size of the thing.
struct CFrameAgreement {
    double exact = 0.0;
    double nearby = 0.0;
    int largestSquare = 0;
};

inline CFrameAgreement CompareFrames(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                                     int width, int height, int channelSteps) {
    CFrameAgreement agreement;
    const size_t count = size_t(width) * size_t(height);
    if (width <= 0 || height <= 0 || a.size() != count || b.size() != count) return agreement;
    size_t exact = 0, nearby = 0;
    // Per column, the side of the largest square of disagreeing pixels ending there, row by row.
    std::vector<int> above(size_t(width) + 1, 0), here(size_t(width) + 1, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            bool agrees = ColoursNear(a[i], b[i], channelSteps);
            exact += agrees;
            for (int dy = -1; dy <= 1 && !agrees; ++dy)
                for (int dx = -1; dx <= 1 && !agrees; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < width && v < height)
                        agrees = ColoursNear(a[i], b[size_t(v) * size_t(width) + size_t(u)],
                                             channelSteps);
                }
            nearby += agrees;
            const size_t c = size_t(x) + 1;
            here[c] = agrees ? 0 : 1 + std::min({above[c], here[c - 1], above[c - 1]});
            agreement.largestSquare = std::max(agreement.largestSquare, here[c]);
        }
        std::swap(above, here);
    }
    agreement.exact = double(exact) / double(count);
    agreement.nearby = double(nearby) / double(count);
    return agreement;
}

// A step's name as a file name: lower-case letters and digits, the rest as single dashes.
inline std::string PictureName(const std::string& text) {
    std::string name;
    for (unsigned char c : text) {
        if (std::isalnum(c))
            name += char(std::tolower(c));
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    while (!name.empty() && name.back() == '-') name.pop_back();
    return name;
}

// The running test's snapshot folder, emptied: snapshots/<suite>.<test> in the build tree, beside
// the demo installation the tests play; a value-parametrized test's in a folder of its value's
// name within it (the suite's instance name left out).
inline std::filesystem::path NewSnapshotFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "play";
    if (test) {
        const std::string suite = test->test_suite_name();
        name = suite.substr(suite.find('/') + 1) + "." + test->name();
    }
    const std::filesystem::path folder =
        std::filesystem::path(OATHVALE_DEMO).parent_path() / "snapshots" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// How far a frame may stray from its golden picture: a pixel is off when one of its channels is
// more than `channelSteps` from the golden's, and at most `pixelsOff` pixels may be.
struct CGoldenTolerance {
    int channelSteps = 0;
    size_t pixelsOff = 0;
};

inline size_t PixelsOff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                        int channelSteps) {
    size_t off = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        off += !ColoursNear(a[i], b[i], channelSteps);
    return off;
}

// Compares the frame with the golden picture of that name in the program's golden folder, within
// the tolerance; OATHVALE_WRITE_GOLDEN=1 writes a missing one. A mismatch leaves the frame in the
// temporary folder. The pixels off, or the frame's size when there is no golden to compare.
inline size_t ExpectGolden(const std::vector<uint32_t>& frame, int width, int height,
                           const std::string& name, CGoldenTolerance tolerance = {}) {
    const std::filesystem::path path = std::filesystem::path(OATHVALE_APP_GOLDEN) / (name + ".tga");
    std::vector<uint32_t> golden;
    int goldenWidth = 0, goldenHeight = 0;
    if (!std::filesystem::exists(path)) {
        const char* write = std::getenv("OATHVALE_WRITE_GOLDEN");
        if (write == nullptr || std::string(write) != "1") {
            ADD_FAILURE() << "no golden picture " << path;
        } else {
            std::filesystem::create_directories(path.parent_path());
            EXPECT_TRUE(WritePicture(path, frame, width, height)) << path;
        }
        return frame.size();
    }
    if (!ReadPicture(path, golden, goldenWidth, goldenHeight)) {
        ADD_FAILURE() << "the golden picture " << path << " does not read";
        return frame.size();
    }
    const size_t off = goldenWidth == width && goldenHeight == height
                           ? PixelsOff(frame, golden, tolerance.channelSteps)
                           : frame.size();
    if (off > tolerance.pixelsOff) {
        const std::filesystem::path left = std::filesystem::temp_directory_path() / (name + ".tga");
        WritePicture(left, frame, width, height);
        ADD_FAILURE() << off << " pixels differ from " << path << " by more than "
                      << tolerance.channelSteps << " steps, where " << tolerance.pixelsOff
                      << " may (see " << left << ")";
    }
    return off;
}
