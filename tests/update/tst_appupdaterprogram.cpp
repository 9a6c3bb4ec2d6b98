// End to end with the built program: a portable installation of 0.1.4 updates itself from a signed
// folder source to a build of 0.1.5, through the "Update" helper and a restart; and a program killed
// in the middle of a download leaves nothing that stops the next one.
#include "platform/processliveness.h"
#include "platform/versionmanifest.h"

#include "appupdatertestkit.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace orvanel;

namespace {

const QString kProgram = QStringLiteral(ORVANEL_BINARY_DIR "/bin/orvanel");
const QString kHelper = QStringLiteral(ORVANEL_BINARY_DIR "/bin/Update");
const QString kNextProgram = QStringLiteral(ORVANEL_NEXT_VERSION_PROGRAM);
constexpr int kRunMs = 120000;

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(testkit::readFile(path)).object();
}

// A restarted program is no child of the test: once it ends it may linger as a zombie of whatever
// adopted it, which counts as ended.
bool processExists(qint64 pid)
{
    return platform::processLiveness(pid, QDateTime()) != platform::ProcessLiveness::Gone;
}

// One run of the program as its journal recorded it.
struct Run
{
    QJsonObject record;          // run.json
    QList<QJsonObject> reports;  // what the driver wrote, in order
};

} // namespace

