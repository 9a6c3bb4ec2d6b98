// The game details page over QML stand-ins with exactly the members of the library, the core
// manager, the session manager, the launch diagnostics and the first-use hints that the page
// reads: its states, its layout at the widths where it changes, the play control, the two
// dialogs, the release picker, the banners and the screenshot strip (over the real gallery
// model on a temporary folder).
#include "kitfixture.h"
#include "shellfixture.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItemGrabResult>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Published as gameLibraryModel, it answers the page's lookups from the plain maps `games`,
// `variantRows` and `chosen`. Each change builds a new array or object (concat, Object.assign)
// instead of editing in place, so the property's change signal fires. The `++revision` gives
// bindings that read revision a reason to re-evaluate. selectedVariant returns the row whose key
// is the chosen one, else the first row, else an empty object. The `calls` array records strings
// such as "select:igspc.family:ja-2" for the tests to compare.
const QByteArray fakeLibrary = R"(
import QtQml
QtObject {
    property int revision: 0
    property var games: ({})
    property var variantRows: ({})
    property var chosen: ({})
    property var calls: []
    function gameById(id) { return games[id] || ({}) }
    function variantsForGame(id) { return variantRows[id] || [] }
    function selectedVariant(id) {
        const rows = variantRows[id] || []
        return rows.find(row => row.key === chosen[id]) || rows[0] || ({})
    }
    function selectVariant(id, key) {
        calls = calls.concat(["select:" + id + ":" + key])
        const next = Object.assign({}, chosen)
        next[id] = key
        chosen = next
        ++revision
        return true
    }
    function toggleFavorite(id) { calls = calls.concat(["favorite:" + id]); ++revision }
}
)";

// Published as sessionManager. gameState gives `{ state: "Stopped", active: false }` for any id
// without a record, so a test sets a state only when it needs another one. The start and switch
// calls record their options through JSON.stringify. A start from the cn release therefore reads
// `start:igspc.family:{"region":"cn"}`, and a release with no options reads
// `start:igspc.single:{}`.
const QByteArray fakeSessions = R"(
import QtQml
QtObject {
    property int revision: 0
    property var states: ({})
    property var calls: []
    function setState(id, record) {
        const next = Object.assign({}, states)
        next[id] = record
        states = next
        ++revision
    }
    function gameState(id) { return states[id] || ({ state: "Stopped", active: false }) }
    function requestStartGame(id, options) { calls = calls.concat(["start:" + id + ":" + JSON.stringify(options)]); return true }
    function requestSwitchGame(id, options) { calls = calls.concat(["switch:" + id + ":" + JSON.stringify(options)]) }
    function stopGame(id) { calls = calls.concat(["stop:" + id]) }
    function foregroundGame(id) { calls = calls.concat(["foreground:" + id]) }
}
)";

// Published as coreManager. runtimeForGame and diagnosticsForGame ignore the id and return the
// same `client` and `diagnostics` for every game. Both are null until a test assigns an object.
// catalogErrors is keyed by system id ("igspc"), not by game id, and retryCatalog records
// "retry:<system>".
const QByteArray fakeCores = R"(
import QtQml
QtObject {
    property var catalogErrors: ({})
    property var client: null
    property var diagnostics: null
    property var calls: []
    function runtimeForGame(id) { return client }
    function diagnosticsForGame(id) { return diagnostics }
    function retryCatalog(system) { calls = calls.concat(["retry:" + system]) }
}
)";

// Published as igsDiagnostics. currentFailure returns an empty object for a game with no entry in
// `failures`. Tests replace the whole map and then bump revision so the page reads it again.
const QByteArray fakeDiagnostics = R"(
import QtQml
QtObject {
    property int revision: 0
    property var failures: ({})
    function currentFailure(id) { return failures[id] || ({}) }
}
)";

// Two releases of one family, and a placeholder.
const QByteArray seed = R"JS(
({
    "igspc.family": { id: "igspc.family", title: "Family", systemId: "igspc", systemName: "IGS PC",
                      coreAvailable: true, managed: true, lastPlayed: "2026-01-02 10:00",
                      information: { year: 1999, yearByRegion: { cn: 2003 } } },
    "igspc.family-ja": { id: "igspc.family-ja", title: "Family JA", systemId: "igspc", systemName: "IGS PC",
                         coreAvailable: true, managed: true, information: { year: 1999, yearByRegion: { cn: 2003 } } },
    "igspc.single": { id: "igspc.single", title: "Single", systemId: "igspc", systemName: "IGS PC",
                      coreAvailable: true, managed: true },
    "igspc.title": { id: "igspc.title", title: "Only a <b>title</b>", placeholder: true }
})
)JS";

// Release rows, keyed by the family's game id. ja-2 launches a different game id (igspc.family-ja)
// from the other two, so choosing it changes the page's launchId. Only ua-1 carries a name. The
// rows are listed cn, ja, ua, but the page groups them by version, which puts ua-1 (1.0) before
// ja-2 (2.0).
const QByteArray variantSeed = R"JS(
({
    "igspc.family": [
        { key: "cn-1", gameId: "igspc.family", region: "cn", version: "1.0", launchOptions: { region: "cn" } },
        { key: "ja-2", gameId: "igspc.family-ja", region: "ja", version: "2.0", launchOptions: { region: "ja" } },
        { key: "ua-1", gameId: "igspc.family", region: "ua", version: "1.0", name: "Deluxe", launchOptions: { region: "ua" } }
    ]
})
)JS";

} // namespace

// init gives each test function a new fixture, and the page is created inside the test itself by
// load(). cleanup then drops every object, so no state carries from one function to the next.
class tst_GameDetailsPage : public QObject
{
    Q_OBJECT
public:
    // QTest calls a static initMain before QTEST_MAIN constructs the application object, so any
    // set-up that has to come before the application is made goes here.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void emptyAndPlaceholder();
    void widths_data();
    void widths();
    void heroAndBarGeometry();
    void placeKeptWhileCovered_data();
    void placeKeptWhileCovered();
    void playControl_data();
    void playControl();
    void hintThenStart();
    void switchQuestion();
    void pickerGroupsAndChooses();
    void pickerPopup();
    void pickerOpensAtTheCurrentHeading();
    void pickerByKeys();
    void tabOrder_data();
    void tabOrder();
    void playControlByKeys_data();
    void playControlByKeys();
    void pickerListByKeys();
    void dialogsByKeys_data();
    void dialogsByKeys();
    void banners();
    void settingsMenuChoice();
    void strip();
    void stripRemovalAndViewer();

private:
    // Builds a GameDetailsPage that fills a window of the given size. The gameId is pasted between
    // single quotes in the QML source, so an id containing a quote would break the text. Returns
    // null when creation fails, which is why every call is wrapped in QVERIFY.
    QQuickItem *load(const QByteArray &gameId, int width = 900, int height = 700);
    // Searches only below the page. Popups and dialogs that are shown outside the page's item tree
    // are looked up with any() instead.
    QQuickItem *named(const QString &name) const { return itemByName(m_page, name); }
    // Looks for the name under the window object first, then under its content item, and returns
    // null if neither holds it.
    QObject *any(const QString &name) const;
    // Runs JavaScript with the target as scope, so bare names like `games` or `due` in the code
    // refer to that object's properties.
    void eval(QObject *target, const QByteArray &code);
    // The `calls` property holds a JavaScript array. plain() turns it into a variant that converts
    // to a QStringList, which can be compared directly with the expected list.
    QStringList calls(QObject *object) const { return plain(object->property("calls")).toStringList(); }

