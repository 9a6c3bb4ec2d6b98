// The Viper launch dialog: over a stand-in with exactly the members of a game core client that
// it reads (its steps, countdown, interactions and what it sends), and over a real client whose
// mock core serves "konami-viper" with seeded regions and configurations.
#include "kitfixture.h"
#include "shellfixture.h"

#include "gamecoreclient.h"
#include "sessiontestsupport.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// The client as the dialog sees it: `sent` records setNativeOptions, `tools` the openTools and
// leaveTools calls; `accept` decides openTools.
const QByteArray fakeCore = R"(
import QtQml
QtObject {
    property bool ready: false
    property bool busy: false
    property string error: ""
    property string gameId: ""
    property bool commandBusy: false
    property var snapshot: ({})
    property bool accept: true
    property var sent: []
    property var tools: []
    signal changed()
    function openTools(game) {
        tools = tools.concat(["open:" + game])
        if (accept)
            gameId = game
        return accept
    }
    function leaveTools() { tools = tools.concat(["leave"]) }
    function setNativeOptions(values) { sent = sent.concat([JSON.stringify(values)]) }
    function serve(options) {
        ready = true
        snapshot = { nativeOptions: options }
        changed()
    }
}
)";

const QByteArray seededOptions = R"({ regions: [{ id: "ja", name: "Japan" }, { id: "ua", name: "USA" },
                                              { id: "cn", name: "Mainland <b>China</b>" }],
                                     region: "ja",
                                     configurations: [{ id: "single", name: "Single" }, { id: "twin", name: "Twin" }],
                                     configuration: "single" })";

} // namespace

class tst_ViperLaunchDialog : public QObject
{
    Q_OBJECT
public:
    // Runs before the application object is created, as in the other kit tests.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void refusedOpening();
    void countsDownAndStartsOnce();
    void interactionsStopTheCountdown_data();
    void interactionsStopTheCountdown();
    void byKeys_data();
    void byKeys();
    void choicesSendPartialOptions();
    void listsKeptWhileTheirJsonHolds();
    void coreErrorStopsTheCountdown();
    void overARealViperCore();
    void coreKilledDuringTheCountdown();

private:
    QObject *load();
    // Evaluates code in the root context with target as scope object, so the core's properties and
    // functions can be named bare, as in "serve(...)" or "error = ...".
    void eval(QObject *target, const QByteArray &code);
    // Searches only inside the dialog, so names in other scenes cannot match.
    QObject *part(const QString &name) const { return findByName(m_dialog, name); }
    QString status() const { return part("viperLaunchStatus")->property("text").toString(); }
    QStringList list(QObject *object, const char *name) const { return plain(object->property(name)).toStringList(); }

    std::unique_ptr<KitFixture> m_kit;
    QObject *m_core = nullptr;
    // Owned by the fixture's scene and invalid once m_kit is reset.
    QObject *m_dialog = nullptr;
};

void tst_ViperLaunchDialog::init()
{
    m_core = nullptr;
    m_kit = std::make_unique<KitFixture>();
}

