// The end of a core process as the client classifies it, with the mock core ending in every way a
// core can: released, exiting on its own, crashing, killed, failing to start; and its standard
// error on the way.
#include "gamecoretestsupport.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <csignal>

using namespace orvanel;
using namespace gamecoretest;
using protocol::GameRequest;

namespace {

// The game id passed to every start and openTools call in these tests.
const QString kGame = QStringLiteral("igspc.rf5-m102cn");

// Writes the operations as the members of an "operations" object beside formatVersion 1, so
// `"OPEN":[{"then":"exit:3"}]` becomes
// `{"formatVersion":1,"operations":{"OPEN":[{"then":"exit:3"}]}}`. Returns the path, or an empty
// string if the file can't be opened. Each call overwrites the same script.json in the fixture's
// folder.
QString writeScript(const ClientFixture &fixture, const QByteArray &operations)
{
    QFile file(fixture.folder("script.json"));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The QFile closes and flushes when it goes out of scope on return, so the script is complete
    // before the client starts a core that reads it.
    file.write(R"({"formatVersion":1,"operations":{)" + operations + "}}");
    return file.fileName();
}

// Walks the whole journal and keeps the last matching line, so a later event of the same stage
// replaces an earlier one. It returns an empty object when no line matches, which callers use to
// assert that an event is absent.
QJsonObject lastEventOf(const LaunchDiagnostics &diagnostics, const QString &stage)
{
    QJsonObject found;
    for (const QJsonObject &line : journal(diagnostics)) {
        if (line.value(QLatin1String("stage")).toString() == stage)
            found = line;
    }
    return found;
}

} // namespace

// Each slot builds its own ClientFixture, drives the session through GameCoreClient and inspects
// its internals through GameCoreClientProbe.
class tst_GameCoreExit : public QObject
{
    Q_OBJECT

private slots:
    // One row per way a core ends: how the session got there, then the exit's event code (empty:
    // no attempt recorded it), the error and the state after it.
    void exitClassification_data()
    {
        // "how" names the steps the test takes, "script" the mock's scripted operations (empty: no
        // script) and "behaviour" an extra entry for the mock's behaviour list.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("behaviour");
        QTest::addColumn<QString>("eventCode");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("state");
        QTest::newRow("game stopped and released") << "start, stop" << QByteArray() << QByteArray() << "normal-stop" << ""
                                                   << "Stopped";
        QTest::newRow("idle core released") << "tools, leave" << QByteArray() << QByteArray() << "" << "" << "Stopped";
        // The tools and launch rows share the same scripted OPEN exit, so the core ends on the
        // first OPEN in either path.
        QTest::newRow("exit 3 while idle") << "tools" << QByteArray(R"("OPEN":[{"then":"exit:3"}])") << QByteArray() << ""
                                           << "Core exited unexpectedly (3)." << "Crashed";
        QTest::newRow("exit 3 during a launch") << "start" << QByteArray(R"("OPEN":[{"then":"exit:3"}])") << QByteArray()
                                                << "core-exit" << "Core exited unexpectedly (3)." << "Crashed";
        // abort raises SIGABRT, whose number 6 appears in the error; during a launch it is worded
        // "abnormally".
        QTest::newRow("crash during a launch") << "start" << QByteArray(R"("OPEN":[{"then":"abort"}])") << QByteArray()
                                               << "core-abnormal-exit" << "Core exited abnormally (6)." << "Crashed";
        // The same abort while idle is worded as an unexpected exit, so the wording depends on the
        // path, not only on how the process ended.
        QTest::newRow("crash while idle") << "tools" << QByteArray(R"("OPEN":[{"then":"abort"}])") << QByteArray() << ""
                                          << "Core exited unexpectedly (6)." << "Crashed";
        // A null reply with no events leaves START unanswered, so the kill lands while the command
        // is still outstanding.
        QTest::newRow("kill -9 in the middle of START") << "start, kill" << QByteArray(R"("START":[{"reply":null,"events":[]}])")
                                                        << QByteArray() << "core-abnormal-exit"
                                                        << "Core exited abnormally (9)." << "Crashed";
        // The mock ignores CLOSE, so only the release deadline ends it; that counts as a crash
        // with no event code.
        QTest::newRow("ignores CLOSE: killed by the release deadline")
            << "tools, leave" << QByteArray() << QByteArray("ignore-close") << ""
            << "Core did not finish releasing its resources." << "Crashed";
    }

