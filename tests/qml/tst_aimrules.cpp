/*
 * Tests the aim and crosshair rule scripts directly, without any dialog. call() evaluates one
 * JavaScript expression with both scripts imported, and each data row is spliced into that
 * expression as source text. Results come back as QVariant lists or maps. numbers() turns lists
 * into doubles, and the tests compare them with a 1e-12 tolerance where arithmetic is involved.
 * Every test is data-driven, so each row's name says which case of the rule it pins down.
 */
#include "kitfixture.h"

#include <QJSValue>
#include <QTest>

#include <cmath>

// The aim and crosshair dialogs' pure rules, called through QML as the dialogs call them:
// calibration edges both ways, axis detection, the validation ladder, the offered modes, the aim
// test's sensitivity factor, the import name of a picked file and the template choice.
class tst_AimRules : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void calibrationEdges_data();
    void calibrationEdges();
    void storedCalibration_data();
    void storedCalibration();
    void calibrationFromEdges_data();
    void calibrationFromEdges();
    void scoreAxes_data();
    void scoreAxes();
    void validation_data();
    void validation();
    void aimModes_data();
    void aimModes();
    void sensitivityFactor_data();
    void sensitivityFactor();
    void importName_data();
    void importName();
    void templateChoice_data();
    void templateChoice();

private:
    QVariant call(const QByteArray &expression);
};

QVariant tst_AimRules::call(const QByteArray &expression)
{
    // Both scripts are imported under the names that the expressions use, AimRules and
    // CrosshairRules, ahead of the expression itself.
    return scriptValue("import \"qrc:/qt/qml/Orvanel/ui/input/AimRules.js\" as AimRules\n"
                       "import \"qrc:/qt/qml/Orvanel/ui/input/CrosshairRules.js\" as CrosshairRules", expression);
}

static QList<double> numbers(const QVariant &value)
{
    // A result that is not a list gives an empty list; each element is read as a double.
    QList<double> out;
    for (const QVariant &v : value.toList())
        out << v.toDouble();
    return out;
}

void tst_AimRules::calibrationEdges_data()
{
    QTest::addColumn<QByteArray>("calibration");
    QTest::addColumn<QList<double>>("edges"); // left, right, top, bottom

    // A calibration is six numbers, and the rows agree with the first three mapping x and the last
    // three mapping y. In the quarter row, 2·0.25 − 0.5 = 0 and 2·0.75 − 0.5 = 1, so the edges are
    // 0.25 and 0.75.
    QTest::newRow("identity") << QByteArray("[1, 0, 0, 0, 1, 0]") << QList<double>{0, 1, 0, 1};
    QTest::newRow("stored quarter edges") << QByteArray("[2, 0, -0.5, 0, 2, -0.5]") << QList<double>{0.25, 0.75, 0.25, 0.75};
    // A negative scale swaps the edges: −1.25·0.9 + 1.125 = 0 and −1.25·0.1 + 1.125 = 1, so left
    // is 0.9 and right is 0.1.
    QTest::newRow("mirrored x") << QByteArray("[-1.25, 0, 1.125, 0, 1, 0]") << QList<double>{0.9, 0.1, 0, 1};
    // Anything unusable gives the full range 0 to 1. That covers a missing value, a zero scale, a
    // wrong count and a non-number.
    QTest::newRow("missing") << QByteArray("undefined") << QList<double>{0, 1, 0, 1};
    QTest::newRow("zero scale") << QByteArray("[0, 0, 0.5, 0, 1, 0]") << QList<double>{0, 1, 0, 1};
    QTest::newRow("five numbers") << QByteArray("[1, 0, 0, 0, 1]") << QList<double>{0, 1, 0, 1};
    QTest::newRow("text in it") << QByteArray("[1, 0, \"x\", 0, 1, 0]") << QList<double>{0, 1, 0, 1};
}

