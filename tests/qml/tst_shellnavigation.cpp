/*
 * Exercises routing in the shell: sections chosen from the sidebar or by navigate(), addresses
 * given to the window's showPage, settings scopes, and the back chain. Back closes a page's own
 * inner level before popping the stack. Escape, Alt+Left and the leave guard are covered too.
 * Guarded pages are small inline components with isInputPage set: the shell hands them a route
 * through requestLeave instead of moving, and resumes only when the page emits leaveApproved and
 * calls the shell function named in finish. load() publishes the tray, library, cores and input
 * objects and keeps them in fields, so tests can seed them and read back what the shell asked of
 * them.
 */
#include "packagefakes.h"
#include "shellfixture.h"

#include <QPointer>
#include <QTest>

// The shell's routing: sections, page addresses, back navigation by button, Escape and
// Alt+Left, and the leave guard of pages that hold drafts, asserted through object names.
class tst_ShellNavigation : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before the application object is constructed.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void startPage_data();
    void startPage();
    void sections_data();
    void sections();
    void sameSectionAgain_data();
    void sameSectionAgain();
    void ownedPagesHideAndReturnOpaque();
    void pageAddresses_data();
    void pageAddresses();
    void updatesPushedOnce();
    void settingsScopes_data();
    void settingsScopes();
    void settingsHomeEntries_data();
    void settingsHomeEntries();
    void settingsHomeCoreRequest();
    void storagePageIsNewEachOpening();
    void settingsPageInputRequest();
    void reportPrefill_data();
    void reportPrefill();
    void backLeavesInnerLevelFirst();
    void escape_data();
    void escape();
    void altLeft_data();
    void altLeft();
    void guardResumesRoute_data();
    void guardResumesRoute();
    void guardKeepsEditing();
    void gameAddressBeforeTheLibraryExists();
    void pageUnderGuardedPageReturnsOpaque();
    void cardEditorChain_data();
    void cardEditorChain();
    void quitWithoutGuardedPage();
    void findItem();
    void screenshotModeHelpers();
    void worksWithoutBackEnd();
    void announcementArticleKeys();

private:
    QQuickWindow *load();
    // approve false makes the page only record routes, which leaves the shell waiting. finish
    // chooses which shell function the approval calls.
    QQuickItem *pushGuarded(const QString &title, bool approve, const char *finish = "finishInputNavigation");
    QQuickItem *pushInnerLevelPage();
    std::unique_ptr<ShellFixture> m_fixture;
    // These four are assigned only by load(). Tests that call the fixture's load() directly, such
    // as worksWithoutBackEnd, leave them null.
    QObject *m_tray = nullptr;
    QObject *m_library = nullptr;
    QObject *m_cores = nullptr;
    QObject *m_input = nullptr;
};

namespace {

// A page that holds a draft: it records the routes it is asked to leave for and approves at
// once when `approve` is set, through the shell function named in `finish`.
const QByteArray guardedPage = R"(
import QtQuick
Item {
    property var shell
    property string finish
    property bool approve: true
    property bool isInputPage: true
    property string sectionId: "library"
    property string pageTitle
    property var requests: []
    signal leaveApproved(var route)
    onLeaveApproved: function(route) { shell[finish](route) }
    function requestLeave(route) {
        requests = requests.concat([route])
        if (approve)
            leaveApproved(route)
    }
}
)";

// A page with an inner level (a detail view) that its own goBack() closes.
const QByteArray innerLevelPage = R"(
import QtQuick
Item {
    property string sectionId: "systems"
    property string pageTitle: "Inner"
    property bool canGoBack: true
    property int backs: 0
    function goBack() { ++backs; canGoBack = false }
}
)";

// Counts the Escape presses that reach the item it watches.
class KeyWatch : public QObject
{
public:
    // Counts only key presses, not releases, so one keyClick adds at most one.
    int escapes = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            ++escapes;
        // Returns false so the event still reaches the watched item. The filter sits on the
        // shell's parent, so it only sees an Escape the shell did not accept.
        return false;
    }
};

} // namespace

void tst_ShellNavigation::init()
{
    m_fixture = std::make_unique<ShellFixture>();
}

void tst_ShellNavigation::cleanup()
{
    const QString warnings = m_fixture->kit().unexpectedWarnings();
    m_fixture.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QQuickWindow *tst_ShellNavigation::load()
{
    m_tray = m_fixture->publish(QStringLiteral("trayController"), standins::tray);
    m_library = m_fixture->publish(QStringLiteral("gameLibraryModel"), standins::library);
    m_cores = m_fixture->publish(QStringLiteral("coreManager"), standins::cores);
    m_input = m_fixture->publish(QStringLiteral("inputBindingModel"), standins::input);
    return m_fixture->load();
}

QQuickItem *tst_ShellNavigation::pushGuarded(const QString &title, bool approve, const char *finish)
{
    QObject *component = m_fixture->component(guardedPage);
    // The shell object itself is passed in, so the page's onLeaveApproved can call
    // shell[finish](route) by name.
    return m_fixture->push(component, {{"shell", QVariant::fromValue<QObject *>(m_fixture->shell())},
                                       {"finish", QString::fromLatin1(finish)},
                                       {"approve", approve},
                                       {"pageTitle", title}});
}

QQuickItem *tst_ShellNavigation::pushInnerLevelPage()
{
    return m_fixture->push(m_fixture->component(innerLevelPage));
}

static QStringList routeKinds(QQuickItem *page)
{
    // Collects the kind of every route the page was asked to leave for, in the order asked, for
    // example {"section", "back"}.
    QStringList kinds;
    for (const QVariant &route : plain(page->property("requests")).toList())
        kinds << route.toMap().value(QStringLiteral("kind")).toString();
    return kinds;
}

void tst_ShellNavigation::startPage_data()
{
    QTest::addColumn<bool>("dailyNotice");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("title");
    QTest::newRow("daily notice due") << true << QStringLiteral("announcements") << QStringLiteral("Notice");
    QTest::newRow("no notice") << false << QStringLiteral("library") << QStringLiteral("Library");
}

void tst_ShellNavigation::startPage()
{
    QFETCH(bool, dailyNotice);
    QFETCH(QString, section);
    QFETCH(QString, title);
    m_fixture->setFlag(QStringLiteral("dailyNoticeAtStartup"), dailyNotice);
    QVERIFY(load());
    QCOMPARE(m_fixture->section(), section);
    QCOMPARE(m_fixture->window()->property("currentSection").toString(), section);
    QCOMPARE(m_fixture->title(), title);
    QCOMPARE(m_fixture->depth(), 1);
    // The sidebar entry of the start section must be highlighted as soon as the shell is loaded.
    QVERIFY(m_fixture->item(QStringLiteral("navigation:") + section)->property("highlighted").toBool());
}

void tst_ShellNavigation::sections_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("expectedSection");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::newRow("notice") << "announcements" << "announcements" << "announcementsPage" << "Notice";
    QTest::newRow("systems") << "systems" << "systems" << "systemsPage" << "Systems";
    QTest::newRow("gallery") << "screenshots" << "screenshots" << "screenshotLibraryPage" << "Screenshot library";
    QTest::newRow("settings") << "settings" << "settings" << "settingsHomePage" << "Settings";
    QTest::newRow("library") << "library" << "library" << "libraryBrowser" << "Library";
    // A section id with no page of its own falls back to the settings home.
    QTest::newRow("unknown id opens settings") << "developer" << "settings" << "settingsHomePage" << "Settings";
}

