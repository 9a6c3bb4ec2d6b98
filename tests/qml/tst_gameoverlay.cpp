// The in-game overlay panel in a window of its own, over a stand-in for the overlay controller
// (the real one needs a core's overlay file; the end-to-end test runs it) and for the binding
// model's two members the panel reads. The stand-ins record their calls.
#include "kitfixture.h"
#include "shellfixture.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QGuiApplication>
#include <QTest>

namespace {

// The overlay controller: the members the panel uses, and the game core client's members it reads.
const QByteArray kHost = R"(import QtQml
QtObject {
    property string gameId: "igspc.test-game"
    property string error: ""
    property bool bindingsOpen: true
    property var calls: []
    property QtObject gameCore: QtObject {
        property string state: "Running"
        property bool active: true
        property bool stopRequested: false
        property bool forceStopAvailable: false
        property var calls: []
        function openTools(game) { calls = calls.concat(["openTools:" + game]); return false }
        function leaveTools() { calls = calls.concat(["leaveTools"]) }
        function setFullscreen(on) { calls = calls.concat(["setFullscreen:" + on]) }
    }
    function openBindings() { calls = calls.concat(["openBindings"]); return bindingsOpen }
    function close() { calls = calls.concat(["close"]) }
    function stopGame() { calls = calls.concat(["stopGame"]) }
})";

// The binding model as far as the overlay's binding page reads and calls it without rows.
const QByteArray kBindings = R"(import QtQml
QtObject {
    property bool dirty: false
    property int cancelled: 0
    property bool available: true
    property bool busy: false
    property bool realCore: false
    property string group: "p1"
    property var bindingGroups: [{ id: "p1", name: "Player 1" }]
    property string title: "Test game"
    signal changed()
    signal saveFinished()
    signal editorClosed()
    signal regionalCopyFinished()
    signal liveStateChanged()
    signal observationChanged()
    signal bindingCaptured()
    function cancelLearning() { cancelled += 1 }
    function setEditorFocus(focused) {}
    function discard() { dirty = false }
})";

const QByteArray kPanel = "import QtQuick\nimport Orvanel\nGameOverlay {}";

QStringList calls(QObject *object)
{
    return plain(object->property("calls")).toStringList();
}

} // namespace

class tst_GameOverlay : public QObject
{
    Q_OBJECT
public:
    // Qt Test calls initMain before it constructs the application object, so the kit's setup runs
    // before any application or window state exists.
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void closeOnHomeIsDeferred();
    void pagesAndBack();
    void failedBindingsKeepHome();
    void tooSmallKeepsUnsavedBindings();
    void quitButton_data();
    void quitButton();
    void homeButtons_data();
    void homeButtons();
    void teardownLeavesTools_data();
    void teardownLeavesTools();
    void interfaceFont();
    void screenshot_data();
    void screenshot();

private:
    // The panel in a window of the game window's size, sized by the host's rule for `page`.
    QQuickItem *load(QSize viewport = QSize(640, 480));
    // Sets the viewport the panel lays itself out against and the item's own size to the same
    // value. screenshot sets the two viewport properties separately because there the host's panel
    // is smaller than the game window.
    void resize(QSize viewport);
    // Finds an item by object name under the panel. Tests compare the result with nullptr for
    // items such as the notice, which exists only in some states.
    QQuickItem *named(const char *name) const { return itemByName(m_panel, QLatin1String(name)); }

    std::unique_ptr<KitFixture> m_kit;
    QObject *m_host = nullptr;
    QObject *m_bindings = nullptr;
    // load sets this, and it stays null if the created object is not an item.
    QQuickItem *m_panel = nullptr;
};

void tst_GameOverlay::initTestCase()
{
    // Not the interface's family, so that a control taking the window's default shows.
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Serif")));
}

void tst_GameOverlay::init()
{
    m_kit = std::make_unique<KitFixture>();
    m_host = m_kit->publish(QStringLiteral("overlayHost"), kHost);
    m_bindings = m_kit->publish(QStringLiteral("inputBindingModel"), kBindings);
}

void tst_GameOverlay::cleanup()
{
    // Cleared before the fixture is reset, so no later test can reach a panel from a destroyed
    // scene.
    m_panel = nullptr;
    m_kit.reset();
}

