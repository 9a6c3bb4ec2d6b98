// The release feed's two reads of large cached data, beside the command-line tools doing the
// same reading on the same files:
//   - the cache reader (what every start and every change of scope runs) on a signed snapshot with
//     256 MiB of banners, hashes and decodes included, against sha256sum of the banner files;
//   - prepare of a core of 1 GiB that is already in the download cache (the snapshot proven again,
//     the file hashed, the package opened, its signature checked and every file decompressed and
//     hashed), against sha256sum plus unzip -t of the same file.
// Run by hand: bench_releasefeed [--benchmark_filter=...]. About 1.5 GiB of disk while it runs.
#include "feed/cachedfeedreader.h"
#include "feed/coredownload.h"
#include "feed/feedcache.h"
#include "feed/publishertrust.h"

#include "packages/manifestsignature.h"
#include "packages/sha256.h"
#include "storage/frontenddocumentstore.h"

#include "packagetestkit.h"
#include "benchcontent.h"
#include "toolprocess.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <optional>
#include <random>

#include <sys/resource.h>

using namespace orvanel;
using orvanel::benchmarks::runTool;
using orvanel::benchmarks::writeContent;

namespace {

// The core holds kContentFiles files of 64 × kMiB each: 16 × 67,108,864 = 1,073,741,824 bytes, the
// 1 GiB of content, before the test kit's own files are added.
constexpr qint64 kMiB = 1048576;
constexpr int kBanners = 13;       // 13 banners of about 19.7 MB: close to the 256 MiB a snapshot may hold
constexpr int kBannerSide = 2560;  // random pixels, so the PNG stays as large as its pixels
constexpr int kContentFiles = 16;  // 16 x 64 MiB of core content

// Shared state built once by prepare() before any benchmark runs. g_keys trusts the one test
// signer, g_cacheFolder and g_bannerFiles locate the snapshot, and g_request and g_core describe
// the cached core package. g_work points at main's temporary folder.
QTemporaryDir *g_work = nullptr;
QJsonObject g_keys;
QString g_cacheFolder;
QStringList g_bannerFiles;
QString g_source;
feed::CoreDownloadRequest g_request;
QString g_core;

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(packages::Sha256::hex(bytes));
}

// Fills a kBannerSide square from a Mersenne Twister seeded with seed, so each banner is the same
// from run to run yet hardly compressible. The top byte is forced to 0xff and only 24 random bits
// are kept, giving 2,560² × 3 = 19,660,800 bytes of colour per banner. Compression level 1 keeps
// encoding quick.
QByteArray noisePng(quint32 seed)
{
    QImage image(kBannerSide, kBannerSide, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random() & 0xffffffu);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(1);
    writer.write(image);
    return bytes;
}

