#include "shellfixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The shell's side of running games over stand-ins: which started game gets a session window, the
// in-game control requests, and the settings entry with its phases, refusals and error texts. The
// game core clients are C++ fakes whose reports the tests send themselves.

namespace {

// A game core client as the shell sees it: its properties are set by the test, which then emits
// `changed` as the client would; the requests the shell makes are recorded in `calls`.
class FakeCoreClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool configured MEMBER configured NOTIFY changed)
    Q_PROPERTY(bool active MEMBER active NOTIFY changed)
    Q_PROPERTY(QString gameId MEMBER gameId NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool busy MEMBER busy NOTIFY changed)
    Q_PROPERTY(QString error MEMBER error NOTIFY changed)
    Q_PROPERTY(QVariantMap snapshot MEMBER snapshot NOTIFY changed)
    Q_PROPERTY(bool inputReloadSupported MEMBER inputReloadSupported NOTIFY changed)

public:
    bool ready() const
    {
        ++readyReads;
        return isReady;
    }

    Q_INVOKABLE bool openTools(const QString &game)
    {
        calls << QStringLiteral("openTools:") + game;
        return accept;
    }
    Q_INVOKABLE bool openCoreSettings()
    {
        calls << QStringLiteral("openCoreSettings");
        return accept;
    }
    Q_INVOKABLE bool prepareInput(const QString &game)
    {
        calls << QStringLiteral("prepareInput:") + game;
        return accept;
    }
    Q_INVOKABLE void setNativeOptions(const QVariantMap &values)
    {
        calls << QStringLiteral("setNativeOptions:")
                     + QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Compact));
        busy = true;
    }
    // As the client does without a core process: the session ends on the next turn.
    Q_INVOKABLE void leaveTools()
    {
        calls << QStringLiteral("leaveTools");
        QTimer::singleShot(0, this, &FakeCoreClient::closed);
    }

    // The card editor asks for its card; this client has no core that could answer.
    Q_INVOKABLE bool openCard(const QString &card)
    {
        calls << QStringLiteral("openCard:") + card;
        return false;
    }

    // The session of `game` is open and idle (or not), reported as the client does.
    void open(const QString &game, bool isOpen = true)
    {
        gameId = game;
        isReady = isOpen;
        busy = false;
        emit changed();
    }

    bool configured = true;
    bool active = false;
    QString gameId;
    bool isReady = false;
    bool busy = false;
    QString error;
    QVariantMap snapshot;
    bool inputReloadSupported = false;
    bool accept = true;
    QStringList calls;
    mutable int readyReads = 0;

signals:
    void changed();
    void inputReady(const QString &game);
    void controlsActionRequested(const QString &game, int action);
    void closed();
    void commandFinished(int operation, bool success);
};

const QString kGame = QStringLiteral("igspc.rf5-m102cn");
const QString kOther = QStringLiteral("igspc.rf4-e201cn");
const QString kViperGame = QStringLiteral("konami-viper.p9112-japan");

const QString kPreparing = QStringLiteral("Preparing core…");
const QString kUnavailable = QStringLiteral("Core unavailable");

// A page that holds a draft and refuses to be left.
const QByteArray guardedPage = R"(
import QtQuick
Item {
    property bool isInputPage: true
    property string sectionId: "library"
    function requestLeave(route) {}
}
)";

} // namespace

class tst_ShellSessions : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void backendPublishesTheSessionObjects();
    void openSession();
    void sessionActions_data();
    void sessionActions();
    void openInputUnderAGuardedPage();
    void toolsEntry_data();
    void toolsEntry();
    void cabinetSection_data();
    void cabinetSection();
    void cardEditorOnTheToolsPage();
    void keysAskTheToolsPage();
    void coreEntry();
    void inputEntry_data();
    void inputEntry();
    void inputEntryReleasesTheCore();
    void oneEntryAtATime();
    void failureTexts_data();
    void failureTexts();
    void failureLetsTheCoreGo_data();
    void failureLetsTheCoreGo();
    void refusalEndsTheEntry_data();
    void refusalEndsTheEntry();
    void oneCheckPerTurn();

