/*
 * Renders the shell window off screen through ShellFixture in set colour schemes, languages and
 * window sizes, saves each picture to disk, and checks chosen pixels against colours read from the
 * Theme singleton. Every test builds a fresh fixture, sets theme and locale, and publishes QML
 * objects with fixed data under context names. Only after that does it call load(), so the window
 * is built with them from its first binding. Each test then drives the window to one state (a
 * dialog, a settings page, a game page, the card editor), waits for asynchronous rasterising,
 * grabs the window and samples pixels at logical points scaled by the image's device pixel ratio.
 * Colour comparisons allow a small tolerance. Rows end by requiring that the kit collected no
 * unexpected warnings, except the card editor's plain card rows, which return after their own
 * checks.
 */
#include "shellfixture.h"
#include "pagescreenshot.h"
#include "settingsmodel.h"
#include "settingstestsupport.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QTest>

// Renders the main window off screen in both colour schemes and both languages, alone and with
// its dialogs open, and saves the pictures under <build>/screenshots/ for a person to look at;
// checks that each scheme paints the sidebar, the title bar and the page area in its colours.
class tst_ShellScreenshot : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this static hook before it creates the application object, so whatever
    // initKitTestMain sets up is in place before the application exists.
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    // Each _data slot fills the table that the slot of the same name reads row by row with QFETCH;
    // a failing row does not stop the rows after it.
    void render_data();
    void render();
    void titleButtonFocusFrame_data();
    void titleButtonFocusFrame();
    void settingsPages_data();
    void settingsPages();
    void gamePages_data();
    void gamePages();
    void cardEditor_data();
    void cardEditor();
};

namespace {

// Compares red, green and blue within 2 each and ignores alpha. For example, (10,20,30) against
// (12,18,32) passes, but (10,20,30) against (10,20,33) fails on blue.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

// Builds the output folder from the ORVANEL_BINARY_DIR environment variable, decoded in the local
// 8-bit encoding. Callers create the folder with mkpath before they save into it.
QString screenshotFolder()
{
    return QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
}

} // namespace

// Runs once before all rows, so every window the rows load sees this same application version.
void tst_ShellScreenshot::initTestCase()
{
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.4"));
}

// Ten rows cover both schemes and both languages. The overlay column picks which dialog render()
// opens, and file is the name the picture is saved under; Silver fox rows get -light names and
// Graphite rows get -dark names.
void tst_ShellScreenshot::render_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("overlay"); // "", "about", "close" or "hint"
    QTest::addColumn<QString>("file");
    QTest::newRow("light") << "Silver fox" << "en" << "" << "main-light.png";
    QTest::newRow("dark") << "Graphite" << "en" << "" << "main-dark.png";
    QTest::newRow("light, Chinese") << "Silver fox" << "zh_CN" << "" << "main-light-zh.png";
    QTest::newRow("dark, Chinese") << "Graphite" << "zh_CN" << "" << "main-dark-zh.png";
    QTest::newRow("about, light") << "Silver fox" << "en" << "about" << "about-light.png";
    QTest::newRow("about, dark, Chinese") << "Graphite" << "zh_CN" << "about" << "about-dark-zh.png";
    QTest::newRow("close prompt, dark") << "Graphite" << "en" << "close" << "close-dark.png";
    QTest::newRow("close prompt, light, Chinese") << "Silver fox" << "zh_CN" << "close" << "close-light-zh.png";
    QTest::newRow("installation hint, light") << "Silver fox" << "en" << "hint" << "hint-light.png";
    QTest::newRow("installation hint, dark, Chinese") << "Graphite" << "zh_CN" << "hint" << "hint-dark-zh.png";
}

