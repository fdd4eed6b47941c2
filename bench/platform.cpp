// The platform layer's per-frame costs against the memory limit: presenting an 800x600 frame on
// the headless host and one pump pass with a full key buffer, against copying a frame; drawing a
// line of text; converting text through the code page; and a reading of the program's clock (the
// time-stamp counter where the processor has one) against a reading of the host's monotonic clock.
#include "foundation/task.h"
#include "gfx2d/memory_image.h"
#include "platform/code_page.h"
#include "platform/cpu_info.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/headless_host.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void OpenHeadlessDisplay() {
    static bool opened = [] {
        SetHost(std::make_unique<CHeadlessHost>());
        return SelectDisplayDevice("display", 800, 600, false, "bench", 0, kDisplay2D);
    }();
    (void)opened;
}

void CopyFrame(benchmark::State& state) {
    std::vector<uint16_t> from(800 * 600, 0x1234), to(800 * 600);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * 800 * 600 * 2);
}
BENCHMARK(CopyFrame);

void FlipFrame(benchmark::State& state) {
    OpenHeadlessDisplay();
    for (auto _ : state) MainWindow->Flip();
    state.SetBytesProcessed(state.iterations() * 800 * 600 * 2);
}
BENCHMARK(FlipFrame);

void PumpWithFullKeyBuffer(benchmark::State& state) {
    OpenHeadlessDisplay();
    CHeadlessHost* host = GetHeadlessHost();
    DXDispatch();
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) host->PushKey(0x1E, i % 2 == 0, 'a');
        DXDispatch();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(PumpWithFullKeyBuffer);

void DrawTextLine(benchmark::State& state) {
    HFONT font =
        LoadFont("DejaVu Sans", 16, false, false, false, false, false, state.range(0) != 0, true);
    CMemoryImage image;
    image.Create(640, 32, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1);
    HDC dc = GdiCreateImageDC(&image);
    GdiSelectObject(dc, font);
    GdiSetBkMode(dc, true);
    const char16_t* text = u"Le chevalier d'Oathvale entre dans la salle du tr\u00F4ne.";
    for (auto _ : state) GdiTextOutW(dc, 0, 0, text);
    state.SetItemsProcessed(state.iterations() *
                            static_cast<int64_t>(std::char_traits<char16_t>::length(text)));
    GdiDeleteDC(dc);
    UnloadFont(font, nullptr, false);
}
BENCHMARK(DrawTextLine)->Arg(0)->Arg(1);

void WideToNarrowLine(benchmark::State& state) {
    std::u16string text(1000, u'\u00E9');
    std::vector<char> out(1001);
    for (auto _ : state) benchmark::DoNotOptimize(WideToNarrow(out.data(), text.c_str(), 1001));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(WideToNarrowLine);

void ReadClock(benchmark::State& state) {
    SetClockSource(nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(GetClockTime());
}
BENCHMARK(ReadClock);

void ReadHostClock(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(ReadHostClock);

} // namespace

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("FlipFrame", "CopyFrame");
    reporter.PrintRatio("ReadClock", "ReadHostClock");
    std::printf("feature word 0x%08X\n", CCpuInfo::Features);
    benchmark::Shutdown();
    return 0;
}
