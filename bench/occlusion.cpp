// The panorama's depth in stage 1 of the mesh drawer: a 640 x 480 software frame of 20 characters
// standing behind a counter of the pre-rendered room, each of four meshes of 200 textured, lit
// faces (a head and a chest in sight, the chest cut by the counter's edge, two legs behind it),
// drawn with the test and without it. The view is face 0's own projection, so that the face's
// depth pyramid serves the view; a model with texture levels draws without the occlusion bit,
// which is the frame without the test. The meshes that stage 1 dropped and a check that the two
// frames are the same are printed at the end.
#include "panorama/warp_scene.h"
#include "renderer/face_occlusion.h"
#include "renderer/scene_renderer.h"
#include "testing/renderer_fakes.h"

#include <benchmark/benchmark.h>

#include "bench_room.h"
#include "ratio_reporter.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr float kFaceFov = std::numbers::pi_v<float> * 0.5012458562850952f;

// The counter: from y = 1 down to the floor, z from 3 to 3.4, wall to wall.
const CPanoramaBlock kCounter{{-6.0f, 1.0f, 3.0f}, {6.0f, 3.0f, 3.4f}, 0x806040};

struct CWorld {
    CBenchRoom room{kWidth, kHeight, {&kCounter, 1}};
    CMemoryImage target, other;
    CRenderCamera camera;
    CFakeRenderObjects objects;
    CFakeRenderDecor decor;
    CBenchLights lights{decor};
    CFakeTextureLoader loader;
    CFakeRenderModel model, levelModel;
    CFakeMaterialSource materials;
    CMesh grid;
    std::deque<CFrame> frames;
    std::vector<std::unique_ptr<CFakeRenderEntity>> entities;
    std::unique_ptr<CWarpScene> panorama;
    std::unique_ptr<CSceneRenderer> renderer;
    bool mapped = false;

    CWorld() {
        target.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1);
        other.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1);
        // Face 0's field of view; 16 : 9 puts the screen's centre at the face's in the ratio of
        // the focal lengths.
        camera.m_Camera.SetFov(kFaceFov, kWidth, kHeight, 16, 9);
        camera.m_Camera.SetNear(1.0f);
        camera.m_Camera.SetFar(100.0f);
        camera.m_Module = 1;
        BuildRenderGrid(grid, 10, 10, 0.6f, &lights.material, materials); // 200 faces
        levelModel.m_TextureLevels = true;
        panorama =
            std::make_unique<CWarpScene>("warps\\", CPixelFormat::FromCode(CPixelFormat::CodeZ32),
                                         true, false, nullptr, 512, 512);
        panorama->SetWarp("room", camera.m_Camera);
        renderer = std::make_unique<CSceneRenderer>(nullptr, &objects, &decor, nullptr, 0, &loader);
        renderer->AttachPanorama(panorama.get());
        renderer->SetMaterialSource(&materials);
        CCamera view = renderer->MakeViewCamera(camera);
        CDepthPyramid pyramid;
        mapped = MapFacePyramid(view, panorama->m_FaceCameras.GetFaceCamera(0),
                                panorama->m_FaceDepths[0], pyramid);
        // Two rows of ten; the counter's edge crosses the chests.
        for (int i = 0; i < 20; ++i) {
            auto e = std::make_unique<CFakeRenderEntity>();
            const float x = -4.6f + 0.95f * float(i % 10), z = 5.0f + 0.8f * float(i / 10);
            e->Place({x + 0.3f, 1.15f, z}, {0.4f, 1.9f, 0.2f});
            e->m_Module = 1;
            e->m_pModel = &model;
            // Head, chest and two legs; each grid faces away from +z until turned half round.
            const struct {
                float dx, y;
            } parts[] = {{0.0f, -0.6f}, {0.0f, 0.9f}, {-0.15f, 2.0f}, {0.15f, 2.2f}};
            for (const auto& part : parts) {
                CFrame& frame = frames.emplace_back();
                frame.SetPosition(RootFrame(), {x + 0.6f + part.dx, part.y, z});
                frame.SetOrientation(RootFrame(),
                                     CQuat::FromAxisAngle({0, 1, 0}, std::numbers::pi_v<float>));
                e->m_Nodes.push_back({&frame, &grid, false});
            }
            objects.m_Entities.push_back(e.get());
            entities.push_back(std::move(e));
        }
        renderer->Draw(&camera, &target, nullptr); // shows the panorama
    }
    ~CWorld() {
        renderer.reset();
        panorama.reset();
    }
    void UseModel(CFakeRenderModel& m) {
        for (auto& e : entities) e->m_pModel = &m;
    }
};

CWorld& World() {
    static CWorld world;
    return world;
}

void DrawFrame(benchmark::State& state) {
    CWorld& w = World();
    w.UseModel(state.range(0) != 0 ? w.model : w.levelModel);
    CMeshDrawer& drawer = w.renderer->Drawer;
    const int32_t meshes = drawer.m_Meshes, passed = drawer.m_MeshesPassed;
    for (auto _ : state) w.renderer->Draw(&w.camera, &w.target, nullptr);
    state.counters["meshes"] = double(drawer.m_Meshes - meshes) / double(state.iterations());
    state.counters["passed"] = double(drawer.m_MeshesPassed - passed) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DrawFrame)->ArgName("occlusion")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("DrawFrame/occlusion:1", "DrawFrame/occlusion:0");
    CWorld& w = World();
    std::printf("the view maps onto face 0: %s\n", w.mapped ? "yes" : "no");
    CMeshDrawer& drawer = w.renderer->Drawer;
    int32_t passed[2] = {};
    CMemoryImage* images[2] = {&w.other, &w.target};
    for (int test = 0; test < 2; ++test) {
        w.UseModel(test != 0 ? w.model : w.levelModel);
        const int32_t before = drawer.m_MeshesPassed;
        w.renderer->Draw(&w.camera, images[test], nullptr);
        passed[test] = drawer.m_MeshesPassed - before;
    }
    const int32_t meshes = 4 * int32_t(w.entities.size());
    std::printf("meshes through stage 1 of %d: %d with the test, %d without\n", meshes, passed[1],
                passed[0]);
    const bool same =
        std::memcmp(w.target.m_pPixels, w.other.m_pPixels, size_t(kWidth) * kHeight * 2) == 0;
    std::printf("the two frames are %s\n", same ? "the same" : "DIFFERENT");
    return 0;
}
