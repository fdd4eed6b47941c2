// The processor routine sets against the reference set, side by side in one run: megapixels per
// second of their spans by family on an 800 x 600 r5g6b5 target, and triangles per second of
// their set-ups for small (about 4 pixels), medium (about 50) and large triangles. Prints the
// ratios set / reference at the end, from the best of five interleaved repetitions.

#include "raster/raster_state.h"
#include "raster/rasterizer.h"

#include "gfx2d/memory_image.h"
#include "gfx2d/pixel_format.h"
#include "testing/noise_image.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace RasterMode;

constexpr int kWidth = 800, kHeight = 600;

struct CSet {
    const char* name;
    uint32_t word;
};
// The Pentium III word is what processor identification reports on x86-64.
constexpr CSet kSets[] = {{"reference", 0u},
                          {"MMX", 0x1u | 1u << 23},
                          {"PentiumIII", 0x1u | 1u << 23 | 1u << 15 | 1u << 25},
                          {"K6", 0x80000000u | 0x1u | 1u << 23}};

struct CFamily {
    const char* name;
    uint32_t mode;
};
constexpr CFamily kFamilies[] = {
    {"Texture16Linear", Texture},
    {"Texture16Perspective", Texture | FastPerspective | InterpolateQ},
    {"Texture8Linear", Texture | Texture8},
    {"Texture8Perspective", Texture | Texture8 | FastPerspective | InterpolateQ},
    {"Zi32Texture16Linear", 0x010E},
    {"Zi32Texture16Perspective", 0x010E | FastPerspective},
    {"Texture16LinearGouraudmono", Texture | Gouraudmono},
    {"Texture16LinearAdd", Texture | Add},
    {"Texture16LinearVarGouraudmono", Texture | Var | Gouraudmono},
    {"Zi32Texture8PerspectiveOpacityGouraudmono", 0x810E | FastPerspective | Opacity | Gouraudmono},
};

// One set of images for every benchmark: each set draws into the same memory, so that no set is
// measured with luckier or unluckier placement of its pixels.
struct CImages {
    std::unique_ptr<CMemoryImage> target =
        MakeNoiseImage(kWidth, kHeight, CPixelFormat::CodeR5G6B5);
    std::unique_ptr<CMemoryImage> depth = MakeNoiseImage(kWidth, kHeight, CPixelFormat::CodeZ32);
    std::unique_ptr<CMemoryImage> texture16 = MakeNoiseImage(256, 256, CPixelFormat::CodeR5G6B5);
    std::unique_ptr<CMemoryImage> texture8 = MakeNoiseImage(256, 256, CPixelFormat::CodePalette8);
    std::unique_ptr<CMemoryImage> palette = MakeNoiseImage(256, 35, CPixelFormat::CodeR5G6B5);

    static CImages& Get() {
        static CImages images;
        return images;
    }
};

struct CScene {
    CImages& images = CImages::Get();
    CMemoryImage* target = images.target.get();
    CMemoryImage* depth = images.depth.get();
    CMemoryImage* texture16 = images.texture16.get();
    CMemoryImage* texture8 = images.texture8.get();
    CMemoryImage* palette = images.palette.get();
    CRasterizer rasterizer;

    CScene(uint32_t word, uint32_t mode) : rasterizer(word) {
        rasterizer.SetTarget(target);
        rasterizer.SetDepthBuffer(depth);
        rasterizer.SetViewport(CRect(0, 0, kWidth - 1, kHeight - 1));
        rasterizer.Begin();
        rasterizer.SetTexture((mode & Texture8) ? texture8 : texture16);
        rasterizer.SetPalette(palette);
        rasterizer.SetTransparency(0.5f, 0.75f, 0.25f, 1.0f);
        rasterizer.Select(mode);
        std::memset(depth->m_pPixels, 0, size_t(kWidth) * kHeight * 4);
    }

