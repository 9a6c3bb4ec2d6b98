#include "localsockets.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanel::platform {
namespace {

bool leavesRoomForEndpoints(const QString &folder)
{
    return QFile::encodeName(folder).size() + 1 + kLongestLocalSocketNameBytes <= kMaxLocalSocketPathBytes;
}

// A folder we may place sockets and the instance lock in: a directory (not a link) owned by us
// that nobody else may enter. One we create is made so at once; one that exists is taken only as
// it is, since in a shared temporary folder another user may have put it there first.
bool usePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0) {
        // The creation mode passed through the umask, which may have taken the owner's bits too.
        if (::chmod(native.constData(), 0700) != 0)
            return false;
    } else if (errno != EEXIST) {
        return false;
    }
    struct stat info {};
    return ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 07777) == 0700;
}

} // namespace

QString localSocketDirectory()
{
    QStringList candidates;
    const QString runtime = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        candidates << QDir::cleanPath(runtime + QStringLiteral("/orvanel"));
    // Qt gives an empty temporary path when TMPDIR names a folder that does not exist.
    QString temporary = QDir::tempPath();
    if (temporary.isEmpty())
        temporary = QStringLiteral("/tmp");
    candidates << QDir::cleanPath(temporary + QStringLiteral("/orvanel-") + QString::number(::geteuid()));
    for (const QString &folder : std::as_const(candidates)) {
        if (leavesRoomForEndpoints(folder) && usePrivateFolder(folder))
            return folder;
    }
    throw std::runtime_error("Cannot create a private folder for local connections");
}

QString localSocketPath(const QString &name)
{
    return localSocketPathIn(localSocketDirectory(), name);
}

QString localSocketPathIn(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (QFile::encodeName(path).size() > kMaxLocalSocketPathBytes)
        throw std::runtime_error("Local connection path is too long");
    return path;
}

} // namespace orvanel::platform
