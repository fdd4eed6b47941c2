/*
 * Loads the input as a TGA image and converts a successful result to a 5-6-5 image, by palette
 * lookup when the pixels are indices.
 */
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "gfx2d/image_convert.h"
#include "gfx2d/tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    CMemoryImage image, palette;
    std::string error;
    if (!TgaLoad(stream, "fuzz.tga", image, &palette, &error)) return 0;
    // What loads must also convert, as the loaders do next.
    CMemoryImage screen;
    // Pitch 0 makes the rows as wide as the image; a refused size only skips the conversion.
    if (screen.Create(image.m_Width, image.m_Height,
                      CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1)) {
        if (image.m_Format.HasFlag(CPixelFormat::Paletted))
            CopyImagePal(screen, image, palette);
        else
            CopyImage(screen, image);
    }
    return 0;
}
