// Library maintenance and the registry view at their expected sizes, each beside the nearest plain
// tool on the same data in the same run:
//   - verifyPackage of 1 GiB of declared files (four large ones and 10,000 small ones) beside
//     sha256sum over the same files (the page cache is warm for both);
//   - Registry::reload plus one read of `installed` for 1,000 records beside QJsonDocument::fromJson
//     of the same "registry.json"; the former is what the GUI thread spends after each operation.
// Run by hand: bench_library [--benchmark_filter=...]. About 1 GiB of disk while it runs.
#include "packages/library.h"
#include "packages/registry.h"
#include "packages/sha256.h"

#include <benchmark/benchmark.h>

#include "toolprocess.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace orvanel::packages;

using orvanel::benchmarks::runTool;

namespace {

// One binary mebibyte, the unit from which the verification data's sizes are derived.
constexpr qint64 kMiB = 1048576;
constexpr int kLargeFiles = 4;
constexpr int kSmallFiles = 10000;
constexpr qint64 kSmallBytes = 4096;
// Each large file takes an equal share of what the small files leave of 1 GiB: (1073741824 - 10000
// x 4096) / 4 = 258195456 bytes. The declared content is therefore exactly 1 GiB plus the two
// bytes of game.json.
constexpr qint64 kLargeBytes = (1024 * kMiB - kSmallFiles * kSmallBytes) / kLargeFiles;
constexpr int kRegistryRecords = 1000;

// Points at the QTemporaryDir owned by main. It is set before either prepare function runs and
// stays valid until the benchmarks finish.
QTemporaryDir *g_work = nullptr;
QString g_verifyRoot;
QString g_packageDirectory;
QString g_registryRoot;

// Writes a file of the given size and returns its declared record.
QJsonObject writeFile(const QString &directory, const QString &path, qint64 size, quint64 seed)
{
    QDir().mkpath(QFileInfo(directory + '/' + path).path());
    QFile file(directory + '/' + path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    Sha256 hash;
    // The pattern block is at most 8 MiB, so a 4096-byte file is written in one part. Byte i is
    // (seed x 131 + i x 7) >> 3 truncated to a char; for example, seed 1 and i 0 give 16. Each
    // file gets its own seed, so contents differ between files.
    QByteArray piece(int(std::min<qint64>(size, 8 * kMiB)), Qt::Uninitialized);
    for (qsizetype i = 0; i < piece.size(); ++i)
        piece[i] = char((seed * 131 + quint64(i) * 7) >> 3);
    // The block is written repeatedly and the last part is trimmed. For a large file this gives 30
    // full 8 MiB parts plus 6537216 bytes. The hash is fed the same parts that are written, so the
    // declared sha256 describes the file on disk.
    for (qint64 written = 0; written < size; written += piece.size()) {
        const QByteArray part = piece.left(int(std::min<qint64>(piece.size(), size - written)));
        file.write(part);
        hash.add(part);
    }
    return QJsonObject{{"path", path}, {"size", double(size)}, {"sha256", QString::fromLatin1(hash.hexResult())},
                       {"executable", false}};
}

// The record path is relative to the library root. With packageId "game.bench" and directory
// "content" it names the folder that prepareVerification fills.
QJsonObject recordOf(const QJsonObject &manifest, const QString &directoryName)
{
    return QJsonObject{{"manifest", manifest},
                       {"manifestDigest", QString::fromLatin1(Sha256::hex(QJsonDocument(manifest).toJson(QJsonDocument::Compact)))},
                       {"path", "objects/" + manifest["packageId"].toString() + "/" + directoryName},
                       {"installedAt", "2024-05-01T10:00:00Z"}};
}

QJsonObject gameManifest(const QString &name, const QJsonArray &files)
{
    return QJsonObject{{"kind", "game"}, {"formatVersion", 2}, {"packageId", "game." + name}, {"systemId", "igspc"},
                       {"coreId", "orvanel.igspc"}, {"name", "Benchmark game " + name}, {"files", files},
                       {"gameId", "igspc." + name}, {"nativeGameId", name}, {"definition", "game.json"}};
}

// The registry is written through Library itself, with generation 0, after its root has been
// created.
void writeRegistry(const QString &root, const QJsonObject &packages)
{
    const Library library(root, QJsonObject());
    library.ensureRoot();
    QJsonObject registry{{"formatVersion", 1}, {"generation", 0}, {"packages", packages}};
    library.writeRegistry(registry);
}

void prepareVerification()
{
    g_verifyRoot = g_work->filePath("verify-library");
    g_packageDirectory = g_verifyRoot + "/objects/game.bench/content";
    QJsonArray files;
    files.append(writeFile(g_packageDirectory, "game.json", 2, 0));
    for (int i = 0; i < kLargeFiles; ++i)
        files.append(writeFile(g_packageDirectory, QString("large/part%1.bin").arg(i), kLargeBytes, quint64(i) + 1));
    for (int i = 0; i < kSmallFiles; ++i)
        files.append(writeFile(g_packageDirectory, QString("small/%1/file%2.bin").arg(i / 100).arg(i % 100), kSmallBytes,
                               quint64(i) + 100));
    const QJsonObject manifest = gameManifest("bench", files);
    // The manifest is stored beside the content but is not among its own declared files.
    QFile manifestFile(g_packageDirectory + "/manifest.json");
    manifestFile.open(QIODevice::WriteOnly);
    manifestFile.write(QJsonDocument(manifest).toJson(QJsonDocument::Compact));
    manifestFile.close();
    writeRegistry(g_verifyRoot, QJsonObject{{"game.bench", recordOf(manifest, "content")}});
}

void prepareRegistry()
{
    g_registryRoot = g_work->filePath("registry-library");
    // These files are only declared and never written. Every record shares the same two-file list,
    // so reload cost depends on the record count alone.
    const QJsonArray files{QJsonObject{{"path", "game.json"}, {"size", 2},
                                       {"sha256", QString::fromLatin1(Sha256::hex("{}"))}, {"executable", false}},
                           QJsonObject{{"path", "data/disk.bin"}, {"size", 1048576},
                                       {"sha256", QString(64, u'a')}, {"executable", false}}};
    QJsonObject packages;
    for (int i = 0; i < kRegistryRecords; ++i) {
        // Names are zero-padded to four digits, so i = 7 gives "g0007".
        const QString name = QString("g%1").arg(i, 4, 10, QChar(u'0'));
        packages.insert("game." + name, recordOf(gameManifest(name, files), "content"));
    }
    writeRegistry(g_registryRoot, packages);
}


void BM_Verify_Orvanel(benchmark::State &state)
{
    const Library library(g_verifyRoot, QJsonObject());
    qint64 total = 0;
    // The progress callback's second argument is kept as the total. The last value seen,
    // multiplied by the iteration count, becomes the bytes processed.
    for (auto _ : state)
        library.verifyPackage("game.bench", {}, [&](qint64, qint64 all) { total = all; });
    state.SetBytesProcessed(state.iterations() * total);
}

void BM_Verify_Sha256sum(benchmark::State &state)
{
    for (auto _ : state) {
        if (!runTool("sh", {"-c", "find . -type f -print0 | xargs -0 sha256sum > /dev/null"}, {.directory = g_packageDirectory}))
            state.SkipWithError("sha256sum failed");
    }
    // Only the large and small files are counted, matching the declared content rather than every
    // file that find visits.
    state.SetBytesProcessed(state.iterations() * (kLargeFiles * kLargeBytes + kSmallFiles * kSmallBytes));
}

void BM_Registry_ReloadAndInstalled(benchmark::State &state)
{
    // The registry is built once, outside the timed loop, so each iteration measures reload and
    // the read of `installed` only.
    Registry registry(g_registryRoot);
    if (!registry.error().isEmpty())
        state.SkipWithError(qPrintable(registry.error()));
    for (auto _ : state) {
        registry.reload();
        benchmark::DoNotOptimize(registry.installed());
    }
}

void BM_Registry_JsonParse(benchmark::State &state)
{
    for (auto _ : state) {
        // The file is reopened every iteration, so the timing includes the read as well as the
        // parse.
        QFile file(g_registryRoot + "/registry.json");
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(QJsonDocument::fromJson(file.readAll()));
    }
}

// The 1 GiB runs are fixed at three iterations; the registry runs let the benchmark library choose
// their count.
BENCHMARK(BM_Verify_Orvanel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Verify_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Registry_ReloadAndInstalled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Registry_JsonParse)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir work;
    // Must be set before the prepare functions, which build their paths from it. `work` outlives
    // every benchmark and removes the data when main returns.
    g_work = &work;
    prepareVerification();
    prepareRegistry();
    // One untimed pass over the files, so both contenders start from a warm page cache.
    runTool("sh", {"-c", "find . -type f -exec cat {} + > /dev/null"}, {.directory = g_packageDirectory});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
