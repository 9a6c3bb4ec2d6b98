// The settings pages over the real settings model and game file store on a fresh configuration
// root, with stand-ins for the window placement service and the storage overview that have
// exactly the members the pages use.
#include "kitfixture.h"
#include "shellfixture.h"
#include "filepicker.h"
#include "gamefilestore.h"
#include "settingsmodel.h"
#include "settingstestsupport.h"
#include "windowplacement.h"

#include <sqlite3.h>

#include <QDir>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;

namespace {

const QByteArray placementStandIn = R"(
import QtQml
QtObject {
    property var displays: [
        { id: "linux:a", name: "DP-1", number: 1, label: "Display 1 · DP-1", available: true },
        { id: "", name: "DP-2", number: 2, label: "Display 2 · DP-2", available: false },
        { id: "linux:c", name: "fit", number: 3, label: "fit", available: true }
    ]
    property bool windowedPlacementSupported: true
    property string error
    property var stored: ({ "": "" })
    property bool failWrites: false
    property var calls: []
    signal changed()
    function log(entry) { calls = calls.concat([entry]) }
    function selection(game, screen) {
        const key = game ? game + "/" + (screen || 0) : ""
        return stored[key] !== undefined ? stored[key] : (game ? "inherit" : "")
    }
    function setSelection(game, screen, display) {
        log("set:" + game + ":" + screen + ":" + display)
        if (failWrites) {
            error = "database is locked"
        } else {
            const next = Object.assign({}, stored)
            next[game ? game + "/" + screen : ""] = game ? display : (display === "inherit" ? "" : display)
            stored = next
            error = ""
        }
        changed()
        return !failWrites
    }
    function refresh() { log("refresh"); changed() }
    function identify(window, display) { log("identify:" + display); return false }
}
)";

const QByteArray storageStandIn = R"(
import QtQml
QtObject {
    property var locations: []
    property bool busy: false
    property string error
    property var calls: []
    signal changed()
    function refresh() { calls = calls.concat(["refresh"]) }
    function clearDownloadCache() { calls = calls.concat(["clear"]) }
}
)";

// Whether a visible item at or below root (in the visual tree) shows exactly this text.
bool showsText(QQuickItem *root, const QString &text)
{
    // A hidden item hides its whole subtree, so text under an invisible parent never counts as
    // shown.
    if (!root->isVisible())
        return false;
    // The comparison is exact: a longer text that merely contains the wanted one does not match.
    if (root->property("text").toString() == text)
        return true;
    // Walks `childItems()`, the visual tree, not QObject children, so delegates and content placed
    // under a visual parent are found.
    const QList<QQuickItem *> children = root->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem *child) { return showsText(child, text); });
}

} // namespace

class tst_SettingsPages : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls `initMain` before the application object exists, which is the only point
    // where the platform variable still takes effect.
    static void initMain()
    {
        // Runs the kit's own start-up setup before the platform is chosen below.
        initKitTestMain();
        // Three screens, as the offscreen platform reads them from its configuration file.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVANEL_SOURCE_DIR "/tests/desktop/data/three-screens.json");
    }

private slots:
    // Builds a fresh configuration root and fresh models for every test function, so no test sees
    // another's stored values.
    void init();
    // Tears down what `init` built, in reverse.
    void cleanup();
    // The interface-only settings page: rows, dedicated editors, display box, titles and a written
    // choice.
    void frontendView();
    // The interface panel creates its rows only while it is visible.
    void hiddenPanelHasNoRows();
    // Page properties in combination, with the scope and categories each must leave on the model.
    void scopeByPrecedence_data();
    // Which scope and categories a page's properties select, whatever scope was configured before
    // it.
    void scopeByPrecedence();
    // An error raised before the page was made is shown by its banner when it appears.
    void bannerShowsEarlierError();
    // A value outside the schema's range is refused, not stored, and shown.
    void outOfRangeValueStoresNothing();
    // Scope and category combinations, with whether the input bindings button shows and is
    // enabled.
    void inputBlock_data();
    // The input bindings button: where it shows, and what it asks for when clicked.
    void inputBlock();
    // The Library category's game folders editor.
    void libraryRoots();
    // Screen counts with the number of display boxes each must give.
    void placementRows_data();
    // How many display boxes a given screen count gives.
    void placementRows();
    // Options, current choice and labels of the global and per-game display boxes.
    void placementChoices();
    // A refused placement write shows the service's error and resets the box.
    void placementFailedWrite();
    // The Wayland notice, and which displays Identify asks for.
    void placementIdentify();
    // Storage records as sizes, states, busy status and the confirmed cache clear.
    void storagePanels();
    // Choosing the screenshot folder through the file picker.
    void storageScreenshotFolder();
    // Outside text shows as plain text, never as markup.
    void outsideTextIsPlain();
    // Pages with the scope each must restore when it is back on top.
    void activationReconfigures_data();
    // A page on top again reconfigures the model in its own scope.
    void activationReconfigures();
    // A locked database refuses a settings write, and the banner shows why.
    void lockedStoreShowsInBanner();
    // One row per kind of editor, with the signal and value a user's change produces.
    void acceptedWriteAfterRefusal_data();
    // An editor refused by a locked store writes normally next time.
    void acceptedWriteAfterRefusal();
    // The real placement service under a locked store.
    void lockedPlacementReturnsToStored();

