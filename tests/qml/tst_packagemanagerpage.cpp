// The package manager page over stand-ins for the registry, the package manager, the external
// content, the runtime, the feed and the links: derived lists and headings, the status lines,
// removal and recovery, the installed package rows and the lower sections.
#include "filepicker.h"
#include "kitfixture.h"
#include "packagefakes.h"
#include "pagescreenshot.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using orvanel::FilePicker;

namespace {

// Drives PackageManagerPage against fake objects for the package manager, release feed, registry,
// external content, runtime and links. Before each test, init publishes the fakes under those
// context names and seeds the registry with six installed rows built by row. Each test sets fake
// properties, builds the page with load, and reads items by objectName: their text, visibility,
// enabled state and colour. Actions are checked by invoking clicked and draining a fake's calls
// list with takeCalls. cleanup fails the test when the fixture recorded unexpected warnings.
QVariantMap row(const QString &id, const QString &name, const QString &kind, const QString &system = "igspc")
{
    return {{"id", id}, {"name", name}, {"kind", kind}, {"systemId", system}, {"version", kind == "core" ? "1.2.0" : ""},
            {"directory", "/library/objects/" + id}, {"directoryUrl", "file:///library/objects/" + id},
            {"installedAt", "2026-01-01T00:00:00Z"}};
}

// Four rows belong to igspc (one core, two games, one resource) and two to konami-viper. The igspc
// page therefore counts 2 game packages and 1 addon, and has no remove button for the viper core.
const QVariantList installed{
    row("a.igspc.core", "IGS core", "core"), row("b.game.raiden", "Raiden Fighters", "game"),
    row("c.game.dance", "Dance MANIAX", "game"), row("d.res.aot", "AOT addon", "resource"),
    row("e.viper.core", "Viper core", "core", "konami-viper"), row("f.viper.game", "Viper Game", "game", "konami-viper")};

} // namespace

using pagescreenshot::colourIn;

// Each slot, and each data row, runs with a new fixture from init. The private helpers all read
// the page that load stored in m_page.
class tst_PackageManagerPage : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void listsAndHeadings();
    void search_data();
    void search();
    void emptySystem();
    void statusLine_data();
    void statusLine();
    void savedRecordAndRecovery();
    void operationRows();
    void removal_data();
    void removal();
    void rows_data();
    void rows();
    void catalogueFollowsTheFeed_data();
    void catalogueFollowsTheFeed();
    void rowGuards();
    void sections();
    void relocate_data();
    void relocate();
    void keyboardAlone();

    void screenshot_data();
    void screenshot();
private:
    // Default size is 1040 by 900. screenshot passes the window size from the chosen look instead.
    QQuickItem *load(const QString &system = "igspc", QSize size = QSize(1040, 900));
    QQuickItem *item(const QString &name) const { return itemByName(m_page, name); }
    // Reaches a row through its remove button, two parent levels up. Returns null when no remove
    // button has that id, for instance a row of another system.
    QQuickItem *rowOf(const QString &id) const
    {
        QQuickItem *button = item("removePackage:" + id);
        return button ? button->parentItem()->parentItem() : nullptr;
    }
    // Returns the fake's recorded calls and empties the list, so the next take sees only later
    // calls. Tests call it once beforehand to discard anything earlier.
    QStringList takeCalls(QObject *fake) const
    {
        const QStringList calls = fake->property("calls").toStringList();
        fake->setProperty("calls", QVariantList());
        return calls;
    }
    // Maps each entry of a page list property to its id. It falls back to packageId, the key
    // catalogue entries carry, so one helper serves installed rows and available cores alike.
    QStringList ids(const char *list) const
    {
        QStringList result;
        for (const QVariant &value : m_page->property(list).toList())
            result << value.toMap().value("id", value.toMap().value("packageId")).toString();
        return result;
    }

    // Held by pointer so cleanup can destroy the fixture between tests. The raw QObject pointers
    // below are handles into it and are left dangling after the reset until init refills them.
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_packages = nullptr;
    QObject *m_feed = nullptr;
    QObject *m_registry = nullptr;
    QObject *m_external = nullptr;
    QObject *m_runtime = nullptr;
    QObject *m_links = nullptr;
    QQuickItem *m_page = nullptr;
};

// The fakes are published and the installed rows set before any test builds its page. Tests that
// need other starting data (catalogue, external entries, review items) set it before calling load.
void tst_PackageManagerPage::init()
{
    m_kit = std::make_unique<KitFixture>();
    m_packages = m_kit->publish("packageManager", packagefakes::packageManager);
    m_feed = m_kit->publish("releaseFeed", packagefakes::releaseFeed);
    m_registry = m_kit->publish("packageRegistry", packagefakes::packageRegistry);
    m_external = m_kit->publish("externalContent", packagefakes::externalContent);
    m_runtime = m_kit->publish("packageRuntime", packagefakes::packageRuntime);
    m_links = m_kit->publish("externalLinks", packagefakes::externalLinks);
    m_registry->setProperty("installed", installed);
}

// Reads the warnings before resetting the fixture. The fixture is then gone even when the QVERIFY
// fails and returns early, which would skip clearing m_page.
void tst_PackageManagerPage::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        m_kit.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_page = nullptr;
}

