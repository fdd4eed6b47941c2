// 2D picture work on an 800 x 600 screen against copying the same bytes with memcpy.
#include "gfx2d/image_convert.h"
#include "gfx2d/primitives.h"
#include "gfx2d/screen_transition.h"
#include "gfx2d/tgp.h"
#include "testing/tgp_writer.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Times conversions, fills, blends, cross-fades and unpacking on full-screen images. Paint() gives
// the images their format and a varied pattern, and the loops then run a single operation on them.
// SetBytes() reports throughput in bytes of the result, which makes the figures comparable with
// the plain copy. main divides each result by the copy whose bytes per pixel match its
// destination.
constexpr uint32_t kWidth = 800, kHeight = 600;

// A picture with some structure, so that the packer and the kernels see varied pixels.
void Paint(CMemoryImage& image, uint32_t code) {
    // Creates the image as well as filling it, so callers pass an empty one and choose its format
    // through the code.
    image.Create(kWidth, kHeight, CPixelFormat::FromCode(code), 0, 1);
    const uint32_t bytes = image.BytesPerPixel();
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            // Mixes 8-pixel columns, 4-pixel rows and a slow curve. At x = 8, y = 4 the terms are
            // 0x0841, 0x1003 and 32 >> 9 = 0, which gives 0x1842.
            const uint32_t value = (x / 8 * 0x0841u) ^ (y / 4 * 0x1003u) ^ ((x * y) >> 9);
            // Copies only as many bytes as a pixel has, the low ones on a little-endian processor.
            // The source is a 4-byte value, so a pixel may not be wider than that.
            std::memcpy(image.PixelAddress(int32_t(x), int32_t(y)), &value, bytes);
        }
}

void SetBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The memory limit: the destination's bytes copied with memcpy.
void Memcpy(benchmark::State& state) {
    // The argument is the bytes per pixel: 2 copies 960,000 bytes and 4 copies 1,920,000.
    const size_t bytes = size_t(kWidth) * kHeight * size_t(state.range(0));
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, bytes);
}

void Convert(benchmark::State& state, uint32_t fromCode, uint32_t toCode) {
    CMemoryImage from, to;
    Paint(from, fromCode);
    // The destination is painted too, which gives it its format and touches its memory before the
    // timing begins.
    Paint(to, toCode);
    for (auto _ : state) {
        CopyImage(to, from);
        benchmark::ClobberMemory();
    }
    // Counts destination bytes, which is why the 16 to 32 case is compared with Memcpy/4 and the
    // 32 to 16 case with Memcpy/2.
    SetBytes(state, to.GetLevelSize(0));
}

void Convert16To32(benchmark::State& state) {
    Convert(state, 138, 154);
}
void Convert32To16(benchmark::State& state) {
    Convert(state, 154, 138);
}
void Convert16To16(benchmark::State& state) {
    Convert(state, 138, 136);
}

void Fill16(benchmark::State& state) {
    CMemoryImage screen;
    Paint(screen, 138);
    for (auto _ : state) {
        FillImageRect(screen, screen.Bounds(), 0xFF336699);
        benchmark::ClobberMemory();
    }
    SetBytes(state, screen.GetLevelSize(0));
}

void Blend16(benchmark::State& state) {
    CMemoryImage screen;
    Paint(screen, 138);
    for (auto _ : state) {
        // One call draws one row, so the time includes the overhead of 600 calls per screen.
        for (uint32_t y = 0; y < kHeight; ++y)
            HLineBlend16(screen, 0xFF336699, 0, int32_t(kWidth) - 1, int32_t(y));
        benchmark::ClobberMemory();
    }
    SetBytes(state, screen.GetLevelSize(0));
}

void TransitionStep(benchmark::State& state) {
    CMemoryImage from, to, out;
    Paint(from, 138);
    Paint(to, 138);
    Paint(out, 138);
    CScreenTransition transition(true);
    int32_t level = 0;
    const bool fine = state.range(0) != 0;
    for (auto _ : state) {
        transition.DrawCrossFade(out, from, to, level, fine, nullptr);
        // Walks through the levels, 0 to 31 or 0 to 63 when fine, so the time is an average and
        // not the cost of one level that might be cheaper than others.
        level = (level + 1) % (fine ? 64 : 32);
        benchmark::ClobberMemory();
    }
    SetBytes(state, out.GetLevelSize(0));
}

void Unpack(benchmark::State& state) {
    CMemoryImage picture;
    Paint(picture, 138);
    // Packing happens once, before the loop. The output buffer has exactly the size of the
    // original pixels, and the rate counts these unpacked bytes.
    const std::vector<uint8_t> packed =
        TgpPack({picture.m_pPixels, size_t(picture.GetLevelSize(0))});
    std::vector<uint8_t> out(picture.GetLevelSize(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(TgpUnpack(packed, out).count);
        benchmark::ClobberMemory();
    }
    SetBytes(state, out.size());
}

} // namespace

BENCHMARK(Memcpy)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(Convert16To32)->Unit(benchmark::kMicrosecond);
BENCHMARK(Convert32To16)->Unit(benchmark::kMicrosecond);
BENCHMARK(Convert16To16)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fill16)->Unit(benchmark::kMicrosecond);
BENCHMARK(Blend16)->Unit(benchmark::kMicrosecond);
BENCHMARK(TransitionStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Unpack)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    // The names must match the registered ones, with the argument after a slash where there is
    // one.
    const std::pair<const char*, const char*> pairs[] = {
        {"Convert16To32", "Memcpy/4"},    {"Convert32To16", "Memcpy/2"},
        {"Convert16To16", "Memcpy/2"},    {"Fill16", "Memcpy/2"},
        {"Blend16", "Memcpy/2"},          {"TransitionStep/0", "Memcpy/2"},
        {"TransitionStep/1", "Memcpy/2"}, {"Unpack", "Memcpy/2"},
    };
    for (const auto& [name, base] : pairs) reporter.PrintRatio(name, base);
    benchmark::Shutdown();
    return 0;
}
