// A widget screen's frame on an 800 x 600 screen of 40 widgets (pictures and captions drawn with
// the platform's FreeType text), against copying the frame with memcpy: an idle frame (update
// and the keyed blit), a frame where one hovered button redraws, and a frame after
// InvalidateAll (every picture and caption again).
#include "foundation/virtual_file.h"
#include "gfx2d/pixel_format.h"
#include "platform/gdi_text_device.h"
#include "shell/shell_system.h"
#include "testing/fake_shell_system.h"
#include "testing/spr_writer.h"
#include "testing/template_writer.h"
#include "widgets/toolkit.h"
#include "widgets/widget_interface.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

// Times whole frames of one widget screen and prints each as a multiple of a plain frame copy. The
// shared fixture writes its sprites and screen template to a temporary directory, loads the screen
// from them, sets the captions and draws one frame, so no benchmark pays for the loading or the
// first drawing. Each frame benchmark then differs in what it invalidates before it calls Frame.
// The fixture changes global settings and data roots, and its destructor undoes the shell system
// and the roots before it deletes the files.
constexpr uint32_t kWidth = 800, kHeight = 600;

void Memcpy(benchmark::State& state) {
    const size_t bytes = size_t(kWidth) * kHeight * 2;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// The machine, the data and the screen shared by the frame benchmarks.
struct CBench {
    CBench() {
        // mkdtemp writes the directory's real name over the six X's, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/oathvale-bench-widgets-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/800X600");
        // Writes one single-colour sprite file; the directory made just above must already exist.
        auto sprite = [&](const char* name, uint16_t w, uint16_t h, uint16_t colour) {
            WriteSprFixture(root + "/800X600/" + name + ".spr",
                            WriteSprFile({SolidSprite(w, h, colour)}, 0));
        };
        // The background covers the whole screen; the other three have the 150 x 40 size of the
        // widgets that show them.
        sprite("fond", 800, 600, 0x2104);
        sprite("touche", 150, 40, 0x4208);
        sprite("touchep", 150, 40, 0x8410);
        sprite("cadre", 150, 40, 0x0841);
        GetDataRoots().Add((root + "\\").c_str());
        system.CreateScreen(kWidth, kHeight, CPixelFormat::CodeR5G6B5);
        system.m_DisplayWidth = kWidth;
        SetShellSystem(&system);
        CWidgetToolkit& toolkit = GetWidgetToolkit();
        toolkit.m_TemplateSuffix = ".txt";
        toolkit.m_FontName = "DejaVu Sans";
        SetWidgetResolution(800);
        // Four columns of ten: buttons and statics with captions, alternately.
        std::vector<CTemplateBlock> blocks = {
            {"MAIN", {"ecran", "0", "0", "800", "600", "BITMAPS", "fond"}}};
        for (int i = 0; i < 40; ++i) {
            // Columns start at 20, 215, 410 and 605, and rows run from 20 to 533 in steps of 57.
            // Widgets of 150 x 40 then never overlap, and the last ends at 755, 573, inside the
            // screen.
            const std::string x = std::to_string(20 + (i / 10) * 195);
            const std::string y = std::to_string(20 + (i % 10) * 57);
            const std::vector<std::string> text = {"0", "255", "255", "255", "f", "14", "0", "0",
                                                   "0", "0",   "0",   "1",   "1", "0",  "0"};
            CTemplateBlock block;
            // Even numbers become buttons with the ids 100, 102 up to 138, and odd ones statics
            // with 101 up to 139. HoverFrame relies on 100 and 102 being buttons.
            if (i % 2 == 0) {
                block.m_Keyword = "BOUTON";
                block.m_Words = {"b" + std::to_string(i),
                                 std::to_string(100 + i),
                                 x,
                                 y,
                                 "150",
                                 "40",
                                 "BITMAPS",
                                 "touche",
                                 "touchep",
                                 "x",
                                 "TEXTE"};
            } else {
                block.m_Keyword = "STATIQUE";
                block.m_Words = {"s" + std::to_string(i),
                                 std::to_string(100 + i),
                                 x,
                                 y,
                                 "150",
                                 "40",
                                 "BITMAPS",
                                 "cadre",
                                 "TEXTE"};
            }
            // The caption's words follow TEXTE in both kinds, and a static takes three more after
            // them. The words carry no names, so their order matters.
            block.m_Words.insert(block.m_Words.end(), text.begin(), text.end());
            if (i % 2 == 1) block.m_Words.insert(block.m_Words.end(), {"1", "0", "2"});
            blocks.push_back(block);
        }
        // The file name joins the screen's name, ecran, and the suffix given to the toolkit; the
        // file must be written before the screen begins.
        WriteScreenTemplate(root + "/Intecran.txt", blocks);
        screen = std::make_unique<CWidgetInterface>("ecran");
        screen->Begin();
        for (int i = 0; i < 40; ++i) {
            // Every id from 100 to 139 was written to the template above, so each lookup has its
            // widget.
            CWidgetObjet* widget = screen->FindWidget(100 + i);
            widget->SetText((u"Libellé " + std::u16string(1, char16_t(u'A' + i % 26))).c_str());
        }
        // Draws everything once, so that IdleFrame starts from a screen with nothing left to
        // redraw.
        Frame();
    }
    // The screen goes first, while the shell system and the data roots it was built on are still
    // in place; the directory goes last, once no root names it.
    ~CBench() {
        screen.reset();
        SetShellSystem(nullptr);
        ClearDataRoots();
        std::filesystem::remove_all(root);
    }
    // Update first, then drawing, so that a change made before the call shows in the same frame.
    void Frame() {
        screen->Run();
        screen->Render(system.GetScreenImage());
    }
    std::string root;
    CFakeShellSystem system;
    CGdiTextDevice text;
    std::unique_ptr<CWidgetInterface> screen;
};

// Built by the first benchmark that asks, before its timing loop, and kept until the program
// exits.
CBench& Bench() {
    static CBench bench;
    return bench;
}

void IdleFrame(benchmark::State& state) {
    CBench& bench = Bench();
    for (auto _ : state) {
        bench.Frame();
        benchmark::ClobberMemory();
    }
}

// The pointer moves onto one of two buttons each frame, which redraws.
void HoverFrame(benchmark::State& state) {
    CBench& bench = Bench();
    int frame = 0;
    for (auto _ : state) {
        // Frame 0 takes 102, frame 1 takes 100 and so on, so the pointer enters a different button
        // each time instead of resting on one.
        CWidgetObjet* button = bench.screen->FindWidget(frame % 2 ? 100 : 102);
        const CPoint at = button->GetCentre();
        bench.screen->OnMouseMove(at.x, at.y, 0);
        // Asks for the redraw outright, so the measured work does not depend on what the pointer's
        // move alone would cause.
        button->Invalidate();
        bench.Frame();
        ++frame;
        benchmark::ClobberMemory();
    }
}

void InvalidateAllFrame(benchmark::State& state) {
    CBench& bench = Bench();
    for (auto _ : state) {
        // Marks the screen itself and not single widgets, which makes this the dearest of the
        // three frames.
        bench.screen->Invalidate();
        bench.Frame();
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(IdleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(HoverFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(InvalidateAllFrame)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    for (const char* name : {"IdleFrame", "HoverFrame", "InvalidateAllFrame"})
        reporter.PrintRatio(name, "Memcpy");
    return 0;
}