void tst_ShellScreenshot::render()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QString, overlay);
    QFETCH(QString, file);

    // Theme, locale, published objects and flags are all set before load(), so the window is built
    // with them rather than switching to them afterwards.
    ShellFixture fixture;
    fixture.kit().settings().setTheme(scheme);
    // A false result from setLocale fails the row here instead of letting it save a picture in the
    // wrong language.
    QVERIFY(fixture.kit().translations().setLocale(language));
    fixture.publish(QStringLiteral("trayController"), standins::tray);
    // updatePreferences reports a test build; the check at (600, 50) below expects the test-build
    // notice drawn in panelRaised.
    fixture.publish(QStringLiteral("updatePreferences"), "import QtQml\nQtObject { property bool testBuild: true }");
    // appUpdater reports a version different from the one initTestCase sets on the application.
    fixture.publish(QStringLiteral("appUpdater"), "import QtQml\nQtObject { property string version: \"0.2.0\" }");
    fixture.publish(QStringLiteral("startupNavigation"), standins::startup);
    fixture.setFlag(QStringLiteral("firstUseHintsEnabled"), true);
    // The daily notice at startup is switched on only for the hint rows and left off for all
    // others.
    fixture.setFlag(QStringLiteral("dailyNoticeAtStartup"), overlay == QLatin1String("hint"));
    QQuickWindow *window = fixture.load();
    QVERIFY(window);

    // Stays null for rows with an empty overlay, and a null dialog selects the plain-window pixel
    // checks below.
    QObject *dialog = nullptr;
    if (overlay == QLatin1String("about")) {
        // Emits the clicked signal of the about navigation item directly, with no mouse event
        // involved.
        QMetaObject::invokeMethod(fixture.item(QStringLiteral("navigation:about")), "clicked");
        dialog = fixture.object(QStringLiteral("aboutDialog"));
    } else if (overlay == QLatin1String("close")) {
        // The close request is expected to raise closeWindowDialog, which is then verified open;
        // the same window is grabbed afterwards.
        window->close();
        dialog = fixture.object(QStringLiteral("closeWindowDialog"));
    } else if (overlay == QLatin1String("hint")) {
        QMetaObject::invokeMethod(fixture.item(QStringLiteral("navigation:library")), "clicked");
        dialog = fixture.object(QStringLiteral("installationHint"));
    }
    // QTRY_VERIFY polls until opened turns true or the default timeout fails the row, so the grab
    // does not catch the dialog before it has opened.
    if (dialog)
        QTRY_VERIFY(dialog->property("opened").toBool());
    QTest::qWait(400); // icons and the mascot are rasterised asynchronously
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());

    const QString folder = screenshotFolder();
    QVERIFY(QDir().mkpath(folder));
    // The picture is saved before any pixel check, so a failing row still leaves its screenshot
    // behind for inspection.
    QVERIFY(image.save(folder + QLatin1Char('/') + file));

    QObject *theme = fixture.kit().singleton("Theme");
    const qreal dpr = image.devicePixelRatio();
    // Points are given in logical pixels and scaled by the image ratio, with int() truncating. At
    // a ratio of 2, point (60, 20) reads image pixel (120, 40); at 1.5, point (61, 21) reads (91,
    // 31).
    const auto pixel = [&](int x, int y) { return image.pixelColor(QPoint(int(x * dpr), int(y * dpr))); };
    if (!dialog) {
        // The title bar point is compared with the sidebar colour, as is a point low in the
        // sidebar; the page area must show the window colour.
        QVERIFY2(near(pixel(60, 20), themeColor(theme, "sidebar")), "title bar");
        QVERIFY2(near(pixel(80, 560), themeColor(theme, "sidebar")), "sidebar");
        QVERIFY2(near(pixel(900, 600), themeColor(theme, "window")), "page area");
        QVERIFY2(near(pixel(600, 50), themeColor(theme, "panelRaised")), "test-build notice");
    } else {
        // The dialog's own panel in the middle of the window.
        const QRectF box(dialog->property("x").toReal(), dialog->property("y").toReal(),
                         dialog->property("width").toReal(), dialog->property("height").toReal());
        // A positive width shows that the dialog has been laid out with a real size.
        QVERIFY(box.width() > 0);
    }
    // Warnings the kit collected and did not expect fail the row, with their text as the failure
    // message.
    const QString warnings = fixture.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

// Five rows: the accent frame on three title bar buttons across both schemes, and dangerHover on
// the close button in each scheme.
void tst_ShellScreenshot::titleButtonFocusFrame_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("colour");
    QTest::newRow("update, light") << "Silver fox" << "titleUpdateButton" << "accent";
    QTest::newRow("report, dark") << "Graphite" << "bugReportButton" << "accent";
    QTest::newRow("minimize, light") << "Silver fox" << "minimizeWindowButton" << "accent";
    QTest::newRow("close, light") << "Silver fox" << "closeWindowButton" << "dangerHover";
    QTest::newRow("close, dark") << "Graphite" << "closeWindowButton" << "dangerHover";
}

