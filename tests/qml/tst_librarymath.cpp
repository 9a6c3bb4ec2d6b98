/*
 * Drives the library pages' JavaScript arithmetic module through a QML engine and checks each
 * helper against fixed tables of inputs and expected results. Each test builds an expression
 * string and hands it to call, which evaluates it with the module imported. The result comes back
 * as a variant and is converted to a number or, for helpers that return objects, to a QVariantMap
 * checked key by key. Data functions hold the cases, and the matching test function fetches one
 * row at a time.
 */
#include "kitfixture.h"

#include <QTest>

// The library pages' arithmetic helper, called through QML as the pages call it.
class tst_LibraryMath : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it constructs the application, so the shared kit set-up runs
    // before any QML engine exists.
    static void initMain() { initKitTestMain(); }

private slots:
    void gridColumns_data();
    void gridColumns();
    void gridCellHeight();
    void gridAnchor_data();
    void gridAnchor();
    void gridRowScroll_data();
    void gridRowScroll();
    void zoomWheel_data();
    void zoomWheel();
    void pageMaths_data();
    void pageMaths();
    void backdropPlacement_data();
    void backdropPlacement();
    void viewerSize_data();
    void viewerSize();

private:
    QVariant call(const QByteArray &expression);
};

QVariant tst_LibraryMath::call(const QByteArray &expression)
{
    // The import line binds the module from the Qt resource path to the name LibraryMath, so every
    // expression passed in must qualify helpers with that name.
    return scriptValue("import \"qrc:/qt/qml/Orvanel/ui/library/LibraryMath.js\" as LibraryMath", expression);
}

void tst_LibraryMath::gridColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("columns");
    // The edges at the middle step, and the steps at two widths.
    QTest::newRow("679 step 2") << 679 << 2 << 2;
    // At step 2 the count rises by one at 680, 912 and 1144, which are 232 apart, and each pair of
    // rows sits one pixel either side of an edge.
    QTest::newRow("680 step 2") << 680 << 2 << 3;
    QTest::newRow("911 step 2") << 911 << 2 << 3;
    QTest::newRow("912 step 2") << 912 << 2 << 4;
    QTest::newRow("1143 step 2") << 1143 << 2 << 4;
    QTest::newRow("1144 step 2") << 1144 << 2 << 5;
    // At width 1000, each step from 0 to 4 takes one column away, from 6 down to 2.
    QTest::newRow("1000 step 0") << 1000 << 0 << 6;
    QTest::newRow("1000 step 1") << 1000 << 1 << 5;
    QTest::newRow("1000 step 3") << 1000 << 3 << 3;
    QTest::newRow("1000 step 4") << 1000 << 4 << 2;
    // At 911, just below the 912 edge, step 4 gives two fewer columns than step 2. A width of 1
    // still yields one column.
    QTest::newRow("911 step 4") << 911 << 4 << 1;
    QTest::newRow("1 step 4 never below one") << 1 << 4 << 1;
}

void tst_LibraryMath::gridColumns()
{
    QFETCH(int, width);
    QFETCH(int, step);
    QFETCH(int, columns);
    QCOMPARE(call("LibraryMath.gridColumns(" + QByteArray::number(width) + ", " + QByteArray::number(step) + ")").toInt(),
             columns);
}

void tst_LibraryMath::gridCellHeight()
{
    // The false form adds 18 to the given height, so 216 becomes 234. The true form returns it
    // unchanged.
    QCOMPARE(call("LibraryMath.gridCellHeight(216, false)").toDouble(), 234.0);
    QCOMPARE(call("LibraryMath.gridCellHeight(216, true)").toDouble(), 216.0);
}

void tst_LibraryMath::gridAnchor_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<double>("fraction");
    QTest::newRow("top") << QByteArray("0, 0, 200, 4") << 0 << 0.0;
    // The expected values follow from (500 minus 0) divided by 200, which is 2.5 rows. Two whole
    // rows of 4 columns give anchor 8, and the half row gives fraction 0.5.
    QTest::newRow("two and a half rows down") << QByteArray("500, 0, 200, 4") << 8 << 0.5;
    // With the second argument at 50, (550 minus 50) over 200 is again 2.5 rows, and at 3 columns
    // the anchor is 6.
    QTest::newRow("origin moved") << QByteArray("550, 50, 200, 3") << 6 << 0.5;
    QTest::newRow("above the origin") << QByteArray("-30, 0, 200, 4") << 0 << 0.0;
    // A negative offset and a zero third argument both expect anchor 0 and fraction 0.
    QTest::newRow("no cell height yet") << QByteArray("500, 0, 0, 4") << 0 << 0.0;
}