// A signed core package of 1 GiB: the test kit's core files plus 16 files of 64 MiB, zipped by zip.
QJsonObject prepareCore(const testkit::TestSigner &signer)
{
    const QString source = g_work->filePath("core-source");
    const QList<testkit::PackageFile> small = testkit::coreFiles();
    QStringList names{"manifest.json", "manifest.sig.json"};
    // Each test-kit file is written into the source folder, and its path joins names, the list
    // later handed to zip.
    for (const testkit::PackageFile &file : small) {
        testkit::writeFile(source + "/" + file.path, file.content);
        names << file.path;
    }
    QJsonObject manifest = testkit::coreManifest(small);
    manifest["packageId"] = "core.orvanel.igspc";
    QJsonArray files = manifest["files"].toArray();
    for (int i = 0; i < kContentFiles; ++i) {
        const QString path = QString("data/part%1.bin").arg(i, 2, 10, QChar(u'0'));
        // writeContent returns the digest of the content it wrote, which goes straight into the
        // manifest's file list. The size 67,108,864 is stored as a double and is exact.
        const QByteArray digest = writeContent(source + "/" + path, quint64(i), 64 * kMiB);
        files.append(QJsonObject{{"path", path}, {"size", double(64 * kMiB)}, {"sha256", QString::fromLatin1(digest)}});
        names << path;
    }
    manifest["files"] = files;
    const QByteArray bytes = testkit::compact(manifest);
    testkit::writeFile(source + "/manifest.json", bytes);
    // The signature covers coreSignedText of these exact manifest bytes, so the manifest must not
    // be rewritten after this point.
    testkit::writeFile(source + "/manifest.sig.json", signer.signatureDocument("bench-feed", packages::coreSignedText(bytes)));
    g_core = g_work->filePath("core.ocore");
    // zip runs inside source, so the archive entries carry the relative paths listed in names. -X
    // leaves out extra file attributes, and a failure stops the benchmark.
    if (!runTool("zip", QStringList{"-q", "-X", g_core} + names, {.directory = source}))
        qFatal("zip failed");
    // The unpacked copy is deleted once zipped, so about 1 GiB of disk is freed before the cache
    // is built.
    QDir(source).removeRecursively();

    QFile core(g_core);
    core.open(QIODevice::ReadOnly);
    // The archive is hashed from disk with an empty progress callback. The resulting digest
    // becomes the artifact's sha256 and also the file name in the download cache.
    const QByteArray digest = packages::Sha256::hexOfDevice(core, [] {});
    QJsonObject release{{"kind", "core"}, {"name", "IGS PC core"}};
    // These members are copied from the manifest, so the release entry and the package describe
    // the same core.
    for (const char *member : {"packageId", "packageVersion", "coreId", "systemId", "hostRequirements", "protocol",
                               "capabilities", "dataSchemas", "target"})
        release.insert(member, manifest.value(member));
    release.insert("artifact",
                   QJsonObject{{"locations", QJsonArray{QJsonObject{{"name", "primary"}, {"url", "core.ocore"}}}},
                               {"size", double(core.size())},
                               {"sha256", QString::fromLatin1(digest)}});
    return release;
}

void prepare()
{
    // This is set before any store is used, so the publisher state written below lands in the work
    // folder.
    qputenv("ORVANEL_CONFIG_ROOT", g_work->filePath("config").toUtf8());
    const std::optional<testkit::TestSigner> signer = testkit::TestSigner::generate(g_work->path(), 3072, "bench");
    // Without a signer nothing can be signed, so the benchmark stops here.
    if (!signer)
        qFatal("openssl failed");
    // The single trusted key is filed under "bench-feed", the key id used both for the index
    // signature and for the core's manifest signature.
    g_keys = QJsonObject{{"bench-feed", signer->keyEntry("orvanel")}};
    const QJsonObject release = prepareCore(*signer);

    QJsonArray presentation;
    QMap<QString, QByteArray> banners;
    // Seed i makes each of the 13 banners different. The index lists each banner's path, size and
    // digest, matching the bytes later written into the snapshot.
    for (int i = 0; i < kBanners; ++i) {
        const QByteArray png = noisePng(quint32(i));
        const QString path = QString("assets/banner%1.png").arg(i);
        banners.insert(path, png);
        presentation.append(QJsonObject{{"gameId", QString("igspc.game%1").arg(i)},
                                        {"revision", 1},
                                        {"updatedAt", "2026-01-01T00:00:00Z"},
                                        {"locales", QJsonObject{{"en", QJsonObject{{"summary", "A game"}}}}},
                                        {"banner", QJsonObject{{"path", path}, {"size", png.size()}, {"sha256", hex(png)}}}});
    }
    const QJsonObject document{{"format", "orvanel-feed"}, {"formatVersion", 1}, {"feedId", "orvanel"},
                               {"channel", "stable"},      {"revision", 1},      {"updatedAt", "2026-01-01T00:00:00Z"},
                               {"notices", QJsonArray()},  {"presentation", presentation},
                               {"releases", QJsonArray{release}}};
    // These compact bytes are hashed to name the snapshot folder and are also what gets signed, so
    // they are written unchanged.
    const QByteArray index = QJsonDocument(document).toJson(QJsonDocument::Compact);

    g_source = "https://feed.example.invalid/";
    g_cacheFolder = feed::FeedCache::folderFor(g_work->filePath("cache"), "primary/stable");
    const QString snapshot = g_cacheFolder + "/snapshots/" + hex(index);
    testkit::writeFile(snapshot + "/index.json", index);
    testkit::writeFile(snapshot + "/index.signature.json", signer->signatureDocument("bench-feed", index));
    for (auto it = banners.begin(); it != banners.end(); ++it) {
        testkit::writeFile(snapshot + "/" + it.key(), it.value());
        g_bannerFiles << snapshot + "/" + it.key();
    }
    // active.json points at the snapshot. It holds the revision history merged from an empty
    // object, the index digest, the source and authenticated set to true.
    QJsonObject pointer = feed::mergeRevisionHistory(document, QJsonObject());
    pointer.insert("sha256", hex(index));
    pointer.insert("source", g_source);
    pointer.insert("authenticated", true);
    testkit::writeFile(g_cacheFolder + "/active.json", QJsonDocument(pointer).toJson());
    feed::storePublisherState(FrontendDocumentStore(), document);

    const QString downloads = g_work->filePath("cache/downloads");
    QDir().mkpath(downloads);
    // The core moves into downloads as "<sha256>.ocore", named by the artifact's own digest.
    // g_core follows it, so the size figures and the tool benchmarks use the moved file.
    QFile::rename(g_core, downloads + "/" + release["artifact"].toObject()["sha256"].toString() + ".ocore");
    g_core = downloads + "/" + release["artifact"].toObject()["sha256"].toString() + ".ocore";
    // The request ties together the release, the source, the scope, the downloads folder, the
    // snapshot folder and the trusted keys that downloadCorePackage receives.
    g_request.release = release;
    g_request.source = g_source;
    g_request.artifactBase = g_source;
    g_request.scope = "primary/stable";
    g_request.downloadsDirectory = downloads;
    g_request.snapshotDirectory = snapshot;
    g_request.publisherKeys = g_keys;
}

