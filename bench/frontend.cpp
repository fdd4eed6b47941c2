// The game base built with every entry open (12,000 waiting block states, then the index's
// fiches read and their blocks unlocked from those states) and saved, against building it
// closed and against reading the save's bytes back; and one cross-fade frame of the database
// screens at 800 x 600 in r5g6b5, against copying the frame with memcpy.
#include "foundation/archive.h"
#include "foundation/virtual_file.h"
#include "frontend/base_jeu.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/screen_transition.h"
#include "shell/settings.h"
#include "testing/catalog_writer.h"
#include "testing/fiche_writer.h"
#include "widgets/toolkit.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

// Times building, saving and reading back a game base, then drawing one screen frame, each next to
// a cheaper piece of work that gives its time a scale. The base benchmarks share one temporary
// data tree that Bench() creates on first use and registers as a data root, so they call Bench()
// before building a base or opening the save. The two frame benchmarks need no files and make
// their own images. After the run, main looks results up by benchmark name, so renaming a function
// means changing its string there too.
constexpr uint32_t kWidth = 800, kHeight = 600;

// A game index of 40 fiches with 30 blocks each, the Christian side.
struct CBench {
    CBench() {
        // mkdtemp overwrites the six trailing X characters in place, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/oathvale-bench-frontend-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/DB/800x600");
        std::filesystem::create_directories(root + "/Profiles/USER01");
        // The index opens with the Sommaire row, number 1, whose text file is written next; the
        // fiches then take numbers 2 to 41, which makes 40.
        std::vector<CDbIndexRow> rows = {{CDbIndexKind::Sommaire, 1}};
        WriteDbFile(root + "/DB/800x600/fic_1.txt", BuildDbLayout({MakeDbTextRow(1)}));
        for (int fiche = 2; fiche <= 41; ++fiche) {
            rows.push_back({CDbIndexKind::Fiche, fiche, false, false});
            std::vector<CDbLayoutRow> blocks;
            for (int i = 0; i < 30; ++i) {
                // Numbers cannot collide between fiches, because 30 blocks fit below the step of
                // 100: fiche 2 uses 200 to 229 and fiche 3 starts at 300. The second argument is
                // 1, 2 or 3, for ten blocks each.
                CDbTextRow row = MakeDbTextRow(fiche * 100 + i, 1 + i / 10);
                row.active = false;
                row.bold = true;
                blocks.push_back(row);
            }
            WriteDbFile(root + "/DB/800x600/fic_" + std::to_string(fiche) + ".txt",
                        BuildDbLayout(blocks));
        }
        WriteDbFile(root + "/DB/indexch.txt", BuildDbIndex(rows));
        GetDataRoots().Add((root + "/").c_str());
        GetShellSettings().m_LocaleDir = "Locale";
        GetWidgetToolkit().m_Width = 800;
        GetWidgetToolkit().m_Height = 600;
    }
    // Runs at program exit, since the one instance is static. The root is unregistered before its
    // folder is deleted, so the global list does not keep a path that is gone.
    ~CBench() {
        ClearDataRoots();
        std::filesystem::remove_all(root);
    }
    std::string root;
};

CBench& Bench() {
    static CBench bench;
    return bench;
}

// The bare Bench() call is there for its side effect and keeps the file writing out of the timed
// loop. The base is local to the loop body, so its destruction is timed along with its
// construction.
void BuildAllOpen(benchmark::State& state) {
    Bench();
    for (auto _ : state) {
        CIntBaseJeu base("DB\\", 1, "Arial", 18, false, true);
        benchmark::DoNotOptimize(base.GetWaitingBlocs().GetCount());
    }
}

void BuildClosed(benchmark::State& state) {
    Bench();
    for (auto _ : state) {
        // Only the last argument differs from BuildAllOpen, so the ratio of the two shows what
        // that flag costs.
        CIntBaseJeu base("DB\\", 1, "Arial", 18, false, false);
        benchmark::DoNotOptimize(base.GetFiches().GetCount());
    }
}

void SaveAllOpen(benchmark::State& state) {
    Bench();
    CIntBaseJeu base("DB\\", 1, "Arial", 18, false, true);
    for (auto _ : state) {
        // Begin, save and close form one unit and run in this order on each pass; the base itself
        // is built once, outside the timing.
        BeginSave("Profiles\\", 1, 3, 'P', nullptr, false);
        base.Save();
        benchmark::DoNotOptimize(CArchiveWriter::Close());
    }
}

void ReadSaveBytes(benchmark::State& state) {
    Bench();
    {
        // Writes its own save instead of relying on SaveAllOpen, which a benchmark filter may
        // leave out. The inner scope destroys the base before the timing starts.
        CIntBaseJeu base("DB\\", 1, "Arial", 18, false, true);
        BeginSave("Profiles\\", 1, 3, 'P', nullptr, false);
        base.Save();
        CArchiveWriter::Close();
    }
    // USER01 and G03P go with the arguments 1, 3 and 'P' given to BeginSave above, so change them
    // together. If the file did not open, the loop would time reading an empty string.
    const std::string path = Bench().root + "/Profiles/USER01/G03P.SAV";
    for (auto _ : state) {
        std::ifstream file(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), {});
        benchmark::DoNotOptimize(bytes.data());
    }
}

struct CFrames {
    CFrames() {
        const CPixelFormat format = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
        for (CMemoryImage* image : {&screen, &snapshot, &page})
            image->Create(kWidth, kHeight, format, 0, 1);
        // The two sources get different pixels, 0x5A5A and 0xA5A5, so the fade mixes unlike
        // values. The size counts two bytes per pixel, 800 x 600 x 2 = 960,000, and takes the rows
        // to be contiguous.
        std::memset(snapshot.m_pPixels, 0x5A, size_t(kWidth) * kHeight * 2);
        std::memset(page.m_pPixels, 0xA5, size_t(kWidth) * kHeight * 2);
    }
    CMemoryImage screen, snapshot, page;
};

void CrossFadeFrame(benchmark::State& state) {
    CFrames frames;
    CScreenTransition transition(true);
    for (auto _ : state) {
        transition.DrawCrossFade(frames.screen, frames.snapshot, frames.page, 31, false, nullptr);
        benchmark::DoNotOptimize(frames.screen.m_pPixels);
        // Makes the compiler treat the pixels as observed, so it cannot drop the writes as dead
        // stores.
        benchmark::ClobberMemory();
    }
}

void CopyFrame(benchmark::State& state) {
    CFrames frames;
    const size_t bytes = size_t(kWidth) * kHeight * 2;
    for (auto _ : state) {
        std::memcpy(frames.screen.m_pPixels, frames.page.m_pPixels, bytes);
        benchmark::DoNotOptimize(frames.screen.m_pPixels);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BuildAllOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildClosed)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveAllOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSaveBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(CrossFadeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("BuildAllOpen", "BuildClosed");
    reporter.PrintRatio("SaveAllOpen", "ReadSaveBytes");
    reporter.PrintRatio("CrossFadeFrame", "CopyFrame");
    return 0;
}
