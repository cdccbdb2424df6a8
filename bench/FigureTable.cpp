// SPDX-License-Identifier: GPL-3.0-or-later
#include "FigureTable.h"

#include "FixedText.h"

#include <clocale>
#include <cstdio>
#include <iostream>
#include <type_traits>
#include <utility>

#include <unistd.h>

namespace {

// Google Benchmark 1.8 replaced the run's `error_occurred` by `skipped` and
// wants a unit on --benchmark_min_time, which 1.7 does not read.
template<typename R, typename = void>
constexpr bool SkippedReplacedErrorOccurred = false;
template<typename R>
constexpr bool SkippedReplacedErrorOccurred<R, std::void_t<decltype(std::declval<const R &>().skipped)>> = true;
constexpr bool BenchmarkFrom18 = SkippedReplacedErrorOccurred<benchmark::BenchmarkReporter::Run>;

// Whether a run ended in an error or was skipped, so that it has no time.
template<typename R>
bool HasNoTime(const R &run)
{
    if constexpr (SkippedReplacedErrorOccurred<R>)
        return static_cast<int>(run.skipped) != 0; // 0 is NotSkipped, named only in 1.8
    else
        return run.error_occurred;
}

} // namespace

MedianCollector::MedianCollector()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
{
}

void MedianCollector::ReportRuns(const std::vector<Run> &reports)
{
    for (const Run &run : reports) {
        if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" || HasNoTime(run))
            continue;
        const double perIteration = run.GetAdjustedCPUTime() *
                                    benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond) /
                                    benchmark::GetTimeUnitMultiplier(run.time_unit);
        m_medians[run.run_name.function_name] = perIteration;
    }
    ConsoleReporter::ReportRuns(reports);
}

double MedianCollector::median(const std::string &name) const
{
    const auto found = m_medians.find(name);
    return found == m_medians.end() ? -1.0 : found->second;
}

bool PrintFigureTable(std::ostream &out, const std::vector<Comparison> &comparisons, const MedianCollector &medians)
{
    bool within = true;
    char line[256];
    std::snprintf(line, sizeof line, "\n%-36s %14s %14s %8s %7s\n", "Figure (median CPU time)", "median", "baseline",
                  "ratio", "limit");
    out << line;
    for (const Comparison &c : comparisons) {
        const double value = medians.median(c.benchmark);
        const double base = medians.median(c.baseline);
        if (value < 0.0 || base <= 0.0) {
            std::snprintf(line, sizeof line, "%-36s %14s %14s %8s %6sx\n", c.name.c_str(), "not run", "", "",
                          FixedText(c.limit, 2).c_str());
            out << line;
            continue;
        }
        const double ratio = value / base;
        const bool ok = ratio <= c.limit;
        within = within && ok;
        std::snprintf(line, sizeof line, "%-36s %11s us %11s us %7sx %6sx%s\n", c.name.c_str(),
                      FixedText(value, 1).c_str(), FixedText(base, 1).c_str(), FixedText(ratio, 2).c_str(),
                      FixedText(c.limit, 2).c_str(), ok ? "" : "  OVER THE LIMIT");
        out << line;
    }
    return within;
}

int RunFigures(int argc, char **argv, const std::vector<Comparison> &comparisons)
{
    // Repetitions in random order, so that a slow spell of the machine falls
    // on a figure and its baseline alike; medians, so that one such spell
    // does not move the figure. Arguments given on the command line come
    // later and win.
    std::vector<char *> args = {argv[0]};
    std::string repetitions = "--benchmark_repetitions=60";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_display_aggregates_only=true";
    std::string minTime = BenchmarkFrom18 ? "--benchmark_min_time=0.02s" : "--benchmark_min_time=0.02";
    for (std::string *flag : {&repetitions, &interleaving, &aggregates, &minTime})
        args.push_back(flag->data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    // Google Benchmark reads its flags and writes its own console lines
    // through the C library, which the Qt application has switched to the
    // user's regional settings: under a comma locale it would reject
    // "--benchmark_min_time=0.02".
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const bool within = PrintFigureTable(std::cout, comparisons, collector);
    std::cout.flush();
    return within ? 0 : 1;
}
