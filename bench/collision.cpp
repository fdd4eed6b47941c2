// The movement query on a 20,000-face collision floor: one body's step and the steps of 100
// walking bodies with their cylinders registered, against copying an 800 x 600 16-bit frame.
#include "engine3d/db_file.h"
#include "engine3d/frame.h"
#include "testing/collision_floor.h"
#include "world/collision_scene.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 100; // 100 x 100 quads: 20,000 faces
constexpr int kBodies = 100;
constexpr float kRadius = 0.5f;

struct CFloor {
    CDbFile db;
    std::unique_ptr<CCollisionScene> scene;
    CFloor() {
        const std::vector<uint8_t> bytes = WriteCollisionFloor(kSide);
        db.Load(bytes, "bench.db");
        scene = std::make_unique<CCollisionScene>(db, 1);
    }
};

CFloor& Floor() {
    static CFloor floor;
    return floor;
}

// Each body walks 0.1 a frame along x on its own stretch of a row.
CVector3 BodyAt(int body, int frame) {
    return {2.0f + float(body / 48) * 32.0f + float(frame % 300) * 0.1f, -kRadius,
            2.0f + float(body % 48) * 2.0f};
}

void MoveOneBody(benchmark::State& state) {
    CCollisionScene& scene = *Floor().scene;
    scene.ResetCollisionContacts();
    CFrame frame;
    int floorResult = 0;
    int step = 0;
    for (auto _ : state) {
        frame.SetPosition(RootFrame(), BodyAt(0, step + 1));
        benchmark::DoNotOptimize(
            scene.MoveBody(BodyAt(0, step), frame, kRadius, true, 1, true, floorResult));
        step = (step + 1) % 300;
    }
}

void MoveHundredBodies(benchmark::State& state) {
    CCollisionScene& scene = *Floor().scene;
    std::vector<std::unique_ptr<CFrame>> frames;
    for (int i = 0; i < kBodies; ++i) frames.push_back(std::make_unique<CFrame>());
    int floorResult = 0;
    int step = 0;
    for (auto _ : state) {
        // As the object manager's update: shapes registered afresh, then every body moved.
        scene.ResetCollisionContacts();
        for (int i = 0; i < kBodies; ++i) {
            frames[i]->SetPosition(RootFrame(), BodyAt(i, step));
            scene.AddEntityCylinder(i, kRadius, *frames[i]);
        }
        for (int i = 0; i < kBodies; ++i) {
            frames[i]->SetPosition(RootFrame(), BodyAt(i, step + 1));
            benchmark::DoNotOptimize(
                scene.MoveBody(BodyAt(i, step), *frames[i], kRadius, true, i, true, floorResult));
        }
        step = (step + 1) % 300;
    }
}

void CopyFrame(benchmark::State& state) {
    std::vector<uint16_t> source(800 * 600, 0x1234), target(800 * 600);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(uint16_t));
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(CopyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveOneBody)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveHundredBodies)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    Floor();
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("MoveOneBody", "CopyFrame");
    reporter.PrintRatio("MoveHundredBodies", "CopyFrame");
    benchmark::Shutdown();
    return 0;
}
