// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The figures `make bench` prints: each is a median measured against the
// median of a baseline in the same run, because absolute times vary from
// machine to machine and from minute to minute, while their ratio does not.

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

/** A figure: a benchmark, its baseline and the largest ratio allowed between their medians. */
struct Comparison
{
    std::string name;
    std::string benchmark;
    std::string baseline;
    double limit = 1.0;
};

/**
 * Shows Google Benchmark's console output and keeps the median CPU time per
 * iteration (µs) of every benchmark run with repetitions.
 */
class MedianCollector : public benchmark::ConsoleReporter
{
public:
    /** Colours the console output only when it goes to a terminal. */
    MedianCollector();

    void ReportRuns(const std::vector<Run> &reports) override;

    /** Median in µs of the benchmark registered as @p name, or a negative value if it did not run. */
    double median(const std::string &name) const;

private:
    std::map<std::string, double> m_medians;
};

/**
 * Prints one row per comparison (name, median, baseline median, ratio,
 * limit) to @p out. Returns false if any ratio exceeds its limit; a
 * comparison whose benchmarks did not run is shown as such and passes.
 */
bool PrintFigureTable(std::ostream &out, const std::vector<Comparison> &comparisons, const MedianCollector &medians);

/**
 * Runs the registered benchmarks with repetitions in random order, then
 * prints the table. Returns the process exit code: 0 when every figure is
 * within its limit. Arguments override the defaults (see --help).
 */
int RunFigures(int argc, char **argv, const std::vector<Comparison> &comparisons);
