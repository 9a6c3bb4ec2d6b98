/*
 * Runs one feed refresh. refreshFeedCache builds a Refresh whose run() proceeds through these
 * steps in order: take the cache lock, clear staging, read the previous pointer, and take a
 * baseline from the cached snapshot when possible. It then fetches the index (conditionally) and
 * its signature, checks signer, channel, history and publisher trust, and stages banners, index
 * and signature in a temporary folder. Finally it publishes the snapshot unless an intact copy
 * exists, writes the pointer and the publisher state, and prunes. Refresh keeps references to the
 * request and the outcome, so both must outlive run(). Any exception ends the run and becomes
 * outcome.error.
 */
#include "feedrefresh.h"

#include "feedcache.h"
#include "feedcachefiles.h"
#include "feeddocument.h"
#include "feedsigner.h"
#include "publishertrust.h"

#include "packages/packageerror.h"
#include "packages/publishersignature.h"
#include "packages/sha256.h"
#include "platform/filelock.h"
#include "platform/nativeprocess.h"
#include "storage/frontenddocumentstore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <exception>

namespace orvanel::feed {

using packages::require;
using packages::throwIfCancelled;

namespace {

QString text(const QJsonObject &object, const char *name)
{
    // A missing or non-string field gives an empty string, so the comparison with the source
    // simply fails.
    return object.value(QLatin1String(name)).toString();
}

class Refresh
{
public:
    Refresh(const RefreshRequest &request, std::stop_token stop, RefreshOutcome &outcome)
        : m_request(request), m_stop(std::move(stop)), m_outcome(outcome), m_cache(request.cacheDirectory)
    {
    }

    void run();

private:
    void stepDone(const char *step) const
    {
        // Without a callback, reporting a step does nothing.
        if (m_request.stepDone)
            m_request.stepDone(QLatin1String(step));
    }

