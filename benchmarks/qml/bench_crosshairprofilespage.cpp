// The crosshair profiles page over a library of 100 custom profiles, each a 512 x 512 PNG: the
// GUI thread's time from one library change (the revision moves, the grid's model is read again)
// until every tile's image is ready, in a window large enough to hold every tile. The floor, in
// the same run, is 100 direct previewImage calls on the same profiles; the goal is within 1.3x.
// Run by hand: bench_crosshairprofilespage [--benchmark_filter=...].
#include "backend.h"
#include "crosshairprofiles.h"
#include "qmlbenchmark.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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

constexpr int kProfiles = 100;
constexpr int kSide = 512;

// A ring and a cross in a colour of its own, on a transparent square.
QByteArray crosshairPng(int index)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromHsv(index * 37 % 360, 200, 255), 18));
    painter.drawEllipse(QRectF(64, 64, kSide - 128, kSide - 128));
    painter.drawLine(kSide / 2, 16, kSide / 2, kSide - 16);
    painter.drawLine(16, kSide / 2, kSide - 16, kSide / 2);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The library with its 100 imported profiles, made once for the whole run.
struct Library {
    Library()
    {
        profiles = std::make_unique<orvanel::CrosshairProfiles>(nullptr, folder.filePath(QStringLiteral("state")),
                                                                folder.filePath(QStringLiteral("config/orvanel.db")));
        for (int i = 0; i < kProfiles; ++i) {
            const QString path = folder.filePath(QStringLiteral("crosshair-%1.png").arg(i));
            QFile file(path);
            const QByteArray png = crosshairPng(i);
            if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
                qFatal("cannot write %s", qPrintable(path));
            file.close();
            if (profiles->importPng(QUrl::fromLocalFile(path), QStringLiteral("Crosshair %1").arg(i)).isEmpty())
                qFatal("import failed: %s", qPrintable(profiles->error()));
        }
        for (const QVariant &profile : profiles->profiles()) {
            if (!profile.toMap().value(QStringLiteral("builtin")).toBool())
                custom.append(profile.toMap());
        }
        if (custom.size() != kProfiles)
            qFatal("expected %d custom profiles, found %d", kProfiles, int(custom.size()));
    }

    QTemporaryDir folder;
    std::unique_ptr<orvanel::CrosshairProfiles> profiles;
    QList<QVariantMap> custom;
};

Library &library()
{
    static Library instance;
    return instance;
}

struct Page {
    Page()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.rootContext()->setContextProperty(QStringLiteral("crosshairProfiles"), library().profiles.get());
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Orvanel\nCrosshairProfilesPage {}", QUrl());
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        // Ten tiles a row, every row in view: each profile has a tile.
        window.resize(1900, 2200);
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        window.show();
        grid = root->findChild<QQuickItem *>(QStringLiteral("crosshairProfileGrid"));
        waitForImages();
    }

    // Images settled on the tiles that exist: ready, or without a source ("No crosshair" has no
    // image). The grid makes one tile per profile here; tiles of the model before the change
    // count until they are deleted.
    int readyImages(int *images = nullptr) const
    {
        // Delegates hang in the visual tree only.
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending{grid};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            if (item->objectName() == QLatin1String("renderedCrosshair"))
                found.append(item);
            pending.append(item->childItems());
        }
        int ready = 0;
        for (QQuickItem *image : found) {
            const bool empty = image->property("source").toUrl().isEmpty();
            ready += empty || image->property("status").toInt() == 1 /* Image.Ready */ ? 1 : 0;
        }
        if (images)
            *images = int(found.size());
        return ready;
    }

    void waitForImages()
    {
        for (int turn = 0;; ++turn) {
            QMetaObject::invokeMethod(grid, "forceLayout");
            const int expected = grid->property("count").toInt();
            int images = 0;
            if (readyImages(&images) == expected && images == expected)
                return;
            if (turn > 100000)
                qFatal("tiles never showed their images: %d tiles, %d images, %d settled, grid %gx%g", expected, images,
                       readyImages(), grid->width(), grid->height());
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QQuickItem *grid = nullptr;
};

void BM_Floor_DirectPreviewImages(benchmark::State &state)
{
    const Library &shared = library();
    for (auto _ : state) {
        qsizetype bytes = 0;
        for (const QVariantMap &profile : shared.custom)
            bytes += shared.profiles->previewImage(profile, 1).toString().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["images"] = double(shared.custom.size());
}

void BM_Page_LibraryChangeToAllImages(benchmark::State &state)
{
    Page page;
    for (auto _ : state) {
        library().profiles->refresh();
        page.waitForImages();
    }
    state.counters["tiles"] = page.grid->property("count").toDouble();
    state.counters["ready"] = double(page.readyImages());
}

BENCHMARK(BM_Floor_DirectPreviewImages)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Page_LibraryChangeToAllImages)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    return qmlbenchmark::run(argc, argv, [] {
        orvanel::startup::Backend::registerQmlTypes();
        library();
    });
}
