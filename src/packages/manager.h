#pragma once

#include "coremaintenancelease.h"
#include "downloadcacheaccess.h"
#include "library.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

namespace orvanel::packages {

class Registry;

// The one object through which the interface changes the package library (the root-context property
// "packageManager"): it inspects package files and installs them after a preview and, for unofficial
// executable packages, an explicit confirmation; installs a folder of game packages one after the
// other; verifies and uninstalls installed packages; recovers a damaged registry; and keeps the game
// installation directory.
//
// One job at a time runs on a worker thread with a stop token; its outcome comes back to the GUI
// thread, where every member lives. Installs and uninstalls first wait for admission: the system's
// core must be free (maintenanceBlocker says why not), and while the job runs a core maintenance
// lease keeps it reserved; the library is reconciled afterwards. Such an operation is announced with
// maintenanceChanged(system, true) and always ends with exactly one operationFinished and one
// maintenanceChanged(system, false).
class Manager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString gameInstallDirectory READ gameInstallDirectory NOTIFY gameDirectoryChanged)
    Q_PROPERTY(bool gameDirectoryConfirmed READ gameDirectoryConfirmed NOTIFY gameDirectoryChanged)
    Q_PROPERTY(QString gameDirectoryError READ gameDirectoryError NOTIFY gameDirectoryChanged)
    Q_PROPERTY(QUrl gameInstallDirectoryUrl READ gameInstallDirectoryUrl NOTIFY gameDirectoryChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QStringList batchFiles READ batchFiles NOTIFY changed)
    Q_PROPERTY(QVariantList batchResults READ batchResults NOTIFY changed)
    Q_PROPERTY(bool batchActive READ batchActive NOTIFY changed)
    Q_PROPERTY(int batchPosition READ batchPosition NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QString systemId READ systemId NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool progressKnown READ progressKnown NOTIFY changed)
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)
    Q_PROPERTY(QString unavailableReason READ unavailableReason NOTIFY changed)
    Q_PROPERTY(QString pendingUnofficialConfirmation READ pendingUnofficialConfirmation NOTIFY changed)

public:
    // What a job returns: a non-empty preview replaces the manager's, the status is shown once the
    // job succeeded, and the registry view rereads the library when asked.
    struct Result
    {
        QVariantMap preview;
        QString status;
        bool reloadRegistry = false;
    };
    using Job = std::function<Result(std::stop_token)>;

    // Loads the pinned publisher keys (their failure propagates); a test build takes those of
    // "ORVANEL_TEST_PUBLISHER_KEYS" when it names a file.
    explicit Manager(Registry *registry, QObject *parent = nullptr);
    Manager(Registry *registry, const QJsonObject &trustedKeys, QObject *parent = nullptr);
    // Stops the running job and waits for it; a job still waiting for admission is dropped unrun.
    ~Manager() override;

    // Assigned once by their owners before the event loop runs; each may stay empty.
    // Native validation of a staged package by its core; an install without it fails.
    PackageValidator validator;
    // Why the system's core cannot be taken for maintenance now; empty when it is free.
    std::function<QString(const QString &systemId)> maintenanceBlocker;
    // The program of the installed core that serves the system; empty when there is none.
    std::function<QString(const QString &systemId)> maintenanceCore;
    // "Application update is being applied" while an update is applied, else empty.
    std::function<QString()> updateBlocker;
    // Checks a downloaded package's release token against the current release feed; empty when valid.
    std::function<QString(const QVariantMap &token)> releaseTokenCheck;

    // The deadlines of the core maintenance lease; the defaults are the real ones, tests shorten them.
    void setMaintenanceLimits(const CoreMaintenanceLimits &limits) { m_maintenanceLimits = limits; }

    // Why package installation is unavailable in this run; the caller emits changed afterwards.
    void setUnavailableReason(const QString &reason) { m_unavailableReason = reason; }

    QString gameInstallDirectory() const;
    bool gameDirectoryConfirmed() const;
    QString gameDirectoryError() const { return m_gameDirectoryError; }
    QUrl gameInstallDirectoryUrl() const { return QUrl::fromLocalFile(gameInstallDirectory()); }
    bool busy() const { return m_busy || m_batchActive; }
    QStringList batchFiles() const { return m_batchFiles; }
    QVariantList batchResults() const { return m_batchResults; }
    bool batchActive() const { return m_batchActive; }
    int batchPosition() const { return m_batchPosition; }
    bool waiting() const { return m_waiting; }
    QString systemId() const { return m_systemId; }
    QString phase() const;
    QString error() const { return m_error; }
    double progress() const { return m_progress; }
    bool progressKnown() const { return m_progressKnown && !m_waiting; }
    QVariantMap preview() const { return m_preview; }
    QString unavailableReason() const { return m_unavailableReason; }
    QString pendingUnofficialConfirmation() const { return m_pendingUnofficialConfirmation; }

    Q_INVOKABLE QString localDirectoryPath(const QUrl &directory) const;
    // Adopts the folder as the game installation directory and remembers the choice.
    Q_INVOKABLE bool setGameInstallDirectory(const QUrl &directory);
    Q_INVOKABLE void clearGameDirectoryError();
    // Lists the folder's ".opkg" files for a batch; nothing is opened yet.
    Q_INVOKABLE void inspectGameFolder(const QUrl &directory);
    // Installs the listed files one after the other.
    Q_INVOKABLE void installGameFolder();
    // Inspects a package file the user chose.
    Q_INVOKABLE void inspect(const QUrl &file);
    // Installs the inspected package; an unofficial executable one asks for confirmation first.
    Q_INVOKABLE void installPreview(bool repair = false);
    Q_INVOKABLE void confirmUnofficialInstall(const QString &token);
    Q_INVOKABLE void cancelUnofficialInstall(const QString &token);
    Q_INVOKABLE void uninstall(const QString &id);
    Q_INVOKABLE void verify(const QString &id);
    // Sets an unreadable registry aside and starts a fresh one.
    Q_INVOKABLE void resetDamagedRegistry();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void clearPreview();

    // Starts a job on the worker thread. Callers check their own preconditions first.
    void run(Job job);
    // A byte progress function for jobs, posting at most once per thousandth of the total.
    ByteProgress reporter();
    // From any thread: native validation is checking the game `current` (from 1) of `total`. Shown
    // only while a maintenance operation runs.
    void reportValidationProgress(const QString &label, int current, int total);
    // The admission step of a waiting install or uninstall; polled while the core is not free.
    void waitForAdmission();
    void endMaintenance();
    void clearUnofficialConfirmation();
    // Inspects a package file with the given policy (and, for a downloaded core, its release token).
    void inspectFile(const QUrl &file, InstallPolicy policy, const QVariantMap &releaseToken);
    // Queues the install of the previewed package for admission; callers checked busy and the preview.
    void beginInstall(bool repair, const QByteArray &confirmedDigest);