void tst_LibraryMath::gridAnchor()
{
    QFETCH(QByteArray, arguments);
    QFETCH(int, anchor);
    QFETCH(double, fraction);
    const QVariantMap result = call("LibraryMath.gridAnchor(" + arguments + ")").toMap();
    QCOMPARE(result.value(QStringLiteral("zoomAnchor")).toInt(), anchor);
    QCOMPARE(result.value(QStringLiteral("anchorFraction")).toDouble(), fraction);
}

// Where the grid scrolls to show a row, by the item views' position modes.
void tst_LibraryMath::gridRowScroll_data()
{
    QTest::addColumn<QByteArray>("arguments"); // rowY, rowHeight, contentY, viewHeight, mode
    QTest::addColumn<double>("contentY");
    // Modes 0 to 2 put the row at the view's beginning, centre or end. With rowY 500, height 200
    // and a 400 view, that gives 500, then 500 + 100 − 200 = 400, then 500 + 200 − 400 = 300.
    QTest::newRow("beginning") << QByteArray("500, 200, 0, 400, 0") << 500.0;
    QTest::newRow("centre") << QByteArray("500, 200, 0, 400, 1") << 400.0;
    QTest::newRow("end") << QByteArray("500, 200, 0, 400, 2") << 300.0;
    // Mode 3 leaves contentY alone while any part of the row is shown, here 350 to 550 against a
    // view of 0 to 400. Otherwise a row below is brought to the end and a row above to the top.
    QTest::newRow("visible: partly shown stays") << QByteArray("350, 200, 0, 400, 3") << 0.0;
    QTest::newRow("visible: below comes to the end") << QByteArray("500, 200, 0, 400, 3") << 300.0;
    QTest::newRow("visible: above comes to the top") << QByteArray("0, 200, 300, 400, 3") << 0.0;
    // Mode 4 scrolls only as far as needed. A row below gives 350 + 200 − 400 = 150, a row above
    // gives its top, 100, and a row that already fits leaves 0 unchanged.
    QTest::newRow("contain: below") << QByteArray("350, 200, 0, 400, 4") << 150.0;
    QTest::newRow("contain: above") << QByteArray("100, 200, 300, 400, 4") << 100.0;
    QTest::newRow("contain: already in view") << QByteArray("100, 200, 0, 400, 4") << 0.0;
    // When the row is taller than the view, mode 4 shows its top, contentY 100, and mode 5 gives
    // the same result as mode 0.
    QTest::newRow("contain: taller than the view shows its top") << QByteArray("100, 500, 0, 400, 4") << 100.0;
    QTest::newRow("snap position is the beginning") << QByteArray("500, 200, 0, 400, 5") << 500.0;
}

void tst_LibraryMath::gridRowScroll()
{
    QFETCH(QByteArray, arguments);
    QFETCH(double, contentY);
    QCOMPARE(call("LibraryMath.gridRowScroll(" + arguments + ")").toDouble(), contentY);
}

void tst_LibraryMath::zoomWheel_data()
{
    QTest::addColumn<QByteArray>("events"); // pending, then angle and pixel delta per event
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("pending");
    // One notch is an angle delta of 120. Pending carries the leftover fraction of a notch from
    // one event to the next, measured in notches.
    QTest::newRow("one notch away") << QByteArray("[[120, 0]]") << 1 << 0.0;
    QTest::newRow("one notch towards") << QByteArray("[[-120, 0]]") << -1 << 0.0;
    QTest::newRow("two halves make one") << QByteArray("[[60, 0], [60, 0]]") << 1 << 0.0;
    QTest::newRow("half a notch waits") << QByteArray("[[60, 0]]") << 0 << 0.5;
    // A pixel delta of 100 gives 2 steps with half a notch pending, which fits 40 pixels to a
    // notch. A non-zero angle delta is used instead of the pixels.
    QTest::newRow("pixel delta of 100") << QByteArray("[[0, 100]]") << 2 << 0.5;
    QTest::newRow("angle wins over pixels") << QByteArray("[[120, 400]]") << 1 << 0.0;
    // Half a notch forward, then a full notch back, leaves −0.5 pending and no step taken, so the
    // remainder keeps its sign rather than rounding down to a whole step.
    QTest::newRow("back and forth") << QByteArray("[[60, 0], [-120, 0]]") << 0 << -0.5;
}

