#include "directorypublish.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>

namespace orvanel::platform {

bool publishDirectory(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    return ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
}

} // namespace orvanel::platform
