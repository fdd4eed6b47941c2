/*
 * Reads arbitrary bytes as tokens, cycling through the reader's calls until the end of input.
 */
#include "foundation/token_reader.h"
#include "foundation/errors.h"

#include <cstdint>
#include <string_view>

namespace {

void Quiet(const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetWarningBoxHook(Quiet);
    CTokenReader reader;
    reader.SetContent(std::string_view(reinterpret_cast<const char*>(data), size));
    // IsEOF is the only exit, so the calls must between them keep consuming input; i % 8 also
    // alternates the NextWord flag.
    for (int i = 0; !reader.IsEOF(); ++i) {
        switch (i % 4) {
        case 0:
            reader.NextWord(i % 8 == 0);
            break;
        case 1:
            reader.ReadInt(true);
            break;
        case 2:
            reader.ReadBool(false);
            break;
        default:
            reader.ReadWord(false);
            break;
        }
    }
    return 0;
}