private:
    // The default size gives the settings page room for its category column and panel.
    QQuickItem *load(const QByteArray &qml, QSize size = QSize(1040, 680));
    // Finds an item by object name anywhere under the last loaded root.
    QQuickItem *named(const QString &name) const { return itemByName(m_root, name); }

    // Made first in `init` and destroyed last in `cleanup`, so both models are built and destroyed
    // while it exists.
    std::unique_ptr<FreshConfigRoot> m_config;
    // Exposed to QML as `settingsModel`; most assertions read it directly.
    std::unique_ptr<SettingsModel> m_settings;
    // Exposed to QML as `gameFileStore`; `libraryRoots` adds and counts folders through it.
    std::unique_ptr<GameFileStore> m_roots;
    std::unique_ptr<KitFixture> m_kit;
    // Not owned: the kit owns the created root, so the pointer is cleared before the kit goes.
    QQuickItem *m_root = nullptr;
};

void tst_SettingsPages::init()
{
    m_config = std::make_unique<FreshConfigRoot>();
    m_settings = std::make_unique<SettingsModel>();
    m_roots = std::make_unique<GameFileStore>();
    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("settingsModel"), m_settings.get());
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("gameFileStore"), m_roots.get());
}

void tst_SettingsPages::cleanup()
{
    // Cleared first, since resetting the kit destroys the item it points to.
    m_root = nullptr;
    // The kit goes before the models because its root context holds plain pointers to them as
    // context properties.
    m_kit.reset();
    m_roots.reset();
    m_settings.reset();
    m_config.reset();
}

// Loads one QML snippet as the test's root; null when creation fails, so callers wrap it in
// QVERIFY.
QQuickItem *tst_SettingsPages::load(const QByteArray &qml, QSize size)
{
    // The imports are prepended so each test writes only a bare object such as "StoragePage {}".
    m_root = qobject_cast<QQuickItem *>(m_kit->create("import QtQuick\nimport QtQuick.Controls\nimport Orvanel\n" + qml, size));
    if (m_root) {
        // Gives the root the wanted size explicitly, because a bare snippet does not size itself.
        m_root->setSize(size);
        // Lets queued events run once, so work the component defers past creation is done before
        // the first check.
        QTest::qWait(0);
    }
    return m_root;
}

// The interface settings: sixteen rows in one category, four editors of their own, the
// statistics editor and one display box for the global default.
void tst_SettingsPages::frontendView()
{
    // `frontendOnly` narrows the model to the one Interface category.
    QVERIFY(load("SettingsPage { frontendOnly: true }"));
    QCOMPARE(m_settings->availableCategories(), QStringList{QStringLiteral("Interface")});
    QCOMPARE(m_settings->rowCount(), 16);
    QQuickItem *panel = named(QStringLiteral("frontendSettings"));
    QVERIFY(panel && panel->isVisible());
    // Polled, because the row editors can appear only after the event loop has run.
    for (const char *key : {"interface.theme", "general.language", "interface.minimizeOnGameEntry", "interface.closeAction"})
        QTRY_VERIFY2(itemByName(panel, QStringLiteral("settingInput:") + QLatin1String(key)), key);
    // The theme has exactly one editor in the panel, not a dedicated one beside a generic row.
    QCOMPARE(itemsByName(panel, QStringLiteral("settingInput:interface.theme")).size(), 1);
    // These keys have no generic row editor in the interface panel: volume and the capture folder
    // belong to other categories, and statistics has its own editor.
    for (const char *key : {"audio.volume", "interface.captureDirectory", "interface.statistics.mode"})
        QVERIFY2(!itemByName(panel, QStringLiteral("settingInput:") + QLatin1String(key)), key);
    QVERIFY(itemByName(panel, QStringLiteral("statisticsSettings")));
    // One display box only, the global default's: a first one exists and a second does not.
    QVERIFY(itemByName(panel, QStringLiteral("startupDisplay0")));
    QVERIFY(!itemByName(panel, QStringLiteral("startupDisplay1")));
    // The advanced switch is hidden in interface-only mode.
    QVERIFY(!named(QStringLiteral("settingsAdvanced"))->isVisible());
    // The panel's heading names the category, while the page's title stays "Settings".
    QCOMPARE(named(QStringLiteral("settingsPageTitle"))->property("text").toString(), QStringLiteral("Interface and interaction"));
    QCOMPARE(m_root->property("pageTitle").toString(), QStringLiteral("Settings"));
    // The theme row shows no description; the close action row shows its own.
    QCOMPARE(named(QStringLiteral("settingRow:interface.theme"))->property("settingDescription").toString(), QString());
    QVERIFY(!named(QStringLiteral("settingRow:interface.closeAction"))->property("settingDescription").toString().isEmpty());
    // The theme row draws a divider below it; the language row does not.
    QCOMPARE(named(QStringLiteral("settingRow:interface.theme"))->property("divider").toBool(), true);
    QCOMPARE(named(QStringLiteral("settingRow:general.language"))->property("divider").toBool(), false);
    // A choice is written in the global scope and the rebuilt row shows it.
    QMetaObject::invokeMethod(named(QStringLiteral("settingInput:interface.theme")), "activated", Q_ARG(int, 1));
    QCOMPARE(m_settings->theme(), QStringLiteral("Graphite"));
    // The write rebuilds the rows, so the editor is looked up again by name until the new one
    // shows the choice.
    QTRY_COMPARE(named(QStringLiteral("settingInput:interface.theme"))->property("currentIndex").toInt(), 1);
    // Scrolled to its end, the statistics editor is in view.
    panel->setProperty("contentY", qMax(0.0, panel->property("contentHeight").toReal() - panel->height()));
    QQuickItem *statistics = itemByName(panel, QStringLiteral("statisticsSettings"));
    const QRectF box = statistics->mapRectToItem(panel, QRectF(0, 0, statistics->width(), statistics->height()));
    // The editor's bottom must lie inside the view, allowing one pixel of rounding, and not above
    // its top.
    QVERIFY2(box.bottom() <= panel->height() + 1 && box.bottom() > 0, qPrintable(QString::number(box.bottom())));
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

void tst_SettingsPages::hiddenPanelHasNoRows()
{
    // The model holds the interface rows before the panel loads, so only the panel's visibility
    // decides whether rows exist.
    m_settings->configureFrontend();
    QVERIFY(load("FrontendSettings { visible: false }"));
    QVERIFY(itemsByName(m_root, QStringLiteral("settingRow:interface.theme")).isEmpty());
    m_root->setVisible(true);
    // Shown again, the panel creates its rows; the count of 1 also proves no duplicate row is left
    // behind.
    QTRY_COMPARE(itemsByName(m_root, QStringLiteral("settingRow:interface.theme")).size(), 1);
    m_root->setVisible(false);
    // Hidden again, the rows are removed rather than just hidden.
    QTRY_VERIFY(itemsByName(m_root, QStringLiteral("settingRow:interface.theme")).isEmpty());
}

void tst_SettingsPages::scopeByPrecedence_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QStringList>("categories");
    const QStringList all{"Interface", "General", "Video", "Audio", "Input", "Library", "Emulation"};
    QTest::newRow("frontend-only") << QByteArray("frontendOnly: true") << "global" << QStringList{"Interface"};
    // `frontendOnly` takes precedence over `coreOnly` and over the system scope given with it, so
    // the scope stays global.
    QTest::newRow("frontend-only wins over core-only")
        << QByteArray("frontendOnly: true; coreOnly: true; settingScope: 'system'; settingScopeId: 'igspc'")
        << "global" << QStringList{"Interface"};
    // Core-only in the system scope with no core installed: the scope is taken, but no category is
    // available.
    QTest::newRow("core-only, no core installed") << QByteArray("coreOnly: true; settingScope: 'system'; settingScopeId: 'igspc'")
                                                  << "system" << QStringList();
    // The general page in the global scope offers all seven categories.
    QTest::newRow("general, global") << QByteArray("settingScope: 'global'") << "global" << all;
}

