// What the session manager reports: the state map of one game, the number of active sessions, the
// runtime of a game; and what follows a route that becomes free: the start of the game that waited
// for it and, once nothing is active or waiting, the one "all stopped" announcement.
#include "sessionmanager.h"

#include "coremanager.h"
#include "gamecoreclient.h"
#include "runtimemodel.h"

#include <QTimer>

namespace orvanel {

namespace {

const QString kStopped = QStringLiteral("Stopped");

} // namespace

QVariantMap SessionManager::gameState(const QString &gameId) const
{
    if (GameCoreClient *client = clientFor(familyOf(gameId))) {
        const bool serves = client->gameId() == gameId;
        const GameDescriptor *occupying = coreManager ? coreManager->findGame(client->gameId()) : nullptr;
        return {
            {QStringLiteral("state"), serves ? client->state() : kStopped},
            {QStringLiteral("active"), serves && client->active()},
            {QStringLiteral("coreBusy"), !serves && client->active()},
            {QStringLiteral("occupyingTitle"), occupying ? occupying->title : QString()},
            // Also once the game has ended: the client still holds it.
            {QStringLiteral("occupyingId"), client->gameId()},
            {QStringLiteral("error"), serves ? client->error() : QString()},
            {QStringLiteral("fps"), serves ? client->fps() : 0.0},
            {QStringLiteral("cpuPercent"), 0.0},
            {QStringLiteral("memoryMiB"), serves ? client->memoryMiB() : 0.0},
            {QStringLiteral("native"), true},
        };
    }

    const RuntimeModel *runtime = findRuntime(gameId);
    const bool serves = runtime && runtime->gameId() == gameId;
    const bool busy = runtime && runtime->active();
    return {
        {QStringLiteral("state"), serves ? runtime->state() : kStopped},
        {QStringLiteral("active"), serves && busy},
        {QStringLiteral("coreBusy"), !serves && busy},
        {QStringLiteral("occupyingTitle"), busy ? runtime->gameTitle() : QString()},
        {QStringLiteral("occupyingId"), busy ? runtime->gameId() : QString()},
        {QStringLiteral("error"), serves ? runtime->errorString() : QString()},
        {QStringLiteral("fps"), serves ? runtime->fps() : 0.0},
        {QStringLiteral("cpuPercent"), serves ? runtime->cpuPercent() : 0.0},
        {QStringLiteral("memoryMiB"), serves ? runtime->memoryMiB() : 0.0},
    };
}

int SessionManager::activeCount() const
{
    int count = 0;
    // A client that only holds a tools session (its process runs, nothing is launching) is not
    // active and does not count.
    for (const QPointer<GameCoreClient> &client : std::as_const(cores)) {
        if (client && client->active())
            ++count;
    }
    // A runtime with a core process always counts.
    for (const RuntimeModel *runtime : std::as_const(runtimes)) {
        if (runtime->active())
            ++count;
    }
    return count;
}

RuntimeModel *SessionManager::findRuntime(const QString &gameId) const
{
    const GameDescriptor *game = coreManager ? coreManager->findGame(gameId) : nullptr;
    if (!game || runtimes.isEmpty())
        return nullptr;
    return runtimes.value(game->coreId);
}

void SessionManager::checkIdle()
{
    if (activeCount() > 0 || !pendingStarts.isEmpty()) {
        idleArmed = true;
    } else if (idleArmed && !idleCheckQueued) {
        idleCheckQueued = true;
        QTimer::singleShot(0, this, [this] { emitIfIdle(); });
    }
}

void SessionManager::emitIfIdle()
{
    idleCheckQueued = false;
    // Something may have started again since the step was posted.
    if (idleArmed && activeCount() <= 0 && pendingStarts.isEmpty()) {
        idleArmed = false;
        emit allSessionsStopped();
    }
}

void SessionManager::onRuntimeStateChanged(RuntimeModel *runtime, const QString &coreId)
{
    ++revisionCounter;
    emit sessionsChanged();
    checkIdle();
    // The runtime reports its final state and then its closed process separately: each idle
    // report posts a step, and the first to run takes the waiting game.
    if (!runtime->active() && pendingStarts.contains(coreId))
        QTimer::singleShot(0, this, [this, runtime, coreId] { resumePendingStart(runtime, coreId); });
}

void SessionManager::resumePendingStart(RuntimeModel *runtime, const QString &coreId)
{
    if (!runtime->active() && pendingStarts.contains(coreId))
        startGame(pendingStarts.take(coreId));
    checkIdle();
}

void SessionManager::onCoreClosed(const QString &systemId)
{
    if (pendingStarts.contains(systemId))
        startGame(pendingStarts.take(systemId));
    // A start the client refused leaves nothing active and nothing waiting.
    checkIdle();
}

} // namespace orvanel
