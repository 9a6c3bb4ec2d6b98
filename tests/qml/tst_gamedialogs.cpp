// The add-game dialog and the game installation directory dialog over stand-ins that carry
// exactly the members the dialogs use; their file pickers are answered through the portal seam.
#include "filepicker.h"
#include "kitfixture.h"
#include "shellfixture.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using orvanel::FilePicker;

namespace {

const QByteArray fakeExternal = R"(
import QtQml
QtObject {
    property bool busy: false
    property string error: ""
    property var preview: ({})
    property var inspected: []
    property string refusal: ""
    property int installs: 0
    signal changed()
    function inspect(source, systemId) { inspected = inspected.concat([[String(source), systemId]]) }
    function installPreview() { installs++; error = refusal; if (refusal === "") preview = ({}) }
    function clearPreview() { if (!busy) { preview = ({}); error = "" } }
}
)";

// The scheme is spelt "file:\/\/": moc reads a plain double slash in a raw string as a comment
// and then finds no test class in this file.
const QByteArray fakePackages = R"(
import QtQml
QtObject {
    property bool busy: false
    property url gameInstallDirectoryUrl: ""
    property string gameDirectoryError: ""
    property string refusal: ""
    property var stored: []
    signal changed()
    signal gameDirectoryChanged()
    function clearGameDirectoryError() { gameDirectoryError = "" }
    function localDirectoryPath(directory) {
        const text = String(directory)
        return text.startsWith("file:\/\/") ? decodeURIComponent(text.substring(7)) : ""
    }
    function setGameInstallDirectory(directory) {
        if (busy)
            return false
        gameDirectoryError = refusal
        if (refusal === "")
            stored = stored.concat([String(directory)])
        return refusal === ""
    }
}
)";

const QByteArray fakeFeed = "import QtQml\nQtObject { property bool busy: false; signal changed() }";

// Two systems. Index 0, igspc, is the selection when begin gets no system, as beginArguments
// expects; index 1 is the one localMedia picks.
const QByteArray systems = R"(
import QtQml.Models
ListModel {
    ListElement { systemId: "igspc"; name: "IGS PC" }
    ListElement { systemId: "konami-viper"; name: "Konami Viper" }
}
)";

// Delivers a success answer (code 0) with the path as a file URL. It only reaches the dialog if
// the picker's portal request was stubbed through picker() before the click.
bool respond(QObject *picker, const QString &path)
{
    const QVariantMap results{{"uris", QStringList{QUrl::fromLocalFile(path).toString()}}};
    return QMetaObject::invokeMethod(picker, "portalResponse", Q_ARG(uint, 0), Q_ARG(QVariantMap, results));
}

} // namespace

class tst_GameDialogs : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void addGameStates_data();
    void addGameStates();
    void beginArguments_data();
    void beginArguments();
    void packageButtons();
    void localMedia();
    void confirmImport();
    void keyboardAndMarkup();
    void directoryModes();
    void directoryConfirm();
    void shellKeepsTheDialog();
    void screenshot_data();
    void screenshot();

private:
    QQuickItem *load(const QByteArray &dialogs, QSize size = QSize(1040, 680));
    QObject *dialog(const char *name) const { return findByName(m_root, name); }
    QQuickItem *control(const char *dialogName, const char *name) const
    {
        return itemByName(dialog(dialogName)->property("contentItem").value<QQuickItem *>(), name);
    }
    // Also stubs the portal request, so that clicking the button which opens this picker only
    // leaves it waiting for respond. Returns null when no such picker exists.
    FilePicker *picker(const char *dialogName, const char *name) const
    {
        auto *found = qobject_cast<FilePicker *>(findByName(dialog(dialogName), name));
        if (found)
            found->setPortalRequest([](const FilePicker &) { return true; });
        return found;
    }
    void begin(const QVariant &system)
    {
        // Waits until the dialog reports opened, so callers can query its controls right away.
        QMetaObject::invokeMethod(dialog("addGameDialog"), "begin", Q_ARG(QVariant, system));
        QTRY_VERIFY(dialog("addGameDialog")->property("opened").toBool());
    }

    std::unique_ptr<KitFixture> m_kit;
    QObject *m_external = nullptr;
    QObject *m_packages = nullptr;
    QObject *m_feed = nullptr;
    QQuickItem *m_root = nullptr;
    // One temporary folder for the whole test object, shared by every test function; the "games"
    // folder inside it is never created.
    QTemporaryDir m_folder;
};

