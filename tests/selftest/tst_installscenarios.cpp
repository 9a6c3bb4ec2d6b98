// The install dialog and game folder checks on a scripted window and a fake package manager: the
// provenance judgements, the add-on's hidden version and the empty online catalogue.
#include "gamedirectorycheck.h"
#include "installdialogcheck.h"
#include "scriptedwindow.h"
#include "selftestexit.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace orvanel::selftest;
using namespace selftesttest;

namespace {

// What the checks read of the package manager, the registry and the release feed.
class FakeManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy MEMBER busy)
    Q_PROPERTY(bool batchActive MEMBER batchActive)
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(QVariantMap preview MEMBER preview)
    Q_PROPERTY(QString pendingUnofficialConfirmation MEMBER pending)
    Q_PROPERTY(bool gameDirectoryConfirmed MEMBER confirmed)

public:
    // Records the directory the check chooses and always reports success; installDialog expects it
    // to be the registry's root as a local file URL.
    Q_INVOKABLE bool setGameInstallDirectory(const QUrl &directory)
    {
        gameDirectory = directory;
        return true;
    }
    // Every call is recorded, so the tests can count inspections; an empty URL, as when no package
    // was given, leaves an error the check reports as its first critical line.
    Q_INVOKABLE void inspect(const QUrl &file)
    {
        inspected << file;
        if (file.isEmpty())
            error = QStringLiteral("No package was chosen.");
    }

    bool busy = false;
    bool batchActive = false;
    bool confirmed = false;
    QString error;
    QVariantMap preview;
    QString pending;
    // Not properties: only the test reads these two.
    QUrl gameDirectory;
    QList<QUrl> inspected;
};

class FakeRegistry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList installed MEMBER installed)
    Q_PROPERTY(QString root MEMBER root)

public:
    QVariantList installed;
    // installDialog expects this root to come back as the game directory.
    QString root = QStringLiteral("/library");
};

class FakeFeed : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy MEMBER busy)
    Q_PROPERTY(QVariantList coreCatalog MEMBER coreCatalog)

public:
    bool busy = false;
    // Empty by default, the empty online catalogue the game folder check requires.
    QVariantList coreCatalog;
};

// The install dialog of a core: its provenance marks, version line and buttons. The install
// button adds a package to `registry` (a context property).
QByteArray installWindow(bool official, bool versionVisible, bool duplicateSelector)
{
    // official shows either the unverified warning or the official badge, never both;
    // versionVisible shows the version text; duplicateSelector adds a second choosePackage item.
    // The trailing installs counter goes up with each click on the confirm button, and the test
    // watches it.
    const QByteArray officialText = official ? "true" : "false";
    return "Item { id: dialog; objectName: \"installDialog\"; visible: false; width: 600; height: 400\n"
           "    function open() { visible = true }\n"
           "    function close() { visible = false }\n"
           "    Item { objectName: \"unverifiedCoreWarning\"; width: 10; height: 10; visible: !" + officialText + " }\n"
           "    Item { objectName: \"officialPackageBadge\"; width: 10; height: 10; visible: " + officialText + " }\n"
           "    Text { objectName: \"installPackageVersion\"; text: \"0.1.3\"; visible: "
           + (versionVisible ? "true" : "false") + " }\n"
           + (duplicateSelector ? "    Item { objectName: \"choosePackage\" }\n" : "")
           + "    MouseArea { objectName: \"confirmPackageInstall\"; y: 50; width: 100; height: 30;"
             " onClicked: installs++ }\n"
             "    MouseArea { objectName: \"closeCompletedInstallation\"; y: 100; width: 100; height: 30;"
             " onClicked: dialog.close() }\n"
             "}\n"
             "property int installs: 0\n";
}

} // namespace

class tst_InstallScenarios : public QObject
{
    Q_OBJECT

private slots:
    void installDialog_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("publisher");
        QTest::addColumn<QByteArray>("window");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("critical");