private:
    QObject *dialog() const { return m_fixture->object(QStringLiteral("settingsEntryDialog")); }
    QString dialogTitle() const { return dialog() ? dialog()->property("title").toString() : QString(); }
    QString dialogMessage() const
    {
        QQuickItem *message = m_fixture->item(QStringLiteral("settingsEntryMessage"));
        return message ? message->property("text").toString() : QString();
    }
    bool dialogVisible() const { return dialog() && dialog()->property("visible").toBool(); }
    QVariant begin(const QString &kind, const QString &game, const QString &section = {}, const QString &system = {});
    QVariantMap pending() const { return plain(m_fixture->shell()->property("pendingSettingsEntry")).toMap(); }
    QString error() const { return m_fixture->shell()->property("settingsEntryError").toString(); }
    void setVariant(const QString &game, const QVariantMap &variant);
    void closeErrorDialog();

    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<FakeCoreClient> m_igs;
    std::unique_ptr<FakeCoreClient> m_viper;
    QObject *m_tray = nullptr;
    QObject *m_library = nullptr;
    QObject *m_cores = nullptr;
    QObject *m_input = nullptr;
    QObject *m_sessions = nullptr;
};

void tst_ShellSessions::init()
{
    m_igs = std::make_unique<FakeCoreClient>();
    m_viper = std::make_unique<FakeCoreClient>();
    m_fixture = std::make_unique<ShellFixture>();
    m_tray = m_fixture->publish(QStringLiteral("trayController"), standins::tray);
    m_library = m_fixture->publish(QStringLiteral("gameLibraryModel"), standins::library);
    m_cores = m_fixture->publish(QStringLiteral("coreManager"), standins::cores);
    m_input = m_fixture->publish(QStringLiteral("inputBindingModel"), standins::input);
    m_sessions = m_fixture->publish(QStringLiteral("sessionManager"), standins::sessions);
    QQmlContext *context = m_fixture->kit().engine().rootContext();
    context->setContextProperty(QStringLiteral("igsCore"), m_igs.get());
    context->setContextProperty(QStringLiteral("gameCore"), m_igs.get());
    context->setContextProperty(QStringLiteral("viperCore"), m_viper.get());
    QQmlEngine &engine = m_fixture->kit().engine();
    m_cores->setProperty("runtimes", QVariant::fromValue(engine.toScriptValue(QVariantMap{
        {"igspc", QVariant::fromValue<QObject *>(m_igs.get())}, {"konami-viper", QVariant::fromValue<QObject *>(m_viper.get())}})));
    m_cores->setProperty("settingsCores", QVariant::fromValue(engine.toScriptValue(QVariantList{
        QVariantMap{{"id", "viper"}, {"systemId", "konami-viper"}, {"name", "Viper"}, {"configurable", true}}})));
    m_library->setProperty("games", QVariant::fromValue(engine.toScriptValue(QVariantMap{
        {kGame, QVariantMap{{"id", kGame}, {"title", "Rock Fever 5"}, {"cabinetSettingsSupported", true}}}})));
    QVERIFY(m_fixture->load());
    // Entries remember the section they began in.
    call(m_fixture->shell(), "navigate", {"systems"});
}

void tst_ShellSessions::cleanup()
{
    const QString warnings = m_fixture->kit().unexpectedWarnings();
    m_fixture.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QVariant tst_ShellSessions::begin(const QString &kind, const QString &game, const QString &section, const QString &system)
{
    // Four parameters: one more than call() passes. Absent ones stay undefined.
    QVariant result;
    const QVariant absent;
    if (!QMetaObject::invokeMethod(m_fixture->shell(), "beginSettingsEntry", Q_RETURN_ARG(QVariant, result),
                                   Q_ARG(QVariant, kind), Q_ARG(QVariant, game),
                                   Q_ARG(QVariant, section.isNull() ? absent : QVariant(section)),
                                   Q_ARG(QVariant, system.isNull() ? absent : QVariant(system))))
        qWarning("cannot call beginSettingsEntry");
    return plain(result);
}

void tst_ShellSessions::setVariant(const QString &game, const QVariantMap &variant)
{
    m_library->setProperty("variants",
                           QVariant::fromValue(m_fixture->kit().engine().toScriptValue(QVariantMap{{game, variant}})));
}

void tst_ShellSessions::closeErrorDialog()
{
    QQuickItem *close = m_fixture->item(QStringLiteral("settingsEntryClose"));
    QVERIFY(close && close->isVisible());
    QVERIFY(QMetaObject::invokeMethod(close, "clicked"));
    QTRY_VERIFY(!dialogVisible());
}

// Backend hands the shell the session manager and both family clients as start-up published them.
void tst_ShellSessions::backendPublishesTheSessionObjects()
{
    QObject *backend = m_fixture->kit().singleton("Backend");
    QVERIFY(backend);
    QCOMPARE(backend->property("sessions").value<QObject *>(), m_sessions);
    QCOMPARE(backend->property("igsCore").value<QObject *>(), m_igs.get());
    QCOMPARE(backend->property("viperCore").value<QObject *>(), m_viper.get());
}

// A game of a native core only lets the notification area act; every other game gets one session
// window, reused, shown normal and raised again on every start or foreground request.
void tst_ShellSessions::openSession()
{
    call(m_sessions, "setState", {kGame, QVariantMap{{"state", "Running"}, {"active", true}, {"native", true}}});
    call(m_fixture->shell(), "openSession", {kGame});
    QCOMPARE(plain(m_tray->property("calls")).toStringList(), QStringList{"gameEntered"});
    QVERIFY(plain(m_fixture->shell()->property("sessionWindows")).toMap().isEmpty());

    call(m_sessions, "setState", {kOther, QVariantMap{{"state", "Running"}, {"active", true}}});
    QMetaObject::invokeMethod(m_sessions, "gameStarted", Q_ARG(QString, kOther));
    const QVariantMap windows = plain(m_fixture->shell()->property("sessionWindows")).toMap();
    QCOMPARE(windows.keys(), QStringList{kOther});
    QPointer<QQuickWindow> window = qobject_cast<QQuickWindow *>(windows.value(kOther).value<QObject *>());
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->property("gameId").toString(), kOther);
    QCOMPARE(window->transientParent(), m_fixture->window());
    QCOMPARE(plain(m_tray->property("calls")).toStringList(), (QStringList{"gameEntered", "gameEntered"}));

    window->showMinimized();
    QMetaObject::invokeMethod(m_sessions, "foregroundRequested", Q_ARG(QString, kOther));
    QCOMPARE(plain(m_fixture->shell()->property("sessionWindows")).toMap().value(kOther).value<QObject *>(), window.data());
    QVERIFY(!(window->windowStates() & Qt::WindowMinimized));
    QVERIFY(window->isVisible());
    QCOMPARE(plain(m_tray->property("calls")).toStringList().size(), 3);
    window->close();
    QTRY_VERIFY(window.isNull());
}

