// The install centre over stand-ins for the feed, the package manager and the registry: the
// refresh on each activation, the catalog cards' status, actions and texts, and its guards.
#include "kitfixture.h"
#include "packagefakes.h"
#include "pagescreenshot.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

// A StackView holds the page so that activation can be tested: openCentre pushes the page and
// keeps it in page, pushOther covers it and popOther uncovers it again. StackView.Immediate skips
// transitions, so each change is finished when the call returns.
const QByteArray page = R"(
import QtQuick
import QtQuick.Controls
import Orvanel
StackView {
    id: stack
    anchors.fill: parent
    property var page: null
    Component { id: centre; InstallCenterPage {} }
    Component { id: other; Item { objectName: "otherPage" } }
    function openCentre() { page = stack.push(centre, {}, StackView.Immediate) }
    function pushOther() { stack.push(other, {}, StackView.Immediate) }
    function popOther() { stack.pop(StackView.Immediate) }
}
)";

// Builds a catalog entry for one system with every field a card reads; extra adds keys or replaces
// defaults, since insert overwrites an existing key. By default the artifact is 1048576 bytes,
// which the cards show as 1.0 MB, the version is 1.3.0, and the notes are non-empty, so a card
// gets a details toggle.
QVariantMap record(const QString &systemId, const QString &status, const QVariantMap &extra = {})
{
    QVariantMap map{{"systemId", systemId}, {"name", systemId + " core"}, {"status", status},
                    {"packageId", "orvanel.core." + systemId}, {"kind", "core"}, {"packageVersion", "1.3.0"},
                    {"artifact", QVariantMap{{"size", 1048576}, {"sha256", "00"}}}, {"notes", "## Fixed\n- Sound"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

using pagescreenshot::colourIn;

// init and cleanup wrap each test function, so every test gets a new kit, new published objects
// and a new page.
class tst_InstallCenterPage : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void refreshOnActivation_data();
    void refreshOnActivation();
    void status_data();
    void status();
    void cards_data();
    void cards();
    void guardsAndActions();
    void feedActivity();
    void chinese();
    void keyboardAlone();

    void screenshot_data();
    void screenshot();
private:
    // The page pushed by openCentre; null until then.
    QQuickItem *pageItem() const { return m_stack->property("page").value<QQuickItem *>(); }
    // Cards are named after their system id; in searches inside a single card, so the same child
    // name in two cards is never confused.
    QQuickItem *card(const QString &system) const { return itemByName(pageItem(), "catalogCard:" + system); }
    QQuickItem *in(const QString &system, const QString &name) const { return itemByName(card(system), name); }
    // Returns the calls an object has recorded and empties its list, so the next check sees only
    // calls made after this one.
    QStringList takeCalls(QObject *fake) const
    {
        const QStringList calls = fake->property("calls").toStringList();
        fake->setProperty("calls", QVariantList());
        return calls;
    }

    std::unique_ptr<KitFixture> m_kit;
    QObject *m_packages = nullptr;
    QObject *m_feed = nullptr;
    QObject *m_registry = nullptr;
    QObject *m_updater = nullptr;
    QObject *m_preferences = nullptr;
    QQuickItem *m_stack = nullptr;
};

void tst_InstallCenterPage::init()
{
    m_kit = std::make_unique<KitFixture>();
    // All six objects the page reads are published before the page is created; five are kept so
    // that tests can change their properties.
    m_packages = m_kit->publish("packageManager", packagefakes::packageManager);
    m_feed = m_kit->publish("releaseFeed", packagefakes::releaseFeed);
    m_registry = m_kit->publish("packageRegistry", packagefakes::packageRegistry);
    m_updater = m_kit->publish("appUpdater", packagefakes::appUpdater);
    m_preferences = m_kit->publish("updatePreferences", packagefakes::updatePreferences);
    m_kit->publish("systemModel", packagefakes::systemModel);
    // The window is 1040 by 900.
    m_stack = qobject_cast<QQuickItem *>(m_kit->create(page, QSize(1040, 900)));
    QVERIFY(m_stack);
}

void tst_InstallCenterPage::cleanup()
{
    if (m_kit) {
        // Warnings are read before the reset and checked after it, so the kit is freed even when
        // the check fails.
        const QString warnings = m_kit->unexpectedWarnings();
        m_kit.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
}

// Each activation refreshes exactly when all five conditions hold, returning from a page above
// included.
void tst_InstallCenterPage::refreshOnActivation_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("refreshes");
    // An empty condition changes nothing; every other row breaks exactly one of the five
    // conditions.
    QTest::newRow("all hold") << "" << true;
    QTest::newRow("test build") << "testBuild" << false;
    // An empty source counts as no source.
    QTest::newRow("no source") << "source" << false;
    QTest::newRow("feed busy") << "feedBusy" << false;
    QTest::newRow("manager busy") << "packagesBusy" << false;
    QTest::newRow("updater busy") << "updaterBusy" << false;
}

void tst_InstallCenterPage::refreshOnActivation()
{
    QFETCH(QString, condition);
    QFETCH(bool, refreshes);
    if (condition == "testBuild")
        m_preferences->setProperty("testBuild", true);
    if (condition == "source")
        m_feed->setProperty("source", "");
    if (condition == "feedBusy")
        m_feed->setProperty("busy", true);
    if (condition == "packagesBusy")
        m_packages->setProperty("busy", true);
    if (condition == "updaterBusy")
        m_updater->setProperty("busy", true);
    QMetaObject::invokeMethod(m_stack, "openCentre");
    // Opening the centre is the first activation.
    QCOMPARE(takeCalls(m_feed), refreshes ? QStringList{"refresh()"} : QStringList{});
    QMetaObject::invokeMethod(m_stack, "pushOther");
    // Returning from the page above is a second activation, with the same expectation.
    QMetaObject::invokeMethod(m_stack, "popOther");
    QCOMPARE(takeCalls(m_feed), refreshes ? QStringList{"refresh()"} : QStringList{});
    // After the pop, the centre is again the page on top.
    QCOMPARE(pageItem()->objectName(), "installCenterPage");
    QVERIFY(itemByName(pageItem(), "chooseLocalPackage"));
    // A local-package button exists, but the page has no button for refreshing the catalog.
    QVERIFY(!itemByName(pageItem(), "refreshCoreCatalog"));
}

// The status line by catalog status; feed reasons stay as the feed wrote them.
void tst_InstallCenterPage::status_data()
{
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("actionable");
    // Each status maps to one line of text; among the known statuses, only available makes the
    // card actionable.
    QTest::newRow("disabled") << record("igspc", "disabled") << false << "Online updates are disabled in test builds" << false;
    QTest::newRow("empty") << record("igspc", "empty") << false << "No online release for this system" << false;
    QTest::newRow("otherPlatform") << record("igspc", "otherPlatform") << false << "No release for this platform" << false;
    QTest::newRow("withdrawn") << record("igspc", "withdrawn") << false << "Online release withdrawn" << false;
    QTest::newRow("incompatible") << record("igspc", "incompatible", {{"reason", "This core requires Orvanel 0.2 or later"}})
                                  << false << "This core requires Orvanel 0.2 or later" << false;
    // Without a reason, a fixed text is shown instead.
    QTest::newRow("incompatible, no reason") << record("igspc", "incompatible") << false
                                             << "This core requires a newer Orvanel version" << false;
    QTest::newRow("unverified") << record("igspc", "unverified") << false << "The catalog is not signed" << false;
    QTest::newRow("staleSource") << record("igspc", "staleSource") << false << "Check the selected source before installing" << false;
    QTest::newRow("newerInstalled") << record("igspc", "newerInstalled") << true << "Installed version is newer than online" << false;
    QTest::newRow("current") << record("igspc", "current") << true << "Latest version installed" << false;
    // newerBlockedVersion changes the current line to say the latest compatible version.
    QTest::newRow("current, newer blocked") << record("igspc", "current", {{"newerBlockedVersion", "2.0.0"}}) << true
                                            << "Latest compatible version installed" << false;
    QTest::newRow("available") << record("igspc", "available") << false << "Available version: 1.3.0" << true;
    QTest::newRow("available, installed older") << record("igspc", "available") << true << "Available version: 1.3.0" << true;
    // An unknown status shows the version line, but the card is not actionable.
    QTest::newRow("unknown status") << record("igspc", "strange") << false << "Available version: 1.3.0" << false;
}

void tst_InstallCenterPage::status()
{
    QFETCH(QVariantMap, record);
    QFETCH(bool, installed);
    QFETCH(QString, text);
    QFETCH(bool, actionable);
    // Installed rows list version 1.2.0 in the registry and put the record in offers under its
    // package id, so the card can show both versions.
    if (installed) {
        m_registry->setProperty("installed", QVariantList{QVariantMap{{"id", "orvanel.core.igspc"}, {"version", "1.2.0"},
                                                                      {"kind", "core"}, {"systemId", "igspc"}}});
        m_feed->setProperty("offers", QVariantMap{{"orvanel.core.igspc", record}});
    }
    m_feed->setProperty("coreCatalog", QVariantList{record});
    QMetaObject::invokeMethod(m_stack, "openCentre");
    QQuickItem *status = in("igspc", "catalogStatus");
    QCOMPARE(status->property("text").toString(), text);
    QCOMPARE(card("igspc")->property("actionable").toBool(), actionable);
    QObject *theme = m_kit->singleton("Theme");
    // Accent when actionable, muted otherwise.
    QCOMPARE(colorOf(status, "color"), themeColor(theme, actionable ? "accent" : "textMuted"));
    QQuickItem *install = in("igspc", "catalogInstall:orvanel.core.igspc");
    QCOMPARE(install->isVisible(), actionable);
    // The button reads Update when the core is installed and Install otherwise, whether or not it
    // is visible.
    QCOMPARE(install->property("text").toString(), installed ? "Update" : "Install");
    QCOMPARE(in("igspc", "catalogManage:orvanel.core.igspc")->isVisible(), installed);
    QCOMPARE(in("igspc", "catalogVersions")->isVisible(), installed);
    // 1.2.0 comes from the registry, 1.3.0 from the record's packageVersion.
    if (installed)
        QCOMPARE(in("igspc", "catalogVersions")->property("text").toString(), "Installed 1.2.0 · Online 1.3.0");
}

// Notes, sizes and the blocked line of an actionable card.
void tst_InstallCenterPage::cards_data()
{
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("notesToggle");
    QTest::addColumn<QString>("blocked");
    QTest::newRow("one mebibyte") << record("igspc", "available") << "1.0 MB download" << true << "";
    // 524288 bytes is half of 1048576, shown as 0.5 MB; empty notes replace the toggle with a
    // no-notes text.
    QTest::newRow("half, no notes") << record("igspc", "available", {{"artifact", QVariantMap{{"size", 524288}}}, {"notes", ""}})
                                    << "0.5 MB download" << false << "";
    // An available core with a blocked newer version; the artifact is then removed, so no size
    // line shows, while the default notes keep the toggle.
    QVariantMap bare = record("igspc", "available", {{"newerBlockedVersion", "2.0.0"},
                                                     {"newerBlockedReason", "This core lacks a required Orvanel capability"}});
    bare.remove("artifact");
    // The blocked line joins the version and the reason: "Version 2.0.0 is unavailable:" followed
    // by the reason.
    QTest::newRow("no artifact, newer blocked")
        << bare << "" << true << "Version 2.0.0 is unavailable: This core lacks a required Orvanel capability";
}

void tst_InstallCenterPage::cards()
{
    QFETCH(QVariantMap, record);
    QFETCH(QString, size);
    QFETCH(bool, notesToggle);
    QFETCH(QString, blocked);
    m_feed->setProperty("coreCatalog", QVariantList{record});
    QMetaObject::invokeMethod(m_stack, "openCentre");
    // The size line shows only when a size is expected.
    QCOMPARE(in("igspc", "catalogSize")->isVisible(), !size.isEmpty());
    if (!size.isEmpty())
        QCOMPARE(in("igspc", "catalogSize")->property("text").toString(), size);
    QCOMPARE(in("igspc", "catalogNotesToggle")->isVisible(), notesToggle);
    QCOMPARE(in("igspc", "catalogNoNotes")->isVisible(), !notesToggle);
    QCOMPARE(in("igspc", "catalogBlocked")->isVisible(), !blocked.isEmpty());
    if (!blocked.isEmpty()) {
        QCOMPARE(in("igspc", "catalogBlocked")->property("text").toString(), blocked);
        QCOMPARE(colorOf(in("igspc", "catalogBlocked"), "color"), themeColor(m_kit->singleton("Theme"), "warning"));
    }
    if (notesToggle) {
        // The notes start hidden; the toggle shows them and is relabelled.
        QVERIFY(!in("igspc", "catalogNotes")->isVisible());
        // Invoking clicked emits the signal directly, so the handler runs without any mouse
        // events.
        QMetaObject::invokeMethod(in("igspc", "catalogNotesToggle"), "clicked");
        QVERIFY(in("igspc", "catalogNotes")->isVisible());
        QCOMPARE(in("igspc", "catalogNotesToggle")->property("text").toString(), "Hide details");
    }
}

// Install is primary exactly while enabled; Manage falls back to the catalog's name.
void tst_InstallCenterPage::guardsAndActions()
{
    // Two available cores, both installed at older versions and both offered.
    m_feed->setProperty("coreCatalog", QVariantList{record("igspc", "available"), record("konami-viper", "available")});
    m_registry->setProperty("installed", QVariantList{
        QVariantMap{{"id", "orvanel.core.igspc"}, {"version", "1.2.0"}, {"kind", "core"}, {"systemId", "igspc"}},
        QVariantMap{{"id", "orvanel.core.konami-viper"}, {"version", "1.0.0"}, {"kind", "core"}, {"systemId", "konami-viper"}}});
    m_feed->setProperty("offers", QVariantMap{{"orvanel.core.igspc", record("igspc", "available")},
                                              {"orvanel.core.konami-viper", record("konami-viper", "available")}});
    QMetaObject::invokeMethod(m_stack, "openCentre");
    // The page exposes both records as its cores.
    QCOMPARE(pageItem()->property("cores").toList().size(), 2);
    QQuickItem *install = in("igspc", "catalogInstall:orvanel.core.igspc");
    QVERIFY(install->isEnabled());
    QVERIFY(install->property("primary").toBool());
    // Calls made while opening the page are dropped first.
    takeCalls(m_feed);
    QMetaObject::invokeMethod(install, "clicked");
    // Install asks the feed to prepare the record's package id.
    QCOMPARE(takeCalls(m_feed), QStringList{"prepare(orvanel.core.igspc)"});

    QSignalSpy manage(pageItem(), SIGNAL(manageRequested(QString,QString)));
    QMetaObject::invokeMethod(in("igspc", "catalogManage:orvanel.core.igspc"), "clicked");
    QMetaObject::invokeMethod(in("konami-viper", "catalogManage:orvanel.core.konami-viper"), "clicked");
    QCOMPARE(manage.size(), 2);
    // For igspc the name differs from the record's "igspc core", so it comes from somewhere other
    // than the record; konami-viper gets the record's name.
    QCOMPARE(manage.at(0), (QVariantList{"igspc", "IGS PC"}));
    QCOMPARE(manage.at(1), (QVariantList{"konami-viper", "konami-viper core"}));

    // Each guard is tested on its own: it is set, everything is checked disabled, and it is reset
    // before the next one.
    for (const char *guard : {"busy", "unavailableReason"}) {
        // busy takes a boolean, unavailableReason a non-empty text.
        m_packages->setProperty(guard, QString(guard) == "busy" ? QVariant(true) : QVariant("Package installation is unavailable in the UI preview."));
        QVERIFY(!install->isEnabled());
        QVERIFY(!install->property("primary").toBool());
        // The local-package button obeys the same guards as Install.
        QVERIFY(!itemByName(pageItem(), "chooseLocalPackage")->isEnabled());
        m_packages->setProperty(guard, QString(guard) == "busy" ? QVariant(false) : QVariant(""));
    }
    // With both guards reset, no reason text shows.
    QVERIFY(!itemByName(pageItem(), "installUnavailableReason")->isVisible());
    QSignalSpy local(pageItem(), SIGNAL(localInstallRequested()));
    QMetaObject::invokeMethod(itemByName(pageItem(), "chooseLocalPackage"), "clicked");
    QCOMPARE(local.size(), 1);
}

// While the feed downloads: the phase, Cancel until pressed, no cached note, every install off.
void tst_InstallCenterPage::feedActivity()
{
    m_feed->setProperty("coreCatalog", QVariantList{record("igspc", "available")});
    // A cached catalog and an error containing a long unbroken address, both on screen before the
    // feed becomes busy.
    m_feed->setProperty("catalogCached", true);
    m_feed->setProperty("error", "Release artifact checksum mismatch at https://example.invalid/averyveryverylongaddresswithoutanyspaces/core.ocore");
    QMetaObject::invokeMethod(m_stack, "openCentre");
    QVERIFY(itemByName(pageItem(), "cachedCatalogNote")->isVisible());
    // A long address without spaces breaks anywhere (Text.WrapAnywhere) instead of widening the page.
    QCOMPARE(itemByName(pageItem(), "catalogError")->property("wrapMode").toInt(), 3);
    // A busy feed hides the cached note and disables every install.
    m_feed->setProperty("busy", true);
    m_feed->setProperty("canCancel", true);
    m_feed->setProperty("phase", "Downloading package");
    QVERIFY(!itemByName(pageItem(), "cachedCatalogNote")->isVisible());
    QCOMPARE(itemByName(pageItem(), "catalogPhase")->property("text").toString(), "Downloading package");
    QQuickItem *cancel = itemByName(pageItem(), "cancelCatalogRequest");
    QVERIFY(cancel->isVisible() && cancel->isEnabled());
    QVERIFY(!in("igspc", "catalogInstall:orvanel.core.igspc")->isEnabled());
    QVERIFY(!itemByName(pageItem(), "chooseLocalPackage")->isEnabled());
    takeCalls(m_feed);
    QMetaObject::invokeMethod(cancel, "clicked");
    // One click gives one cancel() call.
    QCOMPARE(takeCalls(m_feed), QStringList{"cancel()"});
    m_feed->setProperty("canCancel", false);
    // Once canCancel is false, Cancel is disabled.
    QVERIFY(!cancel->isEnabled());

    // A busy package manager shows the installation row, whose button asks to view the
    // installation.
    m_packages->setProperty("busy", true);
    m_packages->setProperty("phase", "Installing");
    QVERIFY(itemByName(pageItem(), "installationRow")->isVisible());
    QSignalSpy view(pageItem(), SIGNAL(installationRequested()));
    QMetaObject::invokeMethod(itemByName(pageItem(), "viewInstallation"), "clicked");
    QCOMPARE(view.size(), 1);
}

// Feed reasons are not translated; the page's own texts and the feed's phases are.
void tst_InstallCenterPage::chinese()
{
    // The test fails if the Chinese translations cannot be loaded.
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    m_feed->setProperty("coreCatalog", QVariantList{
        record("igspc", "incompatible", {{"reason", "This core requires a newer Orvanel IPC version"}}),
        record("konami-viper", "available")});
    QMetaObject::invokeMethod(m_stack, "openCentre");
    QCOMPARE(pageItem()->property("pageTitle").toString(), QString::fromUtf8("安装核心或游戏包"));
    // The feed's reason stays in English.
    QCOMPARE(in("igspc", "catalogStatus")->property("text").toString(), "This core requires a newer Orvanel IPC version");
    // The version line and the size text come from the page, so they are translated.
    QCOMPARE(in("konami-viper", "catalogStatus")->property("text").toString(), QString::fromUtf8("可用版本：1.3.0"));
    QCOMPARE(in("konami-viper", "catalogSize")->property("text").toString(), QString::fromUtf8("下载 1.0 MB"));
    m_feed->setProperty("busy", true);
    m_feed->setProperty("phase", "Cancelling");
    // The feed's phase is translated too, unlike its reasons.
    QCOMPARE(itemByName(pageItem(), "catalogPhase")->property("text").toString(), QString::fromUtf8("正在取消"));
}


// Keyboard alone: Tab walks the page's controls in reading order, each with its ring, and wraps;
// Space on a details toggle shows the notes, Space on Install asks the feed for the core.
void tst_InstallCenterPage::keyboardAlone()
{
    m_feed->setProperty("coreCatalog", QVariantList{record("igspc", "available"), record("konami-viper", "available")});
    m_feed->setProperty("catalogCached", true);
    QMetaObject::invokeMethod(m_stack, "openCentre");
    QQuickItem *install = in("igspc", "catalogInstall:orvanel.core.igspc");
    QVERIFY(install);
    // The local package first, then card by card: its details toggle below the text, then the
    // button at its right.
    const QList<QQuickItem *> chain{itemByName(pageItem(), "chooseLocalPackage"), in("igspc", "catalogNotesToggle"), install,
                                    in("konami-viper", "catalogNotesToggle"),
                                    in("konami-viper", "catalogInstall:orvanel.core.konami-viper")};
    // Every stop must exist before focus is walked.
    for (QQuickItem *stop : chain)
        QVERIFY(stop);
    // Focus starts on the first stop with a tab reason, and keyboard navigation is turned on so
    // the focus ring is drawn.
    chain.constFirst()->forceActiveFocus(Qt::TabFocusReason);
    m_kit->setKeyboardNavigation(true);
    QTRY_VERIFY(chain.constFirst()->property("keyboardFocusVisible").toBool());
    // Steps run from 1 to the chain's size; the last step wraps to index 0, so Tab from the last
    // stop returns to the first.
    for (int i = 1; i <= chain.size(); ++i) {
        QQuickItem *next = chain.at(i % chain.size());
        QTest::keyClick(m_kit->window(), Qt::Key_Tab);
        // A failure message gives the step number.
        QVERIFY2(next->hasActiveFocus(), qPrintable(QString::number(i)));
        QVERIFY2(next->property("keyboardFocusVisible").toBool(), qPrintable(QString::number(i)));
    }
    // Focus is back on the first stop, so Backtab goes to the last.
    QTest::keyClick(m_kit->window(), Qt::Key_Backtab);
    QVERIFY(chain.constLast()->hasActiveFocus());
    in("igspc", "catalogNotesToggle")->forceActiveFocus(Qt::TabFocusReason);
    // Space on the focused toggle acts like a click.
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QVERIFY(in("igspc", "catalogNotes")->isVisible());
    install->forceActiveFocus(Qt::TabFocusReason);
    // Earlier calls are dropped, so only the call made by Space is compared.
    takeCalls(m_feed);
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QCOMPARE(takeCalls(m_feed), QStringList{"prepare(orvanel.core.igspc)"});
}

void tst_InstallCenterPage::screenshot_data()
{
    // One row for each look the shared screenshot helper provides.
    pagescreenshot::addLooks();
}

// The page with an installable, an updatable and a blocked core: the enabled Install is filled
// with the accent, the blocked line is in the warning colour.
void tst_InstallCenterPage::screenshot()
{
    // Returns the window size for the row's look; the stack is resized to match it.
    const QSize window = pagescreenshot::applyLook(*m_kit);
    QVERIFY(window.isValid());
    m_stack->setSize(window);
    m_feed->setProperty("coreCatalog", QVariantList{
        record("igspc", "available"),
        record("konami-viper", "current", {{"newerBlockedVersion", "2.0.0"}, {"newerBlockedReason", "This core requires Orvanel 0.3 or later"}}),
        record("sega-nu", "incompatible", {{"reason", "This core requires a newer Orvanel IPC version"}})});
    // konami-viper is installed at 1.3.0, the same version as its record, to match its current
    // status.
    m_registry->setProperty("installed", QVariantList{QVariantMap{{"id", "orvanel.core.konami-viper"}, {"version", "1.3.0"},
                                                                  {"kind", "core"}, {"systemId", "konami-viper"}}});
    m_feed->setProperty("catalogCached", true);
    QMetaObject::invokeMethod(m_stack, "openCentre");
    // Gives the page time to lay out and paint before the grab.
    QTest::qWait(300);
    QObject *theme = m_kit->singleton("Theme");
    const QImage image = pagescreenshot::grab(*m_kit, "installcentre");
    QVERIFY(!image.isNull());
    QQuickItem *install = in("igspc", "catalogInstall:orvanel.core.igspc");
    // A pixel 4 px in from the left edge, halfway down Install, must be exactly the accent colour,
    // so the button is filled.
    QCOMPARE(image.pixelColor(install->mapToScene(QPointF(4, install->height() / 2)).toPoint()), themeColor(theme, "accent"));
    QQuickItem *blocked = in("konami-viper", "catalogBlocked");
    // The warning colour must appear within the first 120 px of the blocked line.
    QVERIFY(colourIn(image, blocked, themeColor(theme, "warning"), QRectF(0, 0, 120, blocked->height())));
}

QTEST_MAIN(tst_InstallCenterPage)
#include "tst_installcenterpage.moc"
