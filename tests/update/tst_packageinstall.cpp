// The update helper: installing a package as the new "current" folder, in process and as the real
// "Update" program (waiting for the application, restarting it, surviving kill -9 and a full disk).
#include "packageinstall.h"
#include "packages/packageerror.h"
#include "platform/updatehelpercommand.h"
#include "platform/versionmanifest.h"

#include "packagetestkit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace orvanel;
using testkit::ZipEntry;

namespace {

// POSIX mode of a regular file with rw-r--r--. kProgram is a regular file with rwxr-xr-x.
constexpr quint32 kFile = 0100644;
constexpr quint32 kProgram = 0100755;

// The Unix mode is shifted into the high 16 bits, where ZIP external attributes hold it. Entries
// are deflated unless deflate is false, and the "damaged content" row relies on a stored entry.
ZipEntry entry(const QString &name, const QByteArray &data, quint32 mode = kFile, bool deflate = true)
{
    return ZipEntry{name, data, deflate, mode << 16, false};
}

QByteArray manifestOf(const QString &version)
{
    // The installer compares this manifest's version with the request's, as the "another version"
    // row shows.
    return platform::versionManifestBytes({"Orvanel", version, "orvanel"});
}

// The application program: records how it was started in $ORVANEL_TEST_MARKER.
QByteArray programOf(const QString &version)
{
    // The marker line is the version, a space, then the arguments, so a start with no arguments
    // writes "1.0.0 \n" as killedHelper expects. The variable is set by startHelper or
    // setEnvironmentOf.
    return "#!/bin/sh\necho \"" + version.toUtf8() + " $*\" > \"$ORVANEL_TEST_MARKER\"\n";
}

// An application folder of the version as a package's entries.
QList<ZipEntry> applicationOf(const QString &version)
{
    // "lib/" with mode 040755 is a directory entry. data.json sits two folders deep to show that
    // missing parent folders are made. verifyInstalled expects exactly the top-level names these
    // entries produce.
    return {entry("sq.version", manifestOf(version)), entry("orvanel", programOf(version), kProgram),
            entry("lib/", {}, 040755), entry("lib/libcore.so", "core " + version.toUtf8()),
            entry("share/orvanel/data.json", "{\"v\":\"" + version.toUtf8() + "\"}")};
}

QString executablePath(const QString &folder)
{
    return QDir(folder).filePath("orvanel");
}

bool isExecutable(const QString &path)
{
    // Only the owner execute bit is checked, the one installFirstVersion sets on the 1.0.0
    // program.
    return QFileInfo(path).permissions() & QFileDevice::ExeOwner;
}

} // namespace

