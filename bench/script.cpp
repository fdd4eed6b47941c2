// Compiling a 5,000-line chapter script, against reading the same text line by line; and ticks
// of a 200-statement LOOP with conditions and external calls against the recording host.
#include "foundation/errors.h"
#include "foundation/text_reader.h"
#include "script/interp.h"
#include "script/script_parser.h"
#include "testing/script_host_fake.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <string>

namespace {

// The script text is generated once per benchmark, outside the timed loop, and stays in memory: it
// goes straight to a CTextReader, or into the recording host's file map, whose keys carry the same
// "S\" prefix that CInterp is given. The compile benchmark builds a new interpreter in each
// iteration, while the tick benchmark loads one and steps it repeatedly. main divides the best
// compile time by the best line-reading time; the ticks enter no ratio.
const char* kGame = "SCRIPT_GHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\n$g\nSECTION END\n";
const char* kQuest = "SCRIPT_QHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\n_AREA 1\nSECTION END\n";

// A LOOP body of about `statements` statements: assignments, conditions with calls, commands.
std::string LoopBody(int statements) {
    std::string body;
    // A round writes five statements (ADD, IF, #OBJ.SHOW, SET, #CAM.TRACK) on seven lines, hence
    // the step of 5: 200 gives 40 rounds, and 12 would be rounded up to 3.
    for (int i = 0; i < statements; i += 5) {
        int v = i % 40;
        body += "ADD $v" + std::to_string(v) + ", 1\n";
        body += "IF $v" + std::to_string(v) + " > 3 & @OBJ.ACTIVE(" + std::to_string(i) +
                ") = 0 | @TIM.VALUE(_T" + std::to_string(v) + ") >= 10\n{\n";
        body += "#OBJ.SHOW(" + std::to_string(i) + ")\nSET $v" + std::to_string(v) + ", 0\n}\n";
        body += "#CAM.TRACK($v" + std::to_string((v + 1) % 40) + ")\n";
    }
    return body;
}

std::string Declarations() {
    std::string text = "SECTION DECLARE\n";
    for (int v = 0; v < 40; ++v)
        text +=
            "$v" + std::to_string(v) + "\n_T" + std::to_string(v) + " " + std::to_string(v) + "\n";
    return text + "SECTION END\n";
}

std::string Chapter(int lines) {
    std::string text = "SCRIPT_CHAPTER\n" + Declarations() + "SECTION LOOP\n";
    int count = 0;
    // One round adds the 70 lines of LoopBody(50) and the 4 of the ONEVENT block, so 5000 takes 68
    // rounds and stops at 5,032. The declarations and section lines are not counted.
    while (count < lines) {
        std::string block = LoopBody(50);
        for (char c : block) count += c == '\n';
        text += block;
        text += "ONEVENT _T3 PERM\n{\n#NAR.COMMENT(\"Bonjour\")\n}\n";
        count += 4;
    }
    return text + "SECTION END\n";
}

struct Silence {
    Silence() {
        SetWarningBoxHook([](const char*) {});
    }
};

void BM_ReadLines(benchmark::State& state) {
    std::string text = Chapter(5000);
    char line[CScriptParser::kLineSize];
    for (auto _ : state) {
        CTextReader reader("x");
        reader.SetContent(text);
        int count = 0;
        while (reader.ReadLine(line, sizeof line)) ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_CompileChapter(benchmark::State& state) {
    static Silence silence;
    CRecordingScriptHost host;
    host.m_Files["S\\G2H_C.snr"] = kGame;
    host.m_Files["S\\Q01H_C.snr"] = kQuest;
    std::string text = Chapter(5000);
    host.m_Files["S\\Q01C01_C.snr"] = text;
    for (auto _ : state) {
        CInterp interp(host, "S\\", 0);
        if (interp.LoadScripts(kScriptNone, true) != 0) state.SkipWithError("load failed");
    }
    // Counts the chapter's bytes alone, as BM_ReadLines does, and leaves out the two short header
    // scripts.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_LoopTicks(benchmark::State& state) {
    static Silence silence;
    CRecordingScriptHost host;
    host.m_Files["S\\G2H_C.snr"] = kGame;
    host.m_Files["S\\Q01H_C.snr"] = kQuest;
    host.m_Files["S\\Q01C01_C.snr"] =
        "SCRIPT_CHAPTER\n" + Declarations() + "SECTION LOOP\n" + LoopBody(200) + "SECTION END\n";
    // Tripling the argument gives the script's ">= 10" test both outcomes: 0 stays 0 and fails, 5
    // becomes 15 and passes.
    host.m_Results["TIM.VALUE"] = [](const CRecordingScriptHost::Call& call) {
        return call.values[0] * 3;
    };
    CInterp interp(host, "S\\", 0);
    if (interp.LoadScripts(kScriptNone, true) != 0) state.SkipWithError("load failed");
    for (auto _ : state) {
        interp.Step(true);
        // Dropping the recorded calls after each tick keeps the list from growing with the
        // iteration count.
        host.m_Calls.clear();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ReadLines);
BENCHMARK(BM_CompileChapter);
BENCHMARK(BM_LoopTicks);

} // namespace

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("BM_CompileChapter", "BM_ReadLines");
    benchmark::Shutdown();
    return 0;
}