void tst_SettingsPages::scopeByPrecedence()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, scope);
    QFETCH(QStringList, categories);
    // A foreign game scope is configured first, so the page must replace it rather than find its
    // own scope already set.
    m_settings->configure(QStringLiteral("game"), QStringLiteral("igspc.other"));
    // The data separates properties with ';', which become line breaks here; `replace` changes
    // `properties` in place, which the check below still reads correctly.
    QVERIFY(load("SettingsPage { " + properties.replace(';', '\n') + " }"));
    QCOMPARE(m_settings->currentScope(), scope);
    QCOMPARE(m_settings->availableCategories(), categories);
    // The category column lists them in the general and core-only modes.
    const bool column = !properties.contains("frontendOnly");
    for (const QString &category : categories)
        QTRY_COMPARE(bool(itemByName(m_root, "settingsCategory:" + category)), column);
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
    // Activation configures again: another page's scope is replaced.
    m_settings->configure(QStringLiteral("game"), QStringLiteral("igspc.other"));
    // Calls the page's `configure` as activation does; the foreign scope set just before must be
    // replaced again.
    QMetaObject::invokeMethod(m_root, "configure");
    QCOMPARE(m_settings->currentScope(), scope);
}

void tst_SettingsPages::bannerShowsEarlierError()
{
    // An unknown scope fails before the page exists, so the page must show an error it did not
    // cause.
    m_settings->configure(QStringLiteral("elsewhere"));
    QVERIFY(load("SettingsPage { frontendOnly: true }"));
    QQuickItem *banner = named(QStringLiteral("settingsErrorBanner"));
    QVERIFY(banner->isVisible());
    QCOMPARE(childOfClass(banner, "QQuickText")->property("text").toString(), QStringLiteral("Unknown settings scope: elsewhere"));
    // The next successful write clears it.
    QMetaObject::invokeMethod(named(QStringLiteral("settingInput:interface.closeAction")), "activated", Q_ARG(int, 2));
    QCOMPARE(m_settings->closeAction(), QStringLiteral("quit"));
    QTRY_VERIFY(!banner->isVisible());
}

// A value outside the schema's range sent by a row is refused by the model and shown.
void tst_SettingsPages::outOfRangeValueStoresNothing()
{
    QVERIFY(load("SettingsPage { settingScope: 'global' }"));
    m_settings->setCurrentCategory(QStringLiteral("Emulation"));
    QQuickItem *row = nullptr;
    // Rows of a newly selected category appear after the event loop runs, so the lookup is polled;
    // the doubled parentheses mark the assignment inside the condition as wanted.
    QTRY_VERIFY((row = named(QStringLiteral("settingRow:emulation.speedLimit"))));
    // 999 lies outside the speed limit's range.
    QMetaObject::invokeMethod(row, "valueEdited", Q_ARG(QVariant, 999));
    QCOMPARE(m_settings->lastError(), QStringLiteral("Value is outside the allowed range."));
    // The global scope's overrides gain no entry for the refused key.
    QVERIFY(!m_settings->readScope(QStringLiteral("global"), QString()).value(QStringLiteral("overrides")).toObject()
                 .contains(QStringLiteral("emulation.speedLimit")));
    QTRY_VERIFY(named(QStringLiteral("settingsErrorBanner"))->isVisible());
    // 135 lies inside the range, and the accepted write clears the model's error.
    QMetaObject::invokeMethod(row, "valueEdited", Q_ARG(QVariant, 135));
    QVERIFY(m_settings->lastError().isEmpty());
}

void tst_SettingsPages::inputBlock_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("game, Input, preview game") << QByteArray("settingScope: 'game'; settingScopeId: 'igspc.pm2008-m203cn'")
                                               << "Input" << true << true;
    QTest::newRow("game, Input, other game") << QByteArray("settingScope: 'game'; settingScopeId: 'igspc.other'")
                                             << "Input" << true << false;
    QTest::newRow("game, Audio") << QByteArray("settingScope: 'game'; settingScopeId: 'igspc.pm2008-m203cn'")
                                 << "Audio" << false << true;
    QTest::newRow("global, Input") << QByteArray("settingScope: 'global'") << "Input" << false << true;
}

