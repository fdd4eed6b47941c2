/*
 * Reads the input as an entity program and runs it for eight steps against a stub world whose
 * look-ups and moves fail. The world and the entity are declared before the script, so they
 * outlive it when the function returns.
 */
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "entities/entity.h"
#include "entities/program.h"
#include "entities/world_link.h"
#include "foundation/errors.h"

namespace {

// A world with nothing in it: every walk, placement and look-up fails.
class CEmptyObjects : public CObjectOperations {
public:
    CEntite* FindEntity(int) override { return nullptr; }
    // Only pulse -1 ever reports true.
    bool GetPulse(int id) override { return id == -1; }
    bool GotoObj(int, int, int, bool) override { return false; }
    bool GotoBox(int, int, int, bool) override { return false; }
    bool MoveToBox(int, int, bool) override { return false; }
    const CObjectList& GetEventTable() override { return m_Events; }
    CObjectList m_Events;
};

} // namespace

// The program reader over any text, then a few steps of whatever it read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        SetWarningBoxHook([](const char*) {});
        return true;
    }();
    (void)quiet;
    CEmptyObjects objects;
    objects.m_Events.Insert(new CNamedObject("salut", 0, 0));
    // Module 1 keeps the entity active, as -1 would not, and positive turn rates avoid falling
    // back on the null model's.
    CEntite entity(nullptr, "fuzz", 1, nullptr, nullptr, 1, 1, 100, 0, 90, 30, -1, -1);
    CAutoProgScript script;
    try {
        script.LoadContent(&objects, &entity, "fuzz.pge",
                           std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::domain_error&) {
    }
    // A load that threw may leave no program to step.
    if (script.m_pProgram)
        for (int frame = 0; frame < 8; ++frame) script.m_pProgram->Step(0.5);
    return 0;
}
