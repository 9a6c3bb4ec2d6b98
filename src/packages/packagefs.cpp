/*
 * Answers file-system questions without following a final symbolic link, all through one
 * symlink_status helper that absorbs errors.
 */
#include "packagefs.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace orvanel::packages {

namespace {

std::filesystem::file_status statusNoFollow(const QString &path)
{
    // With the error code, symlink_status does not throw. On failure its status has type none,
    // which exists and every is_ test treat as false, so an unreadable path reads as missing.
    std::error_code error;
    return std::filesystem::symlink_status(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
}

} // namespace

bool isSymbolicLink(const QString &path)
{
    return std::filesystem::is_symlink(statusNoFollow(path));
}

bool isRealDirectory(const QString &path)
{
    return std::filesystem::is_directory(statusNoFollow(path));
}

bool existsNoFollow(const QString &path)
{
    return std::filesystem::exists(statusNoFollow(path));
}

EntryKind entryKind(const QString &path)
{
    const std::filesystem::file_status status = statusNoFollow(path);
    if (!std::filesystem::exists(status))
        return EntryKind::Missing;
    if (std::filesystem::is_symlink(status))
        return EntryKind::Link;
    return std::filesystem::is_directory(status) ? EntryKind::Directory : EntryKind::Other;
}

QString joinWithoutLinks(const QString &base, const QString &relativePath)
{
    QString joined = base;
    // Each prefix is tested, e.g. base "b" with "x/y" checks "b/x" and then "b/x/y"; a link at any
    // step returns empty. The base itself is never tested.
    for (const QString &segment : relativePath.split(u'/')) {
        joined = QDir(joined).filePath(segment);
        if (isSymbolicLink(joined))
            return {};
    }
    return joined;
}

bool isEmptyDirectory(const QString &path, bool countHidden)
{
    // System includes special files. Hidden entries are ignored unless countHidden is set, so a
    // folder holding only a dot-file then reads as empty.
    QDir::Filters filters = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    if (countHidden)
        filters |= QDir::Hidden;
    return QDir(path).entryList(filters).isEmpty();
}

} // namespace orvanel::packages
