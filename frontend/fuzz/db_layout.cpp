/*
 * Fuzzes ReadDbLayout, then converts both colours of each text row with DbColour so that extreme
 * components are tried too; picture rows are only parsed.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/token_reader.h"
#include "frontend/db_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CTokenReader reader;
    reader.SetContent(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const CDbLayoutRow& row : ReadDbLayout(reader)) {
        // What a fiche does next with a text row.
        if (const auto* text = std::get_if<CDbTextRow>(&row)) {
            DbColour(text->text);
            DbColour(text->background);
        }
    }
    return 0;
}