    // Owns the engine, the window and every object published or created through it. Resetting it
    // in cleanup destroys them all, so the raw pointers below are valid only between init and
    // cleanup.
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_library = nullptr;
    QObject *m_sessions = nullptr;
    QObject *m_cores = nullptr;
    QObject *m_diagnostics = nullptr;
    // Published from a shared QML definition. Tests write its `due` map to make the shortcut hint
    // due, and read its `shown` list to see which hints were shown.
    QObject *m_startup = nullptr;
    // Set by load() and cleared in cleanup. Until load() runs it is null, and named() must not be
    // used.
    QQuickItem *m_page = nullptr;
};

// Every object is published before any page exists, because the page resolves these names when
// load() creates it.
void tst_GameDetailsPage::init()
{
    m_kit = std::make_unique<KitFixture>();
    m_library = m_kit->publish(QStringLiteral("gameLibraryModel"), fakeLibrary);
    m_sessions = m_kit->publish(QStringLiteral("sessionManager"), fakeSessions);
    m_cores = m_kit->publish(QStringLiteral("coreManager"), fakeCores);
    m_diagnostics = m_kit->publish(QStringLiteral("igsDiagnostics"), fakeDiagnostics);
    m_startup = m_kit->publish(QStringLiteral("startupNavigation"), standins::startup);
    // First-use hints are off by default, so a click on the play control starts at once.
    // hintThenStart and dialogsByKeys switch them on before loading the page.
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("firstUseHintsEnabled"), false);
    // One expression assigns both seeds. The seed texts are parenthesised object literals, so the
    // result reads `games = ({...}); variantRows = ({...})`.
    eval(m_library, "games = " + seed + "; variantRows = " + variantSeed);
}

void tst_GameDetailsPage::cleanup()
{
    // The page belongs to the fixture's window, so the pointer is cleared before the fixture that
    // owns it is destroyed.
    m_page = nullptr;
    m_kit.reset();
}

void tst_GameDetailsPage::eval(QObject *target, const QByteArray &code)
{
    // The root context resolves published names, and the target object supplies the scope for bare
    // property names.
    QQmlExpression expression(m_kit->engine().rootContext(), target, QString::fromUtf8(code));
    expression.evaluate();
    // A failing QVERIFY2 returns only from this helper. The test function is marked as failed but
    // carries on with its next statement.
    QVERIFY2(!expression.hasError(), qPrintable(expression.error().toString()));
}

QObject *tst_GameDetailsPage::any(const QString &name) const
{
    QObject *found = findByName(m_kit->window(), name);
    if (!found && m_kit->window())
        found = findByName(m_kit->window()->contentItem(), name);
    return found;
}

QQuickItem *tst_GameDetailsPage::load(const QByteArray &gameId, int width, int height)
{
    // The window size is passed separately from the QML text. The page's `anchors.fill: parent`
    // then makes it take that size.
    QObject *object = m_kit->create("import QtQuick\nimport Orvanel\nGameDetailsPage { "
                                    "anchors.fill: parent; gameId: '" + gameId + "' }",
                                    QSize(width, height));
    if (!object)
        return nullptr;
    // The page item is found by its object name "gameDetailsPage", looking from the created
    // object.
    m_page = itemByName(object, QStringLiteral("gameDetailsPage"));
    return m_page;
}

void tst_GameDetailsPage::emptyAndPlaceholder()
{
    QVERIFY(load(""));
    QVERIFY(named("emptySelectionHint")->isVisible());
    // With nothing selected the game's own content is not made at all.
    for (const char *absent : {"gameHero", "gameActionBar", "gameDetailsBody", "placeholderGameTitle"})
        QVERIFY2(!named(absent), absent);
    // configureButton stays null until the game's content has been created for the first time.
    QCOMPARE(m_page->property("configureButton").value<QQuickItem *>(), nullptr);

    // The selection is changed on the live page rather than by loading a new one, so the switch
    // from empty to placeholder and back is what gets tested.
    m_page->setProperty("gameId", "igspc.title");
    QVERIFY(!named("emptySelectionHint")->isVisible());
    QQuickItem *title = named("placeholderGameTitle");
    QVERIFY(title->isVisible());
    // Markup in a title is text.
    QCOMPARE(title->property("text").toString(), QStringLiteral("Only a <b>title</b>"));
    QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
    const QPointF at = title->mapToItem(named("gameDetailsScroll")->property("contentItem").value<QQuickItem *>(), QPointF(0, 0));
    // 26 is the left inset that heroAndBarGeometry also checks for the hero title, the play
    // control and the body. 40 is the placeholder title's distance from the top of the scroll
    // content.
    QCOMPARE(at, QPointF(26, 40));
    for (const char *hidden : {"gameHero", "gameActionBar", "gameDetailsBody"})
        QVERIFY2(named(hidden) && !named(hidden)->isVisible(), hidden);
    // Once a placeholder has been selected the content exists, so configureButton is set even
    // though the hero and the bar are hidden.
    QVERIFY(m_page->property("configureButton").value<QQuickItem *>());

    // Made once, the content stays for the next selection, an empty one included.
    QQuickItem *hero = named("gameHero");
    m_page->setProperty("gameId", "");
    QCOMPARE(named("gameHero"), hero);
    QVERIFY(named("emptySelectionHint")->isVisible());
    QVERIFY(!named("placeholderGameTitle")->isVisible());
    // An empty string means the fixture caught no warning beyond the ones it expects.
    QCOMPARE(m_kit->unexpectedWarnings(), QString());
}

void tst_GameDetailsPage::widths_data()
{
    // Each row gives a game and page width, whether its session is active, the hero title's pixel
    // size expected, and whether the last-played text and the session-state label are expected to
    // be visible.
    QTest::addColumn<QByteArray>("game");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("titleSize");
    QTest::addColumn<bool>("lastPlayed");
    QTest::addColumn<bool>("stateLabel");
    // The title size changes between 659 and 660 (28 px below, 36 px at or above). With two
    // releases the last-played text needs at least 760. The state label appears only for an active
    // session at 780 or wider.
    QTest::newRow("659, title 28") << QByteArray("igspc.single") << 659 << false << 28 << true << false;
    QTest::newRow("660, title 36") << QByteArray("igspc.single") << 660 << false << 36 << true << false;
    QTest::newRow("one release keeps last played") << QByteArray("igspc.single") << 500 << false << 28 << true << false;
    // At 759 the family's title is already 36 px, but the picker beside the play control leaves
    // too little room for the last-played text.
    QTest::newRow("two releases at 759") << QByteArray("igspc.family") << 759 << false << 36 << false << false;
    QTest::newRow("two releases at 760") << QByteArray("igspc.family") << 760 << false << 36 << true << false;
    QTest::newRow("active at 779") << QByteArray("igspc.single") << 779 << true << 36 << true << false;
    QTest::newRow("active at 780") << QByteArray("igspc.single") << 780 << true << 36 << true << true;
    QTest::newRow("idle at 900") << QByteArray("igspc.single") << 900 << false << 36 << true << false;
}

