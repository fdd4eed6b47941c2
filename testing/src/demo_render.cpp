#include "testing/demo_render.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "testing/tga_writer.h"

uint32_t BlobShadowTexel(uint32_t x, uint32_t y) {
    // The blob is blended at one level for the whole face, so any grey lighter than a dark floor
    // would brighten it: the disc is black, and its strength alone says how dark it falls.
    const float dx = float(x) + 0.5f - kBlobPictureSize / 2.0f;
    const float dy = float(y) + 0.5f - kBlobPictureSize / 2.0f;
    const float radius = kBlobPictureSize / 2.0f - 1.0f;
    return dx * dx + dy * dy < radius * radius ? 0xFF000000 : 0xFFFFFFFF;
}

std::string BuildBlobShadowPicture() {
    CTgaWriterPicture picture;
    picture.imageType = 2;
    picture.pixelDepth = 24;
    picture.width = uint16_t(kBlobPictureSize);
    picture.height = uint16_t(kBlobPictureSize);
    for (uint32_t y = 0; y < kBlobPictureSize; ++y)
        for (uint32_t x = 0; x < kBlobPictureSize; ++x)
            picture.pixels.push_back(BlobShadowTexel(x, y) & 0xFFFFFF);
    return BuildTga(picture);
}

bool WriteDemoRenderPictures(const std::string& root) {
    const std::filesystem::path path = std::filesystem::path(root) / "Entities" / "Textures";
    std::error_code error;
    std::filesystem::create_directories(path, error);
    const std::string bytes = BuildBlobShadowPicture();
    std::ofstream out(path / "ombre.tga", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "make_demo: cannot write %s\n", (path / "ombre.tga").c_str());
    return static_cast<bool>(out);
}
