#include "platform/cpu_info.h"

#include "foundation/task.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The probe's stand-ins count their runs, so that a case shows whether the rules asked for it.
int g_ProbeRuns = 0;
bool ProbeKeeps() {
    ++g_ProbeRuns;
    return false;
}
bool ProbeFaults() {
    ++g_ProbeRuns;
    return true;
}

struct CWordCase {
    const char* name;
    CCpuIdentity identity;
    uint32_t word;
    int probes;
};

TEST(CpuFeatures, WordOfEachIdentity) {
    const uint32_t intelP3 = 0x0387F9FF; // MMX, SSE, extended MMX among others
    // A current Intel processor (family 6, model 167, stepping 1): leaf 1's EAX, and its feature
    // bits, in which bit 22 (read as extended MMX) is set.
    const uint32_t recentIntel = 0x000A0671;
    const uint32_t recentIntelEdx = 0xBFEBFBFF;
    const CWordCase cases[] = {
        {"no identification instruction", {false, 0, 0x0672, intelP3, 0, ProbeKeeps}, 1, 0},
        {"unknown vendor", {true, -1, 0x0672, intelP3, 0, ProbeKeeps}, 1, 0},
        {"first Pentium III steppings lose SSE without a probe",
         {true, 0, 0x0671, intelP3, 0, ProbeFaults},
         intelP3 & 0xFDBFFFFF,
         0},
        {"stepping 2 runs the probe and keeps SSE",
         {true, 0, 0x0672, intelP3, 0, ProbeKeeps},
         intelP3,
         1},
        {"a later processor whose low signature reads 0x0671 runs the probe and keeps SSE",
         {true, 0, recentIntel, recentIntelEdx, 0, ProbeKeeps},
         recentIntelEdx & 0x3FFFFFFF,
         1},
        {"the same processor on a system without SSE loses SSE, SSE2 and extended MMX",
         {true, 0, recentIntel, recentIntelEdx, 0, ProbeFaults},
         recentIntelEdx & 0x39BFFFFF,
         1},
        {"a system without SSE support loses SSE, SSE2 and extended MMX",
         {true, 0, 0x0672, intelP3 | kCpuSse2, 0, ProbeFaults},
         intelP3 & 0xF9BFFFFF,
         1},
        {"no probe without MMX",
         {true, 0, 0x0671, kCpuSse | kCpuFpu, 0, ProbeFaults},
         kCpuSse | kCpuFpu,
         0},
        {"Cyrix takes the standard bits without a probe",
         {true, 1, 0x0520, 0x02808031, 0xFFFFFFFF, ProbeFaults},
         0x02808031,
         0},
        {"AMD takes the extended bits without 3DNow! or a probe",
         {true, 2, 0x0622, 0x1, 0xC2C08011, ProbeFaults},
         0x02C08011,
         0},
        {"bits 30 and 31 never pass", {true, 0, 0x0F29, 0xFFFFFFFF, 0, ProbeKeeps}, 0x3FFFFFFF, 1},
    };
    for (const CWordCase& c : cases) {
        g_ProbeRuns = 0;
        EXPECT_EQ(FeatureWordOf(c.identity), c.word) << c.name;
        EXPECT_EQ(g_ProbeRuns, c.probes) << c.name;
    }
}

// What the processor itself reports, read apart from the detection: the compiler's own query.
TEST(CpuFeatures, TheHostsWordAgreesWithTheProcessor) {
    const uint32_t word = CCpuInfo::Features;
    EXPECT_EQ(word & 0xC0000000, 0u);
#if defined(__x86_64__)
    if (std::getenv("OATHVALE_CPU_FEATURES")) GTEST_SKIP() << "the word is pinned";
    __builtin_cpu_init();
    EXPECT_NE(word & kCpuFpu, 0u);
    EXPECT_NE(word & kCpuTsc, 0u);
    EXPECT_EQ((word & kCpuMmx) != 0, __builtin_cpu_supports("mmx") != 0);
    if (__builtin_cpu_is("intel")) {
        // The leaf-1 bits, SSE kept: this system runs SSE code.
        EXPECT_EQ((word & kCpuSse) != 0, __builtin_cpu_supports("sse") != 0);
        EXPECT_EQ((word & kCpuSse2) != 0, __builtin_cpu_supports("sse2") != 0);
        EXPECT_NE(word & kCpuSse, 0u);
    }
#else
    EXPECT_EQ(word, 1u);
#endif
    const uint32_t before = word;
    CCpuInfo::Detect(); // later calls change nothing
    EXPECT_EQ(CCpuInfo::Features, before);
    CCpuInfo::Override(0x11);
    CCpuInfo::Detect();
    EXPECT_EQ(CCpuInfo::Features, 0x11u);
    CCpuInfo::Override(before);
}