// Reached with Tab, a title bar button shows all four sides of its one-pixel focus frame: the
// window outline runs along the bar's top row and the close button's last column, and the bar's
// divider along its bottom row.
void tst_ShellScreenshot::titleButtonFocusFrame()
{
    QFETCH(QString, scheme);
    QFETCH(QString, button);
    QFETCH(QString, colour);

    ShellFixture fixture;
    fixture.kit().settings().setTheme(scheme);
    fixture.publish(QStringLiteral("trayController"), standins::tray);
    fixture.publish(QStringLiteral("appUpdater"), "import QtQml\nQtObject { property string version: \"0.2.0\" }");
    QQuickWindow *window = fixture.load();
    QVERIFY(window);
    // Every button named by a row must exist and be visible before focus is moved; a null item
    // fails the row here rather than being used below.
    QQuickItem *target = fixture.item(button);
    QVERIFY(target && target->isVisible());
    // Tab walks the focus chain until the button holds active focus, giving up after 60 presses;
    // the check right after the loop fails the row if the chain never reaches it.
    for (int presses = 0; presses < 60 && !target->hasActiveFocus(); ++presses)
        QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(target->hasActiveFocus());
    const QImage image = window->grabWindow();
    QVERIFY(QDir().mkpath(screenshotFolder()));
    // Saved, for example, as focus-closeWindowButton-dark.png; any scheme other than Graphite is
    // named light.
    QVERIFY(image.save(screenshotFolder() + QStringLiteral("/focus-%1-%2.png").arg(button, scheme == QLatin1String("Graphite") ? "dark" : "light")));

    // The row's colour name is read from the Theme singleton as a Latin-1 property name.
    const QColor expected = themeColor(fixture.kit().singleton("Theme"), colour.toLatin1());
    // Maps the button's own rectangle into window coordinates. The size comparison that follows
    // pins it to 46 by 40, which the edge offsets below assume.
    const QRect box = target->mapRectToScene(QRectF(0, 0, target->width(), target->height())).toRect();
    QCOMPARE(box.size(), QSize(46, 40));
    const qreal dpr = image.devicePixelRatio();
    const auto pixel = [&](int x, int y) { return image.pixelColor(QPoint(int(x * dpr), int(y * dpr))); };
    // Each sample sits one pixel inside an edge. For a button at x 954, y 0, QRect gives right
    // 999, bottom 39 and centre (976, 19), so the samples land at (976, 1), (976, 38), (955, 19)
    // and (998, 19).
    const QList<QPair<const char *, QPoint>> sides = {
        {"top", QPoint(box.center().x(), box.top() + 1)},
        {"bottom", QPoint(box.center().x(), box.bottom() - 1)},
        {"left", QPoint(box.left() + 1, box.center().y())},
        {"right", QPoint(box.right() - 1, box.center().y())},
    };
    // A failing side reports its own name, its point and the colour found there as a hex name.
    for (const auto &[side, point] : sides)
        QVERIFY2(near(pixel(point.x(), point.y()), expected), qPrintable(QStringLiteral("%1 side at %2,%3: %4")
                 .arg(QLatin1String(side)).arg(point.x()).arg(point.y()).arg(pixel(point.x(), point.y()).name())));
    const QString warnings = fixture.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

namespace {

// Fixed storage data published as storageOverview. It lists four locations, among them one flagged
// as the current game destination, one marked as not existing and not writable, and a cache with a
// download share. refresh and clearDownloadCache do nothing, so the page shows exactly these
// values.
const QByteArray storageStandIn = R"(
import QtQml
QtObject {
    property var locations: [
        { name: "Application", path: "/opt/orvanel/orvanel", url: "file:///opt", version: "0.1.4", exists: true,
          storageReady: true, writable: true },
        { name: "Game installation directory", path: "/home/player/Games/orvanel", url: "file:///home", bytes: 1572864,
          exists: true, storageReady: true, writable: true, currentGameDestination: true },
        { name: "Screenshots", path: "/home/player/Pictures/orvanel", url: "file:///home", bytes: 0, exists: false,
          storageReady: true, writable: false },
        { name: "Cache", path: "/home/player/.cache/orvanel", url: "file:///home", bytes: 10485760, downloadBytes: 5242880,
          exists: true, storageReady: true, writable: true }
    ]
    property bool busy: false
    property string error
    signal changed()
    function refresh() {}
    function clearDownloadCache() {}
}
)";

// Fixed core state published as igsCore: ready and idle, with a snapshot of native options and one
// default output for the core settings page. Of its functions only leaveTools acts, by emitting
// closed.
const QByteArray coreStandIn = R"(
import QtQml
QtObject {
    property bool ready: true
    property bool busy: false
    property bool commandBusy: false
    property bool active: false
    property string error
    property string gameId: "@core"
    property var snapshot: ({ nativeOptions: { executionBackend: null, executionBackendInherited: true,
                                               executionBackendEffective: "emulated", emulationMode: "accurate",
                                               gpuSelection: "integrated", gpuResolvedName: "Example GPU",
                                               gpuErrorCode: "no-devices", displayMode: "fit", scale: 2 },
                              startupFullscreen: false, displayWritable: true, selectedOutput: "", audioWritable: true,
                              outputsWarning: "Desktop output enumeration was not built; ALSA outputs are still available" })
    property var outputs: [{ id: "", name: "Default" }]
    signal changed()
    signal closed()
    function setNativeOptions(values) {}
    function setFullscreen(value) {}
    function setOutput(id) {}
    function leaveTools() { closed() }
}
)";

} // namespace

// Five pages with four rows each, twenty rows in all. Light English and dark Chinese run at 1040
// by 680; dark English and light Chinese run at 1600 by 1000.
void tst_ShellScreenshot::settingsPages_data()
{
    QTest::addColumn<QString>("page");     // "home", "interface", "general", "storage", "core"
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("panel");    // an item drawn on Theme.panel
    for (const char *page : {"home", "interface", "general", "storage", "core"}) {
        // Chooses, by page, the object name of an item painted on the panel colour. Any page not
        // matched earlier in the chain falls through to coreEmulationMode, which the core page
        // uses.
        const QString panel = QLatin1String(page) == QLatin1String("home") ? "openStorage"
                            : QLatin1String(page) == QLatin1String("interface") ? "settingRow:interface.theme"
                            : QLatin1String(page) == QLatin1String("general") ? "settingRow:interface.closeAction"
                            : QLatin1String(page) == QLatin1String("storage") ? "storageSize:Cache" : "coreEmulationMode";
        QTest::addRow("%s, light", page) << page << "Silver fox" << "en" << QSize(1040, 680) << panel;
        QTest::addRow("%s, dark, Chinese", page) << page << "Graphite" << "zh_CN" << QSize(1040, 680) << panel;
        QTest::addRow("%s, dark, large", page) << page << "Graphite" << "en" << QSize(1600, 1000) << panel;
        QTest::addRow("%s, light, Chinese, large", page) << page << "Silver fox" << "zh_CN" << QSize(1600, 1000) << panel;
    }
}

