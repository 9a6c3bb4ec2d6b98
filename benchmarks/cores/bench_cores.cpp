// The core manager's two costly steps on the GUI thread, each beside the nearest plain tool on the
// same data in the same run:
//   - CatalogReuse::prepare over 1,000 installed games with 64 KiB manifests (every game reusable,
//     as on a start with nothing changed) beside sha256sum of the same 1,000 manifests;
//   - CoreManager::rescan with 2,000 installed games and a current verdict for each, beside
//     QJsonDocument::fromJson of the same "registry.json" and "library/support-status" document.
// Run by hand: bench_cores [--benchmark_filter=...]. It works in a temporary folder with its own
// storage roots.
#include "catalogreuse.h"
#include "coremanager.h"
#include "frontenddocumentstore.h"
#include "packages/library.h"
#include "packages/registry.h"
#include "packages/sha256.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace orvanel;

namespace {

// Together these size the reuse data: 1,000 × 65,536 bytes = 65,536,000 bytes, the figure both
// prepare benchmarks report per iteration. kLibraryGames sets the rescan library's game count,
// whose last name, "g1999", is the one BM_Rescan_Orvanel looks up.
constexpr int kReuseGames = 1000;
constexpr qsizetype kManifestBytes = 64 * 1024;
constexpr int kLibraryGames = 2000;

// Shared state filled once by prepareReuse and prepareLibrary and only read by the benchmarks.
// g_work points at the QTemporaryDir owned by main, so it is valid only while main runs and must
// be set before path() is called.
QTemporaryDir *g_work = nullptr;
QString g_reuseRoot;
QString g_coreDigest;
QString g_libraryRoot;
QByteArray g_statusPayload;

// Resolves a name inside the temporary work folder by dereferencing g_work, so it cannot run
// before main sets that pointer.
QString path(const QString &relative)
{
    return g_work->filePath(relative);
}

// Parent folders are created first, so callers can write deep paths such as
// games/g0000/manifest.json in one call. A failed open or a short write stops the whole benchmark
// with qFatal rather than leaving a half-built tree to be timed.
void writeFile(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file));
}

// The hex SHA-256 of bytes as a QString, the form in which the manifestDigest and sha256 fields
// are written.
QString digest(const QByteArray &bytes)
{
    return QString::fromLatin1(packages::Sha256::hex(bytes));
}

