// The program's cross-process locks (the single instance, the package library, the feed refresh
// and the reports): whatever a lock file holds and however its last holder ended, it is taken
// over, unless a live process holds it.
#include "platform/filelock.h"

#include "feedrefresh.h"
#include "packages/librarylock.h"
#include "reportstore.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>

using orvanel::platform::FileLock;

namespace {

// Child process: holds the lock as another copy of the program would, until its input closes or
// it is killed.
int holdLock(const QString &path)
{
    FileLock lock(path);
    if (lock.tryLock() != FileLock::Result::Acquired)
        return 3;
    std::cout << "locked" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// One lock of the program: the file it takes and the operation that takes it, which answers
// its refusal text or, once it held the lock, an empty text.
struct ProgramLock
{
    QString file;
    std::function<QString(const QString &folder)> take;
};

ProgramLock programLock(const QString &name)
{
    if (name == QLatin1String("single instance")) {
        return {QStringLiteral("launcher.lock"), [](const QString &folder) {
                    orvanel::SingleInstance instance(folder);
                    orvanel::SingleInstance::Timing timing;
                    timing.attempts = 3;
                    timing.pauseMs = 10;
                    instance.setTiming(timing);
                    return instance.acquire() == orvanel::SingleInstance::Acquired ? QString() : instance.errorText();
                }};
    }
    if (name == QLatin1String("package library")) {
        return {QStringLiteral("registry.lock"),
                [](const QString &folder) { return failureOf([&] { orvanel::packages::LibraryLock lock(folder); }); }};
    }
    if (name == QLatin1String("feed refresh")) {
        return {QStringLiteral("refresh.lock"), [](const QString &folder) {
                    orvanel::feed::RefreshRequest request;
                    request.source = folder + QStringLiteral("/no feed here");
                    request.cacheDirectory = folder;
                    request.channel = QStringLiteral("stable");
                    // Past the lock the refresh fails for want of a feed; only the lock's refusal counts.
                    const QString error = orvanel::feed::refreshFeedCache(request, std::stop_token()).error;
                    return error == QLatin1String("Another feed refresh is in progress") ? error : QString();
                }};
    }
    return {QStringLiteral("reports.lock"),
            [](const QString &folder) { return failureOf([&] { orvanel::reports::ReportLock lock(folder); }); }};
}

} // namespace

class tst_FileLock : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_folder;

    // A second process of this test holding the lock file.
    bool startHolder(QProcess &holder, const QString &path)
    {
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), path});
        return holder.waitForReadyRead(20000) && holder.readLine().trimmed() == "locked";
    }

private slots:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_folder = m_tmp->filePath(QStringLiteral("locks"));
        QVERIFY(QDir().mkpath(m_folder));
        const QString runtime = m_tmp->filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }

    void cleanup() { m_tmp.reset(); }

    void takeOver_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("refusal"); // empty when the lock is taken over
        const QList<std::pair<QString, QString>> locks{
            {"single instance",
             "Orvanel is already running, but its window could not be activated. No second instance was started."},
            {"package library", "Another library operation is in progress"},
            {"feed refresh", "Another feed refresh is in progress"},
            {"reports", "Another report operation is in progress"}};
        for (const auto &[lock, refusal] : locks) {
            for (const QString state : {"empty file", "unreadable content", "dead holder"})
                QTest::addRow("%s, %s", qPrintable(lock), qPrintable(state)) << lock << state << QString();
            QTest::addRow("%s, live holder", qPrintable(lock)) << lock << "live holder" << refusal;
        }
    }

    void takeOver()
    {
        QFETCH(QString, lock);
        QFETCH(QString, state);
        QFETCH(QString, refusal);
        const ProgramLock programLock = ::programLock(lock);
        const QString path = m_folder + QLatin1Char('/') + programLock.file;

        QProcess holder;
        if (state == QLatin1String("empty file") || state == QLatin1String("unreadable content")) {
            // What a kill between the file's creation and its write, or a power cut, leaves.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (state == QLatin1String("unreadable content"))
                file.write(QByteArray("\xff\xfe\x00\x01 12x\n\x80", 9));
        } else {
            QVERIFY(startHolder(holder, path));
            if (state == QLatin1String("dead holder")) {
                holder.kill();
                QVERIFY(holder.waitForFinished(10000));
                QVERIFY(QFile::exists(path));
            }
        }

        QCOMPARE(programLock.take(m_folder), refusal);
        if (holder.state() != QProcess::NotRunning) {
            // However long it has held the lock, the holder still has it.
            QCOMPARE(programLock.take(m_folder), refusal);
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(10000));
            QCOMPARE(holder.exitCode(), 0);
        }
        // Whoever took it let go again.
        FileLock probe(path);
        QCOMPARE(probe.tryLock(), FileLock::Result::Acquired);
    }

    // Within one process a second object is refused as another process would be; the holder's
    // release removes the file, and the next object takes a new one.
    void oneHolderInOneProcess()
    {
        const QString path = m_folder + QStringLiteral("/one.lock");
        FileLock first(path);
        QCOMPARE(first.tryLock(), FileLock::Result::Acquired);
        QCOMPARE(first.tryLock(), FileLock::Result::Acquired);
        FileLock second(path);
        QCOMPARE(second.tryLock(), FileLock::Result::Busy);
        QVERIFY(!second.isLocked());
        first.unlock();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(second.tryLock(), FileLock::Result::Acquired);
        QVERIFY(QFile::exists(path));
    }

    void unusableLockFile_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("missing folder") << "missing folder";
        QTest::newRow("folder in the way") << "folder";
        QTest::newRow("link in the way") << "link";
    }

    // A lock file that cannot be had is a failure with a reason, not a lock held by somebody.
    void unusableLockFile()
    {
        QFETCH(QString, setup);
        QString path = m_folder + QStringLiteral("/x.lock");
        if (setup == QLatin1String("missing folder"))
            path = m_folder + QStringLiteral("/missing/x.lock");
        else if (setup == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::link(m_folder + QStringLiteral("/target.lock"), path));
        FileLock lock(path);
        QCOMPARE(lock.tryLock(), FileLock::Result::Failed);
        QVERIFY(!lock.errorString().isEmpty());
        QVERIFY(!lock.isLocked());
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("/target.lock")));
    }
};

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0)
        return holdLock(QString::fromLocal8Bit(argv[2]));
    QCoreApplication application(argc, argv);
    tst_FileLock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filelock.moc"