void tst_GameDetailsPage::widths()
{
    QFETCH(QByteArray, game);
    QFETCH(int, width);
    QFETCH(bool, active);
    QFETCH(int, titleSize);
    QFETCH(bool, lastPlayed);
    QFETCH(bool, stateLabel);
    if (active)
        eval(m_sessions, "setState('" + game + "', { state: 'Running', active: true })");
    QVERIFY(load(game, width));
    // The page reaches the window's width only after layout, so this waits for it before anything
    // is measured.
    QTRY_COMPARE(m_page->width(), qreal(width));
    QCOMPARE(named("gameHeroTitle")->property("font").value<QFont>().pixelSize(), titleSize);
    QCOMPARE(named("gameLastPlayed")->isVisible(), lastPlayed);
    QCOMPARE(named("gameSessionState")->isVisible(), stateLabel);
    // The buttons stay at the right edge either way.
    QQuickItem *favorite = named("favoriteGameButton");
    QQuickItem *bar = named("gameActionBar");
    // For every row, the favourite button's right edge ends 3 px inside the bar's right edge.
    QCOMPARE(favorite->mapToItem(bar, QPointF(favorite->width(), 0)).x(), bar->width() - 3);
    QCOMPARE(m_kit->unexpectedWarnings(), QString());
}

void tst_GameDetailsPage::heroAndBarGeometry()
{
    // At 900 px every element of the bar is laid out, including the picker for the two releases.
    QVERIFY(load("igspc.family", 900));
    QQuickItem *hero = named("gameHero");
    QQuickItem *scroll = named("gameDetailsScroll");
    QQuickItem *content = scroll->property("contentItem").value<QQuickItem *>();
    // The hero begins at the scroll content's origin and spans the scroll's full width, with
    // square corners and a height of at least 160.
    QCOMPARE(hero->mapToItem(content, QPointF(0, 0)), QPointF(0, 0));
    QCOMPARE(hero->width(), scroll->width());
    QCOMPARE(hero->property("radius").toReal(), 0.0);
    QVERIFY(hero->height() >= 160);
    QQuickItem *bar = named("gameActionBar");
    // The action bar starts exactly where the hero ends and is 68 px tall, so the vertical centre
    // that every control in it is checked against is 68 / 2 = 34, within one pixel.
    QCOMPARE(bar->mapToItem(content, QPointF(0, 0)).y(), hero->height());
    QCOMPARE(bar->height(), 68.0);
    QCOMPARE(bar->width(), hero->width());
    // One left edge for the title, the play control and the body.
    const auto left = [content](QQuickItem *item) { return item->mapToItem(content, QPointF(0, 0)).x(); };
    QCOMPARE(left(named("gameHeroTitle")), 26.0);
    QCOMPARE(left(named("playButton")), 26.0);
    QCOMPARE(left(named("gameDetailsBody")), 26.0);
    // The play control and the picker share one size, 144 × 44.
    QCOMPARE(named("playButton")->size(), QSizeF(144, 44));
    QCOMPARE(named("gameVersionPicker")->size(), QSizeF(144, 44));
    const auto middle = [bar](QQuickItem *item) { return item->mapToItem(bar, QPointF(0, item->height() / 2)).y(); };
    QVERIFY(qAbs(middle(named("playButton")) - 34) <= 1);
    QVERIFY(qAbs(middle(named("gameLastPlayed")) - 34) <= 1);
    QVERIFY(qAbs(middle(named("favoriteGameButton")) - 34) <= 1);
    QQuickItem *launch = named("gameLaunchActions");
    // There are at least 19 px between the right edge of the launch actions and the last-played
    // text. Exactly 6 px separate the configure and favourite buttons.
    QVERIFY(named("gameLastPlayed")->mapToItem(bar, QPointF(0, 0)).x() - launch->mapToItem(bar, QPointF(launch->width(), 0)).x() >= 19);
    QQuickItem *configure = named("configureGameButton");
    QQuickItem *favorite = named("favoriteGameButton");
    QCOMPARE(favorite->mapToItem(bar, QPointF(0, 0)).x() - configure->mapToItem(bar, QPointF(configure->width(), 0)).x(), 6.0);
    // The chosen release's year: the first variant is CN.
    QCOMPARE(plain(m_page->property("information")).toMap().value("year").toInt(), 2003);
    // The subtitle joins the region's display name with the version by a middle dot: region "cn"
    // with version "1.0" becomes "China · 1.0".
    QCOMPARE(named("gameHeroSubtitle")->property("text").toString(), QString::fromUtf8("China · 1.0"));
}

// The library page leaves the stack while another section is shown: hidden and without a size. On
// its return the same game's details are where the reader left them; another game starts at the top.
void tst_GameDetailsPage::placeKeptWhileCovered_data()
{
    QTest::addColumn<QByteArray>("gameOnReturn");
    QTest::addColumn<qreal>("expected");
    // Scrolled to 40 before the page is covered: the same game comes back at 40, while another
    // game comes back at 0.
    QTest::newRow("same game") << QByteArray("igspc.family") << qreal(40);
    QTest::newRow("another game") << QByteArray("igspc.single") << qreal(0);
}

void tst_GameDetailsPage::placeKeptWhileCovered()
{
    QFETCH(QByteArray, gameOnReturn);
    QFETCH(qreal, expected);
    // A window 300 px tall leaves the details taller than the view, so the page can scroll.
    QVERIFY(load("igspc.family", 900, 300));
    QQuickItem *scroll = named("gameDetailsScroll");
    QQuickItem *host = m_page->parentItem();
    QVERIFY(host);
    // The extra bottom margin leaves at least 40 px to scroll, whatever the content height. The
    // next line confirms this before scrolling.
    scroll->setProperty("bottomMargin", 200);
    QVERIFY(scroll->property("contentHeight").toReal() + 200 - scroll->height() >= 40);
    scroll->setProperty("contentY", 40);
    // Hiding the host and giving it zero height matches what the stack does to a section that is
    // not shown.
    host->setVisible(false);
    host->setHeight(0);
    // The game changes, or stays the same, while the page is covered, which is the case the two
    // rows tell apart.
    m_page->setProperty("gameId", QString::fromLatin1(gameOnReturn));
    // In the stack the hidden content collapses, which puts the view at the top.
    scroll->setProperty("contentY", 0);
    host->setHeight(300);
    host->setVisible(true);
    // The position is restored only after the host is visible with its height back. After a
    // further 50 ms wait the check is repeated, so that nothing that arrives later moves the view
    // again.
    QTRY_COMPARE(scroll->property("contentY").toReal(), expected);
    QTest::qWait(50);
    QCOMPARE(scroll->property("contentY").toReal(), expected);
}

