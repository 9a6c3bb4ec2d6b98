// The library page over 10,000 generated games, off screen at 1360 by 840, every frame rendered
// and read back as the screenshot mode does: scrolling the grid, a burst of widths, the first grid
// frame and typing in the search field (a word every row matches, and digits that leave rows
// scattered over the library). Beside each, in the same run, its reference: a bare GridView of
// the same geometry (reused delegates of a Rectangle and two Texts) over a QStandardItemModel of
// the same rows, and for typing GameFilterModel.search set alone; for the first grid frame also
// the library's card in such a grid view. The browser grid's hold (its
// layout waits 100 ms after a burst of widths, and after it is shown) is idle time: the benchmark
// lets the hold end at once, and measures the layout that ends it.
// Run by hand, in a Release build: bench_librarypage [--benchmark_filter=...]. It works in a
// temporary folder with its own storage roots.
#include "backend.h"
#include "benchlibrary.h"
#include "gamefiltermodel.h"
#include "qmlbenchmark.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <optional>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

Q_IMPORT_QML_PLUGIN(OrvanelPlugin)
Q_IMPORT_QML_PLUGIN(OrvanelStylePlugin)

using namespace orvanel;

namespace {

constexpr int kGames = 10000;
const QSize kSize(1360, 840);

QTemporaryDir *g_work = nullptr;
std::unique_ptr<CoreManager> g_cores;
std::unique_ptr<GameLibraryModel> g_library;
std::unique_ptr<QStandardItemModel> g_rows;

// A grid view with the browser's grid geometry (page margins 26, wheel strip 16, the library's
// card-size step) around the given model and delegate.
QByteArray gridView(const QByteArray &imports, const QByteArray &model, const QByteArray &delegate)
{
    return "import QtQuick\n" + imports + R"(
GridView {
    objectName: "gameGrid"
    x: 26; y: 73
    width: parent ? parent.width - 68 : 1; height: parent ? parent.height - 99 : 1
    readonly property int columns: Math.max(1, Math.floor((width + 16) / 232) + 2 - gameLibraryModel.gridZoomStep)
    // A grid view counts its columns as the whole cells that fit its width: a cell of exactly
    // width / columns may come out a hair too wide and cost a column. Rows of whole pixels, as
    // the browser's.
    cellWidth: Math.floor(width / columns * 1000) / 1000
    cellHeight: Math.round((cellWidth - 16) * 0.75 + 84)
    cacheBuffer: Math.max(0, height)
    reuseItems: true
    clip: true
    // As the browser's grid: no model in list mode.
    model: gameLibraryModel.viewMode === "grid" ? )" + model + R"( : null
    delegate: )" + delegate + "\n}\n";
}

// The bare grid: reused delegates of a Rectangle and two Texts over the plain rows.
const QByteArray bareGrid = gridView({}, "bareRows", R"(Rectangle {
        objectName: "bareCard"
        required property string title
        required property string systemName
        width: GridView.view.cellWidth - 16; height: GridView.view.cellHeight - 16
        radius: 8; color: "#FFFFFF"; border.color: "#E0E5EE"
        Text { x: 12; y: parent.height - 44; width: parent.width - 24; text: title; elide: Text.ElideRight }
        Text { x: 12; y: parent.height - 24; width: parent.width - 24; text: systemName; elide: Text.ElideRight }
    })");

// A second reference for the first grid frame: the library's own card, with its behaviour, as
// the delegate of the same grid view over the library model. What the browser's grid adds to its
// cards (rows held through bursts, the reflow glide) is left out.
const QByteArray cardGrid = gridView("import Orvanel", "gameLibraryModel", R"(GameGridItem {
        width: GridView.view.cellWidth - 16; height: GridView.view.cellHeight - 16
    })");

const QByteArray libraryPage = "import QtQuick\nimport Orvanel\nLibraryPage { anchors.fill: parent }\n";