// The in-game controls of a running core: 1 to 3 bring the main window back and open the game's
// input, volume or window settings; 4 stops the game; anything else does nothing.
void tst_ShellSessions::sessionActions_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("tray");
    QTest::addColumn<QStringList>("sessions");
    QTest::addColumn<QString>("opened"); // the page pushed, or "tools:<section>" for a tools entry
    QTest::newRow("0") << 0 << QStringList() << QStringList() << QString();
    QTest::newRow("1 input") << 1 << QStringList{"showMainWindow"} << QStringList() << "inputBindingPage";
    QTest::newRow("2 volume") << 2 << QStringList{"showMainWindow"} << QStringList() << "tools:audio";
    QTest::newRow("3 window") << 3 << QStringList{"showMainWindow"} << QStringList() << "tools:display";
    QTest::newRow("4 stop") << 4 << QStringList() << QStringList{"stop:" + kGame} << QString();
    QTest::newRow("5") << 5 << QStringList() << QStringList() << QString();
}

void tst_ShellSessions::sessionActions()
{
    QFETCH(int, action);
    QFETCH(QStringList, tray);
    QFETCH(QStringList, sessions);
    QFETCH(QString, opened);
    m_igs->active = true;
    m_igs->gameId = kGame;
    emit m_viper->controlsActionRequested(kGame, action);
    QCOMPARE(plain(m_tray->property("calls")).toStringList(), tray);
    QCOMPARE(plain(m_sessions->property("calls")).toStringList(), sessions);
    if (opened.startsWith("tools:")) {
        QCOMPARE(pending().value("kind").toString(), QStringLiteral("tools"));
        QCOMPARE(pending().value("section").toString(), opened.mid(6));
        QCOMPARE(m_igs->calls, QStringList{"openTools:" + kGame});
    } else if (!opened.isEmpty()) {
        QCOMPARE(m_fixture->currentPage()->objectName(), opened);
    } else {
        QCOMPARE(m_fixture->depth(), 1);
        QVERIFY(pending().isEmpty());
    }
}

void tst_ShellSessions::openInputUnderAGuardedPage()
{
    m_fixture->push(m_fixture->component(guardedPage));
    m_input->setProperty("realCore", true);
    QCOMPARE(call(m_fixture->shell(), "openInput", {kGame}), QVariant(false));
    QCOMPARE(m_fixture->depth(), 2);
    QVERIFY(pending().isEmpty());
    QVERIFY(!dialogVisible());
    QVERIFY(m_igs->calls.isEmpty());
    m_input->setProperty("realCore", false);
    QCOMPARE(call(m_fixture->shell(), "openInput", {kGame}), QVariant(false));
    QVERIFY(plain(m_input->property("opened")).toStringList().isEmpty());
}