void tst_ViperLaunchDialog::cleanup()
{
    // The warnings are read first and verified last, so the fixture is torn down even when the
    // check fails; QVERIFY2 returns at once on failure.
    const QString warnings = m_kit->unexpectedWarnings();
    // Cleared before the reset, since both objects die with the fixture.
    m_dialog = nullptr;
    m_core = nullptr;
    m_kit.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_ViperLaunchDialog::eval(QObject *target, const QByteArray &code)
{
    QQmlExpression expression(m_kit->engine().rootContext(), target, QString::fromUtf8(code));
    // A failing expression fails the test with the engine's error text.
    expression.evaluate();
    QVERIFY2(!expression.hasError(), qPrintable(expression.error().toString()));
}

QObject *tst_ViperLaunchDialog::load()
{
    if (!m_core)
        m_core = m_kit->publish(QStringLiteral("viperCore"), fakeCore);
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\nItem { anchors.fill: parent\n"
                                  "ViperLaunchDialog { objectName: 'viperLaunchDialog' } }",
                                  QSize(900, 760));
    m_dialog = root ? findByName(root, QStringLiteral("viperLaunchDialog")) : nullptr;
    return m_dialog;
}

void tst_ViperLaunchDialog::refusedOpening()
{
    // Published before load, so load reuses this object. "accept" must be false before begin calls
    // openTools.
    m_core = m_kit->publish(QStringLiteral("viperCore"), fakeCore);
    m_core->setProperty("accept", false);
    QVERIFY(load());
    QSignalSpy starts(m_dialog, SIGNAL(startRequested(QString)));
    // begin opens the dialog even when openTools refuses. The dialog then shows the busy error and
    // a disabled Start instead of counting down.
    call(m_dialog, "begin", {"konami-viper.p911"});
    QTRY_VERIFY(m_dialog->property("opened").toBool());
    QCOMPARE(part("viperLaunchError")->property("text").toString(),
             QStringLiteral("The core is busy. Please try again after the current operation finishes."));
    QVERIFY(!qobject_cast<QQuickItem *>(part("confirmViperLaunch"))->isEnabled());
    QCOMPARE(status(), QStringLiteral("Your selection is remembered for the next launch."));
    // 3.3 s is longer than the 3 s countdown, so a start would have had time to happen.
    QTest::qWait(3300);
    QCOMPARE(starts.size(), 0);
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    // Its close calls nothing on the core.
    QCOMPARE(list(m_core, "tools"), QStringList{"open:konami-viper.p911"});
}

void tst_ViperLaunchDialog::countsDownAndStartsOnce()
{
    QVERIFY(load());
    QSignalSpy starts(m_dialog, SIGNAL(startRequested(QString)));
    call(m_dialog, "begin", {"konami-viper.p911"});
    QTRY_VERIFY(m_dialog->property("opened").toBool());
    // Not ready yet: connecting, no countdown.
    QVERIFY(!m_dialog->property("initialized").toBool());
    eval(m_core, "serve(" + seededOptions + ")");
    // Checked without QTRY: serve emits changed, and the dialog must become initialized in that
    // same call.
    QVERIFY(m_dialog->property("initialized").toBool());
    QCOMPARE(status(), QStringLiteral("Starting with the selected region in 3 s…"));
    // begin while open changes nothing, not even the game.
    call(m_dialog, "begin", {"konami-viper.other"});
    QCOMPARE(m_dialog->property("gameId").toString(), QStringLiteral("konami-viper.p911"));
    // Each tick is one second apart; the 2.5 s timeouts leave room for timer jitter.
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Starting with the selected region in 2 s…"), 2500);
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Starting with the selected region in 1 s…"), 2500);
    QTRY_COMPARE_WITH_TIMEOUT(starts.size(), 1, 4000);
    // The recorded argument list holds the game id that begin received.
    QCOMPARE(starts.at(0), QVariantList{"konami-viper.p911"});
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    QCOMPARE(list(m_core, "tools"), (QStringList{"open:konami-viper.p911", "leave"}));
    // Gives a late second start time to appear before the count is checked again.
    QTest::qWait(200);
    QCOMPARE(starts.size(), 1);
    // No choice was clicked, so the countdown starts without sending any options.
    QVERIFY(list(m_core, "sent").isEmpty());
}

void tst_ViperLaunchDialog::interactionsStopTheCountdown_data()
{
    // Five kinds of interaction should stop the countdown: a bare modifier key, Tab, an arrow key
    // on a focused region, a mouse press inside the dialog, and the tray's close prompt appearing.
    QTest::addColumn<QString>("interaction");
    QTest::newRow("key") << "key";
    QTest::newRow("Tab") << "tab";
    QTest::newRow("arrow on a focused choice") << "arrow";
    QTest::newRow("press in the dialog") << "press";
    QTest::newRow("close prompt") << "tray";
}

void tst_ViperLaunchDialog::interactionsStopTheCountdown()
{
    QFETCH(QString, interaction);
    // Published before load, so the name already exists when the dialog binds to
    // closePromptVisible.
    QObject *tray = m_kit->publish(QStringLiteral("trayController"),
                                   "import QtQml\nQtObject { property bool closePromptVisible: false }");
    QVERIFY(load());
    QSignalSpy starts(m_dialog, SIGNAL(startRequested(QString)));
    call(m_dialog, "begin", {"konami-viper.p911"});
    eval(m_core, "serve(" + seededOptions + ")");
    QTRY_VERIFY(m_dialog->property("opened").toBool());
    QVERIFY(m_dialog->property("automatic").toBool());
    QQuickItem *title = qobject_cast<QQuickItem *>(part("viperLaunchStatus"));
    if (interaction == "key") {
        // Waits for focus to land somewhere in the window, so the key event has a receiver.
        QTRY_VERIFY(m_kit->window()->activeFocusItem());
        QTest::keyClick(m_kit->window(), Qt::Key_Shift);
    } else if (interaction == "tab") {
        QTRY_VERIFY(m_kit->window()->activeFocusItem());
        QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    } else if (interaction == "arrow") {
        qobject_cast<QQuickItem *>(part("launchRegion:ua"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_kit->window(), Qt::Key_Right);
    } else if (interaction == "press") {
        // The press lands 4 px inside the status text, a spot that is not a button.
        QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, title->mapToScene(QPointF(4, 4)).toPoint());
    } else {
        tray->setProperty("closePromptVisible", true);
    }
    QTRY_COMPARE(status(), QStringLiteral("Your selection is remembered for the next launch."));
    QVERIFY(!m_dialog->property("automatic").toBool());
    // Even after the full countdown time the dialog stays open with no start.
    QTest::qWait(3300);
    QCOMPARE(starts.size(), 0);
    QVERIFY(m_dialog->property("visible").toBool());
    // Start still starts.
    QMetaObject::invokeMethod(part("confirmViperLaunch"), "clicked");
    // Start still works after the countdown stops, and it emits synchronously, since no wait comes
    // before the check.
    QCOMPARE(starts.size(), 1);
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
}

void tst_ViperLaunchDialog::byKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("starts");
    // Escape closes without a start and Space starts. In both cases the core receives exactly one
    // "leave".
    QTest::newRow("Escape closes") << int(Qt::Key_Escape) << 0;
    QTest::newRow("Space on Start starts") << int(Qt::Key_Space) << 1;
}