// One page in its own window and engine.
struct Scene {
    explicit Scene(const QByteArray &qml)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // As the program's window does for its engine: what a view makes ahead of need (the
        // rows of its cache buffer) is made between frames rather than inside the frame that
        // asks for it.
        engine.setIncubationController(window.incubationController());
        engine.rootContext()->setContextProperty(QStringLiteral("gameLibraryModel"), g_library.get());
        engine.rootContext()->setContextProperty(QStringLiteral("bareRows"), g_rows.get());
        window.resize(kSize);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Page.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        // Off screen the window's content item does not follow the window by itself.
        window.contentItem()->setSize(kSize);
        root->setParentItem(window.contentItem());
        window.show();
        frame();
    }

    QQuickItem *find(const char *name) const
    {
        return root->objectName() == QLatin1String(name) ? root.get() : root->findChild<QQuickItem *>(QLatin1String(name));
    }
    QImage frame() { return window.grabWindow(); }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

// The browser's grid holds its layout until its resize timer falls due, 100 ms after the last
// change of width or card size. The wait is idle time: the timer falls due at once here, so that
// the measure holds the layout it applies and not the wait. False when nothing was held.
bool endHold(QQuickItem *grid)
{
    QObject *timer = grid->property("resizeTimer").value<QObject *>();
    if (!timer || !timer->property("running").toBool())
        return false;
    QMetaObject::invokeMethod(timer, "stop");
    QMetaObject::invokeMethod(timer, "triggered");
    return true;
}

// The cards a grid shows: the browser's grid holds rows of cards, the bare grid the cards
// themselves. Only finished delegates count (a view may hold one it is still making).
int shownCards(QQuickItem *grid)
{
    int cards = 0;
    const qreal top = grid->property("contentY").toReal();
    const auto shown = [&](QQuickItem *item, qreal y) {
        return item->isVisible() && y + item->height() > top && y < top + grid->height();
    };
    for (QQuickItem *child : grid->property("contentItem").value<QQuickItem *>()->childItems()) {
        if (child->objectName() == QLatin1String("bareCard") || child->objectName().startsWith(QLatin1String("gameCard:"))) {
            cards += shown(child, child->y()) ? 1 : 0;
        } else if (child->property("slots").isValid() && child->isVisible()) {
            for (QQuickItem *card : child->childItems())
                cards += card->objectName().startsWith(QLatin1String("gameCard:")) && shown(card, child->y() + card->y()) ? 1 : 0;
        }
    }
    return cards;
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// What the event loop does between two frames of a running program: the objects the views let
// go of are deleted. Outside the measured time, for the page and its reference alike. Without
// it every card a grid releases would live on, still connected, until the run ends, and each
// later step would pay for all of them.
void deleteReleased()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void percentiles(benchmark::State &state, std::vector<double> &samples)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
}

// 300 steps of 120 pixels down the grid, a frame each.
void scroll(benchmark::State &state, Scene &scene)
{
    QQuickItem *grid = scene.find("gameGrid");
    settle(300);
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const qreal next = grid->property("contentY").toReal() + 120;
        grid->setProperty("contentY", next + grid->height() < grid->property("contentHeight").toReal() ? next : 0.0);
        benchmark::DoNotOptimize(scene.frame());
        samples.push_back(clock.nsecsElapsed() / 1e6);
        state.PauseTiming();
        deleteReleased();
        state.ResumeTiming();
    }
    percentiles(state, samples);
}

void BM_Scroll_LibraryPage(benchmark::State &state)
{
    g_library->setViewMode(QStringLiteral("grid"));
    g_library->setGridZoomStep(2);
    Scene scene(libraryPage);
    scroll(state, scene);
}

void BM_Scroll_BareGrid(benchmark::State &state)
{
    Scene scene(bareGrid);
    scroll(state, scene);
}

// 40 widths from 1360 down to 1040, a frame after each, then until the held layout is applied.
void widthBurst(benchmark::State &state, const QByteArray &qml, bool held)
{
    g_library->setViewMode(QStringLiteral("grid"));
    int layouts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Scene> scene(std::in_place, qml);
        settle(300);
        QQuickItem *grid = scene->find("gameGrid");
        const int before = grid->property("columns").toInt();
        // Each applied layout of the browser's grid announces itself.
        std::unique_ptr<QSignalSpy> applied;
        if (held)
            applied = std::make_unique<QSignalSpy>(grid, SIGNAL(reflowStarted(bool)));
        state.ResumeTiming();
        for (int step = 0; step < 40; ++step) {
            const int width = 1360 - (320 * step) / 39;
            scene->window.resize(width, kSize.height());
            scene->window.contentItem()->setWidth(width);
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(scene->frame());
        }
        // The browser's grid applies its layout 100 ms after the last change.
        endHold(grid);
        QElapsedTimer wait;
        wait.start();
        while (grid->property("columns").toInt() == before && wait.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        benchmark::DoNotOptimize(scene->frame());
        layouts += applied ? int(applied->count()) : (grid->property("columns").toInt() != before ? 1 : 0);
        state.PauseTiming();
        scene.reset();
        deleteReleased();
        state.ResumeTiming();
    }
    state.counters["layouts_per_burst"] = double(layouts) / double(state.iterations());
}

