// The settings pages in the shell by keyboard alone, over the real settings model, window
// placement and external links: Tab walks each page's controls in reading order with a focus
// ring on every stop, Escape and Alt+Left leave as the shell does, and a folder the desktop
// cannot open shows the shell's link failure dialog.
#include "externallinks.h"
#include "kitfixture.h"
#include "settingsmodel.h"
#include "settingstestsupport.h"
#include "shellfixture.h"
#include "windowplacement.h"

#include <QQmlContext>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;

namespace {

// The storage overview with one record of each kind; `url` is filled in by the test.
const QByteArray storageStandIn = R"(
import QtQml
QtObject {
    property string url
    property var locations: [
        { name: "Application", path: "/opt/orvanel/orvanel", url: url, version: "0.1.4", exists: true,
          storageReady: true, writable: true },
        { name: "Game installation directory", path: "/srv/games", url: url, bytes: 1572864,
          exists: true, storageReady: true, writable: true, currentGameDestination: true },
        { name: "Screenshots", path: "/srv/shots", url: url, bytes: 0, exists: true, storageReady: true, writable: true },
        { name: "Cache", path: "/srv/cache", url: url, bytes: 10485760, downloadBytes: 5242880,
          exists: true, storageReady: true, writable: true }
    ]
    property bool busy: false
    property string error
    signal changed()
    function refresh() {}
    function clearDownloadCache() {}
}
)";

// A core-wide session that is ready and closes when left.
const QByteArray coreStandIn = R"(
import QtQml
QtObject {
    property bool ready: true
    property bool busy: false
    property bool commandBusy: false
    property bool active: false
    property string error
    property string gameId: "@core"
    property var snapshot: ({ nativeOptions: { executionBackend: "emulated", emulationMode: "accurate",
                                               gpuSelection: "integrated", displayMode: "fit", scale: 2 },
                              startupFullscreen: false, displayWritable: true, selectedOutput: "", audioWritable: true })
    property var outputs: [{ id: "", name: "Default" }]
    property int leaves: 0
    signal changed()
    signal closed()
    function setNativeOptions(values) {}
    function setFullscreen(value) {}
    function setOutput(id) {}
    function leaveTools() { ++leaves; closed() }
}
)";

// Whether `wanted` appears in `names` in this order (other names may come between).
bool inOrder(const QStringList &names, const QStringList &wanted, QString *missing)
{
    qsizetype at = 0;
    for (const QString &name : wanted) {
        at = names.indexOf(name, at);
        if (at < 0) {
            *missing = name;
            return false;
        }
        ++at;
    }
    return true;
}

// The first pair of the page's stops that breaks reading order, or "": each stop lies below the
// one before it, or right of it (beside it, or at the top of the next column). Stops outside the
// page are skipped.
QString outOfReadingOrder(QQuickItem *page, const QList<QQuickItem *> &stops)
{
    const auto label = [](QQuickItem *item) {
        return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
    };
    QRectF before;
    QQuickItem *previous = nullptr;
    for (QQuickItem *item : stops) {
        if (!page->isAncestorOf(item))
            continue;
        const QRectF at = item->mapRectToItem(page, QRectF(0, 0, item->width(), item->height()));
        if (previous) {
            const bool below = at.top() >= before.bottom() - 1;
            const bool right = at.left() >= before.right() - 1;
            if (!below && !right)
                return label(previous) + QStringLiteral(" before ") + label(item);
        }
        before = at;
        previous = item;
    }
    return {};
}

// The items Tab passes from the focused one until the focus comes back to it, that one first.
QList<QQuickItem *> tabStops(QQuickWindow *window)
{
    QList<QQuickItem *> stops{window->activeFocusItem()};
    for (int presses = 0; presses < 60; ++presses) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *focused = window->activeFocusItem();
        if (!focused || focused == stops.first())
            break;
        stops.append(focused);
    }
    return stops;
}

} // namespace

class tst_SettingsKeyboard : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void walkAndLeave_data();
    void walkAndLeave();
    void openDirectoryFailure();