void tst_ShellNavigation::sections()
{
    QFETCH(QString, section);
    QFETCH(QString, expectedSection);
    QFETCH(QString, page);
    QFETCH(QString, title);
    QVERIFY(load());
    // Start somewhere else with something pushed, so the stack really is cleared.
    call(m_fixture->shell(), "navigate", {section == QLatin1String("systems") ? "settings" : "systems"});
    call(m_fixture->shell(), "openInstallCenter");
    QCOMPARE(m_fixture->depth(), 2);

    // Through the sidebar, as a user does.
    QQuickItem *entry = m_fixture->item(QStringLiteral("navigation:") + (section == QLatin1String("developer") ? QStringLiteral("settings") : section));
    if (section == QLatin1String("developer"))
        call(m_fixture->shell(), "navigate", {section});
    else
        QMetaObject::invokeMethod(entry, "clicked");
    QCOMPARE(m_fixture->depth(), 1);
    QCOMPARE(m_fixture->currentPage()->objectName(), page);
    QCOMPARE(m_fixture->section(), expectedSection);
    QCOMPARE(m_fixture->title(), title);
    // Exactly one of the five section entries may be highlighted, the one the route ended in.
    for (const char *other : {"announcements", "systems", "library", "screenshots", "settings"}) {
        const QString name = QStringLiteral("navigation:") + QLatin1String(other);
        QCOMPARE(m_fixture->item(name)->property("highlighted").toBool(), expectedSection == QLatin1String(other));
    }
    // About opens a dialog and is never a section, so its entry is never highlighted.
    QVERIFY(!m_fixture->item(QStringLiteral("navigation:about"))->property("highlighted").toBool());
}

void tst_ShellNavigation::sameSectionAgain_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("samePage");
    // The library and gallery pages keep one instance across re-clicks; the other three sections
    // build a new page each time.
    QTest::newRow("library is kept") << "library" << true;
    QTest::newRow("gallery is kept") << "screenshots" << true;
    QTest::newRow("systems is rebuilt") << "systems" << false;
    QTest::newRow("notice is rebuilt") << "announcements" << false;
    QTest::newRow("settings is rebuilt") << "settings" << false;
}

void tst_ShellNavigation::sameSectionAgain()
{
    QFETCH(QString, section);
    QFETCH(bool, samePage);
    QVERIFY(load());
    call(m_fixture->shell(), "navigate", {section});
    QPointer<QQuickItem> before = m_fixture->currentPage();
    QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("navigation:") + section), "clicked");
    // Flushes deferred deletes so that the QPointer is cleared when a rebuilt section destroyed
    // its old page.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_fixture->currentPage() == before.data(), samePage);
    QCOMPARE(m_fixture->depth(), 1);
    if (!samePage)
        QVERIFY(!before); // the old instance is gone
}

void tst_ShellNavigation::ownedPagesHideAndReturnOpaque()
{
    QVERIFY(load());
    QQuickItem *library = m_fixture->currentPage();
    QCOMPARE(library->objectName(), QStringLiteral("libraryBrowser"));
    // An animated push fades the library out underneath.
    call(m_fixture->shell(), "openInstallCenter");
    // Opacity is read only once the stack is no longer busy, that is, after the transition has
    // finished.
    QTRY_VERIFY(!m_fixture->item(QStringLiteral("pageStack"))->property("busy").toBool());
    QCOMPARE(library->opacity(), 0.0);
    call(m_fixture->shell(), "navigate", {"systems"});
    // On leaving the section the library page is hidden and reparented outside the page stack, not
    // destroyed, which is how it stays available.
    QVERIFY(!library->isVisible());
    QVERIFY(library->parentItem()); // given back, outside the page area
    QVERIFY(!m_fixture->item(QStringLiteral("pageStack"))->isAncestorOf(library));
    call(m_fixture->shell(), "navigate", {"library"});
    QCOMPARE(m_fixture->currentPage(), library);
    QVERIFY(library->isVisible());
    // Coming back restores full opacity even though the page was left faded by the earlier
    // transition.
    QCOMPARE(library->opacity(), 1.0);
}

