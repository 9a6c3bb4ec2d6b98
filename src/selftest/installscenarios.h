#pragma once

#include "timedcheck.h"

#include <QPointer>

class QQmlEngine;
class QQuickItem;

namespace orvanel::selftest {

// The package manager, registry, release feed and storage overview, as the install scenarios read
// them: through their properties and invokable functions only.
struct PackageLinks {
    QObject *manager = nullptr;
    QObject *registry = nullptr;
    QObject *feed = nullptr;
    QObject *storageOverview = nullptr;
};

// "--install-dialog-check", every 300 ms with a 30 s watchdog: a local core package through the
// install dialog (official signature, or unofficial with consent after a cancel that installs
// nothing), then optionally a folder of two game packages as a batch. Every failure logs
// "Install dialog:" and its reason and ends the run with 8.
class InstallDialogCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 300;
    static constexpr int kWatchdogMs = 30000;
    static constexpr int kCode = 8;

    InstallDialogCheck(DriverContext context, PackageLinks links, SelfTestExit &exit, QObject *parent = nullptr);

    int state() const { return m_state; }

protected:
    void step() override;

private:
    void fail(const char *reason);
    bool busy(bool withFeed) const;
    QObject *dialog() const;
    void checkProvenance();
    void checkInstalled();
    void checkBatch();

    PackageLinks m_links;
    QString m_core;
    QString m_folder;
    bool m_official;
    bool m_addon;
    int m_state = 0;
};

// "--game-directory-ui-check", every 300 ms with a 15 s watchdog: the first install prompts for
// the game folder and a cancel changes nothing; the settings list Storage above the updates;
// the folder chosen there is saved and shown again. Failures log "Game directory UI:" and the
// reason and end the run with 8.
class GameDirectoryCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 300;
    static constexpr int kWatchdogMs = 15000;
    static constexpr int kCode = 8;

    GameDirectoryCheck(DriverContext context, PackageLinks links, SelfTestExit &exit, QObject *parent = nullptr);

    int state() const { return m_state; }

protected:
    void step() override;

private:
    void fail(const char *reason);
    QObject *folderDialog() const;

    PackageLinks m_links;
    QString m_package;
    QString m_target;
    int m_state = 0;
};

// "--network-progress-ui-check": a panel of two operation progress bars (42% and indeterminate)
// over the main window, judged once 300 ms later. create() places the panel; null (after the
// component's errors at critical level) when it cannot be made, which ends the run with 8.
class NetworkProgressCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDelayMs = 300;
    static constexpr int kCode = 8;

    NetworkProgressCheck(DriverContext context, SelfTestExit &exit, QObject *parent = nullptr);
    ~NetworkProgressCheck() override;

    // The panel's component; `imports` replace the kit's imports in tests.
    bool create(QQmlEngine &engine, const QByteArray &imports = {});
    void start();
    void judge();

    QQuickItem *panel() const { return m_panel; }

private:
    DriverContext m_context;
    SelfTestExit &m_exit;
    QPointer<QQuickItem> m_panel;
};

} // namespace orvanel::selftest