// By keyboard alone: Tab passes the choices and the two buttons in their order with their
// rings and stays in the dialog; it stops the countdown; Escape closes without a start and
// Space on Start starts, each releasing the core once.
void tst_ViperLaunchDialog::byKeys()
{
    QFETCH(int, key);
    QFETCH(int, starts);
    QVERIFY(load());
    QSignalSpy started(m_dialog, SIGNAL(startRequested(QString)));
    call(m_dialog, "begin", {"konami-viper.p911"});
    eval(m_core, "serve(" + seededOptions + ")");
    QTRY_VERIFY(m_dialog->property("opened").toBool());
    QVERIFY(m_dialog->property("automatic").toBool());
    // The expected focus order: regions in list order, then configurations, then Cancel and Start.
    const QStringList order{"launchRegion:ja", "launchRegion:ua", "launchRegion:cn", "launchConfiguration:single",
                            "launchConfiguration:twin", "cancelViperLaunch", "confirmViperLaunch"};
    // One Tab more than the number of stops lands back on the first region, so focus wraps inside
    // the dialog.
    QCOMPARE(tabWalk(m_kit->window(), order.size() + 1), order + QStringList{order.constFirst()});
    QVERIFY(!m_dialog->property("automatic").toBool());
    QCOMPARE(status(), QStringLiteral("Your selection is remembered for the next launch."));
    // A Backtab from the first region puts focus on Start, so the Space row activates Start.
    QCOMPARE(tabWalk(m_kit->window(), 1, Qt::Key_Backtab), QStringList{order.constLast()});
    QTest::keyClick(m_kit->window(), Qt::Key(key));
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    QCOMPARE(started.size(), starts);
    QCOMPARE(list(m_core, "tools"), (QStringList{"open:konami-viper.p911", "leave"}));
    // Moving focus alone sends no options.
    QVERIFY(list(m_core, "sent").isEmpty());
}

