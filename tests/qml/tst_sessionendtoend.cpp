#include "shellfixture.h"

#include "inputbindingmodel.h"
#include "inputservicefixture.h"
#include "sessionmanager.h"
#include "sessiontestsupport.h"

#include <QPointer>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

// The main window over the real core manager and session manager, with the mock core as every
// game's core: a sample game's session window from start to stop, a core killed under it, a
// settings entry that waits for a core that never answers, and the input settings entry over the
// real binding model and the mock core's input service.
class tst_SessionEndToEnd : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void sampleGameInItsSessionWindow();
    void killedCoreClosesItsWindow();
    void silentCoreEndsTheSettingsEntry();
    void refusedEntryEnds_data();
    void refusedEntryEnds();
    void inputEntryOverTheBindingModel_data();
    void inputEntryOverTheBindingModel();

private:
    // A native client of the mock core with this set-up and these timings, registered and
    // published as the "igspc" family's client.
    void useNativeClient(const QJsonObject &setup, const orvanel::GameCoreClient::Timings &timings);
    QQuickWindow *sessionWindow(const QString &gameId) const;
    QQuickItem *stopButton(QQuickWindow *window) const;
    QString stateOf(const QString &gameId) const
    {
        return m_sessions->gameState(gameId).value("state").toString();
    }

    std::unique_ptr<sessiontest::SessionFixture> m_session;
    std::unique_ptr<orvanel::SessionManager> m_sessions;
    std::unique_ptr<sessiontest::NativeClient> m_native;
    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<QSignalSpy> m_allStopped;
    // The binding model outlives the window that shows it; the input service outlives the model.
    std::unique_ptr<inputtest::InputService> m_inputService;
    std::unique_ptr<orvanel::InputBindingModel> m_inputModel;
    QObject *m_tray = nullptr;
    QObject *m_library = nullptr;
};

namespace {

const QString kGame = QStringLiteral("igspc.rf5-m102cn");

} // namespace

void tst_SessionEndToEnd::init()
{
    m_session = std::make_unique<sessiontest::SessionFixture>();
    m_sessions = std::make_unique<orvanel::SessionManager>(&m_session->cores(), nullptr);
    m_allStopped = std::make_unique<QSignalSpy>(m_sessions.get(), &orvanel::SessionManager::allSessionsStopped);
    m_fixture = std::make_unique<ShellFixture>();
    m_tray = m_fixture->publish(QStringLiteral("trayController"), standins::tray);
    QObject *library = m_library = m_fixture->publish(QStringLiteral("gameLibraryModel"), standins::library);
    m_fixture->publish(QStringLiteral("inputBindingModel"), standins::input);
    library->setProperty("games", QVariant::fromValue(m_fixture->kit().engine().toScriptValue(
                                      QVariantMap{{kGame, QVariantMap{{"id", kGame}, {"title", "Rock Fever 5"}}}})));
    QQmlContext *context = m_fixture->kit().engine().rootContext();
    context->setContextProperty(QStringLiteral("sessionManager"), m_sessions.get());
    context->setContextProperty(QStringLiteral("coreManager"), &m_session->cores());
}

