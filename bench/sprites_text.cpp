// Sprites and wrapped text: drawing a masked sprite against copying the same pixels, reading a
// sprite file against copying its bytes, and wrapping a long paragraph against measuring it once.
#include "gfx2d/memory_image.h"
#include "gfx2d/sprite_library.h"
#include "gfx2d/text_box.h"
#include "testing/fake_text_device.h"
#include "testing/spr_writer.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Times three operations, each beside a simpler one on the same data, and prints the ratio of each
// pair. The benchmarks build their pixels, files and text before the timing loop, and the two
// pixel benchmarks write to the same spot of one shared screen image. The sprite benchmarks call
// StartLibrary before they read or draw and SprFreeDll when they end. The ratios can be printed
// only after the run that fills the reporter.
constexpr uint16_t kSide = 128;

// Locked once and left so, because CopyPixels and DrawSprite take pixel addresses from the image
// without locking it themselves.
struct CScreen {
    CMemoryImage image;
    CScreen() {
        image.Create(800, 600, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1);
        image.Lock(0);
    }
};

CScreen& Screen() {
    static CScreen screen;
    return screen;
}

// Three pixels of four drawn, in runs, as the edges of a shaped sprite would be.
CSprFixtureSprite MaskedSprite() {
    CSprFixtureSprite sprite = SolidSprite(kSide, kSide, 0x1234);
    sprite.drawn.resize(size_t(kSide) * kSide);
    // Runs of eight pixels, the first of every four left out: pixels 0 to 7 are skipped, 8 to 31
    // drawn, 32 to 39 skipped. A row of 128 holds four whole cycles, so every row has the same
    // pattern and 96 drawn pixels.
    for (size_t i = 0; i < sprite.drawn.size(); ++i) sprite.drawn[i] = (i / 8) % 4 != 0;
    return sprite;
}

void StartLibrary() {
    CSprScreenRecord screen;
    screen.bytes[2] = 5;
    screen.bytes[4] = 6;
    screen.bytes[6] = 5;
    SprInit(kSprInterfaceVersion, screen, 0);
}

void CopyPixels(benchmark::State& state) {
    CImage& image = Screen().image;
    std::vector<uint16_t> source(size_t(kSide) * kSide, 0x1234);
    for (auto _ : state) {
        // Row by row, since the image's rows lie a pitch apart while the source's are packed: 128
        // copies of 256 bytes.
        for (int y = 0; y < kSide; ++y)
            std::memcpy(image.PixelAddress(100, 100 + y), &source[size_t(y) * kSide], kSide * 2);
        benchmark::ClobberMemory();
    }
}

void DrawSprite(benchmark::State& state) {
    StartLibrary();
    std::vector<uint8_t> file = WriteSprFile({MaskedSprite()});
    std::vector<uint8_t> block(file.size());
    // Holds a pointer to the file's bytes, so the vector must stay alive and unmoved while the
    // memory file is read.
    CSprMemoryFile memory{&file, 0};
    InstallSprMemoryFile(memory);
    SprReadFile("bench.spr", block.data(), block.size(), nullptr);
    CImage& image = Screen().image;
    CSprTarget target;
    target.pixels = image.m_pPixels;
    target.pitch = image.m_Pitch;
    // The target's edges are the last row and column, not the size: 599 and 799 for this screen.
    target.bottom = int32_t(image.m_Height) - 1;
    target.right = int32_t(image.m_Width) - 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SprDraw(block.data(), target, 100, 100, 0));
        benchmark::ClobberMemory();
    }
    SprFreeDll();
}

std::vector<uint8_t> ManySprites() {
    std::vector<CSprFixtureSprite> sprites(64, SolidSprite(32, 32, 0x4321));
    return WriteSprFile(sprites);
}

void CopyFileBytes(benchmark::State& state) {
    const std::vector<uint8_t> file = ManySprites();
    std::vector<uint8_t> block(file.size());
    for (auto _ : state) {
        std::memcpy(block.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
    // The same byte count as in ReadSpriteFile, so that the two rates can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void ReadSpriteFile(benchmark::State& state) {
    StartLibrary();
    const std::vector<uint8_t> file = ManySprites();
    std::vector<uint8_t> block(file.size());
    CSprMemoryFile memory{&file, 0};
    for (auto _ : state) {
        // Installed again for each read, so its cost is part of the measured time.
        InstallSprMemoryFile(memory);
        benchmark::DoNotOptimize(SprReadFile("bench.spr", block.data(), block.size(), nullptr));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    SprFreeDll();
}

// The seven words and their spaces take 37 characters, so 1000 words make 142 full rounds and six
// words more: 5286 characters, the last one a space.
std::u16string Paragraph() {
    std::u16string text;
    const char16_t* words[] = {u"the", u"hero", u"walks", u"into", u"Oathvale", u"at", u"dusk"};
    for (int i = 0; i < 1000; ++i) {
        text += words[i % 7];
        text += u' ';
    }
    return text;
}

void MeasureParagraph(benchmark::State& state) {
    CFakeTextDevice device;
    const std::u16string text = Paragraph();
    CTextDraw draw(1, text.c_str(), {0, 0}, "Bench", 16, false, false, false, false, false, true,
                   true);
    for (auto _ : state) {
        CTextSize size;
        benchmark::DoNotOptimize(draw.GetSize(size));
    }
}

void WrapParagraph(benchmark::State& state) {
    CFakeTextDevice device;
    const std::u16string text = Paragraph();
    CTextDrawBox box(1, text.c_str(), {0, 0}, "Bench", 16, false, false, false, false, false, true,
                     true, {0, 0, 299, 599});
    // Set before the first Wrap, since this flag is what asks for breaks between words. Font, size
    // and style flags match MeasureParagraph, which leaves the wrapping as the difference.
    box.m_Format = DT_WORDBREAK;
    for (auto _ : state) {
        box.Wrap(nullptr, false);
        benchmark::DoNotOptimize(box.m_LineCount);
    }
}

} // namespace

// The function's name becomes the benchmark's name, which main repeats as a string: rename both
// together.
BENCHMARK(CopyPixels)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyFileBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadSpriteFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasureParagraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(WrapParagraph)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("DrawSprite", "CopyPixels");
    reporter.PrintRatio("ReadSpriteFile", "CopyFileBytes");
    reporter.PrintRatio("WrapParagraph", "MeasureParagraph");
    benchmark::Shutdown();
    return 0;
}
