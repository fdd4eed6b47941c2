/*
 * Works out which features the processor has and how fast its cycle counter runs, and builds the
 * program's clock from the result. CPUID readings are gathered into a CCpuIdentity, FeatureWordOf
 * reduces them to one word, and CCpuInfo keeps that word. ChooseClock then takes either the
 * time-stamp counter, at a rate MeasureCpuSpeed finds by timing it against the performance
 * counter, or the performance counter itself. A static object at the end runs detection, registers
 * the chooser and starts the clock, in that order, ahead of ordinary static constructors.
 */
#include "platform/cpu_info.h"

#include "foundation/task.h"
#include "platform/exception.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define OATHVALE_X86 1
#endif

// Both statics have constant initial values, so they are in place before any constructor runs and
// an early Detect is not overwritten later.
uint32_t CCpuInfo::Features = 0;
bool CCpuInfo::s_bDetected = false;

namespace {

// Leaf 1's EAX whole: the signature with the extended model and family.
uint32_t ProcessorSignature() {
#ifdef OATHVALE_X86
    unsigned a, b, c, d;
    // __get_cpuid returns 0 when the processor does not offer the leaf; the registers are then
    // unset and must not be read.
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    return a;
#else
    return 0;
#endif
}

// One SSE instruction: a move of xmm0 onto itself.
void MoveXmm0OntoItself() {
#ifdef OATHVALE_X86
    // With no outputs, the statement stays in place because of volatile; the clobber tells the
    // compiler that xmm0 is touched.
    asm volatile("movaps %%xmm0, %%xmm0" ::: "xmm0");
#endif
}

bool SseProbeFaults() {
    return RunGuardedProbe(MoveXmm0OntoItself);
}

uint32_t DetectedWord() {
    CCpuIdentity identity;
    identity.hasCpuid = IsCpuidSupported() != 0;
    if (!identity.hasCpuid) return FeatureWordOf(identity);
    identity.vendor = GetCpuVendor();
    // GetCpuSignature keeps the low 16 bits, so bits 16 to 27 are added here: 0x000306A9 is put
    // together from 0x06A9 and 0x00030000. FeatureWordOf needs the upper part to tell later
    // processors from early ones.
    identity.signature = GetCpuSignature() | (ProcessorSignature() & 0x0FFF0000);
    (identity.vendor == 2 ? identity.extendedEdx : identity.standardEdx) = GetCpuFeatures();
    // The function is passed rather than its result, so the probe runs only if FeatureWordOf gets
    // as far as asking for it.
    identity.sseProbeFaults = SseProbeFaults;
    return FeatureWordOf(identity);
}

} // namespace

// Reduces an identity to the feature word. No CPUID or an unknown vendor gives the word 1;
// otherwise bits 0 to 29 of the EDX value that belongs to the vendor are kept.
uint32_t FeatureWordOf(const CCpuIdentity& identity) {
    if (!identity.hasCpuid) return 1;
    uint32_t word;
    switch (identity.vendor) {
    case 0:
        word = identity.standardEdx & 0x3FFFFFFF;
        if ((word & kCpuMmx) && (word & kCpuSse)) {
            // The first steppings of family 6 model 7 (Pentium III) are used without SSE. Their
            // extended model and family are 0: a later processor whose low signature bits
            // happen to read 0x067x is not one of them.
            const uint32_t signature = identity.signature;
            // Signature 0x0671 matches: no extended bits, 0x670 in the middle, stepping 1.
            // Signature 0x0673 has stepping 3 and goes on to the probe instead.
            if ((signature & 0x0FFF0000) == 0 && (signature & 0xFF0) == 0x670 &&
                (signature & 0xF) < 2)
                word &= 0xFDBFFFFF;
            else if (identity.sseProbeFaults && identity.sseProbeFaults())
                word &= 0xF9BFFFFF;
        }
        break;
    case 1:
        word = identity.standardEdx & 0x3FFFFFFF;
        break;
    case 2:
        word = identity.extendedEdx & 0x3FFFFFFF;
        break;
    default:
        return 1;
    }
    return word & 0x3FFFFFFF;
}

