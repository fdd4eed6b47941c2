#include "testing/demo_render.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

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

std::string BuildBlobShadowPicture8() {
    CTgaWriterPicture picture;
    picture.imageType = 1;
    picture.pixelDepth = 8;
    picture.colorMapEntrySize = 24;
    // Index 0 is the colour key of a paletted texture: the white around the disc.
    picture.colorMap = {0xFFFFFF, 0x000000};
    picture.width = uint16_t(kBlobPictureSize);
    picture.height = uint16_t(kBlobPictureSize);
    for (uint32_t y = 0; y < kBlobPictureSize; ++y)
        for (uint32_t x = 0; x < kBlobPictureSize; ++x)
            picture.pixels.push_back(BlobShadowTexel(x, y) == 0xFF000000 ? 1 : 0);
    return BuildTga(picture);
}

bool WriteDemoRenderPictures(const std::string& root) {
    const std::filesystem::path path = std::filesystem::path(root) / "Entities" / "Textures";
    std::error_code error;
    std::filesystem::create_directories(path, error);
    bool ok = true;
    for (const auto& [name, bytes] : {std::pair{"ombre.tga", BuildBlobShadowPicture8()},
                                      std::pair{"ombreH.tga", BuildBlobShadowPicture()}}) {
        std::ofstream out(path / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) std::fprintf(stderr, "make_demo: cannot write %s\n", (path / name).c_str());
        ok = ok && static_cast<bool>(out);
    }
    return ok;
}
