// Arbitrary bytes as a dialog-lines file: it loads, is refused or raises its line error; every
// lookup of what loaded stays inside the records.
#include "adventure/dial_lines.h"
#include "foundation/errors.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetWarningBoxHook([](const char*) {});
    DialLines lines("fuzz.din");
    try {
        if (!lines.LoadContent(std::string_view(reinterpret_cast<const char*>(data), size)))
            return 0;
    } catch (const std::exception&) {
        return 0;
    }
    const int max = lines.GetMaxLine();
    for (int line : {-1, 0, 1, max, max < INT_MAX ? max + 1 : INT_MIN}) {
        bool flag = false;
        CString text;
        (void)lines.GetLineText(line, flag, text);
    }
    return 0;
}