private:
    QQuickItem *open(const QString &page);

    std::unique_ptr<FreshConfigRoot> m_config;
    std::unique_ptr<SettingsModel> m_settings;
    std::unique_ptr<WindowPlacement> m_placement;
    std::unique_ptr<ExternalLinks> m_links;
    std::unique_ptr<ShellFixture> m_fixture;
    QTemporaryDir m_folder;
    QObject *m_core = nullptr;
};

void tst_SettingsKeyboard::init()
{
    m_config = std::make_unique<FreshConfigRoot>();
    m_settings = std::make_unique<SettingsModel>();
    m_placement = std::make_unique<WindowPlacement>();
    // An opener that cannot start, as on a desktop without one.
    m_links = std::make_unique<ExternalLinks>(m_folder.filePath(QStringLiteral("no-opener")));
    m_fixture = std::make_unique<ShellFixture>();
    QQmlContext *context = m_fixture->kit().engine().rootContext();
    context->setContextProperty(QStringLiteral("settingsModel"), m_settings.get());
    context->setContextProperty(QStringLiteral("windowPlacement"), m_placement.get());
    context->setContextProperty(QStringLiteral("externalLinks"), m_links.get());
    m_fixture->publish(QStringLiteral("trayController"), standins::tray);
    m_fixture->publish(QStringLiteral("storageOverview"), storageStandIn)
        ->setProperty("url", QUrl::fromLocalFile(m_folder.path()).toString());
    m_core = m_fixture->publish(QStringLiteral("igsCore"), coreStandIn);
    QVERIFY(m_fixture->load());
}

void tst_SettingsKeyboard::cleanup()
{
    if (m_fixture) {
        const QString warnings = m_fixture->kit().unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_core = nullptr;
    m_fixture.reset();
    m_links.reset();
    m_placement.reset();
    m_settings.reset();
    m_config.reset();
}

// Opens a settings page as the user would reach it; the settings home stays under the others.
QQuickItem *tst_SettingsKeyboard::open(const QString &page)
{
    call(m_fixture->shell(), "navigate", {QStringLiteral("settings")});
    if (page == QLatin1String("interface"))
        call(m_fixture->shell(), "openSettings", {QStringLiteral("frontend"), QString()});
    else if (page == QLatin1String("general")) // as the shell makes its settings page
        m_fixture->push(m_fixture->component("import Orvanel\nSettingsPage { objectName: \"settingsPage\"; "
                                             "settingScope: \"global\"; sectionId: \"settings\" }"));
    else if (page == QLatin1String("storage"))
        call(m_fixture->shell(), "showPage", {QStringLiteral("storage")});
    else if (page == QLatin1String("core")) // as the settings entry ends
        call(m_fixture->shell(), "openSettingsEntryPage",
             {QVariantMap{{"kind", "core"}, {"sectionId", "settings"}, {"system", "igspc"}}});
    QQuickItem *current = m_fixture->currentPage();
    if (!current || !QTest::qWaitFor([current] {
            return !current->property("pageActive").isValid() || current->property("pageActive").toBool();
        }))
        return nullptr;
    QTest::qWait(100);
    return current;
}

void tst_SettingsKeyboard::walkAndLeave_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QStringList>("stops"); // named Tab stops of the page, in this order
    QTest::addColumn<int>("key");           // Escape, or Left with Alt
    const QStringList home{"openFrontendSettings", "openCrosshairProfiles", "openStorage", "openAppUpdates"};
    const QStringList interface{"identifyDisplays", "startupDisplay0", "settingInput:interface.theme",
                                "settingInput:general.language", "settingInput:interface.minimizeOnGameEntry",
                                "settingInput:interface.closeAction", "statisticsMode:Off", "statisticsMode:In game",
                                "statisticsMode:Window title"};
    const QStringList general{"settingsAdvanced", "settingsCategory:Interface", "settingsCategory:General",
                              "settingsCategory:Video", "settingsCategory:Audio", "settingsCategory:Input",
                              "settingsCategory:Library", "settingsCategory:Emulation",
                              "settingInput:interface.minimizeOnGameEntry", "settingInput:interface.closeAction",
                              "settingInput:interface.captureDirectory", "settingChoose:interface.captureDirectory",
                              "settingInput:interface.theme"};
    const QStringList storage{"clearDownloadCache", "storageOpen:Application", "openGameInstallDirectory",
                              "storageOpen:Game installation directory", "storageOpen:Screenshots",
                              "storageChooseScreenshots", "storageOpen:Cache"};
    const QStringList core{"automaticCoreBackend", "coreExecutionBackend", "coreEmulationMode", "coreGpuSelection",
                           "coreWindowMode", "coreImageScaling", "coreOutput"};
    QTest::newRow("home, Escape") << "home" << "settingsHomePage" << home << int(Qt::Key_Escape);
    QTest::newRow("interface, Escape") << "interface" << "settingsPage" << interface << int(Qt::Key_Escape);
    QTest::newRow("interface, Alt+Left") << "interface" << "settingsPage" << interface << int(Qt::Key_Left);
    QTest::newRow("general, Escape") << "general" << "settingsPage" << general << int(Qt::Key_Escape);
    QTest::newRow("storage, Escape") << "storage" << "storagePage" << storage << int(Qt::Key_Escape);
    QTest::newRow("storage, Alt+Left") << "storage" << "storagePage" << storage << int(Qt::Key_Left);
    QTest::newRow("core, Escape") << "core" << "coreSettingsPage" << core << int(Qt::Key_Escape);
    QTest::newRow("core, Alt+Left") << "core" << "coreSettingsPage" << core << int(Qt::Key_Left);
}