// Every test starts from a fresh temporary folder holding an Orvanel root with 1.0.0 in current
// and a copy of the built Update helper. The package and the marker file sit beside the root, not
// inside it.
class tst_PackageInstall : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_root;
    QString m_package;
    QString m_marker;

    // An installation of 1.0.0 with its application folder.
    void installFirstVersion()
    {
        // mkpath also creates current, the parent of lib.
        QVERIFY(QDir().mkpath(m_root + "/current/lib"));
        QVERIFY(testkit::writeFile(m_root + "/current/sq.version", manifestOf("1.0.0")));
        QVERIFY(testkit::writeFile(executablePath(m_root + "/current"), programOf("1.0.0")));
        QVERIFY(QFile::setPermissions(executablePath(m_root + "/current"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                               | QFileDevice::ExeOwner));
        QVERIFY(testkit::writeFile(m_root + "/current/lib/libold.so", "old"));
        // The helper tests run this copy from inside the root, where the installed helper lives.
        QVERIFY(QFile::copy(ORVANEL_BINARY_DIR "/bin/Update", m_root + "/Update"));
    }

    // The digest and size are read from m_package at call time. A request made before the file is
    // changed therefore keeps the old values, which the truncate and link rows depend on.
    updatehelper::InstallRequest requestFor(const QString &version = QStringLiteral("2.0.0")) const
    {
        const QByteArray package = testkit::readFile(m_package);
        return {m_root, m_package, testkit::sha256Hex(package), package.size(), version};
    }

    // The installation still holds exactly 1.0.0, and nothing was left beside it.
    void verifyUnchanged() const
    {
        QCOMPARE(testkit::readFile(m_root + "/current/sq.version"), manifestOf("1.0.0"));
        // Exactly these three names: a refused install that left share or libcore.so behind fails
        // here.
        QCOMPARE(testkit::entriesOf(m_root + "/current"), QStringList({"lib", "orvanel", "sq.version"}));
        QCOMPARE(testkit::readFile(m_root + "/current/lib/libold.so"), QByteArray("old"));
        // A refusal must also leave no staging folder.
        QVERIFY(!QFileInfo::exists(updatehelper::stagingDirectory(m_root)));
    }

    void verifyInstalled(const QString &version) const
    {
        QCOMPARE(testkit::readFile(m_root + "/current/sq.version"), manifestOf(version));
        QCOMPARE(testkit::entriesOf(m_root + "/current"), QStringList({"lib", "orvanel", "share", "sq.version"}));
        // libold.so must be gone, so the new folder replaces current instead of merging into it.
        QCOMPARE(testkit::entriesOf(m_root + "/current/lib"), QStringList({"libcore.so"}));
        QVERIFY(isExecutable(executablePath(m_root + "/current")));
        // kFile entries get no execute bit, so the modes stored in the package are applied.
        QVERIFY(!isExecutable(m_root + "/current/lib/libcore.so"));
        QVERIFY(!QFileInfo::exists(updatehelper::stagingDirectory(m_root)));
    }

    // Starts the real helper; the command's package is m_package as requestFor describes it.
    void startHelper(QProcess &helper, platform::UpdateHelperCommand command) const
    {
        helper.setProgram(m_root + "/Update");
        helper.setArguments(command.toArguments());
        // processEnvironment is empty until one is set, and inserting into an empty one would
        // start the helper with only the marker variable. Filling from the system environment
        // first avoids that, and it keeps a variable setEnvironmentOf added earlier.
        QProcessEnvironment environment = helper.processEnvironment();
        if (environment.isEmpty())
            environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORVANEL_TEST_MARKER", m_marker);
        helper.setProcessEnvironment(environment);
        helper.start();
    }

    // The command carries the same digest and size as requestFor, so the helper checks the package
    // against the values installPackage uses in process.
    platform::UpdateHelperCommand commandFor(qint64 waitPid, const QString &version = QStringLiteral("2.0.0")) const
    {
        const updatehelper::InstallRequest request = requestFor(version);
        platform::UpdateHelperCommand command;
        command.waitPid = waitPid;
        command.rootDirectory = m_root;
        command.packagePath = m_package;
        command.sha256 = QString::fromLatin1(request.sha256);
        command.size = request.size;
        command.version = version;
        return command;
    }

    // A process id that is no longer in use.
    static qint64 endedProcess()
    {
        // true exits at once. If processId then reports no positive id, the fixed id 999999 is
        // returned instead.
        QProcess process;
        process.start("true");
        process.waitForFinished();
        return process.processId() > 0 ? process.processId() : 999999;
    }

    static void setEnvironmentOf(QProcess &process, const char *name, const QByteArray &value)
    {
        // Same empty-environment handling as startHelper, so a later startHelper keeps this
        // variable.
        QProcessEnvironment environment = process.processEnvironment();
        if (environment.isEmpty())
            environment = QProcessEnvironment::systemEnvironment();
        environment.insert(name, value);
        process.setProcessEnvironment(environment);
    }

private slots:
    // init runs before every test, so no test sees another's package, staging folder or marker.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_root = m_folder->filePath("Orvanel");
        m_package = m_folder->filePath("Orvanel-2.0.0-full.nupkg");
        m_marker = m_folder->filePath("started");
        installFirstVersion();
    }

    // Destroying the QTemporaryDir removes the folder with everything inside it.
    void cleanup() { m_folder.reset(); }

    void installs()
    {
        QVERIFY(testkit::writeZip(m_package, applicationOf("2.0.0")));
        // An earlier install that was interrupted left its staging folder.
        QVERIFY(QDir().mkpath(updatehelper::stagingDirectory(m_root) + "/half"));
        // installPackage returns the path of the new program inside current.
        QCOMPARE(updatehelper::installPackage(requestFor()), m_root + "/current/orvanel");
        // The old folder waits under the staging name until the application has started again.
        QCOMPARE(testkit::readFile(updatehelper::stagingDirectory(m_root) + "/sq.version"), manifestOf("1.0.0"));
        // The staging folder must be removed explicitly; verifyInstalled checks that it is gone.
        updatehelper::removeStaging(m_root);
        verifyInstalled("2.0.0");
        QCOMPARE(testkit::readFile(m_root + "/current/share/orvanel/data.json"), QByteArray("{\"v\":\"2.0.0\"}"));
    }

    // Whatever is wrong with the package, the installation stays as it was.
    void refusals_data()
    {
        // Each row pairs package entries with damage applied after the ZIP is written and the
        // message installPackage must throw.
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        const QList<ZipEntry> good = applicationOf("2.0.0");
        const QString unsafe = "Update package contains an unsafe path";
        const QString special = "Update package contains a link or special file";
        QTest::newRow("climbing entry") << (good + QList<ZipEntry>{entry("../escaped", "x")}) << "" << unsafe;
        QTest::newRow("climbing inside") << (good + QList<ZipEntry>{entry("lib/../../escaped", "x")}) << "" << unsafe;
        QTest::newRow("absolute entry") << (good + QList<ZipEntry>{entry("/tmp/escaped", "x")}) << "" << unsafe;
        QTest::newRow("dot entry") << (good + QList<ZipEntry>{entry("./x", "x")}) << "" << unsafe;
        QTest::newRow("backslash entry") << (good + QList<ZipEntry>{entry("lib\\x", "x")}) << "" << unsafe;
        QTest::newRow("empty segment") << (good + QList<ZipEntry>{entry("lib//x", "x")}) << "" << unsafe;
        QTest::newRow("control character") << (good + QList<ZipEntry>{entry("lib/x\n", "x")}) << "" << unsafe;
        // Mode 0120777 marks a symbolic link whose data is its target; the next rows use a FIFO
        // (0010644) and a character device (0020644).
        QTest::newRow("link entry") << (good + QList<ZipEntry>{entry("lib/link", "/etc/passwd", 0120777)}) << "" << special;
        QTest::newRow("named pipe entry") << (good + QList<ZipEntry>{entry("pipe", "", 0010644)}) << "" << special;
        QTest::newRow("device entry") << (good + QList<ZipEntry>{entry("device", "", 0020644)}) << "" << special;
        // libzip's consistency check already refuses two entries of one name.
        QTest::newRow("duplicate entry") << (good + QList<ZipEntry>{entry("lib/libcore.so", "again")}) << ""
                                         << "Update package is not a valid ZIP archive";
        // A file named lib collides with the lib/ directory entry already in good.
        QTest::newRow("file over a folder") << (good + QList<ZipEntry>{entry("lib", "x")}) << ""
                                            << "Update package contains a duplicate entry";
        // mid(1) drops sq.version, the first entry of applicationOf.
        QTest::newRow("no sq.version") << good.mid(1) << "" << "Update package is not an application folder";
        QTest::newRow("another version") << applicationOf("2.0.1") << ""
                                         << "Update package does not hold the expected application version";
        QTest::newRow("changed after the download") << good << "digest" << "Update package checksum mismatch";
        QTest::newRow("truncated") << good << "truncate" << "Update package is missing or changed";
        QTest::newRow("a link in place of the package") << good << "link" << "Update package is missing or changed";
        QTest::newRow("not a ZIP archive") << good << "garbage" << "Update package is not a valid ZIP archive";
        // big.bin is stored, not deflated, so its 4096 'b' bytes appear verbatim in the archive
        // and the flip row can find them.
        QTest::newRow("damaged content") << QList<ZipEntry>{entry("sq.version", manifestOf("2.0.0")),
                                                            entry("big.bin", QByteArray(4096, 'b'), kFile, false)}
                                         << "flip" << "Update package is damaged";
    }

    void refusals()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(QString, damage);
        QFETCH(QString, error);
        QVERIFY(testkit::writeZip(m_package, entries));
        updatehelper::InstallRequest request = requestFor();
        if (damage == u"digest") {
            request.sha256 = testkit::sha256Hex("another package");
        } else if (damage == u"truncate") {
            // The file loses one byte while the request keeps the original size.
            QVERIFY(QFile::resize(m_package, request.size - 1));
        } else if (damage == u"link") {
            // The package name becomes a symbolic link to the renamed real file, whose bytes and
            // digest are unchanged.
            QVERIFY(QFile::rename(m_package, m_package + ".real"));
            QVERIFY(QFile::link(m_package + ".real", m_package));
        } else if (damage == u"garbage" || damage == u"flip") {
            QByteArray bytes = damage == u"garbage" ? QByteArray(5000, 'g') : testkit::readFile(m_package);
            if (damage == u"flip")
                bytes[bytes.indexOf(QByteArray(4096, 'b')) + 100] = 'c'; // a stored entry: its CRC no longer matches
            QVERIFY(testkit::writeFile(m_package, bytes));
            // For garbage and flip the request is rebuilt, so digest and size match the new bytes
            // and the error comes from reading the archive.
            request = requestFor();
        }
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { updatehelper::installPackage(request); }), error);
        verifyUnchanged();
        // Neither the climbing nor the absolute entry was written, beside the root or at /tmp.
        QVERIFY(!QFileInfo::exists(m_folder->filePath("escaped")) && !QFileInfo::exists("/tmp/escaped"));
    }

    // A staging name that is a link is removed itself; what it points to stays.
    void stagingLinkIsNotFollowed()
    {
        QVERIFY(QDir().mkpath(m_folder->filePath("precious")));
        QVERIFY(testkit::writeFile(m_folder->filePath("precious/keep"), "keep"));
        // The staging name is a link to a folder outside the root before the install starts.
        QVERIFY(QFile::link(m_folder->filePath("precious"), updatehelper::stagingDirectory(m_root)));
        QVERIFY(testkit::writeZip(m_package, applicationOf("2.0.0")));
        updatehelper::installPackage(requestFor());
        updatehelper::removeStaging(m_root);
        verifyInstalled("2.0.0");
        QCOMPARE(testkit::readFile(m_folder->filePath("precious/keep")), QByteArray("keep"));
    }

    // The real helper waits for the application to exit, installs and starts the new version with
    // the restart arguments.
    void helperWaitsInstallsAndRestarts()
    {
        QVERIFY(testkit::writeZip(m_package, applicationOf("2.0.0")));
        QProcess application;
        application.start("sleep", {"30"});
        QVERIFY(application.waitForStarted());
        // The helper is told to wait for the sleep process's id.
        platform::UpdateHelperCommand command = commandFor(application.processId());
        command.restart = true;
        // "two words" is one argument. In the marker it appears after --after-update, joined by
        // spaces through $*.
        command.restartArguments = {"--after-update", "two words"};
        QProcess helper;
        startHelper(helper, command);
        QVERIFY(helper.waitForStarted());

        // Nothing happens while the application runs.
        QVERIFY(!helper.waitForFinished(700));
        verifyUnchanged();

        application.kill();
        application.waitForFinished();
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 0);
        verifyInstalled("2.0.0");
        // The restarted program writes the marker on its own schedule, so the file is polled for
        // up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(testkit::readFile(m_marker), QByteArray("2.0.0 --after-update two words\n"), 10000);
        QVERIFY(testkit::readFile(m_root + "/Update.log").contains("Installed version 2.0.0"));
    }

    void helperGivesUpOnAProgramThatNeverExits()
    {
        QVERIFY(testkit::writeZip(m_package, applicationOf("2.0.0")));
        QProcess application;
        application.start("sleep", {"30"});
        QVERIFY(application.waitForStarted());
        platform::UpdateHelperCommand command = commandFor(application.processId());
        // With a 300 ms wait the helper must give up while sleep still runs. The test expects exit
        // code 3, no marker and an untouched installation.
        command.waitTimeoutMs = 300;
        command.restart = true;
        QProcess helper;
        startHelper(helper, command);
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 3);
        verifyUnchanged();
        QVERIFY(!QFileInfo::exists(m_marker));
        application.kill();
        application.waitForFinished();
    }

    void helperRefusesBadArguments()
    {
        QProcess helper;
        // A relative --root must be refused with exit code 2 before anything in the installation
        // changes.
        helper.start(m_root + "/Update", {"apply", "--root", "relative"});
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 2);
        verifyUnchanged();
    }

    void helperReportsAFailedInstall()
    {
        // The climbing entry makes the install fail. endedProcess gives the helper no process to
        // wait for, and exit code 4 is expected with the reason in Update.log.
        QVERIFY(testkit::writeZip(m_package, applicationOf("2.0.0") + QList<ZipEntry>{entry("../x", "x")}));
        QProcess helper;
        startHelper(helper, commandFor(endedProcess()));
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 4);
        verifyUnchanged();
        QVERIFY(testkit::readFile(m_root + "/Update.log").contains("Update package contains an unsafe path"));
    }

    // kill -9 in the middle of the extraction, and right after the exchange: "current" is always a
    // complete folder that starts, and the next install removes what the killed one left.
    void killedHelper_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<QString>("currentVersion");
        // current holds 1.0.0 if the helper is killed while extracting and 2.0.0 if it is killed
        // right after the exchange.
        QTest::newRow("while extracting") << QByteArray("extracting") << "1.0.0";
        QTest::newRow("right after the exchange") << QByteArray("exchanged") << "2.0.0";
    }

    void killedHelper()
    {
        QFETCH(QByteArray, step);
        QFETCH(QString, currentVersion);
        QVERIFY(testkit::writeZip(m_package, applicationOf("2.0.0")));
        QProcess helper;
        // ORVANEL_TEST_UPDATE_PAUSE names the step where the helper stops and prints "paused at
        // <step>" on standard error.
        setEnvironmentOf(helper, "ORVANEL_TEST_UPDATE_PAUSE", step);
        startHelper(helper, commandFor(endedProcess()));
        QVERIFY(helper.waitForStarted());
        QByteArray errors;
        // Standard error is accumulated because the message can arrive in several reads.
        QTRY_VERIFY_WITH_TIMEOUT((errors += helper.readAllStandardError()).contains("paused at " + step), 30000);
        ::kill(pid_t(helper.processId()), SIGKILL);
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        // What was left: a complete "current" of one version and a staging folder beside it.
        QVERIFY(QFileInfo(updatehelper::stagingDirectory(m_root)).isDir());
        QCOMPARE(testkit::readFile(m_root + "/current/sq.version"), manifestOf(currentVersion));
        QProcess started;
        setEnvironmentOf(started, "ORVANEL_TEST_MARKER", m_marker.toUtf8());
        // Starting the program with no arguments shows that current is a complete folder of the
        // expected version.
        started.start(executablePath(m_root + "/current"), {});
        QVERIFY(started.waitForFinished(30000));
        QCOMPARE(testkit::readFile(m_marker), currentVersion.toUtf8() + " \n");

        // The next install removes the remains and installs.
        if (currentVersion == u"1.0.0") {
            updatehelper::installPackage(requestFor());
        } else {
            // After the exchange current already holds 2.0.0, so 2.1.0 is installed next to get a
            // visible change.
            QVERIFY(testkit::writeZip(m_package, applicationOf("2.1.0")));
            updatehelper::installPackage(requestFor("2.1.0"));
        }
        // Staging now holds the version that was current before this install, so the killed run's
        // remains were replaced.
        QCOMPARE(testkit::readFile(updatehelper::stagingDirectory(m_root) + "/sq.version"), manifestOf(currentVersion));
        updatehelper::removeStaging(m_root);
        verifyInstalled(currentVersion == u"1.0.0" ? "2.0.0" : "2.1.0");
    }

    // A full disk (here: a file-size limit below the package's largest file) while extracting.
    void fullDiskWhileExtracting()
    {
        // large.bin is 4 MiB, four times the 1 MiB file-size limit set below.
        QVERIFY(testkit::writeZip(m_package, applicationOf("2.0.0")
                                                 + QList<ZipEntry>{entry("lib/large.bin", QByteArray(4 * 1024 * 1024, 'L'))}));
        QProcess helper;
        // The modifier runs in the child before exec, so only the helper gets the RLIMIT_FSIZE
        // limit.
        helper.setChildProcessModifier([] {
            const rlimit limit{1024 * 1024, 1024 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        startHelper(helper, commandFor(endedProcess()));
        QVERIFY(helper.waitForFinished(30000));
        // The helper must end normally with exit code 4, not be ended by the limit, and log a hint
        // about free space.
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 4);
        verifyUnchanged();
        QVERIFY(testkit::readFile(m_root + "/Update.log").contains("check free space"));
    }
};

QTEST_GUILESS_MAIN(tst_PackageInstall)
#include "tst_packageinstall.moc"
