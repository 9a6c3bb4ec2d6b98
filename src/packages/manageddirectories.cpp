/*
 * Decides whether a path lies under a folder the package library manages. It gathers the library
 * root, the chosen game installation directory and each package's storage root, then tests the
 * path's canonical form against each folder's canonical form.
 */
#include "manageddirectories.h"

#include "platform/hostplatform.h"
#include "storage/frontenddocumentstore.h"
#include "registry.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QStringList>

namespace orvanel::packages {
namespace {

// True when the path is the folder itself or starts with the folder plus a slash, so "/games/ab"
// is not inside "/games/a".
bool isWithin(const QString &canonicalPath, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const Qt::CaseSensitivity sensitivity = platform::fileNameCaseSensitivity();
    // A root that already ends in a slash, such as "/", is not given a second one.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return canonicalPath.compare(root, sensitivity) == 0 || canonicalPath.startsWith(prefix, sensitivity);
}

} // namespace

bool isInsideDirectory(const Registry &registry, const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;

    QStringList managed{registry.library.root};
    const QString installation = FrontendDocumentStore()
                                     .read(QStringLiteral("storage/game-installation"))
                                     .value(QLatin1String("directory"))
                                     .toString();
    // An empty directory means the library root was chosen, and that folder is already listed.
    if (!installation.isEmpty())
        managed.append(installation);
    const QJsonObject packages = registry.packages();
    for (auto it = packages.begin(); it != packages.end(); ++it) {
        // Packages without a storage root add no folder.
        const QString storageRoot = it.value().toObject().value(QLatin1String("storageRoot")).toString();
        if (!storageRoot.isEmpty())
            managed.append(storageRoot);
    }
    for (const QString &folder : std::as_const(managed)) {
        if (isWithin(canonical, folder))
            return true;
    }
    return false;
}

} // namespace orvanel::packages