void tst_GameDialogs::init()
{
    m_kit = std::make_unique<KitFixture>();
    m_external = m_kit->publish("externalContent", fakeExternal);
    m_packages = m_kit->publish("packageManager", fakePackages);
    m_feed = m_kit->publish("releaseFeed", fakeFeed);
    m_kit->publish("systemModel", systems);
    // Every test starts with the install directory set to the "games" folder, whose local path the
    // directory dialog displays.
    m_packages->setProperty("gameInstallDirectoryUrl", QUrl::fromLocalFile(m_folder.filePath("games")));
}

void tst_GameDialogs::cleanup()
{
    if (m_kit) {
        // Same order as the back-end tests: warnings are read, the kit is destroyed, then the
        // warnings are verified.
        const QString warnings = m_kit->unexpectedWarnings();
        m_kit.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_root = nullptr;
}

QQuickItem *tst_GameDialogs::load(const QByteArray &dialogs, QSize size)
{
    // The "opener" button comes before the dialogs. keyboardAndMarkup gives it focus and expects
    // focus back there after Escape.
    m_root = qobject_cast<QQuickItem *>(m_kit->create(
        "import QtQuick\nimport Orvanel\nRectangle { anchors.fill: parent; color: Theme.window\n"
        "AppButton { objectName: \"opener\"; text: \"Open\" }\n" + dialogs + "\n}", size));
    if (m_root)
        m_root->setSize(size);
    return m_root;
}

// The four states of a check show their rows; "rows" lists the visible optional rows.
void tst_GameDialogs::addGameStates_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QVariantMap>("preview");
    // An empty "status" means the status line must be hidden; "detail" is the expected detail
    // text, checked only when the preview holds a gameId.
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("confirmEnabled");
    const QVariantMap found{{"gameId", "igspc.rf5"}, {"name", "Raiden Fighters"}, {"media", "/games/rf5.zip"},
                            {"workDirectory", "/games"}};
    QTest::newRow("empty") << false << "" << QVariantMap{} << "" << "" << false;
    QTest::newRow("checking") << true << "" << QVariantMap{} << "Checking game media…" << "" << false;
    QTest::newRow("refused") << false << "Core could not identify this content" << QVariantMap{}
                             << "Core could not identify this content" << "" << false;
    // The detail shows the media path when one is present.
    QTest::newRow("identified") << false << "" << found << "" << "/games/rf5.zip" << true;
    QVariantMap existing = found;
    existing.insert("existing", true);
    // An existing game shows "Already in library" instead of its path and leaves confirm disabled.
    QTest::newRow("identified, existing") << false << "" << existing << "" << "Already in library" << false;
    QVariantMap folder = found;
    folder.insert("media", "");
    // With media empty the detail falls back to workDirectory, so this row expects "/games".
    QTest::newRow("identified folder") << false << "" << folder << "" << "/games" << true;
    QVariantMap bare{{"gameId", "igspc.x"}};
    // A preview with only a gameId still counts as identified: the rows show, the detail is empty
    // and confirm is enabled.
    QTest::newRow("identified, no paths") << false << "" << bare << "" << "" << true;
}

void tst_GameDialogs::addGameStates()
{
    QFETCH(bool, busy);
    QFETCH(QString, error);
    QFETCH(QVariantMap, preview);
    QFETCH(QString, status);
    QFETCH(QString, detail);
    QFETCH(bool, confirmEnabled);
    QVERIFY(load("AddGameDialog {}"));
    // begin comes before the state is set, because begin clears the preview and error (see
    // beginArguments) and would wipe the row's state.
    begin(QVariant());
    m_external->setProperty("busy", busy);
    m_external->setProperty("error", error);
    m_external->setProperty("preview", preview);
    QQuickItem *line = control("addGameDialog", "externalStatus");
    QCOMPARE(line->isVisible(), !status.isEmpty());
    if (!status.isEmpty()) {
        QCOMPARE(line->property("text").toString(), status);
        // A status without an error is the checking message and uses the muted colour; a status
        // with an error uses danger.
        QCOMPARE(colorOf(line, "color"), themeColor(m_kit->singleton("Theme"), error.isEmpty() ? "textMuted" : "danger"));
    }
    // Only the presence of gameId decides whether the name, detail and confirm rows show.
    const bool identified = preview.contains("gameId");
    QCOMPARE(control("addGameDialog", "externalGameName")->isVisible(), identified);
    QCOMPARE(control("addGameDialog", "externalGameDetail")->isVisible(), identified);
    QCOMPARE(control("addGameDialog", "confirmExternalImport")->isVisible(), identified);
    if (identified) {
        QCOMPARE(control("addGameDialog", "externalGameDetail")->property("text").toString(), detail);
        QCOMPARE(control("addGameDialog", "confirmExternalImport")->isEnabled(), confirmEnabled);
    }
    // The local and package file buttons both follow the content check's busy flag, never the
    // other way round.
    QCOMPARE(control("addGameDialog", "chooseExternalFile")->isEnabled(), !busy);
    QCOMPARE(control("addGameDialog", "choosePackageFile")->isEnabled(), !busy);
}

