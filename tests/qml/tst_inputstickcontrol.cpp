/*
 * Builds one InputStickControl per test inside a 400 by 300 Rectangle and checks it from C++
 * through the root's target property and the objectNames of its parts. The control takes axis
 * records through horizontal and vertical and reads their values from the liveValues map into
 * xValue and yValue. It shows a gauge dot, plus one row per record with a bar and a marker.
 * Selection follows selectedControl. A click on a row reports controlChosen only when testing is
 * false, and the root appends each choice to chosen. A seeded random run feeds malformed records,
 * maps and widths, and checks that every item's geometry stays finite.
 */
#include "kitfixture.h"

#include <QJSValue>
#include <QQmlContext>
#include <QQmlExpression>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

// InputStickControl: the axis readings from the live map, the gauge's dot, the axis rows with
// their labels and markers, the panel's height, selection, the choice of an axis in binding mode,
// its names, and records and readings as a core might garble them.
class tst_InputStickControl : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void readings_data();
    void readings();
    void titlesAndNames_data();
    void titlesAndNames();
    void readingBarWidth_data();
    void readingBarWidth();
    void selectionAndChoice();
    void newRecordsKeepTheRows();
    void randomRecords();

private:
    // An InputStickControl at (10, 10), the root's `target`, 300 wide unless told; `chosen` logs its choices.
    QQuickItem *create(const QByteArray &properties, int width = 300);
    // Collects the rows for the three axis ids the tests use, skipping absent ones, and sorts them
    // by y so index 0 is the top row.
    QList<QQuickItem *> rows(QQuickItem *stick) const;
    QColor token(const char *name) { return themeColor(m_kit->singleton("Theme"), name); }
    std::unique_ptr<KitFixture> m_kit;
    QQuickItem *m_root = nullptr;
};

// Each record is an object literal wrapped in parentheses, so it parses as an expression rather
// than a block when spliced into QML or a script.
static const QByteArray kLeftX = "({ id: \"e:2:0:0\", semantic: \"leftx\", kind: \"axis\", elementKind: 2, label: \"Left stick X\", "
                                 "bindable: true })";
static const QByteArray kLeftY = "({ id: \"e:2:1:0\", semantic: \"lefty\", kind: \"axis\", elementKind: 2, label: \"Left stick Y\", "
                                 "bindable: true })";

// Skips the warning check when a test failed before create made a fixture.
void tst_InputStickControl::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_root = nullptr;
    m_kit.reset();
}

QQuickItem *tst_InputStickControl::create(const QByteArray &properties, int width)
{
    m_kit = std::make_unique<KitFixture>();
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\n"
                                  "Rectangle { id: root; width: 400; height: 300; color: Theme.window\n"
                                  "  property var chosen: []\n"
                                  "  property Item target: stick\n"
                                  "  InputStickControl { id: stick; x: 10; y: 10; width: " + QByteArray::number(width)
                                  + "; height: implicitHeight; " + properties + "\n"
                                  "    onControlChosen: control => root.chosen = root.chosen.concat([control]) } }",
                                  QSize(400, 300));
    m_root = qobject_cast<QQuickItem *>(root);
    // The root's target property hands back the inner control, since a QML id cannot be reached
    // from C++; a failed create returns null.
    return m_root ? m_root->property("target").value<QQuickItem *>() : nullptr;
}

QList<QQuickItem *> tst_InputStickControl::rows(QQuickItem *stick) const
{
    QList<QQuickItem *> found;
    for (const QString &id : {QStringLiteral("e:2:0:0"), QStringLiteral("e:2:1:0"), QStringLiteral("e:2:2:0")}) {
        if (QQuickItem *row = itemByName(stick, QStringLiteral("inputControl:") + id))
            found << row;
    }
    std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    return found;
}

