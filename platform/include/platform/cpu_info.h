#pragma once

#include <cstdint>
#include <memory>

class CClockSource;

// The processor's feature word, detected once before anything reads it: the feature bits the
// identification instruction reports (the extended leaf on AMD), bits 30 and 31 always clear,
// SSE withdrawn where the processor or the system cannot use it. Routine choices read it alone.
// OATHVALE_CPU_FEATURES (a number, hex with 0x) is the tests' own setting: it pins the word of a
// program they start, bits 30 and 31 cleared as in the detected word.
class CCpuInfo {
public:
    CCpuInfo() { Detect(); }
    static void Detect();
    // Puts another word in place (tests and tools that run each routine class).
    static void Override(uint32_t features);
    static uint32_t Features;

private:
    static bool s_bDetected;
};

constexpr uint32_t kCpuFpu = 0x00000001;
constexpr uint32_t kCpuTsc = 0x00000010;
constexpr uint32_t kCpuCmov = 0x00008000;
constexpr uint32_t kCpuExtendedMmx = 0x00400000;
constexpr uint32_t kCpuMmx = 0x00800000;
constexpr uint32_t kCpuSse = 0x02000000;
constexpr uint32_t kCpuSse2 = 0x04000000;
constexpr uint32_t kCpu3DNow = 0x80000000;
// What every x86-64 processor has; the word the pictures kept by the tests were drawn with.
constexpr uint32_t kX86_64Features =
    kCpuFpu | kCpuTsc | kCpuCmov | kCpuExtendedMmx | kCpuMmx | kCpuSse | kCpuSse2;

// What the identification instruction tells about a processor.
struct CCpuIdentity {
    bool hasCpuid = false;
    int vendor = -1;        // 0 Intel, 1 Cyrix, 2 AMD, -1 other
    uint32_t signature = 0; // leaf 1's EAX: stepping 0-3, model 4-7, family 8-11, type 12-13,
                            // extended model 16-19, extended family 20-27
    uint32_t standardEdx = 0;
    uint32_t extendedEdx = 0;
    // Runs the SSE probe: true when the system cannot run SSE code. Only called where the rules
    // ask for the probe.
    bool (*sseProbeFaults)() = nullptr;
};
// The word the detection makes of an identity.
uint32_t FeatureWordOf(const CCpuIdentity& identity);

// 1 when the identification instruction exists (the ID flag can be toggled).
uint16_t IsCpuidSupported();
// 0 "GenuineIntel", 1 "CyrixInstead", 2 "AuthenticAMD", -1 any other.
int GetCpuVendor();
// The low 16 bits of leaf 1's EAX.
uint16_t GetCpuSignature();
// The raw feature bits (extended leaf on AMD) AND 0x3FFFFFFF.
uint32_t GetCpuFeatures();
int VendorOfString(const char* vendor);

// The probe's filter: handles the illegal-instruction signal only.
bool CpuProbeFilter(int signal);
// Runs `instruction` with the illegal-instruction signal caught: true when it was raised. Any
// other signal goes to its own handler.
bool RunGuardedProbe(void (*instruction)());

struct CpuSpeed {
    uint32_t cycles = 0;
    uint32_t microseconds = 0;
    uint32_t wholeMHz = 0;
    uint32_t roundedMHz = 0;
};

// Where the measurement and the clock read their counters: a performance counter and the
// time-stamp counter.
class CCpuCounters {
public:
    virtual ~CCpuCounters() = default;
    // False when there is no performance counter.
    virtual bool Frequency(uint64_t& ticksPerSecond) = 0;
    virtual uint64_t Counter() = 0;
    virtual uint64_t Stamp() = 0;
    // The calling thread's priority, which the measurement raises to time-critical around each
    // run so that the run is not cut by other work. False when it cannot be read; a raise the
    // system refuses (a user who may not raise priorities) gives false too, and nothing changed.
    virtual bool ReadThreadPriority(int& priority) = 0;
    virtual bool RaiseThreadPriority() = 0;
    // Puts back a priority that ReadThreadPriority gave.
    virtual void RestoreThreadPriority(int priority) = 0;
};
// The host's counters: the monotonic clock as a 10 MHz counter, and the time-stamp counter. The
// thread's priority is its nice value; time-critical is the highest one, -20.
CCpuCounters& GetHostCpuCounters();

// Times the time-stamp counter against the performance counter: at least three runs of about
// 1000 ticks, until three agree within 3 MHz, at most twenty, each at time-critical priority
// where the thread's priority can be read and raised. Totals are kept in 64 bits.
CpuSpeed MeasureCpuSpeed();
CpuSpeed MeasureCpuSpeed(CCpuCounters& counters);
// The rule that ends the runs: each of the last three, times 3, within 3 of their sum.
bool CpuSpeedRunsAgree(uint32_t a, uint32_t b, uint32_t c);
// Whole and rounded MHz of the totals.
CpuSpeed CpuSpeedOfTotals(uint64_t cycles, uint64_t microseconds);

// The foundation's clock over `counters`: the time-stamp counter at the measured whole megahertz
// when the processor has the identification instruction and reports the counter (bit 4 of
// `cpuFeatures`, as GetCpuFeatures gives it), else the performance counter. A measured rate of 0
// takes the performance counter too; without one, throws "Win32 clock initialization failed.".
std::unique_ptr<CClockSource> ChooseClock(CCpuCounters& counters, bool hasCpuid,
                                          uint32_t cpuFeatures);
