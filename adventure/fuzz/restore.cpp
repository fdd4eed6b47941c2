// Feeds arbitrary bytes as the body of a saved "Adv" section to CAEngine::Restore over a world
// whose scripts made a few records, events, a conversation with its topics and a combat: a
// damaged section must fail or restore, never crash, and the restored events must run.
#include "adventure/dial_topic.h"
#include "adventure/engine.h"
#include "adventure/fight.h"
#include "adventure/srv_evt.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "testing/adventure_fakes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Moves on by a quarter second at each reading, so time passes without waiting and the steps
// between readings are the same on every run.
class StillClock : public CClockSource {
public:
    double Now() override { return m_Now += 0.25; }
    double m_Now = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Lives across inputs, so its count goes on from the last one; only the differences between
    // readings repeat.
    static StillClock clock;
    SetWarningBoxHook([](const char*) {});
    SetClockSource(&clock);
    CFakeWorld world;
    world.m_KnownAreas = {10, 20};
    world.m_Doors[4] = {false, false};
    world.AddEntity(60, 0, 10).m_Distance = 1.0f;
    {
        // The engine takes the server over, so the reference below is bound before the move;
        // moving the unique_ptr leaves the object where it is, and the reference stays good while
        // the engine lives.
        auto server = std::make_unique<SrvEvt>(world, nullptr, "S\\");
        SrvEvt& events = *server;
        CAEngine engine(world, nullptr, std::move(server), "D\\", "C\\", "V\\", "S\\", false, 80);
        engine.OpenQuest(5, false, false);
        engine.OpenChapter(1);
        engine.AddPerso(1, 1, 1, 10, kAdvNone, kAdvNone, true, true, true);
        engine.AddPerso(2, 2, 1, 20, kAdvNone, kAdvNone, true, true, true);
        engine.AddInventory(1, 0);
        engine.EnterArea(10);
        engine.TakeControl(1);
        engine.LoadFXBox(0, 800, 3, 10, true);
        engine.LoadFloatFX(1, 810);
        EventDef def;
        def.m_Area = 10;
        def.m_ID = 30;
        events.RegisterPick(def, {}, 40, {{70, 0}}, 2);
        def.m_ID = 31;
        events.RegisterGiveM(def, {}, 1);
        def.m_ID = 32;
        // Puts give 32 under the composite registered just above as 31, so that one has to exist
        // first.
        events.AddGiveToMulti(2, 31, def, {71, 0});
        def.m_ID = 70;
        TriggerDef near;
        near.m_Dist = 300;
        near.m_Entity = 60;
        events.RegisterDialog(def, near, 60, kAdvNone, 200, 0);
        // Covers types 0 to 13, for each of which MakeSubDial has a topic class, so release()
        // hands over a real topic every time.
        for (unsigned type = 0; type < SubDial::kTypes; ++type) {
            SubDialDef topic;
            topic.m_Type = type;
            topic.m_ID = 2;
            topic.m_Entries = {{100, 101, {}}};
            events.AddSubDial(2, 70, 10, MakeSubDial(world, topic).release());
        }
        std::vector<CCombatFighter> fighters(1);
        fighters[0].m_State = "combat";
        engine.AddCombat(2, 60, 10, fighters, kAdvNone, kAdvNone);
        CArchiveReader reader;
        // The header is supplied here, so the input starts right inside the section; passing the
        // size keeps a zero byte from ending it early.
        reader.SetContent("TOC_ARC_FILE\r\n[Adv]\r\n" +
                          std::string(reinterpret_cast<const char*>(data), size));
        if (engine.Restore(reader)) {
            engine.ApplyPersos();
            for (int frame = 0; frame < 3; ++frame) engine.Run();
        }
    }
    // Comes after the inner block has destroyed the engine, which therefore has a clock until its
    // very end.
    SetClockSource(nullptr);
    return 0;
}