QQuickItem *tst_GameOverlay::load(QSize viewport)
{
    // If create returns nothing or a non-item, load returns null and the caller's QVERIFY fails.
    // resize only runs on a real item.
    m_panel = qobject_cast<QQuickItem *>(m_kit->create(kPanel, viewport));
    if (m_panel)
        resize(viewport);
    return m_panel;
}

void tst_GameOverlay::resize(QSize viewport)
{
    m_panel->setProperty("viewportWidth", viewport.width());
    m_panel->setProperty("viewportHeight", viewport.height());
    m_panel->setSize(viewport);
}

// The rows test the size thresholds. Under 900 wide or 600 high the panel is compact: 900x600 is
// not, 899x600 and 900x599 are. Under 480 wide or 320 high it is too small: 480x320 is not,
// 479x320 and 480x319 are.
void tst_GameOverlay::layout_data()
{
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("tooSmall");
    QTest::addColumn<int>("radius");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("mark");
    QTest::newRow("900x600 on audio") << QSize(900, 600) << "audio" << false << false << false << 10 << "Game volume" << false;
    QTest::newRow("899x600 on audio") << QSize(899, 600) << "audio" << false << true << false << 0 << "Game volume" << false;
    // This row is compact but on home, and it keeps radius 10. The compact rows on sub-pages get
    // radius 0, squared over the game window.
    QTest::newRow("900x599 on home") << QSize(900, 599) << "home" << false << true << false << 10 << "Orvanel" << false;
    // The unsaved mark needs both the binding page and a dirty model. The last row is dirty on
    // home and shows no mark; the 480x319 row is on the binding page but clean.
    QTest::newRow("480x320 on input, unsaved") << QSize(480, 320) << "input" << true << true << false << 0
                                               << "Operation bindings" << true;
    QTest::newRow("479x320 on display") << QSize(479, 320) << "display" << false << true << true << 0 << "Window settings" << false;
    QTest::newRow("480x319 on input, saved") << QSize(480, 319) << "input" << false << true << true << 0
                                             << "Operation bindings" << false;
    QTest::newRow("home, unsaved bindings") << QSize(1280, 720) << "home" << true << false << false << 10 << "Orvanel" << false;
}