// Each settings page in the shell, in both schemes and languages, small and large: the page area
// and a panel in their scheme's colours, the title in the text colour, and after Tab a control
// of the page with its focus ring.
void tst_ShellScreenshot::settingsPages()
{
    QFETCH(QString, page);
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(QString, panel);

    // The config root is built before the settings model, and the fixture after both. As locals
    // they are destroyed in reverse order, so the fixture and its engine go before the model the
    // engine's context points at.
    FreshConfigRoot config;
    orvanel::SettingsModel settings;
    // The scheme is set through the settings model's interface.theme key here, because this model,
    // not the kit settings used by the other tests, is the one handed to the engine below.
    settings.setSettingValue(QStringLiteral("interface.theme"), scheme);
    ShellFixture fixture;
    fixture.kit().engine().rootContext()->setContextProperty(QStringLiteral("settingsModel"), &settings);
    QVERIFY(fixture.kit().translations().setLocale(language));
    fixture.publish(QStringLiteral("trayController"), standins::tray);
    fixture.publish(QStringLiteral("storageOverview"), storageStandIn);
    fixture.publish(QStringLiteral("igsCore"), coreStandIn);
    QQuickWindow *window = fixture.load();
    QVERIFY(window);
    // Resized after load to the row's size; the checks below use positions relative to items, so
    // they hold at either size.
    window->resize(size);

    // Every page starts from the settings section. The home rows stop here, and the other rows
    // then open or push their page on top.
    call(fixture.shell(), "navigate", {QStringLiteral("settings")});
    if (page == QLatin1String("interface"))
        call(fixture.shell(), "openSettings", {QStringLiteral("frontend"), QString()});
    else if (page == QLatin1String("general"))
        fixture.push(fixture.component("import Orvanel\nSettingsPage { settingScope: \"global\" }"));
    else if (page == QLatin1String("storage"))
        call(fixture.shell(), "showPage", {QStringLiteral("storage")});
    else if (page == QLatin1String("core"))
        fixture.push(fixture.component("import Orvanel\nCoreSettingsPage { systemId: \"konami-viper\" }"));
    QQuickItem *current = fixture.currentPage();
    QVERIFY(current);
    // Once the push has ended: the page configures the settings model again then, which
    // rebuilds its rows. Icons are rasterised asynchronously meanwhile.
    QTRY_COMPARE(current->property("pageActive").isValid() ? current->property("pageActive").toBool() : true, true);
    QTest::qWait(300);
    // QPointer becomes null if the found item is deleted when the rows rebuild, so the later
    // checks never use a freed item.
    QPointer<QQuickItem> target;
    // Polls until the named item exists under the page, is visible and has been laid out with a
    // width.
    QTRY_VERIFY((target = itemByName(current, panel)) && target->isVisible() && target->width() > 0);

    // Tab until a control of the page has the focus; bounded, since a chain may never reach one.
    QQuickItem *focused = nullptr;
    // Presses Tab up to 40 times. After each press it walks from the focused item up through its
    // parents and stops once that focus lies inside the current page. focused keeps the focused
    // item itself, not the ancestor that matched.
    for (int presses = 0; presses < 40 && !focused; ++presses) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *item = window->activeFocusItem();
        for (QQuickItem *node = item; node && !focused; node = node->parentItem()) {
            if (node == current)
                focused = item;
        }
    }
    QVERIFY2(focused, "no control of the page takes the focus by Tab");
    // A slow machine may rebuild the rows after the wait above: find the panel again then.
    QTRY_VERIFY((target = itemByName(current, panel)) && target->isVisible());
    // A short wait before the grab, after the focus has moved and the panel has been found again.
    QTest::qWait(50);

    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());
    // The file is named from settings- followed by the page name through pagescreenshot::path.
    QVERIFY(image.save(pagescreenshot::path(QStringLiteral("settings-") + page)));

    QObject *theme = fixture.kit().singleton("Theme");
    // Pins each scheme's window colour to a fixed hex value before the pixel checks rely on it.
    QCOMPARE(themeColor(theme, "window"), QColor(scheme == QLatin1String("Graphite") ? "#141B27" : "#F5F6FA"));
    // The page area at its bottom right corner, inside the page margin.
    const QPointF corner = current->mapToScene(QPointF(current->width() - 6, current->height() - 6));
    // The pixel read at the corner is used only in the failure message of the check that follows.
    const QColor cornerPixel = image.pixelColor((corner * image.devicePixelRatio()).toPoint());
    // Each colourIn looks for the colour inside a rectangle given in the item's own coordinates.
    // For the page it is a 4 by 4 square from 8 to 4 pixels in from the bottom right; for the
    // panel, a 4 by 4 square 4 to 8 pixels from its left at mid height; for the focus ring, the
    // focused control grown by 4 pixels on every side.
    QVERIFY2(pagescreenshot::colourIn(image, current, themeColor(theme, "window"),
                                      QRectF(current->width() - 8, current->height() - 8, 4, 4)),
             qPrintable(cornerPixel.name()));
    // A panel of the page, left of its content.
    QVERIFY2(pagescreenshot::colourIn(image, target, themeColor(theme, "panel"),
                                      QRectF(4, target->height() / 2 - 2, 4, 4)), qPrintable(panel));
    // The focus ring of the control reached by Tab.
    QVERIFY2(pagescreenshot::colourIn(image, focused, themeColor(theme, "accent"),
                                      QRectF(-4, -4, focused->width() + 8, focused->height() + 8)),
             focused->metaObject()->className());
    // Unexpected warnings from anywhere in the row fail it, with their text as the message.
    const QString warnings = fixture.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

