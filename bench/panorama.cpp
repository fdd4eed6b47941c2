// The panorama's software passes on an 800 x 600 frame against a memcpy of the frame (the memory
// limit): the colour pass, nearest and bilinear, on the portable routines and on the processor's
// own class; the depth pass with 0, 10 and 100 % of the cells dirty. The decoding of a packed
// panorama against reading its bytes. And the dirty mask's marking of a shadow polygon whose
// corner lies far above the screen (a point out of range truncated) against its part on screen.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/camera.h"
#include "foundation/virtual_file.h"
#include "gfx2d/memory_image.h"
#include "panorama/dirty_mask.h"
#include "panorama/warp.h"
#include "panorama/warp_scene.h"
#include "platform/cpu_info.h"
#include "ratio_reporter.h"
#include "testing/demo_panorama.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

struct CPanorama {
    CMemoryImage faces[6], depths[6];
    // Pointers into faces and depths of this same object, filled in the constructor, so a
    // CPanorama must stay where it was built; Get keeps it in a static.
    CImage* faceList[6];
    CImage* depthList[6];
    CMemoryImage target, depthBuffer, copy;
    CWarpCameras cameras{512};
    CWarpCube cube{512};
    CCamera camera;
    std::string root;
    CPanorama() {
        for (int f = 0; f < 6; ++f) {
            faces[f].Create(512, 512, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1);
            depths[f].Create(512, 512, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1);
            faceList[f] = &faces[f];
            depthList[f] = &depths[f];
        }
        target.Create(kWidth, kHeight, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1);
        depthBuffer.Create(kWidth, kHeight, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1);
        copy.Create(kWidth, kHeight, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1);
        camera.SetCentre(400, 300);
        camera.SetViewport(CRect(0, 0, kWidth - 1, kHeight - 1));
        camera.SetFov(1.3264503f, kWidth, kHeight, 4, 3);
        camera.m_Frame.SetOrientation(RootFrame(),
                                      CQuat::FromAxisAngle(CVector3(0, 1, 0), 0.6f) *
                                          CQuat::FromAxisAngle(CVector3(1, 0, 0), 0.3f));
        // The demo room, written once and loaded from its packed file.
        char pattern[] = "/tmp/oathvale-bench-panorama-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/warps");
        // The stream closes at the end of each pass, so the files are complete before the load
        // below opens them.
        for (const auto& [name, bytes] : BuildDemoPanorama("room", "roomz")) {
            std::ofstream out(root + "/warps/" + name, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        GetDataRoots().Add((root + "\\").c_str());
        for (int f = 0; f < 6; ++f) {
            pyramids[f].Setup(128);
            pyramids[f].SetScale(512, 512);
        }
        // The first call builds the loader, the second fills the face images, depth images and
        // pyramids. The loader is destroyed at once, but its results stay, since this object owns
        // the targets. The data root and the pyramids must be set up before this line.
        Load()->Load();
    }
    ~CPanorama() { std::filesystem::remove_all(root); }
    CWarpDepth pyramids[6];
    // The caller must still call Load() on the result. Every loader made here writes to the same
    // images, and the formats given must match those the constructor created them with.
    std::unique_ptr<CWarp> Load() {
        CWarpTargets targets;
        targets.faceImages = faceList;
        targets.depthImages = depthList;
        targets.faceDepths = pyramids;
        targets.faceFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
        targets.depthFormat = CPixelFormat::FromCode(CPixelFormat::CodeZ32);
        targets.directory = "warps\\";
        return std::make_unique<CWarp>("roomz", targets, 16);
    }
    static CPanorama& Get() {
        // Built on the first call. The benchmarks that use it call Get before their timed loops,
        // so this set-up is not measured.
        static CPanorama panorama;
        return panorama;
    }
};

void MemcpyColour(benchmark::State& state) {
    CPanorama& p = CPanorama::Get();
    std::vector<uint8_t> source(size_t(kWidth) * kHeight * 2, 7);
    // The lock is held around the whole loop, so locking is not part of the measured time. A pass
    // copies 800 x 600 x 2 = 960,000 bytes.
    p.target.Lock(0);
    for (auto _ : state) {
        std::memcpy(p.target.m_pPixels, source.data(), source.size());
        benchmark::ClobberMemory();
    }
    p.target.Unlock();
}

void MemcpyDepth(benchmark::State& state) {
    CPanorama& p = CPanorama::Get();
    // Four bytes a pixel here, so the depth pass is held against 1,920,000 bytes, twice the colour
    // frame.
    std::vector<uint8_t> source(size_t(kWidth) * kHeight * 4, 7);
    p.depthBuffer.Lock(0);
    for (auto _ : state) {
        std::memcpy(p.depthBuffer.m_pPixels, source.data(), source.size());
        benchmark::ClobberMemory();
    }
    p.depthBuffer.Unlock();
}

void ColourPass(benchmark::State& state, uint32_t features, bool bilinear) {
    CPanorama& p = CPanorama::Get();
    // A features word of 0 selects the portable routines; main passes the processor's own word for
    // the other runs.
    CWarpRenderer renderer(features);
    renderer.m_FilterFlag = bilinear;
    p.target.Lock(0);
    renderer.SetTarget(&p.target);
    renderer.SetViewport(CRect(0, 0, kWidth - 1, kHeight - 1));
    // Begin and End enclose the whole loop, so the time is that of the DrawColour calls. The
    // target stays locked until End has returned.
    renderer.Begin();
    for (auto _ : state) {
        p.cube.DrawColour(renderer, p.camera, p.faceList);
        benchmark::ClobberMemory();
    }
    renderer.End();
    p.target.Unlock();
}

void DepthPass(benchmark::State& state, int percent) {
    CPanorama& p = CPanorama::Get();
    CDirtyMask mask;
    // The screen is 50 cells of 16 pixels wide. At 10 percent, row 0 marks cells 0, 10, 20, 30 and
    // 40, and row 16, where y / 16 is 1, marks 9, 19, 29, 39 and 49: five of 50, shifted one cell
    // left every 16 rows. A percent other than 10 or 100 marks nothing.
    mask.Resize(kWidth, kHeight);
    // Every tenth cell of every row, or all, or none.
    for (int y = 0; y < kHeight; ++y)
        for (int cell = 0; cell < 50; ++cell)
            if (percent == 100 || (percent == 10 && (cell + y / 16) % 10 == 0))
                mask.AddRect(CRect(cell * 16, y, cell * 16 + 15, y));
    CWarpRenderer renderer(CCpuInfo::Features);
    p.depthBuffer.Lock(0);
    renderer.SetDirtyMask(mask);
    renderer.SetDepthBuffer(&p.depthBuffer);
    renderer.Begin();
    for (auto _ : state) {
        p.cube.DrawDepth(renderer, p.camera, p.depthList, p.cameras);
        benchmark::ClobberMemory();
    }
    renderer.End();
    p.depthBuffer.Unlock();
}

void ReadPacked(benchmark::State& state) {
    // Called for its effect: the constructor writes the packed file and registers its directory,
    // which the Open below relies on.
    CPanorama& p = CPanorama::Get();
    for (auto _ : state) {
        CVirtualFile file;
        file.Open("warps\\roomz.zqv", kVfRead);
        std::vector<uint8_t> bytes(size_t(file.GetSize()));
        file.Read(bytes.data(), uint32_t(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    (void)p;
}

void DecodePacked(benchmark::State& state) {
    CPanorama& p = CPanorama::Get();
    for (auto _ : state) {
        // A new loader in each pass, so that nothing held by an earlier one can be reused; its
        // construction and destruction are timed as well.
        std::unique_ptr<CWarp> warp = p.Load();
        warp->Load();
        benchmark::ClobberMemory();
    }
}

void MarkPolygon(benchmark::State& state, std::vector<CPoint> polygon) {
    CDirtyMask mask;
    mask.Resize(640, 480);
    for (auto _ : state) {
        // Without the clear, later passes would mark rows that are already marked. Both polygon
        // benchmarks pay for it alike.
        mask.Clear();
        mask.AddPolygon(polygon.data(), int(polygon.size()));
        benchmark::DoNotOptimize(mask.m_Rows.data());
    }
}

} // namespace

int main(int argc, char** argv) {
    const uint32_t own = CCpuInfo::Features;
    benchmark::RegisterBenchmark("MemcpyColour", MemcpyColour)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MemcpyDepth", MemcpyDepth)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Colour/portable/nearest", ColourPass, 0u, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Colour/portable/bilinear", ColourPass, 0u, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Colour/own/nearest", ColourPass, own, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Colour/own/bilinear", ColourPass, own, true)
        ->Unit(benchmark::kMillisecond);
    for (int percent : {0, 10, 100})
        benchmark::RegisterBenchmark(("Depth/" + std::to_string(percent)).c_str(), DepthPass,
                                     percent)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadPacked", ReadPacked)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DecodePacked", DecodePacked)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PolygonOnScreen", MarkPolygon,
                                 std::vector<CPoint>{{0, 0}, {300, 0}, {300, 200}, {0, 200}})
        ->Unit(benchmark::kMicrosecond);
    // A triangle whose top corner lies at y = -2147483646. Its height, 200 + 2147483646 =
    // 2147483846, exceeds the largest 32-bit int by 199, and a walk down from the corner would
    // take two billion rows. On the screen its long edge is almost vertical, so it covers nearly
    // the same 300 x 200 pixels as PolygonOnScreen and the two times can be compared.
    benchmark::RegisterBenchmark("PolygonFarAbove", MarkPolygon,
                                 std::vector<CPoint>{{0, INT32_MIN + 2}, {300, 200}, {0, 200}})
        ->Unit(benchmark::kMicrosecond);
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    for (const char* pass : {"Colour/portable/nearest", "Colour/portable/bilinear",
                             "Colour/own/nearest", "Colour/own/bilinear"})
        reporter.PrintRatio(pass, "MemcpyColour");
    for (const char* pass : {"Depth/0", "Depth/10", "Depth/100"})
        reporter.PrintRatio(pass, "MemcpyDepth");
    reporter.PrintRatio("DecodePacked", "ReadPacked");
    reporter.PrintRatio("PolygonFarAbove", "PolygonOnScreen");
    benchmark::Shutdown();
    return 0;
}