// A tools entry: the variant's launch options go to the core first when they differ from the
// saved ones (once), then the page opens with the section the entry began in.
void tst_ShellSessions::toolsEntry_data()
{
    QTest::addColumn<QVariantMap>("variant");
    QTest::addColumn<QVariantMap>("saved");
    QTest::addColumn<bool>("configures"); // the options are compared first
    QTest::addColumn<bool>("sent");
    const QVariantMap japan{{"region", "japan"}, {"configuration", "deluxe"}};
    QTest::newRow("no variant") << QVariantMap() << QVariantMap() << false << false;
    QTest::newRow("variant without options") << QVariantMap{{"gameId", kGame}, {"launchOptions", QVariantMap()}}
                                             << QVariantMap() << false << false;
    QTest::newRow("region differs") << QVariantMap{{"gameId", kGame}, {"launchOptions", japan}}
                                    << QVariantMap{{"region", "usa"}, {"configuration", "deluxe"}} << true << true;
    QTest::newRow("configuration differs") << QVariantMap{{"gameId", kGame}, {"launchOptions", japan}}
                                           << QVariantMap{{"region", "japan"}} << true << true;
    QTest::newRow("options already saved") << QVariantMap{{"gameId", kGame}, {"launchOptions", japan}} << japan << true
                                           << false;
    QTest::newRow("variant of another game") << QVariantMap{{"gameId", kOther}, {"launchOptions", japan}}
                                             << QVariantMap() << false << false;
}

void tst_ShellSessions::toolsEntry()
{
    QFETCH(QVariantMap, variant);
    QFETCH(QVariantMap, saved);
    QFETCH(bool, configures);
    QFETCH(bool, sent);
    setVariant(kGame, variant);
    m_igs->snapshot = QVariantMap{{"nativeOptions", saved}};

    QCOMPARE(begin("tools", kGame, "patches"), QVariant(true));
    QVERIFY(dialogVisible());
    QCOMPARE(dialogTitle(), kPreparing);
    QCOMPARE(dialogMessage(), QStringLiteral("Checking availability before opening settings…"));
    QCOMPARE(m_igs->calls, QStringList{"openTools:" + kGame});
    QCOMPARE(pending().value("phase").toString(), configures ? QStringLiteral("configure") : QStringLiteral("open"));

    // Another game's session, or a session still busy, is not ready.
    m_igs->open(kOther);
    QTest::qWait(20);
    QVERIFY(!pending().isEmpty());
    m_igs->open(kGame);
    if (sent) {
        QTRY_COMPARE(pending().value("phase").toString(), QStringLiteral("configure-save"));
        QCOMPARE(m_igs->calls.last(), QStringLiteral("setNativeOptions:{\"configuration\":\"deluxe\",\"region\":\"japan\"}"));
        // Sent once: the checks while the core saves send nothing more.
        emit m_igs->changed();
        QTest::qWait(20);
        m_igs->snapshot = QVariantMap{{"nativeOptions", variant.value("launchOptions")}};
        m_igs->open(kGame);
    }
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("gameToolsPage"));
    QCOMPARE(m_fixture->currentPage()->property("gameId").toString(), kGame);
    QCOMPARE(m_fixture->currentPage()->property("settingsSection").toString(), QStringLiteral("patches"));
    QCOMPARE(m_fixture->currentPage()->property("sectionId").toString(), QStringLiteral("systems"));
    QCOMPARE(m_fixture->section(), QStringLiteral("systems"));
    QCOMPARE(m_igs->calls.filter("setNativeOptions").size(), sent ? 1 : 0);
    QVERIFY(pending().isEmpty());
    // Closing after success keeps the loading look.
    QCOMPARE(dialogTitle(), kPreparing);
    QTRY_VERIFY(!dialogVisible());

    // Leaving the page lets the core's tools session go.
    call(m_fixture->shell(), "navigate", {"library"});
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("libraryBrowser"));
    QCOMPARE(m_igs->calls.last(), QStringLiteral("leaveTools"));
}

// The cabinet section opens only when the game has something to configure for its cabinet.
void tst_ShellSessions::cabinetSection_data()
{
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<bool>("page");
    QTest::newRow("nothing") << QVariantMap() << false;
    QTest::newRow("one cabinet, one board") << QVariantMap{{"maxLinkedCabinets", 1}, {"boards", 1}} << false;
    QTest::newRow("linked cabinets") << QVariantMap{{"maxLinkedCabinets", 2}} << true;
    QTest::newRow("boards") << QVariantMap{{"boards", 2}} << true;
    QTest::newRow("C09 network") << QVariantMap{{"c09NetworkSupported", true}} << true;
    QTest::newRow("execution backend") << QVariantMap{{"executionBackend", "auto"}} << true;
}

