// A core update that re-validates 100 installed games, beside the floor of the same run:
//   - helper mode: a new core without service initialisation, asked once per game through
//     "--orvanel-validate-game" (goal: within 1.3x of the floor; a finished helper must not wait
//     out its poll);
//   - service mode: a new core with service initialisation, one validation service for all games
//     (goal: at or below the floor);
//   - the floor: a shell loop that runs orvanel_mock_core --orvanel-validate-game 100 times.
// The cores are copies of orvanel_mock_core with their set-up files, like the tests' cores.
// Run by hand: bench_nativevalidation [--benchmark_filter=...].
#include "packages/library.h"
#include "packages/manifest.h"
#include "packages/nativevalidation.h"
#include "packages/sha256.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

using namespace orvanel::packages;

namespace {

// The number of game packages in each library; the shell loop runs over the same games, and every
// benchmark reports it as the "games" counter.
constexpr int kGames = 100;
// The path comes from the ORVANEL_BINARY_DIR build definition; the floor runs this program
// directly, and every service program in both cores is a byte copy of it.
const QString kMockCore = QStringLiteral(ORVANEL_BINARY_DIR "/bin/orvanel_mock_core");

// Points at main's temporary folder and is set before either prepare call; both libraries and both
// staging folders live under it and go when main returns.
QTemporaryDir *g_work = nullptr;

// One package file: path is relative to the package folder, and executable both adds owner-execute
// after the write and is recorded in the manifest entry.
struct File {
    QString path;
    QByteArray content;
    bool executable = false;
};

// Everything validateWithCore is given: a library with the old core and the games installed, the
// folder of the new version, and the new version's parsed manifest.
struct UpdateSetup {
    QString libraryRoot;
    QString staged; // the new version's unpacked files
    Manifest manifest;
};
// Both setups are filled in main before any benchmark runs.
UpdateSetup g_helper;
UpdateSetup g_service;
// Filled only by the helper library's prepare call, so it holds exactly kGames absolute folders,
// the arguments of the shell loop.
QStringList g_gameDirectories;

// The size is stored as a double because JSON numbers are doubles, and the digest is over the same
// bytes writePackage writes, so records and files agree.
QJsonObject compactRecord(const File &file)
{
    return QJsonObject{{"path", file.path},
                       {"size", double(file.content.size())},
                       {"sha256", QString::fromLatin1(Sha256::hex(file.content))},
                       {"executable", file.executable}};
}

// Writes the compact manifest.json first, then each file, creating its parent folders; a file that
// cannot be opened stops the whole program through qFatal.
void writePackage(const QString &directory, const QJsonObject &manifest, const QList<File> &files)
{
    QDir().mkpath(directory);
    QFile manifestFile(directory + "/manifest.json");
    if (!manifestFile.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(directory));
    manifestFile.write(QJsonDocument(manifest).toJson(QJsonDocument::Compact));
    for (const File &file : files) {
        QDir().mkpath(QFileInfo(directory + '/' + file.path).path());
        QFile out(directory + '/' + file.path);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.path));
        out.write(file.content);
        out.close();
        if (file.executable)
            out.setPermissions(out.permissions() | QFile::ExeOwner);
    }
}

// A core package of copies of the mock core that describe themselves as the manifest does.
std::pair<QJsonObject, QList<File>> mockCore(const QString &version, bool service)
{
    QJsonObject capabilities{{"game.lifecycle", 1}, {"input.configuration", 1}, {"package.catalog", 1},
                             {"package.validation", 1}};
    // The only difference between the helper-mode and service-mode cores.
    if (service)
        capabilities.insert("service.initialization", 1);
    QJsonObject manifest{
        {"kind", "core"},
        {"formatVersion", 1},
        {"packageId", "orvanel.igspc"},
        {"packageVersion", version},
        {"systemId", "igspc"},
        {"coreId", "orvanel.igspc"},
        {"name", "Benchmark core"},
        {"hostRequirements",
         QJsonObject{{"minVersion", "0.1.3"}, {"capabilities", QJsonObject{{"package.core-signature", 1}, {"host.contract", 1}}}}},
        {"services", QJsonObject{{"runtime", "bin/runtime"}, {"input", "bin/input"}}},
        {"protocol", QJsonObject{{"major", 1}}},
        {"runtimeDirectory", "bin"},
        {"capabilities", capabilities},
        {"dataSchemas", QJsonObject{{"settings", 1}, {"input", 1}, {"game-state", 1}}},
        {"target", QJsonObject{{"os", "linux"}, {"arch", "x86_64"}}},
    };
    // The whole mock core is read into memory once; both service files share these bytes.
    QFile program(kMockCore);
    if (!program.open(QIODevice::ReadOnly))
        qFatal("orvanel_mock_core is not built");
    const QByteArray bytes = program.readAll();
    QList<File> files{{"bin/runtime", bytes, true}, {"bin/input", bytes, true}};
    // Each service also gets bin/<name>.mock.json repeating the manifest's capabilities, schemas
    // and host requirements.
    for (const char *name : {"runtime", "input"}) {
        const QJsonObject setup{{"service", name},
                                {"systemId", "igspc"},
                                {"capabilities", manifest["capabilities"]},
                                {"dataSchemas", manifest["dataSchemas"]},
                                {"hostRequirements", manifest["hostRequirements"]}};
        files.append({QString("bin/%1.mock.json").arg(name), QJsonDocument(setup).toJson(QJsonDocument::Compact), false});
    }
    // Records are built after the setup files are appended, so the manifest lists four files: both
    // programs and both setup files.
    QJsonArray records;
    for (const File &file : files)
        records.append(compactRecord(file));
    manifest.insert("files", records);
    return {manifest, files};
}

