// Decodes arbitrary bytes as a key picture of a small size, in both depths.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/zqv_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint16_t> out(64 * 32);
    ZqvKeyPicture::Decode(std::span(data, size), 64, 32, 16, out.data());
    ZqvKeyPicture::Decode(std::span(data, size), 64, 32, 15, out.data());
    return 0;
}
