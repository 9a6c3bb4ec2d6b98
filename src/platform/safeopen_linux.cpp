#include "safeopen.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanel::platform {

namespace {

bool fail(std::error_code *error, int code)
{
    if (error)
        *error = std::error_code(code, std::generic_category());
    return false;
}

// Checks the opened descriptor, makes it blocking again (a regular file never waits, and Qt's
// reads expect a blocking descriptor) and hands it to the file, which closes it from then on.
bool adopt(QFile &file, int descriptor, QIODevice::OpenMode mode, std::error_code *error)
{
    struct stat info {};
    int code = 0;
    if (::fstat(descriptor, &info) != 0)
        code = errno;
    else if (S_ISDIR(info.st_mode))
        code = EISDIR;
    else if (!S_ISREG(info.st_mode))
        code = EINVAL;
    if (code == 0) {
        const int status = ::fcntl(descriptor, F_GETFL);
        if (status < 0 || ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0)
            code = errno;
    }
    if (code == 0 && !file.open(descriptor, mode, QFileDevice::AutoCloseHandle))
        code = EIO;
    if (code != 0) {
        ::close(descriptor);
        return fail(error, code);
    }
    if (error)
        error->clear();
    return true;
}

int openDescriptor(const QString &path, int flags, mode_t permissions = 0)
{
    const QByteArray native = QFile::encodeName(path);
    int descriptor = -1;
    do
        descriptor = ::open(native.constData(), flags, permissions);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

} // namespace

bool openFileForReading(QFile &file, const QString &path, FinalLink finalLink, QIODevice::OpenMode mode,
                        std::error_code *error)
{
    if (file.isOpen())
        file.close();
    if (path.isEmpty() || (mode & QIODevice::WriteOnly) || !(mode & QIODevice::ReadOnly))
        return fail(error, path.isEmpty() ? ENOENT : EINVAL);
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (finalLink == FinalLink::Refuse)
        flags |= O_NOFOLLOW;
    const int descriptor = openDescriptor(path, flags);
    if (descriptor < 0)
        return fail(error, errno);
    return adopt(file, descriptor, mode, error);
}

bool openFileForAppending(QFile &file, const QString &path, std::error_code *error)
{
    if (file.isOpen())
        file.close();
    if (path.isEmpty())
        return fail(error, ENOENT);
    // O_APPEND makes every write land at the end, so the file is handed over write-only rather
    // than in Qt's append mode (which would seek first).
    const int descriptor = openDescriptor(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                                          S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return fail(error, errno);
    return adopt(file, descriptor, QIODevice::WriteOnly, error);
}

} // namespace orvanel::platform
