#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <stop_token>

class QTemporaryDir;

namespace orvanel::feed {

// What a valid cached snapshot gives a conditional fetch: the document, its signature and the
// validators of the fetch that brought it.
struct CachedSnapshot
{
    QByteArray index;
    QByteArray signature;
    QByteArray etag;
    QByteArray lastModified;
};

// The feed cache of one update scope: immutable snapshots named by the SHA-256 of their
// "index.json" under "snapshots", the pointer "active.json" that names the current one and carries
// the revision history and validators, and the refresh's work area "staging". Only the refresh
// writes here, under "refresh.lock"; readers rely on snapshots being replaced only whole, by rename,
// and on the pointer being replaced atomically after the snapshot it names is in place.
class FeedCache
{
public:
    static constexpr qint64 kMaxIndexBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxSignatureBytes = 16 * 1024;

    explicit FeedCache(QString folder);

    // "<cache root>/feeds/production-v1/<scope>".
    static QString folderFor(const QString &cacheRoot, const QString &scope);

    QString folder() const { return m_folder; }
    QString lockPath() const;        // "refresh.lock"
    QString pointerPath() const;     // "active.json"
    QString stagingFolder() const;   // "staging"
    QString stagingTemplate() const; // "staging/feed-XXXXXX", for a QTemporaryDir
    // "snapshots/<hash>", refusing symbolic links on the way.
    QString snapshotFolder(const QByteArray &hash) const;

    // Removes what an interrupted refresh left in "staging" (never following a link).
    void cleanStaging() const;

    // The current pointer record; empty when there is none.
    QJsonObject readPointer() const;

    // Checks the snapshot the pointer names (hash, signature, identity, banners) and returns what a
    // conditional fetch needs. Throws packages::Error when it is not intact.
    // `channel` is the channel the release feed object follows.
    CachedSnapshot checkCachedSnapshot(const QJsonObject &pointer, const QString &channel,
                                       const QJsonObject &trustedKeys, std::stop_token stop) const;

    // Whether an intact snapshot of exactly this document (and signature state) is already
    // published. `signature` is empty for an unsigned feed; `signerFeedId` is the feed id its key
    // verified for. Any defect means "not reusable", except a stop request, which throws.
    bool isReusable(const QByteArray &index, const QByteArray &signature, const QString &signerFeedId,
                    const QJsonObject &feed, const QJsonObject &trustedKeys, std::stop_token stop) const;

    // Publishes a staged folder as the snapshot of the hash, moving a damaged snapshot of the same
    // hash aside and removing it once the new one is in place. On success the staged folder is the
    // snapshot and is no longer removed automatically.
    void publishSnapshot(QTemporaryDir &staged, const QByteArray &hash) const;

    // The new pointer record: the accepted feed's channel state plus where it came from.
    static QJsonObject pointerRecord(const QJsonObject &channelState, const QByteArray &hash, const QString &source,
                                     bool authenticated, const QByteArray &etag, const QByteArray &lastModified,
                                     const QJsonObject &previousPointer);

    // Replaces "active.json" atomically (indented JSON).
    void writePointer(const QJsonObject &pointer) const;

    // Removes every snapshot but the ones the pointer names; links and foreign names stay.
    void pruneSnapshots(const QJsonObject &pointer) const;

private:
    void checkBanners(const QString &snapshot, const QJsonObject &feed, std::stop_token stop,
                      const QString &checksumMessage) const;

    QString m_folder;
};

} // namespace orvanel::feed
