// The statistics panel painter: rows, caption, measurements, scale and pixels.
#include "embeddedfonts.h"
#include "statisticspanel.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>
#include <QTranslator>

#include <cmath>

using namespace orvanel;

namespace {

// The placeholder for any value that is negative, not a number or infinite, whatever number of
// decimals is asked for.
const QString kDash = QStringLiteral("\u2014");

// Builds the painter's settings map from the panel defaults. Each given pair then replaces or adds
// one key, so a test row names only what it changes.
QVariantMap settings(std::initializer_list<std::pair<const char *, QVariant>> values = {})
{
    QVariantMap map{{"mode", "In game"}, {"corner", "Top left"}, {"style", "Panel"}, {"panelOpacity", 85},
                    {"size", 15},        {"fps", true},          {"speed", true},    {"memory", true},
                    {"cpu", false},      {"frameTime", false},   {"hideUnavailable", true}};
    // insert overwrites an existing key, so settings({{"fps", false}}) turns off just FPS and
    // keeps the other ten defaults.
    for (const auto &[key, value] : values)
        map.insert(QLatin1String(key), value);
    return map;
}

// Example measures with three frame intervals, so the graph has samples. Passing -1 for each value
// with an empty list makes every metric unavailable.
StatisticsValues values(double fps = 59.94, double speed = 100, double memory = 512.4, double cpu = 37,
                        QList<double> intervals = {16.7, 16.6, 17.0})
{
    StatisticsValues result;
    result.fps = fps;
    result.speed = speed;
    result.memory = memory;
    result.cpu = cpu;
    result.frameIntervals = intervals;
    return result;
}

// The expected measures are computed with this font: IBM Plex Sans at the given pixel size, medium
// weight. The width and height comparisons below hold only if it matches the painter's font.
QFontMetricsF metrics(int size)
{
    QFont font(QStringLiteral("IBM Plex Sans"));
    font.setPixelSize(size);
    font.setWeight(QFont::Medium);
    return QFontMetricsF(font);
}

// Pixels of the image whose straight colour is near this one, with at least this alpha.
int countPixels(const QImage &image, QColor colour, int minAlpha, int tolerance = 12)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const uchar *p = line + 4 * x;
            // The bytes are read as red, green, blue and alpha, as laid out in the RGBA8888 images
            // the painter returns. Each colour channel may differ by at most tolerance.
            if (p[3] >= minAlpha && qAbs(p[0] - colour.red()) <= tolerance && qAbs(p[1] - colour.green()) <= tolerance
                && qAbs(p[2] - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

} // namespace

class tst_StatisticsPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // An empty result only warns, so the remaining tests still run with whatever family stands
        // in.
        if (registerEmbeddedFonts().isEmpty())
            qWarning("IBM Plex Sans is not embedded in this build; the panel falls back to another family");
    }

