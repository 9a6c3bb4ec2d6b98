// The heavy steps of an application update beside the command-line tools doing the same work on
// the same disk: verifying a downloaded 1 GiB package (sha256sum), the updater's start-up with that
// package waiting for the restart (it verifies the package on the GUI thread before the window can
// appear; test builds only, which can hand it a fake framework and keys made for the run), and the
// update helper's install of a 200 MiB package (unzip -q). Run by hand: bench_update
// [--benchmark_filter=...]. The data is generated once per run in a temporary folder (about 2 GiB
// at the peak) and removed afterwards.
#include "appreleaseindex.h"
#include "packages/sha256.h"
#include "platform/versionmanifest.h"
#include "updatehelper/packageinstall.h"

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
#include "storage/frontenddocumentstore.h"
#include "appupdater.h"
#include "authenticatedupdatecache.h"
#include "fakeupdatemanager.h"
#include "updatepreferences.h"
#include "updatetestsupport.h"
#endif

#include <benchmark/benchmark.h>

#include "benchcontent.h"
#include "toolprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace orvanel;

using orvanel::benchmarks::runTool;
using orvanel::benchmarks::writeContent;

namespace {

constexpr qint64 kMiB = 1048576;
constexpr qint64 kDownloadBytes = 1024 * kMiB;
constexpr int kLargeFiles = 20;     // 20 x 8 MiB of libraries and data
constexpr int kSmallFiles = 1500;   // and many small files (QML, translations, plugins)

QTemporaryDir *g_work = nullptr;
QString g_download;
QByteArray g_downloadDigest;
QString g_package;
QByteArray g_packageDigest;

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return packages::Sha256::hexOfDevice(file, {});
}

void prepareDownload()
{
    // Where the updater's framework keeps its packages, below the cache root of the run.
    g_download = g_work->filePath("cache/app-packages/Orvanel-2.0.0-full.nupkg");
    g_downloadDigest = writeContent(g_download, 7, kDownloadBytes);
}

void preparePackage()
{
    const QString source = g_work->filePath("application");
    for (int i = 0; i < kLargeFiles; ++i)
        writeContent(source + QString("/lib/libpart%1.so").arg(i), quint64(100 + i), 8 * kMiB);
    for (int i = 0; i < kSmallFiles; ++i)
        writeContent(source + QString("/qml/module%1/file%2.qml").arg(i / 50).arg(i), quint64(1000 + i), 24 * 1024);
    QFile manifest(source + "/sq.version");
    manifest.open(QIODevice::WriteOnly);
    manifest.write(platform::versionManifestBytes({"Orvanel", "2.0.0", "orvanel"}));
    manifest.close();
    g_package = g_work->filePath("install.nupkg");
    QProcess zip;
    zip.setWorkingDirectory(source);
    zip.start("zip", {"-q", "-r", "-X", g_package, "."});
    if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
        qFatal("zip failed");
    QDir(source).removeRecursively();
    g_packageDigest = digestOf(g_package);
}

