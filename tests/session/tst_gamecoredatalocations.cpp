// Where a core keeps a game's user data: asked of the mock core by probe or by a service job, the
// answer checked against the state folder, every failure an empty list with nothing logged and the
// client as it was.
#include "gamecoretestsupport.h"
#include "platform/localsockets.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace orvanel;
using namespace gamecoretest;
using protocol::GameRequest;

namespace {

const QString kGame = QStringLiteral("igspc.sd1-m112cn");

// Messages of any kind while the object lives.
class MessageCount
{
public:
    // Starts the count at zero and installs a handler that counts every message of any type. The
    // handler does not pass messages on, so nothing reaches the output while the object lives; the
    // handler that was there before is kept so the destructor can put it back.
    MessageCount()
    {
        count() = 0;
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) { ++count(); });
    }
    ~MessageCount() { qInstallMessageHandler(previous); }
    // The handler is a plain function pointer and cannot capture, so the count lives in a
    // function-local static that both the handler and the test can reach.
    static int &count()
    {
        static int messages = 0;
        return messages;
    }

private:
    // Put back in the destructor. Counts that nest therefore must end in the reverse of the order
    // they began.
    QtMessageHandler previous = nullptr;
};

// A client whose mock core answers from a file, by probe unless the core takes a service set-up.
struct LocationsFixture : ClientFixture {
    // With the default behaviour the core answers by probe; any behaviour without
    // "info-no-service-init" (an empty one included) makes the core take a service set-up. The
    // folders state/saves and state2 are made so answers can name folders that exist: state2 is a
    // sibling whose name begins with "state".
    explicit LocationsFixture(const QByteArray &behaviour = "info-no-service-init", const QString &system = "igspc")
        : ClientFixture({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}}, system)
    {
        // The mock core writes its events and frames here; starts() and recordedFrames read them
        // back after the call.
        environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(folder("record.jsonl")));
        QDir(folders.path()).mkpath(QStringLiteral("state/saves"));
        QDir(folders.path()).mkpath(QStringLiteral("state2"));
    }

    // The mock reads the answer from the file named by ORVANEL_MOCK_DATA_LOCATIONS, so this must
    // run before the call that starts the core.
    void answer(const QByteArray &bytes)
    {
        QFile file(folder("answer.json"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        environment.set("ORVANEL_MOCK_DATA_LOCATIONS", QFile::encodeName(file.fileName()));
    }

    // Skips the run carrying --orvanel-core-info, so only the starts made by the data-location
    // call remain and a test can expect exactly one.
    QList<QJsonObject> starts() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &line : recordLines(folder("record.jsonl"))) {
            if (line.value("event").toString() == "start"
                && !line.value("arguments").toArray().contains(QJsonValue("--orvanel-core-info")))
                found.append(line);
        }
        return found;
    }
};

// Compact output matters: the "format version 1.0" row replaces the exact text "formatVersion":1,
// which only appears without spaces.
QByteArray answerWith(const QJsonArray &locations, const QJsonValue &format = 1)
{
    return QJsonDocument(QJsonObject{{"formatVersion", format}, {"locations", locations}}).toJson(QJsonDocument::Compact);
}

// Every location is of kind "saves"; the probe test checks that the kind comes back unchanged.
QJsonObject location(const QString &path, const QString &name = QStringLiteral("Saves"), const QJsonValue &available = true)
{
    return QJsonObject{{"path", path}, {"name", name}, {"kind", "saves"}, {"available", available}};
}

} // namespace

