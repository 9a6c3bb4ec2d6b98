// The client as an object: what a fresh one reports, what its properties are made of, what
// configuring it resets, how force stop becomes available, and how it goes with a core running.
#include "gamecoretestsupport.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTranslator>

using namespace orvanel;
using namespace gamecoretest;
using protocol::GameRequest;

namespace {

const QString kGame = QStringLiteral("igspc.rf5-m102cn");

// Builds a mock script file in the fixture's folder by wrapping the given operations fragment, so
// "STOP":[...] becomes {"formatVersion":1,"operations":{"STOP":[...]}}. It returns the path, or an
// empty string if the file cannot be opened. The QFile closes when it leaves scope at return, so
// its content is flushed before the caller hands the path to the mock.
QString writeScript(const ClientFixture &fixture, const QByteArray &operations)
{
    QFile file(fixture.folder("script.json"));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(R"({"formatVersion":1,"operations":{)" + operations + "}}");
    return file.fileName();
}

} // namespace

// A Qt Test case: QTEST_MAIN runs each private slot as a test function, and a slot ending in _data
// supplies the rows for the slot of the same name.
class tst_GameCoreClient : public QObject
{
    Q_OBJECT

private slots:
    // A default-constructed client with no fixture and no process, checked against the values
    // every property starts from.
    void freshClient()
    {
        GameCoreClient client;
        // The probe reaches internal state that the client does not expose as properties.
        GameCoreClientProbe probe{client};
        QCOMPARE(client.state(), QStringLiteral("Stopped"));
        QCOMPARE(client.systemId(), QStringLiteral("igspc"));
        QVERIFY(!client.configured());
        QCOMPARE(client.memoryMiB(), -1.0);
        QVERIFY(probe.providersEnabled());
        QCOMPARE(probe.cpuPolicyRequested(), QStringLiteral("automatic"));
        QVERIFY(!client.ready() && !client.busy() && !client.active() && !client.commandBusy());
        QVERIFY(!client.stopRequested() && !client.forceStopAvailable());
        QCOMPARE(client.gameId(), QString());
        QCOMPARE(client.error(), QString());
        // The deadline timer is looked up by object name. Renaming it breaks this test and
        // messagesAreTranslated, which starts it directly.
        auto *deadline = client.findChild<QTimer *>(QStringLiteral("coreCommandDeadline"));
        QVERIFY(deadline);
        QVERIFY(deadline->isSingleShot());
        QVERIFY(!deadline->isActive());
        // The class name includes the namespace, which is also the context the client's
        // translations are looked up under.
        QCOMPARE(client.metaObject()->className(), "orvanel::GameCoreClient");
    }

    // Writes internals through the probe and checks the public properties computed from them, with
    // no core process involved.
    void derivedProperties()
    {
        GameCoreClient client;
        GameCoreClientProbe probe{client};
        probe.currentGameId() = QStringLiteral("igspc.a");
        probe.cpuPolicyReportMap() = {{QStringLiteral("effective"), QStringLiteral("core-default")}};
        probe.cpuPolicyGameId() = QStringLiteral("igspc.b");
        // The report is shown only when its game id matches the current game: "igspc.b" against
        // "igspc.a" gives an empty map, and matching ids let "core-default" through.
        QVERIFY(client.cpuPolicyReport().isEmpty()); // another game's report
        probe.cpuPolicyGameId() = QStringLiteral("igspc.a");
        QCOMPARE(client.cpuPolicyReport().value(QStringLiteral("effective")).toString(), QStringLiteral("core-default"));

        // Core settings are recognised only for exactly "@core". The case matters, so "@Core" is
        // not recognised.
        QVERIFY(!client.coreSettings());
        probe.currentGameId() = QStringLiteral("@Core");
        QVERIFY(!client.coreSettings());
        probe.currentGameId() = QStringLiteral("@core");
        QVERIFY(client.coreSettings());

        // Setting the capability flag alone leaves the property false. It turns true once the last
        // snapshot also carries the flag.
        probe.cardRawExportCapable() = true;
        QVERIFY(!client.cardRawExportSupported());
        probe.lastSnapshot().set_card_raw_export_supported(true);
        QVERIFY(client.cardRawExportSupported());

        probe.lastEvent().set_window_ready(true);
        probe.lastEvent().set_fullscreen(true);
        probe.lastEvent().set_fps(59.5);
        QVERIFY(client.windowReady() && client.fullscreen());
        QCOMPARE(client.fps(), 59.5);
        QCOMPARE(client.property("fps").toDouble(), 59.5); // through the meta-object, as QML reads it

        // Ready follows the open session, but releasing overrides it: the client is then not ready
        // and counts as busy.
        probe.sessionOpen() = true;
        QVERIFY(client.ready());
        probe.releasing() = true;
        QVERIFY(!client.ready());
        QVERIFY(client.busy());
    }

