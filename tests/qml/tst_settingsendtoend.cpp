// The settings pages in the real program, in process: the back end on temporary roots and the
// real main window on three offscreen screens. Choices made on the pages are stored (read back
// with sqlite3) and show again once the back end and the window are built anew on the same roots.
#include "backend.h"
#include "filepicker.h"
#include "kitfixture.h"
#include "mockcorefixture.h"
#include "shellfixture.h"
#include "singleinstance.h"
#include "settingstestsupport.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;

namespace {

// The list is a function-local static, so it exists before the message handler is installed and
// lasts the whole run; the test checks it at the very end.
QStringList &qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

QtMessageHandler previousHandler = nullptr;

// Only warnings and worse whose text names the program's own QML module path are kept, so messages
// about the test's inline page (under qrc:/settings-test/) are not counted; every message is still
// passed on to the handler that was installed before.
void collectQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("qrc:/qt/qml/Orvanel/")))
        qmlWarnings().append(message);
    previousHandler(type, context, message);
}

// The program as start-up builds it: back end, engine and main window.
struct Program {
    // If build() returns a value, the constructor stops there and leaves engine and window null;
    // the same happens if loading the main component yields no root object. The test's
    // QVERIFY(program.window) then fails instead of crashing on later calls. The back end is given
    // the main window before the window is shown.
    explicit Program(const QString &root)
        : instance(root + "/instance")
        , backend(startup::RunContext::fromArguments({QStringLiteral("orvanel")}), instance)
    {
        if (backend.build().has_value())
            return;
        engine = &backend.createEngine();
        engine->load(startup::Backend::mainComponentUrl());
        if (engine->rootObjects().isEmpty())
            return;
        backend.attachMainWindow(engine->rootObjects().constFirst());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
        if (window)
            window->show();
    }
    ~Program()
    {
        if (window)
            window->close();
    }

    // The search starts at the content item and then tries its parent, the window's root item, so
    // it also reaches items placed beside the content item. It dereferences window, so it needs a
    // fully built Program.
    QQuickItem *find(const QString &name) const
    {
        if (QQuickItem *found = itemByName(window->contentItem(), name))
            return found;
        return itemByName(window->contentItem()->parentItem(), name);
    }
    QObject *shell() const { return find(QStringLiteral("shell")); }
    // Reads a context property of the engine's root context as an object; the result is null when
    // the property is not set or is not an object.
    QObject *context(const char *name) const { return engine->rootContext()->contextProperty(QLatin1String(name)).value<QObject *>(); }
    // The QML text is compiled with the program's module imported, under its own URL. The
    // component is parented to the engine, so it lives as long as the engine does. The page is
    // pushed through the shell's pushPage with no initial properties and true, and the item
    // pushPage returns is handed back, or null.
    QQuickItem *push(const QByteArray &qml)
    {
        auto *component = new QQmlComponent(engine, engine);
        component->setData("import Orvanel\n" + qml, QUrl(QStringLiteral("qrc:/settings-test/Page.qml")));
        return call(shell(), "pushPage", {QVariant::fromValue<QObject *>(component), QVariantMap(), true}).value<QQuickItem *>();
    }

    // Declared before backend on purpose: members are built in declaration order, and the back
    // end's constructor takes this instance.
    SingleInstance instance;
    startup::Backend backend;
    QQmlApplicationEngine *engine = nullptr;
    QQuickWindow *window = nullptr;
};

// Stands in for the desktop portal. The picker's request hook reports success without contacting
// any portal, the picker is opened, and then a response is delivered with code 0, the portal's
// success code, and a uris list holding the folder's file URL. Returns false if the object is not
// a FilePicker or the response cannot be invoked.
bool answer(QObject *pickerObject, const QString &folder)
{
    auto *picker = qobject_cast<FilePicker *>(pickerObject);
    if (!picker)
        return false;
    picker->setPortalRequest([](const FilePicker &) { return true; });
    picker->open();
    const QVariantMap results{{"uris", QStringList{QUrl::fromLocalFile(folder).toString()}}};
    return QMetaObject::invokeMethod(picker, "portalResponse", Q_ARG(uint, 0), Q_ARG(QVariantMap, results));
}

} // namespace

class tst_SettingsEndToEnd : public QObject
{
    Q_OBJECT
public:
    // QTest calls this before the application object exists, so the platform variable set here
    // takes effect. The offscreen plugin reads its screen layout, three screens, from the named
    // file.
    static void initMain()
    {
        initKitTestMain();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVANEL_SOURCE_DIR "/tests/desktop/data/three-screens.json");
    }

private slots:
    void initTestCase();
    void choicesAreStoredAndReturn();
};

// QML types are registered once for the whole test. The handler is installed before any engine
// loads, so warnings from both program runs are collected.
void tst_SettingsEndToEnd::initTestCase()
{
    startup::Backend::registerQmlTypes();
    previousHandler = qInstallMessageHandler(collectQmlWarnings);
}

