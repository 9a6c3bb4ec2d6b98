/*
 * Keeps a scope's feed snapshots on disk, each in a folder named by its index hash, plus a pointer
 * file naming the active one. publishSnapshot moves a staged folder in under its hash.
 * pointerRecord and writePointer record the active hash together with the one before it, and
 * pruneSnapshots removes snapshot folders named by neither. readPointer and checkCachedSnapshot
 * read a snapshot back and verify its hash, signature, feed identity, channel and banners again.
 * Paths inside the cache go through checkFeedCachePath, and clean-up skips links.
 */
#include "feedcache.h"

#include "feedcachefiles.h"
#include "feeddocument.h"
#include "transport.h"

#include "packages/packageerror.h"
#include "packages/packagefs.h"
#include "packages/publishersignature.h"
#include "packages/sha256.h"
#include "packages/validation.h"
#include "platform/directorypublish.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUuid>

namespace orvanel::feed {

using packages::require;

namespace {

// A missing or non-string member reads as empty.
QString text(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toString();
}

// The hash is used as one folder name below snapshots.
QString snapshotPath(const QByteArray &hash)
{
    return QStringLiteral("snapshots/") + QString::fromLatin1(hash);
}

// Removes a folder and what it holds; a link inside is removed as a link, never followed.
void removeFolder(const QString &path)
{
    // When path itself is a link, nothing is removed.
    if (!packages::isSymbolicLink(path))
        QDir(path).removeRecursively();
}

// The real subfolders of a folder (links and files left out); nothing when the folder itself is a
// link, so clean-up never reaches outside the cache.
QFileInfoList realSubfolders(const QString &folder)
{
    if (!packages::isRealDirectory(folder))
        return {};
    QFileInfoList folders;
    // Hidden folders are listed too, so dot-named folders are also cleaned.
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!entry.isSymLink())
            folders.append(entry);
    }
    return folders;
}

} // namespace

FeedCache::FeedCache(QString folder)
    : m_folder(std::move(folder))
{
}

// The scope is joined as given. For example, a root of /c and the scope "user" give
// /c/feeds/production-v1/user.
QString FeedCache::folderFor(const QString &cacheRoot, const QString &scope)
{
    return QDir(cacheRoot).filePath(QStringLiteral("feeds/production-v1/") + scope);
}

QString FeedCache::lockPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("refresh.lock"));
}

QString FeedCache::pointerPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("active.json"));
}

QString FeedCache::stagingFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("staging"));
}

QString FeedCache::stagingTemplate() const
{
    // QTemporaryDir replaces the XXXXXX with random characters, which is why cleanStaging matches
    // on the feed- prefix.
    return QDir(m_folder).filePath(QStringLiteral("staging/feed-XXXXXX"));
}

QString FeedCache::snapshotFolder(const QByteArray &hash) const
{
    return checkFeedCachePath(m_folder, snapshotPath(hash));
}

// Removes leftovers from staging: feed- folders from QTemporaryDir and replaced- folders that
// publishSnapshot moved aside. Other names are kept.
void FeedCache::cleanStaging() const
{
    for (const QFileInfo &entry : realSubfolders(stagingFolder())) {
        if (entry.fileName().startsWith(QLatin1String("feed-")) || entry.fileName().startsWith(QLatin1String("replaced-")))
            removeFolder(entry.filePath());
    }
}

// A missing pointer file yields an empty object, meaning no active snapshot. A pointer that exists
// but is not a JSON object throws. The pointer is read with the index size limit.
QJsonObject FeedCache::readPointer() const
{
    if (!packages::existsNoFollow(pointerPath()))
        return {};
    const QJsonDocument pointer = QJsonDocument::fromJson(readLocalIndex(pointerPath(), kMaxIndexBytes));
    require(pointer.isObject(), QStringLiteral("Cannot read feed revision history"));
    return pointer.object();
}

CachedSnapshot FeedCache::checkCachedSnapshot(const QJsonObject &pointer, const QString &channel,
                                              const QJsonObject &trustedKeys, std::stop_token stop) const
{
    // The pointer's hash selects the folder and is then recomputed from the index, so a changed
    // index fails before its signature is checked.
    const QString snapshot = checkFeedCachePath(m_folder, QStringLiteral("snapshots/") + text(pointer, "sha256"));
    CachedSnapshot cached;
    cached.index = readLocalIndex(checkFeedCachePath(snapshot, QStringLiteral("index.json")), kMaxIndexBytes);
    cached.signature =
        readLocalIndex(checkFeedCachePath(snapshot, QStringLiteral("index.signature.json")), kMaxSignatureBytes);
    require(packages::Sha256::hex(cached.index) == text(pointer, "sha256").toLatin1(),
            QStringLiteral("Cached feed checksum mismatch"));
    const QString signerFeedId = verifyPublisherSignature(cached.index, cached.signature, trustedKeys);
    const QJsonObject feed = parseFeed(cached.index);
    // The signer's feed id must equal the feed's own feedId, and the requested channel must equal
    // the feed's channel.
    require(signerFeedId == text(feed, "feedId") && channel == text(feed, "channel"),
            QStringLiteral("Cached feed identity mismatch"));
    checkBanners(snapshot, feed, stop, QStringLiteral("Cached banner checksum mismatch"));
    // etag and lastModified come from the pointer, not from the snapshot files.
    cached.etag = text(pointer, "etag").toLatin1();
    cached.lastModified = text(pointer, "lastModified").toLatin1();
    return cached;
}

