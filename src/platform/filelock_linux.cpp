#include "filelock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanel::platform {
namespace {

// A holder that releases removes the file; an opener that raced with it locks a file that no
// longer has the name and tries the new one. Past this many rounds somebody else keeps winning.
constexpr int kOpenAttempts = 8;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

FileLock::Result FileLock::tryLock()
{
    if (isLocked())
        return Result::Acquired;
    m_errorString.clear();
    const QByteArray native = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // flock, not fcntl: its lock belongs to this open file, so a second object in the same
        // process is refused too, and closing another descriptor of the file does not drop it.
        // Close-on-exec keeps a started core from inheriting, and so outliving us with, the lock.
        const int descriptor = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (descriptor < 0) {
            m_errorString = systemError(errno);
            return Result::Failed;
        }
        struct stat opened {};
        if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            m_errorString = QStringLiteral("Not a regular file");
            ::close(descriptor);
            return Result::Failed;
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(descriptor);
            if (error == EWOULDBLOCK)
                return Result::Busy;
            if (error == EINTR)
                continue;
            m_errorString = systemError(error);
            return Result::Failed;
        }
        struct stat named {};
        if (::lstat(native.constData(), &named) == 0 && sameFile(opened, named)) {
            m_descriptor = descriptor;
            return Result::Acquired;
        }
        ::close(descriptor);
    }
    return Result::Busy;
}

void FileLock::unlock()
{
    if (!isLocked())
        return;
    // Removed while still held, so that whoever opens the name next makes a new file instead of
    // locking this one after we let go of it.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_descriptor);
    m_descriptor = -1;
}

} // namespace orvanel::platform