// Does its work once; after an earlier Detect or Override it leaves the word alone.
void CCpuInfo::Detect() {
    if (s_bDetected) return;
    s_bDetected = true;
    Features = DetectedWord();
    if (const char* forced = std::getenv("OATHVALE_CPU_FEATURES"); forced && *forced) {
        char* end = nullptr;
        // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so "0x10" gives 16 and
        // "010" gives 8. Trailing characters, as in "12abc", make the whole setting ignored and
        // the detected word stands.
        const unsigned long value = std::strtoul(forced, &end, 0);
        if (end != forced && *end == 0) Features = static_cast<uint32_t>(value) & 0x3FFFFFFF;
    }
}

// Stores the word unmasked and marks detection as done, so a later Detect does not replace it.
void CCpuInfo::Override(uint32_t features) {
    s_bDetected = true;
    Features = features;
}

// The numbers are the cases FeatureWordOf switches on; null or an unlisted name gives -1, which
// ends in its default.
int VendorOfString(const char* vendor) {
    if (!vendor) return -1;
    if (std::strcmp(vendor, "GenuineIntel") == 0) return 0;
    if (std::strcmp(vendor, "CyrixInstead") == 0) return 1;
    if (std::strcmp(vendor, "AuthenticAMD") == 0) return 2;
    return -1;
}

uint16_t IsCpuidSupported() {
#ifdef OATHVALE_X86
    // The ID flag (bit 21 of the flags register) can be toggled only where the instruction
    // exists. The flags are put back as they were.
    const auto flags = __readeflags();
    __writeeflags(flags ^ 0x200000);
    const auto toggled = __readeflags();
    __writeeflags(flags);
    return ((flags ^ toggled) & 0x200000) != 0 ? 1 : 0;
#else
    return 0;
#endif
}

bool CpuProbeFilter(int signal) {
    return signal == SIGILL;
}

namespace {

// The buffer and the SIGILL handler are shared by the whole process, so probes must be run one at
// a time.
sigjmp_buf g_ProbeReturn;

void ProbeSignal(int signal) {
    if (CpuProbeFilter(signal)) siglongjmp(g_ProbeReturn, 1);
}

} // namespace

// Returns true if the instruction raised SIGILL. False means that it ran, or that the handler
// could not be installed and it was not tried. The previous handler is put back on both paths.
bool RunGuardedProbe(void (*instruction)()) {
    struct sigaction guard = {};
    struct sigaction previous = {};
    guard.sa_handler = ProbeSignal;
    sigemptyset(&guard.sa_mask);
    if (sigaction(SIGILL, &guard, &previous) != 0) return false;
    // sigsetjmp returns 0 at first and 1 after the jump out of the handler. Its second argument
    // saves the signal mask, which the jump restores; otherwise SIGILL would stay blocked, as it
    // is while its handler runs.
    if (sigsetjmp(g_ProbeReturn, 1) == 0) {
        instruction();
        sigaction(SIGILL, &previous, nullptr);
        return false;
    }
    sigaction(SIGILL, &previous, nullptr);
    return true;
}

int GetCpuVendor() {
#ifdef OATHVALE_X86
    unsigned a, b, c, d;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return -1;
    char vendor[13];
    // Leaf 0 spreads the name over EBX, EDX and ECX in that order: "Genu", "ineI", "ntel". The
    // added zero makes it a string for strcmp.
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    vendor[12] = 0;
    return VendorOfString(vendor);
#else
    return -1;
#endif
}

uint16_t GetCpuSignature() {
#ifdef OATHVALE_X86
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    return static_cast<uint16_t>(a & 0xFFFF);
#else
    return 0;
#endif
}

uint32_t GetCpuFeatures() {
#ifdef OATHVALE_X86
    unsigned a, b, c, d;
    // Vendor 2's flags are taken from the extended leaf; DetectedWord stores the result in the
    // field that goes with the same vendor.
    const unsigned leaf = GetCpuVendor() == 2 ? 0x80000001u : 1u;
    if (!__get_cpuid(leaf, &a, &b, &c, &d)) return 0;
    return d & 0x3FFFFFFF;
#else
    return 0;
#endif
}

