/*
 * Checks zonePath, which reads path data made of absolute M, L, C and Z commands into a
 * QPainterPath. The first table feeds accepted forms and checks one point inside, one outside and
 * the exact bounds. The second table feeds forms outside that grammar, each of which must give an
 * empty path rather than a partial one.
 */
#include "zonepath.h"

#include <QTest>

using namespace orvanel::inputart;

// The outlines of clickable zones: what is read, and every form outside it that must give an
// empty zone instead of one in the wrong place.
class tst_ZonePath : public QObject
{
    Q_OBJECT
private slots:
    void readsAbsoluteCommands_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QPointF>("inside");
        QTest::addColumn<QPointF>("outside");
        QTest::addColumn<QRectF>("bounds");
        QTest::newRow("square with commas")
            << "M 0,0 L 10,0 L 10,10 L 0,10 Z" << QPointF(5, 5) << QPointF(11, 5) << QRectF(0, 0, 10, 10);
        QTest::newRow("no separators") << "M0,0L10,0L10,10L0,10Z" << QPointF(5, 5) << QPointF(-1, 5) << QRectF(0, 0, 10, 10);
        QTest::newRow("signs end the number before them")
            << "M-5-5L5-5L5,5L-5,5Z" << QPointF(0, 0) << QPointF(6, 0) << QRectF(-5, -5, 10, 10);
        QTest::newRow("decimals and white space")
            << "M 0.5 0.25\n L 10.75 0.25\t L 10.75 8.5 Z" << QPointF(9, 2) << QPointF(2, 8) << QRectF(0.5, 0.25, 10.25, 8.25);
        // The bounds follow the curve, not its control points: at t = 0.5 the curve peaks at
        // 3·0.25·10 + 3·0.25·10 = 7.5, so (5, 8) lies outside.
        QTest::newRow("cubic curve")
            << "M 0,0 C 0,10 10,10 10,0 Z" << QPointF(5, 6) << QPointF(5, 8) << QRectF(0, 0, 10, 7.5);
        // (7, 7) falls between the two squares, inside neither.
        QTest::newRow("two subpaths") << "M 0,0 L 4,0 L 4,4 Z M 10,10 L 14,10 L 14,14 Z" << QPointF(13, 11)
                                      << QPointF(7, 7) << QRectF(0, 0, 14, 14);
    }

    void readsAbsoluteCommands()
    {
        QFETCH(QString, data);
        QFETCH(QPointF, inside);
        QFETCH(QPointF, outside);
        QFETCH(QRectF, bounds);
        const QPainterPath path = zonePath(data);
        QVERIFY(path.contains(inside));
        QVERIFY(!path.contains(outside));
        // QCOMPARE compares QRectF values fuzzily, so small floating-point rounding in the bounds
        // still passes.
        QCOMPARE(path.boundingRect(), bounds);
    }

    void refusesTheRest_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("nothing") << QString();
        QTest::newRow("relative commands") << "m 0,0 l 10,0 l 0,10 z";
        QTest::newRow("one relative command") << "M 0,0 L 10,0 l 0,10 Z";
        QTest::newRow("exponent") << "M 1e1,0 L 10,10 L 0,10 Z";
        QTest::newRow("number starting with a point") << "M .5,0 L 10,0 L 10,10 Z";
        QTest::newRow("number ending with a point") << "M 5.,0 L 10,0 L 10,10 Z";
        QTest::newRow("plus sign") << "M +5,0 L 10,0 L 10,10 Z";
        // A single bad token anywhere empties the whole path; nothing read before it is kept.
        QTest::newRow("missing coordinate") << "M 0 L 10,10 L 0,10 Z";
        QTest::newRow("short curve at the end") << "M 0,0 C 1,2 3,4 5";
        QTest::newRow("other command") << "M 0,0 H 10 V 10 Z";
        QTest::newRow("number where a command belongs") << "10,10 L 5,5";
        QTest::newRow("extra number") << "M 0,0 L 10,0 7 Z";
        // Four hundred nines overflow a double and must be refused, not read as infinity.
        QTest::newRow("number too large for a double") << "M " + QString(400, QLatin1Char('9')) + ",0 L 1,1 Z";
        QTest::newRow("lone minus") << "M -,0 L 1,1 Z";
        QTest::newRow("trailing garbage") << "M 0,0 L 10,0 L 10,10 Z;";
    }

    void refusesTheRest()
    {
        QFETCH(QString, data);
        QVERIFY(zonePath(data).isEmpty());
    }
};

// QTEST_APPLESS_MAIN creates no application object; these tests build painter paths only.
QTEST_APPLESS_MAIN(tst_ZonePath)
#include "tst_zonepath.moc"