void tst_ViperLaunchDialog::choicesSendPartialOptions()
{
    QVERIFY(load());
    call(m_dialog, "begin", {"konami-viper.p911"});
    eval(m_core, "serve(" + seededOptions + ")");
    QTRY_VERIFY(m_dialog->property("opened").toBool());
    QObject *japan = part("launchRegion:ja");
    QObject *usa = part("launchRegion:ua");
    QObject *china = part("launchRegion:cn");
    QVERIFY(japan && usa && china);
    // Known region codes are shown as "name · CODE", with the code in upper case.
    QCOMPARE(japan->property("text").toString(), QString::fromUtf8("Japan · JA"));
    QCOMPARE(usa->property("text").toString(), QString::fromUtf8("USA · UA"));
    // A code outside the six: the core's name, as text.
    QCOMPARE(china->property("text").toString(), QStringLiteral("Mainland <b>China</b>"));
    // "primary" marks the option selected in the core's snapshot.
    QVERIFY(japan->property("primary").toBool());
    QVERIFY(!usa->property("primary").toBool());
    QVERIFY(part("launchConfiguration:twin"));

    // Clicking the region that is already selected sends nothing, but it still stops the
    // countdown.
    QMetaObject::invokeMethod(japan, "clicked");
    QVERIFY(list(m_core, "sent").isEmpty());
    QVERIFY(!m_dialog->property("automatic").toBool());
    QMetaObject::invokeMethod(usa, "clicked");
    // The click sends a partial options object; JSON.stringify keeps the key order region, then
    // configuration.
    QCOMPARE(list(m_core, "sent"), QStringList{R"({"region":"ua","configuration":""})"});
    // The primary look follows the core's next snapshot, not the click.
    QVERIFY(japan->property("primary").toBool());
    QMetaObject::invokeMethod(part("launchConfiguration:single"), "clicked");
    // Clicking a configuration sends only the configuration key.
    QCOMPARE(list(m_core, "sent").last(), QStringLiteral(R"({"configuration":"single"})"));

    // One configuration: no heading, no buttons.
    eval(m_core, "serve({ regions: [{ id: 'ja', name: 'Japan' }], region: 'ja', configurations: [{ id: 'single', name: 'Single' }] })");
    // Either outcome is accepted: the button is destroyed, or it is still there but hidden.
    QTRY_VERIFY(!part("launchConfiguration:single") || !qobject_cast<QQuickItem *>(part("launchConfiguration:single"))->isVisible());
    // Cancel releases the core once.
    QMetaObject::invokeMethod(part("cancelViperLaunch"), "clicked");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    QCOMPARE(list(m_core, "tools"), (QStringList{"open:konami-viper.p911", "leave"}));
}