void tst_InputStickControl::readings_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<qreal>("x");
    QTest::addColumn<qreal>("y");
    QTest::addColumn<QStringList>("labels"); // of the rows, top to bottom
    QTest::addColumn<QList<qreal>>("markers"); // each row's marker, as a share of the bar's travel
    QTest::addColumn<qreal>("height");

    // Without axes the panel is 52 high, and each axis row adds 42, giving 94 and 136.
    QTest::newRow("no axes") << QByteArray() << 0.0 << 0.0 << QStringList() << QList<qreal>() << 52.0;
    // Only set records are read: the map's 0.9 for e:2:0:0 is ignored because there is no
    // horizontal record, so x stays 0.
    QTest::newRow("vertical axis only") << "vertical: " + kLeftY + "; liveValues: ({ \"e:2:1:0\": 0.5, \"e:2:0:0\": 0.9 })"
                                        << 0.0 << 0.5 << QStringList{QStringLiteral("Up / down")} << QList<qreal>{0.75} << 94.0;
    // A marker sits at (value + 1) / 2 of the bar's travel: 0.5 gives 0.75, 0.4 gives 0.7 and -0.3
    // gives 0.35.
    QTest::newRow("both axes") << "horizontal: " + kLeftX + "; vertical: " + kLeftY
                                      + "; liveValues: ({ \"e:2:0:0\": 0.4, \"e:2:1:0\": -0.3 })"
                               << 0.4 << -0.3 << QStringList{QStringLiteral("Left / right"), QStringLiteral("Up / down")}
                               << QList<qreal>{0.7, 0.35} << 136.0;
    // Values are clamped to -1..1: 1.7 becomes 1 and -5 becomes -1, putting the markers at the
    // ends.
    QTest::newRow("beyond the range") << "horizontal: " + kLeftX + "; vertical: " + kLeftY
                                             + "; liveValues: ({ \"e:2:0:0\": 1.7, \"e:2:1:0\": -5 })"
                                      << 1.0 << -1.0 << QStringList{QStringLiteral("Left / right"), QStringLiteral("Up / down")}
                                      << QList<qreal>{1.0, 0.0} << 136.0;
    // NaN, a numeric string and a missing value all read as 0 and centre the marker; the extra
    // e:2:2:0 entry has no record and changes nothing.
    QTest::newRow("absent, NaN, text") << "horizontal: " + kLeftX + "; vertical: " + kLeftY
                                              + "; liveValues: ({ \"e:2:0:0\": NaN, \"e:2:1:0\": \"0.5\", \"e:2:2:0\": 1 })"
                                       << 0.0 << 0.0 << QStringList{QStringLiteral("Left / right"), QStringLiteral("Up / down")}
                                       << QList<qreal>{0.5, 0.5} << 136.0;
    // -Infinity is clamped to -1, unlike NaN, which reads as 0.
    QTest::newRow("infinite") << "horizontal: " + kLeftX + "; liveValues: ({ \"e:2:0:0\": -Infinity })"
                              << -1.0 << 0.0 << QStringList{QStringLiteral("Left / right")} << QList<qreal>{0.0} << 94.0;
    // A null map reads every axis as 0.
    QTest::newRow("no map") << "horizontal: " + kLeftX + "; liveValues: null" << 0.0 << 0.0
                            << QStringList{QStringLiteral("Left / right")} << QList<qreal>{0.5} << 94.0;
    // The row's label and reading follow the axis's own name, not the property that carried it.
    QTest::newRow("vertical record as horizontal") << "horizontal: " + kLeftY + "; liveValues: ({ \"e:2:1:0\": 0.6 })"
                                                   << 0.6 << 0.0 << QStringList{QStringLiteral("Up / down")}
                                                   << QList<qreal>{0.5} << 94.0;
}

