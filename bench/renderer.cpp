// The scene renderer's software frame at 800 x 600 over the generated room: 10 and 40 entities of
// 1,000 textured, lit faces, in shadow modes 0 (none), 1 (blobs) and 2 (projected), drawn by the
// rasterisers with the portable routines and with the processor's own, against a copy of the
// frame's bytes. The share of the frame each kind of shadow darkens and the lighting and drawing
// totals of the mesh drawer are printed at the end.
#include "panorama/warp_scene.h"
#include "platform/cpu_info.h"
#include "renderer/scene_renderer.h"
#include "testing/renderer_fakes.h"

#include <benchmark/benchmark.h>

#include "bench_room.h"
#include "ratio_reporter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 800, kHeight = 600;

struct CWorld {
    CBenchRoom room{kWidth, kHeight};
    CMemoryImage target, copy;
    CRenderCamera camera;
    CFakeRenderObjects objects;
    CFakeRenderDecor decor;
    CBenchLights lights{decor};
    CFakeTextureLoader loader;
    CFakeRenderModel model;
    CFakeMaterialSource materials;
    CMesh grid;
    std::vector<std::unique_ptr<CFakeRenderEntity>> entities;
    std::unique_ptr<CWarpScene> panorama;
    std::unique_ptr<CSceneRenderer> renderers[3];

    CWorld() {
        target.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1);
        copy.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1);
        camera.m_Camera.SetCentre(400, 300);
        camera.m_Camera.SetViewport(CRect(0, 0, kWidth - 1, kHeight - 1));
        camera.m_Camera.SetFov(1.3264503f, kWidth, kHeight, 4, 3);
        camera.m_Module = 1;
        BuildRenderGrid(grid, 25, 20, 1.2f, &lights.material, materials); // 1,000 faces
        decor.m_HasModuleFrame = decor.m_HasShadowLight = true;
        // The shadow light stands high in front of the grids, which hang in steps, each row
        // a little farther back than the one above it: every row's projected shadow falls on
        // the rows below and on the floor, where the view sees it.
        decor.m_FramePosition = {0.0f, -8.0f, 1.0f};
        decor.m_FrameOrientation = CQuat::FromAxisAngle({1, 0, 0}, -1.2f);
        loader.m_Make = [](const std::string&, CMemoryImage& image) {
            MakeTexture16(image, 16, 16, [](uint32_t x, uint32_t y) {
                const int dx = int(x) * 2 - 15, dy = int(y) * 2 - 15;
                return dx * dx + dy * dy > 200 ? 0xFFFFFFFF : 0xFF202020;
            });
        };
        panorama =
            std::make_unique<CWarpScene>("warps\\", CPixelFormat::FromCode(CPixelFormat::CodeZ32),
                                         true, false, nullptr, 512, 512);
        panorama->SetWarp("room", camera.m_Camera);
        for (int mode = 0; mode < 3; ++mode) {
            renderers[mode] =
                std::make_unique<CSceneRenderer>(nullptr, &objects, &decor, nullptr, mode, &loader);
            renderers[mode]->AttachPanorama(panorama.get());
            renderers[mode]->SetMaterialSource(&materials);
        }
        for (int i = 0; i < 40; ++i) {
            auto e = std::make_unique<CFakeRenderEntity>();
            const int row = i / 8 % 4;
            const float x = -3.6f + 0.9f * float(i % 8), y = -1.5f + 0.9f * float(row);
            const float z = 5.0f + 0.5f * float(row) + 0.3f * float(i / 32);
            e->Place({x + 0.6f, y + 0.5f, z}, {0.6f, 0.6f, 0.1f});
            // The grid faces away from +z: half a turn about y shows it to the camera. It hangs
            // on a frame of its own; its feet, where its shadow's ground plane lies, stand on the
            // floor (y = 3).
            e->m_Body.SetPosition(RootFrame(), {x + 1.2f, y, z});
            e->m_Body.SetOrientation(RootFrame(), CQuat::FromAxisAngle({0, 1, 0}, 3.14159265f));
            e->m_Position.SetPosition(RootFrame(), {x + 0.6f, 3.0f, z});
            e->m_Module = 1;
            e->m_pModel = &model;
            e->m_HasShadow = true;
            e->m_Nodes.push_back({&e->m_Body, &grid, false});
            entities.push_back(std::move(e));
        }
    }
    ~CWorld() {
        renderers[0].reset();
        renderers[1].reset();
        renderers[2].reset();
        panorama.reset();
    }
    void Use(size_t count) {
        objects.m_Entities.clear();
        for (size_t i = 0; i < count; ++i) objects.m_Entities.push_back(entities[i].get());
    }
    // The routines of every rasteriser of the frame, the renderer's and the projected shadows'
    // (made at the first frame that draws them), from that feature word; the geometry keeps the
    // processor's own.
    void UseRasterClass(CSceneRenderer& renderer, uint32_t featureWord) {
        renderer.DrawSoftware(&camera, &target);
        renderer.Rasterizer.SetCpuFlags(featureWord);
        for (const auto& e : entities)
            if (e->m_OwnShadow) e->m_OwnShadow->m_Rasterizer.SetCpuFlags(featureWord);
    }
};