// The tests' setting pins the word of a program they start, and cannot put bits 30 and 31 into
// it: a new run of this program reads it at start-up.
TEST(CpuFeatures, ThePinnedWordOfANewProgramLosesBits30And31) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* before = std::getenv("OATHVALE_CPU_FEATURES");
    const std::string saved = before ? before : "";
    ::setenv("OATHVALE_CPU_FEATURES", "0xC2808011", 1);
    EXPECT_EXIT(std::exit(CCpuInfo::Features == 0x02808011u ? 0 : 1), testing::ExitedWithCode(0),
                "");
    if (before)
        ::setenv("OATHVALE_CPU_FEATURES", saved.c_str(), 1);
    else
        ::unsetenv("OATHVALE_CPU_FEATURES");
}

volatile sig_atomic_t g_OwnHandlerRan = 0;

TEST(CpuFeatures, TheProbesGuardTakesOnlyTheIllegalInstruction) {
    EXPECT_FALSE(RunGuardedProbe(+[] {}));
    EXPECT_TRUE(RunGuardedProbe(+[] { std::raise(SIGILL); }));
    // Another signal goes to its own handler, and the probe reports no fault.
    struct sigaction own = {};
    struct sigaction previous = {};
    own.sa_handler = +[](int) { g_OwnHandlerRan = 1; };
    sigemptyset(&own.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &own, &previous), 0);
    g_OwnHandlerRan = 0;
    EXPECT_FALSE(RunGuardedProbe(+[] { std::raise(SIGUSR1); }));
    EXPECT_EQ(g_OwnHandlerRan, 1);
    sigaction(SIGUSR1, &previous, nullptr);
    // The illegal-instruction signal's own handler is back once the probe is over.
    struct sigaction after = {};
    sigaction(SIGILL, nullptr, &after);
    EXPECT_NE(after.sa_handler, own.sa_handler);
    EXPECT_FALSE(CpuProbeFilter(SIGSEGV));
    EXPECT_TRUE(CpuProbeFilter(SIGILL));
#if defined(__x86_64__)
    EXPECT_EQ(IsCpuidSupported(), 1); // every x86-64 processor can toggle the ID flag
#endif
}

TEST(CpuFeatures, VendorStrings) {
    EXPECT_EQ(VendorOfString("GenuineIntel"), 0);
    EXPECT_EQ(VendorOfString("CyrixInstead"), 1);
    EXPECT_EQ(VendorOfString("AuthenticAMD"), 2);
    EXPECT_EQ(VendorOfString("HygonGenuine"), -1);
    EXPECT_EQ(VendorOfString("GenuineIntelX"), -1);
    EXPECT_EQ(GetCpuFeatures() & 0xC0000000, 0u);
}

TEST(CpuSpeed, RunsAgreeWithinThree) {
    struct CCase {
        uint32_t a, b, c;
        bool agree;
    };
    const CCase cases[] = {{500, 501, 502, true}, {500, 501, 503, false}, {700, 700, 700, true},
                           {0, 0, 0, true},       {499, 501, 500, true},  {498, 501, 501, false}};
    for (const CCase& c : cases)
        EXPECT_EQ(CpuSpeedRunsAgree(c.a, c.b, c.c), c.agree) << c.a << " " << c.b << " " << c.c;
}

TEST(CpuSpeed, RoundingOfTheTotals) {
    struct CCase {
        uint64_t cycles, microseconds;
        uint32_t whole, rounded;
    };
    const CCase cases[] = {{1401680, 2800, 500, 501},
                           {1401540, 2800, 500, 500},
                           // Totals whose tenfold and hundredfold pass 32 bits.
                           {90000000, 30000, 3000, 3000},
                           {4000000000ull, 1000000, 4000, 4000},
                           {0, 0, 0, 0}};
    for (const CCase& c : cases) {
        const CpuSpeed speed = CpuSpeedOfTotals(c.cycles, c.microseconds);
        EXPECT_EQ(speed.wholeMHz, c.whole) << c.cycles;
        EXPECT_EQ(speed.roundedMHz, c.rounded) << c.cycles;
    }
}