void tst_InputStickControl::readings()
{
    QFETCH(QByteArray, properties);
    QFETCH(qreal, x);
    QFETCH(qreal, y);
    QFETCH(QStringList, labels);
    QFETCH(QList<qreal>, markers);
    QFETCH(qreal, height);
    QQuickItem *stick = create("side: \"left\"; " + properties);
    QVERIFY(stick);
    QCOMPARE(stick->property("xValue").toReal(), x);
    QCOMPARE(stick->property("yValue").toReal(), y);
    QQuickItem *dot = itemByName(stick, QStringLiteral("inputStickPosition:left"));
    // The dot's top-left is at 14.5 plus 12 per unit of value, so -1, 0 and 1 give 2.5, 14.5 and
    // 26.5, and x 0.4 gives 19.3.
    QVERIFY(qAbs(dot->x() - (14.5 + 12 * x)) < 1e-9);
    QVERIFY(qAbs(dot->y() - (14.5 + 12 * y)) < 1e-9);
    QCOMPARE(QSizeF(dot->width(), dot->height()), QSizeF(7, 7));
    QCOMPARE(colorOf(dot, "color"), token("accent"));
    QCOMPARE(stick->implicitHeight(), height);

    const QList<QQuickItem *> found = rows(stick);
    QCOMPARE(found.size(), labels.size());
    for (int i = 0; i < found.size(); ++i) {
        QQuickItem *row = found.at(i);
        QCOMPARE(row->height(), 36.0);
        // Rows are 16 narrower than the 300-wide panel.
        QCOMPARE(row->width(), 300.0 - 16);
        QVERIFY(row->property("generic").toBool());
        QVERIFY(!row->property("simulated").toBool());
        QCOMPARE(itemByName(row, QStringLiteral("inputStickAxisLabel"))->property("text").toString(), labels.at(i));
        // The input control's own glyph and text are replaced.
        QVERIFY(!itemByName(row, QStringLiteral("inputControlGlyph")));
        QQuickItem *bar = itemByName(row, QStringLiteral("inputStickBar"));
        QQuickItem *marker = itemByName(row, QStringLiteral("inputStickMarker"));
        // The marker travels the bar's width less 5; with the 98-wide bar of a 300 panel, a share
        // of 0.75 puts it at 69.75.
        QVERIFY2(qAbs(marker->x() - (bar->width() - 5) * markers.at(i)) < 1e-6, qPrintable(QString::number(marker->x())));
        // The marker is centred vertically on the bar.
        QCOMPARE(marker->y() + marker->height() / 2, bar->height() / 2);
    }
}

void tst_InputStickControl::titlesAndNames_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("title");
    QTest::newRow("left") << QByteArray("side: \"left\"") << "left" << "Left stick";
    QTest::newRow("right") << QByteArray("side: \"right\"") << "right" << "Right stick";
    // Any side other than "left" gets the right-stick title, and the side text goes into the
    // objectNames unchanged, odd characters included.
    QTest::newRow("any other side") << QByteArray("side: \"c/#?\"") << "c/#?" << "Right stick";
    QTest::newRow("own title") << QByteArray("side: \"right\"; title: \"C stick\"") << "right" << "C stick";
    QTest::newRow("markup title stays text") << QByteArray("side: \"left\"; title: \"<b>S</b>\"") << "left" << "<b>S</b>";
}

void tst_InputStickControl::titlesAndNames()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, side);
    QFETCH(QString, title);
    QQuickItem *stick = create(properties);
    QVERIFY(stick);
    QCOMPARE(stick->objectName(), QStringLiteral("inputStick:") + side);
    QVERIFY(itemByName(stick, QStringLiteral("inputStickPosition:") + side));
    QQuickItem *titleText = itemByName(stick, QStringLiteral("inputStickTitle"));
    QCOMPARE(titleText->property("text").toString(), title);
    // Plain text format makes a markup title show exactly as written.
    QCOMPARE(titleText->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(readPath(titleText, QStringLiteral("font.family")).toString(), QStringLiteral("Noto Sans"));
    QCOMPARE(colorOf(stick, "color"), token("panel"));
    QCOMPARE(colorOf(stick, "border.color"), token("borderSubtle"));
    QCOMPARE(stick->property("radius").toReal(), 6.0);
    // After switching to zh_CN, the default titles must be translated; a title the test set itself
    // is not checked.
    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
    if (title == QLatin1String("Left stick") || title == QLatin1String("Right stick"))
        QVERIFY(titleText->property("text").toString() != title);
}