// The buttons are rebuilt only when a list itself changes. A new selection with the same lists
// keeps the same objects and moves only the primary mark.
void tst_ViperLaunchDialog::listsKeptWhileTheirJsonHolds()
{
    QVERIFY(load());
    call(m_dialog, "begin", {"konami-viper.p911"});
    eval(m_core, "serve(" + seededOptions + ")");
    QTRY_VERIFY(m_dialog->property("opened").toBool());
    // QPointer becomes null when the button is destroyed, which is how a rebuild is detected.
    QPointer<QObject> japan = part("launchRegion:ja");
    QVERIFY(japan);
    // The same lists with another selection: the buttons stay.
    eval(m_core, "serve(Object.assign({}, " + seededOptions + ", { region: 'ua' }))");
    QVERIFY(japan);
    QCOMPARE(part("launchRegion:ja"), japan.data());
    QVERIFY(part("launchRegion:ua")->property("primary").toBool());
    // A changed list rebuilds them; a list that is not one reads as empty.
    eval(m_core, "serve({ regions: [{ id: 'ja', name: 'Nihon' }, { id: 'ea', name: 'Europe' }], region: 'ja' })");
    QTRY_VERIFY(!japan);
    QVERIFY(part("launchRegion:ea"));
    // A string in place of an array counts as an empty list, so every region button goes away.
    eval(m_core, "serve({ regions: 'ja', region: 'ja' })");
    QTRY_VERIFY(!part("launchRegion:ea"));
}

void tst_ViperLaunchDialog::coreErrorStopsTheCountdown()
{
    QVERIFY(load());
    QSignalSpy starts(m_dialog, SIGNAL(startRequested(QString)));
    call(m_dialog, "begin", {"konami-viper.p911"});
    eval(m_core, "serve(" + seededOptions + ")");
    QVERIFY(m_dialog->property("initialized").toBool());
    // Setting the error alone is not enough; the dialog reads it when changed fires.
    eval(m_core, "error = 'Core process exited unexpectedly.'; changed()");
    QCOMPARE(part("viperLaunchError")->property("text").toString(), QStringLiteral("Core process exited unexpectedly."));
    QCOMPARE(status(), QStringLiteral("Your selection is remembered for the next launch."));
    QVERIFY(!qobject_cast<QQuickItem *>(part("confirmViperLaunch"))->isEnabled());
    QTest::qWait(3300);
    QCOMPARE(starts.size(), 0);
    // Calling launch directly also emits nothing, so the block holds beyond the disabled Start
    // button.
    call(m_dialog, "launch");
    QCOMPARE(starts.size(), 0);
}

namespace {

// Strict JSON text handed to the mock core through the environment. It has two regions, unlike the
// three in seededOptions.
const char *const kSeededOptions =
    R"({"regions":[{"id":"ja","name":"Japan"},{"id":"ua","name":"USA"}],"region":"ja",)"
    R"("configurations":[{"id":"single","name":"Single"},{"id":"twin","name":"Twin"}],"configuration":"single"})";

// A client of the family "konami-viper" whose mock core serves the seeded options.
std::unique_ptr<orvanel::GameCoreClient> viperClient(sessiontest::SessionFixture &session)
{
    // Set before the client exists, so the core process it starts can read the options.
    session.environment.set("ORVANEL_MOCK_NATIVE_OPTIONS", kSeededOptions);
    const QString program = session.path("viper/orvanel_mock_core");
    QDir().mkpath(session.path("viper"));
    // The mock core binary is copied into the session directory, next to a ".mock.json" file that
    // names the system. If either step fails the function returns null, which callers check with
    // QVERIFY.
    if (!QFile::copy(mocktest::mockCorePath(), program)
        || !sessiontest::writeFile(program + ".mock.json", sessiontest::json({{"systemId", "konami-viper"}})))
        return nullptr;
    // The package, work and state directories exist before configure receives their paths.
    for (const char *name : {"package", "work", "state"})
        QDir().mkpath(session.path(QStringLiteral("viper/") + QLatin1String(name)));
    auto client = std::make_unique<orvanel::GameCoreClient>();
    client->configure(program, session.path("viper/package"), session.path("viper/work"), session.path("viper/state"), true,
                      QStringLiteral("konami-viper"));
    sessiontest::shortenTeardown(*client);
    // Marked as C++-owned so that the QML engine never deletes a client that this unique_ptr owns
    // after it is exposed to the scene.
    QQmlEngine::setObjectOwnership(client.get(), QQmlEngine::CppOwnership);
    return client;
}

} // namespace