void tst_ShellNavigation::pageAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("dialogCall"); // what the dialog stand-in was asked, if anything
    // The dialogCall value joins every recorded call, prefixed with the dialog's name. For
    // example, "package-folder:/srv/games" yields install:openFolder:/srv/games and nothing else.
    QTest::newRow("game") << "game:igspc.rf5-m102cn" << "libraryBrowser" << "library" << 1 << "";
    QTest::newRow("install") << "install" << "installCenterPage" << "systems" << 2 << "";
    QTest::newRow("package folder") << "package-folder:/srv/games" << "libraryBrowser" << "library" << 1
                                    << "install:openFolder:/srv/games";
    QTest::newRow("add game") << "add-game" << "libraryBrowser" << "library" << 1 << "add:begin::undefined";
    QTest::newRow("storage") << "storage" << "storagePage" << "settings" << 2 << "";
    // Only the word before the colon selects the page; the rest of this address is ignored.
    QTest::newRow("frontend settings, rest ignored") << "settings:anything" << "settingsPage" << "settings" << 2 << "";
    QTest::newRow("system") << "system:konami-viper" << "libraryBrowser" << "library" << 1 << "";
    QTest::newRow("section") << "announcements" << "announcementsPage" << "announcements" << 1 << "";
    // An unknown word falls back to the settings home, as an unknown section id does.
    QTest::newRow("unknown word") << "no-such-page" << "settingsHomePage" << "settings" << 1 << "";
}

void tst_ShellNavigation::pageAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, page);
    QFETCH(QString, section);
    QFETCH(int, depth);
    QFETCH(QString, dialogCall);
    QVERIFY(load());
    QObject *install = m_fixture->attachDialog("installDialog");
    QObject *addGame = m_fixture->attachDialog("addGameDialog");
    call(m_fixture->shell(), "navigate", {"systems"});

    // showPage takes a QVariant. invokeMethod returns false when the window has no such method,
    // which fails the QVERIFY.
    QVERIFY(QMetaObject::invokeMethod(m_fixture->window(), "showPage", Q_ARG(QVariant, address)));
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), page);
    QCOMPARE(m_fixture->section(), section);
    QCOMPARE(m_fixture->depth(), depth);
    QStringList calls;
    for (const QVariant &entry : plain(install->property("calls")).toList())
        calls << QStringLiteral("install:") + entry.toString();
    for (const QVariant &entry : plain(addGame->property("calls")).toList())
        calls << QStringLiteral("add:") + entry.toString();
    QCOMPARE(calls.join(QLatin1Char(',')), dialogCall);
}

void tst_ShellNavigation::updatesPushedOnce()
{
    QVERIFY(load());
    // The second call finds the update page already on top and does not push it again, so the
    // depth stays at 2.
    call(m_fixture->shell(), "openUpdates", {true});
    call(m_fixture->shell(), "openUpdates", {true});
    QCOMPARE(m_fixture->depth(), 2);
    QCOMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("appUpdatePage"));
    QCOMPARE(m_fixture->section(), QStringLiteral("settings"));
    // Core updates are installed in the install centre, also pushed only once.
    call(m_fixture->shell(), "openUpdates", {false});
    // Passing false pushes the install centre over the update page once, giving depth 3.
    call(m_fixture->shell(), "openUpdates", {false});
    QCOMPARE(m_fixture->depth(), 3);
    QCOMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("installCenterPage"));
}

void tst_ShellNavigation::settingsScopes_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("scopeId");
    QTest::addColumn<QString>("page");        // empty: nothing is pushed
    QTest::addColumn<QVariantMap>("expected"); // properties of the pushed page
    QTest::newRow("frontend") << "frontend" << "" << "settingsPage"
                              << QVariantMap{{"settingScope", "global"}, {"frontendOnly", true}, {"sectionId", "settings"}};
    QTest::newRow("core without runtime") << "system" << "sega-nu" << "settingsPage"
                                          << QVariantMap{{"settingScope", "system"}, {"settingScopeId", "sega-nu"},
                                                         {"coreOnly", true}, {"sectionId", "systems"}};
    // The core exists but is not configurable, so nothing is pushed.
    QTest::newRow("core not configurable") << "system" << "igspc" << "" << QVariantMap();
    // No entry in settingsCores matches this id, so nothing is pushed.
    QTest::newRow("core not installed") << "system" << "nothing" << "" << QVariantMap();
    QTest::newRow("diagnostics keep the section") << "diagnostics" << "igspc.sd1" << "launchDiagnosticsPage"
                                                  << QVariantMap{{"gameId", "igspc.sd1"}, {"sectionId", "systems"}};
    QTest::newRow("game input") << "game-input" << "sega-nu.daytona" << "inputBindingPage"
                                << QVariantMap{{"gameId", "sega-nu.daytona"}, {"sectionId", "systems"}};
    // The "game" scope opens the input page here. The expected map omits sectionId, so the section
    // is not checked for this row.
    QTest::newRow("game without runtime means input") << "game" << "sega-nu.daytona" << "inputBindingPage"
                                                      << QVariantMap{{"gameId", "sega-nu.daytona"}};
    // The game is marked as a placeholder, so the input page is refused.
    QTest::newRow("placeholder game") << "game-input" << "sega-nu.title-only" << "" << QVariantMap();
    QTest::newRow("cabinet without cabinet settings") << "game-native" << "sega-nu.daytona" << "" << QVariantMap();
    QTest::newRow("tools need a runtime") << "game-audio" << "sega-nu.daytona" << "" << QVariantMap();
    QTest::newRow("unknown scope") << "elsewhere" << "x" << "" << QVariantMap();
}

