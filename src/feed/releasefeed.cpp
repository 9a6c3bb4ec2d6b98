/*
 * Bridges the signed release feed to QML through one ReleaseFeed object on the GUI thread.
 * reloadPreferences picks the update scope and loads that scope's cached feed from disk. refresh
 * and prepare each start one worker thread holding a shared download-cache lease, and report back
 * through queued calls to finishRefresh and finishDownload. Every catalogue view is computed on
 * read by building a CoreCatalog from the current feed, channel, registry and host. A one-second
 * timer re-evaluates notices so that bindings see notices appear and expire as time passes.
 */
#include "releasefeed.h"

#include "feed/cachedfeedreader.h"
#include "feed/corecatalog.h"
#include "feed/coredownload.h"
#include "feed/feedrefresh.h"
#include "feed/gamepresentation.h"
#include "feed/localizedtext.h"
#include "feed/noticelist.h"

#include "feed/updatepreferences.h"
#include "packages/compatibility.h"
#include "packages/packagefs.h"
#include "packages/publishersignature.h"
#include "packages/registry.h"
#include "platform/storageroots.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>

// The built-in news live in a static library; naming its initialiser keeps the linker from
// dropping it and registers it before the first read.
static void registerNewsResource()
{
    Q_INIT_RESOURCE(orvanel_news);
}