class tst_AppUpdaterProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keysFolder;
    updatetest::Publisher m_publisher;
    QByteArray m_nextBuild;
    QByteArray m_package; // of the next build
    std::unique_ptr<QTemporaryDir> m_sandbox;      // home, runtime and temporary folders, the source
    std::unique_ptr<QTemporaryDir> m_installation; // outside the temporary folders: the program refuses them
    QString m_source;

    QString root() const { return m_installation->path(); }
    QString runsFolder() const { return root() + "/data/state/diagnostics/frontend"; }

    QProcessEnvironment environment(const QString &plan, const QByteArray &pause = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"APPIMAGE", "ORVANEL_PORTABLE_ROOT", "ORVANEL_CONFIG_ROOT", "ORVANEL_STATE_ROOT",
                                 "ORVANEL_CACHE_ROOT", "ORVANEL_LIBRARY_ROOT", "ORVANEL_CORE_DATA_ROOT", "DISPLAY",
                                 "WAYLAND_DISPLAY", "ORVANEL_TEST_UPDATE_PAUSE"})
            env.remove(QLatin1String(name));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", m_sandbox->filePath("home"));
        env.insert("XDG_CONFIG_HOME", m_sandbox->filePath("xdg/config"));
        env.insert("XDG_DATA_HOME", m_sandbox->filePath("xdg/data"));
        env.insert("XDG_CACHE_HOME", m_sandbox->filePath("xdg/cache"));
        env.insert("XDG_RUNTIME_DIR", m_sandbox->filePath("runtime"));
        for (const char *name : {"TEMP", "TMP", "TMPDIR"})
            env.insert(QLatin1String(name), m_sandbox->filePath("tmp"));
        env.insert("ORVANEL_APP_UPDATE_SOURCE", m_source);
        env.insert("ORVANEL_TEST_APP_UPDATE_KEYS", m_sandbox->filePath("keys.json"));
        const QString driver = m_sandbox->filePath(plan + "-driver.qml");
        QByteArray component = testkit::readFile(ORVANEL_TEST_DATA_DIR "/UpdateDriver.qml");
        component.replace("@PLAN@", plan.toUtf8());
        testkit::writeFile(driver, component);
        env.insert("ORVANEL_TEST_MAIN_COMPONENT", QUrl::fromLocalFile(driver).toString());
        if (!pause.isEmpty())
            env.insert("ORVANEL_TEST_UPDATE_PAUSE", QString::fromLatin1(pause));
        return env;
    }

    // The package of the next build: the application folder as the helper installs it, made by
    // the zip command (stored, not compressed: the test needs no small package, only a quick one).
    QByteArray makePackage() const
    {
        const QString folder = m_keysFolder.filePath("next-version");
        const QString path = m_keysFolder.filePath("package.nupkg");
        if (!QDir().mkpath(folder) || !updatetest::makeExecutable(folder + "/orvanel", m_nextBuild)
            || !testkit::writeFile(folder + "/sq.version", platform::versionManifestBytes({"Orvanel", "0.1.5", "orvanel"}))
            || !testkit::run("zip", {"-q", "-0", "-X", "-r", path, "."}, {}, nullptr, folder))
            return QByteArray();
        return testkit::readFile(path);
    }

    QList<Run> runs() const
    {
        QList<Run> found;
        const QFileInfoList folders = QDir(runsFolder()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo &folder : folders) {
            Run run;
            run.record = readJson(folder.filePath() + "/run.json");
            const QList<QByteArray> lines = testkit::readFile(folder.filePath() + "/frontend.jsonl").split('\n');
            for (const QByteArray &line : lines) {
                const QString message = QJsonDocument::fromJson(line).object().value("message").toString();
                if (message.startsWith("update driver: "))
                    run.reports << QJsonDocument::fromJson(message.mid(15).toUtf8()).object();
            }
            found << run;
        }
        return found;
    }

    // The runs of a version, in the order they started.
    QList<Run> runsOf(const QString &version) const
    {
        QList<Run> matching;
        for (const Run &run : runs()) {
            if (run.record.value("version").toString() == version)
                matching << run;
        }
        std::sort(matching.begin(), matching.end(), [](const Run &a, const Run &b) {
            return a.record.value("started").toString() < b.record.value("started").toString();
        });
        return matching;
    }

    static QStringList phasesOf(const Run &run)
    {
        QStringList phases;
        for (const QJsonObject &report : run.reports)
            phases << report.value("phase").toString();
        return phases;
    }

    // Waits until every run has ended (a killed one reads "interrupted" once the next has started)
    // and its process is gone.
    void waitForRunsToEnd(int count)
    {
        QTRY_VERIFY_WITH_TIMEOUT(runs().size() == count, kRunMs);
        for (const Run &run : runs()) {
            const QString record = runsFolder() + "/" + run.record.value("id").toString() + "/run.json";
            QTRY_VERIFY_WITH_TIMEOUT(readJson(record).value("status").toString() != u"running", kRunMs);
            const qint64 pid = run.record.value("pid").toInteger();
            QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), kRunMs);
        }
    }

    void startProgram(QProcess &process, const QProcessEnvironment &env)
    {
        process.setProcessEnvironment(env);
        process.start(root() + "/current/orvanel", QStringList());
        QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    }

    // Started as 0.1.4 with the plan; stopped with kill -9 once it announces the pause.
    void killAt(const QByteArray &pause)
    {
        QProcess program;
        startProgram(program, environment("apply", pause));
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += program.readAllStandardError()).contains("paused at " + pause), kRunMs);
        ::kill(pid_t(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_publisher.generate(m_keysFolder.path()));
        m_nextBuild = testkit::readFile(kNextProgram);
        QVERIFY(!m_nextBuild.isEmpty());
        QVERIFY(m_nextBuild != testkit::readFile(kProgram));
        m_package = makePackage();
        QVERIFY(!m_package.isEmpty());
    }

    void init()
    {
        m_sandbox = std::make_unique<QTemporaryDir>();
        m_installation = std::make_unique<QTemporaryDir>(ORVANEL_BINARY_DIR "/tests/update/installation-XXXXXX");
        QVERIFY(m_sandbox->isValid() && m_installation->isValid());
        for (const char *folder : {"home", "runtime", "tmp", "source"})
            QVERIFY(QDir(m_sandbox->path()).mkpath(QLatin1String(folder)));
        QVERIFY(QFile::setPermissions(m_sandbox->filePath("runtime"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(testkit::writeFile(m_sandbox->filePath("keys.json"), testkit::compact(m_publisher.keys())));

        // The portable installation of 0.1.4.
        QVERIFY(QDir().mkpath(root() + "/current"));
        QVERIFY(testkit::writeFile(root() + "/.portable", {}));
        QVERIFY(QFile::copy(kHelper, root() + "/Update"));
        QVERIFY(QFile::copy(kProgram, root() + "/current/orvanel"));
        QVERIFY(testkit::writeFile(root() + "/current/sq.version",
                                   platform::versionManifestBytes({"Orvanel", "0.1.4", "orvanel"})));

        // The signed release of 0.1.5.
        m_source = m_sandbox->filePath("source");
        updatetest::ReleaseFolder releases(m_source, m_publisher);
        const QJsonObject entry = releases.addPackage("0.1.5", m_package);
        releases.publish({entry});
    }

    void cleanup()
    {
        m_installation.reset();
        m_sandbox.reset();
    }

    // Check, download, apply: the program quits, the helper installs, the program starts again
    // from "current" as 0.1.5, finds itself up to date and quits.
    void updatesAndRestarts()
    {
        QProcess program;
        startProgram(program, environment("apply"));
        QVERIFY(program.waitForFinished(kRunMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        waitForRunsToEnd(2);

        const QList<Run> old = runsOf("0.1.4");
        QCOMPARE(old.size(), 1);
        QCOMPARE(phasesOf(old.first()), QStringList({"", "Checking for updates", "Update available", "Downloading update",
                                                     "Verifying update", "Ready to restart", "Closing games and settings",
                                                     "Closing games and settings"}));
        QCOMPARE(old.first().reports.last().value("step").toString(), QStringLiteral("handed over"));
        QCOMPARE(old.first().reports.first().value("installedBuild").toString().toLatin1(),
                 testkit::sha256Hex(testkit::readFile(kProgram)).left(12));

        const QList<Run> next = runsOf("0.1.5");
        QCOMPARE(next.size(), 1);
        QCOMPARE(phasesOf(next.first()), QStringList({"", "Checking for updates", "Up to date"}));
        QCOMPARE(next.first().reports.last().value("error").toString(), QString());
        QCOMPARE(next.first().reports.first().value("installedBuild").toString().toLatin1(),
                 testkit::sha256Hex(m_nextBuild).left(12));

        QCOMPARE(testkit::readFile(root() + "/current/sq.version"),
                 platform::versionManifestBytes({"Orvanel", "0.1.5", "orvanel"}));
        QCOMPARE(testkit::readFile(root() + "/current/orvanel"), m_nextBuild);
        QVERIFY(testkit::readFile(root() + "/Update.log").contains("Installed version 0.1.5"));
        QVERIFY(!QFileInfo::exists(root() + "/current.staging"));
    }

    void killedWhileUpdating_data()
    {
        QTest::addColumn<QByteArray>("pause");
        QTest::newRow("during the download") << QByteArray("downloading");
        QTest::newRow("between the cache and the pending record") << QByteArray("recording");
    }

    // kill -9 in the middle: the next start shows nothing waiting and no error, and a check and a
    // download then succeed.
    void killedWhileUpdating()
    {
        QFETCH(QByteArray, pause);
        killAt(pause);
        QProcess program;
        startProgram(program, environment("stop"));
        QVERIFY(program.waitForFinished(kRunMs));
        QCOMPARE(program.exitCode(), 0);
        waitForRunsToEnd(2);

        const QList<Run> all = runsOf("0.1.4");
        QCOMPARE(all.size(), 2);
        const Run &after = all.last();
        const QJsonObject start = after.reports.first();
        QCOMPARE(start.value("step").toString(), QStringLiteral("start"));
        QCOMPARE(start.value("downloaded").toBool(), false);
        QCOMPARE(start.value("error").toString(), QString());
        QCOMPARE(start.value("phase").toString(), QString());
        QCOMPARE(phasesOf(after), QStringList({"", "Checking for updates", "Update available", "Downloading update",
                                               "Verifying update", "Ready to restart"}));
        QCOMPARE(after.reports.last().value("error").toString(), QString());
        QCOMPARE(after.reports.last().value("downloaded").toBool(), true);
        // Nothing was installed.
        QCOMPARE(testkit::readFile(root() + "/current/orvanel"), testkit::readFile(kProgram));
    }
};

QTEST_GUILESS_MAIN(tst_AppUpdaterProgram)
#include "tst_appupdaterprogram.moc"