// Builds the page from inline QML with the system id spliced into a string literal. The display
// name is fixed, which yields the title "Orvanel IGS PC · Manage packages". Returns null when the
// created object is not a QQuickItem.
QQuickItem *tst_PackageManagerPage::load(const QString &system, QSize size)
{
    m_page = qobject_cast<QQuickItem *>(m_kit->create(
        "import QtQuick\nimport Orvanel\nPackageManagerPage { anchors.fill: parent; systemId: \"" + system.toUtf8()
            + "\"; systemName: \"Orvanel IGS PC\" }", size));
    return m_page;
}

void tst_PackageManagerPage::listsAndHeadings()
{
    // Of these five catalogue entries, a.igspc.core and b.game.raiden are already installed,
    // x.current has status current, and z.viper belongs to another system. That leaves
    // y.second.core as the only available core.
    m_feed->setProperty("coreCatalog", QVariantList{
        QVariantMap{{"systemId", "igspc"}, {"status", "available"}, {"packageId", "a.igspc.core"}, {"name", "Same id"}},
        QVariantMap{{"systemId", "igspc"}, {"status", "available"}, {"packageId", "b.game.raiden"}, {"name", "Game's id"}},
        QVariantMap{{"systemId", "igspc"}, {"status", "current"}, {"packageId", "x.current"}},
        QVariantMap{{"systemId", "igspc"}, {"status", "available"}, {"packageId", "y.second.core"}, {"kind", "core"},
                    {"name", "Second core"}, {"packageVersion", "2.0.0"}},
        QVariantMap{{"systemId", "konami-viper"}, {"status", "available"}, {"packageId", "z.viper"}}});
    QVERIFY(load());
    QCOMPARE(m_page->property("pageTitle").toString(), "Orvanel IGS PC · Manage packages");
    QCOMPARE(ids("cores"), QStringList{"a.igspc.core"});
    QCOMPARE(ids("games"), (QStringList{"b.game.raiden", "c.game.dance"}));
    QCOMPARE(ids("resources"), QStringList{"d.res.aot"});
    QCOMPARE(ids("available"), QStringList{"y.second.core"});
    // Rows of konami-viper do not appear on the igspc page.
    QVERIFY(!item("removePackage:e.viper.core"));
    QCOMPARE(item("gamePackagesHeading")->property("text").toString(), "Game packages · 2");
    QCOMPARE(item("addonPackagesHeading")->property("text").toString(), "Addon packages · 1");
    // An installed core exists, so the not-installed notice stays hidden.
    QVERIFY(!item("coreNotInstalled")->isVisible());
    // The kind and the catalogue's packageVersion combine into the card's kind line.
    QCOMPARE(itemByName(item("availableCore:y.second.core"), "availableKind")->property("text").toString(),
             "Core · 2.0.0");
    // Both header buttons exist whatever their state.
    QVERIFY(item("refreshPackages") && item("installManagedPackage"));
}

void tst_PackageManagerPage::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    // A query of spaces shows every game, and case and surrounding spaces do not affect matching.
    QTest::newRow("blank") << "   " << QStringList{"b.game.raiden", "c.game.dance"};
    QTest::newRow("capitals") << "RAIDEN" << QStringList{"b.game.raiden"};
    QTest::newRow("trimmed, mixed case") << "  maniax " << QStringList{"c.game.dance"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void tst_PackageManagerPage::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    QVERIFY(load());
    item("packageSearch")->setProperty("text", query);
    // filteredGames follows the query, while the heading on the last line keeps counting all 2
    // games.
    QCOMPARE(ids("filteredGames"), shown);
    QCOMPARE(item("gamePackagesEmpty")->isVisible(), shown.isEmpty());
    // The empty-list text reads as a no-match message whenever a query is set, even while it is
    // hidden.
    QCOMPARE(item("gamePackagesEmpty")->property("text").toString(), "No matching packages.");
    QCOMPARE(item("gamePackagesHeading")->property("text").toString(), "Game packages · 2");
}

void tst_PackageManagerPage::emptySystem()
{
    // No installed row has system sega-nu, so the page shows the empty state and hides the search
    // and the lower sections.
    QVERIFY(load("sega-nu"));
    QVERIFY(item("coreNotInstalled")->isVisible());
    QCOMPARE(item("gamePackagesHeading")->property("text").toString(), "Game packages · 0");
    QVERIFY(!item("packageSearch")->isVisible());
    // With nothing installed, the empty text differs from the no-match text that search checks.
    QCOMPARE(item("gamePackagesEmpty")->property("text").toString(), "No game packages installed.");
    QVERIFY(!item("addonPackagesHeading")->isVisible());
    for (const char *heading : {"externalMediaHeading", "availableCoresHeading", "reviewHeading"})
        QVERIFY(!item(heading)->isVisible());
}

