/*
 * Records a pending update's scope, source, version and index digest in a settings document, and
 * later proves that the waiting package still matches that record. Verification rereads the cached
 * signed index of the recorded digest. It then checks the channel, the framework's asset and the
 * package file's hash, in that order, and any step may throw.
 */
#include "pendingappupdate.h"

#include "appreleaseindex.h"
#include "authenticatedupdatecache.h"

namespace orvanel {

void writePendingAppUpdate(QJsonObject &document, const PendingAppUpdate &pending)
{
    document.insert(QStringLiteral("pendingScope"), pending.scope);
    document.insert(QStringLiteral("pendingSource"), pending.source);
    document.insert(QStringLiteral("pendingVersion"), pending.version);
    document.insert(QStringLiteral("pendingIndexHash"), pending.indexHash);
}

bool recordsPendingUpdateOf(const QJsonObject &document, const QString &scope, const QString &source)
{
    // A missing member is undefined and never equals a string, so a document without these members
    // records no pending update.
    return document.value(QLatin1String("pendingScope")) == QJsonValue(scope)
           && document.value(QLatin1String("pendingSource")) == QJsonValue(source);
}

QJsonObject verifyPendingAppUpdate(const QJsonObject &document, const QString &scope, const QString &channel,
                                   const platform::UpdaterAsset &pendingAsset, const QString &packagesDirectory,
                                   const QJsonObject &keys)
{
    const QJsonObject signedAsset =
        readAuthenticatedIndex(scope, document.value(QLatin1String("pendingIndexHash")).toString(),
                               document.value(QLatin1String("pendingVersion")).toString(), keys);
    checkChannelVersion(signedAsset, channel);
    // The channel and the framework's asset are checked before the package file is read and
    // hashed.
    matchFrameworkAsset(signedAsset, pendingAsset);
    // No stop token: this runs on the GUI thread, at start-up and right before the restart.
    verifyDownloadedPackage(checkPackageFileName(packagesDirectory, pendingAsset.fileName), signedAsset, {});
    return signedAsset;
}

} // namespace orvanel
