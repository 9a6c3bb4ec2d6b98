// Starting, switching, raising and stopping games on their two routes, and the registration of the
// native clients. What the manager reports about games, and the steps that follow a busy route or
// the end of the last session, are in sessionmanager_state.cpp.
#include "sessionmanager.h"

#include "coremanager.h"
#include "gamecoreclient.h"
#include "runtimemodel.h"
#include "settingsmodel.h"

namespace orvanel {

SessionManager::SessionManager(CoreManager *coreManager, SettingsModel *settings, QObject *parent)
    : QObject(parent)
    , coreManager(coreManager)
    , settings(settings)
{
}

SessionManager::~SessionManager()
{
    pendingStarts.clear();
    // A runtime that goes reports nothing more here.
    for (RuntimeModel *runtime : std::as_const(runtimes)) {
        disconnect(runtime, nullptr, this, nullptr);
        delete runtime;
    }
    runtimes.clear();
}

QString SessionManager::familyOf(const QString &gameId)
{
    const qsizetype dot = gameId.indexOf(QLatin1Char('.'));
    return dot < 0 ? gameId : gameId.left(dot);
}

bool SessionManager::startable(const GameDescriptor *game)
{
    return game && !game->placeholder && game->coreAvailable && game->error.isEmpty();
}

GameCoreClient *SessionManager::clientFor(const QString &family) const
{
    return cores.value(family).data();
}

bool SessionManager::startGame(const QString &gameId)
{
    const GameDescriptor *game = coreManager ? coreManager->findGame(gameId) : nullptr;
    if (!startable(game))
        return false;
    if (GameCoreClient *client = clientFor(familyOf(gameId))) {
        if (settings)
            client->setCpuPolicy(QStringLiteral("automatic"));
        return client->startWithOptions(gameId, launchOptions.value(gameId));
    }
    // Managed games run only in a registered client.
    if (game->managed)
        return false;
    const QString coreId = game->coreId;
    RuntimeModel *runtime = runtimeFor(coreId);
    if (runtime->active())
        return false;
    pendingStarts.remove(coreId);
    runtime->startGame(gameId);
    checkIdle();
    // False when the runtime refused at once (a core without an executable, say).
    return runtime->active();
}

bool SessionManager::requestStartGame(const QString &gameId, const QVariantMap &options)
{
    if (!options.isEmpty())
        launchOptions.insert(gameId, options);
    return startGame(gameId);
}

void SessionManager::requestSwitchGame(const QString &gameId, const QVariantMap &options)
{
    if (!options.isEmpty())
        launchOptions.insert(gameId, options);
    startOrReplace(gameId);
}

void SessionManager::switchGame(const QString &gameId)
{
    startOrReplace(gameId);
}

void SessionManager::startOrReplace(const QString &gameId)
{
    const GameDescriptor *game = coreManager ? coreManager->findGame(gameId) : nullptr;
    if (!startable(game))
        return;
    const QString family = familyOf(gameId);
    if (GameCoreClient *client = clientFor(family)) {
        if (!client->active()) {
            startGame(gameId);
            return;
        }
        // Whatever the client holds, the game that already runs included: it is stopped, and the
        // last game asked for starts once the core is gone. Every request adds its own one-shot
        // handler; the first to run finds the game, the others find nothing.
        pendingStarts.insert(family, gameId);
        client->leaveTools();
        client->stop();
        connect(client, &GameCoreClient::closed, this, [this, family] { onCoreClosed(family); },
                Qt::SingleShotConnection);
        return;
    }

    const QString coreId = game->coreId;
    RuntimeModel *runtime = runtimeFor(coreId);
    if (!runtime->active()) {
        startGame(gameId);
    } else if (runtime->gameId() != gameId) {
        // The start follows from the runtime's state changes once it is idle.
        pendingStarts.insert(coreId, gameId);
        runtime->stop();
    }
}

void SessionManager::stopGame(const QString &gameId)
{
    if (GameCoreClient *client = clientFor(familyOf(gameId))) {
        if (client->gameId() == gameId)
            client->stop();
        return;
    }
    RuntimeModel *runtime = findRuntime(gameId);
    if (runtime && runtime->gameId() == gameId)
        runtime->stop();
}

void SessionManager::foregroundGame(const QString &gameId)
{
    if (GameCoreClient *client = clientFor(familyOf(gameId))) {
        // The core raises its own game window.
        if (client->gameId() == gameId)
            client->foreground();
        return;
    }
    RuntimeModel *runtime = findRuntime(gameId);
    if (runtime && runtime->gameId() == gameId && runtime->state() == QLatin1String("Running"))
        emit foregroundRequested(gameId);
}

void SessionManager::stopAll()
{
    pendingStarts.clear();
    for (const QPointer<GameCoreClient> &client : std::as_const(cores)) {
        if (client)
            client->stop();
    }
    for (RuntimeModel *runtime : std::as_const(runtimes))
        runtime->stop();
    checkIdle();
}

void SessionManager::registerCore(GameCoreClient *client)
{
    if (!client)
        return;
    const QString systemId = client->systemId();
    if (cores.value(systemId) == client)
        return;
    unregisterCore(systemId);
    cores.insert(systemId, client);
    connect(client, &GameCoreClient::changed, this, &SessionManager::onRuntimeChanged);
    connect(client, &GameCoreClient::gameStarted, this, &SessionManager::gameStarted);
}

void SessionManager::unregisterCore(const QString &systemId)
{
    if (cores.contains(systemId)) {
        // The change and start forwards and any closed handler still waiting.
        if (const QPointer<GameCoreClient> client = cores.take(systemId))
            disconnect(client.data(), nullptr, this, nullptr);
    }
    ++revisionCounter;
    emit sessionsChanged();
    checkIdle();
}

RuntimeModel *SessionManager::runtimeFor(const QString &coreId)
{
    if (RuntimeModel *runtime = runtimes.value(coreId))
        return runtime;
    auto *runtime = new RuntimeModel(coreManager, settings, this);
    runtimes.insert(coreId, runtime);
    connect(runtime, &RuntimeModel::sessionChanged, this, &SessionManager::onRuntimeChanged);
    connect(runtime, &RuntimeModel::telemetryChanged, this, &SessionManager::onRuntimeChanged);
    connect(runtime, &RuntimeModel::errorChanged, this, &SessionManager::onRuntimeChanged);
    connect(runtime, &RuntimeModel::gameStarted, this, &SessionManager::gameStarted);
    connect(runtime, &RuntimeModel::stateChanged, this,
            [this, runtime, coreId] { onRuntimeStateChanged(runtime, coreId); });
    return runtime;
}

void SessionManager::onRuntimeChanged()
{
    ++revisionCounter;
    emit sessionsChanged();
    checkIdle();
}

} // namespace orvanel
