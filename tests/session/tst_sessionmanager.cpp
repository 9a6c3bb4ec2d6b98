// The session manager end to end with the mock core: the runtime route over the sample cores, the
// native route through a registered client whose mock core answers as "igspc", switches on both,
// the state map pages read, the one "all stopped" announcement, and cores killed midway.
#include "sessionmanager.h"
#include "sessiontestsupport.h"

#include "installedlibrary.h"
#include "packages/registry.h"
#include "settingsmodel.h"
#include "settingstestsupport.h"

#include <QPointer>

using namespace orvanel;
using namespace sessiontest;

namespace {

const QString kRf5 = QStringLiteral("igspc.rf5-m102cn");
const QString kRf4 = QStringLiteral("igspc.rf4-e201cn");
const QString kPm = QStringLiteral("igspc.pm2008-m203cn");
const QString kViper = QStringLiteral("konami-viper.p9112-japan");

// The state map of a game nothing runs, without "native".
QVariantMap idleState()
{
    return {{"state", "Stopped"}, {"active", false}, {"coreBusy", false}, {"occupyingTitle", ""},
            {"occupyingId", ""}, {"error", ""}, {"fps", 0.0}, {"cpuPercent", 0.0}, {"memoryMiB", 0.0}};
}

QVariantMap with(QVariantMap map, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

class tst_SessionManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<NativeClient> m_native;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<QSignalSpy> m_allStopped;
    std::unique_ptr<QSignalSpy> m_started;

    SessionManager &manager()
    {
        if (!m_manager) {
            m_manager = std::make_unique<SessionManager>(&m_fixture->cores(), nullptr);
            m_allStopped = std::make_unique<QSignalSpy>(m_manager.get(), &SessionManager::allSessionsStopped);
            m_started = std::make_unique<QSignalSpy>(m_manager.get(), &SessionManager::gameStarted);
        }
        return *m_manager;
    }

    // The client registered for "igspc".
    GameCoreClient &native()
    {
        if (!m_native) {
            m_native = std::make_unique<NativeClient>(*m_fixture);
            manager().registerCore(&m_native->client);
        }
        return m_native->client;
    }

    RuntimeModel *runtimeOf(const QString &game)
    {
        RuntimeModel *runtime = manager().findRuntime(game);
        if (runtime)
            shortenTeardown(runtime->coreClient());
        return runtime;
    }

    QString stateOf(const QString &game) { return manager().gameState(game).value("state").toString(); }
    bool waitForState(const QString &game, const QString &state)
    {
        return QTest::qWaitFor([&] { return stateOf(game) == state; }, 20000);
    }
    bool waitForIdle() { return QTest::qWaitFor([&] { return manager().activeCount() == 0; }, 20000); }

    QStringList startedGames() const
    {
        QStringList games;
        for (const QList<QVariant> &arguments : std::as_const(*m_started))
            games << arguments.constFirst().toString();
        return games;
    }

    // Runs the game on its route until its core reports it running.
    bool run(const QString &game)
    {
        return manager().requestStartGame(game) && waitForState(game, QStringLiteral("Running"));
    }

private slots:
    void init() { m_fixture = std::make_unique<SessionFixture>(); }

    void cleanup()
    {
        if (m_manager) {
            m_manager->stopAll();
            QVERIFY(QTest::qWaitFor([this] { return m_manager->activeCount() == 0; }, 20000));
        }
        m_allStopped.reset();
        m_started.reset();
        m_manager.reset();
        m_native.reset();
        QVERIFY(m_fixture->environment.allGone());
        m_fixture.reset();
    }

    // Only a startable game starts: an unknown one, one with an error text, or one whose core has
    // no program changes nothing on any route.
    void startableGamesOnly_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("runtimeMade");
        QTest::addColumn<QString>("error"); // of the runtime, when one was made
        QTest::newRow("unknown game") << QStringLiteral("igspc.nowhere") << false << QString();
        QTest::newRow("game with an error") << QStringLiteral("broken.game") << false << QString();
        QTest::newRow("core without a program") << QStringLiteral("bare.game") << true
                                                << QStringLiteral("No executable is configured for Core bare.core.");
    }

