/*
 * Checks the cabinet family table against the drawings it reads from the registered input-art
 * resources. Each id resolves to a family with a fixed drawing path and zone count. cabinetSvgText
 * adapts the raw drawing: families sharing one drawing lose some zones and get their own
 * driving-panel labels. playerSvgText relabels a drawing for another player. initTestCase must
 * register the resources before any drawing is read, or artOf stops the run.
 */
#include "cabinetfamily.h"
#include "inputartresources.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace orvanel::inputart;

// The eight cabinet families, the drawing each reads and the rewrites that adapt the shared
// driving panel and the player label.
class tst_CabinetFamily : public QObject
{
    Q_OBJECT

    static QByteArray artOf(const CabinetFamily &family)
    {
        // Reads the family's unmodified drawing. A missing resource aborts the whole run through
        // qFatal rather than failing a single row.
        QFile file(cabinetArtPath(family));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no drawing %s", qPrintable(file.fileName()));
        return file.readAll();
    }

    static QStringList zoneIds(const QByteArray &text)
    {
        QStringList ids;
        // Static, so the pattern is compiled once. It matches only ids made of "zone" and digits,
        // and group 1 captures the id without its quotes.
        static const QRegularExpression zone(QStringLiteral("id=\"(zone\\d+)\""));
        for (const QRegularExpressionMatch &match : zone.globalMatch(QString::fromUtf8(text)))
            ids << match.captured(1);
        // Sorting makes the comparison ignore drawing order. The sort is lexical, so "zone10"
        // comes before "zone2".
        ids.sort();
        return ids;
    }

    // Builds "zone<from>" through "zone<to>" inclusive, sorted the same lexical way as zoneIds.
    // For example, zones(1, 7) + zones(12, 15) names 11 zones.
    static QStringList zones(int from, int to)
    {
        QStringList ids;
        for (int n = from; n <= to; ++n)
            ids << QStringLiteral("zone%1").arg(n);
        ids.sort();
        return ids;
    }

private slots:
    void initTestCase() { registerInputArtResources(); }

