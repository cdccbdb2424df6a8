// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and memory of the program's window against a bare Qt window, each
// figure a median over runs in this one session, because absolute times on
// these machines vary from minute to minute while their ratio does not.
//
//   quivella_bench_window <springs program> <bare program> [--runs N]
//
// Start-up is measured from just before the process is spawned to the moment
// its first frame is shown, as the program reports it on the same clock.
// Exit code 0 when every figure is within its limit, as the build sets them.

#include "../FixedText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

#if !defined(QUIVELLA_STARTUP_LIMIT) || !defined(QUIVELLA_MEMORY_LIMIT_MIB)
#error "The build (bench/CMakeLists.txt) gives the limits QUIVELLA_STARTUP_LIMIT and QUIVELLA_MEMORY_LIMIT_MIB"
#endif
constexpr double StartupLimit = QUIVELLA_STARTUP_LIMIT;      // ratio of the medians
constexpr double MemoryLimitMiB = QUIVELLA_MEMORY_LIMIT_MIB; // difference of the medians
constexpr int MemoryRuns = 5;                                // peak memory hardly varies
constexpr int ChildTimeoutMs = 60'000;

std::int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct ChildRun
{
    std::int64_t spawnedAt = 0; // ns, CLOCK_MONOTONIC
    std::string output;
};

// What a child said on its error output: Qt's platform notices for every
// run would bury the table, so it is shown only when the child failed.
constexpr const char *ChildMessages = "window-benchmark-messages.txt";

void showChildMessages()
{
    if (FILE *messages = std::fopen(ChildMessages, "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, messages))
            std::fputs(line, stderr);
        std::fclose(messages);
    }
}

// Runs program with one argument and returns what it printed, or nothing if
// it failed, hung or could not start.
std::optional<ChildRun> runChild(const std::string &program, const char *mode)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        std::perror("pipe");
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, ChildMessages, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    std::vector<char *> arguments = {const_cast<char *>(program.c_str()), const_cast<char *>(mode), nullptr};
    ChildRun run;
    pid_t pid = 0;
    run.spawnedAt = monotonicNanoseconds();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
        close(pipeEnds[0]);
        return std::nullopt;
    }

    bool timedOut = false;
    char buffer[256];
    for (;;) {
        pollfd readable{pipeEnds[0], POLLIN, 0};
        const int ready = poll(&readable, 1, ChildTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        showChildMessages();
        std::fprintf(stderr, "%s %s %s\n", program.c_str(), mode, timedOut ? "hung" : "failed (messages above)");
        return std::nullopt;
    }
    return run;
}

// The number after "<key> " in a child's output.
std::optional<std::int64_t> reported(const std::string &output, const std::string &key)
{
    const std::size_t at = output.find(key + ' ');
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtoll(output.c_str() + at + key.size() + 1, nullptr, 10);
}

std::optional<double> startupMs(const std::string &program)
{
    const auto run = runChild(program, "startup");
    if (!run)
        return std::nullopt;
    const auto frameAt = reported(run->output, "frame");
    if (!frameAt)
        return std::nullopt;
    return static_cast<double>(*frameAt - run->spawnedAt) / 1e6;
}

std::optional<double> peakMiB(const std::string &program)
{
    const auto run = runChild(program, "memory");
    if (!run)
        return std::nullopt;
    const auto kib = reported(run->output, "peak");
    if (!kib || *kib < 0)
        return std::nullopt;
    return static_cast<double>(*kib) / 1024.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Runs both programs runs times, alternating which goes first so that a
// drift of the machine falls on both alike; the medians, or nothing.
template<typename Measure>
std::optional<std::pair<double, double>> medians(const std::string &springs, const std::string &bare, int runs,
                                                 Measure measure)
{
    std::vector<double> springsValues;
    std::vector<double> bareValues;
    for (int i = 0; i < runs; ++i) {
        const bool springsFirst = i % 2 == 0;
        const auto first = measure(springsFirst ? springs : bare);
        const auto second = measure(springsFirst ? bare : springs);
        if (!first || !second)
            return std::nullopt;
        springsValues.push_back(springsFirst ? *first : *second);
        bareValues.push_back(springsFirst ? *second : *first);
    }
    return std::make_pair(median(springsValues), median(bareValues));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--runs") == 0)) {
        std::fprintf(stderr, "usage: %s <springs program> <bare program> [--runs N]\n", argv[0]);
        return 64;
    }
    const std::string springs = argv[1];
    const std::string bare = argv[2];
    const int runs = argc == 5 ? std::max(1, std::atoi(argv[4])) : 15;

    // One start each that is not counted: the first start reads the fonts
    // and libraries from disk, every later one finds them in the page cache.
    if (!startupMs(springs) || !startupMs(bare))
        return 1;

    const auto startup = medians(springs, bare, runs, startupMs);
    const auto memory = medians(springs, bare, MemoryRuns, peakMiB);
    if (!startup || !memory)
        return 1;

    const double ratio = startup->first / startup->second;
    const double extra = memory->first - memory->second;
    const bool startupOk = ratio <= StartupLimit;
    const bool memoryOk = extra <= MemoryLimitMiB;

    std::printf("\nWindow figures: medians of %d start-ups and %d memory runs, offscreen platform\n", runs, MemoryRuns);
    std::printf("%-40s %10s %12s %10s %8s\n", "figure", "quivella", "bare window", "measured", "limit");
    std::printf("%-40s %8s ms %9s ms %9s× %7s× %s\n", "start-up to first frame", FixedText(startup->first, 1).c_str(),
                FixedText(startup->second, 1).c_str(), FixedText(ratio, 2).c_str(), FixedText(StartupLimit, 2).c_str(),
                startupOk ? "ok" : "OVER THE LIMIT");
    std::printf("%-40s %7s MiB %8s MiB %6s MiB %4s MiB %s\n", "peak resident memory after 10 curves",
                FixedText(memory->first, 1).c_str(), FixedText(memory->second, 1).c_str(),
                FixedText(extra, 1, true).c_str(), FixedText(MemoryLimitMiB, 0, true).c_str(),
                memoryOk ? "ok" : "OVER THE LIMIT");
    return startupOk && memoryOk ? 0 : 1;
}
