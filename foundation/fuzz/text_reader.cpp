/*
 * Runs arbitrary bytes through the line reader and its parsing helpers, first as narrow lines,
 * then as wide ones from the last mark.
 */
#include "foundation/text_reader.h"
#include "foundation/errors.h"

#include <cstdint>
#include <string_view>

namespace {

// The row count passed to ParseKeyword, 5, must match this table.
const CKeywordRow kTable[] = {
    {"OBJ", "dds"}, {"POS", "fff"}, {"HEX", "xuic"}, {"NAME", "ss"}, {"END", ""},
};

void Quiet(const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetWarningBoxHook(Quiet);
    CTextReader reader("fuzz.txt");
    reader.SetContent(std::string_view(reinterpret_cast<const char*>(data), size));
    char line[64];
    int lines = 0;
    while (reader.ReadLine(line, sizeof line)) {
        // A mark on each third line gives PopMark a place to return to; inputs under three lines
        // leave none.
        if (++lines % 3 == 0) reader.PushMark();
        int row = -1;
        int count = 0;
        CKeywordArg* args = nullptr;
        if (CTextReader::ParseKeyword(kTable, 5, line, row, args, count, &reader)) {
            // The matched row's types tell which arguments to free.
            CTextReader::FreeKeywordArgs(count, args, kTable[row].m_Types);
        }
        std::uint32_t value = 0;
        CTextReader::ParseUInt(line, value, true);
        char quoted[16];
        CTextReader::GetQuoted(line, quoted, sizeof quoted);
        CTextReader::NextToken(line);
    }
    reader.PopMark();
    char16_t wide[32];
    while (reader.ReadLineW(wide, 32)) {
        CTextReader::TrimRight(wide);
        CTextReader::NextToken(wide);
    }
    return 0;
}
