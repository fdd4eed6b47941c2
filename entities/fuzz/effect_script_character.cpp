#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "entities/effect_lexer.h"
#include "entities/entity.h"
#include "entities/fx_perso.h"
#include "foundation/errors.h"

// The character reader over any text against a character with frames "a" and "b", then the
// effect played for a few seconds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        SetWarningBoxHook([](const char*) {});
        return true;
    }();
    (void)quiet;
    CEntite character(nullptr, "perso", 2, nullptr, nullptr, 1, 1, 100, 0, 90, 30, -1, -1);
    character.m_Skeleton1.AddBone(character.m_Skeleton1.m_Root, "a", 0, nullptr);
    character.m_Skeleton1.AddBone(character.m_Skeleton1.m_Root, "b", 0, nullptr);
    CFXPerso perso(nullptr, 3, "", "absent-from-every-root", &character);
    CEffectLexer lexer("fuzz.ses", reinterpret_cast<const char*>(data), static_cast<int>(size));
    try {
        perso.ReadScript(lexer);
    } catch (const std::domain_error&) {
        return 0;
    }
    perso.BuildTracks(perso.m_ScriptRecords);
    perso.Start();
    for (int step = 0; step < 8; ++step) perso.Update(0.5);
    return 0;
}
