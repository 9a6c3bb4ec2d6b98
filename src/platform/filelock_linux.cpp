#include "filelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanel::platform {
namespace {

// A holder that releases removes the file; an opener that raced with it locks a file that no
// longer has the name, or finds none left to read, and tries the new one. Past this many rounds
// somebody else keeps winning.
constexpr int kOpenAttempts = 8;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What openLockFile answers when the open for writing was refused and the open for reading then
// found no file: either its holder let go in between (the name is free to be made again), or the
// folder itself may not be written and holds no lock file, which no later try changes. *refusal
// then says why the file could not be made.
constexpr int kNoFileToRead = -2;

// The lock is taken on an open file, whatever the open's mode: a lock file this user may only read
// (left by a run as another user, or on a read-only mount) still serves.
int openLockFile(const QByteArray &native, int *refusal)
{
    // Close-on-exec keeps a started core from inheriting, and so outliving us with, the lock.
    constexpr int kCommon = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const int descriptor = ::open(native.constData(), O_RDWR | O_CREAT | kCommon, 0666);
    if (descriptor >= 0 || (errno != EACCES && errno != EROFS))
        return descriptor;
    *refusal = errno;
    const int readOnly = ::open(native.constData(), O_RDONLY | kCommon);
    if (readOnly < 0 && errno == ENOENT)
        return kNoFileToRead;
    // Without a file to read, why it could not be made is the reason worth telling.
    errno = *refusal;
    return readOnly;
}

} // namespace

FileLock::FileLock(QString path)
    : m_path(std::move(path))
{
}

FileLock::~FileLock()
{
    unlock();
}

bool FileLock::lockingUnsupported() const
{
    return m_failure == ENOLCK || m_failure == EOPNOTSUPP;
}

QString FileLock::errorString() const
{
    if (m_failure == kNoFailure)
        return QString();
    if (lockingUnsupported()) {
        return QCoreApplication::translate("Orvanel", "The file system of the folder %1 does not support file locks.")
            .arg(QDir::toNativeSeparators(QFileInfo(m_path).absolutePath()));
    }
    const QString reason = m_failure == kNotARegularFile ? QCoreApplication::translate("Orvanel", "It is not a regular file.")
                                                         : systemError(m_failure);
    return QCoreApplication::translate("Orvanel", "Cannot use the lock file %1: %2").arg(QDir::toNativeSeparators(m_path), reason);
}

FileLock::Result FileLock::tryLock()
{
    if (isLocked())
        return Result::Acquired;
    m_failure = kNoFailure;
    const QByteArray native = QFile::encodeName(m_path);
    // Why the first try could not make the file, while no try has found one to read. A holder
    // that let go between the two opens is seen on the next try, which makes the file; a folder
    // this user may not write refuses every try the same way, and that refusal is the answer.
    int firstRefusal = 0;
    bool fileSeen = false;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        int refusal = 0;
        const int descriptor = openLockFile(native, &refusal);
        if (descriptor == kNoFileToRead) {
            if (firstRefusal == 0)
                firstRefusal = refusal;
            continue;
        }
        fileSeen = true;
        if (descriptor < 0) {
            m_failure = errno;
            return Result::Failed;
        }
        struct stat opened {};
        if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            m_failure = kNotARegularFile;
            ::close(descriptor);
            return Result::Failed;
        }
        // flock, not fcntl: its lock belongs to this open file, so a second object in the same
        // process is refused too, and closing another descriptor of the file does not drop it.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(descriptor);
            if (error == EWOULDBLOCK)
                return Result::Busy;
            if (error == EINTR)
                continue;
            m_failure = error;
            return Result::Failed;
        }
        struct stat named {};
        if (::lstat(native.constData(), &named) == 0 && sameFile(opened, named)) {
            m_descriptor = descriptor;
            return Result::Acquired;
        }
        ::close(descriptor);
    }
    if (!fileSeen) {
        m_failure = firstRefusal;
        return Result::Failed;
    }
    return Result::Busy;
}

void FileLock::unlock()
{
    if (!isLocked())
        return;
    // Removed while still held, so that whoever opens the name next makes a new file instead of
    // locking this one after we let go of it. Only while the name is still this file: when
    // somebody removed or replaced it meanwhile, the name may be another holder's lock now.
    const QByteArray native = QFile::encodeName(m_path);
    struct stat held {};
    struct stat named {};
    if (::fstat(m_descriptor, &held) == 0 && ::lstat(native.constData(), &named) == 0 && sameFile(held, named))
        ::unlink(native.constData());
    ::close(m_descriptor);
    m_descriptor = -1;
}

} // namespace orvanel::platform