void tst_AimRules::calibrationEdges()
{
    QFETCH(QByteArray, calibration);
    QFETCH(QList<double>, edges);

    // The immediately called function turns the returned object's four edges into a list in a
    // fixed order.
    const QList<double> got = numbers(call("(function(e) { return [e.left, e.right, e.top, e.bottom] })"
                                           "(AimRules.calibrationEdges(" + calibration + "))"));
    QCOMPARE(got.size(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::abs(got.at(i) - edges.at(i)) < 1e-12, qPrintable(QString::number(got.at(i))));
}

void tst_AimRules::storedCalibration_data()
{
    QTest::addColumn<QByteArray>("calibration");
    QTest::addColumn<QList<double>>("sent");

    // What gets stored: valid numbers pass through unchanged, even a zero scale, and numeric text
    // is converted to a number.
    QTest::newRow("stored quarter edges") << QByteArray("[2, 0, -0.5, 0, 2, -0.5]") << QList<double>{2, 0, -0.5, 0, 2, -0.5};
    QTest::newRow("zero scale kept") << QByteArray("[0, 0, 0.5, 0, 1, 0]") << QList<double>{0, 0, 0.5, 0, 1, 0};
    QTest::newRow("numbers as text") << QByteArray("[\"2\", 0, 0, 0, 1, 0]") << QList<double>{2, 0, 0, 0, 1, 0};
    // Missing, short or non-finite input falls back to the identity [1, 0, 0, 0, 1, 0].
    QTest::newRow("missing") << QByteArray("undefined") << QList<double>{1, 0, 0, 0, 1, 0};
    QTest::newRow("five numbers") << QByteArray("[1, 0, 0, 0, 1]") << QList<double>{1, 0, 0, 0, 1, 0};
    QTest::newRow("NaN") << QByteArray("[NaN, 0, 0, 0, 1, 0]") << QList<double>{1, 0, 0, 0, 1, 0};
    QTest::newRow("infinite") << QByteArray("[1, 0, Infinity, 0, 1, 0]") << QList<double>{1, 0, 0, 0, 1, 0};
}

void tst_AimRules::storedCalibration()
{
    QFETCH(QByteArray, calibration);
    QFETCH(QList<double>, sent);
    QCOMPARE(numbers(call("AimRules.storedCalibration(" + calibration + ")")), sent);
}

void tst_AimRules::calibrationFromEdges_data()
{
    QTest::addColumn<QByteArray>("edges");
    QTest::addColumn<QList<double>>("calibration"); // empty: refused

    // Edges arrive as typed text. Quarters: scale 1 / (0.75 − 0.25) = 2 and offset −0.25 · 2 =
    // −0.5. Reversed x: scale 1 / (0.1 − 0.9) = −1.25 and offset −0.9 · −1.25 = 1.125.
    QTest::newRow("quarters") << QByteArray("\"0.25\", \"0.75\", \"0.25\", \"0.75\"") << QList<double>{2, 0, -0.5, 0, 2, -0.5};
    QTest::newRow("reversed x") << QByteArray("\"0.9\", \"0.1\", \"0\", \"1\"") << QList<double>{-1.25, 0, 1.125, 0, 1, 0};
    QTest::newRow("blank counts as 0") << QByteArray("\"\", \"1\", \" \", \"1\"") << QList<double>{1, 0, 0, 0, 1, 0};
    // Edges 0.05 apart are refused, while edges 0.0625 apart give scale 16, so the smallest
    // allowed gap lies between the two.
    QTest::newRow("too close") << QByteArray("\"0.2\", \"0.25\", \"0\", \"1\"") << QList<double>{};
    QTest::newRow("just apart") << QByteArray("\"0\", \"0.0625\", \"0\", \"1\"") << QList<double>{16, 0, 0, 0, 1, 0};
    // Text that is not a number is refused, and so is infinity.
    QTest::newRow("not a number") << QByteArray("\"left\", \"1\", \"0\", \"1\"") << QList<double>{};
    QTest::newRow("infinite") << QByteArray("\"0\", \"Infinity\", \"0\", \"1\"") << QList<double>{};
}

void tst_AimRules::calibrationFromEdges()
{
    QFETCH(QByteArray, edges);
    QFETCH(QList<double>, calibration);

    const QVariant result = call("AimRules.calibrationFromEdges(" + edges + ")");
    if (calibration.isEmpty()) {
        // A refusal comes back as null or as undefined; undefined arrives as an invalid QVariant.
        QVERIFY(result.isNull() || !result.isValid());
        return;
    }
    const QList<double> got = numbers(result);
    QCOMPARE(got.size(), 6);
    for (int i = 0; i < 6; ++i)
        QVERIFY2(std::abs(got.at(i) - calibration.at(i)) < 1e-12, qPrintable(QString::number(got.at(i))));
}

void tst_AimRules::scoreAxes_data()
{
    QTest::addColumn<QByteArray>("readings");
    QTest::addColumn<QByteArray>("baseline");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<int>("winner");
    QTest::addColumn<QByteArray>("baselineAfter");

    // Each row gives the current readings and each axis's reference. winner is the chosen axis
    // index, or −1 while undecided. In the first row, axis 0 moved 0.2 and axis 1 moved 0.1, so
    // axis 0 wins. In the second row, 0.2 against 0.12 is not a clear enough lead, so it waits.
    QTest::newRow("0.2 against 0.1 picks") << QByteArray("{ \"0\": 0.7, \"1\": 0.6 }") << QByteArray("{ \"0\": 0.5, \"1\": 0.5 }")
                                           << false << 0 << QByteArray("{\"0\":0.5,\"1\":0.5}");
    QTest::newRow("0.2 against 0.12 waits") << QByteArray("{ \"0\": 0.7, \"1\": 0.62 }") << QByteArray("{ \"0\": 0.5, \"1\": 0.5 }")
                                            << false << -1 << QByteArray("{\"0\":0.5,\"1\":0.5}");
    // A single axis moving 0.14 still waits.
    QTest::newRow("single 0.14 waits") << QByteArray("{ \"1\": 0.64 }") << QByteArray("{ \"1\": 0.5 }") << false << -1
                                       << QByteArray("{\"1\":0.5}");
    // Axis 1 moved 0.4 and axis 0 did not move, so axis 1 wins.
    QTest::newRow("second axis wins") << QByteArray("{ \"0\": 0.5, \"1\": 0.1 }") << QByteArray("{ \"0\": 0.5, \"1\": 0.5 }")
                                      << false << 1 << QByteArray("{\"0\":0.5,\"1\":0.5}");
    // Relative readings count as movement from 0: a reading of 5 waits, and −6 picks by its size.
    QTest::newRow("relative 5 waits") << QByteArray("{ \"0\": 5 }") << QByteArray("{ \"0\": 0 }") << true << -1
                                      << QByteArray("{\"0\":0}");
    QTest::newRow("relative 6 picks") << QByteArray("{ \"0\": -6 }") << QByteArray("{ \"0\": 0 }") << true << 0
                                      << QByteArray("{\"0\":0}");
    // Axis 0 has no reference yet, so its first reading becomes its reference and nothing is
    // chosen.
    QTest::newRow("first sighting only references") << QByteArray("{ \"0\": 0.9, \"1\": 0.9 }") << QByteArray("{ \"1\": 0.9 }")
                                                    << false << -1 << QByteArray("{\"0\":0.9,\"1\":0.9}");
    // Axis 7 is not in the list, so it is ignored and gets no reference.
    QTest::newRow("axis without reading") << QByteArray("{ \"7\": 1 }") << QByteArray("{}") << false << -1
                                          << QByteArray("{}");
}

void tst_AimRules::scoreAxes()
{
    QFETCH(QByteArray, readings);
    QFETCH(QByteArray, baseline);
    QFETCH(bool, relative);
    QFETCH(int, winner);
    QFETCH(QByteArray, baselineAfter);

    // The candidate list holds only axes 0 and 1.
    const QByteArray axes = "[{ index: 0 }, { index: 1 }]";
    // The script stringifies the baseline so the test can compare its exact contents.
    const QVariantMap result = call("(function(r) { return { winner: r.winner, baseline: JSON.stringify(r.baseline) } })"
                                    "(AimRules.scoreAxes(" + axes + ", " + readings + ", " + baseline + ", "
                                    + (relative ? "true" : "false") + "))").toMap();
    QCOMPARE(result.value("winner").toInt(), winner);
    // Only axes of the list take references, and references never move.
    QCOMPARE(result.value("baseline").toString(), QString::fromLatin1(baselineAfter));
}

void tst_AimRules::validation_data()
{
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QString>("message");

    // The row names number the rungs of the ladder. Rows that break two rungs at once, such as "3
    // switching" with pendingInit also set, expect the lower rung's message, so earlier checks
    // win.
    QTest::newRow("valid") << QByteArray("{}") << QString();
    QTest::newRow("1 no source") << QByteArray("{ sourceId: \"\" }") << "Select an aiming device.";
    QTest::newRow("2 disconnected") << QByteArray("{ sourceConnected: false, deviceReady: false }")
                                    << "The selected aiming device is disconnected.";
    QTest::newRow("3 switching") << QByteArray("{ switchingSource: true, pendingInit: true }")
                                 << "Waiting for the selected device to become ready.";
    QTest::newRow("3 another device selected") << QByteArray("{ modelDeviceId: \"d:2\" }")
                                               << "Waiting for the selected device to become ready.";
    QTest::newRow("3 not ready") << QByteArray("{ deviceReady: false, waitingForMotion: true }")
                                 << "Waiting for the selected device to become ready.";
    QTest::newRow("4 motion") << QByteArray("{ waitingForMotion: true, pendingInit: true }")
                              << "Move this device to identify its aiming mode.";
    QTest::newRow("5 pending") << QByteArray("{ pendingInit: true, modeOffered: false }")
                               << QString::fromUtf8("Reading the selected device's aiming controls…");
    QTest::newRow("6 mode") << QByteArray("{ modeOffered: false, xAxis: -1 }")
                            << "This source does not expose a usable pair of aiming axes.";
    QTest::newRow("7 missing axis") << QByteArray("{ yAxis: -1 }") << "Select two different aiming axes under Advanced.";
    QTest::newRow("7 same axis") << QByteArray("{ yAxis: 0 }") << "Select two different aiming axes under Advanced.";
    QTest::newRow("8 screen") << QByteArray("{ target: \"\" }") << "Select a game screen.";
    // With pointerDomain 2 in the base state, the device needs a display bound to the target
    // screen. The cursor-follower row, with pointerDomain 1, does not.
    QTest::newRow("9 absolute needs display") << QByteArray("{ displayBindings: { main: \"\" } }")
                                              << "Select a display for the absolute device";
    QTest::newRow("9 unbound absolute") << QByteArray("{ displayBindings: {} }") << "Select a display for the absolute device";
    QTest::newRow("9 cursor follower") << QByteArray("{ pointerDomain: 1, displayBindings: {} }") << QString();
    // A bound display that is missing from availableDisplays is reported in either aim mode.
    QTest::newRow("10 unavailable") << QByteArray("{ displayBindings: { main: \"display:gone\" } }") << "Saved display unavailable";
    QTest::newRow("10 relative mode too") << QByteArray("{ aimMode: 1, displayBindings: { main: \"display:gone\" } }")
                                          << "Saved display unavailable";
}

void tst_AimRules::validation()
{
    QFETCH(QByteArray, changes);
    QFETCH(QString, message);

    // This base state passes every rung. Object.assign overlays each row's changes onto it.
    const QByteArray state = "{ sourceId: \"d:1\", sourceConnected: true, switchingSource: false, modelDeviceId: \"d:1\", "
                             "deviceReady: true, waitingForMotion: false, pendingInit: false, modeOffered: true, xAxis: 0, "
                             "yAxis: 1, target: \"main\", aimMode: 0, pointerDomain: 2, "
                             "displayBindings: { main: \"display:a\" }, availableDisplays: [\"display:a\"] }";
    QCOMPARE(call("AimRules.validationRule(Object.assign(" + state + ", " + changes + "))").toString(), message);
}

void tst_AimRules::aimModes_data()
{
    QTest::addColumn<QByteArray>("kinds");
    QTest::addColumn<int>("domain");
    QTest::addColumn<QString>("modes");

    // Each row lists the element kinds and the pointer domain. Modes are written in the order
    // returned, each as its value, except mode 0, which is written as 0 with its name.
    QTest::newRow("mouse") << QByteArray("[3, 3, 1]") << 0 << "1";
    QTest::newRow("cursor follower") << QByteArray("[4, 4, 3, 3]") << 1 << "0:Follow system cursor,1";
    QTest::newRow("absolute gun") << QByteArray("[4, 4]") << 2 << "0:Aim with absolute position";
    // Absolute elements without a matching domain offer no mode, and neither does a mix of kinds.
    QTest::newRow("absolute without domain") << QByteArray("[4, 4]") << 0 << "";
    QTest::newRow("stick") << QByteArray("[2, 2, 2]") << 0 << "3,2";
    QTest::newRow("one of each") << QByteArray("[2, 3, 4]") << 3 << "";
}

void tst_AimRules::aimModes()
{
    QFETCH(QByteArray, kinds);
    QFETCH(int, domain);
    QFETCH(QString, modes);

    // Mode 0 is written with its name, because that name differs by source: following the cursor
    // or aiming with an absolute position.
    const QString got = call("AimRules.aimModes(" + kinds + ".map(k => ({ elementKind: k })), " + QByteArray::number(domain)
                             + ").map(m => m.value === 0 ? \"0:\" + m.name : String(m.value)).join(\",\")").toString();
    QCOMPARE(got, modes);
}

void tst_AimRules::sensitivityFactor_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("step");
    QTest::addColumn<double>("factor");

    // The rows agree with the first value moving by the step and the second following by the same
    // factor: 100 + 5 gives 1.05, and 50 − 1 gives 0.98.
    QTest::newRow("100/50 up by 5") << 100.0 << 50.0 << 1 << 5 << 1.05;
    // Both values must stay within 1 and 1000. Here 1.5 can go no lower than 1, so the factor is 1
    // / 1.5 = 2/3.
    QTest::newRow("3/1.5 down by 5 stops at 1 %") << 3.0 << 1.5 << -1 << 5 << 2.0 / 3.0;
    // 990 + 10 reaches the ceiling of 1000, so the factor is 1000 / 990.
    QTest::newRow("ceiling") << 990.0 << 500.0 << 1 << 10 << 1000.0 / 990.0;
    // An x of 1 allows no factor below 1, and a y of 1000 allows none above 1, so the factor is 1.
    QTest::newRow("floor wins when limits cross") << 1.0 << 1000.0 << -1 << 1 << 1.0;
    QTest::newRow("down by 1") << 50.0 << 50.0 << -1 << 1 << 0.98;
}

