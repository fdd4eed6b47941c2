#include "widgets/raw_picture.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/pixel_format.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CRawPicture raw;
    if (!ParseRawPicture(data, size, raw)) return 0;
    // What reads is stretched into a widget's picture next, smaller and larger.
    for (uint32_t side : {3u, 17u}) {
        CMemoryImage picture;
        if (picture.Create(side, side + 1, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1))
            StretchRawPicture(raw, picture);
    }
    return 0;
}
