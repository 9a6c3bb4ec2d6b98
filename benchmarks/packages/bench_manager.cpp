// Installs a generated core package of 1 GiB (about half of it compresses) through the package
// manager, from `inspect` to "Installed": the inspection, the user's confirmation of an unofficial
// core, admission without a core to reserve, the install with a validator that accepts. Beside it
// in the same run:
//   - sha256sum + unzip -q of the same file, the plain tools' floor;
//   - Library::install alone on the same file, so the manager's own share shows.
// Reported per run: the time of the inspection and of the install, the install transaction's
// stages, the changed signals the GUI thread received (progress posts included), the longest gap
// of a 10 ms GUI-thread timer beyond its interval, and the peak memory of the process.
// Run by hand: bench_manager [--benchmark_filter=...]. About 3 GiB of disk while it runs.
#include "packages/library.h"
#include "packages/manager.h"
#include "packages/registry.h"
#include "packages/sha256.h"

#include <benchmark/benchmark.h>

#include "benchcontent.h"
#include "toolprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>

using namespace orvanel::packages;

using orvanel::benchmarks::runTool;
using orvanel::benchmarks::writeContent;

namespace {

constexpr qint64 kMiB = 1048576;
constexpr int kContentFiles = 16; // 16 x 64 MiB

QTemporaryDir *g_work = nullptr;
QString g_package;
QByteArray g_packageDigest;
int g_libraries = 0;

// The install transaction's stage times of the run being measured, from its log.
QHash<QString, double> g_stageMs;
QtMessageHandler g_previousHandler = nullptr;

void collectStages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QRegularExpression stage(QStringLiteral("^Package stage \\S+ (\\S+) (\\d+) ms$"));
    if (const QRegularExpressionMatch match = stage.match(message); match.hasMatch()) {
        g_stageMs[match.captured(1)] += match.captured(2).toDouble();
        return;
    }
    g_previousHandler(type, context, message);
}

QJsonObject fileRecord(const QString &path, qint64 size, const QByteArray &digest, bool executable)
{
    return QJsonObject{{"path", path}, {"size", double(size)}, {"sha256", QString::fromLatin1(digest)},
                       {"executable", executable}};
}

void preparePackage()
{
    const QString source = g_work->filePath("package-source");
    QJsonArray files;
    QStringList names{"manifest.json"};
    for (const char *program : {"bin/runtime", "bin/input"}) {
        const QByteArray script = "#!/bin/sh\necho " + QByteArray(program) + "\n";
        QFile file(source + "/" + program);
        QDir().mkpath(QFileInfo(file).path());
        file.open(QIODevice::WriteOnly);
        file.write(script);
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        files.append(fileRecord(program, script.size(), Sha256::hex(script), true));
        names << program;
    }
    for (int i = 0; i < kContentFiles; ++i) {
        const QString path = QString("share/data/part%1.bin").arg(i, 2, 10, QChar(u'0'));
        files.append(fileRecord(path, 64 * kMiB, writeContent(source + "/" + path, quint64(i), 64 * kMiB), false));
        names << path;
    }
    const QJsonObject manifest{
        {"kind", "core"},
        {"formatVersion", 1},
        {"packageId", "orvanel.igspc"},
        {"packageVersion", "1.2.0"},
        {"systemId", "igspc"},
        {"coreId", "orvanel.igspc"},
        {"name", "Benchmark core"},
        {"files", files},
        {"hostRequirements", QJsonObject{{"minVersion", "0.1.3"},
                                         {"capabilities", QJsonObject{{"package.core-signature", 1}, {"host.contract", 1}}}}},
        {"services", QJsonObject{{"runtime", "bin/runtime"}, {"input", "bin/input"}}},
        {"protocol", QJsonObject{{"major", 1}}},
        {"runtimeDirectory", "bin"},
        {"capabilities", QJsonObject{{"game.lifecycle", 1}, {"input.configuration", 1}, {"package.catalog", 1},
                                     {"package.validation", 1}}},
        {"dataSchemas", QJsonObject{{"settings", 1}, {"input", 1}, {"game-state", 1}}},
        {"target", QJsonObject{{"os", "linux"}, {"arch", QSysInfo::currentCpuArchitecture()}}},
    };
    QFile manifestFile(source + "/manifest.json");
    manifestFile.open(QIODevice::WriteOnly);
    manifestFile.write(QJsonDocument(manifest).toJson(QJsonDocument::Compact));
    manifestFile.close();
    g_package = g_work->filePath("bench.ocore");
    if (!runTool("zip", QStringList{"-q", "-X", g_package} + names, {.directory = source}))
        qFatal("zip failed");
    QDir(source).removeRecursively();
    QFile package(g_package);
    package.open(QIODevice::ReadOnly);
    g_packageDigest = Sha256::hexOfDevice(package, {});
}