void tst_InputStickControl::readingBarWidth_data()
{
    QTest::addColumn<int>("panelWidth");
    QTest::addColumn<qreal>("barWidth");
    // Row = panel less 16; content = row less 4.
    QTest::newRow("wide") << 300 << 0.35 * 280;
    // A 77 panel gives 57 of content, and 0.35 × 57 = 19.95 is raised to the 20 minimum; narrower
    // panels also stay at 20.
    QTest::newRow("at the minimum") << 77 << 20.0;
    QTest::newRow("narrow") << 40 << 20.0;
}

void tst_InputStickControl::readingBarWidth()
{
    QFETCH(int, panelWidth);
    QFETCH(qreal, barWidth);
    QQuickItem *stick = create("side: \"left\"; horizontal: " + kLeftX, panelWidth);
    QVERIFY(stick);
    QQuickItem *bar = itemByName(stick, QStringLiteral("inputStickBar"));
    QVERIFY(qAbs(bar->width() - barWidth) < 1e-9);
    QCOMPARE(bar->height(), 5.0);
    QQuickItem *content = bar->parentItem();
    // The bar ends 6 short of its content item's right edge.
    QCOMPARE(bar->x() + bar->width(), content->width() - 6);
}

void tst_InputStickControl::selectionAndChoice()
{
    QQuickItem *stick = create("side: \"left\"; horizontal: " + kLeftX + "; vertical: " + kLeftY + "; selectedControl: \"e:2:1:0\"");
    QVERIFY(stick);
    const QList<QQuickItem *> found = rows(stick);
    QCOMPARE(found.size(), 2);
    QVERIFY(!found.at(0)->property("selected").toBool());
    QVERIFY(found.at(1)->property("selected").toBool());
    // Changing selectedControl later moves the selection to the other row.
    stick->setProperty("selectedControl", QStringLiteral("e:2:0:0"));
    QVERIFY(found.at(0)->property("selected").toBool());
    QVERIFY(!found.at(1)->property("selected").toBool());

    // Previewing chooses nothing; in binding mode one click chooses its axis once.
    press(found.at(1));
    release(found.at(1));
    QVERIFY(m_root->property("chosen").value<QJSValue>().toVariant().toStringList().isEmpty());
    stick->setProperty("testing", false);
    // Setting testing on the control passes down to each row.
    QVERIFY(!found.at(1)->property("testing").toBool());
    press(found.at(1));
    release(found.at(1));
    QCOMPARE(m_root->property("chosen").value<QJSValue>().toVariant().toStringList(), QStringList{QStringLiteral("e:2:1:0")});
}

// The editor hands in new records on every model change; rows for the same axes stay the same
// items, so a click in progress still ends where it began.
void tst_InputStickControl::newRecordsKeepTheRows()
{
    QQuickItem *stick = create("side: \"left\"; testing: false; horizontal: " + kLeftX + "; vertical: " + kLeftY);
    QVERIFY(stick);
    QList<QQuickItem *> before = rows(stick);
    // The press is held across the record swap, so the release chooses the axis only if the
    // pressed row is still the same item.
    press(before.at(0));
    // Evaluating in the control's own QML context builds fresh JavaScript objects with the same
    // content as the old records.
    QQmlExpression(qmlContext(stick), stick, QString::fromLatin1("horizontal = " + kLeftX + "; vertical = " + kLeftY)).evaluate();
    // Equal pointer lists show the rows were kept, not rebuilt.
    QCOMPARE(rows(stick), before);
    release(before.at(0));
    QCOMPARE(m_root->property("chosen").value<QJSValue>().toVariant().toStringList(), QStringList{QStringLiteral("e:2:0:0")});
    // A record of another axis in the same place updates the row.
    QQmlExpression(qmlContext(stick), stick,
                   QStringLiteral("horizontal = ({ id: \"e:2:2:0\", semantic: \"rightx\", bindable: true })")).evaluate();
    // With another axis in horizontal, the top row now carries that axis's name.
    QCOMPARE(rows(stick).first()->objectName(), QStringLiteral("inputControl:e:2:2:0"));
}

