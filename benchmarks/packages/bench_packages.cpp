// Verifies and extracts a generated 1 GiB package and a 1 GiB AOT bundle, beside the command-line
// tools doing the same work on the same files (sha256sum + unzip -q, sha256sum + tar --zstd -xf).
// Run by hand: bench_packages [--benchmark_filter=...]. The data is generated once per run in a
// temporary folder (about 4 GiB of disk at the peak) and removed afterwards.
#include "packages/aotbundle.h"
#include "packages/archive.h"
#include "packages/sha256.h"

#include <benchmark/benchmark.h>

#include "benchcontent.h"
#include "toolprocess.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace orvanel::packages;

using orvanel::benchmarks::runTool;
using orvanel::benchmarks::writeContent;

namespace {

// Sizes below are in these units: 16 × 64 MiB and 4 × 256 MiB each come to 1 GiB.
constexpr qint64 kMiB = 1048576;
constexpr int kPackageFiles = 16;   // 16 x 64 MiB
constexpr int kBundleEntries = 4;   // 4 x 256 MiB, the largest worker a bundle may hold

// Points at main's temporary folder; all generated data and extraction targets live under it.
QTemporaryDir *g_work = nullptr;
QString g_package;
QString g_addon;
QJsonObject g_bundleIndex;

// True only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Generates sixteen 64 MiB files plus game.json, lists their sizes and digests in the manifest,
// zips them into bench.opkg from inside the source folder so archive paths stay relative, then
// deletes the source to limit peak disk use.
void preparePackage()
{
    const QString source = g_work->filePath("package-source");
    QJsonArray files;
    QStringList names{"manifest.json"};
    for (int i = 0; i < kPackageFiles; ++i) {
        const QString path = QString("data/part%1.bin").arg(i, 2, 10, QChar(u'0'));
        // writeContent returns the digest of what it wrote, and that digest goes into the
        // manifest.
        const QByteArray digest = writeContent(source + "/" + path, quint64(i), 64 * kMiB);
        files.append(QJsonObject{{"path", path}, {"size", double(64 * kMiB)}, {"sha256", QString::fromLatin1(digest)}});
        names << path;
    }
    writeFile(source + "/game.json", "{}");
    files.append(QJsonObject{{"path", "game.json"}, {"size", 2}, {"sha256", QString::fromLatin1(Sha256::hex("{}"))}});
    names << "game.json";
    const QJsonObject manifest{{"kind", "game"}, {"formatVersion", 2}, {"packageId", "bench.game"}, {"systemId", "igspc"},
                               {"coreId", "orvanel.igspc"}, {"name", "Benchmark game"}, {"files", files},
                               {"gameId", "igspc.bench"}, {"nativeGameId", "bench"}, {"definition", "game.json"}};
    writeFile(source + "/manifest.json", QJsonDocument(manifest).toJson(QJsonDocument::Compact));
    g_package = g_work->filePath("bench.opkg");
    // -X leaves out extra file attributes.
    if (!runTool("zip", QStringList{"-q", "-X", g_package} + names, {.directory = source}))
        qFatal("zip failed");
    QDir(source).removeRecursively();
}

// Writes four 256 MiB workers, packs them into a ustar tar, compresses it with zstd using all
// cores and a checksum, and records the blob's digest and both sizes in the index that
// AotBundle::parse reads.
void prepareBundle()
{
    const QString source = g_work->filePath("bundle-source");
    QStringList paths;
    QJsonArray entries;
    for (int i = 0; i < kBundleEntries; ++i) {
        const QString path = QString("payload/linux/worker%1").arg(i);
        const QByteArray digest = writeContent(source + "/" + path, quint64(100 + i), 256 * kMiB);
        paths << path;
        entries.append(QJsonObject{{"id", QString("m%1").arg(i)}, {"path", path}, {"size", double(256 * kMiB)},
                                   {"sha256", QString::fromLatin1(digest)}, {"descriptor", QJsonObject()}});
    }
    const QString tar = g_work->filePath("bundle.tar");
    if (!runTool("tar", QStringList{"--format=ustar", "-cf", tar, "-C", source, "--"} + paths))
        qFatal("tar failed");
    QDir(source).removeRecursively();
    g_addon = g_work->filePath("addon");
    const QString blob = g_addon + "/payload/linux/workers.tar.zst";
    QDir().mkpath(QFileInfo(blob).path());
    if (!runTool("zstd", {"-q", "--check", "-T0", tar, "-o", blob}))
        qFatal("zstd failed");
    // Read before the tar is removed on the next line, since expandedSize needs it.
    const qint64 expanded = QFileInfo(tar).size();
    QFile::remove(tar);
    QFile file(blob);
    file.open(QIODevice::ReadOnly);
    Sha256 hash;
    // Hashed in 8 MiB reads, so the compressed blob is never held whole in memory.
    while (!file.atEnd())
        hash.add(file.read(8 * kMiB));
    file.close();
    g_bundleIndex = QJsonObject{{"format", "orvanel-aot-zstd-tar/1"}, {"windowLog", 27},
                                {"blob", "payload/linux/workers.tar.zst"}, {"compressedSize", double(file.size())},
                                {"compressedSha256", QString::fromLatin1(hash.hexResult())},
                                {"expandedSize", double(expanded)}, {"entries", entries}};
}

// Each iteration extracts into an empty folder; callers run this with timing paused, so deleting
// the last run's output is not measured.
QString freshFolder(const char *name)
{
    const QString folder = g_work->filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// ru_maxrss is in KiB on Linux, so 524288 becomes 512 MiB; it is the peak over the whole process
// life, preparation included.
void reportMemory(benchmark::State &state)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_Package_OrvanelVerifyAndExtract(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshFolder("extract-orvanel");
        state.ResumeTiming();
        Archive archive(g_package, QJsonObject());
        // DoNotOptimize marks the digest as used, so its computation stays in the timed work.
        benchmark::DoNotOptimize(archive.digest({}));
        archive.extract(target, {}, {});
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(g_package).size());
    reportMemory(state);
}

void BM_Package_Sha256sumAndUnzip(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshFolder("extract-unzip");
        state.ResumeTiming();
        if (!runTool("sha256sum", {g_package}) || !runTool("unzip", {"-q", g_package, "-d", target}))
            state.SkipWithError("command-line tools failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(g_package).size());
}

void BM_Bundle_OrvanelVerifyAndExtract(benchmark::State &state)
{
    // Parsed once outside the loop, so parsing is not timed.
    const AotBundle bundle = AotBundle::parse(g_bundleIndex);
    for (auto _ : state) {
        state.PauseTiming();
        const QString cache = freshFolder("cache-orvanel");
        state.ResumeTiming();
        // The whole bundle is decompressed and every file verified; the requested worker is written.
        bundle.extractToCache(g_addon, cache, "m3", {}, {});
    }
    // Throughput is counted over the compressed blob, the same bytes the tar variants count
    // through the file's size.
    state.SetBytesProcessed(state.iterations() * qint64(bundle.compressedSize));
    reportMemory(state);
}

void BM_Bundle_Sha256sumAndTar(benchmark::State &state)
{
    const QString blob = g_addon + "/payload/linux/workers.tar.zst";
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshFolder("extract-tar");
        state.ResumeTiming();
        if (!runTool("sha256sum", {blob}) || !runTool("tar", {"--zstd", "-xf", blob, "-C", target}))
            state.SkipWithError("command-line tools failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(blob).size());
}

// tar writes every worker while the product writes the one it needs; this variant has tar decompress
// and walk the whole archive without writing, the like-for-like floor for the bundle.
void BM_Bundle_Sha256sumAndTarToNull(benchmark::State &state)
{
    const QString blob = g_addon + "/payload/linux/workers.tar.zst";
    for (auto _ : state) {
        // The blob is passed as $0 of the shell; -xOf writes every entry to standard output, which
        // is discarded, so no target folder is needed.
        if (!runTool("sh", {"-c", "sha256sum \"$0\" > /dev/null && tar --zstd -xOf \"$0\" > /dev/null", blob}))
            state.SkipWithError("command-line tools failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(blob).size());
}

BENCHMARK(BM_Package_OrvanelVerifyAndExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Package_Sha256sumAndUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Bundle_OrvanelVerifyAndExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Bundle_Sha256sumAndTar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Bundle_Sha256sumAndTarToNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

// Both data sets are generated before any benchmark runs, and the temporary folder is removed when
// main returns.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir work;
    g_work = &work;
    preparePackage();
    prepareBundle();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
