// The runtime model over the sample cores: each start prepares its embedded client afresh (private
// folder, providers off, system "orvanel.mock", the front-end id on the wire), the published
// summary follows the client, and the refusals leave what they should.
#include "sessiontestsupport.h"

using namespace orvanel;
using namespace sessiontest;

namespace {

const QString kGame = QStringLiteral("igspc.rf5-m102cn");
const QString kOtherGame = QStringLiteral("igspc.rf4-e201cn");

} // namespace

class tst_RuntimeModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<RuntimeModel> m_runtime;

    RuntimeModel &runtime()
    {
        if (!m_runtime) {
            m_runtime = std::make_unique<RuntimeModel>(&m_fixture->cores(), nullptr);
            shortenTeardown(m_runtime->coreClient());
        }
        return *m_runtime;
    }

    bool waitForState(const QString &state) { return QTest::qWaitFor([&] { return runtime().state() == state; }, 20000); }
    bool waitForIdle() { return QTest::qWaitFor([&] { return !runtime().active(); }, 20000); }

private slots:
    void init() { m_fixture = std::make_unique<SessionFixture>(); }

    void cleanup()
    {
        m_runtime.reset();
        QVERIFY(m_fixture->environment.allGone());
        m_fixture.reset();
    }

    // A sample game runs in the mock core as "orvanel.mock.<id>" while the core hears the front-end
    // id; the published state reads "Starting" while the client still reads "Stopped".
    void startRunsTheGameInItsCore()
    {
        QSignalSpy sessions(&runtime(), &RuntimeModel::sessionChanged);
        QSignalSpy started(&runtime(), &RuntimeModel::gameStarted);
        runtime().startGame(kGame);

        QCOMPARE(sessions.count(), 1);
        QCOMPARE(runtime().gameId(), kGame);
        QCOMPARE(runtime().gameTitle(), QStringLiteral("Rock Fever 5"));
        QCOMPARE(runtime().systemName(), QStringLiteral("IGS PC"));
        QCOMPARE(runtime().coreId(), QStringLiteral("orvanel.igspc"));
        QCOMPARE(runtime().coreName(), QStringLiteral("Orvanel IGS PC"));
        GameCoreClient &client = runtime().coreClient();
        QCOMPARE(client.systemId(), QStringLiteral("orvanel.mock"));
        QCOMPARE(client.gameId(), "orvanel.mock." + kGame);
        QCOMPARE(client.state(), QStringLiteral("Stopped"));
        QVERIFY(client.active());
        QCOMPARE(runtime().state(), QStringLiteral("Starting"));
        QVERIFY(runtime().active());
        const QString folder = runtime().privateFolder();
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(QDir::tempPath()).canonicalFilePath());
        QVERIFY(QFileInfo(folder).fileName().startsWith("om-"));

        QVERIFY(waitForState(QStringLiteral("Running")));
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(started.constFirst().constFirst().toString(), kGame);
        QCOMPARE(runtime().fps(), 60.0);
        QCOMPARE(runtime().cpuPercent(), 0.0);
        QCOMPARE(m_fixture->requests("OPEN"), QStringList{kGame});
        QCOMPARE(m_fixture->requests("START"), QStringList{kGame});
        // The mock core takes its folders in its set-up message: the private folder for all of
        // them, with providers off.
        QCOMPARE(m_fixture->starts().size(), 1);
        const QList<protocol::ServiceInitialize> setups = m_fixture->initializations();
        QCOMPARE(setups.size(), 1);
        QCOMPARE(QString::fromStdString(setups.constFirst().state_root()), folder);
        QCOMPARE(setups.constFirst().resources_size(), 2);
        for (const protocol::ServiceResource &resource : setups.constFirst().resources())
            QCOMPARE(QString::fromStdString(resource.path_utf8()), folder);
        QVERIFY(!setups.constFirst().input_providers());

        // Stopping goes through the client: it leaves any tools session, then stops the game.
        runtime().stop();
        QCOMPARE(runtime().state(), QStringLiteral("Stopping"));
        QVERIFY(waitForIdle());
        QCOMPARE(runtime().state(), QStringLiteral("Stopped"));
        QCOMPARE(runtime().memoryMiB(), -1.0);
        QCOMPARE(runtime().cpuPercent(), 0.0);
        QCOMPARE(runtime().errorString(), QString());
        QCOMPARE(m_fixture->requests("STOP"), QStringList{kGame});
        // The ids and names stay with the ended game.
        QCOMPARE(runtime().gameId(), kGame);
        QCOMPARE(runtime().gameTitle(), QStringLiteral("Rock Fever 5"));
    }

    // Every change of the client is a telemetry change, also when no figure moved.
    void telemetryOnEveryChange()
    {
        QSignalSpy telemetry(&runtime(), &RuntimeModel::telemetryChanged);
        QSignalSpy states(&runtime(), &RuntimeModel::stateChanged);
        emit runtime().coreClient().changed();
        emit runtime().coreClient().changed();
        QCOMPARE(telemetry.count(), 2);
        QCOMPARE(states.count(), 0);
        QCOMPARE(runtime().memoryMiB(), -1.0);
    }

    // Refused starts: a busy runtime and an unknown game change nothing; a core without an
    // executable names the core and keeps the last game's state, ids and folder.
    void refusedStarts_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("whileBusy");
        QTest::addColumn<QString>("error");
        QTest::newRow("busy runtime") << kOtherGame << true << QString();
        QTest::newRow("unknown game") << QStringLiteral("igspc.nowhere") << false << QString();
        QTest::newRow("no executable") << QStringLiteral("bare.game") << false
                                       << QStringLiteral("No executable is configured for Core bare.core.");
    }

    void refusedStarts()
    {
        QFETCH(QString, game);
        QFETCH(bool, whileBusy);
        QFETCH(QString, error);
        m_fixture->addFolderCore("bare.core", "bare", "", QJsonArray{QJsonObject{{"id", "bare.game"}, {"title", "Bare"}}});
        runtime().startGame(kGame);
        QVERIFY(waitForState(QStringLiteral("Running")));
        if (!whileBusy) {
            runtime().stop();
            QVERIFY(waitForIdle());
        }
        const QString state = runtime().state();
        const QString folder = runtime().privateFolder();
        const QStringList requests = m_fixture->requests();
        QSignalSpy sessions(&runtime(), &RuntimeModel::sessionChanged);
        QSignalSpy errors(&runtime(), &RuntimeModel::errorChanged);
        QSignalSpy states(&runtime(), &RuntimeModel::stateChanged);

        runtime().startGame(game);
        QCOMPARE(runtime().errorString(), error);
        QCOMPARE(errors.count(), error.isEmpty() ? 0 : 1);
        QCOMPARE(sessions.count(), 0);
        QCOMPARE(states.count(), 0);
        QCOMPARE(runtime().state(), state);
        QCOMPARE(runtime().gameId(), kGame);
        QCOMPARE(runtime().coreId(), QStringLiteral("orvanel.igspc"));
        QCOMPARE(runtime().privateFolder(), folder);
        QVERIFY(QFileInfo(folder).isDir());
        QTest::qWait(50);
        QCOMPARE(m_fixture->requests(), requests);
    }

    // Each start has a private folder of its own; the previous one is gone once the next start
    // has begun, so nothing a game stored reaches the next.
    void eachStartHasAFreshFolder()
    {
        runtime().startGame(kGame);
        const QString first = runtime().privateFolder();
        QVERIFY(writeFile(first + "/mock-state.json", "{}"));
        QVERIFY(waitForState(QStringLiteral("Running")));
        runtime().stop();
        QVERIFY(waitForIdle());

        runtime().startGame(kOtherGame);
        const QString second = runtime().privateFolder();
        QVERIFY(QFileInfo(second).isDir());
        QVERIFY(second != first);
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(waitForState(QStringLiteral("Running")));
        QCOMPARE(m_fixture->requests("START"), (QStringList{kGame, kOtherGame}));

        // Destruction takes the folder with it.
        m_runtime.reset();
        QVERIFY(!QFileInfo::exists(second));
    }

    // A temporary folder that cannot hold the private folder: the previous folder is already
    // gone, the previous game's members stay.
    void privateFolderRefused_data()
    {
        QTest::addColumn<bool>("missing"); // a folder that does not exist, else a file
        QTest::newRow("missing temporary folder") << true;
        QTest::newRow("a file for the temporary folder") << false;
    }

    void privateFolderRefused()
    {
        QFETCH(bool, missing);
        runtime().startGame(kGame);
        const QString first = runtime().privateFolder();
        runtime().stop();
        QVERIFY(waitForIdle());
        const QStringList requests = m_fixture->requests();

        const QString temporary = m_fixture->path("not-a-folder");
        if (!missing)
            QVERIFY(writeFile(temporary, "x"));
        const QByteArray previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary));
        QSignalSpy errors(&runtime(), &RuntimeModel::errorChanged);
        runtime().startGame(kOtherGame);
        qputenv("TMPDIR", previous);
        if (previous.isEmpty())
            qunsetenv("TMPDIR");

        QCOMPARE(runtime().errorString(), QStringLiteral("Cannot create private mock state."));
        QCOMPARE(errors.count(), 1);
        QVERIFY(!QFileInfo::exists(first));
        QCOMPARE(runtime().privateFolder(), QString());
        QCOMPARE(runtime().gameId(), kGame);
        QCOMPARE(runtime().state(), QStringLiteral("Stopped"));
        QTest::qWait(50);
        QCOMPARE(m_fixture->requests(), requests);
    }

    // A core killed while its game runs: the runtime reads "Crashed" with the client's error and
    // is idle once the process is gone.
    void killedCore()
    {
        runtime().startGame(kGame);
        QVERIFY(waitForState(QStringLiteral("Running")));
        QSignalSpy errors(&runtime(), &RuntimeModel::errorChanged);
        QVERIFY(killCore(runtime().coreClient()));
        QVERIFY(waitForIdle());
        QCOMPARE(runtime().state(), QStringLiteral("Crashed"));
        QVERIFY(!runtime().errorString().isEmpty());
        QCOMPARE(runtime().errorString(), runtime().coreClient().error());
        QVERIFY(errors.count() >= 1);
        QCOMPARE(runtime().memoryMiB(), -1.0);
    }
};

QTEST_GUILESS_MAIN(tst_RuntimeModel)
#include "tst_runtimemodel.moc"