// Axis records and maps as a misbehaving core might send them.
void tst_InputStickControl::randomRecords()
{
    QQuickItem *stick = create("side: \"left\"");
    QVERIFY(stick);
    // The fixed seed keeps the 300 rounds repeatable, so the round number in a failure message
    // reproduces it.
    QRandomGenerator random(4103);
    // The pool mixes null, empty and markup strings, a 300-character string, a boolean, numbers,
    // NaN, infinity, a list and a map.
    const QVariantList values{QVariant(), QString(), QStringLiteral("leftx"), QStringLiteral("lefty"), QStringLiteral("e:2:0:0"),
                              QStringLiteral("<b>x</b>"), QString(300, QLatin1Char('W')), true, 0, -1, 2.5, qQNaN(), qInf(),
                              QVariantList{1}, QVariantMap{{QStringLiteral("a"), 1}}};
    const QStringList fields{QStringLiteral("id"), QStringLiteral("semantic"), QStringLiteral("label"), QStringLiteral("bindable"),
                             QStringLiteral("kind"), QStringLiteral("glyphType")};
    const auto randomRecord = [&]() -> QVariant {
        // One draw in six yields a bare value instead of a map. Otherwise each field is present
        // two times in three, since bounded(3) returns 1 or 2 as often as that.
        if (random.bounded(6) == 0)
            return values.at(random.bounded(int(values.size())));
        QVariantMap record;
        for (const QString &field : fields) {
            if (random.bounded(3))
                record.insert(field, values.at(random.bounded(int(values.size()))));
        }
        return record;
    };
    for (int i = 0; i < 300; ++i) {
        stick->setProperty("horizontal", randomRecord());
        stick->setProperty("vertical", randomRecord());
        QVariantMap live;
        // Besides a real axis id, the map has an empty key and "1".
        for (const QVariant &key : {QVariant(QStringLiteral("e:2:0:0")), QVariant(QStringLiteral("")), QVariant(QStringLiteral("1"))})
            live.insert(key.toString(), values.at(random.bounded(int(values.size()))));
        // One round in eight sets liveValues to null instead of a map.
        stick->setProperty("liveValues", random.bounded(8) == 0 ? QVariant() : QVariant(live));
        // Widths run from 0 to 399, so a zero-width panel is among them.
        stick->setWidth(random.bounded(400));
        for (const char *name : {"xValue", "yValue"}) {
            const qreal value = stick->property(name).toReal();
            // Whatever arrives, both readings must be finite and within -1..1.
            QVERIFY(std::isfinite(value) && value >= -1 && value <= 1);
        }
        // Walks the whole item tree breadth-first from the control. It checks that every position
        // and size is finite and no size is negative, and a failure names the round and the item's
        // objectName.
        QList<QQuickItem *> pending{stick};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            for (const qreal value : {item->x(), item->y(), item->width(), item->height(), item->implicitWidth(), item->implicitHeight()})
                QVERIFY2(std::isfinite(value), qPrintable(QString::number(i)));
            for (const qreal value : {item->width(), item->height(), item->implicitWidth(), item->implicitHeight()})
                QVERIFY2(value >= 0, qPrintable(QString::number(i) + QLatin1Char(' ') + item->objectName()));
            pending.append(item->childItems());
        }
    }
}

QTEST_MAIN(tst_InputStickControl)
#include "tst_inputstickcontrol.moc"
