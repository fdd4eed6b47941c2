// The shell's per-frame drawing on an 800 x 600 screen against copying a frame with memcpy:
// the iris opening (one fill and two row copies per disc row) and the tooltip's darkening.
#include "gfx2d/primitives.h"
#include "gfx2d/screen_format.h"
#include "shell/iris_transition.h"
#include "shell/mouse.h"
#include "shell/shell_system.h"
#include "shell/toolkit_link.h"
#include "testing/fake_shell_system.h"
#include "testing/noise_image.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 800, kHeight = 600;
constexpr uint32_t kCodes[] = {CPixelFormat::CodeR5G5B5, CPixelFormat::CodeR5G6B5};

void Memcpy(benchmark::State& state) {
    const size_t bytes = size_t(kWidth) * kHeight * 2;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// Argument: the format (0 r5g5b5, 1 r5g6b5) and the fraction in percent.
void DrawOpening(benchmark::State& state) {
    const uint32_t code = kCodes[state.range(0)];
    auto source = MakeNoiseImage(kWidth, kHeight, code);
    auto target = MakeNoiseImage(kWidth, kHeight, code, 3);
    const float fraction = static_cast<float>(state.range(1)) / 100.0f;
    for (auto _ : state) {
        CIrisTransition::DrawOpening(*target, *source, 0xFF000000, fraction);
        benchmark::ClobberMemory();
    }
}

CBulleBox g_Box;

// The translucent tooltip of 300 x 120 with its bevel, drawn by the tooltip process.
void TooltipDarken(benchmark::State& state) {
    CFakeShellSystem system;
    system.CreateScreen(kWidth, kHeight, kCodes[state.range(0)]);
    CPixelFormat format = CPixelFormat::FromCode(kCodes[state.range(0)]);
    SetScreenPixelFormatSource(&format);
    SetShellSystem(&system);
    g_Box = CBulleBox{true, CRect(250, 240, 549, 359), true, true, 0, 0, nullptr};
    GetToolkitLink().GetBulleBox = [] { return static_cast<const CBulleBox*>(&g_Box); };
    CBulle bulle;
    for (auto _ : state) {
        bulle.Draw();
        benchmark::ClobberMemory();
    }
    GetToolkitLink() = CToolkitLink();
    SetShellSystem(nullptr);
    SetScreenPixelFormatSource(nullptr);
}

} // namespace

BENCHMARK(Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawOpening)->ArgsProduct({{0, 1}, {0, 50, 100}})->Unit(benchmark::kMicrosecond);
BENCHMARK(TooltipDarken)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    for (const char* name :
         {"DrawOpening/0/0", "DrawOpening/0/50", "DrawOpening/0/100", "DrawOpening/1/0",
          "DrawOpening/1/50", "DrawOpening/1/100", "TooltipDarken/0", "TooltipDarken/1"})
        reporter.PrintRatio(name, "Memcpy");
    benchmark::Shutdown();
    return 0;
}