// A new, empty library root for one install; the last one goes first (installed content is
// read-only).
QString freshLibrary()
{
    const QString previous = g_work->filePath(QString("libraries/%1").arg(g_libraries));
    if (QFileInfo::exists(previous)) {
        runTool("chmod", {"-R", "u+w", previous});
        QDir(previous).removeRecursively();
    }
    const QString root = g_work->filePath(QString("libraries/%1/library").arg(++g_libraries));
    Library(root, QJsonObject()).ensureRoot();
    return root;
}

void reportMemory(benchmark::State &state)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

// Runs the event loop until the manager is idle; returns the longest gap between two ticks of a
// 10 ms timer beyond its interval.
double waitIdle(Manager &manager)
{
    QEventLoop loop;
    QElapsedTimer sinceTick;
    double longestGap = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        longestGap = std::max(longestGap, double(sinceTick.nsecsElapsed()) / 1e6 - 10.0);
        sinceTick.restart();
        if (!manager.busy())
            loop.quit();
    });
    sinceTick.start();
    ticks.start();
    loop.exec();
    return longestGap;
}

void BM_Manager_InspectAndInstall(benchmark::State &state)
{
    double inspectMs = 0;
    double installMs = 0;
    double longestGap = 0;
    int inspectSignals = 0;
    int installSignals = 0;
    g_stageMs.clear();
    for (auto _ : state) {
        state.PauseTiming();
        const QString root = freshLibrary();
        Registry registry(root);
        Manager manager(&registry, QJsonObject());
        manager.validator = [](const Manifest &, const QString &, std::stop_token) {};
        int emitted = 0;
        QObject::connect(&manager, &Manager::changed, [&emitted] { ++emitted; });
        state.ResumeTiming();

        QElapsedTimer phase;
        phase.start();
        manager.inspect(QUrl::fromLocalFile(g_package));
        longestGap = std::max(longestGap, waitIdle(manager));
        inspectMs += double(phase.nsecsElapsed()) / 1e6;
        inspectSignals += emitted;
        if (manager.phase() != u"Ready")
            state.SkipWithError(qPrintable("inspection: " + manager.error()));

        emitted = 0;
        phase.restart();
        manager.installPreview();
        manager.confirmUnofficialInstall(manager.pendingUnofficialConfirmation());
        longestGap = std::max(longestGap, waitIdle(manager));
        installMs += double(phase.nsecsElapsed()) / 1e6;
        installSignals += emitted;
        if (manager.phase() != u"Installed")
            state.SkipWithError(qPrintable("install: " + manager.error()));
    }
    const double runs = double(state.iterations());
    state.counters["inspect_ms"] = inspectMs / runs;
    state.counters["install_ms"] = installMs / runs;
    state.counters["changed_signals_inspect"] = inspectSignals / runs;
    state.counters["changed_signals_install"] = installSignals / runs;
    state.counters["longest_timer_stall_ms"] = longestGap;
    for (auto it = g_stageMs.cbegin(); it != g_stageMs.cend(); ++it)
        state.counters["stage_" + it.key().toStdString() + "_ms"] = it.value() / runs;
    state.SetBytesProcessed(state.iterations() * QFileInfo(g_package).size());
    reportMemory(state);
}

void BM_Library_InstallAlone(benchmark::State &state)
{
    g_stageMs.clear();
    for (auto _ : state) {
        state.PauseTiming();
        const Library library(freshLibrary(), QJsonObject());
        state.ResumeTiming();
        library.install(g_package, false, {}, {}, [](const Manifest &, const QString &, std::stop_token) {}, {}, true,
                        InstallPolicy::Local, QByteArray(), {}, InstallConfirmation{g_packageDigest, true});
    }
    for (auto it = g_stageMs.cbegin(); it != g_stageMs.cend(); ++it)
        state.counters["stage_" + it.key().toStdString() + "_ms"] = it.value() / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * QFileInfo(g_package).size());
}

void BM_Sha256sumAndUnzip(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = g_work->filePath("unzip");
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        state.ResumeTiming();
        if (!runTool("sha256sum", {g_package}) || !runTool("unzip", {"-q", g_package, "-d", target}))
            state.SkipWithError("command-line tools failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(g_package).size());
}

BENCHMARK(BM_Manager_InspectAndInstall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Library_InstallAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Sha256sumAndUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir work;
    g_work = &work;
    // The manager reads the front end's document store: a store of the benchmark's own.
    qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(work.filePath("config")));
    g_previousHandler = qInstallMessageHandler(collectStages);
    preparePackage();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    runTool("chmod", {"-R", "u+w", work.path()});
    return 0;
}
