#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "gfx2d/tgp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the room the output has; the rest is the packed stream.
    const size_t capacity = size_t(data[0] | data[1] << 8);
    std::vector<uint8_t> output(capacity);
    const CTgpUnpackResult result = TgpUnpack({data + 2, size - 2}, output);
    if (result.count > capacity) __builtin_trap();

    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    CMemoryImage image;
    std::string error;
    TgpLoad(stream, "fuzz.tgp", image, &error);
    return 0;
}