class tst_GameCoreDataLocations : public QObject
{
    Q_OBJECT

private slots:
    // The probe's answer, as a table: what is given, the flags, and the paths that come back
    // (relative to the fixture's folder; "!" after one marks a folder that does not exist).
    void probe_data()
    {
        // Each placeholder becomes a real path in probe() before the answer is written.
        QTest::addColumn<QString>("answer"); // placeholders: STATE, CWD_TO_STATE
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<QStringList>("paths");
        const auto json = [](const QJsonArray &locations, const QJsonValue &format = 1) {
            return QString::fromUtf8(answerWith(locations, format));
        };
        QTest::newRow("the state folder and a folder in it")
            << json({location("STATE"), location("STATE/saves")}) << QByteArray() << QStringList{"state", "state/saves"};
        // "state/saves/../cards" is cleaned to state/cards. That folder was never made, so it
        // comes back marked unavailable ("!").
        QTest::newRow("dot-dot cleaned into the state folder") << json({location("STATE/saves/../cards")}) << QByteArray()
                                                               << QStringList{"state/cards!"};
        // state2 only shares a name prefix with state, and it is refused: the answer must lie
        // inside the state folder itself.
        QTest::newRow("the sibling state2") << json({location("STATE2")}) << QByteArray() << QStringList();
        // The upper-case STATE folder differs from state only in letter case, and it is refused.
        QTest::newRow("another letter case") << json({location("STATE_UPPER/saves")}) << QByteArray() << QStringList();
        QTest::newRow("dot-dot out of it") << json({location("STATE/../state2")}) << QByteArray() << QStringList();
        // A relative path is taken from the current working folder. "CWD_TO_STATE/saves" lands in
        // state/saves; a bare "saves" lands outside the state folder and is dropped.
        QTest::newRow("relative to the current folder") << json({location("CWD_TO_STATE/saves"), location("saves")})
                                                        << QByteArray() << QStringList{"state/saves"};
        // Dropped here: an empty name, a missing name and an empty path. Only the fourth entry
        // survives.
        QTest::newRow("no name, empty name, no path")
            << json({location("STATE", ""), QJsonObject{{"path", "STATE"}}, location("", "x"), location("STATE/saves")})
            << QByteArray() << QStringList{"state/saves"};
        // The given "available" flag is ignored. state/saves exists and comes back available
        // despite false; state/missing does not exist and comes back unavailable despite true.
        QTest::newRow("availability is the front end's")
            << json({location("STATE/saves", "Saves", false), location("STATE/missing", "Missing", true)}) << QByteArray()
            << QStringList{"state/saves", "state/missing!"};
        QTest::newRow("duplicates kept") << json({location("STATE/saves"), location("STATE/saves")}) << QByteArray()
                                         << QStringList{"state/saves", "state/saves"};
        QTest::newRow("a location not an object") << json({QJsonValue(3), location("STATE/saves")}) << QByteArray()
                                                  << QStringList{"state/saves"};
        // A raw string is used because "locations" is an object here, which answerWith cannot
        // build.
        QTest::newRow("locations not an array") << R"({"formatVersion":1,"locations":{"path":"STATE"}})" << QByteArray()
                                                << QStringList();
        // 1.0 is the same JSON number as 1 and is accepted; the text "1" and the number 2 are
        // refused.
        QTest::newRow("format version 1.0") << json({location("STATE")}).replace("\"formatVersion\":1", "\"formatVersion\":1.0")
                                            << QByteArray() << QStringList{"state"};
        QTest::newRow("format version 2") << json({location("STATE")}, 2) << QByteArray() << QStringList();
        QTest::newRow("format version as text") << json({location("STATE")}, "1") << QByteArray() << QStringList();
        QTest::newRow("not an object") << "[1]" << QByteArray() << QStringList();
        // Anything before the JSON makes the whole output unreadable, so nothing is returned.
        QTest::newRow("a log line before it") << "starting up\n" + json({location("STATE")}) << QByteArray() << QStringList();
        // A valid answer from a core that exits with code 1 still gives an empty list.
        QTest::newRow("exit code 1") << json({location("STATE")}) << QByteArray("locations-exit:1") << QStringList();
        // With padding, 65,536 bytes in all is accepted and 65,537 is refused, which puts the
        // limit exactly at 65,536. The 4 MiB flood is refused too.
        QTest::newRow("65,536 bytes") << json({location("STATE")}) + "PAD:65536" << QByteArray() << QStringList{"state"};
        QTest::newRow("65,537 bytes") << json({location("STATE")}) + "PAD:65537" << QByteArray() << QStringList();
        QTest::newRow("a flood") << json({location("STATE")}) + "PAD:4194304" << QByteArray() << QStringList();
    }

