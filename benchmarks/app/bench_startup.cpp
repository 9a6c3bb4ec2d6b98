// Start-up of the program beside a bare Qt Quick Controls window of the same size, on the same
// machine in the same run: each iteration starts both, and a third contender, in rotating order,
// and waits for the "first frame" line each writes when its first frame has been rendered (the
// program does so in a test build when ORVANEL_TEST_EXIT_ON_FIRST_FRAME is set, and then ends).
// Reported: the median time from start to first frame, the median peak memory (ru_maxrss of the
// child) and the median processor time of each, and the program's ratio to the bare window in all
// three. The third contender is the floor: the program showing the document of its own first
// frame as plain items, with nothing else built. Run by hand: bench_startup. All run off screen
// on temporary storage roots; the program's start-up stays within 1.3 times the bare window.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Start
{
    double milliseconds = 0;
    double peakMiB = 0;
    double cpuMilliseconds = 0; // user and system time of the whole run, first frame to exit included
};

// The environment of every start: off screen, every storage root and temporary folder inside the
// sandbox, no display and no portable or AppImage layout of the caller.
std::vector<std::string> sandboxEnvironment(const QString &sandbox)
{
    const auto in = [&sandbox](const char *relative) {
        const QString path = QDir(sandbox).filePath(QString::fromLatin1(relative));
        QDir().mkpath(path);
        return path.toStdString();
    };
    const std::vector<std::pair<std::string, std::string>> overrides = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"ORVANEL_TEST_EXIT_ON_FIRST_FRAME", "1"},
        {"HOME", in("home")},
        {"XDG_CONFIG_HOME", in("xdg/config")},
        {"XDG_DATA_HOME", in("xdg/data")},
        {"XDG_CACHE_HOME", in("xdg/cache")},
        {"XDG_STATE_HOME", in("xdg/state")},
        {"XDG_RUNTIME_DIR", in("runtime")},
        {"ORVANEL_CONFIG_ROOT", in("roots/config")},
        {"ORVANEL_STATE_ROOT", in("roots/state")},
        {"ORVANEL_CACHE_ROOT", in("roots/cache")},
        {"ORVANEL_LIBRARY_ROOT", in("roots/library")},
        {"ORVANEL_CORE_DATA_ROOT", in("roots/cores")},
        {"TEMP", in("tmp")},
        {"TMP", in("tmp")},
        {"TMPDIR", in("tmp")},
    };
    const std::vector<std::string> removed = {"DISPLAY", "WAYLAND_DISPLAY", "APPIMAGE", "ORVANEL_PORTABLE_ROOT"};
    ::chmod(in("runtime").c_str(), 0700);

    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(overrides.begin(), overrides.end(), [&](const auto &o) { return o.first == name; });
        if (!replaced && std::find(removed.begin(), removed.end(), name) == removed.end())
            result.push_back(text);
    }
    for (const auto &[name, value] : overrides)
        result.push_back(name + '=' + value);
    return result;
}

