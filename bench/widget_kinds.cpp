// The toolkit's heavier kinds against copying an 800 x 600 frame with memcpy: a hypertext of 50
// links rebuilt (wrapping, link search and one button a link), left to right and right to left,
// and a list box filled with 100 rows of two captioned cells. Text goes through the platform's
// FreeType text.
#include "gfx2d/pixel_format.h"
#include "platform/gdi_text_device.h"
#include "shell/shell_system.h"
#include "testing/fake_shell_system.h"
#include "widgets/toolkit.h"
#include "widgets/widget_list_box.h"
#include "widgets/widget_statique.h"
#include "widgets/widget_statique_multi_hyper.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times building heavy widgets and prints each time as a multiple of one frame copy. The hypertext
// benchmarks share a fixture that is built on first use and installs a fake shell system, a font
// name and a resolution in global state; the list benchmark calls for the same fixture just for
// those settings. The hypertext widget is made once and refilled in the loop, while the list is
// built and destroyed in every iteration. Both directions use the same text and links, so their
// difference comes from the layout direction alone.
constexpr uint32_t kWidth = 800, kHeight = 600;

void Memcpy(benchmark::State& state) {
    // Two bytes a pixel, as in the R5G6B5 screen: 960000 bytes.
    const size_t bytes = size_t(kWidth) * kHeight * 2;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        // Lets the buffer's address escape, so that ClobberMemory makes the compiler treat the
        // copied bytes as read and keep the copy.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

struct CBench {
    CBench() {
        system.CreateScreen(kWidth, kHeight, CPixelFormat::CodeR5G6B5);
        system.m_DisplayWidth = kWidth;
        SetShellSystem(&system);
        GetWidgetToolkit().m_FontName = "DejaVu Sans";
        SetWidgetResolution(800);
        // Fifty words of the text are links, each found after the one before.
        for (int i = 0; i < 50; ++i) {
            // Two letters make each word unique: 0 gives lienaa, 25 lienza, 26 lienab and 49
            // lienxb. All have six letters, so none is found inside another.
            const std::u16string word = u"lien" + std::u16string(1, char16_t(u'a' + i % 26)) +
                                        std::u16string(1, char16_t(u'a' + i / 26));
            text += u"Une phrase ordinaire avant le " + word + u" qui suit. ";
            CHyperLink link;
            link.m_Text = CWString(word.c_str());
            link.m_TargetA = i;
            links.push_back(link);
        }
    }
    // Runs before the members are destroyed, so the global pointer is cleared while the system
    // still exists.
    ~CBench() { SetShellSystem(nullptr); }
    std::unique_ptr<CWidgetStatiqueMultiHyper> MakeHyper() {
        auto hyper = std::make_unique<CWidgetStatiqueMultiHyper>(nullptr);
        hyper->Place("texte", 1, 20, 20, 600, 2000);
        hyper->Setup(false, nullptr, 0, 255, 255, 255, "", 14, false, false, false, false, false,
                     false, true, false, false, 0, "", false, 2, false, 255, 255, 255, 80, 80, 255,
                     255, 80, 80, 80, 255, 80, true);
        return hyper;
    }
    CFakeShellSystem system;
    CGdiTextDevice device;
    std::u16string text;
    std::vector<CHyperLink> links;
};

CBench& Bench() {
    static CBench bench;
    return bench;
}

void Hypertext(benchmark::State& state, bool rightToLeft) {
    CBench& bench = Bench();
    // The flag is global and is set just while the widget is made. It is false again before the
    // loop, so the right-to-left run differs by what the widget took from it during MakeHyper, and
    // later benchmarks are not affected.
    GetWidgetToolkit().m_bRightToLeft = rightToLeft;
    auto hyper = bench.MakeHyper();
    GetWidgetToolkit().m_bRightToLeft = false;
    for (auto _ : state) {
        hyper->SetHyperText(bench.text.c_str(), bench.links);
        // Links count from 0, so this is the button of the last of the 50.
        benchmark::DoNotOptimize(hyper->GetLinkButton(49));
    }
}

void HypertextLeftToRight(benchmark::State& state) {
    Hypertext(state, false);
}

void HypertextRightToLeft(benchmark::State& state) {
    Hypertext(state, true);
}

void ListFill(benchmark::State& state) {
    // Called for its effect alone: the widgets need the global settings that the fixture's
    // constructor makes.
    Bench();
    for (auto _ : state) {
        auto list = std::make_unique<CWidgetListBox>(nullptr);
        list->Place("liste", 1, 20, 20, 400, 300);
        list->SetRowFormat(0, 0, 400, 20, 2);
        // The second column starts at 200 in a row 400 wide; cells of 190 leave a gap of ten.
        list->SetColumnOffset(1, 200);
        list->Create();
        // 200 cells in all. At 20 pixels a row they need 2000 pixels of height against the list's
        // 300, so most rows lie outside the visible part.
        for (int i = 0; i < 100; ++i) {
            const int row = list->AddLine();
            for (int column = 0; column < 2; ++column) {
                auto* cell = new CWidgetStatique(nullptr);
                cell->Place("c", 0, 0, 0, 190, 20);
                cell->Setup(true, u"Partie sauvegardée", 0, 255, 255, 255, "", 14, false, false,
                            false, false, false, false, true, false, false, 0, "", "", 0, false, 2);
                list->SetCell(row, column, cell);
            }
        }
        benchmark::DoNotOptimize(list->GetRow(99));
    }
}

} // namespace

BENCHMARK(Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(HypertextLeftToRight)->Unit(benchmark::kMicrosecond);
BENCHMARK(HypertextRightToLeft)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListFill)->Unit(benchmark::kMicrosecond);

// The names must match the registered functions, and the ratios come after the run that supplies
// their times.
int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    for (const char* name : {"HypertextLeftToRight", "HypertextRightToLeft", "ListFill"})
        reporter.PrintRatio(name, "Memcpy");
    return 0;
}