void tst_GameOverlay::layout()
{
    QFETCH(QSize, viewport);
    QFETCH(QString, page);
    QFETCH(bool, dirty);
    QFETCH(bool, compact);
    QFETCH(bool, tooSmall);
    QFETCH(int, radius);
    QFETCH(QString, title);
    QFETCH(bool, mark);

    // Set before load, so the panel's first evaluation already sees the row's state.
    m_bindings->setProperty("dirty", dirty);
    QVERIFY(load(viewport));
    // The page is assigned directly rather than through the home buttons, so neither the host's
    // nor the core's calls are made.
    m_panel->setProperty("page", page);
    QCOMPARE(m_panel->property("compact").toBool(), compact);
    QCOMPARE(m_panel->property("tooSmall").toBool(), tooSmall);
    QCOMPARE(named("overlayPanel")->property("radius").toInt(), radius);
    QCOMPARE(named("overlayTitle")->property("text").toString(), title);
    QCOMPARE(named("overlayUnsavedMark")->isVisible(), mark);
    QCOMPARE(named("overlayBack")->isVisible(), page != QLatin1String("home"));
    QCOMPARE(named("overlayBody")->isVisible(), !tooSmall);
    // The notice is created only when the panel is too small rather than being hidden, so the
    // lookup returns null otherwise.
    QCOMPARE(named("overlayNotice") != nullptr, tooSmall);
    if (mark) {
        // The mark sits 6 px right of the title.
        QQuickItem *titleText = named("overlayTitle");
        QCOMPARE(named("overlayUnsavedMark")->x(), titleText->x() + titleText->width() + 6);
    }
    // Fails the row on any QML warning the fixture did not expect, and prints those warnings.
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

// requestClose does not call the host's close at once. The close arrives on a later turn of the
// event loop, exactly once, and the page stays home.
void tst_GameOverlay::closeOnHomeIsDeferred()
{
    QVERIFY(load());
    QVERIFY(QMetaObject::invokeMethod(m_panel, "requestClose"));
    QCOMPARE(calls(m_host), QStringList());
    QTRY_COMPARE(calls(m_host), QStringList{"close"});
    // A further 50 ms with no second close shows that only one close was queued.
    QTest::qWait(50);
    QCOMPARE(calls(m_host), QStringList{"close"});
    QCOMPARE(m_panel->property("page").toString(), QStringLiteral("home"));

    // Escape that no control takes closes too.
    m_panel->forceActiveFocus();
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_COMPARE(calls(m_host), (QStringList{"close", "close"}));
}

void tst_GameOverlay::pagesAndBack()
{
    QVERIFY(load(QSize(1280, 720)));
    QObject *core = m_host->property("gameCore").value<QObject *>();
    // Emitting clicked directly skips the mouse and the enabled check. The default core state,
    // Running with no stop request, also enables this button, as homeButtons shows.
    QMetaObject::invokeMethod(named("overlayOpenAudio"), "clicked");
    QCOMPARE(m_panel->property("page").toString(), QStringLiteral("audio"));
    // The tools session opens synchronously with the host's gameId, before the page item is
    // checked.
    QCOMPARE(calls(core), QStringList{"openTools:igspc.test-game"});
    QQuickItem *tools = m_panel->property("pageItem").value<QQuickItem *>();
    QVERIFY(tools && tools->objectName() == QLatin1String("gameToolsPage"));
    QCOMPARE(tools->property("settingsSection").toString(), QStringLiteral("audio"));
    QVERIFY(tools->property("overlayMode").toBool());

    // Back leaves through the tools page, and the page changes on a later turn.
    QMetaObject::invokeMethod(named("overlayBack"), "clicked");
    QCOMPARE(m_panel->property("page").toString(), QStringLiteral("audio"));
    QTRY_COMPARE(m_panel->property("page").toString(), QStringLiteral("home"));
    QVERIFY(!named("overlayBack")->isVisible());
    // Going back never touches the host. teardownLeavesTools shows that, after leaving this way,
    // teardown has no tools session left to end.
    QCOMPARE(calls(m_host), QStringList());

    // The binding page: the host prepares the model first; Escape on it closes the overlay.
    QMetaObject::invokeMethod(named("overlayOpenBindings"), "clicked");
    // The host's openBindings is called before the page switches, and its return value decides
    // whether the switch happens. failedBindingsKeepHome covers the false case.
    QCOMPARE(calls(m_host), QStringList{"openBindings"});
    QCOMPARE(m_panel->property("page").toString(), QStringLiteral("input"));
    QQuickItem *bindings = m_panel->property("pageItem").value<QQuickItem *>();
    QVERIFY(bindings->property("overlayMode").toBool());
    QCOMPARE(bindings->property("gameId").toString(), QStringLiteral("igspc.test-game"));
    QQuickItem *editor = qvariant_cast<QQuickItem *>(bindings->property("editor"));
    // Focus reaches the editor on a later turn, so the test waits for it.
    QTRY_VERIFY(editor->hasActiveFocus());
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    // With a clean model, Escape on the binding page closes the overlay and the page stays input.
    QTRY_COMPARE(calls(m_host), (QStringList{"openBindings", "close"}));
    QCOMPARE(m_panel->property("page").toString(), QStringLiteral("input"));
}

// When the host's openBindings returns false, the panel stays on home and shows the host's error
// text.
void tst_GameOverlay::failedBindingsKeepHome()
{
    m_host->setProperty("bindingsOpen", false);
    QVERIFY(load());
    m_host->setProperty("error", QStringLiteral("<b>The input editor is busy; try again shortly.</b>"));
    QMetaObject::invokeMethod(named("overlayOpenBindings"), "clicked");
    QCOMPARE(m_panel->property("page").toString(), QStringLiteral("home"));
    QQuickItem *error = named("overlayError");
    QVERIFY(error->isVisible());
    QCOMPARE(error->property("text").toString(), QStringLiteral("<b>The input editor is busy; try again shortly.</b>"));
    // The error is shown as plain text, so markup in the host's message appears literally.
    QCOMPARE(error->property("textFormat").toInt(), int(Qt::PlainText));
}

// Shrinking to 320x240 while the bindings are unsaved cancels learning once and shows a notice.
// While the notice stands, close and back do nothing, but fullscreen still reaches the core.
void tst_GameOverlay::tooSmallKeepsUnsavedBindings()
{
    QVERIFY(load());
    QObject *core = m_host->property("gameCore").value<QObject *>();
    m_panel->setProperty("page", "input");
    QQuickItem *bindings = m_panel->property("pageItem").value<QQuickItem *>();
    QVERIFY(bindings);
    m_bindings->setProperty("dirty", true);

    resize(QSize(320, 240));
    // The count is checked again after the window grows and is still 1. Entering the too-small
    // state cancels learning; leaving it does not.
    QCOMPARE(m_bindings->property("cancelled").toInt(), 1);
    QQuickItem *notice = named("overlayNoticeText");
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(notice->property("text").toString(), QStringLiteral("Enlarge the window to save or discard your changes."));
    // The call itself succeeds. The refusal shows only as an empty host call list after the wait
    // below.
    QVERIFY(QMetaObject::invokeMethod(m_panel, "requestClose"));
    QMetaObject::invokeMethod(named("overlayBack"), "clicked");
    QTest::qWait(50);
    QCOMPARE(calls(m_host), QStringList());
    QCOMPARE(m_panel->property("page").toString(), QStringLiteral("input"));
    QMetaObject::invokeMethod(named("overlayFullscreen"), "clicked");
    // The fullscreen button goes straight to the core and works even while the notice hides the
    // body.
    QCOMPARE(calls(core), QStringList{"setFullscreen:true"});

    // Saved meanwhile, the notice says the other text.
    m_bindings->setProperty("dirty", false);
    // The same notice item changes its text as soon as dirty changes.
    QCOMPARE(notice->property("text").toString(), QStringLiteral("Enlarge the game window to edit settings comfortably."));
    // Made dirty again, so the close request below meets unsaved changes.
    m_bindings->setProperty("dirty", true);

    // Back in a larger window: the same page, which takes the focus again on a later turn.
    QQuickItem *editor = qvariant_cast<QQuickItem *>(bindings->property("editor"));
    // The panel takes the focus first, so the editor can be seen taking it back.
    m_panel->forceActiveFocus();
    resize(QSize(640, 480));
    // The page item is the same object as before shrinking, so the binding page's state survives
    // the too-small interval.
    QCOMPARE(m_panel->property("pageItem").value<QQuickItem *>(), bindings);
    QVERIFY(!editor->hasActiveFocus());
    QTRY_VERIFY(editor->hasActiveFocus());
    QVERIFY(!named("overlayNotice"));
    QCOMPARE(m_bindings->property("cancelled").toInt(), 1);
    // The unsaved bindings are asked about before the overlay closes.
    QVERIFY(QMetaObject::invokeMethod(m_panel, "requestClose"));
    QTest::qWait(50);
    QCOMPARE(calls(m_host), QStringList());
    // With unsaved changes, requestClose opens the binding page's confirmation instead of calling
    // the host.
    QVERIFY(bindings->property("confirmationVisible").toBool());
    // Choosing discard lets the deferred close go through.
    QMetaObject::invokeMethod(bindings, "resolvePreview", Q_ARG(QVariant, QStringLiteral("discard")));
    QTRY_COMPARE(calls(m_host), QStringList{"close"});
}

// The stop button follows the core's flags. It reads Quit normally and becomes a disabled
// "Quitting…" once a stop is requested. It turns into Kill in the danger colour when a forced stop
// is also available, and it is disabled whenever the core is not active.
void tst_GameOverlay::quitButton_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("stopRequested");
    QTest::addColumn<bool>("forceStopAvailable");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("colour");
    QTest::newRow("quit") << true << false << false << "Quit" << true << "quitButton";
    QTest::newRow("quitting") << true << true << false << "Quitting…" << false << "quitButton";
    QTest::newRow("kill") << true << true << true << "Kill" << true << "dangerHover";
    QTest::newRow("not active") << false << false << false << "Quit" << false << "quitButton";
}