namespace {

// Stand-ins with the members the game pages read: a family of two releases whose chosen one
// failed to launch, a placeholder, a failure record with its logs, and a Viper client that is
// ready with its regions and configurations.
const QByteArray gameLibrary = R"(
import QtQml
QtObject {
    property string viewMode: "list"
    property int gridZoomStep: 2
    property int revision: 0
    property var games: ({
        "igspc.family": { id: "igspc.family", title: "Rock Fever 5", systemId: "igspc", systemName: "IGS PC",
                          coreAvailable: true, managed: true, lastPlayed: "2026-01-02 10:00",
                          compatibilityRating: "perfect",
                          information: { year: 2004, genre: "Music", manufacturer: "IGS", players: 2,
                                         summary: "A rhythm game with drums and guitars." } },
        "igspc.title": { id: "igspc.title", title: "Known only by its title", placeholder: true },
        "konami-viper.p911": { id: "konami-viper.p911", title: "Police 911" }
    })
    property var variantRows: ({
        "igspc.family": [
            { key: "cn", gameId: "igspc.family", region: "cn", version: "1.0", launchOptions: { region: "cn" } },
            { key: "ja", gameId: "igspc.family", region: "ja", version: "2.0", launchOptions: { region: "ja" } }
        ]
    })
    function gameById(id) { return games[id] || ({}) }
    function variantsForGame(id) { return variantRows[id] || [] }
    function selectedVariant(id) { return (variantRows[id] || [])[0] || ({}) }
}
)";

// Failure data published as igsDiagnostics. currentFailure and record return the failure only for
// igspc.family and an empty object for any other id, so only that game has a failure record. copy
// always reports success.
const QByteArray gameDiagnostics = R"(
import QtQml
QtObject {
    property int revision: 0
    property bool exporting: false
    readonly property var failure: ({
        failed: true, complete: true, summary: "The core stopped while the game was running.",
        attempt: "0123456789abcdef0123456789abcdef", time: "2026-01-02T10:00:00.000Z", phase: "game-run",
        code: "core-exit", exitCode: 134, signal: 6, program: "/opt/orvanel/cores/igspc/core",
        backend: "native", logPath: "/state/diagnostics/0123/core-evidence.log", logTruncated: true,
        logTail: "[core] video: 640x480\n[core] audio: 48000 Hz\n[core] abort: assertion failed",
        stderr: "bridge: child exited with signal 6"
    })
    function currentFailure(game) { return game === "igspc.family" ? failure : ({}) }
    function record(game) { return game === "igspc.family" ? failure : ({}) }
    function copy(game) { return true }
}
)";

// Published as viperCore, starting not ready and with an empty snapshot. openTools only records
// the game id. serve() fills in the regions and configurations with ja selected, marks the client
// ready and emits changed, so the test decides when that data arrives.
const QByteArray viperClient = R"(
import QtQml
QtObject {
    property bool ready: false
    property bool busy: false
    property string error: ""
    property string gameId: ""
    property bool commandBusy: false
    property var snapshot: ({})
    signal changed()
    function openTools(game) { gameId = game; return true }
    function leaveTools() {}
    function setNativeOptions(values) {}
    function serve() {
        ready = true
        snapshot = { nativeOptions: {
            regions: [{ id: "ja", name: "Japan" }, { id: "ua", name: "USA" }, { id: "ea", name: "Europe" }],
            region: "ja",
            configurations: [{ id: "single", name: "Single cabinet" }, { id: "twin", name: "Twin cabinets" }],
            configuration: "single" } }
        changed()
    }
}
)";

} // namespace

// Eleven rows. Each screen appears in both schemes except the placeholder, which has a dark row
// only. The details page has an extra row at 1040 by 680, and details, diagnostics and viper each
// get one row at 2560 by 1440.
void tst_ShellScreenshot::gamePages_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("screen"); // "details", "placeholder", "diagnostics" or "viper"
    QTest::addColumn<QSize>("size");
    QTest::newRow("details, light") << "Silver fox" << "en" << "details" << QSize(1280, 800);
    QTest::newRow("details, dark, Chinese") << "Graphite" << "zh_CN" << "details" << QSize(1280, 800);
    QTest::newRow("details, light, smallest") << "Silver fox" << "en" << "details" << QSize(1040, 680);
    QTest::newRow("placeholder, dark") << "Graphite" << "en" << "placeholder" << QSize(1280, 800);
    QTest::newRow("diagnostics, dark") << "Graphite" << "en" << "diagnostics" << QSize(1280, 800);
    QTest::newRow("diagnostics, light, Chinese") << "Silver fox" << "zh_CN" << "diagnostics" << QSize(1280, 800);
    QTest::newRow("viper, light") << "Silver fox" << "en" << "viper" << QSize(1280, 800);
    QTest::newRow("viper, dark, Chinese") << "Graphite" << "zh_CN" << "viper" << QSize(1280, 800);
    QTest::newRow("details, dark, Chinese, large") << "Graphite" << "zh_CN" << "details" << QSize(2560, 1440);
    QTest::newRow("diagnostics, light, large") << "Silver fox" << "en" << "diagnostics" << QSize(2560, 1440);
    QTest::newRow("viper, dark, large") << "Graphite" << "en" << "viper" << QSize(2560, 1440);
}

