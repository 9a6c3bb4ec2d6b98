// The screenshot library page over a capture folder of 5,000 small pictures: from becoming
// visible (rescan, model reset) to the grid's first layout, and one search keystroke (a model
// reset under the new filter and the grid's relayout). The floor, in the same run, is a plain
// QDir listing of the folder with every file's QFileInfo read.
// Run by hand, in a Release build: bench_screenshotlibrary [--benchmark_filter=...].
#include "backend.h"
#include "qmlbenchmark.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(OrvanelPlugin)
Q_IMPORT_QML_PLUGIN(OrvanelStylePlugin)

namespace {

constexpr int kPictures = 5000;

// The capture folder, written once for the whole run.
const QTemporaryDir &captures()
{
    static QTemporaryDir folder;
    static const bool written = [] {
        QImage image(16, 10, QImage::Format_RGB32);
        image.fill(QColor(0x40, 0x70, 0xa0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        for (int i = 0; i < kPictures; ++i) {
            QFile file(folder.filePath(QStringLiteral("igs-raw-%1.png").arg(i, 5, 10, QLatin1Char('0'))));
            if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
                return false;
        }
        return true;
    }();
    if (!written)
        qFatal("cannot write the capture folder");
    return folder;
}

struct Page {
    Page()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent stand(&engine);
        stand.setData("import QtQml\nQtObject { property string captureDirectory }", QUrl());
        settings.reset(stand.create());
        settings->setProperty("captureDirectory", captures().path());
        engine.rootContext()->setContextProperty(QStringLiteral("settingsModel"), settings.get());
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Orvanel\nScreenshotLibraryPage { visible: false }", QUrl());
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        window.resize(1360, 840);
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        window.show();
        grid = root->findChild<QQuickItem *>(QStringLiteral("screenshotLibraryGrid"));
        search = root->findChild<QQuickItem *>(QStringLiteral("screenshotLibrarySearch"));
    }

    // Rescans on becoming visible; the grid then lays out the new rows.
    void show()
    {
        root->setVisible(true);
        QMetaObject::invokeMethod(grid, "forceLayout");
    }

    QQmlEngine engine;
    // Holds the one property the page reads of the settings model.
    std::unique_ptr<QObject> settings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QQuickItem *grid = nullptr;
    QQuickItem *search = nullptr;
};

void BM_Floor_DirectoryListing(benchmark::State &state)
{
    const QString path = captures().path();
    for (auto _ : state) {
        qint64 bytes = 0;
        const QFileInfoList files = QDir(path).entryInfoList(QDir::Files);
        for (const QFileInfo &info : files)
            bytes += info.size() + info.lastModified().toMSecsSinceEpoch() % 2;
        benchmark::DoNotOptimize(bytes);
        state.counters["files"] = double(files.size());
    }
}

void BM_Page_BecomesVisible(benchmark::State &state)
{
    Page page;
    for (auto _ : state) {
        state.PauseTiming();
        page.root->setVisible(false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        page.show();
    }
    state.counters["rows"] = page.grid->property("count").toDouble();
}

void BM_Page_SearchKeystroke(benchmark::State &state)
{
    Page page;
    page.show();
    QCoreApplication::processEvents();
    int keystroke = 0;
    for (auto _ : state) {
        // Alternating texts: every keystroke is a new filter, never the current one.
        page.search->setProperty("text", keystroke++ % 2 ? QStringLiteral("raw-0") : QStringLiteral("raw-1"));
        QMetaObject::invokeMethod(page.grid, "forceLayout");
    }
    state.counters["rows"] = page.grid->property("count").toDouble();
}

BENCHMARK(BM_Floor_DirectoryListing)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Page_BecomesVisible)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Page_SearchKeystroke)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORVANEL_QML_BENCHMARK_MAIN()
