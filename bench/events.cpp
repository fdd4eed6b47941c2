// The event server's frame over an area of 300 armed events with triggers, against the 60 Hz
// frame it must fit in; and restoring a "SrvEvt" block of 1,000 event blocks against reading the
// same bytes line by line.
#include "adventure/srv_evt.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "testing/adventure_fakes.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// 300 events of the player's area, none of which can start: half wait for a trigger box the
// player is not in, half for a character out of reach; a few of each kind.
void Populate(SrvEvt& server, CFakeWorld& world, unsigned count) {
    world.m_Player = 1;
    world.AddEntity(1, 0, 10);
    world.AddEntity(60, 0, 10).m_Distance = 50.0f;
    for (unsigned i = 0; i < count; ++i) {
        EventDef def;
        def.m_ID = 1000 + i;
        def.m_Area = 10;
        def.m_Scope = i % 3;
        TriggerDef trigger;
        if (i % 2 == 0) {
            trigger.m_Trigger = 500 + i;
        } else {
            trigger.m_Dist = 300;
            trigger.m_Entity = 60;
            trigger.m_Orient = i % 4;
        }
        switch (i % 5) {
        case 0:
            server.RegisterComment(def, trigger, {{70, 0}});
            break;
        case 1:
            server.RegisterAction(def, trigger, 31, "agir", false);
            break;
        case 2:
            server.RegisterSave(def, trigger);
            break;
        case 3:
            server.RegisterGive(def, trigger, {80, 0}, 2);
            break;
        default:
            server.RegisterSound(def, trigger);
            break;
        }
    }
}

void BM_SrvEvtUpdate(benchmark::State& state) {
    SetWarningBoxHook([](const char*) {});
    CFakeWorld world;
    SrvEvt server(world, nullptr, "S\\");
    server.SetArea(10);
    Populate(server, world, 300);
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.Update(nullptr, nullptr, 0.016f, false, false, -1, -1));
    }
}
BENCHMARK(BM_SrvEvtUpdate);

std::string RestoreText(unsigned count) {
    std::string text = "TOC_ARC_FILE\r\n[Adv]\r\n{\r\nClass \"SrvEvt\"\r\nQuest 5\r\nChapt 1\r\n"
                       "Area 10\r\n";
    for (unsigned i = 0; i < count; ++i) {
        text += "{\r\nClass  \"Event\"\r\nID     " + std::to_string(1000 + i) +
                "\r\nStatus 0\r\nCount  3\r\nActive true\r\n}\r\n";
    }
    return text + "}\r\n";
}

void BM_RestoreEvents(benchmark::State& state) {
    SetWarningBoxHook([](const char*) {});
    CFakeWorld world;
    SrvEvt server(world, nullptr, "S\\");
    Populate(server, world, 1000);
    const std::string text = RestoreText(1000);
    for (auto _ : state) {
        CArchiveReader reader;
        reader.SetContent(text);
        CString className;
        unsigned id = 0;
        reader.FindSection("Adv");
        reader.NextObject(false, className, id);
        benchmark::DoNotOptimize(server.Restore(reader));
    }
}
BENCHMARK(BM_RestoreEvents);

void BM_ReadEventBytes(benchmark::State& state) {
    const std::string text = RestoreText(1000);
    for (auto _ : state) {
        CTextReader reader;
        reader.SetContent(text);
        char line[256];
        int lines = 0;
        while (reader.ReadLine(line, sizeof line)) ++lines;
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_ReadEventBytes);

} // namespace

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("BM_RestoreEvents", "BM_ReadEventBytes");
    const double update = reporter.Best("BM_SrvEvtUpdate");
    if (update > 0) {
        std::printf(
            "SrvEvt::Update over 300 armed events: %.1f us a frame, %.4f of a 60 Hz frame\n",
            update * 1e6, update / kFrameSeconds);
    }
    return 0;
}