    void startableGamesOnly()
    {
        QFETCH(QString, game);
        QFETCH(bool, runtimeMade);
        QFETCH(QString, error);
        m_fixture->addFolderCore("broken.core", "broken", "/bin/true",
                                 QJsonArray{QJsonObject{{"id", "broken.game"}, {"title", "Broken"}, {"error", "Bad dump"}}});
        m_fixture->addFolderCore("bare.core", "bare", "", QJsonArray{QJsonObject{{"id", "bare.game"}, {"title", "Bare"}}});
        QSignalSpy changes(&manager(), &SessionManager::sessionsChanged);

        QVERIFY(!manager().requestStartGame(game, {{"region", "japan"}}));
        QVERIFY(!manager().startGame(game));
        manager().switchGame(game);
        QCOMPARE(manager().activeCount(), 0);
        RuntimeModel *runtime = manager().findRuntime(game);
        QCOMPARE(runtime != nullptr, runtimeMade);
        if (runtime)
            QCOMPARE(runtime->errorString(), error);
        else
            QCOMPARE(changes.count(), 0);
        // A runtime that never took the game serves nobody.
        QCOMPARE(manager().gameState(game), idleState());
        QTest::qWait(50);
        QCOMPARE(m_allStopped->count(), 0);
        QCOMPARE(m_fixture->starts().size(), 0);
    }

    // A sample game runs in the runtime of its core: "Starting" at once, "Running" from the core,
    // gameStarted with the front-end id; it comes to the front only while running, stops from its
    // own id only, and its end is announced once, on a later turn.
    void runtimeRoute()
    {
        QVERIFY(manager().requestStartGame(kRf5));
        RuntimeModel *runtime = runtimeOf(kRf5);
        QVERIFY(runtime);
        QCOMPARE(runtime->coreId(), QStringLiteral("orvanel.igspc"));
        QCOMPARE(manager().activeCount(), 1);
        QCOMPARE(stateOf(kRf5), QStringLiteral("Starting"));
        QVERIFY(!manager().startGame(kRf5));
        QVERIFY(!manager().startGame(kRf4));

        QSignalSpy foreground(&manager(), &SessionManager::foregroundRequested);
        manager().foregroundGame(kRf5);
        QCOMPARE(foreground.count(), 0);
        QVERIFY(waitForState(kRf5, QStringLiteral("Running")));
        QTRY_COMPARE(startedGames(), QStringList{kRf5});
        manager().foregroundGame(kRf4);
        manager().foregroundGame(kRf5);
        QCOMPARE(foreground.count(), 1);
        QCOMPARE(foreground.constFirst().constFirst().toString(), kRf5);

        manager().stopGame(kRf4); // not the game this runtime holds
        QTest::qWait(50);
        QCOMPARE(stateOf(kRf5), QStringLiteral("Running"));

        // The announcement comes after the runtime has gone idle, never inside its report.
        int announcedWhenIdle = -1;
        connect(runtime, &RuntimeModel::stateChanged, this, [&] {
            if (!runtime->active())
                announcedWhenIdle = m_allStopped->count();
        });
        manager().stopGame(kRf5);
        QCOMPARE(stateOf(kRf5), QStringLiteral("Stopping"));
        QVERIFY(waitForIdle());
        QCOMPARE(announcedWhenIdle, 0);
        QTRY_COMPARE(m_allStopped->count(), 1);
        QTest::qWait(100);
        QCOMPARE(m_allStopped->count(), 1);
        QCOMPARE(m_fixture->requests("START"), QStringList{kRf5});
    }

    // Nothing is announced before the first session, however often the manager looks.
    void noAnnouncementBeforeTheFirstSession()
    {
        manager().stopAll();
        manager().unregisterCore(QStringLiteral("igspc"));
        emit manager().runtimeFor(QStringLiteral("orvanel.igspc"))->stateChanged();
        QTest::qWait(50);
        QCOMPARE(m_allStopped->count(), 0);
    }

