// The self-test fixtures: scratch storage roots and the navigation-state document, launch
// evidence, the add-on resource file, the adjacent Viper core and its check, the Viper
// catalogues, the library, settings and overlay-stop fixtures.
#include "autovipercheck.h"
#include "scenariofixtures.h"
#include "scratchroots.h"
#include "scriptedwindow.h"
#include "selftestexit.h"
#include "specialfiles.h"
#include "addonresources.h"
#include "startupfixtures.h"

#include "coremanager.h"
#include "coreruntime.h"
#include "frontenddocumentstore.h"
#include "gamecoreclient.h"
#include "launchdiagnostics.h"
#include "mockcorefixture.h"
#include "reportmanager.h"
#include "settingsmodel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using namespace orvanel::selftest;
using namespace selftesttest;

namespace {

// The five storage-root variables. SavedEnvironment always saves them, and most tests unset them
// before calling ScratchRoots::create. Their order matches the `all` list that scratchRoots_data
// expects back from redirected().
const char *const kRootVariables[] = {"ORVANEL_CONFIG_ROOT", "ORVANEL_STATE_ROOT", "ORVANEL_CACHE_ROOT",
                                      "ORVANEL_LIBRARY_ROOT", "ORVANEL_CORE_DATA_ROOT"};

// Restores the storage root variables (and any other named ones) when the test function ends.
class SavedEnvironment
{
public:
    // The five root variables are always appended after any extra names, so
    // SavedEnvironment({"TMPDIR"}) saves six entries. A name given twice is saved twice with the
    // same value, and restoring it twice ends in the same state.
    explicit SavedEnvironment(QList<QByteArray> names = {})
    {
        for (const char *root : kRootVariables)
            names << root;
        // Whether a variable is set is recorded apart from its value because qgetenv gives an
        // empty array both for an unset variable and for one set to empty. The destructor needs
        // that difference to decide between unsetting and setting.
        for (const QByteArray &name : names)
            m_saved.append({name, qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData())});
    }
    // Each test declares SavedEnvironment first, so it is destroyed last, after the QTemporaryDir
    // objects declared below it. The variables go back to their old values only once the folders
    // they pointed into are gone.
    ~SavedEnvironment()
    {
        // std::as_const stops the range-for from detaching the list.
        for (const Saved &saved : std::as_const(m_saved)) {
            if (saved.set)
                qputenv(saved.name.constData(), saved.value);
            else
                qunsetenv(saved.name.constData());
        }
    }

private:
    // One saved variable: its name, whether it was set, and its former value. The value only
    // matters when set is true.
    struct Saved {
        QByteArray name;
        bool set;
        QByteArray value;
    };
    // Entries in the order they were captured, which is also the order of restoring.
    QList<Saved> m_saved;
};

// A core runtime of the "konami-viper" system that only reports catalogues it is handed.
class FakeViperRuntime : public CoreRuntime
{
public:
    // Only the system id carries a value, and refreshCatalog does nothing. Catalogues therefore
    // reach AutoViperCheck only when autoViperCheck emits catalogReceived itself.
    QString systemId() const override { return QStringLiteral("konami-viper"); }
    QString catalogErrorText() const override { return QString(); }
    void refreshCatalog() override {}
    // No diagnostics object is offered.
    QObject *launchDiagnostics() override { return nullptr; }
};

// Builds count Viper fixture entries numbered from 0. For example, games(35) gives ids
// konami-viper.game-0 to konami-viper.game-34, as fixtureGames shows for its numbering.
QVariantList games(int count)
{
    return numberedFixtureGames(QStringLiteral("konami-viper.game-%1"), QStringLiteral("Game %1"), count);
}

// Creates missing parent folders, writes all the bytes and returns false if opening fails or a
// short write happens. An empty permission set leaves the file as created. Any other set is
// applied after close, which adjacentViperCore uses to write a core with or without the execute
// bit.
bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    // The mkpath result is not checked; a folder that cannot be made shows up as open failing just
    // below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // An empty set counts as success without touching the permissions; otherwise the
    // setPermissions result decides.
    return permissions == QFileDevice::Permissions() || file.setPermissions(permissions);
}

// Runs the sqlite3 command-line tool on the database and returns the payload column of the
// documents row with the given key, with whitespace trimmed. If the tool is missing, fails or
// prints nothing, the result is an empty string, which parses to an empty JSON object and so fails
// the comparison in scratchRoots.
QString sqliteDocument(const QString &database, const QString &key)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"),
                  {database, QStringLiteral("SELECT payload FROM documents WHERE key='%1';").arg(key)});
    // Waits at most 10 seconds and ignores the result; on a timeout only the output read so far is
    // returned.
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

// Each slot saves the environment it changes with SavedEnvironment and puts its files in
// QTemporaryDir folders, so no data row or slot leaks variables or files into the next.
class tst_StartupFixtures : public QObject
{
    Q_OBJECT

private slots:
    // Columns: whether the caller had set the configuration root beforehand, whether the
    // navigation-state scenario is asked for, and the root variables expected to be redirected, in
    // order.
    void scratchRoots_data()
    {
        QTest::addColumn<bool>("callerConfig"); // the caller set the configuration root
        QTest::addColumn<bool>("navigationState");
        QTest::addColumn<QStringList>("redirected");
        const QStringList all{"ORVANEL_CONFIG_ROOT", "ORVANEL_STATE_ROOT", "ORVANEL_CACHE_ROOT", "ORVANEL_LIBRARY_ROOT",
                              "ORVANEL_CORE_DATA_ROOT"};
        // With nothing set, all five roots are redirected.
        QTest::newRow("nothing set: every root") << false << false << all;
        // A configuration root the caller set is kept, so only the four after it in the list
        // (all.mid(1)) are redirected.
        QTest::newRow("a root the caller set stays") << true << false << all.mid(1);
        // The navigation-state scenario redirects all five, even the configuration root the caller
        // had set.
        QTest::newRow("navigation state: fresh configuration and state whatever was set") << true << true << all;
    }

