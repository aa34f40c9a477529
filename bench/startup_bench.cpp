// startup_bench [PAIRS] [FILE]: how long the whole validator process takes on
// one document, start-up included, against xmllint --noout on the same file.
//
// Runs the two programs in pairs (PAIRS, 200 unless given), one right after
// the other, the order turned round every pair, so that a busy machine
// weighs on both alike; prints each program's median wall time and peak
// memory (the child's maximum resident set), and the ratio of the medians
// against the target of at most 2x xmllint. FILE is the example XRechnung
// unless given. Nothing here asserts: a bench says, it does not judge.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace
{

constexpr double TargetRatio = 2.0;

struct Run {
    double milliseconds = 0;
    long peakKilobytes = 0;
    int exitCode = -1;
};

// Runs the program (looked up in PATH when it has no slash) with its output
// thrown away, without a shell, and waits for it.
Run runOnce(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &argument : command)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    Run run;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        clock_gettime(CLOCK_MONOTONIC, &end);
        run.milliseconds =
            double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
        run.peakKilobytes = usage.ru_maxrss;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Series {
    const char *name;
    std::vector<std::string> command;
    std::vector<double> milliseconds;
    std::vector<long> peaks;
    int failures = 0;
    int expectedExit = 0;

    void add(const Run &run)
    {
        if (run.exitCode != expectedExit) {
            ++failures;
            return;
        }
        milliseconds.push_back(run.milliseconds);
        peaks.push_back(run.peakKilobytes);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::string file = argc > 2 ? argv[2] : EXAMPLE_DOCUMENT;
    Series validator{"quillmark-validate", {VALIDATOR_PROGRAM, file}, {}, {}, 0, 0};
    Series xmllint{"xmllint --noout", {"xmllint", "--noout", file}, {}, {}, 0, 0};

    // One run of each first, not counted: the page cache holds both then.
    runOnce(validator.command);
    runOnce(xmllint.command);
    for (int pair = 0; pair < pairs; ++pair) {
        Series &first = pair % 2 ? xmllint : validator;
        Series &second = pair % 2 ? validator : xmllint;
        first.add(runOnce(first.command));
        second.add(runOnce(second.command));
    }
    std::printf("%s, %d pairs, alternating\n", file.c_str(), pairs);
    for (const Series *series : {&validator, &xmllint}) {
        if (series->milliseconds.empty()) {
            std::printf("  %-20s no run ended with exit code %d\n", series->name,
                        series->expectedExit);
            return 1;
        }
        std::printf("  %-20s median %7.2f ms, fastest %7.2f ms, peak memory %6ld KiB (median)"
                    "%s\n",
                    series->name, median(series->milliseconds),
                    *std::min_element(series->milliseconds.begin(), series->milliseconds.end()),
                    median(series->peaks),
                    series->failures ? " - some runs ended with another exit code" : "");
    }
    const double ratio = median(validator.milliseconds) / median(xmllint.milliseconds);
    std::printf("  ratio of the medians %.2f (target: at most %.1f): %s\n", ratio, TargetRatio,
                ratio <= TargetRatio ? "met" : "not met");
    return 0;
}
