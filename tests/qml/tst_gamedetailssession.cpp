// The game details page and the launch diagnostics page over the real core manager, library
// model, session manager and launch diagnostics, with the mock core as the family's native core
// on temporary roots: the play control through a whole session, a switch from another game, and
// a core killed under its game, whose failure leads to the diagnostics page and the clipboard.
#include "kitfixture.h"
#include "shellfixture.h"

#include "gamelibrarymodel.h"
#include "launchdiagnostics.h"
#include "sessionmanager.h"
#include "sessiontestsupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

namespace {

// Both ids carry the "igspc" prefix, the runtime id that cleanup unregisters; kRf5 is the game the
// page shows, and kRf4 is the other game that holds the core in the switch test.
const QString kRf5 = QStringLiteral("igspc.rf5-m102cn");
const QString kRf4 = QStringLiteral("igspc.rf4-e201cn");

} // namespace

class tst_GameDetailsSession : public QObject
{
    Q_OBJECT
public:
    // QtTest calls initMain before QTEST_MAIN constructs the application object, so kit setup that
    // must precede the application happens here.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void playCancelStopPlay();
    void switchFromAnotherGame();
    void killedCoreLeadsToItsDiagnostics();

private:
    QQuickItem *load(const QString &gameId);
    QQuickItem *named(const char *name) const { return itemByName(m_page, QString::fromLatin1(name)); }
    QString playText() const { return named("playButton")->property("text").toString(); }
    QString stateOf(const QString &game) const { return m_sessions->gameState(game).value("state").toString(); }
    // A failing QVERIFY returns only from this helper and marks the test failed; the calling test
    // then carries on, and later checks report the follow-on failures.
    void click(QQuickItem *item)
    {
        QVERIFY(item->isVisible() && item->isEnabled());
        // This emits the item's clicked signal directly instead of simulating pointer events,
        // which is why visibility and enablement are checked by hand first.
        QMetaObject::invokeMethod(item, "clicked");
    }

    std::unique_ptr<sessiontest::SessionFixture> m_session;
    std::unique_ptr<sessiontest::NativeClient> m_native;
    std::unique_ptr<orvanel::GameLibraryModel> m_library;
    std::unique_ptr<orvanel::SessionManager> m_sessions;
    std::unique_ptr<KitFixture> m_kit;
    QQuickItem *m_page = nullptr;
};

