#pragma once

// The one ratio reporter of the benchmarks. These machines are shared and their speed drifts
// within seconds, so every benchmark runs interleaved repetitions, keeps the best time of each
// run (CPU time: steadier on a busy machine) and prints ratios of best times, which compare from
// one run to the next where raw times do not.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const double seconds = run.GetAdjustedCPUTime() / 1e9;
            if (seconds <= 0) continue;
            const std::string name = run.run_name.str();
            const auto found = m_Best.find(name);
            if (found == m_Best.end() || seconds < found->second) m_Best[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Best time of a run in seconds, 0 when it did not run.
    double Best(const std::string& name) const {
        const auto found = m_Best.find(name);
        return found == m_Best.end() ? 0.0 : found->second;
    }

    // "ratio <name> to <base>: t(name) / t(base)": above 1 the run is slower than its base.
    void PrintRatio(const std::string& name, const std::string& base) const {
        const double a = Best(name), b = Best(base);
        if (a > 0 && b > 0)
            std::printf("ratio %s to %s: %.2f\n", name.c_str(), base.c_str(), a / b);
    }

private:
    std::map<std::string, double> m_Best;
};

// Initialises the library with five interleaved repetitions unless the command line names its
// own, runs every registered benchmark through the reporter and prints a heading for the ratios.
inline void RunBenchmarks(int argc, char** argv, CRatioReporter& reporter) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, {repetitions.data(), interleaving.data()});
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios of best times (above 1: slower than the base):\n");
}
