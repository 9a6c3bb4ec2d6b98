#pragma once

#include "library.h"
#include "manifest.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <stop_token>

namespace orvanel::packages {

// What the inspection of one package file works from, copied on the GUI thread before the job starts.
struct InspectionRequest
{
    QString packagePath;
    QString libraryRoot;
    InstallPolicy policy = InstallPolicy::Local;
    QVariantMap releaseToken; // the feed's authenticated record of a downloaded core; empty for a local file
    QJsonObject trustedKeys;
    ByteProgress progress;    // driven by the content pass of executable packages
};

// Inspects a package file for the install dialog, on a worker thread: binds a downloaded core to the
// release the feed authenticated, opens and admits the archive, checks that it fits this host, passes
// an executable package's whole content between two digests of the file (which must agree), and
// compares the package with what is installed. Returns the preview: the manifest's members,
// "publisherStatus", "executableCode", "archiveDigest", "manifestDigest", "unpackedBytes",
// "currentManifestDigest", "source" and the decision of decideInstall. Throws the first failure.
QVariantMap inspectPackage(const InspectionRequest &request, std::stop_token stop);

// What installing the package would do, written into the preview: "action", "canInstall", and where
// they apply "blockedReason", "dependencyNotice", "currentVersion", "downgrade" and "affectedGames".
// `packages` is the registry's "packages" object; `externalGames` the "games" of the document
// "library/external" (games a core plays from the user's own media); `stateRoot` holds the cores'
// user data.
void decideInstall(QVariantMap &preview, const Manifest &manifest, const QJsonObject &packages,
                   const QJsonObject &externalGames, InstallPolicy policy, const QString &stateRoot);

} // namespace orvanel::packages