void tst_ShellNavigation::settingsScopes()
{
    QFETCH(QString, scope);
    QFETCH(QString, scopeId);
    QFETCH(QString, page);
    QFETCH(QVariantMap, expected);
    QVERIFY(load());
    QQmlEngine &engine = m_fixture->kit().engine();
    // Converted with toScriptValue so the QML side reads the cores as a JavaScript array of
    // objects.
    m_cores->setProperty("settingsCores", QVariant::fromValue(engine.toScriptValue(QVariantList{
        QVariantMap{{"id", "sega"}, {"systemId", "sega-nu"}, {"name", "Sega"}, {"configurable", true}},
        QVariantMap{{"id", "igs"}, {"systemId", "igspc"}, {"name", "IGS"}, {"configurable", false}}})));
    // Games are keyed by id. The placeholder flag is set only on the title-only entry.
    m_library->setProperty("games", QVariant::fromValue(engine.toScriptValue(QVariantMap{
        {"sega-nu.daytona", QVariantMap{{"id", "sega-nu.daytona"}}},
        {"sega-nu.title-only", QVariantMap{{"id", "sega-nu.title-only"}, {"placeholder", true}}}})));
    call(m_fixture->shell(), "navigate", {"systems"});

    call(m_fixture->shell(), "openSettings", {scope, scopeId});
    // When nothing is pushed, the systems page must remain alone on the stack.
    if (page.isEmpty()) {
        QCOMPARE(m_fixture->depth(), 1);
        QCOMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("systemsPage"));
        return;
    }
    QCOMPARE(m_fixture->depth(), 2);
    QQuickItem *pushed = m_fixture->currentPage();
    QCOMPARE(pushed->objectName(), page);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(pushed->property(it.key().toLatin1()), it.value());
    if (page == QLatin1String("inputBindingPage"))
        QCOMPARE(plain(m_input->property("opened")).toStringList(), QStringList{scopeId});
}

void tst_ShellNavigation::settingsHomeEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::newRow("interface") << "openFrontendSettings" << "settingsPage" << "Settings";
    QTest::newRow("crosshairs") << "openCrosshairProfiles" << "crosshairProfilesPage" << "";
    QTest::newRow("storage") << "openStorage" << "storagePage" << "Storage";
    QTest::newRow("updates") << "openAppUpdates" << "appUpdatePage" << "";
}

// Each entry of the settings home leaves as a signal that the shell answers with a push; back
// returns to the home page, which puts the settings model back into its frontend view.
void tst_ShellNavigation::settingsHomeEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, page);
    QFETCH(QString, title);
    QVERIFY(load());
    call(m_fixture->shell(), "navigate", {"settings"});
    QQuickItem *home = m_fixture->currentPage();
    QCOMPARE(home->objectName(), QStringLiteral("settingsHomePage"));
    QCOMPARE(m_fixture->title(), QStringLiteral("Settings"));
    // These two entries are not on the settings home, so item() finds nothing.
    QVERIFY(!m_fixture->item(QStringLiteral("openReports")));
    QVERIFY(!m_fixture->item(QStringLiteral("openPerformanceSettings")));
    QObject *settings = &m_fixture->kit().settings();
    // Cleared so the check after goBack sees only what returning to the home page writes.
    settings->setProperty("views", QStringList());
    QMetaObject::invokeMethod(m_fixture->item(entry), "clicked");
    QCOMPARE(m_fixture->depth(), 2);
    QCOMPARE(m_fixture->currentPage()->objectName(), page);
    QCOMPARE(m_fixture->section(), QStringLiteral("settings"));
    if (!title.isEmpty())
        QCOMPARE(m_fixture->title(), title);
    call(m_fixture->shell(), "goBack");
    QTRY_COMPARE(m_fixture->currentPage(), home);
    // The last view written is "frontend", which shows the home page reset the settings model on
    // return.
    QTRY_VERIFY(!settings->property("views").toStringList().isEmpty());
    QCOMPARE(settings->property("views").toStringList().constLast(), QStringLiteral("frontend"));
}

void tst_ShellNavigation::settingsHomeCoreRequest()
{
    QVERIFY(load());
    QQmlEngine &engine = m_fixture->kit().engine();
    m_cores->setProperty("settingsCores", QVariant::fromValue(engine.toScriptValue(QVariantList{
        QVariantMap{{"id", "sega"}, {"systemId", "sega-nu"}, {"name", "Sega"}, {"configurable", true}}})));
    call(m_fixture->shell(), "navigate", {"settings"});
    // coreRequested is a signal on the home page. The shell answers it with a core-only settings
    // page scoped to the system id.
    QMetaObject::invokeMethod(m_fixture->currentPage(), "coreRequested", Q_ARG(QString, QStringLiteral("sega-nu")));
    QCOMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("settingsPage"));
    QCOMPARE(m_fixture->currentPage()->property("coreOnly").toBool(), true);
    QCOMPARE(m_fixture->currentPage()->property("settingScopeId").toString(), QStringLiteral("sega-nu"));
}

// Each opening of the storage page makes a new page, which measures once as it is made.
void tst_ShellNavigation::storagePageIsNewEachOpening()
{
    // refresh() only counts calls, so refreshes counts the measurements the storage pages made.
    QObject *storage = m_fixture->publish(QStringLiteral("storageOverview"), R"(
import QtQml
QtObject {
    property var locations: []
    property bool busy: false
    property string error
    property int refreshes: 0
    signal changed()
    function refresh() { ++refreshes }
}
)");
    QVERIFY(load());
    call(m_fixture->shell(), "navigate", {"settings"});
    QPointer<QQuickItem> first;
    for (int opening = 1; opening <= 2; ++opening) {
        call(m_fixture->shell(), "showPage", {"storage"});
        QQuickItem *page = m_fixture->currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("storagePage"));
        // The count equals the opening number, so each new page measured exactly once as it was
        // made.
        QCOMPARE(storage->property("refreshes").toInt(), opening);
        if (opening == 1) {
            first = page;
            call(m_fixture->shell(), "goBack");
            // Polled, because the popped page is destroyed only after its pop completes.
            QTRY_VERIFY(first.isNull()); // the page is gone, not kept for the next opening
        }
    }
}

// The settings page's input block asks the shell, which opens the game's bindings.
void tst_ShellNavigation::settingsPageInputRequest()
{
    QVERIFY(load());
    call(m_fixture->shell(), "navigate", {"settings"});
    call(m_fixture->shell(), "openSettings", {"frontend", ""});
    QQuickItem *settings = m_fixture->currentPage();
    QCOMPARE(settings->objectName(), QStringLiteral("settingsPage"));
    // inputRequested is a signal on the settings page; the shell answers it by pushing that game's
    // bindings page.
    QMetaObject::invokeMethod(settings, "inputRequested", Q_ARG(QString, QStringLiteral("igspc.pm2008-m203cn")));
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("inputBindingPage"));
    QCOMPARE(m_fixture->currentPage()->property("gameId").toString(), QStringLiteral("igspc.pm2008-m203cn"));
    QCOMPARE(plain(m_input->property("opened")).toStringList(), QStringList{QStringLiteral("igspc.pm2008-m203cn")});
}

