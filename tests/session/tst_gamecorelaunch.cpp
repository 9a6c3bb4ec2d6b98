// From start to START with the mock core as the real core process: admission, the attempt's
// record, the private folder, token, overlay file and environment of each launch, and the
// requests that precede START.
#include "gamecoretestsupport.h"

#include "localsockets.h"
#include "storageroots.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

#include <csignal>
#include <sys/resource.h>

using namespace orvanel;
using namespace gamecoretest;
using protocol::GameRequest;

namespace {

// Drives the client from start through START, using the mock core as the real core process. It
// checks admission and its refusals, the launch-diagnostics record and journal, the private IPC
// folder, the token and the overlay file of each launch, the exact environment the core receives,
// and the game requests sent before START. Most tests set ORVANEL_MOCK_RECORD in the fixture
// environment before the first spawn. The helpers then read the core's record file: start lines
// for processes and environments, envelopes for requests. The behaviour "info-no-service-init"
// makes the core use the game endpoint, and an empty behaviour uses service initialisation.
const QString kGame = QStringLiteral("igspc.rf5-m102cn");
// A second game, used to occupy the client with another session before starting kGame.
const QString kOtherGame = QStringLiteral("igspc.pm2008-m203cn");

// The record line of the game process's start (the information probes run with an argument).
QJsonObject gameProcessStart(const QString &record)
{
    // Information probes are recorded with arguments, so the first start line with no arguments is
    // the game process. If there is none, the result is empty, and sessionVariables then gives an
    // empty map.
    for (const QJsonObject &line : recordLines(record)) {
        if (line.value(QLatin1String("event")).toString() == QLatin1String("start")
            && line.value(QLatin1String("arguments")).toArray().isEmpty())
            return line;
    }
    return {};
}

int gameProcessStarts(const QString &record)
{
    int starts = 0;
    for (const QJsonObject &line : recordLines(record)) {
        // The comparison adds 1 for each matching start and 0 otherwise.
        starts += line.value(QLatin1String("event")).toString() == QLatin1String("start")
            && line.value(QLatin1String("arguments")).toArray().isEmpty();
    }
    return starts;
}

QList<int> operations(const QList<protocol::Envelope> &frames)
{
    QList<int> list;
    // Only game requests are listed. The client hello and service requests are skipped, and each
    // operation is cast to int so it can be compared with literal lists.
    for (const protocol::Envelope &frame : frames) {
        if (frame.has_game_request())
            list << int(frame.game_request().operation());
    }
    return list;
}

// The ORVANEL_ variables of a started core, without the mock core's own.
QVariantMap sessionVariables(const QJsonObject &start)
{
    QVariantMap variables = start.value(QLatin1String("environment")).toObject().toVariantMap();
    // keys() returns a copy, so entries can be removed from variables while looping.
    for (const QString &name : variables.keys()) {
        // The test's own settings, which every child inherits.
        if (name.startsWith(QLatin1String("ORVANEL_MOCK_")) || name == QLatin1String("ORVANEL_BINARY_DIR")
            || name == QLatin1String("ORVANEL_STATE_ROOT"))
            variables.remove(name);
    }
    return variables;
}

} // namespace

class tst_GameCoreLaunch : public QObject
{
    Q_OBJECT

private slots:
    // A start, through the game endpoint and through service initialisation alike: the game runs,
    // and the attempt's journal tells how it got there.
    void startRunsTheGame_data()
    {
        QTest::addColumn<QByteArray>("behaviour");
        QTest::newRow("game endpoint") << QByteArray("info-no-service-init");
        QTest::newRow("service initialization") << QByteArray();
    }

    void startRunsTheGame()
    {
        QFETCH(QByteArray, behaviour);
        // The behaviour row decides whether the core connects through the game endpoint or through
        // service initialisation.
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
        const QString record = fixture.folder("record.jsonl");
        fixture.environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(record));
        GameCoreClient &client = *fixture.client;
        QSignalSpy started(&client, &GameCoreClient::gameStarted);