    void probe()
    {
        QFETCH(QString, answer);
        QFETCH(QByteArray, flags);
        QFETCH(QStringList, paths);
        LocationsFixture fixture("info-no-service-init," + flags);
        GameCoreClient &client = *fixture.client;
        const QString state = fixture.folder("state");
        // The order matters. CWD_TO_STATE, STATE_UPPER and STATE2 all contain "STATE", so they
        // must be replaced before STATE; otherwise their own "STATE" part would be rewritten
        // first.
        answer.replace("CWD_TO_STATE", QDir::current().relativeFilePath(state));
        answer.replace("STATE_UPPER", fixture.folder("STATE"));
        answer.replace("STATE2", fixture.folder("state2"));
        answer.replace("STATE", state);
        // "PAD:N" at the end: white space up to N bytes in all.
        if (const qsizetype pad = answer.indexOf("PAD:"); pad >= 0) {
            const qsizetype total = answer.mid(pad + 4).toLongLong();
            answer.truncate(pad);
            answer += QString(total - answer.toUtf8().size(), u' ');
        }
        fixture.answer(answer.toUtf8());
        // A marker error text, so the test can see that the call leaves the client's error as it
        // was, even on failure.
        fixture.probe->errorText() = QStringLiteral("kept");
        QSignalSpy changed(&client, &GameCoreClient::changed);
        // Installed only now, so messages from the set-up are not counted and only those of the
        // call itself are.
        MessageCount messages;

        const QVariantList result = client.userDataLocations(kGame);

        QStringList got;
        for (const QVariant &element : result) {
            const QVariantMap entry = element.toMap();
            // The keys of a QVariantMap come back sorted, so this checks exactly these five keys,
            // no more.
            QCOMPARE(entry.keys(), (QStringList{"available", "kind", "name", "path", "url"}));
            const QString path = entry.value("path").toString();
            QCOMPARE(entry.value("url").toString(), QUrl::fromLocalFile(path).toString());
            QCOMPARE(entry.value("kind").toString(), QStringLiteral("saves"));
            // A "!" is added when the client marks the entry unavailable, matching the notation of
            // the table.
            got << QDir(fixture.folders.path()).relativeFilePath(path) + (entry.value("available").toBool() ? "" : "!");
        }
        QCOMPARE(got, paths);
        QCOMPARE(messages.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(client.error(), QStringLiteral("kept"));
        QCOMPARE(client.state(), QStringLiteral("Stopped"));
        // Waits until the mock core and its children have exited, so no process outlives the test
        // row.
        QTRY_VERIFY(fixture.environment.allGone());
        // The probe's command line: the state folder as configured and the core's id of the game.
        const QList<QJsonObject> starts = fixture.starts();
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts.first().value("arguments").toArray(),
                 (QJsonArray{"--orvanel-data-locations", state, "sd1_m112cn"}));
    }

