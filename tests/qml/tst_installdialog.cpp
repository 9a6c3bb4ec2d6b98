// The install dialog over a stand-in package manager and feed: the entry guards and pickers,
// what a preview shows, the consent exchange keyed by its token, folder batches, the buttons
// of each step, and hiding.
#include "filepicker.h"
#include "kitfixture.h"
#include "packagefakes.h"
#include "pagescreenshot.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDir>
#include <QImage>
#include <QTest>

using orvanel::FilePicker;

namespace {

// The base preview: an installable update from 1.0.0 to 1.1.0 of a local core that carries
// executable code from an unofficial publisher. Rows derive their cases from it with with().
// unpackedBytes is 1572864 = 1.5 × 1048576, which the first preview row expects to read as "1.5 MB
// installed".
const QVariantMap unofficialCore{{"packageId", "orvanel.core.igspc"}, {"name", "IGS core"}, {"kind", "core"},
                                 {"packageVersion", "1.1.0"}, {"currentVersion", "1.0.0"}, {"action", "Update"},
                                 {"canInstall", true}, {"executableCode", true}, {"publisherStatus", "unofficial"},
                                 {"source", "local"}, {"unpackedBytes", 1572864}};

// The map is taken by value, so the const base stays untouched and each call returns its own copy.
// For example, with(core, {{"unpackedBytes", 0}}) gives the base map with a size of zero.
QVariantMap with(QVariantMap map, const QVariantMap &changes)
{
    // QVariantMap::insert replaces the value of an existing key, so a key in changes wins over the
    // same key in map, and new keys are added.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

using pagescreenshot::colourIn;

// Each test gets a fresh fixture from init(): three fakes published by name, and a root that holds
// an opener button and the InstallDialog. Tests drive the dialog by invoking its QML methods and
// by setting properties on the fakes.
class tst_InstallDialog : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it creates the application object, so initKitTestMain runs
    // first.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    // QtTest runs each slot that has a matching _data slot once per row added there, fetching that
    // row's columns with QFETCH.
    void entryGuards_data();
    void entryGuards();
    void pickers();
    void preview_data();
    void preview();
    void buttons_data();
    void buttons();
    void consent();
    void staleConsentCloses();
    void hidingCancelsAndWithdraws();
    void folderBatch();
    void gameDirectory();
    void objectNames();
    void keyboardAlone();

    void screenshot_data();
    void screenshot();
private:
    // The dialog is looked up by objectName on each use, so it always refers to the scene of the
    // current fixture.
    QObject *dialog() const { return findByName(m_root, "installDialog"); }
    // The search is limited to the dialog's contentItem. Controls inside the consent popup are
    // therefore looked up through that popup's own contentItem, as the consent tests do.
    QQuickItem *control(const char *name) const { return itemByName(dialog()->property("contentItem").value<QQuickItem *>(), name); }
    // A missing item and a hidden one both read as false. Tests that must tell these cases apart
    // look the item up with control() first.
    bool shows(const char *name) const
    {
        QQuickItem *item = control(name);
        return item && item->isVisible();
    }
    // Reads the fake's recorded calls and clears them. Calling it just before an action drops the
    // calls made by setup, so the next comparison sees only what that action caused.
    QStringList takeCalls(QObject *fake) const
    {
        const QStringList calls = fake->property("calls").toStringList();
        fake->setProperty("calls", QVariantList());
        return calls;
    }
    // A Qt Quick popup sets opened only after its enter transition ends, so the check waits with
    // QTRY_VERIFY rather than testing once.
    void openDialog()
    {
        QMetaObject::invokeMethod(dialog(), "open");
        QTRY_VERIFY(dialog()->property("opened").toBool());
    }

    // The fixture owns the scene. Once it is reset, the raw pointers below point at destroyed
    // objects.
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_packages = nullptr;
    QObject *m_feed = nullptr;
    QObject *m_runtime = nullptr;
    QQuickItem *m_root = nullptr;
};

// The fakes are published before create(), so they exist when the scene that uses them is built.
void tst_InstallDialog::init()
{
    m_kit = std::make_unique<KitFixture>();
    m_packages = m_kit->publish("packageManager", packagefakes::packageManager);
    m_feed = m_kit->publish("releaseFeed", packagefakes::releaseFeed);
    m_runtime = m_kit->publish("packageRuntime", packagefakes::packageRuntime);
    // The opener comes before the dialog in the scene. keyboardAlone focuses it and expects the
    // focus back on it once the dialog closes.
    m_root = qobject_cast<QQuickItem *>(m_kit->create(
        "import QtQuick\nimport Orvanel\nRectangle { anchors.fill: parent; color: Theme.window\n"
        "AppButton { objectName: \"opener\"; text: \"Open\" }\nInstallDialog {}\n}", QSize(1040, 760)));
    QVERIFY(m_root);
    // A QVERIFY failing in init() fails the current test before its body runs.
    auto *files = qobject_cast<FilePicker *>(findByName(dialog(), "installFilePicker"));
    auto *folders = qobject_cast<FilePicker *>(findByName(dialog(), "installFolderPicker"));
    QVERIFY(files && folders);
    // The pickers' dialogs are answered by the tests, never shown.
    files->setPortalRequest([](const FilePicker &) { return true; });
    folders->setPortalRequest([](const FilePicker &) { return true; });
}

// The warnings are read before the reset because they go with the fixture. The reset comes before
// the check, so a failing check still destroys the fixture.
void tst_InstallDialog::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        m_kit.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    // The root belonged to the scene that was just destroyed.
    m_root = nullptr;
}