void tst_SettingsPages::inputBlock()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, category);
    QFETCH(bool, shown);
    QFETCH(bool, enabled);
    m_kit->publish(QStringLiteral("inputBindingModel"), standins::input);
    // The handler collects each game id the page asks bindings for, so the test can check there
    // was exactly one request.
    QVERIFY(load("SettingsPage { property var asked: []\n onInputRequested: game => asked = asked.concat([game])\n"
                 + properties.replace(';', '\n') + " }"));
    m_settings->setCurrentCategory(category);
    QQuickItem *button = named(QStringLiteral("openInputBindings"));
    QCOMPARE(button->isVisible(), shown);
    // A hidden button has nothing further to check.
    if (!shown)
        return;
    QCOMPARE(button->isEnabled(), enabled);
    if (enabled) {
        QMetaObject::invokeMethod(button, "clicked");
        // `plain` turns the QML array into a list that compares as a QStringList.
        QCOMPARE(plain(m_root->property("asked")).toStringList(), QStringList{QStringLiteral("igspc.pm2008-m203cn")});
    } else {
        // For a game other than the preview game, the button is disabled and a notice explains
        // why.
        QVERIFY(showsText(m_root, QStringLiteral("The binding preview is currently available for PM2008 only.")));
    }
}

// The game folders in the Library category: heights by row count, and the check's busy time.
void tst_SettingsPages::libraryRoots()
{
    QVERIFY(load("SettingsPage { settingScope: 'global' }"));
    m_settings->setCurrentCategory(QStringLiteral("Library"));
    // The check button sits three levels below the folders editor, which is measured by its
    // height.
    QQuickItem *check = named(QStringLiteral("checkLibraryRoots"));
    QVERIFY(check && check->isVisible());
    QQuickItem *editor = check->parentItem()->parentItem()->parentItem();
    // 176 is the editor's height with no folders; each added folder must raise it to the next
    // expected height.
    QCOMPARE(editor->implicitHeight(), 176.0);
    QTemporaryDir folders;
    const QList<qreal> heights{176, 209, 258};
    for (int i = 0; i < 3; ++i) {
        // Each folder must exist on disk before it is added as a root.
        QDir(folders.path()).mkdir(QString::number(i));
        m_roots->addRoot(QUrl::fromLocalFile(folders.path() + "/" + QString::number(i)));
        // Polled, as the store's change reaches the editor's height after the event loop runs.
        QTRY_COMPARE(editor->implicitHeight(), heights.at(i));
    }
    QMetaObject::invokeMethod(check, "clicked");
    // The button is disabled at once while the check runs, and enabled again when it ends.
    QVERIFY(!check->isEnabled());
    QTRY_VERIFY(check->isEnabled());
    QCOMPARE(m_roots->rootCount(), 3);
    // Removing the first folder leaves two of the three.
    QMetaObject::invokeMethod(itemsByName(editor, QStringLiteral("libraryRootRemove")).first(), "clicked");
    QCOMPARE(m_roots->rootCount(), 2);
}

void tst_SettingsPages::placementRows_data()
{
    QTest::addColumn<int>("screens");
    QTest::addColumn<int>("rows");
    // Counts below one give one box, and counts above four give four, as the seven row shows.
    QTest::newRow("none") << 0 << 1;
    QTest::newRow("negative") << -3 << 1;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("seven") << 7 << 4;
}

void tst_SettingsPages::placementRows()
{
    QFETCH(int, screens);
    QFETCH(int, rows);
    m_kit->publish(QStringLiteral("windowPlacement"), placementStandIn);
    QVERIFY(load("WindowPlacementSettings { width: 500; gameId: 'igspc.game'; screenCount: " + QByteArray::number(screens) + " }",
                 QSize(500, 400)));
    // `startupDisplay0` to `startupDisplay3` exist exactly for rows below the expected count.
    for (int row = 0; row < 4; ++row)
        QCOMPARE(bool(named(QStringLiteral("startupDisplay%1").arg(row))), row < rows);
    // The "Window N" labels appear only when there is more than one box.
    QCOMPARE(showsText(m_root, QStringLiteral("Window 1")), rows > 1);
    QCOMPARE(showsText(m_root, QStringLiteral("Window 4")), rows > 3);
}

void tst_SettingsPages::placementChoices()
{
    QObject *placement = m_kit->publish(QStringLiteral("windowPlacement"), placementStandIn);
    QVERIFY(load("Column { width: 500\n WindowPlacementSettings { objectName: 'global'; width: 500 }\n"
                 " WindowPlacementSettings { objectName: 'game'; width: 500; gameId: 'igspc.game' } }", QSize(500, 500)));
    QQuickItem *global = itemByName(named(QStringLiteral("global")), QStringLiteral("startupDisplay0"));
    QQuickItem *game = itemByName(named(QStringLiteral("game")), QStringLiteral("startupDisplay0"));
    // Follow first for the default, inherit first for a game; unavailable displays are left out.
    QCOMPARE(plain(global->property("model")).toList().size(), 3);
    QCOMPARE(plain(game->property("model")).toList().size(), 4);
    QCOMPARE(global->property("currentIndex").toInt(), 0);
    QCOMPARE(global->property("displayText").toString(), QStringLiteral("Follow the main window"));
    QCOMPARE(game->property("displayText").toString(), QStringLiteral("Inherit default"));
    // The last display's label "fit" stays as it is, not the option label "Fit".
    QMetaObject::invokeMethod(global, "activated", Q_ARG(int, 2));
    // With no arguments, `selection` reads the global key "", which now holds "linux:c".
    QCOMPARE(call(placement, "selection").toString(), QStringLiteral("linux:c"));
    QCOMPARE(global->property("currentValue").toString(), QStringLiteral("linux:c"));
    QCOMPARE(global->property("displayText").toString(), QStringLiteral("fit"));
    // The global write went to the key "", not "igspc.game/0", so the game still inherits.
    QCOMPARE(game->property("displayText").toString(), QStringLiteral("Inherit default"));
    // An id no display has.
    QVariantMap stored = plain(placement->property("stored")).toMap();
    stored.insert(QStringLiteral("igspc.game/0"), QStringLiteral("linux:gone"));
    placement->setProperty("stored", stored);
    QMetaObject::invokeMethod(placement, "changed");
    // A stored id that matches no option leaves the box with no current entry.
    QCOMPARE(game->property("currentIndex").toInt(), -1);
    QCOMPARE(game->property("displayText").toString(), QStringLiteral("Saved display unavailable"));
    QMetaObject::invokeMethod(game, "activated", Q_ARG(int, 0));
    QCOMPARE(call(placement, "selection", {QStringLiteral("igspc.game"), 0}).toString(), QStringLiteral("inherit"));
    QCOMPARE(game->property("displayText").toString(), QStringLiteral("Inherit default"));
}