void tst_GameDialogs::beginArguments_data()
{
    QTest::addColumn<QVariant>("system");
    QTest::addColumn<bool>("pickerShown");
    // An id hides the system picker and becomes the dialog's system. The three kinds of missing
    // value all show the picker, which falls back to the model's first system.
    QTest::newRow("id") << QVariant("konami-viper") << false;
    QTest::newRow("empty") << QVariant("") << true;
    QTest::newRow("null") << QVariant::fromValue(nullptr) << true;
    QTest::newRow("undefined") << QVariant() << true;
}

// Each begin sets the picker's visibility and clears the last check, unless one is running.
void tst_GameDialogs::beginArguments()
{
    QFETCH(QVariant, system);
    QFETCH(bool, pickerShown);
    QVERIFY(load("AddGameDialog {}"));
    // A stale error is planted to show that begin clears it.
    m_external->setProperty("error", "Old refusal");
    begin(system);
    QCOMPARE(control("addGameDialog", "externalSystemPicker")->isVisible(), pickerShown);
    QCOMPARE(m_external->property("error").toString(), QString());
    QCOMPARE(dialog("addGameDialog")->property("system").toString(), pickerShown ? "igspc" : "konami-viper");
    QMetaObject::invokeMethod(dialog("addGameDialog"), "close");
    QTRY_VERIFY(!dialog("addGameDialog")->property("visible").toBool());
    // With a check running, begin keeps the preview and shows the checking message instead of
    // clearing them.
    m_external->setProperty("busy", true);
    m_external->setProperty("preview", QVariantMap{{"gameId", "igspc.a"}});
    begin(system);
    QCOMPARE(control("addGameDialog", "externalStatus")->property("text").toString(), "Checking game media…");
    QCOMPARE(m_external->property("preview").toMap().value("gameId").toString(), "igspc.a");
}

// The package buttons close the dialog, then signal; they wait for any of the three back ends,
// the local buttons only for the content check.
void tst_GameDialogs::packageButtons()
{
    // seen records whether the dialog was still visible when each signal fired. The expected
    // "file" and "folder" prove it closes before signalling.
    QVERIFY(load("AddGameDialog { id: d; property var seen: []\n"
                 "onPackageRequested: seen = seen.concat([visible ? \"file while open\" : \"file\"])\n"
                 "onPackageFolderRequested: seen = seen.concat([visible ? \"folder while open\" : \"folder\"]) }"));
    QObject *d = dialog("addGameDialog");
    begin("");
    QMetaObject::invokeMethod(control("addGameDialog", "choosePackageFile"), "clicked");
    // Each package button closes the dialog, so it is begun again before the next click.
    begin("");
    QMetaObject::invokeMethod(control("addGameDialog", "choosePackageFolder"), "clicked");
    QCOMPARE(d->property("seen").toStringList(), (QStringList{"file", "folder"}));
    begin("");
    // The package manager and the release feed in turn each disable only the package buttons; the
    // local buttons keep working.
    for (QObject *busy : {m_packages, m_feed}) {
        busy->setProperty("busy", true);
        QVERIFY(!control("addGameDialog", "choosePackageFile")->isEnabled());
        QVERIFY(!control("addGameDialog", "choosePackageFolder")->isEnabled());
        QVERIFY(control("addGameDialog", "chooseExternalFile")->isEnabled());
        QVERIFY(control("addGameDialog", "chooseExternalFolder")->isEnabled());
        busy->setProperty("busy", false);
    }
    QVERIFY(control("addGameDialog", "choosePackageFile")->isEnabled());
}

