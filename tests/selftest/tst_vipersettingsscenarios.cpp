// The Viper settings scenarios' rows: their step functions, last steps, the image after step 4 at
// the path of "--viper-ui-screenshot", their texts, and a failure line that names the client's
// error and the edited game even without either object.
#include "vipersettingsscenarios.h"

#include <QTest>

using namespace orvanel::selftest;

class tst_ViperSettingsScenarios : public QObject
{
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<int>("lastStep");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("failure");
        QTest::newRow("settings polling") << false << "--settings-poll-smoke-test" << QByteArray("settingsPollSmokeStep")
                                          << 16 << "Settings polling popups, focus and queued selection PASS"
                                          << "Settings polling failed at";
        QTest::newRow("linked cabinets") << true << "--viper-link-ui-smoke-test" << QByteArray("viperLinkSmokeStep") << 11
                                         << "Linked cabinet UI count/IDs/display/input/persistence PASS"
                                         << "Viper linked cabinet UI failed at";
    }

    void rows()
    {
        QFETCH(bool, link);
        QFETCH(QString, option);
        QFETCH(QByteArray, function);
        QFETCH(int, lastStep);
        QFETCH(QString, pass);
        QFETCH(QString, failure);
        const StepScenario scenario = link ? viperLinkScenario(nullptr, nullptr) : settingsPollScenario(nullptr, nullptr);
        QCOMPARE(scenario.option, option);
        QCOMPARE(scenario.stepFunction, function);
        QCOMPARE(scenario.lastStep, lastStep);
        QCOMPARE(scenario.passMessage, pass);
        QCOMPARE(scenario.failureMessage, failure);
        // A run out of ticks reports like a failed step.
        QCOMPARE(scenario.timeoutMessage, failure);
        QVERIFY(scenario.timeoutShowsDetails);
        QCOMPARE(scenario.captures.size(), 1);
        QCOMPARE(scenario.captures.first().afterSteps, QList<int>{4});
        QCOMPARE(scenario.captures.first().option, QStringLiteral("--viper-ui-screenshot"));
        QCOMPARE(scenario.captures.first().naming, StepCapture::Naming::Path);

        QVERIFY(scenario.failureDetails);
        QString text;
        QDebug line(&text);
        scenario.failureDetails(line);
        QCOMPARE(text, QStringLiteral("\"\" \"\" "));
    }
};

QTEST_GUILESS_MAIN(tst_ViperSettingsScenarios)
#include "tst_vipersettingsscenarios.moc"