// Each entry does nothing while its guard holds: no picker, no flag, no call.
void tst_InstallDialog::entryGuards_data()
{
    // entry is the dialog method to invoke, guard is the condition set beforehand ("" for none),
    // acts says whether the folder and games flags must end up set, and calls lists the exact
    // manager calls expected.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("guard");
    QTest::addColumn<bool>("acts");
    QTest::addColumn<QStringList>("calls");
    // entryGuards passes this same URI literal to openFolder, so the expected inspectGameFolder
    // argument matches it.
    const QString folder = "file:///games/packs";
    // Four rows per entry, twelve rows in all, named like "chooseLocal idle" or "openFolder feed
    // busy".
    for (const QString entry : {"chooseLocal", "chooseFolder", "openFolder"}) {
        // When an entry acts, openFolder inspects the given folder, while both choose entries only
        // clear the preview.
        const QStringList acting = entry == "openFolder" ? QStringList{"inspectGameFolder(" + folder + ")"}
                                                         : QStringList{"clearPreview()"};
        QTest::newRow(qPrintable(entry + " idle")) << entry << "" << true << acting;
        QTest::newRow(qPrintable(entry + " manager busy")) << entry << "packages" << false << QStringList{};
        QTest::newRow(qPrintable(entry + " feed busy")) << entry << "feed" << false << QStringList{};
        // Only the folder picker refuses an unavailable manager: a given folder opens and shows why.
        QTest::newRow(qPrintable(entry + " unavailable")) << entry << "unavailable" << (entry != "chooseFolder")
                                                          << (entry == "chooseFolder" ? QStringList{} : acting);
    }
}

// The guard is applied first. Both flags are then reset and the calls cleared, so every flag or
// call seen afterwards comes from the entry alone.
void tst_InstallDialog::entryGuards()
{
    QFETCH(QString, entry);
    QFETCH(QString, guard);
    QFETCH(bool, acts);
    QFETCH(QStringList, calls);
    // Each guard maps onto a fake property: "packages" and "feed" set the fake's busy property,
    // and "unavailable" sets a non-empty unavailableReason.
    if (guard == "packages")
        m_packages->setProperty("busy", true);
    if (guard == "feed")
        m_feed->setProperty("busy", true);
    if (guard == "unavailable")
        m_packages->setProperty("unavailableReason", "Package installation is unavailable in the UI preview.");
    dialog()->setProperty("gamesOnly", false);
    dialog()->setProperty("folderMode", false);
    takeCalls(m_packages);
    if (entry == "openFolder")
        QMetaObject::invokeMethod(dialog(), "openFolder", Q_ARG(QVariant, QString("file:///games/packs")));
    else if (entry == "chooseFolder")
        QMetaObject::invokeMethod(dialog(), "chooseFolder");
    else
        QMetaObject::invokeMethod(dialog(), "chooseLocal", Q_ARG(QVariant, QVariant(false)));
    QCOMPARE(takeCalls(m_packages), calls);
    // Both flags are expected true only when the entry acted and is not chooseLocal. For example,
    // "openFolder unavailable" expects both true, while "chooseFolder unavailable" expects both
    // false.
    QCOMPARE(dialog()->property("folderMode").toBool(), acts && entry != "chooseLocal");
    QCOMPARE(dialog()->property("gamesOnly").toBool(), acts && entry != "chooseLocal");
    // Only openFolder opens the dialog in this test. Under the unavailable guard it shows the
    // reason, and the folder confirm button shows but stays disabled.
    if (entry == "openFolder" && acts) {
        QTRY_VERIFY(dialog()->property("opened").toBool());
        QCOMPARE(shows("installUnavailableReason"), guard == "unavailable");
        // The confirm button depends on the scanned file list, which the fake receives only after
        // the dialog has opened.
        m_packages->setProperty("batchFiles", QStringList{"/games/packs/a.opkg"});
        QVERIFY(shows("confirmFolderInstall"));
        QCOMPARE(control("confirmFolderInstall")->isEnabled(), guard != "unavailable");
    }
}

