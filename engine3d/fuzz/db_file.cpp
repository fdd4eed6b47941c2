#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "engine3d/db_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDbFile db;
    try {
        db.Load(std::span(data, size), "fuzz.db");
    } catch (const std::runtime_error&) {
    }
    return 0;
}