// The first error of the other objects wins the line; this system's own result then shows
// on a second line. Columns: errors of external, feed, registry, runtime and manager, the
// manager's system and phase, then the line, its colour and the second line.
void tst_PackageManagerPage::statusLine_data()
{
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("second");
    QTest::newRow("nothing") << QStringList{"", "", "", "", ""} << "" << "" << "" << "" << "";
    QTest::newRow("own phase") << QStringList{"", "", "", "", ""} << "igspc" << "Uninstalled" << "Uninstalled"
                               << "textMuted" << "";
    QTest::newRow("own error") << QStringList{"", "", "", "", "Cannot verify the package"} << "igspc" << "Failed"
                               << "Cannot verify the package" << "danger" << "";
    QTest::newRow("other system's phase") << QStringList{"", "", "", "", ""} << "konami-viper" << "Installed" << ""
                                          << "" << "";
    QTest::newRow("external first") << QStringList{"External game is not registered", "Feed failed", "", "", ""}
                                    << "" << "" << "External game is not registered" << "danger" << "";
    QTest::newRow("feed before registry") << QStringList{"", "Feed failed", "Unsupported library registry", "", ""}
                                          << "" << "" << "Feed failed" << "danger" << "";
    QTest::newRow("runtime alone is muted") << QStringList{"", "", "", "igspc: catalogue failed", ""} << "" << ""
                                            << "igspc: catalogue failed" << "textMuted" << "";
    QTest::newRow("runtime with another system's error") << QStringList{"", "", "", "igspc: catalogue failed", "Oops"}
                                                         << "konami-viper" << "Failed" << "igspc: catalogue failed"
                                                         << "danger" << "";
    QTest::newRow("feed error keeps own verification")
        << QStringList{"", "Network feed requires a publisher signature", "", "", ""} << "igspc" << "Verified"
        << "Network feed requires a publisher signature" << "danger" << "Verified";
    QTest::newRow("feed error keeps own failure")
        << QStringList{"", "Refresh failed badly", "", "", "Installed file changed: core.dll"} << "igspc" << "Failed"
        << "Refresh failed badly" << "danger" << "Installed file changed: core.dll";
}

void tst_PackageManagerPage::statusLine()
{
    QFETCH(QStringList, errors);
    QFETCH(QString, system);
    QFETCH(QString, phase);
    QFETCH(QString, line);
    QFETCH(QString, colour);
    QFETCH(QString, second);
    QVERIFY(load());
    // Errors are set in the same order as the data columns: external, feed, registry, runtime,
    // manager.
    m_external->setProperty("error", errors[0]);
    m_feed->setProperty("error", errors[1]);
    m_registry->setProperty("error", errors[2]);
    m_runtime->setProperty("error", errors[3]);
    m_packages->setProperty("error", errors[4]);
    m_packages->setProperty("systemId", system);
    m_packages->setProperty("phase", phase);
    QQuickItem *status = item("packageStatus");
    // Worked case "feed error keeps own failure": the feed error wins the first line in danger
    // colour. The manager's own error then shows on the second line.
    QCOMPARE(status->isVisible(), !line.isEmpty());
    QCOMPARE(status->property("text").toString(), line);
    if (!colour.isEmpty())
        QCOMPARE(colorOf(status, "color"), themeColor(m_kit->singleton("Theme"), qPrintable(colour)));
    QCOMPARE(item("packageOwnStatus")->isVisible(), !second.isEmpty());
    if (!second.isEmpty()) {
        QCOMPARE(item("packageOwnStatus")->property("text").toString(), second);
        // The second line is muted for a plain phase and danger when the manager itself reports an
        // error.
        QCOMPARE(colorOf(item("packageOwnStatus"), "color"),
                 themeColor(m_kit->singleton("Theme"), errors[4].isEmpty() ? "textMuted" : "danger"));
    }
    // Only the phase is translated; the objects' errors show as they give them.
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    // Among the data rows, only the phase Uninstalled is checked against a translation; every
    // other line must stay exactly as given.
    if (phase == "Uninstalled")
        QCOMPARE(status->property("text").toString(), QString::fromUtf8("已移除"));
    else
        QCOMPARE(status->property("text").toString(), line);
}

void tst_PackageManagerPage::savedRecordAndRecovery()
{
    // A registry error is set before the page exists, so the damaged-record row is visible from
    // the start and the saved-record line is hidden.
    m_registry->setProperty("error", "Invalid library record: bad");
    QVERIFY(load("konami-viper"));
    QVERIFY(item("damagedRecordRow")->isVisible());
    QVERIFY(!item("savedRecordLine")->isVisible());
    QMetaObject::invokeMethod(item("recoverRecord"), "clicked");
    QObject *dialog = findByName(m_page, "recoverRecordDialog");
    QTRY_VERIFY(dialog->property("opened").toBool());
    // Discards earlier calls so only the confirm click is compared.
    takeCalls(m_packages);
    QMetaObject::invokeMethod(itemByName(dialog->property("contentItem").value<QQuickItem *>(), "confirmRecoverRecord"), "clicked");
    QCOMPARE(takeCalls(m_packages), QStringList{"resetDamagedRegistry()"});
    QTRY_VERIFY(!dialog->property("visible").toBool());
    m_registry->setProperty("error", "");
    // Once the registry error clears and the manager phase names the saved copy, the saved-record
    // line replaces the damaged row and shows the phase text.
    m_packages->setProperty("phase", "Damaged record saved at /library/registry.damaged-1.json");
    QVERIFY(!item("damagedRecordRow")->isVisible());
    QVERIFY(item("savedRecordLine")->isVisible());
    QCOMPARE(item("savedRecordLine")->property("text").toString(), "Damaged record saved at /library/registry.damaged-1.json");
    // A busy manager disables Recover even when the damaged-record error comes back.
    m_packages->setProperty("busy", true);
    m_registry->setProperty("error", "Invalid library record: bad");
    QVERIFY(!item("recoverRecord")->isEnabled());
}