namespace orvanel {

namespace {

Q_LOGGING_CATEGORY(lcFeed, "orvanel.feed")

const QString kNewsResource = QStringLiteral(":/qt/qml/Orvanel/resources/news.json");
// The read stops at this size, so a larger built-in file is cut short and fails to parse; the
// document then has no object and news() returns an empty list.
constexpr qint64 kMaxNewsBytes = 1024 * 1024;

const char *const kOnlineUpdatesDisabled = QT_TRANSLATE_NOOP("Orvanel", "Online updates are disabled in test builds");
const char *const kCleanupRunning = QT_TRANSLATE_NOOP("Orvanel", "Wait for download cache cleanup to finish");

// The transport every release feed of the program uses: no plain HTTP, the fixed time-outs.
feed::Transport productionTransport()
{
    // Loopback HTTP stays off in production, each transfer may idle for 15 s and run 30 min in
    // total, with two retries.
    feed::Transport transport;
    transport.allowLoopbackHttp = false;
    transport.idleTimeoutMs = 15000;
    transport.totalTimeoutMs = 1800000;
    transport.maxRetries = 2;
    return transport;
}

QString tokenText(const QVariantMap &token, const char *key)
{
    return token.value(QLatin1String(key)).toString();
}

} // namespace

// Real builds always use the pinned keys and have no refresh step hook.
ReleaseFeed::ReleaseFeed(QObject *parent)
    : ReleaseFeed(Settings{feed::trustedPublisherKeys(), productionTransport(), {}}, parent, PrivateTag{})
{
}

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
ReleaseFeed::ReleaseFeed(Settings settings, QObject *parent)
    : ReleaseFeed(std::move(settings), parent, PrivateTag{})
{
}
#endif

ReleaseFeed::ReleaseFeed(Settings settings, QObject *parent, PrivateTag)
    : QObject(parent)
    , m_publisherKeys(std::move(settings.publisherKeys))
    , m_transport(settings.transport)
    , m_refreshStepDone(std::move(settings.refreshStepDone))
{
    // At construction m_scope is still empty and nothing is busy, so this call always computes a
    // scope such as "primary/stable" and loads its cached feed before any network use.
    reloadPreferences();
    m_publishedNotices = noticesAt(QDateTime::currentDateTimeUtc());
    // Notice validity depends on the clock, so a one-second poll is what makes a notice appear at
    // its publication time and vanish at expiry.
    m_noticeTimer.setInterval(1000);
    connect(&m_noticeTimer, &QTimer::timeout, this, &ReleaseFeed::checkNotices);
    m_noticeTimer.start();
}

ReleaseFeed::~ReleaseFeed()
{
    // Stops a running refresh or download and waits, so the worker never outlives the members it
    // reads or posts to.
    m_worker.request_stop();
    if (m_worker.joinable())
        m_worker.join();
}

bool ReleaseFeed::catalogCached() const
{
    // True only when the feed came from the cache rather than a fresh refresh, belongs to the
    // source now selected, and is not empty.
    return m_catalogFromCache && m_loadedSource == m_source && !m_feed.isEmpty();
}

QVariantList ReleaseFeed::notices() const
{
    return noticesAt(QDateTime::currentDateTimeUtc());
}

QVariantList ReleaseFeed::news() const
{
    // A loaded feed always replaces the built-in news, even with no notices of its own.
    if (m_feed.contains(QLatin1String("notices")))
        return noticesAt(QDateTime::currentDateTimeUtc());
    // The resource is registered just before its first read, on every call; the built-in news are
    // used only while no feed with a notices member is loaded.
    registerNewsResource();
    QFile file(kNewsResource);
    if (!file.open(QIODevice::ReadOnly))
        return QVariantList();
    const QJsonObject news = QJsonDocument::fromJson(file.read(kMaxNewsBytes)).object();
    // Goes through the member overload, which adds the current locale.
    return noticeList(news.value(QLatin1String("notices")).toArray(), QDateTime::currentDateTimeUtc());
}

feed::CoreCatalog ReleaseFeed::catalog() const
{
    feed::CoreCatalog::Inputs inputs;
    // A fresh catalogue is built on every call, so each view reflects the current feed, registry
    // and channel without cached state to invalidate.
    inputs.releases = m_feed.value(QLatin1String("releases")).toArray();
    inputs.channel = m_channel;
    inputs.testBuild = UpdatePreferences::testBuild();
    // Marks the catalogue stale as soon as the selected source differs from the one the feed was
    // loaded from, for example right after setSource.
    inputs.staleSource = m_source != m_loadedSource;
    inputs.authenticated = m_authenticated;
    inputs.registry = m_registry;
    inputs.localize = [this](const QJsonValue &value) { return localizedText(value); };
    inputs.hostPlatform = packages::hostPlatform();
    inputs.hostArchitecture = packages::hostArchitecture();
    return feed::CoreCatalog(std::move(inputs));
}

// The catalogue only compares versions the feed parser and the package checks accepted; should one
// slip through anyway, the pages see an empty answer rather than an exception in a binding.
QVariantList ReleaseFeed::releases() const
{
    try {
        return catalog().releases();
    } catch (const std::exception &failure) {
        qCWarning(lcFeed) << "Core catalogue unavailable:" << failure.what();
        return QVariantList();
    }
}

QVariantList ReleaseFeed::coreCatalog() const
{
    try {
        return catalog().rows();
    } catch (const std::exception &failure) {
        qCWarning(lcFeed) << "Core catalogue unavailable:" << failure.what();
        return QVariantList();
    }
}

QJsonObject ReleaseFeed::releaseFor(const QString &package) const
{
    try {
        return catalog().releaseFor(package);
    } catch (const std::exception &failure) {
        qCWarning(lcFeed) << "Core catalogue unavailable:" << failure.what();
        return QJsonObject();
    }
}

QString ReleaseFeed::notesFor(const QString &package, const QString &version) const
{
    // Unlike the neighbouring views, this call and statusFor let a catalogue exception reach the
    // caller.
    return catalog().notesFor(package, version);
}

QVariantMap ReleaseFeed::updateFor(const QString &package, const QString &installedVersion) const
{
    // An installed version that is not a version offers no update.
    try {
        return catalog().updateFor(package, installedVersion);
    } catch (const std::exception &) {
        return QVariantMap();
    }
}

QVariantMap ReleaseFeed::statusFor(const QString &package, const QString &version) const
{
    return catalog().statusFor(package, version);
}

QString ReleaseFeed::localizedText(const QJsonValue &value) const
{
    return feed::localizedText(value, m_locale);
}

QVariantList ReleaseFeed::noticeList(const QJsonArray &records, const QDateTime &now) const
{
    return feed::noticeList(records, now, m_locale);
}

QVariantList ReleaseFeed::noticesAt(const QDateTime &now) const
{
    return noticeList(m_feed.value(QLatin1String("notices")).toArray(), now);
}

QVariantMap ReleaseFeed::presentationFor(const QString &gameId, const QVariantMap &information,
                                         const QVariantMap &builtIn) const
{
    return feed::gamePresentation(m_feed, m_locale, gameId, information, builtIn);
}

QString ReleaseFeed::banner(const QString &gameId) const
{
    return feed::gameBanner(m_feed, m_snapshotDirectory, gameId);
}

void ReleaseFeed::reloadPreferences()
{
    // Ignored while a worker runs, so a refresh outcome is never applied to the state of a
    // different scope.
    if (m_busy)
        return;
    const UpdatePreferences preferences;
    const QString preference = preferences.source();
    // Example: the preference "github" gives the scope "primary/stable", and any other preference
    // value p gives "p/stable". An unchanged scope returns at once and keeps the loaded feed.
    const QString scope =
        (preference == u"github" ? QStringLiteral("primary") : preference) + QStringLiteral("/stable");
    if (scope == m_scope)
        return;

    m_phase = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Update source changed"));
    m_progress = 0;
    m_progressKnown = false;
    m_catalogFromCache = false;
    m_scope = scope;
    m_channel = QStringLiteral("stable");
    // Everything tied to the previous scope is cleared first, so a failed or missing cache load
    // leaves an empty feed rather than the old scope's.
    m_feed = QJsonObject();
    m_authenticated = false;
    m_snapshotDirectory.clear();
    m_loadedSource.clear();
    m_error.clear();
    m_cacheDirectory = QDir(platform::cacheRoot()).filePath(QStringLiteral("feeds/production-v1/") + m_scope);
    m_source = UpdatePreferences::sourceFor(preference, QStringLiteral("feed"));
    m_artifactSource = UpdatePreferences::sourceFor(preference, QStringLiteral("artifacts"));

    // Without an active.json the scope was never refreshed; the feed stays empty and no error is
    // set.
    if (packages::existsNoFollow(QDir(m_cacheDirectory).filePath(QStringLiteral("active.json")))) {
        try {
            const feed::CachedFeed cached = feed::readCachedFeed(m_cacheDirectory, m_source, m_channel, m_publisherKeys);
            m_feed = cached.feed;
            m_authenticated = cached.authenticated;
            m_loadedSource = cached.loadedSource;
            m_snapshotDirectory = cached.snapshotDirectory;
            m_catalogFromCache = true;
        } catch (const std::exception &failure) {
            // The cache error is kept in m_error for the pages, while the feed stays empty.
            m_error = QString::fromUtf8(failure.what());
            qCWarning(lcFeed).noquote() << "Cached release feed not loaded:" << m_error;
        }
    }
    // Notices are recomputed and both signals fire even when no cache was loaded, since the
    // previous scope's content is gone.
    m_publishedNotices = noticesAt(QDateTime::currentDateTimeUtc());
    ++m_revision;
    emit contentChanged();
    emit changed();
}

void ReleaseFeed::setSource(const QUrl &source)
{
    if (m_busy)
        return;
    m_error.clear();
    const QString text = source.isLocalFile() ? source.toLocalFile() : source.toString(QUrl::FullyEncoded);
    try {
        // The text must resolve to an index.json location under the transport's rules before it is
        // stored, so production refuses plain HTTP sources here.
        m_transport.resolve(text, QStringLiteral("index.json"));
    } catch (const std::exception &failure) {
        m_error = QString::fromUtf8(failure.what());
        emit changed();
        return;
    }
    if (!UpdatePreferences::recordSource(QStringLiteral("feed"), m_scope, text, &m_error)) {
        emit changed();
        return;
    }
    // Clearing m_loadedSource marks the catalogue stale and makes prepare refuse until a refresh
    // of the new source.
    if (text != m_source) {
        m_source = text;
        m_loadedSource.clear();
    }
    emit changed();
}

void ReleaseFeed::setLocale(const QString &locale)
{
    // Example: "de_DE" becomes "de-DE"; a locale already in that form is left unchanged.
    const QString tag = QString(locale).replace(u'_', u'-');
    if (tag == m_locale)
        return;
    m_locale = tag;
    m_publishedNotices = noticesAt(QDateTime::currentDateTimeUtc());
    ++m_revision;
    emit changed();
    emit contentChanged();
}

void ReleaseFeed::start()
{
    if (m_startupRefreshDone)
        return;
    // Set before the other checks, so start never refreshes later, even when the first call was
    // skipped for a missing source or a running operation.
    m_startupRefreshDone = true;
    if (UpdatePreferences::testBuild() || m_source.isEmpty() || m_busy)
        return;
    refresh();
}

void ReleaseFeed::setRegistry(packages::Registry *registry)
{
    if (registry == m_registry)
        return;
    // The old registry's connections to this object are dropped so its changes stop bumping the
    // revision.
    if (m_registry)
        disconnect(m_registry, nullptr, this, nullptr);
    m_registry = registry;
    if (m_registry) {
        connect(m_registry, &packages::Registry::changed, this, [this] {
            ++m_revision;
            emit changed();
        });
    }
    ++m_revision;
    emit changed();
}

void ReleaseFeed::cancel()
{
    if (!m_busy || m_cancelRequested)
        return;
    // Only asks the worker to stop; m_busy stays true until the queued finish call, which then
    // reports "Cancelled".
    m_cancelRequested = true;
    m_phase = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cancelling"));
    m_worker.request_stop();
    emit changed();
}

void ReleaseFeed::checkNotices()
{
    const QVariantList current = noticesAt(QDateTime::currentDateTimeUtc());
    // Compares the whole row list, so bindings are notified only when a notice appeared, expired
    // or changed.
    if (current == m_publishedNotices)
        return;
    m_publishedNotices = current;
    emit changed();
}

void ReleaseFeed::refuse(const QString &message, const QString &phase)
{
    m_error = message;
    m_phase = phase;
    emit changed();
}

void ReleaseFeed::beginWork(const QString &firstPhase)
{
    // A worker that is not busy has already posted its result, so this join returns at once and
    // the jthread can be reassigned.
    if (m_worker.joinable())
        m_worker.join(); // a previous worker that has already reported
    m_busy = true;
    m_cancelRequested = false;
    m_progressKnown = false;
    m_error.clear();
    m_phase = firstPhase;
    m_progress = 0;
    emit changed();
}

void ReleaseFeed::refresh()
{
    const QString failed = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Refresh failed"));
    if (m_busy)
        return;
    if (UpdatePreferences::testBuild())
        return refuse(QLatin1String(kOnlineUpdatesDisabled), failed);
    if (m_source.isEmpty())
        return refuse(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Update source is not configured")), failed);
    // The guard runs only after the cheaper refusals, and its non-empty text becomes the error
    // shown to the user.
    if (busyGuard) {
        if (const QString reason = busyGuard(); !reason.isEmpty())
            return refuse(reason, failed);
    }
    // A null lease means cache cleanup holds the cache exclusively; the refresh is refused without
    // entering the busy state.
    m_cacheLease = DownloadCacheAccess::acquireShared();
    if (!m_cacheLease) {
        // The phase of the last operation stays: nothing was started.
        m_error = QLatin1String(kCleanupRunning);
        emit changed();
        return;
    }
    beginWork(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Refreshing release cache")));

    feed::RefreshRequest request;
    request.source = m_source;
    request.cacheDirectory = m_cacheDirectory;
    request.channel = m_channel;
    request.publisherKeys = m_publisherKeys;
    request.transport = m_transport;
    request.stepDone = m_refreshStepDone;
    // The request is copied into the thread, so the worker reads no member of this object while it
    // runs.
    m_worker = std::jthread([this, request = std::move(request)](std::stop_token stop) {
        const feed::RefreshOutcome outcome = feed::refreshFeedCache(request, stop);
        QMetaObject::invokeMethod(
            this, [this, outcome, stop] { finishRefresh(outcome, stop.stop_requested()); }, Qt::QueuedConnection);
    });
}

void ReleaseFeed::finishRefresh(const feed::RefreshOutcome &outcome, bool stopped)
{
    // Given up only after the signals below.
    const std::shared_ptr<DownloadCacheAccess::Lease> lease = std::move(m_cacheLease);
    m_busy = false;
    m_cancelRequested = false;
    if (stopped) {
        // A cancelled refresh applies nothing, even an outcome that succeeded, and the feed
        // already in memory stays in place.
        m_catalogFromCache = true;
        m_error.clear();
        m_phase = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cancelled"));
    } else {
        // After a failure the earlier feed is still shown, so it counts as cached again.
        m_catalogFromCache = !outcome.error.isEmpty();
        m_error = outcome.error;
        m_phase = outcome.error.isEmpty() ? QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cache refreshed"))
                                          : QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Refresh failed"));
        if (outcome.error.isEmpty()) {
            m_feed = outcome.feed;
            m_authenticated = outcome.authenticated;
            m_snapshotDirectory = outcome.snapshotDirectory;
            m_loadedSource = outcome.source;
            m_publishedNotices = noticesAt(QDateTime::currentDateTimeUtc());
            ++m_revision;
            emit contentChanged();
        } else {
            qCWarning(lcFeed).noquote() << "Release feed refresh failed:" << outcome.error;
        }
    }
    emit changed();
}

void ReleaseFeed::prepare(const QString &package)
{
    const QString failed = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Download failed"));
    if (m_busy)
        return;
    if (UpdatePreferences::testBuild())
        return refuse(QLatin1String(kOnlineUpdatesDisabled), failed);
    if (busyGuard) {
        if (const QString reason = busyGuard(); !reason.isEmpty())
            return refuse(reason, failed);
    }
    // The release is looked up before the stale-source check, but that check still runs first
    // among the refusals that depend on it.
    const QJsonObject release = releaseFor(package);
    if (m_source != m_loadedSource)
        return refuse(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Refresh the selected source before downloading")),
                      failed);
    if (release.isEmpty())
        return refuse(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Only cores from the release catalog can be installed")),
                      failed);
    m_cacheLease = DownloadCacheAccess::acquireShared();
    if (!m_cacheLease)
        return refuse(QLatin1String(kCleanupRunning), failed);
    beginWork(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Caching package")));
    // Cleared at the start, so the report always belongs to the download now running.
    m_downloadReport = QJsonArray();

    feed::CoreDownloadRequest request;
    request.release = release;
    request.source = m_source;
    // Without a separate artifact source, packages are fetched relative to the feed source.
    request.artifactBase = m_artifactSource.isEmpty() ? m_source : m_artifactSource;
    request.scope = m_scope;
    request.downloadsDirectory = QDir(platform::cacheRoot()).filePath(QStringLiteral("downloads"));
    request.snapshotDirectory = m_snapshotDirectory;
    request.publisherKeys = m_publisherKeys;
    request.transport = m_transport;
    m_worker = std::jthread([this, request = std::move(request)](std::stop_token stop) {
        feed::CoreDownloadProgress progress;
        progress.verifying = [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Progress posts that arrive after a cancel are dropped, so the phase stays
                    // "Cancelling".
                    if (m_cancelRequested)
                        return;
                    m_phase = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Verifying package"));
                    m_progressKnown = false;
                    emit changed();
                },
                Qt::QueuedConnection);
        };
        // At most one post per thousandth of the download, however small the chunks are.
        progress.received = [this, last = qint64(-1)](qint64 received, qint64 total) mutable {
            // Example: with total 2,000,000, the first call posts with permille 0 because last
            // starts at -1; the next post comes only when received reaches 2,000. An unknown total
            // (0) always gives 0, so it posts once.
            const qint64 permille = total > 0 ? received * 1000 / total : 0;
            if (permille == last)
                return;
            last = permille;
            const double fraction = total > 0 ? double(received) / double(total) : 0.0;
            QMetaObject::invokeMethod(
                this,
                [this, fraction] {
                    if (m_cancelRequested)
                        return;
                    m_phase = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Downloading package"));
                    m_progressKnown = true;
                    m_progress = fraction;
                    emit changed();
                },
                Qt::QueuedConnection);
        };
        // The mirror state is passed by reference and persists across downloads; only this worker
        // uses it while it runs.
        const feed::CoreDownloadOutcome outcome = feed::downloadCorePackage(request, m_mirrorState, progress, stop);
        QMetaObject::invokeMethod(
            this, [this, outcome, stop] { finishDownload(outcome, stop.stop_requested()); }, Qt::QueuedConnection);
    });
}

void ReleaseFeed::finishDownload(const feed::CoreDownloadOutcome &outcome, bool stopped)
{
    // The report is kept even for a cancelled or failed download, so the pages can show which
    // locations were tried.
    m_downloadReport = outcome.report;
    m_busy = false;
    m_cancelRequested = false;
    m_progressKnown = false;
    // Held until the package manager, connected directly to packageReady, has taken the file.
    const std::shared_ptr<DownloadCacheAccess::Lease> lease = std::move(m_cacheLease);
    if (stopped) {
        m_error.clear();
        m_phase = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cancelled"));
        emit changed();
        return;
    }
    m_error = outcome.error;
    m_phase = outcome.error.isEmpty() ? QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Package cached"))
                                      : QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Download failed"));
    if (!outcome.error.isEmpty())
        qCWarning(lcFeed).noquote() << "Core package download failed:" << outcome.error;
    emit changed();
    // Emitted after changed, with the lease still held by the local above, so a directly connected
    // receiver takes the file before the lease is released.
    if (outcome.error.isEmpty())
        emit packageReady(QUrl::fromLocalFile(outcome.file), outcome.token);
}

QString ReleaseFeed::verifyReleaseToken(const QVariantMap &token) const
{
    if (UpdatePreferences::testBuild())
        return QLatin1String(kOnlineUpdatesDisabled);
    // The token must come from an authenticated feed of the currently selected and loaded source,
    // and from the same scope.
    if (!m_authenticated || m_source != m_loadedSource || tokenText(token, "source") != m_source
        || tokenText(token, "scope") != m_scope)
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "The selected release source changed; download the core again"));
    const QString withdrawn =
        QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "This core version is no longer offered; check the catalog again"));
    const QJsonObject release = releaseFor(tokenText(token, "packageId"));
    if (release.isEmpty())
        return withdrawn;
    // A token is built from the release offered now and compared field by field. A different
    // version, hash or identity means the downloaded package is no longer what the feed offers.
    const QVariantMap current = feed::releaseToken(release, m_source, m_scope);
    for (const char *key : {"packageVersion", "sha256", "identity"}) {
        if (tokenText(token, key) != tokenText(current, key))
            return withdrawn;
    }
    return QString();
}

} // namespace orvanel