void tst_AimRules::sensitivityFactor()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, steps);
    QFETCH(int, step);
    QFETCH(double, factor);

    // QByteArray::number writes each value with six significant digits, which is enough for every
    // row.
    const double got = call(QByteArray("AimRules.sensitivityFactor(") + QByteArray::number(x) + ", " + QByteArray::number(y)
                            + ", " + QByteArray::number(steps) + ", " + QByteArray::number(step) + ")").toDouble();
    // On failure, 17 digits show the exact double.
    QVERIFY2(std::abs(got - factor) < 1e-12, qPrintable(QString::number(got, 'g', 17)));
}

void tst_AimRules::importName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");

    // For a picked file's name, the last extension is removed whatever its case, escapes are
    // decoded and the query is dropped. An empty name takes the fallback passed as the second
    // argument.
    QTest::newRow("upper-case extension") << "file:///tmp/Target.PNG" << "Target";
    QTest::newRow("only the extension") << "file:///tmp/.png" << "Crosshair";
    QTest::newRow("percent escapes") << "file:///tmp/Red%20dot%2Fx.png" << "Red dot/x";
    // Escapes that do not decode to valid UTF-8 stay as written.
    QTest::newRow("invalid UTF-8 kept as written") << "file:///tmp/bad%FF.png" << "bad%FF";
    QTest::newRow("only the last extension") << "file:///tmp/a.png.png" << "a.png";
    QTest::newRow("no segment") << "file:///tmp/" << "Crosshair";
    QTest::newRow("query dropped") << "file:///tmp/x.png?y=1" << "x";
    // The name is limited to 80 characters counted as code points. With 79 a's and two emoji, one
    // emoji is kept, even though each emoji is two UTF-16 units.
    QTest::newRow("cut to 80") << "file:///tmp/" + QString(300, QLatin1Char('a')) << QString(80, QLatin1Char('a'));
    QTest::newRow("characters, not units") << "file:///tmp/" + QString(79, QLatin1Char('a')) + QString::fromUtf8("😀😀")
                                           << QString(79, QLatin1Char('a')) + QString::fromUtf8("😀");
}