// A picked file or folder goes to the check with the dialog's system; a cancelled pick does
// nothing.
void tst_GameDialogs::localMedia()
{
    const QString media = m_folder.filePath("rf5.zip");
    QFile file(media);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir().mkpath(m_folder.filePath("installed")));
    QVERIFY(load("AddGameDialog {}"));
    begin("");
    // Index 1 selects the model's second system, so the file check below carries "konami-viper".
    control("addGameDialog", "externalSystemPicker")->setProperty("currentIndex", 1);
    FilePicker *files = picker("addGameDialog", "mediaFile");
    QVERIFY(files);
    QMetaObject::invokeMethod(control("addGameDialog", "chooseExternalFile"), "clicked");
    QVERIFY(respond(files, media));
    FilePicker *folders = picker("addGameDialog", "mediaFolder");
    QCOMPARE(folders->fileMode(), FilePicker::Directory);
    QMetaObject::invokeMethod(control("addGameDialog", "chooseExternalFolder"), "clicked");
    // Response 1 with no results is a cancelled pick; inspect is not called, which keeps the final
    // count at two.
    QVERIFY(QMetaObject::invokeMethod(folders, "portalResponse", Q_ARG(uint, 1), Q_ARG(QVariantMap, QVariantMap())));
    QMetaObject::invokeMethod(dialog("addGameDialog"), "close");
    // After closing, begin with "igspc" sets the system directly, and the folder check carries
    // that id rather than the earlier picker choice.
    begin("igspc");
    QMetaObject::invokeMethod(control("addGameDialog", "chooseExternalFolder"), "clicked");
    QVERIFY(respond(folders, m_folder.filePath("installed")));
    const QVariantList inspected = m_external->property("inspected").toList();
    QCOMPARE(inspected.size(), 2);
    QCOMPARE(inspected.at(0).toList(), (QVariantList{QUrl::fromLocalFile(media).toString(), "konami-viper"}));
    QCOMPARE(inspected.at(1).toList(),
             (QVariantList{QUrl::fromLocalFile(m_folder.filePath("installed")).toString(), "igspc"}));
}

// "Add to library" closes the dialog only when installPreview leaves no error.
void tst_GameDialogs::confirmImport()
{
    QVERIFY(load("AddGameDialog {}"));
    begin("igspc");
    const QVariantMap found{{"gameId", "igspc.rf5"}, {"name", "Raiden Fighters"}, {"media", "/games/rf5.zip"}};
    m_external->setProperty("preview", found);
    // With a refusal set, installPreview puts it into error and keeps the preview, so the dialog
    // stays open showing the message.
    m_external->setProperty("refusal", "A different media revision already owns this game identity");
    QMetaObject::invokeMethod(control("addGameDialog", "confirmExternalImport"), "clicked");
    QVERIFY(dialog("addGameDialog")->property("visible").toBool());
    QCOMPARE(control("addGameDialog", "externalStatus")->property("text").toString(),
             "A different media revision already owns this game identity");
    m_external->setProperty("refusal", "");
    m_external->setProperty("preview", found);
    QMetaObject::invokeMethod(control("addGameDialog", "confirmExternalImport"), "clicked");
    QTRY_VERIFY(!dialog("addGameDialog")->property("visible").toBool());
    // Two installs show that the refused click also reached installPreview, and that the second
    // click succeeded.
    QCOMPARE(m_external->property("installs").toInt(), 2);
}

// Focus goes in on open and back to the opener on Escape; names from outside stay text.
void tst_GameDialogs::keyboardAndMarkup()
{
    QVERIFY(load("AddGameDialog {}"));
    // Keyboard navigation is switched on so that Tab moves focus between the dialog's buttons.
    m_kit->setKeyboardNavigation(true);
    QQuickItem *opener = itemByName(m_root, "opener");
    opener->forceActiveFocus(Qt::TabFocusReason);
    begin("");
    // On open, focus goes to the first button, choosePackageFile; a Tab moves it to
    // choosePackageFolder.
    QTRY_VERIFY(control("addGameDialog", "choosePackageFile")->hasActiveFocus());
    QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    QVERIFY(control("addGameDialog", "choosePackageFolder")->hasActiveFocus());
    // Both the name and the media carry markup; both labels use plain text, so the tags appear
    // literally.
    m_external->setProperty("preview", QVariantMap{{"gameId", "a"}, {"name", "<b>Bold</b>"}, {"media", "<i>x</i>"}});
    QCOMPARE(control("addGameDialog", "externalGameName")->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(control("addGameDialog", "externalGameName")->property("text").toString(), "<b>Bold</b>");
    QCOMPARE(control("addGameDialog", "externalGameDetail")->property("textFormat").toInt(), int(Qt::PlainText));
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog("addGameDialog")->property("visible").toBool());
    QTRY_VERIFY(opener->hasActiveFocus());
}