// True only when the folder for this index holds the same index bytes, a matching signature state
// and intact banners. An empty signature requires that no signature file exists. Otherwise the
// cached signature must verify to the same signer.
bool FeedCache::isReusable(const QByteArray &index, const QByteArray &signature, const QString &signerFeedId,
                           const QJsonObject &feed, const QJsonObject &trustedKeys, std::stop_token stop) const
{
    const QString target = snapshotFolder(packages::Sha256::hex(index));
    if (!packages::existsNoFollow(target))
        return false;
    try {
        if (readLocalIndex(checkFeedCachePath(target, QStringLiteral("index.json")), kMaxIndexBytes) != index)
            return false;
        const QString signaturePath = checkFeedCachePath(target, QStringLiteral("index.signature.json"));
        if (signature.isEmpty()) {
            if (packages::existsNoFollow(signaturePath))
                return false;
        } else {
            const QByteArray cachedSignature = readLocalIndex(signaturePath, kMaxSignatureBytes);
            if (verifyPublisherSignature(index, cachedSignature, trustedKeys) != signerFeedId)
                return false;
        }
        checkBanners(target, feed, stop, QStringLiteral("Cached banner checksum mismatch"));
        return true;
    } catch (const std::exception &) {
        // A damaged snapshot is repaired by publishing anew; only a stop request is an error here.
        packages::throwIfCancelled(stop);
        return false;
    }
}

void FeedCache::checkBanners(const QString &snapshot, const QJsonObject &feed, std::stop_token stop,
                             const QString &checksumMessage) const
{
    // Only presentation entries that carry a banner are checked. Each banner path is resolved
    // inside the snapshot, must match its size and hash record, and must then pass
    // checkBannerImage.
    for (const QJsonValue value : feed.value(QLatin1String("presentation")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!entry.contains(QLatin1String("banner")))
            continue;
        const QJsonObject banner = entry.value(QLatin1String("banner")).toObject();
        const QString file = checkFeedCachePath(snapshot, text(banner, "path"));
        require(verifyArtifactFile(file, banner, stop), checksumMessage);
        checkBannerImage(file);
    }
}

void FeedCache::publishSnapshot(QTemporaryDir &staged, const QByteArray &hash) const
{
    const QString target = snapshotFolder(hash);
    QString movedAside;
    // An existing target is renamed into staging under replaced- plus a UUID, so it can be put
    // back if publishing fails.
    if (packages::existsNoFollow(target)) {
        movedAside = QDir(stagingFolder())
                         .filePath(QStringLiteral("replaced-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        require(QDir().rename(target, movedAside), QStringLiteral("Cannot repair cached feed"));
    }
    // Never onto an existing name: a snapshot that appeared meanwhile is not silently replaced.
    if (!platform::publishDirectory(staged.path(), target)) {
        // The rollback's result is not checked. A replaced- folder left behind is one that
        // cleanStaging removes.
        if (!movedAside.isEmpty())
            QDir().rename(movedAside, target);
        throw packages::Error(QStringLiteral("Cannot publish feed snapshot"));
    }
    // Automatic removal is turned off only after a successful publish, so a failed one still lets
    // the QTemporaryDir clean up.
    staged.setAutoRemove(false);
    if (!movedAside.isEmpty())
        removeFolder(movedAside);
}

// Starts from the channel state and overwrites the cache fields. For example, a previous sha256 A
// and a new B give previousHash A, while republishing A keeps the old pointer's previousHash.
QJsonObject FeedCache::pointerRecord(const QJsonObject &channelState, const QByteArray &hash, const QString &source,
                                     bool authenticated, const QByteArray &etag, const QByteArray &lastModified,
                                     const QJsonObject &previousPointer)
{
    QJsonObject pointer = channelState;
    pointer.insert(QStringLiteral("sha256"), QString::fromLatin1(hash));
    pointer.insert(QStringLiteral("source"), source);
    pointer.insert(QStringLiteral("authenticated"), authenticated);
    pointer.insert(QStringLiteral("etag"), QString::fromLatin1(etag));
    pointer.insert(QStringLiteral("lastModified"), QString::fromLatin1(lastModified));
    // Republishing the current snapshot keeps the older one it protects.
    const bool same = text(previousPointer, "sha256") == QLatin1String(hash);
    pointer.insert(QStringLiteral("previousHash"),
                   same ? previousPointer.value(QLatin1String("previousHash")).toString() : text(previousPointer, "sha256"));
    return pointer;
}

void FeedCache::writePointer(const QJsonObject &pointer) const
{
    commitFeedCache(pointerPath(), QJsonDocument(pointer).toJson(QJsonDocument::Indented));
}

// Keeps the current and previous hashes. Other folders whose names are 64 lowercase hex characters
// are removed, and any other name is left alone.
void FeedCache::pruneSnapshots(const QJsonObject &pointer) const
{
    QString snapshots;
    try {
        snapshots = checkFeedCachePath(m_folder, QStringLiteral("snapshots"));
    } catch (const packages::Error &) {
        return; // a redirected "snapshots" is never listed, let alone emptied
    }
    const QString current = text(pointer, "sha256");
    const QString previous = text(pointer, "previousHash");
    for (const QFileInfo &entry : realSubfolders(snapshots)) {
        const QString name = entry.fileName();
        if (name != current && name != previous && packages::isLowerHex(name, 64))
            removeFolder(entry.filePath());
    }
}

} // namespace orvanel::feed