void tst_ShellSessions::cabinetSection()
{
    QFETCH(QVariantMap, options);
    QFETCH(bool, page);
    m_igs->snapshot = QVariantMap{{"nativeOptions", options}};
    call(m_fixture->shell(), "openSettings", {"game-native", kGame});
    QCOMPARE(pending().value("section").toString(), QStringLiteral("native"));
    m_igs->open(kGame);
    QTRY_VERIFY(pending().isEmpty());
    QTRY_VERIFY(!dialogVisible());
    QCOMPARE(m_fixture->currentPage()->objectName(), page ? QStringLiteral("gameToolsPage") : QStringLiteral("systemsPage"));
    QCOMPARE(m_igs->calls.last(), page ? QStringLiteral("openTools:") + kGame : QStringLiteral("leaveTools"));
    QCOMPARE(error(), QString());
}

// The core-wide settings of a system with a runtime open on that system's client.
// A card to edit goes on top of the tools page; a route that leaves both asks the tools page
// next, which lets its core go before the shell moves on.
void tst_ShellSessions::cardEditorOnTheToolsPage()
{
    call(m_fixture->shell(), "openSettings", {"game-cards", kGame});
    m_igs->open(kGame);
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("gameToolsPage"));
    QQuickItem *tools = m_fixture->currentPage();
    QMetaObject::invokeMethod(tools, "editCard", Q_ARG(QString, QStringLiteral("card-7")));
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("cardEditorPage"));
    QQuickItem *editor = m_fixture->currentPage();
    QCOMPARE(editor->property("gameId").toString(), kGame);
    QCOMPARE(editor->property("cardId").toString(), QStringLiteral("card-7"));
    QCOMPARE(editor->property("sectionId").toString(), tools->property("sectionId").toString());
    QCOMPARE(m_fixture->title(), QStringLiteral("Edit card"));
    QCOMPARE(m_igs->calls.last(), QStringLiteral("openCard:card-7"));

    // Back returns to the tools page, which keeps its core.
    call(m_fixture->shell(), "goBack");
    QTRY_COMPARE(m_fixture->currentPage(), tools);
    QCOMPARE(m_igs->calls.filter("leaveTools").size(), 0);

    QMetaObject::invokeMethod(tools, "editCard", Q_ARG(QString, QStringLiteral("card-7")));
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("cardEditorPage"));
    call(m_fixture->shell(), "navigate", {"library"});
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("libraryBrowser"));
    QCOMPARE(m_igs->calls.filter("leaveTools").size(), 1);
}

// Escape and Alt+Left ask the tools page, which asks about its patch draft.
void tst_ShellSessions::keysAskTheToolsPage()
{
    m_igs->snapshot = QVariantMap{{"patches", QVariantList{QVariantMap{{"id", "a"}, {"name", "A"}, {"enabled", true}},
                                                           QVariantMap{{"id", "b"}, {"name", "B"}}}}};
    call(m_fixture->shell(), "openSettings", {"game-patches", kGame});
    m_igs->open(kGame);
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("gameToolsPage"));
    QQuickItem *tools = m_fixture->currentPage();
    QTRY_VERIFY(!dialogVisible());
    const QVariant patch = QVariantMap{{"id", "b"}};
    QMetaObject::invokeMethod(tools, "togglePatch", Q_ARG(QVariant, patch), Q_ARG(QVariant, true));
    QVERIFY(tools->property("dirty").toBool());

    const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Left, Qt::AltModifier}};
    for (const auto &[key, modifiers] : keys) {
        m_fixture->shell()->forceActiveFocus();
        QTest::keyClick(m_fixture->window(), Qt::Key(key), modifiers);
        QTRY_VERIFY(tools->property("confirmationVisible").toBool());
        QCOMPARE(m_fixture->currentPage(), tools);
        QQuickItem *keep = m_fixture->item(QStringLiteral("realPatchKeep"));
        QVERIFY(keep);
        QTRY_VERIFY(keep->hasActiveFocus());
        QTest::keyClick(m_fixture->window(), Qt::Key_Space);
        QTRY_VERIFY(!tools->property("confirmationVisible").toBool());
        QVERIFY(tools->property("dirty").toBool());
    }
    QCOMPARE(m_igs->calls.filter("leaveTools").size(), 0);
}

