// Expands arbitrary bytes as a "ZB3" chunk: the 88-byte header, then the packed data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "panorama/depth_unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kZB3HeaderSize) return 0;
    uint32_t width, height;
    std::memcpy(&width, data + 36, 4);
    std::memcpy(&height, data + 40, 4);
    // The unpacker accepts up to 4096 x 4096; keep the fuzzer's pictures small and quick.
    if (uint64_t(width) * height > 256 * 256) return 0;
    std::vector<int32_t> out(size_t(width) * height);
    UnpackZB3(std::span(data + kZB3HeaderSize, size - kZB3HeaderSize), out.data(), data);
    return 0;
}
