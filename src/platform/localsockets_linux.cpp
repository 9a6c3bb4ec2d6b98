#include "localsockets.h"

#include "storageroots.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanel::platform {
namespace {

// A folder we may place sockets in: a directory (not a link) owned by us, without access for
// anyone else once we are done with it.
bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString localSocketDirectory()
{
    const QString runtime = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir(runtime).isAbsolute()) {
        const QString folder = QDir::cleanPath(runtime + QStringLiteral("/orvanel"));
        if (makePrivateFolder(folder))
            return folder;
    }
    const QString folder = QDir::cleanPath(stateRoot() + QStringLiteral("/run"));
    if (makePrivateFolder(folder))
        return folder;
    throw std::runtime_error("Cannot create a private folder for local connections");
}

QString localSocketPath(const QString &name)
{
    const QString path = localSocketDirectory() + QLatin1Char('/') + name;
    if (QFile::encodeName(path).size() > kMaxLocalSocketPathBytes)
        throw std::runtime_error("Local connection path is too long");
    return path;
}

} // namespace orvanel::platform