    void formatting_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("one decimal") << 59.94 << 1 << "59.9";
        QTest::newRow("rounds half up") << 59.96 << 1 << "60.0";
        QTest::newRow("no decimals") << 512.4 << 0 << "512";
        QTest::newRow("zero") << 0.0 << 1 << "0.0";
        // The last three rows show that negative, NaN and infinite inputs all give the dash,
        // whatever the decimals.
        QTest::newRow("negative") << -1.0 << 1 << kDash;
        QTest::newRow("not a number") << std::nan("") << 0 << kDash;
        QTest::newRow("infinite") << HUGE_VAL << 0 << kDash;
    }

    void formatting()
    {
        QFETCH(double, x);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(formatStatistic(x, decimals), text);
    }

    void captions_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("caption");
        // FPS has no unit, so its value ends in a space before the separator; that is why two
        // spaces stand before the first middle dot.
        QTest::newRow("defaults") << settings() << 100.0 << "FPS 59.9  · Simulation speed 100.0 % · Memory 512 MiB";
        QTest::newRow("speed unavailable, hidden") << settings() << -1.0 << "FPS 59.9  · Memory 512 MiB";
        QTest::newRow("speed unavailable, shown") << settings({{"hideUnavailable", false}}) << -1.0
                                                  << "FPS 59.9  · Simulation speed \u2014 · Memory 512 MiB";
        QTest::newRow("every metric") << settings({{"cpu", true}, {"frameTime", true}}) << 100.0
                                      << "FPS 59.9  · Simulation speed 100.0 % · Memory 512 MiB · CPU 37 % · "
                                         "Frame interval 17.0 ms";
        // Values of the wrong type are ignored rather than converted. The string "false" does not
        // turn FPS off, the integer 1 does not turn CPU on, and a null memory switch keeps memory
        // on.
        QTest::newRow("mistyped switches keep their defaults")
            << settings({{"fps", "false"}, {"cpu", 1}, {"memory", QVariant()}}) << 100.0
            << "FPS 59.9  · Simulation speed 100.0 % · Memory 512 MiB";
    }

    void captions()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(double, speed);
        QFETCH(QString, caption);
        const StatisticsPanel panel = renderStatistics(settings, values(59.94, speed));
        QCOMPARE(panel.caption, caption);
        QVERIFY(!panel.image.isNull());
        QCOMPARE(panel.image.format(), QImage::Format_RGBA8888);
    }

    void nothingToShow_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<bool>("available");
        // There are three ways to end with no rows: every switch off; every value unavailable
        // while hidden; or only the frame graph on, with no intervals, while hidden.
        QTest::newRow("all off") << settings({{"fps", false}, {"speed", false}, {"memory", false}}) << true;
        QTest::newRow("all unavailable and hidden") << settings() << false;
        QTest::newRow("frame time without samples, hidden")
            << settings({{"fps", false}, {"speed", false}, {"memory", false}, {"frameTime", true}}) << false;
    }

    void nothingToShow()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(bool, available);
        // available chooses between the default measures and all -1 with no intervals. The second
        // and third rows therefore have nothing to show even though their switches are on.
        const StatisticsPanel panel = renderStatistics(settings, available ? values() : values(-1, -1, -1, -1, {}));
        QVERIFY(panel.image.isNull());
        QCOMPARE(panel.width, -1.0);
        QCOMPARE(panel.height, -1.0);
        QCOMPARE(panel.caption, QString());
        QCOMPARE(panel.scale, 1.0);
    }

    // The panel's size from the font's own measures.
    void panelMeasures()
    {
        const QFontMetricsF m = metrics(15);
        // Each row is one line spacing plus 4 units tall.
        const double line = m.lineSpacing() + 4;
        const double labels = std::max({m.horizontalAdvance("FPS"), m.horizontalAdvance("Simulation speed"),
                                        m.horizontalAdvance("Memory")});
        // Each value cell is sized for the wider of the actual text and a 99999.9 placeholder with
        // the same unit. The value column is therefore the widest of these six strings.
        const double valuesWidth = std::max({m.horizontalAdvance("59.9 "), m.horizontalAdvance("99999.9 "),
                                             m.horizontalAdvance("100.0 %"), m.horizontalAdvance("99999.9 %"),
                                             m.horizontalAdvance("512 MiB"), m.horizontalAdvance("99999.9 MiB")});
        const StatisticsPanel panel = renderStatistics(settings(), values());
        // The expected width adds 24 units to the two columns and 12 between them. The height adds
        // 24 to the three rows. Both are rounded up.
        QCOMPARE(panel.width, std::ceil(24 + labels + 12 + valuesWidth));
        QCOMPARE(panel.height, std::ceil(3 * line + 24));

        // With the graph the panel is 42 units taller.
        const StatisticsPanel graph = renderStatistics(settings({{"frameTime", true}}), values());
        // The frame interval row adds a fourth line, and the graph adds 42 units below it.
        QCOMPARE(graph.height, std::ceil(4 * line + 24 + 42));
    }

    // Compact cells side by side while the panel stays within 460 units, then wrapped.
    void compactLayout()
    {
        const QFontMetricsF m = metrics(15);
        const double line = m.lineSpacing() + 4;
        // A compact cell shows label, value and unit on one line. It is sized against the same
        // 99999.9 placeholder the panel's value column uses.
        const auto cell = [&m](const QString &label, const QString &value, const QString &unit, const QString &suffix) {
            return std::max(m.horizontalAdvance(label + " " + value + suffix),
                            m.horizontalAdvance(label + " 99999.9 " + unit));
        };
        // FPS has no unit, so its shown text ends in a space and its placeholder in "99999.9 ".
        const double fps = cell("FPS", "59.9", "", " ");
        const double memory = cell("Memory", "512", "MiB", " MiB");
        const StatisticsPanel two = renderStatistics(settings({{"style", "Compact"}, {"speed", false}}), values());
        // Two cells sit 12 units apart with 8 units added. The single row is the line height plus
        // 8.
        QCOMPARE(two.width, std::ceil(fps + 12 + memory + 8));
        QCOMPARE(two.height, std::ceil(line + 8));

        // At size 24 with CPU on, the four cells are expected to wrap onto at least two rows while
        // the width stays within 460.
        const StatisticsPanel four =
            renderStatistics(settings({{"style", "Compact"}, {"cpu", true}, {"size", 24}}), values());
        const QFontMetricsF big = metrics(24);
        QVERIFY(four.width <= 460);
        QVERIFY2(four.height >= 2 * (big.lineSpacing() + 4), "the cells wrap onto several lines");

        // Wide enough that only one column fits.
        const StatisticsPanel single = renderStatistics(
            settings({{"style", "Compact"}, {"cpu", true}, {"frameTime", true}, {"size", 24}}), values());
        // With the graph as well, the height must cover at least two rows, the 8 units and the
        // 42-unit graph.
        const double bigLine = big.lineSpacing() + 4;
        QVERIFY(single.height >= 2 * bigLine + 8 + 42);
    }

    void textSizeIsClamped()
    {
        // Size is clamped to 10 through 24, and a non-number falls back to 15. Each case is
        // checked by comparing its width with the bound it should become.
        const StatisticsPanel large = renderStatistics(settings({{"size", 30}}), values());
        QCOMPARE(large.width, renderStatistics(settings({{"size", 24}}), values()).width);
        const StatisticsPanel small = renderStatistics(settings({{"size", 5}}), values());
        QCOMPARE(small.width, renderStatistics(settings({{"size", 10}}), values()).width);
        const StatisticsPanel mistyped = renderStatistics(settings({{"size", "big"}}), values());
        QCOMPARE(mistyped.width, renderStatistics(settings({{"size", 15}}), values()).width);
    }

    void scales_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("pixels");
        // The scale is the largest value up to 4 that keeps the image within 2048 by 384 pixels,
        // cut down to a thousandth. The pixel size is each side times the scale, rounded up.
        QTest::newRow("small, capped at 4") << 100.0 << 40.0 << 4.0 << QSize(400, 160);
        // 2048 / 700 = 2.9257, cut to 2.925. Then 700 × 2.925 = 2047.5 and 60 × 2.925 = 175.5,
        // which round up to 2048 and 176.
        QTest::newRow("wide, cut to a thousandth") << 700.0 << 60.0 << 2.925 << QSize(2048, 176);
        // Here the height is the tighter bound: 384 / 200 = 1.92, and 120 × 1.92 = 230.4 rounds up
        // to 231.
        QTest::newRow("tall") << 120.0 << 200.0 << 1.92 << QSize(231, 384);
        QTest::newRow("exactly the width") << 512.0 << 10.0 << 4.0 << QSize(2048, 40);
        QTest::newRow("one unit") << 1.0 << 1.0 << 4.0 << QSize(4, 4);
        // The limits would allow just over 1, but cut to a thousandth this becomes 1.000, so the
        // size is kept as it is.
        QTest::newRow("odd width") << 2047.0 << 383.0 << 1.0 << QSize(2047, 383);
        // 2048 / 3000 = 0.6826, cut to 0.682. That gives 2046 by 6.82, and 6.82 rounds up to 7.
        QTest::newRow("wider than the slot") << 3000.0 << 10.0 << 0.682 << QSize(2046, 7);
    }

    void scales()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, scale);
        QFETCH(QSize, pixels);
        const StatisticsScale result = statisticsScale(width, height);
        QCOMPARE(result.scale, scale);
        QCOMPARE(result.pixels, pixels);
    }

    // No size of panel gives an image past the slot's room.
    void neverPastTheSlot()
    {
        // Steps of 7 and 13 sample widths and heights across and past the pixel limits without
        // visiting every pair.
        for (int width = 1; width <= 3000; width += 7) {
            for (int height = 1; height <= 500; height += 13) {
                const StatisticsScale result = statisticsScale(width, height);
                QVERIFY(result.pixels.width() <= kStatisticsMaxPixelWidth);
                QVERIFY(result.pixels.height() <= kStatisticsMaxPixelHeight);
                QVERIFY(result.scale <= 4.0);
                // The 1e-9 absorbs floating error, so a product that should be whole but lands a
                // hair above it does not round up one pixel further.
                QCOMPARE(result.pixels, QSize(int(std::ceil(width * result.scale - 1e-9)), int(std::ceil(height * result.scale - 1e-9))));
            }
        }
        // Real renders with every metric on, at small, middle and largest sizes in both styles,
        // must also fit the limits. Their image must match the pixel size the scale function
        // gives.
        for (const QString &style : {QStringLiteral("Panel"), QStringLiteral("Compact")}) {
            for (int size : {10, 17, 24}) {
                const StatisticsPanel panel = renderStatistics(
                    settings({{"style", style}, {"size", size}, {"cpu", true}, {"frameTime", true}}), values());
                QVERIFY(panel.image.width() <= kStatisticsMaxPixelWidth);
                QVERIFY(panel.image.height() <= kStatisticsMaxPixelHeight);
                QCOMPARE(panel.image.size(), statisticsScale(panel.width, panel.height).pixels);
            }
        }
    }

    // The background at 85 % reads as its colour with alpha 217 once the image is straight.
    void panelBackground()
    {
        const StatisticsPanel panel = renderStatistics(settings(), values());
        const QImage &image = panel.image;
        // Samples a pixel 3 units down at the horizontal middle, converted to pixels with the
        // panel's scale. 85 % of 255 is 216.75, so alpha 217 is expected, with one unit of
        // tolerance.
        const uchar *pixel = image.constScanLine(int(3 * panel.scale)) + 4 * int(panel.width / 2 * panel.scale);
        QVERIFY2(qAbs(pixel[3] - 217) <= 1, qPrintable(QString::number(pixel[3])));
        // Red, green and blue are compared as straight, not premultiplied, values.
        QVERIFY(qAbs(pixel[0] - 16) <= 1);
        QVERIFY(qAbs(pixel[1] - 25) <= 1);
        QVERIFY(qAbs(pixel[2] - 37) <= 1);
        // The rounded corner leaves the very corner transparent.
        QCOMPARE(int(image.constScanLine(0)[3]), 0);

        const StatisticsPanel clear = renderStatistics(settings({{"panelOpacity", 0}}), values());
        // At opacity 0 the same pixel has alpha 0, so no background is drawn there.
        QCOMPARE(int(clear.image.constScanLine(int(3 * clear.scale))[4 * int(clear.width / 2 * clear.scale) + 3]), 0);
    }

    // Compact text stands on a black shadow; the panel's has none.
    void shadows()
    {
        const StatisticsPanel compact = renderStatistics(settings({{"style", "Compact"}}), values());
        // The compact render needs more than 20 near-black pixels (alpha over 150, tolerance 30)
        // and more than 20 near-white ones (alpha over 200).
        QVERIFY(countPixels(compact.image, Qt::black, 150, 30) > 20);
        QVERIFY(countPixels(compact.image, Qt::white, 200) > 20);
        const StatisticsPanel panel = renderStatistics(settings({{"panelOpacity", 0}}), values());
        QCOMPARE(countPixels(panel.image, Qt::black, 150, 30), 0);
        // With the background off, the panel style has no dark pixels at all. Its labels show in
        // 209, 218, 232 within a tolerance of 3.
        QVERIFY(countPixels(panel.image, QColor(209, 218, 232), 200, 3) > 20); // the labels
    }

    void graph_data()
    {
        QTest::addColumn<QList<double>>("intervals");
        QTest::addColumn<bool>("line");
        QTest::addColumn<bool>("note");
        // Two or more intervals draw a line. A single interval draws nothing. No intervals draws a
        // note in the label colour instead.
        QTest::newRow("samples") << QList<double>{16.6, 16.8, 33.0, 16.7} << true << false;
        QTest::newRow("one sample draws nothing") << QList<double>{16.6} << false << false;
        QTest::newRow("no samples") << QList<double>{} << false << true;
    }

    void graph()
    {
        QFETCH(QList<double>, intervals);
        QFETCH(bool, line);
        QFETCH(bool, note);
        // Only frame time is on, unavailable metrics are shown and the background is off. The
        // graph area then holds nothing but the line or the note.
        const QVariantMap map = settings({{"fps", false}, {"speed", false}, {"memory", false}, {"frameTime", true},
                                          {"hideUnavailable", false}, {"panelOpacity", 0}});
        const StatisticsPanel panel = renderStatistics(map, values(-1, -1, -1, -1, intervals));
        QVERIFY(!panel.image.isNull());
        // The graph fills the bottom 42 units. Its top is converted to pixels with the panel's
        // scale, and the copy keeps everything from there to the bottom.
        const int graphTop = int((panel.height - 42) * panel.scale);
        const QImage area = panel.image.copy(0, graphTop, panel.image.width(), panel.image.height() - graphTop);
        // Each colour needs more than 10 matching pixels: the line's within 6 and the label colour
        // within 3. The results must match the row's expectations.
        QCOMPARE(countPixels(area, QColor(142, 209, 231), 150, 6) > 10, line);
        QCOMPARE(countPixels(area, QColor(209, 218, 232), 200, 3) > 10, note);
        // Because hideUnavailable is off, the caption still lists the row with the dash when there
        // are no samples.
        if (intervals.isEmpty())
            QCOMPARE(panel.caption, QStringLiteral("Frame interval \u2014"));
    }

    // The three labels and the note in Chinese; "FPS" and "CPU" stay.
    void translatedLabels()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        // The translator is removed right after rendering, so the other tests keep untranslated
        // text.
        QCoreApplication::installTranslator(&translator);
        const StatisticsPanel panel =
            renderStatistics(settings({{"cpu", true}, {"frameTime", true}, {"hideUnavailable", false}}), values(60, 100, 512, 20, {}));
        QCoreApplication::removeTranslator(&translator);
        // Only the labels are translated. "FPS", "CPU", the units and the number format stay as
        // they are.
        QCOMPARE(panel.caption, QStringLiteral("FPS 60.0  · 模拟速度 100.0 % · 内存 512 MiB · CPU 20 % · 帧间隔 \u2014"));
        // After removal the application translates nothing, while the loaded translator still
        // holds the note's translation.
        QCOMPARE(QCoreApplication::translate("Orvanel", "Unavailable"), QStringLiteral("Unavailable"));
        QVERIFY(translator.translate("Orvanel", "Unavailable") == QStringLiteral("不可用"));
    }
};

QTEST_MAIN(tst_StatisticsPanel)
#include "tst_statisticspanel.moc"