        QVERIFY(client.start(kGame));
        QVERIFY(client.active());
        // active is already true, so a second start is refused while the first is under way.
        QVERIFY(!client.start(kGame)); // a second start while the first is under way
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QStringLiteral("Running"), 20000);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), kGame);
        QVERIFY(client.windowReady());
        QCOMPARE(client.fps(), 60.0);
        QCOMPARE(client.error(), QString());
        // The launch stage ends at "game-run" once the game runs.
        QCOMPARE(fixture.probe->launchStage(), QStringLiteral("game-run"));

        const LaunchDiagnostics &diagnostics = *client.launchDiagnostics();
        // The journal's stages come in this fixed order. cpu-policy and runtime-state come after
        // the handshake.
        QCOMPARE(stages(diagnostics), (QStringList{"launch-request", "core-process-spawn", "core-process-started",
                                                   "core-handshake", "cpu-policy", "runtime-state"}));
        // START itself showed "Starting"; only the change to "Running" is a new state.
        QCOMPARE(journal(diagnostics).last().value(QLatin1String("code")).toString(), QStringLiteral("Running"));
        const QVariantMap attempt = diagnostics.currentRecord();
        // For kGame, the attempt records system "igspc" and native id "rf5_m102cn", and START
        // below carries the same native id.
        QCOMPARE(attempt.value(QStringLiteral("nativeGameId")).toString(), QStringLiteral("rf5_m102cn"));
        QCOMPARE(attempt.value(QStringLiteral("system")).toString(), QStringLiteral("igspc"));
        // The overlay surface version recorded here is 2, the only version START is allowed with
        // (see overlayVersion).
        QCOMPARE(attempt.value(QStringLiteral("surfaceAbi")).toUInt(), 2u);
        QCOMPARE(client.cpuPolicyReport().value(QStringLiteral("effective")).toString(), QStringLiteral("core-default"));

        bool mapped = false;
        for (const QJsonObject &line : recordLines(record)) {
            if (line.value(QLatin1String("event")).toString() == QLatin1String("overlay"))
                mapped = line.value(QLatin1String("mapped")).toBool();
        }
        QVERIFY2(mapped, "the core mapped the overlay file");
        const QList<protocol::Envelope> frames = recordedFrames(record);
        // Exactly OPEN then START: no other game request goes out on a plain start.
        QCOMPARE(operations(frames), (QList<int>{GameRequest::OPEN, GameRequest::START}));
        const GameRequest start = frames.last().game_request();
        QCOMPARE(start.game_id(), std::string("rf5_m102cn"));
        // START carries the attempt's id, which ties the core's diagnostics to this record.
        QCOMPARE(QString::fromStdString(start.diagnostic_session()), attempt.value(QStringLiteral("attempt")).toString());
        // The first recorded frame is the client hello, and its token must be this launch's token.
        QVERIFY(frames.first().client_hello().session_token() == fixture.probe->sessionToken().toStdString());
    }

    // What the core finds in its environment, exactly: its session's variables without service
    // initialisation, only the service endpoint and token with it (the paths then come in the
    // set-up message). A session of the front end's own never reaches the core.
    void childEnvironment_data()
    {
        QTest::addColumn<bool>("serviceInitialization");
        QTest::newRow("game endpoint") << false;
        QTest::newRow("service initialization") << true;
    }

    void childEnvironment()
    {
        QFETCH(bool, serviceInitialization);
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", serviceInitialization ? "" : "info-no-service-init"}});
        const QString record = fixture.folder("record.jsonl");
        fixture.environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(record));
        // These inherited variables are set in the test's environment. The expected maps below
        // show that the first two never reach the core and that the overlay path is replaced by
        // the launch's own file.
        fixture.environment.set("ORVANEL_DIAGNOSTIC_SESSION", "inherited-session");
        fixture.environment.set("ORVANEL_DIAGNOSTIC_DIR", "/inherited");
        fixture.environment.set("ORVANEL_OVERLAY_FILE", "/inherited/overlay.surface");
        GameCoreClient &client = *fixture.client;
        // The environment is fixed when the core is spawned, so opening tools is enough and no
        // START is needed.
        QVERIFY(client.openTools(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);

        GameCoreClientProbe &probe = *fixture.probe;
        const QString overlay = QDir(probe.ipcFolder()).filePath(QStringLiteral("overlay.surface"));
        const QString diagnosticRoot = QDir(platform::stateRoot()).filePath(QStringLiteral("diagnostics"));
        QVariantMap expected;
        if (serviceInitialization) {
            expected = {{QStringLiteral("ORVANEL_SERVICE_ENDPOINT"), probe.endpoint()},
                        {QStringLiteral("ORVANEL_SERVICE_TOKEN"), probe.sessionToken()}};
        } else {
            expected = {{QStringLiteral("ORVANEL_GAME_ENDPOINT"), probe.endpoint()},
                        {QStringLiteral("ORVANEL_GAME_TOKEN"), probe.sessionToken()},
                        {QStringLiteral("ORVANEL_GAME_PACKAGE"), fixture.folder("package")},
                        {QStringLiteral("ORVANEL_GAME_WORK"), fixture.folder("work")},
                        {QStringLiteral("ORVANEL_GAME_STATE"), fixture.folder("state")},
                        {QStringLiteral("ORVANEL_GAME_PROVIDERS"), QStringLiteral("1")},
                        {QStringLiteral("ORVANEL_OVERLAY_FILE"), overlay},
                        {QStringLiteral("ORVANEL_CAPTURE_DIR"), fixture.folder("captures")},
                        {QStringLiteral("ORVANEL_DIAGNOSTIC_ROOT"), diagnosticRoot}};
        }
        // The maps must be exactly equal, so any extra ORVANEL_ variable fails the row.
        QCOMPARE(sessionVariables(gameProcessStart(record)), expected);

        const QList<protocol::Envelope> frames = recordedFrames(record);
        if (!serviceInitialization) {
            // A core on the game endpoint gets no service request at all.
            QVERIFY(std::none_of(frames.begin(), frames.end(), [](const auto &f) { return f.has_service_request(); }));
            return;
        }
        const auto initialization = std::find_if(frames.begin(), frames.end(), [](const protocol::Envelope &frame) {
            return frame.has_service_request();
        });
        QVERIFY(initialization != frames.end());
        const protocol::ServiceInitialize &setup = initialization->service_request().initialize();
        QCOMPARE(setup.usage(), protocol::ServiceInitialize::RUNTIME);
        // Two resources in this order, runtime then content, mapped to the same package and work
        // folders that the game-endpoint row passes as variables.
        QCOMPARE(setup.resources_size(), 2);
        QCOMPARE(setup.resources(0).id(), std::string("runtime"));
        QCOMPARE(QString::fromStdString(setup.resources(0).path_utf8()), fixture.folder("package"));
        QCOMPARE(setup.resources(1).id(), std::string("content"));
        QCOMPARE(QString::fromStdString(setup.resources(1).path_utf8()), fixture.folder("work"));
        QCOMPARE(QString::fromStdString(setup.state_root()), fixture.folder("state"));
        // The temporary root is the launch's private IPC folder.
        QCOMPARE(QString::fromStdString(setup.temporary_root()), probe.ipcFolder());
        QCOMPARE(QString::fromStdString(setup.capture_root()), fixture.folder("captures"));
        QCOMPARE(QString::fromStdString(setup.diagnostic_root()), diagnosticRoot);
        QCOMPARE(QString::fromStdString(setup.overlay_file()), overlay);
        QCOMPARE(setup.presentation_surface_version(), 2u);
        QVERIFY(setup.input_providers());
        // Every later message names the context the core gave.
        QVERIFY(!probe.serviceContextId().isEmpty());
        // The last frame carries the context id the core returned.
        QCOMPARE(QString::fromStdString(frames.last().service_context_id()), probe.serviceContextId());
    }

    // Every launch has a folder, endpoint and token of its own; the folder of the one before is
    // gone once the next is made.
    void eachLaunchIsNew()
    {
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}});
        GameCoreClient &client = *fixture.client;
        GameCoreClientProbe &probe = *fixture.probe;
        QSignalSpy closed(&client, &GameCoreClient::closed);
        // A token is exactly 64 lowercase hex digits. \A and \z anchor the whole string, not a
        // single line.
        static const QRegularExpression token(QStringLiteral("\\A[0-9a-f]{64}\\z"));

        QStringList folders, endpoints, tokens;
        for (int launch = 0; launch < 2; ++launch) {
            QVERIFY(client.openTools(kGame));
            QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);
            folders << probe.ipcFolder();
            endpoints << probe.endpoint();
            tokens << probe.sessionToken();
            QVERIFY(token.match(tokens.last()).hasMatch());
            // The folder sits directly in the local socket directory and its name begins with
            // "og-".
            QCOMPARE(QFileInfo(folders.last()).path(), platform::localSocketDirectory());
            QVERIFY(QFileInfo(folders.last()).fileName().startsWith(QLatin1String("og-")));
            const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                | QFile::WriteOther | QFile::ExeOther;
            // No group or other permission bit is set on the folder.
            QCOMPARE(QFileInfo(folders.last()).permissions() & others, QFile::Permissions());
            QCOMPARE(endpoints.last(), QDir(folders.last()).filePath(QStringLiteral("ipc")));
            // The encoded endpoint path must stay within 107 bytes.
            QVERIFY(QFile::encodeName(endpoints.last()).size() <= 107);
            client.leaveTools();
            // Each launch adds one closed signal, so the count matches launch + 1.
            QTRY_COMPARE_WITH_TIMEOUT(closed.count(), launch + 1, 20000);
            QCOMPARE(client.state(), QStringLiteral("Stopped"));
            QCOMPARE(client.error(), QString());
        }
        QVERIFY(folders.at(0) != folders.at(1));
        QVERIFY(endpoints.at(0) != endpoints.at(1));
        QVERIFY(tokens.at(0) != tokens.at(1));
        // The first folder was removed once the second launch made its own.
        QVERIFY(!QFileInfo::exists(folders.at(0)));
        // The last folder, with its overlay file, still exists after leaveTools. Removal comes
        // only with the next launch.
        QVERIFY(QFileInfo::exists(QDir(folders.at(1)).filePath(QStringLiteral("overlay.surface"))));
    }

    // A start of B while A's core idles in a tools session closes A's core first and opens B
    // once it has exited; after shutdown B is not opened.
    void anotherGameClosesTheIdleCoreFirst_data()
    {
        QTest::addColumn<bool>("shutDown");
        QTest::newRow("B opens") << false;
        QTest::newRow("shutdown meanwhile") << true;
    }

    void anotherGameClosesTheIdleCoreFirst()
    {
        QFETCH(bool, shutDown);
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}});
        const QString record = fixture.folder("record.jsonl");
        fixture.environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(record));
        GameCoreClient &client = *fixture.client;
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QVERIFY(client.openTools(kOtherGame));
        QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);

        // Starting kGame while the other game's tools core idles is accepted. kGame then waits as
        // the pending opening while that core is released.
        QVERIFY(client.start(kGame));
        QCOMPARE(fixture.probe->pendingOpenGame(), kGame);
        QVERIFY(fixture.probe->releasing());
        if (shutDown)
            client.shutdown();
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
        if (shutDown) {
            // The 200 ms give a reopen scheduled after the exit time to spawn. A single
            // game-process start proves kGame was never opened.
            QTest::qWait(200);
            QCOMPARE(gameProcessStarts(record), 1);
            QCOMPARE(client.state(), QStringLiteral("Stopped"));
            QVERIFY(!client.active());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QStringLiteral("Running"), 20000);
        QCOMPARE(client.gameId(), kGame);
        // Two game processes: the released core's, then kGame's.
        QCOMPARE(gameProcessStarts(record), 2);
        const QStringList journal = stages(*client.launchDiagnostics());
        // The journal records the reused idle core and then a fresh spawn.
        QCOMPARE(journal.mid(0, 3), (QStringList{"launch-request", "core-process-reused", "core-process-spawn"}));
        QVERIFY(!journal.contains(QStringLiteral("core-process-exit"))); // A's exit is not B's
    }

    // Leaving a tools session with no core process says closed once, after the call has returned.
    void leaveToolsWithoutACore()
    {
        GameCoreClient client;
        QSignalSpy closed(&client, &GameCoreClient::closed);
        client.leaveTools();
        // closed is not emitted during the call. It arrives from the event loop.
        QCOMPARE(closed.count(), 0);
        QTRY_COMPARE(closed.count(), 1);
        QTest::qWait(50);
        // After 50 ms more it is still 1, so closed is never emitted twice.
        QCOMPARE(closed.count(), 1);
    }

    // Refusals without a record: nothing is recorded for another system's game or while a start
    // is under way.
    void startRefusedWithoutRecord_data()
    {
        QTest::addColumn<QString>("game");
        // These rows are refused before any attempt: a core session, a system without its dot, a
        // system in capitals, and another system's game.
        QTest::newRow("core session") << "@core";
        QTest::newRow("system without its dot") << "igspcrf5";
        QTest::newRow("system in capitals") << "IGSPC.rf5";
        QTest::newRow("another system") << "konami-viper.p9112";
    }

    void startRefusedWithoutRecord()
    {
        QFETCH(QString, game);
        ClientFixture fixture;
        // A refusal here leaves no record, no active session and no process.
        QVERIFY(!fixture.client->start(game));
        QVERIFY(fixture.client->launchDiagnostics()->currentRecord().isEmpty());
        QVERIFY(!fixture.client->active());
        QCOMPARE(fixture.probe->process().state(), QProcess::NotRunning);
    }

    // Refusals of open after the attempt began: recorded at "admission" with the client's error or
    // "Core admission unavailable", and the attempt finished.
    void admissionRefused_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("not configured") << "unconfigured";
        QTest::newRow("maintenance") << "maintenance";
        QTest::newRow("shutting down") << "shutdown";
        QTest::newRow("busy opening another session") << "busy";
    }

    void admissionRefused()
    {
        QFETCH(QString, why);
        // no-listen keeps the core from answering, so in the "busy" row the other game's opening
        // stays outstanding.
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,no-listen"}});
        GameCoreClient &client = *fixture.client;
        // A configure call with empty arguments leaves the client not configured for this row.
        if (why == QLatin1String("unconfigured"))
            client.configure({}, {}, {}, {}, true, QStringLiteral("igspc"));
        else if (why == QLatin1String("maintenance"))
            fixture.probe->maintenanceMode() = true;
        else if (why == QLatin1String("shutdown"))
            client.shutdown();
        else
            QVERIFY(client.openTools(kOtherGame)); // its core never answers: the opening stays

        QVERIFY(!client.start(kGame));
        const QVariantMap attempt = client.launchDiagnostics()->currentRecord();
        QCOMPARE(attempt.value(QStringLiteral("phase")).toString(), QStringLiteral("admission"));
        // All four reasons end in the same fixed detail and the code "unclassified".
        QCOMPARE(attempt.value(QStringLiteral("detail")).toString(), QStringLiteral("Core admission unavailable"));
        QCOMPARE(attempt.value(QStringLiteral("code")).toString(), QStringLiteral("unclassified"));
        // The attempt is marked complete and neither an attempt nor a launch is left pending.
        QCOMPARE(attempt.value(QStringLiteral("complete")), QVariant(true));
        QVERIFY(!fixture.probe->attemptActive());
        QVERIFY(!fixture.probe->launchPending());
        QVERIFY(!client.active());
    }

    // A refused tools opening changes nothing: the client is not left in tools mode, so a later
    // game's end still releases its core.
    void toolsRefused_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("game"); // empty: the core-wide settings session
        QTest::newRow("not configured") << "unconfigured" << kGame;
        QTest::newRow("maintenance") << "maintenance" << kGame;
        QTest::newRow("shutting down") << "shutdown" << kGame;
        // An empty why sets nothing up, so the refusal comes from the game belonging to another
        // system.
        QTest::newRow("another system's game") << "" << "konami-viper.p9112";
        QTest::newRow("another game starting") << "starting" << kGame;
        QTest::newRow("core settings, not configured") << "unconfigured" << QString();
        QTest::newRow("core settings, maintenance") << "maintenance" << QString();
        QTest::newRow("core settings, shutting down") << "shutdown" << QString();
    }

    void toolsRefused()
    {
        QFETCH(QString, why);
        QFETCH(QString, game);
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,no-listen"}});
        GameCoreClient &client = *fixture.client;
        if (why == QLatin1String("unconfigured"))
            client.configure({}, {}, {}, {}, true, QStringLiteral("igspc"));
        else if (why == QLatin1String("maintenance"))
            client.setMaintenance(true);
        else if (why == QLatin1String("shutdown"))
            client.shutdown();
        else if (why == QLatin1String("starting"))
            QVERIFY(client.start(kOtherGame)); // its core never answers: the start stays under way
        // Checked before the call as well, so the later check proves the refusal did not set the
        // flag.
        QVERIFY(!fixture.probe->keepSessionOpen());

        QVERIFY(game.isEmpty() ? !client.openCoreSettings() : !client.openTools(game));
        QVERIFY(!fixture.probe->keepSessionOpen());
    }

    // The core-wide settings session: opened with OPEN_CORE, its snapshot marked as the core's.
    void coreSettingsSession()
    {
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}});
        const QString record = fixture.folder("record.jsonl");
        fixture.environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(record));
        GameCoreClient &client = *fixture.client;
        QVERIFY(client.openCoreSettings());
        QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);
        // The session is marked as the core's own, and its snapshot has core scope with no game
        // id.
        QVERIFY(client.coreSettings());
        QVERIFY(fixture.probe->lastSnapshot().core_scope());
        QCOMPARE(fixture.probe->lastSnapshot().game_id(), std::string());
        // A core-wide session is opened with OPEN_CORE only, never OPEN or START.
        QCOMPARE(operations(recordedFrames(record)), QList<int>{GameRequest::OPEN_CORE});
        // A second call may be refused or accepted, but the client stays in the core settings
        // session.
        QVERIFY(!client.openCoreSettings() || client.coreSettings()); // the same session again
    }

    // A core whose declared service initialisation cannot be used fails with the reason, and no
    // process starts.
    void serviceInitializationUnusable()
    {
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-init-v2"}});
        GameCoreClient &client = *fixture.client;
        // The core's answer comes from its probe, after the start was taken.
        QVERIFY(client.start(kGame));
        // The error arrives later, from the core's probe answer, because the start itself was
        // accepted.
        QTRY_COMPARE_WITH_TIMEOUT(client.error(), QStringLiteral("Unsupported core service.initialization capability version"),
                                  20000);
        QCOMPARE(client.state(), QStringLiteral("Crashed"));
        QCOMPARE(fixture.probe->process().state(), QProcess::NotRunning);
        // The attempt's detail holds the same text as the client's error.
        QCOMPARE(client.launchDiagnostics()->currentRecord().value(QStringLiteral("detail")).toString(), client.error());
    }

    // A core path the graphics drivers cannot take fails the start before any attempt.
    void graphicsProgramPath()
    {
        ClientFixture fixture;
        GameCoreClient &client = *fixture.client;
        QString checked;
        // Any non-empty text returned by the check refuses the start. This check records the
        // program path and always refuses.
        client.setInstallationPathCheck([&checked](const QString &program) {
            checked = program;
            return QStringLiteral("The program's installation path is too long.");
        });
        QVERIFY(!client.start(kGame));
        // The check runs on the core program's own path.
        QCOMPARE(checked, mocktest::mockCorePath());
        QCOMPARE(client.error(), QStringLiteral("The program's installation path is too long."));
        QCOMPARE(client.state(), QStringLiteral("Crashed"));
        // The record is empty because the refusal comes before any attempt begins.
        QVERIFY(client.launchDiagnostics()->currentRecord().isEmpty());
        QCOMPARE(fixture.probe->process().state(), QProcess::NotRunning);
    }

    // Launch options: the six kept ones go into the attempt's record; all of them reach the core
    // as NATIVE_OPTIONS between the opening and START.
    void launchOptions()
    {
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}});
        const QString record = fixture.folder("record.jsonl");
        fixture.environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(record));
        GameCoreClient &client = *fixture.client;
        const QVariantMap options{{QStringLiteral("audioStretch"), true}, {QStringLiteral("scale"), 2}};
        // Another system's game is refused, and no options are kept pending for a later start.
        QVERIFY(!client.startWithOptions(QStringLiteral("konami-viper.x"), options));
        QVERIFY(fixture.probe->pendingNativeOptions().isEmpty());
        QVERIFY(client.startWithOptions(kGame, options));
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QStringLiteral("Running"), 20000);
        // Of the two options, only audioStretch is among the kept ones, so scale is left out of
        // the record.
        QCOMPARE(client.launchDiagnostics()->currentRecord().value(QStringLiteral("selectedNativeOptions")).toMap(),
                 (QVariantMap{{QStringLiteral("audioStretch"), true}}));
        const QList<protocol::Envelope> frames = recordedFrames(record);
        QCOMPARE(operations(frames), (QList<int>{GameRequest::OPEN, GameRequest::NATIVE_OPTIONS, GameRequest::START}));
        // frames.at(2) is the NATIVE_OPTIONS request, after the hello and OPEN. It carries every
        // option as a JSON object, including scale.
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(frames.at(2).game_request().native_options())).object(),
                 QJsonObject::fromVariantMap(options));
    }

    // A core whose overlay is not version 2 never receives START; the error names its version.
    void overlayVersion_data()
    {
        QTest::addColumn<QByteArray>("capabilities");
        QTest::addColumn<QString>("error");
        QTest::newRow("version 1") << QByteArray("presentation.surface:1")
                                   << "This core's in-game overlay is incompatible (version 1; required 2). Update the core or Orvanel.";
        QTest::newRow("none declared") << QByteArray("-presentation.surface")
                                       << "This core's in-game overlay is incompatible (version 0; required 2). Update the core or Orvanel.";
    }

    void overlayVersion()
    {
        QFETCH(QByteArray, capabilities);
        QFETCH(QString, error);
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}, {"ORVANEL_MOCK_CAPABILITIES", capabilities}});
        const QString record = fixture.folder("record.jsonl");
        fixture.environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(record));
        GameCoreClient &client = *fixture.client;
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QVERIFY(client.start(kGame));
        QTRY_COMPARE_WITH_TIMEOUT(client.error(), error, 20000);
        // The failure is recorded at the overlay-compatibility stage, before START is sent.
        QCOMPARE(fixture.probe->launchStage(), QStringLiteral("overlay-compatibility"));
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
        QCOMPARE(client.state(), QStringLiteral("Crashed"));
        QCOMPARE(client.error(), error);
        // Only OPEN was sent: START never reached the core.
        QCOMPARE(operations(recordedFrames(record)), QList<int>{GameRequest::OPEN});
        const QVariantMap attempt = client.launchDiagnostics()->currentRecord();
        QCOMPARE(attempt.value(QStringLiteral("phase")).toString(), QStringLiteral("overlay-compatibility"));
        QCOMPARE(attempt.value(QStringLiteral("evidenceError")).toString(),
                 QStringLiteral("Diagnostic connection was unavailable or interrupted."));
    }

    // A file-size limit below the overlay file's size: the core gets no overlay file and START
    // is refused with the overlay set-up message.
    void overlayFileUnavailable()
    {
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}});
        const QString record = fixture.folder("record.jsonl");
        fixture.environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(record));
        GameCoreClient &client = *fixture.client;

        // The current file-size limit is saved so it can be put back after the start.
        rlimit before {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // test process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        // The soft limit is cut to 100 MiB, below the overlay file's size. The hard limit stays as
        // it was.
        limited.rlim_cur = 100 * 1024 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // The limit applies to the whole test process. It is kept until the core is running or an
        // error is shown, because the overlay file is made only after the probe has answered.
        const bool started = client.start(kGame);
        // The overlay file is made once the core's probe has answered.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.probe->process().state() != QProcess::NotRunning || !client.error().isEmpty(),
                                 20000);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(started);
        // No overlay surface was opened for the core.
        QVERIFY(!fixture.probe->overlaySurface().is_open());
        QTRY_COMPARE_WITH_TIMEOUT(client.error(),
                                  QStringLiteral("Cannot create the in-game overlay surface. Check available storage and try again."),
                                  20000);
        QCOMPARE(fixture.probe->launchStage(), QStringLiteral("overlay-setup"));
        // The core's environment has no overlay file variable.
        QVERIFY(!sessionVariables(gameProcessStart(record)).contains(QStringLiteral("ORVANEL_OVERLAY_FILE")));
        QTRY_VERIFY_WITH_TIMEOUT(!client.busy(), 20000);
        // START was refused, so only OPEN was recorded.
        QCOMPARE(operations(recordedFrames(record)), QList<int>{GameRequest::OPEN});
    }

    // No per-user folder for local connections: the launch fails before any process starts.
    void privateFolderUnavailable()
    {
        ClientFixture fixture;
        QTemporaryDir deep;
        // A 70-character folder name. Both XDG_RUNTIME_DIR and TMPDIR point below it, so neither
        // root gives a usable private folder.
        const QString longFolder = deep.filePath(QString(70, QLatin1Char('d')));
        QVERIFY(QDir().mkpath(longFolder));
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray temporary = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(longFolder));
        qputenv("TMPDIR", QFile::encodeName(longFolder));
        // The private folder is made inside start(), so the environment is put back right after
        // the call.
        const bool started = fixture.client->start(kGame);
        qputenv("XDG_RUNTIME_DIR", runtime);
        // isNull tells an unset TMPDIR from an empty one, so an unset variable is unset again.
        if (temporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temporary);

        QVERIFY(!started);
        QCOMPARE(fixture.client->error(), QStringLiteral("Cannot create private IPC directory."));
        QCOMPARE(fixture.client->state(), QStringLiteral("Crashed"));
        QCOMPARE(fixture.probe->process().state(), QProcess::NotRunning);
        // The failure is recorded in the core-connect phase.
        QCOMPARE(fixture.client->launchDiagnostics()->currentRecord().value(QStringLiteral("phase")).toString(),
                 QStringLiteral("core-connect"));
    }

    // The one test at the real value: a core that never listens is failed by the 15-second spawn
    // deadline, which also bounds connecting and the hello.
    void realSpawnDeadline()
    {
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,no-listen"}});
        // Only the release wait is shortened, to 100 ms. The spawn deadline keeps its real value.
        fixture.setTimings([](GameCoreClient::Timings &timings) { timings.releaseMs = 100; });
        GameCoreClient &client = *fixture.client;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(client.start(kGame));
        QTRY_COMPARE_WITH_TIMEOUT(client.error(), QStringLiteral("Core command timed out."), 30000);
        // At least 14000 ms must pass, leaving a second of slack under the 15-second deadline.
        QVERIFY2(clock.elapsed() >= 14000, qPrintable(QString::number(clock.elapsed())));
        const QList<QJsonObject> events = journal(*client.launchDiagnostics());
        const auto failure = std::find_if(events.begin(), events.end(), [](const QJsonObject &line) {
            return line.value(QLatin1String("stage")).toString() == QLatin1String("connection-failed");
        });
        QVERIFY(failure != events.end());
        // The connection-failed stage carries the code "command-timeout".
        QCOMPARE(failure->value(QLatin1String("code")).toString(), QStringLiteral("command-timeout"));
        // The unanswering core process is ended after the timeout.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.probe->process().state(), QProcess::NotRunning, 20000);
        QCOMPARE(client.state(), QStringLiteral("Crashed"));
    }
};

// QTEST_MAIN builds main for these slots. The .moc include is needed for the Q_OBJECT class in
// this .cpp.
QTEST_MAIN(tst_GameCoreLaunch)
#include "tst_gamecorelaunch.moc"
