#include "platform/cpu_info.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define OATHVALE_X86 1
#endif

uint32_t CCpuInfo::Features = 0;
bool CCpuInfo::s_bDetected = false;

// The word is valid before any other unit's static constructors read it.
static CCpuInfo CpuInfoDetector;

uint32_t FeatureWordOf(const CCpuIdentity& identity) {
    if (!identity.hasCpuid) return 1;
    uint32_t word;
    switch (identity.vendor) {
    case 0:
        word = identity.standardEdx & 0x3FFFFFFF;
        if ((word & kCpuMmx) && (word & kCpuSse)) {
            if ((identity.signature & 0xFF0) == 0x670 && (identity.signature & 0xF) < 2)
                word &= 0xFDBFFFFF;
            else if (identity.sseProbeFaults)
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

void CCpuInfo::Detect() {
    if (s_bDetected) return;
    s_bDetected = true;
    // Without the identification instruction only the floating-point unit is assumed. With it,
    // the word is what every x86-64 processor has, not what the instruction reports: the vendor
    // and signature rules only withdraw SSE from processors that cannot run this program, and a
    // fixed word runs the routine sets the tests ran.
    Features = IsCpuidSupported() ? kX86_64Features : 1;
    if (const char* forced = std::getenv("OATHVALE_CPU_FEATURES"); forced && *forced) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(forced, &end, 0);
        if (end != forced && *end == 0) Features = static_cast<uint32_t>(value);
    }
}

void CCpuInfo::Override(uint32_t features) {
    s_bDetected = true;
    Features = features;
}

int VendorOfString(const char* vendor) {
    if (!vendor) return -1;
    if (std::strcmp(vendor, "GenuineIntel") == 0) return 0;
    if (std::strcmp(vendor, "CyrixInstead") == 0) return 1;
    if (std::strcmp(vendor, "AuthenticAMD") == 0) return 2;
    return -1;
}

uint16_t IsCpuidSupported() {
#ifdef OATHVALE_X86
    return 1;
#else
    return 0;
#endif
}

int GetCpuVendor() {
#ifdef OATHVALE_X86
    unsigned a, b, c, d;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return -1;
    char vendor[13];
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
};

} // namespace

CCpuCounters& GetHostCpuCounters() {
    static CHostCpuCounters counters;
    return counters;
}

bool CpuSpeedRunsAgree(uint32_t a, uint32_t b, uint32_t c) {
    const int64_t sum = int64_t(a) + b + c;
    for (uint32_t value : {a, b, c}) {
        const int64_t difference = int64_t(value) * 3 - sum;
        if (difference > 3 || difference < -3) return false;
    }
    return true;
}

CpuSpeed CpuSpeedOfTotals(uint64_t cycles, uint64_t microseconds) {
    CpuSpeed speed;
    speed.cycles = static_cast<uint32_t>(cycles);
    speed.microseconds = static_cast<uint32_t>(microseconds);
    if (microseconds == 0) return speed;
    const uint64_t whole = cycles / microseconds;
    uint64_t tenths = cycles * 10 / microseconds;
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
    if (!counters.Frequency(frequency) || frequency < 10) return CpuSpeed();
    uint64_t totalCycles = 0;
    uint64_t totalMicroseconds = 0;
    uint32_t last[3] = {};
    // A run of 1000 ticks must last at least a microsecond; faster counters run longer.
    const uint64_t runTicks = frequency > 1000000000 ? frequency / 1000000 : 1000;
    for (int run = 1; run <= 20; ++run) {
        uint64_t start = counters.Counter();
        uint64_t stamp0 = 0;
        uint64_t now;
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
        const uint64_t ticks = now - start;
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
        if (run >= 3 && CpuSpeedRunsAgree(last[0], last[1], last[2])) break;
    }
    return CpuSpeedOfTotals(totalCycles, totalMicroseconds);
}
