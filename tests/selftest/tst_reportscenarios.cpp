// The report and diagnostics rows on scripted windows: the clipboard judgement after the summary
// copy, and the attempts fed before the diagnostics steps.
#include "reportscenarios.h"
#include "scriptedwindow.h"
#include "selftestexit.h"
#include "startupfixtures.h"
#include "stepdriver.h"

#include "gamecoreclient.h"
#include "launchdiagnostics.h"
#include "reportmanager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvanel;
using namespace orvanel::selftest;
using namespace selftesttest;

namespace {

const QByteArray kWindow = R"(
    property var steps: []
    property var answer: 1
    function reportsSmokeStep(step, destination) { steps.push(step); return answer }
    function diagnosticsSmokeStep(step) { steps.push(step); return answer }
)";

struct Run {
    QList<int> codes;
    SelfTestExit exit{[this](int code) { codes << code; }};
};

void tickDriver(StepDriver &driver, SelfTestExit &exit, int ticks)
{
    for (int i = 0; i < ticks && !exit.finished(); ++i)
        driver.tick();
}

// Copies reach the clipboard as the main function wires them.
void wireCopies(GameCoreClient &client)
{
    QObject::connect(client.launchDiagnostics(), &LaunchDiagnostics::copyRequested, &client,
                     [](const QString &text) { QGuiApplication::clipboard()->setText(text); });
}

} // namespace

class tst_ReportScenarios : public QObject
{
    Q_OBJECT

private slots:
    // Fresh roots for every case and row: the launch diagnostics publish again the failures an
    // earlier case left in the state root.
    void init()
    {
        m_roots = std::make_unique<QTemporaryDir>();
        QVERIFY(m_roots->isValid());
        qputenv("ORVANEL_STATE_ROOT", QFile::encodeName(m_roots->filePath(QStringLiteral("state"))));
        qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(m_roots->filePath(QStringLiteral("config"))));
    }

    // After step 3 the summary, then the Viper copy, then the IGS copy must reach the clipboard;
    // the first that does not ends the run with its own code.
    void clipboardChecks_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("viperFailure");
        QTest::addColumn<bool>("igsFailure");
        QTest::addColumn<int>("code");

        const QString summary = QStringLiteral("Report UI reproduction: sound stopped.");
        QTest::newRow("all three reach the clipboard: the run goes on") << summary << true << true << -1;
        QTest::newRow("the summary lacks the description") << QStringLiteral("Report") << true << true << 10;
        QTest::newRow("the Viper copy is refused before the IGS one is tried") << summary << false << false << 11;
        QTest::newRow("the IGS copy is refused") << summary << true << false << 12;
    }

    void clipboardChecks()
    {
        QFETCH(QString, summary);
        QFETCH(bool, viperFailure);
        QFETCH(bool, igsFailure);
        QFETCH(int, code);

        GameCoreClient igs;
        GameCoreClient viper;
        wireCopies(igs);
        wireCopies(viper);
        const auto seed = [](GameCoreClient &client, const char *game) {
            client.launchDiagnostics()->begin(QString::fromLatin1(game), QStringLiteral("report-ui-fixture"));
            client.launchDiagnostics()->setFailed(QStringLiteral("game-run"), QStringLiteral("Synthetic report evidence"),
                                                  QString(), QVariant(), QVariant());
            client.launchDiagnostics()->finishAttempt();
        };
        if (viperFailure)
            seed(viper, "konami-viper.boxingm");
        if (igsFailure)
            seed(igs, "igspc.pm2008-m203cn");
        QGuiApplication::clipboard()->setText(summary);

        ScriptedWindow scripted(kWindow);
        Run run;
        StepDriver driver(reportsScenario(m_roots->filePath(QStringLiteral("report.zip")), nullptr, &igs, &viper, run.exit),
                          DriverContext{{}, scripted.window(), [] { return false; }}, run.exit);
        tickDriver(driver, run.exit, 4);
        if (code < 0) {
            QVERIFY(run.codes.isEmpty());
            QCOMPARE(driver.step(), 4);
            QVERIFY(QGuiApplication::clipboard()->text().contains(QLatin1String("igspc.pm2008-m203cn")));
        } else {
            QCOMPARE(run.codes, QList<int>{code});
        }
    }

    // A failed report step names the step; the limit ends a step that keeps waiting.
    void reportLimit()
    {
        ScriptedWindow scripted(kWindow);
        scripted.window()->setProperty("answer", 2);
        Run run;
        MessageLog log;
        StepDriver driver(reportsScenario(m_roots->filePath(QStringLiteral("report.zip")), nullptr, nullptr, nullptr,
                                          run.exit),
                          DriverContext{{}, scripted.window(), [] { return false; }}, run.exit);
        tickDriver(driver, run.exit, 200);
        QCOMPARE(run.codes, QList<int>{8});
        QCOMPARE(driver.ticks(), 121);
        QVERIFY(log.lines(QStringLiteral("critical")).join(u'\n').contains(QLatin1String("Reports UI failed 0")));
    }

    // A step function that keeps waiting at step 6 gets a new failed attempt on every tick; the
    // restored-only run feeds nothing and passes the steps 20 and 21.
    void diagnosticsFeed()
    {
        LaunchDiagnostics diagnostics;
        ScriptedWindow scripted(kWindow);
        scripted.window()->setProperty("answer", 2);
        Run run;
        StepDriver driver(diagnosticsScenario({}, &diagnostics), DriverContext{{}, scripted.window(), [] { return false; }},
                          run.exit);
        QStringList attempts;
        for (int step = 0; step < 6; ++step)
            QVERIFY(feedDiagnosticsStep(diagnostics, step));
        QVERIFY(diagnostics.record(QStringLiteral("igspc.pm2008-m203cn")).isEmpty());
        // Steps 0 to 5 advance, then step 6 waits twice.
        scripted.window()->setProperty("answer", 1);
        tickDriver(driver, run.exit, 6);
        QCOMPARE(driver.step(), 6);
        scripted.window()->setProperty("answer", 2);
        for (int tick = 0; tick < 2; ++tick) {
            driver.tick();
            const QVariantMap record = diagnostics.record(QStringLiteral("igspc.pm2008-m203cn"));
            QCOMPARE(record.value(QStringLiteral("failed")).toBool(), true);
            attempts << record.value(QStringLiteral("attempt")).toString();
        }
        QCOMPARE(driver.step(), 6);
        QVERIFY(!attempts.first().isEmpty());
        QVERIFY(attempts.first() != attempts.last());

        LaunchDiagnostics untouched;
        ScriptedWindow restored(kWindow);
        Run restoredRun;
        // The first argument is the program, as in the main function's list.
        const QStringList arguments{QStringLiteral("orvanel"), QStringLiteral("--diagnostics-restored-only")};
        StepDriver restoredDriver(diagnosticsScenario(arguments, &untouched),
                                  DriverContext{{}, restored.window(), [] { return false; }}, restoredRun.exit);
        tickDriver(restoredDriver, restoredRun.exit, 5);
        QCOMPARE(restoredRun.codes, QList<int>{0});
        QCOMPARE(restored.window()->property("steps").toList(), (QVariantList{20, 21}));
        QCOMPARE(untouched.revision(), 0);
    }

private:
    std::unique_ptr<QTemporaryDir> m_roots;
};

QTEST_MAIN(tst_ReportScenarios)
#include "tst_reportscenarios.moc"
