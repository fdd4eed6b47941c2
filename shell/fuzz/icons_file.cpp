#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "shell/icons_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CIconsDatabase database;
    try {
        if (!database.LoadContent(std::string_view(reinterpret_cast<const char*>(data), size)))
            return 0;
    } catch (const std::exception&) {
        return 0; // a bad line is reported through the error path
    }
    // Whatever loads answers every lookup.
    for (int kind = -1; kind <= CIconsDatabase::kKinds; ++kind)
        for (uint32_t item : {0u, 1u, database.GetCount(kind), 0xFFFFFFFFu})
            (void)database.GetIconNumber(kind, item);
    return 0;
}
