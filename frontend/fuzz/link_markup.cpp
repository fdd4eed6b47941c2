/*
 * Fuzzes ParseLinkMarkup with UTF-16 text built low byte first; an odd last byte is dropped, so 5
 * bytes give 2 units.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/link_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    CWString displayed;
    std::vector<CBDLink> links;
    ParseLinkMarkup(CWString(std::u16string_view(text)), displayed, links);
    return 0;
}