CWorld& World() {
    static CWorld world;
    return world;
}

void DrawSoftware(benchmark::State& state) {
    CWorld& w = World();
    w.Use(size_t(state.range(0)));
    CSceneRenderer& renderer = *w.renderers[state.range(1)];
    w.UseRasterClass(renderer, state.range(2) != 0 ? CCpuInfo::Features : 0u);
    renderer.DrawSoftware(&w.camera, &w.target); // shows the panorama
    for (auto _ : state) renderer.DrawSoftware(&w.camera, &w.target);
    int32_t drawn = 0;
    for (const CFakeRenderEntity* e : w.objects.m_Entities) drawn += e->m_VisibleFaces != 0;
    state.counters["visible"] = double(drawn);
    state.SetItemsProcessed(state.iterations());
}
// own: 0 the portable routines, 1 the processor's.
BENCHMARK(DrawSoftware)
    ->ArgNames({"entities", "shadow", "own"})
    ->ArgsProduct({{10, 40}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The memory limit: copying the frame's bytes once.
void CopyFrame(benchmark::State& state) {
    CWorld& w = World();
    for (auto _ : state) {
        std::memcpy(w.copy.m_pPixels, w.target.m_pPixels, size_t(kWidth) * kHeight * 2);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CopyFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    std::printf("feature word 0x%08X\n", CCpuInfo::Features);
    for (int entities : {10, 40})
        for (int shadow : {0, 1, 2})
            for (int own : {0, 1})
                reporter.PrintRatio("DrawSoftware/entities:" + std::to_string(entities) +
                                        "/shadow:" + std::to_string(shadow) +
                                        "/own:" + std::to_string(own),
                                    "CopyFrame");
    // How much of the 40-entity frame each kind of shadow darkens: the shadows are drawn, not
    // only paid for.
    CWorld& w = World();
    w.Use(40);
    for (int mode = 0; mode < 3; ++mode) w.UseRasterClass(*w.renderers[mode], CCpuInfo::Features);
    w.renderers[0]->DrawSoftware(&w.camera, &w.copy);
    for (int mode = 1; mode < 3; ++mode) {
        w.renderers[mode]->DrawSoftware(&w.camera, &w.target);
        const auto* plain = reinterpret_cast<const uint16_t*>(w.copy.m_pPixels);
        const auto* shaded = reinterpret_cast<const uint16_t*>(w.target.m_pPixels);
        int changed = 0;
        for (int i = 0; i < kWidth * kHeight; ++i) changed += plain[i] != shaded[i];
        std::printf("shadow mode %d: %.1f %% of the 40-entity frame changed by the shadows\n", mode,
                    100.0 * changed / (kWidth * kHeight));
    }
    for (int mode = 0; mode < 3; ++mode) {
        const CMeshDrawer& drawer = World().renderers[mode]->Drawer;
        std::printf("shadow mode %d: lighting %.3f s, drawing %.3f s in all\n", mode,
                    drawer.m_LightingTime.total, drawer.m_DrawTime.total);
    }
    return 0;
}
