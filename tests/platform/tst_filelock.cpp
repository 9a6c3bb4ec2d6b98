// The program's cross-process locks (the single instance, the package library, the feed refresh
// and the reports): whatever a lock file holds, whoever may write it and however its last holder
// ended, it is taken over, unless a live process holds it; a file system that cannot lock files
// is named as such.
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

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <linux/capability.h>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

using orvanel::platform::FileLock;

namespace {

// The error every flock call of this process fails with, or 0 for the real call. No file system
// at hand refuses locks (some network and FUSE ones do), so this test stands in for one: its own
// flock comes before the C library's for the program code linked into it.
std::atomic<int> g_flockRefusal{0};

// The lock file that the next read-only open of this process finds gone, as if its holder had
// let go (and so removed it) just before: between the two opens of a file this user may not
// write. Set in a child before it takes the lock.
std::atomic<bool> g_releaseBeforeReadOnlyOpen{false};
QByteArray g_releasedFile;

} // namespace

extern "C" int open(const char *path, int flags, ...)
{
    int mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, int);
        va_end(arguments);
    }
    if ((flags & O_ACCMODE) == O_RDONLY && g_releaseBeforeReadOnlyOpen.load() && g_releasedFile == path) {
        g_releaseBeforeReadOnlyOpen = false;
        ::unlink(path);
    }
    using Open = int (*)(const char *, int, ...);
    static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    return real(path, flags, mode);
}

extern "C" int flock(int descriptor, int operation)
{
    if (const int refusal = g_flockRefusal.load()) {
        errno = refusal;
        return -1;
    }
    using Flock = int (*)(int, int);
    static const auto real = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    return real(descriptor, operation);
}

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
                    // Past the lock the refresh fails for want of a feed; only the lock's refusals count.
                    const QString error = orvanel::feed::refreshFeedCache(request, std::stop_token()).error;
                    const bool lockRefusal = error == QLatin1String("Another feed refresh is in progress")
                        || error.startsWith(QLatin1String("The file system of the folder"))
                        || error.startsWith(QLatin1String("Cannot use the lock file"));
                    return lockRefusal ? error : QString();
                }};
    }
    return {QStringLiteral("reports.lock"),
            [](const QString &folder) { return failureOf([&] { orvanel::reports::ReportLock lock(folder); }); }};
}