void tst_GameOverlay::quitButton()
{
    QFETCH(bool, active);
    QFETCH(bool, stopRequested);
    QFETCH(bool, forceStopAvailable);
    QFETCH(QString, label);
    QFETCH(bool, enabled);
    QFETCH(QString, colour);

    QObject *core = m_host->property("gameCore").value<QObject *>();
    core->setProperty("active", active);
    core->setProperty("stopRequested", stopRequested);
    core->setProperty("forceStopAvailable", forceStopAvailable);
    QVERIFY(load());
    QQuickItem *button = named("overlayStop");
    QCOMPARE(button->property("text").toString(), label);
    QCOMPARE(button->isEnabled(), enabled);
    QCOMPARE(button->property("forceReady").toBool(), forceStopAvailable);
    QCOMPARE(button->property("stopping").toBool(), stopRequested);
    // The colour column holds a theme colour name, looked up on the fixture's Theme singleton
    // rather than hard-coded.
    const QColor expected = themeColor(m_kit->singleton("Theme"), colour.toLatin1());
    QCOMPARE(colorOf(button->property("background").value<QObject *>(), "color"), expected);
    if (enabled) {
        // This is a real mouse click inside the button, and it is sent only for enabled rows. The
        // expectation is that the host's stopGame is recorded, whatever the label says.
        QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, 19)).toPoint());
        QCOMPARE(calls(m_host), QStringList{"stopGame"});
    }
}