void tst_LibraryMath::zoomWheel()
{
    QFETCH(QByteArray, events);
    QFETCH(int, steps);
    QFETCH(double, pending);
    // The script feeds each call's pending into the next and sums the steps, as a run of wheel
    // events would. The events string is pasted in as a JavaScript array of pairs.
    const QVariantMap result = call("(function() { let pending = 0; let steps = 0;\n"
                                    "  for (const e of " + events + ") {\n"
                                    "    const r = LibraryMath.zoomWheel(pending, e[0], e[1]); steps += r.steps; pending = r.pending }\n"
                                    "  return { steps: steps, pending: pending } })()").toMap();
    QCOMPARE(result.value(QStringLiteral("steps")).toInt(), steps);
    QCOMPARE(result.value(QStringLiteral("pending")).toDouble(), pending);
}

// The list pane, wheel scrolling outside the views and the systems page's columns.
void tst_LibraryMath::pageMaths_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<double>("expected");
    QTest::newRow("pane at 999") << QByteArray("listPaneWidth(999)") << 270.0;
    QTest::newRow("pane at 1000") << QByteArray("listPaneWidth(1000)") << 300.0;
    // Without a pixel delta, scrolling moves half the angle delta: 120 becomes 60 and −60 becomes
    // −30. A pixel delta of 17 is used as it stands.
    QTest::newRow("one notch") << QByteArray("wheelScrollDelta(120, 0)") << 60.0;
    QTest::newRow("half a notch back") << QByteArray("wheelScrollDelta(-60, 0)") << -30.0;
    QTest::newRow("pixels win") << QByteArray("wheelScrollDelta(120, 17)") << 17.0;
    // clampScroll keeps the first argument between the second and the second plus the third minus
    // the fourth. So 700 becomes 1000 − 400 = 600, and content shorter than the view pins it to
    // the origin.
    QTest::newRow("scroll inside") << QByteArray("clampScroll(250, 0, 1000, 400)") << 250.0;
    QTest::newRow("scroll above the top") << QByteArray("clampScroll(-60, 0, 1000, 400)") << 0.0;
    QTest::newRow("scroll past the end") << QByteArray("clampScroll(700, 0, 1000, 400)") << 600.0;
    QTest::newRow("short content") << QByteArray("clampScroll(50, 0, 300, 400)") << 0.0;
    QTest::newRow("moved origin") << QByteArray("clampScroll(0, 20, 1000, 400)") << 20.0;
    QTest::newRow("systems 719") << QByteArray("systemColumns(719)") << 1.0;
    QTest::newRow("systems 720") << QByteArray("systemColumns(720)") << 2.0;
}

void tst_LibraryMath::pageMaths()
{
    QFETCH(QByteArray, expression);
    QFETCH(double, expected);
    QCOMPARE(call("LibraryMath." + expression).toDouble(), expected);
}

