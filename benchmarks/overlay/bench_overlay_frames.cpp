// One overlay frame after a scene change, through the software scene graph:
//   BM_OverlayFrame      the controller's tick: a scene change, render and publishFrame (the
//                        frame converted to straight RGBA and copied into a free overlay slot);
//                        arguments: viewport width, height and scale in thousandths on a page
//                        other than "home": 1024 x 604 at 2000 is a 1920 x 1080-pixel frame
//   BM_BareRender        the floor: a bare QQuickRenderControl render of the same scene into an
//                        image of the same size, and one memcpy of that size
// The scene is the real overlay scene; each change repaints all of it. The core's side frees the
// slot after each frame, which costs one store.

#include "gamecoreprobe.h"
#include "inputbindingmodel.h"
#include "overlay_surface.h"
#include "overlaycontroller.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <cstring>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvanelPlugin)

using namespace orvanel;

namespace {

const QUrl kScene(QStringLiteral("qrc:/qt/qml/Orvanel/ui/overlay/GameOverlay.qml"));
const QColor kColours[2] = {QColor(0x1D, 0x29, 0x3A), QColor(0x25, 0x33, 0x48)};

QQuickItem *sceneRoot()
{
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window)) {
            for (QQuickItem *item : quick->contentItem()->childItems()) {
                if (item->objectName() == QLatin1String("gameOverlay"))
                    return item;
            }
        }
    }
    return nullptr;
}

void BM_OverlayFrame(benchmark::State &state)
{
    QTemporaryDir folder;
    GameCoreClient client;
    GameCoreClientProbe probe{client};
    probe.stateText() = QStringLiteral("Running");
    const std::string path = folder.filePath(QStringLiteral("overlay.surface")).toStdString();
    harlix::overlay_surface core;
    if (!probe.overlaySurface().open(path, true) || !core.open(path, false)) {
        state.SkipWithError("no overlay file");
        return;
    }
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    InputBindingModel model;
    OverlayController controller(&engine, &model, &client, nullptr);
    controller.setTicking(false);
    namespace header = harlix::overlay_header;
    core.store(header::surface_width, quint32(state.range(0)));
    core.store(header::surface_height, quint32(state.range(1)));
    core.store(header::scale_milli, quint32(state.range(2)));
    core.store(header::overlay_generation, 1);
    core.store(header::overlay_requested, 1);
    controller.tick();
    QQuickItem *root = sceneRoot();
    if (!controller.active() || !root) {
        state.SkipWithError("no overlay");
        return;
    }
    root->setProperty("page", QStringLiteral("input"));
    const std::size_t slot = harlix::overlay_layout::overlay_slot(0);
    core.store(slot, 0);
    controller.tick();
    core.store(slot, 0);
    int turn = 0;
    for (auto _ : state) {
        root->setProperty("color", kColours[++turn % 2]);
        controller.tick();
        core.store(slot, 0);
    }
    state.counters["width"] = controller.lastFrame.width();
    state.counters["height"] = controller.lastFrame.height();
    state.counters["longestMs"] = double(controller.longestRenderMs);
}

void BM_BareRender(benchmark::State &state)
{
    const QSize logical(int(state.range(0)), int(state.range(1)));
    const double scale = double(state.range(2)) / 1000.0;
    const QSize pixels(int(logical.width() * scale), int(logical.height() * scale));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject host;
    QQmlContext context(engine.rootContext());
    context.setContextProperty(QStringLiteral("overlayHost"), &host);
    QQuickRenderControl control;
    QQuickWindow window(&control);
    window.setColor(Qt::transparent);
    window.setGeometry(0, 0, logical.width(), logical.height());
    QQmlComponent component(&engine, kScene);
    auto *root = qobject_cast<QQuickItem *>(component.create(&context));
    if (!root) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    root->setParentItem(window.contentItem());
    root->setProperty("page", QStringLiteral("input"));
    root->setSize(logical);
    window.contentItem()->setSize(logical);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QQuickRenderTarget target = QQuickRenderTarget::fromPaintDevice(&image);
    target.setDevicePixelRatio(scale);
    window.setRenderTarget(target);
    std::vector<unsigned char> copy(std::size_t(image.sizeInBytes()));
    int turn = 0;
    for (auto _ : state) {
        root->setProperty("color", kColours[++turn % 2]);
        control.polishItems();
        control.sync();
        control.render();
        std::memcpy(copy.data(), image.constBits(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
    delete root;
    state.counters["width"] = pixels.width();
    state.counters["height"] = pixels.height();
}

} // namespace

// Viewport 1024 x 604 at scale 2: a panel of 960 x 540 units, 1920 x 1080 pixels.
BENCHMARK(BM_OverlayFrame)->Args({1024, 604, 2000})->Args({1920, 1080, 1000})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRender)->Args({960, 540, 2000})->Args({1100, 800, 1000})->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The overlay's software path, off screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