// Mode bits do not stop root (CI runs as root), so as root the child gives up the capabilities
// that pass over them; another user is held back by the bits alone. The child is left with what a
// start as another user has.
bool obeyFileModes()
{
    if (::geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Out of the permitted set too: access(), which Qt asks whether a file may be written, judges
    // a process of user 0 by its permitted capabilities. Without CAP_FOWNER it cannot change the
    // mode of another user's folder either.
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[capability / 32].effective &= ~(1u << (capability % 32));
        data[capability / 32].permitted &= ~(1u << (capability % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Child process: takes one program lock as a user that file modes hold back, and prints its
// refusal (an empty line when it held the lock). With a released file, that file is removed just
// before it is opened for reading.
int takeObeyingFileModes(const QString &lock, const QString &folder, const QString &releasedFile)
{
    if (!obeyFileModes())
        return 4;
    if (!releasedFile.isEmpty()) {
        g_releasedFile = QFile::encodeName(releasedFile);
        g_releaseBeforeReadOnlyOpen = true;
    }
    std::cout << programLock(lock).take(folder).toStdString() << std::endl;
    return 0;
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

    // A file as a run as another user leaves it: this user may read it, not write it.
    static bool leaveReadOnly(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
        file.close();
        return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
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

    void cleanup()
    {
        g_flockRefusal = 0;
        m_tmp.reset();
    }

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
            for (const QString state : {"empty file", "unreadable content", "dead holder", "file without write permission"})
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
        if (state == QLatin1String("file without write permission")) {
            // Left by a run as another user: this user may read it, not write it. The lock is
            // taken in a child that file modes hold back, as they hold back this user.
            QVERIFY(leaveReadOnly(path, QByteArray()));
            // The single instance writes where it listens beside its lock; the same run left that too.
            if (lock == QLatin1String("single instance"))
                QVERIFY(leaveReadOnly(m_folder + QStringLiteral("/launcher.endpoint"), "/run/user/0/orvanel/gone\n"));
            QProcess taker;
            taker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--take-obeying-modes"), lock, m_folder});
            QVERIFY(taker.waitForFinished(20000));
            QCOMPARE(taker.exitCode(), 0);
            QCOMPARE(QString::fromUtf8(taker.readAllStandardOutput().trimmed()), refusal);
            FileLock probe(path);
            QCOMPARE(probe.tryLock(), FileLock::Result::Acquired);
            return;
        }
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

    void releasedBetweenTheOpens_data()
    {
        QTest::addColumn<QString>("lock");
        for (const char *lock : {"single instance", "package library", "feed refresh", "reports"})
            QTest::newRow(lock) << lock;
    }

    // The holder of a lock file this user may not write lets go between the refused open for
    // writing and the open for reading, which then finds no file: the lock is free, and taken.
    void releasedBetweenTheOpens()
    {
        QFETCH(QString, lock);
        const QString path = m_folder + QLatin1Char('/') + ::programLock(lock).file;
        QVERIFY(leaveReadOnly(path, QByteArray()));
        QProcess taker;
        taker.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--take-obeying-modes"), lock, m_folder, path});
        QVERIFY(taker.waitForFinished(20000));
        QCOMPARE(taker.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(taker.readAllStandardOutput().trimmed()), QString());
        FileLock probe(path);
        QCOMPARE(probe.tryLock(), FileLock::Result::Acquired);
    }

    void folderWithoutWritePermission_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QString>("refusal"); // %1: the lock file
        QTest::newRow("single instance")
            << "single instance" << "Cannot access the application instance lock. Check the instance directory permissions.";
        QTest::newRow("package library") << "package library" << "Cannot use the lock file %1: Permission denied";
        QTest::newRow("feed refresh") << "feed refresh" << "Cannot use the lock file %1: Permission denied";
        QTest::newRow("reports") << "reports" << "Cannot lock report storage";
    }

    // A folder this user may read but not write, left without a lock file by a clean exit: the
    // lock cannot be made, and no try finds one to read. That is the refusal it is, not a holder.
    void folderWithoutWritePermission()
    {
        QFETCH(QString, lock);
        QFETCH(QString, refusal);
        const QString path = m_folder + QLatin1Char('/') + ::programLock(lock).file;
        // Owned by another user, as a folder of another user's run is: its owner could make it
        // writable again (the single instance sets its folder's mode), this user cannot.
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(m_folder).constData(), 65534, 65534), 0);
        else if (lock == QLatin1String("single instance"))
            QSKIP("Only root can give the folder to another user; the owner may make it writable again");
        QVERIFY(QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                    | QFileDevice::ExeOther));
        QProcess taker;
        taker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--take-obeying-modes"), lock, m_folder});
        QVERIFY(taker.waitForFinished(20000));
        QCOMPARE(taker.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(taker.readAllStandardOutput().trimmed()),
                 refusal.contains(QLatin1String("%1")) ? refusal.arg(QDir::toNativeSeparators(path)) : refusal);
        QVERIFY(!QFile::exists(path));
    }

    void fileSystemWithoutLocks_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<int>("error");
        for (const char *lock : {"single instance", "package library", "feed refresh", "reports"}) {
            QTest::addRow("%s, no locks available", lock) << lock << ENOLCK;
            QTest::addRow("%s, locks not supported", lock) << lock << EOPNOTSUPP;
        }
    }

    // A file system that refuses every lock is no other holder: each lock says which folder's file
    // system it is, and nothing stays behind that a later start would take for a holder.
    void fileSystemWithoutLocks()
    {
        QFETCH(QString, lock);
        QFETCH(int, error);
        const ProgramLock programLock = ::programLock(lock);
        g_flockRefusal = error;
        const QString refusal = programLock.take(m_folder);
        g_flockRefusal = 0;
        QCOMPARE(refusal, QStringLiteral("The file system of the folder %1 does not support file locks.")
                              .arg(QDir::toNativeSeparators(m_folder)));
        FileLock probe(m_folder + QLatin1Char('/') + programLock.file);
        QCOMPARE(probe.tryLock(), FileLock::Result::Acquired);
    }

    void nameReplacedWhileHeld_data()
    {
        QTest::addColumn<bool>("lockedByAnother");
        QTest::newRow("removed, and another holder made a new one") << true;
        QTest::newRow("another file moved over it") << false;
    }

    // The holder's release removes only its own file: a name that has come to mean another file,
    // maybe another holder's lock, stays.
    void nameReplacedWhileHeld()
    {
        QFETCH(bool, lockedByAnother);
        const QString path = m_folder + QStringLiteral("/replaced.lock");
        FileLock first(path);
        QCOMPARE(first.tryLock(), FileLock::Result::Acquired);
        FileLock second(path);
        if (lockedByAnother) {
            QVERIFY(QFile::remove(path));
            QCOMPARE(second.tryLock(), FileLock::Result::Acquired);
        } else {
            QFile other(m_folder + QStringLiteral("/other"));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.close();
            QVERIFY(::rename(QFile::encodeName(other.fileName()).constData(), QFile::encodeName(path).constData()) == 0);
        }
        first.unlock();
        QVERIFY(QFile::exists(path));
        FileLock third(path);
        QCOMPARE(third.tryLock(), lockedByAnother ? FileLock::Result::Busy : FileLock::Result::Acquired);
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
    if (argc > 3 && qstrcmp(argv[1], "--take-obeying-modes") == 0) {
        return takeObeyingFileModes(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                    argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
    }
    tst_FileLock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filelock.moc"
