/*
 * Turns a chosen core release into a checked package file in the download cache.
 * downloadCorePackage first proves the release again against the snapshot's signed index and the
 * stored publisher state. It then reuses the cached file when it still matches the artifact
 * record, or else fetches the file through the mirrors. Either way, checkCorePackage opens the
 * archive, verifies its signature and content, and compares the manifest with the release entry.
 * Any thrown error becomes the outcome's message, and the release token is built whether the work
 * succeeded or not.
 */
#include "coredownload.h"

#include "feedcache.h"
#include "feedcachefiles.h"
#include "feeddocument.h"
#include "feedsigner.h"
#include "publishertrust.h"

#include "packages/archive.h"
#include "packages/compatibility.h"
#include "packages/packageerror.h"
#include "packages/publishersignature.h"
#include "storage/frontenddocumentstore.h"

#include <QDir>

#include <exception>

namespace orvanel::feed {

using packages::require;

namespace {

// A missing or non-string member reads as an empty string.
QString text(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toString();
}

QJsonObject artifactOf(const QJsonObject &release)
{
    return release.value(QLatin1String("artifact")).toObject();
}

// Throws the same mismatch message at the first differing field. The five identity fields are
// compared as strings with the parsed manifest. The five structured members are compared as raw
// JSON with the manifest's own document, so a value that differs only in type counts as a
// mismatch.
void requireDescribes(const QJsonObject &release, const packages::Manifest &manifest)
{
    const std::pair<const char *, QString> fields[] = {{"packageId", manifest.packageId},
                                                       {"packageVersion", manifest.packageVersion},
                                                       {"kind", manifest.kind},
                                                       {"systemId", manifest.systemId},
                                                       {"coreId", manifest.coreId}};
    const QString mismatch = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Release index does not match the package"));
    for (const auto &[name, value] : fields)
        require(release.value(QLatin1String(name)) == QJsonValue(value), mismatch);
    // A member missing on both sides is equal: both read as undefined.
    for (const char *name : {"target", "protocol", "hostRequirements", "capabilities", "dataSchemas"})
        require(release.value(QLatin1String(name)) == manifest.json.value(QLatin1String(name)), mismatch);
}

} // namespace

// Only an exact "core" kind gets the core suffix, and a missing kind falls to ".opkg". Two
// releases with the same hash and kind share one cache file.
QString downloadFileName(const QJsonObject &release)
{
    const bool core = release.value(QLatin1String("kind")) == QJsonValue(QStringLiteral("core"));
    return text(artifactOf(release), "sha256") + (core ? QStringLiteral(".ocore") : QStringLiteral(".opkg"));
}

// The identity comes from releaseIdentity over the full entry, in addition to the hash taken from
// the artifact record.
QVariantMap releaseToken(const QJsonObject &release, const QString &source, const QString &scope)
{
    return QVariantMap{{QStringLiteral("source"), source},
                       {QStringLiteral("scope"), scope},
                       {QStringLiteral("packageId"), text(release, "packageId")},
                       {QStringLiteral("packageVersion"), text(release, "packageVersion")},
                       {QStringLiteral("sha256"), text(artifactOf(release), "sha256")},
                       {QStringLiteral("identity"), QString::fromLatin1(releaseIdentity(release))}};
}

void checkCorePackage(const QString &path, const QJsonObject &release, const QJsonObject &publisherKeys,
                      std::stop_token stop)
{
    packages::Archive archive(path, publisherKeys);
    // An archive without a signature is refused before its content is checked.
    require(!archive.signature().isEmpty(),
            QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Online core packages require an official package signature")));
    archive.verifyContent(stop, {});
    // Compared only after the content check, so the manifest being matched is the one inside the
    // checked archive.
    requireDescribes(release, archive.manifest());
    packages::platformMismatch(archive.manifest());
}

CoreDownloadOutcome downloadCorePackage(const CoreDownloadRequest &request, MirrorState &mirrors,
                                        const CoreDownloadProgress &progress, std::stop_token stop)
{
    CoreDownloadOutcome outcome;
    try {
        // The release must still be one the signed snapshot offers and the publisher's history accepts.
        const QByteArray index =
            readLocalIndex(checkFeedCachePath(request.snapshotDirectory, QStringLiteral("index.json")),
                           FeedCache::kMaxIndexBytes);
        const QByteArray signature =
            readLocalIndex(checkFeedCachePath(request.snapshotDirectory, QStringLiteral("index.signature.json")),
                           FeedCache::kMaxSignatureBytes);
        // The returned signer id is what requireAuthorizedSigner then checks against the parsed
        // feed.
        const QString signer = verifyPublisherSignature(index, signature, request.publisherKeys);
        const QJsonObject feed = parseFeed(index);
        requireAuthorizedSigner(feed, signer);
        // contains compares whole JSON values, so any member changed in the request's copy makes
        // the release unknown.
        require(feed.value(QLatin1String("releases")).toArray().contains(request.release),
                QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Selected release is not in the authenticated index")));
        QString error;
        // A read failure comes back through error rather than as a throw, so it is turned into a
        // throw here before the trust state is merged.
        const QJsonObject trust = FrontendDocumentStore().read(publisherStateKey(signer), &error);
        require(error.isEmpty(), error);
        mergePublisherState(feed, trust);

        const QJsonObject artifact = artifactOf(request.release);
        // The cache path is fixed before any download, so the outcome names the file even when a
        // later step fails.
        outcome.file = checkFeedCachePath(request.downloadsDirectory, downloadFileName(request.release));
        // One check serves both the cached copy and the mirror path. It announces verification
        // first and then runs the full package check.
        const auto check = [&](const QString &path) {
            if (progress.verifying)
                progress.verifying();
            checkCorePackage(path, request.release, request.publisherKeys, stop);
        };
        // A cached file that still matches the artifact record is only checked again. Otherwise
        // downloadMirrored tries the mirrors, given check to run on what it fetches.
        if (verifyArtifactFile(outcome.file, artifact, stop))
            check(outcome.file);
        else
            downloadMirrored(mirrors, request.transport, request.artifactBase, artifact, outcome.file, check,
                             outcome.report, stop, progress.received);
    } catch (const std::exception &failure) {
        // Signature, trust, download and check failures all end here as text, so nothing escapes
        // to the caller.
        outcome.error = QString::fromUtf8(failure.what());
    }
    // Built after the try block, so a failed outcome still carries the token of the requested
    // release.
    outcome.token = releaseToken(request.release, request.source, request.scope);
    return outcome;
}

} // namespace orvanel::feed
