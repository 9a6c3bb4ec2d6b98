// The application update page over a plain view model and stand-in preferences: every updater
// situation's controls and lines, the source switch with its snap-back, and the texts.
#include "kitfixture.h"
#include "packagefakes.h"
#include "pagescreenshot.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QDir>
#include <QImage>
#include <QTest>

namespace {

// Builds a plain map carrying every key the page reads from an updater, with defaults describing
// an idle, available updater that offers no version. Entries in changes then overwrite the
// defaults or add new keys. Tests assign the result to the page's updater property in place of the
// published object.
QVariantMap model(const QVariantMap &changes)
{
    QVariantMap map{{"available", true}, {"busy", false}, {"applying", false}, {"downloaded", false}, {"version", ""},
                    {"notes", ""}, {"phase", ""}, {"error", ""}, {"installedBuild", "0123456789ab"}, {"progress", 0.0},
                    {"progressKnown", false}, {"canCancel", false}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

using pagescreenshot::colourIn;

class tst_AppUpdatePage : public QObject
{
    Q_OBJECT
public:
    // The application version must be set before any page exists; the title check in situations
    // expects it to read 0.1.4.
    static void initMain()
    {
        initKitTestMain();
        QCoreApplication::setApplicationVersion("0.1.4");
    }

private slots:
    void init();
    void cleanup();
    void situations_data();
    void situations();
    void actions();
    void keyboardAlone();
    void sourceSwitch();
    void texts();

    void screenshot_data();
    void screenshot();
private:
    // item searches the page by object name, and shows also requires visibility, so an item that
    // is never created counts as hidden.
    QQuickItem *item(const char *name) const { return itemByName(m_page, name); }
    bool shows(const char *name) const { return item(name) && item(name)->isVisible(); }

    std::unique_ptr<KitFixture> m_kit;
    // These point into objects owned by m_kit, so they are valid only until cleanup resets it;
    // init assigns all of them again before each test.
    QObject *m_preferences = nullptr;
    QObject *m_feed = nullptr;
    QObject *m_packages = nullptr;
    QObject *m_updater = nullptr;
    QQuickItem *m_page = nullptr;
};

// The four objects are published before the page is created, so the page's bindings find them
// under these names as soon as it loads into a 1040 by 760 window.
void tst_AppUpdatePage::init()
{
    m_kit = std::make_unique<KitFixture>();
    m_preferences = m_kit->publish("updatePreferences", packagefakes::updatePreferences);
    m_feed = m_kit->publish("releaseFeed", packagefakes::releaseFeed);
    m_packages = m_kit->publish("packageManager", packagefakes::packageManager);
    m_updater = m_kit->publish("appUpdater", packagefakes::appUpdater);
    m_page = qobject_cast<QQuickItem *>(m_kit->create("import QtQuick\nimport Orvanel\nAppUpdatePage { anchors.fill: parent }",
                                                      QSize(1040, 760)));
    QVERIFY(m_page);
}

// The warnings are read while the fixture still exists, and the fixture is destroyed before the
// check. This way, a failing QVERIFY2, which returns at once, still leaves no fixture behind.
void tst_AppUpdatePage::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        m_kit.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
}

// One row per situation of the updater; "controls" lists the shown buttons, a "-" after a name
// meaning shown but disabled, and "lines" the optional lines that show.
void tst_AppUpdatePage::situations_data()
{
    QTest::addColumn<QVariantMap>("state");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("progress"); // 0 hidden, 1 determinate, 2 indeterminate
    QTest::newRow("no source") << model({{"available", false}, {"phase", "Update source is not configured"}})
                               << QStringList{"checkAppUpdates-"} << QStringList{"appUpdateBuild"} << 0;
    // With an empty installedBuild, the build line is hidden as well, so no optional line shows.
    QTest::newRow("not packaged") << model({{"available", false}, {"phase", "Self-update is available in packaged releases"}, {"installedBuild", ""}})
                                  << QStringList{"checkAppUpdates-"} << QStringList{} << 0;
    QTest::newRow("idle") << model({}) << QStringList{"checkAppUpdates"} << QStringList{"appUpdateBuild"} << 0;
    QTest::newRow("checking") << model({{"busy", true}, {"canCancel", true}, {"phase", "Checking for updates"}})
                              << QStringList{"checkAppUpdates-", "cancelAppUpdate"} << QStringList{"appUpdateBuild"} << 2;
    QTest::newRow("offered") << model({{"version", "0.2.0"}, {"notes", "## New\n- Faster"}, {"phase", "Update available"}})
                             << QStringList{"checkAppUpdates", "downloadAppUpdate"}
                             << QStringList{"appUpdateBuild", "appUpdateVersion", "appReleaseNotesPanel"} << 0;
    QTest::newRow("downloading") << model({{"busy", true}, {"canCancel", true}, {"progressKnown", true}, {"progress", 0.42},
                                           {"version", "0.2.0"}, {"phase", "Downloading update"}})
                                 << QStringList{"checkAppUpdates-", "cancelAppUpdate", "downloadAppUpdate-"}
                                 << QStringList{"appUpdateBuild", "appUpdateVersion"} << 1;
    // A busy updater without canCancel shows the cancel button but disables it. Because
    // progressKnown is false, the bar is indeterminate.
    QTest::newRow("cancelling") << model({{"busy", true}, {"version", "0.2.0"}, {"phase", "Cancelling"}})
                                << QStringList{"checkAppUpdates-", "cancelAppUpdate-", "downloadAppUpdate-"}
                                << QStringList{"appUpdateBuild", "appUpdateVersion"} << 2;
    QTest::newRow("download failed") << model({{"version", "0.2.0"}, {"phase", "Update failed"}, {"error", "Release index signature mismatch"}})
                                     << QStringList{"checkAppUpdates", "downloadAppUpdate"}
                                     << QStringList{"appUpdateBuild", "appUpdateVersion", "appUpdateError"} << 0;
    QTest::newRow("ready") << model({{"downloaded", true}, {"version", "0.2.0"}, {"phase", "Ready to restart"}})
                           << QStringList{"checkAppUpdates-", "applyAppUpdate"} << QStringList{"appUpdateBuild", "appUpdateVersion"} << 0;
    // While applying, the bar is expected to be indeterminate even though progressKnown is set.
    QTest::newRow("applying") << model({{"busy", true}, {"applying", true}, {"canCancel", true}, {"progressKnown", true},
                                        {"downloaded", true}, {"version", "0.2.0"}, {"phase", "Waiting for games to exit"}})
                              << QStringList{"checkAppUpdates-", "cancelAppUpdate", "applyAppUpdate-"}
                              << QStringList{"appUpdateBuild", "appUpdateVersion"} << 2;
    // An error shown together with a downloaded update keeps the apply button enabled.
    QTest::newRow("apply refused") << model({{"downloaded", true}, {"version", "0.2.0"}, {"phase", "Ready to restart"},
                                             {"error", "Wait for the package operation to finish"}})
                                   << QStringList{"checkAppUpdates-", "applyAppUpdate"}
                                   << QStringList{"appUpdateBuild", "appUpdateVersion", "appUpdateError"} << 0;
}

void tst_AppUpdatePage::situations()
{
    QFETCH(QVariantMap, state);
    QFETCH(QStringList, controls);
    QFETCH(QStringList, lines);
    QFETCH(int, progress);
    // Assigning a map replaces the published updater for the rest of this test.
    m_page->setProperty("updater", state);
    // For each button, visibility must match its appearance in controls with or without a trailing
    // dash, and it is enabled only when listed without the dash. For example, "checkAppUpdates-"
    // means the button is shown but disabled.
    for (const char *name : {"checkAppUpdates", "cancelAppUpdate", "downloadAppUpdate", "applyAppUpdate"}) {
        const bool enabled = controls.contains(name);
        const bool disabled = controls.contains(QString(name) + "-");
        QVERIFY2(shows(name) == (enabled || disabled), name);
        if (enabled || disabled)
            QVERIFY2(item(name)->isEnabled() == enabled, name);
    }
    for (const char *name : {"appUpdateBuild", "appUpdateVersion", "appReleaseNotesPanel", "appUpdateError"})
        QVERIFY2(shows(name) == lines.contains(name), name);
    QCOMPARE(shows("appUpdateProgress"), progress > 0);
    if (progress > 0)
        QCOMPARE(item("appUpdateProgress")->property("indeterminate").toBool(), progress == 2);
    // In the determinate case, progress 0.42 must read as 42% in the bar's percentage label.
    if (progress == 1)
        QCOMPARE(itemByName(item("appUpdateProgress"), "operationProgressPercentage")->property("text").toString(), "42%");
    // In the default locale, the status line shows the phase string exactly as given.
    QCOMPARE(item("appUpdateStatus")->property("text").toString(), state.value("phase").toString());
    QCOMPARE(item("appUpdateTitle")->property("text").toString(), "Orvanel 0.1.4");
    if (lines.contains("appUpdateBuild"))
        QCOMPARE(item("appUpdateBuild")->property("text").toString(), "Build 0123456789ab");
    // The backup source is not offered: its row takes no room.
    QVERIFY(!item("useBackupSource")->isVisible());
}

// The buttons call the view model; "Restart and update" only asks the host.
void tst_AppUpdatePage::actions()
{
    // Unless a test assigns a map, the page's updater is the published appUpdater object.
    QCOMPARE(m_page->property("updater").value<QObject *>(), m_updater);
    m_updater->setProperty("version", "0.2.0");
    // The clicked signals are invoked directly. The call log then shows which updater methods each
    // button reached: check(), download() and cancel() in order, and nothing for apply.
    QMetaObject::invokeMethod(item("checkAppUpdates"), "clicked");
    QMetaObject::invokeMethod(item("downloadAppUpdate"), "clicked");
    // Setting busy together with canCancel makes the cancel button both shown and enabled, as in
    // the downloading row.
    m_updater->setProperty("busy", true);
    m_updater->setProperty("canCancel", true);
    QMetaObject::invokeMethod(item("cancelAppUpdate"), "clicked");
    // Clearing busy with downloaded set brings up an enabled apply button, whose click is counted
    // by the spy rather than recorded in the updater's call log.
    m_updater->setProperty("busy", false);
    m_updater->setProperty("downloaded", true);
    QSignalSpy apply(m_page, SIGNAL(applyRequested()));
    QMetaObject::invokeMethod(item("applyAppUpdate"), "clicked");
    QCOMPARE(apply.size(), 1);
    QCOMPARE(m_updater->property("calls").toStringList(), (QStringList{"check()", "download()", "cancel()"}));
}

// Keyboard alone: with an update offered and the source choice shown, Tab walks the page's
// controls in reading order with their rings, and Space on a button does what a click does.
void tst_AppUpdatePage::keyboardAlone()
{
    // Showing the backup choice puts its toggle into the tab chain between the two buttons.
    m_preferences->setProperty("backupOptionVisible", true);
    m_updater->setProperty("version", "0.2.0");
    m_updater->setProperty("notes", "## New\n- Faster");
    m_updater->setProperty("phase", "Update available");
    QQuickItem *check = item("checkAppUpdates");
    // Focus is placed with the Tab reason before keyboard navigation is switched on, and the wait
    // lets the focus ring appear on the check button.
    check->forceActiveFocus(Qt::TabFocusReason);
    m_kit->setKeyboardNavigation(true);
    QTRY_VERIFY(check->property("keyboardFocusVisible").toBool());
    // Three Tab presses from the check button visit the toggle and then the download button, and
    // wrap back to the check button; one Backtab from there returns to the download button.
    QCOMPARE(tabWalk(m_kit->window(), 3), (QStringList{"useBackupSource", "downloadAppUpdate", "checkAppUpdates"}));
    QCOMPARE(tabWalk(m_kit->window(), 1, Qt::Key_Backtab), QStringList{"downloadAppUpdate"});
    item("downloadAppUpdate")->forceActiveFocus(Qt::TabFocusReason);
    // Space on the focused download button must lead to exactly one download() call, as a click
    // would.
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QCOMPARE(m_updater->property("calls").toStringList(), QStringList{"download()"});
}

// With the choice offered: toggles select the sources, a refusal snaps the switch back and
// shows the error, and any running operation disables it.
void tst_AppUpdatePage::sourceSwitch()
{
    m_preferences->setProperty("backupOptionVisible", true);
    QQuickItem *toggle = item("useBackupSource");
    QVERIFY(toggle->isVisible());
    QVERIFY(!toggle->property("checked").toBool());
    // toggle() on its own changes only the checked state; the page reacts to toggled, so both are
    // invoked, as a user click would do.
    QMetaObject::invokeMethod(toggle, "toggle");
    QMetaObject::invokeMethod(toggle, "toggled");
    // Checked selects the backup source, and unchecking selects the other source, each through one
    // selectSource call.
    QCOMPARE(m_preferences->property("source").toString(), "backup");
    QVERIFY(toggle->property("checked").toBool());
    QMetaObject::invokeMethod(toggle, "toggle");
    QMetaObject::invokeMethod(toggle, "toggled");
    QCOMPARE(m_preferences->property("source").toString(), "github");
    QVERIFY(!toggle->property("checked").toBool());

    // Once a refusal is set, the next selection is rejected: the switch must fall back to
    // unchecked and the error line shows the refusal text. The refused attempt is still logged as
    // the third call.
    m_preferences->setProperty("refusal", "Backup source is not configured");
    QMetaObject::invokeMethod(toggle, "toggle");
    QMetaObject::invokeMethod(toggle, "toggled");
    QVERIFY(!toggle->property("checked").toBool());
    QVERIFY(item("preferenceError")->isVisible());
    QCOMPARE(item("preferenceError")->property("text").toString(), "Backup source is not configured");
    QCOMPARE(m_preferences->property("calls").toStringList(),
             (QStringList{"selectSource(backup)", "selectSource(github)", "selectSource(backup)"}));

    // Any one of the three published objects being busy disables the toggle; each flag is cleared
    // before the next, so they are tested one at a time.
    for (QObject *busy : {m_feed, m_packages, m_updater}) {
        busy->setProperty("busy", true);
        QVERIFY(!toggle->isEnabled());
        busy->setProperty("busy", false);
        QVERIFY(toggle->isEnabled());
    }
    // A plain model's busy flag counts too.
    m_page->setProperty("updater", model({{"busy", true}}));
    QVERIFY(!toggle->isEnabled());
    // The per-component preference rows are not part of this page at all.
    QVERIFY(!itemByName(m_page, "updatePreference:app"));
    QVERIFY(!itemByName(m_page, "updatePreference:core"));
}

// The page's texts in Chinese; "Build %1" and an uncatalogued phase stay English.
void tst_AppUpdatePage::texts()
{
    // The locale switch must succeed, or every comparison below would run against English texts.
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    m_page->setProperty("updater", model({{"phase", "Resuming the transfer"}, {"version", "0.2.0"},
                                          {"error", "Stable channel cannot install a prerelease application version"}}));
    QCOMPARE(item("appUpdateStatus")->property("text").toString(), "Resuming the transfer");
    QCOMPARE(item("appUpdateBuild")->property("text").toString(), "Build 0123456789ab");
    // The version and error lines come from the catalogue, with the version number inserted into
    // the translated pattern.
    QCOMPARE(item("appUpdateVersion")->property("text").toString(), QString::fromUtf8("版本 0.2.0"));
    QCOMPARE(item("appUpdateError")->property("text").toString(), QString::fromUtf8("稳定渠道不能安装预发布版本"));
    m_page->setProperty("updater", model({{"phase", "Ready to restart"}}));
    QCOMPARE(item("appUpdateStatus")->property("text").toString(), QString::fromUtf8("已准备好重启更新"));
    // The page title is translated as well, not only the lines inside the page.
    QCOMPARE(m_page->property("pageTitle").toString(), QString::fromUtf8("程序更新"));
    // Markup in an error shows as typed.
    m_page->setProperty("updater", model({{"error", "<img src=\"http://example.invalid/x.png\">"}}));
    // A plain text format shows the tag as typed, so nothing in the error string is interpreted as
    // markup or fetched.
    QCOMPARE(item("appUpdateError")->property("textFormat").toInt(), int(Qt::PlainText));
}


void tst_AppUpdatePage::screenshot_data()
{
    // Each data row is one look, which screenshot applies to the fixture before grabbing the page.
    pagescreenshot::addLooks();
}

// An offered version with notes and a failed download: the error line in the danger colour.
void tst_AppUpdatePage::screenshot()
{
    // An invalid size means the look could not be applied, so the test stops before resizing the
    // page.
    const QSize window = pagescreenshot::applyLook(*m_kit);
    QVERIFY(window.isValid());
    m_page->setSize(window);
    m_page->setProperty("updater", model({{"version", "0.2.0"}, {"phase", "Update failed"},
        {"notes", "## What's new\n- **Faster** start\n- [Site](https://example.invalid)"},
        {"error", "Release artifact checksum mismatch"}}));
    // The 300 ms pause gives the layout and the first frames time to settle before the grab.
    QTest::qWait(300);
    QObject *theme = m_kit->singleton("Theme");
    const QImage image = pagescreenshot::grab(*m_kit, "appupdate");
    QVERIFY(!image.isNull());
    QQuickItem *error = item("appUpdateError");
    // The danger colour must appear within the first 120 pixels of the error line, over its full
    // height, in the grabbed image.
    QVERIFY(colourIn(image, error, themeColor(theme, "danger"), QRectF(0, 0, 120, error->height())));
}

QTEST_MAIN(tst_AppUpdatePage)
#include "tst_appupdatepage.moc"