    // configure returns the client to "Stopped" and forgets the session, but leaves a running core
    // alone.
    void configureResets()
    {
        // The mock core's behaviour list is passed to it through the environment.
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}});
        GameCoreClient &client = *fixture.client;
        GameCoreClientProbe &probe = *fixture.probe;
        QVERIFY(client.openTools(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);
        // The session is shut down and its state is then dirtied, so that configure has an error,
        // a state and an fps to reset.
        client.shutdown();
        probe.errorText() = QStringLiteral("old");
        probe.stateText() = QStringLiteral("Crashed");
        probe.lastEvent().set_fps(30);
        // The pid is kept to show that configure neither replaces nor ends the running process.
        const qint64 pid = probe.process().processId();

        // Records the order of the signals: snapshotChanged must come before changed.
        QStringList order;
        connect(&client, &GameCoreClient::snapshotChanged, this, [&order] { order << QStringLiteral("snapshot"); });
        connect(&client, &GameCoreClient::changed, this, [&order] { order << QStringLiteral("changed"); });
        client.configure(QStringLiteral("/cores/other"), QStringLiteral("/p"), QStringLiteral("/w"), QStringLiteral("/s"),
                         false, QStringLiteral("konami-viper"));
        QCOMPARE(order, (QStringList{"snapshot", "changed"}));
        QCOMPARE(client.state(), QStringLiteral("Stopped"));
        QCOMPARE(client.error(), QString());
        QCOMPARE(client.gameId(), QString());
        QCOMPARE(client.systemId(), QStringLiteral("konami-viper"));
        QCOMPARE(client.fps(), 0.0);
        // The shuttingDown flag set by shutdown above is cleared by configure.
        QVERIFY(!probe.shuttingDown());
        // After this call with false, providers are disabled, whereas a fresh client has them
        // enabled.
        QVERIFY(!probe.providersEnabled());
        // The client's own record of the process id goes back to 0 while the QProcess still holds
        // the core's pid.
        QCOMPARE(probe.processId(), qint64(0));
        QCOMPARE(probe.process().processId(), pid); // still the same process
    }

    // Force stop is offered once the stop has waited long enough: the client says so by itself.
    void forceStopBecomesAvailable()
    {
        // The script makes STOP get a null reply and no events, so the core never acknowledges the
        // stop and the client stays in Stopping.
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}});
        fixture.environment.set("ORVANEL_MOCK_SCRIPT",
                                QFile::encodeName(writeScript(fixture, R"("STOP":[{"reply":null,"events":[]}])")));
        // A 300 ms force-stop wait fits well within QTRY's default timeout.
        fixture.setTimings([](GameCoreClient::Timings &timings) { timings.forceStopMs = 300; });
        GameCoreClient &client = *fixture.client;
        GameCoreClientProbe &probe = *fixture.probe;
        QVERIFY(client.start(kGame));
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QStringLiteral("Running"), 20000);

        // Stopping is entered at once, before the core answers.
        client.stop();
        QCOMPARE(client.state(), QStringLiteral("Stopping"));
        QVERIFY(client.stopRequested());
        QVERIFY(!client.forceStopAvailable());
        // The spy is created after stop, so the only changed emission it can catch comes from the
        // force-stop timer.
        QSignalSpy changed(&client, &GameCoreClient::changed);
        QTRY_VERIFY(changed.count() > 0); // nothing else happens meanwhile but the timer
        QVERIFY(client.forceStopAvailable());
        // A second stop while stopping sends nothing new, so the diagnostics hold one stop-request
        // stage.
        client.stop(); // sent once
        QCOMPARE(stages(*client.launchDiagnostics()).count(QStringLiteral("stop-request")), 1);

        // Both flags hold only while the stop's process id matches the running process; shifting
        // it by one clears both.
        probe.stopProcessId() = probe.stopProcessId() + 1; // another process than the one asked to stop
        QVERIFY(!client.stopRequested());
        QVERIFY(!client.forceStopAvailable());
    }

    // The destructor tells the core nothing; a core that ignores everything is killed after a few
    // seconds, and no process is left.
    void destroyingTheClient_data()
    {
        // Each row's behaviour is appended to the mock's behaviour list, and atMostMs bounds how
        // long the destructor may take.
        QTest::addColumn<QByteArray>("behaviour");
        QTest::addColumn<int>("atMostMs");
        QTest::newRow("core ignoring everything") << QByteArray("ignore-close,ignore-sigterm") << 6000;
        QTest::newRow("well-behaved core") << QByteArray() << 2500;
    }

    void destroyingTheClient()
    {
        QFETCH(QByteArray, behaviour);
        QFETCH(int, atMostMs);
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init," + behaviour}});
        const QString record = fixture.folder("record.jsonl");
        // The mock records each frame it receives into this file, which recordedFrames reads back.
        fixture.environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(record));
        // Default Timings hold the real waits. snapshotPollMs is raised to an hour so no snapshot
        // request adds a frame to the record.
        GameCoreClient::Timings real; // the real waits; only the tools session's poll stays quiet
        real.snapshotPollMs = 3600 * 1000;
        fixture.client->setTimings(real);
        QVERIFY(fixture.client->openTools(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(fixture.client->ready(), 20000);

        QElapsedTimer clock;
        clock.start();
        // The probe is reset before the client because it refers to the client.
        fixture.probe.reset();
        fixture.client.reset();
        // The clock measures the destructor alone; on failure the message shows the elapsed
        // milliseconds.
        QVERIFY2(clock.elapsed() <= atMostMs, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(fixture.environment.allGone());
        const QList<protocol::Envelope> frames = recordedFrames(record);
        // Only the hello and the opening are recorded, so the destructor sent no STOP or CLOSE.
        QCOMPARE(frames.size(), 2); // the hello and the opening: no STOP, no CLOSE
        QVERIFY(frames.at(0).has_client_hello());
        QCOMPARE(frames.at(1).game_request().operation(), GameRequest::OPEN);
    }

    // The client's messages are in the Chinese catalogue under the client's own context.
    void messagesAreTranslated()
    {
        QTranslator catalogue;
        // Loads the compiled Chinese catalogue from the resources and requires the install to
        // succeed.
        QVERIFY(catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QVERIFY(QCoreApplication::installTranslator(&catalogue));
        GameCoreClient client;
        // tr looks the text up under the client's context; arg then fills %1 with 1 and %2 with 2
        // in the translated text.
        QCOMPARE(GameCoreClient::tr("This core's in-game overlay is incompatible (version %1; required %2). Update the core or Orvanel.")
                     .arg(1)
                     .arg(2),
                 QStringLiteral("此核心的游戏内叠加层不兼容（版本 1；需要 2）。请更新核心或 Orvanel。"));
        QCOMPARE(GameCoreClient::tr("Invalid game settings identity."), QStringLiteral("游戏设置的标识无效。"));
        QCOMPARE(GameCoreClient::tr("Invalid input profile response."), QStringLiteral("输入配置响应无效。"));
        QCOMPARE(GameCoreClient::tr("The core refused to open the game."), QStringLiteral("核心拒绝打开游戏。"));
        QCOMPARE(GameCoreClient::tr("The core refused the connection."), QStringLiteral("核心拒绝了连接。"));
        // The client's own failure, as it reaches its error text.
        client.findChild<QTimer *>(QStringLiteral("coreCommandDeadline"))->start(0);
        QTRY_COMPARE(client.error(), QStringLiteral("核心命令超时。"));
        // The translator is removed so that later tests see untranslated text.
        QCoreApplication::removeTranslator(&catalogue);
    }

    // The mock core refuses one kind of request and gives no reason: the session ends with an
    // error that names the request, in the interface's language, long before any deadline could end
    // it, the core is released and nothing the core keeps has changed.
    void refusedWithoutAReason_data()
    {
        QTest::addColumn<QByteArray>("behaviour");
        // Each row's error column holds the English source text, which the test translates before
        // comparing.
        QTest::addColumn<QString>("session"); // "start", "tools", "core", "options" (a tools session, then its options)
        QTest::addColumn<QString>("error");
        QTest::newRow("hello of a start") << QByteArray("refuse-empty:HELLO") << "start" << "The core refused the connection.";
        QTest::newRow("hello of a tools session") << QByteArray("refuse-empty:HELLO") << "tools"
                                                  << "The core refused the connection.";
        QTest::newRow("hello of an old core") << QByteArray("info-no-service-init,refuse-empty:HELLO") << "start"
                                              << "The core refused the connection.";
        QTest::newRow("service set-up") << QByteArray("refuse-empty:INITIALIZE") << "tools" << "Core initialization failed.";
        QTest::newRow("OPEN of a start") << QByteArray("refuse-empty:OPEN") << "start" << "The core refused to open the game.";
        QTest::newRow("START") << QByteArray("refuse-empty:START") << "start" << "The core refused to start the game.";
        QTest::newRow("OPEN of a tools session") << QByteArray("refuse-empty:OPEN") << "tools"
                                                 << "The core refused to open the game.";
        QTest::newRow("OPEN_CORE") << QByteArray("refuse-empty:OPEN_CORE") << "core" << "The core refused to open its settings.";
        QTest::newRow("NATIVE_OPTIONS") << QByteArray("refuse-empty:NATIVE_OPTIONS") << "options"
                                        << "The core refused to change the settings.";
    }

    void refusedWithoutAReason()
    {
        QFETCH(QByteArray, behaviour);
        QFETCH(QString, session);
        QFETCH(QString, error);
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        // The message is translated under the client's context. An empty result would mean no
        // catalogue entry, which the next check catches.
        error = chinese.translate("orvanel::GameCoreClient", error.toUtf8().constData());
        QVERIFY(!error.isEmpty());
        // The mock starts with region "usa", so the options row has a known value to change and to
        // find unchanged afterwards.
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", behaviour},
                               {"ORVANEL_MOCK_NATIVE_OPTIONS", R"({"region":"usa","configuration":"deluxe"})"}});
        // No deadline ends these sessions within the test's wait: only the refusal can.
        fixture.setTimings([](GameCoreClient::Timings &timings) {
            // Each command deadline is 600000 ms (ten minutes) and the poll is an hour, far beyond
            // the 20 s waits below.
            timings.commandMs = 600000;
            timings.longCommandMs = 600000;
            timings.serviceInitializeMs = 600000;
            timings.snapshotPollMs = 3600 * 1000;
        });
        GameCoreClient &client = *fixture.client;
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QVariantMap options;
        // The options row first needs a ready, idle tools session whose snapshot already shows
        // region "usa".
        if (session == QLatin1String("options")) {
            QVERIFY(client.openTools(kGame));
            QTRY_VERIFY_WITH_TIMEOUT(client.ready() && !client.busy(), 20000);
            options = client.snapshot().value(QStringLiteral("nativeOptions")).toMap();
            QCOMPARE(options.value(QStringLiteral("region")).toString(), QStringLiteral("usa"));
        }
        // What the core keeps once its session is open, or before it starts.
        QMap<QString, QByteArray> stored = folderContents(fixture.folder("state"));
        // After a successful OPEN or OPEN_CORE the baseline is taken again. For example, in the
        // START row the OPEN succeeds first, so the final comparison covers only what happens
        // after the session opened.
        connect(&client, &GameCoreClient::commandFinished, &client, [&](int operation, bool success) {
            if (success && (operation == GameRequest::OPEN || operation == GameRequest::OPEN_CORE))
                stored = folderContents(fixture.folder("state"));
        });
        // In the options row this spy is created after the tools session opened, so it counts only
        // the NATIVE_OPTIONS command.
        QSignalSpy finished(&client, &GameCoreClient::commandFinished);
        if (session == QLatin1String("start"))
            QVERIFY(client.start(kGame));
        else if (session == QLatin1String("tools"))
            QVERIFY(client.openTools(kGame));
        else if (session == QLatin1String("core"))
            QVERIFY(client.openCoreSettings());
        else
            client.setNativeOptions({{QStringLiteral("region"), QStringLiteral("japan")}});

        // With every deadline at ten minutes, only the refusal can set this error within 20 s.
        QTRY_COMPARE_WITH_TIMEOUT(client.error(), error, 20000);
        // A refused start ends in Crashed, and the launch diagnostics record a failure whose
        // detail is the same translated text.
        if (session == QLatin1String("start")) {
            QTRY_COMPARE_WITH_TIMEOUT(client.state(), QStringLiteral("Crashed"), 20000);
            const QVariantMap failure = client.launchDiagnostics()->currentFailure(kGame);
            QVERIFY(failure.value(QStringLiteral("failed")).toBool());
            QCOMPARE(failure.value(QStringLiteral("detail")).toString(), error);
        } else {
            // The page that asked lets the session go.
            client.leaveTools();
        }
        if (session == QLatin1String("options")) {
            QCOMPARE(finished.count(), 1);
            QCOMPARE(finished.at(0), (QVariantList{int(GameRequest::NATIVE_OPTIONS), false}));
            // A refused change leaves the snapshot's options exactly as they were before the
            // request.
            QCOMPARE(client.snapshot().value(QStringLiteral("nativeOptions")).toMap(), options);
        }
        // Closed is emitted once, and both the process and everything the fixture started are
        // gone.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
        QVERIFY(!client.processRunning());
        QTRY_VERIFY_WITH_TIMEOUT(fixture.environment.allGone(), 20000);
        // The error text survives the close.
        QVERIFY(!client.error().isEmpty());
        // Nothing the core stores has changed since the baseline.
        QCOMPARE(folderContents(fixture.folder("state")), stored);
    }

    // At the application's end: an idle core is released, and no session opens afterwards.
    void shutdownReleasesAndRefuses()
    {
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}});
        GameCoreClient &client = *fixture.client;
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QVERIFY(client.openTools(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);
        // Shutting down an idle session starts releasing it at once.
        client.shutdown();
        QVERIFY(fixture.probe->releasing());
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
        QCOMPARE(client.state(), QStringLiteral("Stopped"));
        // After shutdown, both kinds of session are refused.
        QVERIFY(!client.openTools(kGame));
        QVERIFY(!client.start(kGame));
        QTRY_VERIFY(fixture.environment.allGone());
    }

    // The mock core's execution backend: native execution is available for a game an AOT add-on
    // resource of its session names, and the backend then comes to "native" until a choice is made.
    void addonMakesNativeExecutionAvailable_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("available");
        QTest::newRow("the add-on's game") << "konami-viper.wcombat" << true;
        QTest::newRow("another game") << "konami-viper.jpark3" << false;
    }

    void addonMakesNativeExecutionAvailable()
    {
        QFETCH(QString, game);
        QFETCH(bool, available);
        // The second argument sets the client's system id. A null executionBackend leaves the
        // choice unset, so the backend is inherited.
        ClientFixture fixture({{"ORVANEL_MOCK_NATIVE_OPTIONS", R"({"executionBackend":null})"}},
                              QStringLiteral("konami-viper"));
        GameCoreClient &client = *fixture.client;
        // The add-on's folder is created so the resource points at a path that exists.
        QVERIFY(QDir().mkpath(fixture.folder("addon")));
        protocol::ServiceResource addon;
        addon.set_id("konami-viper.wcombat");
        addon.set_kind(protocol::ServiceResource::AOT_ADDON);
        addon.set_path_utf8(fixture.folder("addon").toStdString());
        // The digest is 64 characters, the length of a hex SHA-256 digest.
        addon.set_manifest_sha256(std::string(64, 'a'));
        // Resources are set before openTools so the session opened below carries them.
        client.setServiceResources({addon});
        QVERIFY(client.openTools(game));
        // Waits for both ready and non-empty native options, so the checks below never read an
        // empty map.
        QTRY_VERIFY_WITH_TIMEOUT(client.ready() && !client.snapshot().value("nativeOptions").toMap().isEmpty(), 20000);
        const QVariantMap options = client.snapshot().value("nativeOptions").toMap();
        QCOMPARE(options.value("nativeAvailable").toBool(), available);
        // The backend is inherited in both rows, and becomes native only for the add-on's game.
        QCOMPARE(options.value("executionBackendInherited").toBool(), true);
        QCOMPARE(options.value("executionBackendEffective").toString(),
                 available ? QStringLiteral("native") : QStringLiteral("emulated"));
        // The session is released and every process is awaited before the fixture is destroyed.
        client.shutdown();
        QTRY_VERIFY_WITH_TIMEOUT(fixture.environment.allGone(), 20000);
    }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_GameCoreClient)
#include "tst_gamecoreclient.moc"
