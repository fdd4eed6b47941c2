#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "entities/automaton_events.h"
#include "foundation/object_list.h"

// The event table reader over any text; a broken table throws and leaves the list as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CObjectList table;
    try {
        CAutoEventScript::Parse(std::string_view(reinterpret_cast<const char*>(data), size), table);
    } catch (const std::domain_error&) {
    }
    for (CNamedObject* event : table) (void)table.FindByName(event->GetName());
    return 0;
}