// The bindings button needs the Running state, whether or not a stop is requested. The audio and
// display buttons need no stop request, and Starting still enables them.
void tst_GameOverlay::homeButtons_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("stopRequested");
    QTest::addColumn<bool>("bindings");
    QTest::addColumn<bool>("tools");
    QTest::newRow("running") << "Running" << false << true << true;
    QTest::newRow("starting") << "Starting" << false << false << true;
    QTest::newRow("stopping") << "Stopping" << true << false << false;
    // A stop request on a running game disables only the tools pages.
    QTest::newRow("running, stop requested") << "Running" << true << true << false;
}

void tst_GameOverlay::homeButtons()
{
    QFETCH(QString, state);
    QFETCH(bool, stopRequested);
    QFETCH(bool, bindings);
    QFETCH(bool, tools);

    QObject *core = m_host->property("gameCore").value<QObject *>();
    core->setProperty("state", state);
    core->setProperty("stopRequested", stopRequested);
    QVERIFY(load());
    QCOMPARE(named("overlayOpenBindings")->isEnabled(), bindings);
    QCOMPARE(named("overlayOpenAudio")->isEnabled(), tools);
    QCOMPARE(named("overlayOpenDisplay")->isEnabled(), tools);
}

// leaveTools is expected only where a tools page was opened and not left through back. The binding
// page never opens a tools session.
void tst_GameOverlay::teardownLeavesTools_data()
{
    QTest::addColumn<QString>("button"); // empty: the home page
    QTest::addColumn<bool>("back");      // the page is left through its back button first
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("home page") << "" << false << QStringList();
    QTest::newRow("game volume") << "overlayOpenAudio" << false << QStringList{"openTools:igspc.test-game", "leaveTools"};
    QTest::newRow("window settings") << "overlayOpenDisplay" << false
                                     << QStringList{"openTools:igspc.test-game", "leaveTools"};
    QTest::newRow("game volume, left") << "overlayOpenAudio" << true << QStringList{"openTools:igspc.test-game"};
    QTest::newRow("binding page") << "overlayOpenBindings" << false << QStringList();
}

// The host tears the scene down: a tools session the panel asked for and never left ends, once.
void tst_GameOverlay::teardownLeavesTools()
{
    QFETCH(QString, button);
    QFETCH(bool, back);
    QFETCH(QStringList, expected);
    QVERIFY(load(QSize(1280, 720)));
    QObject *core = m_host->property("gameCore").value<QObject *>();
    if (!button.isEmpty())
        QMetaObject::invokeMethod(named(button.toLatin1().constData()), "clicked");
    if (back) {
        QMetaObject::invokeMethod(named("overlayBack"), "clicked");
        QTRY_COMPARE(m_panel->property("page").toString(), QStringLiteral("home"));
    }
    // teardown is invoked twice, and the unchanged list after the second call shows the session
    // ends only once.
    QVERIFY(QMetaObject::invokeMethod(m_panel, "teardown"));
    QCOMPARE(calls(core), expected);
    QVERIFY(QMetaObject::invokeMethod(m_panel, "teardown"));
    QCOMPARE(calls(core), expected);
}