// The file picker's wording follows gamesOnly; an accepted file is inspected and the dialog opens.
void tst_InstallDialog::pickers()
{
    // true gives the games-only wording and filter. An empty QVariant yields the wider
    // core-or-game wording.
    auto *files = qobject_cast<FilePicker *>(findByName(dialog(), "installFilePicker"));
    QMetaObject::invokeMethod(dialog(), "chooseLocal", Q_ARG(QVariant, true));
    QCOMPARE(files->title(), "Choose a game package");
    QCOMPARE(files->nameFilters(), QStringList{"Game packages (*.opkg)"});
    QMetaObject::invokeMethod(dialog(), "chooseLocal", Q_ARG(QVariant, QVariant()));
    QCOMPARE(files->title(), "Choose a core or game package");
    QCOMPARE(files->nameFilters(), QStringList{"Orvanel packages (*.ocore *.opkg)"});
    // Choosing only configures the picker; the dialog stays closed until a file is accepted.
    QVERIFY(!dialog()->property("opened").toBool());
    takeCalls(m_packages);
    // An empty file is created so that the URI handed back names a real file.
    QTemporaryDir folder;
    const QString file = folder.filePath("core.ocore");
    QFile(file).open(QIODevice::WriteOnly);
    const QVariantMap results{{"uris", QStringList{QUrl::fromLocalFile(file).toString()}}};
    // Response code 0 is the desktop portal's success code, and "uris" carries the chosen file the
    // same way a portal reply would.
    QVERIFY(QMetaObject::invokeMethod(files, "portalResponse", Q_ARG(uint, 0), Q_ARG(QVariantMap, results)));
    // Exactly one inspect call, whose argument is the URI string of the accepted file.
    QCOMPARE(takeCalls(m_packages), QStringList{"inspect(" + QUrl::fromLocalFile(file).toString() + ")"});
    QTRY_VERIFY(dialog()->property("opened").toBool());

    // The folder picker is set up at creation, with its own title and Directory mode.
    auto *folders = qobject_cast<FilePicker *>(findByName(dialog(), "installFolderPicker"));
    QCOMPARE(folders->title(), "Choose a folder containing .opkg files");
    QCOMPARE(folders->fileMode(), FilePicker::Directory);
}

// What a preview shows: name "visible:text" pairs for the lines that depend on it.
void tst_InstallDialog::preview_data()
{
    // An expected entry written "name=text" must be visible with that text, while a bare name must
    // exist and be hidden.
    QTest::addColumn<bool>("gamesOnly");
    QTest::addColumn<QVariantMap>("preview");
    QTest::addColumn<QStringList>("expected");
    const QVariantMap core = unofficialCore;
    // Two different versions give an arrow line, 1572864 bytes give 1.5 MB, and unofficial
    // executable code brings the warning while the official badge stays hidden.
    QTest::newRow("update of an unofficial core")
        << false << core
        << QStringList{"installPackageVersion=1.0.0 → 1.1.0", "installPackageSize=1.5 MB installed",
                       "unverifiedCoreWarning=Non-official build · No official signature", "officialPackageBadge",
                       "installBlockedLine", "installReleaseNotes", "gamesOnlyRefusal"};
    // An empty current version leaves only the new version, and a size of zero gives an empty size
    // line that still shows. Official status swaps the warning for the badge.
    QTest::newRow("first core, official, no size")
        << false << with(core, {{"currentVersion", ""}, {"publisherStatus", "official"}, {"unpackedBytes", 0}})
        << QStringList{"installPackageVersion=1.1.0", "installPackageSize=", "unverifiedCoreWarning",
                       "officialPackageBadge=Official signature verified"};
    // A local downgrade stays installable. The blocked line then carries an explanatory notice
    // rather than a refusal.
    QTest::newRow("local downgrade")
        << false << with(core, {{"downgrade", true}, {"action", "Downgrade"}})
        << QStringList{"installBlockedLine=This installs an older version. Saved data is kept; core, game and "
                       "data-format compatibility are still checked."};
    // A feed downgrade with canInstall false shows blockedReason verbatim, falls back to a default
    // release-notes text, and leaves the confirm button disabled.
    QTest::newRow("feed downgrade")
        << false << with(core, {{"downgrade", true}, {"canInstall", false}, {"source", "feed"},
                               {"blockedReason", "Release sources cannot downgrade installed packages. Choose a local package instead."}})
        << QStringList{"installBlockedLine=Release sources cannot downgrade installed packages. Choose a local package instead.",
                       "installReleaseNotes=No release notes provided"};
    // A core offered while gamesOnly is set shows the refusal line, and the final check in
    // preview() expects the confirm button disabled.
    QTest::newRow("core while only games")
        << true << core
        << QStringList{"gamesOnlyRefusal=Choose a game package (.opkg). Install cores from Systems."};
    // The name contains markup and must appear literally. No versions means no version line,
    // "Replace" brings the replace note, and a game without executable code shows no warning even
    // though it is unofficial.
    QTest::newRow("replacing game")
        << true << QVariantMap{{"packageId", "game.rf"}, {"name", "<b>RF</b>"}, {"kind", "game"}, {"action", "Replace"},
                               {"canInstall", true}, {"publisherStatus", "unofficial"}, {"executableCode", false},
                               {"dependencyNotice", "Install the matching core to play this game"}}
        << QStringList{"installPackageName=<b>RF</b>", "installPackageVersion", "installReplaceNote=Replace the "
                       "installed game files. Saves and settings are kept.", "unverifiedCoreWarning",
                       "installDependencyLine=Install the matching core to play this game", "gamesOnlyRefusal"};
}

