// Expands arbitrary bytes as the older packed depth form of a 64 x 64 picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "panorama/depth_unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<int32_t> out(64 * 64);
    UnpackZB(std::span(data, size), out.data(), 64, 64);
    return 0;
}