void tst_ShellSessions::coreEntry()
{
    call(m_fixture->shell(), "openSettings", {"system", "konami-viper"});
    QCOMPARE(pending().value("kind").toString(), QStringLiteral("core"));
    QCOMPARE(m_viper->calls, QStringList{"openCoreSettings"});
    QVERIFY(m_igs->calls.isEmpty());
    m_viper->open(kViperGame); // a game session is not the core-wide one
    QTest::qWait(20);
    QVERIFY(!pending().isEmpty());
    m_viper->open(QStringLiteral("@core"));
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("coreSettingsPage"));
    QCOMPARE(m_fixture->currentPage()->property("systemId").toString(), QStringLiteral("konami-viper"));
    QCOMPARE(m_fixture->currentPage()->property("sectionId").toString(), QStringLiteral("systems"));
    QCOMPARE(m_fixture->title(), QStringLiteral("Konami Viper · Core settings"));
    call(m_fixture->shell(), "navigate", {"library"});
    QCOMPARE(m_viper->calls.last(), QStringLiteral("leaveTools"));
}

// An input entry against a real core: while the family's core runs another game (or one that
// cannot take new bindings while it runs) it is refused; while it runs this game with live
// reload the bindings open at once; an unconfigured client goes to the preview at once.
void tst_ShellSessions::inputEntry_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("running"); // the game the client runs, empty for none
    QTest::addColumn<bool>("reload");
    QTest::addColumn<bool>("opens");
    QTest::newRow("another game runs") << true << kOther << true << false;
    QTest::newRow("this game runs without reload") << true << kGame << false << false;
    QTest::newRow("this game runs with reload") << true << kGame << true << true;
    QTest::newRow("client without a core") << false << QString() << false << true;
}

void tst_ShellSessions::inputEntry()
{
    QFETCH(bool, configured);
    QFETCH(QString, running);
    QFETCH(bool, reload);
    QFETCH(bool, opens);
    m_input->setProperty("realCore", true);
    m_igs->configured = configured;
    m_igs->active = !running.isEmpty();
    m_igs->gameId = running;
    m_igs->inputReloadSupported = reload;

    QCOMPARE(call(m_fixture->shell(), "openInput", {kGame}), QVariant(opens));
    if (!opens) {
        QVERIFY(dialogVisible());
        QCOMPARE(dialogTitle(), kUnavailable);
        QCOMPARE(dialogMessage(), QStringLiteral("Stop the running game before editing these bindings."));
        QVERIFY(pending().isEmpty());
        QVERIFY(plain(m_input->property("opened")).toStringList().isEmpty());
        QCOMPARE(m_igs->calls, QStringList{"leaveTools"});
        return;
    }
    QCOMPARE(plain(m_input->property("opened")).toStringList(), QStringList{kGame});
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("inputBindingPage"));
    QCOMPARE(m_fixture->currentPage()->property("sectionId").toString(), QStringLiteral("systems"));
    QVERIFY(m_igs->calls.filter("prepareInput").isEmpty());
}

// With an idle configured core, the entry waits until the core has let the game's input go.
void tst_ShellSessions::inputEntryReleasesTheCore()
{
    m_input->setProperty("realCore", true);
    QCOMPARE(call(m_fixture->shell(), "openInput", {kGame}), QVariant(true));
    QCOMPARE(pending().value("phase").toString(), QStringLiteral("release"));
    QCOMPARE(m_igs->calls, QStringList{"prepareInput:" + kGame});
    emit m_igs->changed();
    emit m_igs->inputReady(kOther);
    emit m_viper->inputReady(kOther);
    QTest::qWait(20);
    QCOMPARE(pending().value("phase").toString(), QStringLiteral("release"));
    QVERIFY(plain(m_input->property("opened")).toStringList().isEmpty());
    emit m_igs->inputReady(kGame);
    QCOMPARE(plain(m_input->property("opened")).toStringList(), QStringList{kGame});
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("inputBindingPage"));
    QCOMPARE(m_fixture->currentPage()->property("gameId").toString(), kGame);
    QCOMPARE(m_fixture->currentPage()->property("sectionId").toString(), QStringLiteral("systems"));
    QTRY_VERIFY(!dialogVisible());
}

