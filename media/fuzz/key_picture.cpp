// Decodes arbitrary bytes as a key picture of a small size, in every depth.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/zqv_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint16_t> out(64 * 32);
    ZqvKeyPicture::Decode(std::span(data, size), 64, 32, 16, out.data());
    ZqvKeyPicture::Decode(std::span(data, size), 64, 32, 15, out.data());
    std::vector<uint8_t> wide(64 * 32 * 3);
    ZqvKeyPicture::Decode(std::span(data, size), 64, 32, 24, wide.data());
    return 0;
}