        // A core package with the official flag; the rows below vary the publisher status, the
        // window and the flags.
        const QStringList official{"orvanel", "--install-dialog-check", "--install-dialog-core", "/fixtures/core.zip",
                                   "--install-dialog-official"};
        QTest::newRow("an official core installs") << official << "official" << installWindow(true, true, false) << 0
                                                   << QStringList();
        QTest::newRow("an official run on an unsigned file")
            << official << "unofficial" << installWindow(false, true, false) << 8
            << QStringList{"Install dialog: local package provenance"};
        // Without --install-dialog-core the inspected URL is empty, so the fake's error comes
        // first, then the provenance failure.
        QTest::newRow("no package given")
            << QStringList{"orvanel", "--install-dialog-check", "--install-dialog-official"} << "official"
            << installWindow(true, true, false) << 8
            << QStringList{"No package was chosen.", "Install dialog: local package provenance"};
        QTest::newRow("a second package selector")
            << official << "official" << installWindow(true, true, true) << 8
            << QStringList{"Install dialog: provenance UI or duplicate selector"};
        QTest::newRow("an add-on showing a version")
            << (QStringList(official) << "--install-dialog-addon") << "official" << installWindow(true, true, false) << 8
            << QStringList{"Install dialog: package version presentation"};
    }

    void installDialog()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, publisher);
        QFETCH(QByteArray, window);
        QFETCH(int, code);
        QFETCH(QStringList, critical);
        ScriptedWindow scripted(window);
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        FakeManager manager;
        // The publisher status the check reads from the manager's preview.
        manager.preview = {{QStringLiteral("publisherStatus"), publisher}};
        FakeRegistry registry;
        FakeFeed feed;
        Run run;
        MessageLog log;
        // The fourth service is left null in every test here.
        InstallDialogCheck check({arguments, scripted.window(), {}}, {&manager, &registry, &feed, nullptr}, run.exit);
        // After each tick, once the confirm button has been clicked, one installed entry with a
        // core id is added to the registry; the isEmpty guard adds it only once. Twenty ticks
        // bound a check that never ends.
        for (int i = 0; i < 20 && !run.exit.finished(); ++i) {
            check.tick();
            if (scripted.window()->property("installs").toInt() > 0 && registry.installed.isEmpty())
                registry.installed << QVariantMap{{QStringLiteral("id"), QStringLiteral("core.orvanel.viper")}};
        }
        QCOMPARE(run.codes, QList<int>{code});
        QCOMPARE(log.lines(QStringLiteral("critical")), critical);
        // Every row, failing ones included, sets the game directory to the registry root.
        QCOMPARE(manager.gameDirectory, QUrl::fromLocalFile(QStringLiteral("/library")));
        // Each row inspects exactly one package.
        QCOMPARE(manager.inspected.size(), 1);
        // Only the passing row checks the inspected file and the info line.
        if (code == 0) {
            QCOMPARE(manager.inspected.first(), QUrl::fromLocalFile(QStringLiteral("/fixtures/core.zip")));
            QVERIFY(log.lines(QStringLiteral("info")).contains(
                QStringLiteral("Offline executable package installation PASS: official signature")));
        }
    }

    // One entry in the registry before the first tick fails the check at once; no arguments and no
    // feed are needed to reach that.
    void installDialogNeedsAnEmptyLibrary()
    {
        ScriptedWindow scripted(installWindow(true, true, false));
        FakeManager manager;
        FakeRegistry registry;
        registry.installed << QVariantMap();
        Run run;
        MessageLog log;
        InstallDialogCheck check({{}, scripted.window(), {}}, {&manager, &registry, nullptr, nullptr}, run.exit);
        check.tick();
        QCOMPARE(run.codes, QList<int>{8});
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{"Install dialog: isolated empty library required"});
    }

    // A busy manager holds the check: ten ticks leave it at state 2 with no exit code.
    void installDialogWaitsWhileBusy()
    {
        ScriptedWindow scripted(installWindow(true, true, false));
        FakeManager manager;
        manager.busy = true;
        FakeRegistry registry;
        FakeFeed feed;
        Run run;
        InstallDialogCheck check({{"orvanel", "--install-dialog-core", "/core.zip"}, scripted.window(), {}},
                                 {&manager, &registry, &feed, nullptr}, run.exit);
        for (int i = 0; i < 10; ++i)
            check.tick();
        QCOMPARE(check.state(), 2);
        QVERIFY(run.codes.isEmpty());
    }

    // Each row breaks one precondition of the start: the first has a real folder but a non-empty
    // catalogue, the second an empty catalogue but a path that does not exist.
    void gameDirectoryStart_data()
    {
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<bool>("target");
        QTest::addColumn<QString>("critical");

        QTest::newRow("a non-empty online catalogue") << true << true << "Game directory UI: empty online catalog contains placeholders";
        QTest::newRow("a target that is no folder") << false << false
                                                    << "Game directory UI: isolated empty state and existing target required";
    }

    void gameDirectoryStart()
    {
        QFETCH(bool, catalogue);
        QFETCH(bool, target);
        QFETCH(QString, critical);
        // QTemporaryDir creates the folder and removes it when the test ends.
        QTemporaryDir folder;
        ScriptedWindow scripted("");
        FakeManager manager;
        FakeRegistry registry;
        FakeFeed feed;
        if (catalogue)
            feed.coreCatalog << QVariantMap{{QStringLiteral("id"), QStringLiteral("core.orvanel.igspc")}};
        // The missing path lies inside the temporary folder, which is fresh, so it cannot exist.
        const QString path = target ? folder.path() : folder.filePath(QStringLiteral("missing"));
        Run run;
        MessageLog log;
        GameDirectoryCheck check({{"orvanel", "--game-directory-target", path}, scripted.window(), {}},
                                 {&manager, &registry, &feed, nullptr}, run.exit);
        check.tick();
        QCOMPARE(run.codes, QList<int>{8});
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{critical});
        // A failing start inspects nothing.
        QVERIFY(manager.inspected.isEmpty());
    }

    // The first tick inspects the package; the second reads the preview, whose kind core is no
    // game, and fails.
    void gameDirectoryRefusesAFixtureThatIsNoGame()
    {
        QTemporaryDir folder;
        ScriptedWindow scripted("");
        FakeManager manager;
        manager.preview = {{QStringLiteral("kind"), QStringLiteral("core")}};
        FakeRegistry registry;
        FakeFeed feed;
        Run run;
        MessageLog log;
        GameDirectoryCheck check({{"orvanel", "--game-directory-package", "/game.zip", "--game-directory-target", folder.path()},
                                  scripted.window(), {}},
                                 {&manager, &registry, &feed, nullptr}, run.exit);
        check.tick();
        QCOMPARE(manager.inspected, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/game.zip"))});
        check.tick();
        QCOMPARE(run.codes, QList<int>{8});
        QCOMPARE(log.lines(QStringLiteral("critical")), QStringList{"Game directory UI: fixture inspection"});
    }

private:
    // codes is declared before exit so it is built first; the callback appends to the codes of the
    // Run it was built in.
    struct Run {
        QList<int> codes;
        SelfTestExit exit{[this](int code) { codes << code; }};
    };
};

QTEST_MAIN(tst_InstallScenarios)
#include "tst_installscenarios.moc"
