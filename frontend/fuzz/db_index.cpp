/*
 * Fuzzes ReadDbIndex by parsing the same bytes as a game index and then as a documentation index,
 * with a fresh reader each time.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/token_reader.h"
#include "frontend/db_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool documentation : {false, true}) {
        CTokenReader reader;
        reader.SetContent(bytes);
        ReadDbIndex(reader, documentation);
    }
    return 0;
}
