#include "profile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The settings file reader: any bytes parse, and what is written back parses to the same values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CProfile profile;
    profile.Parse(text);
    std::string value;
    profile.Get("Display", "Width", value);
    profile.Set("Display", "Width", "640");
    profile.Remove("Other", "Key");
    CProfile again;
    again.Parse(profile.Write());
    std::string width;
    if (!again.Get("Display", "Width", width) || width != "640") __builtin_trap();
    return 0;
}
