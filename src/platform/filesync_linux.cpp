#include "filesync.h"

#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orvanel::platform {
namespace {

int openForSync(const QString &path)
{
    // O_NONBLOCK: a FIFO put in place of a file must not hang the flush.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

} // namespace

bool syncFileSystem(const QString &path)
{
    const int descriptor = openForSync(path);
    if (descriptor < 0)
        return false;
    const bool synced = ::syncfs(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

bool syncPath(const QString &path)
{
    const int descriptor = openForSync(path);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

void reportWriteSignalsAsErrors()
{
    // Ignored, SIGXFSZ becomes EFBIG from the write that crossed the limit, SIGPIPE becomes EPIPE.
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
}

} // namespace orvanel::platform
