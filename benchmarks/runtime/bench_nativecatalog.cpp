// Native catalog publication on the GUI thread for a system with 500 installed games, beside the
// floor of the same run:
//   - a full publication: the system's packages changed (one record's install time), so the
//     catalog is built, written and handed to the client again;
//   - an unchanged refresh: nothing changed, so both systems return at their fingerprint
//     (goal: within 2x of the floor);
//   - the floor: QJsonDocument::fromJson of the same "registry.json" plus a compact toJson.
// The core is a copy of orvanel_mock_core; one catalogue run before the timing lets the client
// answer every later catalogue from its reuse cache, so no core process runs while timing.
// Run by hand: bench_nativecatalog [--benchmark_filter=...].
#include "cores/coremanager.h"
#include "packages/library.h"
#include "packages/manager.h"
#include "packages/registry.h"
#include "packages/sha256.h"
#include "runtime/runtimecoordinator.h"
#include "runtime/runtimeinputlink.h"
#include "session/gamecoreclient.h"
#include "session/sessionmanager.h"
#include "storage/settingsmodel.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <memory>

using namespace orvanel;
using namespace orvanel::packages;
using namespace orvanel::runtime;

namespace {

// Builds a temporary package library and times catalogue publication against it: one core package
// made from the mock core program, 500 game packages, and the registry.json that lists them. Bench
// wires a Registry, Manager, CoreManager, SettingsModel, two GameCoreClients, a SessionManager and
// a RuntimeCoordinator over that library. setUp then waits for the igs client's first catalogue.
// main builds and sets up the single Bench before any benchmark runs and hands it to them through
// g_bench. The three benchmarks share that state, and only BM_FullPublication changes the registry
// between its refresh calls.
constexpr int kGames = 500;
const QString kMockCore = QStringLiteral(ORVANEL_BINARY_DIR "/bin/orvanel_mock_core");

// The run has no input editor: nothing holds a core and nothing is handed over for input.
class NoInput : public RuntimeInputLink
{
public:
    // Each answer says no editor exists: no game, nothing dirty or busy, no core held. closeEditor
    // reports success, and every setter does nothing.
    QString gameId() const override { return {}; }
    bool dirty() const override { return false; }
    bool busy() const override { return false; }
    bool holdsCore() const override { return false; }
    bool closeEditor() override { return true; }
    void setMaintenance(const QString &, bool) override {}
    void setManagedCores(bool) override {}
    void configureCore(const QString &, const QString &, const QString &, bool, const QString &, const QString &) override {}
    void removeCore(const QString &) override {}
    void setNativeGameId(const QString &, const QString &) override {}
    void updateGameTitles(const QVariantList &) override {}
};

// One file of a package: its path relative to the package directory, its bytes, and whether it
// gets owner execute permission after it is written.
struct File {
    QString path;
    QByteArray content;
    bool executable = false;
};

// Adds a record (path, size, SHA-256 hex, executable flag) for each file to the declared manifest
// under "files". Writes manifest.json and every file into the package directory, then returns the
// registry entry: manifest, digest, relative path and a fixed install time.
QJsonObject writePackage(const QString &root, const QJsonObject &declared, const QList<File> &files)
{
    QJsonArray records;
    for (const File &file : files) {
        records.append(QJsonObject{{"path", file.path}, {"size", double(file.content.size())},
                                   {"sha256", QString::fromLatin1(Sha256::hex(file.content))},
                                   {"executable", file.executable}});
    }
    QJsonObject manifest = declared;
    manifest.insert("files", records);
    // Relative to the library root: packageId "game.g0007" gives "objects/game.g0007/v1".
    const QString recordPath = "objects/" + manifest["packageId"].toString() + "/v1";
    const QString directory = root + '/' + recordPath;
    // The digest below is taken over these exact compact bytes, the same bytes written to
    // manifest.json, so the recorded digest and the file on disk agree.
    const QByteArray manifestBytes = QJsonDocument(manifest).toJson(QJsonDocument::Compact);
    const auto write = [&directory](const QString &path, const QByteArray &content, bool executable) {
        // Creates the parent directory of every file, so nested paths such as "data/disk.bin" or
        // "bin/runtime" can be opened for writing.
        QDir().mkpath(QFileInfo(directory + '/' + path).path());
        QFile file(directory + '/' + path);
        // A failed open or a short write stops the whole run with qFatal instead of leaving a
        // half-written package behind.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        // Applied after close, and only for files marked executable: here the two copies of the
        // mock core program.
        if (executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
    };
    write("manifest.json", manifestBytes, false);
    for (const File &file : files)
        write(file.path, file.content, file.executable);
    return QJsonObject{{"manifest", manifest},
                       {"manifestDigest", QString::fromLatin1(Sha256::hex(manifestBytes))},
                       {"path", recordPath},
                       {"installedAt", "2024-05-01T10:00:00Z"}};
}

// Needs the mock core built beforehand, and stops with qFatal otherwise. Installs the same program
// bytes twice, as bin/runtime and bin/input, each with a .mock.json beside it.
QJsonObject coreRecord(const QString &root)
{
    QFile mock(kMockCore);
    if (!mock.open(QIODevice::ReadOnly))
        qFatal("build orvanel_mock_core first");
    const QByteArray program = mock.readAll();
    const QJsonObject capabilities{{"game.lifecycle", 1}, {"input.configuration", 1}, {"package.catalog", 1},
                                   {"package.validation", 1}};
    const QJsonObject hostRequirements{
        {"minVersion", "0.1.3"}, {"capabilities", QJsonObject{{"package.core-signature", 1}, {"host.contract", 1}}}};
    const QJsonObject dataSchemas{{"settings", 1}, {"input", 1}, {"game-state", 1}};
    const QJsonObject manifest{{"kind", "core"},
                               {"formatVersion", 1},
                               {"packageId", "orvanel.igspc"},
                               {"packageVersion", "1.2.0"},
                               {"systemId", "igspc"},
                               {"coreId", "orvanel.igspc"},
                               {"name", "Benchmark core"},
                               {"hostRequirements", hostRequirements},
                               {"services", QJsonObject{{"runtime", "bin/runtime"}, {"input", "bin/input"}}},
                               {"protocol", QJsonObject{{"major", 1}}},
                               {"runtimeDirectory", "bin"},
                               {"capabilities", capabilities},
                               {"dataSchemas", dataSchemas},
                               {"target", QJsonObject{{"os", "linux"}, {"arch", "x86_64"}}}};
    // The mock describes itself as the manifest does, without service initialisation.
    QJsonObject offered = capabilities;
    offered.insert("service.initialization", QJsonValue::Null);
    // Gives the compact JSON a service reads as its self-description: the service name plus the
    // same system, capabilities, data schemas and host requirements for both services.
    const auto setup = [&](const QString &service) {
        return QJsonDocument(QJsonObject{{"service", service}, {"systemId", "igspc"}, {"capabilities", offered},
                                         {"dataSchemas", dataSchemas}, {"hostRequirements", hostRequirements}})
            .toJson(QJsonDocument::Compact);
    };
    return writePackage(root, manifest,
                        {{"bin/runtime", program, true},
                         {"bin/input", program, true},
                         {"bin/runtime.mock.json", setup("runtime")},
                         {"bin/input.mock.json", setup("input")}});
}

// Numbers are zero-padded to four digits: 7 gives "g0007", hence packageId "game.g0007", gameId
// "igspc.g0007" and nativeGameId "g0007". Each game has a small game.json and a 4096-byte data
// file.
QJsonObject gameRecord(const QString &root, int number)
{
    const QString name = QString("g%1").arg(number, 4, 10, QChar(u'0'));
    const QJsonObject manifest{{"kind", "game"},         {"formatVersion", 2},           {"packageId", "game." + name},
                               {"systemId", "igspc"},    {"coreId", "orvanel.igspc"},    {"name", "Benchmark game " + name},
                               {"gameId", "igspc." + name}, {"nativeGameId", name},     {"definition", "game.json"}};
    return writePackage(root, manifest,
                        {{"game.json", "{\"title\":\"Benchmark game " + name.toUtf8() + "\"}"},
                         {"data/disk.bin", QByteArray(4096, 'x')}});
}

struct Bench {
    QTemporaryDir work;
    // Initialised from work, which is declared first and so already exists. Moving this member
    // above work would read an unconstructed directory.
    QString root = work.filePath("library");
    QJsonObject packages;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<Manager> manager;
    std::unique_ptr<CoreManager> coreManager;
    std::unique_ptr<SettingsModel> settings;
    NoInput input;
    std::unique_ptr<GameCoreClient> igs;
    std::unique_ptr<GameCoreClient> viper;
    std::unique_ptr<SessionManager> sessions;
    std::unique_ptr<RuntimeCoordinator> runtime;
    // Chooses which of two install times touchOneRecord writes next, so every touch differs from
    // the previous one.
    bool toggled = false;

    void writeRegistry()
    {
        // Every write uses generation 0 and the current packages object, so the file always
        // mirrors the in-memory records.
        QJsonObject registryDocument{{"formatVersion", 1}, {"generation", 0}, {"packages", packages}};
        Library(root, QJsonObject()).writeRegistry(registryDocument);
    }

    // Rewrites one game record's install time and reads the registry again without publishing.
    void touchOneRecord()
    {
        // First call writes 05-02, the second writes 05-01 again, and so on. The blocker lasts
        // only to the end of this function, so it silences the registry just for this reload.
        QJsonObject record = packages["game.g0000"].toObject();
        toggled = !toggled;
        record.insert("installedAt", toggled ? "2024-05-02T10:00:00Z" : "2024-05-01T10:00:00Z");
        packages.insert("game.g0000", record);
        writeRegistry();
        const QSignalBlocker quiet(registry.get());
        registry->reload();
    }

    bool setUp()
    {
        // Set before any object below is constructed, and points inside the temporary directory.
        qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(work.filePath("config")));
        Library(root, QJsonObject()).ensureRoot();
        packages.insert("orvanel.igspc", coreRecord(root));
        for (int i = 0; i < kGames; ++i)
            packages.insert(QString("game.g%1").arg(i, 4, 10, QChar(u'0')), gameRecord(root, i));
        writeRegistry();
        registry = std::make_unique<Registry>(root);
        manager = std::make_unique<Manager>(registry.get(), QJsonObject());
        coreManager = std::make_unique<CoreManager>(work.filePath("programs"), nullptr);
        settings = std::make_unique<SettingsModel>(coreManager.get());
        igs = std::make_unique<GameCoreClient>();
        viper = std::make_unique<GameCoreClient>();
        sessions = std::make_unique<SessionManager>(coreManager.get(), settings.get());
        bool received = false;
        QObject::connect(igs.get(), &GameCoreClient::catalogReceived, [&received] { received = true; });
        runtime = std::make_unique<RuntimeCoordinator>(registry.get(), manager.get(), coreManager.get(), &input,
                                                       sessions.get(), settings.get(), igs.get(), viper.get());
        // The one catalogue run the core makes; every later one comes from the reuse cache.
        QElapsedTimer clock;
        clock.start();
        // Waits until the catalogue has arrived and the core process has ended, at most 120 s,
        // waking at least every 50 ms. setUp succeeds only with a catalogue and no runtime or
        // catalogue error text.
        while ((!received || igs->processRunning()) && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return received && runtime->error().isEmpty() && igs->catalogErrorText().isEmpty();
    }

    ~Bench()
    {
        // Runs before any member is destroyed, so both clients shut down while the coordinator and
        // the other objects still exist.
        igs->shutdown();
        viper->shutdown();
    }
};

// Set by main only after setUp succeeds; the benchmarks use it without checking.
Bench *g_bench = nullptr;

// Only refresh is timed. The record change and the event processing that delivers the client's
// catalogue are both paused. A core process still running afterwards marks the run as skipped.
void BM_FullPublication(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        g_bench->touchOneRecord();
        state.ResumeTiming();
        g_bench->runtime->refresh();
        state.PauseTiming();
        // The client's catalogue from its reuse cache.
        QCoreApplication::processEvents();
        if (g_bench->igs->processRunning())
            state.SkipWithError("the core was started again");
        state.ResumeTiming();
    }
    if (!g_bench->runtime->error().isEmpty())
        state.SkipWithError(qPrintable(g_bench->runtime->error()));
}

// Nothing changes between calls, so every iteration refreshes the same registry contents.
void BM_UnchangedRefresh(benchmark::State &state)
{
    for (auto _ : state)
        g_bench->runtime->refresh();
}

// The file is read once outside the loop, so only parsing and compact re-serialisation are timed.
void BM_Floor_ParseAndCompact(benchmark::State &state)
{
    QFile file(g_bench->root + "/registry.json");
    if (!file.open(QIODevice::ReadOnly))
        state.SkipWithError("no registry");
    const QByteArray bytes = file.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Compact));
}

// No iteration count is set here, so the library chooses one for each benchmark.
BENCHMARK(BM_FullPublication)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnchangedRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor_ParseAndCompact)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Falls back to the offscreen platform only when the caller has not chosen one, so the run
    // needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // The per-game lines of the catalogue and publication logs would swamp the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    benchmark::Initialize(&argc, argv);
    // Writing the library and the core's catalogue run both finish here, before any benchmark, so
    // neither is counted in any measurement.
    Bench bench;
    if (!bench.setUp())
        qFatal("the benchmark library cannot be published");
    g_bench = &bench;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
