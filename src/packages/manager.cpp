#include "manager.h"

#include "frontenddocumentstore.h"
#include "packageerror.h"
#include "publishersignature.h"
#include "registry.h"

#include "platform/safeopen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcPackages)

namespace orvanel::packages {

namespace {

const QString kGameInstallationKey = QStringLiteral("storage/game-installation");
const QString kOperationFailed = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Package operation failed"));

// The texts a cancelled job ends with. The AOT readers report their own cancellation, which is no
// more a failure than the others.
bool isCancellation(const QString &failure)
{
    return failure == u"Operation cancelled" || failure == u"AOT validation cancelled"
        || failure == u"Native AOT extraction cancelled";
}

QJsonObject gameInstallationDocument()
{
    // A store that cannot be read reads as an empty document.
    return FrontendDocumentStore().read(kGameInstallationKey);
}

QString manifestText(const QJsonObject &record, const char *key)
{
    return record.value(QLatin1String("manifest")).toObject().value(QLatin1String(key)).toString();
}

// The pinned publisher keys. A test build trusts instead the keys of the file named by
// "ORVANEL_TEST_PUBLISHER_KEYS", so that a run can install a package signed with a key made for it;
// a named file that cannot be read trusts nothing rather than falling back to the pinned keys.
QJsonObject publisherKeys()
{
#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
    if (const QString path = qEnvironmentVariable("ORVANEL_TEST_PUBLISHER_KEYS"); !path.isEmpty()) {
        constexpr qint64 kMaxKeysBytes = 1024 * 1024;
        QFile file;
        if (!platform::openFileForReading(file, path) || file.size() > kMaxKeysBytes)
            return QJsonObject();
        return QJsonDocument::fromJson(file.read(kMaxKeysBytes)).object();
    }
#endif
    return feed::trustedPublisherKeys();
}

} // namespace

Manager::Manager(Registry *registry, QObject *parent)
    : Manager(registry, publisherKeys(), parent)
{
}

Manager::Manager(Registry *registry, const QJsonObject &trustedKeys, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_trustedKeys(trustedKeys)
{
    m_admissionTimer.setInterval(200);
    connect(&m_admissionTimer, &QTimer::timeout, this, &Manager::waitForAdmission);
    // The folder batch moves on whenever an operation has ended and nothing runs.
    connect(this, &Manager::changed, this, [this] {
        if (m_batchActive && !m_busy)
            scheduleBatchStep();
    });
}

Manager::~Manager()
{
    // The job ends at its next cancellation check; what it posts meanwhile dies with this object.
    m_worker.request_stop();
    if (m_worker.joinable())
        m_worker.join();
}

QString Manager::libraryRoot() const
{
    return m_registry->library.root;
}

QString Manager::gameInstallDirectory() const
{
    const QJsonValue directory = gameInstallationDocument().value(QLatin1String("directory"));
    if (directory.isString() && !directory.toString().isEmpty())
        return directory.toString();
    return libraryRoot();
}

bool Manager::gameDirectoryConfirmed() const
{
    const QJsonValue confirmed = gameInstallationDocument().value(QLatin1String("confirmed"));
    return confirmed.isBool() && confirmed.toBool();
}

QString Manager::phase() const
{
    if (!m_validating)
        return m_statusText;
    if (m_validationTotal <= 0)
        return QCoreApplication::translate("Orvanel", QT_TRANSLATE_NOOP("Orvanel", "Checking installed content"));
    return QCoreApplication::translate("Orvanel", QT_TRANSLATE_NOOP("Orvanel", "Checking game %1 of %2: %3"))
        .arg(m_validationCurrent)
        .arg(m_validationTotal)
        .arg(m_validationLabel);
}

void Manager::run(Job job)
{
    // A finished job's thread ends by itself; the join only collects it.
    if (m_worker.joinable())
        m_worker.join();
    m_busy = true;
    m_validating = false;
    m_progressKnown = false;
    m_error.clear();
    m_progress = 0;
    emit changed();

    m_worker = std::jthread([this, job = std::move(job)](std::stop_token stop) {
        // The job works on copies only; the outcome reaches the manager as one queued call.
        Result result;
        QString failure;
        try {
            result = job(stop);
        } catch (const std::exception &error) {
            result = Result();
            // An empty text would read as success: a failure that gave no reason still fails.
            failure = errorText(error);
            if (failure.isEmpty())
                failure = kOperationFailed;
        } catch (...) {
            result = Result();
            failure = kOperationFailed;
        }
        QMetaObject::invokeMethod(this, [this, result, failure] { complete(result, failure); }, Qt::QueuedConnection);
    });
}

void Manager::complete(const Result &result, const QString &failure)
{
    // The download cache stays reserved until the state below has changed.
    const std::shared_ptr<DownloadCacheAccess::Lease> lease = std::exchange(m_downloadLease, nullptr);
    if (result.reloadRegistry)
        m_registry->reload();
    if (!result.preview.isEmpty())
        m_preview = result.preview;
    m_error = failure;
    if (failure.isEmpty())
        m_statusText = result.status;
    else
        m_statusText = isCancellation(failure) ? QStringLiteral("Cancelled") : QStringLiteral("Failed");
    if (failure.isEmpty())
        m_progress = 1;
    m_busy = false;
    m_validating = false;
    if (m_maintenanceActive)
        endMaintenance();
    emit changed();
}

ByteProgress Manager::reporter()
{
    return [this, last = -1](qint64 done, qint64 total) mutable {
        const int thousandths = int(total != 0 ? done * 1000 / total : 1000);
        if (thousandths == last)
            return;
        last = thousandths;
        QMetaObject::invokeMethod(this, [this, done, total] {
            m_progressKnown = total > 0;
            m_progress = total > 0 ? double(done) / double(total) : 0.0;
            emit changed();
        }, Qt::QueuedConnection);
    };
}

void Manager::reportValidationProgress(const QString &label, int current, int total)
{
    QMetaObject::invokeMethod(this, [this, label, current, total] {
        // A report that arrives after its operation ended belongs to nothing shown any more.
        if (!m_busy || !m_maintenanceActive)
            return;
        m_validating = true;
        m_validationLabel = label;
        m_validationCurrent = current;
        m_validationTotal = total;
        m_progressKnown = total > 0;
        // current counts from 1, so the bar shows the games already finished.
        m_progress = total > 0 ? double(std::max(0, std::min(current - 1, total))) / double(total) : 0.0;
        emit changed();
    }, Qt::QueuedConnection);
}

void Manager::prepareMaintenance(const QString &operationLabel)
{
    m_maintenanceActive = true;
    m_busy = true;
    m_waiting = true;
    m_error.clear();
    m_progress = 0;
    m_operationLabel = operationLabel;
}

void Manager::queueForAdmission(Job job)
{
    m_pendingJob = std::move(job);
    emit maintenanceChanged(m_systemId, true);
    waitForAdmission();
}

void Manager::waitForAdmission()
{
    if (!m_waiting)
        return;

    // A downloaded core must still be what the current feed offers when its install is let in.
    if (m_operationLabel == u"Installing" && m_policy == InstallPolicy::Feed) {
        const QString failure = releaseTokenCheck ? releaseTokenCheck(m_releaseToken)
                                                  : QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Catalog authorization is missing"));
        if (!failure.isEmpty()) {
            abandonWaiting(failure, QStringLiteral("Failed"));
            return;
        }
    }

    if (maintenanceBlocker) {
        const QString reason = maintenanceBlocker(m_systemId);
        if (!reason.isEmpty()) {
            if (reason != m_statusText) {
                m_statusText = reason;
                emit changed();
            }
            if (!m_admissionTimer.isActive())
                m_admissionTimer.start();
            return;
        }
    }

    m_admissionTimer.stop();
    m_waiting = false;
    m_statusText = m_operationLabel;
    const QString coreProgram = maintenanceCore ? maintenanceCore(m_systemId) : QString();
    Job job = std::exchange(m_pendingJob, nullptr);
    run([coreProgram, root = libraryRoot(), keys = m_trustedKeys, limits = m_maintenanceLimits,
         job = std::move(job)](std::stop_token stop) {
        std::shared_ptr<void> lease = reserveCoreForMaintenance(coreProgram, stop, limits);
        const Result result = job(stop);
        // The core may have its packages back before the housekeeping, which never fails the job.
        lease.reset();
        try {
            Library(root, keys).reconcile();
        } catch (const std::exception &failure) {
            qCWarning(lcPackages).noquote() << "Package cleanup deferred:" << errorText(failure);
        }
        return result;
    });
}

void Manager::abandonWaiting(const QString &failure, const QString &status)
{
    m_admissionTimer.stop();
    m_pendingJob = nullptr;
    m_busy = false;
    m_waiting = false;
    // Progress reported while it waited belongs to nothing shown any more.
    m_validating = false;
    const std::shared_ptr<DownloadCacheAccess::Lease> lease = std::exchange(m_downloadLease, nullptr);
    m_error = failure;
    m_statusText = status;
    m_maintenanceActive = false;
    emit operationFinished(m_systemId, false);
    emit maintenanceChanged(m_systemId, false);
    emit changed();
}

void Manager::endMaintenance()
{
    m_maintenanceActive = false;
    emit operationFinished(m_systemId, m_error.isEmpty());
    emit maintenanceChanged(m_systemId, false);
}

void Manager::clearUnofficialConfirmation()
{
    m_pendingUnofficialConfirmation.clear();
    m_pendingUnofficialDigest.clear();
    m_pendingUnofficialRepair = false;
}

bool Manager::takeDownloadLease()
{
    std::shared_ptr<DownloadCacheAccess::Lease> lease = DownloadCacheAccess::acquireShared();
    if (!lease) {
        // A refused holder keeps no stale lease.
        m_downloadLease.reset();
        m_error = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Wait for download cache cleanup to finish"));
        return false;
    }
    // The lease kept before goes only once the new one is in place.
    std::swap(m_downloadLease, lease);
    return true;
}

void Manager::cancel()
{
    if (!m_pendingUnofficialConfirmation.isEmpty()) {
        clearUnofficialConfirmation();
        emit changed();
    }
    if (m_batchActive) {
        m_batchCancelRequested = true;
        if (!m_busy) {
            scheduleBatchStep();
            return;
        }
    }
    if (!m_busy)
        return;
    if (m_waiting) {
        abandonWaiting(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Operation cancelled")), QStringLiteral("Cancelled"));
        return;
    }
    // The job ends with "Operation cancelled" at its next check.
    m_worker.request_stop();
}

void Manager::verify(const QString &id)
{
    if (busy())
        return;
    const QJsonObject record = m_registry->packages().value(id).toObject();
    if (record.isEmpty())
        return;
    m_systemId = manifestText(record, "systemId");
    m_statusText = QStringLiteral("Verifying");
    emit verificationRequested(m_systemId, manifestText(record, "gameId"));
    run([root = libraryRoot(), keys = m_trustedKeys, id, progress = reporter()](std::stop_token stop) {
        Library(root, keys).verifyPackage(id, stop, progress);
        return Result{{}, QStringLiteral("Verified"), false};
    });
}

void Manager::uninstall(const QString &id)
{
    if (busy())
        return;
    const QJsonObject record = m_registry->packages().value(id).toObject();
    if (record.isEmpty())
        return;
    if (updateBlocker) {
        if (const QString blocked = updateBlocker(); !blocked.isEmpty()) {
            m_error = blocked;
            emit changed();
            return;
        }
    }
    if (!m_unavailableReason.isEmpty()) {
        m_error = m_unavailableReason;
        m_statusText = QStringLiteral("Failed");
        emit changed();
        return;
    }
    m_systemId = manifestText(record, "systemId");
    prepareMaintenance(QStringLiteral("Uninstalling"));
    // The retired content is left to the reconciliation that follows the job.
    queueForAdmission([root = libraryRoot(), keys = m_trustedKeys, id](std::stop_token stop) {
        throwIfCancelled(stop);
        Library(root, keys).uninstall(id, true);
        return Result{{}, QStringLiteral("Uninstalled"), true};
    });
}

void Manager::resetDamagedRegistry()
{
    if (busy())
        return;
    if (updateBlocker) {
        if (const QString blocked = updateBlocker(); !blocked.isEmpty()) {
            m_error = blocked;
            emit changed();
            return;
        }
    }
    if (!m_unavailableReason.isEmpty()) {
        m_error = m_unavailableReason;
        emit changed();
        return;
    }
    // The registry concerns every system, so every core must be free.
    for (const QString &system : {QStringLiteral("igspc"), QStringLiteral("konami-viper")}) {
        if (!maintenanceBlocker)
            break;
        if (const QString reason = maintenanceBlocker(system); !reason.isEmpty()) {
            m_error = reason;
            emit changed();
            return;
        }
    }
    m_systemId.clear();
    m_statusText = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Preserving damaged library record"));
    run([root = libraryRoot(), keys = m_trustedKeys](std::stop_token stop) {
        throwIfCancelled(stop);
        const QString preserved = Library(root, keys).recoverDamagedRegistry();
        return Result{{}, QStringLiteral("Damaged record saved at ") + preserved, true};
    });
}

bool Manager::setGameInstallDirectory(const QUrl &directory)
{
    if (busy())
        return false;
    m_gameDirectoryError.clear();
    try {
        require(directory.isLocalFile(), QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Choose a local game installation directory")));
        const QString path = QDir::cleanPath(directory.toLocalFile());
        const QString root = libraryRoot();
        Library(root, m_trustedKeys).selectGameDirectory(path);
        QString storeError;
        const bool stored = FrontendDocumentStore().update(kGameInstallationKey, [&](QJsonObject &document) {
            // The library root itself is stored as no choice of folder, so it follows the root.
            document.insert(QStringLiteral("directory"), path == root ? QString() : path);
            document.insert(QStringLiteral("confirmed"), true);
        }, &storeError);
        if (!stored)
            throw Error(storeError.isEmpty() ? QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cannot save game installation directory")) : storeError);
    } catch (const std::exception &failure) {
        m_gameDirectoryError = errorText(failure);
    }
    emit gameDirectoryChanged();
    return m_gameDirectoryError.isEmpty();
}

void Manager::clearGameDirectoryError()
{
    m_gameDirectoryError.clear();
    emit gameDirectoryChanged();
}

QString Manager::localDirectoryPath(const QUrl &directory) const
{
    return directory.isLocalFile() ? directory.toLocalFile() : QString();
}

void Manager::clearPreview()
{
    if (busy())
        return;
    clearUnofficialConfirmation();
    m_batchFiles.clear();
    m_batchResults.clear();
    m_batchPosition = 0;
    m_preview.clear();
    m_releaseToken.clear();
    m_packagePath.clear();
    m_error.clear();
    m_statusText.clear();
    m_policy = InstallPolicy::Feed;
    emit changed();
}

} // namespace orvanel::packages
