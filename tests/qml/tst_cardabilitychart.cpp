/*
 * Checks the CardAbilityChart QML item by loading it alone through a KitFixture and driving it
 * with synthetic mouse events. The helpers in the anonymous namespace load the chart, find its
 * centre in scene coordinates, and turn the edited signals caught by a QSignalSpy into text such
 * as 0:50 0:18 for comparison. Geometry is checked through the radius property and the point
 * method, input through the edited(int,int) signal and the dragIndex property, and drawing by
 * grabbing the window and reading pixels.
 */
#include "kitfixture.h"

#include <QSignalSpy>
#include <QTest>

// The five-axis ability chart: its geometry, what a press and a drag emit, that nothing is
// emitted on release or while disabled, its labels, and that it repaints on values and themes.
class tst_CardAbilityChart : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void geometry_data();
    void geometry();
    void pressesAndDrags_data();
    void pressesAndDrags();
    void nothingWhileDisabled();
    void labels();
    void repaints();
};

namespace {

// The default 360 by 350 size is the one every input and drawing row assumes, which gives a radius
// of 112.
QQuickItem *loadChart(KitFixture &kit, const QByteArray &properties, QSize size = QSize(360, 350))
{
    return qobject_cast<QQuickItem *>(kit.create("import QtQuick\nimport Orvanel\nCardAbilityChart { " + properties + " }",
                                                 size));
}

QPoint centre(QQuickItem *chart)
{
    // Mapped to the scene, so the mouse positions stay correct wherever the chart sits in the
    // window.
    return chart->mapToScene(QPointF(chart->width() / 2, chart->height() / 2)).toPoint();
}

// Keeps the first two arguments of each emission, the axis and the value, as one pair.
QVariantList emitted(const QSignalSpy &spy)
{
    QVariantList all;
    for (const QList<QVariant> &arguments : spy)
        all << QVariant(QVariantList{arguments.at(0), arguments.at(1)});
    return all;
}

// Example: the emissions (0, 50) then (0, 18) give 0:50 0:18.
QString describe(const QVariantList &edits)
{
    QStringList parts;
    for (const QVariant &edit : edits)
        parts << edit.toList().at(0).toString() + ":" + edit.toList().at(1).toString();
    return parts.join(QLatin1Char(' '));
}

} // namespace

void tst_CardAbilityChart::geometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("radius");
    // Each expected radius is 0.32 of the smaller side: 350 gives 112, 360 gives 115.2 and 300
    // gives 96.
    QTest::newRow("implicit size") << QSize() << qreal(112);
    QTest::newRow("the RF5 content's size") << QSize(360, 360) << qreal(115.2);
    QTest::newRow("wider than high") << QSize(600, 300) << qreal(96);
}

void tst_CardAbilityChart::geometry()
{
    QFETCH(QSize, size);
    QFETCH(qreal, radius);
    KitFixture kit;
    // An invalid QSize sets no width or height, so the chart keeps the size it gets on its own,
    // which is expected to be 360 by 350.
    const QByteArray properties = size.isValid() ? "width: " + QByteArray::number(size.width()) + "; height: "
                                                       + QByteArray::number(size.height())
                                                 : QByteArray();
    QQuickItem *chart = loadChart(kit, properties, size.isValid() ? size : QSize(360, 350));
    QVERIFY(chart);
    if (!size.isValid())
        QCOMPARE(QSizeF(chart->width(), chart->height()), QSizeF(360, 350));
    QCOMPARE(chart->property("radius").toReal(), radius);
    // Axis 0 points up, axis 1 up and to the right, clockwise on the screen.
    QVariant top;
    // point(0, 1) is expected at the outer end of axis 0, one radius straight above the centre.
    QMetaObject::invokeMethod(chart, "point", Q_RETURN_ARG(QVariant, top), Q_ARG(QVariant, 0), Q_ARG(QVariant, 1));
    const QVariantMap point = top.toMap();
    QCOMPARE(point.value("x").toReal(), chart->width() / 2);
    QCOMPARE(point.value("y").toReal(), chart->height() / 2 - radius);
}

void tst_CardAbilityChart::pressesAndDrags_data()
{
    QTest::addColumn<QList<QPoint>>("path");
    QTest::addColumn<QString>("edits");
    // Offsets from the centre; the first is the press, the others moves with the button held.
    QTest::newRow("56 above the centre") << QList<QPoint>{{0, -56}} << "0:50";
    QTest::newRow("on the centre") << QList<QPoint>{{0, 0}} << "0:0";
    // 170 is past the radius, so the value stops at 100.
    QTest::newRow("beyond the outer ring") << QList<QPoint>{{0, -170}} << "0:100";
    // The press 20 above gives 20 / 112 of the range, about 17.9, reported as 18. The move to 60
    // below the centre projects below zero on axis 0 and gives 0.
    QTest::newRow("far side") << QList<QPoint>{{0, -20}, {0, 60}} << "0:18 0:0";
    // The press at (100, -30) lies nearest axis 1, 72 degrees clockwise from up. Its projection on
    // that axis is about 104.4, and 104.4 / 112 gives 93.
    QTest::newRow("axis 1") << QList<QPoint>{{100, -30}} << "1:93";
    // Once the press picks axis 0, later moves stay on axis 0 even where another axis is nearer.
    // (60, -20) projects to 20, giving 18, and (90, 30) falls below zero, giving 0.
    QTest::newRow("a drag keeps its axis") << QList<QPoint>{{0, -56}, {60, -20}, {90, 30}} << "0:50 0:18 0:0";
    // A move that leaves the value unchanged still emits.
    QTest::newRow("every move emits") << QList<QPoint>{{0, -56}, {1, -56}, {2, -56}} << "0:50 0:50 0:50";
}

