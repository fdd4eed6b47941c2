// Loading one module (a 20,000-face collision floor, 40 polytopes, 30 waypoints, cameras,
// lamps and a shadow map) from its scene file and its script object, against reading the bytes
// of the module's files.
#include "world/module.h"
#include "foundation/virtual_file.h"
#include "testing/decor_script_writer.h"
#include "testing/module_builder.h"
#include "testing/shadow_map_writer.h"
#include "world/decor_script.h"
#include "world/waypoint_network.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times loading a world module next to reading its two files as raw bytes. The fixture generates a
// scene file and a shadow map in a temporary folder, keeps the matching script in memory, and
// registers the folder as a data root. Both benchmarks then reach the files through that root with
// relative paths. main creates the fixture before running anything, so the generation stays out of
// the timings.
constexpr int kSide = 100; // 100 x 100 quads: 20,000 faces
constexpr int kWaypoints = 30;

// Formats a numbered name, such as "P007" from "P%03d" and 7. snprintf cuts the result at 31
// characters, so longer names would lose their end.
std::string Name(const char* format, int number) {
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

struct CFixture {
    std::string base;
    // Modules receive a pointer to this script, so it has to outlive them; the static fixture sees
    // to that.
    CDecorScript script;

    CFixture() {
        base = (std::filesystem::temp_directory_path() / "oathvale_bench_module").string();
        // The folder name is fixed, so remains of an interrupted run are removed before new files
        // are written.
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base + "/Modules");
        GetDataRoots().Add((base + "\\").c_str());

        CModuleBuilder b;
        b.AddGround({50, 50, 0}, 100, 100);
        b.scene.AddGrid("Col_floor", kSide, kSide);
        b.scene.AddNode("Col_floor", "", "Col_floor");
        CDecorScriptWriter w;
        // The ID 20 and the file name "salle" are the values LoadModule passes to DecModule, and
        // they must stay in step.
        w.Section("ZINTER").Def(1).Item("ID", {20}).Mod(1).Item("FILE", {"salle"});
        w.Item("IN", {1, 1, 0});
        for (int i = 1; i <= 20; ++i) {
            b.AddPolytope(Name("P%03d", i), {float(i) * 4, 10, 0});
            // Number 1 is skipped here because the IN item above already uses it.
            if (i > 1) w.Item("PBOX", {i, i, 0});
        }
        for (int i = 1; i <= 15; ++i) {
            b.AddPolytope(Name("T%02d", i), {float(i) * 6, 30, 0});
            w.Item("TRIG", {i, i, 1});
        }
        for (int i = 1; i <= 5; ++i) {
            b.AddPolytope(Name("Z%02d", i), {float(i) * 20, 50, 0}, 10);
            b.AddCamera(Name("C%02d", i), {float(i) * 20, 50, -30});
            b.AddLight(Name("L%02d", i), {float(i) * 20, 50, -20});
            w.Item("LIGHT", {i, i, 0});
        }
        for (int i = 1; i <= kWaypoints; ++i) {
            // Links each waypoint to its next and previous neighbours in a ring. Waypoint 1 gets 2
            // and (1 + 28) % 30 + 1 = 30; waypoint 30 gets 1 and 29. Adding kWaypoints before
            // subtracting 2 keeps the left side of the modulo from going negative at 1.
            const std::string links = Name("PP_%02da", i % kWaypoints + 1) + " " +
                                      Name("PP_%02da", (i + kWaypoints - 2) % kWaypoints + 1);
            b.AddWaypoint(Name("PP_%02da", i), {float(i) * 3, 70, 0}, links);
        }
        w.Item("DOOR", {1, "Porte", 2, 3, 0, 0, 1});
        w.Item("OBJ", {2, "Chaise", 3, 1});
        w.End();
        // Written only now, once the loops have added their polytopes, cameras, lights and
        // waypoints to the builder.
        b.WriteFile(base + "/Modules/salle.db");
        std::ofstream(base + "/Modules/salle.smc", std::ios::binary)
            << BuildShadowMap(256, 256, ShadowMapBits(256, 256, {}));
        script.SetAlternativeSound(false);
        // The script text is parsed here, once, so LoadModule does not time the parsing.
        script.LoadContent(w.Text());
    }
    ~CFixture() {
        ClearDataRoots();
        std::filesystem::remove_all(base);
    }
};

CFixture& Fixture() {
    static CFixture fixture;
    return fixture;
}

void LoadModule(benchmark::State& state) {
    CFixture& fixture = Fixture();
    for (auto _ : state) {
        // Declared before the module so that it is destroyed after it, as locals go in reverse
        // order. Both are new on each pass, and their destruction is timed.
        WaypointNetwork network;
        DecModule module("salle", "Modules\\", 1, CDecorScript::kZone, 20, &fixture.script);
        benchmark::DoNotOptimize(module.Load(network));
        module.SetActive(true);
    }
}

void ReadModuleBytes(benchmark::State& state) {
    Fixture();
    // Kept outside the loop: once it has grown to the larger file, resize no longer allocates, so
    // the loop mostly measures opening and reading.
    std::vector<char> bytes;
    for (auto _ : state) {
        // These are the two files the fixture writes, opened through the virtual file layer and
        // the data root instead of by absolute path.
        for (const char* path : {"Modules\\salle.db", "Modules\\salle.smc"}) {
            CVirtualFile file;
            file.Open(path, kVfRead | kVfShareRead);
            bytes.resize(static_cast<size_t>(file.GetSize()));
            file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}

} // namespace

BENCHMARK(ReadModuleBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadModule)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Builds the fixture up front, so neither benchmark pays for it whatever the order or filter.
    Fixture();
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("LoadModule", "ReadModuleBytes");
    benchmark::Shutdown();
    return 0;
}
