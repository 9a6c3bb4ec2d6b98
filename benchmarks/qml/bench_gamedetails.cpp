// The game pages' two heavy parts, each beside the bare Qt Quick items that do the same work:
// the launch diagnostics page's log preview with 64 KiB of log and 64 KiB of standard error
// against a bare TextEdit of the same text and font; and the details page's screenshot strip
// over twelve 4000 × 3000 JPEGs against a bare row of Images with the same source size. Each
// iteration hands new content over and renders until everything shown is ready.
// Run by hand, in a Release build: bench_gamedetails [--benchmark_filter=...].
#include "backend.h"
#include "qmlbenchmark.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Compares two heavy game-page parts with bare Qt Quick items doing the same work, each timed from
// handing over new content until the frame is read back. Scene builds a QML scene from a byte
// string, with a QML object registered as igsDiagnostics beforehand, and settles it over five
// frames. logPreview passes two fresh 64 KiB texts to the scene's show() and grabs one frame.
// thumbnails alternates between two folders of JPEGs, calls show(), then polls isReady() while
// pumping events and grabbing frames, with a 60-second limit.
Q_IMPORT_QML_PLUGIN(OrvanelPlugin)
Q_IMPORT_QML_PLUGIN(OrvanelStylePlugin)

namespace {

// The window, its content item and the root all take this size, so the strip's 26-pixel margin
// plus 840-pixel width fits in view.
const QSize kSize(1000, 900);

// The page reads its record from this stand-in of the launch diagnostics.
const QByteArray diagnosticsStandIn = R"(
import QtQml
QtObject {
    property int revision: 0
    property bool exporting: false
    property var current: ({})
    function record(game) { return current }
    function copy(game) { return true }
}
)";

// show() replaces current before incrementing revision, so a read prompted by the revision change
// finds the new record; shown is true only while showLog and hasLogPreview both hold.
const QByteArray pageScene = R"(
import QtQuick
import Orvanel
LaunchDiagnosticsPage {
    gameId: "igspc.bench"
    showLog: true
    property bool shown: showLog && hasLogPreview
    function show(log, errors) {
        igsDiagnostics.current = { failed: true, complete: true, summary: "Bench", logTail: log, stderr: errors }
        ++igsDiagnostics.revision
        showLog = true
    }
}
)";

// Both texts go into one plain-text TextEdit, joined by a newline, in the same 12-pixel monospace
// font; shown is always true.
const QByteArray bareTextScene = R"(
import QtQuick
Rectangle {
    property bool shown: true
    function show(log, errors) { edit.text = log + "\n" + errors }
    color: "#F4F6FA"
    TextEdit {
        id: edit
        x: 26; y: 26
        width: parent.width - 64
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        textFormat: TextEdit.PlainText
        font.family: "monospace"
        font.pixelSize: 12
    }
}
)";

// isReady() takes the first child of each thumbnail's content item and is true only if at least
// one exists and all are Image.Ready. show() first assigns an empty gallery, so even the same
// folder arrives as a new value.
const QByteArray stripScene = R"(
import QtQuick
import Orvanel
import Orvanel.Models 1.0
Rectangle {
    id: scene
    property var gallery: ({})
    function isReady() {
        const images = []
        const thumbs = strip.thumbnails.contentItem.children
        for (let i = 0; i < thumbs.length; ++i) {
            const box = thumbs[i].contentItem
            if (box && box.children.length > 0)
                images.push(box.children[0])
        }
        return images.length > 0 && images.every(image => image.status === Image.Ready)
    }
    function show(folder) { gallery = ({}); gallery = ({ directory: folder, prefix: "" }) }
    color: "#F4F6FA"
    GameGalleryModel { id: files; gallery: scene.gallery }
    ScreenshotStrip { id: strip; x: 26; y: 26; width: 840; gallery: scene.gallery; screenshots: files }
}
)";

// isReady() is false while any delegate is missing or not Ready, and false with no delegates.
// sourceSize is twice the 204 x 136 box, and cache: false makes each load decode again.
const QByteArray bareRowScene = R"(
import QtQuick
Rectangle {
    property var files: []
    function isReady() {
        for (let i = 0; i < images.count; ++i)
            if (!images.itemAt(i) || images.itemAt(i).status !== Image.Ready)
                return false
        return images.count > 0
    }
    function show(list) { files = []; files = list }
    color: "#F4F6FA"
    Row {
        x: 26; y: 26
        spacing: 8
        Repeater {
            id: images
            model: files
            Image {
                required property string modelData
                width: 204; height: 136
                source: modelData
                asynchronous: true
                cache: false
                fillMode: Image.PreserveAspectFit
                sourceSize: Qt.size(408, 272)
            }
        }
    }
}
)";