// Progress and actions show only for this system's operation; the stop button only while a
// game is waited for, and it asks the runtime.
void tst_PackageManagerPage::operationRows()
{
    QVERIFY(load());
    // A busy operation for another system hides this page's progress but still disables both
    // header buttons.
    m_packages->setProperty("busy", true);
    m_packages->setProperty("systemId", "konami-viper");
    QVERIFY(!item("packageOperationProgress")->isVisible());
    QVERIFY(!item("refreshPackages")->isEnabled());
    QVERIFY(!item("installManagedPackage")->isEnabled());
    m_packages->setProperty("systemId", "igspc");
    m_packages->setProperty("waiting", true);
    m_packages->setProperty("phase", "Waiting for the game to exit");
    QVERIFY(item("packageOperationProgress")->isVisible());
    // While waiting, the progress bar is indeterminate.
    QVERIFY(item("packageOperationProgress")->property("indeterminate").toBool());
    QVERIFY(item("stopGameForPackage")->isVisible());
    QMetaObject::invokeMethod(item("stopGameForPackage"), "clicked");
    QCOMPARE(takeCalls(m_runtime), QStringList{"stopForMaintenance()"});
    // Any phase other than waiting for the game hides the stop button, even though waiting is
    // still true.
    m_packages->setProperty("phase", "Waiting for input settings");
    QVERIFY(!item("stopGameForPackage")->isVisible());
    QCOMPARE(item("packageStatus")->property("text").toString(), "Waiting for input settings");
    QMetaObject::invokeMethod(item("cancelPackageOperation"), "clicked");
    QCOMPARE(takeCalls(m_packages), QStringList{"cancel()"});

    // The cached-catalogue notice shows while the feed is idle and gives way to the feed progress
    // once the feed is busy.
    m_feed->setProperty("catalogCached", true);
    QVERIFY(item("packageCachedCatalog")->isVisible());
    m_feed->setProperty("busy", true);
    m_feed->setProperty("canCancel", true);
    QVERIFY(!item("packageCachedCatalog")->isVisible());
    QVERIFY(item("packageFeedProgress")->isVisible());
    QMetaObject::invokeMethod(item("cancelPackageRequest"), "clicked");
    QCOMPARE(takeCalls(m_feed), QStringList{"cancel()"});
}

// The remove dialog is worded by kind and sent where the kind belongs.
void tst_PackageManagerPage::removal_data()
{
    QTest::addColumn<QVariantMap>("target");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("explanation");
    QTest::addColumn<QString>("call");
    // Cores and games both go to the manager's uninstall, external entries to the external
    // content's remove.
    QTest::newRow("core") << row("a.igspc.core", "IGS core", "core") << "Remove IGS core?"
                          << "Games stay installed. Reinstall a compatible core to play them again." << "uninstall(a.igspc.core)";
    QTest::newRow("game") << row("b.game.raiden", "Raiden Fighters", "game") << "Remove Raiden Fighters?"
                          << "Game content will be removed. Your saved data will be kept." << "uninstall(b.game.raiden)";
    QTest::newRow("external") << QVariantMap{{"id", "igspc.rf"}, {"name", "RF"}, {"kind", "external"}} << "Remove RF?"
                              << "Only the library reference is removed. Your original files and saved data remain."
                              << "remove(igspc.rf)";
    // A missing name leaves an empty title, "Remove ?", and the resource kind takes the game
    // wording.
    QTest::newRow("nameless") << QVariantMap{{"id", "x"}, {"kind", "resource"}} << "Remove ?"
                              << "Game content will be removed. Your saved data will be kept." << "uninstall(x)";
}

void tst_PackageManagerPage::removal()
{
    QFETCH(QVariantMap, target);
    QFETCH(QString, title);
    QFETCH(QString, explanation);
    QFETCH(QString, call);
    QVERIFY(load());
    // removePackage is called directly with the map, without going through a row button.
    QMetaObject::invokeMethod(m_page, "removePackage", Q_ARG(QVariant, target));
    QObject *dialog = findByName(m_page, "packageRemoveDialog");
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(dialog->property("title").toString(), title);
    QQuickItem *content = dialog->property("contentItem").value<QQuickItem *>();
    QCOMPARE(itemByName(content, "packageRemoveExplanation")->property("text").toString(), explanation);
    QQuickItem *confirm = itemByName(content, "confirmPackageRemove");
    // A busy external-content object disables Confirm for every kind, not only for external
    // entries.
    m_external->setProperty("busy", true);
    QVERIFY(!confirm->isEnabled());
    m_external->setProperty("busy", false);
    QVERIFY(confirm->isEnabled());
    QMetaObject::invokeMethod(confirm, "clicked");
    QTRY_VERIFY(!dialog->property("visible").toBool());
    // Exactly one fake gets the call; the other must have recorded nothing.
    QCOMPARE(takeCalls(target.value("kind") == "external" ? m_external : m_packages), QStringList{call});
    QCOMPARE(takeCalls(target.value("kind") == "external" ? m_packages : m_external), QStringList{});
    // The page keeps the removed target in removing after the dialog closes.
    QCOMPARE(m_page->property("removing").toMap(), target);
}

