// One keystroke of the game browser's search: GameFilterModel::setSearch until countChanged,
// over a GameLibraryModel of 10,000 generated games in families of one to three, fed to a folder
// core through the core manager's useNativeSystem. Beside it, in the same run, a bare
// QSortFilterProxyModel over a QStandardItemModel holding the same rows' search texts, with a
// case-insensitive fixed-string filter.
// Run by hand, in a Release build: bench_gamefilter [--benchmark_filter=...]. It works in a
// temporary folder with its own storage roots.
#include "benchlibrary.h"
#include "coremanager.h"
#include "gamefiltermodel.h"
#include "gamelibrarymodel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <memory>

using namespace orvanel;

namespace {

constexpr int kGames = 10000;

QTemporaryDir *g_work = nullptr;
std::unique_ptr<CoreManager> g_cores;
std::unique_ptr<GameLibraryModel> g_library;

// What a user types, one keystroke at a time, again and again: short prefixes that match many
// rows, longer ones that match few.
const QStringList &keystrokes()
{
    static const QStringList typed = [] {
        QStringList texts;
        for (const QString &word : {QStringLiteral("stage 4"), QStringLiteral("japan"), QStringLiteral("bench.g12")}) {
            for (int length = 1; length <= word.size(); ++length)
                texts << word.left(length);
        }
        return texts;
    }();
    return typed;
}

void prepareLibrary()
{
    benchlibrary::prepare(*g_work, kGames, g_cores, g_library);
}

void BM_Keystroke_GameFilterModel(benchmark::State &state)
{
    GameFilterModel filter;
    filter.setLibrary(g_library.get());
    int counted = 0;
    QObject::connect(&filter, &GameFilterModel::countChanged, [&] { counted = filter.count(); });
    qsizetype next = 0;
    for (auto _ : state) {
        filter.setSearch(keystrokes()[next]);
        benchmark::DoNotOptimize(counted);
        next = (next + 1) % keystrokes().size();
    }
    state.counters["rows"] = g_library->rowCount();
}

void BM_Keystroke_BareProxy(benchmark::State &state)
{
    // The same rows with the same search texts, filtered the plainest way Qt offers.
    QStandardItemModel rows;
    for (int row = 0; row < g_library->rowCount(); ++row) {
        const QModelIndex index = g_library->index(row);
        rows.appendRow(new QStandardItem(index.data(GameLibraryModel::SearchTitleRole).toString() + u' '
                                         + index.data(GameLibraryModel::SystemNameRole).toString()));
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&rows);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    qsizetype next = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString(keystrokes()[next]);
        benchmark::DoNotOptimize(proxy.rowCount());
        next = (next + 1) % keystrokes().size();
    }
    state.counters["rows"] = rows.rowCount();
}

BENCHMARK(BM_Keystroke_GameFilterModel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Keystroke_BareProxy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir work;
    g_work = &work;
    prepareLibrary();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_library.reset();
    g_cores.reset();
    return 0;
}