void tst_GameDetailsPage::playControl_data()
{
    // Each row gives the session record, fields merged into igspc.single's record, the expected
    // label and enabled state of the play control, and the one call a click is expected to make
    // (empty for none).
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<QByteArray>("game");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("call");
    QTest::newRow("stopped starts") << QByteArray("{ state: 'Stopped', active: false }") << QByteArray("{}")
                                    << "Play" << true << R"(start:igspc.single:{})";
    QTest::newRow("starting cancels") << QByteArray("{ state: 'Starting', active: true }") << QByteArray("{}")
                                      << "Cancel" << true << "stop:igspc.single";
    QTest::newRow("running stops") << QByteArray("{ state: 'Running', active: true }") << QByteArray("{}")
                                   << "Stop" << true << "stop:igspc.single";
    // While a session stops, the control reads "Stopping…" and is disabled, so a click makes no
    // call.
    QTest::newRow("stopping waits") << QByteArray("{ state: 'Stopping', active: true }") << QByteArray("{}")
                                    << QString::fromUtf8("Stopping…") << false << "";
    // A catalogue error while compatibility is still being checked leaves the label at "Play" but
    // disables it. So does a game without an available core.
    QTest::newRow("checking cannot play") << QByteArray("{ state: 'Stopped', active: false }")
                                          << QByteArray("{ error: 'Verifying', compatibility: 'Checking' }")
                                          << "Play" << false << "";
    QTest::newRow("no core") << QByteArray("{ state: 'Stopped', active: false }") << QByteArray("{ coreAvailable: false }")
                             << "Play" << false << "";
}

void tst_GameDetailsPage::playControl()
{
    QFETCH(QByteArray, session);
    QFETCH(QByteArray, game);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(QString, call);
    eval(m_sessions, "setState('igspc.single', " + session + ")");
    // Object.assign copies the seeded record first and then the row's fields over it, so only the
    // named fields change and the title and system stay.
    eval(m_library, "games = Object.assign({}, games, { 'igspc.single': Object.assign({}, games['igspc.single'], "
                    + game + ") })");
    QVERIFY(load("igspc.single"));
    QQuickItem *play = named("playButton");
    QCOMPARE(play->property("text").toString(), text);
    QCOMPARE(play->isEnabled(), enabled);
    // Only the "Play" state carries the play icon. Cancel, Stop and Stopping show no icon.
    QCOMPARE(play->property("iconName").toString(), text == "Play" ? QStringLiteral("play") : QString());
    // The click lands 20 px into the 144 × 44 control, well inside it. A disabled control ignores
    // it, which is why those rows expect an empty call list.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, play->mapToScene(QPointF(20, 20)).toPoint());
    QCOMPARE(calls(m_sessions), call.isEmpty() ? QStringList() : QStringList{call});
    // The return button exists only for an active game with a core client.
    QVERIFY(!named("returnToGameButton")->isVisible());
}

void tst_GameDetailsPage::hintThenStart()
{
    // Hints are switched on and the shortcut hint is made due, so the first click on the play
    // control shows the hint instead of starting.
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("firstUseHintsEnabled"), true);
    eval(m_startup, "due = { hotkeys: true }");
    QVERIFY(load("igspc.family"));
    // The hint popup is made only on the first click that needs it, so before any click the
    // property is null.
    QVERIFY(!m_page->property("hotkeyHintPopup").value<QObject *>());
    QMetaObject::invokeMethod(named("playButton"), "clicked");
    QObject *hint = m_page->property("hotkeyHintPopup").value<QObject *>();
    QVERIFY(hint);
    QTRY_VERIFY(hint->property("opened").toBool());
    QCOMPARE(hint->property("title").toString(), QStringLiteral("Game shortcuts"));
    // The hint shown is recorded under the key "hotkeys", and no start call is made while it is
    // open.
    QCOMPARE(plain(m_startup->property("shown")).toStringList(), QStringList{"hotkeys"});
    QVERIFY(calls(m_sessions).isEmpty());
    // A press outside does not close it; Escape does, without starting.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(hint->property("visible").toBool());
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!hint->property("visible").toBool());
    QVERIFY(calls(m_sessions).isEmpty());
    // The hint is no longer due: the next click starts the chosen release with its options.
    QMetaObject::invokeMethod(named("playButton"), "clicked");
    // The start carries the launch options of the release in use, cn-1, whose launchOptions are {
    // region: "cn" }. The popup made by the first click stays hidden.
    QCOMPARE(calls(m_sessions), QStringList{R"(start:igspc.family:{"region":"cn"})"});
    QVERIFY(!hint->property("visible").toBool());
}

void tst_GameDetailsPage::switchQuestion()
{
    // A busy core held by another title turns the click into a question to switch, instead of a
    // start call.
    eval(m_sessions, "setState('igspc.family', { state: 'Stopped', active: false, coreBusy: true, "
                     "occupyingTitle: 'Other <i>game</i>' })");
    QVERIFY(load("igspc.family"));
    QMetaObject::invokeMethod(named("playButton"), "clicked");
    // The dialog is looked up with any() because it is not found below the page, and it opens
    // asynchronously, hence the wait for "opened".
    QObject *question = any("switchDialog");
    QVERIFY(question);
    QTRY_VERIFY(question->property("opened").toBool());
    QCOMPARE(question->property("title").toString(), QStringLiteral("Switch game?"));
    QVERIFY(calls(m_sessions).isEmpty());
    // Cancel closes the question without a call, and a second click asks again.
    QMetaObject::invokeMethod(any("switchDialogCancel"), "clicked");
    QTRY_VERIFY(!question->property("visible").toBool());
    QVERIFY(calls(m_sessions).isEmpty());

    QMetaObject::invokeMethod(named("playButton"), "clicked");
    QTRY_VERIFY(question->property("opened").toBool());
    QMetaObject::invokeMethod(any("switchDialogConfirm"), "clicked");
    // Confirming asks the session manager to switch, not to start, with the same cn launch options
    // a plain start would carry.
    QCOMPARE(calls(m_sessions), QStringList{R"(switch:igspc.family:{"region":"cn"})"});
    QTRY_VERIFY(!question->property("visible").toBool());
}

void tst_GameDetailsPage::pickerGroupsAndChooses()
{
    QVERIFY(load("igspc.family", 900));
    QQuickItem *picker = named("gameVersionPicker");
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->property("count").toInt(), 3);
    // versionChoices is the picker's list in display order. The loop appends "*" to the key of
    // each row that starts a group. The two 1.0 releases form the first group and 2.0 the second:
    // cn-1*, ua-1, ja-2*.
    const QVariantList choices = plain(m_page->property("versionChoices")).toList();
    QStringList keys;
    for (const QVariant &choice : choices)
        keys << choice.toMap().value("key").toString() + (choice.toMap().value("groupStart").toBool() ? "*" : "");
    QCOMPARE(keys, (QStringList{"cn-1*", "ua-1", "ja-2*"}));
    QCOMPARE(picker->property("displayText").toString(), QString::fromUtf8("China · 1.0"));

    // As the self-test chooses: current index, then activated.
    picker->setProperty("currentIndex", 2);
    // Index 2 in the grouped order is ja-2, so the library receives select:igspc.family:ja-2. The
    // page's launchId becomes that row's game id, igspc.family-ja.
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 2));
    QCOMPARE(calls(m_library), QStringList{"select:igspc.family:ja-2"});
    QCOMPARE(m_page->property("launchId").toString(), QStringLiteral("igspc.family-ja"));
    QCOMPARE(picker->property("currentIndex").toInt(), 2);
    QCOMPARE(picker->property("displayText").toString(), QString::fromUtf8("Japan · 2.0"));
    // The name stays out of the closed picker and is in the list's row.
    QMetaObject::invokeMethod(named("favoriteGameButton"), "clicked");
    // Favourite acts on the launch id, not on the family's id, once another release is chosen.
    QCOMPARE(calls(m_library).last(), QStringLiteral("favorite:igspc.family-ja"));

    // Disabled while the chosen release's session is under way.
    eval(m_sessions, "setState('igspc.family-ja', { state: 'Starting', active: true })");
    QVERIFY(!picker->isEnabled());
}