// The scene's window is not the main window: its controls still take the interface's family.
void tst_GameOverlay::interfaceFont()
{
    QVERIFY(load());
    const QString family = m_kit->singleton("Theme")->property("fontFamily").toString();
    // This checks the test's premise: initTestCase set an application font of another family, so
    // the comparisons below cannot pass by default.
    QVERIFY(QGuiApplication::font().family() != family);
    for (const char *name : {"overlayOpenAudio", "overlayStop", "overlayClose"})
        QCOMPARE(named(name)->property("font").value<QFont>().family(), family);
}

// The panel column is the item's size. On home the host gives it 440x340 inside a 1280x720 game
// window, while the compact and too-small rows fill the whole viewport.
void tst_GameOverlay::screenshot_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QSize>("panel"); // as the host sizes it
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("file");
    QTest::newRow("home, light") << "Silver fox" << "en" << QSize(1280, 720) << QSize(440, 340) << "home"
                                 << "overlay-home-light.png";
    QTest::newRow("home, dark, Chinese") << "Graphite" << "zh_CN" << QSize(1280, 720) << QSize(440, 340) << "home"
                                         << "overlay-home-dark-zh.png";
    QTest::newRow("compact volume, dark") << "Graphite" << "en" << QSize(860, 560) << QSize(860, 560) << "audio"
                                          << "overlay-compact-dark.png";
    QTest::newRow("too small, light, Chinese") << "Silver fox" << "zh_CN" << QSize(460, 300) << QSize(460, 300) << "input"
                                               << "overlay-toosmall-light-zh.png";
}

// The panel as the core gets it; every picture is saved for a person to look at.
void tst_GameOverlay::screenshot()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QSize, viewport);
    QFETCH(QSize, panel);
    QFETCH(QString, page);
    QFETCH(QString, file);
    m_kit->settings().setTheme(scheme);
    QVERIFY(m_kit->translations().setLocale(language));
    // Only the binding-page row is dirty, so the too-small picture shows the unsaved-changes
    // notice text.
    m_bindings->setProperty("dirty", page == QLatin1String("input"));
    QVERIFY(load(panel));
    // load set the viewport to the panel size. Here the game window's real size replaces it, as
    // the host does, without resizing the item.
    m_panel->setProperty("viewportWidth", viewport.width());
    m_panel->setProperty("viewportHeight", viewport.height());
    m_panel->setProperty("page", page);
    QTest::qWait(300); // icons are rasterised asynchronously
    const QImage image = m_kit->window()->grabWindow();
    // If ORVANEL_BINARY_DIR is unset, qgetenv returns an empty value and the folder becomes
    // "/screenshots".
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + QLatin1Char('/') + file));

    QObject *theme = m_kit->singleton("Theme");
    const QColor window = themeColor(theme, "window");
    const auto pixel = [&](int x, int y) { return image.pixelColor(QPoint(x, y)); };
    // Colours match when red, green and blue each differ by at most 2. Alpha is not compared.
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
    };
    // Rounded on home, square over a compact game window.
    QCOMPARE(near(pixel(1, 1), window), page != QLatin1String("home"));
    // A pixel 8 px in at mid-height must be the window colour in every row. On failure, the
    // message prints the colour actually found.
    QVERIFY2(near(pixel(8, panel.height() / 2), window), qPrintable(pixel(8, panel.height() / 2).name()));
    if (page == QLatin1String("home")) {
        QQuickItem *quit = named("overlayStop");
        // Samples 6 px into the quit button at half its height, mapped to scene coordinates, so
        // the picture must show the quit button's theme colour there.
        const QPointF at = quit->mapToScene(QPointF(6, quit->height() / 2));
        QVERIFY(near(pixel(int(at.x()), int(at.y())), themeColor(theme, "quitButton")));
    }
    // The notice must appear only in the input row, which is the one sized below the too-small
    // threshold.
    QCOMPARE(named("overlayNotice") != nullptr, page == QLatin1String("input"));
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

// QTEST_MAIN calls initMain, then builds the application and runs each private slot with init and
// cleanup around it.
QTEST_MAIN(tst_GameOverlay)
#include "tst_gameoverlay.moc"