// gamesOnly and the preview are set before opening, so the first layout already reflects them.
void tst_InstallDialog::preview()
{
    QFETCH(bool, gamesOnly);
    QFETCH(QVariantMap, preview);
    QFETCH(QStringList, expected);
    dialog()->setProperty("gamesOnly", gamesOnly);
    m_packages->setProperty("preview", preview);
    m_packages->setProperty("phase", "Ready");
    openDialog();
    QVERIFY(shows("packageBlock"));
    for (const QString &line : expected) {
        // section('=', 0, 0) gives the text before the first '=', and section('=', 1) gives
        // everything after it. So "installPackageVersion=1.0.0 → 1.1.0" checks
        // installPackageVersion against "1.0.0 → 1.1.0".
        const QString name = line.section('=', 0, 0);
        QQuickItem *item = control(qPrintable(name));
        QVERIFY2(item, qPrintable(name));
        QCOMPARE(item->isVisible(), line.contains('='));
        // For release notes, the dialog's releaseNotes property is compared instead of the item's
        // text.
        if (name == "installReleaseNotes" && item->isVisible())
            QCOMPARE(dialog()->property("releaseNotes").toString(), line.section('=', 1));
        else if (line.contains('='))
            QCOMPARE(item->property("text").toString(), line.section('=', 1));
    }
    // Every row checks that the name is laid out as plain text, so a name like "<b>RF</b>" shows
    // its tags rather than bold text.
    QCOMPARE(control("installPackageName")->property("textFormat").toInt(), int(Qt::PlainText));
    // Confirm is enabled only for an installable preview that is not a core offered while
    // gamesOnly is set. The feed downgrade and games-only rows therefore expect it disabled, and
    // the rest expect it enabled.
    QCOMPARE(control("confirmPackageInstall")->isEnabled(),
             preview.value("canInstall").toBool() && !(gamesOnly && preview.value("kind") == "core"));
}

// The button table: which buttons show in which state.
void tst_InstallDialog::buttons_data()
{
    // Every state key except folderMode is set as a property on the manager fake. folderMode
    // belongs to the dialog.
    QTest::addColumn<QVariantMap>("state");
    QTest::addColumn<QStringList>("shown");
    const QVariantMap previewed{{"preview", unofficialCore}, {"phase", "Ready"}};
    QTest::newRow("previewed") << previewed << QStringList{"confirmPackageInstall"};
    QTest::newRow("inspecting") << QVariantMap{{"busy", true}, {"phase", "Inspecting"}} << QStringList{"cancelInstallation"};
    // These two rows share a phase text and differ only in waiting, so the stop button must follow
    // the waiting flag and not the phase.
    QTest::newRow("waiting for a game") << with(previewed, {{"busy", true}, {"waiting", true}, {"phase", "Waiting for the game to exit"}})
                                        << QStringList{"stopGameAndContinue", "cancelInstallation"};
    QTest::newRow("game phase without waiting") << with(previewed, {{"busy", true}, {"phase", "Waiting for the game to exit"}})
                                                << QStringList{"cancelInstallation"};
    QTest::newRow("installed") << with(previewed, {{"phase", "Installed"}}) << QStringList{"closeCompletedInstallation"};
    // A failed step keeps the confirm button shown, and its error text goes to the status line.
    QTest::newRow("failed") << with(previewed, {{"phase", "Failed"}, {"error", "Cannot verify the package"}})
                            << QStringList{"confirmPackageInstall"};
    QTest::newRow("folder scanned") << QVariantMap{{"folderMode", true}, {"batchFiles", QStringList{"/a/x.opkg"}}, {"phase", "Ready"}}
                                    << QStringList{"confirmFolderInstall"};
    // Once every file has a result, only the close button remains.
    QTest::newRow("folder finished") << QVariantMap{{"folderMode", true}, {"batchFiles", QStringList{"/a/x.opkg"}},
                                                    {"batchResults", QVariantList{QVariantMap{{"file", "/a/x.opkg"}, {"success", true}}}}}
                                     << QStringList{"closeCompletedInstallation"};
}