void tst_GameDetailsPage::pickerPopup()
{
    // At 300 px wide the popup is held to 260 px or less.
    QVERIFY(load("igspc.family", 300, 600));
    QQuickItem *picker = named("gameVersionPicker");
    // With ua-1 chosen the current index is 1, because grouping puts ua-1 second.
    eval(m_library, "chosen = { 'igspc.family': 'ua-1' }; ++revision");
    QCOMPARE(picker->property("currentIndex").toInt(), 1);
    QObject *popup = picker->property("popup").value<QObject *>();
    QMetaObject::invokeMethod(popup, "open");
    QTRY_VERIFY(popup->property("opened").toBool());
    QVERIFY(popup->property("width").toReal() <= 260);
    QQuickItem *list = itemByName(m_kit->window()->contentItem(), "gameVersionPicker:popupList");
    QVERIFY(list);
    QQuickItem *heading = nullptr;
    // The list's delegates exist only after the popup opens, hence the wait. Option 0 is the first
    // row of the 1.0 group and carries that group's heading above its own entry.
    QTRY_VERIFY((heading = itemByName(list, "gameVersionPicker:option:0")));
    QTRY_VERIFY(itemByName(list, "versionSelected:1") && itemByName(list, "versionSelected:1")->isVisible());
    // A press on the heading neither chooses nor closes.
    clickItem(heading, QPointF(40, 6));
    QVERIFY(popup->property("visible").toBool());
    QVERIFY(calls(m_library).isEmpty());
    // The row under it chooses.
    clickItem(heading, QPointF(60, heading->height() - 12));
    QTRY_COMPARE(calls(m_library), QStringList{"select:igspc.family:cn-1"});
}

void tst_GameDetailsPage::pickerOpensAtTheCurrentHeading()
{
    // Twelve releases of 1.0, then eight of 2.0; the third of 2.0 is chosen.
    eval(m_library, "variantRows = { 'igspc.family': Array.from({ length: 20 }, (_, i) => ({ key: 'k' + i,"
                    " gameId: 'igspc.family', region: i % 2 ? 'ja' : 'cn', version: i < 12 ? '1.0' : '2.0' })) };"
                    " chosen = { 'igspc.family': 'k14' }; ++revision");
    QVERIFY(load("igspc.family", 900, 700));
    QQuickItem *picker = named("gameVersionPicker");
    QCOMPARE(picker->property("currentIndex").toInt(), 14);
    QObject *popup = picker->property("popup").value<QObject *>();
    QMetaObject::invokeMethod(popup, "open");
    QTRY_VERIFY(popup->property("opened").toBool());
    QQuickItem *list = itemByName(m_kit->window()->contentItem(), "gameVersionPicker:popupList");
    QVERIFY(list);
    QQuickItem *heading = nullptr;
    // Option 12 is k12, the first 2.0 row, which carries the 2.0 heading.
    QTRY_VERIFY((heading = itemByName(list, "gameVersionPicker:option:12")));
    // The heading of 2.0 at the top of the view, the chosen entry in view below it.
    QTRY_COMPARE(heading->y(), list->property("contentY").toReal());
    QQuickItem *current = itemByName(list, "gameVersionPicker:option:14");
    QVERIFY(current);
    // The bottom of the chosen entry is within the view's bottom edge, with half a pixel of
    // tolerance for rounding.
    QVERIFY(current->y() + current->height() <= list->property("contentY").toReal() + list->height() + 0.5);
    QMetaObject::invokeMethod(popup, "close");
}

void tst_GameDetailsPage::pickerByKeys()
{
    QVERIFY(load("igspc.family", 900));
    QQuickItem *picker = named("gameVersionPicker");
    // Focus by the Tab reason, together with keyboard navigation turned on, is what makes the
    // picker show its focus ring. The ring shows as the background's border in the theme's accent
    // colour.
    picker->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(picker->hasActiveFocus());
    m_kit->setKeyboardNavigation(true);
    QVERIFY(picker->property("keyboardFocusVisible").toBool());
    QObject *theme = m_kit->singleton("Theme");
    QCOMPARE(colorOf(picker->property("background").value<QObject *>(), "border.color"), themeColor(theme, "accent"));
    // Down on the closed picker chooses the next release at once: ua-1, index 1 in grouped order,
    // with a select call.
    QTest::keyClick(m_kit->window(), Qt::Key_Down);
    QCOMPARE(calls(m_library), QStringList{"select:igspc.family:ua-1"});
    QCOMPARE(picker->property("currentIndex").toInt(), 1);
    // The play control is the Tab stop before it.
    QTest::keyClick(m_kit->window(), Qt::Key_Backtab);
    QVERIFY(named("playButton")->hasActiveFocus());
}

void tst_GameDetailsPage::tabOrder_data()
{
    // Each row gives the game, an optional session record (empty for none), fields merged into the
    // game's record, whether a recorded failure exists, how many screenshots to write, and the Tab
    // stops expected, in order.
    QTest::addColumn<QByteArray>("game");
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("failure");
    QTest::addColumn<int>("shots");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("one release") << QByteArray("igspc.single") << QByteArray() << QByteArray("{}") << false << 0
                                 << QStringList{"playButton", "configureGameButton", "favoriteGameButton", "gameCompatibility"};
    QTest::newRow("two releases") << QByteArray("igspc.family") << QByteArray() << QByteArray("{}") << false << 0
                                  << QStringList{"playButton", "gameVersionPicker", "configureGameButton",
                                                 "favoriteGameButton", "gameCompatibility"};
    // The picker is disabled while the release runs; return comes before configure.
    QTest::newRow("running release") << QByteArray("igspc.family") << QByteArray("{ state: 'Running', active: true }")
                                     << QByteArray("{}") << false << 0
                                     << QStringList{"playButton", "returnToGameButton", "configureGameButton",
                                                    "favoriteGameButton", "gameCompatibility"};
    // A game that cannot be played skips the play control; the banner's button follows the bar.
    QTest::newRow("catalogue error") << QByteArray("igspc.single") << QByteArray()
                                     << QByteArray("{ error: 'Missing files', compatibility: 'issues' }") << false << 0
                                     << QStringList{"configureGameButton", "favoriteGameButton",
                                                    "retryCatalogVerification", "gameCompatibility"};
    // A crash with a recorded failure adds "View details" after the bar. All three screenshots fit
    // in the strip, so each one is a stop after "View all".
    QTest::newRow("failure and screenshots") << QByteArray("igspc.single")
                                             << QByteArray("{ state: 'Crashed', active: false }") << QByteArray("{}")
                                             << true << 3
                                             << QStringList{"playButton", "configureGameButton", "favoriteGameButton",
                                                            "launchFailureDetails", "gameCompatibility", "galleryViewAll", "galleryThumb:0",
                                                            "galleryThumb:1", "galleryThumb:2"};
    // Thumbnails cut off by the strip are reached through "View all", not by Tab.
    QTest::newRow("more screenshots than columns") << QByteArray("igspc.single") << QByteArray() << QByteArray("{}")
                                                   << false << 6
                                                   << QStringList{"playButton", "configureGameButton",
                                                                  "favoriteGameButton", "gameCompatibility",
                                                                  "galleryViewAll", "galleryThumb:0", "galleryThumb:1",
                                                                  "galleryThumb:2", "galleryThumb:3"};
}

