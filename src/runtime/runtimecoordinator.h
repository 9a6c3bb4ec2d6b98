#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

namespace orvanel {
class CoreManager;
class GameCoreClient;
class SessionManager;
class SettingsModel;
} // namespace orvanel

namespace orvanel::packages {
class ExternalContent;
class Manager;
class Registry;
} // namespace orvanel::packages

namespace orvanel::runtime {

class RuntimeInputLink;

// Hands the installed packages to the two game core clients ("igspc" and "konami-viper"): keeps
// each client configured for its system's installed core and writes the native catalog of the
// installed and external games the core reads. It also pauses a system's core client and the input
// editor while the package manager changes that system's packages, tells the manager why a core
// cannot be taken yet, and gives the manager its native validation. GUI thread only; nothing here
// blocks.
class RuntimeCoordinator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    // The clients must not be null; externalContent may be. Ends with one refresh.
    RuntimeCoordinator(packages::Registry *registry, packages::Manager *manager, CoreManager *coreManager,
                       RuntimeInputLink *input, SessionManager *sessionManager, SettingsModel *settings,
                       GameCoreClient *igsCore, GameCoreClient *viperCore, QObject *parent = nullptr,
                       packages::ExternalContent *externalContent = nullptr);
    ~RuntimeCoordinator() override;

    // Brings one system's client and native catalog in line with the library. Returns at once when
    // nothing changed since the last publication; defers while the core is busy. Throws the first
    // failure; the system then stays unregistered and its old catalog stays in place.
    void publishNativeCatalog(const QString &systemId);

    // Empty when the system's core may be taken for maintenance now, else why not; may ask the
    // blocking party (the input editor, an idle core) to let go.
    QString maintenanceBlocker(const QString &systemId);

    // Stops the game that keeps the package manager waiting for admission.
    Q_INVOKABLE void stopForMaintenance();

    QString error() const { return m_error; }

public slots:
    // Publishes every managed system; failures become catalog errors and lines of `error`.
    void refresh();
    void applyMaintenance(const QString &systemId, bool active);
    // Applies releases held back by a batch and schedules deferred publications once a core is free.
    void resumeDeferred();

signals:
    void changed();

private:
    struct Publication;

    void requestCatalogRefresh(const QString &systemId);
    bool inputHoldsCore(const QString &systemId) const;
    QString inputSystem() const;
    void writeCatalog(const QString &contextDirectory, const QJsonObject &catalog) const;
    void handOver(const Publication &publication);

    packages::Registry *m_registry;
    packages::Manager *m_manager;
    CoreManager *m_coreManager;
    RuntimeInputLink *m_input;
    SessionManager *m_sessionManager;
    SettingsModel *m_settings;
    QHash<QString, GameCoreClient *> m_cores;
    QHash<QString, QByteArray> m_publishedFingerprints;
    QSet<QString> m_deferredSystems;
    QSet<QString> m_pendingReleases;
    QTimer m_refreshTimer;
    packages::ExternalContent *m_externalContent;
    QString m_error;
};

} // namespace orvanel::runtime
