// End to end: the built program, started as a user would start it, on private storage roots.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(ORVANEL_BINARY_DIR "/bin/orvanel");

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

} // namespace

class tst_QMain : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_sandbox;
    QString m_stateRoot; // of the copy whose journal the test reads

    QString sandbox(const QString &relative) const { return m_sandbox->filePath(relative); }

    QString runsFolder() const { return QDir(m_stateRoot).filePath(QStringLiteral("diagnostics/frontend")); }

    // The single-instance lock, in the home folder whatever the session's environment.
    static QString lockFile() { return QStringLiteral("home/.orvanel/instance/launcher.lock"); }

    // Everything the program may touch lives in the sandbox; its temporary folder is one that
    // does not hold the program, wherever the build tree lies.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"APPIMAGE", "ORVANEL_PORTABLE_ROOT", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), sandbox(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox(QStringLiteral("xdg/config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), sandbox(QStringLiteral("xdg/data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), sandbox(QStringLiteral("xdg/cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox(QStringLiteral("runtime")));
        env.insert(QStringLiteral("ORVANEL_CONFIG_ROOT"), sandbox(QStringLiteral("roots/config")));
        env.insert(QStringLiteral("ORVANEL_STATE_ROOT"), m_stateRoot);
        env.insert(QStringLiteral("ORVANEL_CACHE_ROOT"), sandbox(QStringLiteral("roots/cache")));
        env.insert(QStringLiteral("ORVANEL_LIBRARY_ROOT"), sandbox(QStringLiteral("roots/library")));
        env.insert(QStringLiteral("ORVANEL_CORE_DATA_ROOT"), sandbox(QStringLiteral("roots/cores")));
        for (const char *name : {"TEMP", "TMP", "TMPDIR"})
            env.insert(QLatin1String(name), sandbox(QStringLiteral("tmp")));
        return env;
    }

    // Every file and socket below the sandbox, relative to it, with run ids replaced by "<run>".
    QStringList filesLeft() const
    {
        QStringList files;
        QDirIterator it(m_sandbox->path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString relative = QDir(m_sandbox->path()).relativeFilePath(it.next());
            relative.replace(QRegularExpression(QStringLiteral("/[0-9a-f]{32}/")), QStringLiteral("/<run>/"));
            files << relative;
        }
        files.sort();
        return files;
    }

    void start(QProcess &process, const QStringList &arguments, const QProcessEnvironment &env)
    {
        process.setProcessEnvironment(env);
        process.start(kProgram, arguments);
        QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    }

    // The run folder of the journal that the process with this id keeps.
    QString runFolderOf(qint64 pid) const
    {
        const QFileInfoList folders = QDir(runsFolder()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo &folder : folders) {
            if (readJson(folder.filePath() + QStringLiteral("/run.json")).value("pid").toInteger() == pid)
                return folder.filePath();
        }
        return QString();
    }

    QByteArray journalOf(qint64 pid) const
    {
        QFile file(runFolderOf(pid) + QStringLiteral("/frontend.jsonl"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts the program and waits until its main window has loaded.
    void startAndWaitForWindow(QProcess &process, const QStringList &arguments = {})
    {
        startAndWaitForWindow(process, arguments, environment());
    }

    void startAndWaitForWindow(QProcess &process, const QStringList &arguments, const QProcessEnvironment &env)
    {
        start(process, arguments, env);
        QTRY_VERIFY_WITH_TIMEOUT(journalOf(process.processId()).contains("\"message\":\"Main window loaded\""), 20000);
    }

    // The environment of a copy of the program: "installed" on the sandbox's roots, "long state"
    // the same with a state root too long for a socket path, or "portable" in a folder of that
    // length; with the runtime folder "short", "long" (too long for a socket path) or "none".
    QProcessEnvironment copyEnvironment(const QString &copy, const QString &runtime, QString *stateRoot)
    {
        QProcessEnvironment env = environment();
        const QString padding(100, u'p');
        *stateRoot = m_stateRoot;
        if (copy == QLatin1String("long state")) {
            *stateRoot = sandbox(QStringLiteral("roots/") + padding + QStringLiteral("/state"));
            env.insert(QStringLiteral("ORVANEL_STATE_ROOT"), *stateRoot);
        } else if (copy == QLatin1String("portable")) {
            for (const char *name : {"ORVANEL_CONFIG_ROOT", "ORVANEL_STATE_ROOT", "ORVANEL_CACHE_ROOT",
                                     "ORVANEL_LIBRARY_ROOT", "ORVANEL_CORE_DATA_ROOT"})
                env.remove(QLatin1String(name));
            env.insert(QStringLiteral("ORVANEL_PORTABLE_ROOT"), sandbox(QStringLiteral("portable-") + padding));
            *stateRoot = sandbox(QStringLiteral("portable-") + padding + QStringLiteral("/data/state"));
        }
        if (runtime == QLatin1String("none")) {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        } else if (runtime == QLatin1String("other")) {
            const QString folder = sandbox(QStringLiteral("runtime2"));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        } else if (runtime == QLatin1String("long")) {
            const QString folder = sandbox(QStringLiteral("runtime/") + QString(80, u'r'));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        }
        return env;
    }

    int terminate(QProcess &process)
    {
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(20000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

private slots:
    void init()
    {
        m_sandbox = std::make_unique<QTemporaryDir>();
        QVERIFY(m_sandbox->isValid());
        m_stateRoot = sandbox(QStringLiteral("roots/state"));
        for (const char *folder : {"home", "runtime", "tmp"})
            QVERIFY(QDir(m_sandbox->path()).mkpath(QLatin1String(folder)));
        QFile::setPermissions(sandbox(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void updaterHookArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("fromTemporaryFolder");
        QTest::newRow("install") << QStringList{"--veloapp-install"} << false;
        QTest::newRow("updated, with more arguments") << QStringList{"--veloapp-updated", "1.2.3"} << false;
        QTest::newRow("obsolete") << QStringList{"--veloapp-obsolete"} << false;
        QTest::newRow("uninstall, even from a temporary folder") << QStringList{"--veloapp-uninstall"} << true;
    }

    // The updater's hooks end the program at once, before any guard, leaving nothing behind.
    void updaterHookArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, fromTemporaryFolder);
        QProcessEnvironment env = environment();
        if (fromTemporaryFolder)
            env.insert(QStringLiteral("TMPDIR"), QFileInfo(kProgram).absolutePath());
        QProcess process;
        start(process, arguments, env);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QCOMPARE(filesLeft(), QStringList());
    }

    void temporaryFolderIsRefused_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("TMPDIR") << "TMPDIR" << QStringList();
        QTest::newRow("TEMP") << "TEMP" << QStringList();
        QTest::newRow("TMP, self-test run") << "TMP" << QStringList{"--smoke-test"};
        QTest::newRow("hook word not first") << "TEMP" << QStringList{"--theme", "dark", "--veloapp-install"};
    }

    void temporaryFolderIsRefused()
    {
        QFETCH(QString, variable);
        QFETCH(QStringList, arguments);
        QProcessEnvironment env = environment();
        env.insert(variable, QFileInfo(kProgram).absolutePath());
        QProcess process;
        start(process, arguments, env);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 78);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(errors.startsWith(QStringLiteral("Orvanel Emulator: Orvanel cannot run from a temporary folder.\n")), qPrintable(errors));
        QVERIFY(errors.trimmed().endsWith(QFileInfo(kProgram).canonicalFilePath()));
        QCOMPARE(filesLeft(), QStringList());
    }

    // On a real display the refusal also shows a box, in a process of its own: the program still
    // ends at once, and a run under a virtual display that nobody watches does not hang.
    void temporaryFolderBoxNeverBlocks()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed");
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("TMPDIR"), QFileInfo(kProgram).absolutePath());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ORVANEL_SOURCE_DIR "/tests/run-on-xvfb.sh"),
                      {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("--"), kProgram});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 78);
        QVERIFY(process.readAllStandardError().contains("Orvanel cannot run from a temporary folder."));
    }

    void ordinaryRunLifecycle()
    {
        QProcess first;
        startAndWaitForWindow(first);
        const QString firstRun = runFolderOf(first.processId());
        QCOMPARE(readJson(firstRun + "/run.json").value("status").toString(), QStringLiteral("running"));
        QVERIFY(QFileInfo::exists(sandbox(lockFile())));

        // A second start hands over to the first and ends quietly.
        QProcess second;
        start(second, {}, environment());
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardError(), QByteArray());
        QTRY_VERIFY_WITH_TIMEOUT(journalOf(first.processId()).contains("Another start asked to show the main window"), 5000);

        // A self-test run neither takes the lock nor activates the first, and leaves its run alone.
        QProcess selfTest;
        startAndWaitForWindow(selfTest, {QStringLiteral("--input-glyph-preview")});
        QCOMPARE(journalOf(first.processId()).count("Another start asked"), 1);
        QCOMPARE(journalOf(selfTest.processId()).count("Crash reporting"), 0);
        const QString selfTestRun = runFolderOf(selfTest.processId());
        QCOMPARE(terminate(selfTest), 0);
        QCOMPARE(readJson(selfTestRun + "/run.json").value("status").toString(), QStringLiteral("stopped"));
        QCOMPARE(readJson(firstRun + "/run.json").value("status").toString(), QStringLiteral("running"));

        QCOMPARE(terminate(first), 0);
        const QJsonObject stopped = readJson(firstRun + "/run.json");
        QCOMPARE(stopped.value("status").toString(), QStringLiteral("stopped"));
        QCOMPARE(stopped.value("version").toString(), QStringLiteral("0.1.4"));
        QVERIFY(stopped.contains("finished"));

        // The lock and the activation socket are gone with the first instance.
        // The first start also recorded its daily notice as shown once the window had drawn.
        QCOMPARE(filesLeft(), (QStringList{
            "roots/config/orvanel.db",
            "roots/state/diagnostics/frontend/<run>/frontend.jsonl",
            "roots/state/diagnostics/frontend/<run>/frontend.jsonl",
            "roots/state/diagnostics/frontend/<run>/run.json",
            "roots/state/diagnostics/frontend/<run>/run.json",
        }));
        QVERIFY(!QFileInfo::exists(sandbox(lockFile())));
    }

    // The release feed refreshes 1.5 s after start: a local folder with an unsigned feed is taken as
    // it is, and the interface binds to the feed without a warning.
    void startupRefreshOfALocalFolder()
    {
        const QString source = sandbox(QStringLiteral("feed"));
        QVERIFY(QDir().mkpath(source));
        const QJsonObject feed{{"format", "orvanel-feed"}, {"formatVersion", 1},          {"feedId", "orvanel"},
                               {"channel", "stable"},      {"revision", 1},               {"updatedAt", "2026-01-01T00:00:00Z"},
                               {"notices", QJsonArray()},  {"presentation", QJsonArray()}, {"releases", QJsonArray()}};
        QFile index(source + QStringLiteral("/index.json"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(QJsonDocument(feed).toJson());
        index.close();
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("ORVANEL_RELEASE_SOURCE"), source);

        QProcess program;
        startAndWaitForWindow(program, {}, env);
        const QString pointer = sandbox(QStringLiteral("roots/cache/feeds/production-v1/primary/stable/active.json"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pointer), 15000);
        QCOMPARE(readJson(pointer).value("authenticated"), QJsonValue(false));
        QCOMPARE(readJson(pointer).value("source").toString(), source);
        const QByteArray journal = journalOf(program.processId());
        QCOMPARE(terminate(program), 0);
        for (const QByteArray &line : journal.split('\n'))
            QVERIFY2(!(line.contains("\"severity\":\"warning\"") && line.contains("qrc:/")), line.constData());
    }

    // A run that ended without tear-down stays "running" until the next ordinary start, which
    // marks it interrupted and takes over its lock.
    void crashedRunIsInterruptedByTheNextStart()
    {
        QProcess crashed;
        startAndWaitForWindow(crashed);
        const QString crashedRun = runFolderOf(crashed.processId());
        ::kill(pid_t(crashed.processId()), SIGKILL);
        QVERIFY(crashed.waitForFinished(10000));
        QCOMPARE(readJson(crashedRun + "/run.json").value("status").toString(), QStringLiteral("running"));

        QProcess next;
        startAndWaitForWindow(next);
        QCOMPARE(readJson(crashedRun + "/run.json").value("status").toString(), QStringLiteral("interrupted"));
        QCOMPARE(terminate(next), 0);
    }

    void unusableTemporaryVariablesAreIgnored()
    {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("TEMP"), QString::fromUtf8("\x01garbage\xc3\xa9/../.."));
        env.insert(QStringLiteral("TMP"), QStringLiteral("   "));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(kProgram, {});
        QVERIFY(process.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(journalOf(process.processId()).contains("Main window loaded"), 20000);
        QCOMPARE(terminate(process), 0);
    }

    // A main component that yields no root object ends the run with 1 after the whole tear-down:
    // the journal records the run as stopped and the single-instance lock is released.
    void mainComponentWithoutRootObject_data()
    {
        QTest::addColumn<QString>("component");
        QTest::newRow("does not compile") << QStringLiteral("main-not-compiling.qml");
        QTest::newRow("cannot be created") << QStringLiteral("main-without-root.qml");
    }

    void mainComponentWithoutRootObject()
    {
#ifndef ORVANEL_TEST_BUILD
        QSKIP("Only test builds can load another main component");
#endif
        QFETCH(QString, component);
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("ORVANEL_TEST_MAIN_COMPONENT"),
                   QUrl::fromLocalFile(QStringLiteral(ORVANEL_TEST_DATA_DIR "/") + component).toString());
        QProcess process;
        start(process, {}, env);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 1);

        const QFileInfoList runs = QDir(runsFolder()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(readJson(runs.first().filePath() + "/run.json").value("status").toString(), QStringLiteral("stopped"));
        QFile journal(runs.first().filePath() + "/frontend.jsonl");
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QByteArray lines = journal.readAll();
        QVERIFY2(lines.contains(component.toUtf8()), "the engine's reason is in the journal");
        QVERIFY(!lines.contains("Main window loaded"));
        QVERIFY(!QFileInfo::exists(sandbox(lockFile())));
    }

    // Asked to, a test build says on stdout when its first frame is rendered and ends with 0 (the
    // start-up benchmark's signal), after loading the whole main window.
    void exitOnFirstFrame()
    {
#ifndef ORVANEL_TEST_BUILD
        QSKIP("Only test builds report their first frame");
#endif
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("ORVANEL_TEST_EXIT_ON_FIRST_FRAME"), QStringLiteral("1"));
        QProcess process;
        start(process, {}, env);
        const qint64 pid = process.processId();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput(), QByteArray("first frame\n"));
        QVERIFY(journalOf(pid).contains("\"message\":\"Main window loaded\""));
    }

    // An incomplete developer-core option ends the run with 2 and its message, before any window.
    void incompleteDeveloperCore()
    {
        QProcess process;
        start(process, {"--theme", "Graphite", "--viper-core", "/opt/viper/core", "--viper-package", "/opt/viper"}, environment());
        const qint64 pid = process.processId();
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("--viper-core requires --viper-package and --viper-state"));
        QCOMPARE(readJson(runFolderOf(pid) + "/run.json").value("status").toString(), QStringLiteral("stopped"));
        QVERIFY(!journalOf(pid).contains("Main window loaded"));
        QVERIFY(!QFileInfo::exists(sandbox(lockFile())));
    }

    void rendezvous_data()
    {
        QTest::addColumn<QString>("first"); // see copyEnvironment
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("firstRuntime");
        QTest::addColumn<QString>("secondRuntime");
        QTest::addColumn<bool>("squatted"); // another user made the old fixed folder name first
        QTest::newRow("no runtime folder, state root over 107 bytes")
            << "long state" << "long state" << "none" << "none" << false;
        QTest::newRow("runtime folder too long for a socket") << "installed" << "installed" << "long" << "long" << false;
        QTest::newRow("installed, then portable") << "installed" << "portable" << "short" << "short" << false;
        QTest::newRow("portable, then installed, no runtime folder")
            << "portable" << "installed" << "none" << "none" << false;
        QTest::newRow("another runtime folder") << "installed" << "installed" << "short" << "other" << false;
        QTest::newRow("runtime folder, then none") << "installed" << "installed" << "short" << "none" << false;
        QTest::newRow("no runtime folder, temporary folder squatted")
            << "installed" << "installed" << "none" << "none" << true;
    }

    // Whatever the storage roots and the session's runtime folder, a second start finds the
    // first: it activates it and ends with 0.
    void rendezvous()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, firstRuntime);
        QFETCH(QString, secondRuntime);
        QFETCH(bool, squatted);
        if (squatted) {
            // Tests run as root: the folder goes to another user, as another user's would be.
            const QByteArray squat = QFile::encodeName(sandbox(QStringLiteral("tmp/orvanel-") + QString::number(::geteuid())));
            QVERIFY(QDir().mkpath(QFile::decodeName(squat)));
            if (::chown(squat.constData(), 65534, 65534) != 0)
                QSKIP("This user cannot give a folder away");
        }
        QString firstStateRoot;
        QString secondStateRoot;
        const QProcessEnvironment firstEnvironment = copyEnvironment(first, firstRuntime, &firstStateRoot);
        const QProcessEnvironment secondEnvironment = copyEnvironment(second, secondRuntime, &secondStateRoot);

        m_stateRoot = firstStateRoot;
        QProcess running;
        startAndWaitForWindow(running, {}, firstEnvironment);
        QVERIFY(QFileInfo::exists(sandbox(lockFile())));

        QProcess next;
        start(next, {}, secondEnvironment);
        QVERIFY(next.waitForFinished(20000));
        // Without a runtime folder Qt says where it keeps its own; the program adds nothing.
        const QString errors = QString::fromUtf8(next.readAllStandardError())
                                   .remove(QRegularExpression(QStringLiteral("^QStandardPaths: XDG_RUNTIME_DIR not set[^\n]*\n")));
        QCOMPARE(errors, QString());
        QCOMPARE(next.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(journalOf(running.processId()).contains("Another start asked to show the main window"), 5000);
        QVERIFY(!QFileInfo::exists(QDir(secondStateRoot).filePath(QStringLiteral("diagnostics/frontend")))
                || secondStateRoot == firstStateRoot);

        QCOMPARE(terminate(running), 0);
        QVERIFY(!QFileInfo::exists(sandbox(lockFile())));
    }

    // The environment of a start whose system language is the given one ("C.UTF-8", "zh_CN.UTF-8"),
    // whatever the session running the test has.
    QProcessEnvironment environmentInLanguage(const QString &language) const
    {
        QProcessEnvironment env = environment();
        for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LANG"), language);
        return env;
    }

    // Both failures of the single instance are shown before the interface's catalogue would be
    // installed: in the language the interface would have used, stored or the system's.
    static void singleInstanceLanguages()
    {
        QTest::addColumn<QString>("setting"); // the language the first start writes, or none
        QTest::addColumn<QString>("system");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << QString() << "C.UTF-8" << false;
        QTest::newRow("stored Chinese") << "chinese-simplified" << "C.UTF-8" << true;
        QTest::newRow("Chinese system") << QString() << "zh_CN.UTF-8" << true;
        QTest::newRow("stored English on a Chinese system") << "english" << "zh_CN.UTF-8" << false;
    }

    void unreachableInstanceEndsTheSecondStart_data() { singleInstanceLanguages(); }

    // A running instance that cannot be reached still keeps a second one from starting: the
    // second says why and ends with 0.
    void unreachableInstanceEndsTheSecondStart()
    {
        QFETCH(QString, setting);
        QFETCH(QString, system);
        QFETCH(bool, chinese);
        QProcess running;
        startAndWaitForWindow(running, setting.isEmpty() ? QStringList() : QStringList{"--language", setting});
        QVERIFY(QFile::remove(sandbox(QStringLiteral("home/.orvanel/instance/launcher.endpoint"))));

        QProcess next;
        start(next, {}, environmentInLanguage(system));
        const qint64 pid = next.processId();
        QVERIFY(next.waitForFinished(20000));
        QCOMPARE(next.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(next.readAllStandardError()).trimmed(),
                 chinese ? QStringLiteral("Orvanel: Orvanel 已在运行，但无法激活其窗口。未启动第二个实例。")
                         : QStringLiteral("Orvanel: Orvanel is already running, but its window could not be "
                                          "activated. No second instance was started."));
        QCOMPARE(runFolderOf(pid), QString());
        QVERIFY(!journalOf(running.processId()).contains("Another start asked"));
        QCOMPARE(terminate(running), 0);
    }

    void singleInstanceFailureEndsWithOne_data() { singleInstanceLanguages(); }

    void singleInstanceFailureEndsWithOne()
    {
        QFETCH(QString, setting);
        QFETCH(QString, system);
        QFETCH(bool, chinese);
        if (!setting.isEmpty()) {
            // An earlier run stored the language.
            QProcess first;
            startAndWaitForWindow(first, {"--language", setting});
            QCOMPARE(terminate(first), 0);
        }
        // The instance folder cannot be made in the home folder.
        QVERIFY(QDir(sandbox(QStringLiteral("home/.orvanel"))).removeRecursively());
        QFile blocker(sandbox(QStringLiteral("home/.orvanel")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        const bool runsFolderBefore = QFileInfo::exists(runsFolder());
        const QStringList runsBefore = QDir(runsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QProcess process;
        start(process, {}, environmentInLanguage(system));
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed(),
                 chinese ? QStringLiteral("Orvanel: 无法创建应用程序实例目录。")
                         : QStringLiteral("Orvanel: Cannot create the application instance directory."));
        QCOMPARE(QFileInfo::exists(runsFolder()), runsFolderBefore);
        QCOMPARE(QDir(runsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), runsBefore);
    }
};

QTEST_GUILESS_MAIN(tst_QMain)
#include "tst_qmain.moc"