// A second entry is refused while one runs and while its error still shows; after Close the next
// one starts.
void tst_ShellSessions::oneEntryAtATime()
{
    QCOMPARE(begin("tools", kGame, "audio"), QVariant(true));
    QCOMPARE(begin("tools", kGame, "cards"), QVariant(false));
    QCOMPARE(begin("core", "@core", "", "konami-viper"), QVariant(false));
    QCOMPARE(m_igs->calls, QStringList{"openTools:" + kGame});
    QCOMPARE(pending().value("section").toString(), QStringLiteral("audio"));

    m_igs->error = QStringLiteral("Core command timed out.");
    emit m_igs->changed();
    QTRY_COMPARE(dialogTitle(), kUnavailable);
    QCOMPARE(dialogMessage(), QStringLiteral("Core command timed out."));
    QVERIFY(pending().isEmpty());
    m_igs->error.clear();
    QCOMPARE(begin("tools", kGame, "cards"), QVariant(false));
    QVERIFY(pending().isEmpty());

    closeErrorDialog();
    QCOMPARE(begin("tools", kGame, "cards"), QVariant(true));
    QCOMPARE(error(), QString());
    QCOMPARE(dialogTitle(), kPreparing);
    QVERIFY(dialogVisible());
}

// The texts of a failed entry: two known core texts are replaced, others shown as they are
// (never as markup), an empty one reads as a busy core.
void tst_ShellSessions::failureTexts_data()
{
    QTest::addColumn<QString>("client"); // "igs", "viper", "input" (the input model's error), "none"
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("serviceMissing"); // the input model's flag for a service that cannot start
    QTest::addColumn<bool>("chinese");        // the interface in Chinese
    QTest::addColumn<QString>("shown");
    const QString inUse = QStringLiteral("Core failed: emulator is already running for this user (pid 7)");
    const QString igsInUse =
        QStringLiteral("IGS PC is in use by another application. Close the standalone emulator normally, then try again.");
    QTest::newRow("IGS PC in use") << "igs" << inUse << false << false << igsInUse;
    QTest::newRow("in use, no entry") << "none" << inUse << false << false << igsInUse;
    QTest::newRow("in use on Viper") << "viper" << inUse << false << false << inUse;
    QTest::newRow("input service") << "input" << "Input service executable is unavailable" << true << false
                                   << "The input service is unavailable. Check the core installation.";
    // The model's error comes in the user's language; its flag says what it is.
    QTest::newRow("input service in Chinese") << "input" << QString::fromUtf8("输入服务可执行文件不可用") << true << true
                                              << QString::fromUtf8("输入服务不可用。请检查核心安装。");
    QTest::newRow("input service, longer text") << "input" << "Input service executable is unavailable: x" << false
                                                << false << "Input service executable is unavailable: x";
    QTest::newRow("markup") << "igs" << "<b>bold</b>" << false << false << "<b>bold</b>";
    QTest::newRow("empty") << "igs" << "" << false << false
                           << "The core is busy. Please try again after the current operation finishes.";
}

void tst_ShellSessions::failureTexts()
{
    QFETCH(QString, client);
    QFETCH(QString, message);
    QFETCH(bool, serviceMissing);
    QFETCH(bool, chinese);
    QFETCH(QString, shown);
    if (chinese)
        QVERIFY(m_fixture->kit().translations().setLocale(QStringLiteral("zh_CN")));
    if (client == QLatin1String("none")) {
        call(m_fixture->shell(), "failSettingsEntry", {message});
    } else if (client == QLatin1String("input")) {
        m_input->setProperty("realCore", true);
        m_input->setProperty("previewOpens", false);
        m_input->setProperty("coreError", message);
        m_input->setProperty("serviceMissing", serviceMissing);
        m_igs->configured = false;
        QCOMPARE(call(m_fixture->shell(), "openInput", {kGame}), QVariant(true));
    } else {
        FakeCoreClient &fake = client == QLatin1String("viper") ? *m_viper : *m_igs;
        fake.accept = false;
        fake.error = message;
        QCOMPARE(begin("tools", client == QLatin1String("viper") ? kViperGame : kGame, "audio"), QVariant(true));
    }
    QCOMPARE(error(), shown);
    QVERIFY(dialogVisible());
    QCOMPARE(dialogTitle(), chinese ? QString::fromUtf8("核心不可用") : kUnavailable);
    QCOMPARE(dialogMessage(), shown);
    QQuickItem *text = m_fixture->item(QStringLiteral("settingsEntryMessage"));
    QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(m_fixture->item(QStringLiteral("settingsEntryClose"))->isVisible());
    // Neither Escape nor a press outside closes it.
    QTest::keyClick(m_fixture->window(), Qt::Key_Escape);
    QTest::mouseClick(m_fixture->window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 300));
    QVERIFY(dialogVisible());
    closeErrorDialog();
}

// A failed entry lets the core go; an input entry closes the editor first, unless the input model
// is busy, in which case nothing is closed under it.
void tst_ShellSessions::failureLetsTheCoreGo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("inputBusy");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("editorCloses");
    QTest::newRow("tools") << "tools" << false << QStringList{"openTools:" + kGame, "leaveTools"} << 0;
    QTest::newRow("input") << "input" << false << QStringList{"prepareInput:" + kGame, "leaveTools"} << 1;
    QTest::newRow("input while the model works") << "input" << true << QStringList{"prepareInput:" + kGame} << 0;
}