public slots:
    // A core package the release feed downloaded and authenticated.
    void inspectDownload(const QUrl &archive, const QVariantMap &releaseToken);

signals:
    void changed();
    void gameDirectoryChanged();
    void gameDirectoryRequired(bool batch);
    void maintenanceChanged(const QString &system, bool active);
    void operationFinished(const QString &system, bool success);
    void verificationRequested(const QString &system, const QString &game);
    void unofficialCoreConfirmationRequired(const QString &token, const QString &name);

private slots:
    // One step of a folder batch, started from the event loop whenever nothing is busy.
    void advanceBatch();

private:
    // The outcome of a job, on the GUI thread.
    void complete(const Result &result, const QString &failure);
    // An install or uninstall is under way from here on: busy, waiting and announced as maintenance.
    void prepareMaintenance(const QString &operationLabel);
    // Keeps the job until the core is free, announces the maintenance and tries admission at once.
    void queueForAdmission(Job job);
    // Ends a waiting operation that never ran, with its error and status.
    void abandonWaiting(const QString &failure, const QString &status);
    // Takes a shared download-cache lease into m_downloadLease; false (with the refusal as error) when
    // the cache is being cleaned.
    bool takeDownloadLease();
    QString libraryRoot() const;
    void scheduleBatchStep();

    Registry *m_registry;
    Job m_pendingJob;
    std::jthread m_worker;
    std::shared_ptr<DownloadCacheAccess::Lease> m_downloadLease;
    QTimer m_admissionTimer;
    QVariantMap m_preview;
    QVariantMap m_releaseToken;
    QJsonObject m_trustedKeys;
    QString m_pendingUnofficialConfirmation;
    QByteArray m_pendingUnofficialDigest;
    bool m_pendingUnofficialRepair = false;
    QString m_gameDirectoryError;
    QString m_packagePath;
    QString m_systemId;
    QString m_statusText;
    QString m_error;
    QString m_operationLabel;
    QString m_unavailableReason;
    QString m_validationLabel;
    int m_validationCurrent = 0;
    int m_validationTotal = 0;
    bool m_validating = false;
    InstallPolicy m_policy = InstallPolicy::Feed;
    bool m_busy = false;
    bool m_waiting = false;
    bool m_maintenanceActive = false;
    QStringList m_batchFiles;
    QVariantList m_batchResults;
    int m_batchStep = 0; // 0 nothing in progress for the current file, 1 inspecting it, 2 installing it
    int m_batchPosition = 0;
    bool m_batchActive = false;
    bool m_batchInstalling = false;
    bool m_batchCancelRequested = false;
    double m_progress = 0;
    bool m_progressKnown = false;
    CoreMaintenanceLimits m_maintenanceLimits;
};

} // namespace orvanel::packages
