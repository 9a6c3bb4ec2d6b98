/*
 * Connects the package registry, package manager, core manager and input link to the two game core
 * clients, which are keyed by system id. It republishes each system's native catalog whenever the
 * registry or the external content changes. While the manager holds a system for maintenance, that
 * system's client and the input editor are put into maintenance. A release that arrives during a
 * batch waits in m_pendingReleases until resumeDeferred applies it. resumeDeferred also starts a
 * zero-delay refresh once a system in m_deferredSystems has a free core. The manager's validator
 * and maintenance callbacks are installed before the first refresh, which ends construction.
 */
#include "runtimecoordinator.h"

#include "runtimeinputlink.h"

#include "cores/catalogreuse.h"
#include "cores/coremanager.h"
#include "packages/externalcontent.h"
#include "packages/manager.h"
#include "packages/nativevalidation.h"
#include "packages/registry.h"
#include "session/gamecoreclient.h"

#include <exception>

namespace orvanel::runtime {

// Only two systems are known: m_cores maps "igspc" and "konami-viper" to the given clients, so
// every later lookup by any other id returns null.
RuntimeCoordinator::RuntimeCoordinator(packages::Registry *registry, packages::Manager *manager,
                                       CoreManager *coreManager, RuntimeInputLink *input,
                                       SessionManager *sessionManager, SettingsModel *settings,
                                       GameCoreClient *igsCore, GameCoreClient *viperCore, QObject *parent,
                                       packages::ExternalContent *externalContent)
    : QObject(parent), m_registry(registry), m_manager(manager), m_coreManager(coreManager), m_input(input),
      m_sessionManager(sessionManager), m_settings(settings),
      m_cores{{QStringLiteral("igspc"), igsCore}, {QStringLiteral("konami-viper"), viperCore}},
      m_externalContent(externalContent)
{
    // Single-shot, so several resumeDeferred calls before the event loop runs lead to one refresh.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &RuntimeCoordinator::refresh);
    // A closing client, an input change or a manager change may free a core or end a batch, so
    // each one retries held releases and deferred publications.
    for (GameCoreClient *client : std::as_const(m_cores))
        connect(client, &GameCoreClient::closed, this, &RuntimeCoordinator::resumeDeferred);
    connect(m_input, &RuntimeInputLink::changed, this, &RuntimeCoordinator::resumeDeferred);
    connect(m_manager, &packages::Manager::changed, this, &RuntimeCoordinator::resumeDeferred);
    connect(m_coreManager, &CoreManager::catalogRefreshRequested, this, &RuntimeCoordinator::requestCatalogRefresh);
    connect(m_registry, &packages::Registry::changed, this, &RuntimeCoordinator::refresh);
    m_coreManager->setRegistry(m_registry);

    // The validator runs on the manager's worker: it keeps its own copy of the root and touches
    // nothing of this object.
    m_manager->validator = [root = m_registry->root(), manager = m_manager](
                               const packages::Manifest &manifest, const QString &directory, std::stop_token stop) {
        packages::validateWithCore(root, manifest, directory, stop,
                                   [manager](const QString &label, int current, int total) {
                                       manager->reportValidationProgress(label, current, total);
                                   });
    };
    // The manager asks this callback before taking a core: an empty answer admits it, and a
    // message keeps it waiting.
    m_manager->maintenanceBlocker = [this](const QString &systemId) { return maintenanceBlocker(systemId); };
    // Gives the program of the system's client, or an empty string for an id with no client.
    m_manager->maintenanceCore = [this](const QString &systemId) {
        GameCoreClient *client = m_cores.value(systemId);
        return client ? client->program() : QString();
    };
    connect(m_manager, &packages::Manager::maintenanceChanged, this, &RuntimeCoordinator::applyMaintenance);
    connect(m_manager, &packages::Manager::verificationRequested, this,
            [](const QString &systemId, const QString &game) { CatalogReuse::invalidate(systemId, game); });
    // Only the viper client's catalog feeds game titles to the input link.
    connect(viperCore, &GameCoreClient::catalogReceived, m_input, &RuntimeInputLink::updateGameTitles);
    if (m_externalContent)
        connect(m_externalContent, &packages::ExternalContent::changed, this, &RuntimeCoordinator::refresh);
    refresh();
}

RuntimeCoordinator::~RuntimeCoordinator() = default;

void RuntimeCoordinator::refresh()
{
    // Without a managed registry, nothing is published, m_error keeps its value and changed is not
    // emitted.
    if (!m_registry->managed())
        return;
    m_input->setManagedCores(true);
    // m_error is rebuilt on each run, with one line per system whose publication threw, in QHash
    // order.
    m_error.clear();
    for (auto it = m_cores.cbegin(); it != m_cores.cend(); ++it) {
        try {
            publishNativeCatalog(it.key());
        } catch (const std::exception &failure) {
            const QString message = QString::fromUtf8(failure.what());
            m_coreManager->setCatalogError(it.key(), message);
            // The newline goes only between messages: failures "a" and "b" give "a\nb".
            if (!m_error.isEmpty())
                m_error += QLatin1Char('\n');
            m_error += message;
        }
    }
    // Emitted even when nothing failed, so readers of error see the cleared value.
    emit changed();
}

// Drops every reuse entry of the system (empty game) and republishes. It then asks the client for
// a catalog, unless that system's publication was deferred.
void RuntimeCoordinator::requestCatalogRefresh(const QString &systemId)
{
    CatalogReuse::invalidate(systemId, QString());
    refresh();
    if (m_deferredSystems.contains(systemId))
        return;
    if (GameCoreClient *client = m_cores.value(systemId))
        client->refreshCatalog();
}

QString RuntimeCoordinator::inputSystem() const
{
    // The text before the first dot: "konami-viper.jpark3" gives "konami-viper", and an id without
    // a dot gives itself.
    return m_input->gameId().section(QLatin1Char('.'), 0, 0);
}

bool RuntimeCoordinator::inputHoldsCore(const QString &systemId) const
{
    return m_input->holdsCore() && inputSystem() == systemId;
}

// The checks run in a fixed order: a running game, unsaved or pending input edits, an input
// session, a core command, then an idle process. The input session and the idle process are also
// asked to let go, but the message is still returned until a later call finds them released. A
// system without a client never blocks.
QString RuntimeCoordinator::maintenanceBlocker(const QString &systemId)
{
    GameCoreClient *client = m_cores.value(systemId);
    if (!client)
        return {};
    if (client->active())
        return QStringLiteral("Waiting for the game to exit");
    // The editor's states count only when its game belongs to this system.
    if (inputSystem() == systemId) {
        if (m_input->dirty())
            return QStringLiteral("Save or discard the input changes to continue");
        if (m_input->busy())
            return QStringLiteral("Waiting for input settings");
        if (m_input->holdsCore()) {
            m_input->closeEditor();
            return QStringLiteral("Closing input settings");
        }
    }
    if (client->commandBusy())
        return QStringLiteral("Waiting for core settings");
    if (client->processRunning()) {
        client->leaveTools();
        return QStringLiteral("Releasing the core");
    }
    return {};
}

void RuntimeCoordinator::applyMaintenance(const QString &systemId, bool active)
{
    GameCoreClient *client = m_cores.value(systemId);
    if (!client)
        return;
    if (active) {
        // Entering maintenance drops any held release, so a release left over from a batch cannot
        // end this maintenance later.
        m_pendingReleases.remove(systemId);
        client->setMaintenance(true);
        m_input->setMaintenance(systemId, true);
        return;
    }
    // A game-folder batch keeps the core until its last package is in.
    if (m_manager->batchActive()) {
        // resumeDeferred replays this release once batchActive is false.
        m_pendingReleases.insert(systemId);
        return;
    }
    m_pendingReleases.remove(systemId);
    client->setMaintenance(false);
    m_input->setMaintenance(systemId, false);
    refresh();
    // The catalog is refreshed only if the refresh just made did not defer this system.
    if (!m_deferredSystems.contains(systemId) && !m_manager->batchActive())
        client->refreshCatalog();
}

void RuntimeCoordinator::resumeDeferred()
{
    // During a batch nothing is released or scheduled, and a later signal retries.
    if (m_manager->batchActive())
        return;
    // The set is swapped out first, because applyMaintenance removes from m_pendingReleases while
    // the loop runs.
    const QSet<QString> releases = std::exchange(m_pendingReleases, {});
    for (const QString &systemId : releases)
        applyMaintenance(systemId, false);
    if (m_refreshTimer.isActive())
        return;
    // One free deferred system is enough, because the timer's refresh publishes every system.
    for (const QString &systemId : std::as_const(m_deferredSystems)) {
        GameCoreClient *client = m_cores.value(systemId);
        if (client && !client->maintenance() && !client->processRunning() && !inputHoldsCore(systemId)) {
            m_refreshTimer.start(0);
            return;
        }
    }
}

void RuntimeCoordinator::stopForMaintenance()
{
    // Acts only while the manager waits for admission, and stops the client of the manager's
    // current system.
    if (!m_manager->waiting())
        return;
    if (GameCoreClient *client = m_cores.value(m_manager->systemId()))
        client->stop();
}

} // namespace orvanel::runtime
