// The OpenGL Direct3D device at 800 x 600 on whatever driver the machine has (llvmpipe where
// there is no GPU): a frame of 20,000 textured, modulated, depth-tested triangles drawn in one
// scene and written back to the 16-bit screen surface, the same frame with the translucent
// blend, and a scene that draws one triangle (the cost of taking and writing back the surfaces
// alone), each against a copy of the frame's bytes. llvmpipe draws on the calling thread
// (LP_NUM_THREADS=0 unless set), so that the CPU time the reporter keeps counts all its work.
//
// Then the game's own frame: the demo's ford (the generated panorama, the hero, the sage and the
// cross) drawn by the game's draw call at 640 x 480 and 800 x 600, on the software display and
// on the Direct3D display of the OpenGL device (panorama and meshes through the device), the
// device's frames per second against the software renderer's.
#include "foundation/errors.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "platform/display.h"
#include "platform/gl_device.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "platform/window.h"
#include "testing/demo_decor.h"
#include "testing/demo_entities.h"
#include "testing/demo_game.h"
#include "testing/demo_quest.h"
#include "world/object_manager.h"
#include "world/world.h"
#include "world/world_game_link.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 800, kHeight = 600;

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float tu, tv, tu1, tv1;
};

struct CScene {
    CSurfacePointer colour = std::make_shared<CSurfaceObject>();
    CSurfacePointer depth = std::make_shared<CSurfaceObject>();
    CSurfacePointer texels = std::make_shared<CSurfaceObject>();
    std::unique_ptr<CSurfaceTexture> texture;
    std::unique_ptr<CGLDirect3DDevice> device;
    std::vector<Vertex> grid;
    std::vector<uint8_t> copy;
    std::string why;

    CScene() {
        colour->memory.Create(kWidth, kHeight, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0,
                              1);
        depth->memory.Create(kWidth, kHeight, CPixelFormat::FromCode(CPixelFormat::CodeD16), 0, 1);
        texels->memory.Create(256, 256, CPixelFormat::FromCode(CPixelFormat::CodeA1R5G5B5), 0, 1);
        for (uint32_t y = 0; y < 256; ++y)
            for (uint32_t x = 0; x < 256; ++x) {
                const uint16_t texel = static_cast<uint16_t>(0x8000 | ((x ^ y) & 0x7FFF));
                std::memcpy(texels->memory.Row(static_cast<int32_t>(y)) + 2 * x, &texel, 2);
            }
        texture = std::make_unique<CSurfaceTexture>(texels);
        copy.resize(size_t(kWidth) * kHeight * 2);
        // 100 x 100 quads over the screen, each a slope in depth and perspective.
        const int n = 100;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                auto corner = [&](int a, int b) {
                    const float rhw = 1.0f / (1.0f + 0.02f * static_cast<float>(a + b));
                    return Vertex{kWidth * a / float(n),
                                  kHeight * b / float(n),
                                  0.1f + 0.004f * static_cast<float>(a + b),
                                  rhw,
                                  0xFFC08040u + uint32_t(a * 3 + b),
                                  0,
                                  a / 10.0f,
                                  b / 10.0f,
                                  0,
                                  0};
                };
                const Vertex p = corner(i, j), q = corner(i + 1, j), r = corner(i + 1, j + 1),
                             s = corner(i, j + 1);
                grid.insert(grid.end(), {p, q, r, r, s, p});
            }
        std::unique_ptr<CGLContext> context = CreateSurfacelessGLContext(why);
        if (context) device = CGLDirect3DDevice::Create(std::move(context), colour, depth, why);
        if (!device) return;
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        device->SetTexture(0, texture.get());
    }

    void Frame(uint32_t count, bool translucent) {
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, translucent ? 1 : 0);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
        device->BeginScene();
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x2C4, grid.data(), count, 0x18);
        device->EndScene();
        // What the 2D drawing does between frames: the device takes the surface again.
        colour->memory.Row(0)[0] ^= 1;
    }
};

CScene& Scene() {
    static CScene scene;
    return scene;
}