void tst_InstallDialog::buttons()
{
    QFETCH(QVariantMap, state);
    QFETCH(QStringList, shown);
    // take() removes folderMode from the map, so the loop below never sets it on the fake.
    dialog()->setProperty("folderMode", state.take("folderMode").toBool());
    for (auto it = state.begin(); it != state.end(); ++it)
        m_packages->setProperty(qPrintable(it.key()), it.value());
    openDialog();
    // All five buttons are checked both ways, so an extra visible button fails as surely as a
    // missing one.
    for (const char *name : {"closeCompletedInstallation", "stopGameAndContinue", "cancelInstallation",
                             "confirmFolderInstall", "confirmPackageInstall"})
        QVERIFY2(shows(name) == shown.contains(name), name);
    // The stop button reaches the runtime fake, not the manager, with exactly one
    // stopForMaintenance call.
    if (shown.contains("stopGameAndContinue")) {
        QMetaObject::invokeMethod(control("stopGameAndContinue"), "clicked");
        QCOMPARE(takeCalls(m_runtime), QStringList{"stopForMaintenance()"});
    }
    // The status line shows the error verbatim, in the theme's danger colour.
    if (state.contains("error")) {
        QCOMPARE(control("installStatus")->property("text").toString(), state.value("error").toString());
        QCOMPARE(colorOf(control("installStatus"), "color"), themeColor(m_kit->singleton("Theme"), "danger"));
    }
}

// Consent: focus on Cancel; Cancel withdraws the request on show; "Install anyway" clears the
// token before closing, so the close cannot withdraw the consent being given.
void tst_InstallDialog::consent()
{
    m_packages->setProperty("preview", unofficialCore);
    m_packages->setProperty("phase", "Ready");
    openDialog();
    QObject *consent = findByName(dialog(), "unofficialCoreDialog");
    QVERIFY(consent);
    // The title is derived from the preview alone, before any request arrives.
    QCOMPARE(consent->property("title").toString(), "Install a non-official core?");
    // The fake's pending token is set before the signal, because the dialog's withdrawal on close
    // passes the token it holds.
    m_packages->setProperty("pendingUnofficialConfirmation", "token-1");
    QMetaObject::invokeMethod(m_packages, "unofficialCoreConfirmationRequired", Q_ARG(QString, "token-1"), Q_ARG(QString, "IGS core"));
    QTRY_VERIFY(consent->property("opened").toBool());
    QQuickItem *cancel = itemByName(consent->property("contentItem").value<QQuickItem *>(), "cancelUnofficialCore");
    QTRY_VERIFY(cancel->hasActiveFocus());
    takeCalls(m_packages);
    QMetaObject::invokeMethod(cancel, "clicked");
    QTRY_VERIFY(!consent->property("visible").toBool());
    QCOMPARE(takeCalls(m_packages), QStringList{"cancelUnofficialInstall(token-1)"});
    // After Cancel, the fake's pending token reads as empty.
    QCOMPARE(m_packages->property("pendingUnofficialConfirmation").toString(), "");

    m_packages->setProperty("pendingUnofficialConfirmation", "token-2");
    QMetaObject::invokeMethod(m_packages, "unofficialCoreConfirmationRequired", Q_ARG(QString, "token-2"), Q_ARG(QString, "IGS core"));
    QTRY_VERIFY(consent->property("opened").toBool());
    QMetaObject::invokeMethod(itemByName(consent->property("contentItem").value<QQuickItem *>(), "confirmUnofficialCore"), "clicked");
    QTRY_VERIFY(!consent->property("visible").toBool());
    // The empty parentheses show that the close's withdrawal ran without a token. It is recorded
    // before the confirmation that carries token-2.
    QCOMPARE(takeCalls(m_packages), (QStringList{"cancelUnofficialInstall()", "confirmUnofficialInstall(token-2)"}));

    // An unofficial executable addon is named as such.
    m_packages->setProperty("preview", with(unofficialCore, {{"kind", "resource"}}));
    // The title follows the preview's kind while the popup exists, without the popup being
    // reopened.
    QCOMPARE(consent->property("title").toString(), "Install a non-official executable addon?");
}

// A request the manager dropped or replaced closes its dialog.
void tst_InstallDialog::staleConsentCloses()
{
    m_packages->setProperty("preview", unofficialCore);
    openDialog();
    QObject *consent = findByName(dialog(), "unofficialCoreDialog");
    m_packages->setProperty("pendingUnofficialConfirmation", "token-1");
    QMetaObject::invokeMethod(m_packages, "unofficialCoreConfirmationRequired", Q_ARG(QString, "token-1"), Q_ARG(QString, "IGS core"));
    QTRY_VERIFY(consent->property("opened").toBool());
    // Replacing the pending token with a different one is enough to close the open consent.
    m_packages->setProperty("pendingUnofficialConfirmation", "token-3");
    QTRY_VERIFY(!consent->property("visible").toBool());
    // The close passes the token on show, which the manager no longer holds.
    QVERIFY(m_packages->property("calls").toStringList().contains("cancelUnofficialInstall(token-1)"));
    // The closing dialog leaves the manager's new token in place.
    QCOMPARE(m_packages->property("pendingUnofficialConfirmation").toString(), "token-3");
}