// A failed write shows the store's message and the box returns to the stored choice.
void tst_SettingsPages::placementFailedWrite()
{
    QObject *placement = m_kit->publish(QStringLiteral("windowPlacement"), placementStandIn);
    QVERIFY(load("WindowPlacementSettings { width: 500 }", QSize(500, 400)));
    QQuickItem *box = named(QStringLiteral("startupDisplay0"));
    placement->setProperty("failWrites", true);
    // A real box moves its current index before emitting `activated`, so the test must do the same
    // for the reset to be observable.
    box->setProperty("currentIndex", 1); // as the box does when the user picks
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 1));
    QQuickItem *error = named(QStringLiteral("windowPlacementError"));
    QVERIFY(error->isVisible());
    QCOMPARE(error->property("text").toString(), QStringLiteral("database is locked"));
    // The refused write leaves the stored global choice, which is the first option, and the box
    // returns to it.
    QCOMPARE(box->property("currentIndex").toInt(), 0);
    placement->setProperty("failWrites", false);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 1));
    // A successful write clears the service's error, which hides the error line.
    QVERIFY(!error->isVisible());
}

void tst_SettingsPages::placementIdentify()
{
    QObject *placement = m_kit->publish(QStringLiteral("windowPlacement"), placementStandIn);
    QVERIFY(load("WindowPlacementSettings { width: 500 }", QSize(500, 400)));
    const QString wayland = QStringLiteral("On Wayland, the desktop decides where ordinary windows appear. Fullscreen uses the selected display.");
    // While windowed placement is supported, the Wayland notice stays hidden.
    QVERIFY(!showsText(m_root, wayland));
    placement->setProperty("windowedPlacementSupported", false);
    // Checked without waiting: the notice follows the service's property directly.
    QVERIFY(showsText(m_root, wayland));
    QMetaObject::invokeMethod(named(QStringLiteral("identifyDisplays")), "clicked");
    // One refresh, then one identify per available display with an id; the display with no id that
    // is unavailable gets none.
    QCOMPARE(plain(placement->property("calls")).toStringList(),
             QStringList({"refresh", "identify:linux:a", "identify:linux:c"}));
}

