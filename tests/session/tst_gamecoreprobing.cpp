// A core without an installed manifest is asked what it supports by running it once before its
// real start. That run happens off the GUI thread: the client answers at once and stays usable,
// the launch goes on when the answer comes, and a stop, a release or the client's end gives the
// run up without starting any core.
#include "gamecoretestsupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

using namespace orvanel;
using namespace gamecoretest;

namespace {

const QString kGame = QStringLiteral("igspc.rf5-m102cn");

// Starts a tools session or a game, as the row says.
bool begin(GameCoreClient &client, const QString &how)
{
    return how == QLatin1String("start") ? client.start(kGame) : client.openTools(kGame);
}

} // namespace

class tst_GameCoreProbing : public QObject
{
    Q_OBJECT

private slots:
    // The core answers its probe late: the call returns before it, the event loop runs meanwhile
    // with the client busy and no core process, and the launch then completes as always.
    void slowProbeKeepsTheLoopRunning_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("tools session") << "tools";
        QTest::newRow("game start") << "start";
    }

    void slowProbeKeepsTheLoopRunning()
    {
        QFETCH(QString, how);
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,info-delay:1500"}});
        GameCoreClient &client = *fixture.client;
        QSignalSpy gameStarted(&client, &GameCoreClient::gameStarted);

        QVERIFY(begin(client, how));
        QVERIFY(client.processRunning());
        QVERIFY(client.busy());
        bool duringProbe = false;
        QTimer::singleShot(0, &client, [&] {
            duringProbe = client.processRunning()
                && fixture.probe->process().state() == QProcess::NotRunning && !client.ready();
        });
        QTRY_VERIFY_WITH_TIMEOUT(duringProbe, 1000);

        if (how == QLatin1String("start")) {
            QTRY_COMPARE_WITH_TIMEOUT(gameStarted.count(), 1, 20000);
            QCOMPARE(client.state(), QStringLiteral("Running"));
            const QStringList journal = stages(*client.launchDiagnostics());
            QCOMPARE(journal.mid(0, 3), (QStringList{"launch-request", "core-process-spawn", "core-process-started"}));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);
        }
        QCOMPARE(fixture.environment.startedProcesses().size(), 2); // the probe, then the core
        QVERIFY(client.error().isEmpty());
    }

    // Given up while the probe runs (here one that never answers): the session ends as a core
    // that was told to go and went, within a poll of the probe, and no core process ever starts.
    void givenUpDuringTheProbe_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("end");
        QTest::newRow("game stopped") << "start" << "stop";
        QTest::newRow("tools left") << "tools" << "leave";
        QTest::newRow("tools at shutdown") << "tools" << "shutdown";
        QTest::newRow("game at shutdown") << "start" << "shutdown";
    }

    void givenUpDuringTheProbe()
    {
        QFETCH(QString, how);
        QFETCH(QString, end);
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-hang"}});
        GameCoreClient &client = *fixture.client;
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QSignalSpy gameStarted(&client, &GameCoreClient::gameStarted);

        QVERIFY(begin(client, how));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.environment.startedProcesses().size(), 1, 10000); // the probe runs
        if (end == QLatin1String("stop"))
            client.stop();
        else if (end == QLatin1String("leave"))
            client.leaveTools();
        else
            client.shutdown();

        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
        QCOMPARE(client.state(), QStringLiteral("Stopped"));
        QVERIFY(client.error().isEmpty());
        QVERIFY(!client.processRunning());
        QVERIFY(!client.busy());
        QVERIFY(!client.active());
        QTRY_VERIFY_WITH_TIMEOUT(fixture.environment.allGone(), 10000);
        QTest::qWait(100);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(gameStarted.count(), 0);
        QCOMPARE(fixture.environment.startedProcesses().size(), 1);
        QVERIFY(!stages(*client.launchDiagnostics()).contains(QStringLiteral("core-process-spawn")));
    }

    // After a stop during the probe, the next start probes again and runs the game.
    void startAgainAfterAStopDuringTheProbe()
    {
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,info-delay:1000"}});
        GameCoreClient &client = *fixture.client;
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QSignalSpy gameStarted(&client, &GameCoreClient::gameStarted);
        QVERIFY(client.start(kGame));
        client.stop();
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
        QVERIFY(client.start(kGame));
        QTRY_COMPARE_WITH_TIMEOUT(gameStarted.count(), 1, 20000);
        QCOMPARE(client.state(), QStringLiteral("Running"));
    }

    // The client goes while its probe runs, or while the probe's answer waits in the event queue:
    // the probe process ends with it and the answer is never delivered.
    void destroyedDuringTheProbe_data()
    {
        QTest::addColumn<QByteArray>("behaviour");
        QTest::addColumn<bool>("answerQueued");
        QTest::newRow("probe running") << QByteArray("info-hang") << false;
        QTest::newRow("answer queued") << QByteArray("info-no-service-init") << true;
    }

    void destroyedDuringTheProbe()
    {
        QFETCH(QByteArray, behaviour);
        QFETCH(bool, answerQueued);
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
        QPointer<GameCoreClient> client = fixture.client.get();

        QVERIFY(client->openTools(kGame));
        if (answerQueued) {
            // The GUI thread takes no events until the probe has ended and posted its answer.
            QElapsedTimer waited;
            waited.start();
            while (!(fixture.environment.startedProcesses().size() == 1 && fixture.environment.allGone())
                   && waited.elapsed() < 10000)
                QThread::msleep(20);
            QThread::msleep(300);
            QVERIFY(fixture.environment.allGone());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(fixture.environment.startedProcesses().size(), 1, 10000);
        }
        fixture.probe.reset();
        fixture.client.reset();
        QVERIFY(client.isNull());
        QVERIFY(fixture.environment.allGone());
        QTest::qWait(200);
        QCOMPARE(fixture.environment.startedProcesses().size(), 1); // no core was started after it
    }

    // A second request while the probe runs is refused: one probe, one core.
    void secondRequestDuringTheProbe()
    {
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,info-delay:1000"}});
        GameCoreClient &client = *fixture.client;
        QVERIFY(client.openTools(kGame));
        QVERIFY(!client.openTools(kGame));
        QVERIFY(!client.openCoreSettings());
        QVERIFY(!fixture.probe->open(QStringLiteral("igspc.other-game")));
        QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);
        QCOMPARE(client.gameId(), kGame);
        QCOMPARE(fixture.environment.startedProcesses().size(), 2);
        QVERIFY(client.error().isEmpty());
    }

    // A probe that fails ends the launch with its reason, as its own error, and no core starts.
    void probeFailure_data()
    {
        QTest::addColumn<QByteArray>("behaviour");
        QTest::addColumn<QString>("error");
        QTest::newRow("other descriptor format") << QByteArray("info-format-2") << "Invalid core service descriptor";
        QTest::newRow("unusable service initialisation")
            << QByteArray("info-init-v2") << "Unsupported core service.initialization capability version";
        QTest::newRow("crash") << QByteArray("info-crash") << "Cannot read core descriptor: ";
        QTest::newRow("flood") << QByteArray("info-flood") << "Core descriptor exceeds limit";
    }

    void probeFailure()
    {
        QFETCH(QByteArray, behaviour);
        QFETCH(QString, error);
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
        GameCoreClient &client = *fixture.client;
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QVERIFY(client.start(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(!client.error().isEmpty(), 20000);
        QCOMPARE(client.error(), error);
        QCOMPARE(client.state(), QStringLiteral("Crashed"));
        QVERIFY(!client.processRunning());
        QVERIFY(!client.active());
        const QVariantMap attempt = client.launchDiagnostics()->currentRecord();
        QCOMPARE(attempt.value(QStringLiteral("detail")).toString(), error);
        QCOMPARE(attempt.value(QStringLiteral("phase")).toString(), QStringLiteral("core-connect"));
        QTRY_VERIFY_WITH_TIMEOUT(fixture.environment.allGone(), 10000);
        QCOMPARE(fixture.environment.startedProcesses().size(), 1);
        QCOMPARE(closed.count(), 0);
    }
};

QTEST_MAIN(tst_GameCoreProbing)
#include "tst_gamecoreprobing.moc"