    void exitClassification()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, behaviour);
        QFETCH(QString, eventCode);
        QFETCH(QString, error);
        QFETCH(QString, state);

        // The behaviour list always begins with info-no-service-init; an empty behaviour column
        // leaves it ending in a bare comma.
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init," + behaviour}});
        // Rows without a script set no script variable at all, so the mock runs unscripted.
        if (!script.isEmpty())
            fixture.environment.set("ORVANEL_MOCK_SCRIPT", QFile::encodeName(writeScript(fixture, script)));
        // A 500 ms release deadline lets the ignore-close row end well inside the 20 s waits.
        fixture.setTimings([](GameCoreClient::Timings &timings) { timings.releaseMs = 500; });
        GameCoreClient &client = *fixture.client;
        GameCoreClientProbe &probe = *fixture.probe;
        // The spy exists before the session starts, so every closed emission is counted; each row
        // expects exactly one.
        QSignalSpy closed(&client, &GameCoreClient::closed);

        // Any "how" beginning with "start" launches a game, the rest open tools. Plain "start" and
        // "tools" do nothing more and leave the scripted OPEN to end the core.
        if (how.startsWith(QLatin1String("start"))) {
            QVERIFY(client.start(kGame));
        } else {
            QVERIFY(client.openTools(kGame));
        }
        if (how == QLatin1String("start, stop")) {
            QTRY_COMPARE_WITH_TIMEOUT(client.state(), QStringLiteral("Running"), 20000);
            client.stop();
            // stop moves the state to Stopping at once, before the core has exited.
            QCOMPARE(client.state(), QStringLiteral("Stopping"));
        } else if (how == QLatin1String("tools, leave")) {
            QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);
            client.leaveTools();
        } else if (how == QLatin1String("start, kill")) {
            QTRY_COMPARE_WITH_TIMEOUT(client.state(), QStringLiteral("Starting"), 20000);
            // A non-zero outstanding id shows START was sent and not yet answered. The kill must
            // come after this, or it would hit the core before the command.
            QTRY_VERIFY(probe.outstandingCommandId() != 0);
            ::kill(pid_t(probe.process().processId()), SIGKILL);
        }
        // After the close, every session flag and queue must be cleared, whatever the ending.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
        QCOMPARE(client.error(), error);
        QCOMPARE(client.state(), state);
        QVERIFY(!client.active());
        QVERIFY(!client.busy());
        QVERIFY(!probe.handshakeDone() && !probe.sessionOpen());
        QVERIFY(!probe.pendingCommands());

        const LaunchDiagnostics &diagnostics = *client.launchDiagnostics();
        // A missing event or code reads as an empty string, which matches the rows whose eventCode
        // is empty.
        const QJsonObject exit = lastEventOf(diagnostics, QStringLiteral("core-process-exit"));
        QCOMPARE(exit.value(QLatin1String("code")).toString(), eventCode);
        if (eventCode.isEmpty())
            return;
        // The exit event carries the pid of the process that ended, which must be the one the
        // probe launched.
        QCOMPARE(exit.value(QLatin1String("data")).toObject().value(QLatin1String("pid")).toInteger(), probe.processId());
        const QVariantMap attempt = diagnostics.currentRecord();
        QCOMPARE(attempt.value(QStringLiteral("complete")), QVariant(true));
        // The attempt is complete in every recorded row but marked failed only for a crash, so a
        // normal stop completes without failing.
        QCOMPARE(attempt.value(QStringLiteral("failed")).toBool(), state == QLatin1String("Crashed"));
        QVERIFY(!probe.attemptActive());
        if (state == QLatin1String("Crashed")) {
            QCOMPARE(attempt.value(QStringLiteral("code")).toString(), eventCode);
            // Even a kill in the middle of START leaves the phase at preflight, and the detail
            // repeats the client's error text.
            QCOMPARE(attempt.value(QStringLiteral("phase")).toString(), QStringLiteral("preflight"));
            QCOMPARE(attempt.value(QStringLiteral("detail")).toString(), error);
            QCOMPARE(attempt.value(QStringLiteral("evidenceError")).toString(),
                     QStringLiteral("Core exited before diagnostic transfer completed."));
            // A crash is the finished handler's alone: no failure of the process was reported.
            QVERIFY(lastEventOf(diagnostics, QStringLiteral("connection-failed")).isEmpty());
        }
    }

    // A request held back at the exit is reported once, after changed and before closed.
    void deferredRequestAtExit()
    {
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}});
        fixture.environment.set("ORVANEL_MOCK_SCRIPT", QFile::encodeName(writeScript(fixture, R"("QUERY":[{"reply":null}])")));
        GameCoreClient &client = *fixture.client;
        GameCoreClientProbe &probe = *fixture.probe;
        QVERIFY(client.openTools(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);
        // The script gives QUERY no reply, so it stays outstanding; AUDIO, sent while it waits, is
        // held back as the deferred request.
        QVERIFY(probe.send(client.request(GameRequest::QUERY), false));
        QVERIFY(probe.send(client.request(GameRequest::AUDIO), false));
        QVERIFY(probe.deferredRequest());

        QStringList order;
        // The connections come after setup, so only emissions caused by the exit are recorded.
        connect(&client, &GameCoreClient::changed, this, [&order] { order << QStringLiteral("changed"); });
        connect(&client, &GameCoreClient::commandFinished, this, [&order](int operation, bool success) {
            order << QStringLiteral("finished %1 %2").arg(operation).arg(success);
        });
        connect(&client, &GameCoreClient::closed, this, [&order] { order << QStringLiteral("closed"); });
        ::kill(pid_t(probe.process().processId()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(order.contains(QStringLiteral("closed")), 20000);
        // Exactly one commandFinished arrives, for the deferred AUDIO with success 0; the
        // unanswered QUERY gets none. The last three entries fix its place between changed and
        // closed.
        QCOMPARE(order.filter(QStringLiteral("finished")).size(), 1);
        QCOMPARE(order.mid(order.size() - 3),
                 (QStringList{"changed", QStringLiteral("finished %1 0").arg(int(GameRequest::AUDIO)), "closed"}));
        // The exit also empties the deferred slot, so nothing is sent to a later core.
        QVERIFY(!probe.deferredRequest());
    }

    // Games waiting for the core to release: announced or opened after an expected exit, both
    // kept after any other.
    void waitingGames_data()
    {
        QTest::addColumn<bool>("expected");
        QTest::newRow("released") << true;
        QTest::newRow("killed") << false;
    }

    void waitingGames()
    {
        QFETCH(bool, expected);
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}});
        GameCoreClient &client = *fixture.client;
        GameCoreClientProbe &probe = *fixture.probe;
        QSignalSpy inputReady(&client, &GameCoreClient::inputReady);
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QVERIFY(client.openTools(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);
        // Both pending games are set through the probe's references while the tools session is
        // ready.
        probe.pendingInputGame() = QStringLiteral("igspc.input");
        probe.pendingOpenGame() = QStringLiteral("igspc.next");
        // An expected release is compared against a SIGKILL of the same session.
        if (expected)
            client.leaveTools();
        else
            ::kill(pid_t(probe.process().processId()), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
        // After an unexpected exit, inputReady never fires and both pending games stay queued for
        // a later core.
        if (!expected) {
            QCOMPARE(inputReady.count(), 0);
            QCOMPARE(probe.pendingInputGame(), QStringLiteral("igspc.input"));
            QCOMPARE(probe.pendingOpenGame(), QStringLiteral("igspc.next"));
            QCOMPARE(probe.process().state(), QProcess::NotRunning);
            return;
        }
        // After a release, the announced game is signalled once and both pending slots are
        // emptied.
        QCOMPARE(inputReady.count(), 1);
        QCOMPARE(inputReady.at(0).at(0).toString(), QStringLiteral("igspc.input"));
        QVERIFY(probe.pendingInputGame().isEmpty());
        QVERIFY(probe.pendingOpenGame().isEmpty());
        // Opened at once (its core on the way), which nothing keeps: it is released again.
        QCOMPARE(client.gameId(), QStringLiteral("igspc.next"));
        // A new core is already running for the opened game. Its second close with an empty error
        // shows it too ended as a normal release.
        QVERIFY(client.processRunning());
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 2, 20000);
        QCOMPARE(client.error(), QString());
    }

    // A chatty core: one warning per read, cut to 8192 UTF-16 units; the attempt gets every byte.
    void standardError()
    {
        // With stderr:10000 the core writes 10000 'e' bytes to standard error; the expected
        // warning is the client's prefix plus the first 8192 of them.
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,stderr:10000"}});
        GameCoreClient &client = *fixture.client;
        // The ignored message must be registered before start, since the warning is logged while
        // the core launches.
        QTest::ignoreMessage(QtWarningMsg, QByteArray("igspc core: " + QByteArray(8192, 'e')).constData());
        QVERIFY(client.start(kGame));
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QStringLiteral("Running"), 20000);
        // QTRY polls until the attempt's log holds all 10000 bytes, since standard error may be
        // read in several pieces; the tail keeps them all too.
        QTRY_COMPARE(launchtest::attemptFile(*client.launchDiagnostics(), QStringLiteral("frontend-stderr.log")).size(), 10000);
        QCOMPARE(client.launchDiagnostics()->stderrTail(), QByteArray(10000, 'e'));
    }

    // A program that is gone by the time it is started: the failure to start is reported once,
    // through the process's own error.
    void programFailsToStart()
    {
        // The mock is configured to delete its own program file, so it runs from a private copy in
        // a temporary folder; by the later check the copy is gone.
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("vanishing_core"));
        QVERIFY(QFile::copy(mocktest::mockCorePath(), copy));
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,info-remove-self"}});
        GameCoreClient &client = *fixture.client;
        client.configure(copy, fixture.folder("package"), fixture.folder("work"), fixture.folder("state"), true,
                         QStringLiteral("igspc"));
        QSignalSpy closed(&client, &GameCoreClient::closed);
        // start's return value is not checked; the failure is read from the state and diagnostics
        // instead.
        client.start(kGame);
        QTRY_COMPARE(client.state(), QStringLiteral("Crashed"));
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(!client.error().isEmpty());
        // The start failure appears as a connection-failed event, and the attempt record carries
        // the same code.
        const QJsonObject failure = lastEventOf(*client.launchDiagnostics(), QStringLiteral("connection-failed"));
        QCOMPARE(failure.value(QLatin1String("code")).toString(), QStringLiteral("core-process-start-failed"));
        QCOMPARE(client.launchDiagnostics()->currentRecord().value(QStringLiteral("code")).toString(),
                 QStringLiteral("core-process-start-failed"));
        // A short wait gives any late closed emission a chance to arrive before asserting there
        // was none.
        QTest::qWait(100);
        QCOMPARE(closed.count(), 0); // nothing ran, nothing ended
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_GameCoreExit)
#include "tst_gamecoreexit.moc"