// A row's feed-dependent lines. Columns: the feed's offer, the catalog record, whether the
// version is withdrawn; then the version line, its colour and the warning lines.
void tst_PackageManagerPage::rows_data()
{
    QTest::addColumn<QVariantMap>("offer");
    QTest::addColumn<QVariantMap>("catalog");
    QTest::addColumn<bool>("withdrawn");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("accent");
    QTest::addColumn<QString>("blocked");
    QTest::newRow("no feed") << QVariantMap{} << QVariantMap{} << false << "1.2.0" << false << "";
    // An offered 1.3.0 over the installed 1.2.0 gives "1.2.0 → 1.3.0" in the accent colour and
    // sets hasUpdate.
    QTest::newRow("update offered") << QVariantMap{{"packageId", "a.igspc.core"}, {"packageVersion", "1.3.0"}}
                                    << QVariantMap{{"systemId", "igspc"}, {"status", "available"}} << false
                                    << "1.2.0 → 1.3.0" << true << "";
    QTest::newRow("newer blocked") << QVariantMap{}
                                   << QVariantMap{{"systemId", "igspc"}, {"status", "current"}, {"newerBlockedVersion", "2.0.0"},
                                                  {"newerBlockedReason", "This core is for another platform"}}
                                   << false << "1.2.0" << false << "Version 2.0.0 is unavailable: This core is for another platform";
    QTest::newRow("incompatible") << QVariantMap{}
                                  << QVariantMap{{"systemId", "igspc"}, {"status", "incompatible"}, {"packageVersion", "1.9.0"},
                                                 {"reason", "This core requires a newer Orvanel IPC version"}}
                                  << true << "1.2.0" << false << "Version 1.9.0 is unavailable: This core requires a newer Orvanel IPC version";
    // A withdrawn version still shows the update arrow and the withdrawn line together.
    QTest::newRow("withdrawn with update") << QVariantMap{{"packageId", "a.igspc.core"}, {"packageVersion", "1.3.0"}}
                                           << QVariantMap{{"systemId", "igspc"}, {"status", "withdrawn"}} << true
                                           << "1.2.0 → 1.3.0" << true << "";
}

void tst_PackageManagerPage::rows()
{
    QFETCH(QVariantMap, offer);
    QFETCH(QVariantMap, catalog);
    QFETCH(bool, withdrawn);
    QFETCH(QString, version);
    QFETCH(bool, accent);
    QFETCH(QString, blocked);
    QVERIFY(load());
    // The row follows the feed in place: nothing is set before the page is made.
    QQuickItem *core = rowOf("a.igspc.core");
    // Offers are keyed by package id. Empty columns clear each property, so the "no feed" row sees
    // nothing.
    m_feed->setProperty("offers", offer.isEmpty() ? QVariantMap{} : QVariantMap{{"a.igspc.core", offer}});
    m_feed->setProperty("coreCatalog", catalog.isEmpty() ? QVariantList{} : QVariantList{catalog});
    // Statuses are keyed as id@version. 1.2.0 is the version row gives an installed core.
    m_feed->setProperty("statuses", withdrawn ? QVariantMap{{"a.igspc.core@1.2.0", QVariantMap{{"status", "withdrawn"}}}} : QVariantMap{});
    // Bumps the revision after the feed data is in place.
    m_feed->setProperty("revision", 1);
    // The same row object survives the update, so the row was updated rather than rebuilt.
    QCOMPARE(rowOf("a.igspc.core"), core);
    QObject *theme = m_kit->singleton("Theme");
    QCOMPARE(itemByName(core, "packageVersion")->property("text").toString(), version);
    QCOMPARE(colorOf(itemByName(core, "packageVersion"), "color"), themeColor(theme, accent ? "accent" : "textMuted"));
    QCOMPARE(itemByName(core, "packageBlocked")->isVisible(), !blocked.isEmpty());
    if (!blocked.isEmpty())
        QCOMPARE(itemByName(core, "packageBlocked")->property("text").toString(), blocked);
    QCOMPARE(itemByName(core, "packageWithdrawn")->isVisible(), withdrawn);
    QCOMPARE(core->property("hasUpdate").toBool(), accent);
    // The row keeps at least 86 pixels of height whatever lines it shows.
    QVERIFY(core->height() >= 86);
    if (accent) {
        takeCalls(m_feed);
        QQuickItem *update = nullptr;
        // The Update button is found by its text among the remove button's siblings.
        for (QQuickItem *child : itemByName(core, "removePackage:a.igspc.core")->parentItem()->childItems())
            if (child->property("text").toString() == "Update")
                update = child;
        QVERIFY(update && update->isVisible() && update->property("primary").toBool());
        QMetaObject::invokeMethod(update, "clicked");
        // Update asks the feed to prepare the package; the manager is not called.
        QCOMPARE(takeCalls(m_feed), QStringList{"prepare(a.igspc.core)"});
    }
    // Games never look anything up.
    QQuickItem *game = rowOf("b.game.raiden");
    QVERIFY(!itemByName(game, "packageVersion")->isVisible());
    QVERIFY(!itemByName(game, "packageBlocked")->isVisible());
    QVERIFY(!game->property("hasUpdate").toBool());
}

// The feed's catalogue changes with its revision (content, language, installed packages) or its
// source (a catalogue fetched elsewhere is stale); a download's progress, phase or error changes
// neither, and the page reads it again only on the first two. An equal catalogue read again
// leaves the available cores' cards as they were.
void tst_PackageManagerPage::catalogueFollowsTheFeed_data()
{
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<bool>("follows");
    QTest::newRow("revision") << QVariantMap{{"revision", 2}} << true;
    QTest::newRow("source") << QVariantMap{{"source", "file:///other-feed"}} << true;
    QTest::newRow("progress") << QVariantMap{{"progress", 0.3}, {"progressKnown", true}} << false;
    QTest::newRow("phase") << QVariantMap{{"busy", true}, {"phase", "Downloading package"}} << false;
    QTest::newRow("error") << QVariantMap{{"error", "Release artifact checksum mismatch"}} << false;
}