// ru_maxrss is the process's peak resident memory in KiB, so dividing by 1024 gives MiB. It is a
// lifetime peak, so it includes prepare and any benchmark that ran earlier.
void reportMemory(benchmark::State &state)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

// Sums the banner file sizes from disk at every call; the result is used as bytes processed per
// iteration.
qint64 bannerBytes()
{
    qint64 total = 0;
    for (const QString &file : std::as_const(g_bannerFiles))
        total += QFileInfo(file).size();
    return total;
}

void BM_CacheReader_Orvanel(benchmark::State &state)
{
    for (auto _ : state) {
        // Every iteration reads the whole cached snapshot for channel "stable" against g_keys, and
        // fails unless the result is authenticated.
        const feed::CachedFeed cached = feed::readCachedFeed(g_cacheFolder, g_source, "stable", g_keys);
        if (!cached.authenticated)
            state.SkipWithError("the snapshot did not load");
    }
    state.SetBytesProcessed(state.iterations() * bannerBytes());
    reportMemory(state);
}

void BM_CacheReader_Sha256sum(benchmark::State &state)
{
    for (auto _ : state) {
        // One sha256sum process hashes all 13 banner files.
        if (!runTool("sha256sum", g_bannerFiles))
            state.SkipWithError("sha256sum failed");
    }
    state.SetBytesProcessed(state.iterations() * bannerBytes());
}

void BM_PrepareCached_Orvanel(benchmark::State &state)
{
    // One MirrorState is created outside the loop and passed to every call.
    feed::MirrorState mirrors;
    for (auto _ : state) {
        const feed::CoreDownloadOutcome outcome = feed::downloadCorePackage(g_request, mirrors, {}, {});
        if (!outcome.error.isEmpty())
            state.SkipWithError(qPrintable(outcome.error));
    }
    // The reported bytes are iterations × the archive's size on disk, the same figure the tool
    // contender reports.
    state.SetBytesProcessed(state.iterations() * QFileInfo(g_core).size());
    reportMemory(state);
}

void BM_PrepareCached_Sha256sumAndUnzipTest(benchmark::State &state)
{
    for (auto _ : state) {
        // sha256sum hashes the archive, then unzip -tq tests every entry. A failure of either tool
        // marks the run as an error.
        if (!runTool("sha256sum", {g_core}) || !runTool("unzip", {"-tq", g_core}))
            state.SkipWithError("command-line tools failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(g_core).size());
}

// Three iterations each, since every pass reads the full 256 MiB or 1 GiB data set.
BENCHMARK(BM_CacheReader_Orvanel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CacheReader_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PrepareCached_Orvanel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PrepareCached_Sha256sumAndUnzipTest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir work;
    g_work = &work;
    // All data is built once, untimed, after g_work is set and before any benchmark runs.
    prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
