#pragma once

// Google Benchmark's console report, keeping each run's figures by name, so a benchmark can
// print its summary rows (BenchSummary.h) from the runs it has just made.

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>

#include <unistd.h>

namespace obre::bench {

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: `make bench` reads the output through a pipe.
    CollectingReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            Kept &kept = m_runs[run.run_name.function_name];
            kept.skipped = run.error_occurred;
            kept.realTime = run.GetAdjustedRealTime();
            for (const auto &[name, counter] : run.counters)
                kept.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The run's real time per iteration in the benchmark's unit; none when it did not run or
    // was skipped with an error.
    std::optional<double> realTime(const std::string &function) const
    {
        const auto it = m_runs.find(function);
        if (it == m_runs.end() || it->second.skipped)
            return std::nullopt;
        return it->second.realTime;
    }
    std::optional<double> counter(const std::string &function, const std::string &name) const
    {
        const auto it = m_runs.find(function);
        if (it == m_runs.end() || it->second.skipped)
            return std::nullopt;
        const auto c = it->second.counters.find(name);
        return c == it->second.counters.end() ? std::nullopt : std::optional<double>(c->second);
    }

private:
    struct Kept {
        bool skipped = false;
        double realTime = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Kept> m_runs;
};

} // namespace obre::bench