void tst_SettingsKeyboard::walkAndLeave()
{
    QFETCH(QString, page);
    QFETCH(QString, objectName);
    QFETCH(QStringList, stops);
    QFETCH(int, key);
    QQuickItem *current = open(page);
    QVERIFY(current);
    QCOMPARE(current->objectName(), objectName);
    QQuickWindow *window = m_fixture->window();

    // Into the page by Tab; then once round its chain.
    for (int presses = 0; presses < 40 && !current->isAncestorOf(window->activeFocusItem()); ++presses)
        QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY2(current->isAncestorOf(window->activeFocusItem()), "no control of the page takes the focus by Tab");
    const QList<QQuickItem *> stopItems = tabStops(window);
    QStringList chain;
    for (QQuickItem *stop : stopItems)
        chain.append(stop->objectName());
    QCOMPARE(chain.first(), stops.first()); // the first control is the first stop
    const QString misplaced = outOfReadingOrder(current, stopItems);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    QString missing;
    QVERIFY2(inOrder(chain, stops, &missing), qPrintable(missing + " in " + chain.join(u',')));
    const QStringList walked = tabWalk(window, int(chain.size()));
    for (const QString &stop : walked)
        QVERIFY2(!stop.endsWith(QLatin1String(" (no ring)")), qPrintable(stop));
    QVERIFY(current->isAncestorOf(window->activeFocusItem()) || !window->activeFocusItem());

    // Leaving by key from a control of the page: back to the settings home, whose root stays.
    const int depth = m_fixture->depth();
    QTest::keyClick(window, Qt::Key(key), key == Qt::Key_Left ? Qt::AltModifier : Qt::NoModifier);
    if (depth == 1) {
        QTest::qWait(100);
        QCOMPARE(m_fixture->currentPage(), current);
        return;
    }
    QTRY_COMPARE(m_fixture->depth(), depth - 1);
    QCOMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("settingsHomePage"));
    if (page == QLatin1String("core"))
        QCOMPARE(m_core->property("leaves").toInt(), 1);
}

// "Open directory" hands the folder to the desktop's opener; when that cannot start, the shell
// offers the path for copying.
void tst_SettingsKeyboard::openDirectoryFailure()
{
    QQuickItem *current = open(QStringLiteral("storage"));
    QVERIFY(current);
    QQuickItem *button = itemByName(current, QStringLiteral("storageOpen:Cache"));
    QVERIFY(button && button->isEnabled());
    QMetaObject::invokeMethod(button, "clicked");
    QObject *dialog = m_fixture->object(QStringLiteral("linkFailureDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Unable to open directory"));
    QCOMPARE(m_fixture->item(QStringLiteral("linkFailureTarget"))->property("text").toString(), m_folder.path());
    m_fixture->kit().takeWarnings(); // the opener that cannot start is logged
}

QTEST_MAIN(tst_SettingsKeyboard)
#include "tst_settingskeyboard.moc"
