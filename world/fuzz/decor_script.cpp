/*
 * Feeds arbitrary bytes to the decor script loader as text and, if they load, queries every module
 * found in the sections for its keyword values, sound distances and rolloff. Input the loader
 * rejects ends the run normally.
 */
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "world/decor_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDecorScript script;
    // The parity of the input length picks the setting, so both are exercised without using up a
    // byte of the script.
    script.SetAlternativeSound(size % 2 != 0);
    try {
        if (!script.LoadContent(std::string_view(reinterpret_cast<const char*>(data), size)))
            return 0;
    } catch (const std::domain_error&) {
        // This exception counts as a rejected script; one of another type would escape and be
        // reported as a crash.
        return 0;
    }
    // Walk what loaded as the areas and modules do.
    for (int kind = CDecorScript::kStart; kind <= CDecorScript::kZone; ++kind) {
        for (CNamedObject* node : script.GetSections(kind)) {
            const auto* section = static_cast<const CDecorSection*>(node);
            // NextModule takes no argument: the script keeps the position itself.
            for (CDecorObject* object = script.FirstModule(section); object;
                 object = script.NextModule()) {
                const int number = static_cast<int>(object->GetNumber());
                CKeywordArg values[9] = {};
                int count = 0, valueCount = 0;
                for (int keyword = 0; keyword < CDecorObject::kKeywords; ++keyword) {
                    script.CountItems(kind, section->GetId(), CDecorScript::kMod, number, keyword,
                                      count, valueCount);
                    for (int i = 0; i < count; ++i)
                        script.GetValues(kind, section->GetId(), CDecorScript::kMod, number,
                                         keyword, i, values);
                }
                uint32_t a = 0, b = 0;
                script.GetSoundDistance(kind, section->GetId(), number, a, b);
                script.GetRolloff(kind, section->GetId(), number, a);
            }
        }
    }
    return 0;
}