// The digest is over the compact serialisation of the manifest, the same form writePackage writes;
// installedAt is fixed for every record.
QJsonObject recordOf(const QJsonObject &manifest, const QString &path)
{
    return QJsonObject{{"manifest", manifest},
                       {"manifestDigest", QString::fromLatin1(Sha256::hex(QJsonDocument(manifest).toJson(QJsonDocument::Compact)))},
                       {"path", path},
                       {"installedAt", "2024-05-01T10:00:00Z"}};
}

// A library with core 1.2.0 and 100 games installed, and core 1.3.0 unpacked beside it.
UpdateSetup prepare(const QString &name, bool service)
{
    UpdateSetup setup;
    setup.libraryRoot = g_work->filePath(name + "/library");
    // ensureRoot has to run before writePackage and writeRegistry put anything under the root.
    const Library library(setup.libraryRoot, QJsonObject());
    library.ensureRoot();

    QJsonObject packages;
    const auto [installed, installedFiles] = mockCore("1.2.0", service);
    writePackage(setup.libraryRoot + "/objects/orvanel.igspc/v1", installed, installedFiles);
    packages.insert("orvanel.igspc", recordOf(installed, "objects/orvanel.igspc/v1"));
    const File definition{"game.json", "{\"title\":\"Benchmark game\"}", false};
    for (int i = 0; i < kGames; ++i) {
        // Zero-padded to three digits: i = 7 gives "g007", so packageId "game.g007" and gameId
        // "igspc.g007".
        const QString game = QString("g%1").arg(i, 3, 10, QChar(u'0'));
        const QJsonObject manifest{{"kind", "game"},          {"formatVersion", 2},        {"packageId", "game." + game},
                                   {"systemId", "igspc"},     {"coreId", "orvanel.igspc"}, {"name", "Benchmark game " + game},
                                   {"files", QJsonArray{compactRecord(definition)}},       {"gameId", "igspc." + game},
                                   {"nativeGameId", game},    {"definition", "game.json"}};
        const QString path = "objects/game." + game + "/v1";
        writePackage(setup.libraryRoot + '/' + path, manifest, {definition});
        packages.insert("game." + game, recordOf(manifest, path));
        // Skipped for the service library so the second prepare call does not double the loop's
        // arguments.
        if (!service)
            g_gameDirectories.append(setup.libraryRoot + '/' + path);
    }
    QJsonObject registry{{"formatVersion", 1}, {"generation", 0}, {"packages", packages}};
    library.writeRegistry(registry);

    // The update is unpacked into staging, not installed; its manifest is parsed from the same
    // compact bytes that staging's manifest.json holds.
    const auto [update, updateFiles] = mockCore("1.3.0", service);
    setup.staged = g_work->filePath(name + "/staging");
    writePackage(setup.staged, update, updateFiles);
    setup.manifest = Manifest::parse(QJsonDocument(update).toJson(QJsonDocument::Compact), false);
    return setup;
}

// Each iteration validates the same library against the same staged update; an exception ends the
// run with its message, and no later iteration runs.
void runUpdate(benchmark::State &state, const UpdateSetup &setup)
{
    for (auto _ : state) {
        try {
            validateWithCore(setup.libraryRoot, setup.manifest, setup.staged, {}, {});
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    state.counters["games"] = kGames;
}

void BM_CoreUpdate_HelperMode(benchmark::State &state)
{
    runUpdate(state, g_helper);
}

void BM_CoreUpdate_ServiceMode(benchmark::State &state)
{
    runUpdate(state, g_service);
}

// The process-start floor: the same helper command line 100 times from a shell loop.
void BM_ShellLoop_Floor(benchmark::State &state)
{
    // $1 is the core, $2 the staged bin folder, and the rest are game folders; the first failing
    // game exits with 1, which the loop reports as a failure.
    const QString script = QStringLiteral(
        "core=$1; runtime=$2; shift 2; for game in \"$@\"; do \"$core\" --orvanel-validate-game \"$game\" game.json "
        "\"$runtime\" || exit 1; done");
    // "sh" fills $0 of the script, so kMockCore becomes $1 and the helper update's bin folder
    // becomes $2.
    QStringList arguments{"-c", script, "sh", kMockCore, g_helper.staged + "/bin"};
    arguments.append(g_gameDirectories);
    for (auto _ : state) {
        QProcess process;
        // The loop's error output reaches the terminal, while standard output stays with QProcess.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start("sh", arguments);
        // No timeout: a hanging core stalls the benchmark instead of failing it.
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError("the shell loop failed");
            return;
        }
    }
    state.counters["games"] = kGames;
}

// Three timed runs each, in wall-clock milliseconds; the libraries are prepared in main, so
// preparation is never timed.
BENCHMARK(BM_ShellLoop_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CoreUpdate_HelperMode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CoreUpdate_ServiceMode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Removes the benchmark's own flags from argv before anything else reads it.
    benchmark::Initialize(&argc, argv);
    // One information line per game would measure the terminal.
    QLoggingCategory::setFilterRules(QStringLiteral("orvanel.packages.info=false"));
    // Lives until main returns, so every prepared folder outlasts all benchmarks.
    QTemporaryDir work;
    g_work = &work;
    // The mock cores write nothing but what they are asked for.
    qunsetenv("ORVANEL_MOCK_BEHAVIOUR");
    qunsetenv("ORVANEL_MOCK_RECORD");
    // Both setups must exist before RunSpecifiedBenchmarks, because the floor reads g_helper and
    // g_gameDirectories.
    g_helper = prepare("helper", false);
    g_service = prepare("service", true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
