// The geometry pipeline on a 2,048-vertex mesh (inside the view, clipped, deformable, skinned
// with 20 bones): the reference stages against the processor's default set and against the 3DNow!
// set (forced by its feature word); lighting and texture coordinates per vertex; the oriented-box
// fit of four points and the depth pyramid's box test.
#include "engine3d/bounds.h"
#include "engine3d/camera.h"
#include "engine3d/depth_pyramid.h"
#include "engine3d/frame.h"
#include "engine3d/geom_pipeline.h"
#include "engine3d/light.h"
#include "engine3d/mesh.h"
#include "platform/cpu_info.h"
#include "testing/db_writer.h"
#include "testing/depth_pyramid_builder.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times the stages of the geometry pipeline and two box routines, mostly over one shared grid
// mesh. Bench() builds the mesh, camera, bones, material and lamp once, and the mesh benchmarks
// each create their own pipeline on top of them. Features() turns a benchmark argument into a
// feature word, which is how the same work runs through different instruction sets. The lighting
// and texture coordinate benchmarks must first transform the mesh once, outside the timing. main
// then pairs results by names of the form function/argument/argument.
constexpr int kColumns = 63, kRows = 31; // 64 x 32 = 2,048 vertices
// A grid of 63 x 31 quads has one more vertex than quads in each direction, so 64 x 32.
constexpr int kVertices = (kColumns + 1) * (kRows + 1);
constexpr int kBones = 20;

enum EScenario { kInside, kClipped, kDeformable, kSkinned };

struct CBench {
    CMesh mesh;
    CCamera camera;
    // The frames are held by pointer so that their addresses stay fixed while the vector grows;
    // skeleton keeps raw pointers to them and relies on this.
    std::vector<std::unique_ptr<CFrame>> bones;
    std::vector<CMeshBone> skeleton;
    CPipelineMaterial material;
    CLight lamp;
    CBench() {
        CDbBuilder b;
        CDbMesh& grid = b.AddGrid("grid", kColumns, kRows);
        // Scales the grid by a tenth and moves the point x = 32, y = 16 to the origin. This has to
        // come before BuildMesh, which takes the positions from the grid.
        for (CVector3& p : grid.vertexPositions) p = {p.x * 0.1f - 3.2f, p.y * 0.1f - 1.6f, p.z};
        BuildMesh(mesh, grid, 0x13);
        // The box is set by hand around the origin, with half sizes that match the shift above.
        // UpdateRadius follows the half sizes and PrepareBox comes last, so both see the final
        // values.
        mesh.m_Bounds.centre = {0, 0, 0};
        mesh.m_Bounds.axis[0] = {1, 0, 0};
        mesh.m_Bounds.axis[1] = {0, 1, 0};
        mesh.m_Bounds.axis[2] = {0, 0, 1};
        mesh.m_Bounds.half[0] = 3.2f;
        mesh.m_Bounds.half[1] = 1.6f;
        mesh.m_Bounds.half[2] = 0.1f;
        mesh.m_Bounds.UpdateRadius();
        mesh.PrepareBox();
        // The centre is the middle of a 640 x 480 view, whose rectangle is given by its last
        // pixels, 639 and 479.
        camera.SetCentre(320, 240);
        camera.SetViewport(CRect(0, 0, 639, 479));
        for (int i = 0; i < kBones; ++i) {
            // Each bone is shifted and turned slightly more than the one before: bone 19 sits at x
            // = 0.19 with an angle of 3.33. They stay close to a half turn, so the skinned mesh
            // faces the camera like the rigid one.
            bones.push_back(std::make_unique<CFrame>(
                RootFrame(), CVector3(0.01f * float(i), 0, 10),
                CQuat::FromAxisAngle({0, 1, 0}, 3.14f + 0.01f * float(i)), 1.0f));
            skeleton.push_back({"bone", bones.back().get()});
            // Shares the vertices out so that the counts add up to the whole mesh. 2,048 / 20
            // gives 102 with 8 left over, so the first 8 bones take 103 and the other 12 take 102.
            mesh.m_BoneVertexCounts.push_back(
                uint16_t(kVertices / kBones + (i < kVertices % kBones)));
        }
        material.diffuse = {1, 1, 1, 1};
        material.ambient = {0.2f, 0.2f, 0.2f, 1};
        lamp.m_Kind = 0x8;
        lamp.m_ColourB = {1, 0.9f, 0.8f, 1};
        lamp.m_Frame.SetPosition(RootFrame(), {1, 2, 5});
    }
};

CBench& Bench() {
    static CBench bench;
    return bench;
}

// The grid's faces look along +z: half a turn shows them to the camera.
CQuat Facing() {
    return CQuat::FromAxisAngle({0, 1, 0}, 3.14159265f);
}

// 0 the reference, 1 the processor's own set, 2 the 3DNow! set.
uint32_t Features(int64_t set) {
    // Detect has to run before CCpuInfo::Features is read below. Set 2 ignores what was detected
    // and returns a fixed word.
    CCpuInfo::Detect();
    if (set == 2) return kCpu3DNow | kCpuCmov;
    return set == 0 ? 0u : CCpuInfo::Features;
}