void tst_ViperLaunchDialog::overARealViperCore()
{
    sessiontest::SessionFixture session;
    auto client = viperClient(session);
    QVERIFY(client);
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("viperCore"), client.get());
    m_core = client.get();
    QVERIFY(load());

    QSignalSpy starts(m_dialog, SIGNAL(startRequested(QString)));
    call(m_dialog, "begin", {"konami-viper.p911"});
    // ownsScope is already true right after begin, before the core is ready.
    QVERIFY(m_dialog->property("ownsScope").toBool());
    // Up to 20 s is allowed for the core process to start and serve its first snapshot.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->property("ready").toBool(), 20000);
    QTRY_VERIFY(part("launchRegion:ua"));
    QVERIFY(part("launchRegion:ja")->property("primary").toBool());
    QVERIFY(part("launchConfiguration:twin"));
    QMetaObject::invokeMethod(part("launchRegion:ua"), "clicked");
    // The primary mark moves only once the core's next snapshot reflects the click.
    QTRY_VERIFY_WITH_TIMEOUT(part("launchRegion:ua")->property("primary").toBool(), 20000);
    QCOMPARE(session.nativeOptions().value(0), (QJsonObject{{"region", "ua"}, {"configuration", ""}}));
    QTRY_VERIFY(qobject_cast<QQuickItem *>(part("confirmViperLaunch"))->isEnabled());
    QMetaObject::invokeMethod(part("cancelViperLaunch"), "clicked");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    QCOMPARE(starts.size(), 0);
    // The idle core is let go.
    QTRY_VERIFY_WITH_TIMEOUT(!client->processRunning(), 20000);
    m_dialog = nullptr;
    // The scene goes before the client, so no QML binding outlives the object it reads. A fresh
    // fixture replaces it because cleanup dereferences m_kit unconditionally.
    m_kit.reset();
    m_kit = std::make_unique<KitFixture>();
    m_core = nullptr;
    client.reset();
    // Waits for everything started in the session environment to be gone.
    QVERIFY(QTest::qWaitFor([&] { return session.environment.allGone(); }, 10000));
}

// The core killed while the dialog counts: its error shows, the countdown stops, Start is off.
void tst_ViperLaunchDialog::coreKilledDuringTheCountdown()
{
    sessiontest::SessionFixture session;
    auto client = viperClient(session);
    QVERIFY(client);
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("viperCore"), client.get());
    m_core = client.get();
    QVERIFY(load());

    QSignalSpy starts(m_dialog, SIGNAL(startRequested(QString)));
    call(m_dialog, "begin", {"konami-viper.p911"});
    // initialized means the real core has served its options and the countdown has begun.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->property("initialized").toBool(), 20000);
    QVERIFY(m_dialog->property("automatic").toBool());
    QVERIFY(sessiontest::killCore(*client));
    // The error arrives asynchronously, once the client notices that the process has died.
    QTRY_VERIFY_WITH_TIMEOUT(!part("viperLaunchError")->property("text").toString().isEmpty(), 20000);
    QVERIFY(!m_dialog->property("automatic").toBool());
    QCOMPARE(status(), QStringLiteral("Your selection is remembered for the next launch."));
    QVERIFY(!qobject_cast<QQuickItem *>(part("confirmViperLaunch"))->isEnabled());
    QTest::qWait(3300);
    QCOMPARE(starts.size(), 0);
    QMetaObject::invokeMethod(part("cancelViperLaunch"), "clicked");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    m_dialog = nullptr;
    m_kit.reset();
    // The dialog's scene is replaced before the test waits for the process to stop and before the
    // client is destroyed.
    m_kit = std::make_unique<KitFixture>();
    m_core = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(!client->processRunning(), 20000);
    client.reset();
    QVERIFY(QTest::qWaitFor([&] { return session.environment.allGone(); }, 10000));
}

// Expands to main(), which calls initMain and then runs every private slot in this class.
QTEST_MAIN(tst_ViperLaunchDialog)
#include "tst_viperlaunchdialog.moc"