void tst_ShellNavigation::reportPrefill_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("expected");
    // The expected call has the form "begin:<game id>:<extra>". For example, the diagnostics row
    // with attempt "a-17" gives begin:igspc.pm:session/a-17.
    QTest::newRow("game page") << QByteArray("import QtQuick\nItem { property string gameId: \"igspc.sd1\" }")
                               << "begin:igspc.sd1:";
    QTest::newRow("library selection") << QByteArray("import QtQuick\nItem { property string selectedGameId: \"igspc.rf5\" }")
                                       << "begin:igspc.rf5:";
    QTest::newRow("launch diagnostics") << QByteArray("import QtQuick\nItem { property string gameId: \"igspc.pm\"; "
                                                      "property var record: ({ attempt: \"a-17\" }) }")
                                        << "begin:igspc.pm:session/a-17";
    // A page that carries none of these properties still starts the report, with both fields
    // empty.
    QTest::newRow("nothing to prefill") << QByteArray("import QtQuick\nItem {}") << "begin::";
}

void tst_ShellNavigation::reportPrefill()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, expected);
    QVERIFY(load());
    QObject *report = m_fixture->attachDialog("reportDialog");
    m_fixture->push(m_fixture->component(page));
    // The title bar's report button.
    QMetaObject::invokeMethod(m_fixture->window(), "reportRequested");
    QCOMPARE(plain(report->property("calls")).toStringList(), QStringList{expected});
}

void tst_ShellNavigation::backLeavesInnerLevelFirst()
{
    QVERIFY(load());
    call(m_fixture->shell(), "navigate", {"systems"});
    QQuickItem *page = pushInnerLevelPage();
    QQuickItem *back = m_fixture->item(QStringLiteral("backButton"));
    QVERIFY(back->isVisible());
    // The first click goes to the page's own goBack. It closes the inner level, so backs becomes 1
    // and the stack stays at depth 2.
    QMetaObject::invokeMethod(back, "clicked");
    QCOMPARE(page->property("backs").toInt(), 1);
    QCOMPARE(m_fixture->depth(), 2);
    QMetaObject::invokeMethod(back, "clicked");
    QCOMPARE(m_fixture->depth(), 1);
    // Polled, because the button hides only once the stack is back to a single page.
    QTRY_VERIFY(!back->isVisible());
}

void tst_ShellNavigation::escape_data()
{
    QTest::addColumn<bool>("pushed");     // a second page on the stack
    QTest::addColumn<bool>("innerLevel"); // the library shows an inner level
    QTest::addColumn<QString>("learning"); // "", "listening" or "deviceLearning"
    QTest::addColumn<int>("depthAfter");
    QTest::addColumn<int>("innerBacks");
    QTest::addColumn<bool>("consumed");
    // In both learning rows the shell neither moves nor accepts Escape, so the key reaches the
    // watcher.
    QTest::newRow("pops a pushed page") << true << false << "" << 1 << 0 << true;
    QTest::newRow("closes an inner level") << false << true << "" << 1 << 1 << true;
    QTest::newRow("nothing to go back to") << false << false << "" << 1 << 0 << false;
    QTest::newRow("learning a binding") << true << false << "listening" << 2 << 0 << false;
    QTest::newRow("learning a device") << false << true << "deviceLearning" << 1 << 0 << false;
}

void tst_ShellNavigation::escape()
{
    QFETCH(bool, pushed);
    QFETCH(bool, innerLevel);
    QFETCH(QString, learning);
    QFETCH(int, depthAfter);
    QFETCH(int, innerBacks);
    QFETCH(bool, consumed);
    QVERIFY(load());
    call(m_fixture->shell(), "navigate", {"systems"});
    // A key the shell leaves goes on to the items around it.
    KeyWatch watch;
    // Installed on the shell's parent, so escapes counts only the presses the shell let through.
    m_fixture->shell()->parentItem()->installEventFilter(&watch);
    QQuickItem *page = nullptr;
    if (innerLevel) { // alone on the stack
        // Clearing the stack leaves the inner-level page alone at depth 1, so Escape can only
        // close its inner level.
        QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("pageStack")), "clear");
        page = pushInnerLevelPage();
    }
    if (pushed)
        call(m_fixture->shell(), "openInstallCenter");
    QTRY_VERIFY(!m_fixture->item(QStringLiteral("pageStack"))->property("busy").toBool());
    if (!learning.isEmpty())
        m_input->setProperty(learning.toLatin1(), true);
    // Focus inside the shell, as when the user works in it.
    m_fixture->item(QStringLiteral("navigation:systems"))->forceActiveFocus();
    QTest::keyClick(m_fixture->window(), Qt::Key_Escape);
    QCOMPARE(m_fixture->depth(), depthAfter);
    if (page)
        QCOMPARE(page->property("backs").toInt(), innerBacks);
    // Any press that reached the watcher means the shell did not consume it.
    QCOMPARE(watch.escapes == 0, consumed);
}

void tst_ShellNavigation::altLeft_data()
{
    QTest::addColumn<bool>("pushed");
    QTest::addColumn<bool>("dialogOpen");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("depthAfter");
    QTest::newRow("pops a pushed page") << true << false << false << 1;
    // Alt+Left pops pages only. With a single page it does nothing, even though the page has an
    // inner level.
    QTest::newRow("single page with an inner level") << false << false << false << 1;
    // An open dialog blocks Alt+Left, so the pushed page stays.
    QTest::newRow("dialog open") << true << true << false << 2;
    QTest::newRow("learning a binding") << true << false << true << 2;
}