// The first argument picks the scenario and the second the feature set. The pipeline and the frame
// are made before the loop, so only the processing is timed.
void Process(benchmark::State& state) {
    CBench& b = Bench();
    const auto scenario = EScenario(state.range(0));
    CGeomPipeline pipeline(2048, 4096, 4);
    pipeline.SetCpuFeatures(Features(state.range(1)));
    // Inside: 10 units away; clipped: across the left edge and the near plane.
    CFrame frame(RootFrame(), scenario == kClipped ? CVector3(-3.5f, 0, 3) : CVector3(0, 0, 10),
                 Facing(), 1.0f);
    for (auto _ : state) {
        // The flags start afresh on each pass, so nothing carries over from the previous one.
        uint32_t flags = GeomPass::Transform;
        if (scenario == kDeformable) flags |= GeomPass::Deformable;
        if (scenario == kSkinned) {
            flags |= GeomPass::Deformable;
            // The skinned path takes the skeleton in place of a frame: positions come from the
            // bones' own frames, and the local frame goes unused in this scenario.
            benchmark::DoNotOptimize(
                pipeline.ProcessSkinnedMesh(b.camera, b.skeleton, b.mesh, flags));
        } else {
            benchmark::DoNotOptimize(pipeline.ProcessMesh(b.camera, frame, b.mesh, flags));
        }
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void Lighting(benchmark::State& state) {
    CBench& b = Bench();
    CGeomPipeline pipeline(2048, 4096, 4);
    CFrame frame(RootFrame(), {0, 0, 10}, Facing(), 1.0f);
    uint32_t flags = GeomPass::Transform;
    // Untimed preparation: the mesh is transformed once, then the material and the lamp are
    // attached, and only after that are the lights prepared and applied in the loop.
    pipeline.ProcessMesh(b.camera, frame, b.mesh, flags);
    pipeline.m_Materials = {&b.material};
    pipeline.AddLight(&b.lamp);
    for (auto _ : state) {
        pipeline.PrepareLights(b.camera, frame, b.mesh, flags);
        benchmark::DoNotOptimize(pipeline.LightDiffuse(b.camera, frame, b.mesh, flags));
    }
    state.SetItemsProcessed(state.iterations() * b.mesh.m_RenderVertexCount);
}

void TexCoords(benchmark::State& state) {
    CBench& b = Bench();
    CGeomPipeline pipeline(2048, 4096, 4);
    CFrame frame(RootFrame(), {0, 0, 10}, Facing(), 1.0f);
    uint32_t flags = GeomPass::Transform;
    pipeline.ProcessMesh(b.camera, frame, b.mesh, flags);
    // The mode comes from the benchmark argument, 2 or 16 as registered below, and is set for the
    // first texture stage only.
    pipeline.m_TexGenMode[0] = int32_t(state.range(0));
    pipeline.m_UvScale[0] = {2, 2};
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline.GenerateTexCoords(b.camera, frame, b.mesh, flags));
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void FitBox(benchmark::State& state) {
    // Four points in the plane y = 0 that nearly form a rectangle; the uneven corners keep the
    // sides from being exactly parallel, so the fit has no perfect answer.
    const std::vector<CVector3> quad = {{-1, 0, -2}, {1, 0, -2.1f}, {1.2f, 0, 2}, {-1, 0, 2}};
    for (auto _ : state) benchmark::DoNotOptimize(FitOrientedBox(quad));
}

// A 512 x 512 face of varied depths.
struct CPyramid {
    // Must stay declared before pyramid. Members are initialised in declaration order, and Fill
    // needs a constructed builder to write into.
    CDepthPyramidBuilder builder{512, 0};
    const CDepthPyramid& pyramid;
    CPyramid() : pyramid(Fill(builder)) {}
    static const CDepthPyramid& Fill(CDepthPyramidBuilder& b) {
        // Depths run from 1000 to 4999, which fits 16 bits. At x = y = 511 the sum is 10,220,
        // which leaves 2,220 after the modulo and gives 3,220.
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) b.At(x, y) = uint16_t(1000 + ((x * 7 + y * 13) % 4000));
        return b.Build();
    }
};

void TestBoxes(benchmark::State& state) {
    // Static, so the pyramid is filled once and shared by the runs for both feature sets.
    static CPyramid p;
    const uint32_t features = Features(state.range(0));
    float x = 0;
    for (auto _ : state) {
        // Slides the box so that successive tests touch different cells. x grows by 7.3 until it
        // passes 400, at about 401.5, then returns to 0; the right edge thus peaks near 461.5,
        // inside the 512-wide face.
        x = x > 400 ? 0 : x + 7.3f;
        benchmark::DoNotOptimize(
            TestBox(p.pyramid, x, x * 0.5f, x + 60, x * 0.5f + 40, 0.12f, features));
    }
}

} // namespace

// Scenario (0 inside, 1 clipped, 2 deformable, 3 skinned), set (0 reference, 1 default, 2 3DNow!).
BENCHMARK(Process)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(Lighting)->Unit(benchmark::kMicrosecond);
BENCHMARK(TexCoords)->Arg(2)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(FitBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(TestBoxes)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    for (const char* scenario : {"0", "1", "2", "3"}) {
        // Result names carry the arguments in order, scenario then set: "Process/3/2" is the
        // skinned mesh with the 3DNow! set, divided by "Process/3/0", the reference.
        const std::string base = std::string("Process/") + scenario;
        reporter.PrintRatio(base + "/1", base + "/0");
        reporter.PrintRatio(base + "/2", base + "/0");
    }
    reporter.PrintRatio("TestBoxes/1", "TestBoxes/0");
    benchmark::Shutdown();
    return 0;
}