namespace {

class CHostCpuCounters final : public CCpuCounters {
public:
    bool Frequency(uint64_t& ticksPerSecond) override {
        // Ten million ticks a second matches Counter, which counts in units of 100 ns: 2 s and 500
        // ns read as 20000005.
        ticksPerSecond = 10000000;
        return true;
    }
    uint64_t Counter() override {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 10000000u +
               static_cast<uint64_t>(now.tv_nsec) / 100;
    }
    uint64_t Stamp() override {
#ifdef OATHVALE_X86
        return __rdtsc();
#else
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
#endif
    }
    // On Linux a thread's nice value is its own: the priority calls take the thread's id.
    bool ReadThreadPriority(int& priority) override {
        // -1 is also a valid nice value, so errno is cleared first and tells an error from a real
        // -1.
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        if (nice == -1 && errno != 0) return false;
        priority = nice;
        return true;
    }
    bool RaiseThreadPriority() override {
        // Raising priority can be refused for lack of privilege; the measurement then runs at the
        // normal priority.
        return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kTimeCritical) == 0;
    }
    void RestoreThreadPriority(int priority) override {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), priority);
    }

private:
    static constexpr int kTimeCritical = -20;
};

} // namespace

CCpuCounters& GetHostCpuCounters() {
    // Constructed at the first call, so it can be used during static initialisation.
    static CHostCpuCounters counters;
    return counters;
}

// Tests that each value is within 1 of the mean, multiplied by 3 to avoid division. 1000, 1001 and
// 1002 differ by -3, 0 and 3 and agree; 1000, 1000 and 1002 give 4 for the last and do not.
bool CpuSpeedRunsAgree(uint32_t a, uint32_t b, uint32_t c) {
    const int64_t sum = int64_t(a) + b + c;
    for (uint32_t value : {a, b, c}) {
        const int64_t difference = int64_t(value) * 3 - sum;
        if (difference > 3 || difference < -3) return false;
    }
    return true;
}

// Divides the totals into a truncated and a rounded MHz figure. Zero microseconds leaves the
// speeds at their defaults.
CpuSpeed CpuSpeedOfTotals(uint64_t cycles, uint64_t microseconds) {
    CpuSpeed speed;
    speed.cycles = static_cast<uint32_t>(cycles);
    speed.microseconds = static_cast<uint32_t>(microseconds);
    if (microseconds == 0) return speed;
    const uint64_t whole = cycles / microseconds;
    uint64_t tenths = cycles * 10 / microseconds;
    // A digit rounds up from 6, not 5, first in the hundredths and then in the tenths. 26556
    // cycles in 100 microseconds is 265.56: tenths become 2656 and the result 266. With 26555 it
    // stays 265.
    if (cycles * 100 / microseconds - tenths * 10 >= 6) ++tenths;
    uint64_t rounded = whole;
    if (tenths - whole * 10 >= 6) ++rounded;
    speed.wholeMHz = static_cast<uint32_t>(whole);
    speed.roundedMHz = static_cast<uint32_t>(rounded);
    return speed;
}

CpuSpeed MeasureCpuSpeed() {
    return MeasureCpuSpeed(GetHostCpuCounters());
}

