// Feeds arbitrary bytes as the body of a saved "Adv" section to CAEngine::Restore over a world
// whose scripts made a few records: a damaged section must fail or restore, never crash.
#include "adventure/engine.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "testing/adventure_fakes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

class StillClock : public CClockSource {
public:
    double Now() override { return m_Now += 0.25; }
    double m_Now = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static StillClock clock;
    SetWarningBoxHook([](const char*) {});
    SetClockSource(&clock);
    CFakeWorld world;
    world.m_KnownAreas = {10, 20};
    world.m_Doors[4] = {false, false};
    {
        CAEngine engine(world, nullptr, std::make_unique<CFakeEventServer>(), "D\\", "C\\", "V\\",
                        "S\\", false, 80);
        engine.OpenQuest(5, false, false);
        engine.OpenChapter(1);
        engine.AddPerso(1, 1, 1, 10, kAdvNone, kAdvNone, true, true, true);
        engine.AddPerso(2, 2, 1, 20, kAdvNone, kAdvNone, true, true, true);
        engine.AddInventory(1, 0);
        engine.EnterArea(10);
        engine.TakeControl(1);
        engine.LoadFXBox(0, 800, 3, 10, true);
        engine.LoadFloatFX(1, 810);
        CArchiveReader reader;
        reader.SetContent("TOC_ARC_FILE\r\n[Adv]\r\n" +
                          std::string(reinterpret_cast<const char*>(data), size));
        if (engine.Restore(reader)) engine.ApplyPersos();
    }
    SetClockSource(nullptr);
    return 0;
}