void DeviceFrame(benchmark::State& state) {
    CScene& scene = Scene();
    if (!scene.device) {
        state.SkipWithError(("no OpenGL device: " + scene.why).c_str());
        return;
    }
    for (auto _ : state) scene.Frame(static_cast<uint32_t>(scene.grid.size()), false);
    state.counters["triangles/s"] = benchmark::Counter(
        double(scene.grid.size() / 3) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DeviceFrame)->Unit(benchmark::kMillisecond);

void DeviceFrameTranslucent(benchmark::State& state) {
    CScene& scene = Scene();
    if (!scene.device) {
        state.SkipWithError(("no OpenGL device: " + scene.why).c_str());
        return;
    }
    for (auto _ : state) scene.Frame(static_cast<uint32_t>(scene.grid.size()), true);
}
BENCHMARK(DeviceFrameTranslucent)->Unit(benchmark::kMillisecond);

void DeviceTakeAndWriteBack(benchmark::State& state) {
    CScene& scene = Scene();
    if (!scene.device) {
        state.SkipWithError(("no OpenGL device: " + scene.why).c_str());
        return;
    }
    for (auto _ : state) scene.Frame(3, false);
}
BENCHMARK(DeviceTakeAndWriteBack)->Unit(benchmark::kMillisecond);

void FrameCopy(benchmark::State& state) {
    CScene& scene = Scene();
    const CMemoryImage& frame = scene.colour->memory;
    for (auto _ : state) {
        for (uint32_t y = 0; y < kHeight; ++y)
            std::memcpy(scene.copy.data() + size_t(y) * kWidth * 2,
                        frame.Row(static_cast<int32_t>(y)), size_t(kWidth) * 2);
        benchmark::DoNotOptimize(scene.copy.data());
    }
}
BENCHMARK(FrameCopy)->Unit(benchmark::kMillisecond);

// The demo's files on a data root of their own, a clock that stands still (every frame is the
// same frame) and the headless host, whose OpenGL context has no window.
class CStillClock final : public CClockSource {
public:
    double Now() override { return 100.0; }
};

struct CGame {
    std::string root;
    CStillClock clock;
    std::unique_ptr<CGameWorldLink> link;
    uint32_t kind = ~0u, width = 0;

    CGame() {
        char pattern[] = "/tmp/oathvale-bench-d3d-gl-XXXXXX";
        root = mkdtemp(pattern);
        WriteDemoDecor(root);
        WriteDemoEntities(root);
        WriteDemoQuestDecor(root);
        WriteDemoQuestPanoramas(root);
        GetDataRoots().Add((root + "\\").c_str());
        SetDebugSink(+[](const char*) {});
        SetClockSource(&clock);
        auto host = std::make_unique<CHeadlessHost>();
        host->SetFrameLimit(0);
        SetHost(std::move(host));
        setenv("OATHVALE_D3D", "1", 1);
    }
    ~CGame() {
        link.reset();
        ReleaseDirectX();
        SetClockSource(nullptr);
        ClearDataRoots();
        std::filesystem::remove_all(root);
    }
    // The display of that kind and width (4:3), the ford in a new world, its first frames drawn.
    bool Open(uint32_t displayKind, uint32_t displayWidth) {
        if (link && kind == displayKind && width == displayWidth) return true;
        link.reset();
        kind = displayKind;
        width = displayWidth;
        const int height = int(width * 3 / 4);
        if (!ListDisplayDevices() ||
            !SelectDisplayDevice("display", width, uint32_t(height), false, "bench", 0, kind))
            return false;
        if (kind != kDisplay2D && (GetDirect3DDevice() == nullptr || SoftwareDisplayFlag))
            return false;
        const CGameWorldSetup setup = DemoWorldSetup();
        link = CreateGameWorld(setup);
        CWorld& world = static_cast<CGameWorld&>(*link).GetWorld();
        if (!link->Open() || !world.LoadDecor(5, true)) return false;
        ObjMan& objects = world.GetObjectManager();
        objects.LoadPerso(kDemoHero, kDemoHeroBox, 10, -1);
        objects.LoadPerso(kDemoSage, kDemoSageBox, 10, -1);
        objects.LoadObjet(kDemoCross, kDemoCrossBox, 10);
        world.TrackEntity(kDemoHero);
        world.Step();
        link->SetViewport({0, 0, int(width), height});
        link->SetViewRect({0, 0, int(width), height});
        for (int draw = 0; draw < 2; ++draw) link->Draw(ScreenSurface); // shows the panorama
        return true;
    }
};

CGame& Game() {
    static CGame game;
    return game;
}

void GameFrame(benchmark::State& state) {
    CGame& game = Game();
    if (!game.Open(uint32_t(state.range(0)), uint32_t(state.range(1)))) {
        state.SkipWithError("the display or the demo world did not open");
        return;
    }
    for (auto _ : state) game.link->Draw(ScreenSurface);
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Display kinds: 3 the software display, 0 the Direct3D display.
BENCHMARK(GameFrame)
    ->ArgNames({"kind", "width"})
    ->Args({kDisplay2D, 640})
    ->Args({kDisplayDirect3D, 640})
    ->Args({kDisplay2D, 800})
    ->Args({kDisplayDirect3D, 800})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "0", 0);
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("DeviceFrame", "FrameCopy");
    reporter.PrintRatio("DeviceFrameTranslucent", "DeviceFrame");
    reporter.PrintRatio("DeviceTakeAndWriteBack", "FrameCopy");
    reporter.PrintRatio("DeviceFrame", "DeviceTakeAndWriteBack");
    for (const char* width : {"640", "800"})
        reporter.PrintRatio(std::string("GameFrame/kind:0/width:") + width,
                            std::string("GameFrame/kind:3/width:") + width);
    return 0;
}
