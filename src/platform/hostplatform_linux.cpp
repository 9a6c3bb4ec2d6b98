#include "hostplatform.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <unistd.h>

namespace orvanel::platform {

QString hostPlatformName()
{
    return QStringLiteral("linux");
}

QString executableSuffix()
{
    return QString();
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

Qt::CaseSensitivity fileNameCaseSensitivity()
{
    return Qt::CaseSensitive;
}

namespace {

QByteArray executableOf(const QByteArray &procEntry)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(procEntry.constData(), buffer, sizeof buffer);
    if (length <= 0 || length >= ssize_t(sizeof buffer))
        return QByteArray();
    return QByteArray(buffer, int(length));
}

} // namespace

bool isProgramProcessRunning(qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    const QByteArray theirs = executableOf("/proc/" + QByteArray::number(pid) + "/exe");
    const QByteArray ours = executableOf("/proc/self/exe");
    // Another user's process hides its executable; it exists, so it may be ours.
    if (theirs.isEmpty() || ours.isEmpty())
        return true;
    // The file name, not the folder: an updated installation may run from a new folder. The
    // kernel marks a replaced executable " (deleted)".
    const auto name = [](QByteArray path) {
        path.replace(" (deleted)", "");
        return path.mid(path.lastIndexOf('/') + 1);
    };
    return name(theirs) == name(ours);
}

} // namespace orvanel::platform