void tst_SettingsEndToEnd::choicesAreStoredAndReturn()
{
    QTemporaryDir folder;
    const QString root = folder.path();
    // These are the folders the pickers and the dialog choose later; feed is the release source
    // root set below.
    for (const char *name : {"feed", "shots", "games", "roms"})
        QDir(root).mkpath(QLatin1String(name));
    // Every root the program reads or writes points into the temporary folder. The environment
    // object lives to the end of the test, so both program runs see the same roots.
    const mocktest::MockEnvironment environment({{"ORVANEL_CONFIG_ROOT", QFile::encodeName(root + "/config")},
                                                 {"ORVANEL_STATE_ROOT", QFile::encodeName(root + "/state")},
                                                 {"ORVANEL_CACHE_ROOT", QFile::encodeName(root + "/cache")},
                                                 {"ORVANEL_LIBRARY_ROOT", QFile::encodeName(root + "/library")},
                                                 {"ORVANEL_CORE_DATA_ROOT", QFile::encodeName(root + "/cores")},
                                                 {"ORVANEL_RELEASE_SOURCE", QFile::encodeName(root + "/feed")}});
    // Kept outside the first scope so the chosen display id can be compared with the database and
    // with the second run.
    QString lastDisplay;
    {
        // The program is destroyed at the end of this block, before the database is read below.
        Program program(root);
        QVERIFY(program.window);
        QObject *shell = program.shell();

        // The interface settings.
        call(shell, "navigate", {QStringLiteral("settings")});
        QTRY_VERIFY(program.find(QStringLiteral("openFrontendSettings")));
        QMetaObject::invokeMethod(program.find(QStringLiteral("openFrontendSettings")), "clicked");
        QTRY_VERIFY(program.find(QStringLiteral("settingInput:interface.closeAction")));
        // Index 2 of the close action is stored as "quit", index 1 of the theme as "Graphite", and
        // index 2 of the language as "chinese-simplified", as the checks after this block show.
        QMetaObject::invokeMethod(program.find(QStringLiteral("settingInput:interface.closeAction")), "activated", Q_ARG(int, 2));
        QTRY_VERIFY(program.find(QStringLiteral("settingInput:interface.theme")));
        QMetaObject::invokeMethod(program.find(QStringLiteral("settingInput:interface.theme")), "activated", Q_ARG(int, 1));
        QTRY_VERIFY(program.find(QStringLiteral("settingInput:general.language")));
        QMetaObject::invokeMethod(program.find(QStringLiteral("settingInput:general.language")), "activated", Q_ARG(int, 2));
        // The offscreen layout has three screens, so the model should offer at least three
        // options; the last one is picked, and its id must have the linux: prefix.
        QQuickItem *display = program.find(QStringLiteral("startupDisplay0"));
        QVERIFY(display);
        const QVariantList options = plain(display->property("model")).toList();
        QVERIFY2(options.size() >= 3, qPrintable(QString::number(options.size())));
        lastDisplay = options.constLast().toMap().value(QStringLiteral("id")).toString();
        QVERIFY(lastDisplay.startsWith(QLatin1String("linux:")));
        QMetaObject::invokeMethod(display, "activated", Q_ARG(int, int(options.size() - 1)));
        // The theme choice reaches the settings model at once, before anything is stored or
        // reloaded.
        QCOMPARE(program.context("settingsModel")->property("theme").toString(), QStringLiteral("Graphite"));

        // The storage page: the screenshot folder and the game installation directory.
        call(shell, "goBack");
        QTRY_VERIFY(program.find(QStringLiteral("openStorage")));
        QMetaObject::invokeMethod(program.find(QStringLiteral("openStorage")), "clicked");
        // Waits until the page reports itself active, not only until it exists.
        QTRY_VERIFY(program.find(QStringLiteral("storagePage")) && program.find(QStringLiteral("storagePage"))->property("pageActive").toBool());
        QQuickItem *storage = program.find(QStringLiteral("storagePage"));
        QVERIFY(answer(findByName(storage, QStringLiteral("screenshotFolderPicker")), root + "/shots"));
        QTRY_VERIFY_WITH_TIMEOUT(program.find(QStringLiteral("openGameInstallDirectory"))
                                     && program.find(QStringLiteral("openGameInstallDirectory"))->isEnabled(), 30000);
        QMetaObject::invokeMethod(program.find(QStringLiteral("openGameInstallDirectory")), "clicked");
        QObject *dialog = findByName(program.window, QStringLiteral("gameInstallDirectoryDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The directory is set directly on the dialog. The confirm button is found through the
        // dialog's contentItem, because it is not in the window's item tree that find searches.
        dialog->setProperty("selectedDirectory", QUrl::fromLocalFile(root + "/games"));
        QVERIFY(QMetaObject::invokeMethod(itemByName(dialog->property("contentItem").value<QQuickItem *>(),
                                                     QStringLiteral("confirmGameDirectory")), "clicked"));
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // The global settings: a library root, and a value out of range that stores nothing.
        QQuickItem *general = program.push("SettingsPage { settingScope: \"global\" }");
        QVERIFY(general);
        // Switching the category builds the rows of that category, so the library picker and,
        // later, the speed row exist.
        program.context("settingsModel")->setProperty("currentCategory", QStringLiteral("Library"));
        QVERIFY(answer(findByName(general, QStringLiteral("libraryRootPicker")), root + "/roms"));
        QCOMPARE(program.context("gameFileStore")->property("rootCount").toInt(), 1);
        program.context("settingsModel")->setProperty("currentCategory", QStringLiteral("Emulation"));
        QQuickItem *speed = nullptr;
        QTRY_VERIFY((speed = itemByName(general, QStringLiteral("settingRow:emulation.speedLimit"))));
        // 999 lies outside the allowed range, so an error banner appears and no override is
        // stored; the check after this block confirms nothing was stored.
        QMetaObject::invokeMethod(speed, "valueEdited", Q_ARG(QVariant, 999));
        QQuickItem *banner = itemByName(general, QStringLiteral("settingsErrorBanner"));
        QTRY_VERIFY(banner->isVisible());
        // The interface is in Chinese now.
        QCOMPARE(childOfClass(banner, "QQuickText")->property("text").toString(), QStringLiteral("数值超出允许范围。"));
    }

    // Stored, as another program sees the database.
    const QJsonObject overrides = storedDocument(QStringLiteral("settings/global/")).value(QStringLiteral("overrides")).toObject();
    QCOMPARE(overrides.value(QStringLiteral("interface.theme")).toString(), QStringLiteral("Graphite"));
    QCOMPARE(overrides.value(QStringLiteral("general.language")).toString(), QStringLiteral("chinese-simplified"));
    QCOMPARE(overrides.value(QStringLiteral("interface.closeAction")).toString(), QStringLiteral("quit"));
    QCOMPARE(overrides.value(QStringLiteral("interface.captureDirectory")).toString(), root + "/shots");
    QVERIFY(!overrides.contains(QStringLiteral("emulation.speedLimit")));
    // The default window placement stored is the id of the last display chosen on the page.
    QCOMPARE(storedDocument(QStringLiteral("window-placement")).value(QStringLiteral("default")).toString(), lastDisplay);
    const QJsonArray roots = storedDocument(QStringLiteral("library/roots")).value(QStringLiteral("roots")).toArray();
    QCOMPARE(roots.size(), 1);
    QCOMPARE(roots.first().toObject().value(QStringLiteral("path")).toString(), root + "/roms");
    QCOMPARE(storedDocument(QStringLiteral("storage/game-installation")).value(QStringLiteral("directory")).toString(),
             root + "/games");

    // Built anew on the same roots, the pages show them again.
    {
        // A new back end and window on the same roots must read back everything stored by the
        // first run.
        Program program(root);
        QVERIFY(program.window);
        call(program.shell(), "navigate", {QStringLiteral("settings")});
        QTRY_VERIFY(program.find(QStringLiteral("openFrontendSettings")));
        QMetaObject::invokeMethod(program.find(QStringLiteral("openFrontendSettings")), "clicked");
        QTRY_VERIFY(program.find(QStringLiteral("settingInput:interface.theme")));
        // The indices read back are the ones chosen in the first run.
        QCOMPARE(program.find(QStringLiteral("settingInput:interface.theme"))->property("currentIndex").toInt(), 1);
        QCOMPARE(program.find(QStringLiteral("settingInput:general.language"))->property("currentIndex").toInt(), 2);
        QCOMPARE(program.find(QStringLiteral("settingInput:interface.closeAction"))->property("currentIndex").toInt(), 2);
        QCOMPARE(program.find(QStringLiteral("startupDisplay0"))->property("currentValue").toString(), lastDisplay);
        // The storage page is opened directly through the shell instead of through the settings
        // list.
        call(program.shell(), "showPage", {QStringLiteral("storage")});
        QTRY_VERIFY_WITH_TIMEOUT(program.find(QStringLiteral("storageScreenshotPath")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(program.find(QStringLiteral("storageScreenshotPath"))->property("text").toString(),
                                  root + "/shots", 30000);
        QCOMPARE(program.context("packageManager")->property("gameInstallDirectory").toString(), root + "/games");
        QCOMPARE(program.context("gameFileStore")->property("rootCount").toInt(), 1);
    }
    // Warnings from both runs are collected here and joined into the failure message.
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

// QTEST_MAIN creates the application and calls initMain before it does.
QTEST_MAIN(tst_SettingsEndToEnd)
#include "tst_settingsendtoend.moc"