// A performance counter that moves one tick a read and a stamp counter that moves `rate` cycles
// every 100 ticks. The thread's priority reads as m_Priority, or not at all when that is
// negative; a raise is refused unless m_bRaiseAllowed. It notes the priority changes, and which
// counter reads were made at the raised priority.
class CFakeCounters final : public CCpuCounters {
public:
    CFakeCounters(uint64_t frequency, uint64_t rate, bool available = true)
        : m_Frequency(frequency), m_Rate(rate), m_Available(available) {}
    bool Frequency(uint64_t& ticksPerSecond) override {
        ticksPerSecond = m_Frequency;
        return m_Available;
    }
    uint64_t Counter() override {
        ++(m_bRaised ? m_RaisedReads : m_NormalCounterReads);
        return ++m_Ticks;
    }
    uint64_t Stamp() override {
        ++(m_bRaised ? m_RaisedReads : m_NormalStampReads);
        return m_Ticks * m_Rate / 100;
    }
    bool ReadThreadPriority(int& priority) override {
        if (m_Priority < 0) return false;
        priority = m_Priority;
        return true;
    }
    bool RaiseThreadPriority() override {
        m_Changes.push_back("raise");
        if (!m_bRaiseAllowed) return false;
        m_bRaised = true;
        return true;
    }
    void RestoreThreadPriority(int priority) override {
        m_Changes.push_back("restore " + std::to_string(priority));
        m_bRaised = false;
    }

    int m_Priority = -1;
    bool m_bRaiseAllowed = true;
    bool m_bRaised = false;
    std::vector<std::string> m_Changes;
    int m_NormalCounterReads = 0;
    int m_NormalStampReads = 0;
    int m_RaisedReads = 0;

private:
    uint64_t m_Frequency;
    uint64_t m_Rate;
    bool m_Available;
    uint64_t m_Ticks = 0;
};

TEST(CpuSpeed, MeasurementWithSlowCounterAndFastProcessor) {
    // 100 kHz counter: a run of 1000 ticks is 10 ms, 30 million cycles at 3 GHz; three runs
    // agree, and the totals need more than 32 bits once multiplied.
    CFakeCounters counters(100000, 3000000);
    const CpuSpeed speed = MeasureCpuSpeed(counters);
    EXPECT_EQ(speed.microseconds, 30000u);
    EXPECT_EQ(speed.cycles, 90000000u);
    EXPECT_EQ(speed.wholeMHz, 3000u);
    EXPECT_EQ(speed.roundedMHz, 3000u);
}

TEST(CpuSpeed, NoCounterGivesZeros) {
    CFakeCounters counters(0, 100, false);
    const CpuSpeed speed = MeasureCpuSpeed(counters);
    EXPECT_EQ(speed.cycles, 0u);
    EXPECT_EQ(speed.microseconds, 0u);
    EXPECT_EQ(speed.wholeMHz, 0u);
    EXPECT_EQ(speed.roundedMHz, 0u);
}

TEST(CpuSpeed, CounterFasterThanAMicrosecondPerRunStillMeasures) {
    CFakeCounters counters(2000000000ull, 100);
    const CpuSpeed speed = MeasureCpuSpeed(counters);
    EXPECT_GT(speed.microseconds, 0u);
    EXPECT_EQ(speed.wholeMHz, 2000u);
}

// Each run reads its start at the thread's own priority and then times the counters at
// time-critical priority, put back before the next run; a priority that cannot be read is left
// alone, and a refused raise leaves nothing to put back. The rate is the same in every case.
TEST(CpuSpeed, EachRunIsTimedAtTimeCriticalPriority) {
    struct CCase {
        const char* name;
        int priority;
        bool raiseAllowed;
        std::vector<std::string> changes;
        int raisedRuns;
    };
    const std::vector<std::string> threeRuns = {"raise",     "restore 2", "raise",
                                                "restore 2", "raise",     "restore 2"};
    const CCase cases[] = {
        {"priority read and raised", 2, true, threeRuns, 3},
        {"priority unreadable", -1, true, {}, 0},
        {"raise refused", 2, false, {"raise", "raise", "raise"}, 0},
    };
    for (const CCase& c : cases) {
        CFakeCounters counters(10000000, 5006);
        counters.m_Priority = c.priority;
        counters.m_bRaiseAllowed = c.raiseAllowed;
        const CpuSpeed speed = MeasureCpuSpeed(counters);
        EXPECT_EQ(speed.wholeMHz, 500u) << c.name;
        EXPECT_EQ(counters.m_Changes, c.changes) << c.name;
        EXPECT_FALSE(counters.m_bRaised) << c.name;
        if (c.raisedRuns == 0) {
            EXPECT_EQ(counters.m_RaisedReads, 0) << c.name;
            continue;
        }
        // Three runs: only each run's start was read at the thread's own priority.
        EXPECT_EQ(counters.m_NormalCounterReads, c.raisedRuns) << c.name;
        EXPECT_EQ(counters.m_NormalStampReads, 0) << c.name;
        EXPECT_GT(counters.m_RaisedReads, 0) << c.name;
    }
}

