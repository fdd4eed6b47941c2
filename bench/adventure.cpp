// Entering an area of 100 characters and 50 links of each kind, against the fake world's own
// cost of answering the same calls; and restoring an "Adv" section of 1,000 links and characters
// against reading its bytes line by line.
#include "adventure/engine.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "testing/adventure_fakes.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <memory>
#include <string>

namespace {

// Times two jobs of the adventure engine over a fake world: applying an area after a move, and
// restoring a saved section from text. MakeEngine hands both benchmarks an engine with quest 5 and
// chapter 1 open, and sets a warning hook that does nothing for the whole run. Section builds the
// text that BM_Restore restores and BM_ReadSectionLines merely reads, so the ratio printed at the
// end compares work on the same bytes.
struct Silence {
    Silence() {
        SetWarningBoxHook([](const char*) {});
    }
};

std::unique_ptr<CAEngine> MakeEngine(CFakeWorld& world) {
    static Silence silence;
    // Areas 10 and 20 are the two the benchmarks use: 20 holds what they add, 10 is the one moved
    // to on leaving it.
    world.m_KnownAreas = {10, 20};
    auto engine = std::make_unique<CAEngine>(world, nullptr, std::make_unique<CFakeEventServer>(),
                                             "D\\", "C\\", "V\\", "S\\", false, 80);
    engine->OpenQuest(5, false, false);
    engine->OpenChapter(1);
    return engine;
}

// 100 characters and 50 links of each kind in area 20.
void Populate(CAEngine& engine, CFakeWorld& world, unsigned area) {
    // The scopes 0, 1 and 2 take turns: of the 100 characters, 34 get scope 0 and 33 each of the
    // others.
    for (unsigned i = 0; i < 100; ++i) {
        engine.AddPerso(i % 3, 1000 + i, 1, area, kAdvNone, kAdvNone, true, true, true);
    }
    // The same number i marks the entry in the fake's tables and the engine's link, so each link
    // finds its counterpart in the world. If the loop's range changes, both sides change together.
    for (unsigned i = 0; i < 50; ++i) {
        unsigned scope = i % 3;
        world.m_ColliObjs[i] = world.m_DecorSounds[i] = world.m_DecorObjects[i] = true;
        world.m_ZITriggers[i] = world.m_ModTriggers[i] = true;
        world.m_LandTriggers[i] = world.m_TelTriggers[i] = true;
        world.m_Doors[i] = {false, false};
        engine.SetColliObjLink(scope, i, area, false);
        engine.SetDecSndLink(scope, i, area, false);
        engine.SetObjDecLink(scope, i, area, false);
        engine.SetExitZILink(scope, i, area, false);
        engine.SetExitModLink(scope, i, area, false);
        engine.SetExitLandLink(scope, i, area, false);
        engine.SetExitTelLink(scope, i, area, false);
        engine.LockDoor(scope, i, area);
        engine.LoadFXBox(scope, 5000 + i, 1, area, true);
    }
}

void BM_ApplyArea(benchmark::State& state) {
    CFakeWorld world;
    auto engine = MakeEngine(world);
    Populate(*engine, world, 20);
    // One iteration enters area 20 and goes back to 10, so the next starts from the same place;
    // that is why two items are counted for it below.
    for (auto _ : state) {
        world.SetArea(20);
        engine->ApplyArea();
        world.SetArea(10);
        engine->ApplyArea();
        // Emptied every round, so that nothing gathered there carries over into the next; the
        // clearing itself is timed.
        world.m_Calls.clear();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

// The section's text: 1,000 characters and 1,000 links of each switch kind and door.
std::string Section() {
    std::string text =
        "TOC_ARC_FILE\r\n[Adv]\r\nQuest 5\r\nChapt 1\r\nArea 10\r\n"
        "Paladin false\r\n{\r\nClass \"SrvEvt\"\r\n}\r\n{\r\nClass \"FloatFX\"\r\n}\r\n"
        "{\r\nClass \"PLinker\"\r\n";
    // Character i has ID 1000 + i, scope 1, area 20 and inventory 0, just as BM_Restore adds them
    // before restoring. Change one loop and the other has to follow.
    for (int i = 0; i < 1000; ++i) {
        text += "{\r\nClass    \"Perso\"\r\nID       " + std::to_string(1000 + i) +
                "\r\nScope    1\r\nArea     20\r\nActive   true\r\nVisible  false\r\n"
                "AccessG  143165576\r\nLinkG    true\r\n{\r\nClass \"Inventaire\"\r\nID 0\r\n"
                "{\r\nClass \"Node\"\r\nID   7\r\n}\r\n}\r\n}\r\n";
    }
    text += "}\r\n{\r\nClass \"DLinker\"\r\n";
    for (int i = 0; i < 1000; ++i) {
        text += "{\r\nClass \"AdvDoor\"\r\nID    " + std::to_string(i) +
                "\r\nScope 1\r\nArea  20\r\nLocked true\r\nClosed false\r\n}\r\n";
    }
    text += "}\r\n";
    // These seven blocks hold their class line alone, without records, so the bulk of the text is
    // the characters and doors above.
    for (const char* linker :
         {"CoLinker", "EZILinker", "EMoLinker", "ELaLinker", "ETeLinker", "ODLinker", "SDLinker"}) {
        text += "{\r\nClass \"" + std::string(linker) + "\"\r\n}\r\n";
    }
    return text + "{\r\nClass \"FXLinker\"\r\n}\r\n";
}

void BM_ReadSectionLines(benchmark::State& state) {
    std::string text = Section();
    char line[1024];
    for (auto _ : state) {
        // A fresh reader each round starts at the top of the text; filling it counts in this time,
        // while BM_Restore fills its reader with the clock stopped.
        CArchiveReader reader;
        reader.SetContent(text);
        int count = 0;
        while (reader.ReadLine(line, sizeof line)) ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Restore(benchmark::State& state) {
    std::string text = Section();
    for (auto _ : state) {
        // Each restore gets a world and engine of its own, since the one before has altered its
        // engine. Building them and adding 1,000 characters stays off the clock.
        state.PauseTiming();
        CFakeWorld world;
        auto engine = MakeEngine(world);
        for (unsigned i = 0; i < 1000; ++i) {
            engine->AddPerso(1, 1000 + i, 1, 20, kAdvNone, kAdvNone, true, true, true);
            engine->AddInventory(1000 + i, 0);
        }
        CArchiveReader reader;
        reader.SetContent(text);
        state.ResumeTiming();
        if (!engine->Restore(reader)) state.SkipWithError("restore failed");
        state.PauseTiming();
        // The engine goes before the world it was given, and with the clock stopped. The clock
        // must run again before the loop comes round, as the library expects.
        engine.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ApplyArea);
BENCHMARK(BM_ReadSectionLines);
BENCHMARK(BM_Restore);

} // namespace

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("BM_Restore", "BM_ReadSectionLines");
    benchmark::Shutdown();
    return 0;
}