    // Unset roots point into one scratch folder, removed with the object; the navigation-state
    // scenario starts from its own library state.
    void scratchRoots()
    {
        QFETCH(bool, callerConfig);
        QFETCH(bool, navigationState);
        QFETCH(QStringList, redirected);
        // Declared before anything is unset, so the destructor puts back the variables as they
        // were before the test.
        SavedEnvironment saved;
        QTemporaryDir caller;
        // Starts from no roots at all, so only callerConfig decides whether a root is already set.
        for (const char *root : kRootVariables)
            qunsetenv(root);
        // The path is never created by the test. The last check proves ScratchRoots did not create
        // it either.
        const QByteArray userConfig = QFile::encodeName(caller.filePath(QStringLiteral("config")));
        if (callerConfig)
            qputenv("ORVANEL_CONFIG_ROOT", userConfig);

        // create returns null when it cannot set up its folder; QVERIFY ends the row there.
        std::unique_ptr<ScratchRoots> roots = ScratchRoots::create(navigationState);
        QVERIFY(roots);
        const QString folder = roots->path();
        QStringList names;
        // Each entry has the form NAME=value. The name is the text before the first '=' and the
        // value everything after it. The value must now be in the environment, and the trailing
        // '/' in the prefix check rules out a sibling folder whose name starts with the scratch
        // folder's name.
        for (const QString &entry : roots->redirected()) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            names << name;
            QCOMPARE(qEnvironmentVariable(name.toLatin1().constData()), entry.section(QLatin1Char('='), 1));
            QVERIFY(entry.section(QLatin1Char('='), 1).startsWith(folder + QLatin1Char('/')));
        }
        // QCOMPARE on lists also compares order, so the roots must be redirected in the order of
        // the data table.
        QCOMPARE(names, redirected);
        // Checked only in the row where the caller's root must survive; in the navigation row it
        // is replaced.
        if (callerConfig && !navigationState)
            QCOMPARE(qgetenv("ORVANEL_CONFIG_ROOT"), userConfig);