void tst_SettingsPages::storagePanels()
{
    QObject *storage = m_kit->publish(QStringLiteral("storageOverview"), storageStandIn);
    QTemporaryDir folder;
    const QString url = QUrl::fromLocalFile(folder.path()).toString();
    storage->setProperty("locations", QVariantList{
        QVariantMap{{"name", "Application"}, {"path", "/opt/orvanel"}, {"url", url}, {"version", "0.1.4"}, {"exists", true},
                    {"storageReady", true}, {"writable", true}},
        QVariantMap{{"name", "Game installation directory"}, {"path", "/games/a"}, {"url", url}, {"bytes", 1572864},
                    {"exists", true}, {"storageReady", true}, {"writable", false}, {"currentGameDestination", true}},
        QVariantMap{{"name", "Game installation directory"}, {"path", "/games/b"}, {"url", url}, {"bytes", 0},
                    {"exists", false}, {"storageReady", false}, {"writable", false}, {"currentGameDestination", false}},
        QVariantMap{{"name", "Cache"}, {"path", "/cache"}, {"url", url}, {"bytes", 10485760}, {"downloadBytes", 5242880},
                    {"exists", true}, {"storageReady", true}, {"writable", true}}});
    QVERIFY(load("StoragePage {}"));
    // Loading the page measures once.
    QCOMPARE(plain(storage->property("calls")).toStringList(), QStringList{QStringLiteral("refresh")});
    // The storage page configures the model for interface settings only.
    QCOMPARE(m_settings->availableCategories(), QStringList{QStringLiteral("Interface")});
    QCOMPARE(named(QStringLiteral("storageSize:Application"))->property("text").toString(), QStringLiteral("Version 0.1.4"));
    // 10485760 bytes is 10 × 1048576, shown with one decimal as "10.0 MiB".
    QCOMPARE(named(QStringLiteral("storageSize:Cache"))->property("text").toString(), QStringLiteral("10.0 MiB"));
    const QList<QQuickItem *> sizes = itemsByName(m_root, QStringLiteral("storageSize:Game installation directory"));
    QCOMPARE(sizes.size(), 2);
    // 1572864 bytes is 1.5 × 1048576, so "1.5 MiB"; the second directory's 0 bytes shows as "0.0
    // MiB".
    QCOMPARE(sizes.first()->property("text").toString(), QStringLiteral("1.5 MiB"));
    QCOMPARE(sizes.last()->property("text").toString(), QStringLiteral("0.0 MiB"));
    const QList<QQuickItem *> choose = itemsByName(m_root, QStringLiteral("openGameInstallDirectory"));
    // Two install directory records, but only one choose button.
    QCOMPARE(choose.size(), 1);
    QVERIFY(choose.first()->isVisible());
    // With no Screenshots record there is no button to choose one.
    QVERIFY(itemsByName(m_root, QStringLiteral("storageChooseScreenshots")).isEmpty());
    // The second install directory neither exists nor has storage ready, so its open button is
    // disabled.
    QVERIFY(!itemsByName(m_root, QStringLiteral("storageOpen:Game installation directory")).last()->isEnabled());
    // 5242880 download bytes is exactly 5 MiB.
    QVERIFY(showsText(m_root, QStringLiteral("5.0 MiB of downloaded packages")));
    // "Read only" and "Storage unavailable" come from the install records, which are not writable
    // and, in the second, not storage-ready.
    QVERIFY(showsText(m_root, QStringLiteral("Read only")));
    QVERIFY(showsText(m_root, QStringLiteral("Storage unavailable")));
    // Busy: the status line, and the clear and choose buttons wait.
    storage->setProperty("busy", true);
    // Busy replaces the status line, and both buttons that would change storage wait.
    QCOMPARE(named(QStringLiteral("storageStatus"))->property("text").toString(), QStringLiteral("Calculating space…"));
    QVERIFY(!named(QStringLiteral("clearDownloadCache"))->isEnabled());
    QVERIFY(!named(QStringLiteral("openGameInstallDirectory"))->isEnabled());
    storage->setProperty("busy", false);
    // Clearing asks first.
    QMetaObject::invokeMethod(named(QStringLiteral("clearDownloadCache")), "clicked");
    // Searched from the window, because a Qt Quick Controls popup places its item in the window's
    // overlay, not under the page.
    QObject *dialog = findByName(m_kit->window(), QStringLiteral("clearDownloadsDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    // The confirm button lives in the dialog's content item.
    QQuickItem *confirm = itemByName(dialog->property("contentItem").value<QQuickItem *>(), QStringLiteral("confirmClearDownloads"));
    QVERIFY(confirm);
    QMetaObject::invokeMethod(confirm, "clicked");
    // Only confirming calls the clear; opening the dialog did not.
    QCOMPARE(plain(storage->property("calls")).toStringList(), QStringList({"refresh", "clear"}));
}

void tst_SettingsPages::storageScreenshotFolder()
{
    QObject *storage = m_kit->publish(QStringLiteral("storageOverview"), storageStandIn);
    storage->setProperty("locations", QVariantList{QVariantMap{{"name", "Screenshots"}, {"path", "/shots"},
                                                               {"url", "file:///"}, {"bytes", 0}, {"exists", true}}});
    QVERIFY(load("StoragePage {}"));
    QCOMPARE(named(QStringLiteral("storageScreenshotPath"))->property("text").toString(), QStringLiteral("/shots"));
    auto *picker = qobject_cast<FilePicker *>(findByName(m_root, QStringLiteral("screenshotFolderPicker")));
    QVERIFY(picker);
    QCOMPARE(picker->fileMode(), FilePicker::Directory);
    QCOMPARE(picker->title(), QStringLiteral("Choose screenshot directory"));
    // The request to the desktop portal is replaced by one that reports success without contacting
    // a desktop, so the test can deliver the answer itself.
    picker->setPortalRequest([](const FilePicker &) { return true; });
    QMetaObject::invokeMethod(named(QStringLiteral("storageChooseScreenshots")), "clicked");
    QCOMPARE(picker->currentFolder(), QUrl(QStringLiteral("file:///")));
    QTemporaryDir folder;
    const QVariantMap results{{"uris", QStringList{QUrl::fromLocalFile(folder.path()).toString()}}};
    // Response code 0 is the portal's success code, and `uris` carries the chosen folder as a file
    // url.
    QVERIFY(QMetaObject::invokeMethod(picker, "portalResponse", Q_ARG(uint, 0), Q_ARG(QVariantMap, results)));
    // The chosen url is stored as a local path.
    QCOMPARE(m_settings->captureDirectory(), folder.path());
    // Choosing a folder measures again, so there are two refreshes.
    QCOMPARE(plain(storage->property("calls")).toStringList(), QStringList({"refresh", "refresh"}));
}

namespace {

// Another program holding the settings database in an exclusive transaction.
class StoreLock
{
public:
    // Opens the settings database without the create flag, so the file must already exist, which
    // is why each locking test writes one setting first.
    StoreLock()
    {
        // SQLite usually returns a connection handle even when opening fails, so the handle is
        // kept for `release` to close either way.
        if (sqlite3_open_v2(orvanel::platform::frontendDatabasePath().toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr)
                == SQLITE_OK)
            m_locked = sqlite3_exec(m_db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The destructor releases too, so a lock scoped in a block ends with that block.
    ~StoreLock() { release(); }
    // False when either opening or BEGIN EXCLUSIVE failed; tests check it so they never pass
    // without a real lock.
    bool locked() const { return m_locked; }
    // Rolls back the open transaction, which frees the lock, then closes the connection.
    void release()
    {
        if (m_db) {
            sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
        }
        // Clearing the handle makes a second call, such as the destructor's after an explicit
        // release, do nothing.
        m_db = nullptr;
    }

private:
    // Connection to the settings database; null before opening and after release.
    sqlite3 *m_db = nullptr;
    // True only once the exclusive transaction has begun.
    bool m_locked = false;
};

} // namespace

// Paths, names and display labels from outside show as written: markup loads nothing.
void tst_SettingsPages::outsideTextIsPlain()
{
    // An image tag: read as rich text it would try to load a file, and shown as plain text it
    // stays visible as written.
    const QString markup = QStringLiteral("<img src='missing.png'>");
    QObject *storage = m_kit->publish(QStringLiteral("storageOverview"), storageStandIn);
    QObject *placement = m_kit->publish(QStringLiteral("windowPlacement"), placementStandIn);
    placement->setProperty("displays", QVariantList{QVariantMap{{"id", "linux:a"}, {"name", markup}, {"number", 1},
                                                                {"label", markup}, {"available", true}}});
    // The stored global choice is the marked-up display, so its label is what the box shows.
    placement->setProperty("stored", QVariantMap{{QString(), QStringLiteral("linux:a")}});
    placement->setProperty("error", markup);
    QTemporaryDir folder;
    const QString url = QUrl::fromLocalFile(folder.path()).toString();
    storage->setProperty("locations", QVariantList{
        QVariantMap{{"name", "Application"}, {"path", markup}, {"url", url}, {"version", markup}, {"exists", true},
                    {"storageReady", true}, {"writable", true}},
        QVariantMap{{"name", markup}, {"path", "/srv/other"}, {"url", url}, {"bytes", 0}, {"exists", true},
                    {"storageReady", true}, {"writable", true}}});
    QVERIFY(load("Column { width: 900\n StoragePage { width: 900; height: 500 }\n WindowPlacementSettings { width: 500 } }",
                 QSize(900, 800)));
    QStringList shown;
    // Breadth-first over the visual tree: children are appended while the index walks forward,
    // which a range-for over a growing list could not do.
    QList<QQuickItem *> items{m_root}; // the visual tree: delegates hang under their parent items
    for (qsizetype i = 0; i < items.size(); ++i)
        items.append(items.at(i)->childItems());
    for (QQuickItem *item : std::as_const(items)) {
        // Only Text and TextEdit items that are visible and show the markup are checked.
        if (!(item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) || !item->isVisible()
            || !item->property("text").toString().contains(markup))
            continue;
        shown.append(QString::fromLatin1(item->metaObject()->className()) + ':' + item->property("text").toString());
        // Each one must be set to plain text.
        QVERIFY2(item->property("textFormat").toInt() == int(Qt::PlainText), qPrintable(shown.constLast()));
    }
    // The application's path and version, the other record's name, the display's label and the
    // placement error.
    QVERIFY2(shown.size() >= 5, qPrintable(shown.join(u'|')));
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

void tst_SettingsPages::activationReconfigures_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("scope");
    QTest::newRow("storage page") << QByteArray("StoragePage {}") << "global";
    QTest::newRow("settings home") << QByteArray("SettingsHomePage {}") << "global";
    // A core-only page restores the system scope for the core.
    QTest::newRow("core-only settings") << QByteArray("SettingsPage { settingScope: 'system'; settingScopeId: 'igspc'; coreOnly: true }")
                                        << "system";
}

// Back on top after a page above it is popped, a page shows the model in its own view again;
// the storage page does not measure again.
void tst_SettingsPages::activationReconfigures()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, scope);
    QObject *storage = m_kit->publish(QStringLiteral("storageOverview"), storageStandIn);
    // The page is the initial item of a StackView, and the helpers push and pop without
    // transitions, so nothing waits on an animation.
    QVERIFY(load("Item {\n property alias stack: stack\n StackView { id: stack; anchors.fill: parent; initialItem: " + page + " }\n"
                 " Component { id: other; Item {} }\n function pushOther() { stack.push(other, {}, StackView.Immediate) }\n"
                 " function popOther() { stack.pop(StackView.Immediate) } }"));
    QCOMPARE(m_settings->currentScope(), scope);
    call(m_root, "pushOther");
    // While the page is covered, the model is moved to a foreign scope, which the page must undo
    // when it is shown again.
    m_settings->configure(QStringLiteral("game"), QStringLiteral("igspc.other"));
    call(m_root, "popOther");
    // Polled, since the page reconfigures when it becomes active after the pop.
    QTRY_COMPARE(m_settings->currentScope(), scope);
    if (page.startsWith("StoragePage"))
        QCOMPARE(plain(storage->property("calls")).toStringList(), QStringList{QStringLiteral("refresh")});
    // The global pages restore interface-only settings, not the whole global category list.
    if (scope == QLatin1String("global"))
        QCOMPARE(m_settings->availableCategories(), QStringList{QStringLiteral("Interface")});
}

// A write that the store refuses shows the store's message; nothing is stored, and the next
// successful write clears the banner.
void tst_SettingsPages::lockedStoreShowsInBanner()
{
    // The first write creates the database file, so the lock can open it.
    QVERIFY(m_settings->setCloseAction(QStringLiteral("tray"))); // the database exists
    QVERIFY(load("SettingsPage { frontendOnly: true }"));
    QQuickItem *box = nullptr;
    QTRY_VERIFY((box = named(QStringLiteral("settingInput:interface.closeAction"))));
    {
        StoreLock lock;
        QVERIFY(lock.locked());
        // Index 2, "quit", is refused while another connection holds the database.
        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 2));
        QCOMPARE(m_settings->lastError(), QStringLiteral("database is locked"));
        QQuickItem *banner = named(QStringLiteral("settingsErrorBanner"));
        QVERIFY(banner->isVisible());
        QCOMPARE(childOfClass(banner, "QQuickText")->property("text").toString(), QStringLiteral("database is locked"));
    }
    // Drops the warnings logged while the database was locked, so the final check sees only later
    // ones.
    m_kit->takeWarnings(); // the locked reads are logged
    // The refused write left the stored value as it was.
    QCOMPARE(m_settings->closeAction(), QStringLiteral("tray"));
    // Looked up again: the name still finds the current editor.
    QMetaObject::invokeMethod(named(QStringLiteral("settingInput:interface.closeAction")), "activated", Q_ARG(int, 2));
    QCOMPARE(m_settings->closeAction(), QStringLiteral("quit"));
    QTRY_VERIFY(!named(QStringLiteral("settingsErrorBanner"))->isVisible());
    // The write rebuilt the rows: the box that asked is gone, and says nothing.
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

void tst_SettingsPages::acceptedWriteAfterRefusal_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("key");
    // Set first, as a control changes it before emitting the signal.
    QTest::addColumn<QByteArray>("property"); // of the editor, set as the user's change sets it
    QTest::addColumn<QVariant>("edited");
    QTest::addColumn<QByteArray>("signal");   // the editor's signal for the user's change
    QTest::addColumn<QJsonValue>("stored");
    // Each row pairs an editor type with its change signal and the JSON value the store should
    // hold.
    QTest::newRow("switch") << "Video" << "video.vsync" << QByteArray("checked") << QVariant(false)
                            << QByteArray("toggled") << QJsonValue(false);
    QTest::newRow("list") << "Video" << "video.renderer" << QByteArray("currentIndex") << QVariant(2)
                          << QByteArray("activated") << QJsonValue(QStringLiteral("opengl"));
    QTest::newRow("spin box") << "Emulation" << "emulation.speedLimit" << QByteArray("value") << QVariant(150)
                              << QByteArray("valueModified") << QJsonValue(150);
    QTest::newRow("slider") << "Audio" << "audio.volume" << QByteArray("value") << QVariant(0.25)
                            << QByteArray("moved") << QJsonValue(0.25);
    QTest::newRow("text field") << "Input" << "input.profile" << QByteArray("text") << QVariant(QStringLiteral("arcade"))
                                << QByteArray("editingFinished") << QJsonValue(QStringLiteral("arcade"));
}

