#include "singleinstance.h"

#include "platform/localsockets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

using orvanel::SingleInstance;

namespace {

SingleInstance::Timing quickTiming()
{
    SingleInstance::Timing timing;
    timing.attempts = 3;
    timing.pauseMs = 10;
    timing.idleConnectionMs = 300;
    return timing;
}

} // namespace

class tst_SingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    QString instanceFolder() const { return m_tmp.filePath(QStringLiteral("user/instance")); }

    QString socketPath(const SingleInstance &instance) const
    {
        return instanceFolder() + QLatin1Char('/') + instance.serverName();
    }

private slots:
    void init()
    {
        QDir(m_tmp.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("runtime"))));
        QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("tmp"))));
        qputenv("XDG_RUNTIME_DIR", m_tmp.filePath(QStringLiteral("runtime")).toUtf8());
        qputenv("TMPDIR", m_tmp.filePath(QStringLiteral("tmp")).toUtf8());
        qputenv("ORVANEL_STATE_ROOT", m_tmp.filePath(QStringLiteral("state")).toUtf8());
        qunsetenv("ORVANEL_PORTABLE_ROOT");
    }

    void instanceDirectory_data()
    {
        QTest::addColumn<bool>("runtime");  // XDG_RUNTIME_DIR set
        QTest::addColumn<bool>("portable"); // storage roots of a portable copy
        QTest::addColumn<QString>("expected");
        const QString temporary = QStringLiteral("tmp/orvanel-") + QString::number(::geteuid());
        QTest::newRow("installed copy") << true << false << "runtime/orvanel";
        QTest::newRow("portable copy") << true << true << "runtime/orvanel";
        QTest::newRow("installed copy without runtime folder") << false << false << temporary;
        QTest::newRow("portable copy without runtime folder") << false << true << temporary;
    }

    // Every copy of the program meets in the per-user folder of local connections, whatever its
    // storage roots.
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

    void noInstanceDirectory()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        QFile blocker(m_tmp.filePath(QStringLiteral("tmp/orvanel-")) + QString::number(::geteuid()));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QCOMPARE(SingleInstance::instanceDirectory(), QString());
        SingleInstance instance(SingleInstance::instanceDirectory());
        QCOMPARE(instance.acquire(), int(SingleInstance::Failed));
        QCOMPARE(instance.errorText(), QStringLiteral("Cannot create the application instance directory."));
    }

    void serverNames()
    {
        const SingleInstance first(QStringLiteral("/home/a/.orvanel/instance"));
        const SingleInstance same(QStringLiteral("/home/a/.orvanel/instance"));
        const SingleInstance other(QStringLiteral("/home/b/.orvanel/instance"));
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
        }
        SingleInstance next(instanceFolder());
        QCOMPARE(next.acquire(), int(SingleInstance::Acquired));
    }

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
        client.connectToServer(socketPath(first));
        QVERIFY(client.waitForConnected(1000));
        client.write(sent);
        QVERIFY(client.waitForBytesWritten(1000) || sent.isEmpty());
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 3000);
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(spy.size(), activations);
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
        QTest::newRow("folder too long for a socket") << "long folder" << "Local connection path is too long";
    }

    void failures()
    {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        QString folder = instanceFolder();
        std::unique_ptr<QLockFile> holder;
        rlimit savedLimit {};
        bool limited = false;
        if (setup == QLatin1String("file in the way")) {
            QFile file(m_tmp.filePath(QStringLiteral("user")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (setup == QLatin1String("no file descriptors left")) {
            // Permissions cannot stop root (CI runs as root), but running out of descriptors
            // stops anyone from opening the lock file.
            QVERIFY(QDir().mkpath(instanceFolder()));
            QVERIFY(::getrlimit(RLIMIT_NOFILE, &savedLimit) == 0);
            const int lowest = ::dup(0);
            ::close(lowest);
            rlimit tight = savedLimit;
            tight.rlim_cur = rlim_t(lowest);
            QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);
            limited = true;
        } else if (setup == QLatin1String("held without server")) {
            QVERIFY(QDir().mkpath(instanceFolder()));
            holder = std::make_unique<QLockFile>(instanceFolder() + QStringLiteral("/launcher.lock"));
            QVERIFY(holder->tryLock(0));
        } else {
            folder = m_tmp.filePath(QString(orvanel::platform::kMaxLocalSocketPathBytes, u'x'));
        }
        SingleInstance instance(folder);
        instance.setTiming(quickTiming());
        const int result = instance.acquire();
        if (limited)
            ::setrlimit(RLIMIT_NOFILE, &savedLimit);
        QCOMPARE(result, int(SingleInstance::Failed));
        QCOMPARE(instance.errorText(), error);
        // No failure leaves the lock held.
        holder.reset();
        if (setup != QLatin1String("file in the way")) {
            QLockFile probe(folder + QStringLiteral("/launcher.lock"));
            QVERIFY(probe.tryLock(0));
        }
    }

    void takesOverWhenTheHolderEnds()
    {
        QVERIFY(QDir().mkpath(instanceFolder()));
        QLockFile holder(instanceFolder() + QStringLiteral("/launcher.lock"));
        QVERIFY(holder.tryLock(0));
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
        ending.join();
        QCOMPARE(result, int(SingleInstance::Acquired));
    }

    void staleSocketFileIsReplaced()
    {
        SingleInstance probe(instanceFolder());
        QVERIFY(QDir().mkpath(instanceFolder()));
        QFile stale(socketPath(probe));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QCOMPARE(probe.acquire(), int(SingleInstance::Acquired));
    }
};

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
