// One game list row over the real session manager, with the mock core as the game's core: the
// row follows the session from Starting to Running to Stopped, and reads Crashed once the core
// is killed under the running game.
#include "kitfixture.h"

#include "sessionmanager.h"
#include "sessiontestsupport.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QTest>

namespace {

// Serves both as the row's gameId in the QML and as the key for every session manager call, so the
// row is found by the objectName "gameItem:" followed by this id.
const QString kGame = QStringLiteral("igspc.rf5-m102cn");

} // namespace

class tst_GameListSession : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void rowFollowsTheSession();

private:
    // Searches only inside the row. The helpers below read the status text, its colour and a Theme
    // colour, and state() asks the manager directly, so the test can set what the manager holds
    // beside what the row shows.
    QQuickItem *part(const char *name) const { return itemByName(m_row, name); }
    QString status() const { return part("gameItemStatus")->property("text").toString(); }
    QColor statusColor() const { return colorOf(part("gameItemStatus"), "color"); }
    QColor theme(const char *name) const { return themeColor(m_kit->singleton("Theme"), name); }
    QString state() const { return m_sessions->gameState(kGame).value("state").toString(); }

    std::unique_ptr<sessiontest::SessionFixture> m_session;
    std::unique_ptr<orvanel::SessionManager> m_sessions;
    std::unique_ptr<KitFixture> m_kit;
    QQuickItem *m_row = nullptr;
};

void tst_GameListSession::init()
{
    m_session = std::make_unique<sessiontest::SessionFixture>();
    // The manager is built over the fixture's cores, and its second argument is left null.
    m_sessions = std::make_unique<orvanel::SessionManager>(&m_session->cores(), nullptr);
    m_kit = std::make_unique<KitFixture>();
    // Registered before create() so that the row's bindings to sessionManager resolve when the QML
    // is first built.
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("sessionManager"), m_sessions.get());
    QQuickItem *root = qobject_cast<QQuickItem *>(m_kit->create(
        "import QtQuick\nimport Orvanel\nRectangle { anchors.fill: parent; color: Theme.window\n"
        "GameListItem { x: 20; y: 20; width: 360; gameId: \"" + kGame.toUtf8() + "\"; title: \"Rock Fever 5\"; "
        "systemName: \"IGS PC\"; favorite: false; placeholder: false } }",
        QSize(400, 120)));
    QVERIFY(root);
    m_row = itemByName(root, "gameItem:" + kGame);
    QVERIFY(m_row);
}

void tst_GameListSession::cleanup()
{
    // Stops every session and waits up to 20 s until none is active before anything is destroyed,
    // so no running game outlives the manager or the QML bound to it.
    m_sessions->stopAll();
    QVERIFY(QTest::qWaitFor([this] { return m_sessions->activeCount() == 0; }, 20000));
    // Warnings are read before the kit is destroyed but checked only at the end, so a warning
    // still lets teardown finish. The QML goes first, then the manager it binds to, then the
    // fixture once its environment reports everything gone.
    const QString warnings = m_kit->unexpectedWarnings();
    m_kit.reset();
    m_sessions.reset();
    QVERIFY(QTest::qWaitFor([this] { return m_session->environment.allGone(); }, 10000));
    m_session.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_GameListSession::rowFollowsTheSession()
{
    // Before any start, the status line shows the system name.
    QCOMPARE(status(), "IGS PC");
    QCOMPARE(QQmlProperty::read(m_row, "Accessible.name", qmlContext(m_row)).toString(), "Rock Fever 5");
    QVERIFY(m_sessions->requestStartGame(kGame));
    // Starting is already set when requestStartGame returns, so the state and the row are compared
    // without waiting; Running arrives later, hence the 20 s wait below.
    QCOMPARE(state(), "Starting");
    QCOMPARE(status(), "Starting");
    QCOMPARE(statusColor(), theme("warning"));
    QVERIFY(shownByName(m_row, "gameItemBusy"));
    QVERIFY(part("gameItemBadgeLetter")->isVisible());

    QTRY_COMPARE_WITH_TIMEOUT(status(), QString("Running"), 20000);
    QCOMPARE(statusColor(), theme("success"));
    QVERIFY(part("gameItemRunning")->isVisible());
    QVERIFY(!part("gameItemBadgeLetter")->isVisible());
    QVERIFY(!shownByName(m_row, "gameItemBusy"));
    QCOMPARE(QQmlProperty::read(m_row, "Accessible.name", qmlContext(m_row)).toString(), "Rock Fever 5, Running");

    m_sessions->stopGame(kGame);
    // Stopping shows at once. The row falls back to the system name only after the session ends,
    // and the manager then reports Stopped.
    QCOMPARE(status(), "Stopping");
    QVERIFY(shownByName(m_row, "gameItemBusy"));
    QTRY_COMPARE_WITH_TIMEOUT(status(), QString("IGS PC"), 20000);
    QCOMPARE(state(), "Stopped");
    QCOMPARE(statusColor(), theme("textFaint"));
    QVERIFY(!shownByName(m_row, "gameItemBusy"));
    QVERIFY(part("gameItemBadgeLetter")->isVisible());
    QCOMPARE(QQmlProperty::read(m_row, "Accessible.name", qmlContext(m_row)).toString(), "Rock Fever 5");

    // Killed under the running game: the row says so in the danger colour.
    QVERIFY(m_sessions->requestStartGame(kGame));
    QTRY_COMPARE_WITH_TIMEOUT(status(), QString("Running"), 20000);
    // Kills the core behind the live runtime, so the row must turn to Crashed without any stop
    // request.
    QVERIFY(sessiontest::killCore(m_sessions->findRuntime(kGame)->coreClient()));
    QTRY_COMPARE_WITH_TIMEOUT(status(), QString("Crashed"), 20000);
    QCOMPARE(statusColor(), theme("danger"));
    QVERIFY(!part("gameItemRunning")->isVisible());
    // After the switch to zh_CN the Crashed text is replaced in place, so the same row no longer
    // reads the English word.
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    QVERIFY(status() != "Crashed");
}

QTEST_MAIN(tst_GameListSession)
#include "tst_gamelistsession.moc"