void tst_ShellNavigation::altLeft()
{
    QFETCH(bool, pushed);
    QFETCH(bool, dialogOpen);
    QFETCH(bool, listening);
    QFETCH(int, depthAfter);
    QVERIFY(load());
    call(m_fixture->shell(), "navigate", {"systems"});
    QQuickItem *stack = m_fixture->item(QStringLiteral("pageStack"));
    QMetaObject::invokeMethod(stack, "clear");
    QQuickItem *inner = pushInnerLevelPage();
    if (pushed)
        call(m_fixture->shell(), "openInstallCenter");
    QTRY_VERIFY(!stack->property("busy").toBool());
    // Set in every row, so rows that do not test learning run with listening false.
    m_input->setProperty("listening", listening);
    if (dialogOpen) {
        QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("navigation:about")), "clicked");
        QTRY_VERIFY(m_fixture->object(QStringLiteral("aboutDialog"))->property("opened").toBool());
    }
    QTest::keyClick(m_fixture->window(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(m_fixture->depth(), depthAfter);
    QCOMPARE(inner->property("backs").toInt(), 0); // never an inner level
}

void tst_ShellNavigation::guardResumesRoute_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("page");   // current page afterwards
    QTest::addColumn<int>("depth");
    // Each row names the shell function called, the route kind the guarded page must receive, and
    // where the shell lands once the page approves.
    QTest::newRow("section") << "navigate" << QVariantList{"systems"} << "section" << "systemsPage" << 1;
    QTest::newRow("system") << "openSystem" << QVariantList{"igspc"} << "system" << "libraryBrowser" << 1;
    QTest::newRow("settings") << "openSettings" << QVariantList{"frontend", ""} << "settings" << "settingsPage" << 2;
    QTest::newRow("updates") << "openUpdates" << QVariantList{true} << "updates" << "appUpdatePage" << 2;
    QTest::newRow("back") << "goBack" << QVariantList{} << "back" << "settingsHomePage" << 1;
    // An address also reaches the guard as a "section" route, and is then resumed as a push of the
    // storage page.
    QTest::newRow("page address") << "showPage" << QVariantList{"storage"} << "section" << "storagePage" << 2;
}

void tst_ShellNavigation::guardResumesRoute()
{
    QFETCH(QString, function);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, kind);
    QFETCH(QString, page);
    QFETCH(int, depth);
    QVERIFY(load());
    call(m_fixture->shell(), "navigate", {"settings"});
    // A QPointer, because the approved leave destroys the page.
    QPointer<QQuickItem> guarded = pushGuarded(QStringLiteral("Bindings"), true);
    QCOMPARE(m_fixture->title(), QStringLiteral("Bindings"));
    // currentInputPage reports the guarded page while it is on the stack.
    QCOMPARE(call(m_fixture->shell(), "currentInputPage").value<QQuickItem *>(), guarded.data());

    call(m_fixture->shell(), function.toLatin1(), arguments);
    // The guarded page leaves at once, without a transition.
    QCOMPARE(m_fixture->currentPage()->objectName(), page);
    QCOMPARE(m_fixture->depth(), depth);
    // The flush lets the page's deferred delete run, so the QPointer is cleared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guarded);
}

void tst_ShellNavigation::pageUnderGuardedPageReturnsOpaque()
{
    QVERIFY(load());
    call(m_fixture->shell(), "navigate", {"systems"});
    QQuickItem *systems = m_fixture->currentPage();
    // Tools pages arrive with a transition that fades the page below out; they leave at once.
    QObject *component = m_fixture->component(guardedPage);
    // Pushed with an animation, so the systems page below is faded out before the leave.
    m_fixture->push(component, {{"shell", QVariant::fromValue<QObject *>(m_fixture->shell())},
                                {"finish", QStringLiteral("finishInputNavigation")}}, false);
    QTRY_VERIFY(!m_fixture->item(QStringLiteral("pageStack"))->property("busy").toBool());
    QCOMPARE(systems->opacity(), 0.0);
    call(m_fixture->shell(), "goBack");
    // Checked without QTRY: an immediate leave must restore the page below to full opacity at
    // once.
    QCOMPARE(m_fixture->currentPage(), systems);
    QCOMPARE(systems->opacity(), 1.0);
    QVERIFY(systems->isVisible());
}

void tst_ShellNavigation::guardKeepsEditing()
{
    QVERIFY(load());
    call(m_fixture->shell(), "navigate", {"systems"});
    // approve is false, so each route below is only recorded and the page stays on top.
    QQuickItem *guarded = pushGuarded(QStringLiteral("Bindings"), false);
    // Navigation of every kind only asks; keeping the edits leaves everything as it was.
    QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("navigation:library")), "clicked");
    call(m_fixture->shell(), "openSystem", {"igspc"});
    call(m_fixture->shell(), "openSettings", {"frontend", ""});
    call(m_fixture->shell(), "openUpdates", {true});
    call(m_fixture->shell(), "goBack");
    // One request per attempt, in order; the sidebar click arrives as a "section" route.
    QCOMPARE(routeKinds(guarded), (QStringList{"section", "system", "settings", "updates", "back"}));
    QCOMPARE(m_fixture->currentPage(), guarded);
    QCOMPARE(m_fixture->depth(), 2);
    // The highlight stays on the section the shell still shows.
    QVERIFY(m_fixture->item(QStringLiteral("navigation:library"))->property("highlighted").toBool());
    QCOMPARE(m_fixture->section(), QStringLiteral("library"));
    // The route the page got carries what the navigation needs to resume.
    const QVariantMap first = plain(guarded->property("requests")).toList().first().toMap();
    // The section route carries the target section, which the shell needs to resume the navigation
    // after approval.
    QCOMPARE(first.value(QStringLiteral("section")).toString(), QStringLiteral("library"));
    // The problem report is not navigation: it opens over a guarded page.
    QObject *report = m_fixture->attachDialog("reportDialog");
    call(m_fixture->shell(), "openSettings", {"reports", "igspc.sd1"});
    QCOMPARE(plain(report->property("calls")).toStringList(), QStringList{"begin:igspc.sd1:"});
    // The count is still 5, so opening the report did not ask the page.
    QCOMPARE(routeKinds(guarded).size(), 5);
}

