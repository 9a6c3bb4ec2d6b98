// Measures a folder of 400,000 entries (the most one location's walk takes) through the storage
// overview, beside `du -sB1` on the same folder in the same run. The other locations point at
// empty folders, so the walk of the big one is what is timed. The page cache is warm for both.
// Run by hand: bench_storageoverview [--benchmark_filter=...]. Creating the folder takes a while.
#include "storageoverview.h"

#include <benchmark/benchmark.h>

#include "toolprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

using namespace orvanel;

using orvanel::benchmarks::runTool;

namespace {

constexpr int kFolders = 400;
constexpr int kFilesPerFolder = 999; // with the folders themselves: exactly 400,000 entries

QTemporaryDir *g_work = nullptr;
QString g_tree;

void prepareTree()
{
    g_tree = g_work->filePath("tree");
    for (int folder = 0; folder < kFolders; ++folder) {
        const QString path = QString("%1/d%2").arg(g_tree).arg(folder, 3, 10, QChar(u'0'));
        QDir().mkpath(path);
        const QByteArray base = QFile::encodeName(path);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const QByteArray name = base + "/f" + QByteArray::number(file);
            const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            // Files of a few hundred bytes, as screenshots' thumbnails or small saves would be.
            const QByteArray content(100 + (file % 7) * 100, 'x');
            if (descriptor < 0 || ::write(descriptor, content.constData(), size_t(content.size())) != content.size())
                qFatal("cannot write %s", name.constData());
            ::close(descriptor);
        }
    }
}


void BM_StorageOverview_Refresh(benchmark::State &state)
{
    StorageOverview overview;
    overview.capturesDirectory = g_tree;
    qint64 bytes = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&overview, &StorageOverview::changed, &loop, [&] {
            if (!overview.busy())
                loop.quit();
        });
        overview.refresh();
        loop.exec();
        if (!overview.error().isEmpty())
            state.SkipWithError(qPrintable(overview.error()));
        for (const QVariant &location : overview.locations()) {
            if (location.toMap().value("name") == QLatin1String("Screenshots"))
                bytes = location.toMap().value("bytes").toLongLong();
        }
    }
    state.counters["bytes"] = double(bytes);
}

void BM_Du(benchmark::State &state)
{
    QByteArray output;
    for (auto _ : state) {
        if (!runTool("du", {"-sB1", g_tree}, {.directory = {}, .output = &output}))
            state.SkipWithError("du failed");
    }
    state.counters["bytes"] = output.split('\t').value(0).toDouble();
}

BENCHMARK(BM_StorageOverview_Refresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Du)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir work;
    g_work = &work;
    // Every other location is an empty folder of the benchmark's own.
    for (const char *name : {"ORVANEL_CONFIG_ROOT", "ORVANEL_LIBRARY_ROOT", "ORVANEL_STATE_ROOT", "ORVANEL_CACHE_ROOT"}) {
        const QString folder = work.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
    prepareTree();
    // One untimed pass, so both contenders start from a warm cache.
    runTool("du", {"-sB1", g_tree});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