void tst_SessionEndToEnd::cleanup()
{
    m_sessions->stopAll();
    QVERIFY(QTest::qWaitFor([this] { return m_sessions->activeCount() == 0; }, 20000));
    const QString warnings = m_fixture->kit().unexpectedWarnings();
    m_fixture.reset();
    m_inputModel.reset();
    m_inputService.reset();
    m_allStopped.reset();
    m_sessions.reset();
    if (m_native) {
        m_session->cores().unregisterRuntime(QStringLiteral("igspc"));
        m_native.reset();
    }
    QVERIFY(QTest::qWaitFor([this] { return m_session->environment.allGone(); }, 10000));
    m_session.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_SessionEndToEnd::useNativeClient(const QJsonObject &setup, const orvanel::GameCoreClient::Timings &timings)
{
    m_native = std::make_unique<sessiontest::NativeClient>(*m_session, setup);
    m_native->client.setTimings(timings);
    // Handed to QML by an invokable, as start-up does it: the program keeps it.
    QQmlEngine::setObjectOwnership(&m_native->client, QQmlEngine::CppOwnership);
    m_session->cores().registerRuntime(&m_native->client);
    m_sessions->registerCore(&m_native->client);
    m_fixture->kit().engine().rootContext()->setContextProperty(QStringLiteral("igsCore"), &m_native->client);
}

QQuickWindow *tst_SessionEndToEnd::sessionWindow(const QString &gameId) const
{
    const QVariantMap windows = plain(m_fixture->shell()->property("sessionWindows")).toMap();
    return qobject_cast<QQuickWindow *>(windows.value(gameId).value<QObject *>());
}

QQuickItem *tst_SessionEndToEnd::stopButton(QQuickWindow *window) const
{
    QQuickItem *layout = childOfClass(window->contentItem(), "QQuickColumnLayout");
    return layout ? layout->childItems().value(3) : nullptr;
}

// Started through the session manager, a sample game runs in the runtime of its core; its window
// opens once the core runs it, "■  Stop" ends it, the window closes and the end is announced once.
void tst_SessionEndToEnd::sampleGameInItsSessionWindow()
{
    QVERIFY(m_fixture->load());
    QVERIFY(m_sessions->requestStartGame(kGame));
    QVERIFY(m_sessions->findRuntime(kGame));
    QTRY_VERIFY_WITH_TIMEOUT(sessionWindow(kGame), 20000);
    QPointer<QQuickWindow> window = sessionWindow(kGame);
    QVERIFY(window->isVisible());
    QCOMPARE(window->title(), QStringLiteral("Rock Fever 5 — Preview"));
    QCOMPARE(stateOf(kGame), QStringLiteral("Running"));
    QCOMPARE(plain(m_tray->property("calls")).toStringList(), QStringList{"gameEntered"});

    QQuickItem *button = stopButton(window);
    QVERIFY(button);
    QCOMPARE(button->property("text").toString(), QStringLiteral("■  Stop"));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // An exposed window may not have laid out yet: the button's place is known after the polish.
    QVERIFY(QQuickTest::qWaitForPolish(window.data()));
    // The state follows the core's every event: a frame event the core sent before it read STOP
    // may still show "Running" for a moment, so the states are recorded until the window closes.
    QStringList states;
    QMetaObject::Connection recording = connect(m_sessions.get(), &orvanel::SessionManager::sessionsChanged, this, [&] {
        if (states.isEmpty() || states.last() != stateOf(kGame))
            states << stateOf(kGame);
    });
    press(button);
    release(button);
    states << stateOf(kGame);
    if (states.last() == QStringLiteral("Stopping")) {
        QCOMPARE(button->property("text").toString(), QStringLiteral("Stopping…"));
        QVERIFY(!button->isEnabled());
    }

    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 20000);
    disconnect(recording);
    QVERIFY2(states.contains(QStringLiteral("Stopping")), qPrintable(states.join(' ')));
    QCOMPARE(sessionWindow(kGame), nullptr);
    QCOMPARE(stateOf(kGame), QStringLiteral("Stopped"));
    QTRY_COMPARE(m_allStopped->count(), 1);
    QTest::qWait(100);
    QCOMPARE(m_allStopped->count(), 1);
}

// A core killed while its game runs: the game reads "Crashed", its window closes and the end is
// announced once.
void tst_SessionEndToEnd::killedCoreClosesItsWindow()
{
    QVERIFY(m_fixture->load());
    QVERIFY(m_sessions->requestStartGame(kGame));
    QTRY_VERIFY_WITH_TIMEOUT(sessionWindow(kGame), 20000);
    QPointer<QQuickWindow> window = sessionWindow(kGame);
    QVERIFY(sessiontest::killCore(m_sessions->findRuntime(kGame)->coreClient()));
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 20000);
    QCOMPARE(stateOf(kGame), QStringLiteral("Crashed"));
    QVERIFY(!m_sessions->gameState(kGame).value("error").toString().isEmpty());
    QTRY_COMPARE(m_allStopped->count(), 1);
    QTest::qWait(100);
    QCOMPARE(m_allStopped->count(), 1);
}