    // The id the core is asked about: from the catalogue's table, else the game's own with the
    // dashes of "igspc" turned into underscores; another system keeps its dashes.
    void gameIds_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("known"); // the catalogue's native id, if any
        QTest::addColumn<QString>("asked");
        QTest::newRow("igspc") << "igspc" << "igspc.sd1-m112cn" << "" << "sd1_m112cn";
        QTest::newRow("from the catalogue") << "igspc" << "igspc.sd1-m112cn" << "sd1-native" << "sd1-native";
        QTest::newRow("another system") << "konami-viper" << "konami-viper.gx-a" << "" << "gx-a";
    }

    void gameIds()
    {
        QFETCH(QString, system);
        QFETCH(QString, game);
        QFETCH(QString, known);
        QFETCH(QString, asked);
        LocationsFixture fixture("info-no-service-init", system);
        // A native id in the catalogue's table wins over the id derived from the game's own.
        if (!known.isEmpty())
            fixture.probe->nativeGameIds().insert(game, known);
        fixture.client->userDataLocations(game);
        QCOMPARE(fixture.starts().size(), 1);
        // The game id is the last argument on the probe's command line.
        QCOMPARE(fixture.starts().first().value("arguments").toArray().last().toString(), asked);
    }

    // A game of another system, the core-wide session, or a client without a core or state folder
    // starts nothing.
    void startsNothing_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("configured");
        QTest::newRow("another system") << "konami-viper.gx" << true;
        QTest::newRow("the core-wide session") << "@core" << true;
        QTest::newRow("the system id alone") << "igspc" << true;
        QTest::newRow("no core") << "igspc.a" << false;
    }

    void startsNothing()
    {
        QFETCH(QString, game);
        QFETCH(bool, configured);
        LocationsFixture fixture;
        // This set-up has a state folder but no core path. The later configure call gives a core
        // path but no state folder; neither may start a process.
        if (!configured)
            fixture.client->configure({}, {}, {}, fixture.folder("state"), true, QStringLiteral("igspc"));
        QCOMPARE(fixture.client->userDataLocations(game), QVariantList());
        QCOMPARE(fixture.environment.startedProcesses().size(), 0);
        fixture.client->configure(mocktest::mockCorePath(), {}, {}, {}, true, QStringLiteral("igspc"));
        QCOMPARE(fixture.client->userDataLocations(QStringLiteral("igspc.a")), QVariantList()); // no state folder
        QCOMPARE(fixture.environment.startedProcesses().size(), 0);
    }

    // A probe that never answers is killed with its group; the call returns within its waits.
    void hangingProbe_data()
    {
        QTest::addColumn<bool>("realWaits");
        QTest::newRow("short waits") << false;
        QTest::newRow("the real waits") << true;
    }

    void hangingProbe()
    {
        QFETCH(bool, realWaits);
        LocationsFixture fixture("info-no-service-init,locations-hang");
        // Short waits of 300 ms, so the row finishes fast; the other row uses the defaults checked
        // below.
        if (!realWaits)
            fixture.setTimings([](GameCoreClient::Timings &timings) {
                timings.dataLocationsMs = 300;
                timings.dataLocationsKillWaitMs = 300;
            });
        // The defaults are 3 s for the answer and 1 s after the kill.
        QCOMPARE(GameCoreClient::Timings().dataLocationsMs, 3000);
        QCOMPARE(GameCoreClient::Timings().dataLocationsKillWaitMs, 1000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(fixture.client->userDataLocations(kGame), QVariantList());
        // 3 s to start, 3 s to answer, 1 s after the kill at most; a loaded machine may add a little.
        QVERIFY2(clock.elapsed() < (realWaits ? 9000 : 4000), qPrintable(QString::number(clock.elapsed())));
        // The call cannot return before the full answer wait has passed, so the real waits take at
        // least 3 s.
        if (realWaits)
            QVERIFY(clock.elapsed() >= 3000);
        QTRY_VERIFY(fixture.environment.allGone());
    }

    // The service way: a short-lived service of the core runs one DATA_LOCATIONS job with the
    // game's id, set up for maintenance with the client's folders.
    void serviceJob_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the mock's own
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("the core's own answer") << QByteArray() << QByteArray() << 0 << QStringList{"state"};
        QTest::newRow("an answer from the file") << answerWith({location("STATE/saves"), location("/elsewhere")})
                                                 << QByteArray() << 0 << QStringList{"state/saves"};
        QTest::newRow("the job fails") << QByteArray() << QByteArray("job-fail") << 0 << QStringList();
        QTest::newRow("metadata not an object") << QByteArray() << QByteArray("metadata-array") << 0 << QStringList();
        QTest::newRow("the job outlasts its time") << QByteArray() << QByteArray() << 2000 << QStringList();
    }

    void serviceJob()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, flags);
        QFETCH(int, delayMs);
        QFETCH(QStringList, paths);
        // The flags alone, without "info-no-service-init", make the core take a service set-up
        // rather than a probe.
        LocationsFixture fixture(flags);
        if (delayMs > 0) {
            // The job is held for 2 s against a 300 ms limit, so the call must give up and return
            // an empty list.
            fixture.environment.set("ORVANEL_MOCK_JOB_DELAY_MS", QByteArray::number(delayMs));
            fixture.setTimings([](GameCoreClient::Timings &timings) { timings.dataLocationsMs = 300; });
        }
        // "/elsewhere" lies outside the state folder and is dropped, leaving only state/saves.
        if (!answer.isEmpty())
            fixture.answer(answer.replace("STATE", QFile::encodeName(fixture.folder("state"))));
        QSignalSpy changed(fixture.client.get(), &GameCoreClient::changed);

        const QVariantList result = fixture.client->userDataLocations(kGame);
        QStringList got;
        for (const QVariant &element : result)
            got << QDir(fixture.folders.path()).relativeFilePath(element.toMap().value("path").toString());
        QCOMPARE(got, paths);
        QCOMPARE(changed.count(), 0);
        QTRY_VERIFY(fixture.environment.allGone());

        std::optional<protocol::ServiceInitialize> setup;
        std::optional<protocol::ServiceRequest> job;
        // Frames without a service request read as defaults and match neither operation. If an
        // operation occurs more than once, its last frame is kept.
        for (const protocol::Envelope &frame : recordedFrames(fixture.folder("record.jsonl"))) {
            if (frame.service_request().operation() == protocol::ServiceRequest::INITIALIZE)
                setup = frame.service_request().initialize();
            if (frame.service_request().operation() == protocol::ServiceRequest::DATA_LOCATIONS)
                job = frame.service_request();
        }
        QVERIFY(setup && job);
        // The set-up is for maintenance, with the client's state folder and no input providers.
        // The job names the game by the core's id and has no resource.
        QCOMPARE(setup->usage(), protocol::ServiceInitialize::MAINTENANCE);
        QCOMPARE(QString::fromStdString(setup->state_root()), fixture.folder("state"));
        QVERIFY(!setup->input_providers());
        QCOMPARE(job->game_id(), std::string("sd1_m112cn"));
        QCOMPARE(job->resource_id(), std::string());
    }

    void temporaryRoot_data()
    {
        QTest::addColumn<QString>("temporary"); // the name of TMPDIR in the fixture's folder
        QTest::newRow("the system's temporary folder") << "tmp";
        QTest::newRow("a temporary folder that does not exist") << "missing";
    }

    // The service keeps its temporary files in the system's temporary folder; when that does not
    // exist, in the service's own private folder, never in the working folder.
    void temporaryRoot()
    {
        QFETCH(QString, temporary);
        // An empty behaviour makes the core take a service set-up, so an INITIALIZE frame carrying
        // the temporary root is recorded.
        LocationsFixture fixture{QByteArray()}; // a core that takes a service set-up
        QVERIFY(QDir(fixture.folders.path()).mkpath(QStringLiteral("tmp")));
        // TMPDIR is saved so it can be put back, or unset if it was unset, and later tests see the
        // environment unchanged.
        const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray saved = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(fixture.folders.filePath(temporary)));
        fixture.client->userDataLocations(kGame);
        // Read while TMPDIR still names the test's folder, so it reflects the same environment the
        // call saw.
        const QString socketFolder = platform::localSocketDirectory();
        if (wasSet)
            qputenv("TMPDIR", saved);
        else
            qunsetenv("TMPDIR");
        QTRY_VERIFY(fixture.environment.allGone());

        std::optional<protocol::ServiceInitialize> setup;
        for (const protocol::Envelope &frame : recordedFrames(fixture.folder("record.jsonl"))) {
            if (frame.service_request().operation() == protocol::ServiceRequest::INITIALIZE)
                setup = frame.service_request().initialize();
        }
        QVERIFY(setup);
        const QString root = QString::fromStdString(setup->temporary_root());
        if (temporary == QLatin1String("tmp")) {
            // The root comes back as a canonical path, so the expected path is made canonical too
            // before comparing.
            QCOMPARE(root, QFileInfo(fixture.folders.filePath(temporary)).canonicalFilePath());
        } else {
            // When TMPDIR names a folder that does not exist, the root is an "ov-" folder under
            // the local socket folder.
            QVERIFY2(root.startsWith(socketFolder + QStringLiteral("/ov-")), qPrintable(root));
        }
    }
};

QTEST_MAIN(tst_GameCoreDataLocations)
#include "tst_gamecoredatalocations.moc"
