// The add-game and game installation directory dialogs over the real back ends: external content
// on a temporary library with the mock core installed as the system's core, and the package
// manager's own refusals of a game installation directory. The pickers answer through their
// portal seam.
#include "filepicker.h"
#include "kitfixture.h"
#include "mockcorepackage.h"

#include "packages/externalcontent.h"
#include "packages/manager.h"
#include "packages/registry.h"
#include "storage/frontenddocumentstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using namespace orvanel::packages;
using orvanel::FilePicker;

namespace {

// Builds the identity JSON that init writes as mock-identity.json into the media folder. Only
// gameId and name vary; the other fields fix the external source, the igspc system, a media key
// and a core id.
QJsonObject identityOf(const QString &gameId, const QString &name)
{
    return QJsonObject{{"formatVersion", 1},       {"source", "external"},  {"systemId", "igspc"},
                       {"gameId", gameId},         {"nativeGameId", "ext"}, {"mediaKey", "rev-1"},
                       {"coreId", "orvanel.igspc"}, {"name", name}};
}

} // namespace

class tst_GameDialogBackends : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls a static initMain before it constructs the application object, so
    // initKitTestMain runs before any Qt application exists.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void addLocalGame();
    void refusedMedia();
    void directoryRefusals_data();
    void directoryRefusals();

private:
    // Resolves against the temporary work directory that init creates for each test, so it is only
    // meaningful between init and cleanup.
    QString path(const QString &relative) const { return m_work->filePath(relative); }
    QQuickItem *load(const QByteArray &dialog);
    // Searches by objectName under the loaded root, so it finds nothing before load has succeeded.
    QObject *dialog(const char *name) const { return findByName(m_root, name); }
    // A dialog's controls sit under its contentItem rather than under m_root, so the lookup goes
    // through that property. The result of dialog() is dereferenced unchecked, so dialogName must
    // name a loaded dialog.
    QQuickItem *control(const char *dialogName, const char *name) const
    {
        return itemByName(dialog(dialogName)->property("contentItem").value<QQuickItem *>(), name);
    }
    // Clicks the button that opens the picker, then answers the picker with a folder.
    bool pick(const char *dialogName, const char *pickerName, const char *button, const QString &folder)
    {
        // Returns false when the named picker is not found under the dialog, so callers can
        // QVERIFY the whole pick.
        auto *picker = qobject_cast<FilePicker *>(findByName(dialog(dialogName), pickerName));
        if (!picker)
            return false;
        // Stubbing the portal request to report success means the button click below opens no real
        // chooser. The picker then just waits for portalResponse.
        picker->setPortalRequest([](const FilePicker &) { return true; });
        QMetaObject::invokeMethod(control(dialogName, button), "clicked");
        // The answer is built as the portal would send it: a "uris" list holding one file URL made
        // from the local folder path.
        const QVariantMap results{{"uris", QStringList{QUrl::fromLocalFile(folder).toString()}}};
        // Response code 0 is the portal's success code; the result is whether the invocation
        // reached the picker.
        return QMetaObject::invokeMethod(picker, "portalResponse", Q_ARG(uint, 0), Q_ARG(QVariantMap, results));
    }
    QString text(const char *dialogName, const char *name) const
    {
        return control(dialogName, name)->property("text").toString();
    }

    // Fresh for every test, because init replaces it; the config root, library, media and runtime
    // files all live under it.
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<mocktest::MockEnvironment> m_environment;
    std::unique_ptr<mockpackage::PlacedLibrary> m_library;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<ExternalContent> m_content;
    std::unique_ptr<Manager> m_manager;
    std::unique_ptr<KitFixture> m_kit;
    // Not owned here: it points into the object tree that m_kit creates, and cleanup nulls it once
    // the kit is gone.
    QQuickItem *m_root = nullptr;
};

