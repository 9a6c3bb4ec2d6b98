#pragma once

#include "feed/mirroreddownload.h"
#include "feed/transport.h"
#include "packages/downloadcacheaccess.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <thread>

namespace orvanel {

namespace packages {
class Registry;
}
namespace feed {
class CoreCatalog;
struct CoreDownloadOutcome;
struct RefreshOutcome;
} // namespace feed

// What the package pages and the core manager see of the publisher's signed release feed (the
// root-context property "releaseFeed"): the feed of the selected update scope, loaded from its
// cached snapshot without the network at start and on every change of scope; a refresh from the
// selected source; the core catalogue with one verdict per system; the download of a core package,
// proven against the authenticated release before the package manager gets it; notices, news,
// game presentation and banners.
//
// One background operation at a time (a refresh or a download) runs on a worker thread with a
// stop token and a shared download-cache lease; it reports back by queued calls, and a requested
// stop always ends in "Cancelled". Everything else lives on the GUI thread. The views (`notices`,
// `news`, `releases`, `coreCatalog` and the invokables) are computed at every read; `revision`
// changes whenever what they depend on changes, so bindings that read it re-evaluate.
class ReleaseFeed : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool progressKnown READ progressKnown NOTIFY changed)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY changed)
    Q_PROPERTY(bool catalogCached READ catalogCached NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QVariantList notices READ notices NOTIFY changed)
    Q_PROPERTY(QVariantList news READ news NOTIFY changed)
    Q_PROPERTY(QVariantList releases READ releases NOTIFY changed)
    Q_PROPERTY(QVariantList coreCatalog READ coreCatalog NOTIFY changed)

public:
    // How the object verifies and fetches. The program always uses the pinned keys and the fixed
    // transport; tests bring their own keys and a loopback transport.
    struct Settings
    {
        QJsonObject publisherKeys;
        feed::Transport transport;
        // Told each step of a refresh that changed the cache, on the worker thread; tests stop a
        // process there.
        std::function<void(const QString &step)> refreshStepDone;
    };

    // The pinned publisher keys ("Cannot read publisher keys" propagates) and the fixed transport.
    explicit ReleaseFeed(QObject *parent = nullptr);
#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
    explicit ReleaseFeed(Settings settings, QObject *parent = nullptr);
#endif
    // Stops the worker and waits for it.
    ~ReleaseFeed() override;

    ReleaseFeed(const ReleaseFeed &) = delete;
    ReleaseFeed &operator=(const ReleaseFeed &) = delete;

    // Asked before a refresh or a download starts: a non-empty text is the reason to wait.
    // Assigned once by the start-up code.
    std::function<QString()> busyGuard;

    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    QString source() const { return m_source; }
    QString phase() const { return m_phase; }
    double progress() const { return m_progress; }
    bool progressKnown() const { return m_progressKnown; }
    bool canCancel() const { return m_busy && !m_cancelRequested; }
    bool catalogCached() const;
    int revision() const { return m_revision; }
    QVariantList notices() const;
    QVariantList news() const;
    QVariantList releases() const;
    QVariantList coreCatalog() const;

    // The loaded feed and where it came from (empty when none is loaded).
    QJsonObject feedDocument() const { return m_feed; }
    bool authenticated() const { return m_authenticated; }
    QString scope() const { return m_scope; }
    QString locale() const { return m_locale; }
    QString snapshotDirectory() const { return m_snapshotDirectory; }
    // The per-location report of the last core download.
    QJsonArray downloadReport() const { return m_downloadReport; }

    Q_INVOKABLE QString notesFor(const QString &package, const QString &version) const;
    Q_INVOKABLE QVariantMap updateFor(const QString &package, const QString &installedVersion) const;
    Q_INVOKABLE QVariantMap statusFor(const QString &package, const QString &version) const;
    // Stores the feed source of the current scope; a refresh of it is needed before downloads.
    Q_INVOKABLE void setSource(const QUrl &source);
    Q_INVOKABLE void refresh();
    // Downloads and proves the core package the catalogue offers for the package.
    Q_INVOKABLE void prepare(const QString &package);
    Q_INVOKABLE void cancel();

    // Binds the installed-package registry; its changes count as changes of the catalogue.
    void setRegistry(packages::Registry *registry);
    // Follows the update preferences: a new scope loads its cached feed.
    void reloadPreferences();
    // The interface language, for the feed's texts.
    void setLocale(const QString &locale);
    // The one refresh at start-up (nothing in test builds or without a source).
    void start();
    // Empty while the release token still names what the feed offers; otherwise the reason.
    QString verifyReleaseToken(const QVariantMap &token) const;

    // The feed's entry of the release offered for the package on this host; empty when none.
    QJsonObject releaseFor(const QString &package) const;
    // A feed text in the interface language.
    QString localizedText(const QJsonValue &value) const;
    QVariantList noticeList(const QJsonArray &records, const QDateTime &now) const;
    QVariantList noticesAt(const QDateTime &now) const;
    // A game's information for the pages, with the feed's corrections; the banner's file URL.
    QVariantMap presentationFor(const QString &gameId, const QVariantMap &information, const QVariantMap &builtIn) const;
    QString banner(const QString &gameId) const;

signals:
    void changed();
    void contentChanged();
    void packageReady(const QUrl &archive, const QVariantMap &releaseToken);

private:
    struct PrivateTag {};
    ReleaseFeed(Settings settings, QObject *parent, PrivateTag);

    feed::CoreCatalog catalog() const;
    // The common start of a refresh or download, once nothing refused it.
    void beginWork(const QString &firstPhase);
    void finishRefresh(const feed::RefreshOutcome &outcome, bool stopped);
    void finishDownload(const feed::CoreDownloadOutcome &outcome, bool stopped);
    void checkNotices();
    void refuse(const QString &message, const QString &phase);

    QString m_artifactSource;
    QString m_source;
    QString m_cacheDirectory;
    QString m_snapshotDirectory;
    QString m_locale = QStringLiteral("en");
    QString m_phase;
    QString m_error;
    QString m_scope;
    QString m_channel = QStringLiteral("stable");
    QString m_loadedSource;
    QJsonObject m_publisherKeys;
    feed::Transport m_transport;
    std::function<void(const QString &)> m_refreshStepDone;
    feed::MirrorState m_mirrorState; // only the download worker touches it while it runs
    QJsonArray m_downloadReport;
    packages::Registry *m_registry = nullptr;
    QJsonObject m_feed;
    bool m_authenticated = false;
    bool m_busy = false;
    bool m_cancelRequested = false;
    bool m_progressKnown = false;
    bool m_catalogFromCache = false;
    bool m_startupRefreshDone = false;
    int m_revision = 0;
    double m_progress = 0;
    std::shared_ptr<DownloadCacheAccess::Lease> m_cacheLease;
    QTimer m_noticeTimer;
    QVariantList m_publishedNotices;
    // Last, so that the destructor's join happens while every member the worker reports to exists.
    std::jthread m_worker;
};

} // namespace orvanel