// A game's address while a guarded page keeps the library from being made (the day's notice was
// the first page): the page is asked, nothing fails, and the approved route shows the library.
void tst_ShellNavigation::gameAddressBeforeTheLibraryExists()
{
    // Starting on the notice means the library page has not been made when the game address
    // arrives.
    m_fixture->setFlag(QStringLiteral("dailyNoticeAtStartup"), true);
    QVERIFY(load());
    QQuickItem *guarded = pushGuarded(QStringLiteral("Bindings"), false);
    QVERIFY(QMetaObject::invokeMethod(m_fixture->window(), "showPage", Q_ARG(QVariant, QStringLiteral("game:igspc.sd1"))));
    // A game address reaches the guard as a "section" route and does not yet make the library
    // page.
    QCOMPARE(routeKinds(guarded), QStringList{"section"});
    QCOMPARE(m_fixture->currentPage(), guarded);
    QCOMPARE(m_fixture->shell()->property("libraryPage").value<QQuickItem *>(), nullptr);

    // Emitting leaveApproved with the recorded route makes the page call finishInputNavigation,
    // which resumes the game address.
    call(guarded, "leaveApproved", {plain(guarded->property("requests")).toList().first()});
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("libraryBrowser"));
    QCOMPARE(m_fixture->section(), QStringLiteral("library"));
}

void tst_ShellNavigation::cardEditorChain_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("toolsAsked");
    // When the card leaves for another section, the tools page below is asked too, and both
    // approve. Going back closes only the card, and the tools page is never asked.
    QTest::newRow("another section closes both") << "navigate" << QVariantList{"systems"} << "systemsPage"
                                                 << QStringList{"section"};
    QTest::newRow("back returns to the tools page") << "goBack" << QVariantList{} << "tools" << QStringList{};
}

void tst_ShellNavigation::cardEditorChain()
{
    QFETCH(QString, function);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, page);
    QFETCH(QStringList, toolsAsked);
    QVERIFY(load());
    QQuickItem *tools = pushGuarded(QStringLiteral("Tools"), true);
    tools->setObjectName(QStringLiteral("tools"));
    // The card page finishes through finishCardNavigation, unlike the tools page, so the shell can
    // tell the two guards apart.
    QQuickItem *card = pushGuarded(QStringLiteral("Card"), true, "finishCardNavigation");
    QCOMPARE(m_fixture->depth(), 3);
    const QString cardKind = arguments.isEmpty() ? QStringLiteral("back") : QStringLiteral("section");

    call(m_fixture->shell(), function.toLatin1(), arguments);
    QCOMPARE(routeKinds(card), QStringList{cardKind});
    QCOMPARE(m_fixture->currentPage()->objectName(), page);
    // Only checked when the tools page is still on top; in the section row it has already left.
    if (page == QLatin1String("tools"))
        QCOMPARE(routeKinds(tools), toolsAsked);
}

void tst_ShellNavigation::quitWithoutGuardedPage()
{
    QVERIFY(load());
    // Without a guarded page the quit is not held, so it returns false.
    QCOMPARE(call(m_fixture->window(), "confirmInputQuit").toBool(), false);
    // With a guarded page the quit waits for it, then goes through the controller again.
    QQuickItem *guarded = pushGuarded(QStringLiteral("Bindings"), false);
    QCOMPARE(call(m_fixture->window(), "confirmInputQuit").toBool(), true);
    QCOMPARE(routeKinds(guarded), QStringList{"quit"});
    // The tray has not been asked to quit while the page decides.
    QVERIFY(plain(m_tray->property("calls")).toStringList().isEmpty());
    call(guarded, "leaveApproved", {QVariantMap{{"kind", "quit"}}});
    // Approval sends the quit through the tray controller, exactly once.
    QCOMPARE(plain(m_tray->property("calls")).toStringList(), QStringList{"requestQuit"});
}

void tst_ShellNavigation::findItem()
{
    QVERIFY(load());
    QObject *shell = m_fixture->shell();
    const auto find = [shell](QObject *from, const char *name) {
        return call(shell, "findItem", {QVariant::fromValue(from), QString::fromLatin1(name)}).value<QObject *>();
    };
    // A null starting object yields null rather than failing.
    QCOMPARE(find(nullptr, "shell"), nullptr);
    // An item's own name is checked before its children.
    QCOMPARE(find(shell, "shell"), shell);
    QCOMPARE(find(shell, "navigation:library"), m_fixture->item(QStringLiteral("navigation:library")));
    QCOMPARE(find(m_fixture->window()->contentItem(), "windowTitleBar"), m_fixture->item(QStringLiteral("windowTitleBar")));
    // Popup content is found from the popup's own content, not from where it is declared.
    QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("navigation:about")), "clicked");
    QObject *about = m_fixture->object(QStringLiteral("aboutDialog"));
    QVERIFY(about);
    // The popup's content is not among the shell's descendants, so a search from the shell misses
    // it.
    QCOMPARE(find(shell, "aboutArtwork"), nullptr);
    QVERIFY(find(about->property("contentItem").value<QObject *>(), "aboutArtwork"));
}

