#include "allocatedsize.h"

#include <QFile>

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>

namespace orvanel::platform {

qint64 allocatedFileSize(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        // A file removed during a walk (or a folder of its path replaced by a file) is simply gone.
        if (errno == ENOENT || errno == ENOTDIR)
            return 0;
        throw std::runtime_error(QT_TRANSLATE_NOOP("Orvanel", "Cannot read allocated file size"));
    }
    // st_blocks counts 512-byte units whatever the file system's block size.
    return qint64(status.st_blocks) * 512;
}

} // namespace orvanel::platform