// A backdrop picture covers its area whatever the focal line: the worked example, both
// alignments, values beyond the ends, and pictures relatively wider or taller than the area.
void tst_LibraryMath::backdropPlacement_data()
{
    QTest::addColumn<QByteArray>("arguments"); // area, picture, focal line
    QTest::addColumn<QList<qreal>>("expected"); // scale, width, height, x, y
    // Scale is the larger of 1000/1920 and 216/1080, so the picture is 1000 by 562.5 and overhangs
    // by 346.5. Then y puts the focal line, 0.43 × 562.5 = 241.875, at the area's middle, 108,
    // giving −133.875.
    QTest::newRow("worked example") << QByteArray("1000, 216, 1920, 1080, 0.43")
                                    << QList<qreal>{1000.0 / 1920, 1000, 562.5, 0, -133.875};
    // Focal 0 would give y 108 and focal 1 would give 108 − 562.5, so both are held within 0 to
    // −346.5, keeping the area covered. NaN is taken as 0.5.
    QTest::newRow("top aligned") << QByteArray("1000, 216, 1920, 1080, 0") << QList<qreal>{1000.0 / 1920, 1000, 562.5, 0, 0};
    QTest::newRow("bottom aligned") << QByteArray("1000, 216, 1920, 1080, 1")
                                    << QList<qreal>{1000.0 / 1920, 1000, 562.5, 0, -346.5};
    QTest::newRow("below zero clamps") << QByteArray("1000, 216, 1920, 1080, -3")
                                       << QList<qreal>{1000.0 / 1920, 1000, 562.5, 0, 0};
    QTest::newRow("above one clamps") << QByteArray("1000, 216, 1920, 1080, 7")
                                      << QList<qreal>{1000.0 / 1920, 1000, 562.5, 0, -346.5};
    QTest::newRow("not a number is the middle") << QByteArray("1000, 216, 1920, 1080, NaN")
                                                << QList<qreal>{1000.0 / 1920, 1000, 562.5, 0, 108 - 281.25};
    // Here the height ratio 300/300 is the larger, giving scale 1, and the 1600-wide picture is
    // centred at (400 − 1600)/2 = −600.
    QTest::newRow("wider picture centred") << QByteArray("400, 300, 1600, 300, 0.9") << QList<qreal>{1, 1600, 300, -600, 0};
    QTest::newRow("no size yet") << QByteArray("400, 300, 0, 0, 0.5") << QList<qreal>{400, 0, 0, 200, 300};
}

void tst_LibraryMath::backdropPlacement()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QList<qreal>, expected);
    const QVariantMap result = call("LibraryMath.backdropPlacement(" + arguments + ")").toMap();
    const char *keys[] = {"scale", "width", "height", "x", "y"};
    for (int i = 0; i < 5; ++i)
        QVERIFY2(qFuzzyCompare(1 + result.value(keys[i]).toDouble(), 1 + expected.at(i)), keys[i]);
}

// The viewer's four worked sizes, and an unknown aspect taken as 4:3.
void tst_LibraryMath::viewerSize_data()
{
    QTest::addColumn<QByteArray>("arguments"); // window, count, aspect
    QTest::addColumn<qreal>("imageHeight");
    QTest::addColumn<QSizeF>("size");
    // For 3 images in a 1360 by 840 window, the image is 620 high. The width is the image width at
    // the aspect plus 24, and the height is the image height plus 140.
    QTest::newRow("three 4:3") << QByteArray("1360, 840, 3, 4 / 3") << 620.0 << QSizeF(620.0 * 4 / 3 + 24, 760);
    QTest::newRow("three 16:9") << QByteArray("1360, 840, 3, 16 / 9") << 616.5 << QSizeF(1120, 756.5);
    // With one image, the image is 694 high and the height is the image plus 66, which is 760
    // again.
    QTest::newRow("one 4:3") << QByteArray("1360, 840, 1, 4 / 3") << 694.0 << QSizeF(694.0 * 4 / 3 + 24, 760);
    QTest::newRow("one 1:2 in a small window") << QByteArray("1040, 680, 1, 0.5") << 534.0 << QSizeF(480, 600);
    QTest::newRow("unknown aspect") << QByteArray("1360, 840, 3, 0") << 620.0 << QSizeF(620.0 * 4 / 3 + 24, 760);
}

void tst_LibraryMath::viewerSize()
{
    QFETCH(QByteArray, arguments);
    QFETCH(qreal, imageHeight);
    QFETCH(QSizeF, size);
    const QVariantMap result = call("LibraryMath.viewerSize(" + arguments + ")").toMap();
    QCOMPARE(result.value("imageHeight").toDouble(), imageHeight);
    // Width is checked with qFuzzyCompare. Rows such as 620 × 4/3 + 24 give a fraction with no
    // exact binary form.
    QVERIFY(qFuzzyCompare(result.value("width").toDouble(), size.width()));
    QCOMPARE(result.value("height").toDouble(), size.height());
}

QTEST_MAIN(tst_LibraryMath)
#include "tst_librarymath.moc"