struct Scene {
    // The igsDiagnostics object must be set on the root context before the scene component is
    // created, so the page's bindings find it at creation.
    explicit Scene(const QByteArray &qml)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        diagnostics = std::make_unique<QQmlComponent>(&engine);
        diagnostics->setData(diagnosticsStandIn, QUrl(QStringLiteral("qrc:/bench/Diagnostics.qml")));
        standIn.reset(diagnostics->create());
        engine.rootContext()->setContextProperty(QStringLiteral("igsDiagnostics"), standIn.get());
        window.resize(kSize);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        window.contentItem()->setSize(kSize);
        root->setSize(kSize);
        root->setParentItem(window.contentItem());
        window.show();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            window.grabWindow();
        }
    }

    // Members are destroyed in reverse order: root, then window, then the diagnostics object and
    // its component, and the engine last, after everything it created.
    QQmlEngine engine;
    std::unique_ptr<QQmlComponent> diagnostics;
    std::unique_ptr<QObject> standIn;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

// 64 KiB of log lines, different in every iteration so no layout is reused.
QString logText(const char *prefix, int iteration)
{
    QString text;
    int line = 0;
    // Lines are appended until there are at least 65536 characters, then cut to exactly that. The
    // prefix and iteration appear in every line, so each call yields different text.
    while (text.size() < 64 * 1024)
        text += QStringLiteral("[%1 %2] frame %3 presented in 16.6 ms; audio queue 2048 samples\n")
                    .arg(QLatin1String(prefix)).arg(iteration).arg(line++);
    return text.left(64 * 1024);
}

void logPreview(benchmark::State &state, const QByteArray &qml)
{
    Scene scene(qml);
    int iteration = 0;
    for (auto _ : state) {
        // Only this call and one grabWindow are timed; no extra event turns are taken for the text
        // to lay out.
        QMetaObject::invokeMethod(scene.root.get(), "show", Q_ARG(QVariant, logText("core", iteration)),
                                  Q_ARG(QVariant, logText("stderr", iteration)));
        benchmark::DoNotOptimize(scene.window.grabWindow());
        ++iteration;
    }
}

// Twelve 4000 × 3000 JPEGs in each of two folders, made once for all runs: the iterations
// alternate between them, so every one loads and decodes anew.
QStringList pictureFolders()
{
    // The static directory lives until the process exits, and made ensures the 24 files are
    // written only on the first call.
    static QTemporaryDir folder;
    static bool made = false;
    const QStringList folders{folder.filePath(QStringLiteral("a")), folder.filePath(QStringLiteral("b"))};
    if (!made) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (const QString &path : folders) {
            QDir().mkpath(path);
            for (int i = 0; i < 12; ++i) {
                // Both folders hold the same twelve flat-coloured pictures, with hues 0, 30, …
                // 330; the two-digit names 00 to 11 make name order match index order.
                image.fill(QColor::fromHsv(i * 30, 160, 200));
                image.save(path + QStringLiteral("/shot-%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "JPG", 90);
            }
        }
        made = true;
    }
    return folders;
}

void thumbnails(benchmark::State &state, const QByteArray &qml, bool strip)
{
    const QStringList folders = pictureFolders();
    Scene scene(qml);
    int iteration = 0;
    for (auto _ : state) {
        // iteration 0 uses folder a, 1 uses b, 2 uses a again, and so on.
        const QString folder = folders.at(iteration++ % 2);
        QVariantList files;
        // The files are listed in both modes, so each benchmark pays for the same directory read
        // inside the timed loop.
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
            files << QUrl::fromLocalFile(folder + u'/' + name).toString();
        if (strip)
            QMetaObject::invokeMethod(scene.root.get(), "show", Q_ARG(QVariant, QUrl::fromLocalFile(folder).toString()));
        else
            QMetaObject::invokeMethod(scene.root.get(), "show", Q_ARG(QVariant, files));
        // Until every shown thumbnail has decoded; the strip's folder is read after a short delay.
        QElapsedTimer waited;
        waited.start();
        // Each turn checks isReady(), runs events for at most 5 ms and renders a frame. After
        // 60000 ms the benchmark is marked skipped and the function returns.
        for (;;) {
            if (waited.elapsed() > 60000) {
                state.SkipWithError("the thumbnails did not load");
                return;
            }
            QVariant ready;
            QMetaObject::invokeMethod(scene.root.get(), "isReady", Q_RETURN_ARG(QVariant, ready));
            if (ready.toBool())
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            scene.window.grabWindow();
        }
        // The final read-back is inside the timed iteration, as in logPreview.
        benchmark::DoNotOptimize(scene.window.grabWindow());
    }
}

void BM_LogPreview_DiagnosticsPage(benchmark::State &state) { logPreview(state, pageScene); }
void BM_LogPreview_BareTextEdit(benchmark::State &state) { logPreview(state, bareTextScene); }
void BM_Thumbnails_ScreenshotStrip(benchmark::State &state) { thumbnails(state, stripScene, true); }
void BM_Thumbnails_BareImageRow(benchmark::State &state) { thumbnails(state, bareRowScene, false); }

// Wall-clock time is used because the timed work includes event-loop turns and asynchronous image
// loading.
BENCHMARK(BM_LogPreview_DiagnosticsPage)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogPreview_BareTextEdit)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Thumbnails_ScreenshotStrip)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Thumbnails_BareImageRow)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORVANEL_QML_BENCHMARK_MAIN()
