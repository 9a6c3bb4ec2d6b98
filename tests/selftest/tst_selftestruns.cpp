// End to end: the built program in self-test runs, on sandboxed storage roots and temporary
// folder: scratch roots, the navigation-state fixture, the automatic Viper core, the fixtures that
// end a run before its window, and a stop in the middle of a scenario.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>

namespace {

const QString kProgram = QStringLiteral(ORVANEL_BINARY_DIR "/bin/orvanel");
const QString kMockCore = QStringLiteral(ORVANEL_BINARY_DIR "/bin/orvanel_mock_core");
const char *const kRoots[] = {"ORVANEL_CONFIG_ROOT", "ORVANEL_STATE_ROOT", "ORVANEL_CACHE_ROOT", "ORVANEL_LIBRARY_ROOT",
                              "ORVANEL_CORE_DATA_ROOT"};

QString testComponent(const char *name)
{
    return QUrl::fromLocalFile(QStringLiteral(ORVANEL_TEST_DATA_DIR "/") + QLatin1String(name)).toString();
}

} // namespace

class tst_SelfTestRuns : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_sandbox;

    QString sandbox(const QString &relative) const { return m_sandbox->filePath(relative); }

    // A user's environment in the sandbox; the storage roots only where asked.
    QProcessEnvironment environment(bool roots) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"APPIMAGE", "ORVANEL_PORTABLE_ROOT", "DISPLAY", "WAYLAND_DISPLAY",
                                 "ORVANEL_TEST_MAIN_COMPONENT", "ORVANEL_PROBE_ADDON_RESOURCES", "ORVANEL_VIPER_STATE"})
            env.remove(QLatin1String(name));
        for (const char *root : kRoots)
            env.remove(QLatin1String(root));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(QStringLiteral("HOME"), sandbox(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox(QStringLiteral("xdg/config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), sandbox(QStringLiteral("xdg/data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), sandbox(QStringLiteral("xdg/cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox(QStringLiteral("runtime")));
        env.insert(QStringLiteral("TMPDIR"), sandbox(QStringLiteral("tmp")));
        if (roots) {
            const QStringList folders{"config", "state", "cache", "library", "cores"};
            for (int i = 0; i < folders.size(); ++i)
                env.insert(QLatin1String(kRoots[i]), sandbox(QStringLiteral("roots/") + folders.at(i)));
        }
        return env;
    }

    // Every file below the sandbox folder, relative to it.
    QStringList filesBelow(const QString &relative) const
    {
        QStringList files;
        QDirIterator it(sandbox(relative), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(sandbox(relative)).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    QStringList scratchFolders() const
    {
        return QDir(sandbox(QStringLiteral("tmp"))).entryList({QStringLiteral("orvanel-selftest-*")}, QDir::Dirs);
    }

    struct Finished {
        int code = -1;
        QString errors;
    };

    Finished run(const QStringList &arguments, const QProcessEnvironment &env, const QString &program = kProgram,
                 int limitMs = 60000)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        if (!process.waitForStarted(10000) || !process.waitForFinished(limitMs)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Starts the program and waits until its main window has loaded.
    bool startToWindow(QProcess &process, const QStringList &arguments, const QProcessEnvironment &env,
                       const QString &program = kProgram)
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, arguments);
        if (!process.waitForStarted(10000))
            return false;
        QByteArray errors;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000 && process.state() == QProcess::Running) {
            process.waitForReadyRead(200);
            errors += process.readAllStandardError();
            if (errors.contains("Main window loaded")) {
                m_errors = QString::fromUtf8(errors);
                return true;
            }
        }
        m_errors = QString::fromUtf8(errors);
        return false;
    }

    QString m_errors;

private slots:
    void init()
    {
        m_sandbox = std::make_unique<QTemporaryDir>();
        QVERIFY(m_sandbox->isValid());
        for (const char *folder : {"home", "runtime", "tmp"})
            QVERIFY(QDir(m_sandbox->path()).mkpath(QLatin1String(folder)));
        QFile::setPermissions(sandbox(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // With no storage root set, a self-test run writes only into its scratch folder, names it,
    // and removes it at the end; the user's folders stay empty.
    void scratchRootsOfASelfTestRun()
    {
        const Finished finished = run({"--input-glyph-preview", "--screenshot", sandbox("shot.png")}, environment(false));
        QCOMPARE(finished.code, 0);
        const QRegularExpression root(QStringLiteral("Self-test storage root ORVANEL_CONFIG_ROOT=(.*/orvanel-selftest-[^/]+)/config"));
        const QRegularExpressionMatch match = root.match(finished.errors);
        QVERIFY2(match.hasMatch(), qPrintable(finished.errors));
        QVERIFY(match.captured(1).startsWith(sandbox(QStringLiteral("tmp/"))));
        for (const char *name : kRoots)
            QVERIFY2(finished.errors.contains(QLatin1String(name) + QLatin1Char('=') + match.captured(1)), name);
        QVERIFY(!QFileInfo::exists(match.captured(1)));
        QCOMPARE(filesBelow(QStringLiteral("home")) + filesBelow(QStringLiteral("xdg")) + filesBelow(QStringLiteral("tmp")),
                 QStringList());
    }

    // Roots the caller set are used as they are.
    void callerRootsStay()
    {
        const Finished finished = run({"--input-glyph-preview", "--screenshot", sandbox("shot.png")}, environment(true));
        QCOMPARE(finished.code, 0);
        QVERIFY(!finished.errors.contains(QLatin1String("Self-test storage root")));
        QVERIFY(!filesBelow(QStringLiteral("roots/state")).filter(QStringLiteral("run.json")).isEmpty());
        QCOMPARE(scratchFolders(), QStringList());
    }

    // Without a scratch folder a self-test run does not start at all.
    void noScratchFolderNoRun_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("a self-test run") << QStringList{"--notice-smoke-test"}
                                         << "Cannot create the scratch storage roots of the self-test run";
        QTest::newRow("navigation state: 4 without a word") << QStringList{"--navigation-state-smoke-test"} << "";
    }

    void noScratchFolderNoRun()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFile blocker(sandbox(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The navigation-state scenario moves even roots the caller set.
        QProcessEnvironment env = environment(message.isEmpty());
        env.insert(QStringLiteral("TMPDIR"), blocker.fileName());
        const Finished finished = run(arguments, env);
        QCOMPARE(finished.code, 4);
        if (!message.isEmpty())
            QVERIFY2(finished.errors.contains(message), qPrintable(finished.errors));
        QVERIFY(!finished.errors.contains(QLatin1String("Main window loaded")));
    }

    // The navigation-state scenario runs on fresh configuration and state roots even when the
    // caller set its own: those stay untouched and the fresh ones vanish at the end.
    void navigationStateOnFreshRoots()
    {
        const Finished finished = run({"--navigation-state-smoke-test"}, environment(true));
        // The seeded selection, the catalogue handed over after the first step and the close
        // prompt over the guarded pages: the whole walk passes.
        QCOMPARE(finished.code, 0);
        QVERIFY2(finished.errors.contains(QLatin1String("Startup selection and close navigation passed")),
                 qPrintable(finished.errors));
        QVERIFY2(!finished.errors.contains(QLatin1String("Navigation state regression failed at")),
                 qPrintable(finished.errors));
        QVERIFY(finished.errors.contains(QLatin1String("Self-test storage root ORVANEL_CONFIG_ROOT=")));
        QVERIFY(finished.errors.contains(QLatin1String("Self-test storage root ORVANEL_STATE_ROOT=")));
        QVERIFY(!finished.errors.contains(QLatin1String("Self-test storage root ORVANEL_CACHE_ROOT=")));
        QCOMPARE(filesBelow(QStringLiteral("roots/config")), QStringList());
        QCOMPARE(filesBelow(QStringLiteral("roots/state")), QStringList());
        QCOMPARE(scratchFolders(), QStringList());
    }

    // SIGTERM in the middle of a scenario tears the run down as usual: the journal records it as
    // stopped and the scratch folder goes; a kill leaves only the scratch folder behind.
    void stoppedMidScenario()
    {
        QProcessEnvironment env = environment(false);
        env.insert(QStringLiteral("ORVANEL_STATE_ROOT"), sandbox(QStringLiteral("roots/state")));
        env.insert(QStringLiteral("ORVANEL_TEST_MAIN_COMPONENT"), testComponent("KeypadWaiting.qml"));
        QProcess process;
        QVERIFY2(startToWindow(process, {"--keypad-smoke-test"}, env), qPrintable(m_errors));
        QTRY_COMPARE(scratchFolders().size(), 1);
        QTest::qWait(400); // a few ticks of the waiting step
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QStringList runs = filesBelow(QStringLiteral("roots/state")).filter(QStringLiteral("run.json"));
        QCOMPARE(runs.size(), 1);
        QFile record(sandbox(QStringLiteral("roots/state/") + runs.first()));
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(record.readAll()).object().value("status").toString(), QStringLiteral("stopped"));
        QCOMPARE(scratchFolders(), QStringList());

        QProcess killed;
        QVERIFY2(startToWindow(killed, {"--keypad-smoke-test"}, env), qPrintable(m_errors));
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished(20000));
        QCOMPARE(scratchFolders().size(), 1);
        QCOMPARE(QDir(sandbox(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    }

    // Fixtures that end the run before any window exists, with their code and message.
    void endedBeforeTheWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("addonFile"); // bytes of the add-on file, "" for none
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // empty: no critical line at all
        QTest::addColumn<bool>("engine");     // the main window had loaded
        const QStringList viper{"--viper-core", "/cores/viper", "--viper-package", "/p", "--viper-state", "/s"};
        QTest::newRow("add-on file missing") << QStringList{"--aot-backend-ui-check"} + viper << "" << 2
                                             << "Missing isolated addon UI fixture" << false;
        QTest::newRow("add-on file of 1 MiB and a byte") << QStringList{"--aot-backend-ui-check"} + viper << "1048577"
                                                         << 2 << "Missing isolated addon UI fixture" << false;
        QTest::newRow("regional bindings without an input core") << QStringList{"--regional-bindings-ui-check"} << "" << 2
                                                                 << "Regional UI check requires an explicit test input service" << false;
        QTest::newRow("position input without an input core") << QStringList{"--position-input-check"} << "" << 2
                                                              << "Position UI check requires an explicit private input fixture"
                                                              << false;
        QTest::newRow("input summary without an input core") << QStringList{"--input-summary-check"} << "" << 2
                                                             << "Position UI check requires an explicit private input fixture"
                                                             << false;
        QTest::newRow("input core scenario without an input service: silently") << QStringList{"--input-core-smoke-test"}
                                                                               << "" << 2 << "" << true;
        QTest::newRow("live input scenario without an input service: silently") << QStringList{"--input-live-smoke-test"}
                                                                                << "" << 2 << "" << true;
        QTest::newRow("automatic Viper without a core beside the program") << QStringList{"--auto-viper-smoke-test"} << ""
                                                                           << 5 << "Adjacent Viper core was not discovered" << true;
    }

    void endedBeforeTheWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, addonFile);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(bool, engine);
        QProcessEnvironment env = environment(true);
        if (!addonFile.isEmpty()) {
            QFile file(sandbox(QStringLiteral("addons.json")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(addonFile.toInt(), ' '));
            env.insert(QStringLiteral("ORVANEL_PROBE_ADDON_RESOURCES"), file.fileName());
        }
        const Finished finished = run(arguments, env);
        QCOMPARE(finished.code, code);
        QCOMPARE(finished.errors.contains(QLatin1String("Main window loaded")), engine);
        // The journal has the one critical line, or none.
        QString journal;
        for (const QString &file : filesBelow(QStringLiteral("roots/state")).filter(QStringLiteral("frontend.jsonl"))) {
            QFile log(sandbox(QStringLiteral("roots/state/") + file));
            QVERIFY(log.open(QIODevice::ReadOnly));
            journal += QString::fromUtf8(log.readAll());
        }
        QCOMPARE(journal.count(QLatin1String("\"severity\":\"critical\"")), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(finished.errors.contains(message), qPrintable(finished.errors));
    }

    // The add-on file of exactly 1 MiB is read: the run goes on to its scenario, and an input core
    // lets the live input scenario start.
    void fixturesThatLetTheRunGoOn_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        const QStringList viper{"--viper-core", "/cores/viper", "--viper-package", "/p", "--viper-state", "/s"};
        // The backend check waits at its first step for a Viper core that cannot start; its
        // timeout line, after 400 ticks, names the step and the Viper client's error.
        QTest::newRow("add-on file of 1 MiB") << QStringList{"--aot-backend-ui-check"} + viper << 1
                                              << "Backend UI timeout 0 Cannot read core service descriptor";
        // The network progress panel is built in the real window and passes its check.
        QTest::newRow("network progress panel") << QStringList{"--network-progress-ui-check"} << 0
                                                << "Operation progress UI PASS";
        // The overlay opened for test on the fixture's file: its draft, sizes, scales and Escape.
        QTest::newRow("overlay surface opened for test")
            << QStringList{"--preview", "--overlay-surface-smoke-test"} << 0
            << "Shared QML surface 512/640/1280/4K at 100/150/200/400%, forwarded keyboard, draft preservation and Save PASS";
        // The overlay opens on the fixture's file with the main window hidden; Escape from the
        // file's ring reaches its popups, and the check passes.
        QTest::newRow("overlay alone, window hidden") << QStringList{"--preview", "--overlay-dialog-check"} << 0
                                                      << "Overlay dialogs PASS";
    }

    void fixturesThatLetTheRunGoOn()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, line);
        QFile file(sandbox(QStringLiteral("addons.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray bytes("[{\"id\": \"aot.one\"}]");
        bytes.append(QByteArray(1048576 - bytes.size(), ' '));
        file.write(bytes);
        file.close();
        QProcessEnvironment env = environment(true);
        env.insert(QStringLiteral("ORVANEL_PROBE_ADDON_RESOURCES"), file.fileName());
        const Finished finished = run(arguments, env, kProgram, 120000);
        QVERIFY2(finished.code == code, qPrintable(finished.errors));
        QVERIFY2(finished.errors.contains(line), qPrintable(finished.errors));
        QVERIFY2(!finished.errors.contains(QLatin1String("fixture")), qPrintable(finished.errors));
    }

    // A Viper core beside the program (and its package with "viper.json") serves the automatic
    // Viper test: the run waits for its catalogue instead of ending.
    void adjacentViperCore()
    {
        // Not below a temporary folder: the program refuses to run from one.
        QTemporaryDir copy(QStringLiteral(ORVANEL_BINARY_DIR "/tests/selftest/adjacent-viper-XXXXXX"));
        QVERIFY(copy.isValid());
        const QString program = copy.filePath(QStringLiteral("orvanel"));
        QVERIFY(QFile::copy(kProgram, program));
        QVERIFY(QFile::copy(kMockCore, copy.filePath(QStringLiteral("orvanel_viper_core"))));
        QVERIFY(QDir(copy.path()).mkpath(QStringLiteral("package")));
        QFile manifest(copy.filePath(QStringLiteral("package/viper.json")));
        QVERIFY(manifest.open(QIODevice::WriteOnly));
        manifest.write("{}");
        manifest.close();

        QProcess process;
        QVERIFY2(startToWindow(process, {"--auto-viper-smoke-test"}, environment(true), program), qPrintable(m_errors));
        QTest::qWait(500);
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!m_errors.contains(QLatin1String("not discovered")));
    }
};

QTEST_GUILESS_MAIN(tst_SelfTestRuns)
#include "tst_selftestruns.moc"