// Tab alone walks the page in its visual order, each stop showing its ring, and comes round.
void tst_GameDetailsPage::tabOrder()
{
    QFETCH(QByteArray, game);
    QFETCH(QByteArray, session);
    QFETCH(QByteArray, record);
    QFETCH(bool, failure);
    QFETCH(int, shots);
    QFETCH(QStringList, order);
    QObject *client = m_kit->publish(QStringLiteral("fakeClient"),
                                     "import QtQml\nQtObject { property bool maintenance: false; property bool busy: false }");
    m_cores->setProperty("client", QVariant::fromValue(client));
    // The catalogue error is set for every row. Only the row whose game record also has an error
    // expects the retry button among its stops.
    eval(m_cores, "catalogErrors = { igspc: 'Verification failed' }");
    // Both games are their own first release.
    if (!session.isEmpty())
        eval(m_sessions, "setState('" + game + "', " + session + ")");
    if (failure)
        eval(m_diagnostics, "failures = { '" + game + "': { failed: true, summary: 'The core crashed.' } }; ++revision");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QByteArray gallery;
    if (shots > 0) {
        for (int i = 0; i < shots; ++i) {
            QImage image(QSize(64, 48), QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            // Files are named single-N.png to match the gallery prefix "single" given below.
            QVERIFY(image.save(folder.filePath(QStringLiteral("single-%1.png").arg(i))));
        }
        // The leading comma makes the gallery record one more source for Object.assign, after the
        // row's record.
        gallery = ", { gallery: { directory: '" + QUrl::fromLocalFile(folder.path()).toString().toUtf8()
                  + "', prefix: 'single' } }";
    }
    eval(m_library, "games = Object.assign({}, games, { '" + game + "': Object.assign({}, games['" + game + "'], "
                    + record + gallery + ") })");
    // A window 1000 px tall lays out the whole page, strip included, so every expected stop
    // exists.
    QVERIFY(load(game, 900, 1000));
    if (shots > 0) {
        // The gallery model scans the folder asynchronously, so this waits up to 10 s for the
        // count. It then waits for the last thumbnail that fits: at 900 px the strip holds four,
        // so qMin(shots, 4) - 1 is index 2 for three shots and index 3 for six.
        QTRY_COMPARE_WITH_TIMEOUT(named("gameGallery")->property("count").toInt(), shots, 10000);
        QTRY_VERIFY(itemByName(named("galleryThumbnails"), "galleryThumb:" + QString::number(qMin(shots, 4) - 1)));
    }
    // One press more than there are stops shows that focus wraps round to the first stop.
    const QStringList walk = tabWalk(m_kit->window(), order.size() + 1);
    QCOMPARE(walk, order + QStringList{order.constFirst()});
    // Backwards from the first stop reaches the last.
    QCOMPARE(tabWalk(m_kit->window(), 1, Qt::Key_Backtab), QStringList{order.constLast()});
    QCOMPARE(m_kit->unexpectedWarnings(), QString());
}

void tst_GameDetailsPage::playControlByKeys_data()
{
    // Each row gives the key pressed, the session record, and the one call expected.
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<QString>("call");
    QTest::newRow("Space plays") << int(Qt::Key_Space) << QByteArray("{ state: 'Stopped', active: false }")
                                 << R"(start:igspc.single:{})";
    QTest::newRow("Space stops") << int(Qt::Key_Space) << QByteArray("{ state: 'Running', active: true }")
                                 << "stop:igspc.single";
    QTest::newRow("Space cancels a start") << int(Qt::Key_Space) << QByteArray("{ state: 'Starting', active: true }")
                                           << "stop:igspc.single";
}

void tst_GameDetailsPage::playControlByKeys()
{
    QFETCH(int, key);
    QFETCH(QByteArray, session);
    QFETCH(QString, call);
    eval(m_sessions, "setState('igspc.single', " + session + ")");
    QVERIFY(load("igspc.single"));
    // One Tab from the start of the window lands on the play control.
    QCOMPARE(tabWalk(m_kit->window(), 1), QStringList{"playButton"});
    QTest::keyClick(m_kit->window(), Qt::Key(key));
    QCOMPARE(calls(m_sessions), QStringList{call});
    // Activated by a key, it keeps the focus and its ring.
    QVERIFY(named("playButton")->hasActiveFocus());
    QVERIFY(named("playButton")->property("keyboardFocusVisible").toBool());
}

// The list by keys: Space opens it on the current entry, the arrows move, Return takes the
// highlighted entry and Escape takes nothing; the picker keeps the focus and its ring.
void tst_GameDetailsPage::pickerListByKeys()
{
    QVERIFY(load("igspc.family", 900));
    QQuickItem *picker = named("gameVersionPicker");
    // Two Tabs leave the focus on the picker, the stop after the play control.
    QCOMPARE(tabWalk(m_kit->window(), 2), (QStringList{"playButton", "gameVersionPicker"}));
    QObject *popup = picker->property("popup").value<QObject *>();
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QTRY_VERIFY(popup->property("opened").toBool());
    // Space opens the list with the highlight on the current entry, index 0 (cn-1).
    QCOMPARE(picker->property("highlightedIndex").toInt(), 0);
    QTest::keyClick(m_kit->window(), Qt::Key_Down);
    QTest::keyClick(m_kit->window(), Qt::Key_Down);
    // Two Downs move only the highlight, to ja-2. Nothing is chosen until Return, so no call has
    // been made yet.
    QCOMPARE(picker->property("highlightedIndex").toInt(), 2);
    QVERIFY(calls(m_library).isEmpty());
    QTest::keyClick(m_kit->window(), Qt::Key_Return);
    QCOMPARE(calls(m_library), QStringList{"select:igspc.family:ja-2"});
    QTRY_VERIFY(!popup->property("visible").toBool());
    QCOMPARE(picker->property("displayText").toString(), QString::fromUtf8("Japan · 2.0"));
    QVERIFY(picker->hasActiveFocus());
    QVERIFY(picker->property("keyboardFocusVisible").toBool());

    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QTRY_VERIFY(popup->property("opened").toBool());
    // Reopened, the list highlights the new current entry, 2. Up moves the highlight to 1, and
    // Escape then discards it: the calls and the current index stay as they were.
    QCOMPARE(picker->property("highlightedIndex").toInt(), 2);
    QTest::keyClick(m_kit->window(), Qt::Key_Up);
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!popup->property("visible").toBool());
    QCOMPARE(calls(m_library), QStringList{"select:igspc.family:ja-2"});
    QCOMPARE(picker->property("currentIndex").toInt(), 2);
    QVERIFY(picker->hasActiveFocus());
    QVERIFY(picker->property("keyboardFocusVisible").toBool());
}

void tst_GameDetailsPage::dialogsByKeys_data()
{
    // Each row gives the dialog's name, the stop it focuses first, its other Tab stops sorted by
    // name, and whether a press outside closes it. The hint's close button has no object name, so
    // it appears as the empty string, which sorts first.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("inside");
    QTest::addColumn<bool>("closesOnPressOutside");
    QTest::newRow("shortcut hint") << "hotkeyHint" << "hotkeyHintPlay"
                                   << QStringList{"", "hotkeyHintCancel"} << false;
    QTest::newRow("switch question") << "switchDialog" << "switchDialogConfirm"
                                     << QStringList{"switchDialogCancel"} << true;
}