void tst_GameDialogs::directoryModes()
{
    QVERIFY(load("GameInstallDirectoryDialog {}"));
    QObject *d = dialog("gameInstallDirectoryDialog");
    // A stale error is planted to show that show() starts without it.
    m_packages->setProperty("gameDirectoryError", "Old refusal");
    // show(true) is the first-install mode, with its prompt and the "Continue installation"
    // button.
    QMetaObject::invokeMethod(d, "show", Q_ARG(QVariant, true));
    QTRY_VERIFY(d->property("opened").toBool());
    QVERIFY(control("gameInstallDirectoryDialog", "firstInstallPrompt")->isVisible());
    QQuickItem *first = control("gameInstallDirectoryDialog", "confirmFirstGameDirectory");
    QVERIFY(first);
    QCOMPARE(first->property("text").toString(), "Continue installation");
    QVERIFY(!control("gameInstallDirectoryDialog", "gameDirectoryError")->isVisible());
    QCOMPARE(control("gameInstallDirectoryDialog", "gameDirectoryPath")->property("text").toString(),
             m_folder.filePath("games"));
    QMetaObject::invokeMethod(d, "close");
    QTRY_VERIFY(!d->property("visible").toBool());
    // Any other argument, here undefined, opens the save mode: no prompt, and a "Save" button that
    // is disabled while the package manager is busy.
    QMetaObject::invokeMethod(d, "show", Q_ARG(QVariant, QVariant()));
    QTRY_VERIFY(d->property("opened").toBool());
    QVERIFY(!control("gameInstallDirectoryDialog", "firstInstallPrompt")->isVisible());
    QQuickItem *save = control("gameInstallDirectoryDialog", "confirmGameDirectory");
    QVERIFY(save);
    QCOMPARE(save->property("text").toString(), "Save");
    m_packages->setProperty("busy", true);
    QVERIFY(!save->isEnabled());
}

// A refusal stays open with the translated message, a pick clears it, Cancel stores nothing, and
// an accepted choice closes before `confirmed`.
void tst_GameDialogs::directoryConfirm()
{
    QVERIFY(QDir().mkpath(m_folder.filePath("elsewhere")));
    QVERIFY(load("GameInstallDirectoryDialog { property var seen: []\n"
                 "onConfirmed: seen = seen.concat([visible ? \"while open\" : \"closed\"]) }"));
    QObject *d = dialog("gameInstallDirectoryDialog");
    QMetaObject::invokeMethod(d, "show", Q_ARG(QVariant, false));
    QTRY_VERIFY(d->property("opened").toBool());
    m_packages->setProperty("refusal", "Choose an empty folder or this library's game installation directory");
    QMetaObject::invokeMethod(control("gameInstallDirectoryDialog", "confirmGameDirectory"), "clicked");
    QVERIFY(d->property("visible").toBool());
    QQuickItem *error = control("gameInstallDirectoryDialog", "gameDirectoryError");
    QVERIFY(error->isVisible());
    QCOMPARE(colorOf(error, "color"), themeColor(m_kit->singleton("Theme"), "danger"));
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    QVERIFY(error->property("text").toString() != m_packages->property("gameDirectoryError").toString());
    QVERIFY(m_kit->translations().setLocale("en"));
    FilePicker *folders = picker("gameInstallDirectoryDialog", "gameDirectoryPicker");
    QMetaObject::invokeMethod(control("gameInstallDirectoryDialog", "chooseGameDirectory"), "clicked");
    // The picker opens at the folder currently selected in the dialog, here the install directory
    // from init.
    QCOMPARE(folders->currentFolder(), QUrl::fromLocalFile(m_folder.filePath("games")));
    QVERIFY(respond(folders, m_folder.filePath("elsewhere")));
    QVERIFY(!error->isVisible());
    QCOMPARE(control("gameInstallDirectoryDialog", "gameDirectoryPath")->property("text").toString(),
             m_folder.filePath("elsewhere"));
    // Cancel stores nothing; the next show starts from the stored folder.
    QMetaObject::invokeMethod(control("gameInstallDirectoryDialog", "cancelGameDirectory"), "clicked");
    // Cancel closes without calling setGameInstallDirectory and without emitting confirmed.
    QTRY_VERIFY(!d->property("visible").toBool());
    QCOMPARE(m_packages->property("stored").toStringList(), QStringList());
    QCOMPARE(d->property("seen").toStringList(), QStringList());
    QMetaObject::invokeMethod(d, "show", Q_ARG(QVariant, false));
    QTRY_VERIFY(d->property("opened").toBool());
    // Reopening resets the selection to the stored directory, dropping the cancelled "elsewhere".
    QCOMPARE(d->property("selectedDirectory").toUrl(), QUrl::fromLocalFile(m_folder.filePath("games")));
    m_packages->setProperty("refusal", "");
    QMetaObject::invokeMethod(control("gameInstallDirectoryDialog", "confirmGameDirectory"), "clicked");
    QTRY_VERIFY(!d->property("visible").toBool());
    QCOMPARE(d->property("seen").toStringList(), QStringList{"closed"});
    QCOMPARE(m_packages->property("stored").toStringList(), QStringList{QUrl::fromLocalFile(m_folder.filePath("games")).toString()});
}

