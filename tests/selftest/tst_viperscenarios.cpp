// The Viper scenarios' rows: their step functions, pace, limits and last steps, the image at the
// path of "--viper-ui-screenshot" (the routing run's 500 ms late), their texts, and a failure line
// that names the client's error, and the edited game where the row says so, even without either
// object.
#include "viperscenarios.h"

#include <QTest>

#include <algorithm>

using namespace orvanel::selftest;

// Checks the fixed fields of the four Viper step scenarios against one data row each, matched by
// command-line option.
class tst_ViperScenarios : public QObject
{
    Q_OBJECT

private slots:
    // imageStep and imageDelay describe the single capture: the step after which it is taken and
    // its delay in ms. The routing row captures after step 7 with a 500 ms delay; the others use
    // no delay. details is the QDebug text that failureDetails writes with no objects: one quoted
    // empty string for launch, two for the rest.
    void rows_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("tickLimit");
        QTest::addColumn<int>("lastStep");
        QTest::addColumn<int>("imageStep");
        QTest::addColumn<int>("imageDelay");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("details");
        QTest::newRow("launch") << "--viper-launch-smoke-test" << QByteArray("viperLaunchSmokeStep") << 100 << 1500 << 11
                                << 2 << 0
                                << "Viper grouped selection, background switching, no countdown, launch options, "
                                   "persistence and pre-launch settings passed"
                                << "Viper inline launch selection failed at" << "\"\" ";
        QTest::newRow("settings polling") << "--settings-poll-smoke-test" << QByteArray("settingsPollSmokeStep") << 120
                                          << 500 << 16 << 4 << 0 << "Settings polling popups, focus and queued selection PASS"
                                          << "Settings polling failed at" << "\"\" \"\" ";
        QTest::newRow("linked cabinets") << "--viper-link-ui-smoke-test" << QByteArray("viperLinkSmokeStep") << 120 << 500
                                         << 11 << 4 << 0 << "Linked cabinet UI count/IDs/display/input/persistence PASS"
                                         << "Viper linked cabinet UI failed at" << "\"\" \"\" ";
        QTest::newRow("routing") << "--viper-ui-smoke-test" << QByteArray("viperSmokeStep") << 120 << 350 << 9 << 7 << 500
                                 << "Viper and IGS settings/input routing passed" << "Viper UI failed at" << "\"\" \"\" ";
    }

    void rows()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, function);
        QFETCH(int, interval);
        QFETCH(int, tickLimit);
        QFETCH(int, lastStep);
        QFETCH(int, imageStep);
        QFETCH(int, imageDelay);
        QFETCH(QString, pass);
        QFETCH(QString, failure);
        QFETCH(QString, details);
        // Every scenario is built with null objects, so its failureDetails must still print
        // without a client or a game.
        const StepScenario scenarios[] = {viperLaunchScenario(nullptr), settingsPollScenario(nullptr, nullptr),
                                          viperLinkScenario(nullptr, nullptr), viperRoutingScenario(nullptr, nullptr)};
        const auto found = std::find_if(std::begin(scenarios), std::end(scenarios),
                                        [&](const StepScenario &scenario) { return scenario.option == option; });
        // Verified before dereferencing, so an option missing from all four scenarios fails here
        // instead of reading past the array.
        QVERIFY(found != std::end(scenarios));
        const StepScenario &scenario = *found;
        QCOMPARE(scenario.stepFunction, function);
        QCOMPARE(scenario.kind, ResultKind::TriState);
        QCOMPARE(scenario.intervalMs, interval);
        QCOMPARE(scenario.tickLimit, tickLimit);
        QCOMPARE(scenario.lastStep, lastStep);
        // Failure code 5 and pass-with-warnings code 6 are the same for every row, so they are not
        // columns.
        QCOMPARE(scenario.failureCode, 5);
        QCOMPARE(scenario.passCodeOnWarnings, 6);
        QCOMPARE(scenario.passMessage, pass);
        QCOMPARE(scenario.failureMessage, failure);
        // A run out of ticks reports like a failed step.
        QCOMPARE(scenario.timeoutMessage, failure);
        QVERIFY(scenario.timeoutShowsDetails);
        QCOMPARE(scenario.captures.size(), 1);
        QCOMPARE(scenario.captures.first().afterSteps, QList<int>{imageStep});
        QCOMPARE(scenario.captures.first().delayMs, imageDelay);
        QCOMPARE(scenario.captures.first().option, QStringLiteral("--viper-ui-screenshot"));
        QCOMPARE(scenario.captures.first().naming, StepCapture::Naming::Path);

        QVERIFY(scenario.failureDetails);
        QString text;
        // QDebug writes into text and inserts a space after each item by default. That is why
        // every expected detail ends in a space, e.g. "\"\" ".
        QDebug line(&text);
        scenario.failureDetails(line);
        QCOMPARE(text, details);
    }
};

// Runs with only a core application, since building the scenarios needs no widgets.
QTEST_GUILESS_MAIN(tst_ViperScenarios)
#include "tst_viperscenarios.moc"