    const RefreshRequest &m_request;
    std::stop_token m_stop;
    RefreshOutcome &m_outcome;
    FeedCache m_cache;
};

void Refresh::run()
{
    const QString &source = m_request.source;
    const QJsonObject &keys = m_request.publisherKeys;
    const Transport &transport = m_request.transport;

    // The folder must exist before the lock file can be created inside it.
    require(QDir().mkpath(m_cache.folder()), QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cannot create feed cache")));
    // One refresh per cache folder across processes, tried once. The lock never expires by age: a
    // refresh that runs long is still running, while a process that has ended holds nothing.
    platform::FileLock lock(platform::filesystemPath(m_cache.lockPath()));
    const platform::FileLock::Result locked = lock.tryLock();
    // A lock that could not be attempted reports the lock's own error. A lock that another process
    // holds reports "in progress".
    require(locked != platform::FileLock::Result::Failed, lock.errorString());
    require(locked == platform::FileLock::Result::Acquired, QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Another feed refresh is in progress")));
    // Staging is cleared only once the lock is held, so no other refresh can be writing there
    // while its leftovers are removed.
    m_cache.cleanStaging();
    const QJsonObject previous = m_cache.readPointer();

    const QUrl indexUrl = transport.resolve(source, QStringLiteral("index.json"));
    // A local source never gets a conditional fetch, and its signature is optional.
    const bool local = indexUrl.isLocalFile();
    CachedSnapshot baseline;
    // Validators are reused only for the same source. For any other source the baseline stays
    // empty, and the fetch is unconditional.
    if (!local && text(previous, "source") == source) {
        try {
            baseline = m_cache.checkCachedSnapshot(previous, m_request.channel, keys, m_stop);
        } catch (const std::exception &) {
            // A damaged cache only costs the conditional fetch; the snapshot is repaired below.
            throwIfCancelled(m_stop);
            baseline = CachedSnapshot();
        }
    }

    const Response response =
        transport.get(indexUrl, FeedCache::kMaxIndexBytes, m_stop, baseline.etag, baseline.lastModified);
    // A not-modified answer is served from the baseline's index. In that case the signature and
    // banners below also come from the cache.
    const QByteArray document = response.notModified ? baseline.index : response.body;
    const QUrl signatureUrl = transport.resolve(source, signaturePathFor(document));
    QByteArray signature;
    // There are three cases. A not-modified answer reuses the cached signature; a network source
    // always fetches one; a local source fetches one only if the file exists and otherwise stays
    // unsigned.
    if (response.notModified)
        signature = baseline.signature;
    else if (!local || QFileInfo::exists(signatureUrl.toLocalFile()))
        signature = transport.get(signatureUrl, FeedCache::kMaxSignatureBytes, m_stop, {}, {}).body;

    // Verification yields the feed id the signing key is registered for. An empty result means the
    // document is treated as unsigned.
    const QString signer = signature.isEmpty() ? QString() : verifyPublisherSignature(document, signature, keys);
    require(local || !signer.isEmpty(),
            QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Network feed requires a publisher signature")));
    // Once the pointer records an authenticated feed, an unsigned one never replaces it, not even
    // from a local folder.
    require(!(previous.value(QLatin1String("authenticated")).toBool() && signer.isEmpty()),
            QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "An authenticated feed cannot be replaced by an unsigned feed")));
    m_outcome.authenticated = !signer.isEmpty();

    const QJsonObject feed = parseFeed(document);
    // The feed is stored in the outcome at once, but it counts only if the run ends without error.
    m_outcome.feed = feed;
    require(feed.value(QLatin1String("channel")) == QJsonValue(m_request.channel),
            QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Feed belongs to another channel")));
    if (m_outcome.authenticated)
        requireAuthorizedSigner(feed, signer);
    // The merged history is not written here. It becomes part of the pointer record at the end.
    const QJsonObject channelState = mergeRevisionHistory(feed, previous);
    const FrontendDocumentStore store;
    if (m_outcome.authenticated) {
        // A trial merge, so that a feed the publisher's history refuses fails before anything is written.
        QString error;
        const QJsonObject trust = store.read(publisherStateKey(text(feed, "feedId")), &error);
        // A failed read of the trust document refuses the refresh instead of treating the trust
        // state as empty.
        require(error.isEmpty(), error);
        mergePublisherState(feed, trust);
    }

    // The snapshot name is the SHA-256 of the exact bytes received, not of the parsed content.
    const QByteArray hash = packages::Sha256::hex(document);
    const QString snapshot = m_cache.snapshotFolder(hash);
    require(QDir().mkpath(m_cache.stagingFolder()),
            QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cannot create feed staging")));
    // The temporary folder removes itself when it goes out of scope, so any throw before
    // publishing leaves nothing behind in staging.
    QTemporaryDir staged(m_cache.stagingTemplate());
    require(staged.isValid(), QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cannot stage feed")));
    for (const QJsonValue value : feed.value(QLatin1String("presentation")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!entry.contains(QLatin1String("banner")))
            continue;
        const QJsonObject banner = entry.value(QLatin1String("banner")).toObject();
        const QString path = text(banner, "path");
        // An unchanged feed takes its banners from the current snapshot instead of the network.
        const QUrl from = response.notModified ? QUrl::fromLocalFile(checkFeedCachePath(snapshot, path))
                                               : transport.resolve(source, path);
        const QString stagedBanner = checkFeedCachePath(staged.path(), path);
        transport.artifact(from, stagedBanner, banner, m_stop, {});
        // Each banner is checked after it lands in staging, so a bad image fails the refresh
        // before anything is published.
        checkBannerImage(stagedBanner);
    }
    commitFeedCache(QDir(staged.path()).filePath(QStringLiteral("index.json")), document);
    if (!signature.isEmpty())
        commitFeedCache(QDir(staged.path()).filePath(QStringLiteral("index.signature.json")), signature);
    stepDone("staged");
    // A stop here discards the staged folder, and the cache stays as it was.
    throwIfCancelled(m_stop);

    require(QDir().mkpath(QDir(m_cache.folder()).filePath(QStringLiteral("snapshots"))),
            QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cannot create feed snapshot directory")));
    // When an intact identical snapshot already exists, it is kept and the staged copy is
    // discarded.
    if (!m_cache.isReusable(document, signature, signer, feed, keys, m_stop))
        m_cache.publishSnapshot(staged, hash);
    stepDone("published");
    throwIfCancelled(m_stop);

    // The pointer goes first: a process that ends before the trust document is written leaves a
    // current snapshot the publisher's older history still accepts. The other order would leave
    // the old snapshot behind a history that already refuses it as older.
    const bool sentValidators = response.notModified;
    const QJsonObject pointer =
        FeedCache::pointerRecord(channelState, hash, source, m_outcome.authenticated,
                                 sentValidators ? baseline.etag : response.etag,
                                 sentValidators ? baseline.lastModified : response.lastModified, previous);
    m_cache.writePointer(pointer);
    stepDone("pointer switched");
    if (m_outcome.authenticated) {
        storePublisherState(store, feed);
        stepDone("trust written");
    }
    // Pruning comes last and keeps only what the new pointer names.
    m_cache.pruneSnapshots(pointer);
    // Set only after every step has succeeded.
    m_outcome.snapshotDirectory = snapshot;
}

} // namespace

RefreshOutcome refreshFeedCache(const RefreshRequest &request, std::stop_token stop)
{
    RefreshOutcome outcome;
    // The source is filled in even when the refresh fails.
    outcome.source = request.source;
    try {
        Refresh(request, std::move(stop), outcome).run();
    } catch (const std::exception &error) {
        // The exception's message is taken as UTF-8.
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

} // namespace orvanel::feed