void tst_PackageManagerPage::catalogueFollowsTheFeed()
{
    QFETCH(QVariantMap, properties);
    QFETCH(bool, follows);
    QVariantMap offered{{"systemId", "igspc"}, {"status", "available"}, {"packageId", "y.core"}, {"kind", "core"},
                        {"name", "Y core"}, {"packageVersion", "2.0.0"}};
    m_feed->setProperty("coreCatalog", QVariantList{offered});
    QVERIFY(load());
    // QPointer turns null if the card is destroyed, so the comparisons cannot read a dangling
    // pointer.
    QPointer<QQuickItem> card = item("availableCore:y.core");
    QVERIFY(card);
    // A revision bump with an equal catalogue must keep the very same card.
    m_feed->setProperty("revision", 1);
    QCOMPARE(item("availableCore:y.core"), card.data());

    offered.insert("newerBlockedVersion", "3.0.0");
    offered.insert("newerBlockedReason", "This core requires Orvanel 0.2.0 or later");
    // The catalogue gains a second core and a blocked newer version, but setProperty alone is not
    // what the page follows.
    m_feed->setProperty("coreCatalog", QVariantList{offered, QVariantMap{{"systemId", "igspc"}, {"status", "available"},
                                                                        {"packageId", "z.core"}, {"kind", "core"}}});
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        m_feed->setProperty(qPrintable(it.key()), it.value());
    // Emits the feed's changed signal after the data row's properties are set. Only a new revision
    // or a new source makes the page read the catalogue again.
    QMetaObject::invokeMethod(m_feed, "changed");
    QCOMPARE(ids("available"), follows ? (QStringList{"y.core", "z.core"}) : QStringList{"y.core"});
    // The installed core's blocked line appears only when the catalogue was read again.
    QCOMPARE(itemByName(rowOf("a.igspc.core"), "packageBlocked")->isVisible(), follows);
}

// Which row buttons a busy manager, a busy feed and an unavailable manager turn off.
void tst_PackageManagerPage::rowGuards()
{
    QVariantList rows = installed;
    // A game row without a directory and carrying an error.
    QVariantMap broken = row("g.broken", "Broken", "game");
    broken.remove("directory");
    broken.remove("directoryUrl");
    broken.insert("error", "Installed package directory is missing");
    rows << broken;
    m_registry->setProperty("installed", rows);
    QVERIFY(load());
    // A row with no directory cannot be opened and hides its directory line.
    QVERIFY(!item("openPackage:g.broken")->isEnabled());
    QVERIFY(!itemByName(rowOf("g.broken"), "packageDirectory")->isVisible());
    QVERIFY(item("openPackage:a.igspc.core")->isEnabled());
    QMetaObject::invokeMethod(item("openPackage:a.igspc.core"), "clicked");
    // Open passes the row's directoryUrl to the links fake.
    QCOMPARE(takeCalls(m_links), QStringList{"openDirectory(file:///library/objects/a.igspc.core)"});
    QMetaObject::invokeMethod(item("verifyPackage:a.igspc.core"), "clicked");
    QCOMPARE(takeCalls(m_packages), QStringList{"verify(a.igspc.core)"});

    // A busy manager disables Verify and Remove but leaves Open enabled.
    m_packages->setProperty("busy", true);
    QVERIFY(!item("verifyPackage:c.game.dance")->isEnabled());
    QVERIFY(!item("removePackage:c.game.dance")->isEnabled());
    QVERIFY(item("openPackage:c.game.dance")->isEnabled());
    m_packages->setProperty("busy", false);
    // An unavailable reason disables Remove only. Verify and Refresh stay enabled, and the
    // unavailable notice shows.
    m_packages->setProperty("unavailableReason", "Package installation is unavailable in the UI preview.");
    QVERIFY(item("verifyPackage:c.game.dance")->isEnabled());
    QVERIFY(!item("removePackage:c.game.dance")->isEnabled());
    QVERIFY(item("packageUnavailable")->isVisible());
    QVERIFY(item("refreshPackages")->isEnabled());
    QCOMPARE(itemByName(rowOf("a.igspc.core"), "packageDirectory")->property("readOnly").toBool(), true);
}