// The game pages in the window, each saved for a person to look at, with pixel checks of what
// must show: the play control's accent, the failure banner's danger background, the log in its
// panel, the selected region's primary fill.
void tst_ShellScreenshot::gamePages()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QString, screen);
    QFETCH(QSize, size);

    ShellFixture fixture;
    fixture.kit().settings().setTheme(scheme);
    QVERIFY(fixture.kit().translations().setLocale(language));
    fixture.publish(QStringLiteral("trayController"), standins::tray);
    fixture.publish(QStringLiteral("gameLibraryModel"), gameLibrary);
    fixture.publish(QStringLiteral("igsDiagnostics"), gameDiagnostics);
    // publish returns the created object, which is kept so that serve can be invoked on it later.
    QObject *viper = fixture.publish(QStringLiteral("viperCore"), viperClient);
    QQuickWindow *window = fixture.load();
    QVERIFY(window);
    window->resize(size);

    if (screen == QLatin1String("diagnostics")) {
        // Opens the diagnostics settings for igspc.family, the one game with a failure record,
        // then toggles its log open so diagnosticLog can be checked below.
        call(fixture.shell(), "openSettings", {"diagnostics", "igspc.family"});
        QMetaObject::invokeMethod(fixture.item(QStringLiteral("diagnosticLogToggle")), "clicked");
    } else if (screen == QLatin1String("viper")) {
        // The launch dialog comes back from a shell call. begin is called with the third game in
        // gameLibrary before serve() makes the client ready. The dialog is then awaited until
        // opened, and initialized must already be true by that point.
        QObject *dialog = call(fixture.shell(), "viperLaunchDialog").value<QObject *>();
        QVERIFY(dialog);
        call(dialog, "begin", {"konami-viper.p911"});
        QMetaObject::invokeMethod(viper, "serve");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(dialog->property("initialized").toBool());
    } else {
        // Builds a details page for igspc.family on the details rows, and for igspc.title, which
        // is flagged as a placeholder, on the placeholder rows.
        QObject *page = fixture.component("import Orvanel\nGameDetailsPage { gameId: '"
                                          + QByteArray(screen == QLatin1String("details") ? "igspc.family" : "igspc.title")
                                          + "' }");
        QVERIFY(fixture.push(page));
    }
    // Waits until the resize has taken effect, so the grab has the row's size.
    QTRY_COMPARE(window->size(), size);
    QTest::qWait(400); // icons are rasterised asynchronously
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(QDir().mkpath(screenshotFolder()));
    // The data tag becomes the file name: ', ' turns into '-' and any remaining space into '-'. So
    // 'details, light, smallest' is saved as game-details-light-smallest.png.
    QVERIFY(image.save(screenshotFolder() + QStringLiteral("/game-") + QString::fromLatin1(QTest::currentDataTag())
                           .replace(QLatin1String(", "), QLatin1String("-")).replace(u' ', u'-') + ".png"));

    // The library page holds a details page of its own: look inside the page on top.
    const auto part = [&](const char *name) { return itemByName(fixture.currentPage(), QString::fromLatin1(name)); };
    QObject *theme = fixture.kit().singleton("Theme");
    const qreal dpr = image.devicePixelRatio();
    // Maps a point in the item's coordinates into the scene and scales it by the image ratio;
    // toPoint rounds to the nearest pixel, unlike the truncation used in render().
    const auto pixel = [&](QQuickItem *item, QPointF at) {
        return image.pixelColor((item->mapToScene(at) * dpr).toPoint());
    };
    // The family has two releases and a failure record, so the version picker, the visible banner
    // and the failure details must all show. Samples are taken 6 px in from the left at mid
    // height.
    if (screen == QLatin1String("details")) {
        QQuickItem *play = part("playButton");
        QVERIFY2(near(pixel(play, {6, play->height() / 2}), themeColor(theme, "accent")), "play control");
        QQuickItem *banner = part("launchFailureBanner");
        QVERIFY(banner->isVisible());
        QVERIFY2(near(pixel(banner, {6, banner->height() / 2}), themeColor(theme, "dangerBackground")), "failure banner");
        QVERIFY(part("gameVersionPicker")->isVisible());
        QVERIFY(part("launchFailureDetails")->isVisible());
    } else if (screen == QLatin1String("placeholder")) {
        QQuickItem *title = part("placeholderGameTitle");
        QVERIFY(title->isVisible());
        QVERIFY(!part("gameHero")->isVisible());
        // A point 20 px below the title's bottom edge must still be the plain window colour.
        QVERIFY2(near(pixel(title, {0, title->height() + 20}), themeColor(theme, "window")), "page under the title");
    } else if (screen == QLatin1String("diagnostics")) {
        // The log is looked up through the whole fixture rather than under the current page.
        QQuickItem *log = fixture.item(QStringLiteral("diagnosticLog"));
        QVERIFY(log->isVisible());
        QVERIFY2(near(pixel(log, {4, log->height() / 2}), themeColor(theme, "panel")), "log panel");
        // Together with the check above, this fails when the scheme's panel and window colours lie
        // within the tolerance of each other.
        QVERIFY2(!near(pixel(log, {4, log->height() / 2}), themeColor(theme, "window")), "log panel on the page");
    } else {
        // ja is the region selected by the snapshot from serve(), so its button must carry accent
        // 5 px in from its left and the ua button must not.
        QQuickItem *chosen = fixture.item(QStringLiteral("launchRegion:ja"));
        QQuickItem *other = fixture.item(QStringLiteral("launchRegion:ua"));
        QVERIFY2(near(pixel(chosen, {5, chosen->height() / 2}), themeColor(theme, "accent")), "selected region");
        QVERIFY2(!near(pixel(other, {5, other->height() / 2}), themeColor(theme, "accent")), "other region");
    }
    const QString warnings = fixture.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