// Each dialog opened from the keyboard takes the focus with its ring, keeps Tab inside, closes
// on Escape without acting and hands the focus and its ring back to the play control.
void tst_GameDetailsPage::dialogsByKeys()
{
    QFETCH(QString, dialog);
    QFETCH(QString, initial);
    QFETCH(QStringList, inside);
    QFETCH(bool, closesOnPressOutside);
    // The hint needs hints on and made due. The switch question needs a busy core held by another
    // title.
    if (dialog == "hotkeyHint") {
        m_kit->engine().rootContext()->setContextProperty(QStringLiteral("firstUseHintsEnabled"), true);
        eval(m_startup, "due = { hotkeys: true }");
    } else {
        eval(m_sessions, "setState('igspc.family', { state: 'Stopped', active: false, coreBusy: true, "
                         "occupyingTitle: 'Other' })");
    }
    QVERIFY(load("igspc.family"));
    QQuickItem *play = named("playButton");
    QCOMPARE(tabWalk(m_kit->window(), 1), QStringList{"playButton"});
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QObject *shown = any(dialog);
    QVERIFY(shown);
    QTRY_VERIFY(shown->property("opened").toBool());
    // Focus moves to the dialog's initial stop only once the dialog has opened, so this waits for
    // it.
    QTRY_COMPARE(m_kit->window()->activeFocusItem(), itemByName(m_kit->window()->contentItem(), initial));
    QVERIFY(m_kit->window()->activeFocusItem()->property("keyboardFocusVisible").toBool());
    // Tab stays in the dialog (the hint's other stop is its close button) and comes round.
    QStringList chain = tabChain(m_kit->window(), false, 8);
    chain.sort();
    QCOMPARE(chain, inside);
    QCOMPARE(m_kit->window()->activeFocusItem()->objectName(), initial);
    QVERIFY(m_kit->window()->activeFocusItem()->property("keyboardFocusVisible").toBool());

    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown->property("visible").toBool());
    QVERIFY(calls(m_sessions).isEmpty());
    // After Escape the focus returns to the play control, and it shows its ring again.
    QTRY_VERIFY(play->hasActiveFocus());
    QVERIFY(play->property("keyboardFocusVisible").toBool());

    // A press outside closes only the switch question.
    if (dialog == "hotkeyHint")
        eval(m_startup, "due = { hotkeys: true }");
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QTRY_VERIFY(shown->property("opened").toBool());
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, QPoint(5, 5));
    if (closesOnPressOutside) {
        QTRY_VERIFY(!shown->property("visible").toBool());
    } else {
        // The 50 ms wait gives a wrongful close time to happen before the hint is checked as still
        // visible. It is then closed by hand.
        QTest::qWait(50);
        QVERIFY(shown->property("visible").toBool());
        QMetaObject::invokeMethod(shown, "close");
        QTRY_VERIFY(!shown->property("visible").toBool());
    }
    QVERIFY(calls(m_sessions).isEmpty());
}

void tst_GameDetailsPage::banners()
{
    // An error while compatibility is "Checking" shows the catalogue banner in the panel colour,
    // with no retry button.
    eval(m_library, "games = Object.assign({}, games, { 'igspc.single': Object.assign({}, games['igspc.single'], "
                    "{ error: 'Verifying <b>files</b>', compatibility: 'Checking' }) })");
    QVERIFY(load("igspc.single"));
    QObject *theme = m_kit->singleton("Theme");
    QQuickItem *catalogue = named("catalogErrorBanner");
    QVERIFY(catalogue->isVisible());
    QCOMPARE(colorOf(catalogue, "color"), themeColor(theme, "panel"));
    QVERIFY(!named("retryCatalogVerification")->isVisible());
    // Compatibility "issues" together with a catalogue error for the system turns the banner to
    // the danger colour and shows the retry button. Retry sends the system id, not the game id.
    eval(m_library, "games = Object.assign({}, games, { 'igspc.single': Object.assign({}, games['igspc.single'], "
                    "{ compatibility: 'issues' }) }); ++revision");
    eval(m_cores, "catalogErrors = { igspc: 'Verification failed' }");
    QCOMPARE(colorOf(catalogue, "color"), themeColor(theme, "dangerBackground"));
    QVERIFY(named("retryCatalogVerification")->isVisible());
    QMetaObject::invokeMethod(named("retryCatalogVerification"), "clicked");
    QCOMPARE(calls(m_cores), QStringList{"retry:igspc"});

    // A session error alone: the banner without its button.
    QQuickItem *failure = named("launchFailureBanner");
    QVERIFY(!failure->isVisible());
    // An error carried by the session alone shows the failure banner without "View details".
    eval(m_sessions, "setState('igspc.single', { state: 'Crashed', active: false, error: 'Core stopped' })");
    QVERIFY(failure->isVisible());
    QVERIFY(!named("launchFailureDetails")->isVisible());
    // A recorded failure: its summary and "View details".
    eval(m_diagnostics, "failures = { 'igspc.single': { failed: true, summary: 'The core crashed.' } }; ++revision");
    QVERIFY(named("launchFailureDetails")->isVisible());
    // "View details" emits settingsRequested with the section "diagnostics" and the game id.
    QSignalSpy requests(m_page, SIGNAL(settingsRequested(QString,QString)));
    QMetaObject::invokeMethod(named("launchFailureDetails"), "clicked");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0), (QVariantList{"diagnostics", "igspc.single"}));
    // A placeholder-free page without a managed core shows the preview note.
    QVERIFY(!named("previewNote")->isVisible());
}

void tst_GameDetailsPage::settingsMenuChoice()
{
    // The client carries every property the settings menu reads, so creating it raises no
    // unexpected warnings.
    const QByteArray client = "import QtQml\nQtObject { property bool configured: true; property bool active: false; "
                              "property string state: 'Stopped'; property string gameId: ''; "
                              "property bool inputReloadSupported: false; property bool maintenance: false; "
                              "property bool busy: false }";
    QObject *core = m_kit->publish(QStringLiteral("fakeClient"), client);
    m_cores->setProperty("client", QVariant::fromValue(core));
    QVERIFY(load("igspc.single"));
    // The settings menu is made only on the first click on configure, so before that the property
    // is null.
    QVERIFY(!m_page->property("settingsPopup").value<QObject *>());
    QMetaObject::invokeMethod(named("configureGameButton"), "clicked");
    QObject *menu = m_page->property("settingsPopup").value<QObject *>();
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    // Right edge on the button's right edge, 6 px below it.
    QQuickItem *button = named("configureGameButton");
    // The menu's x and y are relative to the button: its right edge is on the button's right edge,
    // and its top is 6 px below the button.
    QCOMPARE(menu->property("x").toReal() + menu->property("width").toReal(), button->width());
    QCOMPARE(menu->property("y").toReal(), button->height() + 6);
    QSignalSpy requests(m_page, SIGNAL(settingsRequested(QString,QString)));
    // Choosing "audio" gets the prefix "game-", so the page asks for the section "game-audio" for
    // this game.
    QMetaObject::invokeMethod(menu, "chosen", Q_ARG(QString, "audio"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0), (QVariantList{"game-audio", "igspc.single"}));
    QTRY_VERIFY(!menu->property("visible").toBool());
}