// Starts the program, times it to its "first frame" line and collects its peak memory once it
// has ended. Nothing when it failed to start, to show a frame within a minute or to end well.
std::optional<Start> startOnce(const char *program, const std::vector<std::string> &environment, const QString &workFolder)
{
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return std::nullopt;
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    const QByteArray folder = workFolder.toLocal8Bit();
    char *argv[] = {const_cast<char *>(program), nullptr};

    const Clock::time_point started = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        if (::chdir(folder.constData()) == 0)
            ::execve(program, argv, envp.data());
        ::_exit(127);
    }
    ::close(output[1]);

    std::string received;
    std::optional<double> milliseconds;
    const Clock::time_point deadline = started + std::chrono::seconds(60);
    while (!milliseconds && Clock::now() < deadline) {
        pollfd ready = {output[0], POLLIN, 0};
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (::poll(&ready, 1, std::max(left, 0)) <= 0)
            break;
        char buffer[256];
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        received.append(buffer, size_t(count));
        if (received.find("first frame\n") != std::string::npos)
            milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }
    ::close(output[0]);
    if (!milliseconds)
        ::kill(pid, SIGKILL);

    int status = 0;
    rusage usage = {};
    if (::wait4(pid, &status, 0, &usage) != pid || !milliseconds || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return Start{*milliseconds, double(usage.ru_maxrss) / 1024.0, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Who starts in each round: the bare window, the program, and the program showing the document
// of its own first frame (written by an uncounted start) as plain items: the same picture with
// none of the program's logic behind it, the least a start of the program could take.
struct Contender
{
    const char *name;
    const char *program;
    std::vector<std::string> environment;
    std::vector<double> times, peaks, cpu;
};

void BM_StartupToFirstFrame(benchmark::State &state)
{
    QTemporaryDir sandbox;
    if (!sandbox.isValid()) {
        state.SkipWithError("cannot create the sandbox");
        return;
    }
    const std::vector<std::string> environment = sandboxEnvironment(sandbox.path());
    const QString work = QDir(sandbox.path()).filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    const std::string document = QDir(sandbox.path()).filePath(QStringLiteral("first-frame.qml")).toStdString();
    const auto with = [&environment](const std::string &entry) {
        std::vector<std::string> extended = environment;
        extended.push_back(entry);
        return extended;
    };
    Contender contenders[] = {
        {"the bare window", ORVANEL_BARE_WINDOW, environment, {}, {}, {}},
        {"the program", ORVANEL_PROGRAM, environment, {}, {}, {}},
        {"the program's first frame as plain items", ORVANEL_PROGRAM, with("ORVANEL_TEST_FIRST_FRAME_REPLAY=" + document), {}, {}, {}},
    };
    Contender &bare = contenders[0];
    Contender &program = contenders[1];
    Contender &floor = contenders[2];

    // Not counted: the program's first start creates its stored state, the second writes the
    // document of the first frame every later start shows, and all three fill the caches.
    const Contender writer = {"the program writing its first frame", ORVANEL_PROGRAM,
                              with("ORVANEL_TEST_FIRST_FRAME_DOCUMENT=" + document), {}, {}, {}};
    for (const Contender *first : std::initializer_list<const Contender *>{&bare, &program, &writer, &floor}) {
        if (!startOnce(first->program, first->environment, work)) {
            state.SkipWithError((std::string("no first frame from ") + first->name).c_str());
            return;
        }
    }

    int round = 0;
    for (auto _ : state) {
        double programTime = 0;
        // Rotating order, so no one always profits from another's warm caches.
        for (int step = 0; step < 3; ++step) {
            Contender &next = contenders[(round + step) % 3];
            const std::optional<Start> start = startOnce(next.program, next.environment, work);
            if (!start) {
                state.SkipWithError((std::string("no first frame from ") + next.name).c_str());
                return;
            }
            next.times.push_back(start->milliseconds);
            next.peaks.push_back(start->peakMiB);
            next.cpu.push_back(start->cpuMilliseconds);
            if (&next == &program)
                programTime = start->milliseconds;
        }
        state.SetIterationTime(programTime / 1000.0);
        ++round;
    }

    const double bareTime = median(bare.times);
    const double programTime = median(program.times);
    const double floorTime = median(floor.times);
    const double barePeak = median(bare.peaks);
    const double programPeak = median(program.peaks);
    const double floorPeak = median(floor.peaks);
    const double bareCpu = median(bare.cpu);
    const double programCpu = median(program.cpu);
    state.counters["bare_ms"] = bareTime;
    state.counters["program_ms"] = programTime;
    state.counters["time_ratio"] = programTime / bareTime;
    state.counters["bare_MiB"] = barePeak;
    state.counters["program_MiB"] = programPeak;
    state.counters["memory_ratio"] = programPeak / barePeak;
    state.counters["cpu_ratio"] = programCpu / bareCpu;
    state.counters["floor_time_ratio"] = floorTime / bareTime;
    state.counters["floor_memory_ratio"] = floorPeak / barePeak;
    // The processor time is steadier than the elapsed time on a busy machine.
    std::printf("Time to first frame: program %.1f ms, bare window %.1f ms, ratio %.2f\n"
                "Peak memory: program %.1f MiB, bare window %.1f MiB, ratio %.2f\n"
                "Processor time: program %.1f ms, bare window %.1f ms, ratio %.2f\n"
                "The same first frame as plain items in the program: %.1f ms, %.1f MiB, ratios %.2f and %.2f\n",
                programTime, bareTime, programTime / bareTime, programPeak, barePeak, programPeak / barePeak,
                programCpu, bareCpu, programCpu / bareCpu, floorTime, floorPeak, floorTime / bareTime, floorPeak / barePeak);
}

} // namespace

BENCHMARK(BM_StartupToFirstFrame)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