void BM_WidthBurst_LibraryPage(benchmark::State &state) { widthBurst(state, libraryPage, true); }
void BM_WidthBurst_BareGrid(benchmark::State &state) { widthBurst(state, bareGrid, false); }

// The first frame of the grid at step 0 (the most cards), per card shown. From the list: the page
// exists in list mode, where its grid holds no model, and the measure runs from the switch to
// grid mode, as in the program, whose library page lives for the whole run. From a new page: the
// measure runs from the making of the engine and the page in grid mode, the engine's first use
// of the module's types included. Taking the page down stays outside the measure.
//
// One round runs uncounted first: the first grid a process ever shows also pays for what the
// whole process does once (the font database and its first glyphs, the first images and scene
// graph nodes), and only the first of the two grids measured in a run would pay for it.
void firstFrame(benchmark::State &state, const QByteArray &qml, bool fromList)
{
    g_library->setGridZoomStep(0);
    double cards = 0;
    double totalMs = 0;
    double shownMs = 0;
    // One round: the page is made and taken down outside the measure; a counted round adds the
    // time from the switch (or the making) to the settled grid.
    const auto round = [&](bool counted) {
        g_library->setViewMode(fromList ? QStringLiteral("list") : QStringLiteral("grid"));
        std::optional<Scene> scene;
        if (fromList) {
            scene.emplace(qml);
            settle(50);
            // The library stores the new mode at once; that write is not the grid's work.
            const QSignalBlocker quiet(g_library.get());
            g_library->setViewMode(QStringLiteral("grid"));
        }
        if (counted)
            state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        if (fromList) {
            emit g_library->viewModeChanged();
            benchmark::DoNotOptimize(scene->frame());
        } else {
            scene.emplace(qml);
        }
        QQuickItem *grid = scene->find("gameGrid");
        const double shown = clock.nsecsElapsed() / 1e6;
        // The browser's grid shows its cards at once and settles into its held layout when its
        // hold ends, 100 ms later; that layout is part of its first frame.
        clock.restart();
        if (endHold(grid))
            benchmark::DoNotOptimize(scene->frame());
        const double settled = clock.nsecsElapsed() / 1e6;
        if (counted) {
            state.PauseTiming();
            totalMs += shown + settled;
            shownMs += shown;
        }
        cards = shownCards(grid);
        scene.reset();
        deleteReleased();
    };
    round(false);
    for (auto _ : state) {
        state.PauseTiming();
        round(true);
        state.ResumeTiming();
    }
    state.counters["cards"] = cards;
    state.counters["per_card_ms"] = cards > 0 ? totalMs / double(state.iterations()) / cards : 0;
    // Of which the frame that first shows the cards, before the grid settles.
    state.counters["shown_ms"] = shownMs / double(state.iterations());
    g_library->setGridZoomStep(2);
}

void BM_FirstGridFrame_LibraryPage(benchmark::State &state) { firstFrame(state, libraryPage, true); }
void BM_FirstGridFrame_BareGrid(benchmark::State &state) { firstFrame(state, bareGrid, true); }
void BM_FirstGridFrame_CardGrid(benchmark::State &state) { firstFrame(state, cardGrid, true); }
void BM_NewPageGridFrame_LibraryPage(benchmark::State &state) { firstFrame(state, libraryPage, false); }
void BM_NewPageGridFrame_BareGrid(benchmark::State &state) { firstFrame(state, bareGrid, false); }

// What is typed, one key at a time, and then erased again: "stage", which every row matches
// (the rows stay, only the count and the field change), and "12", which leaves some rows
// scattered over the whole library (rows leave and come back at each keystroke).
const QString kEveryRow = QStringLiteral("stage");
const QString kScattered = QStringLiteral("12");