void tst_PackageManagerPage::sections()
{
    // Four entries, one for konami-viper, so the igspc heading counts 3.
    m_external->setProperty("entries", QVariantList{
        QVariantMap{{"id", "igspc.a"}, {"name", "Active"}, {"systemId", "igspc"}, {"workDirectory", "/games/a"},
                    {"active", true}, {"available", true}},
        QVariantMap{{"id", "igspc.b"}, {"name", "Packaged"}, {"systemId", "igspc"}, {"media", "/games/b.zip"},
                    {"active", false}, {"available", false}},
        QVariantMap{{"id", "igspc.c"}, {"name", "Moved"}, {"systemId", "igspc"}, {"active", true}, {"available", false}},
        QVariantMap{{"id", "viper.d"}, {"name", "Other"}, {"systemId", "konami-viper"}, {"media", "/x"}, {"active", true},
                    {"available", true}}});
    m_registry->setProperty("reviewItems", QVariantList{
        QVariantMap{{"packageId", "old.core"}, {"status", "Retired content preserved"}, {"path", "/library/objects/old.core/1"},
                    {"url", "file:///library/objects/old.core/1"}}});
    QVERIFY(load());
    QCOMPARE(item("externalMediaHeading")->property("text").toString(), "External game media · 3");
    QObject *theme = m_kit->singleton("Theme");
    // Location comes from workDirectory or media, and is empty when neither is set. An inactive
    // entry reads "Package is the active source"; an active but unavailable one reads "Source
    // unavailable" in warning colour.
    const struct { const char *id; const char *location; const char *state; const char *colour; } table[] = {
        {"igspc.a", "/games/a", "External source", "textFaint"},
        {"igspc.b", "/games/b.zip", "Package is the active source", "warning"},
        {"igspc.c", "", "Source unavailable", "warning"}};
    for (const auto &entry : table) {
        QQuickItem *media = item(QString("externalMedia:") + entry.id);
        QCOMPARE(itemByName(media, "externalLocation")->property("text").toString(), entry.location);
        QCOMPARE(itemByName(media, "externalState")->property("text").toString(), entry.state);
        QCOMPARE(colorOf(itemByName(media, "externalState"), "color"), themeColor(theme, entry.colour));
        // Every media card is 82 pixels high, whether or not it shows a location.
        QCOMPARE(media->height(), 82.0);
    }
    QMetaObject::invokeMethod(itemByName(item("externalMedia:igspc.b"), "removeExternal"), "clicked");
    // Removing an external entry builds a target with its id, name and kind "external", which
    // removal routes to the external content.
    QCOMPARE(m_page->property("removing").toMap(), (QVariantMap{{"id", "igspc.b"}, {"name", "Packaged"}, {"kind", "external"}}));
    QCOMPARE(item("reviewHeading")->property("text").toString(), "Files needing review · 1");
    QCOMPARE(itemByName(item("reviewItem:0"), "reviewStatus")->property("text").toString(), "Retired content preserved");
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    // Review statuses are translated with the locale, unlike the objects' error lines.
    QCOMPARE(itemByName(item("reviewItem:0"), "reviewStatus")->property("text").toString(), QString::fromUtf8("已保留的旧版内容"));
    // A busy external-content object disables Locate but leaves the review item's Open enabled.
    m_external->setProperty("busy", true);
    QVERIFY(!itemByName(item("externalMedia:igspc.a"), "locateExternal")->isEnabled());
    QVERIFY(itemByName(item("reviewItem:0"), "openReviewItem")->isEnabled());
    QMetaObject::invokeMethod(itemByName(item("reviewItem:0"), "openReviewItem"), "clicked");
    QCOMPARE(takeCalls(m_links), QStringList{"openDirectory(file:///library/objects/old.core/1)"});
}

// Locating uses the folder picker for "igspc", the file picker elsewhere, and relocates only
// on acceptance.
void tst_PackageManagerPage::relocate_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("title");
    QTest::newRow("igspc") << "igspc" << "relocateFolderPicker" << "Locate game directory";
    QTest::newRow("viper") << "konami-viper" << "relocateFilePicker" << "Locate game media";
}

void tst_PackageManagerPage::relocate()
{
    QFETCH(QString, system);
    QFETCH(QString, picker);
    QFETCH(QString, title);
    m_external->setProperty("entries", QVariantList{QVariantMap{{"id", "g.1"}, {"name", "G"}, {"systemId", system},
                                                                {"media", "/g"}, {"active", true}, {"available", true}}});
    QVERIFY(load(system));
    auto *files = qobject_cast<FilePicker *>(findByName(m_page, picker));
    QVERIFY(files);
    // The picker's portal request is replaced by a lambda returning true; the test then answers it
    // directly through portalResponse.
    files->setPortalRequest([](const FilePicker &) { return true; });
    QCOMPARE(files->title(), title);
    QMetaObject::invokeMethod(itemByName(item("externalMedia:g.1"), "locateExternal"), "clicked");
    // Clicking Locate records the entry in relocating before any answer arrives.
    QCOMPARE(m_page->property("relocating").toMap().value("id").toString(), "g.1");
    // Response code 1 with no results must not relocate anything.
    QVERIFY(QMetaObject::invokeMethod(files, "portalResponse", Q_ARG(uint, 1), Q_ARG(QVariantMap, QVariantMap())));
    QCOMPARE(takeCalls(m_external), QStringList{});
    QMetaObject::invokeMethod(itemByName(item("externalMedia:g.1"), "locateExternal"), "clicked");
    QTemporaryDir place;
    // For igspc the choice is the temporary directory itself; elsewhere it is a g.zip file inside
    // it.
    const QString chosen = QUrl::fromLocalFile(system == "igspc" ? place.path() : place.filePath("g.zip")).toString();
    // The zip is created so the chosen file exists on disk.
    if (system != "igspc")
        QFile(place.filePath("g.zip")).open(QIODevice::WriteOnly);
    const QVariantMap results{{"uris", QStringList{chosen}}};
    QVERIFY(QMetaObject::invokeMethod(files, "portalResponse", Q_ARG(uint, 0), Q_ARG(QVariantMap, results)));
    // Code 0 with one URI relocates the entry to exactly that URL.
    QCOMPARE(takeCalls(m_external), QStringList{"relocate(g.1," + chosen + ")"});
}


