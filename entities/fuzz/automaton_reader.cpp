#include <cstddef>
#include <cstdint>
#include <string_view>

#include "entities/automaton.h"
#include "foundation/errors.h"
#include "foundation/object_list.h"

// The automaton reader over any text, then a transition lookup from every state for every
// event it can name. Animations "load" with a frame count taken from their name, and fail for
// names starting with '!'.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        SetWarningBoxHook([](const char*) {});
        return true;
    }();
    (void)quiet;
    CObjectList table;
    for (const char* name : {"default", "walk", "x", "turnR", "turnL", "parle"})
        table.Insert(new CNamedObject(name, table.GetCount(), 0));
    CAutomate automaton("fuzz", "", &table, 3000);
    automaton.Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.aut",
                    [](const char*, const char* file, int32_t& frameCount) {
                        if (*file == '!') return false;
                        frameCount = static_cast<int32_t>(std::string_view(file).size()) - 3;
                        return true;
                    });
    for (auto& [name, state] : automaton.m_States)
        for (int event = 0; event < 6; ++event) {
            automaton.FindTransition(&state, event, false);
            automaton.FindTransition(&state, event, true);
        }
    return 0;
}