namespace {

// A game core client with one generic card open, answering nothing further.
const QByteArray cardClient = R"(
import QtQml
QtObject {
    property bool ready: true
    property bool busy: false
    property bool commandBusy: false
    property string error: ''
    property bool cardRawExportSupported: true
    property var cardDocument: ({})
    readonly property var stored: ({card: 'card-1', label: 'Alice', view: '3', format: 'Generic', hasPrevious: true,
        canExportBin: true, nameSupported: true, playerName: 'ABC', nameKnown: true, texts: [],
        nameAlphabet: ['A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K'], nameIndices: [0, 1, 2, 255, 255, 255],
        warning: 'This card was written by a newer game version.', summaries: {},
        fields: [
            {id: 'score', label: 'Score', group: 'Totals', value: '1200', maximum: '99999', editable: true, help: 'Points of all games'},
            {id: 'rounds', label: 'Rounds', group: 'Totals', value: '48', maximum: '9999', editable: true},
            {id: 'mode', label: 'Mode', group: 'Setup', value: '1', maximum: '3', editable: true,
             choices: ['Easy', 'Hard'], choiceValues: ['0', '1']},
            {id: 'sound', label: 'Sound', group: 'Setup', value: '1', maximum: '1', editable: true, toggle: true},
            {id: 'best', label: 'Best lap', group: 'Times', section: 'Records', value: '65000', maximum: '600000',
             editable: true, format: 'duration-ms'}]})
    signal cardPreviewReady(var document)
    signal changed()
    signal commandFinished(int operation, bool success)
    function openCard(id) { Qt.callLater(() => { cardDocument = stored; changed(); commandFinished(19, true) }); return true }
    function previewCard(draft) { return false }
    function saveCard(draft) { return false }
    function cloneCardAutomatically() { return false }
    function restoreCard() { return false }
    function exportCardBin(destination, card, view) { return false }
}
)";

} // namespace

// Seven rows: the plain card in three, and two rows each for the discard and restore dialogs,
// spread across schemes, languages and sizes.
void tst_ShellScreenshot::cardEditor_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("size");

    QTest::newRow("card, light") << "Silver fox" << "en" << "card" << QSize(1040, 680);
    QTest::newRow("card, dark, Chinese") << "Graphite" << "zh_CN" << "card" << QSize(1040, 680);
    QTest::newRow("card, dark, large") << "Graphite" << "en" << "card" << QSize(2560, 1440);
    QTest::newRow("card discard, light, Chinese") << "Silver fox" << "zh_CN" << "discard" << QSize(1040, 680);
    QTest::newRow("card discard, dark") << "Graphite" << "en" << "discard" << QSize(1280, 800);
    QTest::newRow("card restore, dark, Chinese") << "Graphite" << "zh_CN" << "restore" << QSize(1280, 800);
    QTest::newRow("card restore, light") << "Silver fox" << "en" << "restore" << QSize(1040, 680);
}