// Each editor of the settings list, refused once by a locked store: the next write of the same
// row is taken and rebuilds the rows, and the editor that asked, gone with its row, logs nothing.
void tst_SettingsPages::acceptedWriteAfterRefusal()
{
    QFETCH(QString, category);
    QFETCH(QString, key);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, edited);
    QFETCH(QByteArray, signal);
    QFETCH(QJsonValue, stored);
    QVERIFY(m_settings->setCloseAction(QStringLiteral("tray"))); // the database exists
    QVERIFY(load("SettingsPage { settingScope: 'global' }"));
    m_settings->setCurrentCategory(category);
    QQuickItem *editor = nullptr;
    QTRY_VERIFY((editor = named("settingInput:" + key)));
    const QVariant shown = editor->property(property);
    // The edited value must differ from what is shown, or neither the reset nor the later write
    // would be visible.
    QVERIFY(shown != edited);
    const auto edit = [&] {
        editor->setProperty(property, edited); // as the control does when the user changes it
        // `activated` carries the chosen index; the other signals take no arguments.
        if (signal == "activated")
            QMetaObject::invokeMethod(editor, signal, Q_ARG(int, edited.toInt()));
        else
            QMetaObject::invokeMethod(editor, signal);
    };
    {
        StoreLock lock;
        QVERIFY(lock.locked());
        edit();
        QCOMPARE(m_settings->lastError(), QStringLiteral("database is locked"));
        // After the refusal, the editor shows the stored value again.
        QCOMPARE(editor->property(property), shown);
    }
    m_kit->takeWarnings(); // the locked reads are logged
    // A refused write does not rebuild the row, so the same editor stays.
    QVERIFY(named("settingInput:" + key) == editor); // nothing rebuilt the row
    // Becomes null when the editor is deleted, which marks the rebuild.
    const QPointer<QQuickItem> asked = editor;
    edit();
    QVERIFY(m_settings->lastError().isEmpty());
    // The accepted value is written to the global scope's overrides.
    QCOMPARE(m_settings->readScope(QStringLiteral("global"), QString()).value(QStringLiteral("overrides")).toObject().value(key),
             stored);
    // The rebuild deletes the old editor later, so this is polled.
    QTRY_VERIFY(!asked);
    // The rebuilt row's editor shows the value written.
    QCOMPARE(named("settingInput:" + key)->property(property), edited);
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

