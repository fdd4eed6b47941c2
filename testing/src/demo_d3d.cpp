/*
 * Draws a round blob and a square plate as 32-bit TGA files, calling a colour function once for
 * each texel with the position of the texel's centre, which lies between -1 and 1 on both axes
 * whatever the size.
 */
#include "testing/demo_d3d.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "testing/tga_writer.h"

namespace {

std::string Picture(uint16_t size, uint32_t (*texel)(float dx, float dy)) {
    CTgaWriterPicture picture;
    picture.imageType = 2;
    picture.pixelDepth = 32;
    picture.width = picture.height = size;
    const float half = float(size) * 0.5f;
    for (uint16_t y = 0; y < size; ++y)
        for (uint16_t x = 0; x < size; ++x)
            picture.pixels.push_back(
                texel((float(x) + 0.5f - half) / half, (float(y) + 0.5f - half) / half));
    return BuildTga(picture);
}

// Levels outside 0 to 1 do arrive, such as the blob's negative corners; without the clamp they
// would wrap into a wrong alpha.
uint32_t Alpha(float level) {
    return uint32_t(std::lround(std::clamp(level, 0.0f, 1.0f) * 255.0f)) << 24;
}

} // namespace

std::string BuildDemoBlobPicture(uint16_t size) {
    return Picture(size, [](float dx, float dy) {
        const float r = std::sqrt(dx * dx + dy * dy);
        // Opaque black at the centre, nothing past the rim: outside texels fail the alpha test.
        return Alpha(1.0f - r * r) | 0x000000;
    });
}

std::string BuildDemoPlatePicture(uint16_t size) {
    return Picture(size, [](float dx, float dy) {
        // At size 32 the outermost texel centres lie at 0.96875, so edge is 0.03125 and the level
        // 0.8125, alpha 207. From an edge of 0.125 inward the plate is opaque.
        const float edge = 1.0f - std::max(std::fabs(dx), std::fabs(dy));
        return Alpha(0.75f + edge * 2.0f) | 0x202028;
    });
}

bool WriteDemoDirect3D(const std::string& root) {
    const std::filesystem::path folder = std::filesystem::path(root) / "Entities" / "Textures";
    std::error_code error;
    // The error is not read here: if the folder is missing, the files fail to open and the result
    // is false.
    std::filesystem::create_directories(folder, error);
    bool ok = true;
    for (const auto& [name, bytes] : {std::pair{"ombreH.tga", BuildDemoBlobPicture(64)},
                                      std::pair{"Plak_ST.tga", BuildDemoPlatePicture(32)}}) {
        std::ofstream file(folder / name, std::ios::binary);
        file.write(bytes.data(), std::streamsize(bytes.size()));
        ok &= bool(file);
    }
    return ok;
}
