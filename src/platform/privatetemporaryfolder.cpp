#include "privatetemporaryfolder.h"

#include <QDir>
#include <QFileInfo>

namespace orvanel::platform {

QString temporaryFolder()
{
    // Qt gives an empty path for a TMPDIR that does not exist, which QDir takes for the working
    // folder.
    const QFileInfo temporary(QDir::tempPath());
    if (temporary.filePath().isEmpty() || !temporary.isDir())
        return QString();
    return temporary.canonicalFilePath();
}

std::unique_ptr<QTemporaryDir> privateTemporaryFolder(const QString &pattern)
{
    const QString root = temporaryFolder();
    if (root.isEmpty())
        return nullptr;
    return std::make_unique<QTemporaryDir>(root + QLatin1Char('/') + pattern);
}

} // namespace orvanel::platform