// With nothing running, a close only withdraws, and it does so without a token.
void tst_InstallDialog::hidingCancelsAndWithdraws()
{
    openDialog();
    takeCalls(m_packages);
    QMetaObject::invokeMethod(dialog(), "close");
    QTRY_VERIFY(!dialog()->property("visible").toBool());
    QCOMPARE(takeCalls(m_packages), QStringList{"cancelUnofficialInstall()"});

    m_packages->setProperty("batchActive", true);
    m_packages->setProperty("busy", true);
    m_packages->setProperty("pendingUnofficialConfirmation", "token-9");
    openDialog();
    QMetaObject::invokeMethod(dialog(), "close");
    QTRY_VERIFY(!dialog()->property("visible").toBool());
    // With a batch active and the manager busy, the close cancels the work first and then
    // withdraws the held token.
    QCOMPARE(takeCalls(m_packages), (QStringList{"cancel()", "cancelUnofficialInstall(token-9)"}));
}

// A folder of three: the summary, the rows with their results, and the progress line.
void tst_InstallDialog::folderBatch()
{
    // A Windows path and a .ocore file are mixed in, so rows must take the name after either
    // separator kind: "C:\packs\b.opkg" shows as "b.opkg".
    const QStringList files{"/packs/a.opkg", "C:\\packs\\b.opkg", "/packs/c.ocore"};
    // The file list reaches the fake only after openFolder, as it would after a scan.
    QMetaObject::invokeMethod(dialog(), "openFolder", Q_ARG(QVariant, QString("file:///packs")));
    m_packages->setProperty("batchFiles", files);
    QTRY_VERIFY(dialog()->property("opened").toBool());
    QCOMPARE(control("packageSelectionSummary")->property("text").toString(), "3 packages found");
    QVERIFY(!shows("batchProgressLine"));
    // The button text carries the count of listed files, here three.
    QCOMPARE(control("confirmFolderInstall")->property("text").toString(), "Install 3 packages");
    takeCalls(m_packages);
    QMetaObject::invokeMethod(control("confirmFolderInstall"), "clicked");
    QCOMPARE(takeCalls(m_packages), QStringList{"installGameFolder()"});

    m_packages->setProperty("busy", true);
    m_packages->setProperty("batchActive", true);
    m_packages->setProperty("batchPosition", 1);
    m_packages->setProperty("batchResults", QVariantList{QVariantMap{{"file", files[0]}, {"success", true}, {"error", ""}}});
    // A batchPosition of 1 reads as "Installing 2 of 3": the position counts finished files, and
    // the line names the next one.
    QCOMPARE(control("batchProgressLine")->property("text").toString(), "Installing 2 of 3");
    // While the batch runs, the summary and confirm button give way to the progress line.
    QVERIFY(!shows("packageSelectionSummary"));
    QVERIFY(!shows("confirmFolderInstall"));

    m_packages->setProperty("busy", false);
    m_packages->setProperty("batchActive", false);
    m_packages->setProperty("batchResults", QVariantList{
        QVariantMap{{"file", files[0]}, {"success", true}, {"error", ""}},
        QVariantMap{{"file", files[1]}, {"success", false}, {"error", "Package could not be installed"}}});
    // Two results out of three files: one success, one failure, and 3 − 2 = 1 remaining.
    QCOMPARE(control("batchProgressLine")->property("text").toString(), "1 installed · 1 failed · 1 remaining");
    // A success row reads "Installed", a failure row shows its error, and a file without a result
    // shows only its name.
    QCOMPARE(control("batchRow:0")->property("text").toString(), "a.opkg · Installed");
    QCOMPARE(control("batchRow:1")->property("text").toString(), "b.opkg · Package could not be installed");
    QCOMPARE(control("batchRow:2")->property("text").toString(), "c.ocore");
    QObject *theme = m_kit->singleton("Theme");
    // Success rows use the muted text colour and failure rows the danger colour.
    QCOMPARE(colorOf(control("batchRow:0"), "color"), themeColor(theme, "textMuted"));
    QCOMPARE(colorOf(control("batchRow:1"), "color"), themeColor(theme, "danger"));
    QVERIFY(shows("closeCompletedInstallation"));
    // After the locale changes, the row and progress texts are retranslated in place, the error
    // text included, without the results being set again.
    m_kit->translations().setLocale("zh_CN");
    QCOMPARE(control("batchRow:1")->property("text").toString(), QString::fromUtf8("b.opkg · 无法安装此游戏包"));
    QCOMPARE(control("batchProgressLine")->property("text").toString(), QString::fromUtf8("已安装 1 · 失败 1 · 剩余 1"));
}

