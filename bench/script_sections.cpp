// Loading a chapter whose sections declare 500 events, 100 dialogs of 14 topics and 50 combats
// (parse, build the engine's objects, compile the blocks) through the game's script host over
// the world fake, against parsing the same file alone.
#include "adventure/engine.h"
#include "adventure/srv_evt.h"
#include "foundation/errors.h"
#include "script/interp.h"
#include "script/script_parser.h"
#include "script_game/game_host.h"
#include "testing/adventure_fakes.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <map>
#include <memory>
#include <string>

namespace {

// Both benchmarks work on the same generated chapter, so their ratio shows what loading costs
// beyond parsing. The parse benchmark hands the text directly to a CScriptParser. The load
// benchmark puts it in a map with the two header scripts, from which CMemoryHost answers the
// interpreter's reads, and builds a new world, engine, host and interpreter in each iteration.
// Building and destroying these objects is therefore part of the measured time.
const char* kGame = "SCRIPT_GHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\nSECTION END\n";
const char* kQuest = "SCRIPT_QHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\n_AREA 10\nSECTION END\n";

std::string N(int value) {
    return std::to_string(value);
}

std::string Event(int id) {
    static const char* const kKinds[] = {"EXPLORE", "PICK", "USE", "COMMENT", "ACTION"};
    const char* kind = kKinds[id % 5];
    std::string text = std::string(kind) + "\n{\nID " + N(id) + "\nAREA 10\nCAMERA 2\n";
    text += "COMMENT " + N(id) + "\nSOUND \"snd\" 80 \"say\"\nBASEJEU 3\nPERSIST 1\n";
    text += "PRIMTRIG\n{\nDIST 150\nENTITE _KEEPER\nORIENT \"FACE\"\n}\n";
    // An event gets either an ITEM line or an ANIM line, depending on its kind: id 4 is an ACTION
    // and gets ANIM, id 5 is an EXPLORE and gets ITEM (5, 0) (6, 1). Of 500 events, 100 are
    // ACTIONs.
    if (id % 5 != 4) text += "ITEM (" + N(id) + ", 0) (" + N(id + 1) + ", 1)\n";
    if (id % 5 == 4) text += "ANIM \"ouvre\" \"open\"\n";
    return text + "}\n";
}

std::string Dialog(int id) {
    static const char* const kTopics[] = {
        "STAND",    "RETOUR", "FIN",       "SUJET",     "GIVE",   "USE",       "RET_TC_P",
        "RET_TC_N", "ACTION", "RET_ACT_P", "RET_ACT_N", "ACTOBJ", "RET_AOB_P", "RET_AOB_N"};
    std::string text = "DIALOG\n{\nID " + N(id) + "\nAREA 10\nENTITE _KEEPER\n";
    text += "PRIMTRIG\n{\nDIST 200\nENTITE _KEEPER\n}\n";
    // The bound must match the length of kTopics. Topic IDs start at 1, so STAND is 1 and
    // RET_AOB_N is 14.
    for (int t = 0; t < 14; ++t)
        text += std::string(kTopics[t]) + "\n{\nID " + N(t + 1) +
                "\nATTACK 4\nFIGHT 5\nBASEDOC 6\nTALK (1, 2) (3, 4, 40, 1) (5, 6)\n}\n";
    return text + "}\n";
}

std::string Combat(int id) {
    std::string text = "FIGHT\n{\nID " + N(id) + "\nAREA 10\nCAMERA 3\nTARGET 5\n";
    for (int o = 0; o < 2; ++o)
        text += "OPPONENT\n{\nENTITE " + N(o + 5) + "\nANIM \"x\" \"combat\"\nBOX " + N(o + 1) +
                "\nLWEAPON 11\nDEAD 1\nSOUND \"cri\" 40\n}\n";
    return text + "}\n";
}

std::string Chapter() {
    std::string text = "SCRIPT_CHAPTER\nSECTION DECLARE\n_KEEPER 7\n$seen 0\nSECTION END\n";
    text += "SECTION EVENTS\n";
    // Each kind has an ID range of its own: events 1 to 500, dialogs 1001 to 1100, combats 2001 to
    // 2050. BM_LoadChapter looks up the last ID of each range, so changing a count or an offset
    // here means changing its checks too.
    for (int id = 1; id <= 500; ++id) text += Event(id);
    for (int id = 1; id <= 100; ++id) text += Dialog(1000 + id);
    text += "SECTION END\nSECTION COMBATS\n";
    for (int id = 1; id <= 50; ++id) text += Combat(2000 + id);
    text += "SECTION END\nSECTION INIT\n#OBJ.LOAD(7, 1, 10, 1, 1, 1)\nSECTION END\n";
    text += "SECTION LOOP\nONEVENT 1\n{\nADD $seen, 1\n#NAR.COMMENT(3)\n}\nSECTION END\n";
    return text;
}

// Serves script files from a map instead of the disk. The lookup needs the exact path, prefix
// included, and a path not in the map returns false. The text is copied out, so the map stays
// unchanged and can serve every iteration.
class CMemoryHost : public CGameScriptHost {
public:
    using CGameScriptHost::CGameScriptHost;
    bool ReadScriptFile(const std::string& path, std::string& text) override {
        auto found = m_pFiles->find(path);
        if (found == m_pFiles->end()) return false;
        text = found->second;
        return true;
    }
    // Not owned, and dereferenced without a null check: it must be set before the first read, and
    // the map must outlive the host.
    const std::map<std::string, std::string>* m_pFiles = nullptr;
};

struct Silence {
    Silence() {
        SetWarningBoxHook([](const char*) {});
    }
};

void BM_ParseChapter(benchmark::State& state) {
    static Silence silence;
    std::string text = Chapter();
    for (auto _ : state) {
        CScriptParser parser("S\\Q01C01_C.snr");
        if (!parser.ParseText("SCRIPT_CHAPTER", text)) state.SkipWithError("parse failed");
        // Using the event count keeps the parse result observable, so the compiler cannot discard
        // the work.
        benchmark::DoNotOptimize(parser.m_Events.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_LoadChapter(benchmark::State& state) {
    static Silence silence;
    std::map<std::string, std::string> files = {
        {"S\\G2H_C.snr", kGame}, {"S\\Q01H_C.snr", kQuest}, {"S\\Q01C01_C.snr", Chapter()}};
    for (auto _ : state) {
        CFakeWorld world;
        world.m_KnownAreas = {10};
        world.AddEntity(7, 0, 10);
        CFakeAudio audio;
        auto server = std::make_unique<SrvEvt>(world, &audio, "S\\");
        // The engine takes ownership of the server below, so the plain pointer needed for the
        // later FindEvent checks is taken before the move. It is valid only while the engine
        // lives.
        SrvEvt* events = server.get();
        CAEngine engine(world, &audio, std::move(server), "D\\", "C\\", "V\\", "S\\", false, 80);
        CMemoryHost host(engine, world, &audio);
        host.m_pFiles = &files;
        CInterp interp(host, "S\\", 0);
        if (interp.LoadScripts(kScriptNone, false) != 0) state.SkipWithError("load failed");
        // Looks for the last object of each kind, so a load that stopped partway is reported
        // instead of timed as a success. Dialog 1100 is looked up through FindEvent, like the
        // events.
        if (!events->FindEvent(500) || !events->FindEvent(1100) || !engine.FindCombat(2050))
            state.SkipWithError("objects missing");
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * files["S\\Q01C01_C.snr"].size()));
}

BENCHMARK(BM_ParseChapter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadChapter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("BM_LoadChapter", "BM_ParseChapter");
    benchmark::Shutdown();
    return 0;
}
