/*
 * Loads arbitrary bytes as a text catalog and looks texts up by number.
 */
#include "foundation/catalog.h"
#include "foundation/errors.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace {
void Quiet(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetWarningBoxHook(Quiet);
    CCatalog catalog("fuzz.cat");
    try {
        if (catalog.LoadContent(std::string_view(reinterpret_cast<const char*>(data), size))) {
            CWString text;
            // Starts below zero to cover invalid numbers; the highest number follows separately,
            // as it may exceed 16.
            for (int number = -1; number <= 16; ++number) catalog.GetText(number, text);
            catalog.GetText(catalog.GetHighest(), text);
        }
    } catch (const std::domain_error&) {
    }
    return 0;
}
