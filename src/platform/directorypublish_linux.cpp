/*
 * Publishes and swaps folders in one step with Linux renameat2. RENAME_NOREPLACE makes the move
 * fail when the target name exists, and RENAME_EXCHANGE swaps two existing names. Each failure
 * carries errno as a generic-category code, which isTransientPublishError classifies and
 * systemErrorText words.
 */
#include "directorypublish.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace orvanel::platform {

bool publishDirectory(const QString &from, const QString &to)
{
    std::error_code ignored;
    return publishDirectory(from, to, ignored);
}

bool publishDirectory(const QString &from, const QString &to, std::error_code &error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        error.clear();
        return true;
    }
    // errno is read straight after the failed call, before anything else can overwrite it. A
    // target that already exists, even an empty folder, fails with EEXIST, which
    // isTransientPublishError does not count as transient.
    error = std::error_code(errno, std::generic_category());
    return false;
}

bool exchangeDirectories(const QString &first, const QString &second, std::error_code &error)
{
    const QByteArray a = QFile::encodeName(first);
    const QByteArray b = QFile::encodeName(second);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0) {
        error.clear();
        return true;
    }
    error = std::error_code(errno, std::generic_category());
    return false;
}

bool isTransientPublishError(const std::error_code &error)
{
    return error == std::errc::device_or_resource_busy || error == std::errc::text_file_busy
           || error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

QString systemErrorText(const std::error_code &error)
{
    const QString text = QString::fromStdString(error.message()).trimmed();
    return text.isEmpty() ? QStringLiteral("Unknown system error") : text;
}

} // namespace orvanel::platform