// The directory dialog comes first and, once confirmed, repeats the call it interrupted.
void tst_InstallDialog::gameDirectory()
{
    // Both passes reuse the same open dialog. The directory dialog must come back for the second
    // request after being confirmed once.
    openDialog();
    QObject *directory = findByName(dialog(), "gameInstallDirectoryDialog");
    for (const bool batch : {false, true}) {
        QMetaObject::invokeMethod(m_packages, "gameDirectoryRequired", Q_ARG(bool, batch));
        QTRY_VERIFY(directory->property("opened").toBool());
        QVERIFY(directory->property("firstInstall").toBool());
        takeCalls(m_packages);
        QMetaObject::invokeMethod(directory, "__confirm");
        QTRY_VERIFY(!directory->property("visible").toBool());
        // The call that was interrupted is repeated: installPreview() for a single package,
        // installGameFolder() for a batch.
        QVERIFY(takeCalls(m_packages).contains(batch ? "installGameFolder()" : "installPreview()"));
    }
}

void tst_InstallDialog::objectNames()
{
    m_packages->setProperty("preview", unofficialCore);
    openDialog();
    // Each name must be found in the object tree, in the dialog's content, or in the consent's
    // content.
    for (const char *name : {"installDialog", "unofficialCoreDialog", "cancelUnofficialCore", "confirmUnofficialCore",
                             "packageSelectionSummary", "installPackageVersion", "unverifiedCoreWarning",
                             "officialPackageBadge", "closeCompletedInstallation", "confirmFolderInstall",
                             "confirmPackageInstall"})
        QVERIFY2(findByName(m_root, name) || control(name)
                     || itemByName(findByName(m_root, "unofficialCoreDialog")->property("contentItem").value<QQuickItem *>(), name),
                 name);
    // choosePackage must be absent from both the object tree and the dialog content.
    QVERIFY(!findByName(m_root, "choosePackage"));
    QVERIFY(!control("choosePackage"));
}


// Keyboard alone: the dialog takes the focus from its opener, Tab walks its controls with their
// rings, Space on the action asks for the install, the consent opens on Cancel and Tab reaches
// "Install anyway"; Escape closes the consent (the request withdrawn, nothing installed), then
// the dialog, which hands the focus back to the opener.
void tst_InstallDialog::keyboardAlone()
{
    m_packages->setProperty("preview", unofficialCore);
    m_packages->setProperty("phase", "Ready");
    QQuickItem *opener = itemByName(m_root, "opener");
    // Focus is given with the tab reason, so the opener shows its keyboard ring when the focus
    // comes back to it.
    opener->forceActiveFocus(Qt::TabFocusReason);
    m_kit->setKeyboardNavigation(true);
    openDialog();
    QQuickItem *content = dialog()->property("contentItem").value<QQuickItem *>();
    // The focus must have moved into the dialog, away from the opener.
    QTRY_VERIFY(m_kit->window()->activeFocusItem() && m_kit->window()->activeFocusItem() != opener);
    // The header's close button and the action, round and round; never out of the dialog.
    const QStringList walk = tabWalk(m_kit->window(), 4);
    // Indexes 1 and 3 are the action, and indexes 0 and 2 are the same tool button with a ring, so
    // the Tab cycle has exactly two stops.
    QVERIFY2(walk.at(1) == "confirmPackageInstall" && walk.at(3) == "confirmPackageInstall", qPrintable(walk.join(", ")));
    QVERIFY2(walk.at(0).startsWith("<AppToolButton") && !walk.at(0).endsWith("(no ring)") && walk.at(2) == walk.at(0),
             qPrintable(walk.join(", ")));
    // The four-step walk ends on the action. One Backtab then reaches the tool button, and a
    // second returns to the action.
    QCOMPARE(tabWalk(m_kit->window(), 1, Qt::Key_Backtab).constFirst(), walk.at(0));
    QCOMPARE(tabWalk(m_kit->window(), 1, Qt::Key_Backtab).constFirst(), "confirmPackageInstall");
    takeCalls(m_packages);
    // Space goes to the focused action and must ask for exactly one install.
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QCOMPARE(takeCalls(m_packages), QStringList{"installPreview()"});

    QObject *consent = findByName(dialog(), "unofficialCoreDialog");
    m_packages->setProperty("pendingUnofficialConfirmation", "token-1");
    QMetaObject::invokeMethod(m_packages, "unofficialCoreConfirmationRequired", Q_ARG(QString, "token-1"), Q_ARG(QString, "IGS core"));
    QTRY_VERIFY(consent->property("opened").toBool());
    QQuickItem *consentContent = consent->property("contentItem").value<QQuickItem *>();
    QQuickItem *cancel = itemByName(consentContent, "cancelUnofficialCore");
    // The consent opens with Cancel focused and its ring visible.
    QTRY_VERIFY(cancel->hasActiveFocus());
    QVERIFY(cancel->property("keyboardFocusVisible").toBool());
    // "Install anyway", the consent's own close button, and back to Cancel: all inside the consent.
    const QStringList consentWalk = tabWalk(m_kit->window(), 3);
    QVERIFY2(consentWalk.at(0) == "confirmUnofficialCore" && consentWalk.at(1).startsWith("<AppToolButton")
                 && !consentWalk.at(1).endsWith("(no ring)") && consentWalk.at(2) == "cancelUnofficialCore",
             qPrintable(consentWalk.join(", ")));
    // After three Tabs the focus has come full circle back to Cancel.
    QVERIFY(itemByName(consentContent, "cancelUnofficialCore") == m_kit->window()->activeFocusItem());
    // The first Escape closes only the consent: the token is withdrawn, nothing is confirmed, and
    // the dialog stays visible.
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!consent->property("visible").toBool());
    QCOMPARE(takeCalls(m_packages), QStringList{"cancelUnofficialInstall(token-1)"});
    QVERIFY(dialog()->property("visible").toBool());
    QTRY_VERIFY(m_kit->window()->activeFocusItem() && content->isAncestorOf(m_kit->window()->activeFocusItem()));
    // The second Escape closes the dialog, and the focus returns to the opener with its ring
    // showing.
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog()->property("visible").toBool());
    QTRY_VERIFY(opener->hasActiveFocus());
    QVERIFY(opener->property("keyboardFocusVisible").toBool());
}

