/*
 * Linux answers to the host-platform queries: a fixed name, no executable suffix, case-sensitive
 * names, and an executable check that needs a regular file.
 */
#include "hostplatform.h"

#include <QFileInfo>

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

} // namespace orvanel::platform
