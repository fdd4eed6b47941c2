// The object manager's frame: 100 characters moving across a 20,000-face collision floor (their
// automaton and animation, the decor collision, the contact upkeep), against copying an
// 800 x 600 16-bit frame. The movement query alone is bench_collision's.
#include "engine3d/db_file.h"
#include "engine3d/frame.h"
#include "entities/entity.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "testing/automaton_writer.h"
#include "testing/collision_floor.h"
#include "testing/entity_script_writer.h"
#include "testing/model_builder.h"
#include "testing/objman_decor_fake.h"
#include "world/collision_scene.h"
#include "world/object_manager.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 100; // 100 x 100 quads: 20,000 faces
constexpr int kEntities = 100;

// The decor fake with a real collision scene for module 1.
class CBenchDecor : public CFakeObjManDecor {
public:
    CCollisionWorld* GetCollisionMesh(int) override { return scene.get(); }
    // These forwards dereference scene unchecked, so it must be set before the object manager can
    // call them; CBenchWorld builds it before it creates ObjMan.
    void ResetCollisionContacts() override { scene->ResetCollisionContacts(); }
    void ForgetEntityShapes(const CFrame& frame) override { scene->ForgetEntityShapes(frame); }
    std::unique_ptr<CCollisionScene> scene;
};

// Time stands still until the benchmark adds to m_Now, so a frame simulates the same span however
// long it took to run.
class CManualClock : public CClockSource {
public:
    double Now() override { return m_Now; }
    double m_Now = 0.0;
};

struct CBenchWorld {
    std::string root;
    CDbFile floor;
    CBenchDecor decor;
    CManualClock clock;
    std::unique_ptr<ObjMan> objects;

    // The stream is a temporary that closes at the end of its statement, so the file is written
    // out before anything loads it. An existing file is replaced.
    void Put(const std::string& path, const std::string& bytes) {
        const std::string host = root + "/" + path;
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
    }

    CBenchWorld() {
        char pattern[] = "/tmp/oathvale-bench-objman-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        root = pattern;
        GetDataRoots().Add((root + "/").c_str());
        SetClockSource(&clock);
        Put("Data/Events.txt", WriteEventTable({"default", "marche"}));
        Put("Data/auto/perso.aut", WriteAutomaton({{"pause", "pause", {"break"}, {}}}));
        CModelFileBuilder animation;
        animation.AddBone("bassin");
        animation.AddAnimation("bassin", 30, {0.0f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.0f});
        const std::vector<uint8_t> anim = animation.Write();
        Put("Data/anims/pause.db", std::string(anim.begin(), anim.end()));
        CModelFileBuilder model;
        model.AddMaterial("m");
        model.AddBone("bassin");
        model.AddBone("_REPERE", "bassin", {0.0f, -1.0f, 0.0f});
        model.AddPart("corps", "bassin", "m", 1.0f, {}, "bassin");
        const std::vector<uint8_t> bytes = model.Write();
        Put("Data/models/TypeGarde.db", std::string(bytes.begin(), bytes.end()));
        // Sections refer to each other by name: EntiteGarde (ID 100) names TypeGarde, which names
        // Squelette humain, which names the automaton perso. The Path entries match the
        // directories the files were written to above, so both sides must change together.
        CEntityScriptWriter w;
        w.Section("Path").Text("Mesh", "models\\").Text("Anim", "anims\\").Text("Auto", "auto\\");
        w.Section("Squelette humain").Number("ID", 3).Text("Auto", "perso");
        w.Section("TypeGarde").Number("ID", 10).Text("Squelette", "Squelette humain");
        w.Number("Radius", 50).Number("Flags", 2); // decor collision as a sphere
        w.Section("EntiteGarde").Number("ID", 100).Text("Type", "TypeGarde");
        Put("Data/Entite.cfg", w.Build());

        const std::vector<uint8_t> floorBytes = WriteCollisionFloor(kSide);
        floor.Load(floorBytes, "floor.db");
        decor.scene = std::make_unique<CCollisionScene>(floor, 1);
        // The module number 1 has to agree in four places: the scene, the current module, the
        // position boxes and LoadPerso.
        decor.m_CurrentModule = 1;
        objects = std::make_unique<ObjMan>("Data\\", &decor, "Events.txt");
        if (!objects->LoadEntityBase()) std::abort();
        for (int i = 0; i < kEntities; ++i) {
            decor.AddPositionBox(i, 1, Start(i));
            if (!objects->LoadPerso(100, i, 1, 1000 + i)) std::abort();
        }
    }
    ~CBenchWorld() {
        // The manager goes first, while decor, the clock and the files still exist. The clock
        // source is then detached, as it would otherwise point at a destroyed member.
        objects.reset();
        SetClockSource(nullptr);
        ClearDataRoots();
        std::filesystem::remove_all(root);
    }
    static CVector3 Start(int i) {
        return {2.0f + float(i / 48) * 32.0f, -1.0f, 2.0f + float(i % 48) * 2.0f};
    }
};

CBenchWorld& World() {
    static CBenchWorld world;
    return world;
}

void UpdateHundredEntities(benchmark::State& state) {
    CBenchWorld& world = World();
    // Counts 0 to 299: 299 moves of 0.1 make 29.9, and the move at step 299 takes the same 29.9
    // back, so a full cycle of 300 frames ends where it began.
    int step = 0;
    for (auto _ : state) {
        // Each character walks 0.1 along x a frame over its own stretch of a row.
        CEntityCursor cursor;
        for (CEntite* e = world.objects->FirstEntity(cursor, -1, false, false, false); e;
             e = world.objects->NextEntity(cursor, -1, false, false, false))
            e->m_pPositionFrame->Translate(RootFrame(), {step == 299 ? -29.9f : 0.1f, 0, 0});
        // The clock moves before Update, so that the manager finds a thirtieth of a second gone by
        // since the last frame.
        world.clock.m_Now += 1.0 / 30.0;
        benchmark::DoNotOptimize(world.objects->Update(nullptr));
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
BENCHMARK(UpdateHundredEntities)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Built here, so that the set-up is over before any timing begins.
    CBenchWorld& world = World();
    int colliding = 0;
    CEntityCursor cursor;
    // A check on the set-up before the run: it counts the characters with m_ColDec set and
    // m_ColBox clear, the sphere case that the script's Flags ask for.
    for (CEntite* e = world.objects->FirstEntity(cursor, -1, false, false, false); e;
         e = world.objects->NextEntity(cursor, -1, false, false, false))
        colliding += e->m_ColDec && !e->m_ColBox ? 1 : 0;
    std::printf("entities colliding with the decor: %d\n", colliding);
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("UpdateHundredEntities", "CopyFrame");
    benchmark::Shutdown();
    return 0;
}