// The real window placement service under a locked store: the error line shows and the box
// returns to the stored choice.
void tst_SettingsPages::lockedPlacementReturnsToStored()
{
    WindowPlacement placement;
    // A successful write first: it creates the database for the lock and stores an empty global
    // choice, which the box shows as its first option.
    QVERIFY(placement.setSelection(QString(), 0, QString()));
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("windowPlacement"), &placement);
    QVERIFY(load("WindowPlacementSettings { width: 500 }", QSize(500, 400)));
    QQuickItem *box = named(QStringLiteral("startupDisplay0"));
    // The last option must differ from the first, which needs at least two.
    const int options = plain(box->property("model")).toList().size();
    QVERIFY(options >= 2);
    {
        StoreLock lock;
        QVERIFY(lock.locked());
        box->setProperty("currentIndex", options - 1); // as the box does when the user picks
        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, options - 1));
        QQuickItem *error = named(QStringLiteral("windowPlacementError"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(), QStringLiteral("database is locked"));
        // The refused write sends the box back to the stored first option.
        QCOMPARE(box->property("currentIndex").toInt(), 0);
    }
    m_kit->takeWarnings();
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, options - 1));
    QVERIFY(!named(QStringLiteral("windowPlacementError"))->isVisible());
    // Unlocked, the same pick is stored and kept.
    QCOMPARE(box->property("currentIndex").toInt(), options - 1);
    // Cleared before `placement` is destroyed at the end of this function, so the engine holds no
    // pointer to it until cleanup.
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("windowPlacement"), nullptr);
}

// Uses the class's `initMain`, so the platform setting is in place before the application starts.
QTEST_MAIN(tst_SettingsPages)
#include "tst_settingspages.moc"