void tst_AimRules::importName()
{
    QFETCH(QString, url);
    QFETCH(QString, name);

    // The URL goes into a double-quoted JavaScript literal; none of the rows contains a quote or a
    // backslash.
    QCOMPARE(call("CrosshairRules.importName(\"" + url.toUtf8() + "\", \"Crosshair\")").toString(), name);
}

void tst_AimRules::templateChoice_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QByteArray>("draft");
    QTest::addColumn<bool>("noCrosshairBefore");
    QTest::addColumn<bool>("dot");
    QTest::addColumn<QString>("visibility");

    // A built-in template keeps the draft's dot, and a draft whose style is dot counts as having
    // one.
    QTest::newRow("built-in keeps the draft's dot") << QByteArray("{ id: \"builtin-ring\", builtin: true, dot: false }")
                                                    << QByteArray("{ dot: true, visibility: \"automatic\" }") << false
                                                    << true << "automatic";
    QTest::newRow("dot style counts as a dot") << QByteArray("{ id: \"builtin-cross\", builtin: true, dot: false }")
                                               << QByteArray("{ style: \"dot\" }") << false << true << "always";
    // A custom profile uses its own dot setting.
    QTest::newRow("custom takes its own dot") << QByteArray("{ id: \"c1\", dot: false }")
                                              << QByteArray("{ dot: true, visibility: \"automatic\" }") << false << false
                                              << "automatic";
    // The none template turns visibility off, and choosing another template after it sets
    // visibility back to always.
    QTest::newRow("no crosshair") << QByteArray("{ id: \"builtin-none\", builtin: true }") << QByteArray("{ visibility: \"automatic\" }")
                                  << false << false << "off";
    QTest::newRow("back from no crosshair") << QByteArray("{ id: \"builtin-t\", builtin: true }")
                                            << QByteArray("{ visibility: \"off\" }") << true << false << "always";
}

void tst_AimRules::templateChoice()
{
    QFETCH(QByteArray, profile);
    QFETCH(QByteArray, draft);
    QFETCH(bool, noCrosshairBefore);
    QFETCH(bool, dot);
    QFETCH(QString, visibility);

    const QVariantMap values = call("CrosshairRules.templateChoice(" + profile + ", " + draft + ", "
                                    + (noCrosshairBefore ? "true" : "false") + ")").toMap();
    QCOMPARE(values.value("dot").toBool(), dot);
    QCOMPARE(values.value("visibility").toString(), visibility);
    // Every choice names a template.
    QVERIFY(!values.value("templateId").toString().isEmpty());
}

QTEST_MAIN(tst_AimRules)
#include "tst_aimrules.moc"