// The card editor with a generic card, alone and with each of its dialogs, saved for a person to
// look at, with pixel checks: the selected section's accent, the field panel of the sections,
// the dialog's panel over a dimmed page.
void tst_ShellScreenshot::cardEditor()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QString, screen);
    QFETCH(QSize, size);

    ShellFixture fixture;
    fixture.kit().settings().setTheme(scheme);
    QVERIFY(fixture.kit().translations().setLocale(language));
    fixture.publish(QStringLiteral("trayController"), standins::tray);
    fixture.publish(QStringLiteral("gameLibraryModel"), gameLibrary);
    fixture.publish(QStringLiteral("igsCore"), cardClient);
    QQuickWindow *window = fixture.load();
    QVERIFY(window);
    window->resize(size);
    // The editor page is built from inline QML for igspc.family and card-1, the card id that
    // cardClient's stored document carries.
    QObject *component = fixture.component("import Orvanel\nCardEditorPage { gameId: 'igspc.family'; cardId: 'card-1' }");
    QQuickItem *page = fixture.push(component);
    QVERIFY(page);
    // openCard fills the document later through Qt.callLater, so the page is polled until loading
    // is over and built is true.
    QTRY_VERIFY(!page->property("loading").toBool() && page->property("built").toBool());
    // The objectName comparison confirms the pushed item is the card editor page itself.
    QCOMPARE(page->property("objectName").toString(), QStringLiteral("cardEditorPage"));
    if (screen != QLatin1String("card")) {
        // For the dialog rows, a QML assignment run in the page's own context gives the draft a
        // label different from the stored one.
        QQmlExpression edit(qmlContext(page), page, QStringLiteral("labelDraft = 'Alice B'"));
        edit.evaluate();
    }
    if (screen == QLatin1String("discard")) {
        const QVariant back = QVariantMap{{QStringLiteral("kind"), QStringLiteral("back")}};
        // requestLeave receives a QVariantMap whose kind is back, wrapped as the single QVariant
        // argument the QML method takes.
        QMetaObject::invokeMethod(page, "requestLeave", Q_ARG(QVariant, back));
    }
    if (screen == QLatin1String("restore")) {
        // The restore rows first drop the draft edit and then open the restore dialog through the
        // page's __openRestore function.
        QQmlExpression discard(qmlContext(page), page, QStringLiteral("discardDraft(); __openRestore()"));
        discard.evaluate();
    }
    QTRY_COMPARE(window->size(), size);
    QTest::qWait(400);
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(QDir().mkpath(screenshotFolder()));
    // Named from the data tag the same way as the game pages, so 'card discard, light, Chinese'
    // becomes card-discard-light-Chinese.png.
    QVERIFY(image.save(screenshotFolder() + QStringLiteral("/") + QString::fromLatin1(QTest::currentDataTag())
                           .replace(QLatin1String(", "), QLatin1String("-")).replace(u' ', u'-') + ".png"));

    QObject *theme = fixture.kit().singleton("Theme");
    const qreal dpr = image.devicePixelRatio();
    const auto pixel = [&](QQuickItem *item, QPointF at) {
        return image.pixelColor((item->mapToScene(at) * dpr).toPoint());
    };
    // The Basic details section is looked up for every row, since both branches sample it.
    QQuickItem *section = itemByName(page, QStringLiteral("cardSection:Basic details"));
    QVERIFY(section);
    if (screen == QLatin1String("card")) {
        QVERIFY2(near(pixel(section, {6, section->height() / 2}), themeColor(theme, "accent")), "selected section");
        QQuickItem *other = itemByName(page, QStringLiteral("cardSection:Records"));
        QVERIFY2(!near(pixel(other, {6, other->height() / 2}), themeColor(theme, "accent")), "other section");
        QQuickItem *save = itemByName(page, QStringLiteral("cardEditorSave"));
        // With no edit made, the save control must be shown but disabled.
        QVERIFY(save->isVisible() && !save->isEnabled());
        // The field view fills the page's width; the body inside it stops at 1010 px.
        QQuickItem *view = itemByName(page, QStringLiteral("cardEditorFields"));
        // The view's content item's first child is taken as the body. value(0) yields null on an
        // empty list, which the check below catches.
        QQuickItem *body = view->property("contentItem").value<QQuickItem *>()->childItems().value(0);
        QVERIFY(body && body->width() > 0 && body->width() <= 1010);
        return;
    }
    // Each dialog row names a button inside its own dialog to wait for.
    const char *button = screen == QLatin1String("discard") ? "cardEditorKeep" : "cardEditorRestoreCancel";
    QQuickItem *inDialog = fixture.item(QString::fromLatin1(button));
    QTRY_VERIFY(inDialog && inDialog->isVisible());
    // Another short wait once the button shows, then a second grab. That grab is saved under the
    // same path as the first, so it replaces the earlier picture.
    QTest::qWait(300);
    const QImage dialog = window->grabWindow();
    const auto dialogPixel = [&](QQuickItem *item, QPointF at) {
        return dialog.pixelColor((item->mapToScene(at) * dialog.devicePixelRatio()).toPoint());
    };
    QVERIFY(dialog.save(screenshotFolder() + QStringLiteral("/") + QString::fromLatin1(QTest::currentDataTag())
                            .replace(QLatin1String(", "), QLatin1String("-")).replace(u' ', u'-') + ".png"));
    // 4 px left of the dialog button must be the panel colour, and the section on the page behind
    // must no longer read as accent.
    QVERIFY2(near(dialogPixel(inDialog, {-4, inDialog->height() / 2}), themeColor(theme, "panel")), "dialog panel");
    QVERIFY2(!near(dialogPixel(section, {6, section->height() / 2}), themeColor(theme, "accent")), "page dimmed");
    const QString warnings = fixture.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

// QTEST_MAIN builds the application after initMain and runs every slot, one row at a time.
QTEST_MAIN(tst_ShellScreenshot)
#include "tst_shellscreenshot.moc"