// A core that never answers its hello: the entry ends, once the client's deadline has passed, in
// "Core unavailable" with the client's own text, and the core is let go.
void tst_SessionEndToEnd::silentCoreEndsTheSettingsEntry()
{
    orvanel::GameCoreClient::Timings timings;
    timings.commandMs = 300;
    timings.releaseMs = 300;
    timings.teardownWaitMs = 300;
    useNativeClient(QJsonObject{{"behaviour", QJsonArray{"hello-silent"}}}, timings);
    QVERIFY(m_fixture->load());

    call(m_fixture->shell(), "openSettings", {"game-audio", kGame});
    QObject *dialog = m_fixture->object(QStringLiteral("settingsEntryDialog"));
    QVERIFY(dialog && dialog->property("visible").toBool());
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Preparing core…"));
    QVERIFY(m_native->client.processRunning() || !m_native->client.error().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(dialog->property("title").toString(), QStringLiteral("Core unavailable"), 20000);
    QCOMPARE(m_fixture->item(QStringLiteral("settingsEntryMessage"))->property("text").toString(),
             QStringLiteral("Core command timed out."));
    QVERIFY(plain(m_fixture->shell()->property("pendingSettingsEntry")).isNull());
    QCOMPARE(m_fixture->depth(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_native->client.processRunning(), 20000);
}

// A core that refuses the entry's request and says not why: the entry ends in "Core unavailable"
// with a text that names the request, long before any deadline could end it; Close closes the
// dialog, the core is let go and nothing the core or the program keeps has changed.
void tst_SessionEndToEnd::refusedEntryEnds_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("kind"); // "tools", "core", or "options" (a tools entry with the variant's options)
    QTest::addColumn<QString>("message");
    QTest::newRow("game volume: the hello") << "refuse-empty:HELLO" << "tools" << "The core refused the connection.";
    QTest::newRow("game volume: OPEN") << "refuse-empty:OPEN" << "tools" << "The core refused to open the game.";
    QTest::newRow("core settings: OPEN_CORE") << "refuse-empty:OPEN_CORE" << "core"
                                              << "The core refused to open its settings.";
    QTest::newRow("launch options: NATIVE_OPTIONS") << "refuse-empty:NATIVE_OPTIONS" << "options"
                                                    << "The core refused to change the settings.";
}

void tst_SessionEndToEnd::refusedEntryEnds()
{
    QFETCH(QString, flag);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // No deadline ends the entry within the test's wait: only the refusal can.
    orvanel::GameCoreClient::Timings timings;
    timings.commandMs = 600000;
    timings.longCommandMs = 600000;
    timings.serviceInitializeMs = 600000;
    timings.teardownWaitMs = 300;
    useNativeClient(QJsonObject{{"behaviour", QJsonArray{flag}}, {"nativeOptions", QJsonObject{{"region", "usa"}}}},
                    timings);
    if (kind == QLatin1String("options"))
        m_library->setProperty("variants", QVariant::fromValue(m_fixture->kit().engine().toScriptValue(QVariantMap{
                                               {kGame, QVariantMap{{"gameId", kGame},
                                                                   {"launchOptions", QVariantMap{{"region", "japan"}}}}}})));
    QVERIFY(m_fixture->load());
    // What the core keeps once its session is open, or before it starts.
    QMap<QString, QByteArray> coreState = gamecoretest::folderContents(m_session->path("native/state"));
    connect(&m_native->client, &orvanel::GameCoreClient::commandFinished, this, [&](int operation, bool success) {
        using orvanel::protocol::GameRequest;
        if (success && (operation == GameRequest::OPEN || operation == GameRequest::OPEN_CORE))
            coreState = gamecoretest::folderContents(m_session->path("native/state"));
    });
    const QMap<QString, QByteArray> config = gamecoretest::folderContents(m_session->path("config"));

    QVariant begun;
    if (kind == QLatin1String("core"))
        QVERIFY(QMetaObject::invokeMethod(m_fixture->shell(), "beginSettingsEntry", Q_RETURN_ARG(QVariant, begun),
                                          Q_ARG(QVariant, "core"), Q_ARG(QVariant, "@core"), Q_ARG(QVariant, ""),
                                          Q_ARG(QVariant, "igspc")));
    else
        call(m_fixture->shell(), "openSettings", {"game-audio", kGame});
    QObject *dialog = m_fixture->object(QStringLiteral("settingsEntryDialog"));
    QVERIFY(dialog && dialog->property("visible").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(dialog->property("title").toString(), QStringLiteral("Core unavailable"), 20000);
    QCOMPARE(m_fixture->item(QStringLiteral("settingsEntryMessage"))->property("text").toString(), message);
    QVERIFY(plain(m_fixture->shell()->property("pendingSettingsEntry")).isNull());
    QCOMPARE(m_fixture->depth(), 1);
    QQuickItem *close = m_fixture->item(QStringLiteral("settingsEntryClose"));
    QVERIFY(close && close->isVisible());
    QVERIFY(QMetaObject::invokeMethod(close, "clicked"));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!m_native->client.processRunning(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_session->environment.allGone(), 20000);
    QCOMPARE(gamecoretest::folderContents(m_session->path("native/state")), coreState);
    QCOMPARE(gamecoretest::folderContents(m_session->path("config")), config);
}

// The input entry lets the idle core give the game's input up, then opens the game in the binding
// model through the input service and shows the binding page once the model is available; an
// input service that cannot start ends the entry with the readable reason.
void tst_SessionEndToEnd::inputEntryOverTheBindingModel_data()
{
    QTest::addColumn<bool>("serviceStarts");
    QTest::newRow("service starts") << true;
    QTest::newRow("service missing") << false;
}

void tst_SessionEndToEnd::inputEntryOverTheBindingModel()
{
    QFETCH(bool, serviceStarts);
    m_native = std::make_unique<sessiontest::NativeClient>(*m_session);
    QQmlEngine::setObjectOwnership(&m_native->client, QQmlEngine::CppOwnership);
    m_session->cores().registerRuntime(&m_native->client);
    m_sessions->registerCore(&m_native->client);
    m_inputService = std::make_unique<inputtest::InputService>(
        std::initializer_list<std::pair<const char *, QByteArray>>{{"ORVANEL_MOCK_SYSTEM", "igspc"}});
    const inputtest::InputService &service = *m_inputService;
    m_inputModel = std::make_unique<orvanel::InputBindingModel>();
    orvanel::InputBindingModel &model = *m_inputModel;
    model.inputSession().client().setTimings(inputtest::testTimings());
    model.setDocumentStorePath(service.folder.filePath(QStringLiteral("orvanel.db")));
    model.configureCore(serviceStarts ? service.program() : service.folder.filePath(QStringLiteral("missing")),
                        service.package(), service.state(), false, QStringLiteral("igspc"), QString());
    QQmlEngine::setObjectOwnership(&model, QQmlEngine::CppOwnership);
    QQmlContext *context = m_fixture->kit().engine().rootContext();
    context->setContextProperty(QStringLiteral("igsCore"), &m_native->client);
    context->setContextProperty(QStringLiteral("inputBindingModel"), &model);
    QVERIFY(m_fixture->load());

    QCOMPARE(call(m_fixture->shell(), "openInput", {kGame}), QVariant(true));
    if (!serviceStarts) {
        QObject *dialog = m_fixture->object(QStringLiteral("settingsEntryDialog"));
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->property("title").toString(), QStringLiteral("Core unavailable"), 20000);
        QCOMPARE(m_fixture->item(QStringLiteral("settingsEntryMessage"))->property("text").toString(),
                 QStringLiteral("The input service is unavailable. Check the core installation."));
        QCOMPARE(m_fixture->depth(), 1);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->currentPage()->objectName(), QStringLiteral("inputBindingPage"), 20000);
    QCOMPARE(m_fixture->currentPage()->property("gameId").toString(), kGame);
    QVERIFY(model.available());
    QCOMPARE(model.gameId(), kGame);
    QVERIFY(!model.rows().isEmpty());
    QVERIFY(plain(m_fixture->shell()->property("pendingSettingsEntry")).isNull());
    // Leaving the page lets the service go, as the editor closes.
    QSignalSpy closed(&model, &orvanel::InputBindingModel::editorClosed);
    QVERIFY(model.closeEditor() || closed.wait(20000));
}

QTEST_MAIN(tst_SessionEndToEnd)
#include "tst_sessionendtoend.moc"
