// One repaint of the binding editor's cabinet panel: PmCabinetArt::paint with a live value on
// every zone (changing each time, as live input does), a selection and a pressed control, beside
// QSvgRenderer::render of the same drawing into an image of the same size. The panel is drawn at
// twice its drawing's size, as on a high-density display.
// Run by hand, in a Release build: bench_cabinetart [--benchmark_filter=...].
#include "cabinetfamily.h"
#include "inputartresources.h"
#include "pmcabinetart.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

using namespace orvanel;

namespace {

const char *const kFamilies[] = {"pm2008", "rf", "sd3", "keypad"};

QString familyOf(const benchmark::State &state)
{
    return QLatin1String(kFamilies[state.range(0)]);
}

QByteArray drawingOf(const QString &id)
{
    const inputart::CabinetFamily *family = inputart::cabinetFamily(id);
    QFile file(inputart::cabinetArtPath(*family));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no drawing for %s", qPrintable(id));
    return inputart::cabinetSvgText(*family, file.readAll());
}

QSize imageSizeOf(const QSvgRenderer &renderer)
{
    return (renderer.viewBoxF().size() * 2).toSize();
}

void BM_PaintWithLiveValues(benchmark::State &state)
{
    const QString family = familyOf(state);
    PmCabinetArt art;
    art.setFamily(family);
    QSvgRenderer reference(drawingOf(family));
    const QSize size = imageSizeOf(reference);
    art.setSize(size);
    art.setSelectedZone(2);
    const int zones = inputart::cabinetFamily(family)->zoneCount;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state) {
        QVariantMap values;
        for (int zone = 1; zone <= zones; ++zone)
            values.insert(QString::number(zone), double((zone + frame) % 10) / 9.0 + 0.05);
        art.setPreviewValues(values);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        art.paint(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        ++frame;
    }
    state.SetLabel(family.toStdString());
}

void BM_SvgRender(benchmark::State &state)
{
    const QString family = familyOf(state);
    QSvgRenderer renderer(drawingOf(family));
    const QSize size = imageSizeOf(renderer);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(family.toStdString());
}

BENCHMARK(BM_PaintWithLiveValues)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SvgRender)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Painting needs a GUI application, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    inputart::registerInputArtResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