CpuSpeed MeasureCpuSpeed(CCpuCounters& counters) {
    uint64_t frequency = 0;
    // A frequency below 10 would make the divisor frequency / 10 zero further down.
    if (!counters.Frequency(frequency) || frequency < 10) return CpuSpeed();
    uint64_t totalCycles = 0;
    uint64_t totalMicroseconds = 0;
    uint32_t last[3] = {};
    // A run of 1000 ticks must last at least a microsecond; faster counters run longer.
    const uint64_t runTicks = frequency > 1000000000 ? frequency / 1000000 : 1000;
    for (int run = 1; run <= 20; ++run) {
        uint64_t start = counters.Counter();
        int priority = 0;
        // Priority is raised only once the old value has been read, so there is always something
        // to restore.
        const bool raised = counters.ReadThreadPriority(priority) && counters.RaiseThreadPriority();
        uint64_t stamp0 = 0;
        uint64_t now;
        // Waits 50 ticks, then takes the last pair of readings as the start. Both loops read the
        // counter before the stamp, so the gap between the two reads enters both ends alike.
        do {
            now = counters.Counter();
            stamp0 = counters.Stamp();
        } while (now - start < 50);
        start = now;
        uint64_t stamp1 = 0;
        do {
            now = counters.Counter();
            stamp1 = counters.Stamp();
        } while (now - start < runTicks);
        if (raised) counters.RestoreThreadPriority(priority);
        const uint64_t ticks = now - start;
        // Ticks to microseconds: at 10 MHz, 1000 ticks give 1000 * 100000 / 1000000 = 100.
        uint64_t microseconds = ticks * 100000 / (frequency / 10);
        const uint64_t cycles = stamp1 - stamp0;
        totalCycles += cycles;
        totalMicroseconds += microseconds;
        if (microseconds % frequency > frequency / 2) ++microseconds;
        uint32_t mhz = 0;
        if (microseconds) {
            mhz = static_cast<uint32_t>(cycles / microseconds);
            if (cycles % microseconds > (microseconds >> 1)) ++mhz;
        }
        last[0] = last[1];
        last[1] = last[2];
        last[2] = mhz;
        // Before the third run, last still holds initial zeros that must not be compared. Without
        // agreement the loop ends after 20 runs and the totals of all of them are used.
        if (run >= 3 && CpuSpeedRunsAgree(last[0], last[1], last[2])) break;
    }
    return CpuSpeedOfTotals(totalCycles, totalMicroseconds);
}

namespace {

// The time-stamp counter at the measured rate, or the performance counter at its own.
class CCounterClock final : public CClockSource {
public:
    CCounterClock(CCpuCounters& counters, bool stamp, uint64_t frequency)
        : m_Counters(counters), m_bStamp(stamp), m_Frequency(frequency) {}
    double Now() override {
        const uint64_t count = m_bStamp ? m_Counters.Stamp() : m_Counters.Counter();
        // The count is divided as long double and narrowed afterwards, to lose less of a large
        // count; the result is in seconds.
        return static_cast<double>(static_cast<long double>(count) / m_Frequency);
    }

private:
    // Held by reference, so the counters must outlive the clock.
    CCpuCounters& m_Counters;
    bool m_bStamp;
    uint64_t m_Frequency;
};

} // namespace

// Prefers the time-stamp counter if CPUID reports one and the measurement yields at least 1 MHz;
// otherwise falls back to the performance counter, and throws if that has no usable frequency.
std::unique_ptr<CClockSource> ChooseClock(CCpuCounters& counters, bool hasCpuid,
                                          uint32_t cpuFeatures) {
    if (hasCpuid && (cpuFeatures & kCpuTsc) != 0) {
        const CpuSpeed speed = MeasureCpuSpeed(counters);
        if (speed.wholeMHz != 0)
            return std::make_unique<CCounterClock>(counters, true,
                                                   uint64_t(speed.wholeMHz) * 1000000u);
    }
    uint64_t frequency = 0;
    if (!counters.Frequency(frequency) || frequency == 0)
        throw Velmora::CException("Win32 clock initialization failed.");
    return std::make_unique<CCounterClock>(counters, false, frequency);
}

namespace {

std::unique_ptr<CClockSource> ProcessorClock() {
    const bool hasCpuid = IsCpuidSupported() != 0;
    // Reads the flags from the processor afresh, so a word set by Override or the environment does
    // not affect the choice of clock.
    return ChooseClock(GetHostCpuCounters(), hasCpuid, hasCpuid ? GetCpuFeatures() : 0);
}

// The word, then the clock, before any other unit's static constructors read either.
struct CProcessorStartUp {
    CProcessorStartUp() {
        CCpuInfo::Detect();
        SetClockChooser(ProcessorClock);
        InitClock();
    }
};
CProcessorStartUp ProcessorStartUp __attribute__((init_priority(101)));

} // namespace
