// Megapixels per second of the reference spans by family on an 800 x 600 r5g6b5 target, against
// filling the same area with memset (the memory limit).

#include "raster/raster_state.h"
#include "raster/rasterizer.h"

#include "gfx2d/memory_image.h"
#include "gfx2d/pixel_format.h"
#include "testing/noise_image.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr double kPixels = double(kWidth) * kHeight;

struct CBenchScene {
    // The images are declared before Rasterizer, which is given raw pointers to them, so they are
    // destroyed after it.
    std::unique_ptr<CMemoryImage> Target =
        MakeNoiseImage(kWidth, kHeight, CPixelFormat::CodeR5G6B5);
    std::unique_ptr<CMemoryImage> Depth = MakeNoiseImage(kWidth, kHeight, CPixelFormat::CodeZ32);
    std::unique_ptr<CMemoryImage> Texture16 = MakeNoiseImage(256, 256, CPixelFormat::CodeR5G6B5);
    std::unique_ptr<CMemoryImage> Texture8 = MakeNoiseImage(256, 256, CPixelFormat::CodePalette8);
    std::unique_ptr<CMemoryImage> Palette = MakeNoiseImage(256, 35, CPixelFormat::CodeR5G6B5);
    CRasterizer Rasterizer{0u};

    explicit CBenchScene(uint32_t mode) {
        CRasterizer& r = Rasterizer;
        r.SetTarget(Target.get());
        r.SetDepthBuffer(Depth.get());
        r.SetViewport(CRect(0, 0, kWidth - 1, kHeight - 1));
        r.Begin();
        r.SetColor(0xFF336699);
        // Texture8 in the mode picks the palette image; any other mode, even Flat, gets the 16-bit
        // one bound.
        r.SetTexture((mode & RasterMode::Texture8) ? Texture8.get() : Texture16.get());
        r.SetPalette(Palette.get());
        r.SetTransparency(0.5f, 0.75f, 0.25f, 1.0f);
        r.Select(mode);
        // The depth image was made with noise in it, which would let pixels pass or fail the depth
        // test by chance. Zero is the 1/w of a point infinitely far away.
        std::memset(Depth->m_pPixels, 0, size_t(kWidth) * kHeight * 4);
    }

    // The whole target as two triangles, 1/w from 1.0 to 0.25 across it.
    void DrawScreen() {
        const CRasterVertex corners[4] = {
            {0, 0, 1.0f, 0, 0, 1, 1, 1, 0},
            {kWidth, 0, 0.25f, 6, 0, 0.8f, 0.8f, 0.8f, 0},
            {kWidth, kHeight, 0.25f, 6, 5, 0.5f, 0.5f, 0.5f, 0},
            {0, kHeight, 1.0f, 0, 5, 0.9f, 0.9f, 0.9f, 0},
        };
        // Triangles 0, 1, 2 and 2, 3, 0: for first = 2 the last index is (2 + 2) % 4 = 0. They
        // share a diagonal, so together they cover the frame once.
        for (int first : {0, 2}) {
            // DrawPolygon takes no arguments and works from the global RasterState, so the list
            // must restart here; otherwise the second triangle would be added behind the first.
            RasterState.VertexEnd = RasterState.Vertices;
            *RasterState.VertexEnd++ = corners[first];
            *RasterState.VertexEnd++ = corners[first + 1];
            *RasterState.VertexEnd++ = corners[(first + 2) % 4];
            Rasterizer.DrawPolygon();
        }
    }
};

void Fill(benchmark::State& state, uint32_t mode) {
    // Built before the loop, so that making the images and selecting the mode are not timed.
    CBenchScene scene(mode);
    for (auto _ : state) {
        scene.DrawScreen();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kPixels));
}

void MemsetLimit(benchmark::State& state) {
    auto target = MakeNoiseImage(kWidth, kHeight, CPixelFormat::CodeR5G6B5);
    int value = 0;
    for (auto _ : state) {
        // The value changes with each pass; memset uses its low byte, so 256 writes 0 again.
        std::memset(target->m_pPixels, ++value, size_t(kWidth) * kHeight * 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kPixels));
}

struct CFamily {
    const char* name;
    uint32_t mode;
};

// The modes are combined bits: Zi32Texture8FastPerspective, 0x20810E, is Zi32Texture16Linear's
// 0x10E with 0x8000 for the 8-bit texture and 0x200000 for the perspective.
const CFamily kFamilies[] = {
    {"Flat", 0x1},
    {"Texture16Linear", 0x8},
    {"Texture16FastPerspective", 0x20000A},
    {"Texture16LinearGouraudmono", 0x100008},
    {"Texture16LinearAdd", 0x2000008},
    {"Texture16LinearVarGouraudmono", 0x10100008},
    {"Zi32Texture16Linear", 0x10E},
    {"Zi32Texture16FastPerspective", 0x20010E},
    {"Zi32Texture16LinearAdd", 0x200010E},
    {"Texture8Linear", 0x8008},
    {"Texture8FastPerspective", 0x20800A},
    {"Texture8LinearGouraudmono", 0x108008},
    {"Texture8LinearAddVar", 0x12008008},
    {"Zi32Texture8Linear", 0x810E},
    {"Zi32Texture8FastPerspective", 0x20810E},
    {"Zi32Texture8LinearVarGouraudmono", 0x1010810E},
};

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("MemsetLimit", MemsetLimit);
    for (const CFamily& family : kFamilies) {
        // The lambda keeps its own copy of the mode. The name is also what PrintRatio is given
        // after the run to find the time, so it must be unique.
        benchmark::RegisterBenchmark(
            family.name, [mode = family.mode](benchmark::State& state) { Fill(state, mode); });
    }
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    // Each family's time for the frame against filling the frame with memset.
    for (const CFamily& family : kFamilies) reporter.PrintRatio(family.name, "MemsetLimit");
    benchmark::Shutdown();
    return 0;
}