// Keyboard alone: Tab walks each row's buttons in order, each with its ring; Space on Remove
// opens the remove dialog inside which the focus stays, and Escape closes it removing nothing and
// gives the focus back to the row.
void tst_PackageManagerPage::keyboardAlone()
{
    QVERIFY(load());
    QQuickItem *open = item("openPackage:a.igspc.core");
    QVERIFY(open);
    // Focus starts on the core's Open button, and keyboard navigation must show its focus ring.
    open->forceActiveFocus(Qt::TabFocusReason);
    m_kit->setKeyboardNavigation(true);
    QTRY_VERIFY(open->property("keyboardFocusVisible").toBool());
    // The core's row, the search over the game packages, then the game rows, button by button.
    QCOMPARE(tabWalk(m_kit->window(), 8),
             (QStringList{"verifyPackage:a.igspc.core", "removePackage:a.igspc.core", "packageSearch", "openPackage:b.game.raiden",
                          "verifyPackage:b.game.raiden", "removePackage:b.game.raiden", "openPackage:c.game.dance",
                          "verifyPackage:c.game.dance"}));
    // Backtab from the last stop, verifyPackage:c.game.dance, steps back to that row's Open
    // button.
    QCOMPARE(tabWalk(m_kit->window(), 1, Qt::Key_Backtab), QStringList{"openPackage:c.game.dance"});
    QQuickItem *remove = item("removePackage:b.game.raiden");
    remove->forceActiveFocus(Qt::TabFocusReason);
    // Space activates the focused Remove button, which opens the remove dialog.
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QObject *dialog = findByName(m_page, "packageRemoveDialog");
    QTRY_VERIFY(dialog->property("opened").toBool());
    // Cancel, Remove and the dialog's close button, round and round inside the dialog.
    const QStringList inside = tabWalk(m_kit->window(), 6);
    // Six stops that repeat after three show the Tab cycle stays within the dialog's three
    // controls.
    QCOMPARE(inside.mid(0, 3), inside.mid(3, 3));
    QVERIFY2(inside.contains("cancelPackageRemove") && inside.contains("confirmPackageRemove"), qPrintable(inside.join(", ")));
    // Every stop has a ring. Each is either a tool button, the close button, or a control whose
    // name ends in PackageRemove.
    for (const QString &stop : inside)
        QVERIFY2(!stop.endsWith("(no ring)") && (stop.startsWith("<AppToolButton") || stop.endsWith("PackageRemove")),
                 qPrintable(inside.join(", ")));
    takeCalls(m_packages);
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    // Escape closes the dialog without calling either fake.
    QCOMPARE(takeCalls(m_packages), QStringList{});
    QCOMPARE(takeCalls(m_external), QStringList{});
    // Focus returns to the Remove button that opened the dialog.
    QTRY_VERIFY(remove->hasActiveFocus());
}

void tst_PackageManagerPage::screenshot_data()
{
    // Adds one data row per look that the screenshot helper knows.
    pagescreenshot::addLooks();
}

// The page with rows, a blocked newer version, external media and review items; the status
// line shows a feed error in the danger colour.
void tst_PackageManagerPage::screenshot()
{
    // Applies the data row's look to the fixture and returns the window size the page is built at.
    const QSize window = pagescreenshot::applyLook(*m_kit);
    QVERIFY(window.isValid());
    // One offer and a catalogue entry with a blocked newer version give the core row both its
    // arrow and its warning line.
    m_feed->setProperty("offers", QVariantMap{{"a.igspc.core", QVariantMap{{"packageId", "a.igspc.core"}, {"packageVersion", "1.3.0"}}}});
    m_feed->setProperty("coreCatalog", QVariantList{QVariantMap{{"systemId", "igspc"}, {"status", "available"}, {"packageId", "a.igspc.core"},
        {"newerBlockedVersion", "2.0.0"}, {"newerBlockedReason", "This core is for another platform"}}});
    m_feed->setProperty("error", "Network feed requires a publisher signature");
    m_external->setProperty("entries", QVariantList{QVariantMap{{"id", "igspc.x"}, {"name", "Xtreme Rally"}, {"systemId", "igspc"},
        {"workDirectory", "/games/xtreme-rally"}, {"active", true}, {"available", false}}});
    m_registry->setProperty("reviewItems", QVariantList{QVariantMap{{"packageId", "old.core"},
        {"status", "Unregistered content; review before removing"}, {"path", "/library/objects/old.core/0.9.0"}, {"url", "file:///x"}}});
    QVERIFY(load("igspc", window));
    // The core's row in view, below the status lines.
    item("packageScroll")->setProperty("contentY", rowOf("a.igspc.core")->y());
    // Pauses 300 ms before the grab.
    QTest::qWait(300);
    QObject *theme = m_kit->singleton("Theme");
    const QImage image = pagescreenshot::grab(*m_kit, "packagemanager");
    QVERIFY(!image.isNull());
    QQuickItem *status = item("packageStatus");
    // The danger colour must appear within the first 120 pixels of the status line. The next check
    // looks for the warning colour on the blocked line in the same way.
    QVERIFY(colourIn(image, status, themeColor(theme, "danger"), QRectF(0, 0, 120, status->height())));
    QQuickItem *blocked = itemByName(rowOf("a.igspc.core"), "packageBlocked");
    QVERIFY(colourIn(image, blocked, themeColor(theme, "warning"), QRectF(0, 0, 120, blocked->height())));
}

QTEST_MAIN(tst_PackageManagerPage)
#include "tst_packagemanagerpage.moc"