// The shell owns one add-game dialog, made on its first use (the "add-game" page request) and
// kept; its package signals are safe while no install dialog exists.
void tst_GameDialogs::shellKeepsTheDialog()
{
    // The test's own kit is dropped so cleanup skips it. The shell fixture carries its own kit,
    // whose warnings are checked at the end.
    m_kit.reset();
    ShellFixture fixture;
    fixture.publish("externalContent", fakeExternal);
    QVERIFY(fixture.load());
    // The shell has no add-game dialog until something asks for one.
    QVERIFY(!fixture.shell()->property("addGameDialog").value<QObject *>());
    call(fixture.shell(), "showPage", {"add-game"});
    QObject *owned = fixture.shell()->property("addGameDialog").value<QObject *>();
    QVERIFY(owned);
    QCOMPARE(owned->objectName(), "addGameDialog");
    QTRY_VERIFY(owned->property("opened").toBool());
    // A plain page request gives no system, so selectedSystem stays empty.
    QCOMPARE(owned->property("selectedSystem").toString(), QString());
    QQuickItem *content = owned->property("contentItem").value<QQuickItem *>();
    // The package signals fire here with no install dialog present; the warning check at the end
    // shows this caused no errors.
    QMetaObject::invokeMethod(itemByName(content, "choosePackageFile"), "clicked");
    QTRY_VERIFY(!owned->property("visible").toBool());
    QMetaObject::invokeMethod(owned, "begin", Q_ARG(QVariant, "igspc"));
    QMetaObject::invokeMethod(itemByName(content, "choosePackageFolder"), "clicked");
    QTRY_VERIFY(!owned->property("visible").toBool());
    // The library page's and the systems page's add requests reach the same dialog, with their
    // system.
    QObject *library = findByName(fixture.shell(), "libraryBrowser");
    QVERIFY(library);
    // Emitting the library page's addRequested reopens the same dialog object with the given
    // system.
    QMetaObject::invokeMethod(library, "addRequested", Q_ARG(QString, "konami-viper"));
    QTRY_VERIFY(owned->property("opened").toBool());
    QCOMPARE(owned->property("selectedSystem").toString(), "konami-viper");
    QMetaObject::invokeMethod(owned, "close");
    QTRY_VERIFY(!owned->property("visible").toBool());
    call(fixture.shell(), "navigate", {"systems"});
    QObject *systems = nullptr;
    // The systems page exists only after navigation, so it is polled for.
    QTRY_VERIFY((systems = findByName(fixture.shell(), "systemsPage")));
    QMetaObject::invokeMethod(systems, "addRequested", Q_ARG(QString, "igspc"));
    QTRY_VERIFY(owned->property("opened").toBool());
    QCOMPARE(owned->property("selectedSystem").toString(), "igspc");
    QMetaObject::invokeMethod(owned, "close");
    QTRY_VERIFY(!owned->property("visible").toBool());
    // cleanup no longer sees a kit, so this fixture's warnings must be checked here.
    const QString warnings = fixture.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_GameDialogs::screenshot_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QSize>("window");
    // Six states in two variants give twelve rows: light English at 1040×680 and dark zh_CN at
    // 2560×1440.
    for (const char *state : {"empty", "checking", "refused", "identified", "first", "save"}) {
        QTest::newRow(qPrintable(QString("light-en-") + state)) << "Silver fox" << "en" << state << QSize(1040, 680);
        QTest::newRow(qPrintable(QString("dark-zh_CN-") + state)) << "Graphite" << "zh_CN" << state << QSize(2560, 1440);
    }
}

