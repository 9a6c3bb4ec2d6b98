/*
 * Drives the application self-update for the update page. The constructor reads the preferences,
 * probes the install layout and creates the framework manager, and restores a package still
 * pending from an earlier run. check and download call run, which gives the work to a worker
 * thread; its reports and result come back to the object's thread through queued calls to
 * reportProgress, reportVerifying and finish. finish stores a completed download with
 * recordDownload. apply then polls applyPending on a timer until the restart guard is clear,
 * verifies the package once more, hands it to the framework and emits quitForUpdate. m_busy keeps
 * runs and the apply from overlapping, and m_phase holds the text the page shows.
 */
#include "appupdater.h"

#include "storage/frontenddocumentstore.h"
#include "appupdaterprivate.h"
#include "authenticatedupdatecache.h"
#include "installlayout.h"
#include "interruptiblesource.h"
#include "packages/packageerror.h"
#include "packages/sha256.h"
#include "pendingappupdate.h"
#include "platform/storageroots.h"
#include "platform/testpause.h"
#include "platform/updaterframework.h"
#include "updatepreferences.h"
#include "updatesourcerules.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <atomic>

namespace orvanel {

using packages::require;

namespace {

Q_LOGGING_CATEGORY(lcUpdate, "orvanel.update")

constexpr int kApplyPollMs = 100;
// Twelve hex digits, that is 48 bits of the digest.
constexpr int kInstalledBuildDigits = 12;

// Phases the update page shows, translated in the context "Orvanel".
const QString kTestBuild = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Online updates are disabled in test builds"));
const QString kNotConfigured = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Update source is not configured"));
const QString kPackagedOnly = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Self-update is available in packaged releases"));
const QString kChecking = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Checking for updates"));
const QString kDownloading = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Downloading update"));
const QString kVerifying = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Verifying update"));
const QString kCancelling = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cancelling"));
const QString kCancelled = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cancelled"));
const QString kUpToDate = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Up to date"));
const QString kAvailable = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Update available"));
const QString kFailed = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Update failed"));
const QString kReady = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Ready to restart"));
const QString kSourceChanged = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Update source changed"));
const QString kClosing = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Closing games and settings"));

// The first digits of the running program's SHA-256, which tell two builds of one version apart.
QString buildIdOf(const QString &applicationFile)
{
    QFile file(applicationFile);
    // An unreadable program file yields an empty build id rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // No progress callback is given, so this hash cannot be cancelled.
    const QByteArray digest = packages::Sha256::hexOfDevice(file, {});
    return QString::fromLatin1(digest.left(kInstalledBuildDigits));
}

// Only an HTTPS source is checked without being asked: a local folder is the user's own, looked at
// when the user says so.
bool checksAutomatically(const QString &source)
{
    return source.startsWith(QLatin1String("https://"));
}

platform::UpdateLocator locatorOf(const InstallLayout &layout)
{
    return platform::UpdateLocator{layout.rootDirectory,   layout.updateExecutable, layout.packagesDirectory,
                                   layout.manifestFile,    layout.currentDirectory, layout.portable};
}

} // namespace

AppUpdater::AppUpdater(QObject *parent)
    : AppUpdater(AppUpdaterSetup::forRunningProgram(), parent, Construction{})
{
}

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
AppUpdater::AppUpdater(AppUpdaterSetup setup, QObject *parent)
    : AppUpdater(std::move(setup), parent, Construction{})
{
}
#endif

QString AppUpdater::installedBuild() const
{
    // Computed on first use and then kept, so the program file is hashed at most once per object.
    if (!m_installedBuild)
        m_installedBuild = buildIdOf(setup.applicationFile);
    return *m_installedBuild;
}

AppUpdater::AppUpdater(AppUpdaterSetup setupIn, QObject *parent, Construction)
    : QObject(parent)
    , setup(std::move(setupIn))
    , d(std::make_unique<AppUpdaterPrivate>())
{
    {
        // The preferences object is needed only for these reads.
        const UpdatePreferences preferences;
        // reloadPreferences compares this same source-plus-"/stable" form to notice a change.
        scope = preferences.source() + QStringLiteral("/stable");
        channel = preferences.updateChannel();
        m_source = UpdatePreferences::sourceFor(preferences.source(), QStringLiteral("app"));
    }
    // In a test build none of the setup below runs: no timer connection and no manager.
    if (UpdatePreferences::testBuild()) {
        m_phase = kTestBuild;
        return;
    }
    applyTimer.setInterval(kApplyPollMs);
    connect(&applyTimer, &QTimer::timeout, this, &AppUpdater::applyPending);

    try {
        // An absent layout throws through the require below, and the catch turns self-update off.
        const std::optional<InstallLayout> layout = probeInstallLayout(
            kFolderLayout, setup.applicationDirectory, qEnvironmentVariable("APPIMAGE"), platform::cacheRoot());
        require(layout.has_value(), QStringLiteral("Application is not a packaged release"));
        // mkpath also succeeds when the folder already exists.
        require(QDir().mkpath(layout->packagesDirectory), QStringLiteral("Cannot create application package cache"));
        d->packagesDirectory = layout->packagesDirectory;
        d->locator = locatorOf(*layout);
        // Without a source the manager still exists, over the local folder a source would default to.
        const QString managerSource =
            m_source.isEmpty() ? QDir(platform::cacheRoot()).filePath(QStringLiteral("releases/app")) : m_source;
        d->manager = createManager(*d, setup, managerSource, channel, {});
        // A manager reporting a different version from the running program turns self-update off.
        require(d->manager->currentVersion() == setup.applicationVersion,
                QStringLiteral("Application and package versions differ"));
        packaged = true;
        // A pending package is restored only when a source is configured.
        if (!m_source.isEmpty()) {
            m_available = true;
            d->pendingAsset = d->manager->updatePendingRestart();
            restorePendingUpdate();
        }
    } catch (const std::exception &failure) {
        // Any failure in the setup leaves the object usable, but only to report why updating is
        // unavailable.
        m_available = false;
        qCInfo(lcUpdate).noquote() << "Self-update is not available:" << packages::errorText(failure);
    }

    // The phase is chosen by the source alone: any failure with a source set shows the
    // packaged-only text.
    if (!m_available)
        m_phase = m_source.isEmpty() ? kNotConfigured : kPackagedOnly;
    // A restored, ready download skips the automatic check.
    if (m_available && !m_downloaded && checksAutomatically(m_source))
        scheduleAutomaticCheck();
}

AppUpdater::~AppUpdater()
{
    // The worker's task uses this object, so it is stopped and joined before the members are
    // destroyed.
    worker.request_stop();
    if (worker.joinable())
        worker.join();
    applyTimer.stop();
}

void AppUpdater::runStartupHooks()
{
    // Off before the framework runs: otherwise it could replace the program while it starts.
    platform::setUpdaterAutoApplyOnStartup(false);
    platform::runUpdaterStartupProcessing();
}

// A package the framework still holds from an earlier run counts only when the pending record
// names it for this scope and source and everything about it verifies again.
void AppUpdater::restorePendingUpdate()
{
    // An unreadable document counts as one without a record.
    const QJsonObject document = FrontendDocumentStore().read(kAppUpdatesDocument);
    // Each condition, including an exact match of the recorded version, must hold before any
    // verification is attempted.
    if (!d->pendingAsset || !recordsPendingUpdateOf(document, scope, m_source)
        || document.value(QLatin1String("pendingVersion")) != QJsonValue(d->pendingAsset->version))
        return;
    try {
        // Returns the signed entry that the notes and a later apply rely on.
        d->signedAsset = verifyPendingAppUpdate(document, scope, channel, *d->pendingAsset, d->packagesDirectory,
                                                setup.trustedKeys);
        m_downloaded = true;
        m_version = d->pendingAsset->version;
        m_notes = d->signedAsset.value(QLatin1String("NotesMarkdown")).toString();
        m_phase = kReady;
    } catch (const std::exception &failure) {
        // A restore that fails shows Failed with the reason and drops the pending asset, so apply
        // cannot hand it over.
        m_error = packages::errorText(failure);
        d->signedAsset = QJsonObject();
        d->pendingAsset.reset();
        m_phase = kFailed;
    }
}

// check repeats its own guards when the timer fires.
void AppUpdater::scheduleAutomaticCheck()
{
    // After the event loop starts, and only if nothing changed the conditions meanwhile.
    QTimer::singleShot(0, this, &AppUpdater::check);
}

void AppUpdater::check()
{
    // Quietly ignored while busy or once a download is ready, so repeated clicks and the automatic
    // check cannot stack runs.
    if (UpdatePreferences::testBuild() || !m_available || m_source.isEmpty() || m_busy || m_downloaded)
        return;
    run(false);
}

void AppUpdater::download()
{
    // A download needs an offer from an earlier check, that is, a non-empty m_version.
    if (UpdatePreferences::testBuild() || !m_available || m_busy || m_version.isEmpty() || m_downloaded)
        return;
    run(true);
}

void AppUpdater::cancel()
{
    if (!m_busy || cancelRequested)
        return;
    // During an apply there is no worker to stop; the apply ends at once.
    if (m_applying) {
        endApply();
        return;
    }
    cancelRequested = true;
    m_phase = kCancelling;
    // The worker sees the stop through its token, and finish then reports Cancelled.
    worker.request_stop();
    emit changed();
}

void AppUpdater::reloadPreferences()
{
    // A change made while busy is ignored, not deferred.
    if (m_busy)
        return;
    const UpdatePreferences preferences;
    // The same source leaves the current offer and phase untouched.
    if (preferences.source() + QStringLiteral("/stable") == scope)
        return;
    scope = preferences.source() + QStringLiteral("/stable");
    channel = preferences.updateChannel();
    m_source = UpdatePreferences::sourceFor(preferences.source(), QStringLiteral("app"));
    // The layout probe is not repeated; packaged keeps the constructor's result.
    m_available = packaged && !UpdatePreferences::testBuild() && !m_source.isEmpty();
    forgetUpdate();
    m_phase = kSourceChanged;
    emit changed();
    // The manager stays: the next check builds one for the new source.
    if (m_available && checksAutomatically(m_source))
        scheduleAutomaticCheck();
}

void AppUpdater::setSource(const QUrl &directory)
{
    if (m_busy || UpdatePreferences::testBuild())
        return;
    // A local folder is kept as a path, anything else as its fully encoded URL.
    const QString text = directory.isLocalFile() ? directory.toLocalFile() : directory.toString(QUrl::FullyEncoded);
    try {
        // A refused source sets only m_error; the current source stays.
        checkUpdateSourceUrl(text);
    } catch (const std::exception &refusal) {
        m_error = packages::errorText(refusal);
        emit changed();
        return;
    }
    m_error.clear();
    // Stored before the members change, so a failed store keeps the old source in use.
    if (!UpdatePreferences::recordSource(QStringLiteral("app"), scope, text, &m_error)) {
        emit changed();
        return;
    }
    m_source = text;
    // No automatic check is scheduled here; the next check uses the new source.
    m_available = packaged && !text.isEmpty();
    forgetUpdate();
    m_phase = kSourceChanged;
    emit changed();
}

// Everything that belonged to the old source. The stored pending record stays; it no longer
// matches the new source, so nothing applies it.
void AppUpdater::forgetUpdate()
{
    m_version.clear();
    m_notes.clear();
    m_error.clear();
    m_downloaded = false;
    m_progress = 0;
    // The index and signature bytes are cleared too, so recordDownload cannot store an index from
    // the old source.
    d->candidate.reset();
    d->pendingAsset.reset();
    d->signedIndex = QJsonObject();
    d->signedAsset = QJsonObject();
    d->indexBytes.clear();
    d->signatureBytes.clear();
}

void AppUpdater::run(bool download)
{
    // The previous worker has delivered its result already; this only reaps its thread.
    if (worker.joinable())
        worker.join();
    // Set before the worker starts, so every entry point returns early until finish clears it.
    m_busy = true;
    cancelRequested = false;
    // Only a download reports percentages; a check shows no progress value.
    m_progressKnown = download;
    m_error.clear();
    m_phase = download ? kDownloading : kChecking;
    m_progress = 0;
    emit changed();

    // Copied by value into the worker, so later changes to the source or channel cannot affect a
    // running update.
    const AppUpdateRun inputs{m_source, channel, scope, download};
    worker = std::jthread([this, inputs](std::stop_token stop) {
        AppUpdateReports reports;
        // Whole percentages, each passed on once: a package arrives in many more pieces.
        auto lastPercent = std::make_shared<std::atomic<int>>(-1);
        // lastPercent is shared by every copy of this callback; exchange returns the previous
        // value, so 37, 37, 38 posts only 37 and 38.
        reports.progress = [this, lastPercent](int percent) {
            if (lastPercent->exchange(percent) != percent)
                QMetaObject::invokeMethod(this, [this, percent] { reportProgress(percent); }, Qt::QueuedConnection);
        };
        reports.verifying = [this] { QMetaObject::invokeMethod(this, [this] { reportVerifying(); }, Qt::QueuedConnection); };
        const AppUpdateResult result = runAppUpdate(*d, setup, inputs, stop, reports);
        // The result is copied into the queued call, and finish runs on the object's own thread.
        QMetaObject::invokeMethod(this, [this, result] { finish(result); }, Qt::QueuedConnection);
    });
}

void AppUpdater::reportProgress(int percent)
{
    if (!m_busy || !m_progressKnown || cancelRequested)
        return;
    // For example, 37 becomes 0.37.
    m_progress = percent / 100.0;
    emit changed();
}

void AppUpdater::reportVerifying()
{
    if (cancelRequested)
        return;
    // Verification has no percentage, so progress stops being shown.
    m_progressKnown = false;
    m_phase = kVerifying;
    emit changed();
}

void AppUpdater::finish(const AppUpdateResult &result)
{
    m_busy = false;
    cancelRequested = false;
    m_progressKnown = false;
    // A run whose stop was requested reports Cancelled, whatever error it carried.
    if (result.stop.stop_requested()) {
        m_error.clear();
        m_progress = 0;
        m_phase = kCancelled;
        emit changed();
        return;
    }
    m_error = result.error;
    // A download that cannot be recorded ends as Failed, even though the package itself arrived.
    if (result.downloaded) {
        try {
            recordDownload(result);
        } catch (const std::exception &failure) {
            m_error = packages::errorText(failure);
            m_downloaded = false;
            m_phase = kFailed;
            emit changed();
            return;
        }
    }
    if (!m_error.isEmpty()) {
        // A failed check withdraws its offer; a failed download keeps it, to be tried again.
        if (!result.download) {
            m_version.clear();
            m_notes.clear();
            m_downloaded = false;
            m_progress = 0;
        }
        m_phase = kFailed;
    } else {
        m_version = result.version;
        m_notes = result.notes;
        m_downloaded = result.downloaded;
        // A download gives Ready, an offered version gives Available, and an empty version gives
        // Up to date.
        m_phase = m_downloaded ? kReady : !m_version.isEmpty() ? kAvailable : kUpToDate;
    }
    emit changed();
}

// The signed index that vouches for the package goes into the authenticated cache first; only then
// does the pending record name it, so a record never points at a missing cache entry.
void AppUpdater::recordDownload(const AppUpdateResult &result)
{
    // The digest of the index bytes names the cache folder and goes into the pending record, so a
    // later verification finds these exact bytes.
    const QString digest = QString::fromLatin1(packages::Sha256::hex(d->indexBytes));
    const QDir folder(authenticatedIndexFolder(result.scope, digest));
    saveAuthenticatedIndex(folder.filePath(QStringLiteral("index.json")), d->indexBytes);
    saveAuthenticatedIndex(folder.filePath(QStringLiteral("signature.json")), d->signatureBytes);
    // A pause point for tests between the cache write and the record.
    platform::pauseForTests("recording");
    QString storeError;
    const PendingAppUpdate pending{result.scope, m_source, result.version, digest};
    const bool stored = FrontendDocumentStore().update(
        kAppUpdatesDocument, [&pending](QJsonObject &document) { writePendingAppUpdate(document, pending); },
        &storeError);
    // Throws the store's message; finish catches it and shows Failed.
    require(stored, storeError);
}

void AppUpdater::apply()
{
    if (UpdatePreferences::testBuild() || m_busy || !m_available || !m_downloaded)
        return;
    // The guard returns a reason; any non-empty text refuses the apply and is shown as the error.
    if (applyGuard) {
        m_error = applyGuard();
        if (!m_error.isEmpty()) {
            emit changed();
            return;
        }
    }
    // Busy stays set throughout the apply, so check, download, setSource and reloadPreferences
    // return early.
    m_busy = true;
    m_applying = true;
    m_error.clear();
    m_phase = kClosing;
    emit applyingChanged(true);
    emit changed();
    applyTimer.start();
    // The first poll runs at once instead of after the first interval.
    applyPending();
}

void AppUpdater::applyPending()
{
    if (!m_applying)
        return;
    // A non-empty reason means keep waiting; the reason is shown as the phase until the guard
    // returns empty.
    if (restartGuard) {
        const QString reason = restartGuard();
        // What the guard did may have ended the apply.
        if (!m_applying)
            return;
        if (!reason.isEmpty()) {
            // Emitted only on a change, not on every 100 ms poll.
            if (reason != m_phase) {
                m_phase = reason;
                emit changed();
            }
            return;
        }
    }
    // Stopped before the hand-over, so no second poll starts while this one runs.
    applyTimer.stop();
    // Any finished worker thread is reaped before the package is handed over.
    if (worker.joinable())
        worker.join();
    try {
        require(d->pendingAsset.has_value() && d->manager != nullptr,
                QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "No downloaded application update")));
        QString readError;
        const QJsonObject document = FrontendDocumentStore().read(kAppUpdatesDocument, &readError);
        require(readError.isEmpty() && recordsPendingUpdateOf(document, scope, m_source),
                QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Application update source changed before restart")));
        // Everything once more, right before the package leaves our hands: the files may have been
        // replaced since the download.
        verifyPendingAppUpdate(document, scope, channel, *d->pendingAsset, d->packagesDirectory, setup.trustedKeys);
        // A false return throws the manager's lastError, which the catch shows as the error.
        if (!d->manager->waitExitThenApplyUpdates(*d->pendingAsset, false, true, QStringList()))
            throw packages::Error(d->manager->lastError());
    } catch (const std::exception &failure) {
        m_error = packages::errorText(failure);
        // endApply restores the Ready phase and keeps m_error, so the apply can be tried again.
        if (m_applying)
            endApply();
        return;
    }
    qCInfo(lcUpdate).noquote() << "Update to" << d->pendingAsset->version << "handed over; quitting";
    // Busy and applying stay set: the application quits now.
    emit quitForUpdate();
}

void AppUpdater::cancelApply()
{
    if (m_applying)
        endApply();
}

void AppUpdater::endApply()
{
    applyTimer.stop();
    m_busy = false;
    m_applying = false;
    // Ready, because the downloaded package is still in place after a cancelled or failed apply.
    m_phase = kReady;
    emit applyingChanged(false);
    emit changed();
}

} // namespace orvanel
