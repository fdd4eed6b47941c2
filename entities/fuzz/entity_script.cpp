/*
 * Loads the input as an entity script, then asks for the values, numbers and sounds of the entries
 * it can reach. A domain error ends only the loading: the queries still run over whatever the
 * script holds by then.
 */
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "entities/entity_script.h"
#include "foundation/errors.h"

// The reader and every query over whatever it read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        SetWarningBoxHook([](const char*) {});
        return true;
    }();
    (void)quiet;
    CEntityScript script;
    try {
        script.LoadContent("fuzz.cfg", std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::domain_error&) {
    }
    CString text;
    int number = 0;
    for (int category = 0; category < kEntityCategoryCount; ++category) {
        // Positions count up from 0 until the first null entry, so an empty category costs one
        // look-up.
        for (int position = 0;
             const CEntityScriptEntry* entry = script.GetEntry(category, position); ++position) {
            for (int keyword = 0; keyword < kEntityKeywordCount; ++keyword)
                for (int argument = 0; argument < 8; ++argument) {
                    // Both getters write into variables reused across all queries, and their
                    // results are ignored.
                    script.GetEntryValue(entry, keyword, 0, argument, text);
                    script.GetEntryNumber(entry, keyword, number, 0, argument);
                }
            for (int kind = 0; kind < kSoundKindCount; ++kind) {
                script.CountSounds(category, kind, position);
                script.GetSoundValues(entry, kind, 0);
            }
            script.FindEntry(category, entry->GetId());
        }
    }
    return 0;
}
