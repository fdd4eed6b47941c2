// Loading and building a scene of 50 meshes of 2,000 faces against reading the file's bytes, and
// posing a 40-bone skeleton by keyframe tracks through the frame tree against composing the same
// transforms directly.
#include "engine3d/db_file.h"
#include "engine3d/frame.h"
#include "engine3d/key_tracks.h"
#include "engine3d/mesh.h"
#include "testing/db_writer.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMeshes = 50;
// Each cell of the grid is two triangles, 2 * 25 * 40 = 2,000, and the corners number 26 * 41 =
// 1,066.
constexpr int kColumns = 25, kRows = 40; // 2,000 faces, 1,066 vertices
constexpr int kBones = 40;
// Keys sit at times 0 to 30. The pose benchmarks read key k and key k + 1, so their time must stay
// below 30.
constexpr int kKeys = 31;

// Writes the generated scene once into a temporary folder of its own and removes that folder when
// the program ends.
struct CSceneFile {
    std::string m_Folder;
    std::string m_Path;
    size_t m_Size = 0;
    CSceneFile() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/oathvale-bench-XXXXXX";
        m_Folder = mkdtemp(pattern);
        m_Path = m_Folder + "/scene.db";
        CDbBuilder builder(11);
        builder.AddMaterial("stone", "stone.tga");
        for (int i = 0; i < kMeshes; ++i) {
            const std::string name = "mesh" + std::to_string(i);
            builder.AddGrid(name.c_str(), kColumns, kRows, "stone");
            builder.AddNode(name.c_str(), "", name.c_str(), {float(i), 0, 0});
        }
        builder.WriteFile(m_Path);
        m_Size = std::filesystem::file_size(m_Path);
    }
    ~CSceneFile() { std::filesystem::remove_all(m_Folder); }
};

// Built on the first call and then shared, so all loading benchmarks read the same file.
CSceneFile& Scene() {
    static CSceneFile scene;
    return scene;
}

// Sizes the buffer from the file first and reads it in one call. ReadBytes, LoadScene and
// LoadAndBuild all go through here, so they carry the same reading cost.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes(std::filesystem::file_size(path));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Counts file bytes, not bytes built in memory, so the three loading benchmarks report comparable
// rates.
void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Scene().m_Size));
}

void ReadBytes(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadFile(Scene().m_Path).data());
    SetBytes(state);
}

void LoadScene(benchmark::State& state) {
    for (auto _ : state) {
        CDbFile db;
        db.Load(ReadFile(Scene().m_Path), "scene.db");
        benchmark::DoNotOptimize(db.meshes.size());
    }
    SetBytes(state);
}

// Flags 1 for decor and collision meshes, 0x12 for model meshes (computed vertex split).
void LoadAndBuild(benchmark::State& state) {
    const uint32_t flags = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        CDbFile db;
        db.Load(ReadFile(Scene().m_Path), "scene.db");
        std::vector<std::unique_ptr<CMesh>> meshes;
        for (const auto& entry : db.meshes) {
            // The meshes are new in each iteration, so allocating and destroying them is timed
            // along with the building.
            meshes.push_back(std::make_unique<CMesh>());
            BuildMesh(*meshes.back(), entry.second, flags);
        }
        benchmark::DoNotOptimize(meshes.back()->m_RenderVertexCount);
    }
    SetBytes(state);
}

// Four chains of ten bones, each bone animated by rotation and position keys.
struct CSkeletonRig {
    CFrame m_Model;
    std::vector<std::unique_ptr<CFrame>> m_Bones;
    std::vector<CKeyTracks> m_Tracks;
    CSkeletonRig() {
        m_Model.SetPosition(RootFrame(), {5, 0, 5});
        for (int i = 0; i < kBones; ++i) {
            // Bone 0 hangs from the model, bones 1, 11, 21 and 31 from bone 0, and the others from
            // the bone before. Parents therefore exist before their children, and the unique_ptr
            // keeps each frame in place while the vector grows.
            CFrame& parent = i == 0 ? m_Model : i % 10 == 1 ? *m_Bones[0] : *m_Bones[i - 1];
            m_Bones.push_back(
                std::make_unique<CFrame>(parent, CVector3(0, 0.3f, 0), CQuat(), 1.0f));
            CKeyTracks tracks;
            for (int k = 0; k < kKeys; ++k) {
                const float t = static_cast<float>(k);
                // Key k lies at time k exactly; PoseDirect depends on this spacing to find a key
                // without searching.
                tracks.rotationKeys.push_back(
                    {t, CQuat::FromAxisAngle({1, 0.2f * float(i % 5), 0}, 0.05f * t)});
                tracks.positionKeys.push_back({t, {0.01f * t, 0.3f, 0}});
            }
            m_Tracks.push_back(std::move(tracks));
        }
    }
};