    void Triangle(float x, float y, float size, float q) {
        CRasterVertex* v = RasterState.Vertices;
        v[0] = {x, y, q, 0.0f, 0.0f, 0.9f, 0.9f, 0.9f, 0.0f};
        v[1] = {x + size, y, q * 0.9f, 2.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f};
        v[2] = {x, y + size, q * 0.8f, 0.0f, 2.0f, 0.2f, 0.2f, 0.2f, 0.0f};
        RasterState.VertexEnd = v + 3;
        RasterState.SetupRoutine();
    }

    // The whole target as one quad, 1/w from 1.0 to 0.25 across it.
    void Screen() {
        CRasterVertex* v = RasterState.Vertices;
        v[0] = {0, 0, 1.0f, 0, 0, 1, 1, 1, 0};
        v[1] = {float(kWidth), 0, 0.5f, 3, 0, 0.5f, 0.5f, 0.5f, 0};
        v[2] = {float(kWidth), float(kHeight), 0.25f, 3, 3, 0.1f, 0.1f, 0.1f, 0};
        v[3] = {0, float(kHeight), 0.5f, 0, 3, 0.7f, 0.7f, 0.7f, 0};
        RasterState.VertexEnd = v + 4;
        RasterState.SetupRoutine();
    }
};

void BM_Spans(benchmark::State& state, CSet set, CFamily family) {
    CScene scene(set.word, family.mode);
    for (auto _ : state) {
        state.PauseTiming();
        std::memset(scene.depth->m_pPixels, 0, size_t(kWidth) * kHeight * 4);
        state.ResumeTiming();
        scene.Screen();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    state.counters["Mpix/s"] = benchmark::Counter(
        double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void BM_Triangles(benchmark::State& state, CSet set, float size) {
    CScene scene(set.word, 0x010E | FastPerspective | Gouraudmono);
    std::mt19937 rng(3);
    std::vector<float> xs(1024), ys(1024);
    for (size_t i = 0; i < xs.size(); ++i) {
        xs[i] = float(rng() % uint32_t(kWidth - size - 2)) + 0.3f;
        ys[i] = float(rng() % uint32_t(kHeight - size - 2)) + 0.7f;
    }
    // Every iteration draws the same 1024 triangles into a cleared depth image, so that every set
    // does the same work: which pixels pass the depth test depends on what was drawn before.
    for (auto _ : state) {
        state.PauseTiming();
        std::memset(scene.depth->m_pPixels, 0, size_t(kWidth) * kHeight * 4);
        state.ResumeTiming();
        for (size_t i = 0; i < xs.size(); ++i) scene.Triangle(xs[i], ys[i], size, 0.5f);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * xs.size()));
}

// Keeps the best rate of each benchmark over its repetitions: on a shared machine the slower runs

} // namespace

int main(int argc, char** argv) {
    for (const CFamily& family : kFamilies)
        for (const CSet& set : kSets)
            benchmark::RegisterBenchmark(
                (std::string("Spans/") + family.name + "/" + set.name).c_str(), BM_Spans, set,
                family)
                ->Unit(benchmark::kMillisecond);
    const std::pair<const char*, float> sizes[] = {
        {"small", 2.8f}, {"medium", 10.0f}, {"large", 120.0f}};
    for (const auto& [label, size] : sizes)
        for (const CSet& set : kSets)
            benchmark::RegisterBenchmark(
                (std::string("Triangles/") + label + "/" + set.name).c_str(), BM_Triangles, set,
                size);
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    std::printf("\nRatios, processor set / reference set (higher is faster):\n");
    auto ratios = [&reporter](const std::string& prefix) {
        const double reference = reporter.Best(prefix + "/reference");
        if (reference <= 0) return;
        std::printf("  %-52s", prefix.c_str());
        for (const CSet& set : kSets) {
            if (set.word == 0) continue;
            const double time = reporter.Best(prefix + "/" + set.name);
            if (time > 0) std::printf(" %s %.2f", set.name, reference / time);
        }
        std::printf("\n");
    };
    for (const CFamily& family : kFamilies) ratios(std::string("Spans/") + family.name);
    for (const auto& [label, size] : sizes) ratios(std::string("Triangles/") + label);
    benchmark::Shutdown();
}