void tst_InstallDialog::screenshot_data()
{
    // screenshot() runs once for each row that addLooks adds.
    pagescreenshot::addLooks();
}

// The dialog with an unofficial core's preview, then the consent dialog over it: the warning
// line is drawn in the warning colour and the consent's focus starts on Cancel.
void tst_InstallDialog::screenshot()
{
    // Each look sets its own window size, and the root is resized to it before the dialog opens.
    const QSize window = pagescreenshot::applyLook(*m_kit);
    QVERIFY(window.isValid());
    m_root->setSize(window);
    // The preview adds two affected games, one of them with an empty "after" entry.
    m_packages->setProperty("preview", with(unofficialCore, {{"affectedGames", QVariantList{
        QVariantMap{{"name", "Raiden Fighters"}, {"before", "Supported by current core"}, {"after", ""}},
        QVariantMap{{"name", "Dance MANIAX"}, {"before", "Supported by current core"}, {"after", "This game requires a newer core"}}}}}));
    m_packages->setProperty("phase", "Ready");
    openDialog();
    // The fixed wait gives the opening time to settle before the grab.
    QTest::qWait(300);
    QObject *theme = m_kit->singleton("Theme");
    QImage image = pagescreenshot::grab(*m_kit, "installdialog");
    QVERIFY(!image.isNull());
    QQuickItem *warning = control("unverifiedCoreWarning");
    // The warning colour must appear within the first 120 pixels of the warning line's width.
    QVERIFY(colourIn(image, warning, themeColor(theme, "warning"), QRectF(0, 0, 120, warning->height())));
    // The name line must fit within the dialog's width.
    QVERIFY(control("installPackageName")->width() <= dialog()->property("width").toReal());

    QObject *consent = findByName(dialog(), "unofficialCoreDialog");
    m_packages->setProperty("pendingUnofficialConfirmation", "token-1");
    QMetaObject::invokeMethod(m_packages, "unofficialCoreConfirmationRequired", Q_ARG(QString, "token-1"),
                              Q_ARG(QString, "IGS core (community build)"));
    QTRY_VERIFY(consent->property("opened").toBool());
    QTest::qWait(300);
    image = pagescreenshot::grab(*m_kit, "installconsent");
    QVERIFY(!image.isNull());
    QQuickItem *content = consent->property("contentItem").value<QQuickItem *>();
    QVERIFY(itemByName(content, "cancelUnofficialCore")->hasActiveFocus());
    QQuickItem *anyway = itemByName(content, "confirmUnofficialCore");
    // "Install anyway" must be drawn somewhere in the danger colour.
    QVERIFY(colourIn(image, anyway, themeColor(theme, "danger"), QRectF(0, 0, anyway->width(), anyway->height())));
    // Both popups closed before the window goes.
    QMetaObject::invokeMethod(consent, "close");
    QTRY_VERIFY(!consent->property("visible").toBool());
    QMetaObject::invokeMethod(dialog(), "close");
    QTRY_VERIFY(!dialog()->property("visible").toBool());
}

// The class is declared in this .cpp with Q_OBJECT, so moc's output is included at the end of the
// file.
QTEST_MAIN(tst_InstallDialog)
#include "tst_installdialog.moc"