// Runs command through sh -c in directory and waits with no time limit (-1). It returns true only
// on a normal exit with code 0, so a crash or a non-zero status counts as failure. The child's
// stderr is forwarded to the benchmark's own stderr.
bool run(const QString &command, const QString &directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("sh", {"-c", command});
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// 1,000 game folders with 64 KiB manifests, the "installed-games.json" that lists them, and a
// reuse document in which every game is current.
void prepareReuse()
{
    // The same 64-character value is written as the core's manifestDigest in installed-games.json
    // and passed to every prepare call.
    g_reuseRoot = path("reuse");
    g_coreDigest = QString(64, u'c');
    writeFile(g_reuseRoot + "/core/bin/runtime", "core program");
    writeFile(g_reuseRoot + "/state/settings.json", "{\"volume\":3}");
    QJsonArray games;
    for (int i = 0; i < kReuseGames; ++i) {
        // Names are zero-padded to four digits: 7 gives "g0007" and 999 gives "g0999".
        const QString name = QString("g%1").arg(i, 4, 10, QChar(u'0'));
        QByteArray manifest = "{\"gameId\":\"igspc." + name.toLatin1() + "\",\"padding\":\"";
        // The padding makes each manifest exactly kManifestBytes long. For g0000 the prefix is 35
        // bytes, so with the two closing bytes the padding is 65,536 − 35 − 2 = 65,499 bytes. The
        // padding letter cycles with i % 26, so neighbouring manifests differ in content.
        manifest.append(QByteArray(kManifestBytes - manifest.size() - 2, char('a' + i % 26)));
        manifest.append("\"}");
        const QString root = g_reuseRoot + "/games/" + name;
        writeFile(root + "/manifest.json", manifest);
        // Each entry carries the digest of the exact bytes just written, so the listed
        // manifestDigest matches the file on disk.
        games.append(QJsonObject{{"gameId", "igspc." + name}, {"nativeGameId", name}, {"packageRoot", root},
                                 {"manifestDigest", digest(manifest)}, {"source", "package"}});
    }
    writeFile(g_reuseRoot + "/work/installed-games.json",
              QJsonDocument(QJsonObject{{"formatVersion", 1}, {"core", QJsonObject{{"manifestDigest", g_coreDigest}}},
                                        {"games", games}})
                  .toJson(QJsonDocument::Compact));

    // An untimed prepare, followed by a merge of one validated entry per game, builds the state
    // the timed prepare calls are meant to find. BM_Prepare_Orvanel reports an error unless all
    // 1,000 games come back cached.
    CatalogReuse first;
    first.prepare("igspc", g_reuseRoot + "/core/bin/runtime", g_reuseRoot + "/core", g_reuseRoot + "/work",
                  g_reuseRoot + "/state", QString(), g_coreDigest);
    QVariantList validated;
    for (const QJsonValue &game : games) {
        const QString id = game.toObject().value("gameId").toString();
        // Every validated entry has an empty error and the compatibility "Playable".
        validated.append(QVariantMap{{"id", id}, {"nativeGameId", game.toObject().value("nativeGameId").toString()}, {"title", id},
                                     {"error", ""}, {"browser", QVariantMap{{"family", id}}}, {"gallery", QVariantMap()},
                                     {"compatibility", "Playable"}, {"inputSupported", true}});
    }
    first.merge(validated);
}

QJsonObject recordOf(const QJsonObject &manifest)
{
    // Builds a registry record for manifest: the manifest itself, the digest of its compact JSON,
    // its content path objects/<packageId>/content and a fixed install time. The digest is taken
    // over the compact form, the same form prepareLibrary writes to each game's manifest.json.
    return QJsonObject{{"manifest", manifest},
                       {"manifestDigest", digest(QJsonDocument(manifest).toJson(QJsonDocument::Compact))},
                       {"path", "objects/" + manifest.value("packageId").toString() + "/content"},
                       {"installedAt", "2024-05-01T10:00:00Z"}};
}

// A library of one core and 2,000 games placed as installed, and a current verdict for each game.
void prepareLibrary()
{
    g_libraryRoot = path("library");
    const packages::Library library(g_libraryRoot, QJsonObject());
    library.ensureRoot();
    // The core's two files are one byte each, "r" and "i". The sizes and digests listed here match
    // the bytes written beneath objects/orvanel.igspc/content.
    const QJsonArray coreFiles{QJsonObject{{"path", "bin/runtime"}, {"size", 1}, {"sha256", digest("r")}, {"executable", true}},
                               QJsonObject{{"path", "bin/input"}, {"size", 1}, {"sha256", digest("i")}, {"executable", true}}};
    const QJsonObject core{
        {"kind", "core"}, {"formatVersion", 1}, {"packageId", "orvanel.igspc"}, {"packageVersion", "1.2.0"},
        {"systemId", "igspc"}, {"coreId", "orvanel.igspc"}, {"name", "Benchmark core"}, {"files", coreFiles},
        {"hostRequirements", QJsonObject{{"minVersion", "0.1.3"}, {"capabilities", QJsonObject{{"host.contract", 1}}}}},
        {"services", QJsonObject{{"runtime", "bin/runtime"}, {"input", "bin/input"}}},
        {"protocol", QJsonObject{{"major", 1}}}, {"runtimeDirectory", "bin"},
        {"capabilities", QJsonObject{{"game.lifecycle", 1}, {"input.configuration", 1}, {"package.catalog", 1},
                                     {"package.validation", 1}}},
        {"dataSchemas", QJsonObject{{"settings", 1}, {"input", 1}, {"game-state", 1}}},
        {"target", QJsonObject{{"os", "linux"}, {"arch", "x86_64"}}}};
    writeFile(g_libraryRoot + "/objects/orvanel.igspc/content/bin/runtime", "r");
    writeFile(g_libraryRoot + "/objects/orvanel.igspc/content/bin/input", "i");
    QJsonObject packages{{"orvanel.igspc", recordOf(core)}};
    // The core's digest is read back from its own record, so each game's verdict names the same
    // digest the registry stores for the core.
    const QString coreDigest = packages.value("orvanel.igspc").toObject().value("manifestDigest").toString();

    const QJsonArray gameFiles{QJsonObject{{"path", "game.json"}, {"size", 2}, {"sha256", digest("{}")}, {"executable", false}}};
    QJsonObject verdicts;
    // The loop builds 2,000 games, g0000 through g1999. Each gets a record in packages, a
    // manifest.json on disk and a verdict pairing the core digest with the game's own
    // manifestDigest.
    for (int i = 0; i < kLibraryGames; ++i) {
        const QString name = QString("g%1").arg(i, 4, 10, QChar(u'0'));
        const QJsonObject manifest{{"kind", "game"}, {"formatVersion", 2}, {"packageId", "game." + name},
                                   {"systemId", "igspc"}, {"coreId", "orvanel.igspc"}, {"name", "Benchmark game " + name},
                                   {"files", gameFiles}, {"gameId", "igspc." + name}, {"nativeGameId", name},
                                   {"definition", "game.json"}, {"titleId", name}};
        const QJsonObject record = recordOf(manifest);
        packages.insert("game." + name, record);
        writeFile(g_libraryRoot + "/objects/game." + name + "/content/manifest.json",
                  QJsonDocument(manifest).toJson(QJsonDocument::Compact));
        verdicts.insert("igspc." + name, QJsonObject{{"coreDigest", coreDigest}, {"sourceDigest", record.value("manifestDigest")},
                                                     {"error", ""}, {"compatibility", "Playable"}});
    }
    // One registry, generation 0, is written holding 2,001 packages: the core and the 2,000 games.
    QJsonObject registry{{"formatVersion", 1}, {"generation", 0}, {"packages", packages}};
    library.writeRegistry(registry);
    const QJsonObject status{{"formatVersion", 1}, {"games", verdicts}};
    // The verdicts are stored after main has pointed ORVANEL_CONFIG_ROOT into the work folder.
    // They are also kept as compact bytes in g_statusPayload, so BM_Rescan_JsonParse parses the
    // same document.
    FrontendDocumentStore().update("library/support-status", [&](QJsonObject &document) { document = status; });
    g_statusPayload = QJsonDocument(status).toJson(QJsonDocument::Compact);
}

void BM_Prepare_Orvanel(benchmark::State &state)
{
    // Only the last iteration's count survives the loop. If it differs from kReuseGames, the run
    // is marked as an error, so a timing in which games were not reused does not stand as valid.
    qsizetype cached = 0;
    for (auto _ : state) {
        CatalogReuse reuse;
        reuse.prepare("igspc", g_reuseRoot + "/core/bin/runtime", g_reuseRoot + "/core", g_reuseRoot + "/work",
                      g_reuseRoot + "/state", QString(), g_coreDigest);
        cached = reuse.cached.size();
    }
    if (cached != kReuseGames)
        state.SkipWithError("not every game was reused");
    // The reported bytes are iterations × 1,000 × 65,536; 10 iterations, for example, report
    // 655,360,000 bytes. The sha256sum contender reports the same figure, so the two throughputs
    // compare directly.
    state.SetBytesProcessed(state.iterations() * kReuseGames * kManifestBytes);
}

void BM_Prepare_Sha256sum(benchmark::State &state)
{
    for (auto _ : state) {
        // find -print0 with xargs -0 hands all 1,000 manifests to sha256sum, and the hashes are
        // discarded. The start-up of sh, find and xargs falls inside the timed span.
        if (!run("find . -name manifest.json -print0 | xargs -0 sha256sum > /dev/null", g_reuseRoot + "/games"))
            state.SkipWithError("sha256sum failed");
    }
    state.SetBytesProcessed(state.iterations() * kReuseGames * kManifestBytes);
}

void BM_Rescan_Orvanel(benchmark::State &state)
{
    // The registry and the manager are built outside the loop, so only rescan is timed.
    packages::Registry registry(g_libraryRoot);
    if (!registry.error().isEmpty())
        state.SkipWithError(qPrintable(registry.error()));
    CoreManager manager(path("program"), nullptr);
    manager.setRegistry(&registry);
    // The last game must read "Playable", which shows the support-status verdicts were picked up
    // before any timing starts.
    const GameDescriptor *game = manager.findGame("igspc.g1999");
    if (!game || game->compatibility != QLatin1String("Playable"))
        state.SkipWithError("the verdicts were not read");
    for (auto _ : state)
        manager.rescan();
}

void BM_Rescan_JsonParse(benchmark::State &state)
{
    for (auto _ : state) {
        // The file is reopened in every iteration, so reading registry.json is timed together with
        // parsing it. DoNotOptimize keeps both parse results from being discarded.
        QFile file(g_libraryRoot + "/registry.json");
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(QJsonDocument::fromJson(file.readAll()));
        benchmark::DoNotOptimize(QJsonDocument::fromJson(g_statusPayload));
    }
}

// All four benchmarks use wall time, since the sha256sum contender spends its time in child
// processes that the benchmark's own CPU time would not count.
BENCHMARK(BM_Prepare_Orvanel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Prepare_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rescan_Orvanel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rescan_JsonParse)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The QCoreApplication exists before any Qt object is created, and benchmark::Initialize
    // removes its own flags from argv.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // work lives until main returns, which covers every benchmark, and the folder is removed when
    // it goes out of scope.
    QTemporaryDir work;
    g_work = &work;
    // Storage roots of its own: the benchmark never touches the user's settings or cores.
    qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(path("config")));
    qputenv("ORVANEL_CORE_DATA_ROOT", QFile::encodeName(path("cores")));
    prepareReuse();
    prepareLibrary();
    // One untimed pass over the manifests, so both contenders start from a warm page cache.
    run("find . -type f -exec cat {} + > /dev/null", g_reuseRoot + "/games");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
