// Compiles arbitrary bytes as a chapter script (after fixed game and quest headers) and runs a
// few ticks against the recording host: errors must end in the fatal script error, never a crash.
#include "foundation/errors.h"
#include "foundation/task.h"
#include "script/interp.h"
#include "testing/script_host_fake.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

class StillClock : public CClockSource {
public:
    double Now() override { return m_Now += 0.25; }
    double m_Now = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static StillClock clock;
    SetWarningBoxHook([](const char*) {});
    SetClockSource(&clock);
    CRecordingScriptHost host;
    host.m_Files["S\\G2H_C.snr"] =
        "SCRIPT_GHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\n$g\n_K 4\nSECTION END\n";
    host.m_Files["S\\Q01H_C.snr"] =
        "SCRIPT_QHEAD\nSECTION DECLARE\n_NBR 2\n_FIRST 1\n_AREA 3\n$q\nSECTION END\n";
    std::string chapter(reinterpret_cast<const char*>(data), size);
    host.m_Files["S\\Q01C01_C.snr"] = "SCRIPT_CHAPTER\n" + chapter;
    host.m_Files["S\\Q01C02_C.snr"] = "SCRIPT_CHAPTER\n" + chapter;
    host.m_KnownEntities = {1, 2, 3};
    host.m_Events[1] = {2, false};
    host.m_Combats[1] = {true, 1};
    try {
        CInterp interp(host, "S\\", 0);
        if (interp.LoadScripts(kScriptNone, true) == 0) {
            for (int tick = 0; tick < 8; ++tick) {
                if (tick == 2) interp.RequestCtr(1, false);
                if (tick == 4) host.Fire("state", 1);
                int result = interp.Step(true);
                if (result == CInterp::kStepCinematic) interp.EndCinematic();
                if (result < 0 || result == CInterp::kStepSideEnded) break;
            }
        }
    } catch (const std::domain_error&) {
    }
    SetClockSource(nullptr);
    return 0;
}
