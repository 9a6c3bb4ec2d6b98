// The statistics preview item of the settings page: the same painter over fixed example values.
#include "embeddedfonts.h"
#include "statisticspreview.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace orvanel;

namespace {

// Unlike the panel tests' defaults, CPU and frame time are on here, so every metric appears.
QVariantMap preferences(std::initializer_list<std::pair<const char *, QVariant>> values = {})
{
    QVariantMap map{{"mode", "In game"}, {"corner", "Top left"}, {"style", "Panel"}, {"panelOpacity", 85},
                    {"size", 15},        {"fps", true},          {"speed", true},    {"memory", true},
                    {"cpu", true},       {"frameTime", true},    {"hideUnavailable", true}};
    for (const auto &[key, value] : values)
        map.insert(QLatin1String(key), value);
    return map;
}

// What the item paints into an image of its logical size.
QImage painted(StatisticsPreview &item, QSize size = QSize(600, 300))
{
    // The image is cleared to transparent, so blank() can judge what paint() drew by alpha alone.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();
    return image;
}

// True only when every pixel has alpha 0.
bool blank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

class tst_StatisticsPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerEmbeddedFonts(); }

    // Before any setPreferences the item has no caption and zero implicit width, and it paints
    // nothing.
    void beforeTheFirstWrite()
    {
        StatisticsPreview item;
        QCOMPARE(item.caption(), QString());
        QCOMPARE(item.implicitWidth(), 0.0);
        QVERIFY(item.preferences().isEmpty());
        QVERIFY(blank(painted(item)));
    }

    void examples()
    {
        // Fixed example measures. CPU at 126 shows the value is not limited to 100 %. The caption
        // reports the last of the 20 intervals.
        const StatisticsValues values = previewStatistics();
        QCOMPARE(values.fps, 59.9);
        QCOMPARE(values.cpu, 126.0);
        QCOMPARE(values.frameIntervals.size(), 20);
        QCOMPARE(values.frameIntervals.constLast(), 16.8);

        StatisticsPreview item;
        item.setPreferences(preferences());
        QCOMPARE(item.caption(), QStringLiteral("FPS 59.9  · Simulation speed 100.0 % · Memory 384 MiB · CPU 126 % · "
                                               "Frame interval 16.8 ms"));
        // The implicit size is the rendered panel's size in logical units.
        QCOMPARE(item.implicitWidth(), item.rendered().width);
        QCOMPARE(item.implicitHeight(), item.rendered().height);
        QVERIFY(item.implicitWidth() > 0);
        // Drawn reduced into the logical size.
        const QImage image = painted(item);
        // Pixels inside the implicit size are drawn, while a patch just right of it stays empty.
        // The image is therefore reduced to logical units rather than drawn at its pixel size.
        QVERIFY(!blank(image.copy(0, 0, int(item.implicitWidth()), int(item.implicitHeight()))));
        QVERIFY(blank(image.copy(int(item.implicitWidth()) + 1, 0, 50, 50)));
    }

    void noMetrics()
    {
        StatisticsPreview item;
        item.setPreferences(preferences());
        // Turning every metric off after a full set of preferences brings the size and caption
        // back to empty.
        item.setPreferences(preferences({{"fps", false}, {"speed", false}, {"memory", false}, {"cpu", false},
                                         {"frameTime", false}}));
        QCOMPARE(item.implicitWidth(), 0.0);
        QCOMPARE(item.implicitHeight(), 0.0);
        QCOMPARE(item.caption(), QString());
        QVERIFY(blank(painted(item)));
    }

    // Every write paints anew and says so, equal or not; unknown keys change nothing drawn.
    void everyWritePaints()
    {
        StatisticsPreview item;
        QSignalSpy changed(&item, &StatisticsPreview::preferencesChanged);
        item.setPreferences(preferences());
        const QImage first = item.rendered().image;
        item.setPreferences(preferences());
        QCOMPARE(changed.count(), 2);
        QVERIFY(item.rendered().image == first);
        // The pixels are equal but the buffers differ: each write renders a new image instead of
        // keeping the old one.
        QVERIFY(item.rendered().image.constBits() != first.constBits());
        // languageRevision is no painter setting. It is still stored, signalled and repainted, and
        // the picture stays the same.
        item.setPreferences(preferences({{"languageRevision", 3}}));
        QCOMPARE(changed.count(), 3);
        QVERIFY(item.rendered().image == first);
        QCOMPARE(item.preferences().value("languageRevision").toInt(), 3);
    }

    // The title mode still paints the in-game panel and gives the caption.
    void windowTitleMode()
    {
        StatisticsPreview item;
        // Window title mode still renders an image and a caption for the preview.
        item.setPreferences(preferences({{"mode", "Window title"}}));
        QVERIFY(!item.rendered().image.isNull());
        QVERIFY(item.caption().startsWith(QStringLiteral("FPS 59.9")));
    }

    void styles()
    {
        StatisticsPreview compact;
        compact.setPreferences(preferences({{"style", "Compact"}}));
        StatisticsPreview panel;
        panel.setPreferences(preferences({{"panelOpacity", 0}}));
        // Only the compact texts have a dark shadow.
        const auto dark = [](const QImage &image) {
            // Counts near-black pixels with alpha over 150, each channel under 40.
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() > 150 && c.red() < 40 && c.green() < 40 && c.blue() < 40)
                        ++count;
                }
            }
            return count;
        };
        QVERIFY(dark(compact.rendered().image) > 20);
        // With the background off, the panel style shows no such dark pixels at all.
        QCOMPARE(dark(panel.rendered().image), 0);
    }
};

QTEST_MAIN(tst_StatisticsPreview)
#include "tst_statisticspreview.moc"