    void families_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("zoneCount");
        QTest::addColumn<QStringList>("zonesDrawn");
        QTest::newRow("pm2008") << "pm2008" << ":/input-art/pm2008-cabinet.svg" << 6 << zones(1, 6);
        QTest::newRow("pm3") << "pm3" << ":/input-art/pm3-cabinet.svg" << 6 << zones(1, 6);
        QTest::newRow("rf") << "rf" << ":/input-art/rf-cabinet.svg" << 8 << zones(1, 8);
        QTest::newRow("wedo2") << "wedo2" << ":/input-art/wedo2-cabinet.svg" << 5 << zones(1, 5);
        QTest::newRow("sd3") << "sd3" << ":/input-art/sd3-cabinet.svg" << 15 << zones(1, 15);
        // sd2 and sd1 read sd3's drawing and keep its zoneCount of 15, but only zones 1–7 and
        // 12–15 survive cabinetSvgText, so zones 8 to 11 are removed.
        QTest::newRow("sd2") << "sd2" << ":/input-art/sd3-cabinet.svg" << 15 << zones(1, 7) + zones(12, 15);
        QTest::newRow("sd1") << "sd1" << ":/input-art/sd3-cabinet.svg" << 15 << zones(1, 7) + zones(12, 15);
        QTest::newRow("keypad") << "keypad" << ":/input-art/keypad-cabinet.svg" << 12 << zones(1, 12);
    }

    void families()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        QFETCH(int, zoneCount);
        QFETCH(QStringList, zonesDrawn);
        const CabinetFamily *family = cabinetFamily(id);
        QVERIFY(family);
        QCOMPARE(cabinetArtPath(*family), path);
        QCOMPARE(family->zoneCount, zoneCount);
        const QByteArray text = cabinetSvgText(*family, artOf(*family));
        // A list joined from two sorted halves is not sorted as a whole, so it is sorted again
        // before comparing.
        zonesDrawn.sort();
        QCOMPARE(zoneIds(text), zonesDrawn);
        // The rewrites must leave the document closed by its final svg tag.
        QVERIFY(text.trimmed().endsWith("</svg>"));
    }

    void unknownFamilies_data()
    {
        QTest::addColumn<QString>("id");
        // Lookup is exact and case-sensitive: an empty id, a capitalised id, a drawing's file name
        // and an unlisted game all give null.
        QTest::newRow("empty") << QString();
        QTest::newRow("other case") << "PM2008";
        QTest::newRow("drawing name") << "sd3-cabinet";
        QTest::newRow("other game") << "pm4";
    }

    void unknownFamilies()
    {
        QFETCH(QString, id);
        QCOMPARE(cabinetFamily(id), nullptr);
    }

    void drivingPanelLabels_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArrayList>("present");
        QTest::addColumn<QByteArrayList>("absent");
        // Only sd3 keeps the MENU label and zone 8.
        QTest::newRow("sd3 keeps its menu") << "sd3" << QByteArrayList{">MENU<", "id=\"zone8\""}
                                            << QByteArrayList{">SELECT<", ">STEER<"};
        // The second expected part ends in the closing svg tag, so the STEER and GAS = OK texts
        // must be the last two elements of the rewritten drawing, at these exact positions and
        // sizes.
        QTest::newRow("sd2 steers and selects in its place")
            << "sd2"
            << QByteArrayList{">SELECT<",
                              "<text x=\"350\" y=\"112\" text-anchor=\"middle\" fill=\"white\" font-size=\"13\">STEER</text>"
                              "<text x=\"350\" y=\"146\" text-anchor=\"middle\" fill=\"white\" font-size=\"13\">GAS = OK</text></svg>"}
            << QByteArrayList{">MENU<", "id=\"zone9\""};
        // sd1 shows CONTROLS in the panel instead of MENU or STEER, and zone 11 is gone as for
        // sd2.
        QTest::newRow("sd1 names its controls") << "sd1" << QByteArrayList{">CONTROLS<"}
                                                << QByteArrayList{">MENU<", ">STEER<", "id=\"zone11\""};
    }

    void drivingPanelLabels()
    {
        QFETCH(QString, id);
        QFETCH(QByteArrayList, present);
        QFETCH(QByteArrayList, absent);
        const CabinetFamily *family = cabinetFamily(id);
        // There is no null check here: every id in these rows resolves, as families() shows.
        const QByteArray text = cabinetSvgText(*family, artOf(*family));
        for (const QByteArray &part : present)
            QVERIFY2(text.contains(part), part.constData());
        for (const QByteArray &part : absent)
            QVERIFY2(!text.contains(part), part.constData());
    }

    void playerLabel()
    {
        const CabinetFamily *rf = cabinetFamily(QStringLiteral("rf"));
        const QByteArray text = cabinetSvgText(*rf, artOf(*rf));
        QVERIFY(text.contains(">1P</text>"));
        // For player 1 the rewrite returns the text unchanged. Player 2 replaces every 1P label
        // with 2P.
        QCOMPARE(playerSvgText(*rf, text, 1), text);
        const QByteArray second = playerSvgText(*rf, text, 2);
        QVERIFY(second.contains(">2P</text>"));
        QVERIFY(!second.contains(">1P</text>"));

        const CabinetFamily *pm2008 = cabinetFamily(QStringLiteral("pm2008"));
        const QByteArray drum = artOf(*pm2008);
        // The pm2008 drawing comes back byte for byte the same even when player 2 is requested.
        QCOMPARE(playerSvgText(*pm2008, drum, 2), drum);
    }
};

// No application object is created; reading files and resources needs none.
QTEST_APPLESS_MAIN(tst_CabinetFamily)
#include "tst_cabinetfamily.moc"
