/*
 * Runs a confirmed install on a worker thread from a request copied off the preview. It refuses a
 * missing validator, checks a feed download against its release token again, and hashes the
 * package file again when the preview carried an archive digest. Only then does it hand the path
 * to a fresh Library's install transaction, so every check that throws here does so before the
 * library is touched.
 */
#include "installjob.h"

#include "manifestsignature.h"
#include "packageerror.h"
#include "platform/safeopen.h"
#include "sha256.h"

#include <QFile>

namespace orvanel::packages {

void installInspectedPackage(const InstallRequest &request, std::stop_token stop)
{
    require(bool(request.validator), QStringLiteral("Native package validation is not configured"));
    if (request.policy == InstallPolicy::Feed)
        verifyDownloadedCore(request.packagePath, request.releaseToken, stop);

    if (!request.archiveDigest.isEmpty()) {
        // The user confirmed (or the signature vouched for) the file as inspected; anything else
        // may have been put in its place since.
        QFile file;
        require(platform::openFileForReading(file, request.packagePath, platform::FinalLink::Follow,
                                             QIODevice::ReadOnly | QIODevice::Unbuffered),
                QStringLiteral("Cannot inspect the package"));
        // The callback lets a stop request end the hash of a large file part way through by
        // throwing.
        const QByteArray digest = Sha256::hexOfDevice(file, [&stop] { throwIfCancelled(stop); });
        require(!digest.isEmpty(), QStringLiteral("Cannot verify the package"));
        require(digest == request.archiveDigest, QStringLiteral("Package changed after confirmation; choose it again"));
    }

    // Consent needs a non-empty confirmed digest equal to the digest just checked; when both are
    // empty there is no consent.
    const bool consent = !request.confirmedDigest.isEmpty() && request.confirmedDigest == request.archiveDigest;
    const Library library(request.libraryRoot, request.trustedKeys);
    library.install(request.packagePath, request.repair, stop, request.progress, request.validator,
                    request.inspectedManifestDigest, true, request.policy, request.installedManifestDigest,
                    request.gameInstallDirectory, InstallConfirmation{request.archiveDigest, consent});
}

} // namespace orvanel::packages
