#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/picture_screen.h"

// The first byte picks the form (odd: packed), the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool packed = (data[0] & 1) != 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CMemoryImage image, palette;
    std::string error;
    ReadPictureFile(bytes, packed, "fuzz", image, palette, error);
    return 0;
}