void tst_ShellNavigation::screenshotModeHelpers()
{
    QVERIFY(load());
    QQuickItem *page = m_fixture->push(m_fixture->component(R"(
import QtQuick
import Orvanel
Item {
    property string sectionId: "library"
    Column {
        AppComboBox { objectName: "shownPicker"; model: ["igspc", "konami-viper"] }
        AppComboBox { objectName: "hiddenPicker"; visible: false; model: ["a"] }
    }
}
)"));
    QVERIFY(page);
    // A hidden combo box and an unknown name both return false, and neither opens anything.
    QCOMPARE(call(m_fixture->window(), "openCombo", {"hiddenPicker"}).toBool(), false);
    QCOMPARE(call(m_fixture->window(), "openCombo", {"missing"}).toBool(), false);
    QCOMPARE(call(m_fixture->window(), "openCombo", {"shownPicker"}).toBool(), true);
    QObject *popup = m_fixture->item(QStringLiteral("shownPicker"))->property("popup").value<QObject *>();
    QTRY_VERIFY(popup->property("opened").toBool());
    QMetaObject::invokeMethod(popup, "close");
    QTRY_VERIFY(!popup->property("visible").toBool());
    // The library page's search field.
    call(m_fixture->shell(), "navigate", {"library"});
    // The test expects setSearch to fill the library's search field and to focus it.
    call(m_fixture->window(), "setSearch", {"Rock"});
    QQuickItem *search = m_fixture->item(QStringLiteral("librarySearch"));
    QCOMPARE(search->property("text").toString(), QStringLiteral("Rock"));
    QTRY_VERIFY(search->hasActiveFocus());
}

void tst_ShellNavigation::worksWithoutBackEnd()
{
    // Nothing published: every route still works or does nothing, without a warning.
    QVERIFY(m_fixture->load());
    QObject *shell = m_fixture->shell();
    // Every address the shell knows, plus a few with arguments, is routed with no back-end object
    // published.
    for (const char *address : {"announcements", "systems", "storage", "settings:frontend", "install", "add-game",
                                "package-folder:/tmp", "game:igspc.sd1", "tools:igspc.sd1", "input:igspc.sd1",
                                "system:igspc", "screenshots", "library"})
        call(m_fixture->window(), "showPage", {QString::fromLatin1(address)});
    call(shell, "openSettings", {"system", "igspc"});
    call(shell, "openSettings", {"reports", "igspc.sd1"});
    call(shell, "openUpdates", {true});
    call(shell, "openReport");
    call(shell, "selectPreviewDevice", {"pad"});
    call(m_fixture->window(), "setSearch", {"rock"});
    // The library page's picker offers "All systems" alone.
    QCOMPARE(call(m_fixture->window(), "openCombo", {"systemPicker"}).toBool(), true);
    // With no input model published, the shell cannot open bindings and returns false.
    QCOMPARE(call(m_fixture->window(), "openInput", {"igspc.sd1"}).toBool(), false);
    QCOMPARE(call(m_fixture->window(), "confirmInputQuit").toBool(), false);
    // The test expects the update page on top after every route above, including this grid toggle
    // click.
    QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("libraryView:grid")), "clicked");
    QCOMPARE(m_fixture->currentPage()->objectName(), QStringLiteral("appUpdatePage"));
    QTest::qWait(200); // transitions and deferred focus restores run
}

// The announcements section by keyboard alone: Tab reaches the collapsed cards with their rings
// (the expanded known issue takes no focus), Space opens an article, Escape leaves it and the
// section stays. Alt+Left, with only the section on the stack, leaves nothing, as on every
// single page that has an inner level.
void tst_ShellNavigation::announcementArticleKeys()
{
    QObject *feed = m_fixture->publish(QStringLiteral("releaseFeed"), packagefakes::releaseFeed);
    // Builds a complete news entry; only id, kind and date differ between calls.
    const auto notice = [](const QString &id, const QString &kind, const QString &date) {
        return QVariantMap{{"id", id}, {"kind", kind}, {"pinned", false}, {"date", date}, {"title", "Title " + id},
                           {"summary", "Summary " + id}, {"description", "Body " + id}, {"plain", false},
                           {"component", "Orvanel"}, {"version", ""}, {"publishedAt", date + "T00:00:00Z"}};
    };
    // Two ordinary notices and one known issue, which shows expanded and must take no Tab focus.
    feed->setProperty("news", QVariantList{notice("a", "notice", "2026-12-02"), notice("b", "notice", "2026-12-01"),
                                           notice("known", "issue", "2026-11-30")});
    QVERIFY(load());
    call(m_fixture->shell(), "navigate", {"announcements"});
    QQuickItem *page = nullptr;
    // The pointer is assigned inside the polled condition, and the extra parentheses mark the
    // assignment as intended.
    QTRY_VERIFY((page = m_fixture->item(QStringLiteral("announcementsPage"))));
    QTRY_VERIFY(m_fixture->item(QStringLiteral("noticeCard:b")));
    QQuickItem *first = m_fixture->item(QStringLiteral("noticeCard:a"));
    first->forceActiveFocus(Qt::TabFocusReason);
    m_fixture->kit().setKeyboardNavigation(true);
    // A border width of 2 is the ring the card shows while keyboard navigation is on.
    QTRY_COMPARE(readPath(first, "background.border.width").toInt(), 2);
    // One Tab step from card a must land on card b.
    const QStringList walk = tabWalk(m_fixture->window(), 1);
    QCOMPARE(walk, QStringList{"noticeCard:b"});
    QQuickItem *second = m_fixture->item(QStringLiteral("noticeCard:b"));
    QCOMPARE(readPath(second, "background.border.width").toInt(), 2);
    QCOMPARE(readPath(first, "background.border.width").toInt(), 0);
    // Even eight Tab steps never reach the known issue card.
    QVERIFY(!tabWalk(m_fixture->window(), 8).contains(QStringLiteral("noticeCard:known")));

    second->forceActiveFocus(Qt::TabFocusReason);
    // Space opens the focused card's article, which gives the page an inner level; that is why
    // canGoBack becomes true.
    QTest::keyClick(m_fixture->window(), Qt::Key_Space);
    QTRY_VERIFY(page->property("canGoBack").toBool());
    QCOMPARE(plain(page->property("article")).toMap().value("id").toString(), QStringLiteral("b"));
    // Alt+Left leaves the article open and the depth at 1.
    QTest::keyClick(m_fixture->window(), Qt::Key_Left, Qt::AltModifier);
    QVERIFY(page->property("canGoBack").toBool());
    QCOMPARE(m_fixture->depth(), 1);
    QTest::keyClick(m_fixture->window(), Qt::Key_Escape);
    // Escape closes the article without leaving the section, so the same page instance remains.
    QTRY_VERIFY(!page->property("canGoBack").toBool());
    QCOMPARE(m_fixture->item(QStringLiteral("announcementsPage")), page);
    QTRY_VERIFY(second->isVisible());
}

QTEST_MAIN(tst_ShellNavigation)
#include "tst_shellnavigation.moc"
