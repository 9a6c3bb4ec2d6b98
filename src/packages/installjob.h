#pragma once

#include "library.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <stop_token>

namespace orvanel::packages {

// What an install works from, copied on the GUI thread from the inspected preview when the user
// asks for the install; later changes of the preview do not reach a queued install.
struct InstallRequest
{
    QString packagePath;
    QString libraryRoot;
    QByteArray inspectedManifestDigest;  // "manifestDigest" of the preview
    QByteArray installedManifestDigest;  // "currentManifestDigest": what was installed at inspection
    InstallPolicy policy = InstallPolicy::Local;
    QVariantMap releaseToken;
    PackageValidator validator;          // native validation by the core; required
    ByteProgress progress;
    QString gameInstallDirectory;
    QByteArray archiveDigest;            // whole-file digest of an executable package; empty otherwise
    QByteArray confirmedDigest;          // the digest the user confirmed for an unofficial one
    QJsonObject trustedKeys;
    bool repair = false;
};

// Installs the inspected package on a worker thread: a downloaded core must still be the
// authenticated file, an executable package must still hash to the digest inspected (and
// confirmed), then the library's install transaction runs with the core's validation. Throws the
// first failure.
void installInspectedPackage(const InstallRequest &request, std::stop_token stop);

} // namespace orvanel::packages