void tst_CardAbilityChart::pressesAndDrags()
{
    QFETCH(QList<QPoint>, path);
    QFETCH(QString, edits);
    KitFixture kit;
    QQuickItem *chart = loadChart(kit, {});
    QVERIFY(chart);
    QSignalSpy spy(chart, SIGNAL(edited(int,int)));
    QQuickWindow *window = chart->window();
    const QPoint c = centre(chart);
    QTest::mousePress(window, Qt::LeftButton, {}, c + path.first());
    // While the button is down, dragIndex holds the axis the press chose. A press that emitted
    // nothing would expect -1.
    QCOMPARE(chart->property("dragIndex").toInt(), spy.isEmpty() ? -1 : spy.first().at(0).toInt());
    for (int i = 1; i < path.size(); ++i)
        QTest::mouseMove(window, c + path.at(i));
    QCOMPARE(describe(emitted(spy)), edits);
    const int count = spy.size();
    QTest::mouseRelease(window, Qt::LeftButton, {}, c + path.last());
    // The release adds no emission and sets dragIndex back to -1.
    QCOMPARE(spy.size(), count);
    QCOMPARE(chart->property("dragIndex").toInt(), -1);
    // Moving without the button emits nothing.
    QTest::mouseMove(window, c + QPoint(5, 5));
    QCOMPARE(spy.size(), count);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardAbilityChart::nothingWhileDisabled()
{
    KitFixture kit;
    QQuickItem *chart = loadChart(kit, "enabled: false");
    QVERIFY(chart);
    QSignalSpy spy(chart, SIGNAL(edited(int,int)));
    QTest::mousePress(chart->window(), Qt::LeftButton, {}, centre(chart) + QPoint(0, -56));
    QTest::mouseMove(chart->window(), centre(chart) + QPoint(0, -80));
    QTest::mouseRelease(chart->window(), Qt::LeftButton, {}, centre(chart) + QPoint(0, -80));
    // A disabled chart emits nothing for a press and drag, and its dragIndex stays -1.
    QCOMPARE(spy.size(), 0);
    QCOMPARE(chart->property("dragIndex").toInt(), -1);
}

void tst_CardAbilityChart::labels()
{
    KitFixture kit;
    // Three labels for five axes: axes 3 and 4 get empty text, and the markup in the third label
    // must appear as plain text.
    QQuickItem *chart = loadChart(kit, "labels: ['Concentration', 'Stability', '<b>Bold</b>']");
    QVERIFY(chart);
    const QList<QQuickItem *> found = {itemByName(chart, QStringLiteral("abilityLabel:0")),
                                       itemByName(chart, QStringLiteral("abilityLabel:2")),
                                       itemByName(chart, QStringLiteral("abilityLabel:4"))};
    QVERIFY(!found.contains(nullptr));
    QCOMPARE(found.at(0)->property("text").toString(), QStringLiteral("Concentration"));
    QCOMPARE(found.at(1)->property("text").toString(), QStringLiteral("<b>Bold</b>"));
    QCOMPARE(found.at(1)->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(found.at(2)->property("text").toString(), QString());
    // Centred on the point 1.3 radii out along its axis.
    const QQuickItem *top = found.at(0);
    QCOMPARE(top->x() + top->width() / 2, chart->width() / 2);
    // 1.3 times the default radius of 112, above the centre.
    QCOMPARE(top->y() + top->height() / 2, chart->height() / 2 - 1.3 * 112);
    QCOMPARE(colorOf(top, "color"), themeColor(kit.singleton("Theme"), "text"));
}

void tst_CardAbilityChart::repaints()
{
    KitFixture kit;
    QQuickItem *chart = loadChart(kit, "values: [0, 0, 0, 0, 0]");
    QVERIFY(chart);
    QQuickWindow *window = chart->window();
    const QImage empty = window->grabWindow();
    // 150 and -20 lie outside 0 to 100 and the last value is missing, so the drawing must cope
    // with each of these.
    chart->setProperty("values", QVariantList{80, 60, 150, -20, QVariant()});
    QImage filled;
    // Polls until the grabbed image differs, because the repaint shows up in a later frame.
    QTRY_VERIFY((filled = window->grabWindow()) != empty);
    // The accent-coloured dot of axis 0 sits at 80% of the radius above the centre.
    const QPoint dot = centre(chart) + QPoint(0, -qRound(0.8 * 112));
    const QColor accent = themeColor(kit.singleton("Theme"), "accent");
    // The grab is in device pixels, so the logical point is scaled by the ratio before the pixel
    // is read.
    QCOMPARE(filled.pixelColor(dot * filled.devicePixelRatio()).rgb(), accent.rgb());
    kit.settings().setTheme(QStringLiteral("Graphite"));
    QImage dark;
    QTRY_VERIFY((dark = window->grabWindow()) != filled);
    // The accent is read again after the switch, so the dot must now carry the Graphite scheme's
    // accent.
    QCOMPARE(dark.pixelColor(dot * dark.devicePixelRatio()).rgb(), themeColor(kit.singleton("Theme"), "accent").rgb());
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

QTEST_MAIN(tst_CardAbilityChart)
#include "tst_cardabilitychart.moc"
