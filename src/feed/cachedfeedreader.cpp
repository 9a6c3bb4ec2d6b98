/*
 * Reloads the active feed snapshot from the cache and proves it again step by step. The pointer
 * names a snapshot by the SHA-256 of its index, and the index must hash to that value. A signature
 * file, when present, is verified against the pinned keys, and the outcome must satisfy both the
 * pointer's recorded authentication and the source now selected. Only then is the feed parsed and
 * checked for signer and channel. It is then merged with the pointer's revision history and the
 * signer's stored trust state, and each banner is checked by size, digest and image content.
 */
#include "cachedfeedreader.h"

#include "feedcache.h"
#include "feedcachefiles.h"
#include "feeddocument.h"
#include "feedsigner.h"
#include "publishertrust.h"
#include "transport.h"

#include "packages/packageerror.h"
#include "packages/publishersignature.h"
#include "packages/sha256.h"
#include "packages/validation.h"
#include "storage/frontenddocumentstore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace orvanel::feed {

using packages::require;

CachedFeed readCachedFeed(const QString &cacheDirectory, const QString &source, const QString &channel,
                          const QJsonObject &publisherKeys)
{
    // A pointer that is not a JSON object reads as an empty one and fails on its hash.
    const QJsonObject pointer =
        QJsonDocument::fromJson(readLocalIndex(QDir(cacheDirectory).filePath(QStringLiteral("active.json")),
                                               FeedCache::kMaxIndexBytes))
            .object();
    // The hash also names the snapshot folder, so requiring 64 lower-case hex digits keeps it a
    // single plain path segment.
    const QString hash = pointer.value(QLatin1String("sha256")).toString();
    require(packages::isLowerHex(hash, 64), QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Invalid feed cache pointer")));

    CachedFeed cached;
    cached.snapshotDirectory = checkFeedCachePath(cacheDirectory, QStringLiteral("snapshots/") + hash);
    const QByteArray index = readLocalIndex(checkFeedCachePath(cached.snapshotDirectory, QStringLiteral("index.json")),
                                            FeedCache::kMaxIndexBytes);
    require(packages::Sha256::hex(index) == hash.toLatin1(),
            QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cached feed checksum mismatch")));

    QString signer;
    const QString signaturePath = checkFeedCachePath(cached.snapshotDirectory, QStringLiteral("index.signature.json"));
    // Without a signature file the signer stays empty and the feed is unauthenticated; the two
    // checks below decide whether that is allowed.
    if (QFileInfo::exists(signaturePath))
        signer = verifyPublisherSignature(index, readLocalIndex(signaturePath, FeedCache::kMaxSignatureBytes),
                                          publisherKeys);
    const QJsonValue authenticated = pointer.value(QLatin1String("authenticated"));
    // A pointer that recorded an authenticated load must still find a valid signature, while a
    // missing or non-boolean flag imposes nothing.
    require(!(authenticated.isBool() && authenticated.toBool() && signer.isEmpty()),
            QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cached publisher signature is missing")));
    // The source selected now decides: a feed that was fine from a folder is not from the network.
    require(!(QUrl(source).scheme().startsWith(QLatin1String("http")) && signer.isEmpty()),
            QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cached network feed is not authenticated")));

    const QJsonObject feed = parseFeed(index);
    if (!signer.isEmpty())
        requireAuthorizedSigner(feed, signer);
    require(feed.value(QLatin1String("channel")) == QJsonValue(channel),
            QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Feed belongs to another channel")));
    mergeRevisionHistory(feed, pointer);
    if (!signer.isEmpty()) {
        QString error;
        const QJsonObject trust = FrontendDocumentStore().read(publisherStateKey(signer), &error);
        require(error.isEmpty(), error);
        mergePublisherState(feed, trust);
    }
    for (const QJsonValue value : feed.value(QLatin1String("presentation")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!entry.contains(QLatin1String("banner")))
            continue;
        const QJsonObject banner = entry.value(QLatin1String("banner")).toObject();
        const QString file = checkFeedCachePath(cached.snapshotDirectory, banner.value(QLatin1String("path")).toString());
        // A default stop token never requests a stop, so banner hashing here cannot be cancelled.
        require(verifyArtifactFile(file, banner, std::stop_token()),
                QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cached banner checksum mismatch")));
        checkBannerImage(file);
    }

    cached.feed = feed;
    cached.authenticated = !signer.isEmpty();
    // loadedSource comes from the pointer and may differ from the source argument.
    cached.loadedSource = pointer.value(QLatin1String("source")).toString();
    return cached;
}

} // namespace orvanel::feed