// The key of a lower-case letter or a digit.
int keyOf(QChar typed)
{
    return typed.isDigit() ? Qt::Key_0 + typed.digitValue() : Qt::Key_A + (typed.unicode() - 'a');
}

void keystrokes(benchmark::State &state, const QString &typed)
{
    g_library->setViewMode(QStringLiteral("list"));
    Scene scene(libraryPage);
    QQuickItem *field = scene.find("librarySearch");
    field->forceActiveFocus();
    QObject *games = scene.root->property("games").value<QObject *>();
    qsizetype next = 0;
    double keyMs = 0;
    double frameMs = 0;
    for (auto _ : state) {
        const bool erase = next >= typed.size();
        const int key = erase ? Qt::Key_Backspace : keyOf(typed[next]);
        const QString text = erase ? QString() : QString(typed[next]);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::sendEvent(&scene.window, &press);
        QCoreApplication::sendEvent(&scene.window, &release);
        // The filter has counted again inside the key press; the frame shows the new rows.
        benchmark::DoNotOptimize(games->property("count").toInt());
        keyMs += clock.nsecsElapsed() / 1e6;
        clock.restart();
        benchmark::DoNotOptimize(scene.frame());
        frameMs += clock.nsecsElapsed() / 1e6;
        state.PauseTiming();
        deleteReleased();
        state.ResumeTiming();
        next = (next + 1) % (2 * typed.size());
    }
    // Where the time goes: the key press with the filter, and the frame after it.
    state.counters["key_ms"] = keyMs / double(state.iterations());
    state.counters["frame_ms"] = frameMs / double(state.iterations());
}

void modelAlone(benchmark::State &state, const QString &typed)
{
    GameFilterModel filter;
    filter.setLibrary(g_library.get());
    qsizetype next = 0;
    for (auto _ : state) {
        const qsizetype length = next < typed.size() ? next + 1 : 2 * typed.size() - next - 1;
        filter.setSearch(typed.left(length));
        benchmark::DoNotOptimize(filter.count());
        next = (next + 1) % (2 * typed.size());
    }
}

void BM_Keystroke_LibraryPage(benchmark::State &state) { keystrokes(state, kEveryRow); }
void BM_Keystroke_ModelAlone(benchmark::State &state) { modelAlone(state, kEveryRow); }
void BM_KeystrokeScattered_LibraryPage(benchmark::State &state) { keystrokes(state, kScattered); }
void BM_KeystrokeScattered_ModelAlone(benchmark::State &state) { modelAlone(state, kScattered); }

BENCHMARK(BM_Scroll_LibraryPage)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scroll_BareGrid)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WidthBurst_LibraryPage)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WidthBurst_BareGrid)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstGridFrame_LibraryPage)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstGridFrame_BareGrid)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstGridFrame_CardGrid)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NewPageGridFrame_LibraryPage)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NewPageGridFrame_BareGrid)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Keystroke_LibraryPage)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Keystroke_ModelAlone)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeystrokeScattered_LibraryPage)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeystrokeScattered_ModelAlone)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Every frame is read back into a new picture of 4.5 MB. Freed memory stays with the
    // process, as in a program that has run for a while: without this, what one page frees in
    // its set-up or its taking down (outside the measure) may be handed back to the system, and
    // the next frame's read-back pays for fresh pages, depending on what the page before it
    // freed rather than on the frame.
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
    QTemporaryDir work;
    g_work = &work;
    const auto setUp = [&work] {
        startup::Backend::registerQmlTypes();
        benchlibrary::prepare(work, kGames, g_cores, g_library);
        g_rows = std::make_unique<QStandardItemModel>();
        g_rows->setItemRoleNames({{Qt::UserRole + 1, "title"}, {Qt::UserRole + 2, "systemName"}});
        for (int row = 0; row < g_library->rowCount(); ++row) {
            const QModelIndex index = g_library->index(row);
            auto *item = new QStandardItem;
            item->setData(index.data(GameLibraryModel::TitleRole), Qt::UserRole + 1);
            item->setData(index.data(GameLibraryModel::SystemNameRole), Qt::UserRole + 2);
            g_rows->appendRow(item);
        }
    };
    const auto tearDown = [] {
        g_rows.reset();
        g_library.reset();
        g_cores.reset();
    };
    return qmlbenchmark::run(argc, argv, setUp, tearDown);
}
