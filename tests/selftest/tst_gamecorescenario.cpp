// The game-core family's row (the command line starts with the program): the variant the options choose, its captures under the screenshot
// prefix, and the family's shared interval, limit, texts and codes.
#include "gamecorescenario.h"

#include <QTest>

using namespace orvanel::selftest;

class tst_GameCoreScenario : public QObject
{
    Q_OBJECT

private slots:
    // Each row lists the flags after the program name and the variant that wins: SD3 over the
    // plain run, PM1+ over racing and SD1, settings navigation over the plain run.
    void variantByPriority_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<int>("lastStep");
        QTest::addColumn<QList<int>>("captures");
        // The capture steps of the plain run, shared with the core refresh variant.
        const QList<int> plain{1, 4, 7, 10, 12, 16, 23};
        QTest::newRow("plain") << QStringList{"--game-core-smoke-test"} << QByteArray("gameCoreSmokeStep") << 27 << plain;
        QTest::newRow("SD3 beside the plain run: only SD3 steps")
            << QStringList{"--game-core-smoke-test", "--sd3-fps-smoke-test"} << QByteArray("sd3FpsSmokeStep") << 15
            << QList<int>{1, 5, 9, 13};
        QTest::newRow("PM1+ before racing and SD1")
            << QStringList{"--sd1-ui-smoke-test", "--racing-card-smoke-test", "--pm1-card-smoke-test"}
            << QByteArray("pm1CardSmokeStep") << 17 << QList<int>{3, 4, 8, 9, 13, 17};
        QTest::newRow("core refresh takes the plain list") << QStringList{"--core-refresh-smoke-test"}
                                                           << QByteArray("coreRefreshSmokeStep") << 8 << plain;
        QTest::newRow("settings navigation before the plain run")
            << QStringList{"--game-core-smoke-test", "--settings-nav-smoke-test"} << QByteArray("settingsNavSmokeStep")
            << 8 << QList<int>{2, 5, 7};
    }

    // Only the step function, last step and capture steps vary by variant; every other field
    // checked below is the same for the whole family.
    void variantByPriority()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, function);
        QFETCH(int, lastStep);
        QFETCH(QList<int>, captures);
        // The program name is prepended because the command line starts with it; no window or
        // client is given.
        const std::optional<StepScenario> scenario = gameCoreScenario(QStringList{"orvanel"} + arguments, nullptr, nullptr);
        QVERIFY(scenario);
        QCOMPARE(scenario->stepFunction, function);
        QCOMPARE(scenario->lastStep, lastStep);
        QCOMPARE(scenario->kind, ResultKind::TriState);
        QCOMPARE(scenario->intervalMs, 120);
        QCOMPARE(scenario->tickLimit, 350);
        QCOMPARE(scenario->failureCode, 5);
        QCOMPARE(scenario->passCodeOnWarnings, 6);
        QCOMPARE(scenario->passMessage, QStringLiteral("Settings navigation UI passed"));
        QCOMPARE(scenario->failureMessage, QStringLiteral("Game core UI failed at"));
        QCOMPARE(scenario->captures.size(), 1);
        QCOMPARE(scenario->captures.first().afterSteps, captures);
        QCOMPARE(scenario->captures.first().option, QStringLiteral("--game-core-screenshot"));
        QCOMPARE(scenario->captures.first().naming, StepCapture::Naming::PrefixStep);
    }

    // Flags of other families alone yield no scenario.
    void noneWithoutTheFamily()
    {
        QVERIFY(!gameCoreScenario({QStringLiteral("orvanel"), QStringLiteral("--pm2-card-check"), QStringLiteral("--viper-ui-smoke-test")}, nullptr,
                                  nullptr));
    }

    // Without a window or a client the failure line still names every part, empty.
    void failureDetailsWithoutClient()
    {
        const std::optional<StepScenario> scenario = gameCoreScenario(
            {QStringLiteral("orvanel"), QStringLiteral("--game-core-smoke-test")}, nullptr, nullptr);
        QVERIFY(scenario && scenario->failureDetails);
        QString text;
        QDebug line(&text);
        // failureDetails writes into the QDebug, which appends to text.
        scenario->failureDetails(line);
        // QDebug quotes each QString and puts a space after every item, so two empty strings and
        // the two flags give this line with a trailing space.
        QCOMPARE(text, QStringLiteral("\"\" \"\" ready false busy false "));
    }
};

// No window is needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_GameCoreScenario)
#include "tst_gamecorescenario.moc"