// The host's priority is put back as it was after the measurement, whether the system let it be
// raised or not.
TEST(CpuSpeed, HostPriorityIsPutBack) {
    CCpuCounters& counters = GetHostCpuCounters();
    int before = 0;
    ASSERT_TRUE(counters.ReadThreadPriority(before));
    MeasureCpuSpeed(counters);
    int after = 0;
    ASSERT_TRUE(counters.ReadThreadPriority(after));
    EXPECT_EQ(after, before);
}

TEST(CpuSpeed, HostMeasurementGivesARate) {
    const CpuSpeed speed = MeasureCpuSpeed();
    EXPECT_GT(speed.microseconds, 0u);
    EXPECT_GT(speed.wholeMHz, 0u);
}

// The clock takes the time-stamp counter at the whole measured rate where the processor reports
// it, and the performance counter otherwise.
TEST(CpuClock, EachCounterAtItsRate) {
    // 500.6 MHz against a 10 MHz counter: whole 500, rounded 501.
    CFakeCounters stamps(10000000, 5006);
    const CpuSpeed speed = MeasureCpuSpeed(stamps);
    ASSERT_EQ(speed.wholeMHz, 500u);
    ASSERT_EQ(speed.roundedMHz, 501u);
    std::unique_ptr<CClockSource> clock = ChooseClock(stamps, true, kCpuTsc | kCpuFpu);
    EXPECT_DOUBLE_EQ(clock->Now(), double(stamps.Stamp()) / 500e6);
    stamps.Counter();
    EXPECT_DOUBLE_EQ(clock->Now(), double(stamps.Stamp()) / 500e6);

    struct CCase {
        const char* name;
        bool hasCpuid;
        uint32_t features;
    };
    const CCase counterCases[] = {
        {"no identification instruction", false, kCpuTsc},
        {"no time-stamp counter", true, kCpuFpu | kCpuMmx},
    };
    for (const CCase& c : counterCases) {
        CFakeCounters counters(10000000, 5006);
        std::unique_ptr<CClockSource> performance = ChooseClock(counters, c.hasCpuid, c.features);
        // Each reading moves the fake counter on by one tick.
        EXPECT_DOUBLE_EQ(performance->Now(), 1 / 10e6) << c.name;
        EXPECT_DOUBLE_EQ(performance->Now(), 2 / 10e6) << c.name;
    }
    // The stamp counter measured at 0 MHz (a counter far slower than the stamps' steps) falls
    // back on the performance counter.
    CFakeCounters still(10000000, 0);
    std::unique_ptr<CClockSource> fallback = ChooseClock(still, true, kCpuTsc);
    EXPECT_GT(fallback->Now(), 0.0);
    // Without a performance counter there is no clock.
    CFakeCounters none(0, 5006, false);
    try {
        ChooseClock(none, false, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Velmora::CException& error) {
        EXPECT_STREQ(error.what(), "Win32 clock initialization failed.");
    }
}

// The program's clock, chosen at start-up, keeps time with the host's.
TEST(CpuClock, TheChosenClockKeepsTheHostsTime) {
    SetClockSource(nullptr);
    // The first read chooses the clock (a calibration that a busy machine can stretch): both
    // clocks are read from after it.
    const double start = GetClockTime();
    const auto hostStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double elapsed = GetClockTime() - start;
    const double hostElapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - hostStart).count();
    EXPECT_NEAR(elapsed / hostElapsed, 1.0, 0.01);
    // Chosen once: a chooser offered later is never asked.
    SetClockChooser(+[]() -> std::unique_ptr<CClockSource> {
        ADD_FAILURE() << "the clock was chosen again";
        return nullptr;
    });
    InitClock();
    SetClockSource(nullptr);
    EXPECT_GE(GetClockTime(), start + elapsed);
}

} // namespace
