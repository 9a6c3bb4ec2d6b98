#include "disksync.h"

#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvanel::platform {

namespace {

bool syncDescriptor(int descriptor)
{
    int result = 0;
    do
        result = ::fsync(descriptor);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

bool syncFileToDisk(QFileDevice &file)
{
    return file.isOpen() && file.flush() && file.handle() >= 0 && syncDescriptor(file.handle());
}

bool syncDirectoryToDisk(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int descriptor = -1;
    do
        descriptor = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return false;
    // Some file systems (and some network ones) do not flush folders and say so with EINVAL; their
    // entries are as durable as they will ever be.
    const bool synced = syncDescriptor(descriptor) || errno == EINVAL;
    ::close(descriptor);
    return synced;
}

bool syncFileSystem(const QString &path)
{
    // O_NONBLOCK: a FIFO put in place of a folder must not hang the flush.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    const bool synced = ::syncfs(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

} // namespace orvanel::platform