// Pose every bone at a new time, then read every bone's world position.
void PoseSkeleton(benchmark::State& state) {
    CSkeletonRig rig;
    float time = 0.0f;
    for (auto _ : state) {
        // Steps of 0.37 land between keys. The 79th step reaches about 29.23, which lies between
        // the last two keys, and the next one starts again at 0.
        time = time >= 29.0f ? 0.0f : time + 0.37f;
        for (int i = 0; i < kBones; ++i) ApplyKeyTracks(rig.m_Tracks[i], time, *rig.m_Bones[i], 0);
        // A second loop, so all bones are posed before a position is read; each result depends on
        // the bone's whole chain of ancestors.
        for (auto& bone : rig.m_Bones) benchmark::DoNotOptimize(bone->GetPosition(RootFrame()));
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}

// The same keys evaluated and the world transforms composed straight into an array.
void PoseDirect(benchmark::State& state) {
    // Only the tracks of the rig are used here; its frames stay untouched.
    CSkeletonRig rig;
    std::vector<CQuat> q(kBones);
    std::vector<CVector3> p(kBones);
    float time = 0.0f;
    for (auto _ : state) {
        time = time >= 29.0f ? 0.0f : time + 0.37f;
        for (int i = 0; i < kBones; ++i) {
            const CKeyTracks& tracks = rig.m_Tracks[i];
            // The whole part of the time is the key index: at 0.37, k is 0 and f is 0.37. The
            // key's own time is added back below because the interpolation takes an absolute time.
            const size_t k = static_cast<size_t>(time);
            const float f = time - static_cast<float>(k);
            const CQuat lq = SlerpRotKey(tracks.rotationKeys[k], tracks.rotationKeys[k + 1],
                                         tracks.rotationKeys[k].time + f);
            const CVector3 lp = LerpPosKey(tracks.positionKeys[k], tracks.positionKeys[k + 1],
                                           tracks.positionKeys[k].time + f);
            // The same parent rule as in CSkeletonRig; keep them in step. The parent index is
            // always lower than i, so its transform has already been computed in this pass.
            const int parent = i == 0 ? -1 : i % 10 == 1 ? 0 : i - 1;
            const CQuat pq = parent < 0 ? CQuat() : q[parent];
            // Repeats the model position set in CSkeletonRig, so that both benchmarks compose the
            // same pose.
            const CVector3 pp = parent < 0 ? CVector3(5, 0, 5) : p[parent];
            q[i] = pq.Mul(lq);
            // The local offset is turned by the parent's rotation before the parent's position is
            // added.
            p[i] = pp.Add(pq.Rotate(lp));
        }
        benchmark::DoNotOptimize(p.back());
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}

} // namespace

BENCHMARK(ReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadScene)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAndBuild)->Arg(1)->Arg(0x12)->Unit(benchmark::kMillisecond);
BENCHMARK(PoseSkeleton)->Unit(benchmark::kMicrosecond);
BENCHMARK(PoseDirect)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // This call to Scene() also writes the file, before any benchmark is timed.
    std::printf("scene: %d meshes of %d faces, %zu bytes\n", kMeshes, 2 * kColumns * kRows,
                Scene().m_Size);
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("LoadScene", "ReadBytes");
    reporter.PrintRatio("LoadAndBuild/1", "ReadBytes");
    // The benchmark library names arguments in decimal, so the run with 0x12 is called 18.
    reporter.PrintRatio("LoadAndBuild/18", "ReadBytes");
    reporter.PrintRatio("PoseSkeleton", "PoseDirect");
    benchmark::Shutdown();
    return 0;
}
