#include "startuplocation.h"

#include "nativeprocess.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>

namespace orvanel::platform {

QString resolvePath(const QString &path)
{
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (cleaned.isEmpty())
        return cleaned;
    QString absolute;
    try {
        absolute = filesystemPath(cleaned);
    } catch (const std::exception &) {
        // A value such as a garbage TEMP variable: compared as written, it matches nothing.
        return cleaned;
    }
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(QFile::encodeName(absolute).constData(), nullptr),
                                                          &std::free);
    if (!real)
        return cleaned;
    return QDir::cleanPath(QFile::decodeName(real.get()));
}

QString startupProgramPath()
{
    // An AppImage runs from a mount point that changes with every start; where the user keeps the
    // image file is what matters.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty())
        return appImage;
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || length >= ssize_t(sizeof buffer))
        return QString();
    return QFile::decodeName(QByteArray(buffer, int(length)));
}

QStringList temporaryFolders()
{
    QStringList folders;
    for (const char *name : {"TEMP", "TMP", "TMPDIR"})
        folders << qEnvironmentVariable(name);
    folders << QDir::tempPath();
    // A relative value names no particular folder; taken against the working folder it could
    // make any start refused.
    folders.removeIf([](const QString &folder) {
        return folder.trimmed().isEmpty() || QDir::isRelativePath(folder.trimmed());
    });
    return folders;
}

QString installationPathWarning(const QString &)
{
    // The path-length limit is one of Windows graphics drivers; no path is too long here.
    return QString();
}

} // namespace orvanel::platform