QString freshFolder(const char *name)
{
    const QString folder = g_work->filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

void BM_Verify_OrvanelPackage(benchmark::State &state)
{
    const QJsonObject signedAsset{{"Size", double(kDownloadBytes)}, {"SHA256", QString::fromLatin1(g_downloadDigest)}};
    for (auto _ : state)
        verifyDownloadedPackage(g_download, signedAsset, {});
    state.SetBytesProcessed(state.iterations() * kDownloadBytes);
}

void BM_Verify_Sha256sum(benchmark::State &state)
{
    for (auto _ : state) {
        if (!runTool("sha256sum", {g_download}))
            state.SkipWithError("sha256sum failed");
    }
    state.SetBytesProcessed(state.iterations() * kDownloadBytes);
}

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
updatetest::Publisher *g_publisher = nullptr;
std::shared_ptr<testkit::FakeUpdaterScript> g_script;

// The downloaded package waits for the restart, as a download leaves it: the framework reports it
// pending, the signed index is in the authenticated cache and "updates/app" records both.
void preparePendingUpdate()
{
    qputenv("ORVANEL_CONFIG_ROOT", g_work->filePath("config").toUtf8());
    qputenv("ORVANEL_CACHE_ROOT", g_work->filePath("cache").toUtf8());
    const QString source = g_work->filePath("source");
    qputenv("ORVANEL_APP_UPDATE_SOURCE", source.toUtf8());
    const QString installation = g_work->filePath("installation");
    QDir().mkpath(installation + "/current");
    testkit::writeFile(installation + "/.portable", {});
    testkit::writeFile(installation + "/Update", "#!/bin/sh\n");
    QFile::setPermissions(installation + "/Update", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    testkit::writeFile(installation + "/current/sq.version", platform::versionManifestBytes({"Orvanel", "1.0.0", "orvanel"}));
    testkit::writeFile(installation + "/current/orvanel", "program");

    static QTemporaryDir keys;
    static updatetest::Publisher publisher;
    if (!publisher.generate(keys.path()))
        qFatal("openssl could not make a key");
    g_publisher = &publisher;
    const QJsonObject entry = updatetest::fullAsset("2.0.0", kDownloadBytes, QString::fromLatin1(g_downloadDigest));
    const QByteArray index = updatetest::bytesOf(updatetest::indexOf({entry}));
    const QString digest = QString::fromLatin1(packages::Sha256::hex(index));
    const QDir cached(authenticatedIndexFolder("github/stable", digest));
    saveAuthenticatedIndex(cached.filePath("index.json"), index);
    saveAuthenticatedIndex(cached.filePath("signature.json"), publisher.sign(index));
    FrontendDocumentStore().update("updates/app", [&](QJsonObject &document) {
        document["pendingScope"] = "github/stable";
        document["pendingSource"] = source;
        document["pendingVersion"] = "2.0.0";
        document["pendingIndexHash"] = digest;
    });
    g_script = std::make_shared<testkit::FakeUpdaterScript>();
    platform::UpdaterAsset pending = platform::assetFromJson(entry);
    pending.sha1 = pending.notesHtml = QStringLiteral("");
    g_script->currentVersion = "1.0.0";
    g_script->pendingAsset = pending;
}

// The stall the GUI thread sees at start-up with a 1 GiB update waiting: the updater's
// constructor, which proves the package against the cached signed index before anything shows.
void BM_Verify_UpdaterStartup(benchmark::State &state)
{
    AppUpdaterSetup setup;
    setup.framework = testkit::fakeUpdaterFramework(g_script);
    setup.trustedKeys = g_publisher->keys();
    setup.applicationDirectory = g_work->filePath("installation/current");
    setup.applicationFile = g_work->filePath("installation/current/orvanel");
    setup.applicationVersion = "1.0.0";
    for (auto _ : state) {
        const AppUpdater updater(setup);
        if (!updater.downloaded())
            state.SkipWithError(qPrintable(updater.error()));
    }
    state.SetBytesProcessed(state.iterations() * kDownloadBytes);
}
#endif

// What the application waits for before it starts again: verify, extract beside "current", flush
// to disk, exchange. The old folder is removed afterwards, while the application starts; that is
// timed on its own.
void BM_Install_OrvanelHelper(benchmark::State &state)
{
    const QString root = freshFolder("installation");
    QDir().mkpath(root + "/current");
    for (auto _ : state) {
        updatehelper::installPackage({root, g_package, g_packageDigest, QFileInfo(g_package).size(), "2.0.0"});
        state.PauseTiming();
        updatehelper::removeStaging(root);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(g_package).size());
}

void BM_Install_OrvanelHelperRemovesOldFolder(benchmark::State &state)
{
    const QString root = freshFolder("installation");
    QDir().mkpath(root + "/current");
    for (auto _ : state) {
        state.PauseTiming();
        updatehelper::installPackage({root, g_package, g_packageDigest, QFileInfo(g_package).size(), "2.0.0"});
        state.ResumeTiming();
        updatehelper::removeStaging(root);
    }
}

void BM_Install_Unzip(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshFolder("unzipped");
        state.ResumeTiming();
        if (!runTool("unzip", {"-q", g_package, "-d", target}))
            state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(g_package).size());
}

// The same, made as durable as the helper's install (which flushes before it exchanges).
void BM_Install_UnzipAndSync(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshFolder("unzipped");
        state.ResumeTiming();
        if (!runTool("unzip", {"-q", g_package, "-d", target}) || !runTool("sync", {"-f", target}))
            state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(g_package).size());
}

BENCHMARK(BM_Verify_OrvanelPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Verify_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
BENCHMARK(BM_Verify_UpdaterStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
#endif
BENCHMARK(BM_Install_OrvanelHelper)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Install_OrvanelHelperRemovesOldFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Install_Unzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Install_UnzipAndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir work;
    g_work = &work;
    prepareDownload();
#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
    preparePendingUpdate();
#endif
    preparePackage();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