void tst_GameDialogBackends::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    // The config root and XDG_RUNTIME_DIR are given the work directory, so FrontendDocumentStore
    // reads and writes under this test's temporary tree.
    m_environment = std::make_unique<mocktest::MockEnvironment>(std::initializer_list<std::pair<const char *, QByteArray>>{
        {"ORVANEL_CONFIG_ROOT", QFile::encodeName(path("config"))}, {"XDG_RUNTIME_DIR", QFile::encodeName(m_work->path())}});
    m_library = std::make_unique<mockpackage::PlacedLibrary>(path("library"));
    // The mock core package is placed in the library folder before the Registry is created over
    // the same folder.
    m_library->place(mockpackage::mockCorePackage());
    m_registry = std::make_unique<Registry>(path("library"));
    // ExternalContent and Manager both take the registry pointer, so cleanup destroys them before
    // the registry.
    m_content = std::make_unique<ExternalContent>(m_registry.get());
    m_manager = std::make_unique<Manager>(m_registry.get());
    m_kit = std::make_unique<KitFixture>();
    QQmlContext *context = m_kit->engine().rootContext();
    // These context property names are the ones the dialog QML refers to, and they are set before
    // any load so that its bindings resolve.
    context->setContextProperty("externalContent", m_content.get());
    context->setContextProperty("packageManager", m_manager.get());
    // The name carries markup on purpose: addLocalGame checks that it reaches the dialog as
    // literal text.
    QVERIFY(testkit::writeFile(path("media/ext/mock-identity.json"),
                               testkit::compact(identityOf("igspc.ext", "<img src=\"http://127.0.0.1:9/x.png\">Ext"))));
}

