#include "localsockets.h"

#include "privatetemporaryfolder.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanel::platform {
namespace {

bool leavesRoomForEndpoints(const QString &folder)
{
    return QFile::encodeName(folder).size() + 1 + kLongestLocalSocketNameBytes <= kMaxLocalSocketPathBytes;
}

// The runtime folder counts only when it is this user's own; a variable inherited from another
// user's session (su, sudo) names a folder we must not use.
bool isOwnFolder(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// "orvanel" in the runtime folder: made private at once when missing, else taken only as it is.
bool useRuntimeFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0) {
        // The creation mode passed through the umask, which may have taken the owner's bits too.
        if (::chmod(native.constData(), 0700) != 0)
            return false;
    } else if (errno != EEXIST) {
        return false;
    }
    return isPrivateFolder(path);
}

// The folders this process made in temporary folders, removed at its end when empty: every
// endpoint inside has been closed by then.
class FreshFolders
{
public:
    ~FreshFolders()
    {
        for (const QByteArray &folder : std::as_const(m_folders))
            ::rmdir(folder.constData());
    }

    // The folder made earlier in this temporary folder while it is still ours, else a new one.
    QString in(const QString &temporary)
    {
        const std::lock_guard guard(m_mutex);
        const QString prefix = QDir::cleanPath(temporary + QStringLiteral("/orvanel-"));
        for (const QByteArray &made : std::as_const(m_folders)) {
            const QString folder = QFile::decodeName(made);
            if (folder.startsWith(prefix) && folder.size() == prefix.size() + 6 && isPrivateFolder(folder))
                return folder;
        }
        QByteArray pattern = QFile::encodeName(prefix + QStringLiteral("XXXXXX"));
        // mkdtemp makes the folder with mode 0700 under a name nobody had, or fails.
        if (!::mkdtemp(pattern.data()))
            return QString();
        m_folders.append(pattern);
        const QString folder = QFile::decodeName(pattern);
        return isPrivateFolder(folder) ? folder : QString();
    }

private:
    std::mutex m_mutex;
    QList<QByteArray> m_folders;
};

FreshFolders &freshFolders()
{
    static FreshFolders folders;
    return folders;
}

} // namespace

bool isPrivateFolder(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 07777) == 0700;
}

QString localSocketDirectory()
{
    const QString runtime = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isOwnFolder(runtime)) {
        const QString folder = QDir::cleanPath(runtime + QStringLiteral("/orvanel"));
        if (leavesRoomForEndpoints(folder) && useRuntimeFolder(folder))
            return folder;
    }
    // A TMPDIR that names no folder leaves the system's own temporary folder.
    QString temporary = temporaryFolder();
    if (temporary.isEmpty())
        temporary = QStringLiteral("/tmp");
    if (leavesRoomForEndpoints(QDir::cleanPath(temporary + QStringLiteral("/orvanel-XXXXXX")))) {
        if (const QString folder = freshFolders().in(temporary); !folder.isEmpty())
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