        // Only the navigation-state scenario puts a database under the scratch configuration root;
        // in the other rows none may exist.
        const QString database = QDir(folder).filePath(QStringLiteral("config/orvanel.db"));
        if (navigationState) {
            // Comparing parsed objects makes the check ignore whitespace and key order in the
            // stored payload.
            QCOMPARE(QJsonDocument::fromJson(sqliteDocument(database, QStringLiteral("library/state")).toUtf8()).object(),
                     QJsonDocument::fromJson(R"({"formatVersion":2,"lastSelectedGameId":"igspc.sd1-m112cn","games":{
                         "igspc.sd1-m112cn":{"lastPlayed":"2026-09-19T01:00:00Z"},
                         "igspc.rf5-m102cn":{"lastPlayed":"2026-09-18T01:00:00Z"}}})").object());
        } else {
            QVERIFY(!QFileInfo::exists(database));
        }
        MessageLog log;
        roots->log();
        // log() gives one info line per redirected variable: 5, 4 and 5 lines in the three rows.
        QCOMPARE(log.lines(QStringLiteral("info")).size(), redirected.size());
        // Destroying the roots object removes the whole scratch folder, which the next check
        // confirms.
        roots.reset();
        QVERIFY(!QFileInfo::exists(folder));
        // The caller's own configuration root was never written.
        QVERIFY(!QFileInfo::exists(QString::fromLocal8Bit(userConfig)));
    }

    void scratchRootsNeedAFolder_data()
    {
        // What TMPDIR will point at: a regular file, or a path where nothing exists.
        QTest::addColumn<QString>("temporary");
        QTest::newRow("the temporary folder is a file") << "file";
        QTest::newRow("the temporary folder is missing") << "missing";
    }

    // No scratch folder, no run: the caller's roots are never used instead, and neither are the
    // file system's root or the working folder.
    void scratchRootsNeedAFolder()
    {
        QFETCH(QString, temporary);
        // TMPDIR is saved as well, since this test points it elsewhere.
        SavedEnvironment saved({"TMPDIR"});
        for (const char *root : kRootVariables)
            qunsetenv(root);
        QTemporaryDir folder;
        // The path lies inside a real temporary folder. The "file" row writes a one-byte file
        // there, and the "missing" row leaves the path absent.
        const QString path = folder.filePath(temporary);
        if (temporary == QLatin1String("file"))
            QVERIFY(writeFile(path, "x"));
        qputenv("TMPDIR", QFile::encodeName(path));
        // QTest both hides and requires this critical message; the test fails if it is never
        // logged.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Cannot create the scratch storage roots"));
        const std::unique_ptr<ScratchRoots> roots = ScratchRoots::create(false);
        // If create wrongly succeeds, the failure text shows which folder was chosen.
        QVERIFY2(!roots, roots ? qPrintable(roots->path()) : "");
    }

    void callerSetEveryRoot_data()
    {
        // The Sharing value is stored as an int in the data table and cast back in the test.
        QTest::addColumn<int>("sharing");
        QTest::newRow("a run of its own") << int(ScratchRoots::Sharing::None);
        QTest::newRow("the recording diagnostics run") << int(ScratchRoots::Sharing::LeavesForNext);
        QTest::newRow("the restored-only diagnostics run") << int(ScratchRoots::Sharing::ReadsPrevious);
    }

    // With every root set by the caller a run needs no folder: it starts without a temporary
    // folder and beside another run that holds the shared diagnostics folder, and changes nothing.
    void callerSetEveryRoot()
    {
        QFETCH(int, sharing);
        // TMPDIR and XDG_CACHE_HOME are both changed here, so both are saved besides the roots.
        SavedEnvironment saved({"XDG_CACHE_HOME", "TMPDIR"});
        QTemporaryDir cache;
        // The cache home is a fresh temporary folder, as in the other diagnostics tests that start
        // a LeavesForNext run.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        for (const char *root : kRootVariables)
            qunsetenv(root);
        // This run holds the shared diagnostics folder for the whole test.
        // diagnosticsFolderOneRunAtATime shows that a ReadsPrevious run needing that folder would
        // be refused now.
        const std::unique_ptr<ScratchRoots> running = ScratchRoots::create(false, ScratchRoots::Sharing::LeavesForNext);
        QVERIFY(running);

        QTemporaryDir caller;
        // Every root is set to a path under the caller's folder; none of them is created.
        for (const char *root : kRootVariables)
            qputenv(root, QFile::encodeName(caller.filePath(QLatin1String(root))));
        const QString notAFolder = caller.filePath(QStringLiteral("file"));
        QVERIFY(writeFile(notAFolder, "x"));
        // TMPDIR now names a regular file, which scratchRootsNeedAFolder shows makes create fail
        // whenever it needs a folder.
        qputenv("TMPDIR", QFile::encodeName(notAFolder));
        const std::unique_ptr<ScratchRoots> roots = ScratchRoots::create(false, ScratchRoots::Sharing(sharing));
        QVERIFY(roots);
        // Nothing is redirected and there is no scratch path, in every sharing mode, even while
        // the other run holds the diagnostics folder.
        QCOMPARE(roots->redirected(), QStringList());
        QCOMPARE(roots->path(), QString());
        // All five roots keep the caller's values.
        for (const char *root : kRootVariables)
            QCOMPARE(qEnvironmentVariable(root), caller.filePath(QLatin1String(root)));
    }

    // The diagnostics pair: the run with "--diagnostics-restored-only" starts on the folder the
    // recording run left; a new recording run starts empty, and other runs never see it.
    void diagnosticsPairSharesItsFolder_data()
    {
        // first and second are the argument lists of two runs made one after the other. kept tells
        // whether a file written by the first run is still visible in the second run's state root.
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<bool>("kept");
        // Every row starts with a recording run, so the evidence file must survive the first reset
        // in all of them.
        const QStringList recording{"--diagnostics-smoke-test"};
        QTest::newRow("the restored-only run reads what the recording run left")
            << recording << QStringList{"--diagnostics-restored-only", "--diagnostics-smoke-test"} << true;
        QTest::newRow("a new recording run starts empty") << recording << recording << false;
        QTest::newRow("another scenario has a folder of its own") << recording << QStringList{"--notice-smoke-test"}
                                                                   << false;
        // The restored-only flag only counts together with the diagnostics smoke test; with the
        // notice test the run gets a fresh folder of its own.
        QTest::newRow("a lone restored-only flag changes nothing")
            << recording << QStringList{"--notice-smoke-test", "--diagnostics-restored-only"} << false;
    }

    void diagnosticsPairSharesItsFolder()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(bool, kept);
        SavedEnvironment saved({"XDG_CACHE_HOME"});
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        // The roots are unset before each start because the previous create left them set. With
        // every root set, create would redirect nothing, as callerSetEveryRoot shows. sharingFor
        // receives the full command line with the program name first.
        const auto startRun = [](const QStringList &arguments) {
            for (const char *root : kRootVariables)
                qunsetenv(root);
            return ScratchRoots::create(false, ScratchRoots::sharingFor(QStringList{"orvanel"} + arguments));
        };

        std::unique_ptr<ScratchRoots> recorded = startRun(first);
        QVERIFY(recorded);
        // The file goes under whichever state root the first run was given.
        const QString evidence = QDir(qEnvironmentVariable("ORVANEL_STATE_ROOT")).filePath(QStringLiteral("evidence"));
        QVERIFY(QDir().mkpath(QFileInfo(evidence).path()));
        QVERIFY(writeFile(evidence, "launch failure"));
        // Ending the recording run must leave its folder behind for the next run.
        recorded.reset();
        QVERIFY(QFileInfo::exists(evidence));

        std::unique_ptr<ScratchRoots> next = startRun(second);
        QVERIFY(next);
        // Read after the second create, so this is the second run's state root. It holds the file
        // only when the folder was passed on.
        const QString seen = QDir(qEnvironmentVariable("ORVANEL_STATE_ROOT")).filePath(QStringLiteral("evidence"));
        QCOMPARE(QFileInfo::exists(seen), kept);
    }

    // Two runs never share the diagnostics folder at once: the second is refused, and runs
    // again once the first has ended.
    void diagnosticsFolderOneRunAtATime()
    {
        SavedEnvironment saved({"XDG_CACHE_HOME"});
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        // The roots are cleared so that the first run asks for scratch roots.
        for (const char *root : kRootVariables)
            qunsetenv(root);
        std::unique_ptr<ScratchRoots> running = ScratchRoots::create(false, ScratchRoots::Sharing::LeavesForNext);
        QVERIFY(running);
        // Cleared again, since the first create set them; otherwise the second attempt would need
        // no folder and would succeed.
        for (const char *root : kRootVariables)
            qunsetenv(root);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("is in use by another run"));
        // The second run is refused while the first holds the folder, and the "in use" critical
        // message is required.
        QVERIFY(!ScratchRoots::create(false, ScratchRoots::Sharing::ReadsPrevious));
        running.reset();
        // Once the first run has ended, the same request succeeds. The returned object is a
        // temporary and gives the folder up again at once.
        QVERIFY(ScratchRoots::create(false, ScratchRoots::Sharing::ReadsPrevious));
    }

    // The report scenario's attempts on both clients' diagnostics, then fresh report sources; the
    // diagnostics scenario's failed worker start with its core diagnostic and log.
    void launchEvidence_data()
    {
        // options are added after the program name. igsGames and viperGames list the game ids that
        // must have a launch record afterwards.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("igsGames");
        QTest::addColumn<QStringList>("viperGames");
        QTest::newRow("reports") << QStringList{"--reports-smoke-test"} << QStringList{"igspc.pm2008-m203cn"}
                                 << QStringList{"konami-viper.boxingm"};
        QTest::newRow("diagnostics") << QStringList{"--diagnostics-smoke-test"} << QStringList{"igspc.pm2008-m203cn"}
                                     << QStringList();
        // Restored-only runs and ordinary runs seed nothing on either client.
        QTest::newRow("diagnostics, restored only") << QStringList{"--diagnostics-smoke-test", "--diagnostics-restored-only"}
                                                    << QStringList() << QStringList();
        QTest::newRow("an ordinary run") << QStringList() << QStringList() << QStringList();
    }

    void launchEvidence()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, igsGames);
        QFETCH(QStringList, viperGames);
        SavedEnvironment saved;
        QTemporaryDir state;
        // The state root points into a temporary folder, and SavedEnvironment restores it
        // afterwards.
        qputenv("ORVANEL_STATE_ROOT", QFile::encodeName(state.path()));
        LaunchDiagnostics igs;
        LaunchDiagnostics viper;
        ReportManager reports(nullptr, QString());
        // The seeding receives the whole command line with the program name first, as the
        // application would pass it.
        seedLaunchEvidence(QStringList{"orvanel"} + options, igs, viper, reports);

        const QString game = QStringLiteral("igspc.pm2008-m203cn");
        // Only one IGS id and one Viper id are checked: each has a record exactly when its row
        // lists it.
        QCOMPARE(!igs.record(game).isEmpty(), igsGames.contains(game));
        QCOMPARE(!viper.record(QStringLiteral("konami-viper.boxingm")).isEmpty(), !viperGames.isEmpty());
        if (options.contains(QStringLiteral("--reports-smoke-test"))) {
            // Both diagnostics objects must hold the same report-fixture fields for their own game
            // id.
            for (const auto &[diagnostics, id] : {std::pair{&igs, game}, std::pair{&viper, QStringLiteral("konami-viper.boxingm")}}) {
                const QVariantMap record = diagnostics->record(id);
                QCOMPARE(record.value("phase").toString(), QStringLiteral("game-run"));
                QCOMPARE(record.value("code").toString(), QStringLiteral("unclassified"));
                QCOMPARE(record.value("stderr").toString(), QStringLiteral("T18 fixture only; no game executed\n"));
                QVERIFY(!record.contains("coreSha256")); // "report-ui-fixture" names no file
            }
            // QTRY_VERIFY keeps processing events until the report work started by the seeding is
            // done. It polls for up to five seconds by default, so nothing is left running when
            // the objects are destroyed.
            QTRY_VERIFY(!reports.busy());
        } else if (!igsGames.isEmpty()) {
            const QVariantMap record = igs.record(game);
            QCOMPARE(record.value("outcome").toString(), QStringLiteral("failed"));
            QCOMPARE(record.value("phase").toString(), QStringLiteral("worker-start"));
            QCOMPARE(record.value("code").toString(), QStringLiteral("linux-userns-uid-map-denied"));
            // exitCode is compared as a 64-bit integer.
            QCOMPARE(record.value("exitCode").toLongLong(), 1);
            QCOMPARE(record.value("signal").toInt(), 0);
            QCOMPARE(record.value("log").toString(),
                     QStringLiteral("bwrap: setting up uid map: Permission denied\nfixture: no game executed\n"));
        }
    }

    // count -1 means readAddonResources returns no list at all. 0 means the file was read but
    // yielded no entries.
    void addonResources_data()
    {
        QTest::addColumn<QString>("kind"); // what stands at the path
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count"); // -1: refused
        // Six elements, of which only the two objects are kept, in order. The second has only an
        // id, so its path is empty.
        const QByteArray array = R"([{"id": "aot.one", "path": "/addons/one", "manifestDigest": "ab12", "unofficialConsent": true},
                                     7, "text", null, [], {"id": "aot.two"}])";
        QTest::newRow("objects in order; other elements skipped") << "file" << array << 2;
        QTest::newRow("missing") << "missing" << QByteArray() << -1;
        QTest::newRow("a folder") << "folder" << QByteArray() << -1;
        // makeNotAFile creates a named pipe here. Reading must refuse it without waiting for a
        // writer, or the test would hang.
        QTest::newRow("a FIFO, refused at once") << "fifo" << QByteArray() << -1;
        QByteArray exact = "[]";
        // Pads "[]" with spaces to exactly 1048576 bytes (2 + 1048574). The next row adds one
        // space, making 1048577 bytes, so the limit includes 1 MiB itself.
        exact.append(QByteArray(1048576 - exact.size(), ' '));
        QTest::newRow("exactly 1 MiB is read") << "file" << exact << 0;
        QTest::newRow("one byte more is refused") << "file" << exact + ' ' << -1;
        // This row and those below are files that can be read but whose content is not a usable
        // array. They give an empty list, while path problems give no list.
        QTest::newRow("not an array") << "file" << QByteArray(R"({"id": "aot.one"})") << 0;
        QTest::newRow("invalid UTF-8") << "file" << QByteArray("[{\"id\": \"\xff\xfe\"}]") << 0;
        // 100000 opening brackets followed by as many closing ones must yield an empty list
        // instead of breaking the read.
        QTest::newRow("nesting bomb") << "file" << QByteArray(100000, '[') + QByteArray(100000, ']') << 0;
        QTest::newRow("not JSON") << "file" << QByteArray("id=aot.one") << 0;
    }

    void addonResources()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("addons.json"));
        // Only "file" rows write content; "missing" leaves the path absent and other kinds are
        // made by makeNotAFile.
        if (kind == QLatin1String("file"))
            QVERIFY(writeFile(path, content));
        else if (kind != QLatin1String("missing"))
            QVERIFY(testkit::makeNotAFile(kind, path));

        const std::optional<QList<protocol::ServiceResource>> resources = readAddonResources(path);
        // A list is returned exactly for rows whose count is not -1.
        QCOMPARE(resources.has_value(), count >= 0);
        if (!resources)
            return;
        QCOMPARE(resources->size(), count);
        // Only the first row checks the fields. manifestDigest is read into manifest_sha256, path
        // into path_utf8, and every entry gets the AOT_ADDON kind.
        if (count == 2) {
            const protocol::ServiceResource &first = resources->at(0);
            QCOMPARE(first.id(), std::string("aot.one"));
            QCOMPARE(first.path_utf8(), std::string("/addons/one"));
            QCOMPARE(first.manifest_sha256(), std::string("ab12"));
            QCOMPARE(first.kind(), protocol::ServiceResource::AOT_ADDON);
            QCOMPARE(resources->at(1).id(), std::string("aot.two"));
            QCOMPARE(resources->at(1).path_utf8(), std::string());
        }
    }

    // code -1 means seedCoreFixtures returns nothing and the run goes on; otherwise it is the exit
    // code, 2 in every failing row here. games lists the Viper ids that the core manager must then
    // know.
    void coreFixtures_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("viperConfigured");
        QTest::addColumn<QString>("addonFile"); // "valid", "large" or empty (the variable unset)
        QTest::addColumn<int>("code");          // -1: the run goes on
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("games"); // Viper games the core manager then knows

        // The input core, package and state options whose values fixtureInputServices checks field
        // by field.
        const QStringList inputCore{"--input-core", "/cores/input", "--input-package", "/p", "--input-state", "/s"};
        const QStringList regional{"konami-viper.gticlub2", "konami-viper.gticlub2ea", "konami-viper.boxingm"};
        QTest::newRow("add-on resources of a configured Viper core")
            << QStringList{"--aot-backend-ui-check"} << true << "valid" << -1 << QString() << QStringList();
        // The large file is 1048577 bytes, one over the limit addonResources shows being refused.
        // It gets the same critical message as an unset variable.
        QTest::newRow("add-on file too large") << QStringList{"--aot-backend-ui-check"} << true << "large" << 2
                                               << "Missing isolated addon UI fixture" << QStringList();
        QTest::newRow("add-on file not named") << QStringList{"--aot-backend-ui-check"} << true << "" << 2
                                               << "Missing isolated addon UI fixture" << QStringList();
        // Without a Viper core the add-on file is not needed, and the run goes on with no message.
        QTest::newRow("no add-on file without a Viper core")
            << QStringList{"--aot-backend-ui-check"} << false << "" << -1 << QString() << QStringList();
        QTest::newRow("regional bindings without an input core")
            << QStringList{"--regional-bindings-ui-check"} << false << "" << 2
            << "Regional UI check requires an explicit test input service" << QStringList();
        QTest::newRow("regional bindings") << QStringList{"--regional-bindings-ui-check"} + inputCore << false << "" << -1
                                           << QString() << regional;
        QTest::newRow("position input without an input core")
            << QStringList{"--position-input-check"} << false << "" << 2
            << "Position UI check requires an explicit private input fixture" << QStringList();
        // The input summary check, even with a bare --input-core and no value, fails with the
        // position check's message.
        QTest::newRow("input summary without an input core")
            << QStringList{"--input-summary-check", "--input-core"} << false << "" << 2
            << "Position UI check requires an explicit private input fixture" << QStringList();
        QTest::newRow("position input") << QStringList{"--position-input-check"} + inputCore << false << "" << -1
                                        << QString() << QStringList{"konami-viper.p9112-japan"};
    }

    void coreFixtures()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, viperConfigured);
        QFETCH(QString, addonFile);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QStringList, games);
        SavedEnvironment saved({"ORVANEL_PROBE_ADDON_RESOURCES"});
        QTemporaryDir folder;
        // Configuration and state roots point into the temporary folder. SavedEnvironment saves
        // them along with the add-on variable.
        qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(folder.filePath("config")));
        qputenv("ORVANEL_STATE_ROOT", QFile::encodeName(folder.filePath("state")));
        // Unset first so that only rows naming a file set the variable.
        qunsetenv("ORVANEL_PROBE_ADDON_RESOURCES");
        if (!addonFile.isEmpty()) {
            const QString path = folder.filePath(QStringLiteral("addons.json"));
            QVERIFY(writeFile(path, addonFile == QLatin1String("large") ? QByteArray(1048577, ' ')
                                                                         : QByteArray(R"([{"id": "aot.one"}])")));
            qputenv("ORVANEL_PROBE_ADDON_RESOURCES", QFile::encodeName(path));
        }
        CoreManager cores;
        GameCoreClient viper;
        // An empty core path leaves this client without a Viper core, which the row without a
        // Viper core relies on.
        viper.configure(viperConfigured ? QStringLiteral("/cores/viper") : QString(), QStringLiteral("/p"),
                        QStringLiteral("/p"), QStringLiteral("/s"), true, QStringLiteral("konami-viper"));
        MessageLog log;
        // A return of nothing is expected for code -1, and that exit code otherwise.
        QCOMPARE(seedCoreFixtures(QStringList{"orvanel"} + options, viper, cores),
                 code < 0 ? std::nullopt : std::optional<int>(code));
        // The critical lines must be exactly the row's message, so a run that goes on must log no
        // critical line.
        QCOMPARE(log.lines(QStringLiteral("critical")), message.isEmpty() ? QStringList() : QStringList{message});
        for (const QString &game : games)
            QVERIFY2(cores.findGame(game), qPrintable(game));
        // In rows that seed no games, a regional id must stay unknown, showing no regional
        // catalogue was added.
        if (games.isEmpty())
            QVERIFY(!cores.findGame(QStringLiteral("konami-viper.gticlub2ea")));
    }

    // The input service the regional and position checks give the Viper games: providers off for
    // the regional one, on for the position ones (which win when both are given).
    void fixtureInputServices_data()
    {
        // expected tells whether a service is returned; providers is the flag it must carry.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("providers");
        const QStringList inputCore{"--input-core", "/cores/input", "--input-package", "/p", "--input-state", "/s"};
        QTest::newRow("regional bindings: providers off") << QStringList{"--regional-bindings-ui-check"} + inputCore
                                                          << true << false;
        QTest::newRow("position input: providers on") << QStringList{"--position-input-check"} + inputCore << true << true;
        QTest::newRow("input summary: providers on") << QStringList{"--input-summary-check"} + inputCore << true << true;
        // When both checks are asked for, the position set-up wins, so providers are on.
        QTest::newRow("regional and position: the position set-up")
            << QStringList{"--regional-bindings-ui-check", "--position-input-check"} + inputCore << true << true;
        // An input core with another scenario gives no service at all.
        QTest::newRow("another scenario keeps the IGS service") << QStringList{"--input-smoke-test"} + inputCore << false
                                                                << false;
        QTest::newRow("no input core") << QStringList{"--regional-bindings-ui-check"} << false << false;
    }

    void fixtureInputServices()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, expected);
        QFETCH(bool, providers);
        const std::optional<FixtureInputService> service = fixtureInputService(QStringList{"orvanel"} + options);
        QCOMPARE(service.has_value(), expected);
        if (expected) {
            // The whole struct is compared: core, package and state come from the --input-*
            // values, plus the providers flag.
            QCOMPARE(*service, (FixtureInputService{QStringLiteral("/cores/input"), QStringLiteral("/p"),
                                                    QStringLiteral("/s"), providers}));
        }
    }

    void adjacentViperCore_data()
    {
        // layout is one of "complete", "not executable", "no manifest" or "empty". viperState is
        // the value given to ORVANEL_VIPER_STATE. state is the expected state folder.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("layout"); // what lies beside the program
        QTest::addColumn<QString>("viperState");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("state"); // relative to the state root, or absolute
        const QStringList autoViper{"--auto-viper-smoke-test"};
        // With no state value given, the state folder is "viper-state" under the state root.
        QTest::newRow("core and package") << autoViper << "complete" << "" << true << "viper-state";
        QTest::newRow("the state folder of ORVANEL_VIPER_STATE") << autoViper << "complete" << "/viper/state" << true
                                                                 << "/viper/state";
        QTest::newRow("a core that is not executable") << autoViper << "not executable" << "" << false << "";
        QTest::newRow("no viper.json") << autoViper << "no manifest" << "" << false << "";
        QTest::newRow("nothing beside the program") << autoViper << "empty" << "" << false << "";
        // An explicit --viper-core turns discovery off even though a complete layout is present.
        QTest::newRow("a --viper-core value wins")
            << autoViper + QStringList{"--viper-core", "/cores/viper"} << "complete" << "" << false << "";
        QTest::newRow("--preview disables the discovery") << autoViper + QStringList{"--preview"} << "complete" << ""
                                                          << false << "";
        QTest::newRow("only for the automatic Viper test") << QStringList() << "complete" << "" << false << "";
    }

    void adjacentViperCore()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, layout);
        QFETCH(QString, viperState);
        QFETCH(bool, found);
        QFETCH(QString, state);
        SavedEnvironment saved({"ORVANEL_VIPER_STATE"});
        QTemporaryDir folder;
        // The state root lies inside the folder and is not created.
        qputenv("ORVANEL_STATE_ROOT", QFile::encodeName(folder.filePath("state")));
        qputenv("ORVANEL_VIPER_STATE", viperState.toUtf8());
        // The core must be named orvanel_viper_core and sit directly in the program folder passed
        // to adjacentViperCore.
        const QString program = folder.filePath(QStringLiteral("orvanel_viper_core"));
        if (layout != QLatin1String("empty")) {
            // The script always gets owner read and write, and the execute bit unless the row is
            // "not executable". package/viper.json is written unless the row is "no manifest", and
            // "empty" writes neither.
            QVERIFY(writeFile(program, "#!/bin/sh\n",
                              layout == QLatin1String("not executable")
                                  ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            if (layout != QLatin1String("no manifest"))
                QVERIFY(writeFile(folder.filePath(QStringLiteral("package/viper.json")), "{}"));
        }
        // The second argument is the folder the program is taken to run from.
        const std::optional<AdjacentViperCore> core = orvanel::selftest::adjacentViperCore(QStringList{"orvanel"} + options, folder.path());
        QCOMPARE(core.has_value(), found);
        if (!core)
            return;
        QCOMPARE(core->program, program);
        QCOMPARE(core->packageFolder, folder.filePath(QStringLiteral("package")));
        // An absolute expected state is used as it is; a relative one is joined to the state root.
        // For example, "viper-state" becomes <folder>/state/viper-state.
        QCOMPARE(core->stateFolder, QDir::isAbsolutePath(state) ? state : folder.filePath(QStringLiteral("state/") + state));
    }

    void autoViperCheck_data()
    {
        // games -1 means no catalogue is ever emitted, so only the watchdog can end the check.
        QTest::addColumn<int>("games"); // -1: no catalogue arrives
        QTest::addColumn<bool>("warnings");
        QTest::addColumn<int>("code");
        // 35 games with no warnings give exit code 0. QML warnings, 34 games or a missing
        // catalogue all give code 5.
        QTest::newRow("35 games pass") << 35 << false << 0;
        QTest::newRow("35 games after QML warnings") << 35 << true << 5;
        QTest::newRow("34 games fail") << 34 << false << 5;
        QTest::newRow("no catalogue: the watchdog") << -1 << false << 5;
    }

    // The count is logged when the catalogue arrives, the verdict follows a moment later.
    void autoViperCheck()
    {
        QFETCH(int, games);
        QFETCH(bool, warnings);
        QFETCH(int, code);
        FakeViperRuntime viper;
        QList<int> codes;
        // The exit callback only records codes, so the test can check that exactly one code is
        // given.
        SelfTestExit exit([&codes](int code) { codes << code; });
        AutoViperTimings timings;
        // A 30 ms settle time gives the verdict quickly. With no catalogue, the 50 ms watchdog
        // fires at once; otherwise the 10 s watchdog cannot fire before QTRY_COMPARE's default
        // five-second wait ends.
        timings.settleMs = 30;
        timings.watchdogMs = games < 0 ? 50 : 10000;
        // The lambda answers whether QML warnings were seen, taken from the row.
        AutoViperCheck check(&viper, [warnings] { return warnings; }, exit, nullptr, timings);
        MessageLog log;
        check.start();
        if (games >= 0) {
            // ::games names the namespace-level helper, since the local int games hides it.
            emit viper.catalogReceived(::games(games));
            // The count is logged as soon as the catalogue arrives, and no code has been given yet
            // because the verdict waits for the settle time.
            QCOMPARE(log.lines(QStringLiteral("info")), QStringList{QStringLiteral("Adjacent native Viper catalog %1").arg(games)});
            QCOMPARE(codes, QList<int>());
        }
        // Waits until the list holds exactly the expected code; a second or different code fails.
        QTRY_COMPARE(codes, QList<int>{code});
    }

    void fixtureGames()
    {
        // 36 entries are numbered 0 to 35; each map has an id, a title and region "JA".
        const QVariantList reflow =
            numberedFixtureGames(QStringLiteral("konami-viper.reflow-%1"), QStringLiteral("Reflow game %1"), 36);
        QCOMPARE(reflow.size(), 36);
        QCOMPARE(reflow.first().toMap(), (QVariantMap{{"id", "konami-viper.reflow-0"}, {"title", "Reflow game 0"},
                                                       {"region", "JA"}}));
        QCOMPARE(reflow.last().toMap().value("id").toString(), QStringLiteral("konami-viper.reflow-35"));
    }

    void screenshotLibraryFixture_data()
    {
        // options follow the capture-directory option, which every row gives. theme and size are
        // what the settings and the window must end with.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("size");
        // --screenshot-library-dark gives the "Graphite" theme; rows without it keep "Silver fox".
        QTest::newRow("folder, dark theme, a size no capture would take")
            << QStringList{"--screenshot-library-dark", "--screenshot-library-size", "900x600"} << "Graphite" << QSize(900, 600);
        // "900x600x1" splits into three parts, so the window keeps its 640x480.
        QTest::newRow("a size that does not split in two is not applied")
            << QStringList{"--screenshot-library-size", "900x600x1"} << "Silver fox" << QSize(640, 480);
        // "widex600" splits into two parts, and the part that is not a number becomes 0, giving
        // 0x600.
        QTest::newRow("a part that is no number gives 0")
            << QStringList{"--screenshot-library-size", "widex600"} << "Silver fox" << QSize(0, 600);
    }

    void screenshotLibraryFixture()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        SavedEnvironment saved;
        QTemporaryDir folder;
        // The configuration root points into the temporary folder, so SettingsModel works there.
        qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(folder.filePath("config")));
        const QString captures = folder.filePath(QStringLiteral("captures"));
        QVERIFY(QDir().mkpath(captures));
        SettingsModel settings;
        // The fixture reads and writes the size through the width and height properties, so a bare
        // QObject carrying them, starting at 640x480, is enough.
        QObject window;
        window.setProperty("width", 640);
        window.setProperty("height", 480);
        applyScreenshotLibraryFixture(QStringList{"orvanel", "--screenshot-library-directory", captures} + options,
                                      settings, &window);
        // The capture directory is applied in every row, whatever happens to the size.
        QCOMPARE(settings.captureDirectory(), captures);
        QCOMPARE(settings.theme(), theme);
        QCOMPARE(QSize(window.property("width").toInt(), window.property("height").toInt()), size);
    }

    void statisticsFixture()
    {
        SavedEnvironment saved;
        QTemporaryDir folder;
        // SettingsModel works under a temporary configuration root, which SavedEnvironment
        // restores afterwards.
        qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(folder.filePath("config")));
        SettingsModel settings;
        seedStatisticsFixture(settings);
        // The seeded statistics must read back as these four values.
        const QVariantMap statistics = settings.statistics();
        QCOMPARE(statistics.value("mode").toString(), QStringLiteral("Window title"));
        QCOMPARE(statistics.value("style").toString(), QStringLiteral("Panel"));
        QCOMPARE(statistics.value("corner").toString(), QStringLiteral("Top right"));
        QCOMPARE(statistics.value("size").toInt(), 16);
    }

    void overlayStopNeedsAGame_data()
    {
        // Empty strings are put into the variables as empty values, not left unset.
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("paused");
        QTest::newRow("nothing set") << "" << "";
        QTest::newRow("a game without the paused marker") << "igspc.pm2008-m203cn" << "";
        QTest::newRow("the paused marker without a game") << "" << "/tmp/paused";
    }

    // Without a core to run and without a game expected to start paused there is nothing to stop.
    void overlayStopNeedsAGame()
    {
        QFETCH(QString, game);
        QFETCH(QString, paused);
        SavedEnvironment saved({"ORVANEL_TEST_OVERLAY_CORE", "ORVANEL_TEST_OVERLAY_GAME", "ORVANEL_TEST_OVERLAY_PAUSED",
                                "ORVANEL_STOP_FIXTURE"});
        // No overlay core is named in any row.
        qunsetenv("ORVANEL_TEST_OVERLAY_CORE");
        qputenv("ORVANEL_TEST_OVERLAY_GAME", game.toUtf8());
        qputenv("ORVANEL_TEST_OVERLAY_PAUSED", paused.toUtf8());
        qunsetenv("ORVANEL_STOP_FIXTURE");
        GameCoreClient igs;
        GameCoreClient viper;
        OverlayStopFixture fixture;
        // The fixture returns exit code 1 when there is nothing to stop, and leaves
        // ORVANEL_STOP_FIXTURE empty.
        QCOMPARE(startOverlayStopFixture(igs, viper, fixture), std::optional<int>(1));
        QVERIFY(qEnvironmentVariableIsEmpty("ORVANEL_STOP_FIXTURE"));
    }

    // The test core starts in a temporary folder and inherits "ORVANEL_STOP_FIXTURE" "hang".
    void overlayStopStartsTheCore()
    {
        SavedEnvironment saved({"ORVANEL_TEST_OVERLAY_CORE", "ORVANEL_TEST_OVERLAY_GAME", "ORVANEL_TEST_OVERLAY_PAUSED",
                                "ORVANEL_STOP_FIXTURE"});
        QTemporaryDir folder;
        // The state root points into the temporary folder so the client's files land there.
        qputenv("ORVANEL_STATE_ROOT", QFile::encodeName(folder.filePath("state")));
        const QString record = folder.filePath(QStringLiteral("record.jsonl"));
        // The mock core writes its events, one JSON object per line, to record.jsonl and reports
        // the igspc system.
        mocktest::MockEnvironment mock({{"ORVANEL_MOCK_RECORD", QFile::encodeName(record)}, {"ORVANEL_MOCK_SYSTEM", "igspc"}});
        // The overlay core is the mock. Neither a game nor a paused marker is given, yet the
        // fixture picks igspc.pm2008-m203cn.
        qputenv("ORVANEL_TEST_OVERLAY_CORE", QFile::encodeName(mocktest::mockCorePath()));
        qunsetenv("ORVANEL_TEST_OVERLAY_GAME");
        qunsetenv("ORVANEL_TEST_OVERLAY_PAUSED");
        {
            // The clients live in an inner block so they are destroyed, and their cores torn down,
            // before mock.allGone is polled.
            GameCoreClient igs;
            GameCoreClient::Timings timings;
            timings.teardownWaitMs = 300; // the core that still runs at the end is killed quickly
            igs.setTimings(timings);
            // Empty paths, and igspc as the system id.
            igs.configure({}, {}, {}, {}, true, QStringLiteral("igspc"));
            GameCoreClient viper;
            OverlayStopFixture fixture;
            // No exit code means the run goes on. The fixture chose the igs client, not viper.
            QCOMPARE(startOverlayStopFixture(igs, viper, fixture), std::nullopt);
            QCOMPARE(fixture.client, &igs);
            QCOMPARE(fixture.game, QStringLiteral("igspc.pm2008-m203cn"));
            QCOMPARE(igs.systemId(), QStringLiteral("igspc"));
            // The start of the game's core (the record also holds the information probe's).
            const auto gameStart = [&record] {
                QFile file(record);
                // Before the mock has created the file this gives an empty object, so the polling
                // below simply tries again.
                if (!file.open(QIODevice::ReadOnly))
                    return QJsonObject();
                for (const QByteArray &line : file.readAll().split('\n')) {
                    // Lines that are not JSON, such as the empty one after the last newline, give
                    // an empty object and are skipped.
                    const QJsonObject event = QJsonDocument::fromJson(line).object();
                    if (event.value("event") == QLatin1String("start") && event.value("arguments").toArray().isEmpty())
                        return event.value("environment").toObject();
                }
                return QJsonObject();
            };
            // Allows up to 10 seconds for the game's core to start.
            QTRY_VERIFY_WITH_TIMEOUT(!gameStart().isEmpty(), 10000);
            // The started core inherited ORVANEL_STOP_FIXTURE set to "hang".
            QCOMPARE(gameStart().value("ORVANEL_STOP_FIXTURE").toString(), QStringLiteral("hang"));
            QCOMPARE(igs.error(), QString());
        }
        // The clients are gone by now. The mock must report that every process it started has
        // ended, within 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(mock.allGone(), 10000);
    }
};

// Creates the application object and runs each private slot with its data rows. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_StartupFixtures)
#include "tst_startupfixtures.moc"
