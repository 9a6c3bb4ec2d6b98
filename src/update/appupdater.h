#pragma once

#include "appupdatersetup.h"
#include "appupdateworker.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace orvanel {

struct AppUpdaterPrivate;

// The application's self-update, published to QML as "appUpdater": finds a newer signed release of
// the selected update source, downloads and verifies it, and on request closes games and settings,
// verifies everything once more and hands the package to the updater framework, which installs it
// after the program has quit and starts the new version. Checks and downloads run one at a time on
// a worker thread; everything else, the apply included, runs on the GUI thread. Each invokable
// does nothing unless its condition holds, and every failure ends in `error` with a phase text.
class AppUpdater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool applying READ applying NOTIFY changed)
    Q_PROPERTY(bool downloaded READ downloaded NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QString installedBuild READ installedBuild CONSTANT)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool progressKnown READ progressKnown NOTIFY changed)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY changed)

public:
    // The running program with the platform's updater framework and the compiled-in keys.
    explicit AppUpdater(QObject *parent = nullptr);
#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
    // Test builds only: another framework (a fake or the real one), key set, transport and
    // application folder, file and version.
    explicit AppUpdater(AppUpdaterSetup setup, QObject *parent = nullptr);
#endif
    // Stops the worker and waits for it; a result it had not delivered yet is dropped.
    ~AppUpdater() override;

    AppUpdater(const AppUpdater &) = delete;
    AppUpdater &operator=(const AppUpdater &) = delete;

    // Lets the updater framework do its start-up processing with automatic apply at start-up
    // turned off: an update is applied only when the user chooses to. Called once, before the
    // application object exists; returns normally.
    static void runStartupHooks();

    bool available() const { return m_available; }
    bool busy() const { return m_busy; }
    bool applying() const { return m_applying; }
    bool downloaded() const { return m_downloaded; }
    QString version() const { return m_version; }
    QString notes() const { return m_notes; }
    QString phase() const { return m_phase; }
    QString error() const { return m_error; }
    QString source() const { return m_source; }
    QString installedBuild() const;
    double progress() const { return m_progress; }
    bool progressKnown() const { return m_progressKnown; }
    bool canCancel() const { return m_busy && !cancelRequested; }

    Q_INVOKABLE void check();
    Q_INVOKABLE void download();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void cancelApply();
    Q_INVOKABLE void cancel();
    // Stores a local folder or an HTTPS address as the source of the current scope.
    Q_INVOKABLE void setSource(const QUrl &directory);

    // Follows a changed update preference; nothing while busy or when the scope is unchanged.
    void reloadPreferences();

    // Asked when an apply is requested: a non-empty text is the reason it may not start (a report
    // or package operation runs, input changes are unsaved).
    std::function<QString()> applyGuard;
    // Asked at once and every 100 ms while an apply waits: a non-empty text names what still has to
    // close (games, input settings, a core); an empty one lets the apply go on.
    std::function<QString()> restartGuard;

signals:
    void changed();
    // True when an apply starts; false when it ends without a restart.
    void applyingChanged(bool active);
    // The framework has taken over: the application should quit now.
    void quitForUpdate();

private:
    struct Construction {};
    AppUpdater(AppUpdaterSetup setup, QObject *parent, Construction);

    void restorePendingUpdate();
    void scheduleAutomaticCheck();
    void forgetUpdate();
    void run(bool download);
    void reportProgress(int percent);
    void reportVerifying();
    void finish(const AppUpdateResult &result);
    void recordDownload(const AppUpdateResult &result);
    void applyPending();
    void endApply();

    const AppUpdaterSetup setup;
    const std::unique_ptr<AppUpdaterPrivate> d;

    bool m_available = false;
    bool m_busy = false;
    bool m_applying = false;
    bool m_downloaded = false;
    QString m_version;
    QString m_notes;
    QString m_phase;
    QString m_error;
    QString m_source;
    // The running program's build: its digest is read on the first question, not at start.
    mutable std::optional<QString> m_installedBuild;
    double m_progress = 0;
    bool m_progressKnown = false;

    // The constructor found the layout, built the update manager and matched the versions.
    bool packaged = false;
    bool cancelRequested = false;
    // "github/stable" or "backup/stable": key of the stored source, scope of the pending record and
    // folder of the authenticated cache.
    QString scope;
    QString channel;
    QTimer applyTimer;
    // Declared last: it goes first, while everything it reads still exists.
    std::jthread worker;
};

} // namespace orvanel
