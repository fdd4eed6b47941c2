#include "platform/cpu_info.h"

#include <gtest/gtest.h>

namespace {

struct CWordCase {
    const char* name;
    CCpuIdentity identity;
    uint32_t word;
};

TEST(CpuFeatures, WordOfEachIdentity) {
    const uint32_t intelP3 = 0x0387F9FF; // MMX, SSE, extended MMX among others
    const CWordCase cases[] = {
        {"no identification instruction", {false, 0, 0x0672, intelP3, 0, false}, 1},
        {"unknown vendor", {true, -1, 0x0672, intelP3, 0, false}, 1},
        {"first Pentium III steppings lose SSE",
         {true, 0, 0x0671, intelP3, 0, false},
         intelP3 & 0xFDBFFFFF},
        {"stepping 2 keeps it", {true, 0, 0x0672, intelP3, 0, false}, intelP3},
        {"a system without SSE support loses SSE and SSE2",
         {true, 0, 0x0672, intelP3 | kCpuSse2, 0, true},
         intelP3 & 0xF9BFFFFF},
        {"no probe without MMX", {true, 0, 0x0671, kCpuSse | kCpuFpu, 0, true}, kCpuSse | kCpuFpu},
        {"Cyrix takes the standard bits",
         {true, 1, 0x0520, 0x00808031, 0xFFFFFFFF, false},
         0x00808031},
        {"AMD takes the extended bits without 3DNow!",
         {true, 2, 0x0622, 0x1, 0xC0C08011, false},
         0x00C08011},
        {"bits 30 and 31 never pass", {true, 0, 0x0F29, 0xFFFFFFFF, 0, false}, 0x3FFFFFFF},
    };
    for (const CWordCase& c : cases) {
        EXPECT_EQ(FeatureWordOf(c.identity), c.word) << c.name;
        EXPECT_EQ(FeatureWordOf(c.identity) & 0xC0000000, 0u) << c.name;
    }
}

TEST(CpuFeatures, HostWordIsTheCommonX86_64SetOrTheForcedOne) {
    const char* forced = std::getenv("OATHVALE_CPU_FEATURES");
#if defined(__x86_64__)
    if (!forced) {
        EXPECT_EQ(CCpuInfo::Features, 0x06C08011u);
    }
#endif
    EXPECT_EQ(CCpuInfo::Features & kCpu3DNow, forced ? CCpuInfo::Features & kCpu3DNow : 0u);
    const uint32_t before = CCpuInfo::Features;
    CCpuInfo::Detect(); // later calls change nothing
    EXPECT_EQ(CCpuInfo::Features, before);
    CCpuInfo::Override(0x11);
    CCpuInfo::Detect();
    EXPECT_EQ(CCpuInfo::Features, 0x11u);
    CCpuInfo::Override(before);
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
// a tick.
class CFakeCounters final : public CCpuCounters {
public:
    CFakeCounters(uint64_t frequency, uint64_t rate, bool available = true)
        : m_Frequency(frequency), m_Rate(rate), m_Available(available) {}
    bool Frequency(uint64_t& ticksPerSecond) override {
        ticksPerSecond = m_Frequency;
        return m_Available;
    }
    uint64_t Counter() override { return ++m_Ticks; }
    uint64_t Stamp() override { return m_Ticks * m_Rate; }

private:
    uint64_t m_Frequency;
    uint64_t m_Rate;
    bool m_Available;
    uint64_t m_Ticks = 0;
};

TEST(CpuSpeed, MeasurementWithSlowCounterAndFastProcessor) {
    // 100 kHz counter: a run of 1000 ticks is 10 ms, 30 million cycles at 3 GHz; three runs
    // agree, and the totals need more than 32 bits once multiplied.
    CFakeCounters counters(100000, 30000);
    const CpuSpeed speed = MeasureCpuSpeed(counters);
    EXPECT_EQ(speed.microseconds, 30000u);
    EXPECT_EQ(speed.cycles, 90000000u);
    EXPECT_EQ(speed.wholeMHz, 3000u);
    EXPECT_EQ(speed.roundedMHz, 3000u);
}

TEST(CpuSpeed, NoCounterGivesZeros) {
    CFakeCounters counters(0, 1, false);
    const CpuSpeed speed = MeasureCpuSpeed(counters);
    EXPECT_EQ(speed.cycles, 0u);
    EXPECT_EQ(speed.microseconds, 0u);
    EXPECT_EQ(speed.wholeMHz, 0u);
    EXPECT_EQ(speed.roundedMHz, 0u);
}

TEST(CpuSpeed, CounterFasterThanAMicrosecondPerRunStillMeasures) {
    CFakeCounters counters(2000000000ull, 1);
    const CpuSpeed speed = MeasureCpuSpeed(counters);
    EXPECT_GT(speed.microseconds, 0u);
    EXPECT_EQ(speed.wholeMHz, 2000u);
}

TEST(CpuSpeed, HostMeasurementGivesARate) {
    const CpuSpeed speed = MeasureCpuSpeed();
    EXPECT_GT(speed.microseconds, 0u);
    EXPECT_GT(speed.wholeMHz, 0u);
}

} // namespace