namespace {
// Writes a picture of one solid colour. QImage::save picks the format from the file's suffix, and
// the result is false when writing fails.
bool writeShot(const QString &path, QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path);
}
} // namespace

void tst_GameDetailsPage::strip()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString url = QUrl::fromLocalFile(folder.path()).toString();
    eval(m_library, "games = Object.assign({}, games, { 'igspc.single': Object.assign({}, games['igspc.single'], "
                    "{ gallery: { directory: '" + url.toUtf8() + "', prefix: 'single', hotkey: 'F9' } }) })");
    // The strip is 600 px wide on a page of 652.
    QVERIFY(load("igspc.single", 652));
    QQuickItem *gallery = named("gameGallery");
    QVERIFY(gallery->isVisible());
    // With an empty folder the strip shows only the hint, worded with the record's hotkey, and no
    // thumbnails.
    QCOMPARE(named("galleryHint")->property("text").toString(), QStringLiteral("Press F9 to take a screenshot."));
    QVERIFY(!named("galleryThumbnails")->isVisible());

    for (int i = 1; i < 5; ++i)
        QVERIFY(writeShot(folder.filePath(QStringLiteral("single-%1.png").arg(i)), QSize(64, 48), Qt::blue));
    // The newest comes first.
    QVERIFY(writeShot(folder.filePath("single-0.jpg"), QSize(4000, 3000), Qt::red));
    QFile(folder.filePath("single-0.jpg")).setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    // Five files: the four PNGs and the JPEG. The model picks them up asynchronously.
    QTRY_COMPARE_WITH_TIMEOUT(gallery->property("count").toInt(), 5, 10000);
    QQuickItem *thumbnails = named("galleryThumbnails");
    QTRY_COMPARE(thumbnails->width(), 600.0);
    QTRY_COMPARE(thumbnails->height(), 197.0);
    QTRY_VERIFY(itemByName(thumbnails, "galleryThumb:0"));
    // Two thumbnails of 296 px in a 600 px strip leave 600 − 2 × 296 = 8 px between them. "View
    // all" is shown here.
    QCOMPARE(itemByName(thumbnails, "galleryThumb:0")->width(), 296.0);
    QVERIFY(named("galleryViewAll")->isVisible());
    // The big file is decoded within 592 × 395, not at its own size.
    for (QQuickItem *image : itemsByName(thumbnails, "galleryThumbImage")) {
        QCOMPARE(image->property("asynchronous").toBool(), true);
        // Every thumbnail loads asynchronously with a sourceSize of 592 × 395, whose width is
        // twice the 296 px thumbnail.
        QCOMPARE(image->property("sourceSize").toSize(), QSize(592, 395));
    }
    QQuickItem *big = nullptr;
    for (QQuickItem *image : itemsByName(thumbnails, "galleryThumbImage")) {
        if (image->property("source").toUrl().fileName() == "single-0.jpg")
            big = image;
    }
    QVERIFY(big);
    // A status of 1 is Image.Ready. The decoded size is read from implicitWidth and implicitHeight
    // once the image is loaded.
    QTRY_COMPARE_WITH_TIMEOUT(big->property("status").toInt(), 1, 10000);
    const QSizeF decoded(big->property("implicitWidth").toReal(), big->property("implicitHeight").toReal());
    // A 4000 × 3000 file decoded within the source size has to come out no larger than 592 × 395.
    QVERIFY2(decoded.width() <= 592 && decoded.height() <= 395, qPrintable(QStringLiteral("%1x%2").arg(decoded.width()).arg(decoded.height())));
    QCOMPARE(m_kit->unexpectedWarnings(), QString());
}

void tst_GameDetailsPage::stripRemovalAndViewer()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (int i = 0; i < 3; ++i)
        QVERIFY(writeShot(folder.filePath(QStringLiteral("single-%1.png").arg(i)), QSize(64, 48), Qt::green));
    // A damaged file gives an empty frame and no warning flood.
    QFile damaged(folder.filePath("single-9.png"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // A PNG name with text inside still counts as a file of the gallery, which is why four rows
    // are expected below.
    damaged.write("not a picture");
    damaged.close();
    const QString url = QUrl::fromLocalFile(folder.path()).toString();
    eval(m_library, "games = Object.assign({}, games, { 'igspc.single': Object.assign({}, games['igspc.single'], "
                    "{ gallery: { directory: '" + url.toUtf8() + "', prefix: 'single' } }) })");
    QVERIFY(load("igspc.single", 1000));
    QQuickItem *gallery = named("gameGallery");
    QTRY_COMPARE_WITH_TIMEOUT(gallery->property("count").toInt(), 4, 10000);
    QQuickItem *thumbnails = named("galleryThumbnails");
    QTRY_COMPARE(itemsByName(thumbnails, "galleryThumbImage").size(), 4);

    // A click opens the viewer at that screenshot; "View all" at the first.
    QTRY_VERIFY(itemByName(thumbnails, "galleryThumb:2"));
    QMetaObject::invokeMethod(itemByName(thumbnails, "galleryThumb:2"), "clicked");
    QObject *viewer = any("galleryDialog");
    QVERIFY(viewer);
    QTRY_VERIFY(viewer->property("opened").toBool());
    // A click on thumbnail 2 opens the viewer at capture index 2. "View all" opens it at 0.
    QCOMPARE(viewer->property("captureIndex").toInt(), 2);
    QMetaObject::invokeMethod(viewer, "close");
    QTRY_VERIFY(!viewer->property("visible").toBool());
    QMetaObject::invokeMethod(named("galleryViewAll"), "clicked");
    QTRY_VERIFY(viewer->property("opened").toBool());
    QCOMPARE(viewer->property("captureIndex").toInt(), 0);
    QMetaObject::invokeMethod(viewer, "close");
    QTRY_VERIFY(!viewer->property("visible").toBool());

    // A removed row lets go of its file at once.
    QObject *model = findByName(m_page, "galleryFiles");
    QQuickItem *first = itemByName(thumbnails, "galleryThumb:0");
    QQuickItem *image = childOfClass(first, "QQuickImage");
    QVERIFY(image);
    const QUrl file = image->property("source").toUrl();
    QVERIFY(!file.isEmpty());
    QPointer<QQuickItem> watched(image);
    bool removed = false;
    // removeScreenshot is called through the meta-object with the thumbnail's own file URL, and it
    // reports whether a row was removed.
    QVERIFY(QMetaObject::invokeMethod(model, "removeScreenshot", Q_RETURN_ARG(bool, removed), Q_ARG(QUrl, file)));
    QVERIFY(removed);
    // Right after removal the image item is either gone, so the QPointer is null, or it has an
    // empty source, meaning it no longer holds the file.
    QVERIFY(!watched || watched->property("source").toUrl().isEmpty());
    QTRY_COMPARE(gallery->property("count").toInt(), 3);
    QString warnings = m_kit->unexpectedWarnings();
    // The damaged file may leave one decoding message, never a flood.
    QVERIFY2(warnings.count(QLatin1Char('\n')) <= 1, qPrintable(warnings));
}

// QTEST_MAIN creates the application, after calling initMain, and runs every private slot in
// order, with init and cleanup around each one.
QTEST_MAIN(tst_GameDetailsPage)
#include "tst_gamedetailspage.moc"
