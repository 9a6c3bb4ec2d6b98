/*
 * Exercises SingleInstance, which lets one start per user hold launcher.lock in an instance folder
 * under the home folder, while later starts hand over by connecting to the holder's local socket
 * and sending an activation line. The holder writes its socket path to launcher.endpoint beside
 * the lock. A later start reads that record and connects only when the socket lies in a private
 * folder of this user. init points XDG_RUNTIME_DIR, TMPDIR, the state root and HOME into one
 * temporary folder, so each test controls every place the class may look. Tests cover folder
 * choice, handover across environments, server names, the client protocol, failure texts, refused
 * endpoints and takeover of a released lock.
 */
#include "singleinstance.h"

#include "platform/filelock.h"
#include "platform/localsockets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

using orvanel::SingleInstance;
using orvanel::platform::FileLock;

namespace {

// Three attempts 10 ms apart keep a failing handover short. The 300 ms idle limit lets clientLines
// expect a silent client to be dropped well within 2 s.
SingleInstance::Timing quickTiming()
{
    SingleInstance::Timing timing;
    timing.attempts = 3;
    timing.pauseMs = 10;
    timing.idleConnectionMs = 300;
    return timing;
}

} // namespace

// One QTemporaryDir serves the whole test object. init empties it before every slot.
class tst_SingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // The instance folder is two levels below the test folder, so acquire must create its parents.
    // "file in the way" relies on this by blocking "user".
    QString instanceFolder() const { return m_tmp.filePath(QStringLiteral("user/instance")); }

    // Where the running instance listens, as it wrote beside its lock.
    QString socketPath() const { return endpointIn(instanceFolder()); }

    // Returns an empty string when there is no record. Otherwise it trims the line feed written
    // after the path.
    static QString endpointIn(const QString &folder)
    {
        QFile record(folder + QStringLiteral("/launcher.endpoint"));
        return record.open(QIODevice::ReadOnly) ? QFile::decodeName(record.readAll()).trimmed() : QString();
    }

    // The session environment of a start: XDG_RUNTIME_DIR set to the named folder below the
    // test's own ("runtime", "runtime2", "strange runtime" owned by another user) or "none".
    bool enterSession(const QString &runtime)
    {
        if (runtime == QLatin1String("none")) {
            qunsetenv("XDG_RUNTIME_DIR");
            return true;
        }
        const QString folder = m_tmp.filePath(runtime);
        if (!QDir().mkpath(folder))
            return false;
        // Only this folder is given to another user, so the class meets a runtime folder it does
        // not own. chown needs root, and the call returns false without it.
        if (runtime == QLatin1String("strange runtime") && ::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
            return false;
        qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
        return true;
    }

private slots:
    void init()
    {
        // removeRecursively also deletes the top folder itself, and the mkpath calls below
        // recreate it.
        QDir(m_tmp.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("runtime"))));
        QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("tmp"))));
        qputenv("XDG_RUNTIME_DIR", m_tmp.filePath(QStringLiteral("runtime")).toUtf8());
        qputenv("TMPDIR", m_tmp.filePath(QStringLiteral("tmp")).toUtf8());
        qputenv("ORVANEL_STATE_ROOT", m_tmp.filePath(QStringLiteral("state")).toUtf8());
        qputenv("HOME", m_tmp.filePath(QStringLiteral("home")).toUtf8());
        // Cleared so that only the state root applies unless a test sets a portable root.
        qunsetenv("ORVANEL_PORTABLE_ROOT");
    }

    // All four combinations expect the same folder under HOME.
    void instanceDirectory_data()
    {
        QTest::addColumn<bool>("runtime");  // XDG_RUNTIME_DIR set
        QTest::addColumn<bool>("portable"); // storage roots of a portable copy
        QTest::addColumn<QString>("expected");
        const QString home = QStringLiteral("home/.orvanel/instance");
        QTest::newRow("installed copy") << true << false << home;
        QTest::newRow("portable copy") << true << true << home;
        QTest::newRow("installed copy without runtime folder") << false << false << home;
        QTest::newRow("portable copy without runtime folder") << false << true << home;
    }

    // Every copy of the program meets in the user's home folder, whatever its storage roots and
    // its session's runtime folder.
    void instanceDirectory()
    {
        QFETCH(bool, runtime);
        QFETCH(bool, portable);
        QFETCH(QString, expected);
        if (!runtime)
            qunsetenv("XDG_RUNTIME_DIR");
        if (portable) {
            qunsetenv("ORVANEL_STATE_ROOT");
            qputenv("ORVANEL_PORTABLE_ROOT", m_tmp.filePath(QStringLiteral("portable")).toUtf8());
        }
        QCOMPARE(SingleInstance::instanceDirectory(), m_tmp.filePath(expected));
    }

    void secondStartFindsTheFirst_data()
    {
        QTest::addColumn<QString>("first");  // the runtime folder of each start, see enterSession
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("squatted"); // another user made the old fixed folder name first
        QTest::newRow("one runtime folder") << "runtime" << "runtime" << false;
        QTest::newRow("another runtime folder") << "runtime" << "runtime2" << false;
        QTest::newRow("second without runtime folder") << "runtime" << "none" << false;
        QTest::newRow("first without runtime folder") << "none" << "runtime" << false;
        QTest::newRow("no runtime folder, temporary folder squatted") << "none" << "none" << true;
        QTest::newRow("runtime folder of another user") << "strange runtime" << "runtime" << true;
    }

    // One instance per user, whatever the environment of each start: the second finds the first
    // through the home folder and hands over to it.
    void secondStartFindsTheFirst()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, squatted);
        // This is the per-user name in the temporary folder. The first start's socket folder must
        // never be this one.
        const QString squat = m_tmp.filePath(QStringLiteral("tmp/orvanel-")) + QString::number(::geteuid());
        if (squatted) {
            // Tests run as root: the folder goes to another user, as another user's would be.
            QVERIFY(QDir().mkpath(squat));
            // Skips the row when this user cannot hand the folder to another user, which needs
            // root.
            if (::chown(QFile::encodeName(squat).constData(), 65534, 65534) != 0)
                QSKIP("This user cannot give a folder away");
        }

        QVERIFY(enterSession(first));
        // The first start uses only the first environment. Its socket folder must be private, must
        // be neither the squatted folder nor the foreign runtime folder, and its encoded path must
        // fit kMaxLocalSocketPathBytes.
        SingleInstance running(SingleInstance::instanceDirectory());
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        QCOMPARE(running.acquire(), int(SingleInstance::Acquired));
        QVERIFY(QFileInfo::exists(m_tmp.filePath(QStringLiteral("home/.orvanel/instance/launcher.lock"))));
        const QString endpoint = endpointIn(SingleInstance::instanceDirectory());
        const QString socketFolder = QFileInfo(endpoint).path();
        QVERIFY(orvanel::platform::isPrivateFolder(socketFolder));
        QVERIFY(socketFolder != squat);
        QVERIFY(!socketFolder.startsWith(m_tmp.filePath(QStringLiteral("strange runtime"))));
        QVERIFY(QFile::encodeName(endpoint).size() <= orvanel::platform::kMaxLocalSocketPathBytes);

        QVERIFY(enterSession(second));
        {
            // The second object is destroyed at the end of the block, before the wait, so its
            // whole handover happens inside acquire.
            SingleInstance next(SingleInstance::instanceDirectory());
            next.setTiming(quickTiming());
            QCOMPARE(next.acquire(), int(SingleInstance::ActivatedOther));
        }
        // The activation reaches the first object through this thread's event loop, so the test
        // waits for it.
        QVERIFY(activations.wait(5000));
        QCOMPARE(activations.size(), 1);
    }

    void serverNames()
    {
        const SingleInstance first(QStringLiteral("/home/a/.orvanel/instance"));
        const SingleInstance same(QStringLiteral("/home/a/.orvanel/instance"));
        const SingleInstance other(QStringLiteral("/home/b/.orvanel/instance"));
        // 49 characters are the 17-character prefix plus 32 hex digits, which are the first 16
        // bytes of the SHA-256 digest.
        QCOMPARE(first.serverName().size(), 49);
        QVERIFY(first.serverName().startsWith(QLatin1String("orvanel-launcher-")));
        QCOMPARE(first.serverName(), same.serverName());
        QVERIFY(first.serverName() != other.serverName());
        // The name hashes the text as given, without making it canonical.
        QVERIFY(SingleInstance(QStringLiteral("/home/a/.orvanel/instance/")).serverName() != first.serverName());
        // The lowercase hex digest of the UTF-8 text.
        QCOMPARE(first.serverName().mid(17),
                 QString::fromLatin1(QCryptographicHash::hash("/home/a/.orvanel/instance", QCryptographicHash::Sha256)
                                         .toHex().left(32)));
    }

    // The instance folder is created with mode 0700. The second start hands over without any error
    // text, and after a further 50 ms there is still only one activation.
    void secondStartActivatesTheFirst()
    {
        SingleInstance first(instanceFolder());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        QCOMPARE(first.acquire(), int(SingleInstance::Acquired));
        QVERIFY(QFileInfo::exists(instanceFolder() + QStringLiteral("/launcher.lock")));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(instanceFolder()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);

        {
            SingleInstance second(instanceFolder());
            second.setTiming(quickTiming());
            QCOMPARE(second.acquire(), int(SingleInstance::ActivatedOther));
            QCOMPARE(second.errorText(), QString());
        }
        QVERIFY(activations.wait(5000));
        QTest::qWait(50);
        QCOMPARE(activations.size(), 1);
    }

    void lockIsReleasedWithTheObject()
    {
        {
            SingleInstance first(instanceFolder());
            QCOMPARE(first.acquire(), int(SingleInstance::Acquired));
            // The socket exists while the first object lives.
            QVERIFY(QFileInfo::exists(socketPath()));
        }
        // Nothing sends a later start to the server that has gone.
        QVERIFY(!QFileInfo::exists(instanceFolder() + QStringLiteral("/launcher.endpoint")));
        // With the lock released, a new start acquires it instead of handing over.
        SingleInstance next(instanceFolder());
        QCOMPARE(next.acquire(), int(SingleInstance::Acquired));
    }

    // Only an exact "activate" line with a line feed activates, and a second such line adds
    // nothing. Forty leading letters spoil the first line, and 200 bytes without a line feed never
    // form a line.
    void clientLines_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("activations");
        QTest::newRow("activation line") << QByteArray("activate\n") << 1;
        QTest::newRow("activation line and more") << QByteArray("activate\nactivate\n") << 1;
        QTest::newRow("no line feed") << QByteArray("activate") << 0;
        QTest::newRow("capitals") << QByteArray("ACTIVATE\n") << 0;
        QTest::newRow("nothing") << QByteArray() << 0;
        QTest::newRow("long line") << QByteArray(40, 'a') + "activate\n" << 0;
        QTest::newRow("line longer than the buffer") << QByteArray(200, 'x') << 0;
    }

    // Whatever a client sends, it is answered with nothing, activates at most once and is
    // disconnected by the idle limit at the latest.
    void clientLines()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, activations);
        SingleInstance first(instanceFolder());
        first.setTiming(quickTiming());
        QSignalSpy spy(&first, &SingleInstance::activationRequested);
        QCOMPARE(first.acquire(), int(SingleInstance::Acquired));

        QLocalSocket client;
        client.connectToServer(socketPath());
        QVERIFY(client.waitForConnected(1000));
        client.write(sent);
        // Writing nothing leaves nothing to wait for, so waitForBytesWritten may return false in
        // that case.
        QVERIFY(client.waitForBytesWritten(1000) || sent.isEmpty());
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 3000);
        // QTRY allows 3 s, but the disconnect must come within 2 s, so it has to come from the
        // server's idle limit.
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(spy.size(), activations);
        // The server never writes back to a client.
        QCOMPARE(client.bytesAvailable(), qint64(0));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        QTest::newRow("folder cannot be created") << "file in the way"
                                                  << "Cannot create the application instance directory.";
        QTest::newRow("lock cannot be opened") << "no file descriptors left"
            << "Cannot access the application instance lock. Check the instance directory permissions.";
        QTest::newRow("holder never answers") << "held without server"
            << "Orvanel is already running, but its window could not be activated. No second instance was started.";
        QTest::newRow("holder names a server that has gone") << "held with a stale record"
            << "Orvanel is already running, but its window could not be activated. No second instance was started.";
        QTest::newRow("no private folder for connections") << "temporary folder too long"
                                                           << "Cannot create a private folder for local connections";
    }

    void failures()
    {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        QString folder = instanceFolder();
        std::unique_ptr<FileLock> holder;
        rlimit savedLimit {};
        bool limited = false;
        if (setup == QLatin1String("file in the way")) {
            // A file named "user" stands where the instance folder's parent must be created.
            QFile file(m_tmp.filePath(QStringLiteral("user")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (setup == QLatin1String("no file descriptors left")) {
            // Permissions cannot stop root (CI runs as root), but running out of descriptors
            // stops anyone from opening the lock file.
            QVERIFY(QDir().mkpath(instanceFolder()));
            QVERIFY(::getrlimit(RLIMIT_NOFILE, &savedLimit) == 0);
            // dup returns the lowest free descriptor. Setting the soft limit to that number leaves
            // none free below it. For example, if 0 to 5 are open, dup gives 6 and the limit
            // becomes 6, so the next open fails.
            const int lowest = ::dup(0);
            ::close(lowest);
            rlimit tight = savedLimit;
            tight.rlim_cur = rlim_t(lowest);
            QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);
            limited = true;
        } else if (setup.startsWith(QLatin1String("held"))) {
            QVERIFY(QDir().mkpath(instanceFolder()));
            // Another lock object holds launcher.lock in place of a running instance. Without a
            // record, the start has no socket to connect to.
            holder = std::make_unique<FileLock>(instanceFolder() + QStringLiteral("/launcher.lock"));
            QCOMPARE(holder->tryLock(), FileLock::Result::Acquired);
            if (setup == QLatin1String("held with a stale record")) {
                QFile record(instanceFolder() + QStringLiteral("/launcher.endpoint"));
                QVERIFY(record.open(QIODevice::WriteOnly));
                // The record names a socket path that nothing listens on.
                record.write(QFile::encodeName(m_tmp.filePath(QStringLiteral("runtime/orvanel/gone"))) + '\n');
            }
        } else {
            // With no runtime folder, sockets would go below TMPDIR. Its name alone is
            // kMaxLocalSocketPathBytes characters long, so no socket path under it fits.
            qunsetenv("XDG_RUNTIME_DIR");
            const QString temporary = m_tmp.filePath(QString(orvanel::platform::kMaxLocalSocketPathBytes, u'x'));
            QVERIFY(QDir().mkpath(temporary));
            qputenv("TMPDIR", temporary.toUtf8());
        }
        SingleInstance instance(folder);
        instance.setTiming(quickTiming());
        const int result = instance.acquire();
        // The limit is restored right after acquire so that the checks and later tests can open
        // files again.
        if (limited)
            ::setrlimit(RLIMIT_NOFILE, &savedLimit);
        QCOMPARE(result, int(SingleInstance::Failed));
        QCOMPARE(instance.errorText(), error);
        // Only an instance that runs but does not answer keeps this start from starting.
        QCOMPARE(instance.runningElsewhere(), setup.startsWith(QLatin1String("held")));
        // No failure leaves the lock held.
        holder.reset();
        // Without a created folder there is no lock file to probe.
        if (setup != QLatin1String("file in the way")) {
            FileLock probe(folder + QStringLiteral("/launcher.lock"));
            QCOMPARE(probe.tryLock(), FileLock::Result::Acquired);
        }
    }

    void endpointOutsideThePrivateFolder_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("a folder others may enter") << "open folder";
        QTest::newRow("a folder of another user") << "foreign folder";
        QTest::newRow("a link to the private folder") << "link";
        QTest::newRow("a relative path") << "relative";
    }

    // The record beside the lock is only a file in the instance folder: a later start connects to
    // the socket it names only inside a private folder of this user, so that whoever could write
    // the record or the socket's folder cannot collect the activation, or stand in for the
    // running instance. The start then ends as one whose instance does not answer.
    void endpointOutsideThePrivateFolder()
    {
        QFETCH(QString, where);
        QVERIFY(QDir().mkpath(instanceFolder()));
        FileLock holder(instanceFolder() + QStringLiteral("/launcher.lock"));
        QCOMPARE(holder.tryLock(), FileLock::Result::Acquired);

        // A decoy server stands where the record points, and each row places it somewhere the
        // start must refuse.
        const QString privateFolder = orvanel::platform::localSocketDirectory();
        QString listening = m_tmp.filePath(QStringLiteral("decoy/sock"));
        QByteArray named = QFile::encodeName(listening);
        QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("decoy"))));
        const QByteArray decoyFolder = QFile::encodeName(m_tmp.filePath(QStringLiteral("decoy")));
        const QString previousWorkingFolder = QDir::currentPath();
        if (where == QLatin1String("open folder")) {
            // 0755 lets other users enter the decoy folder.
            QCOMPARE(::chmod(decoyFolder.constData(), 0755), 0);
        } else if (where == QLatin1String("foreign folder")) {
            QCOMPARE(::chmod(decoyFolder.constData(), 0700), 0);
            if (::chown(decoyFolder.constData(), 65534, 65534) != 0)
                QSKIP("Only root can give a folder to another user");
        } else if (where == QLatin1String("link")) {
            // The socket really lies in the private folder, but the record names it through a
            // symbolic link from the test folder.
            listening = privateFolder + QStringLiteral("/decoy");
            QVERIFY(QFile::link(privateFolder, m_tmp.filePath(QStringLiteral("link"))));
            named = QFile::encodeName(m_tmp.filePath(QStringLiteral("link/decoy")));
        } else {
            // A local socket's relative name means one in the temporary folder, not in the
            // working folder; the working folder is a private one, so that only the name's form
            // is wrong.
            QCOMPARE(::chmod(decoyFolder.constData(), 0700), 0);
            QVERIFY(QDir::setCurrent(m_tmp.filePath(QStringLiteral("decoy"))));
            listening = QDir(QDir::tempPath()).filePath(QStringLiteral("sock"));
            named = "sock";
        }
        QLocalServer decoy;
        QVERIFY2(decoy.listen(listening), qPrintable(decoy.errorString()));
        {
            QFile record(instanceFolder() + QStringLiteral("/launcher.endpoint"));
            QVERIFY(record.open(QIODevice::WriteOnly));
            record.write(named + '\n');
        }

        SingleInstance instance(instanceFolder());
        instance.setTiming(quickTiming());
        const int result = instance.acquire();
        // The working folder is restored before any check can return early from the test.
        QDir::setCurrent(previousWorkingFolder);
        QCOMPARE(result, int(SingleInstance::Failed));
        QVERIFY(instance.runningElsewhere());
        // Every connection is made within acquire: one that came would wait to be taken.
        QVERIFY(!decoy.waitForNewConnection(0));
    }

    // A thread releases the holder after 150 ms. With no server to reach, acquire keeps retrying,
    // with 10 ms connects and 20 ms pauses, until it takes the lock itself.
    void takesOverWhenTheHolderEnds()
    {
        QVERIFY(QDir().mkpath(instanceFolder()));
        FileLock holder(instanceFolder() + QStringLiteral("/launcher.lock"));
        QCOMPARE(holder.tryLock(), FileLock::Result::Acquired);
        std::thread ending([&holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            holder.unlock();
        });
        SingleInstance instance(instanceFolder());
        SingleInstance::Timing timing;
        timing.connectMs = 10;
        timing.pauseMs = 20;
        instance.setTiming(timing);
        const int result = instance.acquire();
        // Joined before the check so that the thread never outlives the holder it captures by
        // reference.
        ending.join();
        QCOMPARE(result, int(SingleInstance::Acquired));
    }

    // A leftover plain file at the exact socket path must not stop the new server, and acquire
    // still succeeds.
    void staleSocketFileIsReplaced()
    {
        SingleInstance probe(instanceFolder());
        QFile stale(orvanel::platform::localSocketPath(probe.serverName()));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QCOMPARE(probe.acquire(), int(SingleInstance::Acquired));
    }
};

// Nothing here needs a GUI, so QTEST_GUILESS_MAIN runs the tests on a QCoreApplication.
QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