    // A switch on the runtime route stops the running game and starts the last one asked for,
    // once, from the runtime's idle report; a switch to the game that runs does nothing. Nothing
    // is announced in between.
    void runtimeSwitch_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QStringList>("starts");
        QTest::newRow("another game") << QStringList{kRf4} << QStringList{kRf5, kRf4};
        QTest::newRow("three switches start the last") << QStringList{kRf4, kRf5, kPm} << QStringList{kRf5, kPm};
        QTest::newRow("the running game") << QStringList{kRf5} << QStringList{kRf5};
    }

    void runtimeSwitch()
    {
        QFETCH(QStringList, switches);
        QFETCH(QStringList, starts);
        QVERIFY(run(kRf5));
        for (const QString &game : std::as_const(switches))
            manager().requestSwitchGame(game);
        const QString last = starts.constLast();
        QVERIFY(waitForState(last, QStringLiteral("Running")));
        QTRY_COMPARE(startedGames(), starts);
        QTest::qWait(100);
        QCOMPARE(m_fixture->requests("START"), starts);
        QCOMPARE(m_allStopped->count(), 0);
        QCOMPARE(manager().activeCount(), 1);

        manager().stopAll();
        QVERIFY(waitForIdle());
        QTRY_COMPARE(m_allStopped->count(), 1);
    }

    // The native route: the client gets the game with its stored launch options; the last
    // non-empty options serve a later plain start; a busy client refuses.
    void nativeRoute()
    {
        native().setCpuPolicy(QStringLiteral("balanced"));
        QVERIFY(manager().requestStartGame(kRf5, {{"region", "japan"}}));
        QCOMPARE(manager().gameState(kRf5).value("native"), QVariant(true));
        QCOMPARE(manager().findRuntime(kRf5), nullptr);
        QVERIFY(waitForState(kRf5, QStringLiteral("Running")));
        QTRY_COMPARE(startedGames(), QStringList{kRf5});
        QVERIFY(!manager().startGame(kRf5));
        QVERIFY(!manager().requestStartGame(kRf4, {{"region", "usa"}}));
        QCOMPARE(manager().activeCount(), 1);
        // Without settings the client's CPU policy stays as it was.
        QCOMPARE(GameCoreClientProbe{native()}.cpuPolicyRequested(), QStringLiteral("balanced"));

        manager().stopGame(kRf4); // the client holds another game
        QTest::qWait(50);
        QCOMPARE(native().state(), QStringLiteral("Running"));
        manager().stopGame(kRf5);
        QVERIFY(waitForIdle());
        QTRY_COMPARE(m_allStopped->count(), 1);
        // A client refuses a start while its core still releases.
        QVERIFY(QTest::qWaitFor([this] { return !native().processRunning(); }, 20000));

        QVERIFY(manager().requestStartGame(kRf5, {}));
        QVERIFY(waitForState(kRf5, QStringLiteral("Running")));
        QCOMPARE(m_fixture->nativeOptions(), (QList<QJsonObject>{QJsonObject{{"region", "japan"}},
                                                                 QJsonObject{{"region", "japan"}}}));
        QCOMPARE(m_fixture->requests("START"), (QStringList{"rf5_m102cn", "rf5_m102cn"}));
    }

    // A native core that refuses a start without a reason: the game ends "Crashed" with a text
    // that names what was refused, and the core is gone.
    void nativeRefusal_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("error");
        QTest::newRow("the hello") << "refuse-empty:HELLO" << "The core refused the connection.";
        QTest::newRow("OPEN") << "refuse-empty:OPEN" << "The core refused to open the game.";
        QTest::newRow("START") << "refuse-empty:START" << "The core refused to start the game.";
    }

    void nativeRefusal()
    {
        QFETCH(QString, flag);
        QFETCH(QString, error);
        m_native = std::make_unique<NativeClient>(*m_fixture, QJsonObject{{"behaviour", QJsonArray{flag}}});
        manager().registerCore(&m_native->client);
        QVERIFY(manager().requestStartGame(kRf5));
        QVERIFY(waitForState(kRf5, QStringLiteral("Crashed")));
        QCOMPARE(manager().gameState(kRf5).value("error").toString(), error);
        QVERIFY(startedGames().isEmpty());
        QVERIFY(QTest::qWaitFor([this] { return !m_native->client.processRunning(); }, 20000));
    }

    // A catalogue check whose core refused without a reason got no catalogue: the core manager
    // shows its failure, and Retry asks the core again.
    void refusedCatalogueCheckOffersRetry()
    {
        m_native = std::make_unique<NativeClient>(*m_fixture, QJsonObject{{"behaviour", QJsonArray{"refuse-empty:HELLO"}}});
        CoreManager &cores = m_fixture->cores();
        cores.registerRuntime(&m_native->client);
        QSignalSpy received(&m_native->client, &GameCoreClient::catalogReceived);
        const QVariantMap failed{{"igspc", "The core refused the connection."}};
        m_native->client.refreshCatalog();
        QTRY_COMPARE_WITH_TIMEOUT(cores.catalogErrors(), failed, 20000);
        QVERIFY(QTest::qWaitFor([this] { return !m_native->client.processRunning(); }, 20000));

        cores.retryCatalog(QStringLiteral("igspc"));
        QCOMPARE(cores.catalogErrors(), QVariantMap());
        QTRY_COMPARE_WITH_TIMEOUT(cores.catalogErrors(), failed, 20000);
        QCOMPARE(received.count(), 0);
        QVERIFY(QTest::qWaitFor([this] { return !m_native->client.processRunning(); }, 20000));
        cores.unregisterRuntime(QStringLiteral("igspc"));
    }

    // With settings, a native start asks for the automatic CPU policy.
    void nativeStartWithSettings()
    {
        SettingsModel settings(&m_fixture->cores());
        m_manager = std::make_unique<SessionManager>(&m_fixture->cores(), &settings);
        m_native = std::make_unique<NativeClient>(*m_fixture);
        m_manager->registerCore(&m_native->client);
        m_native->client.setCpuPolicy(QStringLiteral("balanced"));
        QVERIFY(m_manager->startGame(kRf5));
        QCOMPARE(GameCoreClientProbe{m_native->client}.cpuPolicyRequested(), QStringLiteral("automatic"));
        m_manager->stopAll();
        QVERIFY(QTest::qWaitFor([this] { return !m_native->client.processRunning(); }, 20000));
        m_manager.reset();
    }

    // A switch on the native route stops the client whatever it holds and starts the last game
    // asked for, once, when the client reports its core closed.
    void nativeSwitch_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QStringList>("starts");
        QTest::newRow("another game") << QStringList{kRf4} << QStringList{kRf5, kRf4};
        QTest::newRow("three switches start the last") << QStringList{kRf4, kRf5, kPm} << QStringList{kRf5, kPm};
        QTest::newRow("the running game restarts") << QStringList{kRf5} << QStringList{kRf5, kRf5};
    }

    void nativeSwitch()
    {
        QFETCH(QStringList, switches);
        QFETCH(QStringList, starts);
        native();
        QVERIFY(run(kRf5));
        for (const QString &game : std::as_const(switches))
            manager().requestSwitchGame(game);
        QCOMPARE(native().state(), QStringLiteral("Stopping"));
        QTRY_COMPARE_WITH_TIMEOUT(startedGames(), starts, 20000);
        QVERIFY(waitForState(starts.constLast(), QStringLiteral("Running")));
        QTest::qWait(100);
        QCOMPARE(startedGames(), starts);
        QCOMPARE(m_fixture->requests("STOP").size(), 1);
        QCOMPARE(m_allStopped->count(), 0);
    }

    // Stopping everything drops a waiting start on either route.
    void stopAllDropsWaitingStarts_data()
    {
        QTest::addColumn<bool>("nativeRoute");
        QTest::newRow("native") << true;
        QTest::newRow("runtime") << false;
    }

    void stopAllDropsWaitingStarts()
    {
        QFETCH(bool, nativeRoute);
        if (nativeRoute)
            native();
        QVERIFY(run(kRf5));
        manager().switchGame(kRf4);
        manager().stopAll();
        QVERIFY(waitForIdle());
        QTRY_COMPARE(m_allStopped->count(), 1);
        QTest::qWait(200);
        QCOMPARE(m_fixture->requests("START").size(), 1);
        QCOMPARE(startedGames(), QStringList{kRf5});
        QCOMPARE(manager().activeCount(), 0);
        QCOMPARE(m_allStopped->count(), 1);
    }

    // Registering the client a family has is silent; another client takes the family over and
    // the first one's reports no longer reach the manager.
    void registration()
    {
        QSignalSpy changes(&manager(), &SessionManager::sessionsChanged);
        GameCoreClient first;
        first.configure({}, {}, {}, {}, true, QStringLiteral("igspc"));
        manager().registerCore(&first);
        QCOMPARE(changes.count(), 1);
        manager().registerCore(&first);
        QCOMPARE(changes.count(), 1);
        emit first.changed();
        QCOMPARE(changes.count(), 2);

        GameCoreClient second;
        second.configure({}, {}, {}, {}, true, QStringLiteral("igspc"));
        manager().registerCore(&second);
        QCOMPARE(changes.count(), 3);
        const int revision = manager().revision();
        emit first.changed();
        emit first.gameStarted(kRf5);
        QCOMPARE(changes.count(), 3);
        QCOMPARE(m_started->count(), 0);
        emit second.gameStarted(kRf5);
        QCOMPARE(startedGames(), QStringList{kRf5});
        emit second.changed();
        QCOMPARE(manager().revision(), revision + 1);

        manager().unregisterCore(QStringLiteral("igspc"));
        QCOMPARE(manager().gameState(kRf5).contains("native"), false);

        // An id without "." is its own family.
        GameCoreClient solo;
        solo.configure({}, {}, {}, {}, true, QStringLiteral("solo"));
        manager().registerCore(&solo);
        QCOMPARE(manager().gameState(QStringLiteral("solo")).value("native"), QVariant(true));
        QCOMPARE(manager().gameState(QStringLiteral("solo.game")).value("native"), QVariant(true));
        QCOMPARE(manager().gameState(QStringLiteral("solos")).contains("native"), false);
    }

    // One table of what pages read for a game, on both routes and in each phase of a session.
    void gameState_data()
    {
        QTest::addColumn<bool>("nativeRoute");
        QTest::addColumn<QString>("phase"); // "accepted", "running", "ended"
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QVariantMap>("expected");

        const QVariantMap native = with(idleState(), {{"native", true}});
        const QVariantMap holder{{"occupyingTitle", "Rock Fever 5"}, {"occupyingId", kRf5}};
        QTest::newRow("native, accepted and unreported")
            << true << "accepted" << kRf5 << with(native, with(holder, {{"active", true}, {"memoryMiB", -1.0}}));
        QTest::newRow("native, running")
            << true << "running" << kRf5
            << with(native, with(holder, {{"state", "Running"}, {"active", true}, {"fps", 60.0}, {"memoryMiB", -1.0}}));
        QTest::newRow("native, another game holds the core")
            << true << "running" << kRf4 << with(native, with(holder, {{"coreBusy", true}}));
        QTest::newRow("native, the ended game still named")
            << true << "ended" << kRf4 << with(native, holder);
        QTest::newRow("native, the ended game itself")
            << true << "ended" << kRf5 << with(native, with(holder, {{"memoryMiB", -1.0}}));
        QTest::newRow("runtime, accepted and unreported")
            << false << "accepted" << kRf5
            << with(idleState(), with(holder, {{"state", "Starting"}, {"active", true}, {"memoryMiB", -1.0}}));
        QTest::newRow("runtime, running")
            << false << "running" << kRf5
            << with(idleState(), with(holder, {{"state", "Running"}, {"active", true}, {"fps", 60.0}, {"memoryMiB", -1.0}}));
        QTest::newRow("runtime, another game holds the core")
            << false << "running" << kRf4 << with(idleState(), with(holder, {{"coreBusy", true}}));
        QTest::newRow("runtime, ended") << false << "ended" << kRf5 << with(idleState(), {{"memoryMiB", -1.0}});
        QTest::newRow("runtime, another core without a runtime") << false << "running" << kViper << idleState();
        QTest::newRow("runtime, unknown game") << false << "running" << QStringLiteral("igspc.nowhere") << idleState();
    }

    void gameState()
    {
        QFETCH(bool, nativeRoute);
        QFETCH(QString, phase);
        QFETCH(QString, asked);
        QFETCH(QVariantMap, expected);
        if (nativeRoute)
            native();
        QVERIFY(manager().requestStartGame(kRf5));
        if (phase != QLatin1String("accepted"))
            QVERIFY(waitForState(kRf5, QStringLiteral("Running")));
        if (phase == QLatin1String("ended")) {
            manager().stopGame(kRf5);
            QVERIFY(waitForIdle());
        }
        QCOMPARE(manager().gameState(asked), expected);
    }

    // A client that only holds a tools session is not an active session; the runtime lookup goes
    // through the catalogue.
    void activeCountAndLookup()
    {
        QVERIFY(native().openTools(kRf5));
        QVERIFY(QTest::qWaitFor([this] { return native().ready(); }, 20000));
        QVERIFY(native().processRunning());
        QCOMPARE(manager().activeCount(), 0);
        QCOMPARE(manager().gameState(kRf5).value("active"), QVariant(false));
        native().leaveTools();
        QVERIFY(QTest::qWaitFor([this] { return !native().processRunning(); }, 20000));

        QVERIFY(run(kViper));
        QVERIFY(manager().findRuntime(kViper));
        QCOMPARE(manager().findRuntime(QStringLiteral("konami-viper.nowhere")), nullptr);
        QCOMPARE(manager().findRuntime(QStringLiteral("orvanel.mock.") + kViper), nullptr);
        QCOMPARE(manager().activeCount(), 1);
    }

    // The manager's end takes its runtimes with their cores and folders and leaves the registered
    // clients as they are.
    void destruction()
    {
        native();
        QVERIFY(run(kRf5));
        QVERIFY(run(kViper));
        RuntimeModel *runtime = runtimeOf(kViper);
        const QString folder = runtime->privateFolder();
        QVERIFY(QFileInfo(folder).isDir());
        const QPointer<RuntimeModel> watched(runtime);
        m_allStopped.reset();
        m_started.reset();
        m_manager.reset();
        QVERIFY(watched.isNull());
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(native().state(), QStringLiteral("Running"));
        QVERIFY(native().processRunning());
        native().stop();
        QVERIFY(QTest::qWaitFor([this] { return !native().processRunning(); }, 20000));
    }

    // A core killed while its runtime game runs: the game reads "Crashed" with the client's error,
    // and the end is announced once.
    void killedRuntimeCore()
    {
        QVERIFY(run(kRf5));
        QVERIFY(killCore(runtimeOf(kRf5)->coreClient()));
        QVERIFY(waitForIdle());
        const QVariantMap state = manager().gameState(kRf5);
        QCOMPARE(state.value("state").toString(), QStringLiteral("Crashed"));
        QCOMPARE(state.value("error").toString(), runtimeOf(kRf5)->coreClient().error());
        QVERIFY(!state.value("error").toString().isEmpty());
        QTRY_COMPARE(m_allStopped->count(), 1);
        QTest::qWait(100);
        QCOMPARE(m_allStopped->count(), 1);
    }

    // A core killed while a switch waits for it: the waiting game still starts, once.
    void killedDuringASwitch_data()
    {
        QTest::addColumn<bool>("nativeRoute");
        QTest::newRow("native") << true;
        QTest::newRow("runtime") << false;
    }

    void killedDuringASwitch()
    {
        QFETCH(bool, nativeRoute);
        if (nativeRoute)
            native();
        QVERIFY(run(kRf5));
        GameCoreClient &client = nativeRoute ? native() : runtimeOf(kRf5)->coreClient();
        manager().requestSwitchGame(kRf4);
        QVERIFY(killCore(client));
        QVERIFY(waitForState(kRf4, QStringLiteral("Running")));
        QTRY_COMPARE(startedGames(), (QStringList{kRf5, kRf4}));
        QTest::qWait(200);
        QCOMPARE(startedGames(), (QStringList{kRf5, kRf4}));
        QCOMPARE(m_allStopped->count(), 0);
    }

    // A game from a managed package runs only in a registered client: without one it is refused
    // and no runtime is made for its core.
    void managedGameNeedsAClient()
    {
        coretest::testSigner();
        FreshConfigRoot config;
        coretest::InstalledLibrary library(m_fixture->path("library"));
        library.installCore();
        library.installGame(QStringLiteral("rf4_tw"));
        packages::Registry registry(m_fixture->path("library"));
        CoreManager cores(m_fixture->path("program"), nullptr);
        cores.setRegistry(&registry);
        cores.useNativeSystem(QStringLiteral("igspc"), {QVariantMap{{"id", "igspc.rf4-tw"}, {"title", "Rf4"}}});
        const GameDescriptor *game = cores.findGame(QStringLiteral("igspc.rf4-tw"));
        QVERIFY(game);
        QVERIFY(game->managed && game->coreAvailable && game->error.isEmpty());

        SessionManager manager(&cores, nullptr);
        QVERIFY(!manager.requestStartGame(QStringLiteral("igspc.rf4-tw")));
        QCOMPARE(manager.findRuntime(QStringLiteral("igspc.rf4-tw")), nullptr);
        manager.switchGame(QStringLiteral("igspc.rf4-tw"));
        QCOMPARE(manager.activeCount(), 0);
        QCOMPARE(m_fixture->starts().size(), 0);
        testkit::makeFoldersWritable(m_fixture->path("library"));
    }
};

QTEST_GUILESS_MAIN(tst_SessionManager)
#include "tst_sessionmanager.moc"