void tst_GameDialogBackends::cleanup()
{
    if (m_kit) {
        // Warnings are collected before the kit is destroyed. They are verified only after the
        // reset, so a failing QVERIFY still leaves the QML torn down.
        const QString warnings = m_kit->unexpectedWarnings();
        m_kit.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_root = nullptr;
    // A check started by a test may still be running. Waiting for it to finish keeps
    // ExternalContent from being destroyed mid-check.
    QTRY_VERIFY(!m_content->busy());
    // Teardown runs in the reverse order of init: the users of the registry go first, then the
    // registry, then the placed library.
    m_content.reset();
    m_manager.reset();
    m_registry.reset();
    m_library.reset();
    // The environment and the work directory are released only after the mock environment reports
    // allGone.
    QTRY_VERIFY(m_environment->allGone());
    m_environment.reset();
    m_work.reset();
}

QQuickItem *tst_GameDialogBackends::load(const QByteArray &dialogQml)
{
    // Wraps the dialog QML in a themed Rectangle. The same size is then also set on the root item
    // directly, so the dialogs lay out at 1040×680.
    m_root = qobject_cast<QQuickItem *>(m_kit->create(
        "import QtQuick\nimport Orvanel\nRectangle { anchors.fill: parent; color: Theme.window\n" + dialogQml + "\n}",
        QSize(1040, 680)));
    if (m_root)
        m_root->setSize(QSize(1040, 680));
    return m_root;
}

// A game folder picked for "igspc" is identified by the installed core and registered; asked
// again, the same folder reads as already in the library.
void tst_GameDialogBackends::addLocalGame()
{
    QVERIFY(load("AddGameDialog {}"));
    QObject *add = dialog("addGameDialog");
    // Passing "igspc" preselects the system, so the folder pick below is checked for that system
    // with no system picker involved.
    QMetaObject::invokeMethod(add, "begin", Q_ARG(QVariant, "igspc"));
    QTRY_VERIFY(add->property("opened").toBool());
    QVERIFY(pick("addGameDialog", "mediaFolder", "chooseExternalFolder", path("media/ext")));
    // The check runs asynchronously. Busy is already true right after the pick, so the next lines
    // observe the dialog mid-check.
    QVERIFY(m_content->busy());
    QCOMPARE(text("addGameDialog", "externalStatus"), "Checking game media…");
    // While the check runs, the local file and package buttons are disabled along with it.
    QVERIFY(!control("addGameDialog", "chooseExternalFile")->isEnabled());
    QVERIFY(!control("addGameDialog", "choosePackageFile")->isEnabled());
    // Identification by the core may take a while, hence the 30-second ceiling instead of QTRY's
    // default.
    QTRY_VERIFY_WITH_TIMEOUT(!m_content->busy(), 30000);
    QCOMPARE(m_content->error(), QString());
    // The name is shown as the core gave it: text, never a picture to fetch.
    QCOMPARE(text("addGameDialog", "externalGameName"), "<img src=\"http://127.0.0.1:9/x.png\">Ext");
    QCOMPARE(control("addGameDialog", "externalGameName")->property("textFormat").toInt(), int(Qt::PlainText));
    // A folder has no single media file, so the detail line shows the picked folder's path.
    QCOMPARE(text("addGameDialog", "externalGameDetail"), path("media/ext"));
    QVERIFY(!control("addGameDialog", "externalStatus")->isVisible());
    QQuickItem *confirm = control("addGameDialog", "confirmExternalImport");
    QVERIFY(confirm->isVisible() && confirm->isEnabled());
    // Confirming closes the dialog first; registration may still be running, so busy is awaited
    // again before the result is read.
    QMetaObject::invokeMethod(confirm, "clicked");
    QTRY_VERIFY(!add->property("visible").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!m_content->busy(), 30000);
    QCOMPARE(m_content->error(), QString());
    // The game is registered under the gameId from the identity file written in init.
    QVERIFY(m_content->registeredGames().contains("igspc.ext"));

    QMetaObject::invokeMethod(add, "begin", Q_ARG(QVariant, "igspc"));
    QTRY_VERIFY(add->property("opened").toBool());
    // A new begin clears the earlier preview, so the name row is hidden until the next check
    // completes.
    QVERIFY(!control("addGameDialog", "externalGameName")->isVisible());
    QVERIFY(pick("addGameDialog", "mediaFolder", "chooseExternalFolder", path("media/ext")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_content->busy(), 30000);
    // The same folder checked again is recognised as registered. Confirm stays visible but
    // disabled, so the game cannot be added twice.
    QCOMPARE(text("addGameDialog", "externalGameDetail"), "Already in library");
    QVERIFY(confirm->isVisible());
    QVERIFY(!confirm->isEnabled());
    QMetaObject::invokeMethod(add, "close");
    QTRY_VERIFY(!add->property("visible").toBool());
}

// The back end's immediate refusals reach the status line in the danger colour; the dialog stays.
void tst_GameDialogBackends::refusedMedia()
{
    QVERIFY(load("AddGameDialog {}"));
    QObject *add = dialog("addGameDialog");
    // The folder's identity names igspc, but the check is asked for another system. Busy stays
    // false right after the pick, so the refusal is immediate.
    QMetaObject::invokeMethod(add, "begin", Q_ARG(QVariant, "konami-viper"));
    QTRY_VERIFY(add->property("opened").toBool());
    QVERIFY(pick("addGameDialog", "mediaFolder", "chooseExternalFolder", path("media/ext")));
    QVERIFY(!m_content->busy());
    QQuickItem *status = control("addGameDialog", "externalStatus");
    QVERIFY(status->isVisible());
    // The status line shows the back end's error string verbatim, and the next line requires that
    // string to be non-empty.
    QCOMPARE(status->property("text").toString(), m_content->error());
    QVERIFY(!m_content->error().isEmpty());
    QCOMPARE(colorOf(status, "color"), themeColor(m_kit->singleton("Theme"), "danger"));
    QVERIFY(add->property("visible").toBool());
    // The next begin starts clean.
    QMetaObject::invokeMethod(add, "close");
    QTRY_VERIFY(!add->property("visible").toBool());
    // begin clears the last error, so the status line is hidden again on reopening.
    QMetaObject::invokeMethod(add, "begin", Q_ARG(QVariant, "igspc"));
    QTRY_VERIFY(add->property("opened").toBool());
    QVERIFY(!status->isVisible());
    QMetaObject::invokeMethod(add, "close");
    QTRY_VERIFY(!add->property("visible").toBool());
}

void tst_GameDialogBackends::directoryRefusals_data()
{
    // "choice" names one of the folders the test body creates under the work directory; "error" is
    // the package manager's English message for it.
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("error");
    QTest::newRow("a link") << "link" << "Game installation directory must not be a symbolic link";
    QTest::newRow("a folder that is not empty") << "full"
                                                << "Choose an empty folder or this library's game installation directory";
}

// The package manager refuses the folder: the dialog stays open with its message, in Chinese too,
// and stores nothing; an empty folder picked next clears the message and is stored on Save.
void tst_GameDialogBackends::directoryRefusals()
{
    QFETCH(QString, choice);
    QFETCH(QString, error);
    // All three candidates are built in every row: an empty folder, a symbolic link to a real
    // folder, and a folder holding one file.
    QVERIFY(QDir().mkpath(path("empty")));
    QVERIFY(QDir().mkpath(path("target")));
    QVERIFY(QFile::link(path("target"), path("link")));
    QVERIFY(testkit::writeFile(path("full/readme.txt"), "x"));
    // The count of confirmed signals shows that no refused choice was confirmed and that the
    // accepted one was confirmed exactly once.
    QVERIFY(load("GameInstallDirectoryDialog { property int confirmations: 0; onConfirmed: confirmations++ }"));
    QObject *chooser = dialog("gameInstallDirectoryDialog");
    // show(true) opens the first-install mode, whose accept button is confirmFirstGameDirectory.
    QMetaObject::invokeMethod(chooser, "show", Q_ARG(QVariant, true));
    QTRY_VERIFY(chooser->property("opened").toBool());
    QCOMPARE(text("gameInstallDirectoryDialog", "gameDirectoryPath"), m_manager->gameInstallDirectory());

    QVERIFY(pick("gameInstallDirectoryDialog", "gameDirectoryPicker", "chooseGameDirectory", path(choice)));
    QCOMPARE(text("gameInstallDirectoryDialog", "gameDirectoryPath"), path(choice));
    // The refusal is synchronous: right after the click the dialog is still visible and the
    // manager holds the message.
    QMetaObject::invokeMethod(control("gameInstallDirectoryDialog", "confirmFirstGameDirectory"), "clicked");
    QVERIFY(chooser->property("visible").toBool());
    QCOMPARE(m_manager->gameDirectoryError(), error);
    QQuickItem *line = control("gameInstallDirectoryDialog", "gameDirectoryError");
    QVERIFY(line->isVisible());
    QCOMPARE(line->property("text").toString(), error);
    // The line's text changes with the locale, so the message is translated when it is shown.
    // English is restored so the comparisons below still hold.
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    const QString chinese = line->property("text").toString();
    QVERIFY2(chinese != error && !chinese.isEmpty(), qPrintable(chinese));
    QVERIFY(m_kit->translations().setLocale("en"));
    // The refusal wrote nothing to the store under the config root that init set.
    QVERIFY(FrontendDocumentStore().read("storage/game-installation").isEmpty());
    QCOMPARE(chooser->property("confirmations").toInt(), 0);

    QVERIFY(pick("gameInstallDirectoryDialog", "gameDirectoryPicker", "chooseGameDirectory", path("empty")));
    // Picking a new folder clears the refusal line before anything is confirmed.
    QVERIFY(!line->isVisible());
    QMetaObject::invokeMethod(control("gameInstallDirectoryDialog", "confirmFirstGameDirectory"), "clicked");
    QTRY_VERIFY(!chooser->property("visible").toBool());
    QCOMPARE(chooser->property("confirmations").toInt(), 1);
    // The stored document records the accepted directory together with confirmed set to true.
    QCOMPARE(FrontendDocumentStore().read("storage/game-installation"),
             (QJsonObject{{"directory", path("empty")}, {"confirmed", true}}));
}

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(tst_GameDialogBackends)
#include "tst_gamedialogbackends.moc"