// The dialogs in their states, saved under <build>/screenshots/; the success icon is not part of
// these dialogs, so the checks are the danger line and the primary button's fill.
void tst_GameDialogs::screenshot()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QString, state);
    QFETCH(QSize, window);
    // Theme and locale are set before load, so the dialogs are created with them.
    m_kit->settings().setTheme(scheme);
    QVERIFY(m_kit->translations().setLocale(language));
    QVERIFY(load("AddGameDialog {}\nGameInstallDirectoryDialog {}", window));
    QObject *theme = m_kit->singleton("Theme");
    const char *name = state == "first" || state == "save" ? "gameInstallDirectoryDialog" : "addGameDialog";
    if (state == "first" || state == "save") {
        // A long path without spaces tests wrapping; the check below requires more than one line.
        m_packages->setProperty("gameInstallDirectoryUrl",
                                QUrl::fromLocalFile("/srv/games/a-very-long-folder-name-without-any-spaces-at-all-"
                                                    "0123456789-0123456789-0123456789-0123456789"));
        QMetaObject::invokeMethod(dialog(name), "show", Q_ARG(QVariant, state == "first"));
        QTRY_VERIFY(dialog(name)->property("opened").toBool());
        // The error is set after the dialog has opened, because show() clears it.
        m_packages->setProperty("gameDirectoryError", "Game installation directory is not writable");
    } else {
        begin("");
        m_external->setProperty("busy", state == "checking");
        m_external->setProperty("error", state == "refused" ? "Core could not identify this content" : "");
        if (state == "identified")
            m_external->setProperty("preview", QVariantMap{{"gameId", "igspc.rf5"}, {"name", "Raiden Fighters"},
                                                           {"media", "/games/raiden-fighters-program-rom-set.zip"}});
    }
    // A fixed pause lets the opening and layout settle before the window is grabbed.
    QTest::qWait(300);
    // Long names without spaces wrap rather than run out of the dialog.
    if (state == "first" || state == "save")
        QVERIFY(control(name, "gameDirectoryPath")->property("lineCount").toInt() > 1);
    const QImage image = m_kit->window()->grabWindow();
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    // The file name adds the data tag, for example gamedialogs-light-en-refused.png.
    QVERIFY(image.save(folder + "/gamedialogs-" + QString::fromLatin1(QTest::currentDataTag()) + ".png"));
    QQuickItem *danger = state == "refused" ? control(name, "externalStatus")
                         : state == "first" || state == "save" ? control(name, "gameDirectoryError") : nullptr;
    if (danger) {
        bool found = false;
        // Text is antialiased, so only some glyph pixels carry the exact danger colour. An 80×14
        // area from the label's top-left corner is searched for any exact match.
        for (int x = 0; x < 80 && !found; ++x) {
            for (int y = 0; y < 14 && !found; ++y)
                found = image.pixelColor(danger->mapToScene(QPointF(x, y)).toPoint()) == themeColor(theme, "danger");
        }
        QVERIFY(found);
    }
    if (state == "identified") {
        QQuickItem *confirm = control(name, "confirmExternalImport");
        // A pixel 4 px in from the confirm button's left edge, at half height, must be the accent
        // fill of the primary button.
        QCOMPARE(image.pixelColor(confirm->mapToScene(QPointF(4, confirm->height() / 2)).toPoint()),
                 themeColor(theme, "accent"));
    }
}

QTEST_MAIN(tst_GameDialogs)
#include "tst_gamedialogs.moc"
