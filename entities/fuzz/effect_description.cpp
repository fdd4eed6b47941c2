/*
 * Runs any bytes through the lexer into the effect description reader, then asks each resulting
 * record for its model's length, so that whatever was read gets used.
 */
#include <cstddef>
#include <cstdint>

#include "entities/effect_lexer.h"
#include "entities/fx_effect.h"

// The ".eff" description reader over any text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CEffectLexer lexer("fuzz.eff", reinterpret_cast<const char*>(data), static_cast<int>(size));
    CFXEffet effect(nullptr, nullptr, "", "fuzz");
    effect.ReadDescription(lexer);
    for (const AutonomeRecord& record : effect.GetAutonomeRecords())
        (void)record.m_Model.GetLength();
    return 0;
}