void tst_GameDetailsSession::init()
{
    m_session = std::make_unique<sessiontest::SessionFixture>();
    orvanel::CoreManager &cores = m_session->cores();
    m_native = std::make_unique<sessiontest::NativeClient>(*m_session);
    // These objects reach QML through context properties and property reads, so CppOwnership stops
    // the engine from ever deleting them; the fixtures here own them and release them in cleanup.
    QQmlEngine::setObjectOwnership(&m_native->client, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(m_native->client.launchDiagnostics(), QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&cores, QQmlEngine::CppOwnership);
    // The runtime is registered before the library model and session manager are built on the core
    // manager, so both see the igspc core from the start.
    cores.registerRuntime(&m_native->client);
    m_library = std::make_unique<orvanel::GameLibraryModel>(&cores);
    m_sessions = std::make_unique<orvanel::SessionManager>(&cores, nullptr);
    m_sessions->registerCore(&m_native->client);
    // As the program does: a copied record reaches the clipboard.
    connect(m_native->client.launchDiagnostics(), &orvanel::LaunchDiagnostics::copyRequested, this,
            [](const QString &text) { QGuiApplication::clipboard()->setText(text); });
    // Clearing the clipboard means only a copy made during this test can satisfy the clipboard
    // comparison in the killed-core test.
    QGuiApplication::clipboard()->clear();

    m_kit = std::make_unique<KitFixture>();
    QQmlContext *context = m_kit->engine().rootContext();
    context->setContextProperty(QStringLiteral("coreManager"), &cores);
    context->setContextProperty(QStringLiteral("gameLibraryModel"), m_library.get());
    context->setContextProperty(QStringLiteral("sessionManager"), m_sessions.get());
    context->setContextProperty(QStringLiteral("igsDiagnostics"), m_native->client.launchDiagnostics());
    context->setContextProperty(QStringLiteral("firstUseHintsEnabled"), false);
}

void tst_GameDetailsSession::cleanup()
{
    // Teardown runs in dependency order: sessions stop first, the QML kit goes before the objects
    // it references, the runtime is unregistered before its process is awaited, and the
    // environment is checked last.
    m_sessions->stopAll();
    QVERIFY(QTest::qWaitFor([this] { return m_sessions->activeCount() == 0; }, 20000));
    // Warnings are read before the kit is destroyed and checked only at the end, so a warning does
    // not skip the rest of the teardown.
    const QString warnings = m_kit->unexpectedWarnings();
    // The page belongs to the kit, so the pointer is cleared before the kit is reset.
    m_page = nullptr;
    m_kit.reset();
    m_sessions.reset();
    m_library.reset();
    m_session->cores().unregisterRuntime(QStringLiteral("igspc"));
    QVERIFY(QTest::qWaitFor([this] { return !m_native->client.processRunning(); }, 20000));
    m_native.reset();
    QVERIFY(QTest::qWaitFor([this] { return m_session->environment.allGone(); }, 10000));
    m_session.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QQuickItem *tst_GameDetailsSession::load(const QString &gameId)
{
    // The game id is placed in the QML source inside single quotes, so an id containing a quote
    // would break the component text.
    QObject *page = m_kit->create("import QtQuick\nimport Orvanel\nGameDetailsPage { anchors.fill: parent; gameId: '"
                                  + gameId.toUtf8() + "' }",
                                  QSize(1000, 720));
    m_page = qobject_cast<QQuickItem *>(page);
    return m_page;
}

void tst_GameDetailsSession::playCancelStopPlay()
{
    QVERIFY(load(kRf5));
    QCOMPARE(m_page->property("launchId").toString(), kRf5);
    QVERIFY(!named("gameHeroTitle")->property("text").toString().isEmpty());
    QCOMPARE(playText(), QStringLiteral("Play"));
    QVERIFY(named("playButton")->isEnabled());
    QVERIFY(!named("returnToGameButton")->isVisible());

    // While the session starts, the button reads Cancel and the return-to-game button is already
    // shown; Stop appears only once the game is running.
    click(named("playButton"));
    QCOMPARE(playText(), QStringLiteral("Cancel"));
    QVERIFY(named("returnToGameButton")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(playText(), QStringLiteral("Stop"), 20000);
    QVERIFY(named("gameSessionState")->isVisible());
    QVERIFY(!named("launchFailureBanner")->isVisible());

    click(named("playButton"));
    // The stop may finish before this check runs, so either the transient "Stopping…" text or Play
    // is accepted; the disabled check applies only in the transient case.
    QVERIFY(playText() == QString::fromUtf8("Stopping…") || playText() == QLatin1String("Play"));
    if (playText() != QLatin1String("Play"))
        QVERIFY(!named("playButton")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(playText(), QStringLiteral("Play"), 20000);
    QCOMPARE(stateOf(kRf5), QStringLiteral("Stopped"));
    QVERIFY(!named("returnToGameButton")->isVisible());
    QVERIFY(!named("launchFailureBanner")->isVisible());
}

void tst_GameDetailsSession::switchFromAnotherGame()
{
    QVERIFY(m_sessions->requestStartGame(kRf4));
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(kRf4), QStringLiteral("Running"), 20000);
    QVERIFY(load(kRf5));
    // The page reports the core as busy because kRf4 already runs on the same native core.
    QVERIFY(m_page->property("session").toMap().value("coreBusy").toBool());
    click(named("playButton"));
    // The dialog may be reparented to the window's content item (an overlay) or stay under the
    // page, so both trees are searched.
    QObject *question = findByName(m_kit->window()->contentItem(), QStringLiteral("switchDialog"));
    if (!question)
        question = findByName(m_page, QStringLiteral("switchDialog"));
    QVERIFY(question);
    QTRY_VERIFY(question->property("opened").toBool());
    // Opening the question leaves kRf4 running; it is replaced only after the confirm button is
    // clicked.
    QCOMPARE(stateOf(kRf4), QStringLiteral("Running"));
    QMetaObject::invokeMethod(findByName(question, QStringLiteral("switchDialogConfirm")), "clicked");
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(kRf5), QStringLiteral("Running"), 20000);
    QTRY_COMPARE(playText(), QStringLiteral("Stop"));
    QVERIFY(stateOf(kRf4) != QLatin1String("Running"));
}

void tst_GameDetailsSession::killedCoreLeadsToItsDiagnostics()
{
    QVERIFY(load(kRf5));
    // The spy records the page's settings requests, which the failure banner's details link should
    // emit exactly once.
    QSignalSpy requests(m_page, SIGNAL(settingsRequested(QString,QString)));
    click(named("playButton"));
    QTRY_COMPARE_WITH_TIMEOUT(playText(), QStringLiteral("Stop"), 20000);
    QVERIFY(sessiontest::killCore(m_native->client));

    // Play again at once, and the banner with its way to the evidence once the record is published.
    QTRY_COMPARE_WITH_TIMEOUT(playText(), QStringLiteral("Play"), 20000);
    // The details link appears only after the failure record is published, which can come later
    // than the button returning to Play.
    QTRY_VERIFY_WITH_TIMEOUT(named("launchFailureDetails")->isVisible(), 20000);
    QVERIFY(named("launchFailureBanner")->isVisible());
    click(named("launchFailureDetails"));
    QCOMPARE(requests.size(), 1);
    // The request names the diagnostics section and the game whose launch failed.
    QCOMPARE(requests.at(0), (QVariantList{"diagnostics", kRf5}));

    // The shell pushes the diagnostics page for that game.
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\nLaunchDiagnosticsPage { anchors.fill: parent; gameId: '"
                                  + kRf5.toUtf8() + "' }",
                                  QSize(900, 800));
    QVERIFY(root);
    QQuickItem *diagnostics = qobject_cast<QQuickItem *>(root);
    // The record is converted to a plain variant map so its fields can be read as ordinary
    // QVariant values.
    const QVariantMap record = plain(diagnostics->property("record")).toMap();
    QVERIFY(record.value("failed").toBool());
    const QString attempt = record.value("attempt").toString();
    // The attempt identifier is expected to be 32 characters long, and the same value must appear
    // in the attempt fact, the clipboard and the report request.
    QCOMPARE(attempt.size(), 32);
    QCOMPARE(itemByName(diagnostics, "diagnosticFact:attempt")->property("text").toString(), attempt);
    QVERIFY(!itemByName(diagnostics, "diagnosticSummary")->property("text").toString().isEmpty());
    // The summary must describe the failure rather than show the empty-state text.
    QVERIFY(itemByName(diagnostics, "diagnosticSummary")->property("text").toString() != "No retained launch failure.");
    QQuickItem *copy = itemByName(diagnostics, "copyLaunchDiagnostic");
    QVERIFY(copy->isEnabled());
    QMetaObject::invokeMethod(copy, "clicked");
    // The button text changes to Copied synchronously in the same click, and the connection made
    // in init has already written the copied text to the clipboard.
    QCOMPARE(copy->property("text").toString(), QStringLiteral("Copied"));
    // The clipboard holds the record as JSON, so parsing it and comparing the attempt ties the
    // copied text to this failure.
    const QJsonObject copied = QJsonDocument::fromJson(QGuiApplication::clipboard()->text().toUtf8()).object();
    QCOMPARE(copied.value("attempt").toString(), attempt);

    // Export asks the shell for a report of the attempt once the evidence is complete.
    QSignalSpy reports(diagnostics, SIGNAL(reportRequested(QString,QString)));
    QQuickItem *exportButton = itemByName(diagnostics, "exportLaunchDiagnostic");
    // Export becomes enabled only once the evidence is complete, which can be later than copy, so
    // it is awaited with a long timeout.
    QTRY_VERIFY_WITH_TIMEOUT(exportButton->isEnabled(), 20000);
    QMetaObject::invokeMethod(exportButton, "clicked");
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.at(0), (QVariantList{kRf5, attempt}));
}

// QTEST_MAIN creates the application, calls initMain, and runs each private slot between init and
// cleanup.
QTEST_MAIN(tst_GameDetailsSession)
#include "tst_gamedetailssession.moc"
