/*
 * Resolves the system temporary folder to its canonical path before making a QTemporaryDir there.
 */
#include "privatetemporaryfolder.h"

#include <QDir>
#include <QFileInfo>

namespace orvanel {

std::unique_ptr<QTemporaryDir> privateTemporaryFolder(const QString &pattern)
{
    const QFileInfo temporary(QDir::tempPath());
    if (!temporary.isDir())
        return nullptr;
    // Symbolic links are resolved here, so the returned folder's path names its real location.
    const QString root = temporary.canonicalFilePath();
    if (root.isEmpty())
        return nullptr;
    return std::make_unique<QTemporaryDir>(root + QLatin1Char('/') + pattern);
}

} // namespace orvanel