void tst_ShellSessions::failureLetsTheCoreGo()
{
    QFETCH(QString, kind);
    QFETCH(bool, inputBusy);
    QFETCH(QStringList, calls);
    QFETCH(int, editorCloses);
    m_input->setProperty("busy", inputBusy);
    QCOMPARE(begin(kind, kGame, kind == QLatin1String("tools") ? "audio" : ""), QVariant(true));
    m_igs->error = QStringLiteral("Core connection was lost.");
    emit m_igs->changed();
    QTRY_COMPARE(error(), QStringLiteral("Core connection was lost."));
    QCOMPARE(m_igs->calls, calls);
    QCOMPARE(m_input->property("closed").toInt(), editorCloses);
}

// The core refuses the entry's own request and gives no reason, so the client's error may stay
// empty: the entry still ends with its dialog's Close and lets the core go; a refusal of another
// request leaves it waiting.
void tst_ShellSessions::refusalEndsTheEntry_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("launchOptions"); // the variant's options differ from the saved ones
    QTest::addColumn<QString>("session");    // the session the core opened before it refused; empty: none
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("ends");
    QTest::newRow("tools: OPEN") << "tools" << false << QString() << 2 << true;
    QTest::newRow("tools with launch options: OPEN") << "tools" << true << QString() << 2 << true;
    QTest::newRow("tools with launch options: NATIVE_OPTIONS") << "tools" << true << kGame << 25 << true;
    QTest::newRow("core settings: OPEN_CORE") << "core" << false << QString() << 15 << true;
    QTest::newRow("tools: another request") << "tools" << false << QString() << 3 << false;
    QTest::newRow("core settings: OPEN") << "core" << false << QString() << 2 << false;
}

void tst_ShellSessions::refusalEndsTheEntry()
{
    QFETCH(QString, kind);
    QFETCH(bool, launchOptions);
    QFETCH(QString, session);
    QFETCH(int, operation);
    QFETCH(bool, ends);
    FakeCoreClient &client = kind == QLatin1String("core") ? *m_viper : *m_igs;
    if (launchOptions) {
        setVariant(kGame, QVariantMap{{"gameId", kGame}, {"launchOptions", QVariantMap{{"region", "japan"}}}});
        m_igs->snapshot = QVariantMap{{"nativeOptions", QVariantMap{{"region", "usa"}}}};
    }
    if (kind == QLatin1String("core"))
        call(m_fixture->shell(), "openSettings", {"system", "konami-viper"});
    else
        QCOMPARE(begin(kind, kGame, "audio"), QVariant(true));
    if (!session.isEmpty()) {
        client.open(session);
        QTRY_COMPARE(pending().value("phase").toString(), QStringLiteral("configure-save"));
        client.busy = true; // the options are on their way
    }
    QVERIFY(!pending().isEmpty());
    QCOMPARE(dialogTitle(), kPreparing);

    emit client.commandFinished(operation, false);
    emit client.changed();
    if (!ends) {
        QTest::qWait(50);
        QVERIFY(!pending().isEmpty());
        QCOMPARE(dialogTitle(), kPreparing);
        QVERIFY(!client.calls.contains(QStringLiteral("leaveTools")));
        return;
    }
    QTRY_VERIFY(pending().isEmpty());
    QCOMPARE(dialogTitle(), kUnavailable);
    QVERIFY(!error().isEmpty());
    QCOMPARE(client.calls.last(), QStringLiteral("leaveTools"));
    QCOMPARE(m_fixture->depth(), 1); // no page opened
    closeErrorDialog();
}

// Bursts of change reports give one check per turn of the event loop.
void tst_ShellSessions::oneCheckPerTurn()
{
    QCOMPARE(begin("tools", kGame, "audio"), QVariant(true));
    QTest::qWait(20);
    m_igs->readyReads = 0;
    for (int i = 0; i < 10; ++i) {
        emit m_igs->changed();
        emit m_viper->changed();
        QMetaObject::invokeMethod(m_input, "changed");
    }
    QCOMPARE(m_igs->readyReads, 0);
    QTRY_COMPARE(m_igs->readyReads, 1);
    QTest::qWait(50);
    QCOMPARE(m_igs->readyReads, 1);
    QVERIFY(!pending().isEmpty());
}

QTEST_MAIN(tst_ShellSessions)
#include "tst_shellsessions.moc"
